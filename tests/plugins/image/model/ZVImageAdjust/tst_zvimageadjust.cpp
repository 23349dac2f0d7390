/*
 * Checks the ZVImageAdjust kernels (light, gamma, saturation, sharpening, unsharp masking and
 * motion measures) against worked numbers and against plain reference computations written here.
 * Helpers in the anonymous namespace build filled images, byte views of samples, one-pixel images
 * and raw _tagZVIMG records, and two transcriptions serve as references: saturation colour by
 * colour through RGBtoHSL and HSLtoRGB, and a 64-bit sharpen. Each slot's _data function fills a
 * table that QFETCH reads, one run per row. Kernels travel through those tables as std::function
 * values, so one test body covers several kernels and settings.
 */
#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"
#include "zvtest.h"

#include <QColor>
#include <QtTest>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using Kernel = std::function<void(cv::Mat&, cv::Mat&)>;
// Lets QTest data tables hold Kernel values; without it addColumn<Kernel> and QFETCH(Kernel, ...)
// would not compile.
Q_DECLARE_METATYPE(Kernel)

namespace
{

// The four types that the element-wise tests loop over; the 16-bit ones are included because
// several kernels are expected to treat a 16-bit sample as two bytes.
const int kTypes[] = {CV_8UC1, CV_8UC3, CV_16UC1, CV_16UC3};

// Labels for row names and failure messages; any type outside kTypes, such as CV_8UC4, is printed
// as "other".
const char* typeName(int type)
{
    switch (type) {
    case CV_8UC1: return "8-bit, one channel";
    case CV_8UC3: return "8-bit, three channels";
    case CV_16UC1: return "16-bit, one channel";
    case CV_16UC3: return "16-bit, three channels";
    default: return "other";
    }
}

// An image whose every byte is @p byte (16-bit samples get it in both bytes).
cv::Mat everyByte(int type, int byte, int rows = 6, int cols = 7)
{
    // Multiplying by 257 repeats the byte in both halves of a 16-bit sample, e.g. byte 100 gives
    // 25700, which is 0x6464.
    const double sample = CV_MAT_DEPTH(type) == CV_16U ? byte * 257.0 : byte;
    return cv::Mat(rows, cols, type, cv::Scalar::all(sample));
}

// Views the samples of @p m as bytes (a 16-bit sample becomes two bytes, low byte first).
cv::Mat bytesOf(const cv::Mat& m)
{
    // Shares the pixels of m without copying, and keeps m.step so padded rows and regions of
    // interest are read correctly; 7 columns of CV_16UC3 become 42 byte columns. Writing through
    // the view would change m, hence the const_cast only to satisfy the constructor.
    return cv::Mat(m.rows, static_cast<int>(m.cols * m.elemSize()), CV_8UC1, const_cast<uchar*>(m.data), m.step);
}

QColor rgb(int r, int g, int b)
{
    // Alpha is 0 because whole colours from HSLtoRGB are compared with these by QCOMPARE, which
    // also compares alpha, and rgbToHsl expects alpha 0 back.
    return QColor(r, g, b, 0);
}

// The saturation of every pixel of the 8-bit colour image @p src, one colour at a time through
// the public conversions: the plain form of the kernel.
cv::Mat saturatedByConversions(const cv::Mat& src, int saturation)
{
    // Allocated but not filled; every pixel is written in the loop below.
    cv::Mat out(src.size(), src.type());
    for (int y = 0; y < src.rows; ++y) {
        for (int x = 0; x < src.cols; ++x) {
            // OpenCV stores pixels as BGR, so s[2] is red; the result is written back in the same
            // order.
            const cv::Vec3b s = src.at<cv::Vec3b>(y, x);
            // The HSL colour holds hue, saturation and lightness in its red, green and blue
            // channels, as the rgbToHsl rows show (pure red gives green 255).
            QColor hsl = ZVImageAdjust::RGBtoHSL(rgb(s[2], s[1], s[0]));
            // Saturation is shifted and clipped to 0..255, so -255 always ends at saturation 0.
            hsl.setGreen(qBound(0, hsl.green() + saturation, 255));
            const QColor c = ZVImageAdjust::HSLtoRGB(hsl);
            out.at<cv::Vec3b>(y, x) = cv::Vec3b(c.blue(), c.green(), c.red());
        }
    }
    return out;
}

// The pixel (r, g, b) as a one-pixel BGR image of @p type (16-bit samples get @p low as low byte).
cv::Mat pixel(int type, int r, int g, int b, int low = 0)
{
    cv::Mat m(1, 1, type);
    // For 16-bit types the colour goes to the high byte and low to the low byte, e.g. r = 200 with
    // low 0x3C gives 0xC83C.
    if (CV_MAT_DEPTH(type) == CV_16U)
        m.at<cv::Vec3w>(0, 0) = cv::Vec3w(b << 8 | low, g << 8 | low, r << 8 | low);
    else
        m.at<cv::Vec3b>(0, 0) = cv::Vec3b(b, g, r);
    return m;
}

// Returns the result of @p kernel on a private copy of @p src into a destination that already
// holds the source's size and type (the callers' usual contract).
cv::Mat reference(const Kernel& kernel, const cv::Mat& src)
{
    // The kernel works on a clone so that nothing it does to its source reaches the caller's
    // image.
    cv::Mat s = src.clone();
    // The destination is zero-filled with the source's size and type, the form that the other
    // destination cases are compared against.
    cv::Mat d(s.size(), s.type(), cv::Scalar::all(0));
    kernel(s, d);
    return d;
}

// Unlike everyByte, level is the whole sample value, so for 16-bit types 80 means 80, not 80 *
// 257.
cv::Mat flat(int type, int level, int rows = 16, int cols = 16)
{
    return cv::Mat(rows, cols, type, cv::Scalar::all(level));
}

_tagZVIMG makeRecord(cv::Mat& buffer, int width, int height, int channels)
{
    _tagZVIMG rec;
    // Filling with a fixed non-zero pattern gives the fields not set below known contents, so that
    // a byte-wise comparison of the record before and after a call (sharpUsmRecord) is meaningful.
    std::memset(&rec, 0x5A, sizeof rec);
    // The casts keep only the low 16 bits of width and height; the tests use small sizes only.
    rec.usWidth = static_cast<uint16_t>(width);
    rec.usHeight = static_cast<uint16_t>(height);
    // The line length comes from the buffer's step, so a buffer with padded lines is described
    // with that padding.
    rec.uiLineBytes = static_cast<uint32_t>(buffer.step);
    rec.ucFormat = 0;
    rec.ucChannels = static_cast<uint8_t>(channels);
    rec.ucBytesPerSample = 1;
    rec.uiDataSize = static_cast<uint32_t>(buffer.step * height);
    // The record points into buffer without owning it; buffer must outlive the record, and changes
    // to buffer are seen through the record.
    rec.pData = buffer.data;
    return rec;
}

// The sharpening taps in thousandths, transcribed from their definition.
std::vector<int64_t> plainTaps(int value)
{
    // Sigma is value / 10 in single precision, and the product 2 * sigma * sigma is formed in
    // float before widening, so the result is the float one.
    const float sigma = static_cast<float>(value) / 10.0f;
    // Worked example for value 10: sigma 1, a = 0.5, scale = sqrt(0.5 / 3.14159) = 0.39894, so tap
    // 0 is 398 and tap 1 is exp(-0.5) * 398.94 = 241.97, truncated to 241.
    const double a = 1.0 / static_cast<double>((sigma + sigma) * sigma);
    const double scale = std::sqrt(a / 3.14159);
    std::vector<int64_t> w;
    for (int k = 0; k <= 5; ++k)
        w.push_back(static_cast<int64_t>(std::exp(-static_cast<double>(k * k) * a) * scale * 1000.0));
    return w;
}

// The sharpening as a plain 64-bit transcription: a frame of 5 mirrored pixels, a truncating
// horizontal and vertical pass over 11 taps, and the single-precision strength.
cv::Mat plainSharpen(int value, const cv::Mat& src)
{
    const std::vector<int64_t> w = plainTaps(value);
    const float sigma = static_cast<float>(value) / 10.0f;
    cv::Mat framed;
    // BORDER_REFLECT mirrors the edge pixel itself (abc becomes cba|abc|cba), and 5 pixels on each
    // side cover the reach of the 11 taps.
    cv::copyMakeBorder(src, framed, 5, 5, 5, 5, cv::BORDER_REFLECT);
    const int cn = src.channels();
    // Interleaved channels are walked as one row of n samples; neighbours are cn samples apart, so
    // each channel is mixed only with itself.
    const int n = src.cols * cn;
    std::vector<int64_t> h(static_cast<size_t>(framed.rows) * n);
    for (int fy = 0; fy < framed.rows; ++fy) {
        const uchar* row = framed.ptr<uchar>(fy);
        for (int i = 0; i < n; ++i) {
            int64_t sum = 0;
            for (int j = -5; j <= 5; ++j)
                sum += row[i + (5 + j) * cn] * w[std::abs(j)];
            // The horizontal pass runs over every framed row, including the 5 extra rows at top
            // and bottom that the vertical pass needs, and divides by 1000 with integer
            // truncation.
            h[static_cast<size_t>(fy) * n + i] = sum / 1000;
        }
    }
    cv::Mat out(src.size(), src.type());
    for (int y = 0; y < src.rows; ++y) {
        for (int i = 0; i < n; ++i) {
            int64_t sum = 0;
            for (int j = -5; j <= 5; ++j)
                sum += h[static_cast<size_t>(y + 5 + j) * n + i] * w[std::abs(j)];
            // The blur is capped at 255 because the taps can sum to more than 1000. For value 1 on
            // a flat 100, the passes give 398 and 1587, which becomes 255; d = -155 and v = 100 -
            // 15.5 = 84.5, stored as 84, the figure in sharpenFlat.
            const int64_t b = std::min<int64_t>(sum / 1000, 255);
            const int p = src.ptr<uchar>(y)[i];
            const int d = p - static_cast<int>(b);
            int v = p;
            // A pixel equal to its blur is kept exactly and skips the float product.
            if (d != 0)
                v = static_cast<int>(static_cast<float>(p) + static_cast<float>(d) * sigma);
            out.ptr<uchar>(y)[i] = static_cast<uchar>(std::min(255, std::max(0, v)));
        }
    }
    return out;
}

} // namespace

