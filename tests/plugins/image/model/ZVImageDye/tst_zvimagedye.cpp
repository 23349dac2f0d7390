/*
 * Tests ZVImageDye's dyeing of grey or colour images into a tint, its 8-bit level helpers, its
 * fluorophore tables, the saving and loading of custom dye colours in an INI file, and the summing
 * of offset images or image files into one composite. Each test slot takes its rows from the
 * matching _data slot. init routes the size-message hook into g_messages, so tests can check which
 * messages a call produced. packedDye redoes the 8-bit dye by hand with the level helpers, so Dye
 * can be checked against it over many sizes, flags and colours. Files are written inside the
 * shared temporary directory m_dir.
 */
#include "ZVImageDye.h"
#include "zvtest.h"
#include "zvwritefailure.h"

#include <QColor>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

namespace
{
// One call to the message hook, kept so a test can compare its title and text.
struct Message
{
    QString title;
    QString text;
};
// Every message recorded since the last init, in call order. init and cleanup both clear it, so
// each test sees only its own messages.
QList<Message> g_messages;

// Has the hook's signature, so init can install it as ZVImageDye::s_pfnSizeMessage.
void recordMessage(const QString& title, const QString& text)
{
    g_messages.append({title, text});
}

// An image of samples T filled row by row from @p values.
template <typename T>
cv::Mat filled(int rows, int cols, int channels, std::initializer_list<int> values)
{
    // values must hold rows*cols*channels entries. They are consumed in memory order: row by row,
    // with each pixel's channels next to each other.
    cv::Mat m(rows, cols, CV_MAKETYPE(cv::DataType<T>::depth, channels));
    auto it = values.begin();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols * channels; ++x)
            m.ptr<T>(y)[x] = T(*it++);
    return m;
}

// An 8-bit image from the listed samples, e.g. mat8(1, 2, 3, {...}) takes six values for two
// three-channel pixels.
cv::Mat mat8(int rows, int cols, int channels, std::initializer_list<int> values)
{
    return filled<uchar>(rows, cols, channels, values);
}

// The 16-bit counterpart of mat8, with the same fill order.
cv::Mat mat16(int rows, int cols, int channels, std::initializer_list<int> values)
{
    return filled<ushort>(rows, cols, channels, values);
}

// Raises a low level by bump but keeps it at most high - 1, so low stays under high. Example: low
// 99, bump 2, high 101 gives min(101, 100) = 100.
void raise(ushort& low, int bump, ushort high)
{
    low = ushort(std::min(low + bump, high - 1));
}

// The 8-bit dye worked out step by step on a packed pixel buffer with the level helpers.
cv::Mat packedDye(const cv::Mat& src, int r, int g, int b, bool optimize, bool brightest)
{
    cv::Mat work;
    // A grey source is first spread into three equal channels, so the levels, the
    // brightest-channel choice and the dye all see B = G = R.
    if (src.channels() == 1)
        cv::merge(std::vector<cv::Mat>{src, src, src}, work);
    else
        work = src.clone();
    const int w = work.cols;
    const int h = work.rows;
    const int n = w * h;
    uchar* data = work.data;
    // Optimize takes automatic levels per channel, then raises the low levels before stretching.
    // For each component at full strength 255, its own channel's low level goes up by 2 and the
    // other two by 3. The data is in OpenCV's B, G, R order, matching the usLowB/usLowG/usLowR
    // fields.
    if (optimize) {
        tagZV_LEVELS lv;
        AutoCountHistoRGB24(data, w, h, lv);
        if (r == 255) {
            raise(lv.usLowB, 2, lv.usHighB);
            raise(lv.usLowG, 3, lv.usHighG);
            raise(lv.usLowR, 3, lv.usHighR);
        }
        if (g == 255) {
            raise(lv.usLowG, 2, lv.usHighG);
            raise(lv.usLowB, 3, lv.usHighB);
            raise(lv.usLowR, 3, lv.usHighR);
        }
        if (b == 255) {
            raise(lv.usLowR, 2, lv.usHighR);
            raise(lv.usLowB, 3, lv.usHighB);
            raise(lv.usLowG, 3, lv.usHighG);
        }
        StretchLevelsRGB24(lv, data, w, h);
    }
    // Brightest sums each channel over the whole image and copies the channel with the largest
    // total into all three channels of every pixel.
    if (brightest) {
        qint64 t[3] = {};
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                t[c] += data[3 * i + c];
        // Red wins only if its total is strictly larger than both others, and green only if
        // strictly larger than blue, so any tie goes to the lower index. Example: totals B 30, G
        // 30, R 10 give k = 0.
        const int k = t[2] > std::max(t[0], t[1]) ? 2 : (t[1] > t[0] ? 1 : 0);
        for (int i = 0; i < n; ++i)
            data[3 * i] = data[3 * i + 1] = data[3 * i + 2] = data[3 * i + k];
    }
    // Listed as b, g, r so that comp[c] matches channel c of the BGR buffer.
    const int comp[3] = {b, g, r};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            data[3 * i + c] = uchar(data[3 * i + c] * comp[c] / 255);
    return work;
}

// Dyes a clone, so the caller's image never shares pixels with the destination. Both flags are off
// unless given.
cv::Mat dyed(const cv::Mat& src, int r, int g, int b, bool optimize = false, bool brightest = false)
{
    cv::Mat in = src.clone();
    cv::Mat out;
    ZVImageDye::Dye(in, out, r, g, b, optimize, brightest);
    return out;
}

// Writes raw bytes, including non-INI content such as a fake image. If the file cannot be opened,
// nothing is written, and the path is still returned.
QString writeIni(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

// Marks every text it is asked for, so that a test sees which texts pass through translation.
class MarkingTranslator : public QTranslator
{
public:
    // Nothing is loaded into this translator, so it reports itself as not empty itself.
    bool isEmpty() const override { return false; }
    // Ignores context, disambiguation and count, and wraps the source text: "Fluorescence" becomes
    // "<Fluorescence>".
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        return QStringLiteral("<%1>").arg(QString::fromUtf8(sourceText));
    }
};

// Gives an empty array for a missing or unreadable file, so a content comparison fails instead of
// throwing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// QtTest runs each private slot in order, calling init before and cleanup after each one. Slots
// ending in _data supply the rows for the slot of the same name.
class tst_ZVImageDye : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dyeWorkedNumbers_data();
    void dyeWorkedNumbers();
    void dyeMatchesPackedPath_data();
    void dyeMatchesPackedPath();
    void dyeDestinations_data();
    void dyeDestinations();
    void dyeEmptySource();

    void levelHelpers();

    void fluorophoreTables();
    void fluorophoreRecords_data();
    void fluorophoreRecords();

    void customDyeTypesRoundTrip();
    void customDyeTypesFiles_data();
    void customDyeTypesFiles();
    void customDyeTypesSaveInTightPlaces_data();
    void customDyeTypesSaveInTightPlaces();
    void customDyeTypesFailedWriteSaysWhy_data();
    void customDyeTypesFailedWriteSaysWhy();

    void compositeImages_data();
    void compositeImages();
    void compositeRefusals_data();
    void compositeRefusals();
    void compositeConvertsCallerImages();
    void compositeRefusalKeepsCallerImages_data();
    void compositeRefusalKeepsCallerImages();
    void compositeMessageTranslated();
    void compositeFiles_data();
    void compositeFiles();

