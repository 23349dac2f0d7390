#include "ZVImgCore.h"

#include "Levels.h"
#include "ZVBusyGuard.h"
#include "ZVImageConvert.h"
#include "picmodel_numeric_p.h"
#include "picmodel_temp_p.h"

#include <QImage>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <vector>

namespace
{

constexpr int kHistSize = 256;
constexpr int kMaxStripes = 16;
constexpr qint64 kParallelPixels = 1 << 20;

// Four interleaved sub-histograms: consecutive samples of equal value would otherwise wait on
// each other's increment of the same counter.
using SubBins = quint64[4][kHistSize];

void countSamples(const uchar* p, int n, SubBins& bins)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        ++bins[0][p[i]];
        ++bins[1][p[i + 1]];
        ++bins[2][p[i + 2]];
        ++bins[3][p[i + 3]];
    }
    for (; i < n; ++i)
        ++bins[0][p[i]];
}

// Counts every third sample of a row, starting at @p p.
void countPlane(const uchar* p, int width, SubBins& bins)
{
    int x = 0;
    for (; x + 4 <= width; x += 4, p += 12) {
        ++bins[0][p[0]];
        ++bins[1][p[3]];
        ++bins[2][p[6]];
        ++bins[3][p[9]];
    }
    for (; x < width; ++x, p += 3)
        ++bins[0][*p];
}

// Returns the side 2r + 1 of a square kernel, or 0 for a radius that gives none.
int kernelSide(int radius)
{
    if (radius < 0 || radius > (INT_MAX - 1) / 2)
        return 0;
    return 2 * radius + 1;
}

// Returns the working image when a filter of the backup into an image of @p type can reuse its
// buffer, else an empty matrix. A filter then either finds its destination ready, and refuses
// bad arguments before writing, or fills a new matrix; the working image is never left half made.
cv::Mat reusableWorkingImage(int type)
{
    const cv::Mat& cur = ZVImgCore::s_curImg;
    const cv::Mat& bak = ZVImgCore::s_bakImg;
    if (cur.empty() || cur.size() != bak.size() || cur.type() != type || cur.data == bak.data)
        return cv::Mat();
    return cur;
}

// Runs @p op on the backup as 8-bit colour samples and returns op's result as @p resultType, or
// an empty matrix when op refuses or a conversion fails. The operations read their source and
// write a buffer of their own, so an 8-bit colour backup is handed over without a copy.
template <typename Op>
cv::Mat onColour8(const cv::Mat& bak, int resultType, Op op)
{
    cv::Mat work = bak;
    if (bak.type() != CV_8UC3) {
        ZVImageConvert::ConvertColorMode(bak, work, CV_8UC3);
        if (work.empty())
            return cv::Mat();
    }
    cv::Mat out = op(work);
    if (!out.empty() && out.type() != resultType)
        ZVImageConvert::ConvertColorMode(out, out, resultType);
    return out;
}

template <typename Op>
cv::Mat onColour8Backup(int resultType, Op op)
{
    return onColour8(ZVImgCore::s_bakImg, resultType, op);
}

// Levels of a 16-bit colour backup in one pass: each sample's high byte (its 8-bit colour
// rendering) through its channel's table, widened again by 257; the same samples as the round
// trip through an 8-bit colour copy, without the two copies of a whole frame.
// @p out is a buffer to reuse, or empty.
cv::Mat levels16(const cv::Mat& bak, const unsigned char (&tables)[3][256], cv::Mat out)
{
    ushort wide[3][256];
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < kHistSize; ++i)
            wide[c][i] = static_cast<ushort>(tables[c][i] * 257);
    }
    if (out.empty())
        out.create(bak.size(), CV_16UC3);
    const double stripes = std::max(1.0, static_cast<double>(bak.total()) / 65536.0);
    cv::parallel_for_(cv::Range(0, bak.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const ushort* s = bak.ptr<ushort>(y);
            ushort* d = out.ptr<ushort>(y);
            for (int x = 0; x < bak.cols; ++x, s += 3, d += 3) {
                d[0] = wide[0][s[0] >> 8];
                d[1] = wide[1][s[1] >> 8];
                d[2] = wide[2][s[2] >> 8];
            }
        }
    }, stripes);
    return out;
}

