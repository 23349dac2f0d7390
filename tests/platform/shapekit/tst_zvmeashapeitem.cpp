/*
 * Tests a measurement shape item through two small subclasses: a two-point segment that measures
 * length and angle, and a path with an open point count that measures its enclosed area. Points
 * arrive either through presses and double-clicks, which go through the class-wide hit state, or
 * all at once through AddAllCtrlPoint. The tests then check completion, the notifications a
 * ShapeRecorder collects, table rows, label text, metrics records, hit testing and draw
 * properties. The hit state, calibration, precision, name visibility and observer list are static
 * and shared by every item, so init resets them before each test and cleanup empties the observer
 * list.
 */
#include "ZVMeaShapeItem.h"

#include "zvtest.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace
{

// Observer that keeps every notification in arrival order, pairing codes[i] with payloads[i], so
// tests can compare whole sequences.
struct ShapeRecorder : ZVObserver
{
    QList<int> codes;
    QList<void*> payloads;
    void UpdateObserver(int code, void* data) override
    {
        codes.append(code);
        payloads.append(data);
    }
};

// A two-point item measuring length and angle, as a line tool would.
class SegmentItem : public ZVMeaShapeItem
{
public:
    // Fixes the control-point count at two; the data-type map is read through the pointer, so
    // edits to the test's map reach the item.
    explicit SegmentItem(const QMap<_tagZVGRAPH_DATA_TYPE, bool>* types)
        : ZVMeaShapeItem(QStringLiteral("Segment"), ZVGRAPH_TYPE_LINE, 2, types)
    {
    }

    double MeasureValue(_tagZVGRAPH_DATA_TYPE type) const override
    {
        // Until both points exist there is nothing to measure, so every type yields NaN.
        if (m_vecCtrlPoints.size() < 2)
            return std::nan("");
        // For points (10,20) and (40,60) the tests use, d is (30,40), giving a length of 50.
        const QPointF d = m_vecCtrlPoints.at(1) - m_vecCtrlPoints.at(0);
        if (type == ZVGRAPH_DATA_LENGTH)
            return std::hypot(d.x(), d.y());
        if (type == ZVGRAPH_DATA_ANGLE)
            return std::atan2(-d.y(), d.x()) * 180.0 / M_PI;
        return std::nan("");
    }

    int started = 0;
    int completed = 0;

protected:
    void DrawShape(QPainter* painter, const QVector<QPointF>& points, bool) const override
    {
        if (points.size() < 2)
            return;
        // Uses the item's own line pen, so drawProperty's wider pen shows up here and in the
        // bounds.
        painter->setPen(m_tGrpDrawProp.penLine);
        painter->drawLine(points.at(0), points.at(1));
    }

    QPainterPath Outline(const QVector<QPointF>& points) const override
    {
        // value(0) yields a default (0,0) point when the vector is empty, so an outline is built
        // even before any point is placed.
        QPainterPath path(points.value(0));
        if (points.size() > 1)
            path.lineTo(points.at(1));
        return path;
    }

    // Counters let tests check how often the drawing-start and completion hooks run.
    void Started() override { ++started; }
    void Completed() override { ++completed; }
};

// An item of open point count measuring the enclosed area and the perimeter.
class PathItem : public ZVMeaShapeItem
{
public:
    // A count of 0 leaves the number of points open, so drawing ends by a double-click rather than
    // a fixed count.
    explicit PathItem(const QMap<_tagZVGRAPH_DATA_TYPE, bool>* types)
        : ZVMeaShapeItem(QStringLiteral("Path"), ZVGRAPH_TYPE_POLYGON, 0, types)
    {
    }

    double MeasureValue(_tagZVGRAPH_DATA_TYPE type) const override
    {
        const QPolygonF polygon(m_vecCtrlPoints);
        if (type == ZVGRAPH_DATA_AREA) {
            double twice = 0;
            // Shoelace sum over consecutive vertices, wrapping to the first; the 4×4 square gives
            // 0+16+16+0 = 32, so area 16.
            for (int i = 0; i < polygon.size(); ++i) {
                const QPointF a = polygon.at(i);
                const QPointF b = polygon.at((i + 1) % polygon.size());
                twice += a.x() * b.y() - b.x() * a.y();
            }
            return std::abs(twice) / 2;
        }
        return std::nan("");
    }

protected:
    void DrawShape(QPainter* painter, const QVector<QPointF>& points, bool) const override
    {
        painter->setPen(m_tGrpDrawProp.penLine);
        painter->drawPolyline(points.constData(), points.size());
    }

    QPainterPath Outline(const QVector<QPointF>& points) const override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(points));
        // Closing the subpath makes the outline enclose the polygon, which is what lets contains
        // accept interior points like (50,50).
        path.closeSubpath();
        return path;
    }

    // Marks the shape as enclosing an area, unlike the segment.
    bool IsArea() const override { return true; }
};

