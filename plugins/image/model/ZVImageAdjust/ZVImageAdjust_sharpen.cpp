/*
 * Sharpens images in two ways. SharpenEx splits an 8-bit one- or three-channel image into
 * horizontal bands that run in parallel, and each band into column tiles. Each source row is
 * blurred horizontally with integer Gaussian taps into a ring of rows, the ring is blurred
 * vertically, and each output sample is pushed away from its blur by value / 10. The same integer
 * steps run up to three times per row: 16 samples at a time with AVX2 when the build and the
 * processor allow it, then 8 with OpenCV's 128-bit intrinsics, then one at a time. SharpUSMEx and
 * Tasmir_SharpUSM instead blur with OpenCV's GaussianBlur and apply a thresholded unsharp mask in
 * float.
 */
#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"
#include "tonekit_kernels_p.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace tonekit_p;

namespace
{

// Taps reach at most five pixels on each side; sharpenTaps fills w[0..5], and sharpenBandOf sends
// every radius above 4 to the radius-5 template.
constexpr int kMaxRadius = 5;

// The 11-tap Gaussian of a sharpen value in thousandths, not rescaled to sum to 1000.
struct SharpenTaps
{
    uint32_t w[kMaxRadius + 1];
    int radius;  // the largest distance with a non-zero weight; zero taps beyond it add nothing
    float sigma;
};

// Samples the normal density with sigma = value / 10 at distances 0..5, scaled by 1000 and
// truncated. For value 10: sigma is 1, a is 0.5, scale is about 0.3989, and the weights are 398,
// 241, 53, 4, 0, 0, so radius is 3 and the 7-tap kernel sums to 398 + 2 x (241 + 53 + 4) = 994.
// sigma is kept because it is also the sharpening strength.
SharpenTaps sharpenTaps(int value)
{
    SharpenTaps taps;
    taps.sigma = static_cast<float>(value) / 10.0f;
    const float twoSigmaSquared = (taps.sigma + taps.sigma) * taps.sigma;
    const double a = 1.0 / static_cast<double>(twoSigmaSquared);
    const double scale = std::sqrt(a / 3.14159);
    taps.radius = 0;
    for (int k = 0; k <= kMaxRadius; ++k) {
        taps.w[k] = static_cast<uint32_t>(static_cast<int64_t>(std::exp(-static_cast<double>(k * k) * a) * scale * 1000.0));
        // radius ends as the last non-zero k, so value 1 (only w[0] = 3989) runs the radius-0
        // template and loads no neighbours.
        if (taps.w[k] != 0)
            taps.radius = k;
    }
    return taps;
}

// Returns the width in pixels of the column tiles a band is sharpened in: about a thousand
// samples, so that the ring of blurred rows stays in the processor's nearest cache.
inline int tileWidth(int cn)
{
    // 1024 pixels of one channel or 384 of three (1152 samples). SharpenEx sizes every band's
    // framed and ring buffers from this same width, so the two must change together.
    return cn == 1 ? 1024 : 384;
}

// Work rows of one horizontal band: the source row framed by mirrored pixels and a ring of
// horizontally blurred rows. A blurred value is at most 255 x 3989 / 1000 (the taps of
// strength 1 sum to 3989), so it fits 16 bits, and every weighted sum stays below 2^22: 32-bit
// sums give the same quotients as 64-bit ones.
struct BandBuffers
{
    std::vector<int16_t> framed;
    std::vector<int16_t> ring;
};

// Integer division by 1000 of a sum below 2^22 through single precision: n x 0.001f truncated
// equals n / 1000 for every n below 10 773 999, far above the largest sum.
inline int thousandth(int n)
{
    return static_cast<int>(static_cast<float>(n) * 0.001f);
}

#if CV_SIMD128
// Returns the weighted sum of the six tap vectors a[0..5] (a[k] the sum of the samples at
// distance k) as two 32-bit halves, pairing taps for the 16-bit multiply-add.
inline void weightedSum(const cv::v_int16x8* a, const cv::v_int16x8* w, int pairs, cv::v_int32x4& lo, cv::v_int32x4& hi)
{
    lo = cv::v_setzero_s32();
    hi = cv::v_setzero_s32();
    // v_zip interleaves a[2p] and a[2p+1] sample by sample, and v_dotprod against the (w[2p],
    // w[2p+1]) pairs adds both products in each 32-bit lane. With pairs = R / 2 + 1 this covers
    // taps 0..R, and the extra odd tap of an even R multiplies a zero vector.
    for (int p = 0; p < pairs; ++p) {
        cv::v_int16x8 z0, z1;
        cv::v_zip(a[2 * p], a[2 * p + 1], z0, z1);
        lo += cv::v_dotprod(z0, w[p]);
        hi += cv::v_dotprod(z1, w[p]);
    }
}

inline cv::v_int32x4 thousandth(const cv::v_int32x4& n)
{
    return cv::v_trunc(cv::v_cvt_f32(n) * cv::v_setall_f32(0.001f));
}

inline void tapPairs(const SharpenTaps& taps, cv::v_int16x8* w)
{
    for (int p = 0; p < 3; ++p) {
        const short even = static_cast<short>(taps.w[2 * p]);
        const short odd = static_cast<short>(taps.w[2 * p + 1]);
        w[p] = cv::v_int16x8(even, odd, even, odd, even, odd, even, odd);
    }
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define ZV_SHARPEN_AVX2 1
// The two passes again on 16 samples at a time for processors with AVX2, chosen at run time;
// the arithmetic (and so every result) is the same as in the 8-sample form.
__attribute__((target("avx2"))) inline __m256i weightedSum16(const __m256i* a, const __m256i* w, int pairs, __m256i& hi)
{
    __m256i lo = _mm256_setzero_si256();
    hi = _mm256_setzero_si256();
    for (int p = 0; p < pairs; ++p) {
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a[2 * p], a[2 * p + 1]), w[p]));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a[2 * p], a[2 * p + 1]), w[p]));
    }
    return lo;
}

