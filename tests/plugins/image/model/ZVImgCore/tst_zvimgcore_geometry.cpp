/*
 * Qt Test cases that drive ZVImgCore's turning, mirroring, zoom steps, cropping, new views, colour
 * conversion, plane splitting, offset and current-image settings, and its single-channel check.
 * The shared static pair ZVImgCore::s_curImg and s_bakImg, together with the observer list, link
 * every case. Each check compares that pair, or what ViewRecorder captured from notifications,
 * against pixels rebuilt here with OpenCV. init resets the fixture and registers the recorder
 * before each case, and cleanup resets the fixture again afterwards.
 */
#include "zvpicmodelfixture.h"
#include "zvtest.h"

#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVObserver.h"

#include <QImage>
#include <QTimer>

#include <climits>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// Records the codes of the image channel with a copy of every new-view image and current name.
class ViewRecorder : public ZVObserver
{
public:
    // Every notification adds its code and raw payload pointer. New-view payloads are cloned at
    // once, so later writes to the sender's matrix cannot change what was recorded.
    void UpdateObserver(int code, void* data) override
    {
        codes.append(code);
        payloads.append(data);
        if (code == ZVIMG_NOTIFY_NEW_VIEW) {
            const cv::Mat* image = static_cast<const cv::Mat*>(data);
            views.push_back(image->clone());
            const cv::Mat& cur = ZVImgCore::s_curImg;
            // datastart is the start of the whole allocation, so a region of interest cut from
            // s_curImg counts as sharing even though its data pointer is offset. The crop test
            // relies on this being true.
            sharedWorkingPixels.append(!cur.empty() && image->datastart == cur.datastart);
        } else if (code == ZVIMG_NOTIFY_CURRENT_IMAGE) {
            names.append(*static_cast<const QString*>(data));
        }
    }

    // codes and payloads grow on every notification, views and sharedWorkingPixels only on
    // new-view ones, and names only on current-image ones. Indexes therefore line up only within
    // each group.
    QList<int> codes;
    QList<void*> payloads;
    std::vector<cv::Mat> views;
    QList<bool> sharedWorkingPixels;
    QStringList names;
};

// Builds the pixels expected after core->Bright(value) by running LightEx on a private clone with
// the same value and 0. Only the mirror rows of rotateAndMirror use it.
cv::Mat brightened(const cv::Mat& base, int value)
{
    cv::Mat src = base.clone();
    cv::Mat dst;
    ZVImageAdjust::LightEx(value, 0, src, dst);
    return dst;
}

// Returns whatever ReadImage left in m. The newView test uses it to compare temporary files with
// the original pixels.
cv::Mat readBack(const QString& path)
{
    cv::Mat m;
    ZVImageConvert::ReadImage(path, m);
    return m;
}

} // namespace

class tst_ZVImgCoreGeometry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rotateAndMirror_data();
    void rotateAndMirror();
    void quarterTurnMovesCorner();
    void turnsKeepOtherHoldersPixels_data();
    void turnsKeepOtherHoldersPixels();
    void largeTurnAside_data();
    void largeTurnAside();
    void zoomLadderBothWays();
    void zoomFromAnyValue_data();
    void zoomFromAnyValue();
    void crop_data();
    void crop();
    void cropOfEmptyWorkingImage();
    void newView();
    void newViewWithoutPixels();
    void notifyCreateNewView();
    void convertColorMode_data();
    void convertColorMode();
    void splitNewView_data();
    void splitNewView();
    void offsetAndCurrentImage();
    void singleChannel_data();
    void singleChannel();
    void automaticMeasurement();

private:
    // Kept as a member so the address registered in the observer list stays valid for every case.
    // Tests that need a clean record assign a fresh ViewRecorder over it rather than registering
    // again.
    ViewRecorder m_recorder;
    ZVPicModelFixture m_picmodel;
};

