#include "ZVStitchingAlgorithm.h"
#include "quilt_feather_p.h"
#include "quilt_registration_p.h"
#include "zvstitchscene.h"
#include "zvtest.h"

#include <opencv2/imgproc.hpp>

#include <QtTest>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(std::vector<int>)

namespace
{
// A smooth gray scene stretched to the full range.
cv::Mat scene(int rows, int cols, unsigned seed)
{
    return ZVStitchScene::scene(rows, cols, CV_8UC1, seed, 2.0, 0);
}

std::vector<cv::Point> corners(ZVStitchingAlgorithm& algo, const cv::Mat& gray)
{
    std::vector<cv::Point> list;
    algo.FindHarrisCornerCoordianteFun(gray, list);
    return list;
}

// A descriptor matrix of one row per entry, holding the entry's values from column 0 on.
cv::Mat descriptorRows(const std::vector<std::vector<int>>& rows)
{
    cv::Mat m = cv::Mat::zeros(int(rows.size()), 200, CV_16U);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t k = 0; k < rows[r].size(); ++k)
            m.at<ushort>(int(r), int(k)) = ushort(rows[r][k]);
    return m;
}

// Returns the descriptor column of bin @p bin in the cell that holds window pixel (x, y).
int descriptorColumn(int cornerX, int cornerY, int x, int y, int bin)
{
    const int i = (x - cornerX + 10) / 4;
    const int j = (y - cornerY + 10) / 4;
    return 8 * (5 * i + j) + bin;
}
}

class tst_Registration : public QObject
{
    Q_OBJECT

private slots:
    void cornerBudget_data();
    void cornerBudget();
    void cornerOfQuadrant_data();
    void cornerOfQuadrant();
    void cornerSelection_data();
    void cornerSelection();
    void cornerSuppressionOrder_data();
    void cornerSuppressionOrder();
    void cornerSpacing_data();
    void cornerSpacing();
    void descriptorBins_data();
    void descriptorBins();
    void descriptorSinglePixel();
    void matchingRatio_data();
    void matchingRatio();
    void matchingManyCandidates();
    void consensus_data();
    void consensus();
    void pairsToPoints();
    void registration_data();
    void registration();
    void registrationRefusal_data();
    void registrationRefusal();
    void registrationRefusesMovedFrame();
    void featherWeightsWorkedTile();
    void featherWeightsCoverage_data();
    void featherWeightsCoverage();
    void fusionRounding_data();
    void fusionRounding();
    void fusionBlendsInPlace_data();
    void fusionBlendsInPlace();
    void fusionOfMismatchedTile();
};

void tst_Registration::cornerBudget_data()
{
    QTest::addColumn<int>("cornerParam");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("budget");
    QTest::addRow("defaults") << 8 << 1 << 500;
    QTest::addRow("divisor 2") << 8 << 2 << 420;
    QTest::addRow("divisor 3") << 8 << 3 << 340;
    QTest::addRow("parameter -8 gives none") << -8 << 1 << 0;
    QTest::addRow("parameter -7 truncates") << -7 << 1 << 31;
    QTest::addRow("negative truncates toward zero") << -9 << 1 << -31;
    QTest::addRow("divisor 8 has no limit") << 8 << 8 << -60;
}

void tst_Registration::cornerBudget()
{
    QFETCH(int, cornerParam);
    QFETCH(int, divisor);
    QFETCH(int, budget);
    QCOMPARE(quilt_p::cornerBudget(cornerParam, divisor), budget);
}

void tst_Registration::cornerOfQuadrant_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("value");
    QTest::addColumn<std::vector<cv::Point>>("expected");
    QTest::addRow("41 x 41, one response pixel") << 41 << 3 << 200 << std::vector<cv::Point>{{20, 20}};
    QTest::addRow("82 x 82 halved to 41 x 41") << 82 << 1 << 200 << std::vector<cv::Point>{{40, 40}};
    QTest::addRow("40 x 40 is too small") << 40 << 3 << 200 << std::vector<cv::Point>{};
    QTest::addRow("81 x 81 halved is too small") << 81 << 2 << 200 << std::vector<cv::Point>{};
    QTest::addRow("uniform") << 82 << 1 << 0 << std::vector<cv::Point>{};
}