// Widens the 8-bit samples that fill the front half of each row of the 16-bit image @p image
// into its 16-bit samples (by 257). Each row runs back to front: a sample is written only over
// bytes whose 8-bit samples were read already.
void widenInPlace(cv::Mat& image)
{
    const int n = image.cols * image.channels();
    const double stripes = std::max(1.0, static_cast<double>(image.total()) / 65536.0);
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* s = image.ptr<uchar>(y);
            ushort* d = image.ptr<ushort>(y);
            for (int i = n - 1; i >= 0; --i)
                d[i] = static_cast<ushort>(s[i] * 257);
        }
    }, stripes);
}

// Orders the histogram's stripes with the thread that waits for them in parallel_for_. TBB's
// hand-over orders them already, but inside its own atomics and futexes, which ThreadSanitizer
// does not see: it would take every sample counted on TBB's workers, and every partial count
// summed afterwards, for a race.
std::atomic<unsigned> s_histogramHandOver{0};

// Runs @p count over each range of stripes, after the calling thread's hand-over and before
// handing its counts back.
template <class Count>
class HistogramStripes : public cv::ParallelLoopBody
{
public:
    explicit HistogramStripes(const Count& count)
        : m_count(count)
    {
    }

    void operator()(const cv::Range& range) const override
    {
        s_histogramHandOver.load(std::memory_order_acquire);
        m_count(range);
        s_histogramHandOver.fetch_add(1, std::memory_order_release);
    }

private:
    const Count& m_count;
};

bool isIdentity(const unsigned char (&tables)[3][256])
{
    for (const auto& table : tables) {
        for (int i = 0; i < kHistSize; ++i) {
            if (table[i] != i)
                return false;
        }
    }
    return true;
}

} // namespace

void ZVImgCore::calcHistogram(int channel, int* histogram)
{
    if (!histogram || channel < 0 || channel > 3 || !m_pImage || m_pImage->isNull())
        return;

    // The display's own layouts are counted where they lie (8-bit grey and BGR share the working
    // image's samples); any other format through a 24-bit RGB copy.
    QImage converted;
    const QImage* image = m_pImage;
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB888 && format != QImage::Format_BGR888 && format != QImage::Format_Grayscale8) {
        converted = image->convertToFormat(QImage::Format_RGB888);
        if (converted.isNull())
            return;
        image = &converted;
    }

    const int width = image->width();
    const int height = image->height();
    // Channels 1, 2 and 3 name blue, green and red: bytes red, green, blue in RGB888, blue,
    // green, red in BGR888. A grey sample stands for three equal ones: counting it once scales
    // every count by the same third, which the scaling to 0..1000 below takes out exactly.
    const bool grey = image->format() == QImage::Format_Grayscale8;
    const int offset = image->format() == QImage::Format_BGR888 ? channel - 1 : 3 - channel;
    // Large images are counted in horizontal stripes on OpenCV's threads, each into its own
    // row of partial counts, so that no counter is shared.
    const int stripes = static_cast<qint64>(width) * height >= kParallelPixels
                            ? std::max(1, std::min(kMaxStripes, cv::getNumThreads()))
                            : 1;
    quint64 partial[kMaxStripes][kHistSize];
    auto countStripes = [&](const cv::Range& range) {
        for (int s = range.start; s < range.end; ++s) {
            SubBins bins = {};
            const int first = static_cast<int>(static_cast<qint64>(height) * s / stripes);
            const int last = static_cast<int>(static_cast<qint64>(height) * (s + 1) / stripes);
            for (int y = first; y < last; ++y) {
                const uchar* row = image->constScanLine(y);
                if (grey)
                    countSamples(row, width, bins);
                else if (channel == 0)
                    countSamples(row, width * 3, bins);
                else
                    countPlane(row + offset, width, bins);
            }
            for (int i = 0; i < kHistSize; ++i)
                partial[s][i] = bins[0][i] + bins[1][i] + bins[2][i] + bins[3][i];
        }
    };
    if (stripes == 1) {
        countStripes(cv::Range(0, 1));
    } else {
        // Everything the stripes read is written before the release, the body included.
        const HistogramStripes<decltype(countStripes)> body(countStripes);
        s_histogramHandOver.fetch_add(1, std::memory_order_release);
        cv::parallel_for_(cv::Range(0, stripes), body, stripes);
        s_histogramHandOver.load(std::memory_order_acquire);
    }

    quint64 counts[kHistSize];
    quint64 largest = 0;
    for (int i = 0; i < kHistSize; ++i) {
        counts[i] = 0;
        for (int s = 0; s < stripes; ++s)
            counts[i] += partial[s][i];
        if (counts[i] > largest)
            largest = counts[i];
    }
    if (largest == 0)
        return;
    for (int i = 0; i < kHistSize; ++i)
        histogram[i] = static_cast<int>(counts[i] * 1000u / largest);
}