void tst_ZVImgCoreGeometry::init()
{
    // The reset runs before the recorder is appended, so the freshly cleared recorder is the one
    // notified during the case.
    QVERIFY(m_picmodel.reset());
    m_recorder = ViewRecorder();
    ZVImgCore::s_ObserverList.append(&m_recorder);
}

void tst_ZVImgCoreGeometry::cleanup()
{
    QVERIFY(m_picmodel.reset());
}

void tst_ZVImgCoreGeometry::rotateAndMirror_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("keepsChange");
    QTest::addColumn<int>("flipCode"); // -2: quarter turn, -3: none
    QTest::addRow("quarter turn") << 0 << false << -2;
    QTest::addRow("mirror left to right") << 1 << true << 1;
    QTest::addRow("mirror top to bottom") << 2 << true << 0;
    QTest::addRow("unknown code") << 7 << false << -3;
    QTest::addRow("negative code") << -1 << false << -3;
}

void tst_ZVImgCoreGeometry::rotateAndMirror()
{
    QFETCH(int, mode);
    QFETCH(bool, keepsChange);
    QFETCH(int, flipCode);
    const cv::Mat base = ZVTest::texture(24, 32, CV_8UC3, 21);
    auto core = ZVPicModelFixture::loadedModel(base);
    QVERIFY(core->Bright(40));
    // Cleared after Bright so the check below proves that RotateImage itself marks the model
    // modified.
    core->m_bModified = false;
    // Drops Bright's notifications; a turn or mirror must send none of its own.
    m_recorder.codes.clear();
    // Saved to prove that RotateImage keeps the same display image object.
    QImage* display = core->m_pImage;

    core->RotateImage(mode);
    // Mirrors are expected to keep the earlier brightening. The quarter turn and the rejected
    // codes 7 and -1 are expected to come back from the unchanged base pixels.
    const cv::Mat source = keepsChange ? brightened(base, 40) : base;
    cv::Mat expected;
    if (flipCode == -2) {
        cv::Mat turned;
        // Transposing and then flipping around the vertical axis turns the image 90 degrees
        // clockwise: on a 24x32 image, pixel (row 0, col 0) ends at (row 0, col 23) of the 32x24
        // result.
        cv::transpose(source, turned);
        cv::flip(turned, expected, 1);
    } else if (flipCode == -3) {
        expected = source;
    } else {
        cv::flip(source, expected, flipCode);
    }
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, expected, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
    QVERIFY(core->m_bModified);
    QVERIFY(m_recorder.codes.isEmpty());
    QCOMPARE(core->m_pImage, display);
    // All five rows expect m_nLastAdjustMode to be 1, including the codes that change nothing.
    QCOMPARE(core->m_nLastAdjustMode, 1);

    // The two images do not share pixels afterwards.
    ZVImgCore::s_curImg.setTo(cv::Scalar::all(7));
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, expected, 0);
}

void tst_ZVImgCoreGeometry::quarterTurnMovesCorner()
{
    cv::Mat base(48, 64, CV_8UC1, cv::Scalar::all(0));
    base.at<uchar>(0, 0) = 200;
    auto core = ZVPicModelFixture::loadedModel(base);
    core->RotateImage(0);
    QCOMPARE(ZVImgCore::s_curImg.cols, 48);
    QCOMPARE(ZVImgCore::s_curImg.rows, 64);
    // Worked case for the turn: the 48x64 image becomes 64 rows by 48 columns, and the corner
    // (0,0) moves to column 48-1 = 47 of row 0.
    QCOMPARE(ZVImgCore::s_curImg.at<uchar>(0, 47), uchar(200));
    QCOMPARE(ZVImgCore::s_bakImg.at<uchar>(0, 47), uchar(200));
}

void tst_ZVImgCoreGeometry::turnsKeepOtherHoldersPixels_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("held");
    // Three modes times two holder states give six rows.
    for (int mode = 0; mode < 3; ++mode) {
        QTest::addRow("mode %d, backup held elsewhere", mode) << mode << true;
        QTest::addRow("mode %d, backup held by the pair only", mode) << mode << false;
    }
}

