/*
 * Tests ZVMeaGrid, a graphics item that draws grid lines over its scene, together with the grid
 * settings held in the static s_property. GridLines is checked directly from a property, a scene
 * rectangle, an exposed rectangle and a dash period; drawing paints a real item into an image.
 * settings writes INI content to GetSettingsPath and checks which fields InitGridProperty takes,
 * and roundTrip checks that SaveGridProperty output loads back unchanged. Since each test shares
 * that static and that file, init resets both before each test function.
 */
#include "ZVMeaGrid.h"

#include "zvtest.h"

#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QStyleOptionGraphicsItem>

#include <limits>

// Lets the line vector and the property struct be QTest data columns.
Q_DECLARE_METATYPE(QVector<QLineF>)
Q_DECLARE_METATYPE(_tagZVMEA_GRID_PROP)

namespace
{

// QVERIFY and QCOMPARE in a void helper return only from the helper; the calling test keeps
// running after a failure.
void writeGridFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

_tagZVMEA_GRID_PROP byCount(int rows, int columns)
{
    _tagZVMEA_GRID_PROP prop = ZVMeaGrid::DefaultGridProperty();
    // Type 0 spaces lines by row and column counts; byInterval's type 1 uses a fixed spacing.
    prop.iType = 0;
    prop.iRows = rows;
    prop.iColumns = columns;
    return prop;
}

_tagZVMEA_GRID_PROP byInterval(int interval)
{
    _tagZVMEA_GRID_PROP prop = ZVMeaGrid::DefaultGridProperty();
    prop.iType = 1;
    prop.iInterval = interval;
    return prop;
}

// Saves @p saved once, loads it back and compares every field.
void saveAndLoad(const _tagZVMEA_GRID_PROP& saved)
{
    ZVMeaGrid::s_property = saved;
    // Saving must raise s_iSaveCount by exactly one.
    const int before = ZVMeaGrid::s_iSaveCount;
    ZVMeaGrid::SaveGridProperty();
    QCOMPARE(ZVMeaGrid::s_iSaveCount, before + 1);
    // Reset to defaults before loading, so a pass cannot come from values left in memory.
    ZVMeaGrid::s_property = ZVMeaGrid::DefaultGridProperty();
    ZVMeaGrid::InitGridProperty();
    QCOMPARE(ZVMeaGrid::s_property.iType, saved.iType);
    QCOMPARE(ZVMeaGrid::s_property.iRows, saved.iRows);
    QCOMPARE(ZVMeaGrid::s_property.iColumns, saved.iColumns);
    QCOMPARE(ZVMeaGrid::s_property.iInterval, saved.iInterval);
    QCOMPARE(ZVMeaGrid::s_property.iLineStyle, saved.iLineStyle);
    QCOMPARE(ZVMeaGrid::s_property.colorLine, saved.colorLine);
}

} // namespace

class tst_ZVMeaGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void lines_data();
    void lines();
    void onlyExposedSegments();
    void drawing();
    void settings_data();
    void settings();
    void roundTrip_data();
    void roundTrip();
    void defaults();
};

void tst_ZVMeaGrid::init()
{
    ZVMeaGrid::s_property = ZVMeaGrid::DefaultGridProperty();
    // Each test starts with no settings file, which InitGridProperty treats as all defaults.
    QFile::remove(ZVMeaGrid::GetSettingsPath());
}

// Interior lines only, and only those in the exposed rectangle, clipped to it.
void tst_ZVMeaGrid::lines_data()
{
    QTest::addColumn<_tagZVMEA_GRID_PROP>("prop");
    QTest::addColumn<QRectF>("exposed");
    QTest::addColumn<qreal>("period");
    QTest::addColumn<bool>("drawable");
    QTest::addColumn<QVector<QLineF>>("lines");

    const QRectF all(0, 0, 100, 100);
    // All rows use a 100 x 100 scene; 2 rows and 4 columns give vertical lines at 100 / 4 = 25,
    // 50, 75 and a horizontal one at 100 / 2 = 50, with the outer edges left out.
    QTest::newRow("2 rows, 4 columns") << byCount(2, 4) << all << qreal(0) << true
                                       << QVector<QLineF>{{25, 0, 25, 100}, {50, 0, 50, 100}, {75, 0, 75, 100}, {0, 50, 100, 50}};
    QTest::newRow("one row, one column") << byCount(1, 1) << all << qreal(0) << true << QVector<QLineF>{};
    QTest::newRow("exposed corner") << byCount(2, 4) << QRectF(0, 0, 30, 30) << qreal(0) << true
                                    << QVector<QLineF>{{25, 0, 25, 30}};
    // Interval 30 places lines at 30, 60 and 90; the next one, 120, is beyond the scene.
    QTest::newRow("interval 30") << byInterval(30) << all << qreal(0) << true
                                 << QVector<QLineF>{{30, 0, 30, 100}, {60, 0, 60, 100}, {90, 0, 90, 100},
                                                    {0, 30, 100, 30}, {0, 60, 100, 60}, {0, 90, 100, 90}};
    // At interval 50 the line at 100 would lie on the scene edge and is left out.
    QTest::newRow("interval on the edge") << byInterval(50) << all << qreal(0) << true
                                          << QVector<QLineF>{{50, 0, 50, 100}, {0, 50, 100, 50}};
    // With dash period 6 the segment starts at 12, the largest multiple of 6 not above the exposed
    // top 13, so its dashes line up with earlier repaints; it still ends at the exposed bottom 33.
    QTest::newRow("dashes continue across repaints") << byInterval(50) << QRectF(40, 13, 20, 20) << qreal(6) << true
                                                     << QVector<QLineF>{{50, 12, 50, 33}};
    QTest::newRow("exposed outside") << byInterval(10) << QRectF(200, 200, 10, 10) << qreal(0) << true << QVector<QLineF>{};
    // Zero or negative spacing, rows or columns make GridLines return false and give no lines.
    QTest::newRow("interval 0") << byInterval(0) << all << qreal(0) << false << QVector<QLineF>{};
    QTest::newRow("negative interval") << byInterval(-5) << all << qreal(0) << false << QVector<QLineF>{};
    QTest::newRow("rows 0") << byCount(0, 4) << all << qreal(0) << false << QVector<QLineF>{};
    QTest::newRow("negative columns") << byCount(4, -1) << all << qreal(0) << false << QVector<QLineF>{};
}

