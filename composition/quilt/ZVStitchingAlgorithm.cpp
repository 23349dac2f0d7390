#include "ZVStitchingAlgorithm.h"
#include "quilt_contentbox_p.h"
#include "quilt_memory_p.h"
#include "quilt_parallel_p.h"
#include "quilt_workspace_p.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// Returns a zero matrix whose pages are only made resident where something is written.
cv::Mat zeroedMat(int rows, int cols, int type)
{
    cv::Mat m;
    m.allocator = quilt_p::zeroedAllocator();
    m.create(rows, cols, type);
    return m;
}

// Returns the index of the first non-zero byte of @p p[0, n), or n; eight bytes at a time.
size_t firstNonZero(const uchar* p, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v)
            break;
    }
    while (i < n && p[i] == 0)
        ++i;
    return i;
}

// Returns one past the index of the last non-zero byte of @p p[from, n), or @p from.
size_t endOfNonZero(const uchar* p, size_t from, size_t n)
{
    size_t i = n;
    for (; i >= from + 8; i -= 8) {
        uint64_t v;
        std::memcpy(&v, p + i - 8, 8);
        if (v)
            break;
    }
    while (i > from && p[i - 1] == 0)
        --i;
    return i;
}

// Copies @p src into @p dst, which is all 0, leaving out the 0 bytes at both ends of each row, so
// that the uncovered margins of a panorama are not written into a new buffer.
void copyCovered(const cv::Mat& src, cv::Mat& dst)
{
    const size_t rowBytes = size_t(src.cols) * src.elemSize();
    quilt_p::forRanges(src.rows, 64, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const uchar* s = src.ptr<uchar>(r);
            const size_t first = firstNonZero(s, rowBytes);
            if (first == rowBytes)
                continue;
            const size_t last = endOfNonZero(s, first, rowBytes);
            std::memcpy(dst.ptr<uchar>(r) + first, s + first, last - first);
        }
    });
}

// Returns @p pano grown by the given borders of uncovered (0) pixels. When @p pano is the region
// last handed out and its buffer has room, the region widens in place; otherwise a new buffer
// gets spare room in proportion to the new extent, so that a long sweep copies a geometric series
// instead of the whole panorama at every image. Spare room is never written before it
// joins a region, and the buffer's pages are zero until written, so unused room costs address
// space but no memory. With @p wholeRows the buffer has room above and below only, so that the
// region stays continuous (lines without gaps).
cv::Mat growPanorama(cv::Mat& latest, const cv::Mat& pano, int top, int bottom, int left, int right, bool wholeRows)
{
    if (!latest.empty() && pano.u == latest.u && pano.data == latest.data && pano.rows == latest.rows
        && pano.cols == latest.cols && pano.type() == latest.type() && pano.step[0] == latest.step[0]) {
        cv::Size whole;
        cv::Point ofs;
        latest.locateROI(whole, ofs);
        if (ofs.y >= top && ofs.x >= left && whole.height - ofs.y - pano.rows >= bottom
            && whole.width - ofs.x - pano.cols >= right) {
            cv::Mat grown = latest;
            grown.adjustROI(top, bottom, left, right);
            latest = grown;
            return grown;
        }
    }
    const int rows = pano.rows + top + bottom;
    const int cols = pano.cols + left + right;
    // A side that grew gets room for as much again; the others half as much, for a sweep that turns.
    int spareTop = top > 0 ? rows : rows / 2;
    int spareBottom = bottom > 0 ? rows : rows / 2;
    int spareLeft = wholeRows ? 0 : left > 0 ? cols : cols / 2;
    int spareRight = wholeRows ? 0 : right > 0 ? cols : cols / 2;
    if (int64_t(rows) + spareTop + spareBottom > std::numeric_limits<int>::max()
        || int64_t(cols) + spareLeft + spareRight > std::numeric_limits<int>::max())
        spareTop = spareBottom = spareLeft = spareRight = 0;
    cv::Mat store;
    try {
        store = zeroedMat(rows + spareTop + spareBottom, cols + spareLeft + spareRight, pano.type());
    } catch (const std::bad_alloc&) {
        // Without the address space for spare room the panorama still grows, to its exact size.
        spareTop = spareBottom = spareLeft = spareRight = 0;
        store = zeroedMat(rows, cols, pano.type());
    }
    cv::Mat grown = store(cv::Rect(spareLeft, spareTop, cols, rows));
    cv::Mat target = grown(cv::Rect(left, top, pano.cols, pano.rows));
    copyCovered(pano, target);
    latest = grown;
    return grown;
}

