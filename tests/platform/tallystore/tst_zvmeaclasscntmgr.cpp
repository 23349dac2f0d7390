/*
 * Tests for ZVMeaClassCntMgr, which keeps a list of named, coloured classes, each with its own
 * points. A current-class index chooses where AddPoint writes, and a single scene item draws every
 * point as a dot. The tests reach into the public m_lstClass and m_iCurClass directly. fill() is
 * the usual setup: it creates classes with NewClassType and adds points through AddPoint after
 * pointing the index at each class. Several tests render the scene, whole or only around one dot,
 * and read pixel colours to check that the dot item stays in step with the list after deletions,
 * direct edits, transforms and scene-rect changes. The manager must also keep counting with no
 * scene, or after its scene has deleted the dot item.
 */
#include "ZVMeaClassCntMgr.h"

#include "zvtest.h"
#include "zvwidgettest.h"

#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTransform>

namespace
{

// A view that remembers the regions it repaints, in scene coordinates.
class RecordingView : public QGraphicsView
{
public:
    using QGraphicsView::QGraphicsView;
    // The exposed widget rect of each paintEvent, mapped into scene coordinates; the repaint test
    // unites these to see how much was redrawn.
    QList<QRectF> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // mapToScene of a rect gives a polygon; its bounding rect covers it even when the view is
        // transformed.
        painted.append(mapToScene(event->rect()).boundingRect());
        QGraphicsView::paintEvent(event);
    }
};

QStringList classNames(const ZVMeaClassCntMgr& mgr)
{
    // Names in list order, to compare against the expected order after deletes and renames.
    QStringList names;
    for (const _tagZVCLASS_CNT& cls : mgr.m_lstClass)
        names << cls.strName;
    return names;
}

// Makes @p counts.size() classes with that many points each.
void fill(ZVMeaClassCntMgr& mgr, const QList<int>& counts)
{
    for (int i = 0; i < counts.size(); ++i) {
        mgr.NewClassType();
        // AddPoint writes to the current class, so the index is moved to the class just made; it
        // ends on the last class, and tests set it again when they need another.
        mgr.m_iCurClass = i;
        // Points run along a row: class i, point k goes to (10+k, 10+i), so class 1's second point
        // is (11, 11).
        for (int k = 0; k < counts.at(i); ++k)
            mgr.AddPoint(QPointF(10 + k, 10 + i));
    }
}

} // namespace

class tst_ZVMeaClassCntMgr : public QObject
{
    Q_OBJECT

private slots:
    void newManager();
    void newClassNames();
    void deleteClass_data();
    void deleteClass();
    void classColor();
    void addPoint_data();
    void addPoint();
    void countTable_data();
    void countTable();
    void deleteAll();
    void pressRepaintsOnlyItsDot();
    void dotsAfterChanges_data();
    void dotsAfterChanges();
    void dotsFollowTheScene_data();
    void dotsFollowTheScene();
    void transformPoints();
    void sceneGoesFirst();
    void saveToExcel();
};

void tst_ZVMeaClassCntMgr::newManager()
{
    // The class-wide start flag is expected to be off before any manager runs.
    QVERIFY(!ZVMeaClassCntMgr::s_bStartCount);
    QGraphicsScene scene(0, 0, 300, 200);
    {
        ZVMeaClassCntMgr mgr(&scene);
        QVERIFY(mgr.m_lstClass.isEmpty());
        QCOMPARE(mgr.m_iCurClass, 0);
        QCOMPARE(mgr.GetTotalCount(), 0);
        // The manager adds exactly one item, the dot item, and that item takes no mouse buttons.
        QCOMPARE(scene.items().size(), 1);
        QCOMPARE(scene.items().first()->acceptedMouseButtons(), Qt::NoButton);
    }
    // Destroying the manager removes its item from the scene.
    QVERIFY(scene.items().isEmpty());
    // With a null scene, classes and points still count.
    ZVMeaClassCntMgr sceneless(nullptr);
    sceneless.NewClassType();
    sceneless.AddPoint(QPointF(1, 1));
    QCOMPARE(sceneless.GetTotalCount(), 1);
}

