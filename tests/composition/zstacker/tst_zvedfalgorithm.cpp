/*
 * Qt Test cases for a two-image focus fusion and its helpers: a guarded element-wise division,
 * small-region removal on masks, a guided filter, the choice between two coarsest pyramid levels,
 * and the full pyramid fusion. Each test slot reads its rows from the matching _data slot. fuse()
 * wraps the fusion call with fixed extra arguments, and stepwiseFusion rebuilds the same fusion
 * from whole-image OpenCV calls, so the tests can demand bit-exact agreement. The fusion tests
 * also run with the destination aliasing a source. They check that sources stay untouched, that
 * refused input returns -1 and leaves the destination alone, and when the destination's buffer is
 * reused.
 */
#include "ZVEDFAlgorithm.h"
#include "composition_divide_p.h"
#include "tiedframes.h"
#include "zvtest.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace
{

// Fills a rows x cols matrix from a row-major list, which must hold at least rows * cols values.
// Values pass through CV_32S and then convertTo, so 255 stays 255 in CV_8U and 9 becomes exactly
// 9.0 in CV_32F.
cv::Mat fromRows(int rows, int cols, std::initializer_list<int> values, int type = CV_8UC1)
{
    cv::Mat m(rows, cols, CV_32S);
    auto it = values.begin();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            m.at<int>(y, x) = *it++;
    cv::Mat out;
    m.convertTo(out, type);
    return out;
}

cv::Mat scalarImage(int rows, int cols, float value)
{
    return cv::Mat(rows, cols, CV_32F, cv::Scalar::all(value));
}

// Returns the fusion's status, which the tests expect to be 0 on success and -1 on refused input.
// The extra double and Mat outputs are discarded, and the trailing arguments are fixed for every
// test.
int fuse(const cv::Mat& src1, const cv::Mat& src2, cv::Mat& dst, int levels, int areaLimit = 1000)
{
    double unusedValue = 0.0;
    cv::Mat unused1, unused2;
    return ZVEDFAlgorithm::cvFunFuse_V10_CPU(src1, src2, dst, unusedValue, unused1, unused2, levels, areaLimit, 2, 255);
}

// Trims the remainder modulo 2^levels evenly from both sides. For example, 100 x 70 at 5 levels
// gives n = 32 and remainders 4 and 6, so hc = 2 and hr = 3, leaving 96 x 64.
cv::Mat centreCrop(const cv::Mat& img, int levels)
{
    const int n = 1 << levels;
    const int hc = (img.cols % n) / 2;
    const int hr = (img.rows % n) / 2;
    return img(cv::Rect(hc, hr, img.cols - 2 * hc, img.rows - 2 * hr)).clone();
}

// The fusion as a plain sequence of whole-image steps: 16-bit copies of both crops, both
// Laplacian bands of every level, plane 1 of each band as the focus value.
cv::Mat stepwiseFusion(const cv::Mat& src1, const cv::Mat& src2, int levels, int areaLimit)
{
    // n is 2^levels, so levels 0 gives n = 1 and nothing is cropped.
    const int n = int(std::ldexp(1.0, levels));
    auto crop = [n](const cv::Mat& s) {
        const int rc = s.cols % n, rr = s.rows % n;
        // An already aligned source is cloned, so the later steps never share its buffer.
        if (rc == 0 && rr == 0)
            return s.clone();
        const int hc = rc >> 1, hr = rr >> 1;
        cv::Mat out;
        // Same even trim as centreCrop, built from column and row ranges.
        s.colRange(hc, s.cols - hc).rowRange(hr, s.rows - hr).copyTo(out);
        return out;
    };
    const cv::Mat crop1 = crop(src1), crop2 = crop(src2);
    const int cn = crop1.channels();
    const int type16 = CV_MAKETYPE(CV_16S, cn);
    cv::Mat level1, level2;
    // Signed 16-bit copies keep the negative values that the band subtractions produce.
    crop1.convertTo(level1, type16, 1.0, 0.0);
    crop2.convertTo(level2, type16, 1.0, 0.0);
    std::vector<cv::Mat> bands;
    // Each level's band is the level minus pyrUp(pyrDown(level)); the crop keeps every level's
    // size even, so pyrUp restores the exact size.
    for (int k = 0; k < levels; ++k) {
        cv::Mat down1, up1, band1, down2, up2, band2;
        cv::pyrDown(level1, down1);
        cv::pyrUp(down1, up1);
        cv::subtract(level1, up1, band1);
        cv::pyrDown(level2, down2);
        cv::pyrUp(down2, up2);
        cv::subtract(level2, up2, band2);
        cv::Mat focus1, focus2;
        // For colour, only plane 1 of each band decides focus: its absolute value is smoothed by a
        // 7x7 Gaussian with sigma 1 before the box filter that grey images also get.
        if (cn == 3) {
            std::vector<cv::Mat> planes1, planes2;
            cv::split(band1, planes1);
            cv::split(band2, planes2);
            focus1 = cv::abs(planes1[1]);
            focus2 = cv::abs(planes2[1]);
            cv::GaussianBlur(focus1, focus1, cv::Size(7, 7), 1.0, 0.0, cv::BORDER_DEFAULT);
            cv::GaussianBlur(focus2, focus2, cv::Size(7, 7), 1.0, 0.0, cv::BORDER_DEFAULT);
        } else {
            focus1 = cv::abs(band1);
            focus2 = cv::abs(band2);
        }
        cv::boxFilter(focus1, focus1, -1, cv::Size(7, 7), cv::Point(-1, -1), true, cv::BORDER_DEFAULT);
        cv::boxFilter(focus2, focus2, -1, cv::Size(7, 7), cv::Point(-1, -1), true, cv::BORDER_DEFAULT);
        cv::Mat mask;
        // CMP_GE sends ties to the first source; fuseTiesGoToFirst relies on this.
        cv::compare(focus1, focus2, mask, cv::CMP_GE);
        // band2 becomes the chosen band: band1's values overwrite it wherever the first source is
        // at least as sharp.
        band1.copyTo(band2, mask);
        bands.push_back(band2);
        // The next level works on the downsampled images, so after the loop level1 and level2 hold
        // the coarsest levels.
        level1 = down1;
        level2 = down2;
    }
    cv::Mat low;
    // The coarsest levels are combined by the same low-frequency choice the lowFrequencyChoice
    // test covers, with the same trailing 0.
    ZVEDFAlgorithm::cvLowFchoose_V5(level1, level2, low, areaLimit, 0);
    // Brings the choice to the 16-bit band type, because cv::add without a dtype needs equal
    // types.
    low.convertTo(low, type16, 1.0, 0.0);
    // The pyramid collapses from the coarsest band to the finest, mirroring the order in which
    // bands were pushed.
    for (int k = levels - 1; k >= 0; --k) {
        cv::Mat up;
        cv::pyrUp(low, up);
        cv::add(up, bands[size_t(k)], low);
    }
    cv::Mat dst;
    // The conversion back to 8 bits saturates, so sums outside 0..255 clamp.
    low.convertTo(dst, CV_MAKETYPE(CV_8U, cn), 1.0, 0.0);
    return dst;
}

// Uniform values in [0, 256) for every channel, reproducible through the fixed seed.
cv::Mat noise(int rows, int cols, int type, unsigned seed)
{
    cv::Mat out(rows, cols, type);
    cv::RNG rng(seed);
    rng.fill(out, cv::RNG::UNIFORM, 0, 256);
    return out;
}

// Averages the per-channel means of the absolute difference. For example, channel means of 10, 20
// and 30 give 20.
double meanAbsDiff(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    const cv::Scalar s = cv::mean(diff);
    double sum = 0.0;
    for (int c = 0; c < a.channels(); ++c)
        sum += s[c];
    return sum / a.channels();
}

} // namespace

