/*
 * Exercises ZVStitchingAlgorithm directly through its members as a Qt Test suite. It checks the
 * defaults and SetParameter, the raising of zero bytes, creation of the first panorama, border
 * growth, content-box tracking and placement of later images by offset. It also covers overlap
 * extraction, overlap flags, the acceptance rule and the motion check. Most tests follow the same
 * call order: the first image goes through StitchingImage_offset with step 0, which builds the
 * panorama and sets nPosX/nPosY in m_tStitchFlags. A copy of that record, given an offset, then
 * drives StitchingImage_imageblend for each later image. Pixels are compared exactly, with
 * tolerance 0.
 */
#include "ZVStitchingAlgorithm.h"
#include "quilt_acceptance_p.h"
#include "zvstitchscene.h"
#include "zvtest.h"

#include <opencv2/imgproc.hpp>

#include <QtTest>

#include <cmath>
#include <limits>

namespace
{
// A finely textured three-channel image with edges everywhere and no 0 byte.
cv::Mat textured(int rows, int cols, unsigned seed)
{
    // Tests depend on there being no zero byte: the count of non-zero bytes in a placed tile then
    // equals its byte count, and zeroing the content box must leave an all-zero panorama.
    return ZVStitchScene::scene(rows, cols, CV_8UC3, seed, 1.5);
}

// The empty braces value-initialise the record, so nPosX, nPosY and any other field not set here
// start at zero.
stitchflags record(int count, int dx, int dy, int ok)
{
    stitchflags f{};
    f.nMatchCount = count;
    f.nOffsetX = dx;
    f.nOffsetY = dy;
    f.nOverlapOk = ok;
    return f;
}

int countNonZeroBytes(const cv::Mat& m)
{
    // reshape(1) views every channel as its own column, because countNonZero takes a single
    // channel; the result counts bytes, so a 5 x 3 CV_8UC3 tile gives 45.
    return cv::countNonZero(m.reshape(1));
}
}

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix.
class tst_StitchingAlgorithm : public QObject
{
    Q_OBJECT

private slots:
    void constructorDefaults();
    void setParameter_data();
    void setParameter();
    void judgeImageChannel_data();
    void judgeImageChannel();
    void firstStepCreatesPanorama_data();
    void firstStepCreatesPanorama();
    void borderExpand_data();
    void borderExpand();
    void contentBoxRule_data();
    void contentBoxRule();
    void placementWorkedStep();
    void placementRefusedOutsidePanorama_data();
    void placementRefusedOutsidePanorama();
    void growthReusesSpareRoom();
    void growthMatchesExactGrowth_data();
    void growthMatchesExactGrowth();
    void copiesGrowApart();
    void acceptance_data();
    void acceptance();
    void overlapExtraction_data();
    void overlapExtraction();
    void overlapFlag_data();
    void overlapFlag();
    void overlapFlagAtBrightnessLimit();
    void motion_data();
    void motion();
    void motionLargeFrames();
};

// The strict thresholds (5, 40, 15) differ from the active ones (255, 128, 128); the motion test
// shows that a step chooses between them.
void tst_StitchingAlgorithm::constructorDefaults()
{
    ZVStitchingAlgorithm a;
    QCOMPARE(a.m_nScaleDivisor, 1);
    QCOMPARE(a.m_nDetectScale, 1);
    QCOMPARE(a.m_nCornerParam, 8);
    QCOMPARE(a.m_nImageWidth, 5000);
    QCOMPARE(a.m_nImageHeight, 5000);
    QCOMPARE(a.m_nMaxWidth, 20000);
    QCOMPARE(a.m_nMaxHeight, 20000);
    QCOMPARE(a.m_nCheckMode, 0);
    QCOMPARE(a.m_nStrict, 1);
    QCOMPARE(a.m_nStrictMotionThreshold, 5);
    QCOMPARE(a.m_fStrictBrightThreshold, 40.0f);
    QCOMPARE(a.m_fStrictSharpThreshold, 15.0f);
    QCOMPARE(a.m_nMotionThreshold, 255);
    QCOMPARE(a.m_fBrightThreshold, 128.0f);
    QCOMPARE(a.m_fSharpThreshold, 128.0f);
    const stitchflags& f = a.m_tStitchFlags;
    QVERIFY(!f.nMatchCount && !f.nOffsetX && !f.nOffsetY && !f.nPosX && !f.nPosY && !f.nOverlapOk);
}

void tst_StitchingAlgorithm::setParameter_data()
{
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("detectScale");
    // In the rows, detectScale is the value SetParameter derives: 2 for divisors 1 and 2, and 1
    // for divisors 3 and 10.
    QTest::newRow("full size") << 1 << 2;
    QTest::newRow("divisor 2") << 2 << 2;
    QTest::newRow("divisor 3") << 3 << 1;
    QTest::newRow("divisor 10") << 10 << 1;
}

