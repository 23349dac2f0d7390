/*
 * Computes automatic levels from histograms of 8-bit gray or packed three-byte pixels, and
 * stretches such buffers in place through 256-entry lookup tables. The AutoCount functions count
 * every byte into per-channel histograms, and rangeOfHistogram turns each histogram's first and
 * last occupied bins into low and high. The Stretch functions build one table per channel with
 * stretchTable and rewrite each byte through it. Buffers are read as width times height pixels
 * with no row padding.
 */
#include "ZVImageDye.h"
#include "tintkit_levels_p.h"

#include <algorithm>
#include <cmath>

namespace
{
// Zero for a non-positive side, so the callers' loops run no times; the product is taken in 64
// bits so that large images do not overflow int.
int64_t pixelCount(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return int64_t(width) * int64_t(height);
}
}

void tintkit_p::rangeOfHistogram(const uint64_t hist[256], ushort* low, ushort* high)
{
    // An all-zero histogram finds no bin and keeps 0..255.
    int lo = 0;
    int hi = 255;
    for (int i = 0; i < 256; ++i) {
        if (hist[i] != 0) {
            lo = i;
            break;
        }
    }
    for (int i = 255; i >= 0; --i) {
        if (hist[i] != 0) {
            hi = i;
            break;
        }
    }
    *low = ushort(lo);
    *high = ushort(hi);
    widen(low, high);
}

void tintkit_p::widen(ushort* low, ushort* high)
{
    // Example: low = high = 100 gives 99..101; low = high = 0 gives 0..1, since high rises by one
    // and low cannot go below zero.
    if (*low + 1 >= *high) {
        *high = *high < 254 ? ushort(*high + 1) : ushort(255);
        *low = *low < 2 ? ushort(0) : ushort(*low - 1);
    }
}

void tintkit_p::stretchTable(ushort low, ushort high, uchar table[256])
{
    // lo is capped at 253 and hi kept within 2..255. Example: with lo = 50 and hi = 200, entry 125
    // gives floor(75 / 150 * 255 + 0.5) = 128.
    const int lo = std::min<int>(low, 253);
    const int hi = std::clamp<int>(high, 2, 255);
    for (int i = 0; i <= lo; ++i)
        table[i] = 0;
    for (int i = lo + 1; i < hi; ++i)
        table[i] = uchar(std::floor(double(i - lo) / double(hi - lo) * 255.0 + 0.5));
    // The top range is written last so that it wins where hi <= lo.
    for (int i = hi; i < 256; ++i)
        table[i] = 255;
}

bool AutoCountHistoGray(uchar* data, int width, int height, ushort* low, ushort* high)
{
    if (!data || !low || !high)
        return false;
    uint64_t hist[256] = {};
    const int64_t n = pixelCount(width, height);
    for (int64_t i = 0; i < n; ++i)
        ++hist[data[i]];
    tintkit_p::rangeOfHistogram(hist, low, high);
    return true;
}

bool StretchLevelsGray(ushort low, ushort high, uchar* data, int width, int height)
{
    if (!data)
        return false;
    uchar table[256];
    tintkit_p::stretchTable(low, high, table);
    const int64_t n = pixelCount(width, height);
    for (int64_t i = 0; i < n; ++i)
        data[i] = table[data[i]];
    return true;
}

bool AutoCountHistoRGB24(uchar* data, int width, int height, tagZV_LEVELS& levels)
{
    if (!data)
        return false;
    uint64_t hist[3][256] = {};
    const int64_t n = pixelCount(width, height);
    for (int64_t i = 0; i < n; ++i) {
        const uchar* p = data + 3 * i;
        ++hist[0][p[0]];
        ++hist[1][p[1]];
        ++hist[2][p[2]];
    }
    levels = tagZV_LEVELS();
    tintkit_p::rangeOfHistogram(hist[0], &levels.usLowB, &levels.usHighB);
    tintkit_p::rangeOfHistogram(hist[1], &levels.usLowG, &levels.usHighG);
    tintkit_p::rangeOfHistogram(hist[2], &levels.usLowR, &levels.usHighR);
    return true;
}

bool StretchLevelsRGB24(tagZV_LEVELS levels, uchar* data, int width, int height)
{
    if (!data)
        return false;
    uchar tables[3][256];
    tintkit_p::stretchTable(levels.usLowB, levels.usHighB, tables[0]);
    tintkit_p::stretchTable(levels.usLowG, levels.usHighG, tables[1]);
    tintkit_p::stretchTable(levels.usLowR, levels.usHighR, tables[2]);
    const int64_t n = pixelCount(width, height);
    for (int64_t i = 0; i < n; ++i) {
        uchar* p = data + 3 * i;
        p[0] = tables[0][p[0]];
        p[1] = tables[1][p[1]];
        p[2] = tables[2][p[2]];
    }
    return true;
}
