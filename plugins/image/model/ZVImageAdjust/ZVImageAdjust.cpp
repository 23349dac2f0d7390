#include "ZVImageAdjust.h"
#include "tonekit_kernels_p.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

using namespace tonekit_p;

namespace
{

// Table kernels map every byte of 8- and 16-bit images (both bytes of a 16-bit sample on
// their own); other depths are left alone.
bool isByteMappable(const cv::Mat& src)
{
    return src.dims <= 2 && (src.depth() == CV_8U || src.depth() == CV_16U);
}

// Returns the table entry of a real value: truncated toward zero, then clamped to 0..255.
uchar truncatedEntry(double v)
{
    if (v >= 256.0)
        return 255;
    if (!(v >= 1.0))
        return 0;
    return static_cast<uchar>(static_cast<int>(v));
}

// Maps @p n bytes. The table is widened into a local array and eight bytes go in and out at a
// time: no store can then alias the table, and the eight look-ups overlap.
void mapRun(const uchar* table, const uchar* s, uchar* d, size_t n)
{
    uint32_t t[256];
    for (int k = 0; k < 256; ++k)
        t[k] = table[k];
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t in;
        std::memcpy(&in, s + i, 8);
        const uint32_t lo = t[in & 0xFF] | t[(in >> 8) & 0xFF] << 8 | t[(in >> 16) & 0xFF] << 16 | t[(in >> 24) & 0xFF] << 24;
        const uint32_t hi = t[(in >> 32) & 0xFF] | t[(in >> 40) & 0xFF] << 8 | t[(in >> 48) & 0xFF] << 16 | t[(in >> 56) & 0xFF] << 24;
        const uint64_t out = lo | static_cast<uint64_t>(hi) << 32;
        std::memcpy(d + i, &out, 8);
    }
    for (; i < n; ++i)
        d[i] = static_cast<uchar>(t[s[i]]);
}

void applyTable(const uchar* table, const cv::Mat& src, cv::Mat& dst)
{
    const size_t rowBytes = static_cast<size_t>(src.cols) * src.elemSize();
    if (src.isContinuous() && dst.isContinuous()) {
        const size_t total = rowBytes * static_cast<size_t>(src.rows);
        const size_t chunk = size_t(1) << 18;
        const int chunks = static_cast<int>((total + chunk - 1) / chunk);
        const uchar* s = src.data;
        uchar* d = dst.data;
        cv::parallel_for_(cv::Range(0, chunks), [&](const cv::Range& r) {
            const size_t begin = static_cast<size_t>(r.start) * chunk;
            const size_t end = std::min(total, static_cast<size_t>(r.end) * chunk);
            mapRun(table, s + begin, d + begin, end - begin);
        });
        return;
    }
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y)
            mapRun(table, src.ptr<uchar>(y), dst.ptr<uchar>(y), rowBytes);
    }, stripesFor(src.rows, double(rowBytes) * src.rows));
}

// Applies @p table to @p src into @p dst after giving @p dst the source's size and type.
void mapBytes(const uchar* table, cv::Mat& src, cv::Mat& dst)
{
    if (src.empty() || !isByteMappable(src))
        return;
    prepareDestination(src, dst);
    applyTable(table, src, dst);
}

// The saturation kernel's tables. Every integer HSL step depends on the largest and smallest
// component, on the new saturation and the lightness, or on the hue only, so all of it is
// computed once per process; a call adds only its 256-entry saturation shift, and each pixel
// costs a few look-ups and the float steps of the hue segments.
struct HueSegment
{
    uchar kind[3];  // 0: rising or falling edge, 1: m2 plateau, 2: m1
    float t[3];     // hue term of an edge
};

struct LevelEntry
{
    float m1;
    float m2;
    int grey;  // the grey byte, or -1 when the saturation is not 0
};

#if CV_SIMD128
// One hue segment spread over the lanes of a vector.
struct HueLanes
{
    float t[4];
    int edge[4];   // all bits set where the component lies on an edge
    int upper[4];  // all bits set where it lies on the m2 plateau
};
#endif

struct SaturationTables
{
    ushort satLight[65536] = {}; // (max << 8 | min) -> lightness << 8 | saturation
    uchar hueDiv[65536] = {};    // (distance << 8 | diff) -> (distance * 42 + diff / 2) / diff
    LevelEntry level[65536];     // (saturation << 8 | lightness) -> the HSL helper values
    HueSegment segment[256];
#if CV_SIMD128
    HueLanes lanes[256];
#endif