void tst_StitchingAlgorithm::setParameter()
{
    QFETCH(int, divisor);
    QFETCH(int, detectScale);
    ZVStitchingAlgorithm a;
    // Earlier state is set to values other than the defaults so the checks below can show that
    // SetParameter leaves the stitch record and the active thresholds untouched.
    a.m_tStitchFlags = record(12, 4, -6, 1);
    a.m_fBrightThreshold = 40.0f;
    a.m_nMotionThreshold = 5;
    // The comparisons below fix the argument order as divisor, corner parameter, check mode,
    // strict.
    a.SetParameter(divisor, 3, 7, 0);
    QCOMPARE(a.m_nScaleDivisor, divisor);
    QCOMPARE(a.m_nCornerParam, 3);
    QCOMPARE(a.m_nCheckMode, 7);
    QCOMPARE(a.m_nStrict, 0);
    QCOMPARE(a.m_nDetectScale, detectScale);
    QCOMPARE(a.m_tStitchFlags.nMatchCount, 12);
    QCOMPARE(a.m_tStitchFlags.nOffsetY, -6);
    QCOMPARE(a.m_fBrightThreshold, 40.0f);
    QCOMPARE(a.m_nMotionThreshold, 5);
}

void tst_StitchingAlgorithm::judgeImageChannel_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("raised");
    // raised is the value a zero byte becomes: 1 for one channel, 2 for three channels.
    QTest::newRow("one channel") << int(CV_8UC1) << 1;
    QTest::newRow("three channels") << int(CV_8UC3) << 2;
}

void tst_StitchingAlgorithm::judgeImageChannel()
{
    QFETCH(int, type);
    QFETCH(int, raised);
    cv::Mat img = ZVTest::texture(7, 9, type, 3);
    // Zeros go at the first byte, at an interior byte and, on the next line, at the last byte of
    // the last row, so both buffer ends and the middle are covered.
    img.at<uchar>(0, 0) = 0;
    // cols * channels - 1 is the last byte of row 6 whatever the channel count.
    img.ptr<uchar>(6)[img.cols * img.channels() - 1] = 0;
    img.at<uchar>(3, 4) = 0;
    const cv::Mat before = img.clone();
    cv::Mat expected = before.clone();
    // The mask is built per byte through reshape(1), so only the zero channel of a three-channel
    // pixel is raised and its other channels stay as they were.
    expected.reshape(1).setTo(raised, before.reshape(1) == 0);
    ZVStitchingAlgorithm a;
    cv::Mat out;
    a.JudgeImageChannel(img, out);
    // The output header shares the input buffer, so the call works in place.
    QCOMPARE(out.data, img.data);
    ZV_COMPARE_MAT(img, expected, 0);
}

void tst_StitchingAlgorithm::firstStepCreatesPanorama_data()
{
    QTest::addColumn<cv::Size>("size");
    QTest::addColumn<int>("type");
    QTest::addColumn<cv::Point>("position");
    // The expected position is half of each side, rounded up: 5 x 3 gives (3, 2) and 100 x 80
    // gives (50, 40), placing the tile near the centre of a panorama twice its size.
    QTest::newRow("5x3, three channels") << cv::Size(5, 3) << int(CV_8UC3) << cv::Point(3, 2);
    QTest::newRow("5x3, one channel") << cv::Size(5, 3) << int(CV_8UC1) << cv::Point(3, 2);
    QTest::newRow("100x80") << cv::Size(100, 80) << int(CV_8UC3) << cv::Point(50, 40);
}

void tst_StitchingAlgorithm::firstStepCreatesPanorama()
{
    QFETCH(cv::Size, size);
    QFETCH(int, type);
    QFETCH(cv::Point, position);
    cv::Mat tile = ZVTest::texture(size.height, size.width, type, 5);
    ZVStitchingAlgorithm a;
    // Zeros are raised first so that the byte count checked at the end equals the tile's byte
    // count.
    a.JudgeImageChannel(tile, tile);
    cv::Point tl, br;
    cv::Mat pano;
    // Step index 0 takes the first-image path, which creates the panorama instead of blending into
    // one.
    a.StitchingImage_offset(0, tile, tile, tile.clone(), tl, br, pano, a.m_tStitchFlags);
    QCOMPARE(pano.rows, 2 * size.height);
    QCOMPARE(pano.cols, 2 * size.width);
    QCOMPARE(pano.type(), type);
    QCOMPARE(cv::Point(a.m_tStitchFlags.nPosX, a.m_tStitchFlags.nPosY), position);
    QCOMPARE(tl, position);
    QCOMPARE(br, position + cv::Point(size.width, size.height));
    // The first step records the tile size, replacing the 5000 x 5000 defaults.
    QCOMPARE(a.m_nImageWidth, size.width);
    QCOMPARE(a.m_nImageHeight, size.height);
    ZV_COMPARE_MAT(pano(cv::Rect(position, size)), tile, 0);
    // The panorama is zero elsewhere, so this count shows that nothing outside the tile rectangle
    // was written.
    QCOMPARE(countNonZeroBytes(pano), int(tile.total() * tile.channels()));
}

