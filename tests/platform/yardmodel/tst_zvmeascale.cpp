/*
 * Tests the ZVMeaScale scale-bar item. Its bounding rect follows the scene it belongs to.
 * ScaleBarRect sizes the bar from the class-wide draw properties and ZVMeaGraphItem's applied
 * calibration, rendering paints it in the set colours, and the draw properties save to and load
 * from a settings file. These properties live in the class-wide m_tDrawProp. init therefore resets
 * them and the applied calibration and deletes the settings file before every row.
 */
#include "ZVMeaScale.h"

#include "ZVMeaGraphItem.h"
#include "zvtest.h"

#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSettings>

#include <limits>

namespace
{

// QVERIFY and QCOMPARE return only from this helper on failure; the test function records the
// failure but carries on.
void writeScaleFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Filled with grey 128 first, so pixels the scene does not paint keep that exact colour.
QImage renderScale(QGraphicsScene& scene)
{
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    scene.render(&painter);
    return image;
}

} // namespace

class tst_ZVMeaScale : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void newScaleBar();
    void barLength_data();
    void barLength();
    void drawing_data();
    void drawing();
    void settings_data();
    void settings();
    void roundTrip_data();
    void roundTrip();
    void defaults();
};

void tst_ZVMeaScale::init()
{
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
    ZVMeaScale::m_tDrawProp = ZVMeaScale::initScaleDrawProperty();
    QFile::remove(ZVMeaScale::GetSettingsPath());
}

void tst_ZVMeaScale::newScaleBar()
{
    ZVMeaScale bar;
    // A new bar is hidden, uses a factor of 1 and has an empty rect until it belongs to a scene,
    // where it covers the whole scene rect.
    QVERIFY(!bar.isVisible());
    QCOMPARE(bar.GetScaleFactor(), 1.0f);
    QVERIFY(bar.boundingRect().isEmpty());
    QGraphicsScene scene(0, 0, 640, 480);
    scene.addItem(&bar);
    QCOMPARE(bar.boundingRect(), scene.sceneRect());
    bar.SetScaleFactor(0.5f);
    QCOMPARE(bar.GetScaleFactor(), 0.5f);
    scene.removeItem(&bar);
    QVERIFY(bar.boundingRect().isEmpty());

    // A turned image turns the scene: the bar moves to the new lower right corner.
    QGraphicsScene turned(0, 0, 640, 480);
    auto* inScene = new ZVMeaScale;
    turned.addItem(inScene);
    // Changing the scene rect after the item was added must update its bounding rect as well.
    turned.setSceneRect(0, 0, 480, 640);
    QCOMPARE(inScene->boundingRect(), QRectF(0, 0, 480, 640));
}

// The bar spans the calibrated length in this view's pixels; sizes of 0 or less draw nothing.
void tst_ZVMeaScale::barLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("lengthPerPixel");
    QTest::addColumn<float>("factor");
    QTest::addColumn<qreal>("barPixels");

    // A lengthPerPixel of 0 leaves the default calibration, so the length is taken in pixels: 100
    // gives 100.
    QTest::newRow("100 px") << 100 << 3 << 0.0 << 1.0f << qreal(100);
    // 100 μm / 0.5 μm per pixel = 200 image pixels.
    QTest::newRow("100 um at 0.5 um per pixel") << 100 << 3 << 0.5 << 1.0f << qreal(200);
    // The factor divides the image pixels: 200 / 2.0 = 100 view pixels.
    QTest::newRow("same on a view at half size") << 100 << 3 << 0.5 << 2.0f << qreal(100);
    QTest::newRow("length 0") << 0 << 3 << 0.5 << 1.0f << qreal(0);
    QTest::newRow("negative length") << -50 << 3 << 0.5 << 1.0f << qreal(0);
    QTest::newRow("bar width 0") << 100 << 0 << 0.5 << 1.0f << qreal(0);
    QTest::newRow("factor 0") << 100 << 3 << 0.5 << 0.0f << qreal(0);
    QTest::newRow("negative factor") << 100 << 3 << 0.0 << -1.0f << qreal(0);
    // A bar of INT_MAX pixels is too long to draw, so the rect must be empty.
    QTest::newRow("beyond the painter's range") << std::numeric_limits<int>::max() << 3 << 0.0 << 1.0f << qreal(0);
}

