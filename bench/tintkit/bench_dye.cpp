#include "ZVImageDye.h"
#include "zvbench_ratio.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <string>
#include <utility>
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

// The dye settings measured, each with OpenCV's default threads (0) and on one thread (1).
struct DyeCase
{
    int bits;
    int optimize;
    int grey;
};
const DyeCase kDyeCases[] = {{8, 0, 0}, {8, 1, 0}, {8, 0, 1}, {8, 1, 1}, {16, 0, 0}};
const int kThreadChoices[] = {0, 1};

void dyeArgs(benchmark::internal::Benchmark* b)
{
    for (int threads : kThreadChoices)
        for (const DyeCase& c : kDyeCases)
            b->Args({c.bits, c.optimize, c.grey, threads});
}

BENCHMARK(BM_Dye)->Apply(dyeArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LUT)->ArgsProduct({{8, 16}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// Each dye is set against cv::LUT over the same bytes on the same threads.
int main(int argc, char** argv)
{
    std::vector<BenchRatio::Pair> pairs;
    for (int threads : kThreadChoices) {
        const std::string t = "/" + std::to_string(threads) + "/real_time";
        for (const DyeCase& c : kDyeCases) {
            const std::string bits = std::to_string(c.bits);
            pairs.push_back({"BM_Dye/" + bits + "/" + std::to_string(c.optimize) + "/" + std::to_string(c.grey) + t,
                             "BM_LUT/" + bits + t, 1.5});
        }
    }
    return BenchRatio::run(argc, argv, std::move(pairs));
}
