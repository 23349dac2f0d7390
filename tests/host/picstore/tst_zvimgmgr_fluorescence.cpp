/*
 * Tests the fluorescence composite that ZVImgMgr::Fluorescence builds: each checked manager's
 * image, shifted by its offset, is added with saturation over the region all of them share. A
 * preview is reported as a picture; an apply is reported as a new view carrying the full-depth
 * image. makeManagers() builds models that hold their pixels in different ways (the active working
 * pair, an unloaded file, a parked temporary pair, a truncated file), and composed() works out the
 * expected result straight from the pixels. The Recorder attached in init() captures the
 * notifications, and a dye size-message hook counts messages that no case may raise.
 */
#include "ZVImgMgr.h"

#include "ZVImageDye.h"
#include "ZVImgCore.h"

#include "zvimgpanelfixture.h"
#include "zvpicmodelfixture.h"
#include "zvtest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <vector>

using namespace ZVImgPanelFixture;

namespace
{
// Raised by the hook that initTestCase() installs; init() sets it back to zero for each test.
int g_sizeMessages = 0;

void countSizeMessage(const QString&, const QString&)
{
    ++g_sizeMessages;
}

// One checked image of a case: how its model holds it, its pixels and its offset.
enum class Held
{
    Working, // the active image: its model holds the working pair
    File,    // a model that has not loaded its file yet
    Parked,  // a model that parked its pixels in its temporary pair
    Cut      // a model whose file lost its second half before it was loaded
};

struct Image
{
    Held held;
    cv::Mat pixels;
    QPoint offset;
    // Rows that leave out the offset or the flag get (0, 0) and checked.
    bool checked = true;
};

cv::Mat flat(int rows, int cols, int type, const cv::Scalar& value)
{
    return cv::Mat(rows, cols, type, value);
}

// The composite by its definition: the saturated sum of the images' windows over the region
// they share, three channels of the first image's depth.
cv::Mat composed(const std::vector<Image>& images)
{
    // Only checked images take part; used[0] is read below, so at least one must be checked.
    // composite() calls this only for successful rows, and each of them has checked images.
    std::vector<const Image*> used;
    for (const Image& i : images) {
        if (i.checked)
            used.push_back(&i);
    }
    int minX = used[0]->offset.x(), maxX = minX, minY = used[0]->offset.y(), maxY = minY;
    for (const Image* i : used) {
        minX = std::min(minX, i->offset.x());
        maxX = std::max(maxX, i->offset.x());
        minY = std::min(minY, i->offset.y());
        maxY = std::max(maxY, i->offset.y());
    }
    const cv::Mat& first = used[0]->pixels;
    const int type = CV_MAKETYPE(first.depth(), 3);
    // The window shrinks by the spread of the offsets. With offsets (5, -3) and (0, 2) on 40 x 30
    // images, the spreads are 5 and 5, giving 35 x 25.
    const cv::Rect window(0, 0, first.cols - (maxX - minX), first.rows - (maxY - minY));
    cv::Mat sum(window.size(), type, cv::Scalar::all(0));
    for (const Image* i : used) {
        cv::Mat colour;
        if (i->pixels.channels() == 1)
            cv::cvtColor(i->pixels, colour, cv::COLOR_GRAY2BGR);
        else
            colour = i->pixels;
        // Each window starts at the image's offset minus the smallest offset: (5, -3) starts at
        // (5, 0) and (0, 2) at (0, 5).
        const cv::Rect at = window + cv::Point(i->offset.x() - minX, i->offset.y() - minY);
        // cv::add saturates 8- and 16-bit sums: 200 + 100 in 8 bits stays at 255.
        cv::add(sum, colour(at), sum);
    }
    return sum;
}

// Returns @p image with 8-bit samples, the high byte of 16-bit ones, as the display keeps them.
cv::Mat highBytes(const cv::Mat& image)
{
    // 8-bit input is returned as is, sharing its data.
    if (image.depth() == CV_8U)
        return image;
    cv::Mat out(image.size(), CV_MAKETYPE(CV_8U, image.channels()));
    const cv::Mat flatIn = image.reshape(1);
    cv::Mat flatOut = out.reshape(1);
    for (int y = 0; y < flatIn.rows; ++y)
        for (int x = 0; x < flatIn.cols; ++x)
            flatOut.at<uchar>(y, x) = static_cast<uchar>(flatIn.at<ushort>(y, x) >> 8);
    return out;
}

using Images = std::vector<Image>;
} // namespace

