#ifndef TIEDFRAMES_H
#define TIEDFRAMES_H

#include "zvtest.h"

#include <opencv2/core.hpp>

#include <utility>

// Returns two 64 x 64 colour frames whose focus values tie everywhere: the second differs by a
// fine checkerboard in planes 0 and 2 only, so the Gaussian levels below the finest stay equal and
// plane 1, which decides every pixel, is identical.
inline std::pair<cv::Mat, cv::Mat> tiedFrames()
{
    cv::Mat first;
    ZVTest::texture(64, 64, CV_8UC3, 21).convertTo(first, CV_8UC3, 200.0 / 255.0, 28.0);
    cv::Mat second = first.clone();
    for (int y = 0; y < second.rows; ++y)
        for (int x = 0; x < second.cols; ++x) {
            const int d = (x + y) % 2 == 0 ? 20 : -20;
            cv::Vec3b& px = second.at<cv::Vec3b>(y, x);
            px[0] = cv::saturate_cast<uchar>(px[0] + d);
            px[2] = cv::saturate_cast<uchar>(px[2] - d);
        }
    return {first, second};
}

#endif // TIEDFRAMES_H
