/*
 * Checks the folder browser's thumbnail grid at the DPI the run sets through QT_FONT_DPI: tile and
 * picture sizes per size type, how many columns fit the viewport, and screenshots of the whole
 * panel. Each data function keeps only the rows whose DPI equals the measured one, so one run
 * covers one DPI. The render tests save their grabs to the temp folder and sample pixels from them
 * for the selected, hovered, transparent and waiting cases. renderWaitingTiles swaps the folder
 * loader's picture maker for holdOne to keep one decode pending, and puts it back on exit.
 */
#include "ZVFileThumbnail.h"
#include "ZVGlobalClass.h"
#include "ZVImageControl.h"
#include "ZVLoadFolder.h"
#include "ZVScrollAreaWidgetContents.h"
#include "ZVThumbnail.h"
#include "ZVThumbnailScrollArea.h"
#include "dirbrowsefixtures.h"
#include "zvreadprobe.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScopedPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using namespace DirBrowseFixtures;

namespace
{
// A picture maker that holds the decode of the file named @c heldName in the read probe.
QString heldName;

QImage holdOne(const QString& path)
{
    // Only the held file passes through the probe before its picture is made; every other file
    // goes straight to the normal maker, whose result is returned unchanged.
    if (QFileInfo(path).fileName() == heldName)
        ZVReadProbe::Read(path, cv::IMREAD_REDUCED_GRAYSCALE_8, nullptr);
    return ZVLoadFolder::MakeImagePicture(path);
}
} // namespace

// Runs at the DPI that QT_FONT_DPI sets; the rows of that DPI are checked.
class tst_ZVFileThumbnailDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void sizeTypes_data();
    void sizeTypes();
    void gridRule_data();
    void gridRule();
    void renderBrowser_data();
    void renderBrowser();
    void renderTransparentPicture();
    void renderWaitingTiles();

private:
    QString sampleFolder();
    QString hostStyleSheet();

    int m_dpi = 0;
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_ZVFileThumbnailDpi::initTestCase()
{
    // The logical DPI is rounded to match the whole-number DPI rows of the data tables.
    // qEnvironmentVariableIntValue gives 0 when QT_FONT_DPI is unset, so the run fails here unless
    // it sets the variable to the screen's DPI.
    m_dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    QCOMPARE(m_dpi, qEnvironmentVariableIntValue("QT_FONT_DPI"));
}

void tst_ZVFileThumbnailDpi::init()
{
    // Each test gets a fresh temporary folder, removed when the pointer is reset again or the test
    // object goes.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // thumbnailWidth is static and SetThumbnailSizeType changes it, so each test starts from 80
    // rather than from what the previous test left.
    ZVThumbnail::thumbnailWidth = 80;
    // These key flags are static too; renderBrowser raises Ctrl around its clicks, and clearing
    // both here keeps that from reaching later tests.
    ZVGlobalClass::s_bCtrlKeyPressed = false;
    ZVGlobalClass::s_bShiftKeyPressed = false;
}

