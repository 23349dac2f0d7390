/*
 * Compares the smoothing panel with a plain OpenCV filter plus display conversion. It runs on an
 * 8-bit and a 16-bit 5472 x 3648 frame, for three methods and the radii 2 and 15. For each of the
 * twelve combinations main registers a panel benchmark, a baseline benchmark and a pair with a
 * goal ratio of 1.2. The panel side loads the frame into a fresh manager, sets the checkbox, combo
 * box and slider, then times the slider-release slot. The baseline times filter() followed by
 * Display::show on buffers mapped beforehand.
 */
#include "ZVImgSmoothUI.h"

#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "zvbench_gui.h"
#include "zvbench_imgpanels.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <string>

namespace
{
// Indexed by method number, the same value the combo box receives and filter() switches on.
const char* const kMethods[] = {"gaussian", "box", "median"};

// The filter as the image model runs it, on ready buffers.
void filter(const cv::Mat& bak, cv::Mat& cur, cv::Mat& work8, cv::Mat& out8, int method, int radius)
{
    // Turns the radius into an odd kernel side: radius 2 gives 5 x 5, radius 15 gives 31 x 31.
    const int k = 2 * radius + 1;
    if (method == 1) {
        cv::blur(bak, cur, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    } else if (method == 2) {
        // The 16-bit median goes through 8 bits: divide by 256, filter, then multiply by 257,
        // which maps 255 back to 65535. cv::medianBlur takes 16-bit input only for apertures 3 and
        // 5.
        if (bak.depth() == CV_8U) {
            cv::medianBlur(bak, cur, k);
        } else {
            bak.convertTo(work8, CV_8U, 1.0 / 256.0);
            cv::medianBlur(work8, out8, k);
            out8.convertTo(cur, CV_16U, 257.0);
        }
    } else {
        cv::GaussianBlur(bak, cur, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REFLECT_101);
    }
}

// Builds names such as "panel_smooth/median/r15/16U". UseRealTime adds a suffix to the full run
// name, so Reporter finds these through its function-name map.
std::string runName(const char* side, int method, int radius, const cv::Mat& frame)
{
    return std::string(side) + "/" + kMethods[method] + "/r" + std::to_string(radius) + (frame.depth() == CV_16U ? "/16U" : "/8U");
}
} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    // Both frames come from the same seed, and frame16 is frame8 multiplied by 257.
    const cv::Mat frames[] = {BenchRatio::frame8(), BenchRatio::frame16()};
    QWidget parent;
    // One panel, owned by parent, serves all twelve panel benchmarks. The [&] captures stay valid
    // because frames and parent outlive BenchRatio::run.
    auto* panel = new ZVImgSmoothUI(&parent);

    std::vector<BenchRatio::Pair> pairs;
    for (const cv::Mat& frame : frames) {
        const std::string label = BenchRatio::label(frame);
        for (int method = 0; method < 3; ++method) {
            for (int radius : {2, 15}) {
                const std::string op = runName("panel_smooth", method, radius, frame);
                const std::string base = runName("opencv_filter_and_display", method, radius, frame);
                benchmark::RegisterBenchmark(op.c_str(), [&, panel, method, radius, label](benchmark::State& state) {
                    // A fresh manager per run resets the model's images to the unfiltered frame,
                    // so earlier runs leave no filtered result behind.
                    auto mgr = BenchImgPanels::loadedManager(frame);
                    panel->ActivateControlUI(mgr.get());
                    panel->findChild<QCheckBox*>(QStringLiteral("checkBox"))->setChecked(true);
                    panel->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(method);
                    panel->findChild<QSlider*>(QStringLiteral("horizontalSlider"))->setValue(radius);
                    // One smoothing step as a press or release of the slider runs it.
                    QMetaObject::invokeMethod(panel, "on_horizontalSlider_sliderReleased");
                    // The call before the loop runs untimed, so every timed call follows one
                    // completed smoothing step.
                    for (auto _ : state) {
                        QMetaObject::invokeMethod(panel, "on_horizontalSlider_sliderReleased");
                        benchmark::DoNotOptimize(mgr->m_pImgCore->m_pImage->constBits());
                    }
                    // Runs while mgr is still alive; the manager is destroyed when the lambda
                    // returns.
                    panel->UpdateControlUI();
                    state.SetLabel(label);
                })->UseRealTime()->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(base.c_str(), [&, method, radius, label](benchmark::State& state) {
                    // Buffers come pre-touched so first-write page faults fall outside the timing,
                    // as they do for the panel's already-allocated model.
                    cv::Mat cur = BenchRatio::touched(frame.size(), frame.type());
                    cv::Mat work8 = BenchRatio::touched(frame.size(), CV_8UC3);
                    cv::Mat out8 = BenchRatio::touched(frame.size(), CV_8UC3);
                    BenchImgPanels::Display display(frame.size());
                    for (auto _ : state) {
                        filter(frame, cur, work8, out8, method, radius);
                        display.show(cur);
                    }
                    state.SetLabel(label);
                })->UseRealTime()->Unit(benchmark::kMillisecond);
                // The panel may take up to 1.2 times the baseline's time.
                pairs.push_back({op, base, 1.2});
            }
        }
    }
    return BenchRatio::run(argc, argv, pairs);
}