void ZVImgCore::EqualizeHistogram()
{
    // A large image is stretched aside from a header copy of the working image; the lasting
    // image's memory is taken here, not from the arena of the thread aside.
    const cv::Mat source = s_curImg;
    if (source.empty())
        return;
    try {
        cv::Mat result(source.size(), source.type());
        bool made = false;
        ZVBusyGuard::RunLong(tr("Equalizing..."), qint64(source.total()), [&] {
            cv::Mat stretched;
            BrightnessAndContrastAuto(source, stretched, 1.0f);
            if (stretched.size() == source.size() && stretched.type() == source.type()) {
                stretched.copyTo(result);
                made = true;
            }
        });
        if (made)
            s_curImg = result;
    } catch (const std::exception&) {
    }
}

void ZVImgCore::BrightnessAndContrastAuto(const cv::Mat& src, cv::Mat& dst, float clipHistPercent)
{
    // OpenCV's assertion would end in the host; a refused percentage writes nothing instead.
    if (!(clipHistPercent >= 0.0f) || src.empty())
        return;
    try {
        const int type = src.type();
        cv::Mat work;
        ZVImageConvert::ConvertColorMode(src, work, CV_8UC3);

        cv::Mat grey;
        switch (work.type()) {
        case CV_8UC4:
            cv::cvtColor(work, grey, cv::COLOR_BGRA2GRAY);
            break;
        case CV_8UC3:
            cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
            break;
        case CV_8UC1:
            grey = work;
            break;
        default:
            return;
        }

        int minGray = 0;
        int maxGray = 255;
        if (clipHistPercent == 0.0f) {
            double lowest = 0.0;
            double highest = 0.0;
            cv::minMaxLoc(grey, &lowest, &highest);
            minGray = static_cast<int>(lowest);
            maxGray = static_cast<int>(highest);
        } else {
            cv::Mat hist;
            const int channels[] = {0};
            const int histSize[] = {kHistSize};
            const float range[] = {0.0f, 256.0f};
            const float* ranges[] = {range};
            cv::calcHist(&grey, 1, channels, cv::Mat(), hist, 1, histSize, ranges, true, false);

            float accumulator[kHistSize];
            accumulator[0] = hist.at<float>(0);
            for (int i = 1; i < kHistSize; ++i)
                accumulator[i] = accumulator[i - 1] + hist.at<float>(i);

            const float max = accumulator[kHistSize - 1];
            float clip = static_cast<float>(clipHistPercent * (max / 100.0));
            clip *= 0.5f;
            // Both searches stay within the bins: an image that is almost wholly black would
            // otherwise send the upper one below bin 0.
            while (minGray < kHistSize - 1 && accumulator[minGray] < clip)
                ++minGray;
            while (maxGray > 0 && accumulator[maxGray] >= max - clip)
                --maxGray;
        }

        // Darkest and brightest counted levels that are equal or adjacent leave no range to
        // stretch: the division below would turn the image black. With clipping the upper search
        // ends one below the brightest counted level, so there only equal or crossed results count.
        if (maxGray - minGray < (clipHistPercent == 0.0f ? 2 : 1)) {
            if (&dst != &src)
                dst = src.clone();
            return;
        }

        const float inputRange = static_cast<float>(maxGray - minGray);
        const float alpha = static_cast<float>(kHistSize - 1) / inputRange;
        const float beta = -static_cast<float>(minGray * static_cast<double>(alpha));

        cv::Mat result;
        work.convertTo(result, -1, alpha, beta);
        if (result.type() == CV_8UC4) {
            const int fromTo[] = {3, 3};
            cv::mixChannels(&work, 1, &result, 1, fromTo, 1);
        }
        ZVImageConvert::ConvertColorMode(result, result, type);
        if (result.empty())
            return;
        dst = result;
    } catch (const std::exception&) {
    }
}