// Qt Test runs each slot; every slot named X_data supplies the rows for slot X.
class tst_ZVEDFAlgorithm : public QObject
{
    Q_OBJECT

private slots:
    void guardedDivide_data();
    void guardedDivide();
    void removeSmallRegion_data();
    void removeSmallRegion();
    void guidedFilter_data();
    void guidedFilter();
    void lowFrequencyChoice_data();
    void lowFrequencyChoice();
    void fuseIdentical_data();
    void fuseIdentical();
    void fuseFocusPair_data();
    void fuseFocusPair();
    void fuseTiesGoToFirst();
    void fuseMatchesStepwise_data();
    void fuseMatchesStepwise();
    void fuseDestinationBuffer_data();
    void fuseDestinationBuffer();
    void fuseRefused_data();
    void fuseRefused();
};

void tst_ZVEDFAlgorithm::guardedDivide_data()
{
    QTest::addColumn<float>("num");
    QTest::addColumn<float>("den");
    QTest::addColumn<float>("scale");
    QTest::addColumn<float>("expected");
    QTest::addRow("ordinary quotient") << 6.f << 3.f << 1.f << 2.f;
    QTest::addRow("single-precision quotient") << 1.f << 3.f << 1.f << 1.f / 3.f;
    // Every zero divisor, of either sign and with any numerator, must give 0 rather than infinity
    // or NaN.
    QTest::addRow("zero divisor") << 5.f << 0.f << 1.f << 0.f;
    QTest::addRow("negative over zero") << -5.f << 0.f << 1.f << 0.f;
    QTest::addRow("zero over zero") << 0.f << 0.f << 1.f << 0.f;
    QTest::addRow("zero over negative zero") << 0.f << -0.f << 1.f << 0.f;
    // Scaled before the division, in single precision, as the feather weights are.
    QTest::addRow("scaled quotient") << 0.6f << 1.4f << 255.f << (0.6f * 255.f) / 1.4f;
    QTest::addRow("scaled, zero divisor") << 0.6f << 0.f << 255.f << 0.f;
}