void tst_ZVMeaScale::barLength()
{
    QFETCH(int, length);
    QFETCH(int, width);
    QFETCH(double, lengthPerPixel);
    QFETCH(float, factor);
    QFETCH(qreal, barPixels);

    // Only positive rows set a calibration; the others keep the reset value from init.
    if (lengthPerPixel > 0) {
        ZVMeaGraphItem::s_tCalibration.strUnit = QStringLiteral("μm");
        ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = lengthPerPixel;
    }
    ZVMeaScale::m_tDrawProp.iLength = length;
    ZVMeaScale::m_tDrawProp.iScaleWidth = width;
    const QRectF scene(0, 0, 1000, 800);
    const QRectF box = ZVMeaScale::ScaleBarRect(scene, factor);
    if (barPixels <= 0) {
        QVERIFY(box.isEmpty());
        return;
    }
    QVERIFY(box.width() >= barPixels);
    // The box holds the bar plus up to 8 px padding on each side and 1 px of rounding: for 200 px,
    // the width is between 200 and 217.
    QVERIFY(box.width() <= barPixels + 2 * 8 + 1);
    QVERIFY(scene.contains(box));
    // The box sits 16 px in from the scene's right and bottom edges.
    QCOMPARE(box.right(), scene.right() - 16);
    QCOMPARE(box.bottom(), scene.bottom() - 16);
}

void tst_ZVMeaScale::drawing_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("100 px") << 100 << true;
    QTest::newRow("length 0") << 0 << false;
}

// The bar is drawn in its colour across its centre; with length 0 the scene stays untouched.
void tst_ZVMeaScale::drawing()
{
    QFETCH(int, length);
    QFETCH(bool, drawn);

    ZVMeaScale::m_tDrawProp.iLength = length;
    ZVMeaScale::m_tDrawProp.colorScale = QColor(255, 0, 0);
    ZVMeaScale::m_tDrawProp.iScaleWidth = 4;
    ZVMeaScale::m_tDrawProp.colorBackground = QColor(0, 0, 255);
    QGraphicsScene scene(0, 0, 400, 300);
    ZVMeaScale bar;
    scene.addItem(&bar);
    bar.show();
    const QImage image = renderScale(scene);
    // The factor of 1 matches a view at the scene's own scale.
    const QRectF box = ZVMeaScale::ScaleBarRect(scene.sceneRect(), 1.0f);
    if (!drawn) {
        QVERIFY(box.isEmpty());
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                QCOMPARE(image.pixelColor(x, y), QColor(128, 128, 128));
        return;
    }
    // The bar's centre line lies at 8 px padding + half of the 8 px tick height below the top.
    const QPoint centre(qRound(box.center().x()), qRound(box.top() + 8 + 4));
    QCOMPARE(image.pixelColor(centre), QColor(255, 0, 0));
    // 5 px below the centre is past the 4 px bar but still inside the blue background.
    QCOMPARE(image.pixelColor(centre + QPoint(0, 5)), QColor(0, 0, 255));
    // 50 px above the centre is outside the box, where the grey fill remains.
    QCOMPARE(image.pixelColor(centre - QPoint(0, 50)), QColor(128, 128, 128));
}

void tst_ZVMeaScale::settings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");

    // Rows that expect d's values show that the file or key was rejected and replaced by the
    // defaults.
    const _tagZVMEA_SCALE_DRAWPROP d = ZVMeaScale::initScaleDrawProperty();
    QTest::newRow("missing") << QByteArray() << d.iLength << d.iScaleWidth << d.strName;
    QTest::newRow("not ini") << QByteArray("\x89PNG\r\n\x1a\n", 8) << d.iLength << d.iScaleWidth << d.strName;
    QTest::newRow("broken section") << QByteArray("[Scale\nLength=5\n") << d.iLength << d.iScaleWidth << d.strName;
    // Length keeps -5 while ScaleWidth 99 falls back to the default, so only the width is
    // range-checked on load.
    QTest::newRow("width out of range") << QByteArray("[Scale]\nLength=-5\nScaleWidth=99\n") << -5 << d.iScaleWidth << d.strName;
    // Unparsable or empty values fall back to the defaults.
    QTest::newRow("not numbers") << QByteArray("[Scale]\nLength=abc\nScaleWidth=\n") << d.iLength << d.iScaleWidth << d.strName;
    QTest::newRow("good") << QByteArray("[Scale]\nLength=250\nScaleWidth=5\nName=Scale 250 \xce\xbcm\n") << 250 << 5
                          << QStringLiteral("Scale 250 μm");
}

