/*
 * Checks the stitching library against plain whole-image versions of its steps: corner detection,
 * coverage weights and fusion, descriptors, matching, translation consensus and the overlap check.
 * Each `Plain` function is computed once from seeded scenes. Its result is compared bit for bit
 * with the `ZVStitchingAlgorithm` call under `withThreadCounts`, so every check runs once with one
 * thread and once with OpenCV's default count. Before most comparisons the same object first works
 * on a different-sized image, so results must not depend on what it did before.
 */
#include "ZVStitchingAlgorithm.h"
#include "zvstitchscene.h"
#include "zvtest.h"

#include <opencv2/imgproc.hpp>

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

// The stages of registration and fusion written out as plain whole-image loops, step by step as
// they are defined, compared bit for bit with the library on seeded random inputs, with one
// thread and with all, and on an object that has already worked on other images.
namespace Plain
{
// Returns indices ordered by falling value. The sort is stable, so equal values keep their index
// order; for example {3, 5, 5} gives {1, 2, 0}.
std::vector<int> descendingOrder(const std::vector<float>& values)
{
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&values](int a, int b) { return values[a] > values[b]; });
    return order;
}

// Returns at most n corners in full-scale coordinates, where n is derived from divisor and
// cornerParam; a negative n means no limit. An image too small for the 20-pixel response margin
// gives an empty list.
std::vector<cv::Point> corners(const cv::Mat& gray, int divisor, int cornerParam)
{
    std::vector<cv::Point> out;
    // Divisors up to 2 work on a half-size image and scale the points back by 2; larger divisors
    // work at full scale.
    const int s = divisor <= 2 ? 2 : 1;
    cv::Mat img = gray;
    if (s == 2) {
        // After halving, each side needs at least 41 pixels. The "halved to the 41 x 41 minimum"
        // row (82 x 83) leaves only pixel (20, 20) able to respond.
        if (gray.cols / 2 < 41 || gray.rows / 2 < 41)
            return out;
        cv::resize(gray, img, cv::Size(gray.cols / 2, gray.rows / 2), 0, 0, cv::INTER_LINEAR);
    }
    const int W = img.cols;
    const int H = img.rows;
    if (W < 41 || H < 41)
        return out;
    cv::Mat ixx = cv::Mat::zeros(H, W, CV_32F);
    cv::Mat iyy = cv::Mat::zeros(H, W, CV_32F);
    cv::Mat ixy = cv::Mat::zeros(H, W, CV_32F);
    // The outermost ring keeps zero gradient products, since the 3 x 3 gradient would read outside
    // the image.
    for (int y = 1; y <= H - 2; ++y) {
        for (int x = 1; x <= W - 2; ++x) {
            auto P = [&](int px, int py) { return int(img.at<uchar>(py, px)); };
            const int gx = P(x + 1, y - 1) + 2 * P(x + 1, y) + P(x + 1, y + 1) - P(x - 1, y - 1) - 2 * P(x - 1, y)
                           - P(x - 1, y + 1);
            const int gy = P(x - 1, y + 1) + 2 * P(x, y + 1) + P(x + 1, y + 1) - P(x - 1, y - 1) - 2 * P(x, y - 1)
                           - P(x + 1, y - 1);
            // Absolute values are taken and truncated by 4 before multiplying, so the cross
            // product is never negative and the values stay integral.
            const int a = std::abs(gx) / 4;
            const int b = std::abs(gy) / 4;
            ixx.at<float>(y, x) = float(a * a);
            iyy.at<float>(y, x) = float(b * b);
            ixy.at<float>(y, x) = float(a * b);
        }
    }
    // A 9-tap Gaussian with sigma 8, applied as a column pass and then a row pass with reflect-101
    // borders.
    const cv::Mat kernel = cv::getGaussianKernel(9, 8.0, CV_64F);
    for (cv::Mat* m : {&ixx, &iyy, &ixy}) {
        cv::filter2D(*m, *m, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        cv::filter2D(*m, *m, CV_32F, kernel.t(), cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    }
    cv::Mat response = cv::Mat::zeros(H, W, CV_32F);
    double sum = 0.0;
    // Responses are written only inside a 20-pixel margin; outside it they stay zero.
    for (int y = 20; y <= H - 21; ++y) {
        for (int x = 20; x <= W - 21; ++x) {
            const float A = ixx.at<float>(y, x);
            const float B = iyy.at<float>(y, x);
            const float C = ixy.at<float>(y, x);
            const float det = A * B - C * C;
            const float tr = A + B;
            // The response is det - 0.007 * trace^2, computed in double and stored as float.
            // Negative values are clamped to zero and still added to the sum.
            const float v = float((tr * -0.007) * tr + det);
            response.at<float>(y, x) = v > 0.0f ? v : 0.0f;
            sum += response.at<float>(y, x);
        }
    }
    // The mean divides by the full W * H, so the zero margin lowers the threshold a candidate must
    // exceed.
    const double mean = sum / (double(W) * double(H));
    std::vector<float> responses;
    std::vector<cv::Point> points;
    for (int y = 20; y <= H - 21; ++y) {
        for (int x = 20; x <= W - 21; ++x) {
            double top = 0.0;
            cv::minMaxLoc(response(cv::Rect(x - 1, y - 1, 3, 3)), nullptr, &top);
            const float v = response.at<float>(y, x);
            // A pixel is kept if it is not below any value in its 3 x 3 neighbourhood, so equal
            // neighbours on a plateau are all kept. It must also lie strictly above the mean.
            if (v >= float(top) && v > mean) {
                responses.push_back(v);
                points.emplace_back(x, y);
            }
        }
    }
    // Worked example: divisor 1 and cornerParam 8 give (16 * 500) / 16 = 500. cornerParam -7 gives
    // 500 / 16 = 31, and divisor 8 gives -60, which is treated as no limit.
    const int n = ((cornerParam + 8) * (580 - 80 * divisor)) / 16;
    // When there are more than 7n candidates, only the 7n strongest are kept, and they are kept in
    // falling response order.
    if (n >= 0 && int64_t(responses.size()) > 7 * int64_t(n)) {
        const std::vector<int> order = descendingOrder(responses);
        std::vector<float> r;
        std::vector<cv::Point> p;
        for (int i = 0; i < 7 * n; ++i) {
            r.push_back(responses[order[i]]);
            p.push_back(points[order[i]]);
        }
        responses = r;
        points = p;
    }
    if (responses.empty())
        return out;
    const double rmax = *std::max_element(responses.begin(), responses.end());
    std::vector<float> radii(responses.size(), 65535.0f);
    for (size_t i = 0; i < responses.size(); ++i) {
        // Points above half the strongest response keep the radius 65535. Every other point takes
        // the smallest squared distance to any point whose response is more than twice its own.
        if (double(responses[i]) > 0.5 * rmax)
            continue;
        for (size_t j = 0; j < responses.size(); ++j) {
            if (0.5 * double(responses[j]) > double(responses[i])) {
                const int dx = points[i].x - points[j].x;
                const int dy = points[i].y - points[j].y;
                // For example, a point 3 right and 4 down from a point with more than twice its
                // response gets radius 25.
                radii[i] = std::min(radii[i], float(dx * dx + dy * dy));
            }
        }
    }
    const size_t keep = n >= 0 ? std::min(responses.size(), size_t(n)) : responses.size();
    // Points are taken by falling radius. Ties, including all 65535 entries, keep the order left
    // by pre-selection, or scan order if there was none.
    const std::vector<int> order = descendingOrder(radii);
    for (size_t i = 0; i < keep; ++i)
        out.emplace_back(points[order[i]].x * s, points[order[i]].y * s);
    return out;
}

// Builds a float map: 255 where the pixel is non-zero, 0 elsewhere. Colour input is reduced with
// RGB-to-gray first.
cv::Mat coverage(const cv::Mat& image, bool dropFrame)
{
    cv::Mat gray;
    if (image.channels() > 1)
        cv::cvtColor(image, gray, cv::COLOR_RGB2GRAY);
    else
        gray = image.clone();
    // With dropFrame set, the outer ring is marked as uncovered, so distances inside the new image
    // also fall to zero at its frame.
    if (dropFrame) {
        gray.row(0).setTo(0);
        gray.row(gray.rows - 1).setTo(0);
        gray.col(0).setTo(0);
        gray.col(gray.cols - 1).setTo(0);
    }
    cv::Mat map;
    gray.convertTo(map, CV_32F);
    for (int r = 0; r < map.rows; ++r)
        for (int c = 0; c < map.cols; ++c)
            map.at<float>(r, c) = map.at<float>(r, c) > 0.0f ? 255.0f : 0.0f;
    return map;
}

// Two-pass chamfer: each value becomes the minimum of itself and its neighbours plus 0.2 for an
// edge step or 0.3 for a diagonal step. Zeros stay zero, so covered pixels end up with a weighted
// distance to the nearest uncovered pixel, capped at their starting 255.
void chamfer(cv::Mat& d)
{
    const int rows = d.rows;
    const int cols = d.cols;
    auto at = [&d](int r, int c) -> float& { return d.at<float>(r, c); };
    // The forward pass starts at row 1, so row 0 changes only in the backward pass. In each row
    // the last column is updated before the inner ones, so it reads its left neighbour's value
    // from before this pass.
    for (int r = 1; r < rows; ++r) {
        at(r, 0) = std::min({at(r, 0), at(r - 1, 0) + 0.2f, at(r - 1, 1) + 0.3f});
        at(r, cols - 1) = std::min({at(r, cols - 1), at(r, cols - 2) + 0.2f, at(r - 1, cols - 2) + 0.3f,
                                    at(r - 1, cols - 1) + 0.2f});
        for (int c = 1; c <= cols - 2; ++c)
            at(r, c) = std::min({at(r, c), at(r, c - 1) + 0.2f, at(r - 1, c - 1) + 0.3f, at(r - 1, c) + 0.2f,
                                 at(r - 1, c + 1) + 0.3f});
    }
    // The backward pass mirrors the forward one from the second-to-last row upward. Column 0 comes
    // last, so it sees its right neighbour's updated value.
    for (int r = rows - 2; r >= 0; --r) {
        at(r, cols - 1) = std::min({at(r, cols - 1), at(r + 1, cols - 2) + 0.3f, at(r + 1, cols - 1) + 0.2f});
        for (int c = cols - 2; c >= 1; --c)
            at(r, c) = std::min({at(r, c), at(r, c + 1) + 0.2f, at(r + 1, c - 1) + 0.3f, at(r + 1, c) + 0.2f,
                                 at(r + 1, c + 1) + 0.3f});
        at(r, 0) = std::min({at(r, 0), at(r + 1, 1) + 0.3f, at(r + 1, 0) + 0.2f});
    }
}

// Returns the old content's share per pixel on a 0..255 scale, from the two chamfer distances. Old
// content keeps its frame; the new image loses its frame.
cv::Mat weights(const cv::Mat& oldContent, const cv::Mat& newImage)
{
    cv::Mat a = coverage(oldContent, false);
    cv::Mat b = coverage(newImage, true);
    chamfer(a);
    chamfer(b);
    cv::Mat sum = a + b;
    cv::Mat quotient(a.size(), CV_32F);
    for (int r = 0; r < a.rows; ++r)
        for (int c = 0; c < a.cols; ++c)
            quotient.at<float>(r, c) =
                sum.at<float>(r, c) != 0.0f ? a.at<float>(r, c) * 255.0f / sum.at<float>(r, c) : 0.0f;
    cv::Mat w;
    // The conversion to 8 bits rounds and saturates.
    quotient.convertTo(w, CV_8U);
    return w;
}

// Blends the old content into a copy of the new image with the old share w, truncating integer
// division. The loop takes its channel count from the new image.
cv::Mat fused(const cv::Mat& oldContent, const cv::Mat& newImage)
{
    const cv::Mat w = weights(oldContent, newImage);
    cv::Mat out = newImage.clone();
    const int bytes = out.channels();
    for (int r = 0; r < out.rows; ++r)
        for (int c = 0; c < out.cols; ++c)
            for (int k = 0; k < bytes; ++k) {
                const int o = oldContent.ptr<uchar>(r)[c * bytes + k];
                const int n = out.ptr<uchar>(r)[c * bytes + k];
                const int wt = w.at<uchar>(r, c);
                // Example: o = 100, n = 200, wt = 196 gives (19600 + 11800) / 255 = 123.
                out.ptr<uchar>(r)[c * bytes + k] = uchar((o * wt + n * (255 - wt)) / 255);
            }
    return out;
}

// Builds one 200-value row per point: a 5 x 5 grid of 4 x 4-pixel cells around the point, each
// holding 8 direction bins of summed gradient magnitude.
cv::Mat descriptors(const cv::Mat& gray, const std::vector<cv::Point>& list)
{
    cv::Mat d = cv::Mat::zeros(int(list.size()), 200, CV_16U);
    cv::Mat src;
    gray.convertTo(src, CV_16U);
    for (size_t n = 0; n < list.size(); ++n) {
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                // The window spans 20 pixels per axis, from 10 before the point to 9 after it.
                // Cell i runs along x and cell j along y.
                for (int y = list[n].y - 10 + 4 * j; y < list[n].y - 6 + 4 * j; ++y) {
                    for (int x = list[n].x - 10 + 4 * i; x < list[n].x - 6 + 4 * i; ++x) {
                        int gx = 0;
                        int gy = 0;
                        // The gradient is a difference across 2 pixels each way. Pixels closer
                        // than 2 to the border contribute zero magnitude.
                        if (x >= 2 && y >= 2 && x <= src.cols - 3 && y <= src.rows - 3) {
                            gx = src.at<ushort>(y, x + 2) - src.at<ushort>(y, x - 2);
                            gy = src.at<ushort>(y + 2, x) - src.at<ushort>(y - 2, x);
                        }
                        const int m = int(std::sqrt(float(gx * gx + gy * gy)));
                        int angle = 0;
                        if (gx == 0) {
                            angle = gy > 0 ? 90 : (gy < 0 ? 270 : 0);
                        } else {
                            // Half the angle converted with 360 / pi equals the full angle in
                            // degrees, so a is the floored first-quadrant angle from 0 to 90.
                            const float half = std::atan(std::fabs(float(gy) / float(gx))) * 0.5f;
                            const int a = int(std::floor(double(half) / CV_PI * 360.0));
                            // Mirrors a into the quadrant of (gx, gy). For example gx = -4, gy = 0
                            // gives 180 + 0 = 180, which is bin 4, and gx = 0, gy = 5 gives 90,
                            // which is bin 2.
                            angle = gx > 0 && gy > 0 ? a : gx < 0 && gy > 0 ? 180 - a : gx < 0 ? 180 + a : 360 - a;
                            angle = angle == 360 ? 0 : angle;
                        }
                        const int bin = int(std::floor(float(angle) / 45.0f));
                        d.at<ushort>(int(n), 8 * (5 * i + j) + bin) += ushort(m);
                    }
                }
            }
        }
    }
    return d;
}