void tst_ZVEDFAlgorithm::guardedDivide()
{
    QFETCH(float, num);
    QFETCH(float, den);
    QFETCH(float, scale);
    QFETCH(float, expected);
    // Divides constant 2 x 3 images; checkRange then fails on any NaN or infinity in the quotient.
    const cv::Mat q = composition_p::guardedDivide(scalarImage(2, 3, num), scalarImage(2, 3, den), scale);
    QVERIFY(cv::checkRange(q));
    ZV_COMPARE_MAT(q, scalarImage(2, 3, expected), 0);
    // Scaled to 16-bit levels, as the blend is, a zero divisor gives 0, never -32768.
    cv::Mat levels;
    q.convertTo(levels, CV_16S, 255.0);
    cv::Mat expectedLevels;
    scalarImage(2, 3, expected).convertTo(expectedLevels, CV_16S, 255.0);
    ZV_COMPARE_MAT(levels, expectedLevels, 0);
}

void tst_ZVEDFAlgorithm::removeSmallRegion_data()
{
    QTest::addColumn<cv::Mat>("src");
    QTest::addColumn<int>("areaLimit");
    QTest::addColumn<int>("checkMode");
    QTest::addColumn<int>("neighbourMode");
    QTest::addColumn<cv::Mat>("expected");

    // A 2 x 2 bright island of area 4: limit 4 clears it and limit 3 keeps it, so areas up to the
    // limit are removed.
    const cv::Mat block = fromRows(4, 4, {0, 0, 0, 0,
                                          0, 255, 255, 0,
                                          0, 255, 255, 0,
                                          0, 0, 0, 0});
    const cv::Mat zeros4 = cv::Mat::zeros(4, 4, CV_8UC1);
    QTest::addRow("island of exactly the limit cleared") << block << 4 << 1 << 0 << zeros4;
    QTest::addRow("island one above the limit kept") << block << 3 << 1 << 0 << block;

    const cv::Mat diagonal = fromRows(3, 3, {255, 0, 0,
                                             0, 255, 0,
                                             0, 0, 0});
    // The two diagonal pixels are separate areas of 1 in a 4-neighbourhood and are cleared. In an
    // 8-neighbourhood they join into an area of 2, which exceeds the limit.
    QTest::addRow("corner neighbours apart in 4-neighbourhood") << diagonal << 1 << 1 << 0
                                                                << cv::Mat(cv::Mat::zeros(3, 3, CV_8UC1));
    QTest::addRow("corner neighbours joined in 8-neighbourhood") << diagonal << 1 << 1 << 1 << diagonal;

    const cv::Mat zeros3 = cv::Mat::zeros(3, 3, CV_8UC1);
    // With checkMode 0, dark regions are filled: the whole 3 x 3 dark area of 9 is filled to 255
    // at limit 9 and kept at limit 8.
    QTest::addRow("dark image filled when small") << zeros3 << 9 << 0 << 0
                                                  << cv::Mat(3, 3, CV_8UC1, cv::Scalar::all(255));
    QTest::addRow("dark image kept when large") << zeros3 << 8 << 0 << 0 << zeros3;

    // These rows pin the threshold: a pixel of 10 counts as dark and is filled to 255 with
    // checkMode 0, and it is cleared as a bright speck with checkMode 1. A pixel of 11 is never
    // filled as dark.
    QTest::addRow("value 10 filled as dark") << fromRows(3, 3, {200, 200, 200, 200, 10, 200, 200, 200, 200}) << 1 << 0
                                             << 0 << fromRows(3, 3, {200, 200, 200, 200, 255, 200, 200, 200, 200});
    QTest::addRow("value 10 cleared as bright") << fromRows(3, 3, {0, 0, 0, 0, 10, 0, 0, 0, 0}) << 1 << 1 << 0
                                                << zeros3;
    QTest::addRow("value 11 never dark") << fromRows(3, 3, {200, 200, 200, 200, 11, 200, 200, 200, 200}) << 1 << 0
                                         << 0 << fromRows(3, 3, {200, 200, 200, 200, 11, 200, 200, 200, 200});
    // A limit of 0 removes nothing, since every region has an area of at least 1.
    QTest::addRow("limit 0 removes nothing") << block << 0 << 1 << 0 << block;
}

