/*
 * Benchmarks the histogram panel on an 8-bit and a 16-bit frame against plain OpenCV and Qt work
 * of the same kind. For each frame, three panel benchmarks drive the panel's spin boxes or its
 * histogram refresh on a freshly loaded manager. Each is registered beside a baseline that does
 * comparable work directly: a LUT and display, a copy and display, or three calcHist calls. The
 * panel and baseline names are collected as pairs, each with a factor, and handed to
 * BenchRatio::run.
 */
#include "ZVImgHistogramUI.h"

#include "Levels.h"
#include "ZVHistogramDrawUI.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "zvbench_gui.h"
#include "zvbench_imgpanels.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QImage>
#include <QSpinBox>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <string>

namespace
{
// The table of levels 40..255 on all channels, as one cv::LUT table.
cv::Mat levelsTable(int low)
{
    // Only the composite shadow is changed from the default, and createColorTables fills one
    // 256-entry table per channel, which are then interleaved into a single three-channel LUT row.
    cv::Levels levels;
    levels.composite.shadow = low;
    unsigned char tables[3][256];
    levels.createColorTables(tables);
    cv::Mat lut(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i)
        lut.at<cv::Vec3b>(0, i) = cv::Vec3b(tables[0][i], tables[1][i], tables[2][i]);
    return lut;
}

std::string depthName(const cv::Mat& frame)
{
    // Any depth other than 16U is labelled 8U.
    return frame.depth() == CV_16U ? "16U" : "8U";
}
} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    // Each frame gets its own set of benchmarks, told apart by the depth suffix on every name.
    const cv::Mat frames[] = {BenchRatio::frame8(), BenchRatio::frame16()};
    QWidget parent;
    // The panel is owned by parent through Qt parenting, and the lambdas capture it by reference,
    // so parent must live until BenchRatio::run returns, as it does here in main.
    auto* panel = new ZVImgHistogramUI(&parent);
    // The panel's widgets are found by object name so the benchmarks change them as a user would.
    auto* left = panel->findChild<QSpinBox*>(QStringLiteral("spinBoxLeft"));
    auto* right = panel->findChild<QSpinBox*>(QStringLiteral("spinBoxRight"));
    auto* curve = panel->findChild<ZVHistogramDrawUI*>(QStringLiteral("histogramDrawUI"));
    parent.resize(400, 300);
    curve->resize(280, 120);

    // Each pair holds a panel benchmark name, its baseline name and a factor passed to
    // BenchRatio::run.
    std::vector<BenchRatio::Pair> pairs;
    for (const cv::Mat& frame : frames) {
        const std::string label = BenchRatio::label(frame);
        const std::string d = depthName(frame);

        // One spin-box change: the levels of the backup, then the redraw.
        benchmark::RegisterBenchmark(("panel_levels_step/" + d).c_str(), [&, label](benchmark::State& state) {
            // Each run loads a new manager and activates the panel on it, so no state carries over
            // from an earlier run.
            auto mgr = BenchImgPanels::loadedManager(frame);
            panel->ActivateControlUI(mgr.get());
            int low = 40;
            for (auto _ : state) {
                left->setValue(low);
                // The value alternates 40, 41, 40 so every setValue is a real change; QSpinBox
                // emits no valueChanged when the value stays the same.
                low = low == 40 ? 41 : 40;
            }
            // label is captured by value because it is a loop local; frame stays valid by
            // reference since frames lives in main.
            state.SetLabel(label);
        })->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("lut_and_display/" + d).c_str(), [&, label](benchmark::State& state) {
            // The table and all buffers are built before the loop, so only the conversion, lookup
            // and display are timed.
            const cv::Mat lut = levelsTable(40);
            cv::Mat bak8 = BenchRatio::touched(frame.size(), CV_8UC3);
            cv::Mat cur8 = BenchRatio::touched(frame.size(), CV_8UC3);
            cv::Mat cur = BenchRatio::touched(frame.size(), frame.type());
            BenchImgPanels::Display display(frame.size());
            for (auto _ : state) {
                if (frame.depth() == CV_16U) {
                    // A 16-bit frame is scaled to 8 bits, looked up and scaled back: 65535 / 256
                    // rounds and saturates to 255, and 255 * 257 gives 65535 again, so the full
                    // range survives.
                    frame.convertTo(bak8, CV_8U, 1.0 / 256.0);
                    cv::LUT(bak8, lut, cur8);
                    cur8.convertTo(cur, CV_16U, 257.0);
                } else {
                    // An 8-bit frame is looked up directly into cur, which has the frame's type.
                    cv::LUT(frame, lut, cur);
                }
                display.show(cur);
            }
            state.SetLabel(label);
        })->UseRealTime()->Unit(benchmark::kMillisecond);
        pairs.push_back({"panel_levels_step/" + d, "lut_and_display/" + d, 1.3});

        // The refresh's step to 0..255: a copy of the backup, then the redraw.
        benchmark::RegisterBenchmark(("panel_identity_step/" + d).c_str(), [&, label](benchmark::State& state) {
            auto mgr = BenchImgPanels::loadedManager(frame);
            panel->ActivateControlUI(mgr.get());
            // The value is set to 254 before timing so the first timed step to 255 is a change.
            right->setValue(254);
            for (auto _ : state) {
                // Only the step from 254 to 255 is timed; the reset to 254 runs with the clock
                // paused.
                state.PauseTiming();
                right->setValue(254);
                state.ResumeTiming();
                right->setValue(255);
            }
            state.SetLabel(label);
        })->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("copy_and_display/" + d).c_str(), [&, label](benchmark::State& state) {
            cv::Mat cur = BenchRatio::touched(frame.size(), frame.type());
            BenchImgPanels::Display display(frame.size());
            for (auto _ : state) {
                frame.copyTo(cur);
                display.show(cur);
            }
            state.SetLabel(label);
        })->UseRealTime()->Unit(benchmark::kMillisecond);
        // Only the 16-bit identity step is paired; the 8-bit one is measured but not compared.
        if (frame.depth() == CV_16U)
            pairs.push_back({"panel_identity_step/" + d, "copy_and_display/" + d, 1.2});

        // The histogram redraw: the model's count of the display image and one paint.
        benchmark::RegisterBenchmark(("panel_histogram_redraw/" + d).c_str(), [&, label](benchmark::State& state) {
            auto mgr = BenchImgPanels::loadedManager(frame);
            panel->ActivateControlUI(mgr.get());
            // The canvas matches the curve widget's size (280 x 120 after the resize above) and is
            // made once, outside the loop.
            QImage canvas(curve->size(), QImage::Format_ARGB32_Premultiplied);
            for (auto _ : state) {
                panel->doHistogram();
                curve->render(&canvas);
                benchmark::DoNotOptimize(canvas.constBits());
            }
            state.SetLabel(label);
        })->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("calcHist_3ch/" + d).c_str(), [&, label](benchmark::State& state) {
            auto mgr = BenchImgPanels::loadedManager(frame);
            // The manager's display image is wrapped in place as three 8-bit channels, with
            // bytesPerLine as the row step so QImage's 4-byte-aligned rows are walked correctly.
            const QImage& shown = *mgr->m_pImgCore->m_pImage;
            const cv::Mat image(shown.height(), shown.width(), CV_8UC3, const_cast<uchar*>(shown.constBits()),
                                static_cast<size_t>(shown.bytesPerLine()));
            const int size = 256;
            // 256 bins over [0, 256) give every 8-bit value its own bin, since the upper bound is
            // exclusive.
            const float range[] = {0.f, 256.f};
            const float* ranges[] = {range};
            cv::Mat hist[3];
            for (auto _ : state) {
                for (int c = 0; c < 3; ++c)
                    cv::calcHist(&image, 1, &c, cv::Mat(), hist[c], 1, &size, ranges);
                benchmark::DoNotOptimize(hist[2].data);
            }
            state.SetLabel(label);
        })->UseRealTime()->Unit(benchmark::kMillisecond);
        pairs.push_back({"panel_histogram_redraw/" + d, "calcHist_3ch/" + d, 2.0});
    }
    return BenchRatio::run(argc, argv, pairs);
}
