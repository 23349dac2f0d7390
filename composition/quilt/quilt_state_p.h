#ifndef QUILT_STATE_P_H
#define QUILT_STATE_P_H

#include "ZVStitchingAlgorithm.h"

namespace quilt_p
{
// Read access to what an algorithm object holds between steps besides its public fields.
struct AlgorithmState
{
    // Returns the panorama region that the object keeps to grow into, or an empty matrix.
    static const cv::Mat& panoramaStore(const ZVStitchingAlgorithm& algorithm) { return algorithm.m_matPanoramaStore; }
    // Returns true while the object holds working buffers.
    static bool holdsWorkspace(const ZVStitchingAlgorithm& algorithm) { return bool(algorithm.m_pWorkspace); }
};
}

#endif // QUILT_STATE_P_H
