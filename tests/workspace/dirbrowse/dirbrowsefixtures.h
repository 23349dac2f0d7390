#ifndef DIRBROWSEFIXTURES_H
#define DIRBROWSEFIXTURES_H

#include <QSize>
#include <QString>
#include <opencv2/core.hpp>

// Files and folders for the folder browser's tests, made in code.
namespace DirBrowseFixtures
{
// Writes a @p width x @p height image of @p colour (BGR) in the format of the path's suffix;
// returns the path, or an empty string when it could not be written.
QString writeImage(const QString& path, int width, int height, const cv::Scalar& colour = cv::Scalar(40, 140, 220));

// Writes a three-frame MJPG video of @p width x @p height; returns the path, or an empty string
// when OpenCV cannot write video here.
QString writeVideo(const QString& path, int width, int height, const cv::Scalar& colour = cv::Scalar(200, 80, 30));

// Writes an uncompressed DICOM file holding @p image; returns the path or an empty string.
QString writeDicom(const QString& path, const cv::Mat& image);

// Writes @p bytes to @p path; returns the path or an empty string.
QString writeBytes(const QString& path, const QByteArray& bytes);

// Creates the folder @p path (every missing level); returns the path or an empty string.
QString makeFolder(const QString& path);

// Returns the size that QImage::scaledToWidth(100, Qt::FastTransformation) gives an image of
// @p size: the size of every picture the loader sends.
QSize pictureSize(const QSize& size);
}

#endif // DIRBROWSEFIXTURES_H
