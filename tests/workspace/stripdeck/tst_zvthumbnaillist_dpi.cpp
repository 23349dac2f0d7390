/*
 * Checks the thumbnail strip and the rename dialog at whatever DPI QT_FONT_DPI sets, which
 * initTestCase confirms before any value scaled from m_dpi is trusted. Before each test, init
 * makes a fresh temporary directory. picture() draws test images into it with OpenCV, and
 * hostStyleSheet() paints icon files there and builds a style sheet that points to them.
 * resizeHeuristic drives the strip through resizes and compares tile widths. renderStrip and
 * renderRenameDialog save screenshots under the system temp path and probe their pixels and
 * geometry.
 */
#include "ZVGlobalClass.h"
#include "ZVImageRenameDlg.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "dirbrowsefixtures.h"
#include "stripfakes.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopedPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>

using namespace DirBrowseFixtures;

// Runs at the DPI that QT_FONT_DPI sets.
class tst_ZVThumbnailListDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resizeHeuristic();
    void renderStrip_data();
    void renderStrip();
    void renderRenameDialog();

private:
    QString picture(const QString& name, int width, int height, const cv::Scalar& colour);
    QString hostStyleSheet();

    // Set once in initTestCase and used both in expected sizes and in screenshot file names.
    int m_dpi = 0;
    // Replaced by init before every test, so each test writes its pictures and icons into an empty
    // directory.
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_ZVThumbnailListDpi::initTestCase()
{
    // If QT_FONT_DPI is unset, qEnvironmentVariableIntValue gives 0, so the comparison fails
    // rather than testing at the default DPI.
    m_dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    QCOMPARE(m_dpi, qEnvironmentVariableIntValue("QT_FONT_DPI"));
}

void tst_ZVThumbnailListDpi::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // A static flag shared by every frame; it is set back both before and after each test so one
    // test's button state does not carry over.
    ZVThumbnailFrame::s_selectButtonHide = true;
}

void tst_ZVThumbnailListDpi::cleanup()
{
    ZVThumbnailFrame::s_selectButtonHide = true;
}

// A picture with a gradient, a disc and a light corner, so that scaling and placement show.
QString tst_ZVThumbnailListDpi::picture(const QString& name, int width, int height, const cv::Scalar& colour)
{
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        // t runs from 0 on the top row to 1 on the bottom one, so rows go from 55% to full colour;
        // the max keeps a one-row image from dividing by zero.
        const double t = double(y) / std::max(1, height - 1);
        image.row(y).setTo(colour * (0.55 + 0.45 * t));
    }
    // For a 400×300 picture the disc is centred at (266, 150) with radius 75.
    cv::circle(image, cv::Point(width * 2 / 3, height / 2), std::min(width, height) / 4, cv::Scalar(240, 240, 240), cv::FILLED,
               cv::LINE_AA);
    // The top-left fifth is filled with (30, 30, 30), which renderStrip reads back at a tile's
    // pixel (1, 1); the max keeps tiny images at one pixel or more.
    cv::rectangle(image, cv::Rect(0, 0, std::max(1, width / 5), std::max(1, height / 5)), cv::Scalar(30, 30, 30), cv::FILLED);
    const QString path = m_dir->filePath(name);
    // An empty string signals that the write failed.
    return cv::imwrite(QFile::encodeName(path).toStdString(), image) ? path : QString();
}

QString tst_ZVThumbnailListDpi::hostStyleSheet()
{
    // Each icon is written as a PNG in the test directory, and the string writeIcon returns
    // becomes a url in the sheet.
    auto icon = [this](const QString& name, const std::function<void(QPainter&)>& draw) {
        return ZVTest::writeIcon(m_dir->filePath(name + QStringLiteral(".png")), draw);
    };
    const QString play = icon(QStringLiteral("play"), ZVTest::drawPlayIcon);
    const QString stack = icon(QStringLiteral("stack"), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 3));
        // Drawn from i = 2 down to 0, so the darkest card, at (8, 22), ends up on top of the
        // others.
        for (int i = 2; i >= 0; --i) {
            p.setBrush(QColor(40 + 40 * i, 90 + 30 * i, 160));
            p.drawRect(QRectF(8 + 8 * i, 22 - 8 * i, 38, 30));
        }
    });
    const QString tick = icon(QStringLiteral("tick"), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(14, 34);
        path.lineTo(27, 47);
        path.lineTo(50, 18);
        p.drawPath(path);
    });
    // %1 is the tick shown on a checked select button, %2 the play icon and %3 the stack icon;
    // renderStrip probes the checked button's rgb(0, 120, 215) background.
    return QStringLiteral(
               "ZVThumbnailList{background: rgb(236, 238, 241); border: none;}"
               "#ThumbnailScrollAreaWidgetContents{background: rgb(236, 238, 241);}"
               "#pushButtonSelectThumbnail{background: rgba(255, 255, 255, 200); border: 1px solid rgb(90, 90, 90);"
               " border-radius: 3px;}"
               "#pushButtonSelectThumbnailChecked{background: rgb(0, 120, 215); border: 1px solid rgb(0, 84, 153);"
               " border-radius: 3px; image: url(%1);}"
               "#pushButtonVideo{background: transparent; border: none; image: url(%2);}"
               "#pushButtonContinueCapture{background: transparent; border: none; color: white; font-weight: bold;"
               " text-align: right; image: url(%3);}")
        .arg(tick, play, stack);
}

