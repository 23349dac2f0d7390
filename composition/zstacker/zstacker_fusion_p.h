#ifndef ZSTACKER_FUSION_P_H
#define ZSTACKER_FUSION_P_H

#include <opencv2/core.hpp>

#include <cmath>

namespace zstacker_p
{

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

#endif // ZSTACKER_FUSION_P_H