// Each private slot is one test; Qt Test calls a slot's _data function first and then the slot
// once per row of that table.
class tst_ZVImageAdjust : public QObject
{
    Q_OBJECT

private slots:
    void lightWorkedNumbers_data();
    void lightWorkedNumbers();
    void lightMapsSixteenBitBytesOnTheirOwn();
    void gammaWorkedNumbers_data();
    void gammaWorkedNumbers();
    void gammaOverflow_data();
    void gammaOverflow();
    void rgbToHsl_data();
    void rgbToHsl();
    void hslRoundTrip();
    void hueToRgb_data();
    void hueToRgb();
    void saturateWorkedNumbers_data();
    void saturateWorkedNumbers();
    void saturateFollowsConversions_data();
    void saturateFollowsConversions();
    void saturateIgnoresOtherChannelCounts_data();
    void saturateIgnoresOtherChannelCounts();
    void saturateFromSeveralThreads();
    void neutralSettingsCopy_data();
    void neutralSettingsCopy();
    void destinations_data();
    void destinations();
    void emptySourceLeavesDestination_data();
    void emptySourceLeavesDestination();
    void sharpenFlat_data();
    void sharpenFlat();
    void sharpenTaps_data();
    void sharpenTaps();
    void sharpenMatchesPlainTranscription_data();
    void sharpenMatchesPlainTranscription();
    void sharpenSmallImages_data();
    void sharpenSmallImages();
    void sharpenSpreadsOneChannel();
    void sharpenLeavesSixteenBit();
    void sharpUsmThreshold_data();
    void sharpUsmThreshold();
    void sharpUsmRecord();
    void sharpUsmRefusedRadius_data();
    void sharpUsmRefusedRadius();
    void motion_data();
    void motion();
    void motionOnRecords();
};

void tst_ZVImageAdjust::lightWorkedNumbers_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<QVector<int>>("in");
    QTest::addColumn<QVector<int>>("out");
    // Brightness adds and clips: 205 + 50 reaches 255 exactly, and 206 would give 256, so it also
    // stays at 255.
    QTest::addRow("brightness 50") << 50 << 0 << QVector<int>{0, 100, 205, 206, 255} << QVector<int>{50, 150, 255, 255, 255};
    QTest::addRow("brightness -50") << -50 << 0 << QVector<int>{0, 49, 50, 51, 255} << QVector<int>{0, 0, 0, 1, 205};
    // At contrast -100 every input collapses to the middle value 128.
    QTest::addRow("contrast -100") << 0 << -100 << QVector<int>{0, 64, 200, 255} << QVector<int>{128, 128, 128, 128};
    QTest::addRow("contrast 100") << 0 << 100 << QVector<int>{0, 64, 65, 128, 191, 192, 255} << QVector<int>{0, 0, 2, 128, 254, 255, 255};
    // Per the row's name, the expected 134 for 133 depends on the contrast factor being held in
    // single precision.
    QTest::addRow("contrast 30, single-precision factor") << 0 << 30 << QVector<int>{128, 133} << QVector<int>{128, 134};
    // The extreme settings must clip as the rows show instead of wrapping around in integer
    // arithmetic.
    QTest::addRow("extreme brightness") << INT_MIN << 0 << QVector<int>{0, 255} << QVector<int>{0, 0};
    QTest::addRow("extreme contrast") << 0 << INT_MAX << QVector<int>{0, 127, 128, 129} << QVector<int>{0, 0, 128, 255};
}

