/*
 * Benchmarks EDF fusion on two random 2448x2048 BGR frames. One run folds the second frame into a
 * copy of the first through cvFunFuse_V10_CPU. A bare five-level Laplacian pyramid build and
 * collapse serves as its baseline, and a third run covers the whole EDF job over four BMP files.
 * The fold also reports its peak matrix memory above the inputs, in frames, from the counting
 * allocator that runWithRatios installs.
 */
#include "ZVEDFAlgorithm.h"
#include "ZVMultiImageProcess.h"
#include "bench_support.h"

#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace
{

const int kLevels = 5;

QString label(const benchmark::State& state)
{
    return QStringLiteral("%1x%2 8U C3, %3 levels").arg(state.range(0)).arg(state.range(1)).arg(kLevels);
}

void BM_EDFFold(benchmark::State& state)
{
    const int cols = int(state.range(0)), rows = int(state.range(1));
    const cv::Mat first = ZVBench::randomFrame(rows, cols, 1);
    const cv::Mat second = ZVBench::randomFrame(rows, cols, 2);
    const double frameBytes = double(first.total() * first.elemSize());
    // The accumulated frame is both source and result, so each call folds the second frame in
    // place; the other outputs are thrown away.
    auto fold = [&second](cv::Mat& accumulated) {
        double unusedValue = 0.0;
        cv::Mat unused1, unused2;
        return ZVEDFAlgorithm::cvFunFuse_V10_CPU(accumulated, second, accumulated, unusedValue, unused1, unused2,
                                                 kLevels, 1000, 2, 255);
    };
    cv::Mat warmUp = first.clone();
    // Untimed warm-up; a nonzero return makes the benchmark skip with an error.
    if (fold(warmUp) != 0)
        state.SkipWithError("the fusion refused the images");
    double peakFrames = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        cv::Mat accumulated = first.clone();
        // The clone is made before the reset, so base already counts both inputs and the
        // accumulator, and the peak measures only what the fusion adds.
        const size_t base = ZVBench::allocator().resetPeak();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fold(accumulated));
        benchmark::DoNotOptimize(accumulated.data);
        // Keeps the last iteration's value; a rise of 45,121,536 bytes over 15,040,512-byte frames
        // gives 3.0.
        peakFrames = double(ZVBench::allocator().peak() - base) / frameBytes;
    }
    state.SetLabel(label(state).toStdString());
    state.counters["peak_frames_above_inputs"] = peakFrames;
}

// The bare pyramid work: 16-bit signed Laplacian pyramids of both images, one collapsed.
void BM_PyramidBaseline(benchmark::State& state)
{
    const int cols = int(state.range(0)), rows = int(state.range(1));
    const cv::Mat first = ZVBench::randomFrame(rows, cols, 1);
    const cv::Mat second = ZVBench::randomFrame(rows, cols, 2);
    auto pyramids = [&first, &second] {
        std::vector<cv::Mat> bands1, bands2;
        cv::Mat level1, level2;
        // Signed 16-bit, because bands are differences and can be negative.
        first.convertTo(level1, CV_16SC3);
        second.convertTo(level2, CV_16SC3);
        for (int k = 0; k < kLevels; ++k) {
            // The pairs hold pointers, so the loop writes into level1, level2 and their band
            // lists; a 2448x2048 level ends at 77x64 after five halvings.
            for (auto [level, bands] : {std::make_pair(&level1, &bands1), std::make_pair(&level2, &bands2)}) {
                cv::Mat down, up, band;
                cv::pyrDown(*level, down);
                cv::pyrUp(down, up, level->size());
                cv::subtract(*level, up, band);
                bands->push_back(band);
                *level = down;
            }
        }
        cv::Mat low = level1;
        // Collapses only the first pyramid, starting from the coarsest band.
        for (int k = kLevels - 1; k >= 0; --k) {
            cv::Mat up;
            cv::pyrUp(low, up, bands1[size_t(k)].size());
            cv::add(up, bands1[size_t(k)], low);
        }
        benchmark::DoNotOptimize(low.data);
        benchmark::DoNotOptimize(bands2.back().data);
    };
    pyramids();
    for (auto _ : state)
        pyramids();
    state.SetLabel(label(state).toStdString());
}

// The whole EDF job over files, for its time and its peak memory in frames.
void BM_EDFJob(benchmark::State& state)
{
    ZVBench::runJob(state, &ZVMultiImageProcess::slotStartEDF, QStringLiteral("%1 frames of %2x%3 8U C3 from BMP").arg(state.range(2)).arg(state.range(0)).arg(state.range(1)));
}

} // namespace

BENCHMARK(BM_EDFFold)->Args({2448, 2048})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PyramidBaseline)->Args({2448, 2048})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EDFJob)->Args({2448, 2048, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return ZVBench::runWithRatios(argc, argv, {{"BM_EDFFold", "BM_PyramidBaseline", 2.5}});
}
