#include "ZVImageDye.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kCols = 5472;
constexpr int kRows = 3648;

const cv::Mat& source(int depth)
{
    static cv::Mat images[2];
    cv::Mat& m = images[depth == CV_16U ? 1 : 0];
    if (m.empty()) {
        m.create(kRows, kCols, CV_MAKETYPE(depth, 3));
        cv::RNG rng(7);
        rng.fill(m, cv::RNG::UNIFORM, 0, depth == CV_16U ? 65536 : 256);
    }
    return m;
}

std::string label(int depth)
{
    return std::to_string(kCols) + "x" + std::to_string(kRows) + (depth == CV_16U ? " 16U" : " 8U") + " C3";
}

// Sets OpenCV's worker count for one run: 0 keeps the default, 1 runs on the calling thread only.
class ThreadScope
{
public:
    explicit ThreadScope(int64_t threads)
        : m_old(cv::getNumThreads())
    {
        if (threads > 0)
            cv::setNumThreads(int(threads));
    }
    ~ThreadScope() { cv::setNumThreads(m_old); }

private:
    int m_old;
};

// Args: bits (8 or 16), optimize, brightest channel as grey, OpenCV threads (0: default).
void BM_Dye(benchmark::State& state)
{
    const ThreadScope threads(state.range(3));
    const int depth = state.range(0) == 16 ? CV_16U : CV_8U;
    cv::Mat src = source(depth);
    cv::Mat dst(src.size(), CV_MAKETYPE(depth, 3));
    const bool optimize = state.range(1) != 0;
    const bool brightest = state.range(2) != 0;
    ZVImageDye::Dye(src, dst, 200, 100, 50, optimize, brightest);
    for (auto _ : state) {
        ZVImageDye::Dye(src, dst, 200, 100, 50, optimize, brightest);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    state.SetLabel(label(depth));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.total() * src.elemSize()));
}

// cv::LUT over the same bytes (a 16-bit image is looked up byte by byte). Args: bits, OpenCV threads.
void BM_LUT(benchmark::State& state)
{
    const ThreadScope threads(state.range(1));
    const int depth = state.range(0) == 16 ? CV_16U : CV_8U;
    const cv::Mat& image = source(depth);
    cv::Mat bytes(image.rows, int(image.cols * image.elemSize()), CV_8UC1, image.data);
    cv::Mat lut(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        lut.at<uchar>(i) = uchar(255 - i);
    cv::Mat dst(bytes.size(), CV_8UC1);
    cv::LUT(bytes, lut, dst);
    for (auto _ : state) {
        cv::LUT(bytes, lut, dst);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    state.SetLabel(label(depth));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.total()));
}

void dyeArgs(benchmark::internal::Benchmark* b)
{
    for (int threads : {0, 1}) {
        for (int flags = 0; flags < 4; ++flags)
            b->Args({8, flags & 1, flags >> 1, threads});
        b->Args({16, 0, 0, threads});
    }
}

BENCHMARK(BM_Dye)->Apply(dyeArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LUT)->ArgsProduct({{8, 16}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the time per iteration of every run so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds;
    std::map<std::string, double> medians;

    double timeOf(const std::string& name) const
    {
        const auto m = medians.find(name);
        if (m != medians.end())
            return m->second;
        const auto s = seconds.find(name);
        return s != seconds.end() ? s->second : 0;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The median of repetitions wins over single runs when repetitions are asked for.
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatio to cv::LUT over the same bytes (goal: at most 1.5)\n");
    std::map<std::string, double> all = reporter.seconds;
    all.insert(reporter.medians.begin(), reporter.medians.end());
    for (const auto& entry : all) {
        if (entry.first.rfind("BM_Dye/", 0) != 0)
            continue;
        // BM_Dye/<bits>/<optimize>/<grey>/<threads>/real_time against BM_LUT/<bits>/<threads>/real_time.
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t at; (at = entry.first.find('/', from)) != std::string::npos; from = at + 1)
            parts.push_back(entry.first.substr(from, at - from));
        if (parts.size() < 5)
            continue;
        const double base = reporter.timeOf("BM_LUT/" + parts[1] + "/" + parts[4] + "/real_time");
        if (base > 0)
            std::printf("  %-28s %.2f\n", entry.first.c_str(), reporter.timeOf(entry.first) / base);
    }
    benchmark::Shutdown();
    return 0;
}