struct Growth
{
    int top = 0, bottom = 0, left = 0, right = 0;
};

// The border that a new image at (nx, ny) needs: one image size on the side it reaches or passes.
Growth growthFor(int64_t nx, int64_t ny, int rows, int cols, int testRows, int testCols, int panoCols, int panoRows)
{
    Growth g;
    if (ny <= 0)
        g.top = rows;
    else if (ny + testRows >= panoRows)
        g.bottom = rows;
    if (nx <= 0)
        g.left = cols;
    else if (nx + testCols >= panoCols)
        g.right = cols;
    return g;
}

// Returns the gray version of an 8-bit image (itself when it has one channel), or an empty
// matrix for a type the checks cannot measure.
cv::Mat grayOf(const cv::Mat& img)
{
    if (img.empty() || img.depth() != CV_8U)
        return cv::Mat();
    if (img.channels() == 1)
        return img;
    if (img.channels() != 3 && img.channels() != 4)
        return cv::Mat();
    cv::Mat gray;
    cv::cvtColor(img, gray, cv::COLOR_RGB2GRAY);
    return gray;
}

// Two 8-bit passes of the 5-tap Gaussian (sigma 1.0), vertical first.
cv::Mat smooth5(const cv::Mat& gray)
{
    const cv::Mat k = cv::getGaussianKernel(5, 1.0, CV_64F);
    cv::Mat out;
    cv::filter2D(gray, out, CV_8U, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    cv::filter2D(out, out, CV_8U, k.t(), cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    return out;
}

// Gray images of both overlaps reduced to half the first one's size; false when they cannot be measured.
bool halfGrayPair(const cv::Mat& first, const cv::Mat& second, cv::Mat& a, cv::Mat& b)
{
    if (first.empty() || second.empty() || first.size() != second.size() || first.type() != second.type()
        || first.rows < 2 || first.cols < 2)
        return false;
    const cv::Mat ga = grayOf(first);
    const cv::Mat gb = grayOf(second);
    if (ga.empty() || gb.empty())
        return false;
    const cv::Size half(first.cols / 2, first.rows / 2);
    cv::resize(ga, a, half, 0, 0, cv::INTER_LINEAR);
    cv::resize(gb, b, half, 0, 0, cv::INTER_LINEAR);
    return true;
}

// Mean of the second-derivative responses of at least 11 in the inner area; NaN when there is none.
float meanResponse(const cv::Mat& response)
{
    float sum = 0.0f;
    int count = 0;
    for (int r = 5; r < response.rows - 5; ++r) {
        const uchar* row = response.ptr<uchar>(r);
        for (int c = 5; c < response.cols - 5; ++c) {
            if (row[c] >= 11) {
                sum += float(row[c]);
                ++count;
            }
        }
    }
    if (count == 0)
        return std::numeric_limits<float>::quiet_NaN();
    return sum / float(count);
}

// The overlap rectangles of the last placed panorama region at @p position and the new image laid
// over it at (dx, dy); false when the overlap is below 2 x 2 or leaves the panorama.
bool overlapRects(cv::Point position, int offsetX, int offsetY, const cv::Mat& panorama, const cv::Mat& image,
                  cv::Rect& panoRect, cv::Rect& imageRect)
{
    const int64_t cols = image.cols;
    const int64_t rows = image.rows;
    const int64_t dx = offsetX;
    const int64_t dy = offsetY;
    const int64_t w = cols - std::abs(dx);
    const int64_t h = rows - std::abs(dy);
    // An overlap below 2 x 2 cannot be measured; no pixel is read for it.
    if (w < 2 || h < 2 || panorama.empty())
        return false;
    const int64_t panoX = dx >= 0 ? position.x + dx : position.x;
    const int64_t panoY = dy >= 0 ? position.y + dy : position.y;
    const int64_t imgX = dx >= 0 ? 0 : -dx;
    const int64_t imgY = dy >= 0 ? 0 : -dy;
    if (panoX < 0 || panoY < 0 || panoX + w > panorama.cols || panoY + h > panorama.rows)
        return false;
    panoRect = cv::Rect(int(panoX), int(panoY), int(w), int(h));
    imageRect = cv::Rect(int(imgX), int(imgY), int(w), int(h));
    return true;
}

// The brightness and sharpness differences of two overlaps as CalacOverLapImageBright and
// CalacOverLapImageDefinition measure them, the gray and half-size images made once for both and
// kept in the workspace's buffers.
void overlapDifferences(const cv::Mat& first, const cv::Mat& second, quilt_p::Workspace& work, float& bright,
                        float& sharp)
{
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    if (first.empty() || second.empty() || first.size() != second.size() || first.type() != second.type()
        || first.rows < 2 || first.cols < 2 || first.depth() != CV_8U
        || (first.channels() != 1 && first.channels() != 3 && first.channels() != 4)) {
        bright = notANumber;
        sharp = notANumber;
        return;
    }
    const cv::Mat* inputs[2] = {&first, &second};
    cv::Mat smoothed[2];
    float means[2] = {0.0f, 0.0f};
    const cv::Mat k = cv::getGaussianKernel(5, 1.0, CV_64F);
    cv::Mat kt;
    cv::transpose(k, kt);
    const float lk[9] = {-1.0f, 2.0f, -1.0f, -2.0f, 4.0f, -2.0f, -1.0f, 2.0f, -1.0f};
    const cv::Mat laplace(3, 3, CV_32F, const_cast<float*>(lk));
    // The check runs before the registration of the same step, so it borrows the registration's
    // buffers, one set per overlap image.
    quilt_p::forEach(2, [&](int i) {
        quilt_p::Workspace::Detection& c = work.detection[i];
        const cv::Mat& in = *inputs[i];
        cv::Mat gray = in;
        if (in.channels() != 1) {
            gray = quilt_p::scratchMat(c.gray, in.rows, in.cols, CV_8UC1);
            cv::cvtColor(in, gray, cv::COLOR_RGB2GRAY);
        }
        const int hr = first.rows / 2;
        const int hc = first.cols / 2;
        cv::Mat half = quilt_p::scratchMat(c.half, hr, hc, CV_8UC1);
        cv::resize(gray, half, half.size(), 0, 0, cv::INTER_LINEAR);
        // The second image is placed first, so that the storage has room for both before either is used.
        cv::Mat response =
            quilt_p::scratchMat(c.response, hr, hc, CV_8UC1, quilt_p::scratchBytes(hr, hc, CV_8UC1));
        smoothed[i] = quilt_p::scratchMat(c.response, hr, hc, CV_8UC1);
        cv::filter2D(half, smoothed[i], CV_8U, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        cv::filter2D(smoothed[i], smoothed[i], CV_8U, kt, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        cv::filter2D(half, response, CV_8U, laplace, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        means[i] = meanResponse(response);
    });
    float sum = 0.0f;
    for (int r = 0; r < smoothed[0].rows; ++r) {
        const uchar* pa = smoothed[0].ptr<uchar>(r);
        const uchar* pb = smoothed[1].ptr<uchar>(r);
        for (int c = 0; c < smoothed[0].cols; ++c)
            sum += float(std::abs(int(pa[c]) - int(pb[c])));
    }
    bright = sum / float(smoothed[0].rows * smoothed[0].cols);
    sharp = std::fabs(means[0] - means[1]);
}

bool isPlaceable(int64_t dx, int64_t dy, int rows, int cols)
{
    return std::abs(dx) < cols && std::abs(dy) < rows;
}
}

ZVStitchingAlgorithm::ZVStitchingAlgorithm()
    : m_nScaleDivisor(1)
    , m_nDetectScale(1)
    , m_nCornerParam(8)
    , m_nImageWidth(5000)
    , m_nImageHeight(5000)
    , m_nMaxWidth(20000)
    , m_nMaxHeight(20000)
    , m_nMotionThreshold(255)
    , m_nStrictMotionThreshold(5)
    , m_fBrightThreshold(128.0f)
    , m_fSharpThreshold(128.0f)
    , m_fStrictBrightThreshold(40.0f)
    , m_fStrictSharpThreshold(15.0f)
    , m_nCheckMode(0)
    , m_nStrict(1)
    , m_tStitchFlags{0, 0, 0, 0, 0, 0}
    , m_bContinuousPanorama(false)
{
}

ZVStitchingAlgorithm::ZVStitchingAlgorithm(const ZVStitchingAlgorithm& other)
    : m_nScaleDivisor(other.m_nScaleDivisor)
    , m_nDetectScale(other.m_nDetectScale)
    , m_nCornerParam(other.m_nCornerParam)
    , m_nImageWidth(other.m_nImageWidth)
    , m_nImageHeight(other.m_nImageHeight)
    , m_nMaxWidth(other.m_nMaxWidth)
    , m_nMaxHeight(other.m_nMaxHeight)
    , m_nMotionThreshold(other.m_nMotionThreshold)
    , m_nStrictMotionThreshold(other.m_nStrictMotionThreshold)
    , m_fBrightThreshold(other.m_fBrightThreshold)
    , m_fSharpThreshold(other.m_fSharpThreshold)
    , m_fStrictBrightThreshold(other.m_fStrictBrightThreshold)
    , m_fStrictSharpThreshold(other.m_fStrictSharpThreshold)
    , m_nCheckMode(other.m_nCheckMode)
    , m_nStrict(other.m_nStrict)
    , m_tStitchFlags(other.m_tStitchFlags)
    , m_bContinuousPanorama(other.m_bContinuousPanorama)
{
}

ZVStitchingAlgorithm& ZVStitchingAlgorithm::operator=(const ZVStitchingAlgorithm& other)
{
    if (this == &other)
        return *this;
    m_nScaleDivisor = other.m_nScaleDivisor;
    m_nDetectScale = other.m_nDetectScale;
    m_nCornerParam = other.m_nCornerParam;
    m_nImageWidth = other.m_nImageWidth;
    m_nImageHeight = other.m_nImageHeight;
    m_nMaxWidth = other.m_nMaxWidth;
    m_nMaxHeight = other.m_nMaxHeight;
    m_nMotionThreshold = other.m_nMotionThreshold;
    m_nStrictMotionThreshold = other.m_nStrictMotionThreshold;
    m_fBrightThreshold = other.m_fBrightThreshold;
    m_fSharpThreshold = other.m_fSharpThreshold;
    m_fStrictBrightThreshold = other.m_fStrictBrightThreshold;
    m_fStrictSharpThreshold = other.m_fStrictSharpThreshold;
    m_nCheckMode = other.m_nCheckMode;
    m_nStrict = other.m_nStrict;
    m_tStitchFlags = other.m_tStitchFlags;
    m_bContinuousPanorama = other.m_bContinuousPanorama;
    // The spare room of a panorama buffer belongs to one object: two objects growing into the
    // same room would find each other's pixels in what should be new, uncovered border.
    m_matPanoramaStore.release();
    return *this;
}

ZVStitchingAlgorithm::~ZVStitchingAlgorithm() = default;

quilt_p::Workspace& ZVStitchingAlgorithm::workspace()
{
    if (!m_pWorkspace)
        m_pWorkspace = std::make_unique<quilt_p::Workspace>();
    return *m_pWorkspace;
}

void ZVStitchingAlgorithm::releaseWorkspace()
{
    m_pWorkspace.reset();
}

void ZVStitchingAlgorithm::SetParameter(int scaleDivisor, int cornerParam, int checkMode, int strict)
{
    m_nScaleDivisor = scaleDivisor;
    m_nCornerParam = cornerParam;
    m_nCheckMode = checkMode;
    m_nStrict = strict;
    m_nDetectScale = (scaleDivisor == 1 || scaleDivisor == 2) ? 2 : 1;
}

void ZVStitchingAlgorithm::TakeOutOverLapImage(cv::Point, int offsetX, int offsetY, cv::Mat first, cv::Mat second,
                                               cv::Mat& firstOverlap, cv::Mat& secondOverlap)
{
    TakeOutOverLapImageFromOrvaneImage(cv::Point(0, 0), offsetX, offsetY, first, second, firstOverlap,
                                       secondOverlap);
}

void ZVStitchingAlgorithm::TakeOutOverLapImageFromOrvaneImage(cv::Point position, int offsetX, int offsetY,
                                                              cv::Mat panorama, cv::Mat image,
                                                              cv::Mat& panoramaOverlap, cv::Mat& imageOverlap)
{
    cv::Rect panoRect, imageRect;
    if (!overlapRects(position, offsetX, offsetY, panorama, image, panoRect, imageRect)) {
        panoramaOverlap.release();
        imageOverlap.release();
        return;
    }
    panorama(panoRect).copyTo(panoramaOverlap);
    image(imageRect).copyTo(imageOverlap);
}

void ZVStitchingAlgorithm::CalacOverLapImageBright(cv::Mat first, cv::Mat second, float& diff)
{
    cv::Mat a, b;
    if (!halfGrayPair(first, second, a, b)) {
        diff = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    a = smooth5(a);
    b = smooth5(b);
    float sum = 0.0f;
    for (int r = 0; r < a.rows; ++r) {
        const uchar* pa = a.ptr<uchar>(r);
        const uchar* pb = b.ptr<uchar>(r);
        for (int c = 0; c < a.cols; ++c)
            sum += float(std::abs(int(pa[c]) - int(pb[c])));
    }
    diff = sum / float(a.rows * a.cols);
}

void ZVStitchingAlgorithm::CalacOverLapImageDefinition(cv::Mat first, cv::Mat second, float& diff)
{
    cv::Mat a, b;
    if (!halfGrayPair(first, second, a, b)) {
        diff = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    const float k[9] = {-1.0f, 2.0f, -1.0f, -2.0f, 4.0f, -2.0f, -1.0f, 2.0f, -1.0f};
    const cv::Mat kernel(3, 3, CV_32F, const_cast<float*>(k));
    cv::Mat ra, rb;
    cv::filter2D(a, ra, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    cv::filter2D(b, rb, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    diff = std::fabs(meanResponse(ra) - meanResponse(rb));
}

void ZVStitchingAlgorithm::CalacOverLapImageFlages(int offsetX, int offsetY, int imageRows, int imageCols,
                                                   cv::Mat panoramaOverlap, cv::Mat imageOverlap, int& flag)
{
    if (panoramaOverlap.rows < 2 || panoramaOverlap.cols < 2 || panoramaOverlap.size() != imageOverlap.size()
        || panoramaOverlap.type() != imageOverlap.type()) {
        flag = 0;
        return;
    }
    float bright = 0.0f;
    float sharp = 0.0f;
    overlapDifferences(panoramaOverlap, imageOverlap, workspace(), bright, sharp);
    flag = 0;
    if (offsetY < imageRows && offsetX < imageCols && bright < m_fBrightThreshold && sharp < m_fSharpThreshold)
        flag = 1;
}

int ZVStitchingAlgorithm::ImageMotionModel(cv::Mat previous, cv::Mat current)
{
    // Frames that cannot be compared count as entirely different, so no threshold accepts them.
    if (previous.empty() || previous.size() != current.size() || previous.type() != current.type())
        return 255;
    const cv::Mat ga = grayOf(previous);
    const cv::Mat gb = grayOf(current);
    if (ga.empty() || gb.empty())
        return 255;
    const cv::Mat a = smooth5(ga);
    const cv::Mat b = smooth5(gb);
    // 64 bits: 255 per pixel overflows 32 bits from about 8.4 million pixels on.
    int64_t sum = 0;
    for (int r = 0; r < a.rows; ++r) {
        const uchar* pa = a.ptr<uchar>(r);
        const uchar* pb = b.ptr<uchar>(r);
        for (int c = 0; c < a.cols; ++c)
            sum += std::abs(int(pa[c]) - int(pb[c]));
    }
    return int(sum / (int64_t(a.rows) * a.cols));
}

void ZVStitchingAlgorithm::StitchingImage_offset(int stitchIndex, cv::Mat referenceTile, cv::Mat previousFrame,
                                                 cv::Mat image, cv::Point& topLeft, cv::Point& bottomRight,
                                                 cv::Mat& panorama, stitchflags& flags)
{
    const int d = m_nScaleDivisor;
    if (d != 1) {
        const int w = d > 0 ? image.cols / d : 0;
        const int h = d > 0 ? image.rows / d : 0;
        if (w < 1 || h < 1 || referenceTile.empty()) {
            // Nothing is left to register at this scale: the image is refused.
            flags.nOverlapOk = 0;
            flags.nMatchCount = 0;
            return;
        }
        cv::resize(image, image, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
        if (!previousFrame.empty())
            cv::resize(previousFrame, previousFrame, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
        cv::resize(referenceTile, referenceTile, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    }

    if (stitchIndex == 0) {
        const int rows = referenceTile.rows;
        const int cols = referenceTile.cols;
        m_nImageWidth = cols;
        m_nImageHeight = rows;
        flags.nPosX = cols - cols / 2;
        flags.nPosY = rows - rows / 2;
        topLeft = cv::Point(flags.nPosX, flags.nPosY);
        bottomRight = cv::Point(flags.nPosX + cols, flags.nPosY + rows);
        m_matPanoramaStore.release();
        panorama = zeroedMat(2 * rows, 2 * cols, referenceTile.channels() == 1 ? CV_8UC1 : CV_8UC3);
        if (referenceTile.type() == panorama.type())
            referenceTile.copyTo(panorama(cv::Rect(flags.nPosX, flags.nPosY, cols, rows)));
    }

    if (m_nCheckMode == 0) {
        m_fBrightThreshold = m_nStrict ? m_fStrictBrightThreshold : 128.0f;
        m_fSharpThreshold = m_nStrict ? m_fStrictSharpThreshold : 128.0f;
        // The check only reads the two overlaps, so it reads them where they lie instead of from copies.
        cv::Mat panoramaOverlap, imageOverlap;
        cv::Rect panoRect, imageRect;
        if (overlapRects(cv::Point(flags.nPosX, flags.nPosY), flags.nOffsetX, flags.nOffsetY, panorama, image,
                         panoRect, imageRect)) {
            panoramaOverlap = panorama(panoRect);
            imageOverlap = image(imageRect);
        }
        CalacOverLapImageFlages(flags.nOffsetX, flags.nOffsetY, image.rows, image.cols, panoramaOverlap,
                                imageOverlap, flags.nOverlapOk);
    } else {
        m_nMotionThreshold = m_nStrict ? m_nStrictMotionThreshold : 255;
        flags.nOverlapOk = ImageMotionModel(previousFrame, image) < m_nMotionThreshold ? 1 : 0;
    }

    ImageOrvaneFun(referenceTile, image, flags.nOffsetX, flags.nOffsetY, flags.nMatchCount);
}

void ZVStitchingAlgorithm::StitchingImage_imageblend(cv::Mat panorama, cv::Mat image, stitchflags flags,
                                                     cv::Point topLeft, cv::Point bottomRight, cv::Point,
                                                     cv::Point& topLeftOut, cv::Point& bottomRightOut,
                                                     cv::Point& positionOut, cv::Mat& panoramaOut, cv::Mat& tileOut)
{
    const int d = m_nScaleDivisor;
    if (d != 1) {
        const int w = d > 0 ? image.cols / d : 0;
        const int h = d > 0 ? image.rows / d : 0;
        if (w < 1 || h < 1)
            return;
        cv::resize(image, image, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    }
    const int rows = image.rows;
    const int cols = image.cols;
    const int dx = flags.nOffsetX;
    const int dy = flags.nOffsetY;
    if (panorama.empty() || image.empty() || image.type() != panorama.type() || !isPlaceable(dx, dy, rows, cols))
        return;

    // The growth is worked out first so that a region outside the grown panorama is refused
    // before anything changes.
    const int64_t nx = int64_t(flags.nPosX) + dx;
    const int64_t ny = int64_t(flags.nPosY) + dy;
    if (nx < std::numeric_limits<int>::min() || nx > std::numeric_limits<int>::max()
        || ny < std::numeric_limits<int>::min() || ny > std::numeric_limits<int>::max())
        return;
    const Growth g = growthFor(nx, ny, rows, cols, rows, cols, panorama.cols, panorama.rows);
    const int64_t x0 = nx + g.left;
    const int64_t y0 = ny + g.top;
    if (x0 < 0 || y0 < 0 || x0 + cols > int64_t(panorama.cols) + g.left + g.right
        || y0 + rows > int64_t(panorama.rows) + g.top + g.bottom)
        return;

    cv::Point position(flags.nPosX, flags.nPosY);
    BorderExpand(panorama, rows, cols, dx, dy, rows, cols, panorama.cols, panorama.rows, position, panorama,
                 position, topLeft, bottomRight, topLeft, bottomRight);

    const cv::Rect region(position.x + dx, position.y + dy, cols, rows);
    // The fusion reads the old content in place and writes only the new image's pixels, so no
    // copy of the region is needed; the tile output is not written into either, since it may
    // share pixels with the caller's previous frame.
    cv::Mat oldContent = panorama(region);
    if (image.u && image.u == panorama.u)
        oldContent = oldContent.clone();
    cv::Mat fused;
    TwoImageFusion(oldContent, image, fused);
    cv::Mat target = panorama(region);
    quilt_p::copyRows(fused, target);
    tileOut = fused;

    positionOut = region.tl();
    int lx = topLeft.x, hx = bottomRight.x, ly = topLeft.y, hy = bottomRight.y;
    quilt_p::extendAxis(region.x, region.x + cols, lx, hx);
    quilt_p::extendAxis(region.y, region.y + rows, ly, hy);
    topLeftOut = cv::Point(lx, ly);
    bottomRightOut = cv::Point(hx, hy);
    panoramaOut = panorama;
}

void ZVStitchingAlgorithm::BorderExpand(cv::Mat panorama, int imageRows, int imageCols, int offsetX, int offsetY,
                                        int testRows, int testCols, int panoramaCols, int panoramaRows,
                                        cv::Point position, cv::Mat& panoramaOut, cv::Point& positionOut,
                                        cv::Point topLeft, cv::Point bottomRight, cv::Point& topLeftOut,
                                        cv::Point& bottomRightOut)
{
    const Growth g = growthFor(int64_t(position.x) + offsetX, int64_t(position.y) + offsetY, imageRows, imageCols, testRows, testCols,
                               panoramaCols, panoramaRows);
    if (g.top || g.bottom || g.left || g.right) {
        if (!panorama.empty() && g.top >= 0 && g.bottom >= 0 && g.left >= 0 && g.right >= 0)
            panorama = growPanorama(m_matPanoramaStore, panorama, g.top, g.bottom, g.left, g.right,
                                    m_bContinuousPanorama);
        const cv::Point shift(g.left, g.top);
        position += shift;
        topLeft += shift;
        bottomRight += shift;
    }
    panoramaOut = panorama;
    positionOut = position;
    topLeftOut = topLeft;
    bottomRightOut = bottomRight;
}

void ZVStitchingAlgorithm::outputImageCoordate(cv::Point topLeft, cv::Point bottomRight, int, int, int imageRows,
                                               int imageCols, cv::Point position, cv::Point& topLeftOut,
                                               cv::Point& bottomRightOut)
{
    int lx = topLeft.x, hx = bottomRight.x, ly = topLeft.y, hy = bottomRight.y;
    quilt_p::extendAxis(position.x, position.x + imageCols, lx, hx);
    quilt_p::extendAxis(position.y, position.y + imageRows, ly, hy);
    topLeftOut = cv::Point(lx, ly);
    bottomRightOut = cv::Point(hx, hy);
}

void ZVStitchingAlgorithm::JudgeImageChannel(cv::Mat image, cv::Mat& output)
{
    if (!image.empty() && image.dims == 2) {
        const bool one = image.channels() == 1;
        const uchar raised = one ? 1 : 2;
        const size_t rowBytes = size_t(image.cols) * image.elemSize();
        // Multi-channel pixels are taken as three bytes; never past the end of a row.
        const size_t bytes = one ? rowBytes : std::min(rowBytes, size_t(image.cols) * 3);
        quilt_p::forRanges(image.rows, 64, [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                uchar* p = image.ptr<uchar>(r);
                for (size_t i = 0; i < bytes; ++i)
                    p[i] = p[i] == 0 ? raised : p[i];
            }
        });
    }
    output = image;
}