void tst_ZVMeaScale::settings()
{
    QFETCH(QByteArray, content);
    QFETCH(int, length);
    QFETCH(int, width);
    QFETCH(QString, name);

    // 7 differs from the default, so rows expecting d.iLength show that a failed load resets the
    // length rather than keeping the current value.
    ZVMeaScale::m_tDrawProp.iLength = 7;
    if (!content.isNull())
        writeScaleFile(ZVMeaScale::GetSettingsPath(), content);
    ZVMeaScale::LoadScaleDrawProperty();
    QCOMPARE(ZVMeaScale::GetScaleDrawProperty().iLength, length);
    QCOMPARE(ZVMeaScale::GetScaleDrawProperty().iScaleWidth, width);
    QCOMPARE(ZVMeaScale::GetScaleDrawProperty().strName, name);

    // Every field is set to a non-default value, so the reload below must restore each one from
    // the file.
    _tagZVMEA_SCALE_DRAWPROP saved;
    saved.colorText = QColor(1, 2, 3);
    saved.colorBackground = QColor(4, 5, 6, 7);
    saved.bNoBackground = true;
    saved.colorScale = QColor(8, 9, 10);
    saved.iScaleWidth = 6;
    saved.iBorderWidth = 4;
    saved.colorBorder = QColor(11, 12, 13);
    saved.strName = QStringLiteral("Bar μm");
    saved.fontText = QFont(QStringLiteral("Serif"), 14, QFont::Bold);
    saved.iLength = 500;
    ZVMeaScale::m_tDrawProp = saved;
    const int before = ZVMeaScale::s_iSaveCount;
    ZVMeaScale::SaveScaleDrawProperty();
    QCOMPARE(ZVMeaScale::s_iSaveCount, before + 1);
    // Reset before loading, so every field compared below must come from the file.
    ZVMeaScale::m_tDrawProp = ZVMeaScale::initScaleDrawProperty();
    ZVMeaScale::LoadScaleDrawProperty();
    const _tagZVMEA_SCALE_DRAWPROP loaded = ZVMeaScale::GetScaleDrawProperty();
    QCOMPARE(loaded.colorText, saved.colorText);
    QCOMPARE(loaded.colorBackground, saved.colorBackground);
    QCOMPARE(loaded.bNoBackground, saved.bNoBackground);
    QCOMPARE(loaded.colorScale, saved.colorScale);
    QCOMPARE(loaded.iScaleWidth, saved.iScaleWidth);
    QCOMPARE(loaded.iBorderWidth, saved.iBorderWidth);
    QCOMPARE(loaded.colorBorder, saved.colorBorder);
    QCOMPARE(loaded.strName, saved.strName);
    QCOMPARE(loaded.fontText, saved.fontText);
    QCOMPARE(loaded.iLength, saved.iLength);
}

// Every length and name the panel stores comes back after a restart.
void tst_ZVMeaScale::roundTrip_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("name");
    // Covers negative and zero lengths, the int extremes and very long names, none of which are
    // clamped on a save and reload.
    QTest::newRow("negative length") << -5 << QStringLiteral("Scale");
    QTest::newRow("length 0") << 0 << QString();
    QTest::newRow("length 100000001") << 100000001 << QStringLiteral("Long");
    QTest::newRow("largest length") << std::numeric_limits<int>::max() << QStringLiteral("Max");
    QTest::newRow("smallest length") << std::numeric_limits<int>::min() << QStringLiteral("Min");
    QTest::newRow("name of 300 characters") << 100 << QString(300, QChar(0x03BC));
    QTest::newRow("name of 100000 characters") << 100 << QString(100000, QLatin1Char('n'));
}

void tst_ZVMeaScale::roundTrip()
{
    QFETCH(int, length);
    QFETCH(QString, name);
    ZVMeaScale::m_tDrawProp.iLength = length;
    ZVMeaScale::m_tDrawProp.strName = name;
    ZVMeaScale::SaveScaleDrawProperty();
    ZVMeaScale::m_tDrawProp = ZVMeaScale::initScaleDrawProperty();
    ZVMeaScale::LoadScaleDrawProperty();
    QCOMPARE(ZVMeaScale::m_tDrawProp.iLength, length);
    QCOMPARE(ZVMeaScale::m_tDrawProp.strName, name);
}

void tst_ZVMeaScale::defaults()
{
    ZVMeaScale::m_tDrawProp.iLength = 3;
    ZVMeaScale::m_tDrawProp.strName = QStringLiteral("x");
    const int before = ZVMeaScale::s_iSaveCount;
    // Resets the properties to initScaleDrawProperty's values, with an empty name, and saves them
    // once to the settings file.
    ZVMeaScale::SetDefaultScaleDrawProperty();
    QCOMPARE(ZVMeaScale::s_iSaveCount, before + 1);
    QCOMPARE(ZVMeaScale::m_tDrawProp.iLength, ZVMeaScale::initScaleDrawProperty().iLength);
    QCOMPARE(ZVMeaScale::m_tDrawProp.strName, QString());
    QSettings written(ZVMeaScale::GetSettingsPath(), QSettings::IniFormat);
    QCOMPARE(written.value("Scale/Length").toInt(), ZVMeaScale::initScaleDrawProperty().iLength);
}

ZV_TEST_MAIN(tst_ZVMeaScale)
#include "tst_zvmeascale.moc"
