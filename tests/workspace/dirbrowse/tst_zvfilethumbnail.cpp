/*
 * Tests the folder browser: the ZVFileThumbnail panel, with its path line, buttons and size combo,
 * and the ZVThumbnailScrollArea it holds, which shows a folder as a grid of ZVThumbnail tiles.
 * Each test builds folders with DirBrowseFixtures and loads them through load(), which waits for
 * the loader and flushes its queued calls. It then drives the widgets with mouse and key events
 * and checks tiles, selection, signals and ZVMessageBox's test log. Ctrl and Shift come from
 * ZVGlobalClass's static flags, not from the events. FakeStrip and FakeManager take the panel's
 * outgoing connections.
 */
#include "ZVFileThumbnail.h"
#include "ZVGlobalClass.h"
#include "ZVMessageBox.h"
#include "ZVScrollAreaWidgetContents.h"
#include "ZVThumbnail.h"
#include "ZVThumbnailScrollArea.h"
#include "dirbrowsefixtures.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

using namespace DirBrowseFixtures;

// Stands in for the strip of opened images: the one slot the browser connects to.
class FakeStrip : public QWidget
{
    Q_OBJECT

public:
    // Every path received, in arrival order, so a doubled connection would show as a repeated
    // path.
    QStringList m_paths;

public slots:
    void slotAddToThumbnailList(const QString& path) { m_paths.append(path); }
};

// Stands in for the workspace manager's side of a merge request.
class FakeManager : public QObject
{
    Q_OBJECT

public:
    // One entry per merge request, holding the paths it carried.
    QList<QList<QString>> m_requests;

signals:
    void sglMergeFinished();
    void sglSetMergeButtonVisible(bool);

public slots:
    void slotMergeImages(const QList<QString>& pathList) { m_requests.append(pathList); }
};

namespace
{
// Positions in the area's list, in the order given; a tile no longer listed shows as -1.
QList<int> indices(const ZVThumbnailScrollArea& area, const QList<ZVThumbnail*>& tiles)
{
    QList<int> list;
    for (ZVThumbnail* tile : tiles)
        list.append(area.GetThumbnailList().indexOf(tile));
    return list;
}

QStringList fileNames(const QList<QString>& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names.append(QFileInfo(p).fileName());
    return names;
}

// Returns the grid cell (column, row) of @p tile, or (-1, -1) when it is not in the grid.
QPoint cellOf(const ZVThumbnailScrollArea& area, ZVThumbnail* tile)
{
    // The first grid layout under the content widget; a tile missing from it keeps the (-1, -1)
    // default.
    auto* grid = area.GetContentWidget()->findChild<QGridLayout*>();
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    if (grid && grid->indexOf(tile) >= 0)
        grid->getItemPosition(grid->indexOf(tile), &row, &column, &rowSpan, &columnSpan);
    return QPoint(column, row);
}

void setKeys(bool ctrl, bool shift)
{
    // Clicks in these tests carry Qt::NoModifier and the area takes Ctrl and Shift from these
    // statics, so they must be reset after use or the next click changes meaning.
    ZVGlobalClass::s_bCtrlKeyPressed = ctrl;
    ZVGlobalClass::s_bShiftKeyPressed = shift;
}
} // namespace

class tst_ZVFileThumbnail : public QObject
{
    Q_OBJECT

private:
    // Shared by the layout tests: waits for the grid to settle, then compares columns, tile widths
    // and cells with the viewport's width.
    void checkGrid(ZVThumbnailScrollArea& area);

private slots:
    void init();
    void cleanup();

    void panelParts();
    void sizeTypeFromComboBox();
    void gridRule_data();
    void gridRule();
    void resizeReflows();
    void rowHeightsFollowTallestName();
    void clicks_data();
    void clicks();
    void rubberBand();
    void selectAllSkipsFolders();
    void contextMenu();
    void openAndConnectWithThumbnailList();
    void merge();
    void mergeRoadWithManager();
    void deleteFiles_data();
    void deleteFiles();
    void deleteUnremovableFile();
    void favourites_data();
    void favourites();
    void cdUp_data();
    void cdUp();
    void pathLineOpensTypedFolder_data();
    void pathLineOpensTypedFolder();
    void doubleClickFolderKeepsPendingTile();
    void doubleClickFiles_data();
    void doubleClickFiles();

private:
    bool load(ZVThumbnailScrollArea& area, const QString& folder, int tiles);
    QString tenTiles();
    ZVThumbnail* tile(ZVThumbnailScrollArea& area, const QString& name);

    // Recreated in init and dropped in cleanup, so each row starts from an empty folder.
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_ZVFileThumbnail::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // thumbnailWidth is static and the size combo changes it; resetting it keeps one test's size
    // type from reaching the next.
    ZVThumbnail::thumbnailWidth = 80;
    setKeys(false, false);
    // These logs are static as well; a leftover queued answer would be taken by the next question.
    ZVMessageBox::ClearTestLog();
    ZVMessageBox::ClearTestAnswers();
}

void tst_ZVFileThumbnail::cleanup()
{
    setKeys(false, false);
    // doubleClickFiles points the file handler at a catcher on its stack; removing it stops a
    // later open from reaching a destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    m_dir.reset();
}

bool tst_ZVFileThumbnail::load(ZVThumbnailScrollArea& area, const QString& folder, int tiles)
{
    area.LoadFolder(folder);
    // Also waits for GetStoppingLoaderCount to reach 0, so no loader is still winding down when
    // the tiles are counted.
    if (!QTest::qWaitFor([&]() { return area.IsLoadFinished() && area.GetStoppingLoaderCount() == 0; }))
        return false;
    // Queued calls to the area (QEvent::MetaCall) are delivered first, then every other posted
    // event, so tiles posted just before the load finished are counted.
    QCoreApplication::sendPostedEvents(&area, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents();
    // Fails on a grid that is short or long, e.g. 9 tiles where tenTiles should give 10.
    return area.GetThumbnailList().size() == tiles;
}

// A folder tile "d0" followed by the images t1.png to t9.png.
QString tst_ZVFileThumbnail::tenTiles()
{
    // The tests below rely on the folder tile coming first: index 0 is d0 and indices 1 to 9 are
    // t1 to t9.
    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("ten")));
    makeFolder(folder + QStringLiteral("/d0"));
    for (int i = 1; i < 10; ++i)
        writeImage(folder + QStringLiteral("/t%1.png").arg(i), 64, 48);
    return folder;
}