// The copy of a turn may reuse the replaced backup's memory, but never memory that anything
// else still holds; four turns, or two mirrors, give the image back exactly.
void tst_ZVImgCoreGeometry::turnsKeepOtherHoldersPixels()
{
    QFETCH(int, mode);
    QFETCH(bool, held);
    const cv::Mat base = ZVTest::texture(30, 44, CV_8UC1, 17);
    auto core = ZVPicModelFixture::loadedModel(base);
    cv::Mat holder;
    if (held)
        holder = ZVImgCore::s_bakImg;
    const cv::Mat heldBefore = holder.clone();

    // Four quarter turns, or two mirrors of the same axis, are each the identity, so the last two
    // checks compare with base.
    const int steps = mode == 0 ? 4 : 2;
    for (int i = 0; i < steps; ++i) {
        core->RotateImage(mode);
        // Distinct buffers with equal contents: each turn leaves the working and backup images
        // unshared.
        QVERIFY(ZVImgCore::s_curImg.data != ZVImgCore::s_bakImg.data);
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, ZVImgCore::s_bakImg, 0);
        if (held)
            ZV_COMPARE_MAT(holder, heldBefore, 0);
    }
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, base, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, base, 0);
}

void tst_ZVImgCoreGeometry::largeTurnAside_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("parkedMeanwhile");
    // Few rows: each moves hundreds of megabytes.
    QTest::newRow("turn") << 0 << false;
    QTest::newRow("mirror, another image loaded meanwhile") << 1 << true;
}

// A large image is turned on a thread of its own while the interface thread's events run. When
// those park it and load another image, the turn goes into its own pair, and the other image's
// pixels stay as they are.
void tst_ZVImgCoreGeometry::largeTurnAside()
{
    QFETCH(int, mode);
    QFETCH(bool, parkedMeanwhile);
    // Large enough to be turned aside; a ramp along the rows with a marked corner, which the
    // temporary pair stores quickly.
    cv::Mat ramp(1, 5600, CV_8UC1);
    // Converting x*7 to uchar wraps modulo 256, so column 40 holds 280-256 = 24. The ramp makes
    // every column distinguishable after a mirror.
    for (int x = 0; x < ramp.cols; ++x)
        ramp.at<uchar>(0, x) = uchar(x * 7);
    cv::Mat base;
    cv::repeat(ramp, 6000, 1, base);
    // cv::Rect takes x, y, width, height, so the 255 mark covers 90 columns by 40 rows at the
    // top-left. It shows where the corner lands after turning.
    base(cv::Rect(0, 0, 90, 40)).setTo(cv::Scalar::all(255));
    auto core = ZVPicModelFixture::loadedModel(base);
    const cv::Mat otherPixels = ZVTest::texture(20, 30, CV_8UC3, 4);
    // Loading a second model replaces the static pair, which is why the next two lines put base
    // back.
    auto other = ZVPicModelFixture::loadedModel(otherPixels, 3);
    // The fixture loaded the other image last: this one is loaded again.
    ZVImgCore::s_curImg = base.clone();
    ZVImgCore::s_bakImg = base.clone();
    bool ran = false;
    if (parkedMeanwhile) {
        // Runs only when parkedMeanwhile is set. The single-shot timer can fire only if
        // RotateImage lets the event loop run, which the check of ran after the call confirms.
        other->SetImage(QString(), nullptr, const_cast<cv::Mat*>(&otherPixels));
        QTimer::singleShot(0, [&] {
            ran = true;
            // Inside the timer, core is parked with ActivateTempImage(1) and the other model is
            // made current through BeforeDealing, all while the turn is still running.
            core->ActivateTempImage(1);
            QVERIFY(other->BeforeDealing());
        });
    }
    core->RotateImage(mode);
    QCOMPARE(ran, parkedMeanwhile);

    cv::Mat expected;
    if (mode == 0)
        cv::rotate(base, expected, cv::ROTATE_90_CLOCKWISE);
    else
        cv::flip(base, expected, 1);
    // Compared whole, by OpenCV: a pixel-by-pixel report would take long at this size.
    const auto same = [](const cv::Mat& a, const cv::Mat& b) {
        // NORM_INF gives the largest absolute difference, so 0 means identical pixels. Size and
        // type are checked first because cv::norm needs matching matrices.
        return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
    };
    if (parkedMeanwhile) {
        // Right after the turn the static pair must still hold the other image, untouched by the
        // running turn.
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, otherPixels, 0);
        ZV_COMPARE_MAT(ZVImgCore::s_bakImg, otherPixels, 0);
        // ActivateTempImage(0) followed by BeforeDealing brings core back, and its pair must now
        // hold the turned pixels.
        core->ActivateTempImage(0);
        QVERIFY(core->BeforeDealing());
    }
    QVERIFY(same(ZVImgCore::s_curImg, expected));
    QVERIFY(same(ZVImgCore::s_bakImg, expected));
    QVERIFY(ZVImgCore::s_curImg.data != ZVImgCore::s_bakImg.data);
}

