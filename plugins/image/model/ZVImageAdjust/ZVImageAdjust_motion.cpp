/*
 * Decides whether two frames show motion. Each frame becomes an 8-bit grey level smoothed by a 3 x
 * 3 Gaussian, every second row and column is compared, and the share of samples that differ by
 * more than 3 grey levels is returned as a percentage; IsImageMotion counts any share above 3 as
 * motion.
 */
#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstdlib>
#include <exception>

namespace
{

// The grey level of a frame as compared by the motion test: 8-bit samples as they are,
// 16-bit samples by their high byte, as the display shows them.
cv::Mat motionGrey(const cv::Mat& frame)
{
    cv::Mat grey;
    if (frame.channels() > 1)
        cv::cvtColor(frame, grey, cv::COLOR_RGB2GRAY);
    else
        frame.copyTo(grey);
    const cv::Mat k = cv::getGaussianKernel(3, 1.0, CV_64F);
    // getGaussianKernel returns a 3 x 1 column, so this pass smooths vertically and the transposed
    // kernel on the next line smooths horizontally, both at the frame's own depth.
    cv::filter2D(grey, grey, -1, k, cv::Point(-1, -1), 0, cv::BORDER_DEFAULT);
    cv::filter2D(grey, grey, -1, k.t(), cv::Point(-1, -1), 0, cv::BORDER_DEFAULT);
    if (grey.depth() == CV_8U)
        return grey;
    cv::Mat high(grey.size(), CV_8UC1);
    for (int y = 0; y < grey.rows; ++y) {
        const ushort* s = grey.ptr<ushort>(y);
        uchar* d = high.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x)
            d[x] = static_cast<uchar>(s[x] >> 8);
    }
    return high;
}

} // namespace

bool ZVImageAdjust::IsImageMotion(_tagZVIMG* first, _tagZVIMG* second)
{
    cv::Mat a;
    cv::Mat b;
    ZVImageConvert::ConvertZVImgToCv(first, a);
    ZVImageConvert::ConvertZVImgToCv(second, b);
    return Tasmir_ImageMotionModel(a, b) > 3;
}

int ZVImageAdjust::Tasmir_ImageMotionModel(cv::Mat first, cv::Mat second)
{
    // Frames that cannot be compared sample by sample count as motion.
    constexpr int kMotion = 100;
    try {
        if (first.empty() || second.empty() || first.dims > 2 || second.dims > 2
            || first.size() != second.size() || first.type() != second.type())
            return kMotion;
        const int cn = first.channels();
        if ((first.depth() != CV_8U && first.depth() != CV_16U) || (cn != 1 && cn != 3 && cn != 4))
            return kMotion;
        const cv::Mat a = motionGrey(first);
        const cv::Mat b = motionGrey(second);
        int64_t count = 0;
        for (int y = 0; y < b.rows; y += 2) {
            const uchar* pa = a.ptr<uchar>(y);
            const uchar* pb = b.ptr<uchar>(y);
            for (int x = 0; x < b.cols; x += 2)
                if (std::abs(pa[x] - pb[x]) > 3)
                    ++count;
        }
        // The sampled grid holds about a quarter of the pixels, so count x 400 / pixels is a
        // percentage. For 100 x 100 frames there are 2500 samples, and 50 changed samples give 50
        // x 400 / 100 / 100 = 2.
        return static_cast<int>(count * 400 / b.cols / b.rows);
    } catch (const std::exception&) {
        return kMotion;
    }
}