// Lets the vector serve as a QTest data column type.
Q_DECLARE_METATYPE(Images)

class tst_ZVImgMgrFluorescence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void composite_data();
    void composite();
    void previewIsSmallAndFollowsChanges();
    void nestedPreviewDuringApply();
    void checkedManagerWithoutModel();
    void drawAndApply();

private:
    // Makes a manager per image, in order, and checks those marked checked.
    void makeManagers(const Images& images);

    ZVPicModelFixture m_picmodel;
    // Owns the managers of the current case; clearing it destroys them.
    std::vector<std::unique_ptr<ZVImgMgr>> m_mgrs;
    Recorder m_recorder;
    // Never reset, so file names stay distinct across all tests in a run.
    int m_file = 0;
};

void tst_ZVImgMgrFluorescence::initTestCase()
{
    ZVImageDye::s_pfnSizeMessage = countSizeMessage;
}

void tst_ZVImgMgrFluorescence::init()
{
    QVERIFY(m_picmodel.reset());
    g_sizeMessages = 0;
    // The recorder is emptied and attached for each test; cleanup() detaches it before the
    // managers are destroyed.
    m_recorder.events.clear();
    m_recorder.attach();
}

void tst_ZVImgMgrFluorescence::cleanup()
{
    m_recorder.detach();
    m_mgrs.clear();
}

void tst_ZVImgMgrFluorescence::makeManagers(const Images& images)
{
    // The working image is made last: making the others must not disturb it.
    std::vector<ZVImgMgr*> order;
    for (const Image& image : images) {
        std::unique_ptr<ZVImgMgr> mgr;
        if (image.held == Held::Working) {
            // The working image gets a bare model; its pixels are placed in the static working
            // pair below.
            mgr = std::make_unique<ZVImgMgr>(new ZVImgCore());
        } else {
            // A failed QVERIFY here returns from makeManagers() only; the calling test then fails
            // on its next check.
            const QString path = writeImage(QDir::temp().filePath(QStringLiteral("image%1.tif").arg(++m_file)), image.pixels);
            QVERIFY(!path.isEmpty());
            mgr = fileManager(path);
            // Truncated after the manager was made from the intact file, so the model meets the
            // damage only when it loads.
            if (image.held == Held::Cut) {
                QFile file(path);
                QVERIFY(file.resize(file.size() / 2));
            }
            if (image.held == Held::Parked) {
                // The pixels must load first; parking then moves them into the temporary pair,
                // state 2.
                QVERIFY(mgr->m_pImgCore->BeforeDealing());
                mgr->m_pImgCore->ActivateTempImage(1);
                QCOMPARE(mgr->m_pImgCore->m_nTempState, 2);
                QVERIFY(QFile::remove(path)); // from now on the pixels are in the temporary pair only
            }
        }
        mgr->m_pImgCore->m_ptOffset = image.offset;
        mgr->m_bChecked = image.checked;
        order.push_back(mgr.get());
        m_mgrs.push_back(std::move(mgr));
    }
    // Done last so that loading and parking the file images, which use the static working pair,
    // cannot overwrite it.
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i].held == Held::Working) {
            ZVImgCore::s_curImg = images[i].pixels.clone();
            ZVImgCore::s_bakImg = images[i].pixels.clone();
            // State 1 marks this model as the one that owns the working pair.
            order[i]->m_pImgCore->m_nTempState = 1;
        }
    }
}

