#ifndef TONEKIT_KERNELS_P_H
#define TONEKIT_KERNELS_P_H

#include <opencv2/core.hpp>

#include <cstdint>

namespace tonekit_p
{

// Gives @p dst the size and type of @p src unless it already has them (then its buffer stays).
inline void prepareDestination(const cv::Mat& src, cv::Mat& dst)
{
    dst.create(src.size(), src.type());
}

// Replaces @p dst by a deep copy of @p src in a matrix of its own.
inline void assignDeepCopy(const cv::Mat& src, cv::Mat& dst)
{
    cv::Mat copy;
    src.copyTo(copy);
    dst = copy;
}

// Returns true when the pixel buffers of @p a and @p b share any byte.
inline bool sharesPixels(const cv::Mat& a, const cv::Mat& b)
{
    if (a.empty() || b.empty())
        return false;
    return a.datastart < b.dataend && b.datastart < a.dataend;
}

// Returns the number of stripes for a parallel pass over @p bytes bytes in @p rows rows.
inline int stripesFor(int rows, double bytes)
{
    const double perStripe = 1 << 18;
    const double wanted = bytes / perStripe;
    if (wanted < 2.0)
        return 1;
    return wanted > rows ? rows : static_cast<int>(wanted);
}

// Integer HSL of one colour: hue 0..255 (wrapped into 8 bits), saturation, lightness.
struct Hsl
{
    int h;
    int s;
    int l;
};

inline Hsl rgbToHsl(int r, int g, int b)
{
    const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const int sum = mx + mn;
    const int diff = mx - mn;
    Hsl out;
    out.l = (sum * 255 + 255) / 510;
    if (mx == mn) {
        out.h = 170;
        out.s = 0;
        return out;
    }
    if (out.l <= 127)
        out.s = (diff * 255 + sum / 2) / sum;
    else
        out.s = (diff * 255 + (510 - sum) / 2) / (510 - sum);
    const int rd = ((mx - r) * 42 + diff / 2) / diff;
    const int gd = ((mx - g) * 42 + diff / 2) / diff;
    const int bd = ((mx - b) * 42 + diff / 2) / diff;
    int h;
    if (r == mx)
        h = bd - gd;
    else if (g == mx)
        h = 85 + rd - bd;
    else
        h = 170 + gd - rd;
    out.h = h & 0xFF;
    return out;
}

inline float hueToRgb(float m1, float m2, float hue)
{
    if (hue > 360.0f)
        hue -= 360.0f;
    else if (hue < 0.0f)
        hue += 360.0f;
    if (hue < 60.0f)
        return m1 + (m2 - m1) * hue / 60.0f;
    if (hue < 180.0f)
        return m2;
    if (hue < 240.0f)
        return m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
    return m1;
}

// The two HSL helper values of a saturation and lightness on the 0..255 scale.
struct HslLevels
{
    float m1;
    float m2;
    float l;
    bool grey;
};

inline HslLevels hslLevels(int sat, int light)
{
    HslLevels out;
    const float s = static_cast<float>(sat) / 255.0f;
    const float l = static_cast<float>(light) / 255.0f;
    out.m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    out.m1 = 2.0f * l - out.m2;
    out.l = l;
    out.grey = s == 0.0f;
    return out;
}

inline float hueDegrees(int hue)
{
    return static_cast<float>(hue) * 360.0f / 255.0f;
}

// A colour component of the HSL conversion as the byte it is stored in.
inline int componentByte(float value)
{
    return static_cast<int>(value * 255.0f) & 0xFF;
}

inline int greyByte(float l)
{
    return static_cast<int>(l * 255.0f);
}

} // namespace tonekit_p

#endif // TONEKIT_KERNELS_P_H
