/*
 * Tests the measurement tool plug-ins: each test loads a tool by name, has it create a graph item,
 * gives the item control points either directly or through simulated presses, and checks the
 * values, table cells, label lines and notification codes that follow. A ToolRecorder registered
 * as the only observer collects every notification and can react to one while it is being sent.
 * The tests share ZVMeaGraphItem's static state (observer list, hit info, calibration, precision),
 * so init resets all of it before each test and cleanup empties the observer list. The last test
 * renders a whole view with overlays and samples its pixels.
 */
#include "CZVGraphicsScene.h"
#include "ZVGrpInterface.h"
#include "ZVMeaGraphItem.h"
#include "ZVMeaShapeItem.h"
#include "ZVMeaGrid.h"
#include "ZVMeaRuler.h"
#include "ZVMeaScale.h"

#include "zvmessagelog.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTranslator>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{

// Observer that records notifications in arrival order; codes and payloads stay index-aligned,
// while pixels grows only on calibration-pixel notifications, so its indices do not match theirs.
struct ToolRecorder : ZVObserver
{
    QList<int> codes;
    QList<void*> payloads;
    QList<double> pixels; // payloads of ZVMEA_NOTIFY_CALIBRATION_PIXELS
    // Optional hook run on every notification, so a test can act inside the sending call, as
    // calibrationLineRemovedByPick does by taking the picked item out of its scene.
    std::function<void(int, void*)> action;

    void UpdateObserver(int code, void* data) override
    {
        codes.append(code);
        payloads.append(data);
        if (code == ZVMEA_NOTIFY_CALIBRATION_PIXELS)
            pixels.append(*static_cast<double*>(data));
        // The action runs after recording, so the triggering code is already in the lists before
        // anything the action causes.
        if (action)
            action(code, data);
    }

    // Leaves action alone; init resets it separately.
    void clear()
    {
        codes.clear();
        payloads.clear();
        pixels.clear();
    }
};

QString pluginPath(const QString& tool)
{
    // For "line" this gives the measure/graphics plug-in folder followed by "/libmeasureline.so".
    return ZVTest::pluginFolder(QStringLiteral("measure/graphics")) + QStringLiteral("/libmeasure") + tool + QStringLiteral(".so");
}

// Returns null on failure with the reason in why; why must not be null, since it is written when
// the library loads but does not cast to ZVGrpInterface.
ZVGrpInterface* loadTool(const QString& tool, QString* why)
{
    QObject* root = ZVTest::loadPlugin(pluginPath(tool), ZVGrpInterface_iid, why);
    ZVGrpInterface* plugin = qobject_cast<ZVGrpInterface*>(root);
    if (root && !plugin)
        *why = QStringLiteral("%1 is no graphics tool").arg(tool);
    return plugin;
}

// The variable is declared outside the do-while so the test can use it afterwards; QFAIL returns
// from the enclosing function, so the macro only fits test functions returning void.
#define LOAD_TOOL(var, tool)                                                                     \
    ZVGrpInterface* var = nullptr;                                                               \
    do {                                                                                         \
        QString zvWhy_;                                                                          \
        var = loadTool((tool), &zvWhy_);                                                         \
        if (!var)                                                                                \
            QFAIL(qPrintable(zvWhy_));                                                           \
    } while (false)

// Start and current point are set alike, as for a click without movement; most presses here pass
// (0, 0) or a default point, so the position the item uses comes from this shared hit state.
void setPoint(const QPointF& point)
{
    ZVMeaGraphItem::s_tGrpHitInfo.ptStart = point;
    ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent = point;
}

// Returns the cell of data type @p type in the item's data row.
QString cell(ZVMeaGraphItem* item, _tagZVGRAPH_DATA_TYPE type)
{
    // The first two cells of a row are the graph number and name, so data cells begin at column 2,
    // ordered as the keys of s_mapDataTypeString; a QMap's keys are sorted, so that is enum order.
    // A type not among the keys gives index -1, that is column 1, the name cell.
    const QList<QStringList> rows = item->GetGraphicsDataInfo();
    const int column = 2 + ZVMeaGraphItem::s_mapDataTypeString.keys().indexOf(type);
    // Placeholder texts instead of a failure, so a QCOMPARE shows which part was missing.
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first().value(column, QStringLiteral("<no cell>"));
}