private:
    // One temporary directory for the whole object's lifetime. Tests keep apart inside it by file
    // names, data tags, subfolders and nested temporary directories.
    QTemporaryDir m_dir;
};

void tst_ZVImageDye::init()
{
    // Every file-based test writes under m_dir, so nothing can run if it could not be created.
    QVERIFY(m_dir.isValid());
    g_messages.clear();
    // Installed before each test so that any size message from Composite lands in g_messages.
    ZVImageDye::s_pfnSizeMessage = recordMessage;
}

void tst_ZVImageDye::cleanup()
{
    g_messages.clear();
}

void tst_ZVImageDye::dyeWorkedNumbers_data()
{
    QTest::addColumn<cv::Mat>("src");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("optimize");
    QTest::addColumn<bool>("brightest");
    QTest::addColumn<cv::Mat>("expected");

    // With a white dye each grey value goes unchanged into B, G and R, since v * 255 / 255 = v.
    QTest::addRow("8-bit grey, white") << mat8(1, 5, 1, {0, 7, 128, 200, 255}) << 255 << 255 << 255 << false << false
                                       << mat8(1, 5, 3, {0, 0, 0, 7, 7, 7, 128, 128, 128, 200, 200, 200, 255, 255, 255});
    // Red is the third channel in BGR order, so only that channel keeps the grey. B and G become
    // 0.
    QTest::addRow("8-bit grey, red") << mat8(1, 3, 1, {9, 128, 255}) << 255 << 0 << 0 << false << false
                                     << mat8(1, 3, 3, {0, 0, 9, 0, 0, 128, 0, 0, 255});
    // Components are clamped to 0..255 before scaling. Unclamped, 300 would give 200 * 300 / 255 =
    // 235 rather than 200 in R, and -5 would not give 0 in G.
    QTest::addRow("8-bit grey, components out of range") << mat8(1, 1, 1, {200}) << 300 << -5 << 255 << false << false
                                                         << mat8(1, 1, 3, {200, 0, 200});
    // A flat image's levels are widened around the single value, and the expected values match
    // every sample becoming 128: 128 * 50 / 255 = 25, 128 * 100 / 255 = 50 and 128 * 200 / 255 =
    // 100.
    QTest::addRow("8-bit grey, flat, optimize") << cv::Mat(2, 3, CV_8UC1, cv::Scalar(100)) << 200 << 100 << 50 << true
                                                << false << cv::Mat(2, 3, CV_8UC3, cv::Scalar(25, 50, 100));
    // With red at 255, R's low level 99 is raised by 2 but capped at 101 - 1 = 100, so every
    // sample 100 sits at the low level and maps to 0. G and B are zeroed by the dye anyway.
    QTest::addRow("8-bit grey, flat, optimize, red dye") << cv::Mat(2, 3, CV_8UC1, cv::Scalar(100)) << 255 << 0 << 0 << true
                                                         << false << cv::Mat(2, 3, CV_8UC3, cv::Scalar(0, 0, 0));
    // With all three components at 255, every channel's low level is raised to the cap of 100, so
    // the whole image goes black.
    QTest::addRow("8-bit grey, flat, optimize, white dye") << cv::Mat(2, 3, CV_8UC1, cv::Scalar(100)) << 255 << 255 << 255
                                                           << true << false << cv::Mat(2, 3, CV_8UC3, cv::Scalar(0, 0, 0));
    {
        // Each channel already spans 0..255, and no component is 255, so the levels change
        // nothing. tinted is then plain truncating scaling of each channel by its component.
        cv::Mat ramp(1, 256, CV_8UC3);
        cv::Mat tinted(1, 256, CV_8UC3);
        for (int i = 0; i < 256; ++i) {
            ramp.at<cv::Vec3b>(0, i) = cv::Vec3b(uchar(i), uchar(255 - i), uchar(i));
            tinted.at<cv::Vec3b>(0, i) = cv::Vec3b(uchar(i * 50 / 255), uchar((255 - i) * 100 / 255), uchar(i * 200 / 255));
        }
        QTest::addRow("8-bit colour, full range, optimize") << ramp << 200 << 100 << 50 << true << false << tinted;
    }
    // Totals are B 30, G 30 and R 10. The B/G tie goes to blue, so each pixel becomes its own blue
    // sample.
    QTest::addRow("8-bit colour, brightest, tie picks blue") << mat8(1, 2, 3, {10, 20, 5, 20, 10, 5}) << 255 << 255 << 255
                                                             << false << true << mat8(1, 2, 3, {10, 10, 10, 20, 20, 20});
    // R totals 300 and wins, so the pixels become 200 and 100. Green at 128 then gives 200 * 128 /
    // 255 = 100 and 100 * 128 / 255 = 50, and blue at 0 gives 0.
    QTest::addRow("8-bit colour, brightest red") << mat8(1, 2, 3, {1, 2, 200, 3, 4, 100}) << 255 << 128 << 0 << false << true
                                                 << mat8(1, 2, 3, {0, 100, 200, 0, 50, 100});
    // 16-bit samples are scaled by component / 256, not / 255: 65535 * 255 / 256 = 65279, 256 *
    // 255 / 256 = 255 and 1000 * 255 / 256 = 996.
    QTest::addRow("16-bit grey, red") << mat16(1, 3, 1, {65535, 256, 1000}) << 255 << 0 << 0 << false << false
                                      << mat16(1, 3, 3, {0, 0, 65279, 0, 0, 255, 0, 0, 996});
    // The expected values are each pixel's largest sample times component / 256. For the first
    // pixel, 65535 * 30 / 256 = 7679 in B. For the second, 512 * 30 / 256 = 60. Setting optimize
    // and brightest leaves this unchanged.
    QTest::addRow("16-bit colour, flags ignored") << mat16(1, 2, 3, {100, 3000, 65535, 512, 256, 1}) << 10 << 20 << 30
                                                  << true << true << mat16(1, 2, 3, {7679, 5119, 2559, 60, 40, 20});
}

void tst_ZVImageDye::dyeWorkedNumbers()
{
    QFETCH(cv::Mat, src);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(bool, optimize);
    QFETCH(bool, brightest);
    QFETCH(cv::Mat, expected);

    // Kept to prove that Dye leaves its source unchanged.
    const cv::Mat before = src.clone();
    cv::Mat dst;
    ZVImageDye::Dye(src, dst, r, g, b, optimize, brightest);
    // Tolerance 0: every sample must match exactly.
    ZV_COMPARE_MAT(dst, expected, 0);
    ZV_COMPARE_MAT(src, before, 0);
}