void tst_StitchingAlgorithm::borderExpand_data()
{
    QTest::addColumn<cv::Point>("offset");
    QTest::addColumn<cv::Size>("grownSize");
    QTest::addColumn<cv::Point>("shift");
    // Images of 100 x 80 whose last one lies at (50, 40) in a panorama of 200 x 160.
    QTest::newRow("inside") << cv::Point(10, -10) << cv::Size(200, 160) << cv::Point(0, 0);
    // The panorama grows by one image height (80) or width (100) on each side the new image
    // reaches, and an edge that touches also counts. Offset (0, -40) puts the image at row 0, so
    // 80 rows are added on top. Offset (0, 40) ends it at row 160, equal to the panorama's rows,
    // so rows are added at the bottom. Only growth on the top or left shifts the old content.
    QTest::newRow("top edge on row 0") << cv::Point(0, -40) << cv::Size(200, 240) << cv::Point(0, 80);
    QTest::newRow("left edge on column 0") << cv::Point(-50, 0) << cv::Size(300, 160) << cv::Point(100, 0);
    QTest::newRow("bottom edge on the last row") << cv::Point(0, 40) << cv::Size(200, 240) << cv::Point(0, 0);
    QTest::newRow("right edge on the last column") << cv::Point(50, 0) << cv::Size(300, 160) << cv::Point(0, 0);
    QTest::newRow("top and right") << cv::Point(60, -50) << cv::Size(300, 240) << cv::Point(0, 80);
    QTest::newRow("top and left") << cv::Point(-60, -50) << cv::Size(300, 240) << cv::Point(100, 80);
    QTest::newRow("bottom and left") << cv::Point(-60, 50) << cv::Size(300, 240) << cv::Point(100, 0);
    QTest::newRow("bottom and right") << cv::Point(60, 50) << cv::Size(300, 240) << cv::Point(0, 0);
}