// A grey field with bright, blurred cells, like a fluorescence image.
QPixmap specimen(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(22, 30, 36));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fixed seed makes the same picture on every run, so the pixel checks in picture do not
    // vary.
    QRandomGenerator random(7);
    for (int i = 0; i < 40; ++i) {
        const QPointF centre(random.bounded(size.width()), random.bounded(size.height()));
        // bounded(30) on an int gives 0 to 29, so radii run from 10 to 39 pixels.
        const qreal radius = 10 + random.bounded(30);
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0.0, QColor(60, 170, 110, 200));
        glow.setColorAt(0.6, QColor(30, 110, 80, 120));
        glow.setColorAt(1.0, QColor(0, 0, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        // The vertical radius is 0.7 to 1.3 times the horizontal one, so the blobs are ellipses;
        // the gradient fades to full transparency at its edge.
        painter.drawEllipse(centre, radius, radius * (0.7 + random.bounded(0.6)));
    }
    return QPixmap::fromImage(image);
}

// Translates the tool names in the context QObject.
class ToolTranslator : public QTranslator
{
public:
    // An empty result means "no translation" to Qt, so every other text keeps its source form.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "QObject") == 0 && qstrcmp(sourceText, "Calibration") == 0)
            return QStringLiteral("Kalibrierung");
        if (qstrcmp(context, "QObject") == 0 && qstrcmp(sourceText, "Line") == 0)
            return QStringLiteral("Linie");
        return QString();
    }
    // Returning false keeps the translator from being treated as empty.
    bool isEmpty() const override { return false; }
};

} // namespace

class tst_MeasureTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pluginInfo_data();
    void pluginInfo();
    void translatedNames();
    void values_data();
    void values();
    void calibrationLineInTheHeaderUnit();
    void drawing_data();
    void drawing();
    void polygonEndsOnDoubleClick();
    void calibrationLineRemovedByPick_data();
    void calibrationLineRemovedByPick();
    void metricsFlow();
    void hiddenDataType();
    void picture();

private:
    // One recorder for the whole test class, re-registered and cleared by init before each test.
    ToolRecorder m_recorder;
};

void tst_MeasureTools::initTestCase()
{
    // Runs once before any test, since the tests depend on ZVMeaGraphItem's static tables such as
    // s_mapDataTypeString.
    ZVMeaGraphItem::InitStaticProperty();
}

void tst_MeasureTools::init()
{
    // Emptying the list first leaves the recorder as the only observer and keeps it from being
    // added twice over several tests.
    ZVMeaGraphItem::s_lstObserver.clear();
    ZVMeaGraphItem::AddObserver(&m_recorder);
    m_recorder.clear();
    m_recorder.action = nullptr;
    // Hit info is reset whole and then put in tool mode, so a drawing begun in one test cannot
    // carry over into the next.
    ZVMeaGraphItem::s_tGrpHitInfo = _tagZVGRAPH_HIT_INFO();
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_TOOL;
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
    // Three decimals, which is why every expected value below reads like "50.000".
    ZVMeaGraphItem::s_uiPrecision = 3;
}

void tst_MeasureTools::cleanup()
{
    // Removes the recorder so that items destroyed after the test notify nothing.
    ZVMeaGraphItem::s_lstObserver.clear();
}

void tst_MeasureTools::pluginInfo_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("dataTypes");

    // Columns: tool name, graph type (also the counter index), row and column of the tool, display
    // name, and its data types in any order, since the test sorts them.
    QTest::newRow("calibration") << "calibration" << 0 << 1 << 4 << "Calibration" << QList<int>{ZVGRAPH_DATA_LENGTH};
    QTest::newRow("line") << "line" << 1 << 1 << 0 << "Line" << QList<int>{ZVGRAPH_DATA_LENGTH, ZVGRAPH_DATA_ANGLE};
    QTest::newRow("rectangle") << "rectangle" << 2 << 1 << 1 << "Rectangle"
                               << QList<int>{ZVGRAPH_DATA_AREA, ZVGRAPH_DATA_PERIMETER, ZVGRAPH_DATA_WIDTH, ZVGRAPH_DATA_HEIGHT};
    QTest::newRow("ellipse") << "ellipse" << 3 << 1 << 2 << "Ellipse"
                             << QList<int>{ZVGRAPH_DATA_AREA, ZVGRAPH_DATA_PERIMETER, ZVGRAPH_DATA_WIDTH, ZVGRAPH_DATA_HEIGHT};
    QTest::newRow("polygon") << "polygon" << 4 << 1 << 3 << "Polygon" << QList<int>{ZVGRAPH_DATA_AREA, ZVGRAPH_DATA_PERIMETER};
}