void tst_ZVEDFAlgorithm::removeSmallRegion()
{
    QFETCH(cv::Mat, src);
    QFETCH(int, areaLimit);
    QFETCH(int, checkMode);
    QFETCH(int, neighbourMode);
    QFETCH(cv::Mat, expected);

    // The destination is prefilled with 77, so any pixel the call leaves unwritten shows up in the
    // comparison.
    cv::Mat input = src.clone();
    cv::Mat separate(src.size(), CV_8UC1, cv::Scalar::all(77));
    ZVEDFAlgorithm::RemoveSmallRegion(input, separate, areaLimit, checkMode, neighbourMode);
    ZV_COMPARE_MAT(separate, expected, 0);
    // The separate-output call must leave the source unchanged.
    ZV_COMPARE_MAT(input, src, 0);

    // Passing the same Mat as source and destination must give the same result.
    ZVEDFAlgorithm::RemoveSmallRegion(input, input, areaLimit, checkMode, neighbourMode);
    ZV_COMPARE_MAT(input, expected, 0);
}

void tst_ZVEDFAlgorithm::guidedFilter_data()
{
    QTest::addColumn<cv::Mat>("guide");
    QTest::addColumn<cv::Mat>("input");
    QTest::addColumn<cv::Mat>("expected");
    QTest::addColumn<double>("tolerance");

    cv::Mat guide;
    // The guide is a float texture scaled into [0, 1].
    ZVTest::texture(9, 11, CV_8UC1, 3).convertTo(guide, CV_32F, 1.0 / 255);
    // A zero input must give exactly zero, and a constant 255 input must stay within 1e-3 of 255.
    QTest::addRow("zero input gives exactly zero") << guide << cv::Mat(cv::Mat::zeros(9, 11, CV_8UC1))
                                                  << scalarImage(9, 11, 0.f) << 0.0;
    QTest::addRow("constant input kept") << guide << cv::Mat(9, 11, CV_8UC1, cv::Scalar::all(255))
                                         << scalarImage(9, 11, 255.f) << 1e-3;
    // With a flat guide the result is the twice box-averaged input; a 2x2 window spreads the
    // centre value 9 over four samples everywhere in a 3x3 image.
    QTest::addRow("flat guide, 2x2 window") << scalarImage(3, 3, 0.f)
                                            << fromRows(3, 3, {0, 0, 0, 0, 9, 0, 0, 0, 0}, CV_32F)
                                            << scalarImage(3, 3, 2.25f) << 0.0;
}

