/*
 * Tests for ZVMeaRuler, an item sized to its scene's rectangle that paints tick bands whose ticks
 * show along the top and left edges. Tick spacing comes from NiceStep, the shared calibration in
 * ZVMeaGraphItem and the ruler's scale factor. Colours and the background flag are class-wide draw
 * properties, loaded from and saved to a settings file. init() resets the calibration and the draw
 * properties and removes that file, so each test starts from defaults. The helpers write raw bytes
 * to the file and paint a ruler straight into an image with a chosen exposed rect.
 */
#include "ZVMeaRuler.h"

#include "ZVMeaGraphItem.h"
#include "zvtest.h"

#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QStyleOptionGraphicsItem>

#include <limits>

namespace
{

void writeRulerFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed QVERIFY or QCOMPARE here returns from this helper only, not from the calling test.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Paints @p ruler over a grey image of the scene's size with @p exposed as the exposed rectangle.
QImage paint(ZVMeaRuler& ruler, const QRectF& exposed)
{
    // The image has the size of the ruler's bounding rect, the scene rect, so pixels match scene
    // coordinates when that rect starts at the origin.
    QImage image(ruler.boundingRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = exposed;
    // Painted directly, with no scene or view, so only the exposed rect limits the drawing.
    ruler.paint(&painter, &option, nullptr);
    return image;
}

// An empty observer, needed only for distinct addresses in the detach test.
struct Observer : ZVObserver
{
};

} // namespace

class tst_ZVMeaRuler : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void niceStep_data();
    void niceStep();
    void newRuler();
    void ticks_data();
    void ticks();
    void onlyExposedPart();
    void emptyScene();
    void settings_data();
    void settings();
    void saveReplacesBrokenFile();
    void detachObserver();
};

void tst_ZVMeaRuler::init()
{
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
    ZVMeaRuler::m_tDrawProp = ZVMeaRuler::DefaultRulerDrawProperty();
    QFile::remove(ZVMeaRuler::GetSettingsPath());
}

void tst_ZVMeaRuler::niceStep_data()
{
    QTest::addColumn<double>("unitsPerPixel");
    QTest::addColumn<double>("minPixels");
    QTest::addColumn<double>("step");

    // The step is the smallest value of the 1-2-5 series, in units, that spans at least minPixels:
    // at 1 unit per pixel, 90 px is 90 units, rounded up to 100.
    QTest::newRow("pixels") << 1.0 << 90.0 << 100.0;
    // 0.1953125 × 90 = 17.6 units, rounded up to 20.
    QTest::newRow("0.195 um per pixel") << 0.1953125 << 90.0 << 20.0;
    QTest::newRow("2 units per pixel") << 2.0 << 90.0 << 200.0;
    // 0.3 × 90 = 27 units, which goes up to 50, not 30.
    QTest::newRow("0.3 units per pixel") << 0.3 << 90.0 << 50.0;
    // A value already on the series is kept: 100 stays 100.
    QTest::newRow("exact power of ten") << 1.0 << 100.0 << 100.0;
    QTest::newRow("tiny") << 0.001 << 90.0 << 0.1;
    // Zero, negative, NaN or infinite scales fall back to a step of 1.
    QTest::newRow("zero") << 0.0 << 90.0 << 1.0;
    QTest::newRow("negative") << -1.0 << 90.0 << 1.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 90.0 << 1.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 90.0 << 1.0;
}

void tst_ZVMeaRuler::niceStep()
{
    QFETCH(double, unitsPerPixel);
    QFETCH(double, minPixels);
    QFETCH(double, step);
    QCOMPARE(ZVMeaRuler::NiceStep(unitsPerPixel, minPixels), step);
}

void tst_ZVMeaRuler::newRuler()
{
    QGraphicsScene scene(0, 0, 400, 300);
    ZVMeaRuler ruler(&scene);
    // A new ruler is hidden and not added to the scene, yet takes its bounds from the scene it was
    // given.
    QVERIFY(!ruler.isVisible());
    QVERIFY(!ruler.scene());
    QCOMPARE(ruler.GetScaleFactor(), 1.0f);
    QCOMPARE(ruler.boundingRect(), scene.sceneRect());
    // A turned image turns the scene: the ruler follows, also once it was added to it.
    scene.setSceneRect(0, 0, 300, 400);
    QCOMPARE(ruler.boundingRect(), QRectF(0, 0, 300, 400));
    scene.addItem(&ruler);
    scene.setSceneRect(0, 0, 400, 300);
    QCOMPARE(ruler.boundingRect(), QRectF(0, 0, 400, 300));
    scene.removeItem(&ruler);
    QCOMPARE(ruler.acceptedMouseButtons(), Qt::NoButton);
    ruler.SetScaleFactor(2.5f);
    QCOMPARE(ruler.GetScaleFactor(), 2.5f);
}