// Graph type and counter index agree; every data type is shown at first.
void tst_MeasureTools::pluginInfo()
{
    QFETCH(QString, tool);
    QFETCH(int, type);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, name);
    QFETCH(QList<int>, dataTypes);

    LOAD_TOOL(plugin, tool);
    const _tagZVGRAPH_PLUGIN_INFO info = plugin->GetPluginInfo();
    QCOMPARE(int(info.eGraphType), type);
    QCOMPARE(plugin->GetCounterIndex(), type);
    QCOMPARE(info.iRow, row);
    QCOMPARE(info.iColumn, column);
    QCOMPARE(info.strName, name);
    QVERIFY(plugin->GetPluginDescription().contains(name));
    QMap<_tagZVGRAPH_DATA_TYPE, bool>* map = plugin->GetDataTypeMap();
    QVERIFY(map);
    QList<int> keys;
    // A QMap iterates in key order, hence the sort of dataTypes before comparing; every value must
    // be true, that is, each data type starts out visible.
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
        keys << it.key();
        QVERIFY(it.value());
    }
    std::sort(dataTypes.begin(), dataTypes.end());
    QCOMPARE(keys, dataTypes);
    // The item starts outside any scene and carries the tool's type as its graphics number.
    std::unique_ptr<ZVMeaGraphItem> item(plugin->CreateGraphicsItem(0));
    QVERIFY(item);
    QVERIFY(!item->scene());
    QCOMPARE(item->GetGraphicsNumber(), type);
}

void tst_MeasureTools::translatedNames()
{
    LOAD_TOOL(calibration, QStringLiteral("calibration"));
    LOAD_TOOL(line, QStringLiteral("line"));
    ToolTranslator translator;
    // The translator is installed only around the name lookups and removed before the comparisons,
    // so a failing QCOMPARE cannot leave it installed for later tests.
    QCoreApplication::installTranslator(&translator);
    const QString calibrationName = calibration->GetPluginInfo().strName;
    std::unique_ptr<ZVMeaGraphItem> item(line->CreateGraphicsItem(0));
    item->SetGraphicsName(QString(), 2);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(calibrationName, QStringLiteral("Kalibrierung"));
    // An empty name with number 2 gives the translated tool name followed by the number.
    QCOMPARE(item->m_strName, QStringLiteral("Linie2"));
    // Asked again without the translator, the name is back in English, so the translated name was
    // not kept.
    QCOMPARE(calibration->GetPluginInfo().strName, QStringLiteral("Calibration"));
}

