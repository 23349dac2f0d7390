/*
 * Keeps at most one transient text box per parent widget, in a static table that forParent looks
 * up or fills. showText cancels any fade in progress, restores full opacity and pushes a deadline
 * forward on a monotonic clock. A single-shot timer restarts itself until that deadline has
 * passed, then a short animation lowers the opacity that paintEvent applies. When the fade ends,
 * the notice hides, schedules its own deletion and drops out of the table. Size and position come
 * from place(), which runs at once when the notice is first shown and otherwise through a posted
 * LayoutRequest after a text change or an owner resize.
 */
#include "ZVFadeNotice_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVariantAnimation>

namespace
{
constexpr int c_leaveMs = 300;

QHash<QWidget*, ZVFadeNotice*>& notices()
{
    static QHash<QWidget*, ZVFadeNotice*> s_notices;
    return s_notices;
}
} // namespace

ZVFadeNotice* ZVFadeNotice::forParent(QWidget* parent)
{
    // operator[] inserts a null entry for an unknown parent, so the reference is filled in place;
    // a null parent is the key of the screen-wide notice.
    ZVFadeNotice*& notice = notices()[parent];
    if (!notice)
        notice = new ZVFadeNotice(parent);
    return notice;
}

// With a parent it is a child widget drawn inside that parent; without one it becomes a frameless
// tool-tip window of its own.
ZVFadeNotice::ZVFadeNotice(QWidget* parent)
    : QWidget(parent, parent ? Qt::Widget : Qt::ToolTip | Qt::FramelessWindowHint)
    , m_timer(this)
    , m_pOwner(parent)
{
    setObjectName(QStringLiteral("ZVFadeNotice"));
    // Clicks pass through to the widgets underneath, and showing it never takes focus from them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ZVFadeNotice::onTimeout);
    // The owner's resizes arrive in eventFilter so that the box is centred again.
    if (parent)
        parent->installEventFilter(this);
    m_clock.start();
}

ZVFadeNotice::~ZVFadeNotice()
{
    // Erases only its own entry: the fade's finished handler may already have removed it, and a
    // newer notice may hold the key by now.
    const auto it = notices().find(m_pOwner);
    if (it != notices().end() && it.value() == this)
        notices().erase(it);
}

void ZVFadeNotice::showText(const QString& text, qint64 ms)
{
    // A fade in progress is cancelled, so a new text keeps the same notice instead of letting it
    // disappear.
    if (m_pLeave) {
        m_pLeave->stop();
        m_pLeave->deleteLater();
        m_pLeave = nullptr;
    }
    m_opacity = 1.0;
    if (text != m_text) {
        m_text = text;
        requestPlacement();
    }
    // One timer serves every call: a running timer is left alone and, when it fires early,
    // started again for the rest of the time.
    const qint64 now = m_clock.elapsed();
    m_deadline = now + ms;
    // The timer is due at 5000 and now is 1000: ms=2000 gives a deadline of 3000, earlier, so the
    // timer is restarted; ms=8000 gives 9000, so the timer is left alone and onTimeout restarts it
    // at 5000 with 4000 left.
    if (!m_timer.isActive() || m_timerDue > m_deadline) {
        m_timer.start(int(ms));
        m_timerDue = m_deadline;
    }
    // Placing it at once gives the first show the right geometry, and clearing the pending flag
    // makes any posted LayoutRequest a no-op.
    if (isHidden()) {
        place();
        show();
        if (m_pOwner)
            raise();
    }
    update();
}

int ZVFadeNotice::remainingMs() const
{
    if (m_pLeave)
        return 0;
    return int(qMax<qint64>(0, m_deadline - m_clock.elapsed()));
}

void ZVFadeNotice::requestPlacement()
{
    // A burst of texts costs one measurement: the box is sized when the event loop turns.
    if (m_bPlacementPending)
        return;
    m_bPlacementPending = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void ZVFadeNotice::place()
{
    m_bPlacementPending = false;
    const QFontMetrics fm(font());
    const int padX = fm.height();
    const int padY = fm.height() / 2;
    QRect area;
    if (m_pOwner) {
        area = m_pOwner->rect();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        area = QRect(0, 0, 640, 480);
    }
    const int maxText = qMax(fm.height(), area.width() - 2 * padX - 2 * fm.height());
    const QRect textBox = fm.boundingRect(QRect(0, 0, maxText, 1 << 20), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    const QSize box(textBox.width() + 2 * padX, textBox.height() + 2 * padY);
    const int x = area.left() + (area.width() - box.width()) / 2;
    // The bottom edge sits two font heights above the bottom of the area, and qMax keeps a tall
    // box from rising above the top of the area.
    const int y = area.bottom() + 1 - box.height() - 2 * fm.height();
    setGeometry(QRect(QPoint(x, qMax(area.top(), y)), box));
}

bool ZVFadeNotice::event(QEvent* event)
{
    // A LayoutRequest that arrives while no placement is pending goes to the default handling.
    if (event->type() == QEvent::LayoutRequest && m_bPlacementPending) {
        place();
        return true;
    }
    return QWidget::event(event);
}

bool ZVFadeNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pOwner && event->type() == QEvent::Resize)
        requestPlacement();
    return QWidget::eventFilter(watched, event);
}

void ZVFadeNotice::onTimeout()
{
    // The timer can fire before the deadline because later showText calls moved the deadline
    // without restarting the timer.
    const qint64 left = m_deadline - m_clock.elapsed();
    if (left > 0) {
        m_timer.start(int(left));
        m_timerDue = m_deadline;
        return;
    }
    startLeaving();
}

void ZVFadeNotice::startLeaving()
{
    m_pLeave = new QVariantAnimation(this);
    m_pLeave->setStartValue(1.0);
    m_pLeave->setEndValue(0.0);
    m_pLeave->setDuration(c_leaveMs);
    connect(m_pLeave, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    // The notice deletes itself here, so the pointer returned by forParent must not be kept past
    // the fade.
    connect(m_pLeave, &QVariantAnimation::finished, this, [this]() {
        hide();
        deleteLater();
        // Gone from the table at once: a fade before the deferred deletion gets a new notice.
        const auto it = notices().find(m_pOwner);
        if (it != notices().end() && it.value() == this)
            notices().erase(it);
    });
    m_pLeave->start();
}

void ZVFadeNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QFontMetrics fm(font());
    const qreal radius = fm.height() * 0.4;
    QPainterPath box;
    // The half-pixel inset puts the one-pixel border on pixel centres inside the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(box, QColor(28, 31, 36, 232));
    painter.setPen(QColor(255, 255, 255, 40));
    painter.drawPath(box);
    painter.setPen(QColor(240, 242, 245));
    // The padding is the same as in place(), so the text fills the box that place() sized for it.
    const int padX = fm.height();
    const int padY = fm.height() / 2;
    painter.drawText(rect().adjusted(padX, padY, -padX, -padY), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}

#include "moc_ZVFadeNotice_p.cpp"
