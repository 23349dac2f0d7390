/*
 * Measures a histogram redraw on the 8-bit 5472 x 3648 frame in three forms. One counts with three
 * calcHist calls. One counts, turns the counts into 256 bins and renders ZVHistogramDrawUI into an
 * offscreen image. One only renders. The pair is reached when the full redraw takes at most twice
 * the counting time. paint_280x120 is reported without a pair.
 */
#include "ZVHistogramDrawUI.h"
#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QImage>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace
{
// The counting half of a histogram redraw: one cv::calcHist per channel.
void calcHist3(const cv::Mat& image, cv::Mat hist[3])
{
    const int size = 256;
    // The upper bound is exclusive, so each value from 0 to 255 falls into its own bin.
    const float range[] = {0.f, 256.f};
    const float* ranges[] = {range};
    for (int c = 0; c < 3; ++c)
        cv::calcHist(&image, 1, &c, cv::Mat(), hist[c], 1, &size, ranges);
}

// The 256 bins of all three channels, the largest scaled to 1000.
void toBins(const cv::Mat hist[3], int bins[256])
{
    float sums[256];
    float largest = 0.f;
    for (int i = 0; i < 256; ++i) {
        // Sums the three channels per bin. Example: with the largest sum 3000, a sum of 1500
        // becomes 500. An all-zero histogram yields all zeros instead of dividing by zero.
        sums[i] = hist[0].at<float>(i) + hist[1].at<float>(i) + hist[2].at<float>(i);
        largest = std::max(largest, sums[i]);
    }
    for (int i = 0; i < 256; ++i)
        bins[i] = largest > 0.f ? int(sums[i] * 1000.f / largest) : 0;
}
} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    const cv::Mat image = BenchRatio::frame8();
    const std::string label = BenchRatio::label(image);

    ZVHistogramDrawUI widget;
    widget.resize(280, 120);
    widget.SetLeftVal(40);
    widget.SetRightVal(200);
    // Matches the widget's 280 x 120 size, so render covers the whole canvas.
    QImage canvas(widget.size(), QImage::Format_ARGB32_Premultiplied);
    cv::Mat hist[3];
    int bins[256];

    BenchRatio::add("calcHist_3ch", label, [&]() {
        calcHist3(image, hist);
        benchmark::DoNotOptimize(hist[2].data);
    });
    BenchRatio::add("calcHist_3ch_and_paint", label, [&]() {
        calcHist3(image, hist);
        toBins(hist, bins);
        widget.SetHistogramData(bins, Qt::black);
        widget.render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    });
    // Bins are computed before registration, so paint_280x120 times only setting the data and
    // rendering.
    calcHist3(image, hist);
    toBins(hist, bins);
    BenchRatio::add("paint_280x120", "256 bars", [&]() {
        widget.SetHistogramData(bins, Qt::black);
        widget.render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    });
    return BenchRatio::run(argc, argv, {{"calcHist_3ch_and_paint", "calcHist_3ch", 2.0}});
}
