#ifndef STITCHREGISTRATION_P_H
#define STITCHREGISTRATION_P_H

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ZVStitchReg
{
// Returns the corner budget ((cornerParam + 8) * (580 - 80 * scaleDivisor)) / 16, truncated
// toward zero; a negative budget means no limit.
inline int cornerBudget(int cornerParam, int scaleDivisor)
{
    // Computed in 64 bits so that out-of-range parameters cannot overflow; the sane range gives
    // the 32-bit result unchanged.
    const int64_t n = (int64_t(cornerParam) + 8) * (580 - 80 * int64_t(scaleDivisor)) / 16;
    return int(std::clamp<int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Returns the byte (o * w + n * (255 - w)) / 255 that the fusion writes for old byte @p o, new
// byte @p n and old-content weight @p w.
inline unsigned char featherBlend(int o, int n, int w)
{
    return static_cast<unsigned char>((o * w + n * (255 - w)) / 255);
}

// Returns scale * a / b element by element for one-channel CV_32F images, and 0 wherever b is 0.
cv::Mat guardedDivide(const cv::Mat& a, const cv::Mat& b, float scale);
}

#endif // STITCHREGISTRATION_P_H