__attribute__((target("avx2"))) inline __m256i thousandth16(__m256i n)
{
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(0.001f)));
}

__attribute__((target("avx2"))) inline void tapPairs16(const SharpenTaps& taps, __m256i* w)
{
    for (int p = 0; p < 3; ++p) {
        // Each 32-bit lane carries the even weight in its low half and the odd weight in its high
        // half, the layout _mm256_madd_epi16 needs for interleaved samples.
        const uint32_t even = taps.w[2 * p] & 0xFFFF;
        const uint32_t odd = taps.w[2 * p + 1] & 0xFFFF;
        w[p] = _mm256_set1_epi32(static_cast<int>(even | odd << 16));
    }
}

// Returns the index of the first sample left for the 8-sample form.
template <int R, int CN>
__attribute__((target("avx2"))) int blurRowAvx2(const int16_t* c, int n, const SharpenTaps& taps, int16_t* out)
{
    __m256i w[3];
    tapPairs16(taps, w);
    constexpr int pairs = R / 2 + 1;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i a[6];
        a[0] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i));
        for (int k = 1; k < 6; ++k) {
            if (k > R) {
                a[k] = _mm256_setzero_si256();
                continue;
            }
            // c - k x CN reaches back into the mirrored frame, which is why blurRow frames R
            // pixels on each side before the first block.
            a[k] = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i - k * CN)),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i + k * CN)));
        }
        __m256i hi;
        const __m256i lo = weightedSum16(a, w, pairs, hi);
        // Within each 128-bit lane, lo holds samples 0-3 and hi 4-7: the pack restores the order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packs_epi32(thousandth16(lo), thousandth16(hi)));
    }
    return i;
}

template <int R>
__attribute__((target("avx2"))) int sharpenRowAvx2(const int16_t* const* h, const uchar* src, int n, const SharpenTaps& taps, uchar* dst)
{
    __m256i w[3];
    tapPairs16(taps, w);
    constexpr int pairs = R / 2 + 1;
    const __m256i top = _mm256_set1_epi32(255);
    const __m256 strength = _mm256_set1_ps(taps.sigma);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 white = _mm256_set1_ps(255.0f);
    const __m256i none = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i a[6];
        a[0] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h[R] + i));
        for (int k = 1; k < 6; ++k) {
            if (k > R) {
                a[k] = _mm256_setzero_si256();
                continue;
            }
            a[k] = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h[R - k] + i)),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h[R + k] + i)));
        }
        __m256i blur[2];
        blur[0] = weightedSum16(a, w, pairs, blur[1]);
        // The 16 bytes widen to 16 bits in order; unpacking against zero inside each 128-bit lane
        // gives the same 0-3/8-11 and 4-7/12-15 split as blur[0] and blur[1], so each pixel stays
        // lined up with its blur.
        const __m256i p16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        const __m256i p[2] = {_mm256_unpacklo_epi16(p16, none), _mm256_unpackhi_epi16(p16, none)};
        __m256i out[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i b = _mm256_min_epi32(thousandth16(blur[half]), top);
            const __m256i d = _mm256_sub_epi32(p[half], b);
            __m256 v = _mm256_add_ps(_mm256_cvtepi32_ps(p[half]), _mm256_mul_ps(_mm256_cvtepi32_ps(d), strength));
            v = _mm256_min_ps(_mm256_max_ps(v, zero), white);
            out[half] = _mm256_cvttps_epi32(v);
        }
        const __m256i packed = _mm256_packs_epi32(out[0], out[1]);
        // packs_epi32 restores the order within each lane, and packus over the low and high
        // 128-bit halves saturates to 16 bytes in source order.
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), bytes);
    }
    return i;
}
#endif

