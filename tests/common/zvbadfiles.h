#ifndef ZVBADFILES_H
#define ZVBADFILES_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <opencv2/core.hpp>

#include <vector>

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
    // Rows and columns declared instead of the image's (0: the image's).
    int rows = 0;
    int columns = 0;
    // A number of frames declared (0: none, which means one).
    int frames = 0;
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

// Returns @p png with its header declaring @p width x @p height pixels (its checksum made right).
QByteArray withPngSize(QByteArray png, quint32 width, quint32 height);

// Returns an uncompressed 8-bit grey TIFF declaring @p width x @p height pixels in one strip of
// @p stored bytes (of a mid grey), which the file holds.
QByteArray tiff(quint32 width, quint32 height, int stored);

// One entry of a hand-made TIFF directory: its tag, field type (3 SHORT, 4 LONG, 8 SSHORT) and
// values.
struct TiffEntry
{
    quint16 tag;
    quint16 type;
    std::vector<quint32> values;
};

// Returns a classic little-endian TIFF: its header, @p data from offset 8, then one directory of
// @p entries in the order given, and after it the values that do not fit into their entries.
QByteArray tiffFile(const std::vector<TiffEntry>& entries, const QByteArray& data);

// Returns @p image encoded by OpenCV in the format of @p suffix (such as ".png") with @p params.
QByteArray encoded(const char* suffix, const cv::Mat& image, const std::vector<int>& params = {});

// Returns one PNG chunk of @p type holding @p data, with its checksum.
QByteArray pngChunk(const char* type, const QByteArray& data);

// Returns a 24-bit BMP declaring @p width x @p height pixels followed by @p stored bytes of them.
QByteArray bmp(qint32 width, qint32 height, int stored);

// Writes a DICOM file of 1-bit grey pixels declaring @p rows x @p columns, whose native pixel data
// holds every pixel it declares (as zeros, in a sparse file); returns the path or an empty string.
QString writeSparseDicom(const QString& path, int rows, int columns);

// Writes @p head, zeros up to @p size - @p tail.size() bytes (a hole of a sparse file), then
// @p tail; returns the path or an empty string.
QString writeSparse(const QString& path, const QByteArray& head, qint64 size, const QByteArray& tail = QByteArray());

// Returns @p jpeg with an EXIF block that gives @p orientation (1 to 8).
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

// Writes @p bytes to @p path and returns the path, or an empty string when it fails.
QString write(const QString& path, const QByteArray& bytes);

// Creates a FIFO at @p path; returns false when it cannot.
bool makeFifo(const QString& path);

// Writes the corpus into @p folder and returns its files: JPEGs (baseline and progressive) cut
// at 25, 50 and 90 %, a cut JPEG declaring 30000 x 30000 pixels, small complete JPEG, PNG,
// TIFF and BMP files declaring 30000 x 30000, a cut PNG, DICOM files cut in their meta header
// and data set, with garbage encapsulated pixel data (also declaring 40000 x 40000), pixel data
// for one of the eight frames it declares, zero samples per pixel, a palette without its table
// and sequences nested 50 000 deep, a FIFO, a folder, links to a FIFO and to a device, each
// named like an image.
QList<File> writeCorpus(const QString& folder);

// Opens every FIFO among @p files for writing and closes it again, so that a reader blocked on
// one of them goes on.
void releaseFifos(const QList<File>& files);
}

#endif // ZVBADFILES_H
