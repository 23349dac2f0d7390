#ifndef ZVBADFILES_H
#define ZVBADFILES_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <opencv2/core.hpp>

// Damaged and hostile image files made in code, as a user's folder may hold them.
namespace ZVBadFiles
{
// One file of the corpus: the name of its test row, its path and the size of the picture it was
// made from (the size a good partner file of the same series would have).
struct File
{
    QString name;
    QString path;
    cv::Size picture;
};

struct DicomOptions
{
    // Samples per pixel as stored; -1 takes them from the image.
    int samplesPerPixel = -1;
    // Photometric interpretation; empty takes MONOCHROME2 or RGB from the image.
    QByteArray photometric;
    // Stores random bytes as encapsulated JPEG pixel data instead of the pixels.
    bool garbageFragments = false;
    // Sequences nested this deep before the pixel data (0: none).
    int nesting = 0;
    // Implicit VR little endian with sequences of defined length, instead of explicit VR little
    // endian with sequences of undefined length.
    bool implicitVr = false;
    // The transfer syntax named in the meta header; empty names the one the data set is in.
    QByteArray transferSyntax;
};

// Returns the bytes of a DICOM file (preamble, meta header, data set) holding @p image, 8 or 16
// bits with 1 or 3 channels, as uncompressed pixel data.
QByteArray dicom(const cv::Mat& image, const DicomOptions& options = DicomOptions());

// Returns the offset of the data set in a DICOM file made by dicom().
int dicomDataSetOffset(const QByteArray& file);

// Returns @p image encoded as a baseline or progressive JPEG.
QByteArray jpeg(const cv::Mat& image, bool progressive);

// Returns @p jpeg with its frame header declaring @p width x @p height pixels.
QByteArray withJpegSize(QByteArray jpeg, int width, int height);

// Returns @p jpeg with an EXIF block that gives @p orientation (1 to 8).
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

// Writes @p bytes to @p path and returns the path, or an empty string when it fails.
QString write(const QString& path, const QByteArray& bytes);

// Creates a FIFO at @p path; returns false when it cannot.
bool makeFifo(const QString& path);

// Writes the corpus into @p folder and returns its files: JPEGs (baseline and progressive) cut
// at 25, 50 and 90 %, a cut JPEG declaring 30000 x 30000 pixels, a cut PNG, DICOM files cut in
// their meta header and data set, with garbage encapsulated pixel data, zero samples per pixel,
// a palette without its table and sequences nested 50 000 deep, a FIFO, a folder, links to a
// FIFO and to a device, each named like an image.
QList<File> writeCorpus(const QString& folder);

// Opens every FIFO among @p files for writing and closes it again, so that a reader blocked on
// one of them goes on.
void releaseFifos(const QList<File>& files);
}

#endif // ZVBADFILES_H