void tst_ZVImgCoreGeometry::zoomLadderBothWays()
{
    // The 21 rungs run from 0.125 to 5.0; between 0.75 and 5.0 they rise by 0.25 each.
    const QVector<float> ladder = {0.125f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 2.5f,
                                   2.75f, 3.0f, 3.25f, 3.5f, 3.75f, 4.0f, 4.25f, 4.5f, 4.75f, 5.0f};
    ZVImgCore core;
    core.m_fShowScaling = 0.125f;
    for (int i = 1; i < ladder.size(); ++i) {
        m_recorder.codes.clear();
        QVERIFY(core.SetShowScaling(1));
        QCOMPARE(core.m_fShowScaling, ladder.at(i));
        QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_ZOOM_CHANGED});
    }
    m_recorder.codes.clear();
    // At the top rung, stepping in still returns true and notifies, but the value stays at 5.0.
    QVERIFY(core.SetShowScaling(1));
    QCOMPARE(core.m_fShowScaling, 5.0f);
    QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_ZOOM_CHANGED});

    for (int i = ladder.size() - 2; i >= 0; --i) {
        m_recorder.codes.clear();
        // Even indexes step out with -1 and odd ones with 0, so both directions are shown to move
        // one rung down.
        QVERIFY(core.SetShowScaling(i % 2 == 0 ? -1 : 0));
        QCOMPARE(core.m_fShowScaling, ladder.at(i));
        QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_ZOOM_CHANGED});
    }
    m_recorder.codes.clear();
    // At 0.125, stepping out also returns true and notifies while the value stays put.
    QVERIFY(core.SetShowScaling(-1));
    QCOMPARE(core.m_fShowScaling, 0.125f);
    QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_ZOOM_CHANGED});
}