void tst_ZVImageDye::dyeMatchesPackedPath_data()
{
    QTest::addColumn<cv::Mat>("src");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("optimize");
    QTest::addColumn<bool>("brightest");

    // 4 sizes x 2 channel counts x 4 flag combinations x 4 colours gives 128 rows. Each row gets
    // its own seed, and so its own texture.
    const cv::Size sizes[] = {{1, 1}, {5, 3}, {6, 7}, {13, 17}};
    const int colours[][3] = {{255, 0, 0}, {255, 255, 255}, {200, 100, 50}, {0, 255, 255}};
    unsigned seed = 1;
    for (const cv::Size& size : sizes) {
        for (int cn : {1, 3}) {
            // Bit 0 of flags is optimize and bit 1 is brightest. The row name calls bit 1 "grey".
            for (int flags = 0; flags < 4; ++flags) {
                for (const auto& c : colours) {
                    cv::Mat src = ZVTest::texture(size.height, size.width, CV_MAKETYPE(CV_8U, cn), seed++);
                    // A narrower range gives the automatic levels something to stretch.
                    src.convertTo(src, -1, 1.0 / 3, 60);
                    QTest::addRow("%dx%d C%d opt=%d grey=%d (%d,%d,%d)", size.width, size.height, cn, flags & 1,
                                  flags >> 1, c[0], c[1], c[2])
                        << src << c[0] << c[1] << c[2] << bool(flags & 1) << bool(flags & 2);
                }
            }
        }
    }
}

void tst_ZVImageDye::dyeMatchesPackedPath()
{
    QFETCH(cv::Mat, src);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(bool, optimize);
    QFETCH(bool, brightest);
    // Dye and the hand-built path must agree sample for sample.
    ZV_COMPARE_MAT(dyed(src, r, g, b, optimize, brightest), packedDye(src, r, g, b, optimize, brightest), 0);
}

void tst_ZVImageDye::dyeDestinations_data()
{
    QTest::addColumn<int>("type");
    for (int type : {CV_8UC1, CV_8UC3, CV_16UC1, CV_16UC3})
        QTest::addRow("%s", cv::typeToString(type).c_str()) << type;
}

void tst_ZVImageDye::dyeDestinations()
{
    QFETCH(int, type);
    // Dye always produces three channels at the source's depth.
    const int outType = CV_MAKETYPE(CV_MAT_DEPTH(type), 3);
    const cv::Mat parent = ZVTest::texture(20, 24, type, 7);
    // A 9x7 window starting at column 3, row 2. Its rows are not contiguous in memory.
    const cv::Rect area(3, 2, 9, 7);
    // The reference result is made once from a clone of the window, and the cases below are
    // compared against it.
    const cv::Mat expected = dyed(parent(area), 180, 90, 255, true, false);
    QCOMPARE(expected.type(), outType);

    // In place: the source is the destination.
    cv::Mat same = parent.clone();
    ZVImageDye::Dye(same, same, 180, 90, 255, true, false);
    ZV_COMPARE_MAT(same, dyed(parent, 180, 90, 255, true, false), 0);

    // A non-continuous region into a region of another image: the destination is replaced, and
    // the image it was a window of keeps its pixels.
    cv::Mat target(20, 24, outType, cv::Scalar::all(0));
    // A 9x7 window at column 10, row 12 fits inside the 24x20 target. After Dye it must hold the
    // result, yet the target stays all zero, so the window's header was given new pixels.
    cv::Mat window = target(cv::Rect(10, 12, 9, 7));
    cv::Mat src = parent(area);
    QVERIFY(!src.isContinuous());
    ZVImageDye::Dye(src, window, 180, 90, 255, true, false);
    ZV_COMPARE_MAT(window, expected, 0);
    // reshape(1) because countNonZero takes a single channel.
    QCOMPARE(cv::countNonZero(target.reshape(1)), 0);

    // A destination sharing the source's pixels: the source stays as it was.
    cv::Mat original = parent.clone();
    // alias shares original's pixels. original must stay intact, so the result goes into a fresh
    // buffer.
    cv::Mat alias = original;
    ZVImageDye::Dye(original, alias, 180, 90, 255, true, false);
    ZV_COMPARE_MAT(original, parent, 0);
    ZV_COMPARE_MAT(alias, dyed(parent, 180, 90, 255, true, false), 0);

    // A destination whose pixels are held elsewhere too: they are left alone.
    cv::Mat held(parent.size(), outType, cv::Scalar::all(3));
    // holder keeps the destination's old buffer. Its pixels of 3 must survive the call.
    cv::Mat holder = held;
    ZVImageDye::Dye(src, held, 180, 90, 255, true, false);
    ZV_COMPARE_MAT(held, expected, 0);
    ZV_COMPARE_MAT(holder, cv::Mat(parent.size(), outType, cv::Scalar::all(3)), 0);

    // A destination of the wrong size and type is recreated.
    cv::Mat small(2, 2, CV_8UC1, cv::Scalar(1));
    ZVImageDye::Dye(src, small, 180, 90, 255, true, false);
    ZV_COMPARE_MAT(small, expected, 0);

    // Overlapping regions of one image: the result is that of the untouched source.
    if (CV_MAT_CN(type) == 3) {
        cv::Mat shared = parent.clone();
        cv::Mat from = shared(cv::Rect(0, 0, 9, 7));
        cv::Mat to = shared(cv::Rect(1, 1, 9, 7));
        const cv::Mat want = dyed(from, 180, 90, 255, true, false);
        const cv::Mat before = shared.clone();
        ZVImageDye::Dye(from, to, 180, 90, 255, true, false);
        ZV_COMPARE_MAT(to, want, 0);
        // The parent keeps its pixels, so the overlapping destination got its own buffer.
        ZV_COMPARE_MAT(shared, before, 0);
    }
}

void tst_ZVImageDye::dyeEmptySource()
{
    cv::Mat empty;
    cv::Mat dst(4, 4, CV_8UC3, cv::Scalar::all(9));
    // An empty source empties the destination, even with both flags set.
    ZVImageDye::Dye(empty, dst, 255, 0, 0, true, true);
    QVERIFY(dst.empty());

    cv::Mat unsupported(3, 3, CV_32FC1, cv::Scalar(1));
    cv::Mat out(3, 3, CV_8UC3);
    // A 32-bit float source is not dyed, and the destination is emptied.
    ZVImageDye::Dye(unsupported, out, 255, 0, 0, false, false);
    QVERIFY(out.empty());
}