bool useAvx2()
{
#ifdef ZV_SHARPEN_AVX2
    // Checked once per process; C++ initialises the local static exactly once even when several
    // bands reach it at the same time.
    static const bool avx2 = cv::checkHardwareSupport(CV_CPU_AVX2);
    return avx2;
#else
    return false;
#endif
}

// Blurs the pixels x0..x1-1 of one row horizontally into @p out. The row is first framed by its
// mirrored pixels and widened to 16 bits, so that every tap is a plain load.
template <int R, int CN>
void blurRow(const uchar* row, int cols, int x0, int x1, const SharpenTaps& taps, int16_t* framed, int16_t* out)
{
    // framed covers pixels x0-R..x1+R-1. Pixels inside the row are copied as they are, even those
    // of neighbouring tiles, so tile seams blur exactly as a whole row would. Only positions left
    // of 0 or past cols are mirrored, with BORDER_REFLECT taking -1 to 0 and -2 to 1.
    const int inFirst = std::max(x0 - R, 0);
    const int inEnd = std::min(x1 + R, cols);
    auto framePixel = [&](int px) {
        const int sx = cv::borderInterpolate(px, cols, cv::BORDER_REFLECT);
        for (int ch = 0; ch < CN; ++ch)
            framed[(px - x0 + R) * CN + ch] = row[sx * CN + ch];
    };
    for (int px = x0 - R; px < inFirst; ++px)
        framePixel(px);
    {
        const uchar* from = row + inFirst * CN;
        int16_t* to = framed + (inFirst - x0 + R) * CN;
        const int count = (inEnd - inFirst) * CN;
        int j = 0;
#if CV_SIMD128
        for (; j + 8 <= count; j += 8)
            cv::v_store(to + j, cv::v_reinterpret_as_s16(cv::v_load_expand(from + j)));
#endif
        for (; j < count; ++j)
            to[j] = from[j];
    }
    for (int px = inEnd; px < x1 + R; ++px)
        framePixel(px);
    const int16_t* c = framed + R * CN;
    // n counts samples, not pixels: a three-channel tile of 384 pixels gives n = 1152, and a
    // neighbour k pixels away sits k x CN samples off, so the channels never mix.
    const int n = (x1 - x0) * CN;
    int i = 0;
#ifdef ZV_SHARPEN_AVX2
    // AVX2 takes full 16-sample blocks, the 128-bit loop then takes full 8-sample blocks from the
    // returned index, and the scalar loop takes the remainder, all with the same per-sample sum.
    if (useAvx2())
        i = blurRowAvx2<R, CN>(c, n, taps, out);
#endif
#if CV_SIMD128
    cv::v_int16x8 w[3];
    tapPairs(taps, w);
    constexpr int pairs = R / 2 + 1;
    for (; i + 8 <= n; i += 8) {
        cv::v_int16x8 a[6];
        a[0] = cv::v_load(c + i);
        for (int k = 1; k < 6; ++k)
            a[k] = k <= R ? cv::v_load(c + i - k * CN) + cv::v_load(c + i + k * CN) : cv::v_setzero_s16();
        cv::v_int32x4 lo, hi;
        weightedSum(a, w, pairs, lo, hi);
        cv::v_store(out + i, cv::v_pack(thousandth(lo), thousandth(hi)));
    }
#endif
    for (; i < n; ++i) {
        int s = static_cast<int>(taps.w[0]) * c[i];
        for (int k = 1; k <= R; ++k)
            s += static_cast<int>(taps.w[k]) * (c[i - k * CN] + c[i + k * CN]);
        out[i] = static_cast<int16_t>(thousandth(s));
    }
}