// For each row of the second set, finds the nearest row of the first set by squared distance. The
// pair is kept only when the nearest distance is below 0.98 of the second nearest. Each pair
// stores x as the index in second and y as the index in first.
std::vector<cv::Point> matches(const cv::Mat& first, const cv::Mat& second)
{
    cv::Mat a, b;
    first.convertTo(a, CV_32F);
    second.convertTo(b, CV_32F);
    std::vector<cv::Point> pairs;
    for (int i = 0; i < b.rows; ++i) {
        cv::Mat dist(1, a.rows, CV_32F);
        for (int j = 0; j < a.rows; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < b.cols; ++k) {
                const float diff = b.at<float>(i, k) - a.at<float>(j, k);
                sum += diff * diff;
            }
            dist.at<float>(0, j) = sum;
        }
        double d1 = 0.0, largest = 0.0, d2 = 0.0;
        cv::Point j1;
        cv::minMaxLoc(dist, &d1, &largest, &j1);
        // Overwriting the best entry with the largest value makes the next minimum the second
        // nearest. With a single row that is the best again, so the ratio is 1 and no pair is
        // made.
        dist.at<float>(j1) = float(largest);
        cv::minMaxLoc(dist, &d2);
        // A zero nearest distance with a zero second-nearest gives NaN, which fails the test and
        // drops the pair.
        if (d1 / d2 < 0.98)
            pairs.emplace_back(i, j1.x);
    }
    return pairs;
}