// Folders, images of several shapes, a long name, a video, a DICOM file and an unreadable file.
QString tst_ZVFileThumbnailDpi::sampleFolder()
{
    // Ten entries in all: two folders, five images, the video, the DICOM file and the damaged
    // JPEG, which is why the tests wait for exactly 10 tiles.
    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("sample")));
    makeFolder(folder + QStringLiteral("/Calibration"));
    makeFolder(folder + QStringLiteral("/Session 2024-05-14"));
    const struct
    {
        const char* name;
        int width;
        int height;
        cv::Scalar colour;
    } images[] = {
        {"cells_DAPI_001.png", 640, 480, cv::Scalar(180, 60, 30)},
        {"cells_FITC_001.png", 640, 480, cv::Scalar(40, 170, 60)},
        {"field of view 12, stitched overview.jpg", 1600, 500, cv::Scalar(90, 90, 200)},
        {"portrait.tif", 300, 600, cv::Scalar(30, 140, 220)},
        {"wafer.bmp", 400, 400, cv::Scalar(160, 160, 160)},
    };
    for (const auto& image : images) {
        cv::Mat m(image.height, image.width, CV_8UC3, image.colour);
        // Twelve filled circles of radius width/12 in greys from 255 down to 123; the modulo keeps
        // every centre inside the image, e.g. circle 7 of a 640x480 image sits at (679 % 640, 371
        // % 480) = (39, 371).
        for (int i = 0; i < 12; ++i)
            cv::circle(m, cv::Point((i * 97) % image.width, (i * 53) % image.height), image.width / 12, cv::Scalar::all(255 - i * 12), cv::FILLED);
        // OpenCV picks the format from the name's extension; encodeName gives the path in the file
        // system's encoding so names with spaces and commas are written as given.
        cv::imwrite(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(image.name)).toStdString(), m);
    }
    writeVideo(folder + QStringLiteral("/time lapse.avi"), 160, 120);
    writeDicom(folder + QStringLiteral("/scan.dcm"), ZVTest::texture(120, 160, CV_8UC1, 4u));
    // A hundred 'x' bytes carry no image header, so this file cannot be decoded.
    writeBytes(folder + QStringLiteral("/damaged.jpg"), QByteArray(100, 'x'));
    return folder;
}

// The look a host gives the browser through its style sheet, with icons drawn here.
QString tst_ZVFileThumbnailDpi::hostStyleSheet()
{
    auto icon = [this](const QString& name, const std::function<void(QPainter&)>& draw) {
        // Each icon is drawn by the given function and written as a PNG in the test's temporary
        // folder; the string returned goes into the sheet's url().
        return ZVTest::writeIcon(m_dir->filePath(name + QStringLiteral(".png")), draw);
    };
    const QString folder = icon(QStringLiteral("folder"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 180, 70));
        p.drawRoundedRect(QRectF(4, 12, 26, 12), 3, 3);
        p.setBrush(QColor(245, 200, 90));
        p.drawRoundedRect(QRectF(4, 18, 56, 38), 4, 4);
    });
    const QString play = icon(QStringLiteral("play"), ZVTest::drawPlayIcon);
    const QString star = icon(QStringLiteral("star"), [](QPainter& p) {
        QPainterPath path;
        // The star's ten points alternate between radius 28 and 12 around (32, 34), starting
        // straight up and stepping 36 degrees; y is subtracted because screen y grows downward.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 12 : 28;
            const double a = M_PI / 2 + i * M_PI / 5;
            const QPointF pt(32 + r * std::cos(a), 34 - r * std::sin(a));
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 110, 170));
        p.drawPath(path);
    });
    const QString up = icon(QStringLiteral("up"), [](QPainter& p) {
        p.setPen(QPen(QColor(60, 110, 170), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(32, 54), QPointF(32, 14));
        p.drawLine(QPointF(14, 32), QPointF(32, 14));
        p.drawLine(QPointF(50, 32), QPointF(32, 14));
    });
    // The arguments fill %1 to %4 in order, so the favourites button gets the star, the up button
    // the arrow, the folder button the folder and the video button the play icon. The object names
    // must match the browser's child widgets for these rules to apply.
    return QStringLiteral(
               "ZVFileThumbnail { background: #f3f5f8; }"
               "QLineEdit#lineEdit { border: 1px solid #c5cdd8; border-radius: 3px; padding: 3px 6px; background: white; }"
               "QPushButton#pushButtonFavorites, QPushButton#pushButtonDirCdUp { border: 1px solid #c5cdd8; border-radius: 3px;"
               " background: white; min-width: 24px; min-height: 24px; icon-size: 16px 16px; }"
               "QPushButton#pushButtonFavorites { qproperty-icon: url(%1); }"
               "QPushButton#pushButtonDirCdUp { qproperty-icon: url(%2); }"
               "QPushButton#pushButtonFolder { border: none; background: transparent; qproperty-icon: url(%3); }"
               "QPushButton#pushButtonVideo { border: none; background: transparent; qproperty-icon: url(%4); }"
               "QPushButton#pushButtonMerge { border: 1px solid #2f6fb0; border-radius: 3px; background: #3b82c4; color: white;"
               " padding: 4px 24px; }"
               "ZVThumbnailScrollArea { border: 1px solid #d5dbe3; background: white; }"
               "#ThumbnailScrollAreaWidgetContents { background: white; }"
               "QFrame#ZVMaskFrame { border: 1px solid rgb(0, 120, 215); background: rgba(0, 120, 215, 40); }")
        .arg(star, up, folder, play);
}

