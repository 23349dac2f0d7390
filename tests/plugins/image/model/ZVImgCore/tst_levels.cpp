/*
 * Checks the 256-entry lookup tables that cv::Level and cv::Levels build, and how
 * cv::Levels::adjust applies them to images. A Level maps a table it is given, in place, through
 * its input points, midtones and output points, and for certain settings it refuses and leaves the
 * table as it was. Levels builds one table per colour level and then maps the composite level over
 * each of them. adjust is compared with the reference mapper for every channel count and memory
 * layout, and it must leave a destination it refuses untouched. Each test writes its settings as a
 * Settings list, builds the level with makeLevel, and checks table entries against hand-worked
 * numbers.
 */
#include "zvtest.h"

#include "Levels.h"

#include <limits>

namespace
{

// The default values make the identity level. The field order is the order used by every braced
// list in the data rows: shadow, midtones, highlight, outShadow, outHighlight.
struct Settings
{
    int shadow = 0;
    float midtones = 1.0f;
    int highlight = 255;
    int outShadow = 0;
    int outHighlight = 255;
};

// Copies field by field, so a test can write a whole level as one braced list, for example {50,
// 1.0f, 200, 0, 255}.
cv::Level makeLevel(const Settings& s)
{
    cv::Level level;
    level.shadow = s.shadow;
    level.midtones = s.midtones;
    level.highlight = s.highlight;
    level.outShadow = s.outShadow;
    level.outHighlight = s.outHighlight;
    return level;
}

// Sets table[i] = i, so after createColorTable each entry holds the level's own curve value for
// that input.
void identity(unsigned char* table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
}

// A level that is refused: input span 1, output span 255, midtones 1.0.
cv::Level refusedLevel()
{
    // Every part of this level falls in a refused set of refusalMatrix: an input span of 1, an
    // output of 0 to 255 and midtones 1.0. createColorTable therefore returns false on it.
    return makeLevel({100, 1.0f, 101, 0, 255});
}

// Maps channel c of @p src through tables[c] for the first three channels.
cv::Mat reference(const cv::Mat& src, const unsigned char (*tables)[256])
{
    // Starting from a clone keeps the size and type and leaves every channel past the third
    // unchanged, such as a fourth or fifth channel. Only 8-bit sources are read correctly, because
    // samples are read as uchar.
    cv::Mat out = src.clone();
    const int cn = src.channels();
    for (int y = 0; y < src.rows; ++y) {
        const uchar* s = src.ptr<uchar>(y);
        uchar* d = out.ptr<uchar>(y);
        for (int x = 0; x < src.cols * cn; ++x) {
            // Samples are interleaved, so x % cn is the channel. With one channel only tables[0]
            // is used, and with two channels only tables[0] and tables[1] are used.
            const int c = x % cn;
            if (c < 3)
                d[x] = tables[c][s[x]];
        }
    }
    return out;
}

} // namespace

// Registers Settings with Qt so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(Settings)

class tst_Levels : public QObject
{
    Q_OBJECT

private slots:
    void levelTable_data();
    void levelTable();
    void refusalMatrix_data();
    void refusalMatrix();
    void mapsTableInPlace();
    void clear();
    void levelsTables();
    void adjust_data();
    void adjust();
    void adjustRefused_data();
    void adjustRefused();
    void adjustIntoFixedTypeDestination();
};