void tst_ZVMeaGrid::lines()
{
    QFETCH(_tagZVMEA_GRID_PROP, prop);
    QFETCH(QRectF, exposed);
    QFETCH(qreal, period);
    QFETCH(bool, drawable);
    QFETCH(QVector<QLineF>, lines);

    QVector<QLineF> got;
    QCOMPARE(ZVMeaGrid::GridLines(prop, QRectF(0, 0, 100, 100), exposed, period, &got), drawable);
    QCOMPARE(got, lines);
}

// On a 5472 x 3648 scene at interval 1, a 1920 x 1080 exposed rectangle yields just the
// segments inside it.
void tst_ZVMeaGrid::onlyExposedSegments()
{
    // Half-pixel offsets: the whole x values 1001 to 2920 lie in 1000.5 to 2920.5 and y values 701
    // to 1780 in 700.5 to 1780.5, so 1920 + 1080 lines.
    const QRectF exposed(1000.5, 700.5, 1920, 1080);
    QVector<QLineF> got;
    QVERIFY(ZVMeaGrid::GridLines(byInterval(1), QRectF(0, 0, 5472, 3648), exposed, 0, &got));
    QCOMPARE(got.size(), 1920 + 1080);
    for (const QLineF& line : qAsConst(got)) {
        // Endpoints may lie up to half a pixel outside the exposed rectangle.
        QVERIFY(exposed.adjusted(-0.5, -0.5, 0.5, 0.5).contains(line.p1()));
        QVERIFY(exposed.adjusted(-0.5, -0.5, 0.5, 0.5).contains(line.p2()));
    }
}

void tst_ZVMeaGrid::drawing()
{
    ZVMeaGrid::s_property = byCount(2, 2);
    ZVMeaGrid::s_property.colorLine = QColor(255, 0, 0);
    QGraphicsScene scene(0, 0, 100, 100);
    ZVMeaGrid grid(&scene);
    // A new grid starts hidden.
    QVERIFY(!grid.isVisible());
    QCOMPARE(grid.boundingRect(), scene.sceneRect());
    // The grid follows the scene it was made for, told of a new rectangle like any item.
    scene.setSceneRect(0, 0, 100, 120);
    QCOMPARE(grid.boundingRect(), QRectF(0, 0, 100, 120));
    scene.setSceneRect(0, 0, 100, 100);
    // With no accepted buttons, clicks go to the items below the grid.
    QCOMPARE(grid.acceptedMouseButtons(), Qt::NoButton);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(0, 0, 60, 40);
    // Only the exposed 60 x 40 region is painted: of the 2 x 2 grid's lines x = 50 and y = 50,
    // only the vertical one crosses it, so (50, 20) turns red while (50, 70) and (20, 50) stay
    // black.
    grid.paint(&painter, &option, nullptr);
    painter.end();
    QCOMPARE(image.pixelColor(50, 20), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(50, 70), QColor(Qt::black));
    QCOMPARE(image.pixelColor(20, 50), QColor(Qt::black));
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::black));
}

