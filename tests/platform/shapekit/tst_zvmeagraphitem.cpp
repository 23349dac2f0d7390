#include "ZVMeaGraphItem.h"

#include "zvmessagelog.h"
#include "zvtest.h"

#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QSettings>

#include <cmath>
#include <functional>
#include <limits>

namespace
{

// Records what the measurement channel delivers; an optional action runs on every call.
struct Recorder final : ZVObserver
{
    QString name;
    QStringList* log = nullptr;
    QList<int> codes;
    QList<void*> payloads;
    std::function<void(int, void*)> action;

    void UpdateObserver(int code, void* data) override
    {
        codes.append(code);
        payloads.append(data);
        if (log)
            log->append(name);
        if (action)
            action(code, data);
    }
};

// An item that implements only what the base leaves pure.
class PlainItem : public ZVMeaGraphItem
{
public:
    void PressPoint(const QPointF&) override {}
    void DoubleClickPoint(const QPointF&) override {}
    QList<QStringList> GetGraphicsDataInfo() override { return {}; }
    void SetGraphicsName(const QString& name, int) override { m_strName = name; }
    ZVMEAMetricsFlowData* GetMetricsFlowData() override { return nullptr; }
    uint GetCtrlPointNum() override { return 2; }
    int GetGraphicsNumber() override { return 1; }
    QRectF boundingRect() const override { return QRectF(0, 0, 20, 20); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    int pickedOut = 0;

protected:
    void PickedOut() override { ++pickedOut; }
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Sends a press at @p pos with @p button to @p scene and returns whether it was accepted.
bool press(QGraphicsScene& scene, const QPointF& pos, Qt::MouseButton button)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setScenePos(pos);
    event.setButton(button);
    event.setButtons(button);
    event.setAccepted(false);
    QApplication::sendEvent(&scene, &event);
    return event.isAccepted();
}

void resetStatics();

} // namespace

class tst_ZVMeaGraphItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newItem();
    void broadcast_data();
    void broadcast();
    void pick_data();
    void pick();
    void pickTakingTheItemAway_data();
    void pickTakingTheItemAway();
    void scaleFactor_data();
    void scaleFactor();
    void values_data();
    void values();
    void headerLabels_data();
    void headerLabels();
    void settingsRoundTrip();
    void saveWritesOnlyChanges();
    void badSettings_data();
    void badSettings();
    void brokenSettingsAreReplaced();
    void defaultDrawProperty();

private:
    QList<Recorder*> m_recorders;
};

namespace
{
void resetStatics()
{
    ZVMeaGraphItem::s_lstObserver.clear();
    ZVMeaGraphItem::s_tGrpHitInfo = _tagZVGRAPH_HIT_INFO();
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
    ZVMeaGraphItem::s_uiPrecision = 3;
    ZVMeaGraphItem::s_tCurGrpDrawProp = ZVMeaGraphItem::DefaultDrawProperty();
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp = ZVMeaGraphInfo::DefaultDataInfoDrawProperty();
    ZVMeaGraphInfo::s_graphNameVisible = false;
}
} // namespace

void tst_ZVMeaGraphItem::init()
{
    resetStatics();
    QFile::remove(ZVMeaGraphItem::GetSettingsPath());
}

void tst_ZVMeaGraphItem::cleanup()
{
    ZVMeaGraphItem::s_lstObserver.clear();
    qDeleteAll(m_recorders);
    m_recorders.clear();
}

void tst_ZVMeaGraphItem::newItem()
{
    QPen pen(Qt::red, 3.0);
    ZVMeaGraphItem::s_tCurGrpDrawProp.penLine = pen;
    PlainItem item;
    QVERIFY(item.m_pGraphInfo);
    QCOMPARE(item.m_pGraphInfo->parentItem(), &item);
    QCOMPARE(item.m_tGrpDrawProp.penLine, pen);
    QCOMPARE(item.m_fScaleFactor, 1.0f);
    QCOMPARE(item.m_uiLayerId, 0u);
    QCOMPARE(item.m_dTolerance, 0.0);
    QVERIFY(!item.m_bSelected);
    QVERIFY(item.m_vecCtrlPoints.isEmpty());
}

