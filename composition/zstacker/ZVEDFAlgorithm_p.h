#ifndef ZVEDFALGORITHM_P_H
#define ZVEDFALGORITHM_P_H

#include <opencv2/core.hpp>

#include <cmath>

namespace ZVEDFPrivate
{

// Returns @p num / @p den element by element for 32-bit float images of one size and type,
// with 0 where the divisor is 0 (never NaN or infinity).
inline cv::Mat guardedDivide(const cv::Mat& num, const cv::Mat& den)
{
    CV_Assert(num.depth() == CV_32F && num.type() == den.type() && num.size() == den.size());
    cv::Mat out(num.size(), num.type());
    const int width = num.cols * num.channels();
    for (int y = 0; y < num.rows; ++y) {
        const float* a = num.ptr<float>(y);
        const float* b = den.ptr<float>(y);
        float* o = out.ptr<float>(y);
        for (int x = 0; x < width; ++x)
            o[x] = b[x] != 0.f ? a[x] / b[x] : 0.f;
    }
    return out;
}

// Sets @p n to the fusion's block size 2^@p levels; false for levels that give none.
inline bool fusionBlockSize(int levels, int* n)
{
    if (levels < 0 || levels > 30)
        return false;
    *n = int(std::ldexp(1.0, levels));
    return true;
}

// Returns the centre region of a cols x rows image that the fusion keeps at block size @p n.
inline cv::Rect fusionCrop(int cols, int rows, int n)
{
    const int hc = (cols % n) >> 1;
    const int hr = (rows % n) >> 1;
    return cv::Rect(hc, hr, cols - 2 * hc, rows - 2 * hr);
}

// Returns true when @p crop can be reduced and expanded back over the levels of block size @p n.
inline bool fusionCropUsable(const cv::Rect& crop, int n)
{
    return crop.width >= n && crop.height >= n && crop.width % n == 0 && crop.height % n == 0;
}

}

#endif // ZVEDFALGORITHM_P_H