void tst_ZVImageDye::levelHelpers()
{
    ushort low = 7;
    ushort high = 8;
    tagZV_LEVELS levels;
    // Every helper refuses null data and returns false. The low and high outputs keep 7 and 8.
    QVERIFY(!AutoCountHistoGray(nullptr, 2, 2, &low, &high));
    QVERIFY(!StretchLevelsGray(0, 255, nullptr, 2, 2));
    QVERIFY(!AutoCountHistoRGB24(nullptr, 2, 2, levels));
    QVERIFY(!StretchLevelsRGB24(levels, nullptr, 2, 2));
    QCOMPARE(low, ushort(7));
    QCOMPARE(high, ushort(8));

    const struct
    {
        std::vector<uchar> data;
        ushort low;
        ushort high;
    } ranges[] = {
        {{5, 9, 200}, 5, 200}, {{100, 100}, 99, 101}, {{0, 0}, 0, 1}, {{1}, 0, 2}, {{254}, 253, 255}, {{255}, 254, 255}, {{}, 0, 255},
    };
    for (const auto& row : ranges) {
        std::vector<uchar> data = row.data;
        // A trailing 0 that is not counted in the width, so reading past width*height would change
        // the result.
        data.push_back(0);
        QVERIFY(AutoCountHistoGray(data.data(), int(row.data.size()), 1, &low, &high));
        QCOMPARE(low, row.low);
        QCOMPARE(high, row.high);
    }

    std::vector<uchar> ramp = {0, 10, 11, 15, 29, 30, 255};
    // Stretching 10..30 rounds to nearest: 11 gives 1 * 255 / 20 = 12.75, so 13. 15 gives 63.75,
    // so 64. 29 gives 242.25, so 242. Samples at or below 10 go to 0 and those at or above 30 go
    // to 255.
    QVERIFY(StretchLevelsGray(10, 30, ramp.data(), 7, 1));
    QCOMPARE(ramp, (std::vector<uchar>{0, 0, 13, 64, 242, 255, 255}));
    std::vector<uchar> crossed = {99, 100, 250, 251};
    // With low above high, the values pin 99 to 0 and 100 or more to 255.
    QVERIFY(StretchLevelsGray(250, 100, crossed.data(), 2, 2));
    QCOMPARE(crossed, (std::vector<uchar>{0, 255, 255, 255}));
    std::vector<uchar> narrow = {0, 1, 2};
    // The one-step range 0..1 pins 0, 1 and 2 to 0, 128 and 255.
    QVERIFY(StretchLevelsGray(0, 1, narrow.data(), 3, 1));
    QCOMPARE(narrow, (std::vector<uchar>{0, 128, 255}));

    std::vector<uchar> pixels = {10, 50, 0, 20, 60, 255, 15, 55, 128};
    // The RGB24 levels are each channel's plain minimum and maximum, with no widening: B 10..20, G
    // 50..60 and R 0..255.
    QVERIFY(AutoCountHistoRGB24(pixels.data(), 3, 1, levels));
    QCOMPARE(levels.usLowB, ushort(10));
    QCOMPARE(levels.usHighB, ushort(20));
    QCOMPARE(levels.usLowG, ushort(50));
    QCOMPARE(levels.usHighG, ushort(60));
    QCOMPARE(levels.usLowR, ushort(0));
    QCOMPARE(levels.usHighR, ushort(255));
    QVERIFY(StretchLevelsRGB24(levels, pixels.data(), 3, 1));
    // Pixels are stretched per channel. B 15 becomes 5 * 255 / 10 = 127.5, so 128. R's full range
    // leaves it as is. So the pixels become black, white and an even 128.
    QCOMPARE(pixels, (std::vector<uchar>{0, 0, 0, 255, 255, 255, 128, 128, 128}));
}

void tst_ZVImageDye::fluorophoreTables()
{
    ZVImageDye::InitFluoDyeType();
    // A second call must not add entries. The counts below hold after two calls.
    ZVImageDye::InitFluoDyeType();
    QVERIFY(ZVImageDye::bFluoDyeTypeInit);
    QCOMPARE(ZVImageDye::g_mapFluo.size(), 329);
    QCOMPARE(ZVImageDye::m_vecSldFluo.size(), 148);

    // QMap keys sort by QString comparison, so digits and capitals come before lowercase names
    // such as "jGold[high pH]".
    const QStringList keys = ZVImageDye::g_mapFluo.keys();
    QCOMPARE(keys.at(0), QStringLiteral("1 5 IAEDANS"));
    QCOMPARE(keys.at(1), QStringLiteral("2',4',5',7'-Tetrabromosulfonefluorescein"));
    QCOMPARE(keys.mid(76, 5), (QStringList{"Bimane", "Bimane(COOH)", "Brightfield", "C-phycocyanin", "CCF2[GeneBLAzer]"}));
    QCOMPARE(keys.last(), QStringLiteral("jGold[high pH]"));

    const QVector<QString>& hues = ZVImageDye::m_vecSldFluo;
    QCOMPARE(hues.first(), QStringLiteral("7-ADD(7-amino-actinomycin D)"));
    QCOMPARE(hues.at(39), QStringLiteral("Brightfield"));
    QCOMPARE(hues.at(130), QStringLiteral("FM 4-64"));
    // The hue list may repeat a name: "FM 4-64" appears at 130 and again last.
    QCOMPARE(hues.last(), QStringLiteral("FM 4-64"));
    for (const QString& name : hues)
        QVERIFY2(ZVImageDye::g_mapFluo.contains(name), qPrintable(name));

    // The display colours run through the hue circle in the order of the hue list.
    QSet<QString> seen;
    double previous = -360;
    for (int i = 0; i < hues.size(); ++i) {
        // A repeated name is checked only the first time it appears.
        if (seen.contains(hues[i]))
            continue;
        seen.insert(hues[i]);
        const tagZV_FLUO_TYPE& t = ZVImageDye::g_mapFluo[hues[i]];
        const QColor colour(t.nRed, t.nGreen, t.nBlue);
        // Colours without saturation, such as the brightfield white or grey entries, have no hue
        // to order by.
        if (colour.hsvSaturation() == 0)
            continue;
        double hue = colour.hsvHueF() * 360;
        // A first hue past 180 counts as negative, so a red just below 360 starts the circle. For
        // example, (255, 0, 3) has a hue of about 359.3 and counts as about -0.7.
        if (i == 0 && hue > 180)
            hue -= 360;
        QVERIFY2(hue >= previous, qPrintable(QStringLiteral("%1 at %2").arg(hues[i]).arg(i + 1)));
        previous = hue;
    }
    for (const tagZV_FLUO_TYPE& t : ZVImageDye::g_mapFluo) {
        QVERIFY(t.nRed >= 0 && t.nRed <= 255 && t.nGreen >= 0 && t.nGreen <= 255 && t.nBlue >= 0 && t.nBlue <= 255);
        // Every entry has positive excitation and emission wavelengths, and colour channels within
        // 0..255.
        QVERIFY(t.nEmission > 0 && t.nExcitation > 0);
    }
}

