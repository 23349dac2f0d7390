#include "ZVStitchingAlgorithm.h"
#include "quilt_memory_p.h"
#include "quilt_parallel_p.h"
#include "quilt_registration_p.h"
#include "quilt_workspace_p.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace
{
constexpr int kCellCount = 5;
constexpr int kCellSize = 4;
constexpr int kBins = 8;
constexpr int kDescriptorLength = kCellCount * kCellCount * kBins;
constexpr int kResponseMargin = 20;
// Half the taps of the smoothing kernel: the rows a band of the detection reads on each side.
constexpr int kSmoothRadius = 4;
// Rows of the detection image handled as one band; a band's margins cost 2 * kSmoothRadius rows.
constexpr int kBandRows = 32;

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
    if (gx == 0)
        return gy > 0 ? 90 : (gy < 0 ? 270 : 0);
    const float quotient = std::fabs(float(gy) / float(gx));
    const float half = std::atan(quotient) * 0.5f;
    const int a = int(std::floor(double(half) / CV_PI * 360.0));
    if (gx > 0 && gy > 0)
        return a;
    if (gx < 0 && gy > 0)
        return 180 - a;
    if (gx < 0)
        return 180 + a;
    const int angle = 360 - a;
    return angle == 360 ? 0 : angle;
}

int gradientBin(int gx, int gy)
{
    return int(std::floor(float(gradientAngle(gx, gy)) / 45.0f));
}

