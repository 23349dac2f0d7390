#ifndef QUILT_ACCEPTANCE_P_H
#define QUILT_ACCEPTANCE_P_H

#include "ZVStitchingAlgorithm.h"

#include <cstdint>
#include <cstdlib>

namespace quilt_p
{
// Returns true when the record of a step allows placing a frame of @p frameRows x @p frameCols
// (full size) at scale divisor @p divisor: check passed, at least 11 consensus pairs, the shift
// along the dominant axis strictly between (1 - maxOverlap) and (1 - minOverlap) of the frame's
// size in that axis (a tie takes the rows), and both shifts below one frame size. Offsets are in
// working scale, so they are compared with the frame reduced alike.
inline bool isAccepted(const stitchflags& flags, int frameRows, int frameCols, int divisor, float minOverlap,
                       float maxOverlap)
{
    if (flags.nOverlapOk != 1 || flags.nMatchCount < 11)
        return false;
    const int cols = divisor > 1 ? frameCols / divisor : frameCols;
    const int rows = divisor > 1 ? frameRows / divisor : frameRows;
    const int64_t adx = std::llabs(int64_t(flags.nOffsetX));
    const int64_t ady = std::llabs(int64_t(flags.nOffsetY));
    const int64_t m = adx > ady ? adx : ady;
    const int dominant = adx > ady ? cols : rows;
    const float low = (1.0f - maxOverlap) * float(dominant);
    const float high = (1.0f - minOverlap) * float(dominant);
    if (!(low < float(m) && float(m) < high))
        return false;
    // A shift of one image size along the other axis would leave the grown panorama.
    return adx < cols && ady < rows;
}
}

#endif // QUILT_ACCEPTANCE_P_H