void tst_StitchingAlgorithm::borderExpand()
{
    QFETCH(cv::Point, offset);
    QFETCH(cv::Size, grownSize);
    QFETCH(cv::Point, shift);
    ZVStitchingAlgorithm a;
    cv::Mat pano = cv::Mat::zeros(160, 200, CV_8UC3);
    const cv::Mat tile = textured(80, 100, 9);
    tile.copyTo(pano(cv::Rect(50, 40, 100, 80)));
    const cv::Mat before = pano.clone();
    cv::Mat out;
    cv::Point pos, tl, br;
    // The inputs are the image size, the offset, the panorama size, the last position and the
    // current content box; the outputs are the grown panorama, the shifted position and the
    // shifted box.
    a.BorderExpand(pano, 80, 100, offset.x, offset.y, 80, 100, pano.cols, pano.rows, cv::Point(50, 40), out, pos,
                   cv::Point(50, 40), cv::Point(150, 120), tl, br);
    QCOMPARE(out.size(), grownSize);
    QCOMPARE(pos, cv::Point(50, 40) + shift);
    QCOMPARE(tl, cv::Point(50, 40) + shift);
    QCOMPARE(br, cv::Point(150, 120) + shift);
    cv::Mat expected;
    const int top = shift.y;
    const int left = shift.x;
    // The reference pads the old panorama with zeros: shift rows and columns on the top and left,
    // and the remainder up to grownSize on the bottom and right.
    cv::copyMakeBorder(before, expected, top, grownSize.height - 160 - top, left, grownSize.width - 200 - left,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
    ZV_COMPARE_MAT(out, expected, 0);
    // The source panorama keeps its content, so growth does not alter the input's visible pixels.
    ZV_COMPARE_MAT(pano, before, 0);
}

void tst_StitchingAlgorithm::contentBoxRule_data()
{
    QTest::addColumn<cv::Point>("position");
    QTest::addColumn<cv::Point>("topLeft");
    QTest::addColumn<cv::Point>("bottomRight");
    // Box (50, 40) to (150, 120), images of 100 x 80.
    QTest::newRow("same place") << cv::Point(50, 40) << cv::Point(50, 40) << cv::Point(150, 120);
    // The new box is the union of the old box and the 100 x 80 rectangle at position. For "up and
    // right", the image spans (110, -10) to (210, 70), and its union with (50, 40)-(150, 120)
    // gives (50, -10)-(210, 120).
    QTest::newRow("right only") << cv::Point(80, 40) << cv::Point(50, 40) << cv::Point(180, 120);
    QTest::newRow("left only") << cv::Point(20, 40) << cv::Point(20, 40) << cv::Point(150, 120);
    QTest::newRow("up and right") << cv::Point(110, -10) << cv::Point(50, -10) << cv::Point(210, 120);
    QTest::newRow("down and left") << cv::Point(10, 70) << cv::Point(10, 40) << cv::Point(150, 150);
}

void tst_StitchingAlgorithm::contentBoxRule()
{
    QFETCH(cv::Point, position);
    QFETCH(cv::Point, topLeft);
    QFETCH(cv::Point, bottomRight);
    ZVStitchingAlgorithm a;
    cv::Point tl, br;
    // For these rows the result depends only on the old box, the image size and the position.
    a.outputImageCoordate(cv::Point(50, 40), cv::Point(150, 120), -1, -1, 80, 100, position, tl, br);
    QCOMPARE(tl, topLeft);
    QCOMPARE(br, bottomRight);
}

// Worked step: the first image sits at (50, 40) in a 200 x 160 panorama. Offset (60, -50) aims the
// second image at (110, -10). That is above row 0, so 80 rows are added on top, and its right edge
// 210 reaches past 200, so 100 columns are added on the right. The panorama becomes 300 x 240 and
// its content shifts by (0, 80): the first image moves to (50, 120) and the second lands at (110,
// 70). The box is the union (50, 70)-(210, 200).
void tst_StitchingAlgorithm::placementWorkedStep()
{
    ZVStitchingAlgorithm a;
    cv::Mat first = textured(80, 100, 1);
    cv::Mat second = textured(80, 100, 2);
    a.JudgeImageChannel(first, first);
    a.JudgeImageChannel(second, second);
    const cv::Mat secondBefore = second.clone();
    cv::Point tl, br;
    cv::Mat pano;
    a.StitchingImage_offset(0, first, first, first, tl, br, pano, a.m_tStitchFlags);
    QCOMPARE(pano.size(), cv::Size(200, 160));

    stitchflags f = a.m_tStitchFlags;
    f.nOffsetX = 60;
    f.nOffsetY = -50;
    cv::Point pos(f.nPosX, f.nPosY);
    QCOMPARE(pos, cv::Point(50, 40));
    cv::Mat tile;
    a.StitchingImage_imageblend(pano, second, f, tl, br, pos, tl, br, pos, pano, tile);
    QCOMPARE(pano.size(), cv::Size(300, 240));
    QCOMPARE(pos, cv::Point(110, 70));
    QCOMPARE(tl, cv::Point(50, 70));
    QCOMPARE(br, cv::Point(210, 200));
    // The first image moved down by 80 rows; outside the new image's rectangle it is unchanged.
    ZV_COMPARE_MAT(pano(cv::Rect(50, 150, 60, 50)), first(cv::Rect(0, 30, 60, 50)), 0);
    // Where the old content was uncovered, the new image's pixels arrive unchanged.
    ZV_COMPARE_MAT(pano(cv::Rect(150, 70, 60, 80)), secondBefore(cv::Rect(40, 0, 60, 80)), 0);
    // The tile output is the fused tile, in the new image's own pixels.
    QCOMPARE(tile.data, second.data);
    ZV_COMPARE_MAT(pano(cv::Rect(110, 70, 100, 80)), tile, 0);
    // Covered old content under the new image's one-pixel frame stays as it was.
    ZV_COMPARE_MAT(pano(cv::Rect(110, 149, 40, 1)), first(cv::Rect(60, 29, 40, 1)), 0);
    ZV_COMPARE_MAT(pano(cv::Rect(110, 120, 1, 30)), first(cv::Rect(60, 0, 1, 30)), 0);
    // Outside the content box nothing is covered.
    cv::Mat outside = pano.clone();
    // Zeroing the box must leave no non-zero byte; any byte left would be a write outside the
    // tracked box.
    outside(cv::Rect(tl, br)).setTo(cv::Scalar::all(0));
    QCOMPARE(countNonZeroBytes(outside), 0);
}

void tst_StitchingAlgorithm::placementRefusedOutsidePanorama_data()
{
    QTest::addColumn<cv::Point>("offset");
    QTest::addColumn<cv::Point>("position");
    // dy 80 equals the image height and dx -100 equals the width, so no overlap remains. The last
    // row instead puts the position past the 200-column panorama. In every row the call is
    // refused.
    QTest::newRow("dy one image height") << cv::Point(30, 80) << cv::Point(50, 40);
    QTest::newRow("dx one image width") << cv::Point(-100, 10) << cv::Point(50, 40);
    QTest::newRow("position outside the panorama") << cv::Point(10, 10) << cv::Point(500, 40);
}

void tst_StitchingAlgorithm::placementRefusedOutsidePanorama()
{
    QFETCH(cv::Point, offset);
    QFETCH(cv::Point, position);
    ZVStitchingAlgorithm a;
    cv::Mat first = textured(80, 100, 1);
    cv::Point tl, br;
    cv::Mat pano;
    a.StitchingImage_offset(0, first, first, first, tl, br, pano, a.m_tStitchFlags);
    const cv::Mat before = pano.clone();
    stitchflags f = a.m_tStitchFlags;
    f.nOffsetX = offset.x;
    f.nOffsetY = offset.y;
    f.nPosX = position.x;
    f.nPosY = position.y;
    // panoOut shares pano's header data, so any reallocation or reassignment would show as a
    // different data pointer.
    cv::Mat panoOut = pano;
    cv::Mat tile;
    // The -7 sentinels reveal any write to the position and box outputs on the refused path.
    cv::Point tlOut(-7, -7), brOut(-7, -7), posOut(-7, -7);
    a.StitchingImage_imageblend(pano, textured(80, 100, 2), f, tl, br, position, tlOut, brOut, posOut, panoOut,
                                tile);
    QCOMPARE(panoOut.data, pano.data);
    QCOMPARE(panoOut.size(), before.size());
    ZV_COMPARE_MAT(pano, before, 0);
    QVERIFY(tile.empty());
    QCOMPARE(tlOut, cv::Point(-7, -7));
    QCOMPARE(brOut, cv::Point(-7, -7));
    QCOMPARE(posOut, cv::Point(-7, -7));
}

void tst_StitchingAlgorithm::growthReusesSpareRoom()
{
    // A sweep to the right: every step grows the panorama by one image width, but the pixels of
    // the first image are moved only when the spare room runs out, a handful of times.
    ZVStitchingAlgorithm a;
    // 32 x 24 tiles: the first goes at (16, 12) in a 64 x 48 panorama. Each step adds 30 to x, so
    // the rows never need to grow (12 + 24 < 48).
    cv::Mat first = textured(24, 32, 1);
    cv::Point tl, br;
    cv::Mat pano;
    a.StitchingImage_offset(0, first, first, first, tl, br, pano, a.m_tStitchFlags);
    stitchflags f = a.m_tStitchFlags;
    cv::Point pos(f.nPosX, f.nPosY);
    // The address of the first image's top-left pixel; it changes only when the panorama's pixels
    // are copied to a new buffer.
    const uchar* lastAddress = pano.ptr(pos.y, pos.x);
    int moves = 0;
    const int steps = 60;
    for (int i = 1; i <= steps; ++i) {
        f.nOffsetX = 30;
        f.nOffsetY = 0;
        f.nPosX = pos.x;
        f.nPosY = pos.y;
        cv::Mat img = textured(24, 32, 100 + i);
        cv::Mat tile;
        const cv::Point firstPos = tl;
        a.StitchingImage_imageblend(pano, img, f, tl, br, pos, tl, br, pos, pano, tile);
        QCOMPARE(tl, firstPos);
        QCOMPARE(pos, cv::Point(16 + 30 * i, 12));
        QCOMPARE(br, cv::Point(48 + 30 * i, 36));
        // tl never moves in this sweep, so comparing the buffer address at tl counts how many
        // times the content was relocated.
        const uchar* address = pano.ptr(tl.y, tl.x);
        if (address != lastAddress)
            ++moves;
        lastAddress = address;
        QCOMPARE(pano.rows, 48);
        // The panorama keeps at least one column past the box, because an edge that touches
        // triggers growth, and at most one tile width of spare columns.
        QVERIFY(pano.cols >= br.x + 1);
        QVERIFY(pano.cols <= br.x + 32);
    }
    QVERIFY2(moves <= 10, qPrintable(QString("moved %1 times in %2 steps").arg(moves).arg(steps)));
    // Columns 0 to 28 of the first image end at panorama column 44, left of the second image at
    // 46, so later fusion never touches them.
    ZV_COMPARE_MAT(pano(cv::Rect(16, 12, 29, 24)), first(cv::Rect(0, 0, 29, 24)), 0);
    cv::Mat outside = pano.clone();
    outside(cv::Rect(tl, br)).setTo(cv::Scalar::all(0));
    QCOMPARE(countNonZeroBytes(outside), 0);
}

void tst_StitchingAlgorithm::growthMatchesExactGrowth_data()
{
    QTest::addColumn<std::vector<cv::Point>>("offsets");
    // Tiles of 32 x 24; each offset moves the next tile from the last placed one.
    auto repeat = [](cv::Point offset, int times) { return std::vector<cv::Point>(size_t(times), offset); };
    // Steps of 17 rows and 11 or 23 columns are smaller than the 24 x 32 tile, so each tile
    // overlaps the one before it.
    QTest::newRow("down") << repeat({0, 17}, 14);
    QTest::newRow("down and left") << repeat({-11, 17}, 14);
    QTest::newRow("down and right") << repeat({11, 17}, 14);
    QTest::newRow("up") << repeat({0, -17}, 14);
    QTest::newRow("up and left") << repeat({-11, -17}, 14);
    QTest::newRow("left") << repeat({-23, 0}, 14);
    // Six steps down, then five each right, up, left and down, so the path loops back over content
    // placed earlier.
    std::vector<cv::Point> turns = repeat({0, 17}, 6);
    for (const cv::Point& p : {cv::Point(23, 0), cv::Point(0, -17), cv::Point(-23, 0), cv::Point(0, 17)})
        for (int i = 0; i < 5; ++i)
            turns.push_back(p);
    QTest::newRow("down, then around") << turns;
    // Four rows of four horizontal steps, alternating right and left, each row followed by one
    // step down.
    std::vector<cv::Point> snake;
    for (int row = 0; row < 4; ++row) {
        for (int i = 0; i < 4; ++i)
            snake.emplace_back(row % 2 == 0 ? 23 : -23, 0);
        snake.emplace_back(0, 17);
    }
    QTest::newRow("snake downwards") << snake;
}

void tst_StitchingAlgorithm::growthMatchesExactGrowth()
{
    QFETCH(std::vector<cv::Point>, offsets);
    // Every step is done twice: by the algorithm, whose panorama grows into spare room, and by
    // the plain rule, which adds one tile's rows or columns with cv::copyMakeBorder; sizes,
    // positions, boxes and pixels agree after every step.
    ZVStitchingAlgorithm a;
    // A separate object does the reference fusion, so the reference has no effect on a's state.
    ZVStitchingAlgorithm fuser;
    cv::Mat first = textured(24, 32, 1);
    cv::Point tl, br;
    cv::Mat pano;
    a.StitchingImage_offset(0, first, first, first, tl, br, pano, a.m_tStitchFlags);
    cv::Mat exact = pano.clone();
    cv::Point pos(a.m_tStitchFlags.nPosX, a.m_tStitchFlags.nPosY);
    cv::Point exactPos = pos, exactTl = tl, exactBr = br;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const cv::Point d = offsets[i];
        cv::Mat img = textured(24, 32, unsigned(10 + i));
        const cv::Mat imgBefore = img.clone();

        const int nx = exactPos.x + d.x, ny = exactPos.y + d.y;
        // Reference growth rule: a tile at or before row 0 adds one tile height on top, and one
        // whose bottom reaches the last row adds it at the bottom (for example 48 rows with ny =
        // 31 gives 55 >= 48). Columns follow the same rule. Top and bottom growth never apply
        // together in one step.
        const int top = ny <= 0 ? 24 : 0;
        const int bottom = ny > 0 && ny + 24 >= exact.rows ? 24 : 0;
        const int left = nx <= 0 ? 32 : 0;
        const int right = nx > 0 && nx + 32 >= exact.cols ? 32 : 0;
        cv::copyMakeBorder(exact, exact, top, bottom, left, right, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        const cv::Point shift(left, top);
        // Region of the new tile in the grown reference, after the old content has shifted by the
        // added top and left borders.
        const cv::Rect region(exactPos + shift + d, cv::Size(32, 24));
        cv::Mat fused = imgBefore.clone();
        cv::Mat out;
        // The panorama region is cloned before fusion, so the copy back on the next line does not
        // write into the fusion's input.
        fuser.TwoImageFusion(exact(region).clone(), fused, out);
        out.copyTo(exact(region));
        exactPos = region.tl();
        exactTl += shift;
        exactBr += shift;
        // The box is widened to the union of the shifted old box and the new region.
        exactTl = cv::Point(std::min(exactTl.x, region.x), std::min(exactTl.y, region.y));
        exactBr = cv::Point(std::max(exactBr.x, region.br().x), std::max(exactBr.y, region.br().y));

        // Each step starts from a's record and sets the offset and the last position, as a caller
        // would.
        stitchflags f = a.m_tStitchFlags;
        f.nOffsetX = d.x;
        f.nOffsetY = d.y;
        f.nPosX = pos.x;
        f.nPosY = pos.y;
        cv::Mat tile;
        a.StitchingImage_imageblend(pano, img, f, tl, br, pos, tl, br, pos, pano, tile);
        const QByteArray step = QByteArray::number(int(i));
        // The visible size must match the reference exactly, even though a's panorama grows into
        // spare room.
        QVERIFY2(pano.size() == exact.size(), step.constData());
        QVERIFY2(pos == exactPos, step.constData());
        QVERIFY2(tl == exactTl && br == exactBr, step.constData());
        ZV_COMPARE_MAT(pano, exact, 0);
    }
}

void tst_StitchingAlgorithm::copiesGrowApart()
{
    // Two objects go on from one grown panorama; what the first writes where its panorama grows
    // again never shows in the border that the second adds.
    ZVStitchingAlgorithm a;
    cv::Mat pano = cv::Mat::zeros(160, 200, CV_8UC3);
    textured(80, 100, 9).copyTo(pano(cv::Rect(50, 40, 100, 80)));
    cv::Mat grown;
    cv::Point pos, tl, br;
    // 300 x 160 panorama: position (50, 40) with offset 60 ends at 210 >= 200, so 100 columns are
    // added.
    a.BorderExpand(pano, 80, 100, 60, 0, 80, 100, pano.cols, pano.rows, cv::Point(50, 40), grown, pos,
                   cv::Point(50, 40), cv::Point(150, 120), tl, br);
    QCOMPARE(grown.size(), cv::Size(300, 160));
    // Both copy construction and assignment are taken after the growth, so each path is checked.
    ZVStitchingAlgorithm copied(a);
    ZVStitchingAlgorithm assigned;
    assigned = a;
    const cv::Mat before = grown.clone();

    cv::Mat first;
    // With offset 160 the image ends at column 310 >= 300, so another 100 columns are added,
    // giving 400.
    a.BorderExpand(grown, 80, 100, 160, 0, 80, 100, grown.cols, grown.rows, cv::Point(50, 40), first, pos, tl, br,
                   tl, br);
    QCOMPARE(first.size(), cv::Size(400, 160));
    // The value 77 in a's newly added columns would appear in the copies' border if their growth
    // reused the same memory.
    first(cv::Rect(300, 0, 100, 160)).setTo(cv::Scalar::all(77));

    for (ZVStitchingAlgorithm* other : {&copied, &assigned}) {
        cv::Mat second;
        cv::Point p2, tl2, br2;
        other->BorderExpand(grown, 80, 100, 160, 0, 80, 100, grown.cols, grown.rows, cv::Point(50, 40), second, p2,
                           tl, br, tl2, br2);
        QCOMPARE(second.size(), cv::Size(400, 160));
        QCOMPARE(countNonZeroBytes(second(cv::Rect(300, 0, 100, 160))), 0);
        ZV_COMPARE_MAT(second(cv::Rect(0, 0, 300, 160)), before, 0);
    }
}

void tst_StitchingAlgorithm::acceptance_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("ok");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<bool>("accepted");
    // The larger-magnitude offset is divided by its image side and must lie strictly between 0.1
    // and 0.9: 100 / 1000 is rejected and 101 is accepted. On a tie the rows decide: 750 / 800
    // exceeds 0.9, while 700 / 800 passes. More than 10 matches are required, and a cleared
    // overlap flag rejects even 200. The other axis at the full 800 rows rejects, while 798
    // passes. The divisor shrinks the sides: with divisor 2, 450 / 500 is exactly 0.9 and is
    // rejected.
    QTest::newRow("exactly 10 %") << 20 << 100 << 50 << 1 << 800 << 1000 << 1 << false;
    QTest::newRow("just above 10 %") << 20 << 101 << 50 << 1 << 800 << 1000 << 1 << true;
    QTest::newRow("exactly 90 %") << 20 << -900 << 50 << 1 << 800 << 1000 << 1 << false;
    QTest::newRow("just below 90 %") << 20 << -899 << 50 << 1 << 800 << 1000 << 1 << true;
    QTest::newRow("tie takes the rows") << 20 << 750 << 750 << 1 << 800 << 1000 << 1 << false;
    QTest::newRow("tie within the rows") << 20 << 700 << -700 << 1 << 800 << 1000 << 1 << true;
    QTest::newRow("10 pairs") << 10 << 300 << 0 << 1 << 800 << 1000 << 1 << false;
    QTest::newRow("11 pairs") << 11 << 300 << 0 << 1 << 800 << 1000 << 1 << true;
    QTest::newRow("check failed") << 200 << 300 << 0 << 0 << 800 << 1000 << 1 << false;
    QTest::newRow("other axis one image size") << 20 << 850 << 800 << 1 << 800 << 1000 << 1 << false;
    QTest::newRow("other axis just inside") << 20 << 850 << 798 << 1 << 800 << 1000 << 1 << true;
    QTest::newRow("divisor 2, reduced offsets") << 20 << 250 << 0 << 1 << 800 << 1000 << 2 << true;
    QTest::newRow("divisor 2, 90 % of the reduced size") << 20 << 450 << 0 << 1 << 800 << 1000 << 2 << false;
    QTest::newRow("divisor 10, reduced offsets") << 20 << 40 << 0 << 1 << 800 << 1000 << 10 << true;
}