void tst_ZVImageAdjust::lightWorkedNumbers()
{
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(QVector<int>, in);
    QFETCH(QVector<int>, out);
    // Every byte of the output is checked through bytesOf, so for 16-bit types both bytes of each
    // sample must map to the same value as an 8-bit byte would.
    for (int type : kTypes) {
        for (int i = 0; i < in.size(); ++i) {
            cv::Mat src = everyByte(type, in[i]);
            cv::Mat dst(src.size(), src.type(), cv::Scalar::all(0));
            ZVImageAdjust::LightEx(brightness, contrast, src, dst);
            const QByteArray where = QByteArray(typeName(type)) + ", byte " + QByteArray::number(in[i]);
            QVERIFY2(cv::countNonZero(bytesOf(dst) != out[i]) == 0, where.constData());
        }
    }
}

void tst_ZVImageAdjust::lightMapsSixteenBitBytesOnTheirOwn()
{
    // The sample has high byte 18 and low byte 255. Brightness 50 turns 18 into 68, and the low
    // byte stays 255 instead of carrying into the high byte.
    cv::Mat src(3, 4, CV_16UC1, cv::Scalar(18 << 8 | 255));
    cv::Mat dst(src.size(), src.type());
    ZVImageAdjust::LightEx(50, 0, src, dst);
    QCOMPARE(int(dst.at<ushort>(1, 2)), 68 << 8 | 255);

    // Both bytes of every 16-bit sample go through the 8-bit table like the bytes of an 8-bit image.
    for (int type : {CV_16UC1, CV_16UC3}) {
        cv::Mat wide = ZVTest::texture(9, 11, type, 7);
        cv::Mat wideOut(wide.size(), wide.type());
        ZVImageAdjust::LightEx(-20, 45, wide, wideOut);
        // The byte view is cloned into an 8-bit one-channel image of its own, twice or six times
        // as wide, so the 8-bit run reads the same bytes from a separate buffer.
        cv::Mat narrow = bytesOf(wide).clone();
        cv::Mat narrowOut(narrow.size(), narrow.type());
        ZVImageAdjust::LightEx(-20, 45, narrow, narrowOut);
        ZV_COMPARE_MAT(bytesOf(wideOut), narrowOut, 0);
    }
}

void tst_ZVImageAdjust::gammaWorkedNumbers_data()
{
    QTest::addColumn<float>("gamma");
    QTest::addColumn<QVector<int>>("in");
    QTest::addColumn<QVector<int>>("out");
    // The rows agree with 255 * (x / 255)^(1 / gamma) truncated: for 64 at gamma 2, 255 *
    // 0.2510^0.5 = 127.7, which gives 127; for 128 at gamma 0.5, 255 * 0.50196^2 = 64.25, which
    // gives 64.
    QTest::addRow("gamma 2 brightens") << 2.0f << QVector<int>{0, 64, 128} << QVector<int>{0, 127, 180};
    QTest::addRow("gamma 0.5 darkens") << 0.5f << QVector<int>{0, 64, 128, 255} << QVector<int>{0, 16, 64, 255};
}

void tst_ZVImageAdjust::gammaWorkedNumbers()
{
    QFETCH(float, gamma);
    QFETCH(QVector<int>, in);
    QFETCH(QVector<int>, out);
    for (int type : kTypes) {
        for (int i = 0; i < in.size(); ++i) {
            cv::Mat src = everyByte(type, in[i]);
            // The destination starts at 1, so an expected 0 passes only if the kernel actually
            // writes it.
            cv::Mat dst(src.size(), src.type(), cv::Scalar::all(1));
            ZVImageAdjust::GammaEx(gamma, src, dst);
            const QByteArray where = QByteArray(typeName(type)) + ", byte " + QByteArray::number(in[i]);
            QVERIFY2(cv::countNonZero(bytesOf(dst) != out[i]) == 0, where.constData());
        }
    }
}

void tst_ZVImageAdjust::gammaOverflow_data()
{
    QTest::addColumn<float>("gamma");
    // Tiny gammas make the exponent huge; 1 / denorm_min even overflows to infinity in float.
    QTest::addRow("gamma 1e-5") << 1e-5f;
    QTest::addRow("gamma 1e-30") << 1e-30f;
    QTest::addRow("smallest subnormal gamma") << std::numeric_limits<float>::denorm_min();
}

void tst_ZVImageAdjust::gammaOverflow()
{
    QFETCH(float, gamma);
    for (int type : kTypes) {
        for (int byte : {0, 1, 128, 254, 255}) {
            cv::Mat src = everyByte(type, byte);
            // Filling with 7 makes unwritten bytes show up, since every expected value is 0 or
            // 255.
            cv::Mat dst(src.size(), src.type(), cv::Scalar::all(7));
            ZVImageAdjust::GammaEx(gamma, src, dst);
            // Any byte below 255 raised to a huge power falls to 0, while 255 / 255 = 1 stays 1
            // and maps back to 255.
            const int expected = byte == 255 ? 255 : 0;
            const QByteArray where = QByteArray(typeName(type)) + ", byte " + QByteArray::number(byte);
            QVERIFY2(cv::countNonZero(bytesOf(dst) != expected) == 0, where.constData());
        }
    }
}

void tst_ZVImageAdjust::rgbToHsl_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("hsl");
    // Hue is scaled to 0..255 for a full turn, so red, green and blue sit at 0, 85 and 170;
    // lightness of pure colours is (255 + 0) / 2, rounded up to 128.
    QTest::addRow("red") << rgb(255, 0, 0) << rgb(0, 255, 128);
    QTest::addRow("green") << rgb(0, 255, 0) << rgb(85, 255, 128);
    QTest::addRow("blue") << rgb(0, 0, 255) << rgb(170, 255, 128);
    // Greys have saturation 0 and, in these rows, hue 170; their lightness is the grey level
    // itself.
    QTest::addRow("black") << rgb(0, 0, 0) << rgb(170, 0, 0);
    QTest::addRow("grey") << rgb(77, 77, 77) << rgb(170, 0, 77);
    QTest::addRow("white") << rgb(255, 255, 255) << rgb(170, 0, 255);
    // A hue just below red comes out as 254 instead of a negative value.
    QTest::addRow("negative hue wraps") << rgb(255, 0, 10) << rgb(254, 255, 128);
}

void tst_ZVImageAdjust::rgbToHsl()
{
    QFETCH(QColor, color);
    QFETCH(QColor, hsl);
    const QColor got = ZVImageAdjust::RGBtoHSL(color);
    QCOMPARE(got.red(), hsl.red());
    QCOMPARE(got.green(), hsl.green());
    QCOMPARE(got.blue(), hsl.blue());
    // The result's alpha is expected to be 0 whatever the input alpha is.
    QCOMPARE(got.alpha(), 0);
}