void tst_ZVMeaClassCntMgr::newClassNames()
{
    ZVMeaClassCntMgr mgr(nullptr);
    mgr.NewClassType();
    mgr.NewClassType();
    mgr.NewClassType();
    // New classes are named ClassN, and class N takes PaletteColor(N), so the second class gets
    // PaletteColor(2).
    QCOMPARE(classNames(mgr), (QStringList{"Class1", "Class2", "Class3"}));
    QCOMPARE(mgr.m_lstClass.at(1).color, ZVMeaClassCntMgr::PaletteColor(2));
    QVERIFY(mgr.m_lstClass.at(0).color != mgr.m_lstClass.at(1).color);
    mgr.DeleteClass(0);
    mgr.m_lstClass[0].strName = QStringLiteral("Nuclei");
    mgr.NewClassType();
    // After Class1 is deleted and Class2 renamed, Class1 is free again: the new class takes the
    // lowest unused number and that number's colour, and is appended at the end.
    QCOMPARE(classNames(mgr), (QStringList{"Nuclei", "Class3", "Class1"}));
    QCOMPARE(mgr.m_lstClass.last().color, ZVMeaClassCntMgr::PaletteColor(1));
    // IsClassNameExist returns the matching index, compares case-sensitively, and returns -1 for
    // no match or an empty name.
    QCOMPARE(mgr.IsClassNameExist(QStringLiteral("Class3")), 1);
    QCOMPARE(mgr.IsClassNameExist(QStringLiteral("class3")), -1);
    QCOMPARE(mgr.IsClassNameExist(QString()), -1);
}

// The current index stays on its class, and in range.
void tst_ZVMeaClassCntMgr::deleteClass_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("index");

    const QStringList all{"Class1", "Class2", "Class3", "Class4"};
    // Deleting a row before the current one moves the index from 2 to 1, so it still names Class3.
    QTest::newRow("before the current") << 2 << 0 << QStringList{"Class2", "Class3", "Class4"} << 1;
    QTest::newRow("after the current") << 1 << 3 << QStringList{"Class1", "Class2", "Class3"} << 1;
    // Deleting the current class keeps the index, which now names the following class.
    QTest::newRow("the current") << 1 << 1 << QStringList{"Class1", "Class3", "Class4"} << 1;
    // If the current class was last, the index drops to the new last row, from 3 to 2.
    QTest::newRow("the current, last") << 3 << 3 << QStringList{"Class1", "Class2", "Class3"} << 2;
    // Out-of-range rows are ignored: nothing is removed and the index stays.
    QTest::newRow("row -1") << 2 << -1 << all << 2;
    QTest::newRow("row past the end") << 2 << 4 << all << 2;
    // An index already past the end is brought back to the last row, 2, after the removal.
    QTest::newRow("index past the end, then a row") << 9 << 0 << QStringList{"Class2", "Class3", "Class4"} << 2;
}

void tst_ZVMeaClassCntMgr::deleteClass()
{
    QFETCH(int, current);
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(int, index);

    ZVMeaClassCntMgr mgr(nullptr);
    // Class i holds i+1 points, so each class's count is the last digit of its name; the loop
    // below sums those digits for the expected total.
    fill(mgr, {1, 2, 3, 4});
    mgr.m_iCurClass = current;
    mgr.DeleteClass(row);
    QCOMPARE(classNames(mgr), left);
    QCOMPARE(mgr.m_iCurClass, index);
    int total = 0;
    for (const QString& name : left)
        total += name.right(1).toInt();
    QCOMPARE(mgr.GetTotalCount(), total);

    ZVMeaClassCntMgr single(nullptr);
    fill(single, {2});
    // Removing the only class leaves the index at 0, not -1.
    single.DeleteClass(0);
    QVERIFY(single.m_lstClass.isEmpty());
    QCOMPARE(single.m_iCurClass, 0);
}

void tst_ZVMeaClassCntMgr::classColor()
{
    ZVMeaClassCntMgr mgr(nullptr);
    fill(mgr, {0, 0});
    mgr.SetClassColor(1, QColor(1, 2, 3));
    // Index -1 and index 2, one past the end, are ignored; class 0 keeps its palette colour.
    mgr.SetClassColor(-1, Qt::red);
    mgr.SetClassColor(2, Qt::red);
    QCOMPARE(mgr.m_lstClass.at(1).color, QColor(1, 2, 3));
    QCOMPARE(mgr.m_lstClass.at(0).color, ZVMeaClassCntMgr::PaletteColor(1));
}

void tst_ZVMeaClassCntMgr::addPoint_data()
{
    QTest::addColumn<int>("classes");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("counts");

    // With no class, or an index out of range, the point is dropped and no class grows.
    QTest::newRow("no class") << 0 << 0 << QList<int>{};
    QTest::newRow("current class 1") << 2 << 1 << QList<int>{0, 1};
    QTest::newRow("index -1") << 2 << -1 << QList<int>{0, 0};
    QTest::newRow("index past the end") << 2 << 2 << QList<int>{0, 0};
}