ZVThumbnail* tst_ZVFileThumbnail::tile(ZVThumbnailScrollArea& area, const QString& name)
{
    for (ZVThumbnail* t : area.GetThumbnailList()) {
        // Matches on the file name alone; the first match wins.
        if (QFileInfo(t->GetPath()).fileName() == name)
            return t;
    }
    return nullptr;
}

void tst_ZVFileThumbnail::panelParts()
{
    ZVFileThumbnail panel;
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    ZV_FIND_CHILD(line, QLineEdit, &panel, "lineEdit");
    ZV_FIND_CHILD(favourites, QPushButton, &panel, "pushButtonFavorites");
    ZV_FIND_CHILD(up, QPushButton, &panel, "pushButtonDirCdUp");
    ZV_FIND_CHILD(combo, QComboBox, &panel, "comboBox");
    ZV_FIND_CHILD(merge, QPushButton, &panel, "pushButtonMerge");
    QVERIFY(line->text().isEmpty());
    QCOMPARE(favourites->toolTip(), QStringLiteral("Add To Favorites"));
    QVERIFY(favourites->text().isEmpty());
    QCOMPARE(up->toolTip(), QStringLiteral("Cd Up"));
    QVERIFY(up->text().isEmpty());
    QCOMPARE(merge->text(), QStringLiteral("Merge"));
    QVERIFY(merge->isHidden());
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("Small"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Medium"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Large"));
    QCOMPARE(combo->currentIndex(), 0);

    auto* column = qobject_cast<QVBoxLayout*>(panel.layout());
    QVERIFY(column);
    QCOMPARE(column->contentsMargins().left(), 9);
    QCOMPARE(column->contentsMargins().right(), 9);
    QCOMPARE(column->contentsMargins().bottom(), 9);
    QCOMPARE(column->itemAt(0)->layout()->objectName(), QStringLiteral("horizontalLayout"));
    // The scroll area sits between the two horizontal layouts of the panel's column.
    QCOMPARE(column->itemAt(1)->widget(), panel.GetThumbnailScrollArea());
    QCOMPARE(column->itemAt(2)->layout()->objectName(), QStringLiteral("horizontalLayout_2"));

    ZVThumbnailScrollArea* area = panel.GetThumbnailScrollArea();
    QCOMPARE(area->parentWidget(), &panel);
    QCOMPARE(area->verticalScrollBar()->objectName(), QStringLiteral("ZVThumbnailListSrollBar"));
    QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(area->widgetResizable());
    QCOMPARE(area->widget(), area->GetContentWidget());
    QCOMPARE(area->GetContentWidget()->objectName(), QStringLiteral("ThumbnailScrollAreaWidgetContents"));
    QFrame* mask = area->GetContentWidget()->GetMaskFrame();
    QCOMPARE(mask->objectName(), QStringLiteral("ZVMaskFrame"));
    // A 200x100 frame that stays hidden until a rubber band is drawn.
    QCOMPARE(mask->geometry(), QRect(0, 0, 200, 100));
    QVERIFY(mask->isHidden());
    QVERIFY(area->GetThumbnailList().isEmpty());
    QVERIFY(!area->GetPendingThumbnail());
    QVERIFY(area->GetCurrentFolder().isEmpty());

    QMenu* menu = area->GetMenu();
    QCOMPARE(menu->parentWidget(), area);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->text());
    // Later tests trigger these by index: 0 selects all, 1 deselects all, 2 opens.
    QCOMPARE(texts, QStringList({"Select All", "Deselect All", "Open"}));
}

void tst_ZVFileThumbnail::sizeTypeFromComboBox()
{
    ZVFileThumbnail panel;
    ZV_FIND_CHILD(combo, QComboBox, &panel, "comboBox");
    const int widths[] = {80, 120, 150};
    // The order 1, 2, 0 is used because the combo starts at 0, where setting 0 first would change
    // nothing; each step here is a real change.
    for (int type : {1, 2, 0}) {
        combo->setCurrentIndex(type);
        QCOMPARE(ZVThumbnail::thumbnailWidth, widths[type]);
    }
    // After Small, an unknown type such as 7 leaves the width at 80.
    panel.GetThumbnailScrollArea()->SetThumbnailSizeType(7);
    QCOMPARE(ZVThumbnail::thumbnailWidth, 80);
}

void tst_ZVFileThumbnail::gridRule_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("type");

    QTest::newRow("500 wide, Small") << 500 << 0;
    QTest::newRow("500 wide, Medium") << 500 << 1;
    QTest::newRow("500 wide, Large") << 500 << 2;
    QTest::newRow("1000 wide, Small") << 1000 << 0;
    QTest::newRow("101 wide: less than a tile and spacing beside the scroll bar") << 101 << 0;
    // A 3-pixel area still gets one column, and its tiles are 0 wide.
    QTest::newRow("3 wide") << 3 << 0;
}

