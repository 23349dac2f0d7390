#include "ZVImageStitching.h"

#include "ZVAtomicFile.h"
#include "ZVImageConvert.h"
#include "ZVStitchingAlgorithm.h"
#include "composition_skips_p.h"
#include "quilt_acceptance_p.h"
#include "quilt_contentbox_p.h"
#include "quilt_memory_p.h"
#include "quilt_parallel_p.h"

#include <QFileInfo>
#include <opencv2/imgcodecs.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <exception>
#include <future>
#include <limits>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
// Reads an image file through the reading gate as cv::imread with the colour flag does; the
// decoded pixels are written in full, so they get huge pages where possible.
cv::Mat readColour(const QString& path)
{
    return ZVImageStitching::s_pfnReadImageFile(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION,
                                                quilt_p::fullyWrittenAllocator());
}

// The content box as a rectangle inside @p panorama, or an empty one when it does not fit.
cv::Rect contentRect(const cv::Mat& panorama, cv::Point topLeft, cv::Point bottomRight)
{
    const cv::Rect box(topLeft, bottomRight);
    if (panorama.empty() || box.width <= 0 || box.height <= 0 || box.x < 0 || box.y < 0
        || int64_t(box.x) + box.width > panorama.cols || int64_t(box.y) + box.height > panorama.rows)
        return cv::Rect();
    return box;
}
}

ZVImageStitching::ReadImageFileFunction ZVImageStitching::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;

ZVImageStitching::ZVImageStitching()
    : QObject(nullptr)
    , m_pStitchingAlgorithm(new ZVStitchingAlgorithm)
    , m_nSpareRows(10000)
    , m_nSpareCols(10000)
    , m_ptSparePos(0, 0)
    , m_nSpareImageRows(0)
    , m_nSpareImageCols(0)
    , m_ptSpareOffset(0, 0)
    , m_ptSpareCutTopLeft(0, 0)
    , m_ptSpareCutBottomRight(0, 0)
    , m_ptSpareTopLeft(0, 0)
    , m_ptSpareBottomRight(0, 0)
    , m_nStitchIndex(0)
    , m_pImgHeader(nullptr)
    , m_ptTopLeft(0, 0)
    , m_ptBottomRight(0, 0)
    , m_fMinOverlap(0.1f)
    , m_fMaxOverlap(0.9f)
{
}

ZVImageStitching::~ZVImageStitching()
{
    delete m_pImgHeader;
    m_pImgHeader = nullptr;
    delete m_pStitchingAlgorithm;
    m_pStitchingAlgorithm = nullptr;
}

void ZVImageStitching::slotStartStitching()
{
    bool done = false;
    // OpenCV errors and exhausted memory end the job with a null result instead of the process.
    try {
        done = !IsStopRequested() && runStitching();
    } catch (const std::exception&) {
        done = false;
    } catch (...) {
        done = false;
    }
    // A stopped job makes no result, even when its last image was already placed.
    if (done && IsStopRequested()) {
        m_matResult.release();
        done = false;
    }
    // A job that ended early keeps no working buffers either.
    m_pStitchingAlgorithm->releaseWorkspace();
    emit sglMultiImageProcessFinished(done ? static_cast<void*>(&m_matResult) : nullptr);
}

ZVMergeSkipList ZVImageStitching::GetSkippedImages() const
{
    return m_listSkipped;
}

void ZVImageStitching::RequestStop()
{
    m_bStopRequested.store(true);
}

bool ZVImageStitching::IsStopRequested() const
{
    return m_bStopRequested.load();
}