void tst_Levels::levelTable_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QList<int>>("entries");
    QTest::addColumn<QList<int>>("values");

    // With the default settings every checked entry maps to itself.
    QTest::addRow("defaults") << Settings{} << QList<int>{0, 1, 64, 127, 128, 254, 255} << QList<int>{0, 1, 64, 127, 128, 254, 255};
    // Entries at or below 50 map to 0 and entries at or above 200 map to 255. 125 lies halfway
    // along the 150-wide span: (125 - 50) * 255 / 150 = 127.5, which is expected as 128, so
    // results round to the nearest value.
    QTest::addRow("shadow 50, highlight 200") << Settings{50, 1.0f, 200, 0, 255}
                                            << QList<int>{0, 25, 50, 125, 200, 230, 255} << QList<int>{0, 0, 0, 128, 255, 255, 255};
    // 64 maps to 128: 64 / 255 ≈ 0.251, its square root is ≈ 0.501, and 0.501 * 255 ≈ 127.8. The
    // ends 0 and 255 stay fixed.
    QTest::addRow("midtones 2") << Settings{0, 2.0f, 255, 0, 255} << QList<int>{0, 64, 255} << QList<int>{0, 128, 255};
    // Input 255 maps to output 300, which does not fit an unsigned char and is stored as 300 - 256
    // = 44.
    QTest::addRow("output white 300 wraps") << Settings{0, 1.0f, 255, 0, 300} << QList<int>{0, 255} << QList<int>{0, 44};
    // The full input range is stretched onto 20 to 220, so the input ends map to the output ends.
    QTest::addRow("output range 20 to 220") << Settings{0, 1.0f, 255, 20, 220} << QList<int>{0, 255} << QList<int>{20, 220};
    // With a span of one step, the shadow maps to 0 and everything from the highlight up maps to
    // 255, whatever the midtones value.
    QTest::addRow("span 1, midtones 1.5") << Settings{100, 1.5f, 101, 0, 255} << QList<int>{100, 101, 102} << QList<int>{0, 255, 255};
    // With shadow equal to highlight, entries up to 100 map to 0 and entries above it map to 255.
    QTest::addRow("zero span") << Settings{100, 1.5f, 100, 0, 255} << QList<int>{0, 100, 101, 255} << QList<int>{0, 0, 255, 255};
    // Both points lie above the table's range, so every entry is below the shadow and maps to 0.
    QTest::addRow("shadow above 255") << Settings{300, 0.7f, 400, 0, 255} << QList<int>{0, 44, 45, 255} << QList<int>{0, 0, 0, 0};
    // With negative midtones, both ends of the table map to 255.
    QTest::addRow("negative midtones") << Settings{0, -1.0f, 255, 0, 255} << QList<int>{0, 255} << QList<int>{255, 255};
    // With NaN midtones, 0 and 128 map to 0 and only 255 maps to 255.
    QTest::addRow("NaN midtones") << Settings{0, std::numeric_limits<float>::quiet_NaN(), 255, 0, 255}
                                  << QList<int>{0, 128, 255} << QList<int>{0, 0, 255};
    // Every point is set to the int limits. The row still pins both end entries to exact values,
    // so any change in how overflowing spans are handled is caught.
    QTest::addRow("extreme points") << Settings{std::numeric_limits<int>::min(), 2.0f, std::numeric_limits<int>::max(),
                                                std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}
                                    << QList<int>{0, 255} << QList<int>{1, 181};
}

void tst_Levels::levelTable()
{
    QFETCH(Settings, settings);
    QFETCH(QList<int>, entries);
    QFETCH(QList<int>, values);
    unsigned char table[256];
    // Starting from identity makes each mapped entry equal to the level curve at that index.
    identity(table);
    cv::Level level = makeLevel(settings);
    // Every row in levelTable_data must be accepted.
    QVERIFY(level.createColorTable(table));
    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(int(table[entries[i]]), values[i]);
}

void tst_Levels::refusalMatrix_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<bool>("refused");

    // Input points sorted into an accepted (true) or refused (false) set. A span of 1, a white
    // point above 255, a span of 256 and an inverted range are all in the refused set.
    const struct {
        const char* name;
        int shadow;
        int highlight;
        bool valid;
    } inputs[] = {{"input 0-255", 0, 255, true},
                  {"input 100-102", 100, 102, true},
                  {"input span 1", 100, 101, false},
                  {"input white 256", 10, 256, false},
                  {"input span 256", -1, 255, false},
                  {"inverted input", 200, 100, false}};
    // Output 0 to 254 counts as accepted and the full 0 to 255 as refused. The two rows with a
    // point at 256 are refused too.
    const struct {
        const char* name;
        int outShadow;
        int outHighlight;
        bool valid;
    } outputs[] = {{"output 0-254", 0, 254, true},
                   {"output 0-255", 0, 255, false},
                   {"output black 256", 256, 300, false},
                   {"output white 256", 10, 256, false}};
    // Midtones 1 and 10 form the refused set, and 1.5 through 9.99 are accepted.
    const struct {
        const char* name;
        float value;
        bool refused;
    } midtones[] = {{"midtones 1", 1.0f, true}, {"midtones 1.5", 1.5f, false}, {"midtones 9", 9.0f, false},
                    {"midtones 9.99", 9.99f, false}, {"midtones 10", 10.0f, true}};
    // The loops build 6 × 4 × 5 = 120 rows. A row expects refusal only when its input, output and
    // midtones all fall in their refused sets, which is true of 4 × 3 × 2 = 24 rows.
    for (const auto& in : inputs) {
        for (const auto& out : outputs) {
            for (const auto& mid : midtones) {
                QTest::addRow("%s, %s, %s", in.name, out.name, mid.name)
                    << Settings{in.shadow, mid.value, in.highlight, out.outShadow, out.outHighlight}
                    << (!in.valid && !out.valid && mid.refused);
            }
        }
    }
}

void tst_Levels::refusalMatrix()
{
    QFETCH(Settings, settings);
    QFETCH(bool, refused);
    unsigned char table[256];
    // A reversed table, unlike identity, would show any write made by a refused call, even a write
    // of identity values.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(255 - i);
    unsigned char before[256];
    std::copy(table, table + 256, before);

    cv::Level level = makeLevel(settings);
    // The return value is true exactly when the level is accepted.
    QCOMPARE(level.createColorTable(table), !refused);
    // A refused level must leave every byte of the table as it was.
    if (refused)
        QVERIFY(std::equal(table, table + 256, before));
}