void tst_MeasureTools::values_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QStringList>("expected");

    const QList<int> line{ZVGRAPH_DATA_LENGTH, ZVGRAPH_DATA_ANGLE};
    const QList<int> box{ZVGRAPH_DATA_WIDTH, ZVGRAPH_DATA_HEIGHT, ZVGRAPH_DATA_AREA, ZVGRAPH_DATA_PERIMETER};
    const QList<int> polygon{ZVGRAPH_DATA_AREA, ZVGRAPH_DATA_PERIMETER};
    // (0, 0) to (30, 40): length √(900 + 1600) = 50; scene y grows downward, so a point below and
    // right gives atan2(-40, 30) = -53.130 degrees, and "line up" to smaller y gives +90.
    QTest::newRow("line down right") << "line" << QVector<QPointF>{{0, 0}, {30, 40}} << line << QStringList{"50.000", "-53.130"};
    QTest::newRow("line right") << "line" << QVector<QPointF>{{5, 5}, {15, 5}} << line << QStringList{"10.000", "0.000"};
    QTest::newRow("line up") << "line" << QVector<QPointF>{{5, 5}, {5, -5}} << line << QStringList{"10.000", "90.000"};
    QTest::newRow("line left") << "line" << QVector<QPointF>{{5, 5}, {-5, 5}} << line << QStringList{"10.000", "180.000"};
    // A line of no length still gives an angle of 0 rather than failing.
    QTest::newRow("line of no length") << "line" << QVector<QPointF>{{5, 5}, {5, 5}} << line << QStringList{"0.000", "0.000"};
    // 30 by 20: area 600, perimeter 2 × (30 + 20) = 100; swapped corners must give the same
    // values.
    QTest::newRow("rectangle") << "rectangle" << QVector<QPointF>{{10, 10}, {40, 30}} << box << QStringList{"30.000", "20.000", "600.000", "100.000"};
    QTest::newRow("rectangle, corners swapped") << "rectangle" << QVector<QPointF>{{40, 30}, {10, 10}} << box << QStringList{"30.000", "20.000", "600.000", "100.000"};
    // Semi-axes 10 and 5: area π × 10 × 5 = 157.080; 48.442 agrees with Ramanujan's π(3(a+b) −
    // √((3a+b)(a+3b))) for a = 10, b = 5, and the circle gives π × 100 = 314.159 and 2π × 10 =
    // 62.832.
    QTest::newRow("ellipse") << "ellipse" << QVector<QPointF>{{0, 0}, {20, 10}} << box << QStringList{"20.000", "10.000", "157.080", "48.442"};
    QTest::newRow("circle") << "ellipse" << QVector<QPointF>{{0, 0}, {20, 20}} << box << QStringList{"20.000", "20.000", "314.159", "62.832"};
    QTest::newRow("square polygon") << "polygon" << QVector<QPointF>{{0, 0}, {10, 0}, {10, 10}, {0, 10}} << polygon << QStringList{"100.000", "40.000"};
    // Clockwise triangle with legs 30 and 40: area 600 with positive sign, perimeter 30 + 40 + 50
    // = 120.
    QTest::newRow("triangle, clockwise") << "polygon" << QVector<QPointF>{{0, 0}, {0, 30}, {40, 0}} << polygon << QStringList{"600.000", "120.000"};
    // A 3-4-5 triangle's hypotenuse: 5.
    QTest::newRow("calibration line") << "calibration" << QVector<QPointF>{{0, 0}, {3, 4}} << QList<int>{ZVGRAPH_DATA_LENGTH} << QStringList{"5.000"};
}

void tst_MeasureTools::values()
{
    QFETCH(QString, tool);
    QFETCH(QVector<QPointF>, points);
    QFETCH(QList<int>, types);
    QFETCH(QStringList, expected);

    LOAD_TOOL(plugin, tool);
    std::unique_ptr<ZVMeaGraphItem> item(plugin->CreateGraphicsItem(0));
    item->SetGraphicsName(QString(), 1);
    item->AddAllCtrlPoint(points);
    // The count the item reports must match the points it holds.
    QCOMPARE(uint(item->m_vecCtrlPoints.size()), item->GetCtrlPointNum());
    QStringList got;
    for (int type : qAsConst(types))
        got << cell(item.get(), static_cast<_tagZVGRAPH_DATA_TYPE>(type));
    QCOMPARE(got, expected);
    // The row starts with the graph number and the name.
    QCOMPARE(item->GetGraphicsDataInfo().first().mid(0, 2), (QStringList{QString::number(item->GetGraphicsNumber()), item->m_strName}));

    // Calibrated at 0.5 mm per pixel on a view of half the calibration's size: lengths x 1,
    // areas x 1; angles never change.
    ZVMeaGraphItem::s_tCalibration.strUnit = QStringLiteral("mm");
    ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = 0.5;
    // These factors multiply to 1, so the same expected strings serve both passes.
    item->m_fScaleFactor = 2.0f;
    QStringList calibrated;
    for (int type : qAsConst(types))
        calibrated << cell(item.get(), static_cast<_tagZVGRAPH_DATA_TYPE>(type));
    QCOMPARE(calibrated, expected);
}

