/*
 * Times cv::Levels::adjust on a random 5472 x 3648 BGR frame against cv::LUT with the tables the
 * same settings produce. Both report the frame size and the bytes processed, and main allows
 * Levels 1.5 times the LUT's time.
 */
#include "Levels.h"
#include "zvbench_ratio.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <string>

namespace
{

// Settings that change all three tables, as the histogram panel's levels do.
cv::Levels makeLevels()
{
    cv::Levels levels;
    levels.composite.shadow = 20;
    levels.composite.highlight = 230;
    // Red and blue get settings of their own on top of the composite ones.
    levels.red.midtones = 1.4f;
    levels.blue.outShadow = 10;
    return levels;
}

cv::Mat makeSource(benchmark::State& state)
{
    // Args {5472, 3648} give 3648 rows of 5472 columns, and the exclusive upper bound 256 lets
    // values reach 255.
    cv::Mat src(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)), CV_8UC3);
    cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(256));
    return src;
}

void label(benchmark::State& state, const cv::Mat& src)
{
    state.SetLabel(std::to_string(src.cols) + "x" + std::to_string(src.rows) + " 8U C3");
    // With 3648 x 5472 pixels of 3 bytes, each iteration counts 59,885,568 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.total() * src.elemSize()));
}

void BM_LevelsAdjust(benchmark::State& state)
{
    const cv::Mat src = makeSource(state);
    // Allocated before the loop so that no iteration pays for allocation.
    cv::Mat dst(src.size(), src.type());
    cv::Levels levels = makeLevels();
    for (auto _ : state) {
        // Keeping the result stops the call from being optimised away.
        int result = levels.adjust(src, dst);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    label(state, src);
}

// The baseline: OpenCV's table lookup with the same three tables.
void BM_CvLUT(benchmark::State& state)
{
    const cv::Mat src = makeSource(state);
    cv::Mat dst(src.size(), src.type());
    unsigned char tables[3][256];
    makeLevels().createColorTables(tables);
    cv::Mat lut(1, 256, CV_8UC3);
    // Channel c of the 1 x 256 three-channel table holds tables[c], so cv::LUT maps each pixel's
    // channel c through its own table.
    for (int i = 0; i < 256; ++i)
        lut.at<cv::Vec3b>(0, i) = cv::Vec3b(tables[0][i], tables[1][i], tables[2][i]);
    for (auto _ : state) {
        cv::LUT(src, lut, dst);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    label(state, src);
}

BENCHMARK(BM_LevelsAdjust)->Args({5472, 3648})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvLUT)->Args({5472, 3648})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return BenchRatio::run(argc, argv, {{"BM_LevelsAdjust", "BM_CvLUT", 1.5}});
}