void tst_ZVEDFAlgorithm::guidedFilter()
{
    QFETCH(cv::Mat, guide);
    QFETCH(cv::Mat, input);
    QFETCH(cv::Mat, expected);
    QFETCH(double, tolerance);
    const cv::Mat guideBefore = guide.clone();
    const cv::Mat inputBefore = input.clone();
    // The call must leave both guide and input unmodified, which the comparisons below check.
    const cv::Mat out = ZVEDFAlgorithm::guidedFilter2(guide, input, 2, 0.01);
    ZV_COMPARE_MAT(out, expected, tolerance);
    ZV_COMPARE_MAT(guide, guideBefore, 0);
    ZV_COMPARE_MAT(input, inputBefore, 0);
}

void tst_ZVEDFAlgorithm::lowFrequencyChoice_data()
{
    QTest::addColumn<cv::Mat>("src1");
    QTest::addColumn<cv::Mat>("src2");
    QTest::addColumn<int>("areaLimit");
    QTest::addColumn<cv::Mat>("expected");

    // Each case runs for grey and colour, using signed 16-bit textures of 12 x 10.
    for (int type : {CV_8UC1, CV_8UC3}) {
        const char* kind = type == CV_8UC1 ? "grey" : "colour";
        cv::Mat a, b;
        ZVTest::texture(12, 10, type, 5).convertTo(a, CV_MAKETYPE(CV_16S, CV_MAT_CN(type)));
        ZVTest::texture(12, 10, type, 6).convertTo(b, CV_MAKETYPE(CV_16S, CV_MAT_CN(type)));
        // Equal inputs must return that image unchanged.
        QTest::addRow("equal %s images", kind) << a << a.clone() << 1000 << a;
        // These textures with a limit of 1000 must yield the second image in full.
        QTest::addRow("%s image within the area limit: second", kind) << a << b << 1000 << b;
        cv::Mat thinA = a.rowRange(0, 2).clone(), thinB = b.rowRange(0, 2).clone();
        // Two-row crops with a limit of 1 must yield the first image in full.
        QTest::addRow("%s image of two rows without removal: first", kind) << thinA << thinB << 1 << thinA;
    }
}

void tst_ZVEDFAlgorithm::lowFrequencyChoice()
{
    QFETCH(cv::Mat, src1);
    QFETCH(cv::Mat, src2);
    QFETCH(int, areaLimit);
    QFETCH(cv::Mat, expected);
    const cv::Mat before1 = src1.clone();
    cv::Mat dst;
    // The trailing 0 matches the call inside stepwiseFusion.
    ZVEDFAlgorithm::cvLowFchoose_V5(src1, src2, dst, areaLimit, 0);
    ZV_COMPARE_MAT(dst, expected, 0);
    ZV_COMPARE_MAT(src1, before1, 0);
}

void tst_ZVEDFAlgorithm::fuseIdentical_data()
{
    QTest::addColumn<cv::Mat>("image");
    QTest::addColumn<int>("levels");
    // 64 x 64 and 96 x 64 are multiples of 32, so no crop happens; 100 x 70 is cropped to 96 x 64.
    QTest::addRow("grey 64x64, 5 levels") << ZVTest::texture(64, 64, CV_8UC1, 1) << 5;
    QTest::addRow("colour 96x64, 5 levels") << ZVTest::texture(64, 96, CV_8UC3, 2) << 5;
    QTest::addRow("colour 100x70, centre crop") << ZVTest::texture(70, 100, CV_8UC3, 3) << 5;
    QTest::addRow("grey 40x48, 3 levels, centre crop") << ZVTest::texture(48, 40, CV_8UC1, 4) << 3;
    // Zero levels makes the block 1 pixel, so the whole image comes back.
    QTest::addRow("colour 15x9, no levels") << ZVTest::texture(9, 15, CV_8UC3, 5) << 0;
}

