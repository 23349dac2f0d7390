#ifndef ZVLEVELS_H
#define ZVLEVELS_H

#include "Levels.h"
#include "ZVImageConvert.h"

#include <opencv2/core.hpp>

namespace ZVTest
{
// Returns what the image model's levels make of @p backup on @p channel (0 all, 1 blue, 2 green,
// 3 red) between @p low and @p high: the level's table on the channel's samples of the 8-bit
// colour rendering, brought back to the backup's type; a copy of the backup when the table
// changes no value; an empty matrix when the levels of all channels are refused. Link picmodel
// and matbridge.
inline cv::Mat levelled(const cv::Mat& backup, int channel, int low, int high)
{
    cv::Level level;
    level.shadow = low;
    level.highlight = high;
    unsigned char table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    if (!level.createColorTable(table) && channel == 0)
        return cv::Mat();
    bool identity = true;
    for (int i = 0; i < 256; ++i)
        identity = identity && table[i] == i;
    if (identity)
        return backup.clone();
    cv::Mat lut(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i) {
        cv::Vec3b entry(static_cast<uchar>(i), static_cast<uchar>(i), static_cast<uchar>(i));
        for (int c = 0; c < 3; ++c) {
            if (channel == 0 || channel == c + 1)
                entry[c] = table[i];
        }
        lut.at<cv::Vec3b>(0, i) = entry;
    }
    cv::Mat work;
    ZVImageConvert::ConvertColorMode(backup, work, CV_8UC3);
    cv::Mat out;
    cv::LUT(work, lut, out);
    ZVImageConvert::ConvertColorMode(out, out, backup.type());
    return out;
}
} // namespace ZVTest

#endif // ZVLEVELS_H