void tst_ZVMeaGrid::settings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("style");

    const _tagZVMEA_GRID_PROP d = ZVMeaGrid::DefaultGridProperty();
    QTest::newRow("missing") << QByteArray() << d.iType << d.iRows << d.iColumns << d.iInterval << d.iLineStyle;
    QTest::newRow("not ini") << QByteArray("\0\0\0\xff", 4) << d.iType << d.iRows << d.iColumns << d.iInterval << d.iLineStyle;
    QTest::newRow("broken section") << QByteArray("[Grid\nRows=5\n") << d.iType << d.iRows << d.iColumns << d.iInterval << d.iLineStyle;
    // Rows 501 and columns 0 are both rejected; the next row shows 500 and 1 as accepted bounds.
    QTest::newRow("rows 501, columns 0") << QByteArray("[Grid]\nRows=501\nColumns=0\n") << d.iType << d.iRows << d.iColumns << d.iInterval << d.iLineStyle;
    QTest::newRow("rows 500, columns 1") << QByteArray("[Grid]\nRows=500\nColumns=1\n") << d.iType << 500 << 1 << d.iInterval << d.iLineStyle;
    // Interval 0, style 5 and type 2 are rejected, while interval 100000, style 4 and type 1 are
    // taken.
    QTest::newRow("interval 0, style 5, type 2") << QByteArray("[Grid]\nInterval=0\nLineStyle=5\nType=2\n") << d.iType << d.iRows << d.iColumns << d.iInterval << d.iLineStyle;
    QTest::newRow("interval 100000, style 4, type 1") << QByteArray("[Grid]\nInterval=100000\nLineStyle=4\nType=1\n") << 1 << d.iRows << d.iColumns << 100000 << 4;
    // Non-numeric and fractional values are rejected.
    QTest::newRow("text") << QByteArray("[Grid]\nRows=ten\nInterval=1.5\n") << d.iType << d.iRows << d.iColumns << d.iInterval << d.iLineStyle;
    // The panel stores every interval from 1 up.
    QTest::newRow("interval 1000001") << QByteArray("[Grid]\nInterval=1000001\nType=1\n") << 1 << d.iRows << d.iColumns << 1000001 << d.iLineStyle;
    QTest::newRow("largest interval") << QByteArray("[Grid]\nInterval=2147483647\n") << d.iType << d.iRows << d.iColumns << 2147483647 << d.iLineStyle;
    // One past the int range is rejected rather than wrapped.
    QTest::newRow("interval beyond int") << QByteArray("[Grid]\nInterval=2147483648\n") << d.iType << d.iRows << d.iColumns << d.iInterval << d.iLineStyle;
}

void tst_ZVMeaGrid::settings()
{
    QFETCH(QByteArray, content);
    QFETCH(int, type);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, interval);
    QFETCH(int, style);

    // A non-default start: rejected fields must come back as defaults, not stay at 3 x 3.
    ZVMeaGrid::s_property = byCount(3, 3);
    // A null array means no file at all, unlike an empty one.
    if (!content.isNull())
        writeGridFile(ZVMeaGrid::GetSettingsPath(), content);
    ZVMeaGrid::InitGridProperty();
    QCOMPARE(ZVMeaGrid::s_property.iType, type);
    QCOMPARE(ZVMeaGrid::s_property.iRows, rows);
    QCOMPARE(ZVMeaGrid::s_property.iColumns, columns);
    QCOMPARE(ZVMeaGrid::s_property.iInterval, interval);
    QCOMPARE(ZVMeaGrid::s_property.iLineStyle, style);

    // Whatever was loaded, a later save and load must round-trip every field.
    saveAndLoad({1, 7, 8, 42, 2, QColor(1, 2, 3, 4)});
}

// Every record the panel stores comes back after a restart.
void tst_ZVMeaGrid::roundTrip_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("interval");
    QTest::newRow("interval 1, 1 row") << 1 << 1;
    QTest::newRow("interval 1000001, 500 rows") << 500 << 1000001;
    // The int maximum must survive being written to the INI file and read back.
    QTest::newRow("largest interval") << 10 << std::numeric_limits<int>::max();
}

void tst_ZVMeaGrid::roundTrip()
{
    QFETCH(int, rows);
    QFETCH(int, interval);
    saveAndLoad({1, rows, 500, interval, 4, QColor(9, 8, 7)});
}

void tst_ZVMeaGrid::defaults()
{
    ZVMeaGrid::s_property = byInterval(3);
    const int before = ZVMeaGrid::s_iSaveCount;
    // Resetting to defaults also saves, so the file on disk reads Grid/Type as 0.
    ZVMeaGrid::SetDefaultGridProperty();
    QCOMPARE(ZVMeaGrid::s_iSaveCount, before + 1);
    QCOMPARE(ZVMeaGrid::s_property.iType, 0);
    QCOMPARE(ZVMeaGrid::s_property.iInterval, ZVMeaGrid::DefaultGridProperty().iInterval);
    QSettings written(ZVMeaGrid::GetSettingsPath(), QSettings::IniFormat);
    QCOMPARE(written.value("Grid/Type").toInt(), 0);
}

ZV_TEST_MAIN(tst_ZVMeaGrid)
#include "tst_zvmeagrid.moc"
