#include "ZVImageDye.h"
#include "tintkit_levels_p.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

QMap<QString, tagZV_FLUO_TYPE> ZVImageDye::g_mapFluo;
QVector<QString> ZVImageDye::m_vecSldFluo;
bool ZVImageDye::bFluoDyeTypeInit = false;

namespace
{
// Gives dst the source's size and @p type. The result replaces dst, so its pixels are reused only
// when no other header can see them: a buffer shared with the source, with another image or with
// outside memory is left alone and dst gets pixels of its own. @p in is the caller's copy of the
// source header, which holds one reference of its own.
void prepareDestination(const cv::Mat& in, cv::Mat& dst, int type)
{
    const int ownReferences = dst.u == in.u ? 2 : 1;
    if (!dst.u || dst.u->refcount != ownReferences)
        dst.release();
    dst.create(in.size(), type);
}

void tint16(const cv::Mat& in, cv::Mat& dst, unsigned r, unsigned g, unsigned b)
{
    const int cn = in.channels();
    cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const ushort* s = in.ptr<ushort>(y);
            ushort* d = dst.ptr<ushort>(y);
            for (int x = 0; x < in.cols; ++x) {
                unsigned v;
                if (cn == 3)
                    v = std::max({unsigned(s[3 * x]), unsigned(s[3 * x + 1]), unsigned(s[3 * x + 2])});
                else
                    v = s[x];
                d[3 * x] = ushort((v * b) >> 8);
                d[3 * x + 1] = ushort((v * g) >> 8);
                d[3 * x + 2] = ushort((v * r) >> 8);
            }
        }
    });
}

// Lanes of one block of interleaved samples (three 16-byte vectors); a multiple of 1 and 3, so
// lane j always holds byte position j % channels.
constexpr int kLanes = 48;

// Sets @p low and @p high to the smallest and largest sample of each byte position of an 8-bit
// image, which are the first and last non-empty bins of its histograms.
void channelRanges(const cv::Mat& in, ushort low[3], ushort high[3])
{
    const int cn = in.channels();
    const int n = in.cols * cn;
    const int blocks = n / kLanes * kLanes;
    uchar mn[3] = {255, 255, 255};
    uchar mx[3] = {0, 0, 0};
    std::mutex lock;
    cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& rows) {
        cv::v_uint8x16 vmn[3] = {cv::v_setall_u8(255), cv::v_setall_u8(255), cv::v_setall_u8(255)};
        cv::v_uint8x16 vmx[3] = {cv::v_setzero_u8(), cv::v_setzero_u8(), cv::v_setzero_u8()};
        uchar lmn[kLanes];
        uchar lmx[kLanes];
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* s = in.ptr<uchar>(y);
            for (int x = 0; x < blocks; x += kLanes) {
                for (int k = 0; k < 3; ++k) {
                    const cv::v_uint8x16 v = cv::v_load(s + x + 16 * k);
                    vmn[k] = cv::v_min(vmn[k], v);
                    vmx[k] = cv::v_max(vmx[k], v);
                }
            }
        }
        for (int k = 0; k < 3; ++k) {
            cv::v_store(lmn + 16 * k, vmn[k]);
            cv::v_store(lmx + 16 * k, vmx[k]);
        }
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* s = in.ptr<uchar>(y);
            for (int x = blocks; x < n; ++x) {
                const int j = x % cn;
                lmn[j] = std::min(lmn[j], s[x]);
                lmx[j] = std::max(lmx[j], s[x]);
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        for (int j = 0; j < kLanes; ++j) {
            mn[j % cn] = std::min(mn[j % cn], lmn[j]);
            mx[j % cn] = std::max(mx[j % cn], lmx[j]);
        }
    });
    for (int c = 0; c < 3; ++c) {
        low[c] = mn[cn == 3 ? c : 0];
        high[c] = mx[cn == 3 ? c : 0];
        tintkit_p::widen(&low[c], &high[c]);
    }
}