void tst_ZVImgMgrFluorescence::composite_data()
{
    QTest::addColumn<Images>("images");
    QTest::addColumn<int>("result");

    // Scalars are in BGR order.
    const cv::Scalar a(200, 0, 10), b(0, 120, 10), c(100, 0, 250);
    QTest::newRow("two colours, no offsets") << Images{{Held::Working, flat(30, 40, CV_8UC3, a), {}},
                                                       {Held::File, flat(30, 40, CV_8UC3, b), {}}}
                                             << 0;
    QTest::newRow("three colours, saturated sums")
        << Images{{Held::File, flat(30, 40, CV_8UC3, a), {}}, {Held::Working, flat(30, 40, CV_8UC3, b), {}},
                  {Held::Parked, flat(30, 40, CV_8UC3, c), {}}}
        << 0;
    cv::Mat ramp(30, 40, CV_8UC3);
    for (int y = 0; y < ramp.rows; ++y)
        for (int x = 0; x < ramp.cols; ++x)
            ramp.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 6), uchar(y * 8), 40);
    // The ramp gives every pixel its own value (x * 6 and y * 8 stay below 256), so a window taken
    // at the wrong place shows up.
    QTest::newRow("offsets (5, -3) and (0, 2) cut the shared region")
        << Images{{Held::Working, ramp, {5, -3}}, {Held::File, flat(30, 40, CV_8UC3, b), {0, 2}}} << 0;
    // The unchecked image is 20 x 20 and still causes no size mismatch, because unchecked images
    // are not looked at.
    QTest::newRow("an unchecked image takes no part")
        << Images{{Held::File, flat(30, 40, CV_8UC3, a), {}}, {Held::Working, flat(20, 20, CV_8UC3, c), {}, false},
                  {Held::Parked, flat(30, 40, CV_8UC3, b), {}}}
        << 0;
    // Blue 60000 + 10000 and red 30000 + 40000 both clip to 65535; green sums to 300.
    QTest::newRow("16-bit colour sums saturate at 65535")
        << Images{{Held::Working, flat(24, 33, CV_16UC3, cv::Scalar(60000, 100, 30000)), {}},
                  {Held::File, flat(24, 33, CV_16UC3, cv::Scalar(10000, 200, 40000)), {}}}
        << 0;
    // The grey value 90 counts as (90, 90, 90), and the offset (1, 1) cuts the shared window to 32
    // x 23.
    QTest::newRow("a grey image joins a colour one")
        << Images{{Held::File, flat(24, 33, CV_8UC3, a), {}}, {Held::Parked, flat(24, 33, CV_8UC1, cv::Scalar(90)), {1, 1}}}
        << 0;
    QTest::newRow("one checked image") << Images{{Held::Working, flat(30, 40, CV_8UC3, a), {}},
                                                 {Held::File, flat(30, 40, CV_8UC3, b), {}, false}}
                                       << int(ZVIMG_RETURN_FAILED);
    QTest::newRow("an unreadable image") << Images{{Held::Working, flat(30, 40, CV_8UC3, a), {}},
                                                   {Held::Cut, ZVTest::texture(30, 40, CV_8UC3, 2), {}}}
                                         << int(ZVIMG_RETURN_FAILED);
    QTest::newRow("sizes differ") << Images{{Held::Working, flat(30, 40, CV_8UC3, a), {}},
                                            {Held::File, flat(30, 41, CV_8UC3, b), {}}}
                                  << int(ZVIMG_RETURN_SIZE_MISMATCH);
    // An x offset of 40 on 40-wide images leaves a shared window 0 columns wide.
    QTest::newRow("no shared region") << Images{{Held::Working, flat(30, 40, CV_8UC3, a), {40, 0}},
                                                {Held::File, flat(30, 40, CV_8UC3, b), {0, 0}}}
                                      << int(ZVIMG_RETURN_FAILED);
}