// Returns (dx, dy, count) of the translation consensus.
cv::Point3i consensus(const std::vector<cv::Point>& first, const std::vector<cv::Point>& second)
{
    size_t best = 0;
    cv::Point3i result(0, 0, 0);
    // Each pair proposes the translation first minus second. Its support counts every pair, itself
    // included, whose second point moved by that translation lands less than 4 pixels from its
    // first point. An empty input returns (0, 0, 0).
    for (size_t i = 0; i < first.size(); ++i) {
        const float tx = float(first[i].x - second[i].x);
        const float ty = float(first[i].y - second[i].y);
        size_t support = 0;
        for (size_t j = 0; j < first.size(); ++j) {
            const float ex = (float(second[j].x) + tx) - float(first[j].x);
            const float ey = (float(second[j].y) + ty) - float(first[j].y);
            if (std::sqrt(double(ex) * ex + double(ey) * ey) < 4.0)
                ++support;
        }
        // The strict comparison keeps the earliest pair among those with equal support.
        if (support > best) {
            best = support;
            result = cv::Point3i(int(tx), int(ty), int(support));
        }
    }
    return result;
}
}

namespace
{
// A finely textured scene.
cv::Mat scene(int rows, int cols, int type, unsigned seed)
{
    return ZVStitchScene::scene(rows, cols, type, seed, 1.5);
}

// Runs @p check once with a single thread and once with OpenCV's default count.
template <typename Check>
void withThreadCounts(Check check)
{
    // The previous count is restored before the second run, so that run uses OpenCV's default
    // count.
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    check();
    cv::setNumThreads(threads);
    check();
}
}