void pressAt(ZVMeaGraphItem* item, const QPointF& point)
{
    // Both start and current points are set so the item sees a press with no drag.
    ZVMeaGraphItem::s_tGrpHitInfo.ptStart = point;
    ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent = point;
    // The point handed over is not read: the hit state holds the real one.
    item->PressPoint(QPointF(-999, -999));
}

void doubleClickAt(ZVMeaGraphItem* item, const QPointF& point)
{
    ZVMeaGraphItem::s_tGrpHitInfo.ptStart = point;
    ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent = point;
    item->DoubleClickPoint(QPointF(-999, -999));
}

// Rendering the scene into an image runs every item's paint, which is when labels refresh; the
// image itself is discarded.
void paintScene(QGraphicsScene& scene)
{
    // The image matches the scene rect, 200×200 in most tests, so everything in the scene is
    // drawn.
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    scene.render(&painter);
}

} // namespace

// Qt Test class; each slot is one test, and a slot ending in _data supplies the rows of the test
// of the same name.
class tst_ZVMeaShapeItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pressesPlacePoints();
    void openShape_data();
    void openShape();
    void allPointsAtOnce_data();
    void allPointsAtOnce();
    void names_data();
    void names();
    void dataRows_data();
    void dataRows();
    void labelFollowsChanges_data();
    void labelFollowsChanges();
    void metricsFlow();
    void hiddenDataType();
    void contains_data();
    void contains();
    void pressOnLabelPicks();
    void drawProperty();

private:
    // The maps name the data types each item may show; items hold pointers to them, so they must
    // outlive the items.
    QMap<_tagZVGRAPH_DATA_TYPE, bool> m_segmentTypes{{ZVGRAPH_DATA_LENGTH, true}, {ZVGRAPH_DATA_ANGLE, true}};
    QMap<_tagZVGRAPH_DATA_TYPE, bool> m_pathTypes{{ZVGRAPH_DATA_AREA, true}, {ZVGRAPH_DATA_PERIMETER, true}};
    // A single recorder reused by every test; init clears it and registers it again.
    ShapeRecorder m_recorder;
};

void tst_ZVMeaShapeItem::init()
{
    ZVMeaGraphItem::s_lstObserver.clear();
    ZVMeaGraphItem::AddObserver(&m_recorder);
    m_recorder.codes.clear();
    m_recorder.payloads.clear();
    // Resets the shared hit state and puts it in tool mode, the mode in which a press starts a new
    // shape.
    ZVMeaGraphItem::s_tGrpHitInfo = _tagZVGRAPH_HIT_INFO();
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_TOOL;
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
    ZVMeaGraphItem::s_uiPrecision = 3;
    ZVMeaGraphInfo::s_graphNameVisible = false;
    // hiddenDataType switches the angle off, so every entry is turned back on for the next test.
    for (bool& shown : m_segmentTypes)
        shown = true;
}

void tst_ZVMeaShapeItem::cleanup()
{
    ZVMeaGraphItem::s_lstObserver.clear();
}