void tst_ZVImageAdjust::hslRoundTrip()
{
    const QColor back = ZVImageAdjust::HSLtoRGB(ZVImageAdjust::RGBtoHSL(rgb(200, 100, 50)));
    // The round trip is not exact for colours: 100 and 50 come back one lower, while every grey
    // level from 0 to 255 survives unchanged.
    QCOMPARE(back, rgb(200, 99, 49));
    for (int v = 0; v < 256; ++v)
        QCOMPARE(ZVImageAdjust::HSLtoRGB(ZVImageAdjust::RGBtoHSL(rgb(v, v, v))), rgb(v, v, v));
}

void tst_ZVImageAdjust::hueToRgb_data()
{
    QTest::addColumn<float>("hue");
    QTest::addColumn<float>("expected");
    // With p = 0.2 and q = 0.6: hue 30 rises to 0.2 + 0.4 * 30 / 60 = 0.4; 60..180 gives q; 210
    // falls to 0.2 + 0.4 * (240 - 210) / 60 = 0.4; from 240 on it gives p.
    QTest::addRow("rising edge") << 30.0f << 0.4f;
    QTest::addRow("upper plateau") << 120.0f << 0.6f;
    QTest::addRow("falling edge") << 210.0f << 0.4f;
    QTest::addRow("lower plateau") << 300.0f << 0.2f;
    // One turn of 360 is added or subtracted, so -30 is treated as 330 and 390 as 30.
    QTest::addRow("below 0 wraps once") << -30.0f << 0.2f;
    QTest::addRow("above 360 wraps once") << 390.0f << 0.4f;
}

void tst_ZVImageAdjust::hueToRgb()
{
    QFETCH(float, hue);
    QFETCH(float, expected);
    // qFuzzyCompare is relative, which works here because no expected value is 0.
    QVERIFY(qFuzzyCompare(ZVImageAdjust::HueToRGB(0.2f, 0.6f, hue), expected));
}

void tst_ZVImageAdjust::saturateWorkedNumbers_data()
{
    QTest::addColumn<int>("saturation");
    QTest::addColumn<QColor>("in");
    QTest::addColumn<QColor>("out");
    // Saturation 0 leaves the lightness (200 + 50) / 2 = 125 in all three channels.
    QTest::addRow("-255 turns grey") << -255 << rgb(200, 100, 50) << rgb(125, 125, 125);
    // Mid-grey carries hue 170, as the rgbToHsl rows show, so adding saturation pushes it toward
    // blue.
    QTest::addRow("50 on mid-grey turns bluish") << 50 << rgb(128, 128, 128) << rgb(103, 103, 152);
}

void tst_ZVImageAdjust::saturateWorkedNumbers()
{
    QFETCH(int, saturation);
    QFETCH(QColor, in);
    QFETCH(QColor, out);
    for (int type : {CV_8UC3, CV_16UC3}) {
        // 16-bit pixels are saturated through their high bytes and keep their low bytes.
        cv::Mat src = pixel(type, in.red(), in.green(), in.blue(), 0x3C);
        cv::Mat dst(src.size(), src.type());
        ZVImageAdjust::SaturateEx(saturation, src, dst);
        ZV_COMPARE_MAT(dst, pixel(type, out.red(), out.green(), out.blue(), 0x3C), 0);
    }
}

void tst_ZVImageAdjust::saturateFollowsConversions_data()
{
    QTest::addColumn<int>("saturation");
    for (int s : {-255, -40, 1, 50, 255})
        QTest::addRow("saturation %d", s) << s;
}

void tst_ZVImageAdjust::saturateFollowsConversions()
{
    QFETCH(int, saturation);
    // Every colour on a lattice with step 5, plus values next to the edges and the middle.
    std::vector<int> levels;
    // Steps of 5 give 52 levels; with the 4 extras n = 56, so the image has 3136 rows of 56 pixels
    // and covers 175616 colours.
    for (int v = 0; v < 256; v += 5)
        levels.push_back(v);
    for (int v : {1, 127, 128, 254})
        levels.push_back(v);
    const int n = static_cast<int>(levels.size());
    cv::Mat src(n * n, n, CV_8UC3);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                src.at<cv::Vec3b>(r * n + g, b) = cv::Vec3b(levels[b], levels[g], levels[r]);
    cv::Mat dst(src.size(), src.type());
    ZVImageAdjust::SaturateEx(saturation, src, dst);
    const cv::Mat want = saturatedByConversions(src, saturation);
    for (int y = 0; y < src.rows; ++y) {
        for (int x = 0; x < src.cols; ++x) {
            const cv::Vec3b s = src.at<cv::Vec3b>(y, x);
            const cv::Vec3b d = dst.at<cv::Vec3b>(y, x);
            const cv::Vec3b w = want.at<cv::Vec3b>(y, x);
            // The first differing pixel fails the test, naming its source, result and expectation
            // in RGB order.
            if (d != w)
                QFAIL(qPrintable(QStringLiteral("(%1, %2, %3) became (%4, %5, %6), expected (%7, %8, %9)")
                                     .arg(s[2]).arg(s[1]).arg(s[0]).arg(d[2]).arg(d[1]).arg(d[0])
                                     .arg(w[2]).arg(w[1]).arg(w[0])));
        }
    }
}

void tst_ZVImageAdjust::saturateIgnoresOtherChannelCounts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("saturation");
    QTest::addRow("8-bit grey, 60") << int(CV_8UC1) << 60;
    QTest::addRow("8-bit grey, 0") << int(CV_8UC1) << 0;
    QTest::addRow("16-bit grey, -30") << int(CV_16UC1) << -30;
    QTest::addRow("8-bit four channels, 30") << int(CV_8UC4) << 30;
}

void tst_ZVImageAdjust::saturateIgnoresOtherChannelCounts()
{
    QFETCH(int, type);
    QFETCH(int, saturation);
    cv::Mat src = ZVTest::texture(5, 6, type, 3);
    // The destination differs in size and type from the source, so any reallocation or write would
    // show.
    cv::Mat dst = ZVTest::texture(2, 3, CV_8UC1, 4);
    const cv::Mat before = dst.clone();
    const uchar* buffer = dst.data;
    ZVImageAdjust::SaturateEx(saturation, src, dst);
    // The buffer pointer must not change, so the destination is neither reallocated nor written,
    // even for saturation 0 on a grey image.
    QCOMPARE(dst.data, buffer);
    ZV_COMPARE_MAT(dst, before, 0);
}