void tst_ZVEDFAlgorithm::fuseIdentical()
{
    QFETCH(cv::Mat, image);
    QFETCH(int, levels);
    // Fusing an image with itself must return exactly its centre crop.
    const cv::Mat expected = centreCrop(image, levels);

    cv::Mat dst;
    QCOMPARE(fuse(image, image.clone(), dst, levels), 0);
    ZV_COMPARE_MAT(dst, expected, 0);

    cv::Mat accumulated = image.clone();
    // The destination here is the first source itself.
    QCOMPARE(fuse(accumulated, image, accumulated, levels), 0);
    ZV_COMPARE_MAT(accumulated, expected, 0);
}

void tst_ZVEDFAlgorithm::fuseFocusPair_data()
{
    QTest::addColumn<int>("type");
    QTest::addRow("grey") << int(CV_8UC1);
    QTest::addRow("colour") << int(CV_8UC3);
}

void tst_ZVEDFAlgorithm::fuseFocusPair()
{
    QFETCH(int, type);
    // The blurred copy uses sigma 2.5. Each frame is sharp on one 64-column half, so a correct
    // fusion takes each half from the frame where it is sharp.
    const cv::Mat sharp = ZVTest::texture(128, 128, type, 11);
    cv::Mat blurred;
    cv::GaussianBlur(sharp, blurred, cv::Size(0, 0), 2.5);
    const cv::Rect left(0, 0, 64, 128), right(64, 0, 64, 128);
    cv::Mat leftSharp = blurred.clone(), rightSharp = blurred.clone();
    sharp(left).copyTo(leftSharp(left));
    sharp(right).copyTo(rightSharp(right));

    cv::Mat fused;
    QCOMPARE(fuse(leftSharp, rightSharp, fused, 5), 0);
    // 128 is a multiple of 32, so 5 levels crop nothing and the size is kept.
    QCOMPARE(fused.size(), sharp.size());
    QCOMPARE(fused.type(), type);

    // Away from the seam each half comes from the image where it is sharp.
    const cv::Rect leftInner(8, 8, 48, 112), rightInner(72, 8, 48, 112);
    // The blur must lose enough detail, a mean difference above 20, for the 10% error bound below
    // to separate sharp from blurred.
    const double blurLoss = meanAbsDiff(blurred(leftInner), sharp(leftInner));
    QVERIFY2(blurLoss > 20.0, qPrintable(QString::number(blurLoss)));
    const double leftError = meanAbsDiff(fused(leftInner), sharp(leftInner));
    const double rightError = meanAbsDiff(fused(rightInner), sharp(rightInner));
    QVERIFY2(leftError < 0.1 * blurLoss, qPrintable(QString::number(leftError)));
    QVERIFY2(rightError < 0.1 * blurLoss, qPrintable(QString::number(rightError)));
}

void tst_ZVEDFAlgorithm::fuseTiesGoToFirst()
{
    const auto [first, second] = tiedFrames();
    // The frames differ by plus or minus 20 in two of three planes with no saturation, since
    // values lie in 28..228, so the mean difference is 40 / 3, about 13.3.
    QVERIFY(meanAbsDiff(first, second) > 10.0);

    cv::Mat fused;
    QCOMPARE(fuse(first, second, fused, 5), 0);
    // With every focus value tied, the result is whichever frame is passed first, so swapping the
    // order swaps the result.
    ZV_COMPARE_MAT(fused, first, 0);
    QCOMPARE(fuse(second, first, fused, 5), 0);
    ZV_COMPARE_MAT(fused, second, 0);
}

