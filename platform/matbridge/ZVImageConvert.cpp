#include "ZVImageConvert.h"
#include "ZVImageFileReader.h"
#include "imagefile_p.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

// 16-bit samples become 8 bits by keeping their high byte, as the display does. Loops on the
// calling thread: the callers are often worker threads already, and OpenCV's pool would hide
// their synchronisation from the thread sanitizer.
void highBytes(const cv::Mat& src, cv::Mat& dst)
{
    cv::Mat out(src.size(), CV_MAKETYPE(CV_8U, src.channels()));
    const int n = src.cols * src.channels();
    for (int y = 0; y < src.rows; ++y) {
        const ushort* s = src.ptr<ushort>(y);
        uchar* d = out.ptr<uchar>(y);
        int x = 0;
#if CV_SIMD
        const int lanes = cv::v_uint8::nlanes;
        for (; x + lanes <= n; x += lanes)
            cv::v_store(d + x, cv::v_pack(cv::vx_load(s + x) >> 8, cv::vx_load(s + x + lanes / 2) >> 8));
#endif
        for (; x < n; ++x)
            d[x] = static_cast<uchar>(s[x] >> 8);
    }
    dst = out;
}

// 16-bit BGR samples of @p rows straight into the display's 8-bit RGB by their high byte, in one
// pass with no 8-bit copy in between.
void bgr16ToRgb8Rows(const cv::Mat& src, cv::Mat& dst, const cv::Range& rows)
{
    for (int y = rows.start; y < rows.end; ++y) {
        const ushort* s = src.ptr<ushort>(y);
        uchar* d = dst.ptr<uchar>(y);
        int x = 0;
#if CV_SIMD
        const int lanes = cv::v_uint8::nlanes;
        const int half = lanes / 2;
        for (; x + lanes <= src.cols; x += lanes) {
            cv::v_uint16 b0, g0, r0, b1, g1, r1;
            cv::v_load_deinterleave(s + 3 * x, b0, g0, r0);
            cv::v_load_deinterleave(s + 3 * (x + half), b1, g1, r1);
            cv::v_store_interleave(d + 3 * x, cv::v_pack(r0 >> 8, r1 >> 8), cv::v_pack(g0 >> 8, g1 >> 8),
                                   cv::v_pack(b0 >> 8, b1 >> 8));
        }
#endif
        for (; x < src.cols; ++x) {
            d[3 * x] = static_cast<uchar>(s[3 * x + 2] >> 8);
            d[3 * x + 1] = static_cast<uchar>(s[3 * x + 1] >> 8);
            d[3 * x + 2] = static_cast<uchar>(s[3 * x] >> 8);
        }
    }
}

// The display of a large 16-bit colour frame on the GUI thread (a redraw after each edit) is shared
// out to threads of its own, started and joined here so that the thread sanitizer sees the
// hand-over; any other thread converts on its own.
void bgr16ToRgb8(const cv::Mat& src, cv::Mat& dst)
{
    const QCoreApplication* app = QCoreApplication::instance();
    const bool guiThread = app && QThread::currentThread() == app->thread();
    const int parts = guiThread && src.total() >= (1u << 20) ? std::min({cv::getNumThreads(), 8, src.rows / 64}) : 1;
    if (parts <= 1) {
        bgr16ToRgb8Rows(src, dst, cv::Range(0, src.rows));
        return;
    }
    std::vector<std::thread> helpers;
    const auto stripe = [&](int i) { return cv::Range(src.rows * i / parts, src.rows * (i + 1) / parts); };
    try {
        for (int i = 1; i < parts; ++i)
            helpers.emplace_back(bgr16ToRgb8Rows, std::cref(src), std::ref(dst), stripe(i));
    } catch (const std::system_error&) {
        // No more threads to be had: the stripes not handed out are converted here.
        for (int i = static_cast<int>(helpers.size()) + 1; i < parts; ++i)
            bgr16ToRgb8Rows(src, dst, stripe(i));
    }
    bgr16ToRgb8Rows(src, dst, stripe(0));
    for (std::thread& helper : helpers)
        helper.join();
}