// Hit modes and codes of a two-point item drawn by presses.
void tst_ZVMeaShapeItem::pressesPlacePoints()
{
    QGraphicsScene scene(0, 0, 200, 200);
    // The scene takes ownership and deletes the item when the scene goes out of scope.
    auto* item = new SegmentItem(&m_segmentTypes);
    scene.addItem(item);
    item->SetGraphicsName(QString(), 1);

    // A first press places one point and switches the shared mode to drawing with this item as the
    // drawing item; nothing is reported yet.
    pressAt(item, QPointF(10, 20));
    QCOMPARE(item->m_vecCtrlPoints, (QVector<QPointF>{{10, 20}}));
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_DRAWING));
    QCOMPARE(ZVMeaGraphItem::GetDrawingItem(), item);
    QCOMPARE(item->started, 1);
    QVERIFY(!item->IsComplete());
    QVERIFY(item->GetGraphicsDataInfo().isEmpty());
    QCOMPARE(item->GetMetricsFlowData(), nullptr);
    QVERIFY(!item->m_pGraphInfo->isVisible());
    QVERIFY(m_recorder.codes.isEmpty());

    // The second point fills the segment's count of two, so it completes, returns to tool mode,
    // shows its label and reports redraw then graphics-changed.
    pressAt(item, QPointF(40, 60));
    QCOMPARE(item->m_vecCtrlPoints, (QVector<QPointF>{{10, 20}, {40, 60}}));
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_TOOL));
    QCOMPARE(ZVMeaGraphItem::GetDrawingItem(), nullptr);
    QCOMPARE(item->completed, 1);
    QVERIFY(item->IsComplete());
    QVERIFY(item->m_pGraphInfo->isVisible());
    QCOMPARE(m_recorder.codes, (QList<int>{ZVMEA_NOTIFY_REDRAW, ZVMEA_NOTIFY_GRAPHICS_CHANGED}));

    // Presses after completion add no point, send no notification and do not complete again.
    pressAt(item, QPointF(90, 90));
    QCOMPARE(item->m_vecCtrlPoints.size(), 2);
    QCOMPARE(m_recorder.codes.size(), 2);
    QCOMPARE(item->completed, 1);

    // The item being drawn is forgotten when it is destroyed unfinished.
    auto* unfinished = new SegmentItem(&m_segmentTypes);
    // This item is outside any scene, so it is deleted by hand to test that the drawing-item slot
    // is cleared.
    pressAt(unfinished, QPointF(1, 1));
    QCOMPARE(ZVMeaGraphItem::GetDrawingItem(), unfinished);
    delete unfinished;
    QCOMPARE(ZVMeaGraphItem::GetDrawingItem(), nullptr);
}

// Presses ("p x y") and double-clicks ("d x y") on an item of open point count.
void tst_ZVMeaShapeItem::openShape_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<uint>("needed");
    QTest::addColumn<QList<int>>("codes");

    const QList<int> done{ZVMEA_NOTIFY_REDRAW, ZVMEA_NOTIFY_GRAPHICS_CHANGED};
    // needed is GetCtrlPointNum: while drawing, the rows expect one more than the points placed (2
    // → 3, 4 → 5); once complete, it equals the points placed.
    QTest::newRow("double-click on the last point") << QStringList{"p 0 0", "p 10 0", "p 10 10", "d 10 10"} << 3 << true << 3u << done;
    // A double-click at (11,11), one pixel from (10,10) on each axis, counts as the last point and
    // adds nothing.
    QTest::newRow("double-click near the last point") << QStringList{"p 0 0", "p 10 0", "p 10 10", "d 11 11"} << 3 << true << 3u << done;
    QTest::newRow("double-click away adds a point") << QStringList{"p 0 0", "p 10 0", "d 10 10"} << 3 << true << 3u << done;
    // A double-click on the second point does not finish the path: it needs at least three points,
    // so it stays in drawing mode.
    QTest::newRow("two points are not enough") << QStringList{"p 0 0", "p 10 0", "d 10 0"} << 2 << false << 3u << QList<int>{};
    QTest::newRow("presses alone never end it") << QStringList{"p 0 0", "p 10 0", "p 10 10", "p 0 10"} << 4 << false << 5u << QList<int>{};
    // After completion, further presses and double-clicks change nothing and send no more codes.
    QTest::newRow("presses after the end") << QStringList{"p 0 0", "p 10 0", "p 10 10", "d 10 10", "p 5 5", "d 5 5"} << 3 << true << 3u << done;
}