bool ZVImageStitching::runStitching()
{
    m_listSkipped.clear();
    const int n = m_listImagePath.size();
    if (n < 2)
        return false;
    if (!ZVImageConvert::IsImageSizeMatched(m_listImagePath)) {
        m_listSkipped = composition_p::sizeCheckSkips(m_listImagePath);
        return false;
    }

    ZVStitchingAlgorithm* alg = m_pStitchingAlgorithm;
    m_nStitchIndex = 0;
    m_fMinOverlap = 0.1f;
    m_fMaxOverlap = 0.9f;
    alg->SetParameter(1, 8, 0, 0);

    // The next file is read while the current image is registered and placed; a read that
    // starts after a stop request decodes nothing.
    auto readAhead = [this](int index) {
        const QString path = m_listImagePath.at(index);
        const ZVImageStitching* owner = this;
        return std::async(std::launch::async, [path, owner]() {
            if (owner->IsStopRequested())
                return cv::Mat();
            return readColour(path);
        });
    };
    std::future<cv::Mat> next = readAhead(1);
    m_matResult = readColour(m_listImagePath.first());
    if (m_matResult.empty()) {
        m_listSkipped.append(ZVMergeSkip{m_listImagePath.first(), ZVMergeSkip::Unreadable});
        return false;
    }
    alg->JudgeImageChannel(m_matResult, m_matResult);
    m_matPrevTile = m_matResult;
    const cv::Size frameSize = m_matResult.size();
    const QString total = QString::number(n);
    emit sglMultiImageProcessStatus(QObject::tr("Image Stitching 1/") + total);

    for (int k = 2; k <= n; ++k) {
        cv::Mat img = next.get();
        // Looked at after the read, so that an image not decoded because of the stop is never
        // taken for an unreadable one.
        if (IsStopRequested())
            return false;
        if (k < n)
            next = readAhead(k);
        // An image that cannot be read, or not at the size the check promised, is left out as a
        // refused one is; the job goes on with the next.
        const QString& path = m_listImagePath.at(k - 1);
        if (img.empty()) {
            m_listSkipped.append(ZVMergeSkip{path, ZVMergeSkip::Unreadable});
        } else if (img.size() != frameSize) {
            m_listSkipped.append(ZVMergeSkip{path, ZVMergeSkip::WrongSize});
        } else if (stitchStep(img)) {
            // The placed tile's region of the panorama holds the reference tile's pixels, so the
            // reference tile is that region and the image's own buffer goes with it; the job's
            // overlap check never reads the previous frame, so the first image goes as well.
            const stitchflags& flags = alg->m_tStitchFlags;
            m_matPrevTile = m_matPanorama(cv::Rect(flags.nPosX, flags.nPosY, img.cols, img.rows));
            m_matResult.release();
        } else {
            m_listSkipped.append(ZVMergeSkip{path, ZVMergeSkip::Refused});
        }
        emit sglMultiImageProcessStatus(QObject::tr("Image Stitching ") + QString::number(k) + QLatin1Char('/')
                                        + total);
    }

    // The result is the content box of the panorama itself, not a copy: the receiver copies it.
    // The reference tile and the working buffers go before it is handed over, and the heaps give
    // back what they leave free, so that the receiver's copy finds the room.
    m_matPrevTile.release();
    alg->releaseWorkspace();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    const cv::Rect box = contentRect(m_matPanorama, m_ptTopLeft, m_ptBottomRight);
    if (box.empty()) {
        m_matResult.release();
        return false;
    }
    m_matResult = m_matPanorama(box);
    return true;
}

bool ZVImageStitching::stitchStep(cv::Mat& img)
{
    ZVStitchingAlgorithm* alg = m_pStitchingAlgorithm;
    stitchflags& flags = alg->m_tStitchFlags;
    alg->JudgeImageChannel(img, img);
    alg->StitchingImage_offset(m_nStitchIndex, m_matPrevTile, m_matResult, img, m_ptTopLeft, m_ptBottomRight,
                               m_matPanorama, flags);
    if (m_nStitchIndex == 0)
        m_nStitchIndex = 1;
    if (!isAccepted(img.rows, img.cols))
        return false;
    const stitchflags record = flags;
    cv::Point position(flags.nPosX, flags.nPosY);
    alg->StitchingImage_imageblend(m_matPanorama, img, record, m_ptTopLeft, m_ptBottomRight, position, m_ptTopLeft,
                                   m_ptBottomRight, position, m_matPanorama, m_matPrevTile);
    flags.nPosX = position.x;
    flags.nPosY = position.y;
    ++m_nStitchIndex;
    return true;
}

bool ZVImageStitching::isAccepted(int frameRows, int frameCols) const
{
    return quilt_p::isAccepted(m_pStitchingAlgorithm->m_tStitchFlags, frameRows, frameCols,
                               m_pStitchingAlgorithm->m_nScaleDivisor, m_fMinOverlap, m_fMaxOverlap);
}

void ZVImageStitching::describe(_tagZVIMG* src, const cv::Mat& image)
{
    if (src && src != m_pImgHeader)
        std::memcpy(static_cast<void*>(m_pImgHeader), src, sizeof(_tagZVIMG));
    m_pImgHeader->usWidth = static_cast<uint16_t>(image.cols);
    m_pImgHeader->usHeight = static_cast<uint16_t>(image.rows);
    m_pImgHeader->ucFormat = 0;
    m_pImgHeader->ucChannels = 3;
    m_pImgHeader->ucBytesPerSample = 1;
    m_pImgHeader->uiLineBytes = uint32_t(m_pImgHeader->usWidth) * 3u;
    m_pImgHeader->uiDataSize = m_pImgHeader->uiLineBytes * uint32_t(m_pImgHeader->usHeight);
    m_pImgHeader->pData = image.data;
}