void tst_ZVFileThumbnailDpi::sizeTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pictureHeight");
    QTest::addColumn<QString>("folderIcon");
    QTest::addColumn<QString>("videoIcon");

    struct Row
    {
        int dpi;
        int type;
        int width;
        int pictureHeight;
        const char* folder;
        const char* video;
    };
    // The 144 DPI rows are the 96 DPI ones times 1.5, rounded: video icon 75 × 1.5 = 112.5 gives
    // 113. The picture height is three quarters of the width, rounded down: 150 gives 112, 225
    // gives 168.
    const Row rows[] = {
        {96, 0, 80, 60, "48", "40"},   {96, 1, 120, 90, "72", "60"},    {96, 2, 150, 112, "90", "75"},
        {144, 0, 120, 90, "72", "60"}, {144, 1, 180, 135, "108", "90"}, {144, 2, 225, 168, "135", "113"},
    };
    for (const Row& r : rows) {
        // At a DPI with no rows here the test has nothing to run.
        if (r.dpi == m_dpi)
            QTest::addRow("type %d at %d DPI", r.type, r.dpi) << r.type << r.width << r.pictureHeight << QString::fromLatin1(r.folder)
                                                            << QString::fromLatin1(r.video);
    }
}

void tst_ZVFileThumbnailDpi::sizeTypes()
{
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, pictureHeight);
    QFETCH(QString, folderIcon);
    QFETCH(QString, videoIcon);

    ZVThumbnailScrollArea area;
    area.resize(900, 600);
    QVERIFY(ZVTest::showAndWait(&area));
    area.LoadFolder(sampleFolder());
    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetThumbnailList().size(), 10);
    // The size type changes after loading, so this checks tiles that are resized, not ones made at
    // the new size.
    area.SetThumbnailSizeType(type);
    QCOMPARE(ZVThumbnail::thumbnailWidth, width);
    // The two rules are joined by CRLF and the comparison below is exact, so the string must match
    // character for character.
    const QString sheet = QStringLiteral("QPushButton#pushButtonFolder{ icon-size: %1px %1px; }\r\nQPushButton#pushButtonVideo{ icon-size: %2px %2px; }")
                              .arg(folderIcon, videoIcon);
    for (ZVThumbnail* t : area.GetThumbnailList()) {
        QCOMPARE(t->GetPictureWidget()->maximumHeight(), pictureHeight);
        QCOMPARE(t->GetPictureWidget()->styleSheet(), sheet);
        // For type 0 at 96 DPI this is 9 + 60 + 6 = 75.
        QCOMPARE(t->GetHeightExceptText(), 9 + pictureHeight + 6);
        // The viewport width is shared evenly among the grid's columns, less 5 per tile.
        QCOMPARE(t->maximumWidth(), area.viewport()->width() / area.GetColumnCount() - 5);
        // The names grow again to fit the new width.
        QTRY_VERIFY(t->GetTextHeight() > 5);
    }
}

void tst_ZVFileThumbnailDpi::gridRule_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("tileSide");

    struct Row
    {
        int dpi;
        int width;
        int type;
        int tileSide; // the DPI-scaled width of the size type
    };
    const Row rows[] = {
        {96, 500, 0, 80}, {96, 500, 1, 120}, {96, 84, 0, 80},
        {144, 500, 0, 120}, {144, 500, 1, 180}, {144, 500, 2, 225}, {144, 124, 0, 120},
    };
    for (const Row& r : rows) {
        if (r.dpi == m_dpi)
            QTest::addRow("%d wide, type %d at %d DPI", r.width, r.type, r.dpi) << r.width << r.type << r.tileSide;
    }
}

