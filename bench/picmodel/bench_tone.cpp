#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "zvbench_ratio.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <utility>
#include <vector>

namespace
{

// A camera frame of 5472 x 3648 (20 megapixels), 8-bit BGR.
constexpr int kRows = 3648;
constexpr int kCols = 5472;
const char* const kLabel = "5472x3648 8U C3";

const cv::Mat& frame()
{
    static const cv::Mat m = [] {
        cv::Mat f(kRows, kCols, CV_8UC3);
        cv::RNG rng(20);
        rng.fill(f, cv::RNG::UNIFORM, 0, 256);
        // Smooth it a little so that the median sees neighbourhoods like a photograph's.
        cv::GaussianBlur(f, f, cv::Size(5, 5), 0.0);
        return f;
    }();
    return m;
}

const char* methodName(int method)
{
    return method == 1 ? "box" : method == 2 ? "median" : "Gaussian";
}

void setLabel(benchmark::State& state, int method, int radius)
{
    state.SetLabel(std::string(kLabel) + " " + methodName(method) + " r" + std::to_string(radius));
}

// ZVImgCore::Smooth on the working pair, the working image already of the backup's size and type
// (the panel's slider case: every call after the first).
void BM_Smooth(benchmark::State& state)
{
    const int method = static_cast<int>(state.range(0));
    const int radius = static_cast<int>(state.range(1));
    ZVImgCore::s_bakImg = frame().clone();
    ZVImgCore::s_curImg = frame().clone();
    ZVImgCore core;
    core.Smooth(method, radius);
    for (auto _ : state) {
        core.Smooth(method, radius);
        benchmark::DoNotOptimize(ZVImgCore::s_curImg.data);
        benchmark::ClobberMemory();
    }
    setLabel(state, method, radius);
    ZVImgCore::s_curImg.release();
    ZVImgCore::s_bakImg.release();
}

// The baseline: the bare OpenCV filter into a destination of the right size and type.
void BM_CvFilter(benchmark::State& state)
{
    const int method = static_cast<int>(state.range(0));
    const int radius = static_cast<int>(state.range(1));
    const int k = 2 * radius + 1;
    const cv::Mat src = frame().clone();
    cv::Mat dst(src.size(), src.type(), cv::Scalar::all(0));
    for (auto _ : state) {
        if (method == 1)
            cv::blur(src, dst, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
        else if (method == 2)
            cv::medianBlur(src, dst, k);
        else
            cv::GaussianBlur(src, dst, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REFLECT_101);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    setLabel(state, method, radius);
}

// The display histogram of the frame's display image; argument: the channel (0 all, 3 red).
void BM_CalcHistogram(benchmark::State& state)
{
    const int channel = static_cast<int>(state.range(0));
    cv::Mat src = frame().clone();
    ZVImgCore core;
    core.m_pImage = ZVImageConvert::ConvertCvToQImage(src, nullptr, core.m_pBrush);
    int histogram[256];
    for (auto _ : state) {
        core.calcHistogram(channel, histogram);
        benchmark::DoNotOptimize(histogram);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(kLabel) + (channel == 0 ? " all channels" : " one channel"));
}

// The baseline: cv::calcHist of one channel of the same display image (256 bins).
void BM_CvCalcHist(benchmark::State& state)
{
    cv::Mat src = frame().clone();
    QImage* image = ZVImageConvert::ConvertCvToQImage(src, nullptr, nullptr);
    const cv::Mat view(image->height(), image->width(), CV_8UC3, image->bits(), static_cast<size_t>(image->bytesPerLine()));
    const int channels[] = {0};
    const int histSize[] = {256};
    const float range[] = {0.0f, 256.0f};
    const float* ranges[] = {range};
    cv::Mat hist;
    for (auto _ : state) {
        cv::calcHist(&view, 1, channels, cv::Mat(), hist, 1, histSize, ranges, true, false);
        benchmark::DoNotOptimize(hist.data);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(kLabel) + " one channel");
    delete image;
}

const int kMethods[] = {0, 1, 2};
const int kRadii[] = {1, 3, 10};

// Each operation is registered right before its baseline, so that both run under the same load.
void registerBenchmarks()
{
    for (int method : kMethods) {
        for (int radius : kRadii) {
            benchmark::RegisterBenchmark("BM_Smooth", BM_Smooth)->Args({method, radius})->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark("BM_CvFilter", BM_CvFilter)->Args({method, radius})->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("BM_CalcHistogram", BM_CalcHistogram)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_CvCalcHist", BM_CvCalcHist)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    std::vector<BenchRatio::Pair> pairs;
    for (int method : kMethods) {
        for (int radius : kRadii) {
            const std::string args = "/" + std::to_string(method) + "/" + std::to_string(radius) + "/real_time";
            pairs.push_back({"BM_Smooth" + args, "BM_CvFilter" + args, 1.2});
        }
    }
    pairs.push_back({"BM_CalcHistogram/0/real_time", "BM_CvCalcHist", 2.0});
    pairs.push_back({"BM_CalcHistogram/3/real_time", "BM_CvCalcHist", 2.0});
    return BenchRatio::run(argc, argv, std::move(pairs));
}
