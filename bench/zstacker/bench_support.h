#ifndef BENCH_SUPPORT_H
#define BENCH_SUPPORT_H

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ZVBench
{

// A matrix allocator that counts the bytes of matrix buffers alive and their peak, so that
// a job's peak memory can be read in frames; every buffer OpenCV makes for a cv::Mat,
// cv::imread's result included, goes through it.
class CountingAllocator : public cv::MatAllocator
{
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step, cv::AccessFlag,
                           cv::UMatUsageFlags) const override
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
        auto* u = new cv::UMatData(this);
        u->size = total;
        if (data0) {
            u->data = u->origdata = static_cast<uchar*>(data0);
            u->flags |= cv::UMatData::USER_ALLOCATED;
        } else {
            u->data = u->origdata = static_cast<uchar*>(cv::fastMalloc(total));
            const size_t now = m_live.fetch_add(total) + total;
            size_t peak = m_peak.load();
            while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
            }
        }
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate(cv::UMatData* u) const override
    {
        if (!u)
            return;
        if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
            cv::fastFree(u->origdata);
            m_live.fetch_sub(u->size);
        }
        delete u;
    }

    // Starts a new peak measurement at the bytes alive now and returns them.
    size_t resetPeak() const
    {
        const size_t now = m_live.load();
        m_peak.store(now);
        return now;
    }
    size_t peak() const { return m_peak.load(); }

private:
    mutable std::atomic<size_t> m_live{0};
    mutable std::atomic<size_t> m_peak{0};
};

inline CountingAllocator& allocator()
{
    static CountingAllocator counting;
    return counting;
}

// Console output plus, at the end, the ratio of each operation to its baseline.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Pair
    {
        std::string operation;
        std::string baseline;
        double goal;
    };

    explicit RatioReporter(std::vector<Pair> pairs)
        : m_pairs(std::move(pairs))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        for (const Pair& pair : m_pairs) {
            const auto op = m_times.find(pair.operation);
            const auto base = m_times.find(pair.baseline);
            if (op == m_times.end() || base == m_times.end() || base->second <= 0.0)
                continue;
            const double ratio = op->second / base->second;
            std::printf("ratio %s / %s = %.2f (goal <= %.2f: %s)\n", pair.operation.c_str(), pair.baseline.c_str(),
                        ratio, pair.goal, ratio <= pair.goal ? "met" : "not met");
        }
    }

private:
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_times;
};

inline int runWithRatios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs)
{
    // Large buffers stay in the heap once freed, as in a process that has run a job before;
    // otherwise each iteration faults every page of its images in anew, which costs more than
    // the image work itself on virtual machines.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    cv::Mat::setDefaultAllocator(&allocator());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

inline cv::Mat randomFrame(int rows, int cols, unsigned seed)
{
    cv::Mat frame(rows, cols, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
}

}

#endif // BENCH_SUPPORT_H