// The calibration line's own row is a length like any line's: calibrated, in the unit its
// column header names, never its pixels under that header.
void tst_MeasureTools::calibrationLineInTheHeaderUnit()
{
    LOAD_TOOL(plugin, QStringLiteral("calibration"));
    ZVMeaGraphItem::s_tCalibration.strUnit = QStringLiteral("μm");
    // 0.25 μm per pixel with the scene's scale factor 2: the 100-pixel line reads 100 × 0.25 × 2 =
    // 50 μm.
    ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = 0.25;
    QGraphicsView view;
    auto* scene = new CZVGraphicsScene(QRectF(0, 0, 400, 300), &view);
    // Here the scale factor reaches the item through a scene property, not through m_fScaleFactor
    // directly.
    scene->setProperty(ZVMEA_SCALE_FACTOR_PROPERTY, QVariant::fromValue(2.0f));
    ZVMeaGraphItem* item = plugin->CreateGraphicsItem(0);
    scene->addItem(item);
    item->SetGraphicsName(QString(), 1);
    item->AddAllCtrlPoint({{10, 10}, {110, 10}});
    const QStringList headers = ZVMeaGraphItem::GetDataTypeHeaderLabels();
    // The header column is found the same way cell finds a value.
    const int column = 2 + ZVMeaGraphItem::s_mapDataTypeString.keys().indexOf(ZVGRAPH_DATA_LENGTH);
    QCOMPARE(headers.value(column), QStringLiteral("Length(μm)"));
    QCOMPARE(cell(item, ZVGRAPH_DATA_LENGTH), QStringLiteral("50.000"));
    QCOMPARE(static_cast<ZVMeaShapeItem*>(item)->GetValueLine(ZVGRAPH_DATA_LENGTH), QStringLiteral("L = 50.000 μm"));
    // The calibration panel is told its pixels.
    QCOMPARE(m_recorder.pixels, QList<double>{100.0});
}

// Presses place the points; hit modes and codes follow. "c" marks ZVMEA_NOTIFY_CALIBRATION_LINE.
void tst_MeasureTools::drawing_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QList<QList<int>>>("codesAfterPress");
    QTest::addColumn<double>("pixels");

    const QList<int> none;
    // Finishing a two-point shape sends a redraw, then a change notice; the first press sends
    // nothing for ordinary tools.
    const QList<int> done{ZVMEA_NOTIFY_REDRAW, ZVMEA_NOTIFY_GRAPHICS_CHANGED};
    QTest::newRow("line") << "line" << QList<QList<int>>{none, done} << -1.0;
    QTest::newRow("rectangle") << "rectangle" << QList<QList<int>>{none, done} << -1.0;
    QTest::newRow("ellipse") << "ellipse" << QList<QList<int>>{none, done} << -1.0;
    QTest::newRow("calibration")
        << "calibration"
        << QList<QList<int>>{{ZVMEA_NOTIFY_CALIBRATION_LINE},
                             {ZVMEA_NOTIFY_CALIBRATION_PIXELS, ZVMEA_NOTIFY_REDRAW, ZVMEA_NOTIFY_GRAPHICS_CHANGED}}
        << 50.0;
}

void tst_MeasureTools::drawing()
{
    QFETCH(QString, tool);
    QFETCH(QList<QList<int>>, codesAfterPress);
    QFETCH(double, pixels);

    LOAD_TOOL(plugin, tool);
    QGraphicsView view;
    auto* scene = new CZVGraphicsScene(QRectF(0, 0, 200, 200), &view);
    ZVMeaGraphItem* item = plugin->CreateGraphicsItem(0);
    scene->addItem(item);
    item->SetGraphicsName(QString(), 1);
    const QList<QPointF> points{{20, 30}, {50, 70}};
    for (int i = 0; i < points.size(); ++i) {
        // Cleared before each press, so the codes compared belong to that press alone.
        m_recorder.clear();
        setPoint(points.at(i));
        // The first press gets (0, 0), as the layer hands it over; the hit state has the point.
        item->PressPoint(i == 0 ? QPointF(0, 0) : points.at(i));
        QCOMPARE(m_recorder.codes, codesAfterPress.at(i));
        // After the first press the item is drawing; the second ends the drawing and returns to
        // tool mode.
        QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(i == 0 ? ZVMEA_HIT_DRAWING : ZVMEA_HIT_TOOL));
        // mid and value give a default point instead of asserting when the point is missing, so
        // the comparison fails cleanly.
        QCOMPARE(item->m_vecCtrlPoints.mid(i, 1).value(0), points.at(i));
    }
    if (pixels >= 0) {
        QCOMPARE(m_recorder.pixels, QList<double>{pixels});
        // The calibration payload is the raw pixel length, whatever the calibration.
    }
    QCOMPARE(item->GetCtrlPointNum(), 2u);
    QVERIFY(item->m_pGraphInfo->isVisible());
    QVERIFY(!item->m_pGraphInfo->GetValues().isEmpty());
    // Destroying an item sends nothing, a calibration line included.
    m_recorder.clear();
    // Deleting a QGraphicsItem takes it out of its scene, so the scene does not delete it again.
    delete item;
    QVERIFY(m_recorder.codes.isEmpty());
}