void tst_StitchingAlgorithm::acceptance()
{
    QFETCH(int, count);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, ok);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, divisor);
    QFETCH(bool, accepted);
    // 0.1f and 0.9f are the lower and upper ratio bounds these rows are measured against.
    QCOMPARE(quilt_p::isAccepted(record(count, dx, dy, ok), rows, cols, divisor, 0.1f, 0.9f), accepted);
}

void tst_StitchingAlgorithm::overlapExtraction_data()
{
    QTest::addColumn<cv::Point>("offset");
    QTest::addColumn<cv::Rect>("panoRect");
    QTest::addColumn<cv::Rect>("imageRect");
    // A new image of 10 columns and 8 rows; the last one at (20, 30).
    QTest::newRow("offset (-3, 4)") << cv::Point(-3, 4) << cv::Rect(20, 34, 7, 4) << cv::Rect(3, 0, 7, 4);
    QTest::newRow("offset (0, 0)") << cv::Point(0, 0) << cv::Rect(20, 30, 10, 8) << cv::Rect(0, 0, 10, 8);
    QTest::newRow("offset (4, -2)") << cv::Point(4, -2) << cv::Rect(24, 30, 6, 6) << cv::Rect(0, 2, 6, 6);
    QTest::newRow("overlap 2 x 2") << cv::Point(8, -6) << cv::Rect(28, 30, 2, 2) << cv::Rect(0, 6, 2, 2);
    // An overlap only one column or one row wide comes out empty, as does no overlap at all; 2 x 2
    // is still extracted.
    QTest::newRow("one column") << cv::Point(9, 0) << cv::Rect() << cv::Rect();
    QTest::newRow("one row") << cv::Point(0, -7) << cv::Rect() << cv::Rect();
    QTest::newRow("none") << cv::Point(-12, 0) << cv::Rect() << cv::Rect();
}

