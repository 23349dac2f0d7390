/*
 * Applies per-channel levels to 8-bit images through lookup tables. Each Level rewrites a
 * 256-entry table in place and takes every entry as its input value. Levels::createColorTables
 * therefore starts from the identity, runs the blue, green and red levels on tables 0, 1 and 2,
 * then runs the composite level on all three, so the two mappings are composed. adjust builds the
 * tables before it touches the destination, then maps rows in parallel with a routine picked by
 * channel count.
 */
#include "Levels.h"
#include "picmodel_numeric_p.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace
{

using Tables = unsigned char[3][256];

template <int CN>
void mapRows(const cv::Mat& src, cv::Mat& dst, const Tables& tables, const cv::Range& rows)
{
    // Channels past the third have no table and are copied; one- and two-channel images use only
    // their first one or two tables.
    constexpr int mapped = CN < 3 ? CN : 3;
    const int cols = src.cols;
    for (int y = rows.start; y < rows.end; ++y) {
        const uchar* s = src.ptr<uchar>(y);
        uchar* d = dst.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x, s += CN, d += CN) {
            for (int c = 0; c < mapped; ++c)
                d[c] = tables[c][s[c]];
            for (int c = mapped; c < CN; ++c)
                d[c] = s[c];
        }
    }
}

// Used for more than four channels, where the count is known only at run time.
void mapRowsAnyChannels(const cv::Mat& src, cv::Mat& dst, const Tables& tables, const cv::Range& rows)
{
    const int cn = src.channels();
    const int cols = src.cols;
    for (int y = rows.start; y < rows.end; ++y) {
        const uchar* s = src.ptr<uchar>(y);
        uchar* d = dst.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x, s += cn, d += cn) {
            d[0] = tables[0][s[0]];
            d[1] = tables[1][s[1]];
            d[2] = tables[2][s[2]];
            for (int c = 3; c < cn; ++c)
                d[c] = s[c];
        }
    }
}

} // namespace

cv::Level::Level()
{
    clear();
}

cv::Level::~Level() = default;

void cv::Level::clear()
{
    shadow = 0;
    midtones = 1.0f;
    highlight = 255;
    outShadow = 0;
    outHighlight = 255;
}

bool cv::Level::createColorTable(unsigned char* table)
{
    if (!table)
        return false;

    // 64-bit spans: the int differences of extreme settings would overflow.
    const long long inSpan = static_cast<long long>(highlight) - shadow;
    const long long outSpan = static_cast<long long>(outHighlight) - outShadow;
    // The level is refused only when the input range, the output range and the midtones all fail
    // their checks. The default level passes, because its input span of 255 is valid.
    const bool inputInvalid = highlight > 255 || inSpan < 2 || inSpan > 255;
    const bool outputInvalid = outShadow > 255 || outHighlight > 255 || outSpan >= 255;
    const bool midtonesRefused = midtones == 1.0f || static_cast<double>(midtones) > 9.99;
    if (inputInvalid && outputInvalid && midtonesRefused)
        return false;

    const double inScale = 255.0 / static_cast<double>(inSpan);
    const double outScale = static_cast<double>(outSpan) / 255.0;
    const double exponent = 1.0 / static_cast<double>(midtones);
    const int low = shadow & 0xFF;
    for (int i = 0; i < 256; ++i) {
        const int v = table[i];
        int t = 0;
        if (v > low) {
            const double scaled = (static_cast<double>(v) - static_cast<double>(shadow)) * inScale + 0.5;
            // Clamped before pow: a negative or NaN base would make the exponentiation NaN.
            if (scaled >= 256.0)
                t = 255;
            else if (scaled > 0.0)
                t = static_cast<int>(scaled);
        }
        // Example with shadow 50, highlight 200, midtones 2 and output 0..255: entry 125 scales to
        // 75 * 1.7 + 0.5 = 128, then sqrt(128 / 255) * 255 + 0.5 truncates to 181, and the output
        // step keeps 181.
        const double p = std::pow(t / 255.0, exponent);
        const int q = picmodel_p::truncToInt(p * 255.0 + 0.5);
        const int out = picmodel_p::truncToInt(static_cast<double>(outShadow) + q * outScale + 0.5);
        table[i] = static_cast<unsigned char>(out & 0xFF);
    }
    return true;
}

cv::Levels::Levels() = default;

cv::Levels::~Levels() = default;

bool cv::Levels::createColorTables(unsigned char (*tables)[256])
{
    if (!tables)
        return false;
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i)
            tables[c][i] = static_cast<unsigned char>(i);
    }
    // The per-channel verdicts are dropped. A refused level returns before it writes, so its table
    // stays as it was, and only the composite's result on table 2 is returned.
    blue.createColorTable(tables[0]);
    green.createColorTable(tables[1]);
    red.createColorTable(tables[2]);
    composite.createColorTable(tables[0]);
    composite.createColorTable(tables[1]);
    return composite.createColorTable(tables[2]);
}

int cv::Levels::adjust(cv::InputArray src, cv::OutputArray dst)
{
    const cv::Mat input = src.getMat();
    if (!input.data || input.total() == 0 || input.dims > 2 || input.depth() != CV_8U)
        return -1;

    // The tables come first: a refusal must leave the destination as it was.
    Tables tables;
    if (!createColorTables(tables))
        return 1;

    // A destination fixed to another size or type cannot take the result; OpenCV would throw.
    try {
        // create keeps an allocated destination of the same size and type, so src and dst may
        // share memory; each element is read before its own position is written.
        dst.create(input.size(), input.type());
    } catch (const std::exception&) {
        return -1;
    }
    cv::Mat output = dst.getMat();
    const int cn = input.channels();
    // One stripe per 65536 pixels, and at least one: a 1920 by 1080 image asks for about 31.6.
    const double stripes = std::max(1.0, static_cast<double>(input.total()) / 65536.0);
    cv::parallel_for_(cv::Range(0, input.rows), [&](const cv::Range& rows) {
        switch (cn) {
        case 1: mapRows<1>(input, output, tables, rows); break;
        case 2: mapRows<2>(input, output, tables, rows); break;
        case 3: mapRows<3>(input, output, tables, rows); break;
        case 4: mapRows<4>(input, output, tables, rows); break;
        default: mapRowsAnyChannels(input, output, tables, rows); break;
        }
    }, stripes);
    return 0;
}
