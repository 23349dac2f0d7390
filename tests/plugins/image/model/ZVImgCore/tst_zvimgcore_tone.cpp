/*
 * Qt Test cases for the tone operations of ZVImgCore: smoothing, levels, automatic brightness and
 * contrast stretch, histogram equalisation, the display histogram, thresholding, colour
 * decomposition and the image type text. Most tests drive the two static images. A test loads an
 * input into s_bakImg, often sets s_curImg to a sentinel, and calls one ZVImgCore method. It then
 * compares s_curImg with a result built directly from OpenCV calls, and s_bakImg with the
 * untouched input. Refusal cases snapshot the working image first and check that both its buffer
 * and its pixels survive, while histogram tests set the core's m_pImage and read the 256 bins of
 * calcHistogram, scaled to per mille of the largest bin.
 */
#include "zvlevels.h"
#include "zvpicmodelfixture.h"
#include "zvtest.h"

#include "Levels.h"
#include "ZVBusyGuard.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"

#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <utility>
#include <limits>
#include <vector>

namespace
{

// Any depth other than CV_16U is named "8-bit"; the text only ends up in data-row names.
const char* depthName(int depth)
{
    return depth == CV_16U ? "16-bit" : "8-bit";
}

// A seeded texture of @p type; 16-bit samples spread over the whole range.
cv::Mat textured(int type, unsigned seed, int rows = 24, int cols = 32)
{
    return ZVTest::texture(rows, cols, type, seed);
}

// Loads @p image as the backup and a copy as the working image.
void loadPair(const cv::Mat& image)
{
    // Both are clones, so the caller's matrix, the backup and the working image each have their
    // own buffer, which lets a test tell a result that shares the backup's buffer from one that
    // merely has equal pixels.
    ZVImgCore::s_bakImg = image.clone();
    ZVImgCore::s_curImg = image.clone();
}

// A working image that no operation would produce: proves an operation left it alone.
cv::Mat sentinel()
{
    return cv::Mat(5, 7, CV_8UC3, cv::Scalar(11, 22, 33));
}

// The working image's buffer and a copy of its pixels, taken before an operation.
struct Snapshot
{
    // Copying a cv::Mat copies the header and shares the data, so this keeps the working buffer
    // alive and its address available for comparison.
    cv::Mat header;
    // A deep copy, so any write into the working buffer shows up as a pixel difference.
    cv::Mat pixels;
};

Snapshot snapshot()
{
    return {ZVImgCore::s_curImg, ZVImgCore::s_curImg.clone()};
}

// Checks that the working image still has the buffer and the pixels of @p before.
void verifyUntouched(const Snapshot& before)
{
    // The address check catches an operation that replaced the working image with equal pixels;
    // the pixel check catches one that wrote into the same buffer.
    QCOMPARE(static_cast<const void*>(ZVImgCore::s_curImg.data), static_cast<const void*>(before.header.data));
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, before.pixels, 0);
}

// A grey image whose columns run through @p first .. @p first + levels - 1, @p rows rows each.
cv::Mat grey8Ramp(int first, int levels, int rows)
{
    // Each value is cast to uchar, so first + levels - 1 must not exceed 255; the ramps here run
    // from 20 to 219.
    cv::Mat m(rows, levels, CV_8UC1);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < levels; ++x)
            m.at<uchar>(y, x) = static_cast<uchar>(first + x);
    }
    return m;
}

// The histogram of the 24-bit RGB rendering of @p image, counted sample by sample.
std::vector<long long> referenceCounts(const QImage& image, int channel)
{
    // Converting to RGB888 first makes any QImage format countable on the same 24-bit rendering; a
    // grey pixel yields three equal samples.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<long long> counts(256, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            // Channel 0 counts all three samples of a pixel, 3 only red, 2 only green and 1 only
            // blue, so one pixel adds up to three counts.
            if (channel == 0 || channel == 3)
                ++counts[static_cast<size_t>(qRed(pixel))];
            if (channel == 0 || channel == 2)
                ++counts[static_cast<size_t>(qGreen(pixel))];
            if (channel == 0 || channel == 1)
                ++counts[static_cast<size_t>(qBlue(pixel))];
        }
    }
    return counts;
}

QVector<int> scaled(const std::vector<long long>& counts)
{
    // Bins become per mille of the largest count by integer division: a 2 by 2 pure red image on
    // channel 0 has 8 counts at 0 and 4 at 255, giving 1000 and 500.
    long long largest = 0;
    for (long long c : counts)
        largest = std::max(largest, c);
    QVector<int> bins(256);
    for (int i = 0; i < 256; ++i)
        bins[i] = static_cast<int>(counts[static_cast<size_t>(i)] * 1000 / largest);
    return bins;
}

QVector<int> histogramOf(ZVImgCore& core, int channel)
{
    // Prefilled with -7, a value no scaled count can take, so bins the call left unwritten remain
    // visible.
    QVector<int> bins(256, -7);
    core.calcHistogram(channel, bins.data());
    return bins;
}

