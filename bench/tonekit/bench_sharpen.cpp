#include "ZVImageAdjust.h"
#include "zvbench_ratio.h"

#include <opencv2/imgproc.hpp>

// SharpenEx against the OpenCV unsharp mask of the same width: a 5x5 cv::GaussianBlur with
// sigma value / 10 and cv::addWeighted. SharpenEx takes 8-bit images only (16-bit images are
// reduced to 8 bits before sharpening), so there is no 16-bit pair.
int main(int argc, char** argv)
{
    static cv::Mat src8 = BenchRatio::frame8();
    static cv::Mat dst8 = BenchRatio::touched(src8.size(), src8.type());
    static cv::Mat blur = BenchRatio::touched(src8.size(), src8.type());

    const std::string l8 = BenchRatio::label(src8);
    for (int value : {10, 30}) {
        const double sigma = value / 10.0;
        BenchRatio::add("GaussianBlur+addWeighted " + std::to_string(value), l8, [sigma] {
            cv::GaussianBlur(src8, blur, cv::Size(5, 5), sigma);
            cv::addWeighted(src8, 1.0 + sigma, blur, -sigma, 0.0, dst8);
            benchmark::DoNotOptimize(dst8.data);
        });
        BenchRatio::add("SharpenEx " + std::to_string(value), l8, [value] {
            ZVImageAdjust::SharpenEx(value, src8, dst8);
            benchmark::DoNotOptimize(dst8.data);
        });
    }

    return BenchRatio::run(argc, argv, {
        {"SharpenEx 10", "GaussianBlur+addWeighted 10", 2.0},
        {"SharpenEx 30", "GaussianBlur+addWeighted 30", 2.0},
    });
}
