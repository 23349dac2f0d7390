#ifndef ZVBENCH_IMGPANELS_H
#define ZVBENCH_IMGPANELS_H

#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"

#include <QImage>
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

// Shows @p image in @p shown as plain calls: 16-bit samples to 8 bits in @p eight, then BGR to
// RGB straight into the display image's buffer.
inline void display(const cv::Mat& image, cv::Mat& eight, QImage& shown)
{
    const cv::Mat* source = &image;
    if (image.depth() == CV_16U) {
        image.convertTo(eight, CV_8U, 1.0 / 256.0);
        source = &eight;
    }
    cv::Mat view(shown.height(), shown.width(), CV_8UC3, shown.bits(), static_cast<size_t>(shown.bytesPerLine()));
    cv::cvtColor(*source, view, cv::COLOR_BGR2RGB);
}
} // namespace BenchImgPanels

#endif // ZVBENCH_IMGPANELS_H
