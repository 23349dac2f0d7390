#ifndef ZVBENCH_IMGPANELS_H
#define ZVBENCH_IMGPANELS_H

#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "zvbench_ratio.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <memory>

// What the image-panel benchmarks share: a view's manager on a loaded frame, and the display
// conversion written as plain OpenCV calls for the baselines. Link picstore, picmodel, matbridge.
namespace BenchImgPanels
{
// Returns a manager whose model holds @p frame as the loaded, active image.
inline std::unique_ptr<ZVImgMgr> loadedManager(const cv::Mat& frame)
{
    ZVImgCore::s_curImg = frame.clone();
    ZVImgCore::s_bakImg = frame.clone();
    auto* core = new ZVImgCore();
    core->m_nTempState = 1;
    core->m_pImage = ZVImageConvert::ConvertCvToQImage(ZVImgCore::s_curImg, nullptr, nullptr);
    return std::make_unique<ZVImgMgr>(core);
}

// The display of the baselines: a display image for frames of one size and its 8-bit scratch,
// both with their pages mapped before the timing starts.
class Display
{
public:
    explicit Display(cv::Size size)
        : m_eight(BenchRatio::touched(size, CV_8UC3))
        , m_shown(size.width, size.height, QImage::Format_RGB888)
    {
        m_shown.fill(Qt::black);
    }

    // Shows @p image as plain calls: 16-bit samples to 8 bits, then BGR to RGB straight into the
    // display image's buffer.
    void show(const cv::Mat& image)
    {
        const cv::Mat* source = &image;
        if (image.depth() == CV_16U) {
            image.convertTo(m_eight, CV_8U, 1.0 / 256.0);
            source = &m_eight;
        }
        cv::Mat view(m_shown.height(), m_shown.width(), CV_8UC3, m_shown.bits(), static_cast<size_t>(m_shown.bytesPerLine()));
        cv::cvtColor(*source, view, cv::COLOR_BGR2RGB);
        benchmark::DoNotOptimize(m_shown.constBits());
    }

private:
    cv::Mat m_eight;
    QImage m_shown;
};
} // namespace BenchImgPanels

#endif // ZVBENCH_IMGPANELS_H
