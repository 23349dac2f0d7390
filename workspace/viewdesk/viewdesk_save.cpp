#include "viewdesk_save_p.h"

#include "ZVAtomicFile.h"
#include "ZVBusyGuard.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <exception>
#include <vector>

namespace
{
// Converts @p image straight into @p dst (8-bit BGR of the image's size): one pass, no copy of
// the display image first.
void toBgr(const QImage& image, cv::Mat dst)
{
    switch (image.format()) {
    case QImage::Format_BGR888: {
        // A colour image's display picture: already the saved layout, copied as it is.
        const cv::Mat view(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                           size_t(image.bytesPerLine()));
        view.copyTo(dst);
        break;
    }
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

viewdesk_p::JoinSide viewdesk_p::measuredSide(const ZVImgMgr* mgr)
{
    JoinSide side;
    const ZVImgCore* core = mgr ? mgr->GetImgCore() : nullptr;
    if (core && core->m_pImage)
        side.image = *core->m_pImage;
    side.measured = mgr;
    return side;
}

namespace
{

// Draws the measurement scene of @p measured over its picture in @p dst, the side's part of the
// joined picture. The scene belongs to the interface thread: it is drawn there, and nothing is
// drawn for a view that went meanwhile.
void drawMeasurement(const QPointer<const ZVImgMgr>& measured, cv::Mat dst)
{
    if (!measured)
        return;
    QImage canvas(dst.data, dst.cols, dst.rows, int(dst.step), QImage::Format_BGR888);
    QPainter painter(&canvas);
    measured->DrawMeasurement(&painter, QRectF(canvas.rect()));
}

// Writes the joined picture; sets @p reason when the file could not be written.
bool saveJoinedFile(const QString& path, const viewdesk_p::JoinSide& left, const viewdesk_p::JoinSide& right, QString& reason)
{
    if (left.image.isNull() || right.image.isNull())
        return false;
    try {
        const QString suffix = QFileInfo(path).suffix();
        const std::string extension = "." + suffix.toLocal8Bit().toStdString();
        // A name whose suffix OpenCV writes no format for fails before anything is written.
        if (suffix.isEmpty() || !cv::haveImageWriter(extension)) {
            reason = ZVAtomicFile::UnknownFormatReason(suffix);
            return false;
        }
        const int lw = left.image.width();
        const int lh = left.image.height();
        const int rw = right.image.width();
        const int rh = right.image.height();
        const int rows = std::max(lh, rh);
        // The joined picture takes its memory here, on the interface thread.
        cv::Mat joined(rows, lw + rw, CV_8UC3);
        const cv::Mat leftPart = joined(cv::Rect(0, 0, lw, lh));
        const cv::Mat rightPart = joined(cv::Rect(lw, 0, rw, rh));
        const QPointer<const ZVImgMgr> leftMeasured(left.measured);
        const QPointer<const ZVImgMgr> rightMeasured(right.measured);
        // A large join is made aside, in three steps, the window repainting meanwhile: the
        // pictures are converted on a thread of their own (they are shared copies taken on the
        // interface thread, which no change to the views reaches), the measurements are drawn over
        // them here, and the joined picture is encoded and written aside again.
        auto convert = [&] {
            toBgr(left.image, leftPart);
            toBgr(right.image, rightPart);
            // Only what neither picture covers is blackened.
            if (lh < rows)
                joined(cv::Rect(0, lh, lw, rows - lh)).setTo(cv::Scalar::all(0));
            if (rh < rows)
                joined(cv::Rect(lw, rh, rw, rows - rh)).setTo(cv::Scalar::all(0));
        };
        bool written = false;
        auto write = [&] {
            std::vector<uchar> bytes;
            written = cv::imencode(extension, joined, bytes) && !bytes.empty()
                      && ZVAtomicFile::WriteBytes(path, reinterpret_cast<const char*>(bytes.data()),
                                                  qint64(bytes.size()), &reason);
        };
        const qint64 count = qint64(joined.total());
        const QString text =
            QCoreApplication::translate("ZVImgStackedWidget", "Saving %1...").arg(QFileInfo(path).fileName());
        const ZVBusyGuard busy(text, count >= ZVBusyGuard::CopyAsidePixels);
        ZVBusyGuard::RunLong(text, count, convert);
        drawMeasurement(leftMeasured, leftPart);
        drawMeasurement(rightMeasured, rightPart);
        ZVBusyGuard::RunLong(text, count, write);
        return written;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

bool viewdesk_p::saveJoined(const QString& path, const JoinSide& left, const JoinSide& right, QString* reason)
{
    QString why;
    const bool written = saveJoinedFile(path, left, right, why);
    if (reason)
        *reason = why;
    return written;
}