// Adds the samples of one row of @p n bytes to @p sum by byte position; exact for any length.
void addRowSums(const uchar* s, int n, int cn, uint64_t sum[3])
{
    const int blocks = n / kLanes * kLanes;
    int x = 0;
    while (x < blocks) {
        // A 16-bit lane holds 257 samples of 255 before it could overflow.
        const int end = std::min(blocks, x + 256 * kLanes);
        cv::v_uint16x8 acc[6];
        for (cv::v_uint16x8& a : acc)
            a = cv::v_setzero_u16();
        for (; x < end; x += kLanes) {
            for (int k = 0; k < 3; ++k) {
                cv::v_uint16x8 lo, hi;
                cv::v_expand(cv::v_load(s + x + 16 * k), lo, hi);
                acc[2 * k] += lo;
                acc[2 * k + 1] += hi;
            }
        }
        ushort lanes[kLanes];
        for (int k = 0; k < 6; ++k)
            cv::v_store(lanes + 8 * k, acc[k]);
        for (int j = 0; j < kLanes; ++j)
            sum[j % cn] += lanes[j];
    }
    for (; x < n; ++x)
        sum[x % cn] += s[x];
}

// Sets @p total to the sums of the samples of each byte position (64-bit, exact).
void channelSums(const cv::Mat& in, uint64_t total[3])
{
    const int cn = in.channels();
    std::mutex lock;
    total[0] = total[1] = total[2] = 0;
    cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& rows) {
        uint64_t t[3] = {};
        for (int y = rows.start; y < rows.end; ++y)
            addRowSums(in.ptr<uchar>(y), in.cols * cn, cn, t);
        if (cn == 1)
            t[1] = t[2] = t[0];
        std::lock_guard<std::mutex> guard(lock);
        for (int c = 0; c < 3; ++c)
            total[c] += t[c];
    });
}

// Counts the samples of each byte position of an 8-bit image, one histogram per position.
void countHistograms(const cv::Mat& in, uint64_t hist[3][256])
{
    const int cn = in.channels();
    std::mutex lock;
    std::memset(hist, 0, sizeof(uint64_t) * 3 * 256);
    cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& rows) {
        // Two tables per position halve the stalls on runs of equal samples; 32-bit bins are
        // flushed long before they could overflow.
        uint32_t local[6][256] = {};
        uint64_t pending = 0;
        auto flush = [&]() {
            std::lock_guard<std::mutex> guard(lock);
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 256; ++i)
                    hist[c][i] += uint64_t(local[c][i]) + local[c + 3][i];
            std::memset(local, 0, sizeof(local));
            pending = 0;
        };
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* s = in.ptr<uchar>(y);
            if (cn == 3) {
                int x = 0;
                for (; x + 1 < in.cols; x += 2) {
                    ++local[0][s[3 * x]];
                    ++local[1][s[3 * x + 1]];
                    ++local[2][s[3 * x + 2]];
                    ++local[3][s[3 * x + 3]];
                    ++local[4][s[3 * x + 4]];
                    ++local[5][s[3 * x + 5]];
                }
                for (; x < in.cols; ++x) {
                    ++local[0][s[3 * x]];
                    ++local[1][s[3 * x + 1]];
                    ++local[2][s[3 * x + 2]];
                }
            } else {
                int x = 0;
                for (; x + 1 < in.cols; x += 2) {
                    ++local[0][s[x]];
                    ++local[3][s[x + 1]];
                }
                for (; x < in.cols; ++x)
                    ++local[0][s[x]];
            }
            pending += uint64_t(in.cols);
            if (pending > 0x7fffffffu)
                flush();
        }
        flush();
    });
    if (cn == 1) {
        std::memcpy(hist[1], hist[0], sizeof(uint64_t) * 256);
        std::memcpy(hist[2], hist[0], sizeof(uint64_t) * 256);
    }
}

void raiseLow(ushort& low, int bump, ushort high)
{
    low = ushort(std::min<int>(low + bump, int(high) - 1));
}