void tst_ZVThumbnailListDpi::resizeHeuristic()
{
    QWidget host;
    QStringList log;
    FakeStack stack(&log);
    // The host owns the strip and deletes it.
    auto* strip = new ZVThumbnailList(&host);
    strip->ConnectWithImgStackedWidget(&stack);
    strip->setGeometry(0, 0, 128, 400);
    host.resize(600, 800);
    QVERIFY(ZVTest::showAndWait(&host));
    strip->AddThumbnail(picture(QStringLiteral("a.png"), 400, 300, cv::Scalar(200, 120, 40)), 0);
    strip->AddThumbnail(picture(QStringLiteral("b.png"), 300, 600, cv::Scalar(60, 160, 60)), 0);
    strip->AddThumbnail(picture(QStringLiteral("c.png"), 800, 200, cv::Scalar(60, 60, 190)), 5);
    // Image thumbnails come first, then the rest, so tiles.at(2) is the tile added with 5.
    const QList<ZVThumbnailFrame*> tiles = strip->GetImageThumbnails() + strip->GetOtherThumbnails();
    auto widths = [&]() {
        QList<int> list;
        for (ZVThumbnailFrame* t : tiles)
            list.append(t->width());
        return list;
    };
    // The expected tile height keeps the pixmap's aspect ratio: b.png, 300×600, scaled to width
    // 130 gives 260.
    auto heightOf = [](const ZVThumbnailFrame* t, int width) {
        return t->GetSrcPixmap().scaledToWidth(width, Qt::FastTransformation).height();
    };

    // The strip hears its viewport's resizes: the tiles take the viewport's width less their
    // frames' margins. The first event of a height starts the count; the next three follow.
    const int designed = ZVGlobalClass::GetDpiTransfer(86);
    // At 96 DPI this is 86; at 144 DPI it is 129.
    QCOMPARE(designed, 86 * m_dpi / 96);
    // frameWidth is counted once for each side.
    const int frame = 2 * strip->frameWidth();
    const int widthsSeen[] = {150, 160, 170, 180};
    for (int w : widthsSeen) {
        strip->resize(w, 700);
        // With no vertical scroll bar showing, the viewport gets the whole inner width.
        QVERIFY(!strip->verticalScrollBar()->isVisible());
        QCOMPARE(strip->viewport()->width(), w - frame);
        // With a frame width of 1, a width of 150 gives a viewport of 148 and tiles of 128.
        const int expected = w - frame - 20;
        QCOMPARE(strip->GetThumbnailWidth(), expected);
        QCOMPARE(widths(), QList<int>({expected, expected, expected}));
        QCOMPARE(tiles.at(1)->height(), heightOf(tiles.at(1), expected));
        // The minimum width follows too, so layouts cannot squeeze the tile below it.
        QCOMPARE(tiles.first()->minimumWidth(), expected);
    }
    // The fifth event in a row at the same height sets the designed width instead, and so does
    // every further one.
    for (int w : {190, 200}) {
        // These are the fifth and sixth resizes at height 700.
        strip->resize(w, 700);
        QCOMPARE(strip->GetThumbnailWidth(), designed);
        QCOMPARE(widths(), QList<int>({designed, designed, designed}));
        QCOMPARE(tiles.at(2)->height(), heightOf(tiles.at(2), designed));
    }

    // A new height starts again.
    strip->resize(210, 720);
    // The first event at height 720 goes back to the viewport-derived width.
    QCOMPARE(strip->GetThumbnailWidth(), 210 - frame - 20);
    QCOMPARE(widths(), QList<int>({210 - frame - 20, 210 - frame - 20, 210 - frame - 20}));
}

void tst_ZVThumbnailListDpi::renderStrip_data()
{
    // Each row runs renderStrip once, without and with the host style sheet.
    QTest::addColumn<bool>("styled");
    QTest::newRow("bare") << false;
    QTest::newRow("host style") << true;
}