void tst_ZVImgCoreGeometry::zoomFromAnyValue_data()
{
    QTest::addColumn<float>("zoom");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("done");
    QTest::addColumn<float>("expected");
    // Off-ladder values snap to the nearest rung in the chosen direction: 1.1 goes in to 1.25 and
    // out to 1.0.
    QTest::addRow("1.1 in") << 1.1f << 1 << true << 1.25f;
    QTest::addRow("1.1 out") << 1.1f << -1 << true << 1.0f;
    QTest::addRow("0.2 out") << 0.2f << -1 << true << 0.125f;
    QTest::addRow("0.2 in") << 0.2f << 1 << true << 0.25f;
    QTest::addRow("0.3 out") << 0.3f << -1 << true << 0.25f;
    QTest::addRow("4.9 in") << 4.9f << 1 << true << 5.0f;
    // Above 5.0 only zooming out works, and it lands on 5.0. Below 0.125, direction -1 fails,
    // while 0 goes to 0.125 and 1 goes to 0.25.
    QTest::addRow("above the ladder, in") << 5.5f << 1 << false << 5.5f;
    QTest::addRow("above the ladder, out") << 5.5f << -1 << true << 5.0f;
    QTest::addRow("below the ladder, out") << 0.1f << -1 << false << 0.1f;
    QTest::addRow("below the ladder, direction 0") << 0.1f << 0 << true << 0.125f;
    QTest::addRow("below the ladder, in") << 0.1f << 1 << true << 0.25f;
    QTest::addRow("from 1.0, direction 0") << 1.0f << 0 << true << 0.75f;
    // A NaN zoom jumps to the top rung going in and to the bottom rung going out.
    QTest::addRow("not a number, in") << std::numeric_limits<float>::quiet_NaN() << 1 << true << 5.0f;
    QTest::addRow("not a number, out") << std::numeric_limits<float>::quiet_NaN() << -1 << true << 0.125f;
}

void tst_ZVImgCoreGeometry::zoomFromAnyValue()
{
    QFETCH(float, zoom);
    QFETCH(int, direction);
    QFETCH(bool, done);
    QFETCH(float, expected);
    ZVImgCore core;
    core.m_fShowScaling = zoom;
    QCOMPARE(core.SetShowScaling(direction), done);
    QCOMPARE(core.m_fShowScaling, expected);
    // A zoom notification is expected exactly when the call reports success.
    QCOMPARE(m_recorder.codes, done ? QList<int>{ZVIMG_NOTIFY_ZOOM_CHANGED} : QList<int>{});
}

void tst_ZVImgCoreGeometry::crop_data()
{
    QTest::addColumn<QVector<int>>("requested"); // x, y, width, height
    QTest::addColumn<QRect>("offered"); // a null rectangle: no view
    // Requests are clipped to the 64x48 image: 60+10 = 70 is cut back to 64, giving width 4.
    QTest::addRow("inside") << QVector<int>{2, 3, 10, 5} << QRect(2, 3, 10, 5);
    QTest::addRow("whole image") << QVector<int>{0, 0, 64, 48} << QRect(0, 0, 64, 48);
    QTest::addRow("left of and above the origin") << QVector<int>{-10, -10, 50, 50} << QRect(0, 0, 40, 40);
    QTest::addRow("past the right edge") << QVector<int>{60, 0, 10, 10} << QRect(60, 0, 4, 10);
    QTest::addRow("past the bottom edge") << QVector<int>{0, 40, 10, 20} << QRect(0, 40, 10, 8);
    QTest::addRow("larger than the image") << QVector<int>{-5, -5, 100, 100} << QRect(0, 0, 64, 48);
    // With INT_MAX sizes, clipping must not overflow x plus width. The result is 64-10 = 54 by
    // 48-20 = 28.
    QTest::addRow("largest width and height") << QVector<int>{10, 20, INT_MAX, INT_MAX} << QRect(10, 20, 54, 28);
    // An empty intersection or a non-positive size yields a null QRect, meaning no view. A
    // rectangle that ends exactly at the edge, such as -20+10 or -30+30, touches no pixel.
    QTest::addRow("right of the image") << QVector<int>{70, 0, 5, 5} << QRect();
    QTest::addRow("below the image") << QVector<int>{0, 48, 5, 5} << QRect();
    QTest::addRow("left of the image") << QVector<int>{-20, 0, 10, 10} << QRect();
    QTest::addRow("above the image") << QVector<int>{0, -30, 10, 30} << QRect();
    QTest::addRow("zero width") << QVector<int>{5, 5, 0, 10} << QRect();
    QTest::addRow("negative height") << QVector<int>{5, 5, 10, -3} << QRect();
}

