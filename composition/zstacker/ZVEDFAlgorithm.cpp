#include "ZVEDFAlgorithm.h"
#include "composition_divide_p.h"
#include "zstacker_fusion_p.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <exception>
#include <vector>

using zstacker_p::fusionBlockSize;
using zstacker_p::fusionCrop;
using zstacker_p::fusionCropUsable;
using composition_p::guardedDivide;

namespace
{

// Rows of a band are expanded at a time so that no full-size expanded image is held.
const int kBandRows = 32;

// Returns the rows of pyrUp(down) that rows y to end of down expand to. pyrUp reads one row
// above and below each source row and treats the rows it is given as the whole image, so the
// rows are expanded with one row of margin on each side that exists in down.
cv::Mat expandRows(const cv::Mat& down, int y, int end, cv::Mat& buffer)
{
    const int from = std::max(y - 1, 0);
    const int to = std::min(end + 1, down.rows);
    cv::pyrUp(down.rowRange(from, to), buffer, cv::Size(), cv::BORDER_DEFAULT);
    return buffer.rowRange(2 * (y - from), 2 * (end - from));
}

// Focus value of the Laplacian band level - pyrUp(down), as 8-bit image: the smoothed magnitude
// of its plane 1 (of the whole band for grey images). pyrUp works on each channel alone, so
// only plane 1 of down is expanded, a band of rows at a time.
cv::Mat focusMap(const cv::Mat& level, const cv::Mat& down)
{
    const bool colour = level.channels() == 3;
    cv::Mat source = down;
    if (colour)
        cv::extractChannel(down, source, 1);
    cv::Mat focus(level.size(), CV_16SC1);
    cv::Mat buffer, levelPlane;
    for (int y = 0; y < source.rows; y += kBandRows) {
        const int end = std::min(y + kBandRows, source.rows);
        const cv::Range rows(2 * y, 2 * end);
        const cv::Mat up = expandRows(source, y, end, buffer);
        if (colour)
            cv::extractChannel(level.rowRange(rows), levelPlane, 1);
        else
            levelPlane = level.rowRange(rows);
        cv::Mat target = focus.rowRange(rows);
        cv::subtract(levelPlane, up, target, cv::noArray(), CV_16S);
    }
    cv::absdiff(focus, cv::Scalar::all(0), focus);
    if (colour)
        cv::GaussianBlur(focus, focus, cv::Size(7, 7), 1.0, 0.0, cv::BORDER_DEFAULT);
    cv::boxFilter(focus, focus, -1, cv::Size(7, 7), cv::Point(-1, -1), true, cv::BORDER_DEFAULT);
    // Bands of 8-bit levels lie within -255..255 and both filters take weighted means, so the
    // focus values fit 8 bits exactly; the smaller copy is what is held for the comparison.
    cv::Mat focus8;
    focus.convertTo(focus8, CV_8U);
    return focus8;
}

// Writes pyrUp(low) + the fused band of one level into out (16-bit signed, saturating, then
// converted to out's depth). The fused band is level1 - pyrUp(down1) where mask is set and
// level2 - pyrUp(down2) elsewhere; it is formed a band of rows at a time from the Gaussian
// levels instead of being kept in full.
void collapseLevel(const cv::Mat& low, const cv::Mat& level1, const cv::Mat& down1, const cv::Mat& level2,
                   const cv::Mat& down2, const cv::Mat& mask, cv::Mat& out, int outType)
{
    const int type16 = CV_MAKETYPE(CV_16S, level1.channels());
    out.create(level1.size(), outType);
    cv::Mat lowBuffer, buffer1, buffer2, band;
    for (int y = 0; y < low.rows; y += kBandRows) {
        const int end = std::min(y + kBandRows, low.rows);
        const cv::Range rows(2 * y, 2 * end);
        const cv::Mat up1 = expandRows(down1, y, end, buffer1);
        const cv::Mat up2 = expandRows(down2, y, end, buffer2);
        cv::subtract(level2.rowRange(rows), up2, band, cv::noArray(), type16);
        cv::subtract(level1.rowRange(rows), up1, band, mask.rowRange(rows), type16);
        cv::add(expandRows(low, y, end, lowBuffer), band, band);
        cv::Mat target = out.rowRange(rows);
        band.convertTo(target, outType, 1.0, 0.0);
    }
}

// 255 minus the ratio of the smallest to the largest grey value in the 2x2 window of each
// inner pixel; 255 on the outer rows and columns.
cv::Mat contrastMap(const cv::Mat& grey)
{
    cv::Mat detail(grey.size(), CV_32F, cv::Scalar::all(255));
    for (int y = 1; y < grey.rows - 1; ++y) {
        const uchar* up = grey.ptr<uchar>(y - 1);
        const uchar* row = grey.ptr<uchar>(y);
        float* d = detail.ptr<float>(y);
        for (int x = 1; x < grey.cols - 1; ++x) {
            const int a = up[x - 1], b = up[x], c = row[x - 1], e = row[x];
            const int mn = std::min(std::min(a, b), std::min(c, e));
            const int mx = std::max(std::max(a, b), std::max(c, e));
            const float num = float(mn + 0.00001);
            const double den = mx + 0.00001;
            const float ratio = float(double(num) / den);
            d[x] = 255.f - ratio;
        }
    }
    return detail;
}

} // namespace