void tst_ZVImgMgrFluorescence::composite()
{
    QFETCH(Images, images);
    QFETCH(int, result);

    // Each row runs as a preview and then as an apply, rebuilding every manager and the working
    // pair before each pass.
    for (bool apply : {false, true}) {
        m_mgrs.clear();
        // Both statics are released, so nothing from the previous pass or row survives in the
        // working pair.
        ZVImgCore::s_curImg.release();
        ZVImgCore::s_bakImg.release();
        makeManagers(images);
        const cv::Mat working = ZVImgCore::s_curImg.clone();
        m_recorder.events.clear();

        QCOMPARE(m_mgrs.front()->Fluorescence(apply), result);

        QCOMPARE(g_sizeMessages, 0);
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, working, 0); // never converted in place
        if (result != 0) {
            // A failure sends no notification at all.
            QVERIFY(m_recorder.events.isEmpty());
            continue;
        }
        const cv::Mat expected = composed(images);
        // Exactly one notification: a new view for an apply, a preview for the other pass.
        QCOMPARE(m_recorder.codes(), QList<int>{apply ? ZVIMG_NOTIFY_NEW_VIEW : ZVIMG_NOTIFY_PREVIEW_IMAGE});
        if (apply) {
            ZV_COMPARE_MAT(m_recorder.events.front().image, expected, 0);
        } else {
            // The preview sums the images as the display shows them (8 bits); these are small
            // enough to be previewed at full size, so every pixel is known.
            Images shown = images;
            for (Image& i : shown)
                i.pixels = highBytes(i.pixels);
            const cv::Mat eight = composed(shown);
            const QImage& picture = m_recorder.lastPicture;
            QCOMPARE(picture.size(), QSize(eight.cols, eight.rows));
            // The two corners and one middle point are checked; the BGR Vec3b is swapped into the
            // RGB order of QColor.
            for (const QPoint& at : {QPoint(0, 0), QPoint(eight.cols - 1, eight.rows - 1), QPoint(eight.cols / 2, 3)}) {
                const cv::Vec3b bgr = eight.at<cv::Vec3b>(at.y(), at.x());
                QCOMPARE(picture.pixelColor(at), QColor(bgr[2], bgr[1], bgr[0]));
            }

        }
    }
}

void tst_ZVImgMgrFluorescence::previewIsSmallAndFollowsChanges()
{
    const cv::Scalar a(200, 0, 10), b(0, 120, 10);
    makeManagers({{Held::Working, flat(600, 3000, CV_8UC3, a), {}}, {Held::Parked, flat(600, 3000, CV_8UC3, b), {}}});
    ZVImgMgr* active = m_mgrs[0].get();
    ZVImgMgr* parked = m_mgrs[1].get();

    QCOMPARE(active->Fluorescence(false), 0);
    QCOMPARE(m_recorder.events.size(), 1);
    QVERIFY(m_recorder.lastPicture.width() <= 1024);
    // Scaled by 3 to fit within 1024 columns: 3000 x 600 becomes 1000 x 200.
    QCOMPARE(m_recorder.lastPicture.size(), QSize(1000, 200));
    // BGR (200, 0, 10) + (0, 120, 10) = (200, 120, 20), which QColor shows as (20, 120, 200).
    QCOMPARE(m_recorder.lastPicture.pixelColor(10, 10), QColor(20, 120, 200));

    // The active image changes in place: the next preview shows it.
    ZVImgCore::s_curImg.setTo(cv::Scalar(0, 0, 100));
    QCOMPARE(active->Fluorescence(false), 0);
    // (0, 0, 100) + (0, 120, 10) gives BGR (0, 120, 110), which QColor shows as (110, 120, 0).
    QCOMPARE(m_recorder.lastPicture.pixelColor(10, 10), QColor(110, 120, 0));

    // The parked image is parked anew with other pixels: its kept copy is not used any more.
    const cv::Mat workingPair[2] = {ZVImgCore::s_curImg.clone(), ZVImgCore::s_bakImg.clone()};
    // To park new pixels, they are put into the working pair for a moment, the parked model is
    // marked as its owner and parks them, and then the active image's pair is put back.
    ZVImgCore::s_curImg = flat(600, 3000, CV_8UC3, cv::Scalar(0, 0, 50));
    ZVImgCore::s_bakImg = ZVImgCore::s_curImg.clone();
    parked->m_pImgCore->m_nTempState = 1;
    parked->m_pImgCore->ActivateTempImage(1);
    ZVImgCore::s_curImg = workingPair[0];
    ZVImgCore::s_bakImg = workingPair[1];
    QCOMPARE(active->Fluorescence(false), 0);
    // (0, 0, 100) + (0, 0, 50) gives BGR (0, 0, 150), which QColor shows as (150, 0, 0); the old
    // blue-green pixels are gone.
    QCOMPARE(m_recorder.lastPicture.pixelColor(10, 10), QColor(150, 0, 0));

    // An offset step: the region shrinks by the offset.
    active->m_pImgCore->m_ptOffset = QPoint(30, 0);
    QCOMPARE(active->Fluorescence(false), 0);
    // 3000 - 30 = 2970 columns, a third of which is 990.
    QCOMPARE(m_recorder.lastPicture.size(), QSize(990, 200));
}