void tst_MeasureTools::polygonEndsOnDoubleClick()
{
    LOAD_TOOL(plugin, QStringLiteral("polygon"));
    std::unique_ptr<ZVMeaGraphItem> item(plugin->CreateGraphicsItem(0));
    for (const QPointF& p : {QPointF(0, 0), QPointF(40, 0), QPointF(40, 30)}) {
        setPoint(p);
        // A default point is passed; the position comes from the hit state set just before.
        item->PressPoint(QPointF());
    }
    QVERIFY(m_recorder.codes.isEmpty());
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_DRAWING));
    // While drawing, the count is one above the three pressed points; the double-click brings it
    // back to those three.
    QCOMPARE(item->GetCtrlPointNum(), 4u);
    item->DoubleClickPoint(QPointF(40, 30));
    QCOMPARE(item->m_vecCtrlPoints.size(), 3);
    QCOMPARE(item->GetCtrlPointNum(), 3u);
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_TOOL));
    QCOMPARE(m_recorder.codes, (QList<int>{ZVMEA_NOTIFY_REDRAW, ZVMEA_NOTIFY_GRAPHICS_CHANGED}));
    // (0, 0), (40, 0), (40, 30): area 40 × 30 / 2 = 600, perimeter 40 + 30 + 50 = 120.
    QCOMPARE(cell(item.get(), ZVGRAPH_DATA_AREA), QStringLiteral("600.000"));
    QCOMPARE(cell(item.get(), ZVGRAPH_DATA_PERIMETER), QStringLiteral("120.000"));
}

// A delete-mode pick whose receiver takes the calibration line out of its scene makes the line
// report its removal; a select-mode pick does not.
void tst_MeasureTools::calibrationLineRemovedByPick_data()
{
    QTest::addColumn<int>("hitMode");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("delete mode") << int(ZVMEA_HIT_DELETE)
                                 << QList<int>{ZVMEA_NOTIFY_GRAPHICS_PICKED, ZVMEA_NOTIFY_GRAPHICS_SELECTED,
                                               ZVMEA_NOTIFY_CALIBRATION_LINE_DELETE};
    QTest::newRow("select mode") << int(ZVMEA_HIT_SELECT)
                                 << QList<int>{ZVMEA_NOTIFY_GRAPHICS_PICKED, ZVMEA_NOTIFY_GRAPHICS_SELECTED};
}

void tst_MeasureTools::calibrationLineRemovedByPick()
{
    QFETCH(int, hitMode);
    QFETCH(QList<int>, codes);

    LOAD_TOOL(plugin, QStringLiteral("calibration"));
    QGraphicsView view;
    auto* scene = new CZVGraphicsScene(QRectF(0, 0, 200, 200), &view);
    // The unique_ptr owns the line although it is in the scene; declared after the view, it is
    // destroyed before the view and its scene.
    std::unique_ptr<ZVMeaGraphItem> line(plugin->CreateGraphicsItem(0));
    scene->addItem(line.get());
    line->AddAllCtrlPoint({{10, 10}, {110, 10}});
    m_recorder.clear();
    // The picked item arrives as the payload and leaves the scene while the press is still being
    // handled.
    m_recorder.action = [scene](int code, void* data) {
        if (code == ZVMEA_NOTIFY_GRAPHICS_PICKED)
            scene->removeItem(static_cast<ZVMeaGraphItem*>(data));
    };
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = hitMode;
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    // One pixel below the line from (10, 10) to (110, 10), close enough to pick it.
    press.setScenePos(QPointF(60, 11));
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    {
        // The line leaves its scene inside the press that picks it: no warning of Qt's about it.
        ZVTest::MessageLog log;
        // sendEvent delivers at once, so every notification arrives before the log goes out of
        // scope.
        QApplication::sendEvent(scene, &press);
        QCOMPARE(log.warnings(), QStringList());
    }
    QCOMPARE(m_recorder.codes, codes);
    // The pick notice carries the line itself.
    QCOMPARE(m_recorder.payloads.first(), static_cast<void*>(line.get()));
    m_recorder.clear();
    line.reset();
    // Once removed by the pick, the line sends nothing when destroyed.
    QVERIFY(m_recorder.codes.isEmpty());
}