void tst_Registration::cornerOfQuadrant()
{
    QFETCH(int, size);
    QFETCH(int, divisor);
    QFETCH(int, value);
    QFETCH(std::vector<cv::Point>, expected);
    cv::Mat gray(size, size, CV_8UC1, cv::Scalar(0));
    gray(cv::Rect(size / 2, size / 2, size - size / 2, size - size / 2)).setTo(value);
    ZVStitchingAlgorithm algo;
    algo.SetParameter(divisor, 8, 0, 1);
    algo.m_nDetectScale = 0;
    std::vector<cv::Point> found;
    QCOMPARE(algo.FindHarrisCornerCoordianteFun(gray, found), 1);
    QCOMPARE(algo.m_nDetectScale, divisor <= 2 ? 2 : 1);
    QCOMPARE(found, expected);
}

void tst_Registration::cornerSelection_data()
{
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("cornerParam");
    QTest::addRow("budget 0 keeps none") << 3 << -8;
    QTest::addRow("budget 21") << 3 << -7;
    QTest::addRow("budget 42") << 3 << -6;
    QTest::addRow("budget 340 keeps all") << 3 << 8;
    QTest::addRow("budget 6 after pre-selection") << 6 << -7;
    QTest::addRow("budget 1 after pre-selection") << 7 << -7;
}

// At divisors from 3 on the detection runs at full size like the unlimited divisor 8, so the
// budget keeps a prefix of the unlimited selection unless the pre-selection (more than seven
// times the budget in candidates, 77 here) thins the candidates first.
void tst_Registration::cornerSelection()
{
    QFETCH(int, divisor);
    QFETCH(int, cornerParam);
    const cv::Mat gray = scene(120, 120, 7);
    ZVStitchingAlgorithm unlimited;
    unlimited.SetParameter(8, 8, 0, 1);
    const std::vector<cv::Point> all = corners(unlimited, gray);
    QCOMPARE(all.size(), size_t(77));

    ZVStitchingAlgorithm algo;
    algo.SetParameter(divisor, cornerParam, 0, 1);
    const std::vector<cv::Point> kept = corners(algo, gray);
    const int budget = quilt_p::cornerBudget(cornerParam, divisor);
    QCOMPARE(kept.size(), std::min(all.size(), size_t(budget)));
    if (all.size() <= size_t(7 * budget))
        QVERIFY(std::equal(kept.begin(), kept.end(), all.begin()));
    for (const cv::Point& p : kept)
        QVERIFY(std::find(all.begin(), all.end(), p) != all.end());
}

void tst_Registration::cornerSuppressionOrder_data()
{
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("cornerParam");
    QTest::addColumn<int>("kept");
    QTest::addRow("all eight") << 3 << 8 << 8;
    QTest::addRow("budget 6") << 6 << -7 << 6;
}

// The corners of a bright square keep the radius 65535 and come first in raster order; those of
// a fainter square follow by descending squared distance to the nearest bright corner (9800,
// 7109 twice in raster order, 4418).
void tst_Registration::cornerSuppressionOrder()
{
    QFETCH(int, divisor);
    QFETCH(int, cornerParam);
    QFETCH(int, kept);
    cv::Mat gray(160, 160, CV_8UC1, cv::Scalar(0));
    gray(cv::Rect(30, 30, 30, 30)).setTo(200);
    gray(cv::Rect(100, 100, 30, 30)).setTo(120);
    ZVStitchingAlgorithm algo;
    algo.SetParameter(divisor, cornerParam, 0, 1);
    const std::vector<cv::Point> order{{33, 33},   {56, 33},   {33, 56},   {56, 56},
                                       {126, 126}, {126, 103}, {103, 126}, {103, 103}};
    QCOMPARE(corners(algo, gray), std::vector<cv::Point>(order.begin(), order.begin() + kept));
}

