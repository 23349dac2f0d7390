#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVThumbnailList.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

namespace
{
} // namespace

// What a user sees first: the window with the sample folder, three views and the panels, at
// the resolution the test runs at. The pictures go to ZVHOST_RENDER_DIR when it is set.
class tst_ZVHostLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyPanelTabIsDrawn_data();
    void everyPanelTabIsDrawn();
    void buttonsWithoutTextShowAnIcon();
    void dropDownListsShowTheHoveredEntry();

private:
    ZVHostFixture m_host;
};

void tst_ZVHostLook::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
    for (const char* name : {"stitch_tile_01.png", "edf_focus_03.png", "hdr_frame_02.png"})
        QVERIFY2(m_host.openView(QString::fromLatin1(name), &why), qPrintable(why));
}

void tst_ZVHostLook::cleanupTestCase()
{
    m_host.stop();
}

void tst_ZVHostLook::everyPanelTabIsDrawn_data()
{
    QTest::addColumn<QString>("dock");
    QTest::newRow("measurement panels") << "dockMeasure";
    QTest::newRow("image panels") << "dockImage";
    QTest::newRow("tone panel") << "dockTone";
    QTest::newRow("dye panel") << "dockDye";
}

void tst_ZVHostLook::everyPanelTabIsDrawn()
{
    QFETCH(QString, dock);
    ZVHostWindow* window = m_host.window();
    QDockWidget* shown = window->GetDock(dock);
    QVERIFY(shown);
    shown->raise();
    QTRY_VERIFY(shown->widget()->isVisible());
    // The column shows its panels whole: no sideways scrolling.
    auto* column = qobject_cast<QScrollArea*>(shown->widget());
    QVERIFY(column);
    QTRY_VERIFY(!column->horizontalScrollBar()->isVisible());
    const QImage picture = window->grab().toImage();
    m_host.render(dock, picture);
    // The whole column as well, past what the dock shows without scrolling.
    m_host.render(dock + QStringLiteral("_column"), column->widget()->grab().toImage());

    // The docks, the strip, the browser and the view each draw something, none is left blank.
    for (const char* name : {"dockFolder", "dockOpened", "dockData"}) {
        QDockWidget* other = window->GetDock(QString::fromLatin1(name));
        const QRect area(other->mapTo(window, QPoint(0, 0)), other->size());
        QVERIFY2(ZVHostFixture::greySpread(picture, area) > 40, name);
    }
    const QRect panel(shown->mapTo(window, QPoint(0, 0)), shown->size());
    QVERIFY(ZVHostFixture::greySpread(picture, panel) > 40);
    QWidget* view = window->centralWidget();
    QVERIFY(ZVHostFixture::greySpread(picture, QRect(view->mapTo(window, QPoint(0, 0)), view->size())) > 40);
}

void tst_ZVHostLook::buttonsWithoutTextShowAnIcon()
{
    ZVHostWindow* window = m_host.window();
    QStringList blank;
    for (const char* name : {"dockMeasure", "dockImage", "dockTone", "dockDye"}) {
        window->GetDock(QString::fromLatin1(name))->raise();
        QCoreApplication::processEvents();
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || !button->text().isEmpty() || qobject_cast<QTabBar*>(button->parentWidget()))
                continue;
            if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))
                continue;
            // The tool panel's divider is a line, not a button to press.
            if (button->objectName() == QLatin1String("MeasureToolDivideLine"))
                continue;
            // Colour swatches show their colour; the check mark of a tile shows only when asked.
            if (button->styleSheet().contains(QLatin1String("background-color")))
                continue;
            auto* tool = qobject_cast<QToolButton*>(button);
            if (tool && tool->arrowType() != Qt::NoArrow)
                continue;
            if (button->icon().isNull())
                blank << QStringLiteral("%1 (%2)").arg(button->objectName(), button->metaObject()->className());
        }
    }
    blank.removeDuplicates();
    QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QStringLiteral(", "))));
}

void tst_ZVHostLook::dropDownListsShowTheHoveredEntry()
{
    ZVHostWindow* window = m_host.window();
    QStringList unreadable;
    int opened = 0;
    for (const char* name : {"dockFolder", "dockMeasure", "dockImage", "dockTone", "dockDye"}) {
        QDockWidget* dock = window->GetDock(QString::fromLatin1(name));
        dock->raise();
        QTRY_VERIFY(dock->widget()->isVisible());
        QList<QComboBox*> boxes;
        for (QComboBox* box : dock->findChildren<QComboBox*>()) {
            if (box->isVisibleTo(dock) && box->count() > 1)
                boxes << box;
        }
        for (QComboBox* box : qAsConst(boxes)) {
            box->showPopup();
            QAbstractItemView* view = box->view();
            QTRY_VERIFY(view->isVisible());
            // The entry after the current one under the mouse.
            const int next = box->currentIndex() + 1 < box->count() ? box->currentIndex() + 1 : box->currentIndex() - 1;
            const QModelIndex hovered = view->model()->index(next, box->modelColumn(), view->rootIndex());
            view->scrollTo(hovered);
            const QRect row = view->visualRect(hovered);
            QVERIFY(view->viewport()->rect().contains(row.center()));
            QTest::mouseMove(view->viewport(), row.center());
            view->setCurrentIndex(hovered);
            QCoreApplication::processEvents();
            const QImage popup = view->viewport()->grab().toImage();
            const QString label = QStringLiteral("%1_%2_%3").arg(QString::fromLatin1(name), box->objectName()).arg(opened);
            m_host.render(QStringLiteral("popup_") + label, popup);
            // The text of the hovered entry stands out from its ground (a frame around the
            // entry does not count).
            const QRect inside = row.adjusted(3, 3, -3, -3) & popup.rect();
            if (ZVHostFixture::greySpread(popup, inside) < 100)
                unreadable << label;
            box->hidePopup();
            ++opened;
        }
    }
    QVERIFY(opened >= 4);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral(", "))));
}

ZV_TEST_MAIN(tst_ZVHostLook)
#include "tst_zvhost_look.moc"