// Each sum runs over k in index order in single precision; the lanes only hold different
// candidates, so the result equals the plain loop element for element.
void squaredDistances(const float* query, const std::vector<float>& packed, int count, int length, float* out)
{
    constexpr int lanes = 8;
    const int blocks = count / lanes;
    for (int b = 0; b < blocks; ++b) {
        const float* block = packed.data() + size_t(b) * length * lanes;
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

// Writes the gradient products of detection image rows [y0, y1) into the rows of @p products
// from row 0 on; the image's outermost rows and columns give 0.
void gradientProducts(const cv::Mat& img, int y0, int y1, cv::Mat* products)
{
    const int W = img.cols;
    const int H = img.rows;
    for (int y = y0; y < y1; ++y) {
        float* xx = products[0].ptr<float>(y - y0);
        float* yy = products[1].ptr<float>(y - y0);
        float* xy = products[2].ptr<float>(y - y0);
        if (y == 0 || y == H - 1) {
            std::fill_n(xx, W, 0.0f);
            std::fill_n(yy, W, 0.0f);
            std::fill_n(xy, W, 0.0f);
            continue;
        }
        const uchar* pu = img.ptr<uchar>(y - 1);
        const uchar* pc = img.ptr<uchar>(y);
        const uchar* pd = img.ptr<uchar>(y + 1);
        xx[0] = yy[0] = xy[0] = 0.0f;
        xx[W - 1] = yy[W - 1] = xy[W - 1] = 0.0f;
        for (int x = 1; x <= W - 2; ++x) {
            const int gx = pu[x + 1] + 2 * pc[x + 1] + pd[x + 1] - pu[x - 1] - 2 * pc[x - 1] - pd[x - 1];
            const int gy = pd[x - 1] + 2 * pd[x] + pd[x + 1] - pu[x - 1] - 2 * pu[x] - pu[x + 1];
            const int a = std::abs(gx) / 4;
            const int b = std::abs(gy) / 4;
            xx[x] = float(a * a);
            yy[x] = float(b * b);
            xy[x] = float(a * b);
        }
    }
}

// Writes the Harris response of detection image rows [y0, y1) into @p response. The products
// are made for the band and up to kSmoothRadius rows on each side, and the vertical pass reads
// those rows as the filter would read them in the whole image (the image's own first and last
// rows are reflected), so every smoothed value is the one of the whole-image filtering.
void responseBand(const cv::Mat& img, int y0, int y1, const cv::Mat& kernel, const cv::Mat& kernelT,
                  quilt_p::Workspace::Band& band, cv::Mat& response)
{
    const int W = img.cols;
    const int H = img.rows;
    const int p0 = std::max(0, y0 - kSmoothRadius);
    const int p1 = std::min(H, y1 + kSmoothRadius);
    cv::Mat products[3];
    cv::Mat smoothed[3];
    for (int k = 0; k < 3; ++k)
        products[k] = quilt_p::scratchMat(band.products[k], p1 - p0, W, CV_32FC1);
    gradientProducts(img, p0, p1, products);
    for (int k = 0; k < 3; ++k) {
        cv::Mat vertical = quilt_p::scratchMat(band.vertical[k], y1 - y0, W, CV_32FC1);
        smoothed[k] = quilt_p::scratchMat(band.smoothed[k], y1 - y0, W, CV_32FC1);
        cv::filter2D(products[k].rowRange(y0 - p0, y1 - p0), vertical, CV_32F, kernel, cv::Point(-1, -1), 0,
                     cv::BORDER_REFLECT_101);
        cv::filter2D(vertical, smoothed[k], CV_32F, kernelT, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    }
    for (int y = y0; y < y1; ++y) {
        float* pr = response.ptr<float>(y);
        if (y < kResponseMargin || y > H - kResponseMargin - 1) {
            std::fill_n(pr, W, 0.0f);
            continue;
        }
        const float* pa = smoothed[0].ptr<float>(y - y0);
        const float* pb = smoothed[1].ptr<float>(y - y0);
        const float* pc = smoothed[2].ptr<float>(y - y0);
        std::fill_n(pr, kResponseMargin, 0.0f);
        std::fill_n(pr + W - kResponseMargin, kResponseMargin, 0.0f);
        for (int x = kResponseMargin; x <= W - kResponseMargin - 1; ++x) {
            const float det = pa[x] * pb[x] - pc[x] * pc[x];
            const float tr = pa[x] + pb[x];
            const float v = float((tr * -0.007) * tr + det);
            pr[x] = v > 0.0f ? v : 0.0f;
        }
    }
}

// Finds the corners of one 8-bit gray image at detection scale @p s with corner budget @p budget
// (negative: no limit) and appends them to @p corners. Bands of rows, candidates and radii are
// shared out among threads; every value is computed as in one pass over the whole image, and the
// sum of the responses runs in raster order.
void detectCorners(const cv::Mat& gray, int s, int budget, quilt_p::Workspace::Detection& work,
                   std::vector<cv::Point>& corners)
{
    if (gray.empty() || gray.type() != CV_8UC1)
        return;
    const int minSide = 2 * kResponseMargin + 1;
    cv::Mat img;
    if (s == 2) {
        // Too small to reach a response pixel once halved: nothing to find, and cv::resize
        // would refuse an empty target size.
        if (gray.cols / 2 < minSide || gray.rows / 2 < minSide)
            return;
        img = quilt_p::scratchMat(work.half, gray.rows / 2, gray.cols / 2, CV_8UC1);
        cv::resize(gray, img, img.size(), 0, 0, cv::INTER_LINEAR);
    } else {
        img = gray;
    }
    const int W = img.cols;
    const int H = img.rows;
    if (W < minSide || H < minSide)
        return;

    const cv::Mat kernel = cv::getGaussianKernel(9, 8.0, CV_64F);
    cv::Mat kernelT;
    cv::transpose(kernel, kernelT);
    cv::Mat response = quilt_p::scratchMat(work.response, H, W, CV_32FC1);
    const int bandCount = (H + kBandRows - 1) / kBandRows;
    const int workers = std::max(1, std::min(bandCount, quilt_p::threadBudget()));
    if (int(work.bands.size()) < workers)
        work.bands.resize(size_t(workers));
    quilt_p::forEach(workers, [&](int t) {
        for (int b = t; b < bandCount; b += workers)
            responseBand(img, b * kBandRows, std::min(H, (b + 1) * kBandRows), kernel, kernelT, work.bands[size_t(t)],
                         response);
    });

    double sum = 0.0;
    for (int y = kResponseMargin; y <= H - kResponseMargin - 1; ++y) {
        const float* pr = response.ptr<float>(y);
        for (int x = kResponseMargin; x <= W - kResponseMargin - 1; ++x)
            sum += pr[x];
    }

    const double mean = sum / (double(W) * double(H));
    const int firstRow = kResponseMargin;
    const int rowCount = H - 2 * kResponseMargin;
    const int chunkCount = (rowCount + kBandRows - 1) / kBandRows;
    std::vector<std::vector<cv::Point>> found(size_t(std::max(0, chunkCount)));
    quilt_p::forEach(chunkCount, [&](int chunk) {
        const int yEnd = std::min(firstRow + rowCount, firstRow + (chunk + 1) * kBandRows);
        std::vector<cv::Point>& out = found[size_t(chunk)];
        for (int y = firstRow + chunk * kBandRows; y < yEnd; ++y) {
            const float* pu = response.ptr<float>(y - 1);
            const float* pc = response.ptr<float>(y);
            const float* pd = response.ptr<float>(y + 1);
            for (int x = kResponseMargin; x <= W - kResponseMargin - 1; ++x) {
                const float v = pc[x];
                if (!(v > mean))
                    continue;
                const float top =
                    std::max({pu[x - 1], pu[x], pu[x + 1], pc[x - 1], pc[x + 1], pd[x - 1], pd[x], pd[x + 1]});
                if (v >= top)
                    out.emplace_back(x, y);
            }
        }
    });
    std::vector<float> responses;
    std::vector<cv::Point> points;
    for (const std::vector<cv::Point>& list : found) {
        for (const cv::Point& p : list) {
            responses.push_back(response.at<float>(p.y, p.x));
            points.push_back(p);
        }
    }

    const int64_t q = int64_t(responses.size());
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
        return;

    // The radius of a candidate is the least distance to the candidates with more than twice its
    // response; visiting them strongest first lets each scan stop at the first weaker one, and the
    // least value does not depend on the order of the visit.
    const int count = int(responses.size());
    const double rmax = *std::max_element(responses.begin(), responses.end());
    const std::vector<int> strongest = descendingOrder(responses);
    std::vector<float> radii(size_t(count), 65535.0f);
    quilt_p::forRanges(count, 64, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const double ri = responses[size_t(i)];
            if (ri > 0.5 * rmax)
                continue;
            float radius = 65535.0f;
            const cv::Point pi = points[size_t(i)];
            for (int j : strongest) {
                if (!(0.5 * double(responses[size_t(j)]) > ri))
                    break;
                const int ddx = pi.x - points[size_t(j)].x;
                const int ddy = pi.y - points[size_t(j)].y;
                const float d = float(ddx * ddx + ddy * ddy);
                if (d < radius)
                    radius = d;
            }
            radii[size_t(i)] = radius;
        }
    });

    const size_t keep = budget >= 0 ? std::min(size_t(count), size_t(budget)) : size_t(count);
    const std::vector<int> order = descendingOrder(radii);
    corners.reserve(corners.size() + keep);
    for (size_t i = 0; i < keep; ++i)
        corners.emplace_back(points[size_t(order[i])].x * s, points[size_t(order[i])].y * s);
}

// Fills the 200-bin descriptor row of each corner in [begin, end) from the gray samples @p src
// (uchar or ushort).
template <typename T>
void describeCorners(const cv::Mat& src, const std::vector<cv::Point>& corners, int begin, int end,
                     cv::Mat& descriptors)
{
    const int rows = src.rows;
    const int cols = src.cols;
    const int half = kCellCount * kCellSize / 2;
    for (int n = begin; n < end; ++n) {
        const cv::Point c = corners[size_t(n)];
        ushort* out = descriptors.ptr<ushort>(n);
        for (int i = 0; i < kCellCount; ++i) {
            for (int j = 0; j < kCellCount; ++j) {
                ushort hist[kBins] = {};
                const int x0 = c.x - half + kCellSize * i;
                const int y0 = c.y - half + kCellSize * j;
                for (int y = y0; y < y0 + kCellSize; ++y) {
                    for (int x = x0; x < x0 + kCellSize; ++x) {
                        int gx = 0;
                        int gy = 0;
                        if (x >= 2 && y >= 2 && x <= cols - 3 && y <= rows - 3) {
                            gx = int(src.at<T>(y, x + 2)) - int(src.at<T>(y, x - 2));
                            gy = int(src.at<T>(y + 2, x)) - int(src.at<T>(y - 2, x));
                        }
                        const int m = int(std::sqrt(float(gx * gx + gy * gy)));
                        hist[gradientBin(gx, gy)] += ushort(m);
                    }
                }
                std::copy_n(hist, kBins, out + kBins * (kCellCount * i + j));
            }
        }
    }
}

// Replaces @p descriptors with the descriptor rows of @p corners on @p gray, corners shared out among threads.
void describe(const cv::Mat& gray, const std::vector<cv::Point>& corners, cv::Mat& descriptors)
{
    // create() and setTo() rather than a cv::Mat::zeros expression, whose first use from two
    // threads at once races in OpenCV's lazy set-up of its expression operators.
    descriptors.create(int(corners.size()), kDescriptorLength, CV_16U);
    descriptors.setTo(cv::Scalar::all(0));
    if (corners.empty() || gray.empty() || gray.channels() != 1)
        return;
    // 8-bit samples are read as they are: their 16-bit conversion holds the same values.
    cv::Mat src;
    if (gray.depth() == CV_8U)
        src = gray;
    else
        gray.convertTo(src, CV_16U, 1.0, 0.0);
    quilt_p::forRanges(int(corners.size()), 32, [&](int begin, int end) {
        if (src.depth() == CV_8U)
            describeCorners<uchar>(src, corners, begin, end, descriptors);
        else
            describeCorners<ushort>(src, corners, begin, end, descriptors);
    });
}
}

