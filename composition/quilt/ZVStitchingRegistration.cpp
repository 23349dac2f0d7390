/*
 * Estimates the translation between two same-size 8-bit images and blends new image content into
 * old. Corners come from a Harris-style response on a half- or full-size gray image and are
 * thinned by a suppression radius. Each corner gets a descriptor of 5 by 5 cells of 8-bin gradient
 * histograms. Descriptors are matched by nearest neighbour with a distance-ratio test, and one
 * translation is picked by counting the pairs that agree with it within 4 pixels. ImageOrvaneFun
 * runs that chain in order. WeightofTwoAreaFun builds per-pixel weights from chamfer passes over
 * two coverage maps, and TwoImageFusion blends every channel with them.
 */
#include "ZVStitchingAlgorithm.h"
#include "stitchregistration_p.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace
{
// A descriptor holds 5 by 5 cells of 4 by 4 pixels, each cell an 8-bin histogram: 5 * 5 * 8 = 200
// values per corner.
constexpr int kCellCount = 5;
constexpr int kCellSize = 4;
constexpr int kBins = 8;
constexpr int kDescriptorLength = kCellCount * kCellCount * kBins;
// Pixels within 20 of any side of the detection image get response 0 and never become corners, so
// a side needs at least 41 pixels to hold one response pixel.
constexpr int kResponseMargin = 20;

// Returns true for the channel counts that the gray conversion accepts (one, three or four).
bool grayConvertible(const cv::Mat& m)
{
    return m.channels() == 1 || m.channels() == 3 || m.channels() == 4;
}

// Returns the indices 0..n-1 ordered by descending value; equal values keep their list order.
std::vector<int> descendingOrder(const std::vector<float>& values)
{
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&values](int a, int b) { return values[a] > values[b]; });
    return order;
}

// The angle in whole degrees goes through the single-precision arctangent and its halving
// before the double-precision scaling, so that a diagonal lands exactly on 45, the edge of bin 1.
int gradientAngle(int gx, int gy)
{
    // A zero gradient gets angle 0 and so bin 0; with its magnitude 0 it adds nothing to a
    // histogram.
    if (gx == 0)
        return gy > 0 ? 90 : (gy < 0 ? 270 : 0);
    const float quotient = std::fabs(float(gy) / float(gx));
    const float half = std::atan(quotient) * 0.5f;
    // The halving followed by the scaling by 360 / pi gives the arctangent in degrees, floored: gx
    // = 4, gy = 1 gives atan(0.25) = 14.04 degrees, so a = 14.
    const int a = int(std::floor(double(half) / CV_PI * 360.0));
    if (gx > 0 && gy > 0)
        return a;
    if (gx < 0 && gy > 0)
        return 180 - a;
    // With gx < 0 and gy <= 0 the angle is 180 + a; gy = 0 gives exactly 180.
    if (gx < 0)
        return 180 + a;
    // With gx > 0 and gy <= 0 the angle is 360 - a, and gy = 0 would give 360, folded back to 0 so
    // that every angle stays in [0, 359].
    const int angle = 360 - a;
    return angle == 360 ? 0 : angle;
}

int gradientBin(int gx, int gy)
{
    // Angles 0..359 map to bins 0..7: 14 goes to 0, 180 to 4, 359 to 7.
    return int(std::floor(float(gradientAngle(gx, gy)) / 45.0f));
}

// Each sum runs over k in index order in single precision; the lanes only hold different
// candidates, so the result equals the plain loop element for element.
void squaredDistances(const float* query, const std::vector<float>& packed, int count, int length, float* out)
{
    // The blocked part needs @p packed laid out by packCandidates with the same eight lanes; @p
    // out must hold @p count floats.
    constexpr int lanes = 8;
    const int blocks = count / lanes;
    for (int b = 0; b < blocks; ++b) {
        const float* block = packed.data() + size_t(b) * length * lanes;
        // Two four-lane accumulators cover lanes 0..3 and 4..7 of one block of eight candidates.
        cv::v_float32x4 acc0 = cv::v_setzero_f32();
        cv::v_float32x4 acc1 = cv::v_setzero_f32();
        for (int k = 0; k < length; ++k) {
            const cv::v_float32x4 q = cv::v_setall_f32(query[k]);
            const cv::v_float32x4 d0 = q - cv::v_load(block + k * lanes);
            const cv::v_float32x4 d1 = q - cv::v_load(block + k * lanes + 4);
            acc0 = acc0 + d0 * d0;
            acc1 = acc1 + d1 * d1;
        }
        cv::v_store(out + b * lanes, acc0);
        cv::v_store(out + b * lanes + 4, acc1);
    }
    // The last count % 8 candidates are stored row by row, so they are summed one at a time.
    const float* tail = packed.data() + size_t(blocks) * length * lanes;
    for (int j = blocks * lanes; j < count; ++j) {
        const float* row = tail + size_t(j - blocks * lanes) * length;
        float sum = 0.0f;
        for (int k = 0; k < length; ++k) {
            const float d = query[k] - row[k];
            sum += d * d;
        }
        out[j] = sum;
    }
}