void tst_ZVEDFAlgorithm::fuseMatchesStepwise_data()
{
    QTest::addColumn<cv::Mat>("src1");
    QTest::addColumn<cv::Mat>("src2");
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("areaLimit");

    // 100 x 70 is cropped to 96 x 64 at 5 levels.
    QTest::addRow("colour noise 100x70, 5 levels") << noise(70, 100, CV_8UC3, 1) << noise(70, 100, CV_8UC3, 2) << 5
                                                   << 1000;
    QTest::addRow("colour texture 128x96, 3 levels, small areas") << ZVTest::texture(96, 128, CV_8UC3, 3)
                                                                  << ZVTest::texture(96, 128, CV_8UC3, 4) << 3 << 2;
    QTest::addRow("grey noise 96x64, 4 levels") << noise(64, 96, CV_8UC1, 5) << noise(64, 96, CV_8UC1, 6) << 4 << 10;
    // The comparison makes masks of only 0 and 255, the extremes of the 8-bit range.
    QTest::addRow("grey extremes 64x64, 2 levels")
        << cv::Mat(noise(64, 64, CV_8UC1, 7) > 127) << cv::Mat(noise(64, 64, CV_8UC1, 8) > 127) << 2 << 5;
    // One level needs only even sizes, and 200 x 166 is even, so nothing is cropped.
    QTest::addRow("colour noise 200x166, 1 level") << noise(166, 200, CV_8UC3, 11) << noise(166, 200, CV_8UC3, 12) << 1
                                                   << 1000;
    // 32 x 32 halves five times down to a single coarsest pixel.
    QTest::addRow("colour noise 32x32, 5 levels: one coarsest pixel") << noise(32, 32, CV_8UC3, 13)
                                                                      << noise(32, 32, CV_8UC3, 14) << 5 << 1000;
    // With no levels there are no bands, so the result is just the low-frequency choice between
    // the 16-bit copies.
    QTest::addRow("colour noise 15x9, no levels") << noise(9, 15, CV_8UC3, 9) << noise(9, 15, CV_8UC3, 10) << 0 << 2;
}

void tst_ZVEDFAlgorithm::fuseMatchesStepwise()
{
    QFETCH(cv::Mat, src1);
    QFETCH(cv::Mat, src2);
    QFETCH(int, levels);
    QFETCH(int, areaLimit);
    // The fusion must match the stepwise rebuild exactly, both into a fresh destination and into
    // one aliasing the first source.
    const cv::Mat expected = stepwiseFusion(src1, src2, levels, areaLimit);

    cv::Mat dst;
    QCOMPARE(fuse(src1, src2, dst, levels, areaLimit), 0);
    ZV_COMPARE_MAT(dst, expected, 0);

    cv::Mat accumulated = src1.clone();
    QCOMPARE(fuse(accumulated, src2, accumulated, levels, areaLimit), 0);
    ZV_COMPARE_MAT(accumulated, expected, 0);
}

void tst_ZVEDFAlgorithm::fuseDestinationBuffer_data()
{
    QTest::addColumn<cv::Size>("size");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("keepsBuffer");
    // 64 x 64 is a multiple of the block at 5 levels; 100 x 70 is cropped to 96 x 64.
    QTest::addRow("first source, whole, alone") << cv::Size(64, 64) << "first" << false << true;
    // When another header shares the destination's pixels, the result must go to a new buffer, so
    // the other holder keeps the old image.
    QTest::addRow("first source, whole, shared") << cv::Size(64, 64) << "first" << true << false;
    // A cropped first source cannot hold the 96 x 64 result in its own buffer, so a new one is
    // expected.
    QTest::addRow("first source, cropped, alone") << cv::Size(100, 70) << "first" << false << false;
    QTest::addRow("first source, cropped, shared") << cv::Size(100, 70) << "first" << true << false;
    QTest::addRow("second source, whole, alone") << cv::Size(64, 64) << "second" << false << true;
    QTest::addRow("second source, whole, shared") << cv::Size(64, 64) << "second" << true << false;
    // The view is the exact crop region inside the first source; writing into it in place is
    // expected to be refused in favour of a new buffer.
    QTest::addRow("view of the first source's crop") << cv::Size(100, 70) << "view" << true << false;
    // A separate image of the right size and type, with no other holder, is expected to be reused.
    QTest::addRow("separate image of the result's size") << cv::Size(100, 70) << "separate" << false << true;
}