// Each slot compares a library step with its `Plain` counterpart on seeded inputs. The `_data`
// slots supply the rows.
class tst_StitchingReference : public QObject
{
    Q_OBJECT

private slots:
    void corners_data();
    void corners();
    void feather_data();
    void feather();
    void featherMixedChannels();
    void featherFarFromFrame();
    void registration_data();
    void registration();
    void overlapCheck_data();
    void overlapCheck();
};

void tst_StitchingReference::corners_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("cornerParam");
    QTest::addRow("halved, default budget") << 300 << 257 << 1 << 8;
    QTest::addRow("halved, odd sizes, short last band") << 123 << 171 << 2 << 8;
    // 82 / 2 and 83 / 2 both give 41, the smallest halved size that still yields points.
    QTest::addRow("halved to the 41 x 41 minimum") << 82 << 83 << 1 << 8;
    QTest::addRow("full scale") << 161 << 190 << 3 << 8;
    // cornerParam -7 gives a limit of 31, so far more than 217 candidates exist and the
    // pre-selection runs.
    QTest::addRow("small budget, pre-selection") << 260 << 300 << 1 << -7;
    // Divisor 8 makes the limit negative, so every surviving candidate is returned, at full scale.
    QTest::addRow("no limit") << 150 << 140 << 8 << 8;
}