int ZVStitchingAlgorithm::FindHarrisCornerCoordianteFun(cv::Mat gray, std::vector<cv::Point>& corners)
{
    const int s = m_nScaleDivisor <= 2 ? 2 : 1;
    m_nDetectScale = s;
    quilt_p::Workspace& work = workspace();
    quilt_p::shareWorkspace(work, gray.rows, gray.cols, s);
    detectCorners(gray, s, quilt_p::cornerBudget(m_nCornerParam, m_nScaleDivisor), work.detection[0], corners);
    return 1;
}

void ZVStitchingAlgorithm::NoRotaFeatureDescriber(cv::Mat gray, std::vector<cv::Point> corners, cv::Mat& descriptors)
{
    describe(gray, corners, descriptors);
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
    const int F = a.rows;
    const int L = b.cols;
    const std::vector<float> packed = packCandidates(a);
    std::vector<int> nearest(size_t(b.rows), -1);
    quilt_p::forRanges(b.rows, 16, [&](int begin, int end) {
        std::vector<float> dist(static_cast<size_t>(F));
        for (int i = begin; i < end; ++i) {
            squaredDistances(b.ptr<float>(i), packed, F, L, dist.data());
            int j1 = 0;
            float d1 = dist[0];
            float largest = dist[0];
            for (int j = 1; j < F; ++j) {
                if (dist[size_t(j)] < d1) {
                    d1 = dist[size_t(j)];
                    j1 = j;
                }
                largest = std::max(largest, dist[size_t(j)]);
            }
            dist[size_t(j1)] = largest;
            const float d2 = *std::min_element(dist.begin(), dist.end());
            // 0 / 0 is not a number and fails the comparison, as identical nearest distances should.
            if (d2 != 0.0f && double(d1) / double(d2) < 0.98)
                nearest[size_t(i)] = j1;
        }
    });
    for (int i = 0; i < b.rows; ++i)
        if (nearest[size_t(i)] >= 0)
            pairs.emplace_back(i, nearest[size_t(i)]);
}