void tst_Registration::cornerSpacing_data()
{
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addRow("divisor 1, odd size") << 1 << 151 << 173;
    QTest::addRow("divisor 2") << 2 << 140 << 160;
    QTest::addRow("divisor 3") << 3 << 90 << 110;
}

void tst_Registration::cornerSpacing()
{
    QFETCH(int, divisor);
    QFETCH(int, rows);
    QFETCH(int, cols);
    ZVStitchingAlgorithm algo;
    algo.SetParameter(divisor, 8, 0, 1);
    const std::vector<cv::Point> list = corners(algo, scene(rows, cols, 11));
    QVERIFY(!list.empty());
    const int s = algo.m_nDetectScale;
    const int w = cols / s;
    const int h = rows / s;
    std::set<std::pair<int, int>> seen;
    for (const cv::Point& p : list) {
        QCOMPARE(p.x % s, 0);
        QCOMPARE(p.y % s, 0);
        QVERIFY2(p.x >= 20 * s && p.x <= s * (w - 21) && p.y >= 20 * s && p.y <= s * (h - 21),
                 qPrintable(QString("(%1, %2)").arg(p.x).arg(p.y)));
        QVERIFY(seen.insert({p.x, p.y}).second);
    }
}

void tst_Registration::descriptorBins_data()
{
    QTest::addColumn<int>("ax");
    QTest::addColumn<int>("ay");
    QTest::addColumn<int>("bin");
    QTest::addColumn<int>("magnitude");
    // S = 128 + ax * x + ay * y over the window, so gx = 4 ax and gy = 4 ay everywhere.
    QTest::addRow("uniform") << 0 << 0 << 0 << 0;
    QTest::addRow("rising to the right: 0 degrees") << 2 << 0 << 0 << 8;
    QTest::addRow("diagonal 45 degrees, on the edge of bin 1") << 2 << 2 << 1 << 11;
    QTest::addRow("rising downwards: 90 degrees") << 0 << 2 << 2 << 8;
    QTest::addRow("diagonal 135 degrees") << -2 << 2 << 3 << 11;
    QTest::addRow("rising to the left: 180 degrees") << -2 << 0 << 4 << 8;
    QTest::addRow("diagonal 225 degrees") << -2 << -2 << 5 << 11;
    QTest::addRow("rising upwards: 270 degrees") << 0 << -2 << 6 << 8;
    QTest::addRow("diagonal 315 degrees") << 2 << -2 << 7 << 11;
    QTest::addRow("shallow slope stays in bin 0") << 3 << 1 << 0 << 12;
}

void tst_Registration::descriptorBins()
{
    QFETCH(int, ax);
    QFETCH(int, ay);
    QFETCH(int, bin);
    QFETCH(int, magnitude);
    cv::Mat gray(60, 60, CV_8UC1);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            gray.at<uchar>(y, x) = uchar(128 + ax * (x - 30) + ay * (y - 30));
    ZVStitchingAlgorithm algo;
    cv::Mat desc;
    algo.NoRotaFeatureDescriber(gray, {{30, 30}, {31, 29}}, desc);
    QCOMPARE(desc.type(), CV_16UC1);
    QCOMPARE(desc.rows, 2);
    QCOMPARE(desc.cols, 200);
    cv::Mat expected = cv::Mat::zeros(1, 200, CV_16U);
    for (int cell = 0; cell < 25; ++cell)
        expected.at<ushort>(0, 8 * cell + bin) = ushort(16 * magnitude);
    ZV_COMPARE_MAT(desc.row(0), expected, 0);
    ZV_COMPARE_MAT(desc.row(1), expected, 0);
}

