#include "quilt_parallel_p.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
// 0 on a thread that runs no stage of its own: the budget is then OpenCV's thread setting.
thread_local int t_budget = 0;

// Sets the budget of the current thread for the lifetime of the object.
class BudgetScope
{
public:
    explicit BudgetScope(int budget)
        : m_saved(t_budget)
    {
        t_budget = budget;
    }
    ~BudgetScope() { t_budget = m_saved; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    int m_saved;
};
}

int quilt_p::threadBudget()
{
    if (t_budget > 0)
        return t_budget;
    return std::max(1, cv::getNumThreads());
}

void quilt_p::forEach(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    const int budget = threadBudget();
    const int threads = std::min(count, budget);
    if (threads <= 1) {
        BudgetScope scope(budget);
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    const int share = std::max(1, budget / threads);
    std::atomic<int> next(0);
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&]() {
        BudgetScope scope(share);
        for (;;) {
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            try {
                task(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Without another thread the remaining tasks simply run on the ones already started.
            break;
        }
    }
    work();
    for (std::thread& h : helpers)
        h.join();
    if (failure)
        std::rethrow_exception(failure);
}

void quilt_p::forRanges(int count, int minLength, const std::function<void(int, int)>& task)
{
    if (count <= 0)
        return;
    const int budget = threadBudget();
    // A few ranges per thread even out threads that the machine's other work slows down.
    const int most = std::max(1, count / std::max(1, minLength));
    const int ranges = budget <= 1 ? 1 : std::min(most, budget * 4);
    forEach(ranges, [&](int r) {
        const int begin = int(int64_t(count) * r / ranges);
        const int end = int(int64_t(count) * (r + 1) / ranges);
        if (begin < end)
            task(begin, end);
    });
}

void quilt_p::copyRows(const cv::Mat& src, cv::Mat& dst)
{
    CV_Assert(src.size() == dst.size() && src.type() == dst.type());
    const size_t rowBytes = size_t(src.cols) * src.elemSize();
    forRanges(src.rows, 64, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r)
            std::memcpy(dst.ptr<uchar>(r), src.ptr<uchar>(r), rowBytes);
    });
}