// Run first in a process of its own, the threads also race to build the kernel's shared tables.
void tst_ZVImageAdjust::saturateFromSeveralThreads()
{
    const cv::Mat src8 = ZVTest::texture(48, 64, CV_8UC3, 17);
    cv::Mat src16;
    // Scaling by 257 gives each 16-bit sample equal high and low bytes.
    src8.convertTo(src16, CV_16UC3, 257.0);
    const int values[] = {-200, -35, 1, 45, 120, 255};
    constexpr int kThreads = 6;
    constexpr int kRounds = 3;
    // Each thread writes only its own slots, t * kRounds + round, and the vectors are never
    // resized while threads run, so no locking is needed.
    std::vector<cv::Mat> results8(kThreads * kRounds);
    std::vector<cv::Mat> results16(kThreads * kRounds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Header copies share the constant source data; each call gets its own Mat object
                // to pass by reference.
                cv::Mat in8 = src8;
                cv::Mat in16 = src16;
                ZVImageAdjust::SaturateEx(values[t], in8, results8[t * kRounds + round]);
                ZVImageAdjust::SaturateEx(values[t], in16, results16[t * kRounds + round]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        // 16-bit samples take the new high byte and keep their low byte, which is the old one.
        const cv::Mat expected8 = saturatedByConversions(src8, values[t]);
        cv::Mat high;
        // The saturated bytes become the high bytes.
        expected8.convertTo(high, CV_16UC3, 256.0);
        cv::Mat low;
        // Because src16 is src8 * 257, its low byte equals src8, so the untouched low bytes are
        // src8 itself.
        src8.convertTo(low, CV_16UC3);
        // The sum is at most 255 * 256 + 255 = 65535, so the saturating addition never clips.
        const cv::Mat expected16 = high + low;
        for (int round = 0; round < kRounds; ++round) {
            ZV_COMPARE_MAT(results8[t * kRounds + round], expected8, 0);
            ZV_COMPARE_MAT(results16[t * kRounds + round], expected16, 0);
        }
    }
}

void tst_ZVImageAdjust::neutralSettingsCopy_data()
{
    QTest::addColumn<Kernel>("kernel");
    QTest::addColumn<int>("type");
    const QVector<QPair<const char*, Kernel>> kernels = {
        {"LightEx 0, 0", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::LightEx(0, 0, s, d); }},
        {"GammaEx 1", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::GammaEx(1.0f, s, d); }},
        {"GammaEx 0", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::GammaEx(0.0f, s, d); }},
        {"GammaEx -2", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::GammaEx(-2.0f, s, d); }},
        {"GammaEx NaN", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::GammaEx(std::numeric_limits<float>::quiet_NaN(), s, d); }},
        {"SaturateEx 0", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::SaturateEx(0, s, d); }},
        {"SharpenEx 0", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::SharpenEx(0, s, d); }},
    };
    for (const auto& k : kernels) {
        for (int type : kTypes) {
            // Saturation rows are limited to three channels, because other channel counts leave
            // the destination untouched (saturateIgnoresOtherChannelCounts) instead of copying.
            if (QByteArray(k.first).startsWith("Saturate") && CV_MAT_CN(type) != 3)
                continue;
            QTest::addRow("%s, %s", k.first, typeName(type)) << k.second << type;
        }
    }
}

void tst_ZVImageAdjust::neutralSettingsCopy()
{
    QFETCH(Kernel, kernel);
    QFETCH(int, type);
    cv::Mat src = ZVTest::texture(7, 9, type, 11);
    const cv::Mat original = src.clone();
    // A destination of another size and type must be replaced by a copy of the source.
    cv::Mat dst = ZVTest::texture(3, 2, CV_8UC1, 12);
    kernel(src, dst);
    ZV_COMPARE_MAT(dst, original, 0);
    // The copy must own its own continuous buffer; zeroing the source next proves the two share no
    // pixels.
    QVERIFY(dst.data != src.data);
    QVERIFY(dst.isContinuous());
    src.setTo(cv::Scalar::all(0));
    ZV_COMPARE_MAT(dst, original, 0);
}

void tst_ZVImageAdjust::destinations_data()
{
    QTest::addColumn<Kernel>("kernel");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("usesOpenCvBorder");
    // sixteenBit and oneChannel say which source types a kernel processes; the rest are skipped,
    // e.g. sharpening leaves 16-bit images alone (sharpenLeavesSixteenBit).
    struct Case
    {
        const char* name;
        Kernel kernel;
        bool sixteenBit;
        bool oneChannel;
    };
    const QVector<Case> kernels = {
        {"LightEx 40, 25", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::LightEx(40, 25, s, d); }, true, true},
        {"GammaEx 1.8", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::GammaEx(1.8f, s, d); }, true, true},
        {"SaturateEx 60", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::SaturateEx(60, s, d); }, true, false},
        {"SharpenEx 10", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::SharpenEx(10, s, d); }, false, true},
        {"SharpenEx 30", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::SharpenEx(30, s, d); }, false, true},
        {"SharpUSMEx", [](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::SharpUSMEx(s, d, 4, 1.5f, 5.0f); }, true, true},
    };
    for (const Case& k : kernels) {
        for (int type : kTypes) {
            if ((CV_MAT_DEPTH(type) == CV_16U && !k.sixteenBit) || (CV_MAT_CN(type) == 1 && !k.oneChannel))
                continue;
            // usesOpenCvBorder is set only for the SharpUSMEx rows.
            QTest::addRow("%s, %s", k.name, typeName(type)) << k.kernel << type << QByteArray(k.name).startsWith("SharpUSM");
        }
    }
}

// Every destination form gives the result of the usual form: a destination of the wrong size
// and type is given the source's, the source itself is mapped in place, and a region of
// interest is written through its row step without touching the pixels around it.
void tst_ZVImageAdjust::destinations()
{
    QFETCH(Kernel, kernel);
    QFETCH(int, type);
    QFETCH(bool, usesOpenCvBorder);
    const cv::Mat src = ZVTest::texture(23, 19, type, 5);
    const cv::Mat expected = reference(kernel, src);
    // The reference must differ from the source, so a kernel that merely copied could not pass.
    QVERIFY(cv::norm(expected, src, cv::NORM_INF) > 0);

    {
        cv::Mat s = src.clone();
        // A wrong size and a wrong type, which the kernel must replace with the source's.
        cv::Mat d(2, 3, CV_32FC2, cv::Scalar::all(0));
        kernel(s, d);
        ZV_COMPARE_MAT(d, expected, 0);
    }
    {
        cv::Mat d = src.clone();
        kernel(d, d);
        ZV_COMPARE_MAT(d, expected, 0);
    }
    {
        cv::Mat srcParent = ZVTest::texture(src.rows + 6, src.cols + 8, type, 6);
        cv::Mat dstParent = ZVTest::texture(src.rows + 4, src.cols + 10, type, 8);
        const cv::Mat dstBefore = dstParent.clone();
        cv::Mat s = srcParent(cv::Rect(3, 2, src.cols, src.rows));
        src.copyTo(s);
        cv::Mat d = dstParent(cv::Rect(5, 1, src.cols, src.rows));
        // Both regions must be non-continuous so that the kernel has to follow the row step.
        QVERIFY(!s.isContinuous() && !d.isContinuous());
        kernel(s, d);
        // The destination must still point at column 5, row 1 of its parent, so it was not
        // reallocated.
        QCOMPARE(d.data, dstParent.ptr(1, 5));
        // A fresh destination from the same region gives the exact result even where the filter
        // reads the pixels around the region.
        cv::Mat fresh(s.size(), s.type(), cv::Scalar::all(0));
        kernel(s, fresh);
        ZV_COMPARE_MAT(d, fresh, 0);
        // OpenCV's own filters take the pixels around a one-channel region as its border.
        if (!usesOpenCvBorder || CV_MAT_CN(type) == 3)
            ZV_COMPARE_MAT(d, expected, 0);
        cv::Mat around = dstParent.clone();
        // Copying the old pixels back into the region must restore the whole parent, so nothing
        // outside the region was written.
        dstBefore(cv::Rect(5, 1, src.cols, src.rows)).copyTo(around(cv::Rect(5, 1, src.cols, src.rows)));
        ZV_COMPARE_MAT(around, dstBefore, 0);
    }
    {
        // A region of interest mapped in place onto itself.
        cv::Mat parent = ZVTest::texture(src.rows + 6, src.cols + 8, type, 9);
        cv::Mat roi = parent(cv::Rect(4, 3, src.cols, src.rows));
        src.copyTo(roi);
        cv::Mat fresh(roi.size(), roi.type(), cv::Scalar::all(0));
        // The fresh result is computed first, because the in-place call that follows overwrites
        // the region.
        kernel(roi, fresh);
        kernel(roi, roi);
        ZV_COMPARE_MAT(roi, fresh, 0);
        if (!usesOpenCvBorder || CV_MAT_CN(type) == 3)
            ZV_COMPARE_MAT(roi, expected, 0);
    }
}

