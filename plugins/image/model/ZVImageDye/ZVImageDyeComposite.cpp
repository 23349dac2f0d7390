/*
 * Builds a fluorescence composite: each source image is shifted by its offset and brought to three
 * channels of its own depth, and the windows of the region all images share are added with
 * saturation into a new image the caller owns. Both public Composite overloads check the counts,
 * catch OpenCV and allocation failures, and pass a fetch callback to one template. That template
 * takes the first image's size as the reference for all later images. A later image of another
 * size shows the size message through s_pfnSizeMessage and ends the composite with null.
 */
#include "ZVImageDye.h"
#include "ZVImageConvert.h"

#include <QApplication>
#include <QMessageBox>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <memory>
#include <new>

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
    // A null hook drops the message, and the composite still returns null.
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

    // Example: offsets (0,0) and (3,-2) on 100x80 images give a region of 97x78 with minX 0 and
    // minY -2, so the windows are (0,2) and (3,0), and both end exactly at the image edges.
    cv::Rect windowOf(const QPoint& offset) const
    {
        return cv::Rect(offset.x() - minX, offset.y() - minY, width, height);
    }
};

bool commonRegion(const QList<QPoint>& offsets, const cv::Size& size, Region& region)
{
    // The extremes are kept in 64 bits so that the spread of offsets near the int limits cannot
    // overflow.
    int64_t minX = offsets.first().x(), maxX = minX;
    int64_t minY = offsets.first().y(), maxY = minY;
    for (const QPoint& p : offsets) {
        minX = std::min<int64_t>(minX, p.x());
        maxX = std::max<int64_t>(maxX, p.x());
        minY = std::min<int64_t>(minY, p.y());
        maxY = std::max<int64_t>(maxY, p.y());
    }
    // Every pixel of the spread between the extreme offsets is lost from the shared width or
    // height.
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
    // The conversion is done in place, so the caller's first image stays converted.
    if (!toType(*first, type))
        return nullptr;
    const cv::Size size = first->size();

    auto result = std::make_unique<cv::Mat>();
    // copyTo gives the result pixels of its own, so the sums below never write into the first
    // image.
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
    // At least two images are needed, with exactly one offset per image.
    return images >= 2 && offsets && offsets->size() >= 2 && offsets->size() == images;
}
}

void (*ZVImageDye::s_pfnSizeMessage)(const QString&, const QString&) = showAbout;

cv::Mat* ZVImageDye::Composite(QList<cv::Mat*>* images, QList<QPoint>* offsets)
{
    if (!images || !countsAccepted(images->size(), offsets))
        return nullptr;
    try {
        return composite(images->size(), *offsets, [images](int i) { return images->at(i); });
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
            // Each later image is read into the same Mat and replaces the one before it, which has
            // already been added by then.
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
