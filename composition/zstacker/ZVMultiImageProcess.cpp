#include "ZVMultiImageProcess.h"
#include "ZVEDFAlgorithm.h"
#include "zstacker_fusion_p.h"
#include "ZVImageConvert.h"
#include "composition_skips_p.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <deque>
#include <exception>
#include <future>
#include <vector>

namespace
{

const int kEdfLevels = 5;
const int kEdfAreaLimit = 1000;
// With at most this many frames the sum of 8-bit samples fits 16 bits (257 x 255 = 65535).
const int kNarrowSumFrames = 257;

cv::Mat readColour(const QString& path)
{
    return ZVMultiImageProcess::s_pfnReadImageFile(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION, nullptr);
}

// Reading a file takes longer than adding a frame, so the next files are read on helper
// threads while the current frame is added. A read that starts after @p worker was asked to stop
// decodes nothing, so that a stopped job waits for the decodes already running only.
std::future<cv::Mat> readColourAhead(const QString& path, const ZVMultiImageProcess& worker)
{
    const ZVMultiImageProcess* owner = &worker;
    return std::async(std::launch::async, [path, owner] {
        if (owner->IsStopRequested())
            return cv::Mat();
        return readColour(path);
    });
}

QString progressText(const QString& prefix, int k, int n)
{
    return prefix + QString::number(k) + QLatin1Char('/') + QString::number(n);
}

// Adds the samples of the 8-bit @p yuv to the rows of @p sum from @p firstRow on.
void addToSum(const cv::Mat& yuv, cv::Mat& sum, int firstRow)
{
    const int width = yuv.cols * yuv.channels();
    for (int y = 0; y < yuv.rows; ++y) {
        const uchar* s = yuv.ptr<uchar>(y);
        if (sum.depth() == CV_16U) {
            ushort* d = sum.ptr<ushort>(firstRow + y);
            int x = 0;
#if CV_SIMD
            // The sum of at most 257 samples never reaches the saturation of the 16-bit lanes.
            for (; x <= width - cv::v_uint8::nlanes; x += cv::v_uint8::nlanes) {
                cv::v_uint16 low, high;
                cv::v_expand(cv::vx_load(s + x), low, high);
                cv::v_store(d + x, cv::vx_load(d + x) + low);
                cv::v_store(d + x + cv::v_uint16::nlanes, cv::vx_load(d + x + cv::v_uint16::nlanes) + high);
            }
#endif
            for (; x < width; ++x)
                d[x] = ushort(d[x] + s[x]);
        } else {
            int* d = sum.ptr<int>(firstRow + y);
            for (int x = 0; x < width; ++x)
                d[x] += s[x];
        }
    }
}

// Adds the YUV form of @p bgr to @p sum; the conversion goes through a band of rows that stays
// in the cache instead of a whole frame.
void accumulateYuv(const cv::Mat& bgr, cv::Mat& band, cv::Mat& sum)
{
    const int bandRows = 32;
    for (int y = 0; y < bgr.rows; y += bandRows) {
        const int end = std::min(y + bandRows, bgr.rows);
        cv::cvtColor(bgr.rowRange(y, end), band, cv::COLOR_BGR2YUV);
        addToSum(band, sum, y);
    }
}

// Writes the rounded mean sum / n of every sample into the 8-bit @p mean.
void roundedMean(const cv::Mat& sum, int n, cv::Mat& mean)
{
    mean.create(sum.size(), CV_MAKETYPE(CV_8U, sum.channels()));
    const int width = sum.cols * sum.channels();
    const unsigned half = unsigned(n) / 2;
    if (sum.depth() == CV_16U) {
        std::vector<uchar> table(65536);
        for (unsigned s = 0; s < table.size(); ++s)
            table[s] = uchar(std::min((s + half) / unsigned(n), 255u));
        for (int y = 0; y < sum.rows; ++y) {
            const ushort* s = sum.ptr<ushort>(y);
            uchar* d = mean.ptr<uchar>(y);
            for (int x = 0; x < width; ++x)
                d[x] = table[s[x]];
        }
    } else {
        for (int y = 0; y < sum.rows; ++y) {
            const int* s = sum.ptr<int>(y);
            uchar* d = mean.ptr<uchar>(y);
            for (int x = 0; x < width; ++x)
                d[x] = uchar(std::min((unsigned(s[x]) + half) / unsigned(n), 255u));
        }
    }
}

// Checks the sizes of @p paths as a job starts; on a mismatch, records in @p skips the images
// that made it fail and returns false.
bool sizesMatch(const QList<QString>& paths, ZVMergeSkipList& skips)
{
    if (ZVImageConvert::IsImageSizeMatched(paths))
        return true;
    skips = composition_p::sizeCheckSkips(paths);
    return false;
}

// Returns whether @p img, read from @p path, can join a job whose frames have @p size; when
// not, records it in @p skips as left out.
bool usableFrame(const cv::Mat& img, const QString& path, cv::Size size, ZVMergeSkipList& skips)
{
    if (img.empty())
        skips.append(ZVMergeSkip{path, ZVMergeSkip::Unreadable});
    else if (img.size() != size)
        skips.append(ZVMergeSkip{path, ZVMergeSkip::WrongSize});
    else
        return true;
    return false;
}

bool runEdf(ZVMultiImageProcess& worker, ZVMergeSkipList& skips)
{
    const QList<QString>& paths = worker.m_listImagePath;
    const int n = paths.size();
    if (n < 2 || !sizesMatch(paths, skips))
        return false;

    worker.m_matResult = readColour(paths.first());
    if (worker.m_matResult.empty()) {
        skips.append(ZVMergeSkip{paths.first(), ZVMergeSkip::Unreadable});
        return false;
    }
    const cv::Size size = worker.m_matResult.size();
    worker.cutImageToFourMultiplier(&worker.m_matResult);
    emit worker.sglMultiImageProcessStatus(QObject::tr("EDF 1/") + QString::number(n));

    for (int k = 2; k <= n; ++k) {
        if (worker.IsStopRequested())
            return false;
        cv::Mat img = readColour(paths.at(k - 1));
        // A frame that cannot be read, or not at the checked size, is left out; the job goes on.
        if (usableFrame(img, paths.at(k - 1), size, skips)) {
            worker.cutImageToFourMultiplier(&img);
            double unusedValue = 0.0;
            cv::Mat unused1, unused2;
            if (ZVEDFAlgorithm::cvFunFuse_V10_CPU(worker.m_matResult, img, worker.m_matResult, unusedValue, unused1,
                                                  unused2, kEdfLevels, kEdfAreaLimit, 2, 255)
                != 0)
                return false;
        }
        emit worker.sglMultiImageProcessStatus(progressText(QObject::tr("EDF "), k, n));
    }
    return true;
}

// The mean is taken of the exact sum and divided once: dividing every frame first would lose
// up to n - 1 per sample and darken the picture as frames are added.
bool runHdr(ZVMultiImageProcess& worker, ZVMergeSkipList& skips)
{
    const QList<QString>& paths = worker.m_listImagePath;
    const int n = paths.size();
    if (n < 2 || !sizesMatch(paths, skips))
        return false;

    // At most two frames are being read while one is added: the sum and three frames in all.
    const size_t readsAhead = 2;
    std::deque<std::future<cv::Mat>> ahead;
    int nextPath = 1;
    auto readMore = [&] {
        while (ahead.size() < readsAhead && nextPath < n && !worker.IsStopRequested())
            ahead.push_back(readColourAhead(paths.at(nextPath++), worker));
    };
    readMore();
    cv::Mat frame = readColour(paths.first());
    if (frame.empty()) {
        skips.append(ZVMergeSkip{paths.first(), ZVMergeSkip::Unreadable});
        return false;
    }
    const cv::Size size = frame.size();
    worker.m_matResult = cv::Mat::zeros(size, n <= kNarrowSumFrames ? CV_16UC3 : CV_32SC3);
    cv::Mat band;
    accumulateYuv(frame, band, worker.m_matResult);
    emit worker.sglMultiImageProcessStatus(QObject::tr("HDR 1/") + QString::number(n));

    int added = 1;
    for (int k = 2; k <= n; ++k) {
        frame.release();
        frame = ahead.front().get();
        ahead.pop_front();
        // Looked at after the read, so that a frame not decoded because of the stop is never
        // taken for an unreadable one; the reads still running are waited for on the way out.
        if (worker.IsStopRequested())
            return false;
        readMore();
        // A frame that cannot be read, or not at the checked size, is left out of the mean.
        if (usableFrame(frame, paths.at(k - 1), size, skips)) {
            accumulateYuv(frame, band, worker.m_matResult);
            ++added;
        }
        emit worker.sglMultiImageProcessStatus(progressText(QObject::tr("HDR "), k, n));
    }
    frame.release();

    cv::Mat mean;
    roundedMean(worker.m_matResult, added, mean);
    worker.m_matResult.release();
    cv::cvtColor(mean, worker.m_matResult, cv::COLOR_YUV2BGR);
    return true;
}

// Runs @p run on @p worker and announces its result; an exception counts as a failure, whose
// partial result is dropped and announced as null.
void runAndAnnounce(ZVMultiImageProcess& worker, ZVMergeSkipList& skips,
                    bool (*run)(ZVMultiImageProcess&, ZVMergeSkipList&))
{
    bool done = false;
    skips.clear();
    try {
        done = !worker.IsStopRequested() && run(worker, skips);
    } catch (const std::exception&) {
        done = false;
    }
    // A stopped job makes no result, even when its last image was already added.
    done = done && !worker.IsStopRequested();
    if (!done)
        worker.m_matResult.release();
    emit worker.sglMultiImageProcessFinished(done ? &worker.m_matResult : nullptr);
}

bool recordsFusable(const _tagZVIMG* src, const _tagZVIMG* dst, int levels)
{
    int n = 0;
    if (!zstacker_p::fusionBlockSize(levels, &n))
        return false;
    if (!ZVImgRecordIsUsable(src) || !ZVImgRecordIsUsable(dst))
        return false;
    // The fusion works on grey and colour; a fourth channel has no meaning to it.
    if (src->ucChannels == 4 || dst->ucChannels == 4)
        return false;
    if (src->ucBytesPerSample == 1) {
        if (dst->ucBytesPerSample != 1 || dst->ucChannels != src->ucChannels)
            return false;
    } else if (dst->ucChannels != 3) {
        // A 16-bit source is fused as 8-bit colour; the reduction of a 16-bit destination
        // labels it three-channel and is only sound for three channels.
        return false;
    } else if (dst->ucBytesPerSample == 2 && quint64(dst->usWidth) * dst->usHeight * 3u > 0xffffffffu) {
        return false;
    }
    const cv::Rect srcCrop = zstacker_p::fusionCrop(src->usWidth, src->usHeight, n);
    const cv::Rect dstCrop = zstacker_p::fusionCrop(dst->usWidth, dst->usHeight, n);
    return srcCrop.size() == dstCrop.size() && zstacker_p::fusionCropUsable(dstCrop, n);
}

// Keeps the high byte of every sample, packing the lines without gaps. Lines are read at the
// record's own line length, so padding after a line never ends up in the image; each byte is
// written at or before the position it is read from, so ascending order is safe in place.
void reduceToEightBits(_tagZVIMG* dst)
{
    const size_t samples = size_t(dst->usWidth) * dst->ucChannels;
    const size_t line = dst->uiLineBytes;
    uint8_t* data = dst->pData;
    for (size_t y = 0; y < dst->usHeight; ++y) {
        const uint8_t* from = data + y * line;
        uint8_t* to = data + y * samples;
        for (size_t i = 0; i < samples; ++i)
            to[i] = from[2 * i + 1];
    }
    dst->ucChannels = 3;
    dst->ucBytesPerSample = 1;
    dst->ucFormat = 0;
    dst->uiLineBytes = uint32_t(dst->usWidth) * 3u;
    dst->uiDataSize = uint32_t(dst->usHeight) * dst->usWidth * 3u;
}

} // namespace