// The stretch by hand: 8-bit work image, scale and shift, back to the source's type.
cv::Mat stretched(const cv::Mat& src, int minGray, int maxGray)
{
    cv::Mat work;
    // The stretch works on the 8-bit colour rendering and is converted back to the source type, so
    // a grey or 16-bit source passes through the same conversions as a colour one.
    ZVImageConvert::ConvertColorMode(src, work, CV_8UC3);
    // alpha maps the span onto 0..255: for limits 20 and 217, alpha = 255 / 197 ≈ 1.294.
    const float alpha = 255.0f / static_cast<float>(maxGray - minGray);
    // beta = -minGray · alpha, about -25.9 for minGray 20, so minGray lands on 0; levels above
    // maxGray saturate at 255 in convertTo.
    const float beta = -static_cast<float>(minGray * static_cast<double>(alpha));
    cv::Mat out;
    work.convertTo(out, -1, alpha, beta);
    ZVImageConvert::ConvertColorMode(out, out, src.type());
    return out;
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without that suffix.
class tst_ZVImgCoreTone : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void smoothing_data();
    void smoothing();
    void gaussianBlurEntry();
    void smoothingRefusesBadRadius_data();
    void smoothingRefusesBadRadius();
    void smoothingOnUnsupportedBackup_data();
    void smoothingOnUnsupportedBackup();

    void levels_data();
    void levels();
    void levelsRefused_data();
    void levelsRefused();

    void stretch_data();
    void stretch();
    void stretchLeavesUnchanged_data();
    void stretchLeavesUnchanged();
    void stretchRefusesClipPercentage_data();
    void stretchRefusesClipPercentage();
    void equalizeTwoLevels();
    void equalizeWorksOnWorkingImage();

    void histogramPureRed_data();
    void histogramPureRed();
    void histogramReadsRowByRow();
    void histogramLargeCounts();
    void histogramOtherFormats_data();
    void histogramOtherFormats();
    void histogramLeavesArrayUntouched_data();
    void histogramLeavesArrayUntouched();

    void threshold_data();
    void threshold();
    void thresholdRefused_data();
    void thresholdRefused();

    void decomposition_data();
    void decomposition();
    void decompositionUnchangedCopy_data();
    void decompositionUnchangedCopy();

    void imageType_data();
    void imageType();

private:
    // init and cleanup both require reset() to succeed, so every test function starts and ends
    // with a fixture reset.
    ZVPicModelFixture m_picmodel;
};

void tst_ZVImgCoreTone::init()
{
    QVERIFY(m_picmodel.reset());
}

void tst_ZVImgCoreTone::cleanup()
{
    QVERIFY(m_picmodel.reset());
}

void tst_ZVImgCoreTone::smoothing_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("type");

    const struct
    {
        int method;
        const char* name;
    } methods[] = {{0, "Gaussian"}, {1, "box"}, {2, "median"}, {7, "other (Gaussian)"}};
    for (const auto& m : methods) {
        for (int radius : {0, 1, 2, 5}) {
            for (int depth : {CV_8U, CV_16U}) {
                for (int channels : {1, 3}) {
                    // 4 methods, 4 radii, 2 depths and 2 channel counts give 64 rows; method 7 is
                    // expected to behave as the Gaussian filter.
                    QTest::addRow("%s r%d %s C%d", m.name, radius, depthName(depth), channels)
                        << m.method << radius << CV_MAKETYPE(depth, channels);
                }
            }
        }
    }
}

void tst_ZVImgCoreTone::smoothing()
{
    QFETCH(int, method);
    QFETCH(int, radius);
    QFETCH(int, type);

    // The seed depends on the radius, so rows with different radii smooth different textures.
    const cv::Mat backup = textured(type, 17u + static_cast<unsigned>(radius));
    loadPair(backup);
    // With the sentinel as the working image, a correct result can only have come from the backup.
    ZVImgCore::s_curImg = sentinel();
    // Kernel side from the radius: radius 2 gives a 5 by 5 kernel, radius 0 a 1 by 1 kernel.
    const int k = 2 * radius + 1;

    cv::Mat expected;
    if (method == 1) {
        cv::blur(backup, expected, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    } else if (method == 2) {
        // Unlike the box and Gaussian expectations, the median one goes through the 8-bit colour
        // rendering and back to the backup's type.
        cv::Mat work;
        ZVImageConvert::ConvertColorMode(backup, work, CV_8UC3);
        cv::medianBlur(work, expected, k);
        ZVImageConvert::ConvertColorMode(expected, expected, type);
    } else {
        cv::GaussianBlur(backup, expected, cv::Size(k, k), 0, 0, cv::BORDER_REFLECT_101);
    }

    ZVImgCore core;
    core.Smooth(method, radius);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, backup, 0);
    // The result must sit in its own buffer, not in the backup's.
    QVERIFY(ZVImgCore::s_curImg.data != ZVImgCore::s_bakImg.data);
    // A 1 by 1 box average leaves every pixel as it was.
    if (method == 1 && radius == 0)
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, backup, 0);

    // A second run with another radius replaces the first result instead of stacking on it.
    core.Smooth(method, radius + 1);
    // Getting the first result back after a run with a larger radius holds only if every run
    // starts from the backup rather than from the working image.
    core.Smooth(method, radius);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
}

void tst_ZVImgCoreTone::gaussianBlurEntry()
{
    const cv::Mat backup = textured(CV_8UC3, 5);
    loadPair(backup);
    cv::Mat expected;
    // GaussianBlur(3) is expected to act as radius 3, that is a 7 by 7 kernel with sigma derived
    // from the size.
    cv::GaussianBlur(backup, expected, cv::Size(7, 7), 0, 0, cv::BORDER_REFLECT_101);

    ZVImgCore core;
    core.GaussianBlur(3);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
}

void tst_ZVImgCoreTone::smoothingRefusesBadRadius_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("radius");
    QTest::addColumn<bool>("emptyBackup");

    for (int method : {0, 1, 2}) {
        QTest::addRow("method %d, radius -1", method) << method << -1 << false;
        // With INT_MAX as radius, the kernel side 2r + 1 does not fit in an int.
        QTest::addRow("method %d, radius beyond any kernel", method) << method << std::numeric_limits<int>::max() << false;
        // Radius 2 is valid, so only the missing backup can cause the refusal.
        QTest::addRow("method %d, empty backup", method) << method << 2 << true;
    }
}

