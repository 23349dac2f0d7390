#include "quilt_memory_p.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace
{
constexpr size_t kHugePage = size_t(2) << 20;

// Fills in the steps of a new matrix the way OpenCV's own allocator does and returns its bytes.
size_t matLayout(int dims, const int* sizes, int type, const void* data0, size_t* step)
{
    size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
        if (step) {
            if (data0 && step[i] != cv::Mat::AUTO_STEP)
                total = step[i];
            else
                step[i] = total;
        }
        total *= size_t(sizes[i]);
    }
    return total;
}

// Large blocks are mapped on a huge-page boundary and marked for huge pages; small ones come
// from the heap. A page fault then makes 2 MB resident at once, which is cheap for a buffer that
// is written in full anyway and costly for one that is not (hence not for the panorama).
class FullyWrittenAllocator final : public cv::MatAllocator
{
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step, cv::AccessFlag,
                           cv::UMatUsageFlags) const override
    {
        const size_t total = matLayout(dims, sizes, type, data0, step);
        auto* u = new cv::UMatData(this);
        u->size = total;
        if (data0) {
            u->data = u->origdata = static_cast<uchar*>(data0);
            u->flags |= cv::UMatData::USER_ALLOCATED;
            return u;
        }
        uchar* data = nullptr;
        uchar* base = nullptr;
#if defined(__linux__)
        if (total >= kHugePage) {
            const size_t length = mappedLength(total);
            void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                base = static_cast<uchar*>(p);
                data = reinterpret_cast<uchar*>((reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1));
#if defined(MADV_HUGEPAGE)
                madvise(data, roundUp(total), MADV_HUGEPAGE);
#endif
            }
        }
#endif
        if (!data) {
            data = static_cast<uchar*>(cv::fastMalloc(total ? total : 1));
            base = nullptr;
        }
        u->data = data;
        u->origdata = base ? base : data;
        if (base)
            u->userdata = const_cast<FullyWrittenAllocator*>(this);
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate(cv::UMatData* u) const override
    {
        if (!u)
            return;
        if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
#if defined(__linux__)
            if (u->userdata == this)
                munmap(u->origdata, mappedLength(u->size));
            else
#endif
                cv::fastFree(u->origdata);
        }
        delete u;
    }

private:
    static size_t roundUp(size_t n) { return (n + kHugePage - 1) & ~(kHugePage - 1); }
    // The mapping leaves room to start the block on a huge-page boundary.
    static size_t mappedLength(size_t n) { return roundUp(n) + kHugePage; }
};

// Allocates matrices with calloc: the spare room of a panorama buffer reads as 0 without being
// written, so pages that are never covered cost no resident memory.
class ZeroedMatAllocator final : public cv::MatAllocator
{
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step, cv::AccessFlag,
                           cv::UMatUsageFlags) const override
    {
        const size_t total = matLayout(dims, sizes, type, data0, step);
        uchar* data = static_cast<uchar*>(data0);
        if (!data) {
            data = static_cast<uchar*>(std::calloc(total ? total : 1, 1));
            if (!data)
                throw std::bad_alloc();
        }
        auto* u = new cv::UMatData(this);
        u->data = u->origdata = data;
        u->size = total;
        if (data0)
            u->flags |= cv::UMatData::USER_ALLOCATED;
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate(cv::UMatData* u) const override
    {
        if (!u)
            return;
        if (!(u->flags & cv::UMatData::USER_ALLOCATED))
            std::free(u->origdata);
        delete u;
    }
};
}

cv::MatAllocator* quilt_p::zeroedAllocator()
{
    // Never destroyed, so that matrices released during static destruction still find it.
    static cv::MatAllocator* allocator = new ZeroedMatAllocator;
    return allocator;
}

cv::MatAllocator* quilt_p::fullyWrittenAllocator()
{
    // Never destroyed, so that matrices released during static destruction still find it.
    static cv::MatAllocator* allocator = new FullyWrittenAllocator;
    return allocator;
}

cv::Mat quilt_p::scratchMat(cv::Mat& storage, int rows, int cols, int type, size_t offset)
{
    if (rows <= 0 || cols <= 0)
        return cv::Mat(std::max(rows, 0), std::max(cols, 0), type);
    const size_t bytes = offset + size_t(rows) * size_t(cols) * CV_ELEM_SIZE(type);
    if (storage.empty() || storage.total() * storage.elemSize() < bytes) {
        storage.release();
        storage.allocator = fullyWrittenAllocator();
        const size_t rowBytes = 4096;
        storage.create(int((bytes + rowBytes - 1) / rowBytes), int(rowBytes), CV_8UC1);
    }
    return cv::Mat(rows, cols, type, storage.data + offset);
}

size_t quilt_p::scratchBytes(int rows, int cols, int type)
{
    const size_t bytes = size_t(std::max(rows, 0)) * size_t(std::max(cols, 0)) * CV_ELEM_SIZE(type);
    return (bytes + 63) & ~size_t(63);
}