void tst_StitchingAlgorithm::overlapExtraction()
{
    QFETCH(cv::Point, offset);
    QFETCH(cv::Rect, panoRect);
    QFETCH(cv::Rect, imageRect);
    const cv::Mat pano = ZVTest::texture(60, 50, CV_8UC3, 4);
    const cv::Mat image = ZVTest::texture(8, 10, CV_8UC3, 5);
    ZVStitchingAlgorithm a;
    cv::Mat po, io;
    a.TakeOutOverLapImageFromOrvaneImage(cv::Point(20, 30), offset.x, offset.y, pano, image, po, io);
    if (panoRect.empty()) {
        QVERIFY(po.empty());
        QVERIFY(io.empty());
        int flag = -1;
        // Empty overlaps give flag 0.
        a.CalacOverLapImageFlages(offset.x, offset.y, 8, 10, po, io, flag);
        QCOMPARE(flag, 0);
        return;
    }
    ZV_COMPARE_MAT(po, pano(panoRect), 0);
    ZV_COMPARE_MAT(io, image(imageRect), 0);
    QVERIFY(po.data != pano.data && io.data != image.data);

    cv::Mat fo, so;
    // This variant takes the last image's own 10 x 8 block, so it works in that image's local
    // coordinates; the (99, 99) position does not change the result.
    a.TakeOutOverLapImage(cv::Point(99, 99), offset.x, offset.y, pano(cv::Rect(20, 30, 10, 8)), image, fo, so);
    ZV_COMPARE_MAT(fo, po, 0);
    ZV_COMPARE_MAT(so, io, 0);
}