void tst_ZVImgCoreTone::smoothingRefusesBadRadius()
{
    QFETCH(int, method);
    QFETCH(int, radius);
    QFETCH(bool, emptyBackup);

    if (!emptyBackup)
        ZVImgCore::s_bakImg = textured(CV_8UC3, 3);
    ZVImgCore::s_curImg = sentinel();
    const Snapshot before = snapshot();

    ZVImgCore core;
    core.Smooth(method, radius);
    verifyUntouched(before);
    // The GaussianBlur entry must refuse the same radius and backup as Smooth with method 0.
    if (method == 0) {
        core.GaussianBlur(radius);
        verifyUntouched(before);
    }
}

void tst_ZVImgCoreTone::smoothingOnUnsupportedBackup_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("matchingWorkingImage");

    // The converter makes no 8-bit colour image of a two-channel one, and OpenCV's Gaussian
    // filter refuses 32-bit integers.
    for (bool matching : {false, true}) {
        const char* working = matching ? "working image of the same type" : "other working image";
        QTest::addRow("two channels, median, %s", working) << int(CV_8UC2) << 2 << matching;
        QTest::addRow("32-bit integers, Gaussian, %s", working) << int(CV_32SC1) << 0 << matching;
    }
}

void tst_ZVImgCoreTone::smoothingOnUnsupportedBackup()
{
    QFETCH(int, type);
    QFETCH(int, method);
    QFETCH(bool, matchingWorkingImage);

    // A 6 by 6 backup of ones; the matching rows give the working image the same type and size but
    // value 9, so it stays distinguishable from any result.
    ZVImgCore::s_bakImg = cv::Mat(6, 6, type);
    ZVImgCore::s_bakImg.setTo(1);
    if (matchingWorkingImage) {
        ZVImgCore::s_curImg = cv::Mat(6, 6, type);
        ZVImgCore::s_curImg.setTo(9);
    } else {
        ZVImgCore::s_curImg = sentinel();
    }
    const Snapshot before = snapshot();

    ZVImgCore core;
    // An exception escaping Smooth fails the row instead of aborting the whole run.
    try {
        core.Smooth(method, 1);
    } catch (...) {
        QFAIL("an exception left Smooth");
    }
    verifyUntouched(before);
}

void tst_ZVImgCoreTone::levels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    // Whether the image is large (2^23 pixels and more).
    QTest::addColumn<bool>("large");

    const struct
    {
        int type;
        const char* name;
    } types[] = {{CV_8UC3, "8-bit colour"}, {CV_16UC3, "16-bit colour"}, {CV_8UC1, "8-bit grey"}, {CV_16UC1, "16-bit grey"}};
    for (const auto& t : types) {
        // Channel codes as referenceCounts reads them: 0 all, 1 blue, 2 green, 3 red.
        QTest::addRow("%s, all channels 50..200", t.name) << t.type << 0 << 50 << 200 << false;
        QTest::addRow("%s, blue 30..120", t.name) << t.type << 1 << 30 << 120 << false;
        QTest::addRow("%s, green 0..255", t.name) << t.type << 2 << 0 << 255 << false;
        QTest::addRow("%s, red 100..110", t.name) << t.type << 3 << 100 << 110 << false;
        // On a single channel, a span of 1 changes no value and is expected to count as identity.
        QTest::addRow("%s, blue span 1 stays identity", t.name) << t.type << 1 << 100 << 101 << false;
        QTest::addRow("%s, all channels 0..255", t.name) << t.type << 0 << 0 << 255 << false;
    }
    // Large rows cover both identity cases and one colour image, on more than 2^23 pixels.
    QTest::addRow("large 8-bit colour, all channels 0..255") << CV_8UC3 << 0 << 0 << 255 << true;
    QTest::addRow("large 8-bit grey, all channels 0..255") << CV_8UC1 << 0 << 0 << 255 << true;
    QTest::addRow("large 16-bit colour, blue span 1 stays identity") << CV_16UC3 << 1 << 100 << 101 << true;
}

void tst_ZVImgCoreTone::levels()
{
    QFETCH(int, type);
    QFETCH(int, channel);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(bool, large);

    // Levels work on each pixel alone: a large image is the small one tiled (2^23 pixels and a
    // few more), and so is its expected result.
    const cv::Mat tile = textured(type, 23);
    // ZVTest::levelled gives the expected result for the tile; since each pixel is mapped alone,
    // tiling before or after levelling yields the same image.
    const cv::Mat tileLevelled = ZVTest::levelled(tile, channel, low, high);
    cv::Mat backup = tile;
    cv::Mat expected = tileLevelled;
    if (large) {
        // 121 × 24 = 2904 rows and 91 × 32 = 2912 columns give 8,456,448 pixels, 67,840 above
        // 2^23.
        cv::repeat(tile, 121, 91, backup);
        cv::repeat(tileLevelled, 121, 91, expected);
    }
    loadPair(backup);
    ZVImgCore::s_curImg = sentinel();

    // Levels that change no value copy nothing, large or not: the working image is the backup
    // itself, and nothing runs aside. Other levels make an image of their own.
    const bool identity = (low == 0 && high == 255) || (channel != 0 && high - low < 2);
    bool aside = false;
    // The zero-delay timer fires at the first event processing: if AdjustLevels processes events
    // while work runs aside, it records true there; otherwise the processEvents below fires it
    // after the call.
    QTimer::singleShot(0, [&aside] { aside = ZVBusyGuard::IsWorkingAside(); });
    ZVImgCore core;
    core.AdjustLevels(channel, low, high);
    QCoreApplication::processEvents();
    QVERIFY(!aside);
    // The working image must share the backup's buffer exactly when the levels are identity, and
    // have its own buffer otherwise.
    QCOMPARE(ZVImgCore::s_curImg.data == ZVImgCore::s_bakImg.data, identity);
    if (large) {
        // Exact equality, without the per-sample report of a small image's comparison.
        for (const auto& pair : {std::make_pair(ZVImgCore::s_curImg, expected), std::make_pair(ZVImgCore::s_bakImg, backup)}) {
            QCOMPARE(pair.first.size(), pair.second.size());
            QCOMPARE(pair.first.type(), pair.second.type());
            // NORM_INF is the largest absolute sample difference, so 0.0 means every sample is
            // equal.
            QCOMPARE(cv::norm(pair.first, pair.second, cv::NORM_INF), 0.0);
        }
        return;
    }
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, backup, 0);
}