// Numbered ticks sit every major step of calibrated length: the calibration and the view's
// scale factor move them.
void tst_ZVMeaRuler::ticks_data()
{
    QTest::addColumn<double>("lengthPerPixel");
    QTest::addColumn<float>("factor");
    QTest::addColumn<int>("majorAt");
    QTest::addColumn<int>("noMajorAt");

    // In pixels the step is 100, so there is a major tick at 100 and none at 150.
    QTest::newRow("pixels: every 100 px") << 0.0 << 1.0f << 100 << 150;
    // 90 px at 0.25 mm is 22.5 mm, rounded up to 50 mm, which is 200 px; 100 px is only 25 mm.
    QTest::newRow("0.25 mm per pixel: 50 mm every 200 px") << 0.25 << 1.0f << 200 << 100;
    // The factor multiplies the length per pixel: 0.125 × 2 = 0.25 mm, so the spacing is again 200
    // px.
    QTest::newRow("0.125 mm per pixel, factor 2") << 0.125 << 2.0f << 200 << 100;
}

void tst_ZVMeaRuler::ticks()
{
    QFETCH(double, lengthPerPixel);
    QFETCH(float, factor);
    QFETCH(int, majorAt);
    QFETCH(int, noMajorAt);

    // Zero keeps init's reset calibration, which the first row expects to count in pixels.
    if (lengthPerPixel > 0) {
        ZVMeaGraphItem::s_tCalibration.strUnit = QStringLiteral("mm");
        ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = lengthPerPixel;
    }
    ZVMeaRuler::m_tDrawProp.colorRuler = QColor(255, 0, 0);
    ZVMeaRuler::m_tDrawProp.colorBackground = QColor(0, 0, 255);
    ZVMeaRuler::m_tDrawProp.bNoBackground = false;
    QGraphicsScene scene(0, 0, 400, 300);
    ZVMeaRuler ruler(&scene);
    ruler.SetScaleFactor(factor);
    const QImage image = paint(ruler, scene.sceneRect());
    // A major tick is 55 % of the 22-pixel band long; smaller ticks end before 9 pixels.
    QCOMPARE(image.pixelColor(majorAt, 10), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(noMajorAt, 10), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(10, majorAt), QColor(255, 0, 0));
    // (200, 200) lies outside both bands, so the grey fill shows through.
    QCOMPARE(image.pixelColor(200, 200), QColor(128, 128, 128));
}

void tst_ZVMeaRuler::onlyExposedPart()
{
    ZVMeaRuler::m_tDrawProp.bNoBackground = false;
    ZVMeaRuler::m_tDrawProp.colorBackground = QColor(0, 0, 255);
    QGraphicsScene scene(0, 0, 400, 300);
    ZVMeaRuler ruler(&scene);
    // Only x 150 to 250 of the top band is exposed, and painting is limited to it.
    const QImage image = paint(ruler, QRectF(150, 0, 100, 50));
    QCOMPARE(image.pixelColor(165, 15), QColor(0, 0, 255));
    // Left and right of the exposed part, and on the left band, the grey stays.
    QCOMPARE(image.pixelColor(140, 5), QColor(128, 128, 128));
    QCOMPARE(image.pixelColor(260, 5), QColor(128, 128, 128));
    QCOMPARE(image.pixelColor(5, 100), QColor(128, 128, 128));
}

void tst_ZVMeaRuler::emptyScene()
{
    QGraphicsScene scene(0, 0, 0, 0);
    ZVMeaRuler ruler(&scene);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(0, 0, 10, 10);
    ruler.paint(&painter, &option, nullptr);
    painter.end();
    // A zero-size scene paints nothing.
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::gray));
    ZVMeaRuler orphan(nullptr);
    // A ruler with no scene has an empty bounding rect.
    QVERIFY(orphan.boundingRect().isEmpty());

    // A scene without a rectangle of its own computes it from its items, the ruler included.
    QGraphicsScene unset;
    ZVMeaRuler joined(&unset);
    unset.addItem(&joined);
    joined.show();
    QCOMPARE(unset.sceneRect(), QRectF());
    QCOMPARE(joined.boundingRect(), QRectF());
    unset.addRect(10, 20, 30, 40);
    // The 30x40 rect's 1-pixel pen adds half a pixel on each side; the ruler, empty itself, adds
    // nothing.
    QCOMPARE(unset.sceneRect(), QRectF(9.5, 19.5, 31, 41));
    // The ruler follows the computed rect once there is one.
    QCOMPARE(joined.boundingRect(), unset.sceneRect());
    unset.removeItem(&joined);
}