// Every tile lies whole in the viewport, beside the scroll bar: columns and tile widths follow
// the viewport's width.
void tst_ZVFileThumbnail::checkGrid(ZVThumbnailScrollArea& area)
{
    // A scroll bar that comes or goes narrows or widens the viewport once more: the grid is
    // checked when the tiles have settled to the viewport's width.
    const auto settled = [&area]() {
        const int viewport = area.viewport()->width();
        // Worked example: a viewport 485 wide with 80-pixel tiles has 485 / 85 = 5 columns and
        // tiles 485 / 5 - 5 = 92 wide. A viewport 3 wide has 1 column and tiles max(0, -2) = 0
        // wide.
        const int width = qMax(0, viewport / qMax(1, viewport / (ZVThumbnail::thumbnailWidth + 5)) - 5);
        for (ZVThumbnail* t : area.GetThumbnailList()) {
            if (t->maximumWidth() != width)
                return false;
        }
        return true;
    };
    QTRY_VERIFY(settled());
    // The pause and second check make sure the settled state held and was not a moment between two
    // reflows.
    QTest::qWait(100);
    QTRY_VERIFY(settled());
    const int viewport = area.viewport()->width();
    const int columns = qMax(1, viewport / (ZVThumbnail::thumbnailWidth + 5));
    QCOMPARE(area.GetColumnCount(), columns);
    const int tileWidth = qMax(0, viewport / columns - 5);
    for (int i = 0; i < area.GetThumbnailList().size(); ++i) {
        ZVThumbnail* t = area.GetThumbnailList().at(i);
        QCOMPARE(t->minimumWidth(), tileWidth);
        QCOMPARE(t->maximumWidth(), tileWidth);
        // Tiles fill the grid row by row: tile i sits in column i % columns of row i / columns.
        QCOMPARE(cellOf(area, t), QPoint(i % columns, i / columns));
        // Zero-width tiles are skipped, since their right edge proves nothing.
        if (tileWidth > 0)
            QTRY_VERIFY2(t->mapTo(area.viewport(), QPoint(t->width(), 0)).x() <= viewport, qPrintable(QString::number(i)));
    }
}

void tst_ZVFileThumbnail::gridRule()
{
    QFETCH(int, width);
    QFETCH(int, type);

    // Low enough for a scroll bar, whose coming narrows the viewport.
    ZVThumbnailScrollArea area;
    area.resize(width, 80);
    QVERIFY(ZVTest::showAndWait(&area));
    QCOMPARE(area.width(), width);
    area.SetThumbnailSizeType(type);
    QVERIFY(load(area, tenTiles(), 10));
    QTRY_VERIFY(area.verticalScrollBar()->isVisible());

    auto* grid = area.GetContentWidget()->findChild<QGridLayout*>();
    QVERIFY(grid);
    // This spacing is the 5 in checkGrid's formula.
    QCOMPARE(grid->spacing(), 5);
    checkGrid(area);
}

void tst_ZVFileThumbnail::resizeReflows()
{
    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    QVERIFY(ZVTest::showAndWait(&area));
    QVERIFY(load(area, tenTiles(), 10));
    checkGrid(area);

    // Narrower and wider again: the tiles follow, none is left cut or too narrow.
    for (int width : {300, 233, 520}) {
        // Each width is checked in turn; a tile width left from the wider size would push tiles
        // past the viewport's right edge.
        area.resize(width, 400);
        checkGrid(area);
        // Each name is measured again for its tile's new width.
        for (ZVThumbnail* t : area.GetThumbnailList())
            QTRY_VERIFY(t->GetTextHeight() > 5);
    }
}

void tst_ZVFileThumbnail::rowHeightsFollowTallestName()
{
    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("names")));
    const QStringList names = {"a1.png", "a2_a_rather_long_name_from_the_camera.png", "a3.png", "a4.png", "a5.png",
                               "b1.png", "b2.png", "b3.png", "b4_long_name_of_a_field.png", "b5.png", "c1.png"};
    for (const QString& name : names)
        writeImage(folder + QLatin1Char('/') + name, 40, 30);

    ZVThumbnailScrollArea area;
    area.resize(500, 600);
    QVERIFY(ZVTest::showAndWait(&area));
    QVERIFY(load(area, folder, names.size()));
    const QList<ZVThumbnail*>& tiles = area.GetThumbnailList();
    // The long names measure taller: a2's name is the longest, b4's comes next, and the rest are
    // short.
    QTRY_VERIFY(tiles.at(1)->GetTextHeight() > tiles.at(0)->GetTextHeight());
    QTRY_VERIFY(tiles.at(8)->GetTextHeight() > tiles.at(5)->GetTextHeight());
    QTRY_VERIFY(tiles.at(1)->GetTextHeight() > tiles.at(8)->GetTextHeight());

    const int except = tiles.at(0)->GetHeightExceptText();
    // Everything of a tile but its name: 9 + 60 + 6 + 0 = 75, taken from the first tile and
    // applied to all.
    QCOMPARE(except, 9 + 60 + 6 + 0);
    // At 500 wide the grid has five columns, so the rows are tiles 0-4, 5-9 and 10; qMin stops the
    // last row at tile 10.
    for (int row = 0; row < 3; ++row) {
        int tallest = 0;
        for (int i = row * 5; i < qMin(tiles.size(), row * 5 + 5); ++i)
            tallest = qMax(tallest, tiles.at(i)->GetTextHeight());
        for (int i = row * 5; i < qMin(tiles.size(), row * 5 + 5); ++i) {
            // Each tile is 75 plus the tallest name of its row, e.g. every tile of the first row
            // takes a2's text height.
            QTRY_COMPARE(tiles.at(i)->minimumHeight(), except + tallest);
            QCOMPARE(tiles.at(i)->maximumHeight(), except + tallest);
        }
    }
    // The rows shrink from top to bottom because their tallest names do.
    QVERIFY(tiles.at(0)->maximumHeight() > tiles.at(5)->maximumHeight());
    QVERIFY(tiles.at(5)->maximumHeight() > tiles.at(10)->maximumHeight());
}