int ZVEDFAlgorithm::cvFunFuse_V10_CPU(const cv::Mat& src1, const cv::Mat& src2, cv::Mat& dst, double&, cv::Mat&,
                                      cv::Mat&, int levels, int areaLimit, int, int)
{
    try {
        int n = 0;
        if (!fusionBlockSize(levels, &n))
            return -1;
        if (src1.empty() || src2.empty() || src1.dims != 2 || src2.dims != 2 || src1.depth() != CV_8U
            || src2.depth() != CV_8U)
            return -1;
        const int cn = src1.channels();
        if ((cn != 1 && cn != 3) || src2.channels() != cn)
            return -1;
        const cv::Rect crop1 = fusionCrop(src1.cols, src1.rows, n);
        const cv::Rect crop2 = fusionCrop(src2.cols, src2.rows, n);
        if (crop1.size() != crop2.size() || !fusionCropUsable(crop1, n))
            return -1;
        // The result goes into dst's pixels only when no other header holds them (asked before this
        // function takes views of its own) and they have the result's size and type; otherwise
        // dst gets a buffer of its own, so that no image sharing its pixels, src1 among them,
        // sees them change.
        const int outType = CV_MAKETYPE(CV_8U, cn);
        cv::Mat out;
        if (dst.u && dst.u->refcount == 1 && dst.size() == crop1.size() && dst.type() == outType)
            out = dst;

        // Gaussian levels of 8-bit images stay within 0..255 and pyrDown and pyrUp round the same
        // way at every depth, so the levels are kept in 8 bits. Of each band level only the
        // choice mask is kept: the bands are formed again from the levels while the image is
        // rebuilt, which holds far less than two 16-bit pyramids.
        const int type16 = CV_MAKETYPE(CV_16S, cn);
        std::vector<cv::Mat> levels1{src1(crop1)}, levels2{src2(crop2)}, masks;
        levels1.reserve(size_t(levels) + 1);
        levels2.reserve(size_t(levels) + 1);
        masks.reserve(size_t(levels));
        for (int k = 0; k < levels; ++k) {
            cv::Mat down1, down2;
            cv::pyrDown(levels1.back(), down1, cv::Size(), cv::BORDER_DEFAULT);
            cv::pyrDown(levels2.back(), down2, cv::Size(), cv::BORDER_DEFAULT);
            cv::Mat focus1 = focusMap(levels1.back(), down1);
            cv::Mat focus2 = focusMap(levels2.back(), down2);
            cv::Mat mask;
            cv::compare(focus1, focus2, mask, cv::CMP_GE);
            masks.push_back(mask);
            levels1.push_back(down1);
            levels2.push_back(down2);
        }

        cv::Mat low;
        cvLowFchoose_V5(levels1.back(), levels2.back(), low, areaLimit, 0);
        if (low.size() != levels1.back().size() || low.channels() != cn)
            return -1;
        low.convertTo(low, type16, 1.0, 0.0);
        if (levels == 0) {
            low.convertTo(out, outType, 1.0, 0.0);
            dst = out;
            return 0;
        }
        for (int k = levels - 1; k >= 1; --k) {
            const size_t i = size_t(k);
            cv::Mat finer;
            collapseLevel(low, levels1[i], levels1[i + 1], levels2[i], levels2[i + 1], masks[i], finer, type16);
            low = finer;
            levels1[i + 1].release();
            levels2[i + 1].release();
            masks[i].release();
        }
        // Each band of rows of the sources is read before the same rows of the result are written,
        // so a dst that is an uncropped source alone may receive the result in its own pixels.
        collapseLevel(low, levels1[0], levels1[1], levels2[0], levels2[1], masks[0], out, outType);
        dst = out;
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

void ZVEDFAlgorithm::cvLowFchoose_V5(cv::Mat src1, cv::Mat src2, cv::Mat& dst, int areaLimit, int)
{
    try {
        const int cn = src1.channels();
        if (src1.empty() || src2.empty() || src1.dims != 2 || src1.size() != src2.size() || (cn != 1 && cn != 3)
            || src2.channels() != cn) {
            dst.release();
            return;
        }
        const bool colour = cn == 3;

        cv::Mat b1, b2;
        src1.convertTo(b1, CV_8U, 1.0, 0.0);
        src2.convertTo(b2, CV_8U, 1.0, 0.0);
        cv::Mat g1, g2;
        if (colour) {
            // The grey weights are applied to the stored order as if it were R, G, B.
            cv::cvtColor(b1, g1, cv::COLOR_RGB2GRAY);
            cv::cvtColor(b2, g2, cv::COLOR_RGB2GRAY);
        } else {
            g1 = b1;
            g2 = b2;
        }
        cv::Mat f1, f2, c1, c2;
        g1.convertTo(f1, CV_32F, 1.0 / 255, 0.0);
        g2.convertTo(f2, CV_32F, 1.0 / 255, 0.0);
        b1.convertTo(c1, CV_32F, 1.0 / 255, 0.0);
        b2.convertTo(c2, CV_32F, 1.0 / 255, 0.0);

        cv::Mat d1 = contrastMap(g1);
        cv::Mat d2 = contrastMap(g2);
        if (!colour) {
            cv::blur(d1, d1, cv::Size(21, 21), cv::Point(-1, -1), cv::BORDER_DEFAULT);
            cv::blur(d2, d2, cv::Size(21, 21), cv::Point(-1, -1), cv::BORDER_DEFAULT);
        }
        cv::Mat mask;
        cv::compare(d1, d2, mask, cv::CMP_GE);
        if (areaLimit >= 2) {
            const int neighbours = colour ? 0 : 1;
            RemoveSmallRegion(mask, mask, areaLimit, 0, neighbours);
            RemoveSmallRegion(mask, mask, areaLimit, 1, neighbours);
        }
        cv::Mat inverse;
        cv::bitwise_not(mask, inverse);
        const cv::Mat w1Raw = guidedFilter2(f1, mask, 2, 0.01);
        const cv::Mat w2Raw = guidedFilter2(f2, inverse, 2, 0.01);
        if (w1Raw.empty() || w2Raw.empty()) {
            dst.release();
            return;
        }
        cv::Mat sum;
        cv::add(w1Raw, w2Raw, sum);
        const cv::Mat w1 = guardedDivide(w1Raw, sum);

        cv::Mat blend(src1.size(), CV_MAKETYPE(CV_32F, cn));
        if (colour) {
            for (int y = 0; y < blend.rows; ++y) {
                const float* a = c1.ptr<float>(y);
                const float* b = c2.ptr<float>(y);
                const float* w = w1.ptr<float>(y);
                float* v = blend.ptr<float>(y);
                for (int x = 0; x < blend.cols; ++x) {
                    const float keep = 1.f - w[x];
                    for (int c = 0; c < 3; ++c) {
                        const float second = keep * b[3 * x + c];
                        const float first = a[3 * x + c] * w[x];
                        v[3 * x + c] = second + first;
                    }
                }
            }
        } else {
            const cv::Mat w2 = guardedDivide(w2Raw, sum);
            for (int y = 0; y < blend.rows; ++y) {
                const float* a = c1.ptr<float>(y);
                const float* b = c2.ptr<float>(y);
                const float* wa = w1.ptr<float>(y);
                const float* wb = w2.ptr<float>(y);
                float* v = blend.ptr<float>(y);
                for (int x = 0; x < blend.cols; ++x) {
                    const float first = a[x] * wa[x];
                    const float second = b[x] * wb[x];
                    v[x] = first + second;
                }
            }
        }
        blend.convertTo(dst, CV_MAKETYPE(CV_16S, cn), 255.0, 0.0);
    } catch (const std::exception&) {
        dst.release();
    }
}

cv::Mat ZVEDFAlgorithm::guidedFilter2(cv::Mat I, cv::Mat p, int r, double eps)
{
    try {
        if (I.empty() || p.empty() || I.size() != p.size() || I.channels() != p.channels() || r < 1)
            return cv::Mat();
        cv::Mat guide, input;
        I.convertTo(guide, CV_32F, 1.0, 0.0);
        p.convertTo(input, CV_32F, 1.0, 0.0);
        const cv::Size box(r, r);
        auto mean = [&box](const cv::Mat& m) {
            cv::Mat out;
            cv::boxFilter(m, out, CV_32F, box, cv::Point(-1, -1), true, cv::BORDER_DEFAULT);
            return out;
        };
        const cv::Mat meanI = mean(guide);
        const cv::Mat meanP = mean(input);
        const cv::Mat meanIp = mean(guide.mul(input));
        const cv::Mat covIp = meanIp - meanI.mul(meanP);
        const cv::Mat meanII = mean(guide.mul(guide));
        const cv::Mat varI = meanII - meanI.mul(meanI);
        cv::Mat varEps;
        cv::add(varI, cv::Scalar::all(eps), varEps);
        const cv::Mat a = guardedDivide(covIp, varEps);
        const cv::Mat b = meanP - a.mul(meanI);
        const cv::Mat meanA = mean(a);
        const cv::Mat meanB = mean(b);
        return cv::Mat(meanA.mul(guide) + meanB);
    } catch (const std::exception&) {
        return cv::Mat();
    }
}

void ZVEDFAlgorithm::RemoveSmallRegion(cv::Mat& src, cv::Mat& dst, int areaLimit, int checkMode, int neighbourMode)
{
    try {
        if (src.empty() || src.type() != CV_8UC1 || src.dims != 2 || (checkMode != 0 && checkMode != 1)
            || (neighbourMode != 0 && neighbourMode != 1))
            return;

        cv::Mat label(src.size(), CV_8UC1, cv::Scalar::all(0));
        for (int y = 0; y < src.rows; ++y) {
            const uchar* s = src.ptr<uchar>(y);
            uchar* l = label.ptr<uchar>(y);
            for (int x = 0; x < src.cols; ++x) {
                if ((checkMode == 1 && s[x] < 10) || (checkMode == 0 && s[x] > 10))
                    l[x] = 3;
            }
        }

        static const int offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        const int neighbourCount = neighbourMode == 1 ? 8 : 4;
        std::vector<cv::Point> region;
        for (int y = 0; y < src.rows; ++y) {
            for (int x = 0; x < src.cols; ++x) {
                if (label.at<uchar>(y, x) != 0)
                    continue;
                region.clear();
                region.emplace_back(x, y);
                label.at<uchar>(y, x) = 1;
                for (size_t i = 0; i < region.size(); ++i) {
                    const cv::Point here = region[i];
                    for (int k = 0; k < neighbourCount; ++k) {
                        const int nx = here.x + offsets[k][0];
                        const int ny = here.y + offsets[k][1];
                        if (nx < 0 || ny < 0 || nx >= src.cols || ny >= src.rows)
                            continue;
                        uchar& l = label.at<uchar>(ny, nx);
                        if (l == 0) {
                            l = 1;
                            region.emplace_back(nx, ny);
                        }
                    }
                }
                const uchar mark = region.size() <= size_t(std::max(areaLimit, 0)) ? 2 : 3;
                for (const cv::Point& pt : region)
                    label.at<uchar>(pt.y, pt.x) = mark;
            }
        }

        if (dst.size() != src.size() || dst.type() != CV_8UC1)
            dst.create(src.size(), CV_8UC1);
        const uchar fill = checkMode == 0 ? 255 : 0;
        for (int y = 0; y < src.rows; ++y) {
            const uchar* s = src.ptr<uchar>(y);
            const uchar* l = label.ptr<uchar>(y);
            uchar* d = dst.ptr<uchar>(y);
            for (int x = 0; x < src.cols; ++x)
                d[x] = l[x] == 2 ? fill : s[x];
        }
    } catch (const std::exception&) {
    }
}