// Each row registers observers named by letters ("AB": A then B), optionally gives one of them
// an action run on its call, and lists who receives the next broadcast, in order.
void tst_ZVMeaGraphItem::broadcast_data()
{
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QString>("detached");
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("called");

    QTest::newRow("last registered first") << "ABC" << "" << "" << "" << "" << QStringList{"C", "B", "A"};
    QTest::newRow("registered twice, called twice") << "AA" << "" << "" << "" << "" << QStringList{"A", "A"};
    QTest::newRow("detach removes every occurrence") << "ABA" << "A" << "" << "" << "" << QStringList{"B"};
    QTest::newRow("detaching an unknown observer") << "AB" << "X" << "" << "" << "" << QStringList{"B", "A"};
    QTest::newRow("a receiver detaches one not yet called") << "ABC" << "" << "C" << "detach" << "A" << QStringList{"C", "B"};
    QTest::newRow("a receiver detaches itself") << "AB" << "" << "B" << "detach" << "B" << QStringList{"B", "A"};
    QTest::newRow("a receiver registers a new one") << "AB" << "" << "B" << "add" << "X" << QStringList{"B", "A"};
}

void tst_ZVMeaGraphItem::broadcast()
{
    QFETCH(QString, registered);
    QFETCH(QString, detached);
    QFETCH(QString, actor);
    QFETCH(QString, action);
    QFETCH(QString, target);
    QFETCH(QStringList, called);

    QStringList log;
    QMap<QString, Recorder*> byName;
    auto recorder = [&](const QString& name) {
        if (!byName.contains(name)) {
            auto* r = new Recorder;
            r->name = name;
            r->log = &log;
            m_recorders.append(r);
            byName.insert(name, r);
        }
        return byName.value(name);
    };
    for (const QChar c : registered)
        ZVMeaGraphItem::AddObserver(recorder(c));
    for (const QChar c : detached)
        ZVMeaGraphItem::DetachObserver(recorder(c));
    if (!actor.isEmpty()) {
        Recorder* other = recorder(target);
        recorder(actor)->action = [action, other](int, void*) {
            if (action == QLatin1String("detach"))
                ZVMeaGraphItem::DetachObserver(other);
            else
                ZVMeaGraphItem::AddObserver(other);
        };
    }
    int payload = 0;
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_REDRAW, &payload);
    QCOMPARE(log, called);
    for (Recorder* r : qAsConst(m_recorders)) {
        for (void* p : qAsConst(r->payloads))
            QCOMPARE(p, static_cast<void*>(&payload));
    }
}

void tst_ZVMeaGraphItem::pick_data()
{
    QTest::addColumn<int>("hitMode");
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<int>>("codes");

    QTest::newRow("select mode") << int(ZVMEA_HIT_SELECT) << int(Qt::LeftButton) << QList<int>{0, 12};
    QTest::newRow("delete mode") << int(ZVMEA_HIT_DELETE) << int(Qt::LeftButton) << QList<int>{0, 12};
    QTest::newRow("select mode, right button") << int(ZVMEA_HIT_SELECT) << int(Qt::RightButton) << QList<int>{};
    QTest::newRow("nothing armed") << int(ZVMEA_HIT_NONE) << int(Qt::LeftButton) << QList<int>{};
    QTest::newRow("tool armed") << int(ZVMEA_HIT_TOOL) << int(Qt::LeftButton) << QList<int>{};
    QTest::newRow("drawing") << int(ZVMEA_HIT_DRAWING) << int(Qt::LeftButton) << QList<int>{};
}

// Two overlapping items: a press picks only the upper one and stays unaccepted.
void tst_ZVMeaGraphItem::pick()
{
    QFETCH(int, hitMode);
    QFETCH(int, button);
    QFETCH(QList<int>, codes);

    QGraphicsScene scene(0, 0, 100, 100);
    auto* lower = new PlainItem;
    auto* upper = new PlainItem;
    scene.addItem(lower);
    scene.addItem(upper);
    auto* recorder = new Recorder;
    m_recorders.append(recorder);
    ZVMeaGraphItem::AddObserver(recorder);
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = hitMode;

    QVERIFY(!press(scene, QPointF(5, 5), static_cast<Qt::MouseButton>(button)));
    QCOMPARE(recorder->codes, codes);
    if (!codes.isEmpty()) {
        QCOMPARE(recorder->payloads.first(), static_cast<void*>(upper));
        QCOMPARE(recorder->payloads.last(), nullptr);
    }
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, hitMode);
    QCOMPARE(upper->pickedOut + lower->pickedOut, 0);
}