bool convertChannels(const cv::Mat& src, cv::Mat& dst, int cn)
{
    const int from = src.channels();
    if (from == cn) {
        dst = src;
        return true;
    }
    int code = -1;
    if (from == 1 && cn == 3) code = cv::COLOR_GRAY2BGR;
    else if (from == 1 && cn == 4) code = cv::COLOR_GRAY2BGRA;
    else if (from == 3 && cn == 1) code = cv::COLOR_BGR2GRAY;
    else if (from == 3 && cn == 4) code = cv::COLOR_BGR2BGRA;
    else if (from == 4 && cn == 1) code = cv::COLOR_BGRA2GRAY;
    else if (from == 4 && cn == 3) code = cv::COLOR_BGRA2BGR;
    if (code < 0)
        return false;
    cv::cvtColor(src, dst, code);
    return true;
}

bool convertDepth(const cv::Mat& src, cv::Mat& dst, int depth)
{
    if (src.depth() == depth) {
        dst = src;
        return true;
    }
    if (src.depth() == CV_8U && depth == CV_16U) {
        src.convertTo(dst, CV_16U, 257.0);
        return true;
    }
    if (src.depth() == CV_16U && depth == CV_8U) {
        highBytes(src, dst);
        return true;
    }
    return false;
}

// Converts @p src into a new display image, or into @p reuse when that image is unshared and
// already has the size and format of the result (the adjustments redraw at the same size).
QImage* toQImage(const cv::Mat& src, QImage* reuse = nullptr)
{
    if (src.empty() || (src.depth() != CV_8U && src.depth() != CV_16U))
        return nullptr;
    // 16-bit colour, the common camera frame, is converted in one pass below.
    const bool colour16 = src.type() == CV_16UC3;
    cv::Mat eight;
    if (src.depth() == CV_16U && !colour16)
        highBytes(src, eight);
    else
        eight = src;

    const int cn = eight.channels();
    if (cn != 1 && cn != 3 && cn != 4)
        return nullptr;
    const QImage::Format format = cn == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB888;
    QImage* image = reuse;
    if (!image || image->format() != format || image->width() != eight.cols || image->height() != eight.rows
        || !image->isDetached())
        image = new QImage(eight.cols, eight.rows, format);
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    // Convert straight into the image's own buffer.
    cv::Mat view(eight.rows, eight.cols, CV_8UC(cn == 4 ? 4 : 3), image->bits(), static_cast<size_t>(image->bytesPerLine()));
    if (colour16)
        bgr16ToRgb8(src, view);
    else if (cn == 1)
        cv::cvtColor(eight, view, cv::COLOR_GRAY2RGB);
    else if (cn == 3)
        cv::cvtColor(eight, view, cv::COLOR_BGR2RGB);
    else
        eight.copyTo(view); // Format_ARGB32 is B, G, R, A in memory on little-endian machines
    return image;
}

// Sets @p out to the image as stored (8 or 16 bits, 1 or 3 channels).
bool storedImage(ZVImageFileReader& reader, cv::Mat& out)
{
    out.release();
    cv::Mat img = reader.Read(cv::IMREAD_UNCHANGED);
    if (img.empty() || (img.depth() != CV_8U && img.depth() != CV_16U))
        return false;
    if (img.channels() == 4)
        cv::cvtColor(img, img, cv::COLOR_BGRA2BGR);
    else if (img.channels() == 2)
        cv::extractChannel(img, img, 0);
    out = img;
    return true;
}

// The width and height of the image at @p path, or an invalid size when the gate refuses it or
// it cannot be read. Sizes the gate reads from a header are taken from it; DICOM files and
// formats the gate does not size are decoded.
QSize storedSize(const QString& path)
{
    ZVImageFileReader reader(path);
    const QSize declared = reader.GetDeclaredSize();
    if (declared.isValid())
        return declared;
    cv::Mat img;
    if (!storedImage(reader, img))
        return QSize();
    return QSize(img.cols, img.rows);
}

} // namespace

cv::Mat ZVImageConvert::ReadImageFile(const QString& path, int flags, cv::MatAllocator* allocator)
{
    return ReadImageFile(path, flags, allocator, nullptr);
}