// One bright pixel lights four window pixels: two columns left (bin 0), right (bin 4), two
// rows above (bin 2) and below (bin 6), each with the full difference as magnitude.
void tst_Registration::descriptorSinglePixel()
{
    cv::Mat gray(60, 60, CV_8UC1, cv::Scalar(0));
    gray.at<uchar>(30, 29) = 100;
    ZVStitchingAlgorithm algo;
    cv::Mat desc;
    algo.NoRotaFeatureDescriber(gray, {{30, 30}}, desc);
    cv::Mat expected = cv::Mat::zeros(1, 200, CV_16U);
    expected.at<ushort>(0, descriptorColumn(30, 30, 27, 30, 0)) += 100;
    expected.at<ushort>(0, descriptorColumn(30, 30, 31, 30, 4)) += 100;
    expected.at<ushort>(0, descriptorColumn(30, 30, 29, 28, 2)) += 100;
    expected.at<ushort>(0, descriptorColumn(30, 30, 29, 32, 6)) += 100;
    ZV_COMPARE_MAT(desc, expected, 0);

    // Window pixels closer than two pixels to the border, or outside it, count no gradient.
    algo.NoRotaFeatureDescriber(gray, {{0, 0}, {59, 59}}, desc);
    ZV_COMPARE_MAT(desc, cv::Mat(cv::Mat::zeros(2, 200, CV_16U)), 0);

    algo.NoRotaFeatureDescriber(gray, {}, desc);
    QCOMPARE(desc.rows, 0);
    QCOMPARE(desc.cols, 200);
}

void tst_Registration::matchingRatio_data()
{
    QTest::addColumn<cv::Mat>("first");
    QTest::addColumn<cv::Mat>("second");
    QTest::addColumn<std::vector<cv::Point>>("pairs");
    // The second descriptor is all zero, so each distance is the squared norm of a first row.
    const cv::Mat zero = descriptorRows({{}});
    QTest::addRow("ratio 48 / 50 passes") << descriptorRows({{4, 4, 4}, {7, 1}}) << zero
                                          << std::vector<cv::Point>{{0, 0}};
    QTest::addRow("nearest found later") << descriptorRows({{7, 1}, {9}, {4, 4, 4}}) << zero
                                         << std::vector<cv::Point>{{0, 2}};
    QTest::addRow("ratio exactly 0.98 fails") << descriptorRows({{7}, {7, 1}}) << zero << std::vector<cv::Point>{};
    QTest::addRow("two equal nearest fail") << descriptorRows({{7}, {0, 7}, {9}}) << zero << std::vector<cv::Point>{};
    QTest::addRow("two exact matches fail") << descriptorRows({{}, {}}) << zero << std::vector<cv::Point>{};
    QTest::addRow("one exact match passes") << descriptorRows({{5}, {}}) << zero << std::vector<cv::Point>{{0, 1}};
    QTest::addRow("single first row fails") << descriptorRows({{3}}) << zero << std::vector<cv::Point>{};
    QTest::addRow("no mutual check") << descriptorRows({{10}, {40}}) << descriptorRows({{9}, {12}, {38}})
                                     << std::vector<cv::Point>{{0, 0}, {1, 0}, {2, 1}};
}

void tst_Registration::matchingRatio()
{
    QFETCH(cv::Mat, first);
    QFETCH(cv::Mat, second);
    QFETCH(std::vector<cv::Point>, pairs);
    ZVStitchingAlgorithm algo;
    std::vector<cv::Point> found;
    algo.CalacDistanceIndexFun(first, second, found);
    QCOMPARE(found, pairs);
}

// Blocks of candidates and the rows after the last block give the plain loop's sums.
void tst_Registration::matchingManyCandidates()
{
    const cv::Mat first = ZVTest::texture(37, 200, CV_16UC1, 3) / 256;
    cv::Mat second = ZVTest::texture(9, 200, CV_16UC1, 4) / 256;
    first.row(5).copyTo(second.row(0));
    first.row(33).copyTo(second.row(1));
    first.row(36).copyTo(second.row(2));
    ZVStitchingAlgorithm algo;
    std::vector<cv::Point> found;
    algo.CalacDistanceIndexFun(first, second, found);

    std::vector<cv::Point> expected;
    for (int i = 0; i < second.rows; ++i) {
        std::vector<float> d(first.rows);
        for (int j = 0; j < first.rows; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 200; ++k) {
                const float diff = float(second.at<ushort>(i, k)) - float(first.at<ushort>(j, k));
                sum += diff * diff;
            }
            d[j] = sum;
        }
        const int j1 = int(std::min_element(d.begin(), d.end()) - d.begin());
        const float d1 = d[j1];
        d[j1] = *std::max_element(d.begin(), d.end());
        const float d2 = *std::min_element(d.begin(), d.end());
        if (double(d1) / double(d2) < 0.98)
            expected.emplace_back(i, j1);
    }
    QCOMPARE(found, expected);
    QVERIFY(std::find(found.begin(), found.end(), cv::Point(1, 33)) != found.end());
    QVERIFY(std::find(found.begin(), found.end(), cv::Point(2, 36)) != found.end());
}