void tst_ZVImgCoreTone::levelsRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<bool>("emptyBackup");

    const struct
    {
        int type;
        const char* name;
    } types[] = {{CV_8UC3, "8-bit colour"}, {CV_16UC3, "16-bit colour"}, {CV_8UC1, "8-bit grey"}, {CV_16UC1, "16-bit grey"}};
    for (const auto& t : types) {
        // Composite spans of 1 and 0 and an inverted range are refused for every type.
        QTest::addRow("%s, composite span 1", t.name) << t.type << 0 << 100 << 101 << false;
        QTest::addRow("%s, composite span 0", t.name) << t.type << 0 << 80 << 80 << false;
        QTest::addRow("%s, composite inverted", t.name) << t.type << 0 << 200 << 50 << false;
    }
    QTest::addRow("channel -1") << CV_8UC3 << -1 << 50 << 200 << false;
    QTest::addRow("channel 4") << CV_8UC3 << 4 << 50 << 200 << false;
    QTest::addRow("empty backup, composite") << CV_8UC3 << 0 << 50 << 200 << true;
    QTest::addRow("empty backup, red") << CV_8UC3 << 3 << 50 << 200 << true;
    // Two channels fit neither the grey nor the colour path and must be refused.
    QTest::addRow("two-channel backup") << CV_8UC2 << 0 << 50 << 200 << false;
}

void tst_ZVImgCoreTone::levelsRefused()
{
    QFETCH(int, type);
    QFETCH(int, channel);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(bool, emptyBackup);

    if (!emptyBackup)
        ZVImgCore::s_bakImg = textured(type, 29);
    ZVImgCore::s_curImg = sentinel();
    const Snapshot before = snapshot();

    ZVImgCore core;
    core.AdjustLevels(channel, low, high);
    verifyUntouched(before);
}

void tst_ZVImgCoreTone::stretch_data()
{
    QTest::addColumn<cv::Mat>("source");
    QTest::addColumn<float>("clip");
    QTest::addColumn<int>("minGray");
    QTest::addColumn<int>("maxGray");

    // 200 levels from 20 to 219, ten pixels each: 1 % clips ten pixels at each end, and the
    // upper search stops at the first level whose running count is below 1990.
    const cv::Mat ramp = grey8Ramp(20, 200, 10);
    // 2000 pixels: 1 % is 20, ten per end; the running count is 10 at level 20, giving 20, and
    // 1980 at 217 but 1990 at 218, giving 217.
    QTest::newRow("grey ramp, 1 %") << ramp << 1.0f << 20 << 217;
    // Without clipping the limits are the extreme levels, 20 and 219.
    QTest::newRow("grey ramp, no clipping") << ramp << 0.0f << 20 << 219;
    // 10 % is 200 pixels, 100 per end: the running count first reaches 100 at 29, and is 1890 at
    // 208 but 1900 at 209.
    QTest::newRow("grey ramp, 10 %") << ramp << 10.0f << 29 << 208;

    cv::Mat ramp16;
    // Factor 257 maps 0..255 onto 0..65535 exactly (255 × 257 = 65535); the row expects the same
    // limits as the 8-bit ramp.
    ramp.convertTo(ramp16, CV_16U, 257.0);
    QTest::newRow("16-bit grey ramp, 1 %") << ramp16 << 1.0f << 20 << 217;

    // Colour: the stretch is found on the grey rendering and applied to every channel.
    cv::Mat colour;
    // Three equal planes, so the grey rendering is the ramp itself.
    cv::merge(std::vector<cv::Mat>{ramp, ramp, ramp}, colour);
    QTest::newRow("colour ramp, 1 %") << colour << 1.0f << 20 << 217;

    // Nearly black, 99 % at 0 and 1 % at 10: the upper search stops at 9.
    cv::Mat dim(10, 100, CV_8UC1, cv::Scalar(0));
    // Ten of the 1000 pixels are 10: 1 % is 5 per end, and the running count through levels 0 to 9
    // is 990, below 995; with alpha = 255 / 9, level 10 saturates at 255.
    dim(cv::Rect(0, 0, 10, 1)).setTo(10);
    QTest::newRow("99 % black, 1 %") << dim << 1.0f << 0 << 9;

    // Three levels 100, 101, 102 in equal parts: the searches stop at 100 and 101, so 100 maps
    // to 0 and both brighter levels to 255.
    cv::Mat threeLevels(3, 12, CV_8UC1, cv::Scalar(100));
    threeLevels.row(1).setTo(101);
    threeLevels.row(2).setTo(102);
    // 36 pixels, 12 per level; alpha = 255, so 100 gives 0, 101 gives 255 and 102 gives 510,
    // saturated to 255.
    QTest::newRow("three adjacent levels, 1 %") << threeLevels << 1.0f << 100 << 101;
}