_tagZVIMG* ZVImageStitching::Stitching(_tagZVIMG* frame, int checkMode, int scaleDivisor, int cornerParam)
{
    if (!frame)
        return nullptr;
    try {
        ZVStitchingAlgorithm* alg = m_pStitchingAlgorithm;
        if (!m_pImgHeader) {
            // An object that ran a merge job or holds a spare panorama cannot start a live panorama.
            if (!m_matResult.empty() || !m_matPanoramaSpare.empty() || scaleDivisor < 1)
                return nullptr;
            cv::Mat first;
            ZVImageConvert::ConvertZVImgToCv8UC3(frame, first);
            if (first.empty())
                return nullptr;
            alg->SetParameter(scaleDivisor, cornerParam, checkMode, 1);
            // The records describe lines without gaps: the panorama grows in whole rows, so it never
            // needs a compacted copy.
            alg->m_bContinuousPanorama = true;
            alg->JudgeImageChannel(first, first);
            m_pImgHeader = new _tagZVIMG;
            m_matResult = first;
            describe(frame, m_matResult);
            m_sizeLiveFrame = m_matResult.size();
            m_nStitchIndex = 0;
            m_matPrevTile = m_matResult;
            m_fMinOverlap = 0.1f;
            m_fMaxOverlap = 0.9f;
            return m_pImgHeader;
        }

        cv::Mat img;
        ZVImageConvert::ConvertZVImgToCv8UC3(frame, img);
        if (img.empty() || img.size() != m_sizeLiveFrame)
            return nullptr;
        if (stitchStep(img)) {
            stitchflags& flags = alg->m_tStitchFlags;
            flags.nOffsetX = 0;
            flags.nOffsetY = 0;
        }
        m_matResult = img;
        describe(frame, m_matPanorama);
        return m_pImgHeader;
    } catch (const std::exception&) {
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool ZVImageStitching::CutEdge()
{
    if (m_matResult.empty() || m_matPanorama.empty())
        return false;
    const cv::Rect box = contentRect(m_matPanorama, m_ptTopLeft, m_ptBottomRight);
    if (box.empty())
        return false;
    try {
        m_matResult = m_matPanorama(box).clone();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

_tagZVIMG* ZVImageStitching::CutEdge(_tagZVIMG* src)
{
    if (!m_pImgHeader || m_matResult.empty() || m_matPanorama.empty())
        return src;
    if (!CutEdge())
        return src;
    describe(src, m_matResult);
    return m_pImgHeader;
}

_tagZVIMG* ZVImageStitching::GetImageStitching(_tagZVIMG* src)
{
    if (!m_pImgHeader || m_matResult.empty())
        return nullptr;
    const cv::Mat& image = m_matResult;
    if (!image.isContinuous() || image.type() != CV_8UC3)
        return nullptr;
    describe(src, image);
    return m_pImgHeader;
}

bool ZVImageStitching::SaveImageStitching(const QString& path)
{
    if (m_matResult.empty() || path.isEmpty())
        return false;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    try {
        const std::string extension = "." + suffix.toLocal8Bit().toStdString();
        if (!cv::haveImageWriter(extension))
            return false;
        // Encoded first and written whole, so that a failed write keeps an earlier file.
        std::vector<uchar> bytes;
        if (!cv::imencode(extension, m_matResult, bytes) || bytes.empty())
            return false;
        return ZVAtomicFile::WriteBytes(path, reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    } catch (const std::exception&) {
        return false;
    }
}

bool ZVImageStitching::ChangeStitchingBackground(int c0, int c1, int c2)
{
    if (m_matResult.empty())
        return false;
    if (c0 == 0 && c1 == 0 && c2 == 0)
        return true;
    const uchar b0 = static_cast<uchar>(c0);
    const uchar b1 = static_cast<uchar>(c1);
    const uchar b2 = static_cast<uchar>(c2);
    const size_t rowBytes = size_t(m_matResult.cols) * m_matResult.elemSize();
    // Pixels are taken as three bytes; a partial pixel at the end of a row is left alone.
    const size_t pixels = std::min(rowBytes, size_t(m_matResult.cols) * 3) / 3;
    for (int r = 0; r < m_matResult.rows; ++r) {
        uchar* p = m_matResult.ptr<uchar>(r);
        for (size_t i = 0; i < pixels; ++i, p += 3) {
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
                p[0] = b0;
                p[1] = b1;
                p[2] = b2;
            }
        }
    }
    return true;
}

int ZVImageStitching::GetCurImageSize()
{
    const int64_t size = (int64_t(m_ptBottomRight.x) - m_ptTopLeft.x) * (int64_t(m_ptBottomRight.y) - m_ptTopLeft.y)
                         * 3;
    if (size > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (size < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(size);
}

cv::Size ZVImageStitching::GetCurSize()
{
    return cv::Size(m_ptBottomRight.x - m_ptTopLeft.x, m_ptBottomRight.y - m_ptTopLeft.y);
}

bool ZVImageStitching::IsOffsetPointValid()
{
    return m_pStitchingAlgorithm->m_tStitchFlags.nMatchCount > 10;
}

cv::Point ZVImageStitching::GetOffsetPosition()
{
    const stitchflags& flags = m_pStitchingAlgorithm->m_tStitchFlags;
    if (flags.nMatchCount >= 11)
        return cv::Point(flags.nOffsetX, flags.nOffsetY);
    return cv::Point(0, 0);
}

cv::Point ZVImageStitching::GetCurrentPosition()
{
    const stitchflags& flags = m_pStitchingAlgorithm->m_tStitchFlags;
    return cv::Point(flags.nPosX, flags.nPosY);
}

void ZVImageStitching::initResultMat(cv::Mat* img)
{
    if (!img || img->empty() || img->depth() != CV_8U || (img->channels() != 1 && img->channels() != 3))
        return;
    const int rows = img->rows;
    const int cols = img->cols;
    m_nSpareRows = 2 * rows;
    m_nSpareCols = 2 * cols;
    m_nSpareImageRows = rows;
    m_nSpareImageCols = cols;
    m_ptSparePos = cv::Point(cols - cols / 2, rows - rows / 2);
    m_ptSpareTopLeft = m_ptSparePos;
    m_ptSpareBottomRight = m_ptSparePos + cv::Point(cols, rows);
    m_matPanoramaSpare = cv::Mat::zeros(2 * rows, 2 * cols, img->channels() == 1 ? CV_8UC1 : CV_8UC3);
    img->copyTo(m_matPanoramaSpare(cv::Rect(m_ptSparePos.x, m_ptSparePos.y, cols, rows)));
}

void ZVImageStitching::extendResultMat(cv::Mat* img)
{
    if (!img || img->empty() || m_matPanoramaSpare.empty())
        return;
    const int rows = img->rows;
    const int cols = img->cols;
    const int ir = m_nSpareImageRows;
    const int ic = m_nSpareImageCols;
    const int dx = m_ptSpareOffset.x;
    const int dy = m_ptSpareOffset.y;
    const int spareRows = m_nSpareRows;
    const int spareCols = m_nSpareCols;
    auto grow = [this](int top, int bottom, int left, int right) {
        cv::copyMakeBorder(m_matPanoramaSpare, m_matPanoramaSpare, top, bottom, left, right, cv::BORDER_CONSTANT,
                           cv::Scalar::all(0));
    };
    auto moveX = [this](int by) {
        m_ptSparePos.x += by;
        m_ptSpareTopLeft.x += by;
        m_ptSpareBottomRight.x += by;
    };

    if (m_ptSparePos.y + dy <= 0) {
        if (m_ptSparePos.x + dx <= 0) {
            grow(ir, 0, ic, 0);
            moveX(ic);
        } else {
            grow(ir, 0, 0, m_ptSparePos.x + dx + cols >= spareCols ? ic : 0);
        }
        m_ptSparePos.y += ir;
        m_ptSpareTopLeft.y += ir;
        m_ptSpareBottomRight.y += ir;
    }
    if (m_ptSparePos.y + rows + dy >= spareRows) {
        if (m_ptSparePos.x + dx <= 0) {
            grow(0, ir, ic, 0);
            moveX(ic);
        } else {
            grow(0, ir, 0, m_ptSparePos.x + dx + cols >= spareCols ? ic : 0);
        }
    }
    if (0 < m_ptSparePos.y + dy && m_ptSparePos.y + dy + rows < spareRows) {
        if (m_ptSparePos.x + dx <= 0) {
            grow(0, 0, ic, 0);
            moveX(ic);
        }
        if (m_ptSparePos.x + cols + dx >= spareCols)
            grow(0, 0, 0, ic);
    }
    m_nSpareRows = m_matPanoramaSpare.rows;
    m_nSpareCols = m_matPanoramaSpare.cols;
}

void ZVImageStitching::findCutPoint(cv::Mat* img)
{
    if (!img)
        return;
    quilt_p::extendAxis(m_ptSparePos.x, m_ptSparePos.x + img->cols, m_ptSpareTopLeft.x, m_ptSpareBottomRight.x);
    quilt_p::extendAxis(m_ptSparePos.y, m_ptSparePos.y + img->rows, m_ptSpareTopLeft.y, m_ptSpareBottomRight.y);
    m_ptSpareCutTopLeft = m_ptSpareTopLeft;
    m_ptSpareCutBottomRight = m_ptSpareBottomRight;
}

#include "moc_ZVImageStitching.cpp"