void tst_ZVMeaShapeItem::openShape()
{
    QFETCH(QStringList, steps);
    QFETCH(int, points);
    QFETCH(bool, complete);
    QFETCH(uint, needed);
    QFETCH(QList<int>, codes);

    // On the stack and outside a scene, since only points, codes and mode are checked.
    PathItem item(&m_pathTypes);
    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        // Each step is "p x y" or "d x y"; anything but "p" is taken as a double-click.
        const QPointF at(parts.at(1).toDouble(), parts.at(2).toDouble());
        if (parts.first() == QLatin1String("p"))
            pressAt(&item, at);
        else
            doubleClickAt(&item, at);
    }
    QCOMPARE(item.m_vecCtrlPoints.size(), points);
    QCOMPARE(item.IsComplete(), complete);
    QCOMPARE(item.GetCtrlPointNum(), needed);
    QCOMPARE(m_recorder.codes, codes);
    // An unfinished item must leave the shared mode in drawing so the next press keeps extending
    // it.
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(complete ? ZVMEA_HIT_TOOL : ZVMEA_HIT_DRAWING));
    QCOMPARE(item.GetGraphicsDataInfo().isEmpty(), !complete);
}

// The automatic path places all points at once: no hit mode is touched.
void tst_ZVMeaShapeItem::allPointsAtOnce_data()
{
    QTest::addColumn<bool>("segment");
    QTest::addColumn<QVector<QPointF>>("given");
    QTest::addColumn<int>("placed");
    QTest::addColumn<bool>("complete");

    QTest::newRow("segment, two points") << true << QVector<QPointF>{{0, 0}, {3, 4}} << 2 << true;
    QTest::newRow("segment, extra points dropped") << true << QVector<QPointF>{{0, 0}, {3, 4}, {9, 9}} << 2 << true;
    QTest::newRow("segment, one point") << true << QVector<QPointF>{{1, 1}} << 1 << false;
    QTest::newRow("segment, none") << true << QVector<QPointF>{} << 0 << false;
    QTest::newRow("path, four points") << false << QVector<QPointF>{{0, 0}, {4, 0}, {4, 4}, {0, 4}} << 4 << true;
    QTest::newRow("path, two points") << false << QVector<QPointF>{{0, 0}, {4, 0}} << 2 << false;
}

void tst_ZVMeaShapeItem::allPointsAtOnce()
{
    QFETCH(bool, segment);
    QFETCH(QVector<QPointF>, given);
    QFETCH(int, placed);
    QFETCH(bool, complete);

    // Select mode is set first to prove AddAllCtrlPoint neither changes it nor registers a drawing
    // item.
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_SELECT;
    QScopedPointer<ZVMeaShapeItem> item(segment ? static_cast<ZVMeaShapeItem*>(new SegmentItem(&m_segmentTypes))
                                                : new PathItem(&m_pathTypes));
    item->AddAllCtrlPoint(given);
    // The segment keeps only its first two points; mid(0, placed) gives the prefix the row
    // expects.
    QCOMPARE(item->m_vecCtrlPoints, given.mid(0, placed));
    QCOMPARE(item->IsComplete(), complete);
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_SELECT));
    QCOMPARE(ZVMeaGraphItem::GetDrawingItem(), nullptr);
    const QList<int> codes = complete ? QList<int>{ZVMEA_NOTIFY_REDRAW, ZVMEA_NOTIFY_GRAPHICS_CHANGED} : QList<int>{};
    QCOMPARE(m_recorder.codes, codes);
    if (segment) {
        auto* s = static_cast<SegmentItem*>(item.data());
        // started counts one only when at least one point was placed; completed only on
        // completion.
        QCOMPARE(s->started, placed > 0 ? 1 : 0);
        QCOMPARE(s->completed, complete ? 1 : 0);
    }
}

void tst_ZVMeaShapeItem::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedNumber");

    // An empty name becomes the tool name followed by the number, e.g. "Segment" and 3 give
    // "Segment3".
    QTest::newRow("tool and number") << QString() << 3 << "Segment3" << 3;
    QTest::newRow("renamed, number kept") << "Cell wall" << -1 << "Cell wall" << 7;
    QTest::newRow("renamed empty, number kept") << QString() << -1 << "Segment7" << 7;
    QTest::newRow("renamed with a number") << "Axon" << 12 << "Axon" << 12;
}