void tst_ZVImgCoreTone::stretch()
{
    QFETCH(cv::Mat, source);
    QFETCH(float, clip);
    QFETCH(int, minGray);
    QFETCH(int, maxGray);

    // Kept to prove the call does not modify its input.
    const cv::Mat original = source.clone();
    // dst starts as the sentinel, so a dst left unwritten fails the comparison.
    cv::Mat dst = sentinel();
    ZVImgCore core;
    core.BrightnessAndContrastAuto(source, dst, clip);
    ZV_COMPARE_MAT(dst, stretched(source, minGray, maxGray), 0);
    ZV_COMPARE_MAT(source, original, 0);
}

void tst_ZVImgCoreTone::stretchLeavesUnchanged_data()
{
    QTest::addColumn<cv::Mat>("source");
    QTest::addColumn<float>("clip");

    const cv::Mat flat(8, 8, CV_8UC1, cv::Scalar(120));
    // A single level has no span to stretch, with or without clipping.
    QTest::newRow("flat grey, 1 %") << flat << 1.0f;
    QTest::newRow("flat grey, no clipping") << flat << 0.0f;
    QTest::newRow("flat 16-bit colour, 1 %") << cv::Mat(8, 8, CV_16UC3, cv::Scalar(30000, 30000, 30000)) << 1.0f;

    cv::Mat adjacent = flat.clone();
    // Levels 120 and 121 in equal halves, 32 pixels each.
    adjacent(cv::Rect(0, 0, 8, 4)).setTo(121);
    QTest::newRow("two adjacent levels, 1 %") << adjacent << 1.0f;
    QTest::newRow("two adjacent levels, no clipping") << adjacent << 0.0f;

    const cv::Mat black(10, 100, CV_8UC1, cv::Scalar(0));
    QTest::newRow("black") << black << 1.0f;
    cv::Mat nearlyBlack = black.clone();
    // Two bright pixels among 1000: 1 % clips 5 at each end, taking both, so only level 0 remains.
    nearlyBlack.at<uchar>(0, 0) = 255;
    nearlyBlack.at<uchar>(5, 50) = 200;
    QTest::newRow("99.8 % black with two bright pixels") << nearlyBlack << 1.0f;

    // A 250 % clip exceeds the pixel count.
    QTest::newRow("clip beyond all pixels") << textured(CV_8UC3, 31) << 250.0f;
    QTest::newRow("infinite clip") << textured(CV_8UC3, 31) << std::numeric_limits<float>::infinity();
}

void tst_ZVImgCoreTone::stretchLeavesUnchanged()
{
    QFETCH(cv::Mat, source);
    QFETCH(float, clip);

    cv::Mat dst = sentinel();
    ZVImgCore core;
    core.BrightnessAndContrastAuto(source, dst, clip);
    // Unchanged pixels must still arrive as a copy with its own buffer.
    ZV_COMPARE_MAT(dst, source, 0);
    QVERIFY(dst.data != source.data);

    loadPair(source);
    const Snapshot before = snapshot();
    // In place on the working image: an unchanged stretch must keep both buffer and pixels.
    core.BrightnessAndContrastAuto(ZVImgCore::s_curImg, ZVImgCore::s_curImg, clip);
    verifyUntouched(before);
}

void tst_ZVImgCoreTone::stretchRefusesClipPercentage_data()
{
    QTest::addColumn<float>("clip");
    QTest::addColumn<bool>("emptySource");

    QTest::newRow("-1 %") << -1.0f << false;
    // The smallest negative float, so the refusal is checked right below zero and not only at -1.
    QTest::newRow("just below 0") << -std::numeric_limits<float>::denorm_min() << false;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << false;
    QTest::newRow("empty source") << 1.0f << true;
}

void tst_ZVImgCoreTone::stretchRefusesClipPercentage()
{
    QFETCH(float, clip);
    QFETCH(bool, emptySource);

    // The non-empty rows use a 4-row ramp of 800 pixels.
    const cv::Mat source = emptySource ? cv::Mat() : grey8Ramp(20, 200, 4);
    cv::Mat dst = sentinel();
    // Shares dst's buffer, keeping its address for the check below.
    const cv::Mat before = dst;
    ZVImgCore core;
    try {
        core.BrightnessAndContrastAuto(source, dst, clip);
    } catch (...) {
        QFAIL("an exception left BrightnessAndContrastAuto");
    }
    QCOMPARE(static_cast<const void*>(dst.data), static_cast<const void*>(before.data));
    ZV_COMPARE_MAT(dst, sentinel(), 0);
}

void tst_ZVImgCoreTone::equalizeTwoLevels()
{
    // 16 pixels: the top two rows are 50, the bottom two 200.
    cv::Mat image(4, 4, CV_8UC1, cv::Scalar(50));
    image(cv::Rect(0, 2, 4, 2)).setTo(200);
    loadPair(image);

    ZVImgCore core;
    core.EqualizeHistogram();
    // The two levels are expected to spread to the ends: 50 to 0 and 200 to 255.
    cv::Mat expected(4, 4, CV_8UC1, cv::Scalar(0));
    expected(cv::Rect(0, 2, 4, 2)).setTo(255);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, image, 0);
}

void tst_ZVImgCoreTone::equalizeWorksOnWorkingImage()
{
    // A second call stretches the already stretched working image, not the backup.
    ZVImgCore::s_bakImg = cv::Mat(10, 200, CV_8UC1, cv::Scalar(0));
    ZVImgCore::s_curImg = grey8Ramp(20, 200, 10);

    ZVImgCore core;
    core.EqualizeHistogram();
    // The first call gives the same limits as the "grey ramp, 1 %" row of stretch_data, 20 and
    // 217.
    const cv::Mat once = stretched(grey8Ramp(20, 200, 10), 20, 217);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, once, 0);

    // Levels 217 to 219 now share 255 (30 pixels), so the upper search stops at 254.
    core.EqualizeHistogram();
    // Level 20 now sits at 0, giving the lower limit 0; with 30 pixels at 255, the running count
    // at 254 is 1970, below 1990.
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, stretched(once, 0, 254), 0);
}

