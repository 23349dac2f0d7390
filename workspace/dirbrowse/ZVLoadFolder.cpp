#include "ZVLoadFolder.h"

#include "ZVImageConvert.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace
{
// Every picture is this wide, whatever the tile size, so that no tile holds a full-size image.
constexpr int c_pictureWidth = 100;
// A header declaring more pixels than this is never decoded.
constexpr qint64 c_maxPixels = qint64(1) << 30;

// Returns the size that QImage::scaledToWidth(c_pictureWidth, Qt::FastTransformation) gives an
// image of @p size; empty where it gives a null image.
QSize pictureSize(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QSize();
    const qreal factor = qreal(c_pictureWidth) / size.width();
    const int height = qRound(factor * size.height());
    return height > 0 ? QSize(c_pictureWidth, height) : QSize();
}

// Returns the largest reduction of the decoder (1, 2, 4 or 8) that keeps @p size at least as
// large as @p target, so that the picture is only ever made smaller from what is decoded.
int reduction(const QSize& size, const QSize& target)
{
    for (int d : {8, 4, 2}) {
        if (size.width() / d >= target.width() && size.height() / d >= target.height())
            return d;
    }
    return 1;
}

int reducedFlags(int d)
{
    const int flags = d == 8 ? cv::IMREAD_REDUCED_COLOR_8 : d == 4 ? cv::IMREAD_REDUCED_COLOR_4 : d == 2 ? cv::IMREAD_REDUCED_COLOR_2 : cv::IMREAD_COLOR;
    return flags | cv::IMREAD_IGNORE_ORIENTATION;
}

// Returns @p image (the converter's, deleted here) scaled to the picture width; null for null.
QImage scaledPicture(QImage* image)
{
    QImage picture;
    if (image && !image->isNull())
        picture = image->scaledToWidth(c_pictureWidth, Qt::FastTransformation);
    delete image;
    return picture;
}
} // namespace

ZVLoadFolder::ZVLoadFolder(const QString& path)
    : QObject(nullptr)
    , m_strFolderPath(path)
{
}

void ZVLoadFolder::SetRunning(bool running)
{
    m_bRunning.store(running);
}

bool ZVLoadFolder::IsRunning() const
{
    return m_bRunning.load();
}

bool ZVLoadFolder::IsFinished() const
{
    return m_bFinished.load(std::memory_order_acquire);
}

int ZVLoadFolder::GetSentCount() const
{
    return m_iSentCount.load(std::memory_order_acquire);
}

QImage ZVLoadFolder::MakeImagePicture(const QString& path)
{
    // Only a regular file is given to the header reader, which would wait on a FIFO.
    if (!QFileInfo(path).isFile())
        return QImage();
    QSize size;
    {
        QImageReader reader(path);
        size = reader.size();
    }
    QSize target;
    int flags = cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION;
    if (size.isValid()) {
        if (qint64(size.width()) * size.height() > c_maxPixels)
            return QImage();
        target = pictureSize(size);
        if (target.isEmpty())
            return QImage();
        // The decoder skips what the picture does not need, as a scaled read would.
        flags = reducedFlags(reduction(size, target));
    }
    cv::Mat bgr;
    try {
        bgr = ZVImageConvert::ReadImageFile(path, flags);
        if (bgr.empty() || bgr.type() != CV_8UC3)
            return QImage();
        if (!size.isValid()) {
            target = pictureSize(QSize(bgr.cols, bgr.rows));
            if (target.isEmpty())
                return QImage();
        }
        QImage decoded(bgr.cols, bgr.rows, QImage::Format_RGB888);
        if (decoded.isNull())
            return QImage();
        cv::Mat rgb(decoded.height(), decoded.width(), CV_8UC3, decoded.bits(), static_cast<size_t>(decoded.bytesPerLine()));
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        if (decoded.size() == target)
            return decoded;
        return decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } catch (const std::exception&) {
        return QImage();
    }
}

void ZVLoadFolder::slotLoadThumbnails()
{
    loadFolderThumbnail();
    if (m_bRunning)
        loadImageThumbnail();
    if (m_bRunning)
        loadVideoThumbnail();
    if (m_bRunning)
        loadDicomThumbnail();
    m_bFinished.store(true, std::memory_order_release);
}

namespace
{
// Lists the folder @p path as every pass does (name order ignoring case, no hidden entries);
// an empty path lists nothing, as a folder that cannot be listed.
QFileInfoList listFolder(const QString& path, const QStringList& patterns)
{
    if (path.isEmpty())
        return QFileInfoList();
    QDir dir(path);
    if (!patterns.isEmpty()) {
        dir.setFilter(QDir::Dirs | QDir::Files);
        dir.setNameFilters(patterns);
    }
    return dir.entryInfoList();
}
} // namespace

void ZVLoadFolder::loadFolderThumbnail()
{
    for (const QFileInfo& info : listFolder(m_strFolderPath, QStringList())) {
        if (!m_bRunning)
            return;
        const QString name = info.fileName();
        if (!info.isDir() || name == QLatin1String(".") || name == QLatin1String("..") || info.suffix() == QLatin1String("lnk"))
            continue;
        m_iSentCount.fetch_add(1, std::memory_order_release);
        emit sglAddThumbnail(QDir::cleanPath(info.absoluteFilePath()), nullptr, 0);
    }
}

void ZVLoadFolder::sendFiles(const QStringList& patterns, int type, QImage (*makePicture)(const QString&))
{
    for (const QFileInfo& info : listFolder(m_strFolderPath, patterns)) {
        // Read before each decode, so that a stop request waits for one picture at most.
        if (!m_bRunning)
            return;
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        auto* picture = new QImage(makePicture(path));
        if (!m_bRunning) {
            delete picture;
            return;
        }
        // Counted before it is sent: a receiver that reads the count is ordered after the picture.
        m_iSentCount.fetch_add(1, std::memory_order_release);
        emit sglAddThumbnail(path, picture, type);
    }
}

void ZVLoadFolder::loadImageThumbnail()
{
    sendFiles({QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
               QStringLiteral("*.tif"), QStringLiteral("*.tiff")},
              1, &ZVLoadFolder::MakeImagePicture);
}

void ZVLoadFolder::loadVideoThumbnail()
{
    sendFiles({QStringLiteral("*.avi")}, 2, [](const QString& path) { return scaledPicture(ZVImageConvert::GetVideoFrame(path)); });
}

void ZVLoadFolder::loadDicomThumbnail()
{
    sendFiles({QStringLiteral("*.dcm")}, 1, [](const QString& path) { return scaledPicture(ZVImageConvert::GetDicomImage(path)); });
}