void tst_StitchingReference::corners()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, divisor);
    QFETCH(int, cornerParam);
    // The seed depends on the size, so each row sees a different scene. The expected list is
    // computed once and shared by both thread runs.
    const cv::Mat gray = scene(rows, cols, CV_8UC1, unsigned(rows * cols));
    const std::vector<cv::Point> expected = Plain::corners(gray, divisor, cornerParam);
    ZVStitchingAlgorithm algo;
    algo.SetParameter(divisor, cornerParam, 0, 0);
    withThreadCounts([&] {
        // A detection on another size first leaves the object's buffers at that size.
        std::vector<cv::Point> other;
        // The call on a different size must not affect the next result.
        algo.FindHarrisCornerCoordianteFun(scene(rows + 37, cols + 11, CV_8UC1, 5), other);
        std::vector<cv::Point> list;
        algo.FindHarrisCornerCoordianteFun(gray, list);
        QCOMPARE(list, expected);
    });
}

void tst_StitchingReference::feather_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("type");
    QTest::addColumn<cv::Rect>("covered");
    QTest::addColumn<cv::Rect>("secondCovered");
    QTest::addColumn<int>("holes");
    const cv::Rect none;
    for (int type : {CV_8UC1, CV_8UC3}) {
        const char* name = type == CV_8UC1 ? "one channel" : "three channels";
        QTest::addRow("%s, left strip", name) << 90 << 120 << type << cv::Rect(0, 0, 40, 90) << none << 0;
        QTest::addRow("%s, L shape", name) << 101 << 97 << type << cv::Rect(0, 0, 97, 30) << cv::Rect(67, 0, 30, 101)
                                           << 0;
        QTest::addRow("%s, inner block", name) << 64 << 80 << type << cv::Rect(20, 10, 30, 25) << none << 0;
        QTest::addRow("%s, holes in both", name) << 70 << 75 << type << cv::Rect(0, 0, 75, 70) << none << 40;
        QTest::addRow("%s, all covered", name) << 40 << 45 << type << cv::Rect(0, 0, 45, 40) << none << 0;
        QTest::addRow("%s, none covered", name) << 40 << 45 << type << none << none << 0;
        QTest::addRow("%s, one pixel at a corner", name) << 30 << 31 << type << cv::Rect(30, 29, 1, 1) << none << 0;
        QTest::addRow("%s, one column at the edge", name) << 30 << 31 << type << cv::Rect(0, 3, 1, 20) << none << 0;
        QTest::addRow("%s, 3 x 3", name) << 3 << 3 << type << cv::Rect(0, 0, 2, 3) << none << 0;
        QTest::addRow("%s, two rows", name) << 2 << 9 << type << cv::Rect(0, 0, 4, 2) << none << 0;
        QTest::addRow("%s, two columns", name) << 9 << 2 << type << cv::Rect(0, 0, 1, 9) << none << 0;
    }
}