void tst_ZVImageAdjust::emptySourceLeavesDestination_data()
{
    QTest::addColumn<Kernel>("kernel");
    QTest::addRow("LightEx") << Kernel([](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::LightEx(10, 0, s, d); });
    QTest::addRow("GammaEx") << Kernel([](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::GammaEx(2.0f, s, d); });
    QTest::addRow("SaturateEx") << Kernel([](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::SaturateEx(10, s, d); });
    QTest::addRow("SharpenEx") << Kernel([](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::SharpenEx(10, s, d); });
    // SharpUSMEx takes threshold 0, amount 1 and radius 3 here.
    QTest::addRow("SharpUSMEx") << Kernel([](cv::Mat& s, cv::Mat& d) { ZVImageAdjust::SharpUSMEx(s, d, 0, 1.0f, 3.0f); });
}

void tst_ZVImageAdjust::emptySourceLeavesDestination()
{
    QFETCH(Kernel, kernel);
    cv::Mat src;
    cv::Mat dst = ZVTest::texture(4, 4, CV_8UC3, 1);
    const cv::Mat before = dst.clone();
    // An empty source must leave an existing destination unchanged, with no reallocation and no
    // writes.
    kernel(src, dst);
    ZV_COMPARE_MAT(dst, before, 0);
}

void tst_ZVImageAdjust::sharpenFlat_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("expected");
    // Worked through plainSharpen: strength 10 has taps summing to 994, so the passes give 99 and
    // 98, d = 2 and 100 + 2 * 1 = 102; strength 30 sums to 928, gives 92 and 85, and 100 + 15 * 3
    // = 145.
    QTest::addRow("strength 1 darkens") << 1 << 100 << 84;
    QTest::addRow("strength 2") << 2 << 100 << 69;
    QTest::addRow("strength 5") << 5 << 100 << 99;
    QTest::addRow("strength 6") << 6 << 100 << 101;
    QTest::addRow("strength 10") << 10 << 100 << 102;
    QTest::addRow("strength 30 brightens") << 30 << 100 << 145;
}

void tst_ZVImageAdjust::sharpenFlat()
{
    QFETCH(int, value);
    QFETCH(int, level);
    QFETCH(int, expected);
    for (int type : {CV_8UC1, CV_8UC3}) {
        // Mirroring a flat image stays flat, so 3x3 and 1x1 images must give the same level as
        // 16x16 ones.
        for (const cv::Size size : {cv::Size(16, 16), cv::Size(3, 3), cv::Size(1, 1)}) {
            cv::Mat src = flat(type, level, size.height, size.width);
            cv::Mat dst(src.size(), src.type(), cv::Scalar::all(0));
            ZVImageAdjust::SharpenEx(value, src, dst);
            ZV_COMPARE_MAT(dst, flat(type, expected, size.height, size.width), 0);
        }
    }
}

void tst_ZVImageAdjust::sharpenTaps_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QVector<int>>("taps");
    // Strength 1 has sigma 0.1, so a = 50 and scale = sqrt(50 / 3.14159) = 3.98942, giving 3989;
    // the other taps underflow to 0.
    QTest::addRow("strength 1") << 1 << QVector<int>{3989, 0, 0, 0, 0, 0};
    QTest::addRow("strength 5") << 5 << QVector<int>{797, 107, 0, 0, 0, 0};
    QTest::addRow("strength 10") << 10 << QVector<int>{398, 241, 53, 4, 0, 0};
    QTest::addRow("strength 20") << 20 << QVector<int>{199, 176, 120, 64, 26, 8};
    QTest::addRow("strength 30") << 30 << QVector<int>{132, 125, 106, 80, 54, 33};
}

// The transcription below uses these taps; they are checked against their known values first.
void tst_ZVImageAdjust::sharpenTaps()
{
    QFETCH(int, value);
    QFETCH(QVector<int>, taps);
    const std::vector<int64_t> w = plainTaps(value);
    for (int k = 0; k <= 5; ++k)
        QCOMPARE(int(w[k]), taps[k]);
}

void tst_ZVImageAdjust::sharpenMatchesPlainTranscription_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("size");
    for (int value : {1, 2, 5, 7, 10, 15, 20, 30, -10}) {
        for (int type : {CV_8UC1, CV_8UC3})
            QTest::addRow("strength %d, %s", value, typeName(type)) << value << type << QSize(53, 37);
    }
    // Per the row name, a 1100 by 140 image is large enough to cross several tiles and bands.
    for (int type : {CV_8UC1, CV_8UC3})
        QTest::addRow("strength 30, %s, several tiles and bands", typeName(type)) << 30 << type << QSize(1100, 140);
}

// The fast passes (several widths of vector code, bands and column tiles) give exactly the
// result of the plain transcription.
void tst_ZVImageAdjust::sharpenMatchesPlainTranscription()
{
    QFETCH(int, value);
    QFETCH(int, type);
    QFETCH(QSize, size);
    cv::Mat src = ZVTest::texture(size.height(), size.width(), type, 77);
    // Smooth half of the image so that small differences to the blur occur as well.
    cv::Mat left = src(cv::Rect(0, 0, size.width() / 2, size.height()));
    // left is a view into src, so the blur changes the left half of src in place.
    cv::GaussianBlur(left, left, cv::Size(7, 7), 2.0);
    cv::Mat dst(src.size(), src.type());
    ZVImageAdjust::SharpenEx(value, src, dst);
    ZV_COMPARE_MAT(dst, plainSharpen(value, src), 0);
}

void tst_ZVImageAdjust::sharpenSmallImages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("value");
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(7, 1), cv::Size(1, 6), cv::Size(2, 3), cv::Size(3, 3), cv::Size(4, 2), cv::Size(5, 5), cv::Size(6, 9)})
        for (int value : {10, 30})
            QTest::addRow("%dx%d, strength %d", size.width, size.height, value) << size.height << size.width << value;
}

