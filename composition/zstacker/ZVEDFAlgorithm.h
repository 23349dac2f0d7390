#ifndef ZVEDFALGORITHM_H
#define ZVEDFALGORITHM_H

#include "zstacker_export.h"

#include <opencv2/core.hpp>

// Extended-depth-of-field fusion of two images by Laplacian pyramids, with the choice of the
// low frequencies, the guided filter and the small-region removal it uses. No function lets an
// exception out; the sources' centre crops must be equal multiples of 2^levels. In
// RemoveSmallRegion, checkMode 0 fills dark regions with 255 and 1 clears bright ones, and
// neighbourMode 0 joins 4 neighbours and 1 all 8.
class ZSTACKER_EXPORT ZVEDFAlgorithm
{
public:
    // Constructs an empty object; every operation is static.
    ZVEDFAlgorithm() {}

    // Fuses @p src1 and @p src2 over @p levels levels into @p dst (may be @p src1), never into pixels another header shares; returns 0, or -1 leaving @p dst untouched.
    static int cvFunFuse_V10_CPU(const cv::Mat& src1, const cv::Mat& src2, cv::Mat& dst, double&, cv::Mat&,
                                 cv::Mat&, int levels, int areaLimit, int, int);

    // Blends @p src1 and @p src2 by local contrast into the 16-bit signed @p dst (empty for unequal inputs).
    static void cvLowFchoose_V5(cv::Mat src1, cv::Mat src2, cv::Mat& dst, int areaLimit, int);

    // Returns the 32-bit float guided filter of @p p with guide @p I, box side @p r and regularisation @p eps.
    static cv::Mat guidedFilter2(cv::Mat I, cv::Mat p, int r, double eps);

    // Writes @p src into @p dst (may be @p src) with its regions of at most @p areaLimit pixels filled or cleared.
    static void RemoveSmallRegion(cv::Mat& src, cv::Mat& dst, int areaLimit, int checkMode, int neighbourMode);
};

#endif // ZVEDFALGORITHM_H