void tst_ZVFileThumbnailDpi::gridRule()
{
    QFETCH(int, width);
    QFETCH(int, type);
    QFETCH(int, tileSide);

    ZVThumbnailScrollArea area;
    area.resize(width, 400);
    QVERIFY(ZVTest::showAndWait(&area));
    // Here the size type is set before loading, so the tiles are made at that width from the
    // start.
    area.SetThumbnailSizeType(type);
    QCOMPARE(ZVThumbnail::thumbnailWidth, tileSide);
    area.LoadFolder(sampleFolder());
    QTRY_COMPARE(area.GetThumbnailList().size(), 10);
    // Columns and tile widths follow the viewport, beside the scroll bar when it shows: every
    // tile lies whole within it.
    const int viewport = area.viewport()->width();
    // Each column needs the tile width plus 5, and qMax keeps at least one: in the 84-wide row at
    // 96 DPI any viewport of 84 or less gives 84 / 85 = 0, so one column of width viewport - 5.
    const int columns = qMax(1, viewport / (tileSide + 5));
    QTRY_COMPARE(area.GetColumnCount(), columns);
    for (ZVThumbnail* t : area.GetThumbnailList()) {
        // qMax(0, …) covers a viewport narrower than the 5 held back.
        QCOMPARE(t->maximumWidth(), qMax(0, viewport / columns - 5));
        // The tile's right edge in viewport coordinates must not pass the viewport's width; QTRY
        // waits for the layout to settle.
        QTRY_VERIFY(t->mapTo(area.viewport(), QPoint(t->width(), 0)).x() <= viewport);
    }
}

void tst_ZVFileThumbnailDpi::renderBrowser_data()
{
    QTest::addColumn<bool>("styled");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("band");
    QTest::newRow("bare, Small") << false << 0 << false;
    QTest::newRow("host style, Small") << true << 0 << false;
    QTest::newRow("host style, Medium") << true << 1 << false;
    QTest::newRow("host style, Large, rubber band") << true << 2 << true;
}

