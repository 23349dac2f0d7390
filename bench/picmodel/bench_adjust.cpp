#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "zvbench_ratio.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <utility>
#include <vector>

namespace
{

enum Kind { Bright = 1, Contrast = 2, Gamma = 3, Saturate = 4, Sharpen = 5 };

cv::Mat makeFrame(benchmark::State& state)
{
    cv::Mat frame(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)), CV_8UC3);
    cv::RNG rng(20);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
}

void label(benchmark::State& state, const cv::Mat& frame)
{
    state.SetLabel(std::to_string(frame.cols) + "x" + std::to_string(frame.rows) + " 8U C3");
}

// Two values per kind, taken in turn as a slider moves, so that no call is refused as unchanged.
int sliderValue(int kind, bool odd)
{
    switch (kind) {
    case Gamma:
        return odd ? 150 : 160;
    case Sharpen:
        return odd ? 8 : 9;
    default:
        return odd ? 40 : 41;
    }
}

bool step(ZVImgCore& core, int kind, int value)
{
    switch (kind) {
    case Bright:
        return core.Bright(value);
    case Contrast:
        return core.Contrast(value);
    case Gamma:
        return core.Gamma(value / 100.0f);
    case Saturate:
        return core.Saturate(value);
    default:
        return core.Sharpen(value);
    }
}

void kernel(int kind, int value, cv::Mat& src, cv::Mat& dst)
{
    switch (kind) {
    case Bright:
        ZVImageAdjust::LightEx(value, 0, src, dst);
        break;
    case Contrast:
        ZVImageAdjust::LightEx(0, value, src, dst);
        break;
    case Gamma:
        ZVImageAdjust::GammaEx(value / 100.0f, src, dst);
        break;
    case Saturate:
        ZVImageAdjust::SaturateEx(value, src, dst);
        break;
    default:
        ZVImageAdjust::SharpenEx(value, src, dst);
        break;
    }
}

// A slider step on the model: the base of the kind is already taken, the image is not shown
// (temporary state 0), so the step is the kernel plus the model's own work.
void BM_ModelStep(benchmark::State& state, int kind)
{
    const cv::Mat frame = makeFrame(state);
    ZVImgCore::s_curImg = frame.clone();
    ZVImgCore::s_bakImg = frame.clone();
    ZVImgCore core;
    core.m_nTempState = 0;
    step(core, kind, sliderValue(kind, false) + 1);
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        benchmark::DoNotOptimize(step(core, kind, sliderValue(kind, odd)));
        benchmark::DoNotOptimize(ZVImgCore::s_curImg.data);
        benchmark::ClobberMemory();
    }
    label(state, frame);
    ZVImgCore::s_curImg.release();
    ZVImgCore::s_bakImg.release();
}

// The baseline: the bare kernel from a base into a destination of the right size.
void BM_Kernel(benchmark::State& state, int kind)
{
    cv::Mat base = makeFrame(state);
    cv::Mat dst = base.clone();
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        kernel(kind, sliderValue(kind, odd), base, dst);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    label(state, base);
}

// The display conversion as the adjustments run it: the previous display image is handed over
// and replaced by the result.
void BM_ConvertCvToQImage(benchmark::State& state)
{
    cv::Mat frame = makeFrame(state);
    QImage* image = ZVImageConvert::ConvertCvToQImage(frame, nullptr, nullptr);
    for (auto _ : state) {
        image = ZVImageConvert::ConvertCvToQImage(frame, image, nullptr);
        benchmark::DoNotOptimize(image);
        benchmark::ClobberMemory();
    }
    delete image;
    label(state, frame);
}

// The baseline: cv::cvtColor BGR to RGB straight into an existing image's own buffer.
void BM_CvtColorIntoImage(benchmark::State& state)
{
    const cv::Mat frame = makeFrame(state);
    QImage image(frame.cols, frame.rows, QImage::Format_RGB888);
    image.fill(0);
    cv::Mat view(frame.rows, frame.cols, CV_8UC3, image.bits(), static_cast<size_t>(image.bytesPerLine()));
    for (auto _ : state) {
        cv::cvtColor(frame, view, cv::COLOR_BGR2RGB);
        benchmark::DoNotOptimize(view.data);
        benchmark::ClobberMemory();
    }
    label(state, frame);
}

const char* const kKindNames[] = {"", "Bright", "Contrast", "Gamma", "Saturate", "Sharpen"};

} // namespace

int main(int argc, char** argv)
{
    std::vector<BenchRatio::Pair> pairs;
    for (int kind = Bright; kind <= Sharpen; ++kind) {
        const std::string model = std::string("BM_ModelStep/") + kKindNames[kind];
        const std::string bare = std::string("BM_Kernel/") + kKindNames[kind];
        benchmark::RegisterBenchmark(model.c_str(), BM_ModelStep, kind)
            ->Args({5472, 3648})->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(bare.c_str(), BM_Kernel, kind)
            ->Args({5472, 3648})->Unit(benchmark::kMillisecond)->UseRealTime();
        pairs.push_back({model, bare, 1.3});
    }
    benchmark::RegisterBenchmark("BM_ConvertCvToQImage", BM_ConvertCvToQImage)
        ->Args({5472, 3648})->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_CvtColorIntoImage", BM_CvtColorIntoImage)
        ->Args({5472, 3648})->Unit(benchmark::kMillisecond)->UseRealTime();
    pairs.push_back({"BM_ConvertCvToQImage", "BM_CvtColorIntoImage", 1.5});
    return BenchRatio::run(argc, argv, std::move(pairs));
}