void tst_Registration::consensus_data()
{
    QTest::addColumn<std::vector<cv::Point>>("first");
    QTest::addColumn<std::vector<cv::Point>>("second");
    QTest::addColumn<std::vector<int>>("inliers");
    QTest::addColumn<float>("dx");
    QTest::addColumn<float>("dy");
    QTest::addRow("no pair writes nothing") << std::vector<cv::Point>{} << std::vector<cv::Point>{}
                                           << std::vector<int>{} << -99.0f << -99.0f;
    // Translations (10, 5), (14, 5), (10, 9): 4 pixels apart, each supports only itself.
    QTest::addRow("all apart: the first wins alone")
        << std::vector<cv::Point>{{20, 15}, {24, 15}, {30, 29}} << std::vector<cv::Point>{{10, 10}, {10, 10}, {20, 20}}
        << std::vector<int>{0} << 10.0f << 5.0f;
    // Translations (10, 5), (13, 7), (6, 5): (3, 2) apart is within, (4, 0) is not.
    QTest::addRow("(3, 2) within, (4, 0) without")
        << std::vector<cv::Point>{{20, 15}, {23, 17}, {16, 15}} << std::vector<cv::Point>{{10, 10}, {10, 10}, {10, 10}}
        << std::vector<int>{0, 1} << 10.0f << 5.0f;
    // Translations (0, 0), (8, 8), (8, 9), (0, 1), (9, 8): the pair at (8, 8) gathers three.
    QTest::addRow("largest support wins")
        << std::vector<cv::Point>{{5, 5}, {18, 18}, {8, 9}, {0, 1}, {19, 18}}
        << std::vector<cv::Point>{{5, 5}, {10, 10}, {0, 0}, {0, 0}, {10, 10}}
        << std::vector<int>{1, 2, 4} << 8.0f << 8.0f;
    // Translations (0, 0), (0, 2), (0, 4): the middle one alone reaches both others.
    QTest::addRow("middle one gathers both neighbours")
        << std::vector<cv::Point>{{0, 0}, {0, 2}, {0, 4}, {50, 50}, {50, 54}}
        << std::vector<cv::Point>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}
        << std::vector<int>{0, 1, 2} << 0.0f << 2.0f;
    // Two groups of two: every pair gathers two, so the first keeps the lead.
    QTest::addRow("tie keeps the earlier pair")
        << std::vector<cv::Point>{{20, 20}, {20, 22}, {0, 0}, {0, 2}}
        << std::vector<cv::Point>{{0, 0}, {0, 0}, {0, 0}, {0, 0}}
        << std::vector<int>{0, 1} << 20.0f << 20.0f;
}

void tst_Registration::consensus()
{
    QFETCH(std::vector<cv::Point>, first);
    QFETCH(std::vector<cv::Point>, second);
    QFETCH(std::vector<int>, inliers);
    QFETCH(float, dx);
    QFETCH(float, dy);
    ZVStitchingAlgorithm algo;
    std::vector<cv::Point> inFirst;
    std::vector<cv::Point> inSecond;
    float outX = -99.0f;
    float outY = -99.0f;
    algo.RansacMatchPointArrayFun(first, second, inFirst, inSecond, outX, outY);
    std::vector<cv::Point> expFirst;
    std::vector<cv::Point> expSecond;
    for (int i : inliers) {
        expFirst.push_back(first[i]);
        expSecond.push_back(second[i]);
    }
    QCOMPARE(inFirst, expFirst);
    QCOMPARE(inSecond, expSecond);
    QCOMPARE(outX, dx);
    QCOMPARE(outY, dy);
}