// A receiver of the pick takes the item out of the scene, or deletes it: the item reports the
// removal in delete mode only and never touches a deleted self.
void tst_ZVMeaGraphItem::pickTakingTheItemAway_data()
{
    QTest::addColumn<int>("hitMode");
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<int>("pickedOut");

    QTest::newRow("delete mode, removed") << int(ZVMEA_HIT_DELETE) << false << 1;
    QTest::newRow("select mode, removed") << int(ZVMEA_HIT_SELECT) << false << 0;
    QTest::newRow("delete mode, destroyed") << int(ZVMEA_HIT_DELETE) << true << 0;
}

void tst_ZVMeaGraphItem::pickTakingTheItemAway()
{
    QFETCH(int, hitMode);
    QFETCH(bool, destroy);
    QFETCH(int, pickedOut);

    QGraphicsScene scene(0, 0, 100, 100);
    auto* item = new PlainItem;
    scene.addItem(item);
    auto* recorder = new Recorder;
    m_recorders.append(recorder);
    int reported = 0;
    recorder->action = [&](int code, void* data) {
        if (code != ZVMEA_NOTIFY_GRAPHICS_PICKED)
            return;
        auto* picked = static_cast<PlainItem*>(data);
        if (destroy) {
            delete picked;
            return;
        }
        scene.removeItem(picked);
        item = picked;
    };
    ZVMeaGraphItem::AddObserver(recorder);
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = hitMode;

    // An item taken away during its press takes the press, so that the scene, which ungrabbed
    // it on the way out, does not try again (and warn that it is no mouse grabber).
    {
        ZVTest::MessageLog log;
        QVERIFY(press(scene, QPointF(5, 5), Qt::LeftButton));
        QCOMPARE(log.warnings(), QStringList());
    }
    QCOMPARE(recorder->codes, (QList<int>{0, 12}));
    if (!destroy) {
        reported = item->pickedOut;
        delete item;
    }
    QCOMPARE(reported, pickedOut);
    QVERIFY(scene.items().isEmpty());
}

void tst_ZVMeaGraphItem::scaleFactor_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<float>("factor");

    QTest::newRow("none stored") << QVariant() << 1.0f;
    QTest::newRow("2.0") << QVariant(2.0f) << 2.0f;
    QTest::newRow("0.5 as double") << QVariant(0.5) << 0.5f;
    QTest::newRow("zero") << QVariant(0.0f) << 1.0f;
    QTest::newRow("negative") << QVariant(-3.0f) << 1.0f;
    QTest::newRow("not a number") << QVariant(std::numeric_limits<float>::quiet_NaN()) << 1.0f;
    QTest::newRow("infinite") << QVariant(std::numeric_limits<float>::infinity()) << 1.0f;
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << 1.0f;
}

// An item takes the factor stored on its scene when it joins it, and again on UpdateScaleFactor.
void tst_ZVMeaGraphItem::scaleFactor()
{
    QFETCH(QVariant, stored);
    QFETCH(float, factor);

    QGraphicsScene scene;
    scene.setProperty(ZVMEA_SCALE_FACTOR_PROPERTY, stored);
    PlainItem item;
    item.m_fScaleFactor = 7.0f;
    scene.addItem(&item);
    QCOMPARE(item.m_fScaleFactor, factor);

    scene.setProperty(ZVMEA_SCALE_FACTOR_PROPERTY, QVariant(4.0f));
    QCOMPARE(item.m_fScaleFactor, factor);
    item.UpdateScaleFactor();
    QCOMPARE(item.m_fScaleFactor, 4.0f);
    scene.removeItem(&item);
    QCOMPARE(item.m_fScaleFactor, 4.0f);
}

