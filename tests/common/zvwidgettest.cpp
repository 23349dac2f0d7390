#include "zvwidgettest.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPluginLoader>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

namespace
{
int g_pendingModal = 0;
}

bool ZVTest::showAndWait(QWidget* widget)
{
    widget->show();
    return QTest::qWaitForWindowExposed(widget);
}

bool ZVTest::spontaneousWheel(QWidget* target, int delta)
{
    const QPoint local = target->rect().center();
    QWheelEvent wheel(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    return qApp->notify(target, &wheel);
}

void ZVTest::clickCheckBox(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

QString ZVTest::misplacedChild(const QWidget* frame, const QWidget* caption, const QStringList& names)
{
    for (const QString& name : names) {
        QObject* found = frame->findChild<QObject*>(name);
        if (!found)
            return name;
        const auto* widget = qobject_cast<const QWidget*>(found);
        if (!widget)
            continue;
        const QRect inFrame(widget->mapTo(frame, QPoint(0, 0)), widget->size());
        if (!widget->isVisible() || inFrame.isEmpty() || !frame->rect().contains(inFrame))
            return name;
        if (caption->isVisible() && inFrame.top() < caption->mapTo(frame, QPoint(0, caption->height())).y())
            return name;
    }
    return QString();
}

QString ZVTest::pluginFolder(const QString& kind)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/") + kind;
}

QString ZVTest::pluginFile(const char* kind, const char* name)
{
    return pluginFolder(QLatin1String(kind)) + QStringLiteral("/lib") + QLatin1String(name) + QStringLiteral(".so");
}

QObject* ZVTest::loadPlugin(const QString& path, const char* iid, QString* why)
{
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("no plug-in file %1").arg(path);
        return nullptr;
    }
    QPluginLoader loader(path);
    const QString metaIid = loader.metaData().value(QStringLiteral("IID")).toString();
    if (metaIid != QLatin1String(iid)) {
        *why = QStringLiteral("%1 declares interface \"%2\", expected \"%3\" (%4)")
                   .arg(path, metaIid, QLatin1String(iid), loader.errorString());
        return nullptr;
    }
    QObject* instance = loader.instance();
    if (!instance)
        *why = QStringLiteral("%1 did not load: %2").arg(path, loader.errorString());
    return instance;
}

void ZVTest::onNextModal(const std::function<void(QWidget*)>& action, int timeoutMs)
{
    ++g_pendingModal;
    // The action waits for the dialog's own event loop: a dialog found while it is still being
    // shown (events processed inside show()) would be closed before exec() starts, and exec()
    // would then wait for ever.
    const int level = QThread::currentThread()->loopLevel();
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, timeoutMs, level]() {
        QWidget* modal = QThread::currentThread()->loopLevel() > level ? QApplication::activeModalWidget() : nullptr;
        const bool expired = clock->elapsed() > timeoutMs;
        if (!modal && !expired)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        --g_pendingModal;
        if (modal)
            action(modal);
    });
    timer->start();
}

int ZVTest::pendingModalActions()
{
    return g_pendingModal;
}

void ZVTest::onNextPopup(const std::function<void(QMenu*)>& action)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        action(menu);
    });
    timer->start();
}

QString ZVTest::writeIcon(const QString& path, const std::function<void(QPainter&)>& draw)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return image.save(path) ? path : QString();
}

void ZVTest::drawPlayIcon(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 120));
    painter.drawEllipse(QRectF(2, 2, 60, 60));
    QPainterPath triangle;
    triangle.moveTo(25, 18);
    triangle.lineTo(47, 32);
    triangle.lineTo(25, 46);
    triangle.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(triangle);
}

#include "moc_zvwidgettest.cpp"