// Index pairs name (second, first); a pair outside either list is skipped.
void tst_Registration::pairsToPoints()
{
    ZVStitchingAlgorithm algo;
    std::vector<cv::Point> pointsFirst;
    std::vector<cv::Point> pointsSecond;
    algo.RoughMatchPoint({{1, 2}, {3, 4}}, {{5, 6}, {7, 8}, {9, 10}}, {{2, 0}, {0, 1}, {3, 0}, {0, -1}},
                         pointsFirst, pointsSecond);
    QCOMPARE(pointsFirst, (std::vector<cv::Point>{{1, 2}, {3, 4}}));
    QCOMPARE(pointsSecond, (std::vector<cv::Point>{{9, 10}, {5, 6}}));
}

void tst_Registration::registration_data()
{
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("channels");
    QTest::addColumn<cv::Point>("shift");
    QTest::addColumn<int>("tolerance");
    QTest::addRow("itself") << 1 << 1 << cv::Point(0, 0) << 0;
    // Two corners near the tiles' margins lost their partner to the other tile's selection and
    // paired with a neighbour one detection pixel away; its translation ties with the true one
    // in support and, coming first, wins: (8, -6).
    QTest::addRow("even (10, -6)") << 1 << 1 << cv::Point(10, -6) << 2;
    QTest::addRow("even (-16, -22)") << 1 << 1 << cv::Point(-16, -22) << 0;
    QTest::addRow("even (-40, 36), three channels") << 1 << 3 << cv::Point(-40, 36) << 0;
    QTest::addRow("odd (7, -13), full-size detection") << 3 << 1 << cv::Point(7, -13) << 0;
    QTest::addRow("odd (-25, 31), full-size detection") << 3 << 3 << cv::Point(-25, 31) << 0;
    QTest::addRow("odd (7, -13), half-size detection") << 1 << 1 << cv::Point(7, -13) << 1;
}

// The second tile is cut @p shift away from the first, so its origin lies at @p shift in the first.
void tst_Registration::registration()
{
    QFETCH(int, divisor);
    QFETCH(int, channels);
    QFETCH(cv::Point, shift);
    QFETCH(int, tolerance);
    const cv::Mat gray = scene(360, 360, 21);
    cv::Mat world;
    if (channels == 3) {
        std::vector<cv::Mat> planes{gray, scene(360, 360, 22), scene(360, 360, 23)};
        cv::merge(planes, world);
    } else {
        world = gray;
    }
    const cv::Rect firstRect(60, 60, 220, 200);
    const cv::Mat first = world(firstRect).clone();
    const cv::Mat second = world(firstRect + shift).clone();
    const cv::Mat secondBefore = second.clone();

    ZVStitchingAlgorithm algo;
    algo.SetParameter(divisor, 8, 0, 1);
    int dx = 999;
    int dy = 999;
    int count = -1;
    QCOMPARE(algo.ImageOrvaneFun(first, second, dx, dy, count), 0);
    QVERIFY2(count >= 11, qPrintable(QString::number(count)));
    QVERIFY2(std::abs(dx - shift.x) <= tolerance && std::abs(dy - shift.y) <= tolerance,
             qPrintable(QString("(%1, %2)").arg(dx).arg(dy)));
    if (algo.m_nDetectScale == 2) {
        QCOMPARE(dx % 2, 0);
        QCOMPARE(dy % 2, 0);
    }
    ZV_COMPARE_MAT(second, secondBefore, 0);
}

