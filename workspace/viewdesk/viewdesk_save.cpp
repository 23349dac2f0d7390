#include "viewdesk_save_p.h"

#include <QFileInfo>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <exception>

namespace
{
// Converts @p image straight into @p dst (8-bit BGR of the image's size): one pass, no copy of
// the display image first.
void toBgr(const QImage& image, cv::Mat dst)
{
    switch (image.format()) {
    case QImage::Format_RGB888: {
        const cv::Mat view(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                           size_t(image.bytesPerLine()));
        cv::cvtColor(view, dst, cv::COLOR_RGB2BGR);
        break;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        // B, G, R, A in memory on little-endian machines; the alpha of a drawn image is opaque.
        const cv::Mat view(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                           size_t(image.bytesPerLine()));
        cv::cvtColor(view, dst, cv::COLOR_BGRA2BGR);
        break;
    }
    case QImage::Format_Grayscale8: {
        const cv::Mat view(image.height(), image.width(), CV_8UC1, const_cast<uchar*>(image.constBits()),
                           size_t(image.bytesPerLine()));
        cv::cvtColor(view, dst, cv::COLOR_GRAY2BGR);
        break;
    }
    default:
        toBgr(image.convertToFormat(QImage::Format_RGB888), dst);
        break;
    }
}
} // namespace

bool viewdesk_p::saveJoined(const QString& path, const QImage& left, const QImage& right)
{
    if (left.isNull() || right.isNull() || QFileInfo(path).suffix().isEmpty())
        return false;
    try {
        const std::string file = path.toLocal8Bit().toStdString();
        if (!cv::haveImageWriter(file))
            return false;
        const int rows = std::max(left.height(), right.height());
        cv::Mat joined(rows, left.width() + right.width(), CV_8UC3);
        const cv::Rect leftArea(0, 0, left.width(), left.height());
        const cv::Rect rightArea(left.width(), 0, right.width(), right.height());
        toBgr(left, joined(leftArea));
        toBgr(right, joined(rightArea));
        // Only what neither image covers is blackened.
        if (left.height() < rows)
            joined(cv::Rect(0, left.height(), left.width(), rows - left.height())).setTo(cv::Scalar::all(0));
        if (right.height() < rows)
            joined(cv::Rect(left.width(), right.height(), right.width(), rows - right.height())).setTo(cv::Scalar::all(0));
        return cv::imwrite(file, joined);
    } catch (const std::exception&) {
        return false;
    }
}