void tst_ZVImgCoreTone::histogramPureRed_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("bin0");
    QTest::addColumn<int>("bin255");

    // Pure red on channel 0 gives 8 counts at 0 (green and blue) and 4 at 255, that is 1000 and
    // 500; a single channel puts all 4 counts in one bin.
    QTest::newRow("all channels") << 0 << 1000 << 500;
    QTest::newRow("blue") << 1 << 1000 << 0;
    QTest::newRow("green") << 2 << 1000 << 0;
    QTest::newRow("red") << 3 << 0 << 1000;
}

void tst_ZVImgCoreTone::histogramPureRed()
{
    QFETCH(int, channel);
    QFETCH(int, bin0);
    QFETCH(int, bin255);

    ZVImgCore core;
    // calcHistogram reads the display image m_pImage, not the static cv::Mat images.
    core.m_pImage = new QImage(2, 2, QImage::Format_RGB888);
    core.m_pImage->fill(QColor(255, 0, 0));

    const QVector<int> bins = histogramOf(core, channel);
    QCOMPARE(bins[0], bin0);
    QCOMPARE(bins[255], bin255);
    for (int i = 1; i < 255; ++i)
        QCOMPARE(bins[i], 0);
}

void tst_ZVImgCoreTone::histogramReadsRowByRow()
{
    // Width 5: 15 bytes of pixels and one byte of padding on every scan line.
    ZVImgCore core;
    core.m_pImage = new QImage(5, 3, QImage::Format_RGB888);
    QImage& image = *core.m_pImage;
    // Qt pads each scan line to a multiple of 4 bytes, so 15 bytes of RGB888 pixels take 16.
    QVERIFY(image.bytesPerLine() > 15);
    for (int y = 0; y < 3; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < 5; ++x) {
            row[3 * x] = static_cast<uchar>(10 + x);     // red
            row[3 * x + 1] = static_cast<uchar>(100);    // green
            row[3 * x + 2] = static_cast<uchar>(200 + y); // blue
        }
        // Padding bytes get 77, a value no pixel has, so counting them would show up in bin 77.
        for (int b = 15; b < image.bytesPerLine(); ++b)
            row[b] = 77;
    }

    const QVector<int> red = histogramOf(core, 3);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(red[i], i >= 10 && i < 15 ? 1000 : 0);
    const QVector<int> blue = histogramOf(core, 1);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(blue[i], i >= 200 && i < 203 ? 1000 : 0);
    const QVector<int> all = histogramOf(core, 0);
    // Channel 0: green 100 has 15 counts, the largest; red 10 has 3, giving 3000 / 15 = 200; blue
    // 201 has 5, giving 5000 / 15 = 333.
    QCOMPARE(all[100], 1000);
    QCOMPARE(all[10], 200);
    QCOMPARE(all[201], 333);
    QCOMPARE(all[77], 0);
}

void tst_ZVImgCoreTone::histogramLargeCounts()
{
    // 2.7 million counts in bin 0: the scaling multiplies them by 1000 beyond the int range.
    ZVImgCore core;
    core.m_pImage = new QImage(1200, 1000, QImage::Format_RGB888);
    core.m_pImage->fill(Qt::black);
    // 250 rows × 1200 = 300,000 pixels get 10 in every byte; 900,000 black pixels remain.
    for (int y = 750; y < 1000; ++y) {
        uchar* row = core.m_pImage->scanLine(y);
        std::fill(row, row + 1200 * 3, uchar(10));
    }

    const QVector<int> all = histogramOf(core, 0);
    // Channel 0: 2,700,000 counts at 0 and 900,000 at 10, so 900,000 × 1000 / 2,700,000 = 333; red
    // alone has 900,000 and 300,000, also 333.
    QCOMPARE(all[0], 1000);
    QCOMPARE(all[10], 333);
    const QVector<int> red = histogramOf(core, 3);
    QCOMPARE(red[0], 1000);
    QCOMPARE(red[10], 333);
}

void tst_ZVImgCoreTone::histogramOtherFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("channel");

    const struct
    {
        QImage::Format format;
        const char* name;
    } formats[] = {{QImage::Format_RGB888, "RGB888"},
                   {QImage::Format_ARGB32, "ARGB32"},
                   {QImage::Format_RGB32, "RGB32"},
                   {QImage::Format_Grayscale8, "Grayscale8"},
                   {QImage::Format_BGR888, "BGR888"},
                   {QImage::Format_RGB16, "RGB16"},
                   {QImage::Format_RGBA64, "RGBA64"}};
    for (const auto& f : formats) {
        for (int channel = 0; channel < 4; ++channel)
            QTest::addRow("%s, channel %d", f.name, channel) << static_cast<int>(f.format) << channel;
    }
}

void tst_ZVImgCoreTone::histogramOtherFormats()
{
    QFETCH(int, format);
    QFETCH(int, channel);

    // 13 rows by 7 columns: 21 bytes per RGB888 line, padded to 24, so padding is present in every
    // format that has it.
    const cv::Mat pixels = textured(CV_8UC3, 41, 13, 7);
    QImage rgb(pixels.cols, pixels.rows, QImage::Format_RGB888);
    for (int y = 0; y < pixels.rows; ++y)
        std::copy(pixels.ptr<uchar>(y), pixels.ptr<uchar>(y) + pixels.cols * 3, rgb.scanLine(y));
    // The reference counts the RGB888 rendering of this converted image, so a lossy format such as
    // RGB16 is judged on the values it actually holds.
    const QImage image = rgb.convertToFormat(static_cast<QImage::Format>(format));

    ZVImgCore core;
    core.m_pImage = new QImage(image);
    // Comparing the QVectors checks all 256 bins.
    QCOMPARE(histogramOf(core, channel), scaled(referenceCounts(image, channel)));
}