void tst_ZVImgCoreGeometry::crop()
{
    QFETCH(QVector<int>, requested);
    QFETCH(QRect, offered);
    const cv::Mat base = ZVTest::texture(48, 64, CV_8UC3, 22);
    auto core = ZVPicModelFixture::loadedModel(base);

    core->CropImage(requested[0], requested[1], requested[2], requested[3]);
    if (offered.isNull()) {
        QVERIFY(m_recorder.codes.isEmpty());
    } else {
        QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_NEW_VIEW});
        // The cropped view must be a region of the working image rather than a copy.
        QCOMPARE(m_recorder.sharedWorkingPixels, QList<bool>{true});
        ZV_COMPARE_MAT(m_recorder.views.at(0), base(cv::Rect(offered.x(), offered.y(), offered.width(), offered.height())), 0);
    }
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, base, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, base, 0);
    // Cropping only offers a view; the pair and the modified flag stay as they were.
    QVERIFY(!core->m_bModified);
}

void tst_ZVImgCoreGeometry::cropOfEmptyWorkingImage()
{
    ZVImgCore core;
    // Neither a normal request nor a degenerate one may notify when the model holds no pixels.
    core.CropImage(0, 0, 10, 10);
    core.CropImage(-5, -5, 0, 0);
    QVERIFY(m_recorder.codes.isEmpty());
}

void tst_ZVImgCoreGeometry::newView()
{
    const cv::Mat base = ZVTest::texture(24, 32, CV_16UC3, 23);
    auto core = ZVPicModelFixture::loadedModel(base);
    core->m_strOrgName = QStringLiteral("/data/a.tif");
    QVERIFY(core->Bright(30));
    const cv::Mat changed = ZVImgCore::s_curImg.clone();
    // Drops Bright's notifications while keeping the same registered address.
    m_recorder = ViewRecorder();

    core->NewView();
    QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_NEW_VIEW});
    // The payload is the static working matrix itself, not a copy.
    QVERIFY(m_recorder.payloads.at(0) == &ZVImgCore::s_curImg);
    ZV_COMPARE_MAT(m_recorder.views.at(0), changed, 0);
    QVERIFY(!core->m_strTempCurPath.isEmpty());
    // Both temporary files hold the original pixels rather than the brightened ones, and the
    // display image is rebuilt from those same original pixels.
    ZV_COMPARE_MAT(readBack(core->m_strTempCurPath), base, 0);
    ZV_COMPARE_MAT(readBack(core->m_strTempBakPath), base, 0);
    // The unique_ptr deletes the QImage that the conversion returns.
    std::unique_ptr<QImage> display(ZVImageConvert::ConvertCvToQImage(const_cast<cv::Mat&>(base), nullptr, nullptr));
    QVERIFY(core->m_pImage);
    QCOMPARE(*core->m_pImage, *display);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, changed, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, base, 0);
    QCOMPARE(core->m_nTempState, 1);

    // A second new view keeps the pair.
    const QString pair = core->m_strTempCurPath;
    // A second NewView on the same model writes no new pair; the current temporary path stays the
    // same.
    core->NewView();
    QCOMPARE(core->m_strTempCurPath, pair);
}

void tst_ZVImgCoreGeometry::newViewWithoutPixels()
{
    ZVImgCore core;
    auto* display = new QImage(4, 4, QImage::Format_RGB888);
    display->fill(Qt::blue);
    core.m_pImage = display;
    // With no pixels to offer, NewView sends nothing, keeps the given display image and creates no
    // temporary pair.
    core.NewView();
    QVERIFY(m_recorder.codes.isEmpty());
    QCOMPARE(core.m_pImage, display);
    QVERIFY(core.m_strTempCurPath.isEmpty());
}

