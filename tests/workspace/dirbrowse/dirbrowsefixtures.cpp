/*
 * Builds the files and folders that the folder-browser tests load. OpenCV writes real images and
 * MJPG videos, ZVBadFiles writes DICOM data and raw bytes, and QDir makes folders. Each writer
 * returns the path on success and an empty string otherwise, so a caller can tell a missing codec
 * from a written file. pictureSize predicts the size of a scaled picture without loading one.
 */
#include "dirbrowsefixtures.h"

#include "zvbadfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace DirBrowseFixtures
{
QString writeImage(const QString& path, int width, int height, const cv::Scalar& colour)
{
    cv::Mat image(height, width, CV_8UC3, colour);
    // A corner mark, so that a picture turned or mirrored would show it.
    cv::rectangle(image, cv::Rect(0, 0, std::max(1, width / 4), std::max(1, height / 4)), cv::Scalar(255, 255, 255), cv::FILLED);
    try {
        // encodeName gives the path in the local 8-bit encoding. imwrite picks the format from the
        // suffix and may throw on an unknown one, which is turned into an empty string.
        return cv::imwrite(QFile::encodeName(path).toStdString(), image) ? path : QString();
    } catch (const cv::Exception&) {
        return QString();
    }
}

QString writeVideo(const QString& path, int width, int height, const cv::Scalar& colour)
{
    try {
        cv::VideoWriter writer(QFile::encodeName(path).toStdString(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10.0,
                               cv::Size(width, height), true);
        // A writer that cannot open means this OpenCV build cannot write MJPG here.
        if (!writer.isOpened())
            return QString();
        for (int i = 0; i < 3; ++i)
            writer.write(cv::Mat(height, width, CV_8UC3, colour));
    } catch (const cv::Exception&) {
        return QString();
    }
    // Checked after the try block, once the writer has been destroyed and has closed its file.
    return QFileInfo::exists(path) ? path : QString();
}

QString writeDicom(const QString& path, const cv::Mat& image)
{
    return ZVBadFiles::write(path, ZVBadFiles::dicom(image));
}

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    return ZVBadFiles::write(path, bytes);
}

QString makeFolder(const QString& path)
{
    return QDir().mkpath(path) ? path : QString();
}

QSize pictureSize(const QSize& size)
{
    // Example: 64x48 scales to 100x75, because the height keeps the width's ratio.
    return QImage(size, QImage::Format_RGB32).scaledToWidth(100, Qt::FastTransformation).size();
}
} // namespace DirBrowseFixtures