ZVMultiImageProcess::ReadImageFileFunction ZVMultiImageProcess::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;

ZVMultiImageProcess::ZVMultiImageProcess()
    : QObject(nullptr)
{
}

ZVMultiImageProcess::~ZVMultiImageProcess()
{
    m_listImagePath.clear();
    m_matResult.release();
}

void ZVMultiImageProcess::cutImageToFourMultiplier(cv::Mat* img)
{
    if (!img || img->dims != 2)
        return;
    const int rows = img->rows - img->rows % 4;
    const int cols = img->cols - img->cols % 4;
    if (rows == img->rows && cols == img->cols)
        return;
    *img = (*img)(cv::Range(0, rows), cv::Range(0, cols));
}

void ZVMultiImageProcess::slotStartEDF()
{
    runAndAnnounce(*this, m_listSkipped, runEdf);
}

void ZVMultiImageProcess::slotStartHDR()
{
    runAndAnnounce(*this, m_listSkipped, runHdr);
}

ZVMergeSkipList ZVMultiImageProcess::GetSkippedImages() const
{
    return m_listSkipped;
}

void ZVMultiImageProcess::RequestStop()
{
    m_bStopRequested.store(true);
}

bool ZVMultiImageProcess::IsStopRequested() const
{
    return m_bStopRequested.load();
}