void tst_ZVMeaShapeItem::names()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QFETCH(int, expectedNumber);

    SegmentItem item(&m_segmentTypes);
    // Numbering with 7 first lets the rows passing -1 check that the earlier number is kept.
    item.SetGraphicsName(QString(), 7);
    item.SetGraphicsName(name, number);
    QCOMPARE(item.m_strName, expected);
    QCOMPARE(item.GetNumber(), expectedNumber);
}

void tst_ZVMeaShapeItem::dataRows_data()
{
    QTest::addColumn<double>("lengthPerPixel");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<float>("factor");
    QTest::addColumn<uint>("precision");
    QTest::addColumn<QStringList>("row");

    // Cells are number, name, length, angle, then four empty cells; uncalibrated, length 50 and
    // angle -53.130 use the default three decimals.
    QTest::newRow("pixels") << 0.0 << QString() << 1.0f << 3u
                            << QStringList{"1", "Segment1", "50.000", "-53.130", "", "", "", ""};
    // With 0.5 units per pixel the length becomes 50 × 0.5 = 25.0 at one decimal; the angle is not
    // scaled.
    QTest::newRow("calibrated") << 0.5 << QStringLiteral("μm") << 1.0f << 1u
                                << QStringList{"1", "Segment1", "25.0", "-53.1", "", "", "", ""};
    // Scale factor 2 doubles the calibrated length: 50 × 0.5 × 2 = 50.00 at two decimals.
    QTest::newRow("calibrated, view at half size") << 0.5 << QStringLiteral("μm") << 2.0f << 2u
                                                   << QStringList{"1", "Segment1", "50.00", "-53.13", "", "", "", ""};
}

// One row per item, one cell per column of the header labels, plain numbers.
void tst_ZVMeaShapeItem::dataRows()
{
    QFETCH(double, lengthPerPixel);
    QFETCH(QString, unit);
    QFETCH(float, factor);
    QFETCH(uint, precision);
    QFETCH(QStringList, row);

    ZVMeaGraphItem::s_tCalibration.strUnit = unit;
    ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = lengthPerPixel;
    ZVMeaGraphItem::s_uiPrecision = precision;
    SegmentItem item(&m_segmentTypes);
    item.SetGraphicsName(QString(), 1);
    item.m_fScaleFactor = factor;
    item.AddAllCtrlPoint({{10, 20}, {40, 60}});
    const QList<QStringList> rows = item.GetGraphicsDataInfo();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first(), row);
    // The row must have exactly one cell per header label so table columns line up.
    QCOMPARE(rows.first().size(), ZVMeaGraphItem::GetDataTypeHeaderLabels().size());
}

// The label shows what the class-wide values and the scale factor say at its next drawing, and
// is laid out again only when its texts change.
void tst_ZVMeaShapeItem::labelFollowsChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("lines");

    // Label values follow the same rules as data rows, with a unit suffix: px when uncalibrated,
    // degrees for the angle.
    QTest::newRow("nothing") << "" << QStringList{"L = 50.000 px", "∠ = -53.130°"};
    QTest::newRow("calibration") << "calibration" << QStringList{"L = 25.000 μm", "∠ = -53.130°"};
    QTest::newRow("precision") << "precision" << QStringList{"L = 50.0 px", "∠ = -53.1°"};
    // Scale factor 2 uncalibrated gives 50 × 2 = 100.000 px.
    QTest::newRow("scale factor") << "factor" << QStringList{"L = 100.000 px", "∠ = -53.130°"};
    // With names shown the name comes first as its own line.
    QTest::newRow("names shown") << "names" << QStringList{"Segment1", "L = 50.000 px", "∠ = -53.130°"};
}