void tst_StitchingAlgorithm::overlapFlag_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("strict");
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("sharpIsNumber");
    QTest::newRow("identical, lenient") << "identical" << 0 << 1 << true;
    QTest::newRow("identical, strict") << "identical" << 1 << 1 << true;
    QTest::newRow("flat") << "flat" << 0 << 0 << false;
    // Twenty-one columns, like a flat image, gives a sharpness that is not a number and flag 0.
    QTest::newRow("narrower than 22 pixels") << "narrow" << 0 << 0 << false;
    // dy 60 equals the 60 rows, so the flag is 0 even though brightness and sharpness both measure
    // zero.
    QTest::newRow("offset past the rows") << "farrows" << 0 << 0 << true;
}

void tst_StitchingAlgorithm::overlapFlag()
{
    QFETCH(QString, kind);
    QFETCH(int, strict);
    QFETCH(int, flag);
    QFETCH(bool, sharpIsNumber);
    cv::Mat first = textured(60, 80, 7);
    cv::Mat second = first.clone();
    int dy = 0;
    if (kind == "flat") {
        first = cv::Mat(60, 80, CV_8UC3, cv::Scalar(90, 100, 110));
        second = first.clone();
    } else if (kind == "narrow") {
        first = first.colRange(0, 21).clone();
        second = first.clone();
    } else if (kind == "farrows") {
        dy = 60;
    }
    ZVStitchingAlgorithm a;
    // Strict mode uses the strict limits of 40 and 15; lenient mode uses 128 for both.
    a.m_fBrightThreshold = strict ? a.m_fStrictBrightThreshold : 128.0f;
    a.m_fSharpThreshold = strict ? a.m_fStrictSharpThreshold : 128.0f;
    float bright = -1.0f, sharp = -1.0f;
    a.CalacOverLapImageBright(first, second, bright);
    a.CalacOverLapImageDefinition(first, second, sharp);
    // Identical overlaps give a brightness difference of 0 in every row.
    QCOMPARE(bright, 0.0f);
    QCOMPARE(!std::isnan(sharp), sharpIsNumber);
    if (sharpIsNumber)
        QCOMPARE(sharp, 0.0f);
    int result = -1;
    // 60 and 80 are the image rows and columns, against which dy is judged.
    a.CalacOverLapImageFlages(0, dy, 60, 80, first, second, result);
    QCOMPARE(result, flag);
}