    SaturationTables()
    {
        for (int mx = 0; mx < 256; ++mx) {
            for (int mn = 0; mn <= mx; ++mn) {
                const Hsl hsl = rgbToHsl(mx, mn, mn);
                satLight[mx << 8 | mn] = static_cast<ushort>(hsl.l << 8 | hsl.s);
            }
        }
        for (int diff = 1; diff < 256; ++diff)
            for (int a = 0; a <= diff; ++a)
                hueDiv[a << 8 | diff] = static_cast<uchar>((a * 42 + diff / 2) / diff);
        for (int sat = 0; sat < 256; ++sat) {
            for (int light = 0; light < 256; ++light) {
                const HslLevels lv = hslLevels(sat, light);
                LevelEntry& e = level[sat << 8 | light];
                e.m1 = lv.m1;
                e.m2 = lv.m2;
                e.grey = lv.grey ? greyByte(lv.l) : -1;
            }
        }
        for (int h = 0; h < 256; ++h) {
            const float deg = hueDegrees(h);
            const float hues[3] = {deg + 120.0f, deg, deg - 120.0f};
            HueSegment& seg = segment[h];
            for (int c = 0; c < 3; ++c) {
                float hue = hues[c];
                if (hue > 360.0f)
                    hue -= 360.0f;
                else if (hue < 0.0f)
                    hue += 360.0f;
                if (hue < 60.0f) {
                    seg.kind[c] = 0;
                    seg.t[c] = hue;
                } else if (hue < 180.0f) {
                    seg.kind[c] = 1;
                    seg.t[c] = 0.0f;
                } else if (hue < 240.0f) {
                    seg.kind[c] = 0;
                    seg.t[c] = 240.0f - hue;
                } else {
                    seg.kind[c] = 2;
                    seg.t[c] = 0.0f;
                }
            }
#if CV_SIMD128
            for (int c = 0; c < 4; ++c) {
                lanes[h].t[c] = c < 3 ? seg.t[c] : 0.0f;
                lanes[h].edge[c] = c < 3 && seg.kind[c] == 0 ? -1 : 0;
                lanes[h].upper[c] = c < 3 && seg.kind[c] == 1 ? -1 : 0;
            }
#endif
        }
    }

    // Returns the tables, built by the first caller; the merge workers call the kernels from
    // their own threads, and C++ builds a function's static object exactly once under any race.
    static const SaturationTables& instance()
    {
        static const SaturationTables tables;
        return tables;
    }
};

class SaturationMapper
{
public:
    // @p shift maps a saturation to the new one (256 entries, copied).
    explicit SaturationMapper(const uchar* shift)
        : m_tables(SaturationTables::instance())
    {
        std::memcpy(m_shift, shift, sizeof m_shift);
    }

    // Writes the saturated colour of (r, g, b) into out[0..2] as blue, green, red.
    inline void map(int b, int g, int r, uchar* out) const
    {
        const int mx = std::max(r, std::max(g, b));
        const int mn = std::min(r, std::min(g, b));
        const int satLight = m_tables.satLight[mx << 8 | mn];
        const LevelEntry& e = m_tables.level[m_shift[satLight & 0xFF] << 8 | satLight >> 8];
        if (e.grey >= 0) {
            out[0] = out[1] = out[2] = static_cast<uchar>(e.grey);
            return;
        }
        const int h = hue(r, g, b, mx, mn);
#if CV_SIMD128
        // The three components in the lanes of one vector: the same single-precision steps,
        // one division for all three, and no branch on the hue segment.
        const HueLanes& lanes = m_tables.lanes[h];
        const cv::v_float32x4 m1 = cv::v_setall_f32(e.m1);
        const cv::v_float32x4 m2 = cv::v_setall_f32(e.m2);
        const cv::v_float32x4 edge = m1 + (m2 - m1) * cv::v_load(lanes.t) / cv::v_setall_f32(60.0f);
        const cv::v_float32x4 plateau = cv::v_select(cv::v_reinterpret_as_f32(cv::v_load(lanes.upper)), m2, m1);
        const cv::v_float32x4 v = cv::v_select(cv::v_reinterpret_as_f32(cv::v_load(lanes.edge)), edge, plateau);
        int bytes[4];
        cv::v_store(bytes, cv::v_trunc(v * cv::v_setall_f32(255.0f)));
        out[2] = static_cast<uchar>(bytes[0] & 0xFF);
        out[1] = static_cast<uchar>(bytes[1] & 0xFF);
        out[0] = static_cast<uchar>(bytes[2] & 0xFF);
#else
        const HueSegment& seg = m_tables.segment[h];
        float v[3];
        for (int c = 0; c < 3; ++c) {
            if (seg.kind[c] == 1)
                v[c] = e.m2;
            else if (seg.kind[c] == 2)
                v[c] = e.m1;
            else
                v[c] = e.m1 + (e.m2 - e.m1) * seg.t[c] / 60.0f;
        }
        out[2] = static_cast<uchar>(componentByte(v[0]));
        out[1] = static_cast<uchar>(componentByte(v[1]));
        out[0] = static_cast<uchar>(componentByte(v[2]));
#endif
    }

private:
    // The hue of a colour with largest component mx and smallest mn; the three candidates are
    // all formed so that the choice compiles to selects rather than branches.
    inline int hue(int r, int g, int b, int mx, int mn) const
    {
        const int diff = mx - mn;
        const uchar* div = m_tables.hueDiv;
        const int rd = div[(mx - r) << 8 | diff];
        const int gd = div[(mx - g) << 8 | diff];
        const int bd = div[(mx - b) << 8 | diff];
        const int h = r == mx ? bd - gd : (g == mx ? 85 + rd - bd : 170 + gd - rd);
        return mx == mn ? 170 : (h & 0xFF);
    }