void tst_ZVImageDye::fluorophoreRecords_data()
{
    QTest::addColumn<QString>("name");
    // A record is excitation, emission, red, green, blue. A -1 wavelength marks a row whose
    // wavelengths are not checked.
    QTest::addColumn<QVector<int>>("record");
    const struct
    {
        const char* name;
        QVector<int> record;
    } rows[] = {
        {"DAPI", {358, 461, 0, 107, 255}},
        {"GFP", {470, 508, 0, 255, 25}},
        {"7-ADD(7-amino-actinomycin D)", {546, 647, 255, 0, 3}},
        {"Fluoro-Jade", {425, 510, 0, 255, 0}},
        {"Calcofluor White", {350, 440, 0, 0, 255}},
        {"POPO-3", {534, 572, 255, 255, 0}},
        {"Dibromobimane", {394, 490, 0, 255, 255}},
        {"FuraZin-1 Em375", {325, 375, 255, 0, 239}},
        {"Brightfield", {550, 550, 255, 255, 255}},
        {"DIC", {550, 550, 255, 255, 255}},
        {"Phase", {550, 550, 255, 255, 255}},
        {"Actinomycin D", {442, 550, 0, 0, 0}},
        {"QSY 35", {475, 550, 192, 192, 192}},
        {"Dapoxyl", {37, 572, 225, 255, 0}},
        {"Indodicarbocyanine", {665, 644, 255, 3, 0}},
        {"QSY 7", {560, 550, 192, 192, 192}},
        {"SpectrumGreen #1", {497, 424, 51, 255, 0}},
        {"MitoTracker Red CMXRos", {578, 599, 55, 180, 0}},
    };
    for (const auto& row : rows)
        QTest::addRow("%s", row.name) << QString::fromLatin1(row.name) << row.record;
    for (const char* grey : {"4-Dimethylaminophenylazophenyl", "Hydroxystilbamidine"})
        QTest::addRow("%s", grey) << QString::fromLatin1(grey) << QVector<int>{-1, -1, 192, 192, 192};
    QTest::addRow("MitoTracker Red CM-H2XRos") << QStringLiteral("MitoTracker Red CM-H2XRos") << QVector<int>{-1, -1, 255, 180, 0};
}

void tst_ZVImageDye::fluorophoreRecords()
{
    QFETCH(QString, name);
    QFETCH(QVector<int>, record);
    // The tables are static. Initialising again is harmless, as fluorophoreTables shows, and makes
    // each row independent of test order.
    ZVImageDye::InitFluoDyeType();
    QVERIFY(ZVImageDye::g_mapFluo.contains(name));
    const tagZV_FLUO_TYPE t = ZVImageDye::g_mapFluo.value(name);
    // Unchecked wavelengths are replaced by -1, so the whole record can be compared in one
    // QCOMPARE.
    const QVector<int> actual = {record[0] < 0 ? -1 : t.nExcitation, record[1] < 0 ? -1 : t.nEmission, t.nRed, t.nGreen, t.nBlue};
    QCOMPARE(actual, record);
}

void tst_ZVImageDye::customDyeTypesRoundTrip()
{
    // The config folder does not exist yet, so saving must create it.
    const QString path = m_dir.filePath(QStringLiteral("config/CustomDyeType.ini"));
    QMap<QString, QColor> map{{"Beta", QColor(1, 2, 3)}, {"Alpha", QColor(200, 100, 50)}, {"Gamma", QColor(0, 0, 255)}};
    // Groups are numbered in map key order: Alpha 1, Beta 2, Gamma 3.
    ZVImageDye::SaveCustomDyeType(map, path);
    {
        QSettings stored(path, QSettings::IniFormat);
        QCOMPARE(stored.value("Number").toInt(), 3);
        QCOMPARE(stored.value("DyeType1/Name").toString(), QStringLiteral("Alpha"));
        QCOMPARE(stored.value("DyeType2/Name").toString(), QStringLiteral("Beta"));
        QCOMPARE(stored.value("DyeType1/Color").value<QColor>(), QColor(200, 100, 50));
    }
    // The colour is kept the way QSettings keeps a QColor value.
    QVERIFY(readAll(path).contains("[DyeType1]\nColor=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\xc8\\xc8\\x64\\x64\\x32\\x32\\0\\0)\nName=Alpha\n"));
    // The stale entry shows that loading replaces the map rather than merging into it.
    QMap<QString, QColor> loaded{{"Stale", Qt::red}};
    ZVImageDye::LoadCustomDyeType(loaded, path);
    QCOMPARE(loaded, map);

    // A shorter list replaces the file as a whole.
    QMap<QString, QColor> shorter{{"Only", QColor(9, 9, 9)}};
    // Saving a shorter list must drop the old higher-numbered groups.
    ZVImageDye::SaveCustomDyeType(shorter, path);
    QSettings stored(path, QSettings::IniFormat);
    QCOMPARE(stored.value("Number").toInt(), 1);
    QVERIFY(!stored.childGroups().contains("DyeType2"));
    ZVImageDye::LoadCustomDyeType(loaded, path);
    QCOMPARE(loaded, shorter);

    QMap<QString, QColor> none;
    // An empty list writes Number=0 and no groups, and loading it empties the map.
    ZVImageDye::SaveCustomDyeType(none, path);
    QSettings emptied(path, QSettings::IniFormat);
    QCOMPARE(emptied.value("Number").toInt(), 0);
    QVERIFY(emptied.childGroups().isEmpty());
    loaded = shorter;
    ZVImageDye::LoadCustomDyeType(loaded, path);
    QVERIFY(loaded.isEmpty());
    // Only the INI file remains: the saves leave no scratch or backup files beside it.
    QCOMPARE(QDir(m_dir.filePath("config")).entryList(QDir::Files), QStringList{"CustomDyeType.ini"});
}

void tst_ZVImageDye::customDyeTypesFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QColor>>("colours");

    // Loading from a missing file leaves an empty map.
    QTest::addRow("missing file") << QByteArray() << QStringList() << QList<QColor>();
    // Number says 3, but only two groups exist. The missing group loads as an empty name with an
    // invalid colour, and the empty key sorts first. A "#ff0000" string and a stored QColor value
    // both load as colours.
    QTest::addRow("short file") << QByteArray("[General]\nNumber=3\n[DyeType1]\nName=A\nColor=#ff0000\n"
                                              "[DyeType2]\nName=B\nColor=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\0\\0\\xff\\xff\\0\\0\\0\\0)\n")
                                << QStringList{"", "A", "B"} << QList<QColor>{QColor(), QColor(255, 0, 0), QColor(0, 255, 0)};
    // A colour string that does not parse loads as an invalid QColor.
    QTest::addRow("colour that is none") << QByteArray("[General]\nNumber=1\n[DyeType1]\nName=A\nColor=nothing\n")
                                         << QStringList{"A"} << QList<QColor>{QColor()};
    // A repeated name keeps the later group's colour.
    QTest::addRow("repeated name") << QByteArray("[General]\nNumber=2\n[DyeType1]\nName=A\nColor=#010203\n"
                                                 "[DyeType2]\nName=A\nColor=#040506\n")
                                   << QStringList{"A"} << QList<QColor>{QColor(4, 5, 6)};
    // A Number that is not an integer loads nothing.
    QTest::addRow("unreadable number") << QByteArray("[General]\nNumber=many\n[DyeType1]\nName=A\nColor=#010203\n")
                                       << QStringList() << QList<QColor>();
    // Two billion missing groups all collapse into the single empty-name key, next to the one real
    // group.
    QTest::addRow("huge number") << QByteArray("[General]\nNumber=2000000000\n[DyeType1]\nName=A\nColor=#010203\n")
                                 << QStringList{"", "A"} << QList<QColor>{QColor(), QColor(1, 2, 3)};
}