// Old content covered in one or two rectangles (optionally with uncovered holes, and the new image
// with uncovered pixels inside); weights and fused bytes must equal the whole-tile computation.
void tst_StitchingReference::feather()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, type);
    QFETCH(cv::Rect, covered);
    QFETCH(cv::Rect, secondCovered);
    QFETCH(int, holes);
    const cv::Mat texture = scene(rows, cols, type, 11);
    // Old content is zero, meaning uncovered, except inside the covered rectangles.
    cv::Mat old = cv::Mat::zeros(rows, cols, type);
    if (!covered.empty())
        texture(covered).copyTo(old(covered));
    if (!secondCovered.empty())
        texture(secondCovered).copyTo(old(secondCovered));
    cv::Mat fresh = scene(rows, cols, type, 12);
    // Each hole clears one pixel in the old content and, at an independent position, one in the
    // new image. Both then count as uncovered in the coverage maps.
    cv::RNG rng(unsigned(rows * 131 + cols));
    for (int i = 0; i < holes; ++i) {
        const cv::Point p(rng.uniform(0, cols), rng.uniform(0, rows));
        old(cv::Rect(p, cv::Size(1, 1))).setTo(cv::Scalar::all(0));
        const cv::Point q(rng.uniform(0, cols), rng.uniform(0, rows));
        fresh(cv::Rect(q, cv::Size(1, 1))).setTo(cv::Scalar::all(0));
    }
    const cv::Mat expectedWeight = Plain::weights(old, fresh);
    const cv::Mat expectedFused = Plain::fused(old, fresh);
    ZVStitchingAlgorithm algo;
    withThreadCounts([&] {
        // A fusion of another size first leaves the object's buffers and its frame map at that size.
        cv::Mat otherOld = scene(rows + 5, cols + 3, type, 3);
        // The upper half of this old content is uncovered, so the earlier fusion has a real mix of
        // weights.
        otherOld.rowRange(0, (rows + 5) / 2).setTo(cv::Scalar::all(0));
        cv::Mat otherNew = scene(rows + 5, cols + 3, type, 4);
        cv::Mat otherOut;
        algo.TwoImageFusion(otherOld, otherNew, otherOut);

        cv::Mat weight;
        algo.WeightofTwoAreaFun(old, fresh, weight);
        ZV_COMPARE_MAT(weight, expectedWeight, 0);
        cv::Mat image = fresh.clone();
        cv::Mat out;
        algo.TwoImageFusion(old, image, out);
        // The test requires the fused result to be written into the buffer of the image passed in.
        QCOMPARE(out.data, image.data);
        ZV_COMPARE_MAT(out, expectedFused, 0);
        // Once more with the same size: the frame map is reused.
        image = fresh.clone();
        algo.TwoImageFusion(old, image, out);
        ZV_COMPARE_MAT(out, expectedFused, 0);
    });
}