void tst_StitchingAlgorithm::overlapFlagAtBrightnessLimit()
{
    const cv::Mat first = textured(60, 80, 8);
    cv::Mat second = first.clone();
    // OpenCV's add saturates, so bytes above 225 clip to 255 in the brightened left half.
    second(cv::Rect(0, 0, 40, 60)) += cv::Scalar::all(30);
    ZVStitchingAlgorithm a;
    float bright = 0.0f, sharp = 0.0f;
    a.CalacOverLapImageBright(first, second, bright);
    a.CalacOverLapImageDefinition(first, second, sharp);
    QVERIFY(bright > 0.0f);
    QVERIFY(!std::isnan(sharp));
    // The sharpness limit is set above the measured value, so only brightness decides the flag.
    a.m_fSharpThreshold = sharp + 1.0f;
    int flag = -1;
    a.m_fBrightThreshold = bright;
    // A limit equal to the measured brightness gives flag 0, and the next larger float gives 1, so
    // the difference must be strictly below the limit.
    a.CalacOverLapImageFlages(0, 0, 60, 80, first, second, flag);
    QCOMPARE(flag, 0);
    a.m_fBrightThreshold = std::nextafter(bright, std::numeric_limits<float>::infinity());
    a.CalacOverLapImageFlages(0, 0, 60, 80, first, second, flag);
    QCOMPARE(flag, 1);
}

void tst_StitchingAlgorithm::motion_data()
{
    QTest::addColumn<int>("difference");
    QTest::addColumn<int>("strict");
    QTest::addColumn<int>("ok");
    // Both limits are strict: with the strict threshold of 5, a difference of 4 passes and 5
    // fails; with the lenient threshold of 255, 254 passes and 255 fails.
    QTest::newRow("identical, strict") << 0 << 1 << 1;
    QTest::newRow("4, strict") << 4 << 1 << 1;
    QTest::newRow("exactly 5, strict") << 5 << 1 << 0;
    QTest::newRow("5, lenient") << 5 << 0 << 1;
    QTest::newRow("254, lenient") << 254 << 0 << 1;
    QTest::newRow("255, lenient") << 255 << 0 << 0;
}

void tst_StitchingAlgorithm::motion()
{
    QFETCH(int, difference);
    QFETCH(int, strict);
    QFETCH(int, ok);
    const cv::Mat previous(40, 50, CV_8UC3, cv::Scalar::all(0));
    const cv::Mat current(40, 50, CV_8UC3, cv::Scalar::all(difference));
    ZVStitchingAlgorithm a;
    // For constant frames that differ by d, the motion measure is exactly d.
    QCOMPARE(a.ImageMotionModel(previous, current), difference);

    // Through the step, in the stillness mode: the check decides nOverlapOk.
    a.SetParameter(1, 8, 1, strict);
    cv::Point tl, br;
    cv::Mat pano;
    a.StitchingImage_offset(0, previous, previous, current, tl, br, pano, a.m_tStitchFlags);
    QCOMPARE(a.m_tStitchFlags.nOverlapOk, ok);
    // SetParameter on its own left the thresholds alone in setParameter, so this value shows that
    // the step itself picks the strict or lenient threshold.
    QCOMPARE(a.m_nMotionThreshold, strict ? 5 : 255);
}

void tst_StitchingAlgorithm::motionLargeFrames()
{
    // 3000 x 3000 pixels differing by 255 sum past 2^31.
    const cv::Mat previous(3000, 3000, CV_8UC1, cv::Scalar(0));
    // 9,000,000 pixels times 255 is 2,295,000,000, above INT_MAX (2,147,483,647); a result of 255
    // shows the sum does not wrap.
    const cv::Mat current(3000, 3000, CV_8UC1, cv::Scalar(255));
    ZVStitchingAlgorithm a;
    QCOMPARE(a.ImageMotionModel(previous, current), 255);
    // With a 10 x 10 current frame against the 3000 x 3000 previous one, the result is still 255.
    QCOMPARE(a.ImageMotionModel(previous, current(cv::Rect(0, 0, 10, 10))), 255);
}

ZV_TEST_MAIN(tst_StitchingAlgorithm)
#include "tst_stitchingalgorithm.moc"
