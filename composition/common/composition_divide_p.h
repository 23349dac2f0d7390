#ifndef COMPOSITION_DIVIDE_P_H
#define COMPOSITION_DIVIDE_P_H

#include <opencv2/core.hpp>

namespace composition_p
{
// Returns (num * scale) / den element by element in single precision for 32-bit float images of
// one size and type, and 0 wherever den is 0 (never NaN or infinity).
inline cv::Mat guardedDivide(const cv::Mat& num, const cv::Mat& den, float scale = 1.0f)
{
    CV_Assert(num.depth() == CV_32F && num.type() == den.type() && num.size() == den.size());
    cv::Mat out(num.size(), num.type());
    const int width = num.cols * num.channels();
    for (int y = 0; y < num.rows; ++y) {
        const float* a = num.ptr<float>(y);
        const float* b = den.ptr<float>(y);
        float* o = out.ptr<float>(y);
        for (int x = 0; x < width; ++x)
            o[x] = b[x] != 0.0f ? a[x] * scale / b[x] : 0.0f;
    }
    return out;
}
}

#endif // COMPOSITION_DIVIDE_P_H