template <int R>
void sharpenRow(const int16_t* const* h, const uchar* src, int n, const SharpenTaps& taps, uchar* dst)
{
    const float sigma = taps.sigma;
    int i = 0;
#ifdef ZV_SHARPEN_AVX2
    if (useAvx2())
        i = sharpenRowAvx2<R>(h, src, n, taps, dst);
#endif
#if CV_SIMD128
    cv::v_int16x8 w[3];
    tapPairs(taps, w);
    constexpr int pairs = R / 2 + 1;
    const cv::v_int32x4 top = cv::v_setall_s32(255);
    const cv::v_float32x4 strength = cv::v_setall_f32(sigma);
    const cv::v_float32x4 zero = cv::v_setzero_f32();
    const cv::v_float32x4 white = cv::v_setall_f32(255.0f);
    for (; i + 8 <= n; i += 8) {
        cv::v_int16x8 a[6];
        a[0] = cv::v_load(h[R] + i);
        for (int k = 1; k < 6; ++k)
            a[k] = k <= R ? cv::v_load(h[R - k] + i) + cv::v_load(h[R + k] + i) : cv::v_setzero_s16();
        cv::v_int32x4 blur[2];
        weightedSum(a, w, pairs, blur[0], blur[1]);
        cv::v_uint32x4 p0, p1;
        cv::v_expand(cv::v_load_expand(src + i), p0, p1);
        const cv::v_int32x4 p[2] = {cv::v_reinterpret_as_s32(p0), cv::v_reinterpret_as_s32(p1)};
        cv::v_int32x4 out[2];
        for (int half = 0; half < 2; ++half) {
            const cv::v_int32x4 b = cv::v_min(thousandth(blur[half]), top);
            const cv::v_int32x4 d = p[half] - b;
            cv::v_float32x4 v = cv::v_cvt_f32(p[half]) + cv::v_cvt_f32(d) * strength;
            v = cv::v_min(cv::v_max(v, zero), white);
            out[half] = cv::v_trunc(v);
        }
        cv::v_pack_u_store(dst + i, cv::v_pack(out[0], out[1]));
    }
#endif
    // Vertical pass over the ring rows h[0..2R], where h[R] is the output row. The blur is capped
    // at 255, then p + (p - b) x sigma is clamped and truncated: p 200, b 180 and value 10 give
    // 220, while p 30 and b 60 give 0.
    for (; i < n; ++i) {
        int s = static_cast<int>(taps.w[0]) * h[R][i];
        for (int k = 1; k <= R; ++k)
            s += static_cast<int>(taps.w[k]) * (h[R - k][i] + h[R + k][i]);
        int b = thousandth(s);
        b = b > 255 ? 255 : b;
        const int p = src[i];
        const int d = p - b;
        float v = static_cast<float>(p) + static_cast<float>(d) * sigma;
        v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
        dst[i] = static_cast<uchar>(static_cast<int>(v));
    }
}

// Sharpens the rows y0..y1-1, one column tile after the other.
template <int R, int CN>
void sharpenBand(const cv::Mat& src, cv::Mat& dst, const SharpenTaps& taps, BandBuffers& buf, int y0, int y1)
{
    const int rows = src.rows;
    const int cols = src.cols;
    constexpr int window = 2 * R + 1;
    const int16_t* h[window];
    for (int x0 = 0; x0 < cols; x0 += tileWidth(CN)) {
        const int x1 = std::min(cols, x0 + tileWidth(CN));
        const int n = (x1 - x0) * CN;
        // The ring has 2R + 1 slots of n samples, and logical row y uses slot (y - y0 + R) mod (2R
        // + 1). This index is never negative, because the lowest row blurred is y0 - R. Blurring
        // row y + R overwrites the slot of row y - R - 1, which the window no longer needs.
        auto slot = [&](int logical) { return buf.ring.data() + static_cast<size_t>((logical - y0 + R) % window) * n; };
        auto blurLogical = [&](int logical) {
            // Rows above 0 or past the last row are mirrored. Rows of neighbouring bands are read
            // straight from the source, so band seams match an unbanded run.
            const int sy = cv::borderInterpolate(logical, rows, cv::BORDER_REFLECT);
            blurRow<R, CN>(src.ptr<uchar>(sy), cols, x0, x1, taps, buf.framed.data(), slot(logical));
        };
        // Primes the ring with the 2R rows y0-R..y0+R-1 again for every tile; with R = 3 these are
        // rows y0-3..y0+2.
        for (int ly = y0 - R; ly < y0 + R; ++ly)
            blurLogical(ly);
        for (int y = y0; y < y1; ++y) {
            blurLogical(y + R);
            for (int j = 0; j < window; ++j)
                h[j] = slot(y - R + j);
            sharpenRow<R>(h, src.ptr<uchar>(y) + x0 * CN, n, taps, dst.ptr<uchar>(y) + x0 * CN);
        }
    }
}