void tst_ZVImgCoreTone::histogramLeavesArrayUntouched_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("display");

    // Display 0 leaves m_pImage as the constructor set it, 1 gives a null QImage, 2 a valid white
    // image paired with a channel outside 0..3.
    QTest::newRow("no display image") << 0 << 0;
    QTest::newRow("null display image") << 0 << 1;
    QTest::newRow("channel -1") << -1 << 2;
    QTest::newRow("channel 4") << 4 << 2;
}

void tst_ZVImgCoreTone::histogramLeavesArrayUntouched()
{
    QFETCH(int, channel);
    QFETCH(int, display);

    ZVImgCore core;
    if (display == 1)
        core.m_pImage = new QImage();
    else if (display == 2)
        core.m_pImage = new QImage(4, 4, QImage::Format_RGB888);
    if (display == 2)
        core.m_pImage->fill(Qt::white);
    // Every bin must still hold the -7 marker.
    QCOMPARE(histogramOf(core, channel), QVector<int>(256, -7));
    // The call with a null array must return without writing through it; otherwise the test would
    // crash here.
    core.calcHistogram(0, nullptr);
}

void tst_ZVImgCoreTone::threshold_data()
{
    QTest::addColumn<cv::Mat>("backup");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<int>("type");

    // A fractional threshold: 100.7 is expected to be reported as 100.
    QTest::newRow("8-bit colour, binary") << textured(CV_8UC3, 43) << 100.7 << 255.0 << int(cv::THRESH_BINARY);
    QTest::newRow("8-bit colour, inverted, max 200") << textured(CV_8UC3, 43) << 60.0 << 200.0 << int(cv::THRESH_BINARY_INV);
    QTest::newRow("8-bit colour, truncate") << textured(CV_8UC3, 47) << 128.0 << 255.0 << int(cv::THRESH_TRUNC);
    QTest::newRow("16-bit grey, binary") << textured(CV_16UC1, 53) << 127.0 << 255.0 << int(cv::THRESH_BINARY);
    QTest::newRow("8-bit grey, to zero") << textured(CV_8UC1, 59) << 90.0 << 255.0 << int(cv::THRESH_TOZERO);

    cv::Mat bimodal(16, 16, CV_8UC3, cv::Scalar(40, 40, 40));
    bimodal(cv::Rect(0, 0, 16, 6)).setTo(cv::Scalar(180, 190, 200));
    // Six bright rows over ten rows at 40; Otsu ignores the given 0 and computes its own
    // threshold.
    QTest::newRow("Otsu") << bimodal << 0.0 << 255.0 << int(cv::THRESH_BINARY | cv::THRESH_OTSU);
}

void tst_ZVImgCoreTone::threshold()
{
    QFETCH(cv::Mat, backup);
    QFETCH(double, threshold);
    QFETCH(double, maxValue);
    QFETCH(int, type);

    loadPair(backup);
    cv::Mat grey;
    // Expected result: 8-bit colour rendering, converted to grey, thresholded, then spread back to
    // three equal channels.
    ZVImageConvert::ConvertColorMode(backup, grey, CV_8UC3);
    cv::cvtColor(grey, grey, cv::COLOR_BGR2GRAY);
    const double used = cv::threshold(grey, grey, threshold, maxValue, type);
    cv::Mat expected;
    cv::cvtColor(grey, expected, cv::COLOR_GRAY2BGR);

    ZVImgCore core;
    // Threshold must return the value used, truncated: 100.7 gives 100, and for Otsu the computed
    // value.
    QCOMPARE(core.Threshold(threshold, maxValue, type), std::trunc(used));
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, backup, 0);
}

void tst_ZVImgCoreTone::thresholdRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("emptyBackup");

    // The two automatic threshold modes together must be refused.
    QTest::newRow("Otsu and triangle together") << int(cv::THRESH_OTSU | cv::THRESH_TRIANGLE) << false;
    QTest::newRow("empty backup") << int(cv::THRESH_BINARY) << true;
}

void tst_ZVImgCoreTone::thresholdRefused()
{
    QFETCH(int, type);
    QFETCH(bool, emptyBackup);

    if (!emptyBackup)
        ZVImgCore::s_bakImg = textured(CV_8UC3, 61);
    ZVImgCore::s_curImg = sentinel();
    const Snapshot before = snapshot();

    ZVImgCore core;
    // A refusal returns 0.0 and leaves the working image alone.
    QCOMPARE(core.Threshold(100.0, 255.0, type), 0.0);
    verifyUntouched(before);
}

void tst_ZVImgCoreTone::decomposition_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("channel");
    // Per plane: 0 kept, 1 cleared, 2 inverted.
    QTest::addColumn<QVector<int>>("planes");

    // Channels use OpenCV's BGR order (0 blue, 1 green, 2 red); mode 1 keeps one channel, mode 0
    // clears one, modes 5 and 2 invert.
    QTest::newRow("only red kept") << int(CV_8UC3) << 1 << 2 << QVector<int>{1, 1, 0};
    QTest::newRow("only blue kept, 16-bit") << int(CV_16UC3) << 1 << 0 << QVector<int>{0, 1, 1};
    // Keeping channel 7 keeps none of the three, so all planes are cleared.
    QTest::newRow("keep a channel beyond the colours") << int(CV_8UC3) << 1 << 7 << QVector<int>{1, 1, 1};
    QTest::newRow("green cleared") << int(CV_8UC3) << 0 << 1 << QVector<int>{0, 1, 0};
    QTest::newRow("red cleared, 16-bit") << int(CV_16UC3) << 0 << 2 << QVector<int>{0, 0, 1};
    QTest::newRow("inverted, 8-bit") << int(CV_8UC3) << 5 << 0 << QVector<int>{2, 2, 2};
    QTest::newRow("inverted, 16-bit") << int(CV_16UC3) << 5 << 0 << QVector<int>{2, 2, 2};
    // Mode 2 on four channels inverts the three colour planes and keeps the fourth.
    QTest::newRow("inverted, four channels") << int(CV_8UC4) << 2 << 0 << QVector<int>{2, 2, 2, 0};
    QTest::newRow("fourth channel cleared") << int(CV_8UC4) << 0 << 3 << QVector<int>{0, 0, 0, 1};
    QTest::newRow("only green kept, four channels") << int(CV_8UC4) << 1 << 1 << QVector<int>{1, 0, 1, 0};
}