// Packs the rows of @p m (CV_32F) in blocks of eight, element k of the eight rows side by side;
// the rows after the last full block follow one after the other.
std::vector<float> packCandidates(const cv::Mat& m)
{
    constexpr int lanes = 8;
    const int rows = m.rows;
    const int cols = m.cols;
    // Example: 10 rows of 200 give one block of 8 rows, with element k of row l at k * 8 + l; rows
    // 8 and 9 follow from offset 1600, 200 floats each.
    std::vector<float> packed(size_t(rows) * cols);
    const int blocks = rows / lanes;
    for (int b = 0; b < blocks; ++b) {
        float* block = packed.data() + size_t(b) * cols * lanes;
        for (int l = 0; l < lanes; ++l) {
            const float* row = m.ptr<float>(b * lanes + l);
            for (int k = 0; k < cols; ++k)
                block[k * lanes + l] = row[k];
        }
    }
    float* tail = packed.data() + size_t(blocks) * cols * lanes;
    for (int j = blocks * lanes; j < rows; ++j)
        std::copy_n(m.ptr<float>(j), cols, tail + size_t(j - blocks * lanes) * cols);
    return packed;
}

// Runs the forward and the backward chamfer pass over @p d (CV_32F), a straight step costing 0.2
// and a diagonal step 0.3.
void chamferPasses(cv::Mat& d)
{
    const int rows = d.rows;
    const int cols = d.cols;
    if (rows < 2)
        return;
    const float straight = 0.2f;
    const float diagonal = 0.3f;
    if (cols < 2) {
        // A single column has no diagonal neighbours: only the vertical steps apply.
        for (int r = 1; r < rows; ++r)
            d.at<float>(r, 0) = std::min(d.at<float>(r, 0), d.at<float>(r - 1, 0) + straight);
        for (int r = rows - 2; r >= 0; --r)
            d.at<float>(r, 0) = std::min(d.at<float>(r, 0), d.at<float>(r + 1, 0) + straight);
        return;
    }
    // The forward pass runs top to bottom and left to right, and each cell takes the least of
    // itself and its already-visited neighbours plus the step cost. It starts at row 1 because row
    // 0 has no upper neighbours.
    for (int r = 1; r < rows; ++r) {
        float* cur = d.ptr<float>(r);
        const float* up = d.ptr<float>(r - 1);
        cur[0] = std::min({cur[0], up[0] + straight, up[1] + diagonal});
        const int last = cols - 1;
        // The last column is set before the inner loop, so it reads cur[last - 1] as it stood
        // before this row was updated.
        cur[last] = std::min({cur[last], cur[last - 1] + straight, up[last - 1] + diagonal, up[last] + straight});
        for (int c = 1; c < last; ++c)
            cur[c] = std::min({cur[c], cur[c - 1] + straight, up[c - 1] + diagonal, up[c] + straight,
                               up[c + 1] + diagonal});
    }
    // The backward pass mirrors the forward one from the second-to-last row upward and right to
    // left. Example: a covered 255 pixel three straight steps from an uncovered 0 ends at 0.6,
    // while values more than 1275 straight steps from any zero stay at 255.
    for (int r = rows - 2; r >= 0; --r) {
        float* cur = d.ptr<float>(r);
        const float* down = d.ptr<float>(r + 1);
        const int last = cols - 1;
        cur[last] = std::min({cur[last], down[last - 1] + diagonal, down[last] + straight});
        for (int c = last - 1; c >= 1; --c)
            cur[c] = std::min({cur[c], cur[c + 1] + straight, down[c - 1] + diagonal, down[c] + straight,
                               down[c + 1] + diagonal});
        // The first column is set last and reads only the row below.
        cur[0] = std::min({cur[0], down[1] + diagonal, down[0] + straight});
    }
}