template <int CN>
void sharpenBandOf(int radius, const cv::Mat& src, cv::Mat& dst, const SharpenTaps& taps, BandBuffers& buf, int y0, int y1)
{
    // Turning the radius into a template argument lets the tap loops skip taps beyond R; taps
    // never reach past kMaxRadius, so the default case only ever receives 5.
    switch (radius) {
    case 0: sharpenBand<0, CN>(src, dst, taps, buf, y0, y1); break;
    case 1: sharpenBand<1, CN>(src, dst, taps, buf, y0, y1); break;
    case 2: sharpenBand<2, CN>(src, dst, taps, buf, y0, y1); break;
    case 3: sharpenBand<3, CN>(src, dst, taps, buf, y0, y1); break;
    case 4: sharpenBand<4, CN>(src, dst, taps, buf, y0, y1); break;
    default: sharpenBand<5, CN>(src, dst, taps, buf, y0, y1); break;
    }
}

bool usableRadius(float radius, int* side)
{
    // OpenCV takes a kernel side that is odd and positive, or 0 to derive it from sigma.
    if (!(radius > -1.0f && radius < 2147483647.0f))
        return false;
    // Truncates toward zero: 3.7 gives side 3, -0.5 and 0.9 give 0, and 4.2 gives 4, which is
    // rejected. NaN fails the range test above.
    const int k = static_cast<int>(radius);
    if (k != 0 && k % 2 == 0)
        return false;
    *side = k;
    return true;
}

// Works on each row's interleaved samples with every channel treated alike. A difference d above
// the threshold gets the full amount; one at or below it is scaled by |d| / threshold, so the
// boost fades to nothing at d = 0. With threshold 10, amount 1, o 100 and blur 94: d is 6, giving
// 100 + 6 x 0.6 = 103.6. A threshold of 0 or less gives every difference the full amount.
template <typename T>
void thresholdedMask(const cv::Mat& src, const cv::Mat& blur, cv::Mat& result, int threshold, float amount)
{
    const int n = src.cols * src.channels();
    const float limit = static_cast<float>(threshold);
    for (int y = 0; y < src.rows; ++y) {
        const T* o = src.ptr<T>(y);
        const T* b = blur.ptr<T>(y);
        float* r = result.ptr<float>(y);
        for (int i = 0; i < n; ++i) {
            const float ov = static_cast<float>(o[i]);
            const float d = ov - static_cast<float>(b[i]);
            const float ad = std::fabs(d);
            if (ad > limit)
                r[i] = ov + amount * d;
            else if (threshold > 0)
                r[i] = ov + d * (ad * amount / limit);
            else
                r[i] = ov;
        }
    }
}

} // namespace