void tst_Levels::mapsTableInPlace()
{
    unsigned char table[256];
    // Because the table is mapped in place, each entry passes its current value through the level.
    // Entry 130 holds 125, which maps to 128 as in the levelTable row for shadow 50 and highlight
    // 200.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(255 - i);
    cv::Level level = makeLevel({50, 1.0f, 200, 0, 255});
    QVERIFY(level.createColorTable(table));
    QCOMPARE(int(table[0]), 255);   // held 255
    QCOMPARE(int(table[130]), 128); // held 125
    QCOMPARE(int(table[255]), 0);   // held 0
    // A null table is refused.
    QVERIFY(!level.createColorTable(nullptr));
}

void tst_Levels::clear()
{
    cv::Level level = makeLevel({10, 2.0f, 20, 30, 40});
    // clear restores the defaults that Settings uses, whatever the level held before.
    level.clear();
    QCOMPARE(level.shadow, 0);
    QCOMPARE(level.midtones, 1.0f);
    QCOMPARE(level.highlight, 255);
    QCOMPARE(level.outShadow, 0);
    QCOMPARE(level.outHighlight, 255);
}

void tst_Levels::levelsTables()
{
    // From the results below, index 2 receives the red level and index 0 the blue level.
    unsigned char tables[3][256];
    unsigned char ident[256];
    identity(ident);

    cv::Levels defaults;
    // Default levels give three identity tables.
    QVERIFY(defaults.createColorTables(tables));
    for (int c = 0; c < 3; ++c)
        QVERIFY(std::equal(tables[c], tables[c] + 256, ident));

    // A refused colour level leaves its table at identity; the verdict is the composite's.
    cv::Levels blueRefused;
    blueRefused.blue = refusedLevel();
    blueRefused.red = makeLevel({0, 2.0f, 255, 0, 255});
    // A refused blue level does not fail the call: the result follows the composite alone. The
    // blue table stays at identity, and red still gets 128 at entry 64.
    QVERIFY(blueRefused.createColorTables(tables));
    QVERIFY(std::equal(tables[0], tables[0] + 256, ident));
    QVERIFY(std::equal(tables[1], tables[1] + 256, ident));
    QCOMPARE(int(tables[2][64]), 128);

    // The composite maps on top of each colour table.
    cv::Levels stacked;
    stacked.red = makeLevel({0, 2.0f, 255, 0, 255});
    stacked.composite = makeLevel({0, 1.0f, 255, 0, 300});
    QVERIFY(stacked.createColorTables(tables));
    QCOMPARE(int(tables[2][64]), 151); // 128 then 128 * 300 / 255
    // Green and blue are identity, so the composite maps their 255 to 300, which wraps to 44.
    QCOMPARE(int(tables[0][255]), 44);
    QCOMPARE(int(tables[1][255]), 44);

    // A refused composite leaves the colour levels alone.
    cv::Levels compositeRefused;
    compositeRefused.composite = refusedLevel();
    compositeRefused.green = makeLevel({50, 1.0f, 200, 0, 255});
    // The call reports the refused composite, yet the colour tables are still built: green maps
    // 125 to 128 while the others stay at identity.
    QVERIFY(!compositeRefused.createColorTables(tables));
    QCOMPARE(int(tables[1][125]), 128);
    QVERIFY(std::equal(tables[0], tables[0] + 256, ident));
    QVERIFY(std::equal(tables[2], tables[2] + 256, ident));
}

void tst_Levels::adjust_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("layout");
    // Five channel counts times three layouts give 15 rows, all of them 8-bit.
    for (int cn : {1, 2, 3, 4, 5}) {
        for (const char* layout : {"continuous", "region of interest", "in place"})
            QTest::addRow("8-bit, %d channels, %s", cn, layout) << int(CV_8UC(cn)) << QString::fromLatin1(layout);
    }
}