void tst_ZVMeaGraphItem::values_data()
{
    QTest::addColumn<double>("lengthPerPixel");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<float>("factor");
    QTest::addColumn<uint>("precision");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("shownUnit");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString um = QStringLiteral("μm");
    QTest::newRow("no calibration") << 0.0 << QString() << 1.0f << 2u << "10.00" << "100.00" << "px";
    QTest::newRow("calibrated") << 0.5 << um << 1.0f << 3u << "5.000" << "25.000" << um;
    QTest::newRow("calibrated, factor 2") << 0.5 << um << 2.0f << 1u << "10.0" << "100.0" << um;
    QTest::newRow("factor without calibration") << 0.0 << QString() << 2.0f << 0u << "20" << "400" << "px";
    QTest::newRow("unit missing") << 0.5 << QString() << 1.0f << 2u << "10.00" << "100.00" << "px";
    QTest::newRow("negative length per pixel") << -0.5 << "mm" << 1.0f << 2u << "10.00" << "100.00" << "px";
    QTest::newRow("length per pixel not a number") << nan << "mm" << 1.0f << 2u << "10.00" << "100.00" << "px";
    QTest::newRow("infinite length per pixel") << inf << "mm" << 1.0f << 2u << "10.00" << "100.00" << "px";
    QTest::newRow("precision above 6") << 0.25 << "mm" << 1.0f << 99u << "2.500000" << "6.250000" << "mm";
}

void tst_ZVMeaGraphItem::values()
{
    QFETCH(double, lengthPerPixel);
    QFETCH(QString, unit);
    QFETCH(float, factor);
    QFETCH(uint, precision);
    QFETCH(QString, length);
    QFETCH(QString, area);
    QFETCH(QString, shownUnit);

    ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = lengthPerPixel;
    ZVMeaGraphItem::s_tCalibration.strUnit = unit;
    ZVMeaGraphItem::s_uiPrecision = precision;
    QCOMPARE(ZVMeaGraphItem::FormatLength(10.0, factor), length);
    QCOMPARE(ZVMeaGraphItem::FormatArea(100.0, factor), area);
    QCOMPARE(ZVMeaGraphItem::GetLengthUnit(), shownUnit);
}

void tst_ZVMeaGraphItem::headerLabels_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("lengthPerPixel");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("pixels") << QString() << 0.0
                            << QStringList{"Type", "Name", "Length(px)", "Angle(°)", "Area(px²)",
                                           "Perimeter(px)", "Width(px)", "Height(px)"};
    QTest::newRow("micrometres") << QStringLiteral("μm") << 0.2
                                 << QStringList{"Type", "Name", "Length(μm)", "Angle(°)", "Area(μm²)",
                                                "Perimeter(μm)", "Width(μm)", "Height(μm)"};
}

void tst_ZVMeaGraphItem::headerLabels()
{
    QFETCH(QString, unit);
    QFETCH(double, lengthPerPixel);
    QFETCH(QStringList, labels);

    ZVMeaGraphItem::s_tCalibration.strUnit = unit;
    ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = lengthPerPixel;
    QCOMPARE(ZVMeaGraphItem::GetDataTypeHeaderLabels(), labels);
}

void tst_ZVMeaGraphItem::settingsRoundTrip()
{
    _tagZVGRAPH_DRAW_PROP graph;
    graph.penLine = QPen(QColor(10, 20, 30, 200), 4.0, Qt::DashDotLine);
    graph.brushLine = QBrush(QColor(1, 2, 3, 4), Qt::Dense3Pattern);
    graph.penAux = QPen(QColor(40, 50, 60), 2.0, Qt::DotLine);
    graph.brushAux = QBrush(QColor(70, 80, 90), Qt::SolidPattern);
    graph.iAux = 9;
    graph.usAux = 11;
    _tagZVDATAINFO_DRAW_PROP info;
    info.penBorder = QPen(QColor(100, 110, 120), 2.0, Qt::DashLine);
    info.brushBackground = QBrush(QColor(5, 6, 7, 8), Qt::SolidPattern);
    info.fontText = QFont(QStringLiteral("Serif"), 13, QFont::Bold, true);
    info.bNoBackground = true;
    _tagZVCALIBRATION calibration;
    calibration.strName = QStringLiteral("Objective 40x");
    calibration.strUnit = QStringLiteral("μm");
    calibration.dLength = 100.0;
    calibration.dPixels = 512.5;
    calibration.dLengthPerPixel = 100.0 / 512.5;
    calibration.strImageSize = QStringLiteral("2592x1944");

    ZVMeaGraphItem::SetCurrentDrawProperty(graph, info);
    ZVMeaGraphInfo::s_graphNameVisible = true;
    ZVMeaGraphItem::SaveCurrentDrawProperty();
    ZVMeaGraphItem::s_uiPrecision = 5;
    ZVMeaGraphItem::s_tCalibration = calibration;
    ZVMeaGraphItem::SavePrecisionCalibration();

    resetStatics();
    ZVMeaGraphItem::InitStaticProperty();
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penLine, graph.penLine);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.brushLine, graph.brushLine);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penAux, graph.penAux);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.brushAux, graph.brushAux);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.iAux, graph.iAux);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.usAux, graph.usAux);
    QCOMPARE(ZVMeaGraphInfo::s_tCurDataInfoDrawProp.penBorder, info.penBorder);
    QCOMPARE(ZVMeaGraphInfo::s_tCurDataInfoDrawProp.brushBackground, info.brushBackground);
    QCOMPARE(ZVMeaGraphInfo::s_tCurDataInfoDrawProp.fontText, info.fontText);
    QCOMPARE(ZVMeaGraphInfo::s_tCurDataInfoDrawProp.bNoBackground, true);
    QCOMPARE(ZVMeaGraphInfo::s_graphNameVisible, true);
    QCOMPARE(ZVMeaGraphItem::s_uiPrecision, 5u);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, calibration.strName);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strUnit, calibration.strUnit);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.dLength, calibration.dLength);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.dPixels, calibration.dPixels);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.dLengthPerPixel, calibration.dLengthPerPixel);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strImageSize, calibration.strImageSize);
    QVERIFY(readFile(ZVMeaGraphItem::GetSettingsPath()).contains("Unit=μm"));
}

