#ifndef QUILT_MEMORY_P_H
#define QUILT_MEMORY_P_H

#include <opencv2/core.hpp>

namespace quilt_p
{
// Returns the allocator for zero-filled matrices (calloc): the spare room of a panorama buffer
// reads as 0 without being written, so pages that are never covered cost no resident memory.
cv::MatAllocator* zeroedAllocator();

// Returns the allocator for matrices that are written in full before they are read: large ones
// get huge pages where the system offers them, so that their first touch costs few page faults.
cv::MatAllocator* fullyWrittenAllocator();

// Returns a continuous matrix header of the given size and type over the bytes of @p storage
// from byte @p offset on (a multiple of 64), which is made large enough first (by
// fullyWrittenAllocator(); earlier headers over it are then left on the old bytes). The header is
// a matrix of its own: filters see exactly its rows and columns as the whole image.
cv::Mat scratchMat(cv::Mat& storage, int rows, int cols, int type, size_t offset = 0);

// Returns the bytes that a scratchMat() of the given size and type takes, rounded up to 64.
size_t scratchBytes(int rows, int cols, int type);
}

#endif // QUILT_MEMORY_P_H
