#include "ZVImageDye.h"
#include "ZVImageConvert.h"

#include <QApplication>
#include <QMessageBox>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace
{
void showAbout(const QString& title, const QString& text)
{
    // A message box needs a widget application; without one the message goes to the log only.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::about(nullptr, title, text);
    else
        qWarning("%s: %s", qPrintable(title), qPrintable(text));
}

void reportSizeMismatch()
{
    if (ZVImageDye::s_pfnSizeMessage)
        ZVImageDye::s_pfnSizeMessage(QCoreApplication::translate("ZVImageDye", "Fluorescence"),
                                     QCoreApplication::translate("ZVImageDye", "Image Size doesn't match!"));
}

// The common region of all images once each is shifted by its offset, and where it lies in each.
struct Region
{
    int minX = 0;
    int minY = 0;
    int width = 0;
    int height = 0;

    cv::Rect windowOf(const QPoint& offset) const
    {
        return cv::Rect(offset.x() - minX, offset.y() - minY, width, height);
    }
};

bool commonRegion(const QList<QPoint>& offsets, const cv::Size& size, Region& region)
{
    int64_t minX = offsets.first().x(), maxX = minX;
    int64_t minY = offsets.first().y(), maxY = minY;
    for (const QPoint& p : offsets) {
        minX = std::min<int64_t>(minX, p.x());
        maxX = std::max<int64_t>(maxX, p.x());
        minY = std::min<int64_t>(minY, p.y());
        maxY = std::max<int64_t>(maxY, p.y());
    }
    const int64_t width = int64_t(size.width) - (maxX - minX);
    const int64_t height = int64_t(size.height) - (maxY - minY);
    if (width <= 0 || height <= 0)
        return false;
    region.minX = int(minX);
    region.minY = int(minY);
    region.width = int(width);
    region.height = int(height);
    return true;
}

bool isSupportedDepth(int depth)
{
    return depth == CV_8U || depth == CV_16U;
}

// Images the converter brings to three channels of their own depth.
bool isSupportedImage(const cv::Mat& image)
{
    const int cn = image.channels();
    return image.dims == 2 && isSupportedDepth(image.depth()) && (cn == 1 || cn == 3 || cn == 4);
}

// Returns whether the composite of @p images can be made, reporting a size mismatch as the
// composite does. Nothing is converted or allocated, so a refusal leaves every image as it was.
bool imagesAccepted(const QList<cv::Mat*>& images, const QList<QPoint>& offsets)
{
    if (images.contains(nullptr))
        return false;
    const cv::Mat& first = *images.first();
    Region region;
    if (first.empty() || !isSupportedImage(first) || !commonRegion(offsets, first.size(), region))
        return false;
    for (int i = 1; i < images.size(); ++i) {
        const cv::Mat& image = *images.at(i);
        if (image.dims != 2 || image.size() != first.size()) {
            reportSizeMismatch();
            return false;
        }
        if (!isSupportedImage(image))
            return false;
    }
    return true;
}

// Brings @p image to @p type in place; false when the converter cannot.
bool toType(cv::Mat& image, int type)
{
    if (image.type() != type)
        ZVImageConvert::ConvertColorMode(image, image, type);
    return !image.empty() && image.type() == type;
}

void addWindow(cv::Mat& result, const cv::Mat& image, const cv::Rect& window)
{
    // OpenCV's addition saturates at the depth's maximum, which is the sum this composite needs.
    cv::add(result, image(window), result);
}

// Runs the composite where image i is produced by @p fetch(i) (null or empty when it cannot be had).
template <typename Fetch>
cv::Mat* composite(int count, const QList<QPoint>& offsets, Fetch fetch)
{
    cv::Mat* first = fetch(0);
    if (!first || first->empty() || first->dims != 2 || !isSupportedDepth(first->depth()))
        return nullptr;
    Region region;
    if (!commonRegion(offsets, first->size(), region))
        return nullptr;
    const int type = CV_MAKETYPE(first->depth(), 3);
    if (!toType(*first, type))
        return nullptr;
    const cv::Size size = first->size();

    auto result = std::make_unique<cv::Mat>();
    first->operator()(region.windowOf(offsets[0])).copyTo(*result);
    for (int i = 1; i < count; ++i) {
        cv::Mat* image = fetch(i);
        if (!image || image->dims != 2 || image->size() != size) {
            reportSizeMismatch();
            return nullptr;
        }
        if (!toType(*image, type))
            return nullptr;
        addWindow(*result, *image, region.windowOf(offsets[i]));
    }
    return result.release();
}

bool countsAccepted(int images, const QList<QPoint>* offsets)
{
    return images >= 2 && offsets && offsets->size() >= 2 && offsets->size() == images;
}
}

void (*ZVImageDye::s_pfnSizeMessage)(const QString&, const QString&) = showAbout;

cv::Mat* ZVImageDye::Composite(QList<cv::Mat*>* images, QList<QPoint>* offsets)
{
    if (!images || !countsAccepted(images->size(), offsets))
        return nullptr;
    try {
        const QList<cv::Mat*>& list = *images;
        if (!imagesAccepted(list, *offsets))
            return nullptr;
        // The sum reads three-channel copies of the other images; the caller's images take their
        // conversion only once the composite is made.
        const int type = CV_MAKETYPE(list.first()->depth(), 3);
        std::vector<cv::Mat> converted(static_cast<size_t>(list.size()));
        cv::Mat* result = composite(list.size(), *offsets, [&](int i) {
            cv::Mat* image = list.at(i);
            if (image->type() == type)
                return image;
            cv::Mat& copy = converted[static_cast<size_t>(i)];
            ZVImageConvert::ConvertColorMode(*image, copy, type);
            return &copy;
        });
        if (result) {
            for (int i = 0; i < list.size(); ++i) {
                if (!converted[static_cast<size_t>(i)].empty())
                    *list.at(i) = converted[static_cast<size_t>(i)];
            }
        }
        return result;
    } catch (const cv::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

cv::Mat* ZVImageDye::Composite(QList<QString>* paths, QList<QPoint>* offsets)
{
    if (!paths || !countsAccepted(paths->size(), offsets))
        return nullptr;
    try {
        cv::Mat first;
        cv::Mat current;
        return composite(paths->size(), *offsets, [&](int i) {
            cv::Mat& slot = i == 0 ? first : current;
            slot = ZVImageConvert::ReadImageFile(paths->at(i), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
            return &slot;
        });
    } catch (const cv::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