// The weights accept old content and new image with different channel counts; neither changes.
void tst_StitchingReference::featherMixedChannels()
{
    cv::Mat old = scene(130, 66, CV_8UC1, 41);
    // Columns 30 onward are uncovered in the gray old content, while the new image has three
    // channels.
    old.colRange(30, 66).setTo(0);
    const cv::Mat fresh = scene(130, 66, CV_8UC3, 42);
    const cv::Mat oldBefore = old.clone();
    const cv::Mat freshBefore = fresh.clone();
    ZVStitchingAlgorithm algo;
    cv::Mat weight;
    algo.WeightofTwoAreaFun(old, fresh, weight);
    ZV_COMPARE_MAT(weight, Plain::weights(oldBefore, freshBefore), 0);
    ZV_COMPARE_MAT(old, oldBefore, 0);
    ZV_COMPARE_MAT(fresh, freshBefore, 0);
}

// A tile large enough for the new image's distances to its frame to reach the covered value 255.
void tst_StitchingReference::featherFarFromFrame()
{
    cv::Mat old = cv::Mat::zeros(2560, 2600, CV_8UC1);
    old.colRange(0, 700).setTo(90);
    // The new image is covered everywhere except its dropped frame. Its chamfer distance grows 0.2
    // per row or column, so it reaches 255 after 1275 steps, and the 2560 x 2600 tile reaches
    // beyond that from its frame.
    const cv::Mat fresh(2560, 2600, CV_8UC1, cv::Scalar(200));
    ZVStitchingAlgorithm algo;
    cv::Mat weight;
    algo.WeightofTwoAreaFun(old, fresh, weight);
    ZV_COMPARE_MAT(weight, Plain::weights(old, fresh), 0);
}

void tst_StitchingReference::registration_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("type");
    QTest::addRow("three channels, right and up") << 70 << -24 << int(CV_8UC3);
    QTest::addRow("one channel, left and down") << -52 << 36 << int(CV_8UC1);
}

// Corners, descriptors, matching and consensus of the plain steps against ImageOrvaneFun.
void tst_StitchingReference::registration()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, type);
    const cv::Mat world = scene(420, 460, type, 21);
    const cv::Mat first = world(cv::Rect(100, 100, 240, 200)).clone();
    // A world point at x sits at x - 100 in the first crop and x - 100 - dx in the second. The
    // consensus translation, first minus second, should therefore come out near (dx, dy).
    const cv::Mat second = world(cv::Rect(100 + dx, 100 + dy, 240, 200)).clone();
    cv::Mat grayFirst = first;
    cv::Mat graySecond = second;
    if (type != CV_8UC1) {
        cv::cvtColor(first, grayFirst, cv::COLOR_RGB2GRAY);
        cv::cvtColor(second, graySecond, cv::COLOR_RGB2GRAY);
    }
    const std::vector<cv::Point> cornersFirst = Plain::corners(grayFirst, 1, 8);
    const std::vector<cv::Point> cornersSecond = Plain::corners(graySecond, 1, 8);
    const std::vector<cv::Point> pairs = Plain::matches(Plain::descriptors(grayFirst, cornersFirst),
                                                        Plain::descriptors(graySecond, cornersSecond));
    std::vector<cv::Point> pointsFirst;
    std::vector<cv::Point> pointsSecond;
    for (const cv::Point& p : pairs) {
        // Each pair stores the first set's index in y and the second set's index in x.
        pointsFirst.push_back(cornersFirst[p.y]);
        pointsSecond.push_back(cornersSecond[p.x]);
    }
    // Built from the plain steps only, so the library result must match it exactly, count
    // included.
    const cv::Point3i expected = Plain::consensus(pointsFirst, pointsSecond);
    // The consensus tolerates 3 pixels, so the first well-supported pair may sit that far off.
    QVERIFY(std::abs(expected.x - dx) <= 3 && std::abs(expected.y - dy) <= 3 && expected.z >= 11);
    ZVStitchingAlgorithm algo;
    algo.SetParameter(1, 8, 0, 0);
    withThreadCounts([&] {
        cv::Mat descriptors;
        algo.NoRotaFeatureDescriber(grayFirst, cornersFirst, descriptors);
        ZV_COMPARE_MAT(descriptors, Plain::descriptors(grayFirst, cornersFirst), 0);
        int offsetX = 0;
        int offsetY = 0;
        int count = 0;
        // The full registration runs on the colour tiles; the descriptors are checked separately
        // on the gray one.
        algo.ImageOrvaneFun(first, second, offsetX, offsetY, count);
        QCOMPARE(cv::Point3i(offsetX, offsetY, count), expected);
    });
}

