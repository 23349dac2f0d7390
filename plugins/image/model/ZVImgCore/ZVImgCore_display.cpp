#include "ZVImgCore.h"

#include "ZVImageConvert.h"
#include "picmodel_temp_p.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>
#include <QVector>

#include <climits>
#include <exception>
#include <new>

namespace
{

// The samples behind every display image that shows them without a copy, and the decoded file
// whose 8-bit rendering they are where they are not its own samples. A display image keeps them
// alive through one of these entries, removed again when Qt frees the image.
struct Shown
{
    cv::Mat samples;
    cv::Mat decoded;
};

QMutex& registryLock()
{
    static QMutex lock;
    return lock;
}

QVector<Shown*>& registry()
{
    static QVector<Shown*> samples;
    return samples;
}

void releaseSamples(void* info)
{
    auto* samples = static_cast<Shown*>(info);
    {
        QMutexLocker locker(&registryLock());
        registry().removeOne(samples);
    }
    delete samples;
}

// Returns the format in which Qt shows @p pixels as they lie in memory, or Format_Invalid.
QImage::Format sharedFormat(const cv::Mat& pixels)
{
    if (pixels.empty() || pixels.dims != 2 || pixels.depth() != CV_8U || pixels.step[0] > size_t(INT_MAX)
        || pixels.step[1] != pixels.elemSize())
        return QImage::Format_Invalid;
    switch (pixels.channels()) {
    case 1:
        return QImage::Format_Grayscale8;
    case 3:
        return QImage::Format_BGR888;
    case 4:
        // Format_ARGB32 is B, G, R, A in memory on little-endian machines, OpenCV's BGRA.
        return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QImage::Format_ARGB32 : QImage::Format_Invalid;
    default:
        return QImage::Format_Invalid;
    }
}

bool showsSamples(const QImage& image, const cv::Mat& pixels, QImage::Format format)
{
    return image.format() == format && image.constBits() == pixels.data && image.width() == pixels.cols
        && image.height() == pixels.rows && size_t(image.bytesPerLine()) == pixels.step[0];
}

QImage* sharedImage(const cv::Mat& pixels, QImage::Format format, const cv::Mat& decoded = cv::Mat())
{
    auto* samples = new Shown{pixels, decoded};
    {
        QMutexLocker locker(&registryLock());
        registry().append(samples);
    }
    // Read-only: a change made through Qt detaches the image instead of writing into the samples.
    const uchar* data = pixels.data;
    auto* image = new (std::nothrow) QImage(data, pixels.cols, pixels.rows, int(pixels.step[0]), format,
                                            releaseSamples, samples);
    if (!image || image->isNull()) {
        // Qt calls the cleanup only for an image it made.
        delete image;
        releaseSamples(samples);
        return nullptr;
    }
    return image;
}

// A 16-bit grey image is shown by its high bytes, as the converter shows it, in one byte a pixel.
QImage* greyHighBytes(const cv::Mat& pixels, QImage* old)
{
    QImage* image = old;
    if (!image || image->format() != QImage::Format_Grayscale8 || image->size() != QSize(pixels.cols, pixels.rows)
        || !image->isDetached())
        image = new QImage(pixels.cols, pixels.rows, QImage::Format_Grayscale8);
    if (image->isNull()) {
        if (image != old)
            delete image;
        return nullptr;
    }
    cv::Mat view(pixels.rows, pixels.cols, CV_8UC1, image->bits(), size_t(image->bytesPerLine()));
    for (int y = 0; y < pixels.rows; ++y) {
        const ushort* s = pixels.ptr<ushort>(y);
        uchar* d = view.ptr<uchar>(y);
        for (int x = 0; x < pixels.cols; ++x)
            d[x] = uchar(s[x] >> 8);
    }
    return image;
}

} // namespace

cv::Mat picmodel_p::sharedSamples(const QImage* image)
{
    if (!image || image->isNull())
        return cv::Mat();
    QMutexLocker locker(&registryLock());
    for (const Shown* shown : registry()) {
        const QImage::Format format = sharedFormat(shown->samples);
        if (format != QImage::Format_Invalid && showsSamples(*image, shown->samples, format))
            return shown->decoded.empty() ? shown->samples : shown->decoded;
    }
    return cv::Mat();
}

QImage* ZVImgCore::FileDisplayImage(const cv::Mat& decoded)
{
    if (sharedFormat(decoded) != QImage::Format_Invalid || decoded.dims != 2
        || (decoded.type() != CV_16UC1 && decoded.type() != CV_16UC3))
        return DisplayImage(decoded, nullptr);
    try {
        // The high bytes, as the converter shows 16-bit samples, in samples of their own.
        cv::Mat shown;
        ZVImageConvert::ConvertColorMode(decoded, shown, CV_MAKETYPE(CV_8U, decoded.channels()));
        const QImage::Format format = sharedFormat(shown);
        if (format != QImage::Format_Invalid)
            return sharedImage(shown, format, decoded);
    } catch (const std::exception&) {
    }
    return DisplayImage(decoded, nullptr);
}

QImage* ZVImgCore::DisplayImage(const cv::Mat& pixels, QImage* old)
{
    QImage* image = nullptr;
    try {
        const QImage::Format format = sharedFormat(pixels);
        if (format != QImage::Format_Invalid) {
            // An image of its own never lies at the address of another buffer's samples.
            if (old && showsSamples(*old, pixels, format))
                return old;
            image = sharedImage(pixels, format);
        } else if (pixels.dims == 2 && pixels.type() == CV_16UC1) {
            image = greyHighBytes(pixels, old);
        } else {
            // The converter frees or reuses the old image itself.
            cv::Mat header = pixels;
            return ZVImageConvert::ConvertCvToQImage(header, old, nullptr);
        }
    } catch (const std::exception&) {
        image = nullptr;
    }
    if (image != old)
        delete old;
    return image;
}