// Returns the coverage map of @p image: 255.0 where its gray value is above 0, else 0.0;
// with @p dropFrame its one-pixel frame counts as uncovered.
cv::Mat coverageMap(const cv::Mat& image, bool dropFrame)
{
    cv::Mat gray;
    if (image.channels() > 1)
        cv::cvtColor(image, gray, cv::COLOR_RGB2GRAY);
    else
        gray = image.clone();
    if (dropFrame) {
        gray.row(0).setTo(0);
        gray.row(gray.rows - 1).setTo(0);
        gray.col(0).setTo(0);
        gray.col(gray.cols - 1).setTo(0);
    }
    cv::Mat map;
    gray.convertTo(map, CV_32F, 1.0, 0.0);
    for (int r = 0; r < map.rows; ++r) {
        float* p = map.ptr<float>(r);
        for (int c = 0; c < map.cols; ++c)
            p[c] = p[c] > 0.0f ? 255.0f : 0.0f;
    }
    return map;
}
}

cv::Mat ZVStitchReg::guardedDivide(const cv::Mat& a, const cv::Mat& b, float scale)
{
    // Only single-channel float maps of equal size are accepted; anything else fails the
    // assertion.
    CV_Assert(a.type() == CV_32FC1 && b.type() == CV_32FC1 && a.size() == b.size());
    cv::Mat out(a.size(), CV_32FC1);
    for (int r = 0; r < a.rows; ++r) {
        const float* pa = a.ptr<float>(r);
        const float* pb = b.ptr<float>(r);
        float* po = out.ptr<float>(r);
        for (int c = 0; c < a.cols; ++c)
            po[c] = pb[c] != 0.0f ? pa[c] * scale / pb[c] : 0.0f;
    }
    return out;
}

