#ifndef QUILT_PARALLEL_P_H
#define QUILT_PARALLEL_P_H

#include <opencv2/core.hpp>

#include <functional>

namespace quilt_p
{
// Returns how many threads a stage started on this thread may use: OpenCV's thread setting at
// the outermost level, the share handed down by the enclosing parallel stage inside one.
int threadBudget();

// Runs @p task(i) for every i in [0, count) on up to threadBudget() threads (the caller's among
// them) and returns when all are done; the first exception a task throws is rethrown here. Tasks
// started together share the remaining thread budget among themselves.
void forEach(int count, const std::function<void(int)>& task);

// Runs @p task(begin, end) over [0, count) cut into consecutive ranges of at least @p minLength
// (one range per thread at most); every index belongs to exactly one range.
void forRanges(int count, int minLength, const std::function<void(int, int)>& task);

// Copies the pixels of @p src into @p dst, of the same size and type, rows shared out among
// threads: the first touch of fresh pages is what such a copy mostly costs, and it spreads too.
void copyRows(const cv::Mat& src, cv::Mat& dst);
}

#endif // QUILT_PARALLEL_P_H
