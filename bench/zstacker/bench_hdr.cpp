#include "ZVMultiImageProcess.h"
#include "bench_support.h"

#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace
{

QString label(const benchmark::State& state)
{
    return QStringLiteral("%1 frames of %2x%3 8U C3").arg(state.range(2)).arg(state.range(0)).arg(state.range(1));
}

// The job reads its frames from BMP files, which decode at about the speed of a copy.
void BM_HDRJob(benchmark::State& state)
{
    ZVBench::runJob(state, &ZVMultiImageProcess::slotStartHDR, label(state) + QStringLiteral(" from BMP"));
}

// cv::cvtColor to YUV and cv::add into a 32-bit accumulator over frames already in memory.
void BM_YuvAddBaseline(benchmark::State& state)
{
    const int cols = int(state.range(0)), rows = int(state.range(1)), count = int(state.range(2));
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(ZVBench::randomFrame(rows, cols, unsigned(i + 1)));
    for (auto _ : state) {
        cv::Mat sum = cv::Mat::zeros(rows, cols, CV_32SC3);
        cv::Mat yuv;
        for (const cv::Mat& frame : frames) {
            cv::cvtColor(frame, yuv, cv::COLOR_BGR2YUV);
            cv::add(sum, yuv, sum, cv::noArray(), CV_32S);
        }
        benchmark::DoNotOptimize(sum.data);
    }
    state.SetLabel((label(state) + QStringLiteral(" in memory")).toStdString());
}

} // namespace

BENCHMARK(BM_HDRJob)->Args({2448, 2048, 16})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_YuvAddBaseline)->Args({2448, 2048, 16})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return ZVBench::runWithRatios(argc, argv, {{"BM_HDRJob", "BM_YuvAddBaseline", 2.0}});
}