// A pick saves the picked item's style: unchanged values write nothing, every call is counted.
void tst_ZVMeaGraphItem::saveWritesOnlyChanges()
{
    const QString path = ZVMeaGraphItem::GetSettingsPath();
    ZVMeaGraphItem::InitStaticProperty();
    const int before = ZVMeaGraphItem::s_iSaveCount;
    ZVMeaGraphItem::SaveCurrentDrawProperty();
    QVERIFY(QFile::exists(path));
    QVERIFY(QFile::remove(path));

    ZVMeaGraphItem::SetCurrentDrawProperty(ZVMeaGraphItem::s_tCurGrpDrawProp, ZVMeaGraphInfo::s_tCurDataInfoDrawProp);
    ZVMeaGraphItem::SaveCurrentDrawProperty();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, before + 3);

    _tagZVGRAPH_DRAW_PROP graph = ZVMeaGraphItem::s_tCurGrpDrawProp;
    graph.penLine.setColor(Qt::cyan);
    ZVMeaGraphItem::SetCurrentDrawProperty(graph, ZVMeaGraphInfo::s_tCurDataInfoDrawProp);
    QVERIFY(QFile::exists(path));
    QSettings written(path, QSettings::IniFormat);
    QCOMPARE(written.value("Graphics/LineColor").toString(), QStringLiteral("#ff00ffff"));
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, before + 4);
}

void tst_ZVMeaGraphItem::badSettings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<uint>("precision");
    QTest::addColumn<QColor>("lineColor");
    QTest::addColumn<qreal>("lineWidth");
    QTest::addColumn<double>("lengthPerPixel");

    const QColor color = ZVMeaGraphItem::DefaultDrawProperty().penLine.color();
    const qreal width = ZVMeaGraphItem::DefaultDrawProperty().penLine.widthF();
    QTest::newRow("missing") << QByteArray() << 3u << color << width << 0.0;
    QTest::newRow("empty") << QByteArray("") << 3u << color << width << 0.0;
    QTest::newRow("not ini") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20) << 3u << color << width << 0.0;
    QTest::newRow("broken section header") << QByteArray("[Measure\nPrecision=5\n") << 3u << color << width << 0.0;
    QTest::newRow("cut in a key") << QByteArray("[Measure]\nPrecision=5\n[Graphics]\nLineCol") << 5u << color << width << 0.0;
    QTest::newRow("precision 7") << QByteArray("[Measure]\nPrecision=7\n") << 3u << color << width << 0.0;
    QTest::newRow("precision -1") << QByteArray("[Measure]\nPrecision=-1\n") << 3u << color << width << 0.0;
    QTest::newRow("precision text") << QByteArray("[Measure]\nPrecision=abc\n") << 3u << color << width << 0.0;
    QTest::newRow("precision 0") << QByteArray("[Measure]\nPrecision=0\n") << 0u << color << width << 0.0;
    QTest::newRow("colour malformed") << QByteArray("[Graphics]\nLineColor=#zzzzzz\n") << 3u << color << width << 0.0;
    QTest::newRow("colour by name") << QByteArray("[Graphics]\nLineColor=red\n") << 3u << color << width << 0.0;
    QTest::newRow("colour good") << QByteArray("[Graphics]\nLineColor=#ff0000\n") << 3u << QColor(Qt::red) << width << 0.0;
    QTest::newRow("width huge") << QByteArray("[Graphics]\nLineWidth=1e9\n") << 3u << color << width << 0.0;
    QTest::newRow("width negative") << QByteArray("[Graphics]\nLineWidth=-2\n") << 3u << color << width << 0.0;
    QTest::newRow("width good") << QByteArray("[Graphics]\nLineWidth=5\n") << 3u << color << qreal(5) << 0.0;
    QTest::newRow("calibration negative") << QByteArray("[Calibration]\nUnit=mm\nLength=-1\nPixels=10\n") << 3u << color << width << 0.0;
    QTest::newRow("calibration without unit") << QByteArray("[Calibration]\nLength=1\nPixels=10\n") << 3u << color << width << 0.0;
    QTest::newRow("calibration, stored ratio ignored")
        << QByteArray("[Calibration]\nUnit=mm\nLength=1\nPixels=4\nLengthPerPixel=9\n") << 3u << color << width << 0.25;
}

