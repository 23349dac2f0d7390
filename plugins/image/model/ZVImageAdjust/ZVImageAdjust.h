#ifndef ZVIMAGEADJUST_H
#define ZVIMAGEADJUST_H

#include "tonekit_export.h"
#include "ZVImgRecord.h"

#include <QColor>
#include <opencv2/core.hpp>

// Pixel kernels of the interactive adjustments: brightness, contrast, gamma, saturation,
// sharpening and the motion test. Every kernel writing into a destination first gives it the
// source's size and type when it lacks them; source and destination may be the same matrix.
class TONEKIT_EXPORT ZVImageAdjust
{
public:
    ZVImageAdjust();

    // Maps every byte of @p src through the brightness and contrast table into @p dst; with both
    // values 0, @p dst becomes a deep copy of @p src.
    static void LightEx(int brightness, int contrast, cv::Mat& src, cv::Mat& dst);

    // Maps every byte of @p src through the gamma table into @p dst; a gamma of 1, 0 or below
    // (or not a number) makes @p dst a deep copy of @p src.
    static void GammaEx(float gamma, cv::Mat& src, cv::Mat& dst);

    // Shifts the HSL saturation of every pixel of a three-channel @p src by @p saturation into
    // @p dst; other channel counts leave @p dst as it was, 0 makes it a deep copy.
    static void SaturateEx(int saturation, cv::Mat& src, cv::Mat& dst);

    // Returns the hue, saturation and lightness (0..255) of @p color as red, green and blue.
    static QColor RGBtoHSL(QColor color);

    // Returns the colour of the hue, saturation and lightness carried by @p hsl's red, green and blue.
    static QColor HSLtoRGB(QColor hsl);

    // Returns one colour component (0..1) of the HSL conversion for @p hue in degrees.
    static float HueToRGB(float m1, float m2, float hue);

    // Sharpens an 8-bit one- or three-channel @p src into @p dst with blur width and strength
    // set by @p value (0..30); 0 makes @p dst a deep copy, other types leave it as it was.
    static void SharpenEx(int value, cv::Mat& src, cv::Mat& dst);

    // Sharpens the record's image in place by a thresholded unsharp mask.
    static void SharpUSM(_tagZVIMG* img, int threshold, float amount, float radius);

    // Sharpens @p src into @p dst by a thresholded unsharp mask (the luma only for three channels).
    static void SharpUSMEx(cv::Mat& src, cv::Mat& dst, int threshold, float amount, float radius);

    // Sharpens the samples of an 8- or 16-bit @p src into @p dst by a thresholded unsharp mask.
    static void Tasmir_SharpUSM(cv::Mat& src, cv::Mat& dst, int threshold, float amount, float radius);

    // Returns true when the two frames differ enough to count as motion.
    static bool IsImageMotion(_tagZVIMG* first, _tagZVIMG* second);

    // Returns the percentage of sampled positions whose grey level changed by more than 3
    // between @p first and @p second; 100 when the frames cannot be compared.
    static int Tasmir_ImageMotionModel(cv::Mat first, cv::Mat second);
};

#endif // ZVIMAGEADJUST_H