    const SaturationTables& m_tables;
    uchar m_shift[256];
};

// Calls @p pixel with each pixel of three samples of type T in @p src and its place in @p dst,
// rows in parallel.
template <typename T, typename Pixel>
void eachColourPixel(const cv::Mat& src, cv::Mat& dst, Pixel pixel)
{
    const int cols = src.cols;
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const T* s = src.ptr<T>(y);
            T* d = dst.ptr<T>(y);
            for (int x = 0; x < cols; ++x, s += 3, d += 3)
                pixel(s, d);
        }
    }, stripesFor(src.rows, 24.0 * src.cols * src.rows));
}

} // namespace

ZVImageAdjust::ZVImageAdjust()
{
}

void ZVImageAdjust::LightEx(int brightness, int contrast, cv::Mat& src, cv::Mat& dst)
{
    try {
        if (brightness == 0 && contrast == 0) {
            assignDeepCopy(src, dst);
            return;
        }
        // The factor is held in single precision: with contrast 30 it lies slightly below 1.3.
        const float factor = static_cast<float>(static_cast<int64_t>(contrast) + 100) / 100.0f;
        const double f = factor;
        const double offset = static_cast<double>(static_cast<int64_t>(brightness) + 128);
        uchar table[256];
        for (int k = 0; k < 256; ++k)
            table[k] = truncatedEntry((k - 128) * f + offset + 0.5);
        mapBytes(table, src, dst);
    } catch (const std::exception&) {
    }
}

void ZVImageAdjust::GammaEx(float gamma, cv::Mat& src, cv::Mat& dst)
{
    try {
        if (!(gamma > 0.0f) || gamma == 1.0f) {
            assignDeepCopy(src, dst);
            return;
        }
        const double e = 1.0f / gamma;
        const double norm = std::pow(255.0, e) / 255.0;
        // A gamma this small overflows 255^e; the table then takes the same curve in its
        // normalised form, which keeps 255 at 255 and sends the rest toward 0.
        const bool overflow = !std::isfinite(norm);
        uchar table[256];
        for (int i = 0; i < 256; ++i) {
            const double t = overflow ? 255.0 * std::pow(i / 255.0, e) : std::pow(static_cast<double>(i), e) / norm;
            table[i] = truncatedEntry(t);
        }
        mapBytes(table, src, dst);
    } catch (const std::exception&) {
    }
}

void ZVImageAdjust::SaturateEx(int saturation, cv::Mat& src, cv::Mat& dst)
{
    try {
        if (src.channels() != 3)
            return;
        if (saturation == 0) {
            assignDeepCopy(src, dst);
            return;
        }
        if (src.empty() || src.dims > 2 || (src.depth() != CV_8U && src.depth() != CV_16U))
            return;
        uchar table[256];
        for (int k = 0; k < 256; ++k) {
            const int64_t v = k + static_cast<int64_t>(saturation);
            table[k] = static_cast<uchar>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        const SaturationMapper mapper(table);
        prepareDestination(src, dst);
        if (src.depth() == CV_8U) {
            eachColourPixel<uchar>(src, dst, [&mapper](const uchar* s, uchar* d) { mapper.map(s[0], s[1], s[2], d); });
            return;
        }
        // 16-bit samples are saturated through their high byte; the low byte is kept, so that a
        // pixel whose 8-bit colour does not change keeps its exact value.
        eachColourPixel<ushort>(src, dst, [&mapper](const ushort* s, ushort* d) {
            uchar out[3];
            mapper.map(s[0] >> 8, s[1] >> 8, s[2] >> 8, out);
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<ushort>(out[c] << 8 | (s[c] & 0xFF));
        });
    } catch (const std::exception&) {
    }
}

QColor ZVImageAdjust::RGBtoHSL(QColor color)
{
    const Hsl hsl = rgbToHsl(color.red(), color.green(), color.blue());
    return QColor(hsl.h, hsl.s, hsl.l, 0);
}

QColor ZVImageAdjust::HSLtoRGB(QColor hsl)
{
    const HslLevels lv = hslLevels(hsl.green(), hsl.blue());
    if (lv.grey) {
        const int v = greyByte(lv.l);
        return QColor(v, v, v, 0);
    }
    const float h = hueDegrees(hsl.red());
    const int r = componentByte(hueToRgb(lv.m1, lv.m2, h + 120.0f));
    const int g = componentByte(hueToRgb(lv.m1, lv.m2, h));
    const int b = componentByte(hueToRgb(lv.m1, lv.m2, h - 120.0f));
    return QColor(r, g, b, 0);
}

float ZVImageAdjust::HueToRGB(float m1, float m2, float hue)
{
    return hueToRgb(m1, m2, hue);
}