void tst_ZVFileThumbnailDpi::renderBrowser()
{
    QFETCH(bool, styled);
    QFETCH(int, type);
    QFETCH(bool, band);

    ZVFileThumbnail panel;
    if (styled)
        panel.setStyleSheet(hostStyleSheet());
    panel.resize(ZVGlobalClass::GetDpiTransfer(560), ZVGlobalClass::GetDpiTransfer(420));
    panel.slotSetMergeButtonVisible(true);
    QVERIFY(ZVTest::showAndWait(&panel));
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    ZV_FIND_CHILD(combo, QComboBox, &panel, "comboBox");
    // The combo's index is the size type, so index 0 to 2 matches types 0 to 2 of the other tests.
    combo->setCurrentIndex(type);
    panel.slotOpenFileDirectory(sampleFolder());
    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetThumbnailList().size(), 10);
    // The tiles come at once, their pictures after them.
    QTRY_COMPARE(area.GetWaitingTileCount(), 0);
    // Lets pending layout and paint events run so the grab below shows the finished pictures.
    QCoreApplication::processEvents();

    // The clicks carry no modifier; the static Ctrl flag is what the test raises so that tile 4
    // joins tile 3 in the selection.
    ZVGlobalClass::s_bCtrlKeyPressed = true;
    for (int i : {3, 4})
        QTest::mouseClick(area.GetThumbnailList().at(i), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    ZVGlobalClass::s_bCtrlKeyPressed = false;
    // Hover is set straight on tile 6's style, with no mouse moved over it.
    area.GetThumbnailList().at(6)->setThumbnailStyleSheet(ZVThumbnail::StyleHover);
    if (band) {
        ZVScrollAreaWidgetContents* contents = area.GetContentWidget();
        // The drag starts 4 pixels inside the contents' bottom-right corner and moves to a third
        // of its x and a quarter of its y, e.g. from (596, 496) to (198, 124) on 600x500 contents,
        // a band running up and left across the tiles.
        const QPoint from(contents->width() - 4, contents->height() - 4);
        QTest::mousePress(contents, Qt::LeftButton, Qt::NoModifier, from);
        // The move carries the left button in its buttons state, as a drag does, which is what
        // shows the mask frame checked next.
        QMouseEvent move(QEvent::MouseMove, QPointF(from.x() / 3, from.y() / 4), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(contents, &move);
        QVERIFY(contents->GetMaskFrame()->isVisible());
        QVERIFY(!area.GetSelectedThumbnailList().isEmpty());
    }
    QCoreApplication::processEvents();

    // The grab is at the screen's device pixel ratio, so widget coordinates are scaled by that
    // ratio when sampling.
    const QImage shot = panel.grab().toImage();
    // Names such as dirbrowse-144dpi-styled-2-band.png keep each run's picture apart in the temp
    // folder.
    const QString file = QDir::tempPath()
        + QStringLiteral("/dirbrowse-%1dpi-%2-%3%4.png").arg(m_dpi).arg(styled ? "styled" : "bare").arg(type).arg(band ? "-band" : "");
    QVERIFY(shot.save(file));
    qInfo("rendered %s", qPrintable(file));

    if (band)
        return;
    // The margin of a selected tile shows the selected colour, that of the hovered tile the
    // hover colour.
    auto colourAt = [&](int index) {
        ZVThumbnail* t = area.GetThumbnailList().at(index);
        // The tile point is mapped to panel coordinates and then to grab pixels, e.g. panel point
        // (100, 50) at ratio 2 is read at (200, 100).
        return shot.pixelColor(t->mapTo(&panel, QPoint(4, 4)) * shot.devicePixelRatio());
    };
    QCOMPARE(colourAt(3), QColor(209, 233, 255));
    QCOMPARE(colourAt(4), QColor(209, 233, 255));
    QCOMPARE(colourAt(6), QColor(229, 243, 251));
}

// A picture with a transparent ground shows the tile's white picture ground there, not the
// colour stored under the transparent pixels (black here).
void tst_ZVFileThumbnailDpi::renderTransparentPicture()
{
    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("clear")));
    // Four channels in OpenCV's BGRA order, all zero, so the whole ground starts black and fully
    // transparent.
    cv::Mat logo(300, 400, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    // An opaque disc of radius 110 with a transparent disc of radius 50 put back makes a ring.
    // Scalar(170, 90, 30) is blue 170, green 90, red 30, hence QColor(30, 90, 170) below.
    cv::circle(logo, cv::Point(200, 150), 110, cv::Scalar(170, 90, 30, 255), cv::FILLED);
    cv::circle(logo, cv::Point(200, 150), 50, cv::Scalar(0, 0, 0, 0), cv::FILLED);
    QVERIFY(cv::imwrite(QFile::encodeName(folder + QStringLiteral("/logo.png")).toStdString(), logo));

    ZVFileThumbnail panel;
    panel.setStyleSheet(hostStyleSheet());
    panel.resize(ZVGlobalClass::GetDpiTransfer(300), ZVGlobalClass::GetDpiTransfer(260));
    QVERIFY(ZVTest::showAndWait(&panel));
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    area.SetThumbnailSizeType(2);
    panel.slotOpenFileDirectory(folder);
    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetThumbnailList().size(), 1);
    QTRY_COMPARE(area.GetWaitingTileCount(), 0);
    QCoreApplication::processEvents();

    const QImage shot = panel.grab().toImage();
    const QString file = QDir::tempPath() + QStringLiteral("/dirbrowse-%1dpi-transparent.png").arg(m_dpi);
    QVERIFY(shot.save(file));
    qInfo("rendered %s", qPrintable(file));

    // The corner and the hole of the ring are clear; the ring itself is blue.
    QWidget* picture = area.GetThumbnailList().first()->GetPictureWidget();
    auto colourAt = [&](double fx, double fy) {
        // Points are fractions of the picture widget; scaled to the image's 300 rows, 0.08 is row
        // 24, above the ring's top at 40, and 0.25 is row 75, between 40 and the hole's edge at
        // 100.
        const QPoint at(int(picture->width() * fx), int(picture->height() * fy));
        return shot.pixelColor(picture->mapTo(&panel, at) * shot.devicePixelRatio());
    };
    QCOMPARE(colourAt(0.5, 0.5), QColor(Qt::white));
    QCOMPARE(colourAt(0.5, 0.08), QColor(Qt::white));
    QCOMPARE(colourAt(0.5, 0.25), QColor(30, 90, 170));
}

