#include "ZVImageAdjust.h"
#include "zvbench_ratio.h"

#include <opencv2/core.hpp>

// LightEx and GammaEx against cv::LUT over the same bytes. The 16-bit kernels map both bytes of
// every sample through an 8-bit table, so their baseline is cv::LUT over the 16-bit buffer seen
// as 8-bit samples (twice the columns): the same bytes, the same table walk.
int main(int argc, char** argv)
{
    static cv::Mat src8 = BenchRatio::frame8();
    static cv::Mat src16 = BenchRatio::frame16();
    static cv::Mat dst8 = BenchRatio::touched(src8.size(), src8.type());
    static cv::Mat dst16 = BenchRatio::touched(src16.size(), src16.type());
    static cv::Mat bytes16(src16.rows, src16.cols * 2, CV_8UC3, src16.data);
    static cv::Mat bytesOut16(dst16.rows, dst16.cols * 2, CV_8UC3, dst16.data);
    static cv::Mat table(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        table.at<uchar>(i) = cv::saturate_cast<uchar>(i * 1.2 + 20);

    const std::string l8 = BenchRatio::label(src8);
    const std::string l16 = BenchRatio::label(src16);
    BenchRatio::add("cv::LUT 8U", l8, [] { cv::LUT(src8, table, dst8); benchmark::DoNotOptimize(dst8.data); });
    BenchRatio::add("LightEx 8U", l8, [] { ZVImageAdjust::LightEx(20, 30, src8, dst8); benchmark::DoNotOptimize(dst8.data); });
    BenchRatio::add("GammaEx 8U", l8, [] { ZVImageAdjust::GammaEx(1.8f, src8, dst8); benchmark::DoNotOptimize(dst8.data); });
    BenchRatio::add("cv::LUT 16U bytes", l16, [] { cv::LUT(bytes16, table, bytesOut16); benchmark::DoNotOptimize(dst16.data); });
    BenchRatio::add("LightEx 16U", l16, [] { ZVImageAdjust::LightEx(20, 30, src16, dst16); benchmark::DoNotOptimize(dst16.data); });
    BenchRatio::add("GammaEx 16U", l16, [] { ZVImageAdjust::GammaEx(1.8f, src16, dst16); benchmark::DoNotOptimize(dst16.data); });

    return BenchRatio::run(argc, argv, {
        {"LightEx 8U", "cv::LUT 8U", 1.5},
        {"GammaEx 8U", "cv::LUT 8U", 1.5},
        {"LightEx 16U", "cv::LUT 16U bytes", 1.5},
        {"GammaEx 16U", "cv::LUT 16U bytes", 1.5},
    });
}
