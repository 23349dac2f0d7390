#ifndef BENCH_SUPPORT_H
#define BENCH_SUPPORT_H

#include "ZVMultiImageProcess.h"
#include "zvbench_ratio.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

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

inline int runWithRatios(int argc, char** argv, std::vector<BenchRatio::Pair> pairs)
{
    // Large buffers stay in the heap once freed, as in a process that has run a job before;
    // otherwise each iteration faults every page of its images in anew, which costs more than
    // the image work itself on virtual machines.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    cv::Mat::setDefaultAllocator(&allocator());
    return BenchRatio::run(argc, argv, std::move(pairs));
}

inline cv::Mat randomFrame(int rows, int cols, unsigned seed)
{
    cv::Mat frame(rows, cols, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
}

// Times one whole job (@p start on a new worker) over range(2) BMP frames of range(0) x range(1),
// and reports its peak memory in frames; one untimed warm-up run comes first.
inline void runJob(benchmark::State& state, void (ZVMultiImageProcess::*start)(), const QString& label)
{
    const int cols = int(state.range(0)), rows = int(state.range(1)), count = int(state.range(2));
    QTemporaryDir dir;
    QList<QString> paths;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("frame%1.bmp").arg(i));
        cv::imwrite(path.toStdString(), randomFrame(rows, cols, unsigned(i + 1)));
        paths << path;
    }
    const double frameBytes = double(rows) * cols * 3;
    {
        ZVMultiImageProcess warmUp;
        warmUp.m_listImagePath = paths;
        (warmUp.*start)();
    }
    double peakFrames = 0.0;
    for (auto _ : state) {
        ZVMultiImageProcess worker;
        worker.m_listImagePath = paths;
        const size_t base = allocator().resetPeak();
        (worker.*start)();
        benchmark::DoNotOptimize(worker.m_matResult.data);
        peakFrames = double(allocator().peak() - base) / frameBytes;
        if (worker.m_matResult.empty())
            state.SkipWithError("the job failed");
    }
    state.SetLabel(label.toStdString());
    state.counters["peak_frames"] = peakFrames;
}

}

#endif // BENCH_SUPPORT_H
