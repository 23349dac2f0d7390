#ifndef ZVIMAGECONVERT_H
#define ZVIMAGECONVERT_H

#include "matbridge_export.h"
#include "ZVImgRecord.h"

#include <QList>
#include <QString>
#include <opencv2/core.hpp>

class QBrush;
class QImage;

// Conversions between cv::Mat, QImage, image files and the camera image record.
// Every function is thread-safe and lets no exception out; failures give empty or null results.
class MATBRIDGE_EXPORT ZVImageConvert
{
public:
    // Why the reading gate refused a file or gave no image.
    enum ReadFailure {
        ReadSucceeded = 0,  // read, or nothing known against the file
        ReadNotFound,       // nothing at the path
        ReadNoAccess,       // not allowed to open it
        ReadNotRegularFile, // a FIFO, socket, device or folder
        ReadTruncated,      // empty, cut, changed while read, or holding less than its header declares
        ReadTooLarge,       // more than MaxImagePixels declared
        ReadUnknownFormat,  // no decoder knows the content
        ReadDamaged,        // a structure that does not parse
        ReadUnsupported,    // an encoding the gate does not decode (compressed or deflated DICOM)
        ReadOutOfMemory,    // an allocation failed
        ReadFailed          // the decoder gave no image for a reason the gate does not know
    };

    // No image declaring more pixels than this is decoded, whatever its format.
    static constexpr qint64 MaxImagePixels = qint64(1) << 30;

    // The reading gate: every image file the system decodes goes through it. Returns the image in
    // @p path as cv::imread(path, flags) gives it (bit-identical for ordinary files), or an empty
    // matrix for any refusal. Only a regular file (after links) is opened, so a FIFO, socket,
    // device or folder is refused at once without blocking; its bytes are read into memory once,
    // so a file shortened meanwhile is refused, never fatal. A file with the DICOM magic is never
    // given to OpenCV: its element structure is checked first (every length inside its file, item
    // or sequence; sequences nested at most 16 deep; no deflated data set) and DCMTK decodes it
    // (first frame, uncompressed pixels, grey stretched from minimum to maximum), brought to the
    // type @p flags ask for. A header declaring more than MaxImagePixels, or more than its data
    // can hold, and a JPEG or PNG whose data ends before its end marker are refused before
    // anything is allocated for the pixels. GDAL is never used. @p allocator, when given,
    // allocates the pixels of images that OpenCV decodes from memory.
    static cv::Mat ReadImageFile(const QString& path, int flags, cv::MatAllocator* allocator = nullptr);
    // As above; @p failure, when given, receives why no image came (ReadSucceeded with an image).
    static cv::Mat ReadImageFile(const QString& path, int flags, cv::MatAllocator* allocator, ReadFailure* failure);

    // Returns why the gate would refuse @p path without decoding it: the checks of ReadImageFile
    // (ReadUnknownFormat for content none of the gate's decoders takes).
    static ReadFailure CheckImageFile(const QString& path);

    // Returns true when CheckImageFile finds nothing against @p path.
    static bool IsReadableImageFile(const QString& path);

    // Returns the reason of @p failure as a short lower-case text ("truncated"), or an empty
    // text for ReadSucceeded and ReadFailed.
    static QString ReadFailureText(ReadFailure failure);

    // Returns the file name of @p path followed by the reason of @p failure in brackets where
    // there is one ("scan.jpg (truncated)"); a lack of memory, which the caller's own message
    // states, adds nothing.
    static QString DescribeReadFailure(const QString& path, ReadFailure failure);

    // Reads the file at @p path through the reading gate as stored (8 or 16 bits, 1 or 3
    // channels, alpha dropped) into @p out without EXIF rotation, DICOM files as GetDicomImage
    // does; returns false and leaves @p out empty when it cannot be read.
    static bool ReadImage(const QString& path, cv::Mat& out);

    // Returns a new display image of @p src owned by the caller (16-bit samples keep their high
    // byte; 1, 3 and 4 channels), or null for an empty or unsupported matrix. @p old, when
    // given, is deleted and replaced by the result; @p brush may be null.
    static QImage* ConvertCvToQImage(cv::Mat& src, QImage* old, QBrush* brush);

    // Sets @p dst to @p src converted to the OpenCV matrix type @p type (depth and channels);
    // 8-to-16 bits multiplies by 257, 16-to-8 keeps the high byte. @p src and @p dst may be the
    // same matrix. An empty source or an unsupported type leaves an empty @p dst.
    static void ConvertColorMode(const cv::Mat& src, cv::Mat& dst, int type);

    // Sets @p out to a header over the record's own pixels (no copy); empty for a bad record (no
    // pixels, no size, 2 or more than 4 channels, samples other than 1 or 2 bytes, lines shorter
    // than a row, a non-zero data size too small for the lines, or odd-aligned 16-bit samples).
    static void ConvertZVImgToCv(_tagZVIMG* img, cv::Mat& out);

    // Sets @p out to the record's image as 8-bit BGR in a buffer of its own; empty for a bad record.
    static void ConvertZVImgToCv8UC3(_tagZVIMG* img, cv::Mat& out);

    // Returns true when every listed image file has the same width and height; false when the
    // list is empty or any file is refused by the reading gate or cannot be read.
    static bool IsImageSizeMatched(const QList<QString>& paths);

    // Returns @p left and @p right side by side (left first) as one 8-bit BGR image, each
    // top-aligned on a black background; empty when both are empty.
    static cv::Mat ConnectTwoImage(const cv::Mat& left, const cv::Mat& right);
    static cv::Mat ConnectTwoImage(const QImage& left, const QImage& right);

    // Returns a new image of the first frame of the video at @p path, or null (also for anything
    // the reading gate refuses, such as a FIFO or a cut JPEG).
    static QImage* GetVideoFrame(const QString& path);

    // Returns a new 8-bit display image of the DICOM file at @p path, or null.
    static QImage* GetDicomImage(const QString& path);

    // Reads the first frame of the DICOM file at @p path into @p out (8 or 16 bits, 1 or 3
    // channels; grey values windowed from their minimum to their maximum); returns false and
    // leaves @p out empty when it is not a regular file with the DICOM magic, the reading gate
    // refuses its structure, it is compressed or holds fewer pixels than it claims.
    static bool GetDicomImage(const QString& path, cv::Mat& out);

    // Returns @p image as an 8-bit BGR matrix with pixels of its own (empty for a null image).
    static cv::Mat ConvertQImageToCv(const QImage& image);
};

#endif // ZVIMAGECONVERT_H