void tst_ZVMeaClassCntMgr::addPoint()
{
    QFETCH(int, classes);
    QFETCH(int, current);
    QFETCH(QList<int>, counts);

    QGraphicsScene scene(0, 0, 100, 100);
    ZVMeaClassCntMgr mgr(&scene);
    for (int i = 0; i < classes; ++i)
        mgr.NewClassType();
    mgr.m_iCurClass = current;
    mgr.AddPoint(QPointF(12.5, 40));
    QList<int> got;
    for (const _tagZVCLASS_CNT& cls : qAsConst(mgr.m_lstClass))
        got << cls.vecPoints.size();
    QCOMPARE(got, counts);
    // counts.count(1) is 1 when the point landed and 0 when it was dropped.
    QCOMPARE(mgr.GetTotalCount(), counts.count(1));
    if (counts.contains(1))
        QCOMPARE(mgr.m_lstClass.at(current).vecPoints.first(), QPointF(12.5, 40));
}

void tst_ZVMeaClassCntMgr::countTable_data()
{
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<QStringList>>("rows");

    // The header comes first, then one row per class; percentages are of the total with two
    // decimals, and 0.00% when the total is 0.
    const QStringList header{"Name", "Count", "Percentage"};
    QTest::newRow("no class") << QList<int>{} << QList<QStringList>{header};
    QTest::newRow("no point") << QList<int>{0, 0}
                              << QList<QStringList>{header, {"Class1", "0", "0.00%"}, {"Class2", "0", "0.00%"}};
    QTest::newRow("one and three") << QList<int>{1, 3}
                                   << QList<QStringList>{header, {"Class1", "1", "25.00%"}, {"Class2", "3", "75.00%"}};
    // 1 of 3 is 33.33%, and 2 of 3 rounds to 66.67%.
    QTest::newRow("thirds") << QList<int>{1, 2, 0}
                            << QList<QStringList>{header, {"Class1", "1", "33.33%"}, {"Class2", "2", "66.67%"}, {"Class3", "0", "0.00%"}};
}

void tst_ZVMeaClassCntMgr::countTable()
{
    QFETCH(QList<int>, counts);
    QFETCH(QList<QStringList>, rows);

    ZVMeaClassCntMgr mgr(nullptr);
    fill(mgr, counts);
    // The table starts with a row, so the test can see that GetClassCountTableString appends
    // rather than replaces.
    QList<QStringList> table{{"kept"}};
    mgr.GetClassCountTableString(table);
    QCOMPARE(table.takeFirst(), QStringList{"kept"});
    QCOMPARE(table, rows);
}

void tst_ZVMeaClassCntMgr::deleteAll()
{
    QGraphicsScene scene(0, 0, 100, 100);
    ZVMeaClassCntMgr mgr(&scene);
    fill(mgr, {3, 4});
    mgr.m_iCurClass = 1;
    mgr.DeleteAll();
    QVERIFY(mgr.m_lstClass.isEmpty());
    QCOMPARE(mgr.m_iCurClass, 0);
    QCOMPARE(mgr.GetTotalCount(), 0);
    // The dot item stays in the scene after DeleteAll; only the classes go, and the index returns
    // to 0.
    QCOMPARE(scene.items().size(), 1);
}

// Among many points, a new one repaints only its own dot.
void tst_ZVMeaClassCntMgr::pressRepaintsOnlyItsDot()
{
    auto* scene = new QGraphicsScene(0, 0, 400, 300);
    RecordingView view(scene);
    // The view owns the scene through its QObject parent, so the scene goes with the view after
    // mgr, declared later, is destroyed.
    scene->setParent(&view);
    // No frame and no scroll bars keep the 400x300 widget aligned one to one with the 400x300
    // scene.
    view.setFrameShape(QFrame::NoFrame);
    view.resize(400, 300);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ZVMeaClassCntMgr mgr(scene);
    // 400 existing points make a whole-item repaint large, so a small painted area shows that only
    // the new dot was updated.
    fill(mgr, {200, 200});
    QVERIFY(ZVTest::showAndWait(&view));
    QTRY_VERIFY(!view.painted.isEmpty());
    // Drop the first full paint so only the repaint caused by AddPoint is measured.
    view.painted.clear();

    const QPointF point(250, 150);
    mgr.AddPoint(point);
    QTRY_VERIFY(!view.painted.isEmpty());
    QRectF painted;
    for (const QRectF& r : qAsConst(view.painted))
        painted |= r;
    const QRectF dot = ZVMeaClassCntMgr::DotRect(point);
    // Half a pixel of slack allows for rounding when widget rects are mapped back to the scene.
    QVERIFY2(painted.adjusted(-0.5, -0.5, 0.5, 0.5).contains(dot), qPrintable(QStringLiteral("painted %1,%2 %3x%4")
        .arg(painted.x()).arg(painted.y()).arg(painted.width()).arg(painted.height())));
    // The repainted area is also at most 4 pixels wider and taller than the dot.
    QVERIFY(painted.width() <= dot.width() + 4 && painted.height() <= dot.height() + 4);
}