void tst_ZVMeaShapeItem::labelFollowsChanges()
{
    QFETCH(QString, change);
    QFETCH(QStringList, lines);

    QGraphicsScene scene(0, 0, 200, 200);
    auto* item = new SegmentItem(&m_segmentTypes);
    scene.addItem(item);
    item->SetGraphicsName(QString(), 1);
    pressAt(item, QPointF(10, 20));
    pressAt(item, QPointF(40, 60));
    // First paint builds the label; its layout count is the baseline for the checks below.
    paintScene(scene);
    const ZVMeaGraphInfo* label = item->m_pGraphInfo;
    const int layouts = label->GetLayoutCount();

    if (change == QLatin1String("calibration")) {
        ZVMeaGraphItem::s_tCalibration.strUnit = QStringLiteral("μm");
        ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = 0.5;
    } else if (change == QLatin1String("precision")) {
        ZVMeaGraphItem::s_uiPrecision = 1;
    } else if (change == QLatin1String("factor")) {
        item->m_fScaleFactor = 2.0f;
    } else if (change == QLatin1String("names")) {
        ZVMeaGraphInfo::s_graphNameVisible = true;
    }
    paintScene(scene);
    QCOMPARE(label->GetLines(), lines);
    // Exactly one new layout after a change, none when nothing changed.
    QCOMPARE(label->GetLayoutCount(), layouts + (change.isEmpty() ? 0 : 1));
    // A second paint with unchanged texts must not lay the label out again.
    paintScene(scene);
    QCOMPARE(label->GetLayoutCount(), layouts + (change.isEmpty() ? 0 : 1));
}

void tst_ZVMeaShapeItem::metricsFlow()
{
    SegmentItem item(&m_segmentTypes);
    item.SetGraphicsName(QString(), 4);
    item.AddAllCtrlPoint({{10, 20}, {40, 60}});
    // The record is only available for a complete item and starts on the first allowed type,
    // length.
    ZVMEAMetricsFlowData* record = item.GetMetricsFlowData();
    QVERIFY(record);
    QCOMPARE(record->pGrpItem, &item);
    QCOMPARE(record->strType, QStringLiteral("Segment"));
    QCOMPARE(record->iTypeNo, int(ZVGRAPH_TYPE_LINE));
    QCOMPARE(record->eDataType, int(ZVGRAPH_DATA_LENGTH));
    QCOMPARE(record->strValue, QStringLiteral("50.000"));

    m_recorder.codes.clear();
    // Types are chosen by name; switching to "Angle" updates the same record in place.
    item.SetGraphicsDataType(QStringLiteral("Angle"));
    QCOMPARE(record->eDataType, int(ZVGRAPH_DATA_ANGLE));
    QCOMPARE(record->strValue, QStringLiteral("-53.130"));
    // "Area" is not in the segment's map, so the request is ignored and the angle stays current.
    item.SetGraphicsDataType(QStringLiteral("Area"));
    QCOMPARE(item.GetCurrentDataType(), ZVGRAPH_DATA_ANGLE);
    item.m_dTolerance = 0.25;
    ZVMeaGraphItem::s_uiPrecision = 1;
    // Asking again returns the same record, refreshed with the new tolerance and precision.
    QCOMPARE(item.GetMetricsFlowData(), record);
    QCOMPARE(record->dTolerance, 0.25);
    QCOMPARE(record->strValue, QStringLiteral("-53.1"));
    // None of these changes send notifications.
    QVERIFY(m_recorder.codes.isEmpty());
}

void tst_ZVMeaShapeItem::hiddenDataType()
{
    QGraphicsScene scene(0, 0, 200, 200);
    auto* item = new SegmentItem(&m_segmentTypes);
    scene.addItem(item);
    item->AddAllCtrlPoint({{10, 20}, {40, 60}});
    // The item reads this map through its pointer, so turning off the angle here hides it; the
    // labels are invalidated before the paint so the check sees the new set.
    m_segmentTypes[ZVGRAPH_DATA_ANGLE] = false;
    ZVMeaGraphItem::InvalidateGraphInfo();
    paintScene(scene);
    QCOMPARE(item->m_pGraphInfo->GetValues(), QStringList{"L = 50.000 px"});
    // A hidden type keeps its column but leaves the cell empty, so the row keeps its width.
    QCOMPARE(item->GetGraphicsDataInfo().first().at(3), QString());
    QCOMPARE(item->GetGraphicsDataInfo().first().at(2), QStringLiteral("50.000"));
}

