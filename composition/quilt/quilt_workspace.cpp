#include "quilt_workspace_p.h"
#include "quilt_memory_p.h"

#include <algorithm>

namespace
{
// The shared buffer is made of lines of one page, so that every storage starts on a page.
constexpr size_t kLine = 4096;

size_t linesFor(size_t bytes)
{
    return (bytes + kLine - 1) / kLine;
}
}

void quilt_p::shareWorkspace(Workspace& work, int rows, int cols, int detectScale)
{
    const cv::Vec3i key(rows, cols, detectScale);
    if (rows <= 0 || cols <= 0 || (!work.shared.empty() && work.sharedFor == key))
        return;
    const size_t pixels = size_t(rows) * size_t(cols);
    const size_t halfPixels = size_t(rows / 2) * size_t(cols / 2);
    const size_t gray = linesFor(pixels);
    const size_t half = linesFor(halfPixels);
    const size_t response = linesFor((detectScale == 2 ? halfPixels : pixels) * sizeof(float));
    const size_t distance = linesFor(pixels * sizeof(float));
    const size_t lines = std::max(2 * (gray + half + response), 2 * distance);

    // Every storage lets go of the old buffer first, so that it is freed before the new one is touched.
    for (Workspace::Detection& d : work.detection) {
        d.gray.release();
        d.half.release();
        d.response.release();
    }
    work.distanceOld.release();
    work.distanceNew.release();
    work.shared.release();
    work.shared.allocator = fullyWrittenAllocator();
    work.shared.create(int(lines), int(kLine), CV_8UC1);

    size_t line = 0;
    auto lend = [&work, &line](size_t count, cv::Mat& storage) {
        storage = work.shared.rowRange(int(line), int(line + count));
        line += count;
    };
    for (Workspace::Detection& d : work.detection) {
        lend(gray, d.gray);
        lend(half, d.half);
        lend(response, d.response);
    }
    line = 0;
    lend(distance, work.distanceOld);
    lend(distance, work.distanceNew);
    work.sharedFor = key;
}