// Whether a small part or the whole scene is drawn again, each dot shows its class's colour,
// also after classes before it were removed and after points were added to the list directly.
void tst_ZVMeaClassCntMgr::dotsAfterChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("small");
    for (const char* change : {"none", "empty class removed", "class with points removed", "point appended directly", "all removed"}) {
        QTest::addRow("%s, small part", change) << change << true;
        QTest::addRow("%s, whole scene", change) << change << false;
    }
}

void tst_ZVMeaClassCntMgr::dotsAfterChanges()
{
    QFETCH(QString, change);
    QFETCH(bool, small);

    QGraphicsScene scene(0, 0, 800, 600);
    ZVMeaClassCntMgr mgr(&scene);
    fill(mgr, {0, 0, 0});
    mgr.SetClassColor(0, QColor(255, 0, 0));
    mgr.SetClassColor(1, QColor(0, 255, 0));
    mgr.SetClassColor(2, QColor(0, 0, 255));
    // One red point in class 0 and one blue point in class 2; class 1 stays empty, which is the
    // empty-class removal case.
    mgr.m_iCurClass = 0;
    mgr.AddPoint(QPointF(100, 100));
    mgr.m_iCurClass = 2;
    mgr.AddPoint(QPointF(500, 300));
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Clears to white, renders either the dot's rect or the whole scene at 1:1, and reads the
    // pixel at the point, so both partial and full redraws are checked.
    auto draw = [&](const QPointF& at) {
        image.fill(Qt::white);
        const QRectF part = small ? ZVMeaClassCntMgr::DotRect(at) : scene.sceneRect();
        scene.render(&painter, part, part);
        return image.pixelColor(at.toPoint());
    };
    QCOMPARE(draw(QPointF(500, 300)), QColor(0, 0, 255));

    QPointF added(600, 400);
    QColor colour(0, 0, 255);
    if (change == QLatin1String("empty class removed")) {
        mgr.DeleteClass(1);
    } else if (change == QLatin1String("class with points removed")) {
        mgr.DeleteClass(0);
        // The removed class's dot must vanish.
        QCOMPARE(draw(QPointF(100, 100)), QColor(Qt::white));
    } else if (change == QLatin1String("point appended directly")) {
        mgr.m_lstClass[0].vecPoints.append(QPointF(300, 200));
        // A point put straight into the list, bypassing AddPoint, is still drawn in its class's
        // colour.
        QCOMPARE(draw(QPointF(300, 200)), QColor(255, 0, 0));
    } else if (change == QLatin1String("all removed")) {
        mgr.DeleteAll();
        mgr.NewClassType();
        mgr.SetClassColor(0, QColor(255, 0, 255));
        colour = QColor(255, 0, 255);
        // After DeleteAll no old dot remains; the single new class is magenta.
        QCOMPARE(draw(QPointF(500, 300)), QColor(Qt::white));
    }
    // The new point goes to the last class. That class is blue in every case (class 2, whatever
    // was removed) except all removed, where it is magenta.
    mgr.m_iCurClass = mgr.m_lstClass.size() - 1;
    mgr.AddPoint(added);
    QCOMPARE(draw(added), colour);
    // The earlier blue point keeps its colour after a class before it was removed, so colour
    // follows the class, not its row.
    if (change != QLatin1String("all removed"))
        QCOMPARE(draw(QPointF(500, 300)), QColor(0, 0, 255));
}

// A turned image changes the scene's rectangle: a dot in the new part shows, whether a small
// part or the whole scene is drawn, also where the scene had no rectangle at first.
void tst_ZVMeaClassCntMgr::dotsFollowTheScene_data()
{
    QTest::addColumn<QRectF>("first");
    QTest::addColumn<bool>("small");
    for (const bool small : {true, false}) {
        const char* part = small ? "small part" : "whole scene";
        QTest::addRow("400x200 turned, %s", part) << QRectF(0, 0, 400, 200) << small;
        QTest::addRow("no rectangle at first, %s", part) << QRectF() << small;
    }
}