void tst_ZVMeaShapeItem::contains_data()
{
    QTest::addColumn<bool>("segment");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");

    QTest::newRow("on the segment") << true << QPointF(50, 10) << true;
    // The segment lies on y = 10 from x 10 to 90; a point 3 px off still hits, 6 px off does not.
    QTest::newRow("3 px beside it") << true << QPointF(50, 13) << true;
    QTest::newRow("6 px beside it") << true << QPointF(50, 16) << false;
    // x = 96 is 6 px past the end at 90, beyond the hit margin.
    QTest::newRow("past its end") << true << QPointF(96, 10) << false;
    QTest::newRow("inside the path") << false << QPointF(50, 50) << true;
    // The path spans 0..100; x = 103 is 3 px outside the edge and still hits, x = 110 does not.
    QTest::newRow("near the path's edge") << false << QPointF(103, 50) << true;
    QTest::newRow("outside the path") << false << QPointF(110, 50) << false;
}

void tst_ZVMeaShapeItem::contains()
{
    QFETCH(bool, segment);
    QFETCH(QPointF, point);
    QFETCH(bool, inside);

    SegmentItem line(&m_segmentTypes);
    line.AddAllCtrlPoint({{10, 10}, {90, 10}});
    PathItem path(&m_pathTypes);
    path.AddAllCtrlPoint({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const ZVMeaShapeItem& item = segment ? static_cast<const ZVMeaShapeItem&>(line) : path;
    QCOMPARE(item.contains(point), inside);
    // Any point that hits must also lie in boundingRect, or the scene would never offer it to the
    // item.
    QVERIFY(item.boundingRect().contains(point) || !inside);
}

// A press on the label in select mode picks its item.
void tst_ZVMeaShapeItem::pressOnLabelPicks()
{
    QGraphicsScene scene(0, 0, 300, 300);
    auto* item = new SegmentItem(&m_segmentTypes);
    scene.addItem(item);
    item->AddAllCtrlPoint({{10, 20}, {40, 60}});
    m_recorder.codes.clear();
    m_recorder.payloads.clear();
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_SELECT;
    // The label's centre lies off the segment's own shape, so a hit there can only come through
    // the label.
    const QPointF onLabel = item->m_pGraphInfo->sceneBoundingRect().center();
    QVERIFY(!item->contains(onLabel));

    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setScenePos(onLabel);
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    // A real scene mouse event goes through the scene's item lookup, not through the item
    // directly.
    QApplication::sendEvent(&scene, &event);
    // Picked must come before selected, and the first payload must be the item itself.
    QCOMPARE(m_recorder.codes, (QList<int>{ZVMEA_NOTIFY_GRAPHICS_PICKED, ZVMEA_NOTIFY_GRAPHICS_SELECTED}));
    QCOMPARE(m_recorder.payloads.first(), static_cast<void*>(item));
}

void tst_ZVMeaShapeItem::drawProperty()
{
    SegmentItem item(&m_segmentTypes);
    item.AddAllCtrlPoint({{10, 20}, {40, 60}});
    const QRectF before = item.boundingRect();
    _tagZVGRAPH_DRAW_PROP graph = item.m_tGrpDrawProp;
    graph.penLine.setWidthF(30.0);
    _tagZVDATAINFO_DRAW_PROP info;
    info.penBorder = QPen(Qt::green);
    info.fontText = QFont(QStringLiteral("Serif"), 20);
    // Applies the graph pen and the label's border and font in one call.
    item.SetDrawProperty(graph, info);
    QCOMPARE(item.m_tGrpDrawProp.penLine.widthF(), 30.0);
    QVERIFY(item.boundingRect().contains(before));
    // The segment spans 30 px in x (10 to 40); a 30 px pen must widen the bounds to at least 60.
    QVERIFY(item.boundingRect().width() >= 30.0 + 30.0);
    QCOMPARE(item.m_pGraphInfo->GetDataInfoDrawProperty().penBorder, QPen(Qt::green));
    QCOMPARE(item.m_pGraphInfo->GetDataInfoDrawProperty().fontText, info.fontText);
}

// Builds the test runner's main for this class; the moc include supplies the Q_OBJECT code.
ZV_TEST_MAIN(tst_ZVMeaShapeItem)
#include "tst_zvmeashapeitem.moc"