void tst_ZVImageDye::customDyeTypesFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(QList<QColor>, colours);
    // Each row's file is named after its data tag. The missing-file row never writes one.
    const QString path = m_dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag()));
    if (!content.isEmpty())
        writeIni(path, content);
    // Pre-filled to show that loading replaces what the map held.
    QMap<QString, QColor> map{{"Old", Qt::blue}};
    ZVImageDye::LoadCustomDyeType(map, path);
    QCOMPARE(map.keys(), names);
    QCOMPARE(map.values(), colours);
}

// Saves where a scratch file beside the name has no room: a name at the length limit, a folder
// that takes no new file.
void tst_ZVImageDye::customDyeTypesSaveInTightPlaces_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("written");
    // A name at the file system's length limit still leaves room for the scratch file's name.
    QTest::addRow("name at the length limit") << QStringLiteral("long") << QString(251, QLatin1Char('d')) + QStringLiteral(".ini")
                                              << true << true;
    // A read-only folder takes no scratch file: a file the user may write there is written in
    // place, one the user may not write is kept.
    QTest::addRow("read-only folder, writable file") << QStringLiteral("locked") << QStringLiteral("CustomDyeType.ini") << true << true;
    // With both folder and file read-only, the save must leave the old content intact.
    QTest::addRow("read-only folder and file") << QStringLiteral("locked") << QStringLiteral("CustomDyeType.ini") << false << false;
}

void tst_ZVImageDye::customDyeTypesSaveInTightPlaces()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, fileWritable);
    QFETCH(bool, written);
    QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(folder));
    // Each row starts from a one-entry file, so the test can tell whether the save replaced it.
    const QString path = dir.filePath(folder + QLatin1Char('/') + name);
    const QByteArray before("[General]\nNumber=1\n\n[DyeType1]\nName=Kept\nColor=#0a141e\n");
    writeIni(path, before);
    QCOMPARE(readAll(path), before);

    QFile folderFile(dir.filePath(folder));
    const QFileDevice::Permissions permissions = folderFile.permissions();
    QFile file(path);
    const QFileDevice::Permissions filePermissions = file.permissions();
    // Permission bits do not bind the superuser. The locked rows are skipped when hold cannot make
    // them bind.
    ZVTest::PermissionsHold hold;
    if (folder == QLatin1String("locked")) {
        if (!hold.holds())
            QSKIP("permissions cannot be made to hold the superuser");
        // Owner read and execute only: files in the folder can be read, but none can be created.
        QVERIFY(folderFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        if (!fileWritable)
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
    }
    QMap<QString, QColor> other{{"New", Qt::green}, {"Newer", Qt::red}};
    ZVImageDye::SaveCustomDyeType(other, path);
    // Permissions are restored before loading and comparing, so the checks and the directory's
    // clean-up can reach the files.
    hold.end();
    folderFile.setPermissions(permissions);
    file.setPermissions(filePermissions);

    QMap<QString, QColor> loaded;
    ZVImageDye::LoadCustomDyeType(loaded, path);
    if (written) {
        QCOMPARE(loaded, other);
    } else {
        QCOMPARE(readAll(path), before);
        // #0a141e is the colour (10, 20, 30).
        QCOMPARE(loaded, (QMap<QString, QColor>{{"Kept", QColor(10, 20, 30)}}));
    }
    // Whatever happened, only the named file is left in the folder.
    QCOMPARE(QDir(dir.filePath(folder)).entryList(QDir::Files), QStringList{name});
}

void tst_ZVImageDye::customDyeTypesFailedWriteSaysWhy_data()
{
    ZVTest::addWriteFailureRows();
}

// A save that cannot be written keeps the earlier file, leaves no temporary file and says why.
void tst_ZVImageDye::customDyeTypesFailedWriteSaysWhy()
{
    QFETCH(ZVTest::WriteFailure, failure);
    // A private subfolder, so the stray-file check sees only what this save left behind.
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("XXXXXX")));
    const QString path = dir.filePath(QStringLiteral("CustomDyeType.ini"));
    QString reason = QStringLiteral("stale");
    // A successful save returns true and clears a stale reason.
    QVERIFY(ZVImageDye::SaveCustomDyeType({{"Kept", QColor(10, 20, 30)}}, path, &reason));
    QVERIFY(reason.isEmpty());
    const QByteArray earlier = ZVTest::fileBytes(path);
    bool written = true;
    {
        // The failure stays in force only until scope.end(). After that, the reason Save gave must
        // match the one the scope reports.
        ZV_WRITE_FAILURE(scope, failure, dir.path(), 8);
        written = ZVImageDye::SaveCustomDyeType({{"New", Qt::green}, {"Newer", Qt::red}}, path, &reason);
        scope.end();
        QCOMPARE(reason, scope.reason());
    }
    QVERIFY(!written);
    // The failed save leaves the earlier bytes exactly as they were.
    QCOMPARE(ZVTest::fileBytes(path), earlier);
    QCOMPARE(ZVTest::strayFiles(dir.path(), {QStringLiteral("CustomDyeType.ini")}), QStringList());
}

void tst_ZVImageDye::compositeImages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QPoint>>("offsets");
    // Offsets spread along one axis only, fully coincident, and spread in both directions with
    // negative values.
    const QList<QList<QPoint>> offsetSets = {
        {{0, 0}, {10, 0}},
        {{3, 3}, {3, 3}, {3, 3}},
        {{0, 5}, {-4, 0}, {2, -3}},
    };
    for (int type : {CV_8UC3, CV_8UC1, CV_16UC3, CV_16UC1}) {
        for (const QList<QPoint>& offsets : offsetSets) {
            QString text;
            for (const QPoint& p : offsets)
                text += QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
            QTest::addRow("%s %s", cv::typeToString(type).c_str(), qPrintable(text)) << type << offsets;
        }
    }
}