void ZVMultiImageProcess::EDF(_tagZVIMG* src, _tagZVIMG* dst, int levels)
{
    try {
        if (!src || !dst || !recordsFusable(src, dst, levels))
            return;
        cv::Mat srcImage;
        if (src->ucBytesPerSample == 1)
            ZVImageConvert::ConvertZVImgToCv(src, srcImage);
        else
            ZVImageConvert::ConvertZVImgToCv8UC3(src, srcImage);
        if (srcImage.empty())
            return;
        if (dst->ucBytesPerSample == 2)
            reduceToEightBits(dst);
        cv::Mat dstImage;
        ZVImageConvert::ConvertZVImgToCv(dst, dstImage);
        if (dstImage.empty())
            return;

        double unusedValue = 0.0;
        cv::Mat unused1, unused2, fused;
        if (ZVEDFAlgorithm::cvFunFuse_V10_CPU(dstImage, srcImage, fused, unusedValue, unused1, unused2, levels,
                                              kEdfAreaLimit, 2, 255)
            != 0)
            return;
        // Frames whose sides are not multiples of 2^levels get the fused centre in the matching
        // centre region; their border keeps its previous content.
        int n = 0;
        zstacker_p::fusionBlockSize(levels, &n);
        const cv::Rect centre = zstacker_p::fusionCrop(dstImage.cols, dstImage.rows, n);
        fused.copyTo(dstImage(centre));
    } catch (const std::exception&) {
    }
}

#include "moc_ZVMultiImageProcess.cpp"