void ZVStitchingAlgorithm::RoughMatchPoint(std::vector<cv::Point> cornersFirst, std::vector<cv::Point> cornersSecond,
                                           std::vector<cv::Point> pairs, std::vector<cv::Point>& pointsFirst,
                                           std::vector<cv::Point>& pointsSecond)
{
    for (const cv::Point& p : pairs) {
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
    const size_t n = std::min(pointsFirst.size(), pointsSecond.size());
    if (n == 0)
        return;
    auto supports = [&](size_t i, size_t j) {
        const float tx = float(pointsFirst[i].x - pointsSecond[i].x);
        const float ty = float(pointsFirst[i].y - pointsSecond[i].y);
        const float ex = (float(pointsSecond[j].x) + tx) - float(pointsFirst[j].x);
        const float ey = (float(pointsSecond[j].y) + ty) - float(pointsFirst[j].y);
        return std::sqrt(double(ex) * ex + double(ey) * ey) < 4.0;
    };
    // The supporters of every candidate are counted independently; the winner is then the first
    // candidate with the most, as a sequential scan that keeps the earlier pair on a tie finds it.
    std::vector<size_t> supportCount(n, 0);
    quilt_p::forRanges(int(n), 32, [&](int begin, int end) {
        for (size_t i = size_t(begin); i < size_t(end); ++i) {
            size_t c = 0;
            for (size_t j = 0; j < n; ++j)
                c += supports(i, j) ? 1 : 0;
            supportCount[i] = c;
        }
    });
    size_t winner = 0;
    for (size_t i = 1; i < n; ++i)
        if (supportCount[i] > supportCount[winner])
            winner = i;
    for (size_t j = 0; j < n; ++j) {
        if (supports(winner, j)) {
            inliersFirst.push_back(pointsFirst[j]);
            inliersSecond.push_back(pointsSecond[j]);
        }
    }
    dx = float(pointsFirst[winner].x - pointsSecond[winner].x);
    dy = float(pointsFirst[winner].y - pointsSecond[winner].y);
}

int ZVStitchingAlgorithm::ImageOrvaneFun(cv::Mat first, cv::Mat second, int& offsetX, int& offsetY, int& count)
{
    if (first.empty() || second.empty() || first.type() != second.type() || first.size() != second.size()
        || first.depth() != CV_8U || !quilt_p::grayConvertible(first))
        return 0;
    const int s = m_nScaleDivisor <= 2 ? 2 : 1;
    m_nDetectScale = s;
    const int budget = quilt_p::cornerBudget(m_nCornerParam, m_nScaleDivisor);
    quilt_p::Workspace& work = workspace();
    quilt_p::shareWorkspace(work, first.rows, first.cols, s);

    // The two images go through gray conversion, corners and descriptors side by side, each on
    // its own buffers and in its own order.
    const cv::Mat* inputs[2] = {&first, &second};
    cv::Mat gray[2];
    std::vector<cv::Point> corners[2];
    cv::Mat descriptors[2];
    quilt_p::forEach(2, [&](int k) {
        if (first.channels() == 1) {
            gray[k] = *inputs[k];
        } else {
            gray[k] = quilt_p::scratchMat(work.detection[k].gray, inputs[k]->rows, inputs[k]->cols, CV_8UC1);
            cv::cvtColor(*inputs[k], gray[k], cv::COLOR_RGB2GRAY);
        }
        detectCorners(gray[k], s, budget, work.detection[k], corners[k]);
    });
    if (corners[0].empty() || corners[1].empty())
        return 0;
    quilt_p::forEach(2, [&](int k) { describe(gray[k], corners[k], descriptors[k]); });

    std::vector<cv::Point> pairs;
    CalacDistanceIndexFun(descriptors[0], descriptors[1], pairs);

    std::vector<cv::Point> pointsFirst;
    std::vector<cv::Point> pointsSecond;
    RoughMatchPoint(corners[0], corners[1], pairs, pointsFirst, pointsSecond);

    std::vector<cv::Point> inliersFirst;
    std::vector<cv::Point> inliersSecond;
    // Without any pair the consensus writes nothing; the offset then reads (0, 0) with count 0.
    float dx = 0.0f;
    float dy = 0.0f;
    RansacMatchPointArrayFun(pointsFirst, pointsSecond, inliersFirst, inliersSecond, dx, dy);

    count = int(inliersFirst.size());
    offsetX = int(dx);
    offsetY = int(dy);
    return 0;
}