void tst_ZVMeaRuler::settings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QColor>("ruler");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("noBackground");

    const _tagZVMEA_RULER_DRAWPROP d = ZVMeaRuler::DefaultRulerDrawProperty();
    // A missing file, non-ini bytes, an unclosed section header or invalid values each leave all
    // three defaults.
    QTest::newRow("missing") << QByteArray() << d.colorRuler << d.colorBackground << d.bNoBackground;
    QTest::newRow("not ini") << QByteArray("\x01\x02garbage\xff", 10) << d.colorRuler << d.colorBackground << d.bNoBackground;
    QTest::newRow("broken section") << QByteArray("[Ruler\nRulerColor=#ff0000\n") << d.colorRuler << d.colorBackground << d.bNoBackground;
    QTest::newRow("bad values") << QByteArray("[Ruler]\nRulerColor=#12\nBackgroundColor=blue\nNoBackground=maybe\n")
                                << d.colorRuler << d.colorBackground << d.bNoBackground;
    // An 8-digit value is read as #AARRGGBB: 80 hex is alpha 128 over red.
    QTest::newRow("good values") << QByteArray("[Ruler]\nRulerColor=#80ff0000\nBackgroundColor=#00ff00\nNoBackground=false\n")
                                 << QColor(255, 0, 0, 128) << QColor(0, 255, 0) << false;
}

void tst_ZVMeaRuler::settings()
{
    QFETCH(QByteArray, content);
    QFETCH(QColor, ruler);
    QFETCH(QColor, background);
    QFETCH(bool, noBackground);

    // Non-default starting values, so loading the defaults can be told apart from leaving the old
    // values.
    ZVMeaRuler::m_tDrawProp.colorRuler = Qt::yellow;
    ZVMeaRuler::m_tDrawProp.bNoBackground = !noBackground;
    if (!content.isNull())
        writeRulerFile(ZVMeaRuler::GetSettingsPath(), content);
    ZVMeaRuler::InitRulerDrawProperty();
    QCOMPARE(ZVMeaRuler::m_tDrawProp.colorRuler, ruler);
    QCOMPARE(ZVMeaRuler::m_tDrawProp.colorBackground, background);
    QCOMPARE(ZVMeaRuler::m_tDrawProp.bNoBackground, noBackground);

    // Round trip: save, reset to defaults, load again; each save raises the counter by one.
    const _tagZVMEA_RULER_DRAWPROP saved{QColor(1, 2, 3, 4), QColor(5, 6, 7), false};
    ZVMeaRuler::m_tDrawProp = saved;
    const int before = ZVMeaRuler::s_iSaveCount;
    ZVMeaRuler::SaveRulerDrawProperty();
    QCOMPARE(ZVMeaRuler::s_iSaveCount, before + 1);
    ZVMeaRuler::m_tDrawProp = ZVMeaRuler::DefaultRulerDrawProperty();
    ZVMeaRuler::InitRulerDrawProperty();
    QCOMPARE(ZVMeaRuler::m_tDrawProp.colorRuler, saved.colorRuler);
    QCOMPARE(ZVMeaRuler::m_tDrawProp.colorBackground, saved.colorBackground);
    QCOMPARE(ZVMeaRuler::m_tDrawProp.bNoBackground, false);
}

void tst_ZVMeaRuler::saveReplacesBrokenFile()
{
    writeRulerFile(ZVMeaRuler::GetSettingsPath(), "[Ruler\nRulerColor=#ff0000\n");
    ZVMeaRuler::m_tDrawProp.colorRuler = QColor(0, 255, 0);
    ZVMeaRuler::SaveRulerDrawProperty();
    QSettings written(ZVMeaRuler::GetSettingsPath(), QSettings::IniFormat);
    QCOMPARE(written.status(), QSettings::NoError);
    // The broken file is replaced by a valid one, and the colour is written as #AARRGGBB, here
    // opaque green.
    QCOMPARE(written.value("Ruler/RulerColor").toString(), QStringLiteral("#ff00ff00"));
}

void tst_ZVMeaRuler::detachObserver()
{
    Observer a;
    Observer b;
    // One detach removes every copy of &a and keeps the other entries in order.
    ZVMeaRuler::s_lstObserver = {&a, &b, &a};
    ZVMeaRuler::DetachObserver(&a);
    QCOMPARE(ZVMeaRuler::s_lstObserver, (QList<ZVObserver*>{&b}));
    ZVMeaRuler::DetachObserver(&b);
    QVERIFY(ZVMeaRuler::s_lstObserver.isEmpty());
}

ZV_TEST_MAIN(tst_ZVMeaRuler)
#include "tst_zvmearuler.moc"