void ZVImgCore::AdjustLevels(int channel, int low, int high)
{
    if (channel < 0 || channel > 3 || s_bakImg.empty())
        return;
    try {
        cv::Levels levels;
        cv::Level* level = &levels.composite;
        if (channel == 1)
            level = &levels.blue;
        else if (channel == 2)
            level = &levels.green;
        else if (channel == 3)
            level = &levels.red;
        level->shadow = low;
        level->midtones = 1.0f;
        level->highlight = high;
        level->outShadow = 0;
        level->outHighlight = 255;

        unsigned char tables[3][256];
        if (!levels.createColorTables(tables))
            return;
        // Levels that change no value (the panels' reset to 0..255 after each open) give the
        // backup itself, shared, type kept: no copy, and no round trip through 8-bit colour that
        // would drop the low byte of 16-bit samples.
        if (isIdentity(tables)) {
            s_curImg = s_bakImg;
            return;
        }
        const cv::Mat bak = s_bakImg;
        const int outType = bak.type() == CV_16UC3 ? bak.type() : CV_8UC3;
        // Levels run on OpenCV's threads, a fraction of a copy's time, and stay here.
        cv::Mat out = reusableWorkingImage(outType);
        cv::Mat result;
        if (bak.type() == CV_16UC3) {
            result = levels16(bak, tables, out);
        } else {
            result = onColour8(bak, bak.type(),
                               [&](const cv::Mat& work) { return levels.adjust(work, out) == 0 ? out : cv::Mat(); });
        }
        if (!result.empty())
            s_curImg = result;
    } catch (const std::exception&) {
    }
}

double ZVImgCore::Threshold(double threshold, double maxValue, int type)
{
    if (s_bakImg.empty())
        return 0.0;
    try {
        double used = 0.0;
        // A large preview is made aside from a header copy of the backup; the lasting image's
        // memory is taken here, not from the arena of the thread aside.
        const cv::Mat bak = s_bakImg;
        cv::Mat result(bak.size(), CV_8UC3);
        bool made = false;
        ZVBusyGuard::RunLong(tr("Adjusting..."), qint64(bak.total()), [&] {
            const cv::Mat grey = onColour8(bak, CV_8UC1, [&](const cv::Mat& work) {
                cv::Mat plane;
                cv::cvtColor(work, plane, cv::COLOR_BGR2GRAY);
                used = cv::threshold(plane, plane, threshold, maxValue, type);
                return plane;
            });
            if (!grey.empty()) {
                cv::cvtColor(grey, result, cv::COLOR_GRAY2BGR);
                made = true;
            }
        });
        if (!made)
            return 0.0;
        s_curImg = result;
        return picmodel_p::truncToInt(used);
    } catch (const std::exception&) {
        return 0.0;
    }
}

void ZVImgCore::GaussianBlur(int radius)
{
    Smooth(0, radius);
}

