#include "ZVImageConvert.h"

#include <QBrush>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <memory>

namespace
{

// 16-bit samples become 8 bits by keeping their high byte, as the display does.
void highBytes(const cv::Mat& src, cv::Mat& dst)
{
    cv::Mat out(src.size(), CV_MAKETYPE(CV_8U, src.channels()));
    const int n = src.cols * src.channels();
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const ushort* s = src.ptr<ushort>(y);
            uchar* d = out.ptr<uchar>(y);
            for (int x = 0; x < n; ++x)
                d[x] = static_cast<uchar>(s[x] >> 8);
        }
    });
    dst = out;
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

QImage* toQImage(const cv::Mat& src)
{
    if (src.empty() || (src.depth() != CV_8U && src.depth() != CV_16U))
        return nullptr;
    cv::Mat eight;
    if (src.depth() == CV_16U)
        highBytes(src, eight);
    else
        eight = src;

    const int cn = eight.channels();
    if (cn != 1 && cn != 3 && cn != 4)
        return nullptr;
    auto* image = new QImage(eight.cols, eight.rows, cn == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    // Convert straight into the image's own buffer.
    cv::Mat view(eight.rows, eight.cols, CV_8UC(cn == 4 ? 4 : 3), image->bits(), static_cast<size_t>(image->bytesPerLine()));
    if (cn == 1)
        cv::cvtColor(eight, view, cv::COLOR_GRAY2RGB);
    else if (cn == 3)
        cv::cvtColor(eight, view, cv::COLOR_BGR2RGB);
    else
        eight.copyTo(view); // Format_ARGB32 is B, G, R, A in memory on little-endian machines
    return image;
}

bool recordIsUsable(const _tagZVIMG* img)
{
    if (!img || !img->pData || img->usWidth == 0 || img->usHeight == 0)
        return false;
    if (img->ucChannels != 1 && img->ucChannels != 3 && img->ucChannels != 4)
        return false;
    if (img->ucBytesPerSample != 1 && img->ucBytesPerSample != 2)
        return false;
    const quint64 row = quint64(img->usWidth) * img->ucChannels * img->ucBytesPerSample;
    if (img->uiLineBytes < row)
        return false;
    const quint64 needed = quint64(img->uiLineBytes) * (img->usHeight - 1) + row;
    return img->uiDataSize == 0 || img->uiDataSize >= needed;
}

} // namespace

bool ZVImageConvert::ReadImage(const QString& path, cv::Mat& out)
{
    out.release();
    try {
        cv::Mat img = cv::imread(path.toLocal8Bit().toStdString(), cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
        if (img.empty())
            return false;
        if (img.depth() != CV_8U && img.depth() != CV_16U)
            return false;
        if (img.channels() == 4)
            cv::cvtColor(img, img, cv::COLOR_BGRA2BGR);
        else if (img.channels() == 2)
            cv::extractChannel(img, img, 0);
        out = img;
        return true;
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
        result = toQImage(src);
    } catch (const std::exception&) {
        result = nullptr;
    }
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
    if (!recordIsUsable(img)) {
        out.release();
        return;
    }
    const int depth = img->ucBytesPerSample == 2 ? CV_16U : CV_8U;
    out = cv::Mat(img->usHeight, img->usWidth, CV_MAKETYPE(depth, img->ucChannels), img->pData, img->uiLineBytes);
}

void ZVImageConvert::ConvertZVImgToCv8UC3(_tagZVIMG* img, cv::Mat& out)
{
    cv::Mat header;
    ConvertZVImgToCv(img, header);
    if (header.empty()) {
        out.release();
        return;
    }
    ConvertColorMode(header, out, CV_8UC3);
    if (!out.empty() && out.data == header.data)
        out = header.clone();
}

bool ZVImageConvert::IsImageSizeMatched(const QList<QString>& paths)
{
    if (paths.isEmpty())
        return false;
    QSize common;
    for (const QString& path : paths) {
        QSize size;
        QImageReader reader(path);
        if (reader.canRead())
            size = reader.size();
        if (!size.isValid()) {
            cv::Mat img;
            if (!ReadImage(path, img))
                return false;
            size = QSize(img.cols, img.rows);
        }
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
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), static_cast<size_t>(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

QImage* ZVImageConvert::GetVideoFrame(const QString& path)
{
    try {
        if (!QFileInfo(path).isFile())
            return nullptr;
        cv::VideoCapture capture(path.toLocal8Bit().toStdString(), cv::CAP_ANY);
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
    if (!QFileInfo(path).isFile())
        return false;
    try {
        DicomImage image(path.toLocal8Bit().constData(), CIF_MayDetachPixelData);
        if (image.getStatus() != EIS_Normal || image.getWidth() == 0 || image.getHeight() == 0)
            return false;
        const int width = static_cast<int>(image.getWidth());
        const int height = static_cast<int>(image.getHeight());
        if (image.isMonochrome()) {
            image.setMinMaxWindow();
            const int bits = image.getDepth() > 8 ? 16 : 8;
            const void* data = image.getOutputData(bits);
            if (!data)
                return false;
            cv::Mat view(height, width, bits == 16 ? CV_16UC1 : CV_8UC1, const_cast<void*>(data));
            out = view.clone();
        } else {
            const void* data = image.getOutputData(8);
            if (!data)
                return false;
            cv::Mat rgb(height, width, CV_8UC3, const_cast<void*>(data));
            cv::cvtColor(rgb, out, cv::COLOR_RGB2BGR);
        }
        return !out.empty();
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
