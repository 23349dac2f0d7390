#include "ZVStitchingAlgorithm.h"
#include "composition_divide_p.h"
#include "quilt_feather_p.h"
#include "quilt_memory_p.h"
#include "quilt_parallel_p.h"
#include "quilt_registration_p.h"
#include "quilt_workspace_p.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

namespace
{
constexpr float kStraight = 0.2f;
constexpr float kDiagonal = 0.3f;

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
    for (int r = 1; r < rows; ++r) {
        float* cur = d.ptr<float>(r);
        const float* up = d.ptr<float>(r - 1);
        cur[0] = std::min({cur[0], up[0] + straight, up[1] + diagonal});
        const int last = cols - 1;
        cur[last] = std::min({cur[last], cur[last - 1] + straight, up[last - 1] + diagonal, up[last] + straight});
        for (int c = 1; c < last; ++c)
            cur[c] = std::min({cur[c], cur[c - 1] + straight, up[c - 1] + diagonal, up[c] + straight,
                               up[c + 1] + diagonal});
    }
    for (int r = rows - 2; r >= 0; --r) {
        float* cur = d.ptr<float>(r);
        const float* down = d.ptr<float>(r + 1);
        const int last = cols - 1;
        cur[last] = std::min({cur[last], down[last - 1] + diagonal, down[last] + straight});
        for (int c = last - 1; c >= 1; --c)
            cur[c] = std::min({cur[c], cur[c + 1] + straight, down[c - 1] + diagonal, down[c] + straight,
                               down[c + 1] + diagonal});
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

// Replaces p[0], p[step], ... (@p count values) by x_i = min(p_i, x_(i-1) + 0.2), x_(-1) being
// @p carry: the row's own neighbour step of a chamfer pass. Four stretches of the row run side by
// side, each but the first starting as if its left neighbour were infinitely far; since adding
// 0.2 is monotonic, the true value is the lesser of that and the carry from the stretch before,
// stepped on, and the carry stops mattering at the first place where it does not win. So every
// value is the one of the plain loop.
void straightChain(float* p, int step, int count, float carry)
{
    constexpr int kStretches = 4;
    if (count < 16 * kStretches) {
        float x = carry;
        for (int i = 0; i < count; ++i) {
            const float t = x + kStraight;
            float& v = p[i * step];
            x = t < v ? t : v;
            v = x;
        }
        return;
    }
    const int length = count / kStretches;
    float* s0 = p;
    float* s1 = p + length * step;
    float* s2 = p + 2 * length * step;
    float* s3 = p + 3 * length * step;
    const float far = std::numeric_limits<float>::infinity();
    float x0 = carry, x1 = far, x2 = far, x3 = far;
    for (int i = 0; i < length; ++i) {
        const int o = i * step;
        const float t0 = x0 + kStraight;
        const float t1 = x1 + kStraight;
        const float t2 = x2 + kStraight;
        const float t3 = x3 + kStraight;
        x0 = t0 < s0[o] ? t0 : s0[o];
        x1 = t1 < s1[o] ? t1 : s1[o];
        x2 = t2 < s2[o] ? t2 : s2[o];
        x3 = t3 < s3[o] ? t3 : s3[o];
        s0[o] = x0;
        s1[o] = x1;
        s2[o] = x2;
        s3[o] = x3;
    }
    for (int i = 4 * length; i < count; ++i) {
        const float t = x3 + kStraight;
        float& v = p[i * step];
        x3 = t < v ? t : v;
        v = x3;
    }
    for (int k = 1; k < kStretches; ++k) {
        float y = p[(k * length - 1) * step];
        for (int i = k * length; i < count; ++i) {
            y = y + kStraight;
            float& v = p[i * step];
            if (!(y < v))
                break;
            v = y;
        }
    }
}

// One forward-pass row of the chamfer distances (at least 3 columns): the same minimum per
// pixel as chamferPasses, the neighbours of the row above taken first for all columns and the
// left neighbour then in column order. Column cols - 1 reads column cols - 2 as it was before
// the row's update, as in chamferPasses.
void forwardRow(float* cur, const float* up, int cols)
{
    const int last = cols - 1;
    const float leftOfLast = cur[last - 1];
    const float first = std::min({cur[0], up[0] + kStraight, up[1] + kDiagonal});
    const float lastValue = std::min({cur[last], leftOfLast + kStraight, up[last - 1] + kDiagonal, up[last] + kStraight});
    int c = 1;
    const cv::v_float32x4 vs = cv::v_setall_f32(kStraight);
    const cv::v_float32x4 vd = cv::v_setall_f32(kDiagonal);
    for (; c + 4 <= last; c += 4) {
        cv::v_float32x4 m = cv::v_load(cur + c);
        m = cv::v_min(m, cv::v_load(up + c - 1) + vd);
        m = cv::v_min(m, cv::v_load(up + c) + vs);
        m = cv::v_min(m, cv::v_load(up + c + 1) + vd);
        cv::v_store(cur + c, m);
    }
    for (; c < last; ++c)
        cur[c] = std::min({cur[c], up[c - 1] + kDiagonal, up[c] + kStraight, up[c + 1] + kDiagonal});
    cur[0] = first;
    straightChain(cur + 1, 1, last - 1, first);
    cur[last] = lastValue;
}

// One backward-pass row of the chamfer distances (at least 3 columns), as forwardRow.
void backwardRow(float* cur, const float* down, int cols)
{
    const int last = cols - 1;
    const float first = std::min({cur[0], down[1] + kDiagonal, down[0] + kStraight});
    cur[last] = std::min({cur[last], down[last - 1] + kDiagonal, down[last] + kStraight});
    int c = 1;
    const cv::v_float32x4 vs = cv::v_setall_f32(kStraight);
    const cv::v_float32x4 vd = cv::v_setall_f32(kDiagonal);
    for (; c + 4 <= last; c += 4) {
        cv::v_float32x4 m = cv::v_load(cur + c);
        m = cv::v_min(m, cv::v_load(down + c - 1) + vd);
        m = cv::v_min(m, cv::v_load(down + c) + vs);
        m = cv::v_min(m, cv::v_load(down + c + 1) + vd);
        cv::v_store(cur + c, m);
    }
    for (; c < last; ++c)
        cur[c] = std::min({cur[c], down[c - 1] + kDiagonal, down[c] + kStraight, down[c + 1] + kDiagonal});
    straightChain(cur + last - 1, -1, last - 1, cur[last]);
    cur[0] = first;
}

// Runs both chamfer passes over @p d with the results of chamferPasses.
void chamferPassesFast(cv::Mat& d)
{
    if (d.rows < 2 || d.cols < 3) {
        chamferPasses(d);
        return;
    }
    for (int r = 1; r < d.rows; ++r)
        forwardRow(d.ptr<float>(r), d.ptr<float>(r - 1), d.cols);
    for (int r = d.rows - 2; r >= 0; --r)
        backwardRow(d.ptr<float>(r), d.ptr<float>(r + 1), d.cols);
}

// Writes the gray values of rows [r0, r1) of an 8-bit image (one, three or four channels) to @p gray.
void grayRows(const cv::Mat& image, int r0, int r1, cv::Mat& gray)
{
    if (image.channels() == 1)
        gray = image.rowRange(r0, r1);
    else
        cv::cvtColor(image.rowRange(r0, r1), gray, cv::COLOR_RGB2GRAY);
}

// Returns the weight of the old content for its distance @p a and the new image's @p b:
// 255 * a / (a + b) in single precision, rounded to nearest even and saturated, 0 where a is 0.
inline uchar featherWeight(float a, float b)
{
    if (!(a > 0.0f))
        return 0;
    return cv::saturate_cast<uchar>((a * 255.0f) / (a + b));
}

// The distance maps of one fusion, limited to what the weights need: outside @p box the old
// content is uncovered and every weight is 0.
struct FeatherMaps
{
    cv::Rect box;   // the covered pixels of the old content with a margin of one pixel
    cv::Mat oldMap; // the old content's distances over the box
    cv::Mat newMap; // the new image's distances over the whole tile, when its inside is not all covered
    // Otherwise the new image's distances are those to the tile's frame: frameSteps[k] at k steps.
    std::vector<float> frameSteps;
    int rows = 0;
    int cols = 0;

    // Returns the new image's distances of row @p r from column box.x on, in @p buffer when they
    // have to be worked out.
    const float* newRow(int r, std::vector<float>& buffer) const
    {
        if (!newMap.empty())
            return newMap.ptr<float>(r) + box.x;
        buffer.resize(size_t(box.width));
        const int dr = std::min(r, rows - 1 - r);
        for (int c = 0; c < box.width; ++c) {
            const int x = box.x + c;
            buffer[size_t(c)] = frameSteps[size_t(std::min(dr, std::min(x, cols - 1 - x)))];
        }
        return buffer.data();
    }
};

// Returns the chamfer distances of a tile whose inside is all covered, by steps from its frame:
// the chamfer passes reach a pixel k straight steps from the frame along that straight line,
// adding 0.2 at every step in single precision (a diagonal step costs more and never wins), and
// never exceed the covered value 255 they start from.
std::vector<float> frameDistanceSteps(int rows, int cols)
{
    const int most = (std::min(rows, cols) - 1) / 2;
    std::vector<float> steps(size_t(most) + 1);
    float d = 0.0f;
    for (int k = 0; k <= most; ++k) {
        steps[size_t(k)] = std::min(d, 255.0f);
        d = d + kStraight;
    }
    return steps;
}

// Computes the distance maps of two 8-bit images of one size (at least 3 x 3). The old content's
// distances are computed on its covered box only: the pixels around it are uncovered, keep the
// distance 0 whatever their neighbours hold, and so every distance inside the box comes out as in
// the whole tile. The new image's distances are those to the tile's frame when its inside is all
// covered, as it is after the 0 bytes were raised.
void featherMaps(const cv::Mat& oldContent, const cv::Mat& newImage, int detectScale, quilt_p::Workspace& work,
                 FeatherMaps& maps)
{
    const int rows = oldContent.rows;
    const int cols = oldContent.cols;
    quilt_p::shareWorkspace(work, rows, cols, detectScale);
    cv::Mat oldAll = quilt_p::scratchMat(work.distanceOld, rows, cols, CV_32FC1);
    std::vector<int> firstCovered(size_t(rows), cols);
    std::vector<int> lastCovered(size_t(rows), -1);
    std::atomic<bool> insideCovered(true);
    quilt_p::forRanges(rows, 32, [&](int r0, int r1) {
        cv::Mat grayOld;
        grayRows(oldContent, r0, r1, grayOld);
        for (int r = r0; r < r1; ++r) {
            const uchar* g = grayOld.ptr<uchar>(r - r0);
            float* a = oldAll.ptr<float>(r);
            int lo = cols;
            int hi = -1;
            for (int c = 0; c < cols; ++c) {
                const bool covered = g[c] > 0;
                a[c] = covered ? 255.0f : 0.0f;
                if (covered) {
                    lo = std::min(lo, c);
                    hi = c;
                }
            }
            firstCovered[size_t(r)] = lo;
            lastCovered[size_t(r)] = hi;
        }
        const int i0 = std::max(r0, 1);
        const int i1 = std::min(r1, rows - 1);
        if (i0 >= i1)
            return;
        cv::Mat grayNew;
        grayRows(newImage, i0, i1, grayNew);
        for (int r = i0; r < i1; ++r) {
            const uchar* g = grayNew.ptr<uchar>(r - i0);
            for (int c = 1; c < cols - 1; ++c) {
                if (g[c] == 0) {
                    insideCovered = false;
                    return;
                }
            }
        }
    });

    int r0 = rows, r1 = -1, c0 = cols, c1 = -1;
    for (int r = 0; r < rows; ++r) {
        if (lastCovered[size_t(r)] < 0)
            continue;
        r0 = std::min(r0, r);
        r1 = r;
        c0 = std::min(c0, firstCovered[size_t(r)]);
        c1 = std::max(c1, lastCovered[size_t(r)]);
    }
    if (r1 < 0) {
        maps.box = cv::Rect();
        return;
    }
    const int x0 = std::max(0, c0 - 1);
    const int y0 = std::max(0, r0 - 1);
    maps.box = cv::Rect(x0, y0, std::min(cols - 1, c1 + 1) - x0 + 1, std::min(rows - 1, r1 + 1) - y0 + 1);
    maps.oldMap = oldAll(maps.box);
    maps.rows = rows;
    maps.cols = cols;
    if (insideCovered) {
        maps.frameSteps = frameDistanceSteps(rows, cols);
        chamferPassesFast(maps.oldMap);
        return;
    }

    quilt_p::forEach(2, [&](int task) {
        if (task == 0) {
            chamferPassesFast(maps.oldMap);
            return;
        }
        cv::Mat target = quilt_p::scratchMat(work.distanceNew, rows, cols, CV_32FC1);
        quilt_p::forRanges(rows, 64, [&](int r0, int r1) {
            cv::Mat gray;
            grayRows(newImage, r0, r1, gray);
            for (int r = r0; r < r1; ++r) {
                float* b = target.ptr<float>(r);
                if (r == 0 || r == rows - 1) {
                    std::fill_n(b, cols, 0.0f);
                    continue;
                }
                const uchar* g = gray.ptr<uchar>(r - r0);
                for (int c = 1; c < cols - 1; ++c)
                    b[c] = g[c] > 0 ? 255.0f : 0.0f;
                b[0] = 0.0f;
                b[cols - 1] = 0.0f;
            }
        });
        chamferPassesFast(target);
        maps.newMap = target;
    });
}

// Returns true when the fusion of @p oldContent and @p newImage can take the fast path: 8-bit
// images of one size, at least 3 x 3, that the gray conversion accepts.
bool fastFeather(const cv::Mat& oldContent, const cv::Mat& newImage)
{
    return oldContent.depth() == CV_8U && newImage.depth() == CV_8U && oldContent.rows >= 3 && oldContent.cols >= 3;
}

// The weights as the plain sequence of whole-tile steps computes them.
void plainWeights(const cv::Mat& oldContent, const cv::Mat& newImage, cv::Mat& weight)
{
    cv::Mat a = coverageMap(oldContent, false);
    cv::Mat b = coverageMap(newImage, true);
    chamferPasses(a);
    chamferPasses(b);
    cv::Mat sum = a + b;
    composition_p::guardedDivide(a, sum, 255.0f).convertTo(weight, CV_8U);
}
}

void ZVStitchingAlgorithm::WeightofTwoAreaFun(cv::Mat oldContent, cv::Mat newImage, cv::Mat& weight)
{
    if (oldContent.empty() || newImage.empty() || oldContent.size() != newImage.size()
        || !quilt_p::grayConvertible(oldContent) || !quilt_p::grayConvertible(newImage)) {
        weight.release();
        return;
    }
    if (!fastFeather(oldContent, newImage)) {
        plainWeights(oldContent, newImage, weight);
        return;
    }
    FeatherMaps maps;
    featherMaps(oldContent, newImage, m_nScaleDivisor <= 2 ? 2 : 1, workspace(), maps);
    cv::Mat result(oldContent.size(), CV_8U, cv::Scalar(0));
    const cv::Rect box = maps.box;
    quilt_p::forRanges(box.height, 32, [&](int r0, int r1) {
        std::vector<float> buffer;
        for (int r = r0; r < r1; ++r) {
            const float* a = maps.oldMap.ptr<float>(r);
            const float* b = maps.newRow(box.y + r, buffer);
            uchar* w = result.ptr<uchar>(box.y + r) + box.x;
            for (int c = 0; c < box.width; ++c)
                w[c] = featherWeight(a[c], b[c]);
        }
    });
    // Written as the whole map's conversion would write it: into the caller's buffer when it
    // already has this size and type.
    result.copyTo(weight);
}

void ZVStitchingAlgorithm::TwoImageFusion(cv::Mat oldContent, cv::Mat newImage, cv::Mat& output)
{
    if (oldContent.empty() || newImage.empty() || oldContent.size() != newImage.size()
        || oldContent.type() != newImage.type() || newImage.depth() != CV_8U || !quilt_p::grayConvertible(newImage)) {
        output = newImage;
        return;
    }
    const int bytes = newImage.channels();
    if (!fastFeather(oldContent, newImage)) {
        cv::Mat weight;
        plainWeights(oldContent, newImage, weight);
        for (int r = 0; r < weight.rows; ++r) {
            const uchar* w = weight.ptr<uchar>(r);
            const uchar* o = oldContent.ptr<uchar>(r);
            uchar* n = newImage.ptr<uchar>(r);
            for (int c = 0; c < weight.cols; ++c)
                for (int k = 0; k < bytes; ++k)
                    n[c * bytes + k] = quilt_p::featherBlend(o[c * bytes + k], n[c * bytes + k], w[c]);
        }
        output = newImage;
        return;
    }
    // Only the box around the covered old content has weights above 0; elsewhere the blend keeps
    // the new byte as it is.
    FeatherMaps maps;
    featherMaps(oldContent, newImage, m_nScaleDivisor <= 2 ? 2 : 1, workspace(), maps);
    const cv::Rect box = maps.box;
    auto blendRows = [&](int r0, int r1) {
        std::vector<float> buffer;
        for (int r = r0; r < r1; ++r) {
            const float* a = maps.oldMap.ptr<float>(r);
            const float* b = maps.newRow(box.y + r, buffer);
            const uchar* o = oldContent.ptr<uchar>(box.y + r) + size_t(box.x) * bytes;
            uchar* n = newImage.ptr<uchar>(box.y + r) + size_t(box.x) * bytes;
            for (int c = 0; c < box.width; ++c) {
                const int w = featherWeight(a[c], b[c]);
                if (w == 0)
                    continue;
                for (int k = 0; k < bytes; ++k)
                    n[c * bytes + k] = quilt_p::featherBlend(o[c * bytes + k], n[c * bytes + k], w);
            }
        }
    };
    // Images on one buffer are blended in raster order, as the whole-tile loop would.
    if (oldContent.u && oldContent.u == newImage.u)
        blendRows(0, box.height);
    else
        quilt_p::forRanges(box.height, 32, blendRows);
    output = newImage;
}