void tst_ZVImgCoreTone::decomposition()
{
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(int, channel);
    QFETCH(QVector<int>, planes);

    const cv::Mat backup = textured(type, 67);
    loadPair(backup);
    std::vector<cv::Mat> expected;
    cv::split(backup, expected);
    // The inversion ceiling: 255 for 8-bit, 65535 for 16-bit, so a 16-bit sample of 1000 becomes
    // 64535.
    const double top = backup.depth() == CV_16U ? 65535.0 : 255.0;
    for (int i = 0; i < planes.size(); ++i) {
        cv::Mat& plane = expected[static_cast<size_t>(i)];
        if (planes[i] == 1)
            plane = cv::Mat::zeros(plane.size(), plane.type());
        else if (planes[i] == 2)
            plane = top - plane;
    }
    cv::Mat merged;
    cv::merge(expected, merged);

    ZVImgCore core;
    core.ColorDecomposition(mode, channel);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, merged, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, backup, 0);
    // A spot check that 16-bit inversion uses 65535 as ceiling, not 255.
    if (type == CV_16UC3 && mode == 5)
        QCOMPARE(ZVImgCore::s_curImg.at<cv::Vec3w>(3, 4)[1], static_cast<ushort>(65535 - backup.at<cv::Vec3w>(3, 4)[1]));
}

void tst_ZVImgCoreTone::decompositionUnchangedCopy_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("channel");

    // Grey and two-channel images get an unchanged copy in every mode.
    for (int mode : {0, 1, 5}) {
        QTest::addRow("grey, mode %d", mode) << int(CV_8UC1) << mode << 0;
        QTest::addRow("16-bit grey, mode %d", mode) << int(CV_16UC1) << mode << 0;
        QTest::addRow("two channels, mode %d", mode) << int(CV_8UC2) << mode << 1;
    }
    // Channel 3 of three, -1 and 4 of four are all out of range, so only a copy is expected.
    QTest::newRow("clear channel 3 of three") << int(CV_8UC3) << 0 << 3;
    QTest::newRow("clear channel -1") << int(CV_8UC3) << 0 << -1;
    QTest::newRow("clear channel 4 of four") << int(CV_16UC4) << 0 << 4;
}

void tst_ZVImgCoreTone::decompositionUnchangedCopy()
{
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(int, channel);

    const cv::Mat backup = textured(type, 71);
    ZVImgCore::s_bakImg = backup.clone();
    ZVImgCore::s_curImg = sentinel();

    ZVImgCore core;
    core.ColorDecomposition(mode, channel);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, backup, 0);
    // The copy must have its own buffer, not the backup's.
    QVERIFY(ZVImgCore::s_curImg.data != ZVImgCore::s_bakImg.data);

    // Without a backup nothing changes.
    ZVImgCore::s_bakImg.release();
    // The snapshot holds the unchanged copy from the first call.
    const Snapshot before = snapshot();
    core.ColorDecomposition(mode, channel);
    verifyUntouched(before);
}

void tst_ZVImgCoreTone::imageType_data()
{
    QTest::addColumn<cv::Mat>("image");
    QTest::addColumn<QString>("text");

    QTest::newRow("8-bit grey") << cv::Mat(2, 2, CV_8UC1) << QStringLiteral("Mono 8bpp");
    QTest::newRow("16-bit grey") << cv::Mat(2, 2, CV_16UC1) << QStringLiteral("Mono 16bpp");
    QTest::newRow("8-bit colour") << cv::Mat(2, 2, CV_8UC3) << QStringLiteral("Color 8bpp");
    QTest::newRow("16-bit colour") << cv::Mat(2, 2, CV_16UC3) << QStringLiteral("Color 16bpp");
    // Four 8-bit channels read as colour; a float grey image is reported as 16bpp.
    QTest::newRow("8-bit four channels") << cv::Mat(2, 2, CV_8UC4) << QStringLiteral("Color 8bpp");
    QTest::newRow("float grey") << cv::Mat(2, 2, CV_32FC1) << QStringLiteral("Mono 16bpp");
    QTest::newRow("empty") << cv::Mat() << QStringLiteral("Mono 8bpp");
    cv::Mat released(2, 2, CV_16UC3);
    released.release();
    // A released matrix is reported like an empty one, whatever type it had.
    QTest::newRow("released 16-bit colour") << released << QStringLiteral("Mono 8bpp");
}

void tst_ZVImgCoreTone::imageType()
{
    QFETCH(cv::Mat, image);
    QFETCH(QString, text);

    // GetImageType reads the working image, not the backup.
    ZVImgCore::s_curImg = image;
    ZVImgCore core;
    QCOMPARE(core.GetImageType(), text);
}

// The test class is declared in this source file, so its moc output is included below.
ZV_TEST_MAIN(tst_ZVImgCoreTone)
#include "tst_zvimgcore_tone.moc"