// Tiles whose pictures are still being made show an empty frame on the picture's white ground,
// beside tiles that have their pictures.
void tst_ZVFileThumbnailDpi::renderWaitingTiles()
{
    // Only this file's read goes through the probe's hold.
    heldName = QStringLiteral("field of view 12, stitched overview.jpg");
    ZVReadProbe::Reset(0);
    ZVReadProbe::Hold(true);
    ZVLoadFolder::s_pfnMakeImagePicture = &holdOne;
    struct Release
    {
        // The destructor resets the probe and puts the normal maker back on every way out of the
        // test, including a failed QVERIFY or QTRY that returns early.
        ~Release()
        {
            ZVReadProbe::Reset(0);
            ZVLoadFolder::s_pfnMakeImagePicture = &ZVLoadFolder::MakeImagePicture;
        }
    };

    ZVFileThumbnail panel;
    // Declared after panel, so it is destroyed first: the probe is reset and the maker put back
    // while the panel still exists.
    const Release release;
    panel.setStyleSheet(hostStyleSheet());
    panel.resize(ZVGlobalClass::GetDpiTransfer(560), ZVGlobalClass::GetDpiTransfer(420));
    QVERIFY(ZVTest::showAndWait(&panel));
    ZVThumbnailScrollArea& area = *panel.GetThumbnailScrollArea();
    area.SetThumbnailSizeType(1);
    panel.slotOpenFileDirectory(sampleFolder());
    QTRY_COMPARE(area.GetThumbnailList().size(), 10);
    // The held file's read has begun in the probe before the waiting count is checked.
    QTRY_VERIFY(ZVReadProbe::Begun().size() == 1);
    QTRY_COMPARE(area.GetWaitingTileCount(), 5);
    QCoreApplication::processEvents();

    const QImage shot = panel.grab().toImage();
    const QString file = QDir::tempPath() + QStringLiteral("/dirbrowse-%1dpi-waiting.png").arg(m_dpi);
    QVERIFY(shot.save(file));
    qInfo("rendered %s", qPrintable(file));

    // A waiting tile in sight: its frame at the picture's edge, white inside.
    int seen = 0;
    for (ZVThumbnail* tile : area.GetThumbnailList()) {
        QWidget* picture = tile->GetPictureWidget();
        // Only waiting tiles whose whole picture lies inside the viewport are sampled;
        // contains(QRect) is true only when the entire rectangle fits.
        if (!tile->IsPictureWaiting() || !area.viewport()->rect().contains(QRect(picture->mapTo(area.viewport(), QPoint(0, 0)), picture->size())))
            continue;
        ++seen;
        auto colourAt = [&](int x, int y) { return shot.pixel(picture->mapTo(&panel, QPoint(x, y)) * shot.devicePixelRatio()); };
        // The frame colour is read from the picture widget's palette, so the check follows
        // whatever palette is in use.
        const QRgb frame = picture->palette().color(QPalette::Mid).rgb();
        // The left edge at mid-height and the bottom-right pixel lie on the frame; the centre and
        // (3, 3) must be the white ground.
        QCOMPARE(colourAt(0, picture->height() / 2), frame);
        QCOMPARE(colourAt(picture->width() - 1, picture->height() - 1), frame);
        QCOMPARE(colourAt(picture->width() / 2, picture->height() / 2), qRgb(255, 255, 255));
        QCOMPARE(colourAt(3, 3), qRgb(255, 255, 255));
    }
    // At least three waiting tiles must have been in full view for the check to count.
    QVERIFY(seen >= 3);
    // Letting the held read go lets the load finish, so no decode is left pending when the test
    // ends.
    ZVReadProbe::Hold(false);
    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetWaitingTileCount(), 0);
}

ZV_TEST_MAIN(tst_ZVFileThumbnailDpi)
#include "tst_zvfilethumbnail_dpi.moc"