void tst_ZVImgMgrFluorescence::nestedPreviewDuringApply()
{
    const cv::Scalar a(200, 0, 10), b(0, 120, 10);
    const Images images{{Held::Working, flat(30, 40, CV_8UC3, a), {2, 0}}, {Held::File, flat(30, 40, CV_8UC3, b), {}}};
    makeManagers(images);
    ZVImgMgr* first = m_mgrs[0].get();
    std::unique_ptr<ZVImgMgr> shown;
    // Starts at 99, so a callback that never ran fails the check on nested.
    int nested = 99;
    // As the workspace does: the new view's image becomes the active one, and the panel's refresh
    // asks for a preview inside the broadcast.
    m_recorder.onEvent = [&](int code, void* data) {
        if (code != ZVIMG_NOTIFY_NEW_VIEW)
            return;
        // The first image is parked before loadedManager() takes over the working pair with the
        // composite.
        first->m_pImgCore->ActivateTempImage(1);
        shown = loadedManager(*static_cast<cv::Mat*>(data));
        nested = shown->Fluorescence(false);
    };

    QCOMPARE(first->Fluorescence(true), 0);

    m_recorder.onEvent = nullptr;
    QCOMPARE(nested, 0);
    // The nested preview is recorded after the new view, inside the same broadcast.
    QCOMPARE(m_recorder.codes(), (QList<int>{ZVIMG_NOTIFY_NEW_VIEW, ZVIMG_NOTIFY_PREVIEW_IMAGE}));
    const cv::Mat expected = composed(images);
    ZV_COMPARE_MAT(m_recorder.events.front().image, expected, 0);
    // Offsets (2, 0) and (0, 0) leave 40 - 2 = 38 columns of 30 rows.
    QCOMPARE(m_recorder.lastPicture.size(), QSize(38, 30));
    QVERIFY(shown);
    // After the apply, the working pair holds the composite that the new view's model loaded.
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
}

void tst_ZVImgMgrFluorescence::checkedManagerWithoutModel()
{
    makeManagers({{Held::Working, flat(10, 10, CV_8UC3, cv::Scalar(1, 2, 3)), {}}});
    ZVImgMgr empty(nullptr);
    empty.m_bChecked = true;
    // A checked manager without a model fails in both modes, even though a working image exists.
    QCOMPARE(empty.Fluorescence(false), int(ZVIMG_RETURN_FAILED));
    QCOMPARE(empty.Fluorescence(true), int(ZVIMG_RETURN_FAILED));
    QVERIFY(m_recorder.events.isEmpty());
}

void tst_ZVImgMgrFluorescence::drawAndApply()
{
    // 16-bit pixels, so the display must keep only the high byte of each sample.
    const cv::Mat pixels = ZVTest::texture(20, 30, CV_16UC3, 4);
    auto mgr = loadedManager(pixels);
    QSignalSpy drawn(mgr.get(), SIGNAL(sglImageDrawn()));
    QVERIFY(drawn.isValid());
    QImage* display = mgr->m_pImgCore->m_pImage;
    // BGR (1792, 2048, 2304) has high bytes 7, 8 and 9, which QColor shows as (9, 8, 7).
    ZVImgCore::s_curImg.setTo(cv::Scalar(256 * 7, 256 * 8, 256 * 9));

    mgr->DrawImage();

    QCOMPARE(drawn.count(), 1);
    QCOMPARE(mgr->m_iDrawCount, 1);
    QCOMPARE(mgr->m_pImgCore->m_pImage, display); // refilled, not made anew
    QCOMPARE(display->pixelColor(3, 3), QColor(9, 8, 7));
    // Drawing alone does not mark the image modified.
    QVERIFY(!mgr->m_pImgCore->m_bModified);

    mgr->SetAdjustApply();

    QCOMPARE(mgr->m_iApplyCount, 1);
    QVERIFY(mgr->m_pImgCore->m_bModified);
    // Applying commits the current working image into the backup and marks the model modified.
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, ZVImgCore::s_curImg, 0);
}

ZV_TEST_MAIN(tst_ZVImgMgrFluorescence)
#include "tst_zvimgmgr_fluorescence.moc"