void tst_ZVImgCoreGeometry::notifyCreateNewView()
{
    ZVImgCore core;
    cv::Mat image = ZVTest::texture(4, 6, CV_8UC1, 24);
    // The caller's own matrix address is forwarded as the payload.
    core.NotifyCreateNewView(QStringLiteral("Plane"), &image, true);
    QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_NEW_VIEW});
    QVERIFY(m_recorder.payloads.at(0) == &image);

    m_recorder.codes.clear();
    cv::Mat empty;
    // An empty matrix or a null pointer produces no notification, whatever the boolean argument.
    core.NotifyCreateNewView(QStringLiteral("Plane"), &empty, false);
    core.NotifyCreateNewView(QStringLiteral("Plane"), nullptr, true);
    QVERIFY(m_recorder.codes.isEmpty());
}

void tst_ZVImgCoreGeometry::convertColorMode_data()
{
    QTest::addColumn<int>("sourceType");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("offered");
    // mode is the target OpenCV type. A target equal to the source is still offered, but a float
    // depth or two channels are refused.
    QTest::addRow("colour to grey") << int(CV_8UC3) << int(CV_8UC1) << true;
    QTest::addRow("8 to 16 bits") << int(CV_8UC3) << int(CV_16UC3) << true;
    QTest::addRow("16-bit grey to 8-bit colour") << int(CV_16UC1) << int(CV_8UC3) << true;
    QTest::addRow("same type") << int(CV_8UC3) << int(CV_8UC3) << true;
    QTest::addRow("unsupported depth") << int(CV_8UC3) << int(CV_32FC3) << false;
    QTest::addRow("unsupported channels") << int(CV_8UC3) << int(CV_8UC2) << false;
}

void tst_ZVImgCoreGeometry::convertColorMode()
{
    QFETCH(int, sourceType);
    QFETCH(int, mode);
    QFETCH(bool, offered);
    const cv::Mat base = ZVTest::texture(12, 16, sourceType, 25);
    auto core = ZVPicModelFixture::loadedModel(base);

    core->ConvertColorMode(mode);
    if (!offered) {
        QVERIFY(m_recorder.codes.isEmpty());
    } else {
        cv::Mat expected;
        // The expected pixels come from the static converter, and the working image must remain
        // the source.
        ZVImageConvert::ConvertColorMode(base, expected, mode);
        QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_NEW_VIEW});
        ZV_COMPARE_MAT(m_recorder.views.at(0), expected, 0);
    }
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, base, 0);
}

void tst_ZVImgCoreGeometry::splitNewView_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("names");
    // The fourth index selects the single-plane case. In these rows, 3 or 7 instead offers the
    // first three entries in their given order, and a negative value offers nothing.
    QTest::addColumn<QVector<int>>("indices"); // first, second, third, single
    QTest::addColumn<QVector<int>>("offered");

    const QStringList bgr = {"Blue", "Green", "Red"};
    QTest::addRow("single plane 0") << int(CV_8UC3) << bgr << QVector<int>{0, 1, 2, 0} << QVector<int>{0};
    QTest::addRow("single plane 2, 16-bit") << int(CV_16UC3) << bgr << QVector<int>{0, 1, 2, 2} << QVector<int>{2};
    QTest::addRow("three planes, reversed") << int(CV_8UC3) << bgr << QVector<int>{2, 1, 0, 3} << QVector<int>{2, 1, 0};
    QTest::addRow("negative single") << int(CV_8UC3) << bgr << QVector<int>{0, 1, 2, -1} << QVector<int>{};
    // Out-of-range entries 5 and -2 are skipped, leaving only plane 0.
    QTest::addRow("invalid index skipped") << int(CV_8UC3) << bgr << QVector<int>{0, 5, -2, 3} << QVector<int>{0};
    // A plane with no name is skipped: with two names only planes 0 and 1 are offered.
    QTest::addRow("fewer names than planes") << int(CV_8UC3) << QStringList{"Blue", "Green"} << QVector<int>{0, 1, 2, 7}
                                             << QVector<int>{0, 1};
    QTest::addRow("no name for the single plane") << int(CV_8UC3) << QStringList{"Blue"} << QVector<int>{0, 1, 2, 1}
                                                  << QVector<int>{};
    // A grey image has only plane 0, so the other requested indexes offer nothing.
    QTest::addRow("grey image") << int(CV_8UC1) << bgr << QVector<int>{0, 1, 2, 3} << QVector<int>{0};
    QTest::addRow("empty image") << -1 << bgr << QVector<int>{0, 1, 2, 3} << QVector<int>{};
}