void tst_ZVMeaClassCntMgr::dotsFollowTheScene()
{
    QFETCH(QRectF, first);
    QFETCH(bool, small);

    // An empty QRectF leaves the scene computing its rect from its items, which is the
    // no-rectangle case.
    QGraphicsScene scene(first);
    ZVMeaClassCntMgr mgr(&scene);
    fill(mgr, {0});
    mgr.SetClassColor(0, QColor(255, 0, 0));
    // A turned image changes 400x200 to 200x400; the point at y = 350 lies outside the first
    // rectangle.
    scene.setSceneRect(0, 0, 200, 400);
    const QPointF at(100, 350);
    mgr.AddPoint(at);
    QImage image(200, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const QRectF part = small ? ZVMeaClassCntMgr::DotRect(at) : scene.sceneRect();
        scene.render(&painter, part, part);
    }
    QCOMPARE(image.pixelColor(at.toPoint()), QColor(255, 0, 0));
    const QList<QGraphicsItem*> items = scene.items();
    QCOMPARE(items.size(), 1);
    // Still a single item, whose bounding rect has grown to cover the new dot.
    QVERIFY(items.first()->boundingRect().contains(ZVMeaClassCntMgr::DotRect(at)));
}

// Turning or mirroring the image maps every point; the dots are drawn where the points now lie.
void tst_ZVMeaClassCntMgr::transformPoints()
{
    QGraphicsScene scene(0, 0, 400, 200);
    ZVMeaClassCntMgr mgr(&scene);
    fill(mgr, {1, 2});
    mgr.SetClassColor(1, QColor(0, 0, 255));
    // Maps (x, y) to (200 - y, x), a quarter turn of the 400x200 image into 200x400: class 0's
    // (10, 10) becomes (190, 10), and class 1's (10, 11) and (11, 11) become (189, 10) and (189,
    // 11).
    const QTransform turn(0, 1, -1, 0, 200, 0);
    mgr.TransformPoints(turn);
    QCOMPARE(mgr.m_lstClass.at(0).vecPoints, QVector<QPointF>{QPointF(190, 10)});
    QCOMPARE(mgr.m_lstClass.at(1).vecPoints, (QVector<QPointF>{QPointF(189, 10), QPointF(189, 11)}));
    QCOMPARE(mgr.GetTotalCount(), 3);
    scene.setSceneRect(0, 0, 200, 400);
    QImage image(200, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        scene.render(&painter, scene.sceneRect(), scene.sceneRect());
    }
    // The dot item draws at the mapped position, in class 1's blue.
    QCOMPARE(image.pixelColor(189, 11), QColor(0, 0, 255));
}

// The scene deletes the dots' item (destroyed first, or cleared): the manager goes on counting.
void tst_ZVMeaClassCntMgr::sceneGoesFirst()
{
    for (const bool cleared : {false, true}) {
        auto* scene = new QGraphicsScene(0, 0, 100, 100);
        {
            ZVMeaClassCntMgr mgr(scene);
            fill(mgr, {2});
            // Either path deletes the manager's dot item without telling it; the calls below and
            // the manager's destructor must still run through.
            if (cleared)
                scene->clear();
            else
                delete scene;
            mgr.AddPoint(QPointF(5, 5));
            mgr.DeleteClass(0);
            mgr.DeleteAll();
            QCOMPARE(mgr.GetTotalCount(), 0);
        }
        // A cleared scene still exists and is the test's to delete.
        if (cleared)
            delete scene;
    }
}

void tst_ZVMeaClassCntMgr::saveToExcel()
{
    QTemporaryDir dir;
    ZVMeaClassCntMgr mgr(nullptr);
    fill(mgr, {1, 3});
    const QString path = dir.filePath(QStringLiteral("count.xlsx"));
    mgr.SaveToExcel(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file exists and starts with the four bytes expected of the saved format.
    QVERIFY(file.read(4) == QByteArray("PK\x03\x04", 4));
    mgr.SaveToExcel(dir.filePath(QStringLiteral("no/such/folder/count.xlsx")));
    // A path into a missing folder creates no folders.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("no"))));
}

ZV_TEST_MAIN(tst_ZVMeaClassCntMgr)
#include "tst_zvmeaclasscntmgr.moc"