void tst_Registration::registrationRefusal_data()
{
    QTest::addColumn<cv::Mat>("first");
    QTest::addColumn<cv::Mat>("second");
    const cv::Mat tile = scene(200, 200, 5);
    cv::Mat colour;
    cv::cvtColor(tile, colour, cv::COLOR_GRAY2BGR);
    QTest::addRow("blank second") << tile << cv::Mat(tile.size(), CV_8UC1, cv::Scalar(90));
    QTest::addRow("blank first, three channels") << cv::Mat(tile.size(), CV_8UC3, cv::Scalar::all(90)) << colour;
    QTest::addRow("sizes differ") << tile << cv::Mat(tile(cv::Rect(0, 0, 180, 200)));
    QTest::addRow("channels differ") << tile << colour;
    QTest::addRow("two channels") << cv::Mat(tile.size(), CV_8UC2, cv::Scalar::all(9))
                                  << cv::Mat(tile.size(), CV_8UC2, cv::Scalar::all(9));
    QTest::addRow("empty second") << tile << cv::Mat();
}

// A tile without corners, or a pair that cannot be compared, leaves the previous registration's
// results in place.
void tst_Registration::registrationRefusal()
{
    QFETCH(cv::Mat, first);
    QFETCH(cv::Mat, second);
    ZVStitchingAlgorithm algo;
    int dx = 14;
    int dy = -8;
    int count = 37;
    QCOMPARE(algo.ImageOrvaneFun(first, second, dx, dy, count), 0);
    QCOMPARE(dx, 14);
    QCOMPARE(dy, -8);
    QCOMPARE(count, 37);
}

// A frame that moved off the reference tile shares no content with it: no consensus reaches
// the 11 pairs that a placement needs.
void tst_Registration::registrationRefusesMovedFrame()
{
    const cv::Mat world = scene(300, 600, 31);
    const cv::Mat first = world(cv::Rect(0, 50, 220, 200));
    const cv::Mat moved = world(cv::Rect(360, 50, 220, 200));
    ZVStitchingAlgorithm algo;
    int dx = 0;
    int dy = 0;
    int count = -1;
    algo.ImageOrvaneFun(first, moved, dx, dy, count);
    QVERIFY2(count >= 0 && count < 11, qPrintable(QString::number(count)));
}

void tst_Registration::featherWeightsWorkedTile()
{
    cv::Mat old(5, 6, CV_8UC3, cv::Scalar::all(50));
    old.colRange(0, 2).setTo(cv::Scalar::all(0));
    const cv::Mat fresh(5, 6, CV_8UC3, cv::Scalar::all(70));
    const cv::Mat freshBefore = fresh.clone();
    ZVStitchingAlgorithm algo;
    cv::Mat weight;
    algo.WeightofTwoAreaFun(old, fresh, weight);
    const cv::Mat expected = (cv::Mat_<uchar>(5, 6) << 0, 0, 255, 255, 255, 255,
                                                      0, 0, 128, 170, 191, 255,
                                                      0, 0, 85, 128, 191, 255,
                                                      0, 0, 128, 170, 191, 255,
                                                      0, 0, 255, 255, 255, 255);
    ZV_COMPARE_MAT(weight, expected, 0);
    ZV_COMPARE_MAT(fresh, freshBefore, 0);
}

void tst_Registration::featherWeightsCoverage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("coveredCols");
    QTest::addColumn<cv::Mat>("expected");
    QTest::addRow("old uncovered") << 4 << 0 << cv::Mat(cv::Mat::zeros(4, 5, CV_8U));
    // A is 255 throughout and B at most 0.4, so 255 A / (A + B) rounds to 255 everywhere.
    QTest::addRow("old covered") << 5 << 5 << cv::Mat(cv::Mat(5, 5, CV_8U, cv::Scalar(255)));
    QTest::addRow("two rows: only the frame") << 2 << 5 << cv::Mat(cv::Mat(2, 5, CV_8U, cv::Scalar(255)));
    QTest::addRow("old covered in the left half")
        << 4 << 2
        << cv::Mat((cv::Mat_<uchar>(4, 5) << 255, 255, 0, 0, 0,
                                              255, 128, 0, 0, 0,
                                              255, 128, 0, 0, 0,
                                              255, 255, 0, 0, 0));
}