// An image narrower than the 5-pixel footprint is read as the middle of its repeated mirror
// image, the same frame that larger images get.
void tst_ZVImageAdjust::sharpenSmallImages()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, value);
    for (int type : {CV_8UC1, CV_8UC3}) {
        cv::Mat src = ZVTest::texture(rows, cols, type, 21);
        cv::Mat dst(src.size(), src.type());
        ZVImageAdjust::SharpenEx(value, src, dst);

        // A margin of 12 exceeds the 5-pixel reach, so the centre pixels of the bordered image
        // never reach its own frame and see only mirrored copies of src.
        const int margin = 12;
        cv::Mat tiled;
        cv::copyMakeBorder(src, tiled, margin, margin, margin, margin, cv::BORDER_REFLECT);
        cv::Mat tiledOut(tiled.size(), tiled.type());
        ZVImageAdjust::SharpenEx(value, tiled, tiledOut);
        // The middle of the bordered result must equal the small image's result exactly.
        ZV_COMPARE_MAT(dst, tiledOut(cv::Rect(margin, margin, cols, rows)), 0);
    }
}

void tst_ZVImageAdjust::sharpenSpreadsOneChannel()
{
    for (int value : {3, 10, 30}) {
        cv::Mat grey = ZVTest::texture(12, 17, CV_8UC1, 30);
        cv::Mat greyOut(grey.size(), grey.type());
        ZVImageAdjust::SharpenEx(value, grey, greyOut);
        cv::Mat colour;
        // Converting grey to BGR gives three equal channels; each must come out equal to the
        // one-channel result, so channels are processed the same way and independently.
        cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
        cv::Mat colourOut(colour.size(), colour.type());
        ZVImageAdjust::SharpenEx(value, colour, colourOut);
        cv::Mat channels[3];
        cv::split(colourOut, channels);
        for (const cv::Mat& c : channels)
            ZV_COMPARE_MAT(c, greyOut, 0);
    }
}

void tst_ZVImageAdjust::sharpenLeavesSixteenBit()
{
    for (int type : {CV_16UC1, CV_16UC3}) {
        cv::Mat src = ZVTest::texture(6, 6, type, 2);
        cv::Mat dst = ZVTest::texture(6, 6, type, 3);
        const cv::Mat before = dst.clone();
        // A 16-bit image of either channel count must leave the destination untouched.
        ZVImageAdjust::SharpenEx(10, src, dst);
        ZV_COMPARE_MAT(dst, before, 0);
    }
}

void tst_ZVImageAdjust::sharpUsmThreshold_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<float>("amount");
    for (int type : {CV_8UC1, CV_16UC1}) {
        QTest::addRow("%s, threshold 0", typeName(type)) << type << 0 << 1.5f;
        QTest::addRow("%s, threshold 10", typeName(type)) << type << 10 << 1.0f;
        QTest::addRow("%s, threshold 10, amount 2", typeName(type)) << type << 10 << 2.0f;
    }
}

// The applied share of the amount grows with the difference to the blur up to the threshold
// and is whole beyond it: with threshold 10 a difference of 5 gets half the amount.
void tst_ZVImageAdjust::sharpUsmThreshold()
{
    QFETCH(int, type);
    QFETCH(int, threshold);
    QFETCH(float, amount);
    cv::Mat src(15, 18, type);
    for (int y = 0; y < src.rows; ++y)
        for (int x = 0; x < src.cols; ++x)
            src.row(y).col(x).setTo(cv::Scalar(100 + 9 * (y % 4) + 5 * (x % 3)));
    cv::Mat dst;
    // The destination starts empty and must be given the source's type and size.
    ZVImageAdjust::Tasmir_SharpUSM(src, dst, threshold, amount, 3.0f);
    QCOMPARE(dst.type(), src.type());
    QCOMPARE(dst.size(), src.size());
    cv::Mat blur;
    // The reference blur uses a 3x3 Gaussian with sigma 5, matching the radius 3 passed above.
    cv::GaussianBlur(src, blur, cv::Size(3, 3), 5.0, 5.0);
    cv::Mat o, b, r;
    src.convertTo(o, CV_64F);
    blur.convertTo(b, CV_64F);
    dst.convertTo(r, CV_64F);
    bool sawHalf = false;
    bool sawFull = false;
    for (int y = 0; y < src.rows; ++y) {
        for (int x = 0; x < src.cols; ++x) {
            const double d = o.at<double>(y, x) - b.at<double>(y, x);
            // Threshold 0 means the whole amount everywhere, which also avoids a division by zero.
            const double share = threshold > 0 ? std::min(1.0, std::abs(d) / threshold) : 1.0;
            sawHalf |= std::abs(d) == 5.0;
            sawFull |= std::abs(d) >= 10.0;
            const double want = o.at<double>(y, x) + amount * share * d;
            // A tolerance of half a level allows for the rounding of the result to whole samples.
            QVERIFY2(std::abs(r.at<double>(y, x) - want) <= 0.5 + 1e-3,
                     qPrintable(QStringLiteral("(%1, %2): %3 for %4").arg(x).arg(y).arg(r.at<double>(y, x)).arg(want)));
        }
    }
    QVERIFY(sawHalf && sawFull);
}

void tst_ZVImageAdjust::sharpUsmRecord()
{
    const int width = 21;
    const int height = 13;
    // Lines carry 5 bytes of padding, which must keep their values.
    cv::Mat storage(height, width * 3 + 5, CV_8UC1, cv::Scalar(0xEE));
    cv::Mat image = ZVTest::texture(height, width, CV_8UC3, 40);
    cv::GaussianBlur(image, image, cv::Size(5, 5), 1.5);
    // A header over the same storage with its step, so pixels sees exactly what the record
    // describes.
    cv::Mat pixels(height, width, CV_8UC3, storage.data, storage.step);
    image.copyTo(pixels);
    _tagZVIMG rec = makeRecord(storage, width, height, 3);
    const _tagZVIMG recBefore = rec;

    cv::Mat expected;
    cv::Mat copy = image.clone();
    // The Mat form on a clone gives the expected pixels; the record form then works in place on
    // storage.
    ZVImageAdjust::SharpUSMEx(copy, expected, 0, 2.0f, 5.0f);
    ZVImageAdjust::SharpUSM(&rec, 0, 2.0f, 5.0f);

    // The call may change pixels, but not a byte of the record itself.
    QCOMPARE(std::memcmp(&rec, &recBefore, sizeof rec), 0);
    ZV_COMPARE_MAT(pixels, expected, 0);
    // The image must actually change, or the comparison above would prove nothing.
    QVERIFY(cv::norm(pixels, image, cv::NORM_INF) > 0);
    // The padding bytes at byte columns 63 to 67 must still hold 0xEE.
    QCOMPARE(cv::countNonZero(storage(cv::Rect(width * 3, 0, 5, height)) != 0xEE), 0);

    // The luma is sharpened; the chroma stays within the rounding of the colour conversions.
    cv::Mat yuvBefore, yuvAfter;
    cv::cvtColor(image, yuvBefore, cv::COLOR_BGR2YUV);
    cv::cvtColor(pixels, yuvAfter, cv::COLOR_BGR2YUV);
    cv::Mat before[3], after[3];
    cv::split(yuvBefore, before);
    cv::split(yuvAfter, after);
    // Luma must move by more than 2 levels, while both chroma planes stay within 2.
    QVERIFY(cv::norm(before[0], after[0], cv::NORM_INF) > 2);
    QVERIFY(cv::norm(before[1], after[1], cv::NORM_INF) <= 2);
    QVERIFY(cv::norm(before[2], after[2], cv::NORM_INF) <= 2);
}