void tst_ZVMeaGraphItem::badSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(uint, precision);
    QFETCH(QColor, lineColor);
    QFETCH(qreal, lineWidth);
    QFETCH(double, lengthPerPixel);

    ZVMeaGraphItem::s_uiPrecision = 6;
    ZVMeaGraphItem::s_tCalibration.strUnit = QStringLiteral("nm");
    ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = 3.0;
    if (!content.isNull())
        writeFile(ZVMeaGraphItem::GetSettingsPath(), content);
    ZVMeaGraphItem::InitStaticProperty();
    QCOMPARE(ZVMeaGraphItem::s_uiPrecision, precision);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.color(), lineColor);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.widthF(), lineWidth);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.dLengthPerPixel, lengthPerPixel);
    QCOMPARE(ZVMeaGraphItem::s_mapDataTypeString.value(ZVGRAPH_DATA_LENGTH), QStringLiteral("Length"));
}

// A file QSettings cannot parse would block every later save: it is replaced at loading.
void tst_ZVMeaGraphItem::brokenSettingsAreReplaced()
{
    const QString path = ZVMeaGraphItem::GetSettingsPath();
    writeFile(path, "[Measure\nPrecision=5\n");
    ZVMeaGraphItem::InitStaticProperty();
    QCOMPARE(ZVMeaGraphItem::s_uiPrecision, 3u);
    ZVMeaGraphItem::s_uiPrecision = 4;
    ZVMeaGraphItem::SavePrecisionCalibration();
    QSettings written(path, QSettings::IniFormat);
    QCOMPARE(written.status(), QSettings::NoError);
    QCOMPARE(written.value("Measure/Precision").toInt(), 4);
    ZVMeaGraphItem::s_uiPrecision = 0;
    ZVMeaGraphItem::InitStaticProperty();
    QCOMPARE(ZVMeaGraphItem::s_uiPrecision, 4u);
}

void tst_ZVMeaGraphItem::defaultDrawProperty()
{
    _tagZVGRAPH_DRAW_PROP graph;
    graph.penLine = QPen(Qt::blue, 9.0);
    _tagZVDATAINFO_DRAW_PROP info;
    info.bNoBackground = true;
    ZVMeaGraphItem::SetCurrentDrawProperty(graph, info);
    const int before = ZVMeaGraphItem::s_iSaveCount;
    ZVMeaGraphItem::SetDefaultDrawProperty();
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, before + 1);
    QCOMPARE(ZVMeaGraphItem::GetCurrentGraphicsDrawProperty().penLine, ZVMeaGraphItem::DefaultDrawProperty().penLine);
    QCOMPARE(ZVMeaGraphInfo::s_tCurDataInfoDrawProp.bNoBackground, false);
    QSettings written(ZVMeaGraphItem::GetSettingsPath(), QSettings::IniFormat);
    QCOMPARE(written.value("Graphics/LineWidth").toDouble(), ZVMeaGraphItem::DefaultDrawProperty().penLine.widthF());
}

ZV_TEST_MAIN(tst_ZVMeaGraphItem)
#include "tst_zvmeagraphitem.moc"