void tst_StitchingReference::overlapCheck_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addRow("side by side") << 60 << 4;
    QTest::addRow("above") << -3 << -50;
    QTest::addRow("whole tile") << 0 << 0;
}

// The step's check reads the overlaps in place and measures both differences at once; its flag
// must follow the separate measurements exactly, also at the limits.
void tst_StitchingReference::overlapCheck()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    const cv::Mat world = scene(300, 320, CV_8UC3, 31);
    const cv::Mat previous = world(cv::Rect(40, 60, 200, 160)).clone();
    cv::Mat image = world(cv::Rect(40 + dx, 60 + dy, 200, 160)).clone();
    // Brightening rows 100..129 by 9 (saturating) makes the two overlaps differ in brightness.
    image.rowRange(100, 130) += cv::Scalar::all(9);
    cv::Mat panorama = cv::Mat::zeros(320, 400, CV_8UC3);
    const cv::Point position(100, 80);
    previous.copyTo(panorama(cv::Rect(position, previous.size())));
    ZVStitchingAlgorithm algo;
    cv::Mat panoramaOverlap;
    cv::Mat imageOverlap;
    algo.TakeOutOverLapImageFromOrvaneImage(position, dx, dy, panorama, image, panoramaOverlap, imageOverlap);
    float bright = 0.0f;
    float sharp = 0.0f;
    algo.CalacOverLapImageBright(panoramaOverlap, imageOverlap, bright);
    algo.CalacOverLapImageDefinition(panoramaOverlap, imageOverlap, sharp);
    QVERIFY(bright > 0.0f);
    struct Limits
    {
        float bright;
        float sharp;
        int flag;
    };
    const float above = std::numeric_limits<float>::infinity();
    // Infinite limits pass. A limit equal to either measurement fails. Limits one float step above
    // both measurements pass. So the flag is 1 only when each measurement is strictly below its
    // limit.
    for (const Limits& l : {Limits{above, above, 1}, Limits{bright, above, 0}, Limits{above, sharp, 0},
                            Limits{std::nextafter(bright, above), std::nextafter(sharp, above), 1}}) {
        withThreadCounts([&] {
            algo.m_fBrightThreshold = l.bright;
            algo.m_fSharpThreshold = l.sharp;
            int flag = -1;
            // 160 and 200 are the tile's rows and columns.
            algo.CalacOverLapImageFlages(dx, dy, 160, 200, panoramaOverlap, imageOverlap, flag);
            QCOMPARE(flag, l.flag);
            // The step itself, with the limits that the non-strict setting gives.
            stitchflags flags{0, dx, dy, position.x, position.y, -1};
            cv::Point topLeft, bottomRight;
            // `pano` is a second header over the same pixels as `panorama`.
            cv::Mat pano = panorama;
            algo.m_nStrict = 0;
            algo.StitchingImage_offset(1, previous, previous, image, topLeft, bottomRight, pano, flags);
            // With `m_nStrict` at 0 the expected flag uses 128 as both limits.
            QCOMPARE(flags.nOverlapOk, bright < 128.0f && sharp < 128.0f ? 1 : 0);
        });
    }
}

ZV_TEST_MAIN(tst_StitchingReference)
#include "tst_stitchingreference.moc"