void tst_ZVImageAdjust::sharpUsmRefusedRadius_data()
{
    QTest::addColumn<float>("radius");
    // Each of these radii must leave the destination unchanged, for grey and colour sources alike.
    QTest::addRow("even side") << 4.0f;
    QTest::addRow("negative") << -3.0f;
    QTest::addRow("not a number") << std::numeric_limits<float>::quiet_NaN();
    QTest::addRow("infinite") << std::numeric_limits<float>::infinity();
}

void tst_ZVImageAdjust::sharpUsmRefusedRadius()
{
    QFETCH(float, radius);
    for (int type : {CV_8UC1, CV_8UC3}) {
        cv::Mat src = ZVTest::texture(8, 8, type, 50);
        cv::Mat dst = ZVTest::texture(8, 8, type, 51);
        const cv::Mat before = dst.clone();
        ZVImageAdjust::SharpUSMEx(src, dst, 0, 1.0f, radius);
        ZV_COMPARE_MAT(dst, before, 0);
    }
}

void tst_ZVImageAdjust::motion_data()
{
    QTest::addColumn<cv::Mat>("first");
    QTest::addColumn<cv::Mat>("second");
    QTest::addColumn<int>("measure");
    const cv::Mat texture = ZVTest::texture(40, 60, CV_8UC3, 60);
    cv::Mat shifted;
    // A pure shift by 3 pixels right and 2 down; nearest-neighbour sampling keeps the values exact
    // and reflection fills the uncovered edge.
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 3, 0, 1, 2);
    cv::warpAffine(texture, shifted, shift, texture.size(), cv::INTER_NEAREST, cv::BORDER_REFLECT);
    QTest::addRow("frame and itself") << texture << texture.clone() << 0;
    // These rows put the step between 3 levels (0) and 4 levels (100) of difference.
    QTest::addRow("uniform, 4 levels brighter") << flat(CV_8UC1, 80, 10, 12) << flat(CV_8UC1, 84, 10, 12) << 100;
    QTest::addRow("uniform, 3 levels brighter") << flat(CV_8UC3, 80, 10, 12) << flat(CV_8UC3, 83, 10, 12) << 0;
    // A measure of -1 marks a row where any result above 50 is accepted.
    QTest::addRow("shifted frame") << texture << shifted << -1;
    // Frames that differ in size, channels or depth, and empty frames, all give 100.
    QTest::addRow("smaller second frame") << flat(CV_8UC1, 80, 16, 16) << flat(CV_8UC1, 80, 8, 8) << 100;
    QTest::addRow("larger second frame") << flat(CV_8UC1, 80, 8, 8) << flat(CV_8UC1, 80, 16, 16) << 100;
    QTest::addRow("different channels") << flat(CV_8UC1, 80, 8, 8) << flat(CV_8UC3, 80, 8, 8) << 100;
    QTest::addRow("different depths") << flat(CV_8UC1, 80, 8, 8) << flat(CV_16UC1, 80, 8, 8) << 100;
    QTest::addRow("empty frames") << cv::Mat() << cv::Mat() << 100;
    QTest::addRow("16-bit, 4 high-byte levels brighter") << flat(CV_16UC1, 80 * 256, 6, 6) << flat(CV_16UC1, 84 * 256, 6, 6) << 100;
    // For 16-bit frames only the high bytes count in these rows: a difference of 255 in the low
    // byte gives 0.
    QTest::addRow("16-bit, within one high-byte level") << flat(CV_16UC1, 80 * 256, 6, 6) << flat(CV_16UC1, 80 * 256 + 255, 6, 6) << 0;
    // Frames of 24,000,000 samples, each 10 apart, must still give 100.
    QTest::addRow("24-megapixel frames") << flat(CV_8UC1, 10, 4000, 6000) << flat(CV_8UC1, 20, 4000, 6000) << 100;
}

void tst_ZVImageAdjust::motion()
{
    QFETCH(cv::Mat, first);
    QFETCH(cv::Mat, second);
    QFETCH(int, measure);
    const cv::Mat firstBefore = first.clone();
    const cv::Mat secondBefore = second.clone();
    const int got = ZVImageAdjust::Tasmir_ImageMotionModel(first, second);
    if (measure < 0)
        QVERIFY2(got > 50, qPrintable(QString::number(got)));
    else
        QCOMPARE(got, measure);
    // Neither frame may be changed by the measurement; empty frames are skipped because there is
    // nothing to compare.
    QVERIFY(first.empty() || cv::norm(first, firstBefore, cv::NORM_INF) == 0);
    QVERIFY(second.empty() || cv::norm(second, secondBefore, cv::NORM_INF) == 0);
}

void tst_ZVImageAdjust::motionOnRecords()
{
    cv::Mat a(10, 12, CV_8UC3, cv::Scalar::all(90));
    cv::Mat b(10, 12, CV_8UC3, cv::Scalar::all(90));
    // The records point into a and b, so later setTo calls on b change what rb describes without
    // rebuilding it.
    _tagZVIMG ra = makeRecord(a, a.cols, a.rows, 3);
    _tagZVIMG rb = makeRecord(b, b.cols, b.rows, 3);
    QVERIFY(!ZVImageAdjust::IsImageMotion(&ra, &rb));
    b.setTo(cv::Scalar::all(94));
    // A difference of 4 levels counts as motion and 3 does not, the same step as in the motion
    // rows.
    QVERIFY(ZVImageAdjust::IsImageMotion(&ra, &rb));
    b.setTo(cv::Scalar::all(93));
    QVERIFY(!ZVImageAdjust::IsImageMotion(&ra, &rb));
    cv::Mat small(5, 6, CV_8UC3, cv::Scalar::all(90));
    _tagZVIMG rs = makeRecord(small, small.cols, small.rows, 3);
    // A second record of another size, or no second record at all, counts as motion.
    QVERIFY(ZVImageAdjust::IsImageMotion(&ra, &rs));
    QVERIFY(ZVImageAdjust::IsImageMotion(&ra, nullptr));
}

ZV_TEST_MAIN(tst_ZVImageAdjust)

#include "tst_zvimageadjust.moc"