void tst_ZVImageDye::compositeImages()
{
    QFETCH(int, type);
    QFETCH(QList<QPoint>, offsets);
    const int depth = CV_MAT_DEPTH(type);
    const int outType = CV_MAKETYPE(depth, 3);
    QList<cv::Mat> images;
    for (int i = 0; i < offsets.size(); ++i)
        images.append(ZVTest::texture(40, 50, type, 100 + unsigned(i)));

    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (const QPoint& p : offsets) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // The composite covers only the area where all images overlap. For (0,5), (-4,0) and (2,-3)
    // the spreads are 6 and 8, giving 44x32 from 50x40 images.
    const int width = 50 - (maxX - minX);
    const int height = 40 - (maxY - minY);
    const double top = depth == CV_8U ? 255 : 65535;
    cv::Mat expected(height, width, outType);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            for (int ch = 0; ch < 3; ++ch) {
                double sum = 0;
                for (int i = 0; i < images.size(); ++i) {
                    const cv::Mat& m = images[i];
                    // Pixel (r, c) of the result reads image i at (c + x_i - minX, r + y_i -
                    // minY).
                    const int u = c + offsets[i].x() - minX;
                    const int v = r + offsets[i].y() - minY;
                    const int k = m.channels() == 3 ? u * 3 + ch : u;
                    double sample = depth == CV_8U ? m.ptr<uchar>(v)[k] : m.ptr<ushort>(v)[k];
                    // One channel becomes three as the converter does it: the grey in each.
                    sum += sample;
                }
                // The per-channel sum saturates at the depth's maximum, 255 or 65535.
                sum = std::min(sum, top);
                if (depth == CV_8U)
                    expected.ptr<uchar>(r)[c * 3 + ch] = uchar(sum);
                else
                    expected.ptr<ushort>(r)[c * 3 + ch] = ushort(sum);
            }
        }
    }

    QList<cv::Mat*> list;
    // Clones go in because Composite may convert the images it is handed, as
    // compositeConvertsCallerImages shows.
    QList<cv::Mat> copies;
    for (const cv::Mat& m : images)
        copies.append(m.clone());
    for (cv::Mat& m : copies)
        list.append(&m);
    // The test takes ownership of the returned image.
    std::unique_ptr<cv::Mat> result(ZVImageDye::Composite(&list, &offsets));
    QVERIFY(result);
    ZV_COMPARE_MAT(*result, expected, 0);
    // A successful composite posts no message.
    QVERIFY(g_messages.isEmpty());
}

void tst_ZVImageDye::compositeRefusals_data()
{
    QTest::addColumn<QList<cv::Mat>>("images");
    QTest::addColumn<QList<QPoint>>("offsets");
    QTest::addColumn<bool>("message");

    const cv::Mat a = ZVTest::texture(30, 30, CV_8UC3, 1);
    const cv::Mat b = ZVTest::texture(30, 30, CV_8UC3, 2);
    // A single image is refused.
    QTest::addRow("one image") << QList<cv::Mat>{a} << QList<QPoint>{{0, 0}} << false;
    // The counts of images and offsets must match.
    QTest::addRow("three offsets for two images") << QList<cv::Mat>{a, b} << QList<QPoint>{{0, 0}, {1, 1}, {2, 2}} << false;
    // Offsets 30 apart on 30-wide images leave no overlap. The next row's 40 exceeds the height of
    // 30.
    QTest::addRow("offsets spread over the width") << QList<cv::Mat>{a, b} << QList<QPoint>{{0, 0}, {30, 0}} << false;
    QTest::addRow("offsets spread over the height") << QList<cv::Mat>{a, b} << QList<QPoint>{{0, 40}, {0, 0}} << false;
    // The spread between INT_MIN and INT_MAX does not fit in an int, and the call must still
    // refuse without a result.
    QTest::addRow("extreme offsets") << QList<cv::Mat>{a, b} << QList<QPoint>{{INT_MIN, 0}, {INT_MAX, 0}} << false;
    QTest::addRow("float images") << QList<cv::Mat>{cv::Mat(30, 30, CV_32FC3, cv::Scalar::all(1)), cv::Mat(30, 30, CV_32FC3)}
                                  << QList<QPoint>{{0, 0}, {0, 0}} << false;
    QTest::addRow("empty first image") << QList<cv::Mat>{cv::Mat(), b} << QList<QPoint>{{0, 0}, {0, 0}} << false;
    // Only a size mismatch among otherwise usable images posts the size message.
    QTest::addRow("last image of another size") << QList<cv::Mat>{a, b, ZVTest::texture(30, 31, CV_8UC3, 3)}
                                                << QList<QPoint>{{0, 0}, {0, 0}, {0, 0}} << true;
}

void tst_ZVImageDye::compositeRefusals()
{
    QFETCH(QList<cv::Mat>, images);
    QFETCH(QList<QPoint>, offsets);
    QFETCH(bool, message);
    QList<cv::Mat*> list;
    for (cv::Mat& m : images)
        list.append(&m);
    // Composite is refused with a null result.
    QVERIFY(!ZVImageDye::Composite(&list, &offsets));
    QCOMPARE(g_messages.size(), message ? 1 : 0);
    if (message) {
        QCOMPARE(g_messages[0].title, QStringLiteral("Fluorescence"));
        QCOMPARE(g_messages[0].text, QStringLiteral("Image Size doesn't match!"));
    }
    // The cast selects the image-list overload. A null list or null offsets is refused too.
    QVERIFY(!ZVImageDye::Composite(static_cast<QList<cv::Mat*>*>(nullptr), &offsets));
    QVERIFY(!ZVImageDye::Composite(&list, nullptr));
}

void tst_ZVImageDye::compositeConvertsCallerImages()
{
    cv::Mat grey(10, 12, CV_8UC1, cv::Scalar(200));
    cv::Mat colour(10, 12, CV_8UC3, cv::Scalar(100, 50, 0));
    QList<cv::Mat*> list{&grey, &colour};
    QList<QPoint> offsets{{0, 0}, {0, 0}};
    std::unique_ptr<cv::Mat> result(ZVImageDye::Composite(&list, &offsets));
    QVERIFY(result);
    // The grey caller image is converted to three channels in place.
    QCOMPARE(grey.type(), CV_8UC3);
    // Per channel, 200 + 100 = 300 saturates to 255, 200 + 50 = 250 and 200 + 0 = 200.
    ZV_COMPARE_MAT(*result, cv::Mat(10, 12, CV_8UC3, cv::Scalar(255, 250, 200)), 0);
}