void tst_ZVThumbnailListDpi::renderStrip()
{
    QFETCH(bool, styled);

    QStringList log;
    FakeStack stack(&log);
    ZVThumbnailList strip;
    if (styled)
        strip.setStyleSheet(hostStyleSheet());
    strip.ConnectWithImgStackedWidget(&stack);
    // Scaled sizes keep the strip's proportions the same at every DPI.
    strip.resize(ZVGlobalClass::GetDpiTransfer(128), ZVGlobalClass::GetDpiTransfer(760));
    QVERIFY(ZVTest::showAndWait(&strip));
    strip.AddThumbnail(picture(QStringLiteral("cells_DAPI.png"), 640, 480, cv::Scalar(200, 90, 40)), 0);
    strip.AddThumbnail(picture(QStringLiteral("overview.jpg"), 1600, 500, cv::Scalar(70, 150, 60)), 0);
    strip.AddThumbnail(picture(QStringLiteral("portrait.tif"), 300, 520, cv::Scalar(40, 120, 210)), 0);
    // The folder must exist before cap_0001.png can be written into it; its path is checked only
    // after the thumbnails are added.
    const QString capture = makeFolder(m_dir->filePath(QStringLiteral("capture")));
    strip.AddThumbnail(picture(QStringLiteral("capture/cap_0001.png"), 640, 480, cv::Scalar(150, 150, 150)), 12);
    const QString clip = writeVideo(m_dir->filePath(QStringLiteral("clip.avi")), 320, 240, cv::Scalar(120, 60, 150));
    // If writeVideo returns an empty path, the strip is rendered without a video tile.
    if (!clip.isEmpty())
        strip.AddThumbnail(clip, 0);
    QVERIFY(!capture.isEmpty());
    // The fake stack emits the signal the strip listens to, so the select buttons show in the
    // shot.
    emit stack.sglSetSelectButtonHiddenFlag(false);

    // The first two are opened, the first checked; the third stays unopened; the second is
    // the current, highlighted tile.
    ZVThumbnailFrame* first = strip.GetImageThumbnails().at(0);
    ZVThumbnailFrame* second = strip.GetImageThumbnails().at(1);
    ZVThumbnailFrame* third = strip.GetImageThumbnails().at(2);
    // Clicking the select button checks the first tile; clicking the second at (4, 4) opens it and
    // makes it the active tile.
    QTest::mouseClick(first->GetSelectButton(), Qt::LeftButton);
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QVERIFY(first->IsImageOpened() && second->IsImageOpened() && !third->IsImageOpened());
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, second);
    // QTRY_VERIFY keeps polling until every tile is shown, so the grab does not catch a
    // half-laid-out strip.
    for (ZVThumbnailFrame* t : strip.GetImageThumbnails() + strip.GetOtherThumbnails())
        QTRY_VERIFY(t->isVisible());

    const QImage shot = strip.grab().toImage();
    // For example stripdeck-144dpi-styled.png.
    const QString file = QDir::tempPath() + QStringLiteral("/stripdeck-%1dpi-%2.png").arg(m_dpi).arg(styled ? "styled" : "bare");
    QVERIFY(shot.save(file));
    qInfo("rendered %s", qPrintable(file));

    const qreal ratio = shot.devicePixelRatio();
    // Widget points are mapped into strip coordinates, then scaled by the device pixel ratio,
    // because the grabbed image is in device pixels.
    auto colourAt = [&](QWidget* w, const QPoint& p) { return shot.pixelColor(w->mapTo(&strip, p) * ratio); };
    // The margin of the highlighted tile's frame is grey, the others' show the strip.
    QCOMPARE(colourAt(second->parentWidget(), QPoint(4, 4)), QColor(170, 170, 170));
    QVERIFY(colourAt(first->parentWidget(), QPoint(4, 4)) != QColor(170, 170, 170));
    // Each tile shows its own picture, from its left edge.
    QCOMPARE(colourAt(first, QPoint(1, 1)), QColor(30, 30, 30));
    // The check buttons sit 10 pixels in from the tiles' bottom right corners.
    QPushButton* check = first->GetSelectButton();
    // The button's bottom-right corner, mapped into the tile, must lie 10 pixels in from both
    // edges.
    QCOMPARE(check->mapTo(first, QPoint(check->width(), check->height())), QPoint(first->width() - 10, first->height() - 10));
    if (styled)
        QCOMPARE(colourAt(check, QPoint(3, 3)), QColor(0, 120, 215));
}

void tst_ZVThumbnailListDpi::renderRenameDialog()
{
    // The dialog starts with this name in its line edit, which the final check measures.
    ZVImageRenameDlg dialog(QStringLiteral("cells_DAPI.001"));
    QVERIFY(ZVTest::showAndWait(&dialog));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    QVERIFY(edit);
    const QImage shot = dialog.grab().toImage();
    const QString file = QDir::tempPath() + QStringLiteral("/stripdeck-rename-%1dpi.png").arg(m_dpi);
    QVERIFY(shot.save(file));
    qInfo("rendered %s", qPrintable(file));
    // The name field shows the whole name at this DPI.
    QVERIFY(edit->fontMetrics().horizontalAdvance(edit->text()) < edit->width());
}

// Supplies main() for this test class; the moc include provides its meta-object code.
ZV_TEST_MAIN(tst_ZVThumbnailListDpi)
#include "tst_zvthumbnaillist_dpi.moc"
