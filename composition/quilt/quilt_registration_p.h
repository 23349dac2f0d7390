#ifndef QUILT_REGISTRATION_P_H
#define QUILT_REGISTRATION_P_H

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quilt_p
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

// Returns true for the channel counts that the gray conversion accepts (one, three or four).
inline bool grayConvertible(const cv::Mat& m)
{
    return m.channels() == 1 || m.channels() == 3 || m.channels() == 4;
}
}

#endif // QUILT_REGISTRATION_P_H