void tst_ZVImageDye::compositeRefusalKeepsCallerImages_data()
{
    QTest::addColumn<QList<cv::Mat>>("images");
    // nullAt is the index whose list entry is a null pointer instead of an image, or -1 for none.
    QTest::addColumn<int>("nullAt");
    QTest::addColumn<bool>("message");

    const cv::Mat grey = ZVTest::texture(20, 24, CV_8UC1, 1);
    const cv::Mat colour = ZVTest::texture(20, 24, CV_8UC3, 2);
    const cv::Mat grey16 = ZVTest::texture(20, 24, CV_16UC1, 3);
    QTest::addRow("float image last") << QList<cv::Mat>{grey, colour, cv::Mat(20, 24, CV_32FC3, cv::Scalar::all(0.5))} << -1 << false;
    QTest::addRow("float grey image second") << QList<cv::Mat>{grey16, cv::Mat(20, 24, CV_32FC1, cv::Scalar::all(7)), grey} << -1 << false;
    QTest::addRow("two-channel image last") << QList<cv::Mat>{grey, ZVTest::texture(20, 24, CV_8UC2, 4)} << -1 << false;
    QTest::addRow("null image last") << QList<cv::Mat>{grey, grey16, cv::Mat()} << 2 << false;
    QTest::addRow("null first image") << QList<cv::Mat>{cv::Mat(), grey} << 0 << false;
    // Size-mismatch rows post the message, and so does an empty image in second place. A float,
    // two-channel or null-pointer image does not.
    QTest::addRow("grey image of another size last") << QList<cv::Mat>{grey, grey16, ZVTest::texture(21, 24, CV_8UC1, 5)} << -1 << true;
    QTest::addRow("empty image second") << QList<cv::Mat>{grey, cv::Mat(), colour} << -1 << true;
}

// A refused composite changes nothing of the caller's: no image converted, emptied or reallocated.
void tst_ZVImageDye::compositeRefusalKeepsCallerImages()
{
    QFETCH(QList<cv::Mat>, images);
    QFETCH(int, nullAt);
    QFETCH(bool, message);
    QList<cv::Mat> before;
    QList<cv::Mat*> list;
    for (int i = 0; i < images.size(); ++i) {
        before.append(images[i].clone());
        // The list holds pointers into images, so any change Composite makes to a caller image
        // would show there.
        list.append(i == nullAt ? nullptr : &images[i]);
    }
    QList<const uchar*> buffers;
    for (const cv::Mat& m : images)
        buffers.append(m.data);
    QList<QPoint> offsets;
    for (int i = 0; i < images.size(); ++i)
        offsets.append(QPoint(i, 0));

    QVERIFY(!ZVImageDye::Composite(&list, &offsets));
    QCOMPARE(g_messages.size(), message ? 1 : 0);
    QCOMPARE(list.size(), images.size());
    for (int i = 0; i < images.size(); ++i) {
        // The caller's list keeps the same entries.
        QCOMPARE(list[i], i == nullAt ? nullptr : &images[i]);
        // The same buffer pointer shows that no image was reallocated or converted.
        QCOMPARE(images[i].data, buffers[i]);
        // Empty images have no pixels to compare.
        if (!before[i].empty())
            ZV_COMPARE_MAT(images[i], before[i], 0);
    }
}

void tst_ZVImageDye::compositeMessageTranslated()
{
    cv::Mat a(4, 4, CV_8UC3, cv::Scalar::all(1));
    cv::Mat b(4, 5, CV_8UC3, cv::Scalar::all(1));
    QList<cv::Mat*> list{&a, &b};
    QList<QPoint> offsets{{0, 0}, {0, 0}};
    MarkingTranslator translator;
    // The translator is installed only around the call, so the message texts are the only ones it
    // marks.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QVERIFY(!ZVImageDye::Composite(&list, &offsets));
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(g_messages.size(), 1);
    // Both title and text pass through translation.
    QCOMPARE(g_messages[0].title, QStringLiteral("<Fluorescence>"));
    QCOMPARE(g_messages[0].text, QStringLiteral("<Image Size doesn't match!>"));
}

void tst_ZVImageDye::compositeFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("message");
    QTest::addRow("two files") << QStringList{"a.png", "b.png"} << true << false;
    // A 16-bit grey file is read as 8-bit colour, so it can be summed with an 8-bit colour file.
    QTest::addRow("16-bit file read as 8-bit colour") << QStringList{"a.png", "wide.png"} << true << false;
    // A missing second file is reported with the size message, while a missing or undecodable
    // first file is refused silently.
    QTest::addRow("missing second file") << QStringList{"a.png", "missing.png"} << false << true;
    QTest::addRow("missing first file") << QStringList{"missing.png", "a.png"} << false << false;
    QTest::addRow("unreadable first file") << QStringList{"broken.png", "a.png"} << false << false;
    QTest::addRow("second file of another size") << QStringList{"a.png", "small.png"} << false << true;
}

void tst_ZVImageDye::compositeFiles()
{
    QFETCH(QStringList, files);
    QFETCH(bool, succeeds);
    QFETCH(bool, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const cv::Mat a = ZVTest::texture(20, 30, CV_8UC3, 11);
    const cv::Mat b = ZVTest::texture(20, 30, CV_8UC3, 12);
    const cv::Mat wide = ZVTest::texture(20, 30, CV_16UC1, 13);
    QVERIFY(cv::imwrite(dir.filePath("a.png").toStdString(), a));
    QVERIFY(cv::imwrite(dir.filePath("b.png").toStdString(), b));
    QVERIFY(cv::imwrite(dir.filePath("wide.png").toStdString(), wide));
    // 29 pixels wide instead of 30, so it cannot match a.png.
    QVERIFY(cv::imwrite(dir.filePath("small.png").toStdString(), a(cv::Rect(0, 0, 29, 20))));
    // A file with a .png name whose bytes are not a decodable image.
    writeIni(dir.filePath("broken.png"), QByteArray("\x89PNG not really"));

    QList<QString> paths;
    for (const QString& f : files)
        paths.append(dir.filePath(f));
    // The spreads are 2 in x and 2 in y, leaving a 28x18 overlap.
    QList<QPoint> offsets{{2, 1}, {0, 3}};
    std::unique_ptr<cv::Mat> result(ZVImageDye::Composite(&paths, &offsets));
    QCOMPARE(bool(result), succeeds);
    QCOMPARE(g_messages.size(), message ? 1 : 0);
    if (!succeeds)
        return;
    // The expected sum uses the second file decoded as 8-bit colour, the form the composite has to
    // match.
    const cv::Mat second = cv::imread(paths[1].toStdString(), cv::IMREAD_COLOR);
    QCOMPARE(second.type(), CV_8UC3);
    cv::Mat expected;
    // Image one contributes at (c + 2 - 0, r + 1 - 1), the 28x18 area from (2,0). Image two
    // contributes from (0,2). cv::add saturates like the composite.
    cv::add(a(cv::Rect(2, 0, 28, 18)), second(cv::Rect(0, 2, 28, 18)), expected);
    ZV_COMPARE_MAT(*result, expected, 0);
}

ZV_TEST_MAIN(tst_ZVImageDye)
#include "tst_zvimagedye.moc"