int ZVStitchingAlgorithm::FindHarrisCornerCoordianteFun(cv::Mat gray, std::vector<cv::Point>& corners)
{
    // A scale divisor of 2 or less makes detection run on a half-size image, and the corners are
    // multiplied by 2 at the end. m_nDetectScale is set before any early return, so it holds the
    // scale even when no corner is found.
    const int s = m_nScaleDivisor <= 2 ? 2 : 1;
    m_nDetectScale = s;
    // Every path returns 1, and @p corners is only ever appended to, never cleared.
    if (gray.empty() || gray.type() != CV_8UC1)
        return 1;

    const int minSide = 2 * kResponseMargin + 1;
    cv::Mat img;
    if (s == 2) {
        // Too small to reach a response pixel once halved: nothing to find, and cv::resize
        // would refuse an empty target size.
        if (gray.cols / 2 < minSide || gray.rows / 2 < minSide)
            return 1;
        cv::resize(gray, img, cv::Size(gray.cols / 2, gray.rows / 2), 0, 0, cv::INTER_LINEAR);
    } else {
        img = gray;
    }
    const int W = img.cols;
    const int H = img.rows;
    if (W < minSide || H < minSide)
        return 1;

    // Every value is written below, the one-pixel frame as 0, which spares a full clearing pass
    // over three large buffers.
    cv::Mat ixx(H, W, CV_32F);
    cv::Mat iyy(H, W, CV_32F);
    cv::Mat ixy(H, W, CV_32F);
    // The loop below writes only rows and columns 1..W-2 and 1..H-2, so the frame is zeroed here.
    for (cv::Mat* m : {&ixx, &iyy, &ixy}) {
        m->row(0).setTo(0);
        m->row(H - 1).setTo(0);
        m->col(0).setTo(0);
        m->col(W - 1).setTo(0);
    }
    for (int y = 1; y <= H - 2; ++y) {
        const uchar* pu = img.ptr<uchar>(y - 1);
        const uchar* pc = img.ptr<uchar>(y);
        const uchar* pd = img.ptr<uchar>(y + 1);
        float* xx = ixx.ptr<float>(y);
        float* yy = iyy.ptr<float>(y);
        float* xy = ixy.ptr<float>(y);
        for (int x = 1; x <= W - 2; ++x) {
            const int gx = pu[x + 1] + 2 * pc[x + 1] + pd[x + 1] - pu[x - 1] - 2 * pc[x - 1] - pd[x - 1];
            const int gy = pd[x - 1] + 2 * pd[x] + pd[x + 1] - pu[x - 1] - 2 * pu[x] - pu[x + 1];
            // The 3x3 Sobel sums reach at most 4 * 255 = 1020; after the integer division by 4
            // they are at most 255, so each product is at most 65025 and exact in a float.
            const int a = std::abs(gx) / 4;
            const int b = std::abs(gy) / 4;
            xx[x] = float(a * a);
            yy[x] = float(b * b);
            xy[x] = float(a * b);
        }
    }

    const cv::Mat kernel = cv::getGaussianKernel(9, 8.0, CV_64F);
    const cv::Mat kernelT = kernel.t();
    // Each product map is smoothed by the 9-tap Gaussian (sigma 8) along columns, then along rows.
    for (cv::Mat* m : {&ixx, &iyy, &ixy}) {
        cv::filter2D(*m, *m, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        cv::filter2D(*m, *m, CV_32F, kernelT, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    }

    // Only the margins are cleared here; the loop below writes every interior pixel.
    cv::Mat response(H, W, CV_32F);
    response.rowRange(0, kResponseMargin).setTo(0);
    response.rowRange(H - kResponseMargin, H).setTo(0);
    response.colRange(0, kResponseMargin).setTo(0);
    response.colRange(W - kResponseMargin, W).setTo(0);
    double sum = 0.0;
    for (int y = kResponseMargin; y <= H - kResponseMargin - 1; ++y) {
        const float* pa = ixx.ptr<float>(y);
        const float* pb = iyy.ptr<float>(y);
        const float* pc = ixy.ptr<float>(y);
        float* pr = response.ptr<float>(y);
        for (int x = kResponseMargin; x <= W - kResponseMargin - 1; ++x) {
            const float det = pa[x] * pb[x] - pc[x] * pc[x];
            const float tr = pa[x] + pb[x];
            // The response is det - 0.007 * trace^2, clamped at 0. Example: ixx = iyy = 100 and
            // ixy = 0 give 10000 - 0.007 * 40000 = 9720.
            const float v = float((tr * -0.007) * tr + det);
            pr[x] = v > 0.0f ? v : 0.0f;
            sum += pr[x];
        }
    }

    // The mean divides by the full W * H, including the zero margins, so the threshold sits below
    // the mean of the interior alone.
    const double mean = sum / (double(W) * double(H));
    std::vector<float> responses;
    std::vector<cv::Point> points;
    for (int y = kResponseMargin; y <= H - kResponseMargin - 1; ++y) {
        // The margin of 20 keeps the neighbour rows and columns y - 1, y + 1, x - 1 and x + 1
        // inside the image.
        const float* pu = response.ptr<float>(y - 1);
        const float* pc = response.ptr<float>(y);
        const float* pd = response.ptr<float>(y + 1);
        for (int x = kResponseMargin; x <= W - kResponseMargin - 1; ++x) {
            const float v = pc[x];
            const float top = std::max({pu[x - 1], pu[x], pu[x + 1], pc[x - 1], pc[x + 1], pd[x - 1], pd[x], pd[x + 1]});
            // A plateau of equal values gives a candidate at each of its pixels. Since the mean is
            // never negative, a zero response never qualifies.
            if (v >= top && v > mean) {
                responses.push_back(v);
                points.emplace_back(x, y);
            }
        }
    }

    const int budget = ZVStitchReg::cornerBudget(m_nCornerParam, m_nScaleDivisor);
    const int64_t q = int64_t(responses.size());
    // Example: a budget of 100 keeps the 700 strongest candidates, with equal responses kept in
    // raster order. A negative budget keeps all of them.
    if (budget >= 0 && q > 7 * int64_t(budget)) {
        const std::vector<int> order = descendingOrder(responses);
        const size_t keep = size_t(7 * int64_t(budget));
        std::vector<float> keptResponses(keep);
        std::vector<cv::Point> keptPoints(keep);
        for (size_t i = 0; i < keep; ++i) {
            keptResponses[i] = responses[order[i]];
            keptPoints[i] = points[order[i]];
        }
        responses.swap(keptResponses);
        points.swap(keptPoints);
    }
    if (responses.empty())
        return 1;

    const size_t count = responses.size();
    const double rmax = *std::max_element(responses.begin(), responses.end());
    std::vector<float> radii(count, 65535.0f);
    for (size_t i = 0; i < count; ++i) {
        const double ri = responses[i];
        // Candidates above half the strongest response keep radius 65535, so they rank ahead of
        // every other candidate below.
        if (ri > 0.5 * rmax)
            continue;
        float& radius = radii[i];
        for (size_t j = 0; j < count; ++j) {
            // Radii are squared pixel distances. Example: a candidate at (30, 30) with response 10
            // and one at (33, 34) with response 25 qualify, because 12.5 > 10, and give 9 + 16 =
            // 25.
            if (0.5 * double(responses[j]) > ri) {
                const int ddx = points[i].x - points[j].x;
                const int ddy = points[i].y - points[j].y;
                const float d = float(ddx * ddx + ddy * ddy);
                if (d < radius)
                    radius = d;
            }
        }
    }

    // The corners with the largest radii are kept; equal radii keep the order of the candidate
    // list.
    const size_t keep = budget >= 0 ? std::min(count, size_t(budget)) : count;
    const std::vector<int> order = descendingOrder(radii);
    corners.reserve(corners.size() + keep);
    for (size_t i = 0; i < keep; ++i)
        corners.emplace_back(points[order[i]].x * s, points[order[i]].y * s);
    return 1;
}

void ZVStitchingAlgorithm::NoRotaFeatureDescriber(cv::Mat gray, std::vector<cv::Point> corners, cv::Mat& descriptors)
{
    // There is always one zero row per corner, even on the early return below.
    descriptors = cv::Mat::zeros(int(corners.size()), kDescriptorLength, CV_16U);
    if (corners.empty() || gray.empty() || gray.channels() != 1)
        return;
    cv::Mat src;
    gray.convertTo(src, CV_16U, 1.0, 0.0);
    const int rows = src.rows;
    const int cols = src.cols;
    // The window spans c - 10 to c + 9 on both axes. Cell (i, j) is offset by i columns and j rows
    // of cells and is stored at 8 * (5i + j).
    const int half = kCellCount * kCellSize / 2;
    for (size_t n = 0; n < corners.size(); ++n) {
        const cv::Point c = corners[n];
        ushort* out = descriptors.ptr<ushort>(int(n));
        for (int i = 0; i < kCellCount; ++i) {
            for (int j = 0; j < kCellCount; ++j) {
                ushort hist[kBins] = {};
                const int x0 = c.x - half + kCellSize * i;
                const int y0 = c.y - half + kCellSize * j;
                for (int y = y0; y < y0 + kCellSize; ++y) {
                    for (int x = x0; x < x0 + kCellSize; ++x) {
                        int gx = 0;
                        int gy = 0;
                        // Pixels within 2 of an image side, and pixels outside the image, add
                        // magnitude 0 to bin 0. This also keeps the reads at plus or minus 2
                        // inside the image.
                        if (x >= 2 && y >= 2 && x <= cols - 3 && y <= rows - 3) {
                            gx = int(src.at<ushort>(y, x + 2)) - int(src.at<ushort>(y, x - 2));
                            gy = int(src.at<ushort>(y + 2, x)) - int(src.at<ushort>(y - 2, x));
                        }
                        // For 8-bit input a magnitude is at most 360, so a cell's 16 pixels sum to
                        // at most 5760, within a ushort.
                        const int m = int(std::sqrt(float(gx * gx + gy * gy)));
                        hist[gradientBin(gx, gy)] += ushort(m);
                    }
                }
                std::copy_n(hist, kBins, out + kBins * (kCellCount * i + j));
            }
        }
    }
}

void ZVStitchingAlgorithm::CalacDistanceIndexFun(cv::Mat first, cv::Mat second, std::vector<cv::Point>& pairs)
{
    if (first.empty() || second.empty() || first.cols != second.cols || first.channels() != 1
        || second.channels() != 1)
        return;
    cv::Mat a;
    cv::Mat b;
    first.convertTo(a, CV_32F, 1.0, 0.0);
    second.convertTo(b, CV_32F, 1.0, 0.0);
    // The rows of @p first are the candidates; since @p first is not empty, F is at least 1 and
    // dist[0] exists.
    const int F = a.rows;
    const int L = b.cols;
    const std::vector<float> packed = packCandidates(a);
    std::vector<float> dist(F);
    for (int i = 0; i < b.rows; ++i) {
        squaredDistances(b.ptr<float>(i), packed, F, L, dist.data());
        int j1 = 0;
        float d1 = dist[0];
        float largest = dist[0];
        for (int j = 1; j < F; ++j) {
            if (dist[j] < d1) {
                d1 = dist[j];
                j1 = j;
            }
            largest = std::max(largest, dist[j]);
        }
        // Writing the largest distance over the nearest one makes the minimum below the
        // second-nearest distance. With one candidate, d2 equals d1 and the ratio of 1 fails.
        dist[j1] = largest;
        const float d2 = *std::min_element(dist.begin(), dist.end());
        // 0 / 0 is not a number and fails the comparison, as identical nearest distances should.
        if (d2 != 0.0f && double(d1) / double(d2) < 0.98)
            pairs.emplace_back(i, j1);
    }
}

void ZVStitchingAlgorithm::RoughMatchPoint(std::vector<cv::Point> cornersFirst, std::vector<cv::Point> cornersSecond,
                                           std::vector<cv::Point> pairs, std::vector<cv::Point>& pointsFirst,
                                           std::vector<cv::Point>& pointsSecond)
{
    for (const cv::Point& p : pairs) {
        // Pairs with indices out of range are skipped, so the two outputs stay aligned index by
        // index in pair order.
        if (p.y < 0 || p.x < 0 || size_t(p.y) >= cornersFirst.size() || size_t(p.x) >= cornersSecond.size())
            continue;
        pointsFirst.push_back(cornersFirst[p.y]);
        pointsSecond.push_back(cornersSecond[p.x]);
    }
}

void ZVStitchingAlgorithm::RansacMatchPointArrayFun(std::vector<cv::Point> pointsFirst, std::vector<cv::Point> pointsSecond,
                                                    std::vector<cv::Point>& inliersFirst,
                                                    std::vector<cv::Point>& inliersSecond, float& dx, float& dy)
{
    // Points beyond the shorter list are ignored.
    const size_t n = std::min(pointsFirst.size(), pointsSecond.size());
    if (n == 0)
        return;
    size_t best = 0;
    size_t winner = 0;
    std::vector<size_t> support;
    std::vector<size_t> bestSupport;
    support.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const float tx = float(pointsFirst[i].x - pointsSecond[i].x);
        const float ty = float(pointsFirst[i].y - pointsSecond[i].y);
        support.clear();
        // Pair i proposes the translation first - second, and pair j supports it when second + t
        // lands strictly within 4 pixels of first. Example: t = (12, -3), first (50, 40), second
        // (37, 44) gives an error of (-1, 1), about 1.41, so it is a supporter.
        for (size_t j = 0; j < n; ++j) {
            const float ex = (float(pointsSecond[j].x) + tx) - float(pointsFirst[j].x);
            const float ey = (float(pointsSecond[j].y) + ty) - float(pointsFirst[j].y);
            if (std::sqrt(double(ex) * ex + double(ey) * ey) < 4.0)
                support.push_back(j);
        }
        // Pair i always supports its own translation, so best reaches at least 1. The strict
        // comparison keeps the earliest pair on a tie.
        if (support.size() > best) {
            best = support.size();
            bestSupport = support;
            winner = i;
        }
    }
    for (size_t j : bestSupport) {
        inliersFirst.push_back(pointsFirst[j]);
        inliersSecond.push_back(pointsSecond[j]);
    }
    // The offset is the winner's own translation, not an average over its supporters.
    dx = float(pointsFirst[winner].x - pointsSecond[winner].x);
    dy = float(pointsFirst[winner].y - pointsSecond[winner].y);
}

int ZVStitchingAlgorithm::ImageOrvaneFun(cv::Mat first, cv::Mat second, int& offsetX, int& offsetY, int& count)
{
    // 0 is returned on every path, success included; results arrive only through the output
    // parameters, which the early returns leave unwritten.
    if (first.empty() || second.empty() || first.type() != second.type() || first.size() != second.size()
        || first.depth() != CV_8U || !grayConvertible(first))
        return 0;
    cv::Mat grayFirst;
    cv::Mat graySecond;
    if (first.channels() == 1) {
        grayFirst = first;
        graySecond = second;
    } else {
        cv::cvtColor(first, grayFirst, cv::COLOR_RGB2GRAY);
        cv::cvtColor(second, graySecond, cv::COLOR_RGB2GRAY);
    }

    std::vector<cv::Point> cornersFirst;
    std::vector<cv::Point> cornersSecond;
    // Each call sets m_nDetectScale again and returns corners in the input's full-size
    // coordinates.
    FindHarrisCornerCoordianteFun(grayFirst, cornersFirst);
    FindHarrisCornerCoordianteFun(graySecond, cornersSecond);
    if (cornersFirst.empty() || cornersSecond.empty())
        return 0;

    cv::Mat descFirst;
    cv::Mat descSecond;
    NoRotaFeatureDescriber(grayFirst, cornersFirst, descFirst);
    NoRotaFeatureDescriber(graySecond, cornersSecond, descSecond);

    std::vector<cv::Point> pairs;
    CalacDistanceIndexFun(descFirst, descSecond, pairs);

    std::vector<cv::Point> pointsFirst;
    std::vector<cv::Point> pointsSecond;
    RoughMatchPoint(cornersFirst, cornersSecond, pairs, pointsFirst, pointsSecond);

    std::vector<cv::Point> inliersFirst;
    std::vector<cv::Point> inliersSecond;
    // Without any pair the consensus writes nothing; the offset then reads (0, 0) with count 0.
    float dx = 0.0f;
    float dy = 0.0f;
    RansacMatchPointArrayFun(pointsFirst, pointsSecond, inliersFirst, inliersSecond, dx, dy);

    count = int(inliersFirst.size());
    // The conversion truncates toward zero, so dx = -2.0 gives -2.
    offsetX = int(dx);
    offsetY = int(dy);
    return 0;
}

void ZVStitchingAlgorithm::WeightofTwoAreaFun(cv::Mat oldContent, cv::Mat newImage, cv::Mat& weight)
{
    if (oldContent.empty() || newImage.empty() || oldContent.size() != newImage.size()
        || !grayConvertible(oldContent) || !grayConvertible(newImage)) {
        // On unusable input the weight comes back empty.
        weight.release();
        return;
    }
    cv::Mat a = coverageMap(oldContent, false);
    // Dropping the new image's frame makes its border pixels count as uncovered, so its weight
    // fades toward its edges.
    cv::Mat b = coverageMap(newImage, true);
    chamferPasses(a);
    chamferPasses(b);
    cv::Mat sum = a + b;
    // The weight is 255 * a / (a + b), and 0 where both maps are zero; convertTo rounds and
    // saturates to 8 bits. Example: a = 0.6 and b = 0.2 give 191.25, stored as 191.
    ZVStitchReg::guardedDivide(a, sum, 255.0f).convertTo(weight, CV_8U);
}

void ZVStitchingAlgorithm::TwoImageFusion(cv::Mat oldContent, cv::Mat newImage, cv::Mat& output)
{
    if (oldContent.empty() || newImage.empty() || oldContent.size() != newImage.size()
        || oldContent.type() != newImage.type() || newImage.depth() != CV_8U || !grayConvertible(newImage)) {
        // On mismatched input the new image is passed through unchanged, sharing its pixel data.
        output = newImage;
        return;
    }
    cv::Mat weight;
    WeightofTwoAreaFun(oldContent, newImage, weight);
    // The weight is per pixel and is applied to each channel of that pixel in turn.
    const int bytes = newImage.channels();
    for (int r = 0; r < weight.rows; ++r) {
        const uchar* w = weight.ptr<uchar>(r);
        const uchar* o = oldContent.ptr<uchar>(r);
        // The blend is written into newImage's own buffer, which it shares with the caller's
        // matrix; the same buffer is then returned as @p output.
        uchar* n = newImage.ptr<uchar>(r);
        for (int c = 0; c < weight.cols; ++c)
            for (int k = 0; k < bytes; ++k)
                n[c * bytes + k] = ZVStitchReg::featherBlend(o[c * bytes + k], n[c * bytes + k], w[c]);
    }
    output = newImage;
}