// The levels, the grey pick and the tint act on each sample alone, so they run as three 256-entry
// tables straight on the pixels; a round trip through an encoded bitmap would give the same values
// at the cost of three extra copies of the image.
void dye8(cv::Mat& in, cv::Mat& dst, int r, int g, int b, bool optimize, bool brightestAsGrey)
{
    const int cn = in.channels();
    prepareDestination(in, dst, CV_8UC3);

    uchar stretch[3][256];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            stretch[c][i] = uchar(i);

    // With both steps one histogram pass serves the levels and the totals; the levels alone take
    // only the extremes, which vector code finds faster.
    const bool useHistograms = optimize && brightestAsGrey;
    uint64_t hist[3][256];
    if (useHistograms)
        countHistograms(in, hist);

    if (optimize) {
        ushort low[3];
        ushort high[3];
        if (useHistograms) {
            for (int c = 0; c < 3; ++c)
                tintkit_p::rangeOfHistogram(hist[c], &low[c], &high[c]);
        } else {
            channelRanges(in, low, high);
        }
        tagZV_LEVELS lv;
        lv.usLowB = low[0];
        lv.usLowG = low[1];
        lv.usLowR = low[2];
        lv.usHighB = high[0];
        lv.usHighG = high[1];
        lv.usHighR = high[2];
        // A saturated dye component lifts the lows; the bump of 2 lands on the position named here.
        if (r == 255) {
            raiseLow(lv.usLowB, 2, lv.usHighB);
            raiseLow(lv.usLowG, 3, lv.usHighG);
            raiseLow(lv.usLowR, 3, lv.usHighR);
        }
        if (g == 255) {
            raiseLow(lv.usLowG, 2, lv.usHighG);
            raiseLow(lv.usLowB, 3, lv.usHighB);
            raiseLow(lv.usLowR, 3, lv.usHighR);
        }
        if (b == 255) {
            raiseLow(lv.usLowR, 2, lv.usHighR);
            raiseLow(lv.usLowB, 3, lv.usHighB);
            raiseLow(lv.usLowG, 3, lv.usHighG);
        }
        tintkit_p::stretchTable(lv.usLowB, lv.usHighB, stretch[0]);
        tintkit_p::stretchTable(lv.usLowG, lv.usHighG, stretch[1]);
        tintkit_p::stretchTable(lv.usLowR, lv.usHighR, stretch[2]);
    }

    int source = -1;
    if (brightestAsGrey) {
        // Without levels the stretch is the identity, and the totals are plain sums.
        uint64_t total[3] = {};
        if (useHistograms) {
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 256; ++i)
                    total[c] += hist[c][i] * stretch[c][i];
        } else {
            channelSums(in, total);
        }
        source = total[2] > std::max(total[0], total[1]) ? 2 : (total[1] > total[0] ? 1 : 0);
    }

    const int comp[3] = {b, g, r};
    uchar lut[3][256];
    for (int c = 0; c < 3; ++c) {
        const uchar* t = stretch[source < 0 ? c : source];
        for (int i = 0; i < 256; ++i)
            lut[c][i] = uchar(int(t[i]) * comp[c] / 255);
    }

    const bool perChannel = cn == 3 && source < 0;
    const int offset = cn == 3 ? std::max(source, 0) : 0;
    cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& rows) {
        const uchar* L0 = lut[0];
        const uchar* L1 = lut[1];
        const uchar* L2 = lut[2];
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* s = in.ptr<uchar>(y);
            uchar* d = dst.ptr<uchar>(y);
            if (perChannel) {
                for (int x = 0; x < 3 * in.cols; x += 3) {
                    const uchar v0 = L0[s[x]], v1 = L1[s[x + 1]], v2 = L2[s[x + 2]];
                    d[x] = v0;
                    d[x + 1] = v1;
                    d[x + 2] = v2;
                }
            } else {
                for (int x = 0; x < in.cols; ++x) {
                    const uchar v = s[x * cn + offset];
                    d[3 * x] = L0[v];
                    d[3 * x + 1] = L1[v];
                    d[3 * x + 2] = L2[v];
                }
            }
        }
    });
}
}

ZVImageDye::ZVImageDye()
{
}

void ZVImageDye::Dye(cv::Mat& src, cv::Mat& dst, int r, int g, int b, bool optimize, bool brightestAsGrey)
{
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    try {
        if (src.empty() || src.dims != 2) {
            dst.release();
            return;
        }
        // Holding the source header keeps its pixels alive while dst is recreated.
        cv::Mat in = src;
        switch (in.type()) {
        case CV_16UC3:
        case CV_16UC1:
            prepareDestination(in, dst, CV_16UC3);
            tint16(in, dst, unsigned(r), unsigned(g), unsigned(b));
            break;
        case CV_8UC3:
        case CV_8UC1:
            dye8(in, dst, r, g, b, optimize, brightestAsGrey);
            break;
        default:
            dst.release();
            break;
        }
    } catch (const cv::Exception&) {
        dst.release();
    } catch (const std::bad_alloc&) {
        dst.release();
    }
}