void tst_ZVImgCoreGeometry::splitNewView()
{
    QFETCH(int, type);
    QFETCH(QStringList, names);
    QFETCH(QVector<int>, indices);
    QFETCH(QVector<int>, offered);
    cv::Mat image = type < 0 ? cv::Mat() : ZVTest::texture(8, 10, type, 26);
    const cv::Mat working = ZVTest::texture(4, 4, CV_8UC3, 27);
    auto core = ZVPicModelFixture::loadedModel(working);

    core->SplitNewView(names, image, indices[0], indices[1], indices[2], indices[3]);
    // Builds one NEW_VIEW code for each offered plane.
    QCOMPARE(m_recorder.codes, QVector<int>(offered.size(), ZVIMG_NOTIFY_NEW_VIEW).toList());
    std::vector<cv::Mat> planes;
    if (!image.empty())
        cv::split(image, planes);
    for (int i = 0; i < offered.size(); ++i)
        ZV_COMPARE_MAT(m_recorder.views.at(size_t(i)), planes.at(size_t(offered.at(i))), 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, working, 0);
}

void tst_ZVImgCoreGeometry::offsetAndCurrentImage()
{
    ZVImgCore core;
    core.SetOffsetPoint(QPoint(-200, 150));
    QCOMPARE(core.m_ptOffset, QPoint(-200, 150));
    QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_OFFSET_CHANGED});
    // The offset notification carries a null payload; the new point is read from m_ptOffset.
    QVERIFY(m_recorder.payloads == QList<void*>{nullptr});

    m_recorder.codes.clear();
    core.SetCurrentImage(QStringLiteral("a.tif"));
    QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_CURRENT_IMAGE});
    // The recorder dereferences the payload as a QString, so the name arrives by pointer.
    QCOMPARE(m_recorder.names, QStringList{"a.tif"});
}

void tst_ZVImgCoreGeometry::singleChannel_data()
{
    QTest::addColumn<cv::Mat>("working");
    QTest::addColumn<bool>("single");
    cv::Mat released(4, 4, CV_8UC3);
    // The released matrix is empty but was created with three channels, and the row expects it to
    // count as single-channel.
    released.release();
    QTest::addRow("empty, once colour") << released << true;
    QTest::addRow("8-bit grey") << cv::Mat(4, 4, CV_8UC1) << true;
    QTest::addRow("16-bit grey") << cv::Mat(4, 4, CV_16UC1) << true;
    QTest::addRow("8-bit colour") << cv::Mat(4, 4, CV_8UC3) << false;
}

void tst_ZVImgCoreGeometry::singleChannel()
{
    QFETCH(cv::Mat, working);
    QFETCH(bool, single);
    ZVImgCore core;
    // The static working image shares the row's buffer through reference counting.
    ZVImgCore::s_curImg = working;
    QCOMPARE(core.IsImageSingleChannel(), single);
}

void tst_ZVImgCoreGeometry::automaticMeasurement()
{
    ZVImgCore core;
    core.AutoMeasureDetectAllShape();
    const QVector<QPointF> points = {QPointF(1, 2), QPointF(3, 4)};
    QVector<QPointF> result = {QPointF(9, 9)};
    // Both calls leave the result vector untouched, and nothing is notified.
    QVERIFY(core.AutoMeasureDetectNearestShape(1, points, result));
    QCOMPARE(result, QVector<QPointF>{QPointF(9, 9)});
    QVERIFY(m_recorder.codes.isEmpty());
}

ZV_TEST_MAIN(tst_ZVImgCoreGeometry)
#include "tst_zvimgcore_geometry.moc"