void tst_Levels::adjust()
{
    QFETCH(int, type);
    QFETCH(QString, layout);
    cv::Levels levels;
    // An output range from 255 down to 0 reverses the channel.
    levels.blue = makeLevel({0, 1.0f, 255, 255, 0}); // inverts
    levels.green = makeLevel({50, 1.0f, 200, 0, 255});
    levels.red = makeLevel({0, 2.0f, 255, 0, 255});
    levels.composite = makeLevel({0, 1.0f, 255, 10, 250});
    unsigned char tables[3][256];
    // The tables built here are the ones that reference uses to compute the expected image.
    QVERIFY(levels.createColorTables(tables));

    const cv::Mat whole = ZVTest::texture(37, 29, type, 5);
    cv::Mat src = whole;
    if (layout != QLatin1String("continuous"))
        src = whole(cv::Rect(3, 2, 21, 30));
    // The expected image is computed before adjust, because the in-place run overwrites src.
    const cv::Mat expected = reference(src, tables);
    // Kept so that after the run the test can tell whether pixels outside src changed.
    const cv::Mat wholeBefore = whole.clone();

    cv::Mat dst;
    if (layout == QLatin1String("in place")) {
        // adjust returns 0 on success.
        QCOMPARE(levels.adjust(src, src), 0);
        ZV_COMPARE_MAT(src, expected, 0);
        // Outside the region nothing changed.
        cv::Mat outside = whole.clone();
        // Restores the original pixels inside the region, so the comparison that follows checks
        // only the pixels outside it.
        wholeBefore(cv::Rect(3, 2, 21, 30)).copyTo(outside(cv::Rect(3, 2, 21, 30)));
        ZV_COMPARE_MAT(outside, wholeBefore, 0);
    } else {
        QCOMPARE(levels.adjust(src, dst), 0);
        ZV_COMPARE_MAT(dst, expected, 0);
        // An out-of-place run must leave the source image untouched.
        ZV_COMPARE_MAT(whole, wholeBefore, 0);
    }
}

void tst_Levels::adjustRefused_data()
{
    QTest::addColumn<int>("srcType");
    QTest::addColumn<int>("dstType");
    QTest::addColumn<bool>("refuseTables");
    QTest::addColumn<int>("result");

    // Rows with refused tables on an 8-bit source expect 1, whatever the destination. Rows with an
    // empty or non-8-bit source expect -1. A type of -1 leaves that matrix empty.
    QTest::addRow("refused, colour into grey working image") << int(CV_8UC3) << int(CV_8UC1) << true << 1;
    QTest::addRow("refused, colour into 16-bit working image") << int(CV_8UC3) << int(CV_16UC3) << true << 1;
    QTest::addRow("refused, colour into 16-bit grey working image") << int(CV_8UC3) << int(CV_16UC1) << true << 1;
    QTest::addRow("refused, colour into empty image") << int(CV_8UC3) << -1 << true << 1;
    QTest::addRow("refused, grey source") << int(CV_8UC1) << int(CV_8UC1) << true << 1;
    QTest::addRow("empty source") << -1 << int(CV_8UC3) << false << -1;
    QTest::addRow("16-bit source") << int(CV_16UC3) << int(CV_16UC3) << false << -1;
    QTest::addRow("16-bit grey source") << int(CV_16UC1) << int(CV_8UC1) << false << -1;
    QTest::addRow("float source") << int(CV_32FC3) << int(CV_8UC3) << false << -1;
}

void tst_Levels::adjustRefused()
{
    QFETCH(int, srcType);
    QFETCH(int, dstType);
    QFETCH(bool, refuseTables);
    QFETCH(int, result);

    cv::Levels levels;
    if (refuseTables)
        levels.composite = refusedLevel();
    cv::Mat src;
    if (srcType >= 0) {
        src.create(16, 12, srcType);
        // The fill value does not matter here. The source only needs to be non-empty and of the
        // row's type.
        src.setTo(cv::Scalar::all(7));
    }
    cv::Mat dst;
    if (dstType >= 0) {
        dst.create(9, 10, dstType);
        dst.setTo(cv::Scalar::all(1234));
    }
    // The copy and the buffer pointer together show that the refusing call neither reallocated dst
    // nor wrote into it.
    const cv::Mat before = dst.clone();
    const uchar* data = dst.data;

    QCOMPARE(levels.adjust(src, dst), result);
    // dst must keep the same buffer.
    QCOMPARE(dst.data, data);
    ZV_COMPARE_MAT(dst, before, 0);
}

void tst_Levels::adjustIntoFixedTypeDestination()
{
    cv::Levels levels;
    cv::Mat src(6, 5, CV_8UC3, cv::Scalar::all(7));
    // A cv::Mat_<uchar> has a fixed single-channel type, so it cannot take on the three-channel
    // 8-bit type of the source.
    cv::Mat_<uchar> grey(6, 5, uchar(9));
    const uchar* data = grey.data;
    int result = 0;
    // Any exception from adjust is turned into a test failure with its message, so the test fails
    // instead of ending the run.
    try {
        result = levels.adjust(src, grey);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // The default levels are accepted, so -1 here is the refusal of this destination. Its buffer
    // and every value of 9 must stay as they were.
    QCOMPARE(result, -1);
    QCOMPARE(grey.data, data);
    QCOMPARE(cv::countNonZero(grey != 9), 0);
}

ZV_TEST_MAIN(tst_Levels)
#include "tst_levels.moc"