void tst_ZVFileThumbnail::clicks_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("selection");

    // Each step is "modifiers index": a bare number is a plain click, and "shift", "ctrl" or both
    // set the flags first. The expected list gives tiles in selection order.
    QTest::newRow("click") << QStringList{"2"} << QList<int>{2};
    QTest::newRow("click, Shift-click forwards") << QStringList{"2", "shift 5"} << QList<int>{2, 3, 4, 5};
    // A Shift range runs from the anchor toward the clicked tile and replaces the earlier range:
    // from 2 back to 0 gives 2, 1, 0.
    QTest::newRow("then Shift-click backwards") << QStringList{"2", "shift 5", "shift 0"} << QList<int>{2, 1, 0};
    QTest::newRow("Shift-click on the anchor") << QStringList{"2", "shift 5", "shift 2"} << QList<int>{2};
    QTest::newRow("Shift-click with nothing selected") << QStringList{"shift 4"} << QList<int>{4};
    QTest::newRow("Ctrl-clicks add") << QStringList{"2", "ctrl 7", "ctrl 4"} << QList<int>{2, 7, 4};
    QTest::newRow("Ctrl-click on a selected tile") << QStringList{"2", "ctrl 7", "ctrl 4", "ctrl 7"} << QList<int>{2, 4};
    QTest::newRow("Ctrl wins over Shift") << QStringList{"2", "ctrl+shift 5"} << QList<int>{2, 5};
    QTest::newRow("plain click starts again") << QStringList{"2", "shift 5", "8"} << QList<int>{8};
    // The anchor is the first tile selected (6), not the last one Ctrl-clicked (2), so Shift on 8
    // gives 6, 7, 8.
    QTest::newRow("the first selected is the anchor") << QStringList{"6", "ctrl 2", "shift 8"} << QList<int>{6, 7, 8};
    // A plain click on an already selected tile still clears the others.
    QTest::newRow("click on a selected tile") << QStringList{"3", "ctrl 4", "4"} << QList<int>{4};
}

void tst_ZVFileThumbnail::clicks()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, selection);

    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    QVERIFY(ZVTest::showAndWait(&area));
    QVERIFY(load(area, tenTiles(), 10));
    // Set beforehand so the check after the clicks shows that a tile click clears the pressed
    // flag.
    area.GetContentWidget()->SetPressed(true);

    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        // "ctrl+shift" contains both words and sets both flags.
        setKeys(parts.first().contains(QLatin1String("ctrl")), parts.first().contains(QLatin1String("shift")));
        ZVThumbnail* t = area.GetThumbnailList().at(parts.last().toInt());
        QTest::mouseClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    }
    QCOMPARE(indices(area, area.GetSelectedThumbnailList()), selection);
    QVERIFY(!area.GetContentWidget()->IsPressed());
    for (int i = 0; i < 10; ++i) {
        ZVThumbnail* t = area.GetThumbnailList().at(i);
        QCOMPARE(t->IsThumbnailSelected(), selection.contains(i));
        if (selection.contains(i))
            QVERIFY(t->styleSheet().startsWith(QLatin1String("ZVThumbnail{background-color: rgb(209, 233, 255)")));
    }
}