cv::Mat ZVImageConvert::ReadImageFile(const QString& path, int flags, cv::MatAllocator* allocator, ReadFailure* failure)
{
    try {
        ZVImageFileReader reader(path);
        cv::Mat image = reader.Read(flags, allocator);
        if (failure)
            *failure = reader.GetFailure();
        return image;
    } catch (const std::exception&) {
        if (failure)
            *failure = ReadOutOfMemory;
        return cv::Mat();
    }
}

ZVImageConvert::ReadFailure ZVImageConvert::CheckImageFile(const QString& path)
{
    try {
        return ZVImageFileReader(path).GetFailure();
    } catch (const std::exception&) {
        return ReadOutOfMemory;
    }
}

bool ZVImageConvert::IsReadableImageFile(const QString& path)
{
    return CheckImageFile(path) == ReadSucceeded;
}

QString ZVImageConvert::ReadFailureText(ReadFailure failure)
{
    switch (failure) {
    case ReadNotFound:
        return QCoreApplication::translate("ZVImageConvert", "not found");
    case ReadNoAccess:
        return QCoreApplication::translate("ZVImageConvert", "access denied");
    case ReadNotRegularFile:
        return QCoreApplication::translate("ZVImageConvert", "not a regular file");
    case ReadTruncated:
        return QCoreApplication::translate("ZVImageConvert", "truncated");
    case ReadTooLarge:
        return QCoreApplication::translate("ZVImageConvert", "too large");
    case ReadUnknownFormat:
        return QCoreApplication::translate("ZVImageConvert", "unknown format");
    case ReadDamaged:
        return QCoreApplication::translate("ZVImageConvert", "damaged");
    case ReadUnsupported:
        return QCoreApplication::translate("ZVImageConvert", "unsupported encoding");
    case ReadOutOfMemory:
        return QCoreApplication::translate("ZVImageConvert", "out of memory");
    case ReadSucceeded:
    case ReadFailed:
        break;
    }
    return QString();
}

QString ZVImageConvert::DescribeReadFailure(const QString& path, ReadFailure failure)
{
    const QString name = QFileInfo(path).fileName();
    const QString reason = failure == ReadOutOfMemory ? QString() : ReadFailureText(failure);
    return reason.isEmpty() ? name : name + QStringLiteral(" (") + reason + QLatin1Char(')');
}

bool ZVImageConvert::ReadImage(const QString& path, cv::Mat& out)
{
    out.release();
    try {
        ZVImageFileReader reader(path);
        return storedImage(reader, out);
    } catch (const std::exception&) {
        out.release();
        return false;
    }
}

QImage* ZVImageConvert::ConvertCvToQImage(cv::Mat& src, QImage* old, QBrush* brush)
{
    Q_UNUSED(brush);
    QImage* result = nullptr;
    try {
        result = toQImage(src, old);
    } catch (const std::exception&) {
        result = nullptr;
    }
    if (result != old)
        delete old;
    return result;
}

void ZVImageConvert::ConvertColorMode(const cv::Mat& src, cv::Mat& dst, int type)
{
    try {
        const int depth = CV_MAT_DEPTH(type);
        const int cn = CV_MAT_CN(type);
        cv::Mat channels;
        cv::Mat converted;
        if (src.empty() || !convertChannels(src, channels, cn) || !convertDepth(channels, converted, depth)) {
            dst.release();
            return;
        }
        if (&src == &dst)
            dst = converted.data == src.data ? src : converted;
        else
            dst = converted.data == src.data ? src.clone() : converted;
    } catch (const std::exception&) {
        dst.release();
    }
}

void ZVImageConvert::ConvertZVImgToCv(_tagZVIMG* img, cv::Mat& out)
{
    if (!ZVImgRecordIsUsable(img)) {
        out.release();
        return;
    }
    const int depth = img->ucBytesPerSample == 2 ? CV_16U : CV_8U;
    try {
        out = cv::Mat(img->usHeight, img->usWidth, CV_MAKETYPE(depth, img->ucChannels), img->pData, img->uiLineBytes);
    } catch (const std::exception&) {
        out.release();
    }
}

void ZVImageConvert::ConvertZVImgToCv8UC3(_tagZVIMG* img, cv::Mat& out)
{
    cv::Mat header;
    ConvertZVImgToCv(img, header);
    if (header.empty()) {
        out.release();
        return;
    }
    // ConvertColorMode gives a copy of its own even when the record already holds 8-bit BGR.
    ConvertColorMode(header, out, CV_8UC3);
}