void ZVImageAdjust::SharpenEx(int value, cv::Mat& src, cv::Mat& dst)
{
    try {
        if (value == 0) {
            assignDeepCopy(src, dst);
            return;
        }
        if (src.empty() || src.dims > 2 || (src.type() != CV_8UC1 && src.type() != CV_8UC3))
            return;
        const SharpenTaps taps = sharpenTaps(value);
        const int cn = src.channels();
        const bool keepsBuffer = dst.size() == src.size() && dst.type() == src.type();
        // Every band reads five rows beyond its own, so a destination sharing the source's
        // pixels works from a copy of the source.
        const cv::Mat source = keepsBuffer && sharesPixels(src, dst) ? src.clone() : src;
        const int rows = source.rows;
        const int threads = std::max(1, cv::getNumThreads());
        // About one band per 64 rows, at most four per thread and at least one. 1080 rows on 8
        // threads give min(16, 32) = 16 bands of 67 or 68 rows.
        const int bands = std::max(1, std::min(rows / 64, 4 * threads));
        const int window = 2 * taps.radius + 1;
        // Each band gets its own scratch, so concurrent bands never share buffers. framed holds
        // the widest tile plus R pixels on each side, and ring holds 2R + 1 tile rows.
        std::vector<BandBuffers> buffers(bands);
        for (BandBuffers& b : buffers) {
            const int width = std::min(source.cols, tileWidth(cn));
            b.framed.resize(static_cast<size_t>(width + 2 * taps.radius) * cn);
            b.ring.resize(static_cast<size_t>(window) * width * cn);
        }
        prepareDestination(source, dst);
        // nstripes = bands lets each band be scheduled on its own. The band limits are computed in
        // 64 bits, so rows x band cannot overflow.
        cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& r) {
            for (int band = r.start; band < r.end; ++band) {
                const int y0 = static_cast<int>(static_cast<int64_t>(rows) * band / bands);
                const int y1 = static_cast<int>(static_cast<int64_t>(rows) * (band + 1) / bands);
                if (cn == 1)
                    sharpenBandOf<1>(taps.radius, source, dst, taps, buffers[band], y0, y1);
                else
                    sharpenBandOf<3>(taps.radius, source, dst, taps, buffers[band], y0, y1);
            }
        }, bands);
    } catch (const std::exception&) {
    }
}

void ZVImageAdjust::SharpUSM(_tagZVIMG* img, int threshold, float amount, float radius)
{
    cv::Mat src;
    cv::Mat dst;
    ZVImageConvert::ConvertZVImgToCv(img, src);
    ZVImageConvert::ConvertZVImgToCv(img, dst);
    if (src.empty())
        return;
    SharpUSMEx(src, dst, threshold, amount, radius);
}

void ZVImageAdjust::SharpUSMEx(cv::Mat& src, cv::Mat& dst, int threshold, float amount, float radius)
{
    try {
        // Images that are not three-channel go straight to the per-sample mask, which makes its
        // own checks.
        if (src.channels() != 3) {
            Tasmir_SharpUSM(src, dst, threshold, amount, radius);
            return;
        }
        int side = 0;
        if (src.empty() || src.dims > 2 || (src.depth() != CV_8U && src.depth() != CV_16U) || !usableRadius(radius, &side))
            return;
        cv::Mat yuv;
        // Only the Y plane is sharpened; the U and V planes are merged back untouched.
        cv::cvtColor(src, yuv, cv::COLOR_BGR2YUV);
        std::vector<cv::Mat> planes;
        cv::split(yuv, planes);
        cv::Mat luma;
        Tasmir_SharpUSM(planes[0], luma, threshold, amount, radius);
        // luma stays empty when Tasmir_SharpUSM rejected the plane or caught an exception, and
        // then dst is left as it was.
        if (luma.empty())
            return;
        planes[0] = luma;
        cv::Mat merged;
        cv::merge(planes, merged);
        cv::cvtColor(merged, dst, cv::COLOR_YUV2BGR);
    } catch (const std::exception&) {
    }
}

void ZVImageAdjust::Tasmir_SharpUSM(cv::Mat& src, cv::Mat& dst, int threshold, float amount, float radius)
{
    try {
        int side = 0;
        if (src.empty() || src.dims > 2 || (src.depth() != CV_8U && src.depth() != CV_16U) || !usableRadius(radius, &side))
            return;
        cv::Mat blur;
        // The kernel side comes from radius (0 lets OpenCV derive it from sigma), while sigma is
        // fixed at 5 on both axes.
        cv::GaussianBlur(src, blur, cv::Size(side, side), 5.0, 5.0, cv::BORDER_DEFAULT);
        // Float keeps the fractional and out-of-range results of the mask until convertTo rounds
        // them to the nearest value and saturates them to the source depth; for 8-bit, 103.6
        // becomes 104.
        cv::Mat result(src.size(), CV_32FC(src.channels()), cv::Scalar::all(0));
        if (src.depth() == CV_8U)
            thresholdedMask<uchar>(src, blur, result, threshold, amount);
        else
            thresholdedMask<ushort>(src, blur, result, threshold, amount);
        cv::Mat converted;
        result.convertTo(converted, src.depth());
        // The result is built in separate matrices first, so dst may be src itself.
        converted.copyTo(dst);
    } catch (const std::exception&) {
    }
}