void tst_MeasureTools::metricsFlow()
{
    LOAD_TOOL(linePlugin, QStringLiteral("line"));
    LOAD_TOOL(calibrationPlugin, QStringLiteral("calibration"));
    std::unique_ptr<ZVMeaGraphItem> line(linePlugin->CreateGraphicsItem(0));
    line->AddAllCtrlPoint({{0, 0}, {30, 40}});
    // By default the record holds the length: 50 for (0, 0) to (30, 40), under type number 1.
    ZVMEAMetricsFlowData* record = line->GetMetricsFlowData();
    QVERIFY(record);
    QCOMPARE(record->strType, QStringLiteral("Line"));
    QCOMPARE(record->iTypeNo, 1);
    QCOMPARE(record->strValue, QStringLiteral("50.000"));
    // The data type is chosen by its display string taken from s_mapDataTypeString.
    line->SetGraphicsDataType(ZVMeaGraphItem::s_mapDataTypeString.value(ZVGRAPH_DATA_ANGLE));
    // The same pointer comes back, so the item keeps one record and updates it in place to the
    // angle.
    QCOMPARE(line->GetMetricsFlowData(), record);
    QCOMPARE(record->strValue, QStringLiteral("-53.130"));
    QCOMPARE(record->eDataType, int(ZVGRAPH_DATA_ANGLE));

    std::unique_ptr<ZVMeaGraphItem> calibration(calibrationPlugin->CreateGraphicsItem(0));
    calibration->AddAllCtrlPoint({{0, 0}, {30, 40}});
    // A calibration line yields no metrics record.
    QCOMPARE(calibration->GetMetricsFlowData(), nullptr);
}

void tst_MeasureTools::hiddenDataType()
{
    LOAD_TOOL(plugin, QStringLiteral("line"));
    // A plain QGraphicsScene is enough here.
    QGraphicsScene scene(0, 0, 200, 200);
    ZVMeaGraphItem* item = plugin->CreateGraphicsItem(0);
    scene.addItem(item);
    item->AddAllCtrlPoint({{0, 0}, {30, 40}});
    // Length and angle, both visible at first.
    QCOMPARE(item->m_pGraphInfo->GetValues().size(), 2);

    plugin->SetDataTypeVisible(ZVGRAPH_DATA_ANGLE, false);
    plugin->SetDataTypeVisible(ZVGRAPH_DATA_AREA, false);
    // Hiding area, which a line lacks, adds no key: the map still holds its two types.
    QCOMPARE(plugin->GetDataTypeMap()->size(), 2);
    QCOMPARE(plugin->GetDataTypeMap()->value(ZVGRAPH_DATA_ANGLE), false);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        // Rendering makes the label paint again, so its values reflect the hidden angle; the
        // painter ends with the scope, before the checks.
        scene.render(&painter);
    }
    QCOMPARE(item->m_pGraphInfo->GetValues(), QStringList{"L = 50.000 px"});
    // The hidden type leaves an empty cell, not a missing one, so the columns keep their places.
    QCOMPARE(cell(item, ZVGRAPH_DATA_ANGLE), QString());
    QCOMPARE(cell(item, ZVGRAPH_DATA_LENGTH), QStringLiteral("50.000"));
    plugin->SetDataTypeVisible(ZVGRAPH_DATA_ANGLE, true);
    // Shown again, the angle is back in the row without another render.
    QCOMPARE(cell(item, ZVGRAPH_DATA_ANGLE), QStringLiteral("-53.130"));
}