void tst_Registration::featherWeightsCoverage()
{
    QFETCH(int, rows);
    QFETCH(int, coveredCols);
    QFETCH(cv::Mat, expected);
    cv::Mat old(rows, 5, CV_8UC1, cv::Scalar(0));
    old.colRange(0, coveredCols).setTo(9);
    ZVStitchingAlgorithm algo;
    cv::Mat weight;
    algo.WeightofTwoAreaFun(old, cv::Mat(rows, 5, CV_8UC1, cv::Scalar(3)), weight);
    ZV_COMPARE_MAT(weight, expected, 0);
}

void tst_Registration::fusionRounding_data()
{
    QTest::addColumn<int>("oldByte");
    QTest::addColumn<int>("newByte");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("fused");
    QTest::addRow("worked step") << 200 << 100 << 64 << 125;
    QTest::addRow("weight 0 keeps the new byte") << 200 << 100 << 0 << 100;
    QTest::addRow("weight 255 takes the old byte") << 200 << 100 << 255 << 200;
    QTest::addRow("truncates toward zero") << 1 << 2 << 128 << 1;
    QTest::addRow("covered stays covered") << 1 << 1 << 77 << 1;
    QTest::addRow("bright pair") << 255 << 255 << 128 << 255;
}

void tst_Registration::fusionRounding()
{
    QFETCH(int, oldByte);
    QFETCH(int, newByte);
    QFETCH(int, weight);
    QFETCH(int, fused);
    QCOMPARE(int(quilt_p::featherBlend(oldByte, newByte, weight)), fused);
}

void tst_Registration::fusionBlendsInPlace_data()
{
    QTest::addColumn<int>("type");
    QTest::addRow("one channel") << int(CV_8UC1);
    QTest::addRow("three channels") << int(CV_8UC3);
}

// The 5 x 6 tile: uncovered old content takes the new bytes, the covered frame the old bytes,
// and inside each byte follows the weight of its pixel.
void tst_Registration::fusionBlendsInPlace()
{
    QFETCH(int, type);
    cv::Mat old = ZVTest::texture(5, 6, type, 9) | cv::Scalar::all(1);
    old.colRange(0, 2).setTo(cv::Scalar::all(0));
    cv::Mat fresh = ZVTest::texture(5, 6, type, 10) | cv::Scalar::all(1);
    const cv::Mat freshBefore = fresh.clone();
    ZVStitchingAlgorithm algo;
    cv::Mat weight;
    algo.WeightofTwoAreaFun(old, fresh, weight);
    cv::Mat out;
    algo.TwoImageFusion(old, fresh, out);
    QCOMPARE(out.data, fresh.data);
    const int bytes = CV_MAT_CN(type);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 6 * bytes; ++c) {
            const int w = weight.at<uchar>(r, c / bytes);
            const int o = old.at<uchar>(r, c);
            const int n = freshBefore.at<uchar>(r, c);
            QCOMPARE(int(out.at<uchar>(r, c)), (o * w + n * (255 - w)) / 255);
            if (c / bytes < 2)
                QCOMPARE(int(out.at<uchar>(r, c)), n);
            else if (r == 0 || r == 4 || c / bytes == 5)
                QCOMPARE(int(out.at<uchar>(r, c)), o);
            QVERIFY(out.at<uchar>(r, c) >= 1);
        }
    }
}

void tst_Registration::fusionOfMismatchedTile()
{
    const cv::Mat old(5, 6, CV_8UC1, cv::Scalar(50));
    cv::Mat fresh(5, 7, CV_8UC1, cv::Scalar(70));
    ZVStitchingAlgorithm algo;
    cv::Mat weight(1, 1, CV_8U);
    algo.WeightofTwoAreaFun(old, fresh, weight);
    QVERIFY(weight.empty());
    cv::Mat out;
    algo.TwoImageFusion(old, fresh, out);
    QCOMPARE(out.data, fresh.data);
    ZV_COMPARE_MAT(out, cv::Mat(5, 7, CV_8UC1, cv::Scalar(70)), 0);
}

ZV_TEST_MAIN(tst_Registration)
#include "tst_registration.moc"
