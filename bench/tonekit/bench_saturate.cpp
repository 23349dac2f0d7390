#include "ZVImageAdjust.h"
#include "zvbench_ratio.h"

#include <opencv2/imgproc.hpp>

// SaturateEx against cv::cvtColor BGR to HLS and back. OpenCV converts 8-bit and float images
// to HLS but not 16-bit ones, so the 16-bit kernel is set against the 8-bit twin's conversion:
// the same pixel count.
int main(int argc, char** argv)
{
    static cv::Mat src8 = BenchRatio::frame8();
    static cv::Mat src16 = BenchRatio::frame16();
    static cv::Mat dst8 = BenchRatio::touched(src8.size(), src8.type());
    static cv::Mat dst16 = BenchRatio::touched(src16.size(), src16.type());
    static cv::Mat hls = BenchRatio::touched(src8.size(), src8.type());

    const std::string l8 = BenchRatio::label(src8);
    const std::string l16 = BenchRatio::label(src16);
    BenchRatio::add("cvtColor HLS and back 8U", l8, [] {
        cv::cvtColor(src8, hls, cv::COLOR_BGR2HLS);
        cv::cvtColor(hls, dst8, cv::COLOR_HLS2BGR);
        benchmark::DoNotOptimize(dst8.data);
    });
    BenchRatio::add("SaturateEx 8U", l8, [] { ZVImageAdjust::SaturateEx(40, src8, dst8); benchmark::DoNotOptimize(dst8.data); });
    BenchRatio::add("SaturateEx 16U", l16, [] { ZVImageAdjust::SaturateEx(40, src16, dst16); benchmark::DoNotOptimize(dst16.data); });

    // A thumbnail, where the cost of each call's own set-up shows beside the pixel work.
    static cv::Mat small8 = src8(cv::Rect(0, 0, 160, 120)).clone();
    static cv::Mat smallOut8 = BenchRatio::touched(small8.size(), small8.type());
    static cv::Mat smallHls = BenchRatio::touched(small8.size(), small8.type());
    const std::string lSmall = BenchRatio::label(small8);
    BenchRatio::add("cvtColor HLS and back 8U small", lSmall, [] {
        cv::cvtColor(small8, smallHls, cv::COLOR_BGR2HLS);
        cv::cvtColor(smallHls, smallOut8, cv::COLOR_HLS2BGR);
        benchmark::DoNotOptimize(smallOut8.data);
    }, benchmark::kMicrosecond);
    BenchRatio::add("SaturateEx 8U small", lSmall, [] {
        ZVImageAdjust::SaturateEx(40, small8, smallOut8);
        benchmark::DoNotOptimize(smallOut8.data);
    }, benchmark::kMicrosecond);

    return BenchRatio::run(argc, argv, {
        {"SaturateEx 8U", "cvtColor HLS and back 8U", 3.0},
        {"SaturateEx 16U", "cvtColor HLS and back 8U", 3.0},
        {"SaturateEx 8U small", "cvtColor HLS and back 8U small", 3.0},
    });
}