void tst_ZVFileThumbnail::rubberBand()
{
    ZVThumbnailScrollArea area;
    area.resize(500, 420);
    QVERIFY(ZVTest::showAndWait(&area));
    QVERIFY(load(area, tenTiles(), 10));
    ZVScrollAreaWidgetContents* contents = area.GetContentWidget();
    // Waits until the second row ends above y = 380, so a press at y = 390 lands on the
    // background.
    QTRY_VERIFY(area.GetThumbnailList().at(5)->geometry().bottom() < 380);
    QSignalSpy rects(contents, SIGNAL(sglSelectRect(QRect)));
    QVERIFY(rects.isValid());

    setKeys(false, false);
    // A tile selected beforehand lets the test show that pressing the background clears the
    // selection.
    QTest::mouseClick(area.GetThumbnailList().at(9), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mousePress(contents, Qt::LeftButton, Qt::NoModifier, QPoint(2, 390));
    QVERIFY(contents->IsPressed());
    QVERIFY(contents->GetMaskFrame()->isVisible());
    QCOMPARE(rects.last().first().toRect(), QRect(2, 390, 0, 0));
    QVERIFY(area.GetSelectedThumbnailList().isEmpty());

    // Moves while the button is held: the band spans the press and the cursor.
    QMouseEvent first(QEvent::MouseMove, QPointF(150, 50), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(contents, &first);
    // The band spans the press (2, 390) and the cursor (150, 50): x 2 to 150 and y 50 to 390, a
    // 148 by 340 rectangle.
    QCOMPARE(contents->GetMaskFrame()->geometry(), QRect(2, 50, 148, 340));
    // The tiles the band touches are selected: the first two columns of the first two rows.
    QCOMPARE(indices(area, area.GetSelectedThumbnailList()), QList<int>({0, 1, 5, 6}));
    QMouseEvent second(QEvent::MouseMove, QPointF(60, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(contents, &second);
    // Moving back shrinks the band to x 2-60 and y 20-390. The selection is recomputed from the
    // band on each move, so 1 and 6 drop out.
    QCOMPARE(indices(area, area.GetSelectedThumbnailList()), QList<int>({0, 5}));
    for (int i = 0; i < 10; ++i)
        QCOMPARE(area.GetThumbnailList().at(i)->IsThumbnailSelected(), i == 0 || i == 5);
    QTest::mouseRelease(contents, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));
    QVERIFY(contents->GetMaskFrame()->isHidden());
    QCOMPARE(indices(area, area.GetSelectedThumbnailList()), QList<int>({0, 5}));

    // A press on the background sends an empty band, which selects nothing.
    QTest::mouseClick(contents, Qt::LeftButton, Qt::NoModifier, QPoint(480, 400));
    QVERIFY(area.GetSelectedThumbnailList().isEmpty());
    for (ZVThumbnail* t : area.GetThumbnailList())
        QVERIFY(!t->IsThumbnailSelected());
}

void tst_ZVFileThumbnail::selectAllSkipsFolders()
{
    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    QVERIFY(ZVTest::showAndWait(&area));
    QVERIFY(load(area, tenTiles(), 10));

    area.slotSelectAll();
    QCOMPARE(indices(area, area.GetSelectedThumbnailList()), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QVERIFY(!area.GetThumbnailList().at(0)->IsThumbnailSelected());
    area.slotDeselectAll();
    QVERIFY(area.GetSelectedThumbnailList().isEmpty());
    for (int i = 0; i < 10; ++i) {
        ZVThumbnail* t = area.GetThumbnailList().at(i);
        QVERIFY(!t->IsThumbnailSelected());
        QCOMPARE(t->styleSheet(), i == 0 ? QString() : QStringLiteral("ZVThumbnail{border:0px;}"));
    }
}

void tst_ZVFileThumbnail::contextMenu()
{
    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    QVERIFY(ZVTest::showAndWait(&area));
    QVERIFY(load(area, tenTiles(), 10));
    QTest::mouseClick(area.GetThumbnailList().at(2), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));

    struct Case
    {
        QWidget* target;
        QPoint at;
        int action; // -1: closed without a choice
        QList<int> selection;
    };
    // Right-clicking tile 5 or the background and closing without a choice leaves tile 2 selected.
    // Choosing Select All selects every image tile. Choosing Deselect All from the background
    // empties the selection.
    const Case cases[] = {
        {area.GetThumbnailList().at(5), QPoint(3, 3), -1, {2}},
        {area.GetContentWidget(), QPoint(480, 380), -1, {2}},
        {area.GetThumbnailList().at(5), QPoint(3, 3), 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {area.GetContentWidget(), QPoint(480, 380), 1, {}},
    };
    for (const Case& c : cases) {
        QList<int> whileOpen;
        bool opened = false;
        // Runs while the menu is shown: it records the selection at that moment, triggers the
        // case's action if there is one, and closes the menu.
        ZVTest::onNextPopup([&](QMenu* menu) {
            opened = menu == area.GetMenu();
            whileOpen = indices(area, area.GetSelectedThumbnailList());
            if (c.action >= 0)
                menu->actions().at(c.action)->trigger();
            menu->close();
        });
        // The menu opens on the press, so 'opened' is already set when mousePress returns.
        QTest::mousePress(c.target, Qt::RightButton, Qt::NoModifier, c.at);
        QVERIFY(opened);
        // A right click never changes the selection before a choice is made, even on an unselected
        // tile.
        QCOMPARE(whileOpen, QList<int>{2});
        QCOMPARE(indices(area, area.GetSelectedThumbnailList()), c.selection);
        QTest::mouseRelease(c.target, Qt::RightButton, Qt::NoModifier, c.at);
        // Without a choice the selection is still tile 2, so no reset is needed.
        if (c.action < 0)
            continue;
        // Back to the one tile for the next case.
        QTest::mouseClick(area.GetThumbnailList().at(2), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    }
}

void tst_ZVFileThumbnail::openAndConnectWithThumbnailList()
{
    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("open")));
    makeFolder(folder + QStringLiteral("/d"));
    writeImage(folder + QStringLiteral("/a.jpg"), 64, 48);
    // b.avi holds bytes that are not a video, and Open leaves it out; e.AVI, with its capital
    // suffix, is sent on.
    writeBytes(folder + QStringLiteral("/b.avi"), "not a video");
    writeBytes(folder + QStringLiteral("/e.AVI"), "not a video either");
    writeDicom(folder + QStringLiteral("/c.dcm"), ZVTest::texture(16, 16, CV_8UC1, 4u));

    ZVFileThumbnail panel;
    panel.resize(600, 400);
    FakeStrip strip;
    // Connected twice and once with nullptr: each path must still arrive only once, and the null
    // target must be ignored.
    panel.ConnectWithThumbnailList(&strip);
    panel.ConnectWithThumbnailList(&strip);
    panel.ConnectWithThumbnailList(nullptr);
    QVERIFY(ZVTest::showAndWait(&panel));
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    QVERIFY(load(area, folder, 5));
    QSignalSpy spy(&area, SIGNAL(sglAddToThumbnailList(QString)));
    QVERIFY(spy.isValid());

    setKeys(true, false);
    // Ctrl-clicks select all five tiles, the folder included.
    for (const char* name : {"d", "a.jpg", "b.avi", "c.dcm", "e.AVI"})
        QTest::mouseClick(tile(area, QLatin1String(name)), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    setKeys(false, false);
    QCOMPARE(area.GetSelectedThumbnailList().size(), 5);

    // Action 2 is Open. The folder d and b.avi are left out; a.jpg, c.dcm and e.AVI are sent in
    // that order.
    area.GetMenu()->actions().at(2)->trigger();
    const QStringList expected = {folder + QStringLiteral("/a.jpg"), folder + QStringLiteral("/c.dcm"), folder + QStringLiteral("/e.AVI")};
    QCOMPARE(spy.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(spy.at(i).first().toString(), expected.at(i));
    // The strip's list equals the signals' list, so the second connect added nothing.
    QCOMPARE(strip.m_paths, expected);
}

void tst_ZVFileThumbnail::merge()
{
    ZVFileThumbnail panel;
    panel.resize(600, 400);
    QVERIFY(ZVTest::showAndWait(&panel));
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    QVERIFY(load(area, tenTiles(), 10));
    ZV_FIND_CHILD(button, QPushButton, &panel, "pushButtonMerge");
    QSignalSpy spy(&panel, SIGNAL(sglMergeImages(QList<QString>)));
    QVERIFY(spy.isValid());

    QVERIFY(!button->isVisible());
    panel.slotSetMergeButtonVisible(true);
    QVERIFY(button->isVisible());

    struct Case
    {
        QList<int> tiles;
        QStringList names;
    };
    // The folder tile 0 is dropped and the rest keep their click order, so 4, 0, 2 sends t4 then
    // t2. An empty selection still sends a request, with an empty list.
    const Case cases[] = {
        {{4, 0, 2}, {"t4.png", "t2.png"}},
        {{3}, {"t3.png"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        area.slotDeselectAll();
        setKeys(true, false);
        for (int i : c.tiles)
            QTest::mouseClick(area.GetThumbnailList().at(i), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        setKeys(false, false);
        spy.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        // The click disables the button at once, before any reply.
        QVERIFY(!button->isEnabled());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(fileNames(spy.first().first().value<QList<QString>>()), c.names);
        // A disabled button sends nothing more until the request has ended.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(spy.size(), 1);
        // Plays the manager's reply; only after it can a new request be made.
        panel.slotMergeFinished();
        QVERIFY(button->isEnabled());
    }
    panel.slotSetMergeButtonVisible(false);
    QVERIFY(!button->isVisible());
}

void tst_ZVFileThumbnail::mergeRoadWithManager()
{
    ZVFileThumbnail panel;
    panel.resize(600, 400);
    FakeManager manager;
    // String-based connects return false when a signature does not match, which QVERIFY turns into
    // a failure.
    QVERIFY(QObject::connect(&manager, SIGNAL(sglMergeFinished()), &panel, SLOT(slotMergeFinished())));
    QVERIFY(QObject::connect(&manager, SIGNAL(sglSetMergeButtonVisible(bool)), &panel, SLOT(slotSetMergeButtonVisible(bool))));
    QVERIFY(QObject::connect(&panel, SIGNAL(sglMergeImages(QList<QString>)), &manager, SLOT(slotMergeImages(QList<QString>))));
    QVERIFY(ZVTest::showAndWait(&panel));
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    QVERIFY(load(area, tenTiles(), 10));
    ZV_FIND_CHILD(button, QPushButton, &panel, "pushButtonMerge");

    emit manager.sglSetMergeButtonVisible(true);
    QVERIFY(button->isVisible());
    area.slotSelectAll();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(manager.m_requests.size(), 1);
    // Select All left the folder out, so nine paths.
    QCOMPARE(manager.m_requests.first().size(), 9);
    QVERIFY(!button->isEnabled());
    emit manager.sglMergeFinished();
    QVERIFY(button->isEnabled());
    emit manager.sglSetMergeButtonVisible(false);
    QVERIFY(!button->isVisible());
    // Hiding the button sent no further request.
    QCOMPARE(manager.m_requests.size(), 1);
}

void tst_ZVFileThumbnail::deleteFiles_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");

    // Tiles 5, 0, 3 and 4 are t5, d0, t3 and t4. Answer 0 keeps everything; any non-zero answer
    // deletes t3, t4 and t5 but never the folder d0.
    QTest::newRow("answered no") << 0 << QStringList{"d0", "t1.png", "t2.png", "t3.png", "t4.png", "t5.png", "t6.png", "t7.png", "t8.png", "t9.png"};
    QTest::newRow("answered yes") << 1 << QStringList{"d0", "t1.png", "t2.png", "t6.png", "t7.png", "t8.png", "t9.png"};
    QTest::newRow("answered with another non-zero number") << 2 << QStringList{"d0", "t1.png", "t2.png", "t6.png", "t7.png", "t8.png", "t9.png"};
}

void tst_ZVFileThumbnail::deleteFiles()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);

    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    QVERIFY(ZVTest::showAndWait(&area));
    const QString folder = tenTiles();
    QVERIFY(load(area, folder, 10));
    setKeys(true, false);
    for (int i : {5, 0, 3, 4})
        QTest::mouseClick(area.GetThumbnailList().at(i), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    setKeys(false, false);

    // Queued before slotDelete, so its confirmation gets this answer.
    ZVMessageBox::QueueTestAnswer(answer);
    area.slotDelete();
    const QList<_tagZVMESSAGE_CALL> log = ZVMessageBox::GetTestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().kind, int(ZVMessageBox::Information));
    QCOMPARE(log.first().parent, static_cast<QWidget*>(&area));
    QCOMPARE(log.first().title, QStringLiteral("Warning"));
    QCOMPARE(log.first().text, QStringLiteral("Are you sure to delete?"));

    QStringList shown;
    for (ZVThumbnail* t : area.GetThumbnailList())
        shown.append(QFileInfo(t->GetPath()).fileName());
    QCOMPARE(shown, left);
    // The disk agrees with the grid: the deleted files are gone and the folder is still there.
    QStringList onDisk = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(onDisk, left);
    // The folder tile stays selected; on "no" everything stays selected.
    QCOMPARE(fileNames([&]() {
                 QList<QString> paths;
                 for (ZVThumbnail* t : area.GetSelectedThumbnailList())
                     paths.append(t->GetPath());
                 return paths;
             }()),
             answer == 0 ? QStringList({"t5.png", "d0", "t3.png", "t4.png"}) : QStringList({"d0"}));
    // The remaining tiles are packed five to a row again with no gaps, e.g. after "yes" t6 moves
    // to cell (3, 0).
    for (int i = 0; i < area.GetThumbnailList().size(); ++i)
        QCOMPARE(cellOf(area, area.GetThumbnailList().at(i)), QPoint(i % 5, i / 5));
}

void tst_ZVFileThumbnail::deleteUnremovableFile()
{
    // Nothing, not even the superuser, removes a file of the process file system.
    const QString folder = QStringLiteral("/proc/self");
    const QString unremovable = folder + QStringLiteral("/cmdline");
    QVERIFY(QFileInfo(unremovable).isFile());

    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    // Only IsLoadFinished is awaited here; the one tile needed is then added by hand with a 20x20
    // image.
    area.LoadFolder(folder);
    QTRY_VERIFY(area.IsLoadFinished());
    QCoreApplication::sendPostedEvents(&area, QEvent::MetaCall);
    area.slotAddThumbnail(unremovable, new QImage(20, 20, QImage::Format_RGB32), 1);
    ZVThumbnail* t = tile(area, QStringLiteral("cmdline"));
    QVERIFY(t);
    // Selects the tile as a Ctrl-click would, without the mouse.
    area.thumbnailClickedWhenCtrlKeyPressed(t);

    ZVMessageBox::QueueTestAnswer(1);
    area.slotDelete();
    const QList<_tagZVMESSAGE_CALL> log = ZVMessageBox::GetTestLog();
    // Two calls: the confirmation, answered with 1, then the notice naming the file that could not
    // be deleted.
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(1).kind, int(ZVMessageBox::About));
    QCOMPARE(log.at(1).parent, static_cast<QWidget*>(&area));
    QCOMPARE(log.at(1).title, QStringLiteral("Warning"));
    QCOMPARE(log.at(1).text, QStringLiteral("Delete failed.\ncmdline"));
    // The file that could not be deleted keeps its tile, the same object, and stays selected.
    QCOMPARE(tile(area, QStringLiteral("cmdline")), t);
    QCOMPARE(area.GetSelectedThumbnailList(), QList<ZVThumbnail*>{t});
    QVERIFY(QFileInfo::exists(unremovable));
}

void tst_ZVFileThumbnail::favourites_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("emitted");

    QTest::newRow("empty") << "" << false;
    QTest::newRow("Favorites") << "Favorites" << false;
    QTest::newRow("Desktop") << "Desktop" << false;
    // Added only where the platform reports a desktop folder.
    const QString desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
    if (!desktop.isEmpty())
        QTest::newRow("the desktop folder") << desktop << false;
    QTest::newRow("a folder") << "/data/pics" << true;
    // The text is sent unchanged, blanks and doubled slashes included.
    QTest::newRow("kept as typed") << " /data//pics/ " << true;
    // The refused names are matched case-sensitively, so "desktop" is sent.
    QTest::newRow("desktop in other letters") << "desktop" << true;
}

void tst_ZVFileThumbnail::favourites()
{
    QFETCH(QString, text);
    QFETCH(bool, emitted);

    ZVFileThumbnail panel;
    QSignalSpy spy(&panel, SIGNAL(sglAddFavoritesItem(QString)));
    QVERIFY(spy.isValid());
    ZV_FIND_CHILD(line, QLineEdit, &panel, "lineEdit");
    ZV_FIND_CHILD(button, QPushButton, &panel, "pushButtonFavorites");
    line->setText(text);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spy.size(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(spy.first().first().toString(), text);
}

void tst_ZVFileThumbnail::cdUp_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("expected");

    QTest::newRow("below a folder") << "below" << "parent";
    // The root has no parent: the line keeps "/" and nothing is loaded.
    QTest::newRow("the root") << "/" << "/";
    // Under a folder that does not exist, the line stays as typed and nothing loads.
    QTest::newRow("under a missing folder") << "/missing-folder-of-the-test/deeper" << "/missing-folder-of-the-test/deeper";
}

void tst_ZVFileThumbnail::cdUp()
{
    QFETCH(QString, start);
    QFETCH(QString, expected);
    const QString parent = makeFolder(m_dir->filePath(QStringLiteral("up")));
    makeFolder(parent + QStringLiteral("/below"));
    writeImage(parent + QStringLiteral("/u.png"), 32, 32);
    if (start == QLatin1String("below"))
        start = parent + QStringLiteral("/below");
    if (expected == QLatin1String("parent"))
        expected = parent;

    ZVFileThumbnail panel;
    ZV_FIND_CHILD(line, QLineEdit, &panel, "lineEdit");
    ZV_FIND_CHILD(button, QPushButton, &panel, "pushButtonDirCdUp");
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    line->setText(start);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(line->text(), expected);
    // When the line is unchanged, the area has opened no folder at all, since the test opened none
    // before.
    if (expected == start) {
        QVERIFY(area.GetCurrentFolder().isEmpty());
        return;
    }
    QCOMPARE(area.GetCurrentFolder(), expected);
    // The parent holds the folder "below" and u.png, so two tiles.
    QTRY_COMPARE(area.GetThumbnailList().size(), 2);
}

void tst_ZVFileThumbnail::pathLineOpensTypedFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened"); // empty: the folder shown stays, with a message

    // "<dir>" stands for the test folder and is filled in by the test function, because m_dir is
    // only made in init, after the data rows are built.
    QTest::newRow("absolute") << "<dir>/typed" << "<dir>/typed";
    // With blanks trimmed and "//" and "typed/../typed" cleaned, this is the same folder as the
    // absolute row.
    QTest::newRow("untidy, with blanks around") << "  <dir>//typed/../typed/  " << "<dir>/typed";
    // Relative paths are resolved against the folder shown, start, so "../typed" is <dir>/typed.
    QTest::newRow("relative to the folder shown") << "../typed" << "<dir>/typed";
    QTest::newRow("missing") << "<dir>/missing" << "";
    // A path naming a file is refused just like a missing folder.
    QTest::newRow("a file") << "<dir>/typed/t.png" << "";
    QTest::newRow("empty") << "" << "";
}

void tst_ZVFileThumbnail::pathLineOpensTypedFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    const QString dir = m_dir->path();
    typed.replace(QLatin1String("<dir>"), dir);
    opened.replace(QLatin1String("<dir>"), dir);
    const QString start = makeFolder(dir + QStringLiteral("/start"));
    writeImage(start + QStringLiteral("/s.png"), 32, 32);
    makeFolder(dir + QStringLiteral("/typed"));
    writeImage(dir + QStringLiteral("/typed/t.png"), 32, 32);
    writeImage(dir + QStringLiteral("/typed/u.png"), 32, 32);

    ZVFileThumbnail panel;
    panel.resize(600, 400);
    QVERIFY(ZVTest::showAndWait(&panel));
    ZV_FIND_CHILD(line, QLineEdit, &panel, "lineEdit");
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    QSignalSpy folders(&panel, SIGNAL(sglFolderOpened(QString)));
    QVERIFY(folders.isValid());
    panel.slotOpenFileDirectory(start);
    QTRY_COMPARE(area.GetThumbnailList().size(), 1);
    QCOMPARE(folders.size(), 1);

    line->setFocus();
    line->clear();
    // Typed key by key and confirmed with Return, as a user would.
    QTest::keyClicks(line, typed);
    QTest::keyClick(line, Qt::Key_Return);
    if (opened.isEmpty()) {
        // Nothing opens: the folder shown stays and its path comes back into the line.
        QCOMPARE(area.GetCurrentFolder(), start);
        QCOMPARE(line->text(), start);
        QCOMPARE(folders.size(), 1);
        const QList<_tagZVMESSAGE_CALL> log = ZVMessageBox::GetTestLog();
        if (typed.isEmpty()) {
            QVERIFY(log.isEmpty());
        } else {
            QCOMPARE(log.size(), 1);
            QCOMPARE(log.first().kind, int(ZVMessageBox::About));
            QCOMPARE(log.first().title, QStringLiteral("Warning"));
            // The message carries the text as typed, trimmed.
            QCOMPARE(log.first().text, QStringLiteral("The folder cannot be opened.\n") + typed.trimmed());
        }
        QCOMPARE(area.GetThumbnailList().size(), 1);
        return;
    }
    QCOMPARE(area.GetCurrentFolder(), opened);
    QCOMPARE(line->text(), opened);
    QCOMPARE(folders.size(), 2);
    QCOMPARE(folders.last().first().toString(), opened);
    QTRY_COMPARE(area.GetThumbnailList().size(), 2);
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
}

void tst_ZVFileThumbnail::doubleClickFolderKeepsPendingTile()
{
    const QString root = makeFolder(m_dir->filePath(QStringLiteral("root")));
    makeFolder(root + QStringLiteral("/one/two"));
    writeImage(root + QStringLiteral("/one/in-one.png"), 32, 32);
    writeImage(root + QStringLiteral("/one/two/in-two.png"), 32, 32);

    ZVFileThumbnail panel;
    panel.resize(600, 400);
    QVERIFY(ZVTest::showAndWait(&panel));
    ZV_FIND_CHILD(line, QLineEdit, &panel, "lineEdit");
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    QSignalSpy current(&area, SIGNAL(sglSetCurrentDirectory(QString)));
    QVERIFY(current.isValid());
    panel.slotOpenFileDirectory(root);
    QCOMPARE(line->text(), root);
    QTRY_COMPARE(area.GetThumbnailList().size(), 1);

    // root holds only the folder "one", so the first tile is that folder.
    QPointer<ZVThumbnail> one = area.GetThumbnailList().first();
    QTest::mouseDClick(one, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QVERIFY(one);
    // The double-clicked tile is hidden and held apart as pending rather than deleted at once: it
    // leaves the list but still exists.
    QVERIFY(one->isHidden());
    QCOMPARE(area.GetPendingThumbnail(), one.data());
    QVERIFY(!area.GetThumbnailList().contains(one));
    QCOMPARE(area.GetCurrentFolder(), root + QStringLiteral("/one"));
    QCOMPARE(current.size(), 1);
    QCOMPARE(line->text(), root + QStringLiteral("/one"));
    QTRY_COMPARE(area.GetThumbnailList().size(), 2);
    QVERIFY(one);

    QPointer<ZVThumbnail> two = tile(area, QStringLiteral("two"));
    QVERIFY(two);
    QTest::mouseDClick(two, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // Opening the next folder deletes the earlier pending tile and holds the new one in its place.
    QVERIFY(one.isNull());
    QVERIFY(two);
    QCOMPARE(area.GetPendingThumbnail(), two.data());
    QCOMPARE(line->text(), root + QStringLiteral("/one/two"));
    QTRY_COMPARE(area.GetThumbnailList().size(), 1);

    // Opening a folder from the panel keeps the pending tile; the grid's end deletes it.
    panel.slotOpenFileDirectory(root);
    QVERIFY(two);
}

void tst_ZVFileThumbnail::doubleClickFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("toDesktop");

    QTest::newRow("an image") << "a.png" << false;
    QTest::newRow("a DICOM file") << "d.dcm" << false;
    // Lower-case .avi goes to the desktop's handler; .AVI, like images and DICOM files, goes to
    // the strip.
    QTest::newRow("clip.avi") << "clip.avi" << true;
    QTest::newRow("clip.AVI") << "clip.AVI" << false;
    // Names with "#", "%" and a non-ASCII letter must survive the trip through a URL.
    QTest::newRow("a video named with #, % and umlaut") << QStringLiteral("clip #1 %41 ü.avi") << true;
    QTest::newRow("an image named with #, % and umlaut") << QStringLiteral("bild #1 %41 ü.png") << false;
}

void tst_ZVFileThumbnail::doubleClickFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, toDesktop);
    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("files")));
    const QString path = folder + QLatin1Char('/') + name;
    if (name.endsWith(QLatin1String(".png")))
        writeImage(path, 32, 32);
    else
        writeBytes(path, "bytes");

    ZVTest::UrlCatcher catcher;
    // File URLs that QDesktopServices::openUrl would hand to the system reach the catcher's "open"
    // slot instead; cleanup removes the handler.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    ZVFileThumbnail panel;
    panel.resize(600, 400);
    FakeStrip strip;
    panel.ConnectWithThumbnailList(&strip);
    QVERIFY(ZVTest::showAndWait(&panel));
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    QVERIFY(load(area, folder, 1));

    QTest::mouseDClick(area.GetThumbnailList().first(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    if (toDesktop) {
        QCOMPARE(catcher.m_urls.size(), 1);
        QCOMPARE(catcher.m_urls.first(), QUrl::fromLocalFile(path));
        // The URL turned back into a path matches exactly, so no character of the name was lost or
        // changed on the way.
        QCOMPARE(catcher.m_urls.first().toLocalFile(), path);
        QVERIFY(strip.m_paths.isEmpty());
    } else {
        QVERIFY(catcher.m_urls.isEmpty());
        QCOMPARE(strip.m_paths, QStringList{path});
    }
    // A file double-click leaves no pending tile and keeps the grid as it was.
    QVERIFY(!area.GetPendingThumbnail());
    QCOMPARE(area.GetThumbnailList().size(), 1);
}

ZV_TEST_MAIN(tst_ZVFileThumbnail)
#include "tst_zvfilethumbnail.moc"