bool ZVImageConvert::IsImageSizeMatched(const QList<QString>& paths)
{
    if (paths.isEmpty())
        return false;
    QSize common;
    for (const QString& path : paths) {
        QSize size;
        try {
            size = storedSize(path);
        } catch (const std::exception&) {
            return false;
        }
        if (!size.isValid())
            return false;
        if (!common.isValid())
            common = size;
        else if (size != common)
            return false;
    }
    return true;
}

cv::Mat ZVImageConvert::ConnectTwoImage(const cv::Mat& left, const cv::Mat& right)
{
    try {
        cv::Mat l, r;
        if (!left.empty())
            ConvertColorMode(left, l, CV_8UC3);
        if (!right.empty())
            ConvertColorMode(right, r, CV_8UC3);
        if (l.empty() && r.empty())
            return cv::Mat();
        cv::Mat joined = cv::Mat::zeros(std::max(l.rows, r.rows), l.cols + r.cols, CV_8UC3);
        if (!l.empty())
            l.copyTo(joined(cv::Rect(0, 0, l.cols, l.rows)));
        if (!r.empty())
            r.copyTo(joined(cv::Rect(l.cols, 0, r.cols, r.rows)));
        return joined;
    } catch (const std::exception&) {
        return cv::Mat();
    }
}

cv::Mat ZVImageConvert::ConnectTwoImage(const QImage& left, const QImage& right)
{
    return ConnectTwoImage(ConvertQImageToCv(left), ConvertQImageToCv(right));
}

cv::Mat ZVImageConvert::ConvertQImageToCv(const QImage& image)
{
    if (image.isNull())
        return cv::Mat();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return cv::Mat();
    try {
        cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), static_cast<size_t>(rgb.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
        return bgr;
    } catch (const std::exception&) {
        return cv::Mat();
    }
}

QImage* ZVImageConvert::GetVideoFrame(const QString& path)
{
    try {
        const ZVImageFile::File file(path);
        if (!file.isOpen())
            return nullptr;
        // FFmpeg also reads single pictures, and would fill a cut one with grey: a file that
        // looks like an image passes the gate's checks first. A video is not read beforehand.
        uint8_t head[ZVImageFile::kKindBytes];
        if (ZVImageFile::kindOf(head, file.readHead(head, sizeof head)) != ZVImageFile::Kind::Other) {
            ZVImageFile::Header header;
            if (ZVImageFile::checkHeader(file, header) != ReadSucceeded)
                return nullptr;
        }
        // FFmpeg where OpenCV has it: the automatic choice also tries GStreamer and reads a file
        // name with digits that FFmpeg refused as a numbered image sequence. The capture opens
        // the file through the descriptor opened here, so a name swapped for a FIFO since cannot
        // block it.
        const int api = cv::videoio_registry::hasBackend(cv::CAP_FFMPEG) ? cv::CAP_FFMPEG : cv::CAP_ANY;
        cv::VideoCapture capture(file.openedName().toStdString(), api);
        cv::Mat frame;
        if (!capture.isOpened() || !capture.read(frame) || frame.empty())
            return nullptr;
        return toQImage(frame);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool ZVImageConvert::GetDicomImage(const QString& path, cv::Mat& out)
{
    out.release();
    try {
        const ZVImageFile::File file(path);
        ZVImageFile::Header header;
        std::unique_ptr<ZVImageFile::Bytes> bytes;
        if (ZVImageFile::checkHeader(file, header) != ReadSucceeded || header.kind != ZVImageFile::Kind::Dicom
            || ZVImageFile::readChecked(file, header, bytes) != ReadSucceeded)
            return false;
        return ZVImageFile::decodeDicom(bytes->data(), bytes->size(), out) == ReadSucceeded;
    } catch (const std::exception&) {
        out.release();
        return false;
    }
}

QImage* ZVImageConvert::GetDicomImage(const QString& path)
{
    cv::Mat img;
    if (!GetDicomImage(path, img))
        return nullptr;
    try {
        return toQImage(img);
    } catch (const std::exception&) {
        return nullptr;
    }
}