void ZVImgCore::Smooth(int method, int radius)
{
    const int side = kernelSide(radius);
    if (side == 0 || s_bakImg.empty())
        return;
    try {
        const cv::Size kernel(side, side);
        if (method == 1) {
            cv::Mat out = reusableWorkingImage(s_bakImg.type());
            cv::blur(s_bakImg, out, kernel, cv::Point(-1, -1), cv::BORDER_REFLECT_101);
            s_curImg = out;
        } else if (method == 2 && s_bakImg.type() == CV_16UC3) {
            // The camera's 16-bit colour: the median of the 8-bit rendering lands in the front half
            // of each row of the result and is widened there (by 257, as the converter widens),
            // so that no second 8-bit frame is made.
            cv::Mat work;
            ZVImageConvert::ConvertColorMode(s_bakImg, work, CV_8UC3);
            if (work.empty())
                return;
            cv::Mat out = reusableWorkingImage(CV_16UC3);
            if (out.empty())
                out.create(s_bakImg.size(), CV_16UC3);
            cv::Mat front(out.rows, out.cols, CV_8UC3, out.data, out.step);
            cv::medianBlur(work, front, side);
            widenInPlace(out);
            s_curImg = out;
        } else if (method == 2) {
            // The median runs on 8-bit colour samples whatever the backup holds.
            const cv::Mat out = onColour8Backup(s_bakImg.type(), [side](const cv::Mat& work) {
                cv::Mat filtered = reusableWorkingImage(CV_8UC3);
                cv::medianBlur(work, filtered, side);
                return filtered;
            });
            if (!out.empty())
                s_curImg = out;
        } else {
            cv::Mat out = reusableWorkingImage(s_bakImg.type());
            cv::GaussianBlur(s_bakImg, out, kernel, 0.0, 0.0, cv::BORDER_REFLECT_101);
            s_curImg = out;
        }
    } catch (const std::exception&) {
    }
}

void ZVImgCore::ColorDecomposition(int mode, int channel)
{
    if (s_bakImg.empty())
        return;
    try {
        const int channels = s_bakImg.channels();
        // A grey image has no colour planes to decompose, and a missing plane cannot be cleared.
        if (channels < 3 || (mode == 0 && (channel < 0 || channel >= channels))) {
            s_curImg = s_bakImg.clone();
            return;
        }

        // A large preview is made aside from a header copy of the backup, into memory taken here.
        const cv::Mat bak = s_bakImg;
        cv::Mat result(bak.size(), bak.type());
        ZVBusyGuard::RunLong(tr("Adjusting..."), qint64(bak.total()), [&] {
            std::vector<cv::Mat> planes;
            cv::split(bak, planes);
            const int depth = bak.depth();
            // The cleared plane takes the backup's own depth, so that the planes still merge.
            const cv::Mat zero = cv::Mat::zeros(bak.size(), CV_MAKETYPE(depth, 1));
            if (mode == 0) {
                planes[static_cast<size_t>(channel)] = zero;
            } else if (mode == 1) {
                for (int i = 0; i < 3; ++i) {
                    if (i != channel)
                        planes[static_cast<size_t>(i)] = zero;
                }
            } else {
                const double top = depth == CV_16U ? 65535.0 : 255.0;
                for (int i = 0; i < 3; ++i)
                    cv::subtract(cv::Scalar::all(top), planes[static_cast<size_t>(i)], planes[static_cast<size_t>(i)]);
            }
            cv::merge(planes, result);
        });
        s_curImg = result;
    } catch (const std::exception&) {
    }
}

QString ZVImgCore::GetImageType()
{
    // A released matrix keeps its former type: an empty working image counts as 8-bit grey.
    if (s_curImg.empty())
        return QStringLiteral("Mono 8bpp");
    const QString kind = s_curImg.channels() == 1 ? QStringLiteral("Mono") : QStringLiteral("Color");
    const QString bits = s_curImg.depth() == CV_8U ? QStringLiteral("8bpp") : QStringLiteral("16bpp");
    return kind + QLatin1Char(' ') + bits;
}