// A line with its label over a specimen, with ruler, scale bar and grid, as a view shows them.
// With ZV_GRAB_DIR set the picture is also written there.
void tst_MeasureTools::picture()
{
    LOAD_TOOL(plugin, QStringLiteral("line"));
    const QSize size(640, 480);
    QGraphicsView view;
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setRenderHint(QPainter::Antialiasing);
    view.setRenderHint(QPainter::TextAntialiasing);
    view.resize(size);
    auto* scene = new CZVGraphicsScene(QRectF(QPointF(0, 0), size), &view);
    view.setScene(scene);
    auto* image = scene->addPixmap(specimen(size));
    image->setZValue(-1);

    ZVMeaGraphItem::s_tCalibration.strName = QStringLiteral("40x");
    ZVMeaGraphItem::s_tCalibration.strUnit = QStringLiteral("μm");
    ZVMeaGraphItem::s_tCalibration.dLength = 100;
    ZVMeaGraphItem::s_tCalibration.dPixels = 400;
    // 100 μm over 400 pixels gives 0.25 μm per pixel.
    ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = 0.25;
    ZVMeaGraphItem::s_uiPrecision = 2;
    ZVMeaGraphInfo::s_graphNameVisible = true;

    // The overlays' static draw properties are set before the overlays are built.
    ZVMeaRuler::m_tDrawProp = ZVMeaRuler::DefaultRulerDrawProperty();
    ZVMeaRuler::m_tDrawProp.colorRuler = QColor(20, 20, 20);
    ZVMeaRuler::m_tDrawProp.colorBackground = QColor(235, 235, 235, 220);
    ZVMeaRuler::m_tDrawProp.bNoBackground = false;
    ZVMeaScale::m_tDrawProp = ZVMeaScale::initScaleDrawProperty();
    ZVMeaScale::m_tDrawProp.iLength = 50;
    ZVMeaGrid::s_property = ZVMeaGrid::DefaultGridProperty();
    ZVMeaGrid::s_property.iType = 1;
    // An interval of 100 puts a grid line at x = 300, which is sampled below.
    ZVMeaGrid::s_property.iInterval = 100;
    ZVMeaGrid::s_property.iLineStyle = 1;

    auto* ruler = new ZVMeaRuler(scene);
    auto* bar = new ZVMeaScale;
    auto* grid = new ZVMeaGrid(scene);
    scene->addItem(ruler);
    scene->addItem(bar);
    scene->addItem(grid);
    for (QGraphicsItem* overlay : {static_cast<QGraphicsItem*>(ruler), static_cast<QGraphicsItem*>(bar), static_cast<QGraphicsItem*>(grid)})
        overlay->show();

    ZVMeaGraphItem* line = plugin->CreateGraphicsItem(0);
    scene->addItem(line);
    line->SetGraphicsName(QString(), 1);
    // (150, 130) to (390, 290) is 240 by 160 pixels: √83200 ≈ 288.44 pixels, × 0.25 = 72.11 μm at
    // two decimals.
    for (const QPointF& p : {QPointF(150, 130), QPointF(390, 290)}) {
        setPoint(p);
        line->PressPoint(QPointF());
    }
    line->m_bSelected = true;

    // The window must be shown and painted before it can be grabbed.
    QVERIFY(ZVTest::showAndWait(&view));
    const QImage shot = view.grab().toImage();
    const QString folder = qEnvironmentVariable("ZV_GRAB_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        // The logical DPI is part of the file name, so grabs taken at different DPIs do not
        // overwrite each other.
        shot.save(QStringLiteral("%1/measure_%2dpi.png").arg(folder).arg(view.logicalDpiY()));
    }
    // The grab is in device pixels; scene points are scaled by the pixel ratio, which relies on
    // the frameless view without scroll bars matching the scene rectangle.
    const qreal ratio = shot.devicePixelRatio();
    auto at = [&](const QPointF& p) { return shot.pixelColor((p * ratio).toPoint()); };

    const QColor lineColor = line->m_tGrpDrawProp.penLine.color();
    // (270, 210) is the midpoint of the line.
    QCOMPARE(at(QPointF(270, 210)), lineColor);
    const QRectF labelBox = line->m_pGraphInfo->sceneBoundingRect();
    // The label sits below and right of the second point.
    QVERIFY(labelBox.left() > 390 && labelBox.top() > 290);
    QCOMPARE(line->m_pGraphInfo->GetLines().first(), QStringLiteral("Line1"));
    QCOMPARE(line->m_pGraphInfo->GetLines().at(1), QStringLiteral("L = 72.11 μm"));
    const QColor labelInside = at(labelBox.topLeft() + QPointF(2, 2));
    // The inside of the label must be dark.
    QVERIFY(labelInside.value() < 60);
    // Ruler band along the top, grid line at x = 300 below it, scale bar at the lower right.
    QVERIFY(at(QPointF(330, 16)).lightness() > 180);
    QVERIFY(at(QPointF(300, 420)).lightness() > at(QPointF(305, 420)).lightness());
    const QRectF barBox = ZVMeaScale::ScaleBarRect(scene->sceneRect(), 1.0f);
    // The bar keeps at least 16 pixels from the right edge, with white 12 pixels below its top and
    // a width of at least 200.
    QVERIFY(size.width() - barBox.right() >= 16);
    QCOMPARE(at(QPointF(barBox.center().x(), barBox.top() + 12)), QColor(255, 255, 255));
    QVERIFY(barBox.width() >= 200);
}

ZV_TEST_MAIN(tst_MeasureTools)
#include "tst_measuretools.moc"