void tst_ZVEDFAlgorithm::fuseDestinationBuffer()
{
    QFETCH(cv::Size, size);
    QFETCH(QString, destination);
    QFETCH(bool, shared);
    QFETCH(bool, keepsBuffer);
    const int levels = 5;
    cv::Mat first = noise(size.height, size.width, CV_8UC3, 31);
    cv::Mat second = noise(size.height, size.width, CV_8UC3, 32);
    const cv::Mat expected = stepwiseFusion(first, second, levels, 1000);
    const cv::Mat firstBefore = first.clone();
    const cv::Mat secondBefore = second.clone();

    cv::Mat separate(expected.size(), expected.type(), cv::Scalar::all(7));
    // The offsets match the stepwise crop: for 100 x 70, (100 - 96) / 2 = 2 and (70 - 64) / 2 = 3.
    cv::Mat view = first(cv::Rect((size.width - expected.cols) / 2, (size.height - expected.rows) / 2,
                                  expected.cols, expected.rows));
    // dst is a reference to one of the local Mats, so fuse writes straight into that variable.
    cv::Mat& dst = destination == "first" ? first : destination == "second" ? second
                                                  : destination == "view" ? view : separate;
    // The view holds a reference to the first source's buffer. Releasing it, unless it is the
    // destination, keeps the alone rows truly unshared.
    if (destination != "view")
        view.release();
    // Another header on the destination's pixels, as a caller that keeps the old image holds.
    cv::Mat other = shared ? dst : cv::Mat();
    const cv::Mat otherBefore = other.clone();
    // The buffer address before the call is kept to tell reuse from reallocation.
    const uchar* data = dst.data;

    QCOMPARE(fuse(first, second, dst, levels), 0);
    ZV_COMPARE_MAT(dst, expected, 0);
    // Reuse must happen exactly when the row expects it.
    QCOMPARE(dst.data == data, keepsBuffer);
    if (!keepsBuffer)
        QVERIFY(!dst.isSubmatrix() && dst.isContinuous());
    if (shared)
        ZV_COMPARE_MAT(other, otherBefore, 0);
    // Whichever source is not the destination must come through unchanged.
    if (&dst != &first)
        ZV_COMPARE_MAT(first, firstBefore, 0);
    if (&dst != &second)
        ZV_COMPARE_MAT(second, secondBefore, 0);
}

void tst_ZVEDFAlgorithm::fuseRefused_data()
{
    QTest::addColumn<cv::Mat>("src1");
    QTest::addColumn<cv::Mat>("src2");
    QTest::addColumn<int>("levels");

    const cv::Mat colour = ZVTest::texture(64, 64, CV_8UC3, 1);
    // Each row must be refused: negative levels, 16 rows against a 32-pixel block, and 65 columns,
    // whose remainder of 1 cannot be trimmed evenly.
    QTest::addRow("negative levels") << colour << colour << -1;
    QTest::addRow("smaller than the block") << ZVTest::texture(16, 64, CV_8UC3, 1)
                                            << ZVTest::texture(16, 64, CV_8UC3, 2) << 5;
    QTest::addRow("odd remainder") << ZVTest::texture(64, 65, CV_8UC3, 1) << ZVTest::texture(64, 65, CV_8UC3, 2) << 5;
    // The remaining rows differ in crop size, channel count or depth, use four channels, or give
    // an empty source.
    QTest::addRow("crops differ") << colour << ZVTest::texture(64, 96, CV_8UC3, 2) << 5;
    QTest::addRow("channels differ") << colour << ZVTest::texture(64, 64, CV_8UC1, 2) << 5;
    QTest::addRow("16-bit source") << colour << ZVTest::texture(64, 64, CV_16UC3, 2) << 5;
    QTest::addRow("four channels") << ZVTest::texture(64, 64, CV_8UC4, 1) << ZVTest::texture(64, 64, CV_8UC4, 2) << 5;
    QTest::addRow("empty source") << colour << cv::Mat() << 5;
}

void tst_ZVEDFAlgorithm::fuseRefused()
{
    QFETCH(cv::Mat, src1);
    QFETCH(cv::Mat, src2);
    QFETCH(int, levels);
    // The 8 x 8 destination filled with 42 must keep both its buffer and its contents when the
    // call returns -1.
    cv::Mat dst(8, 8, CV_8UC3, cv::Scalar::all(42));
    const uchar* data = dst.data;
    QCOMPARE(fuse(src1, src2, dst, levels), -1);
    QCOMPARE(dst.data, data);
    ZV_COMPARE_MAT(dst, cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(42)), 0);
}

ZV_TEST_MAIN(tst_ZVEDFAlgorithm)
#include "tst_zvedfalgorithm.moc"
