#ifndef ZVIMAGEFILEREADER_H
#define ZVIMAGEFILEREADER_H

#include "matbridge_export.h"
#include "ZVImageConvert.h"

#include <QSize>
#include <QString>
#include <opencv2/core.hpp>

#include <memory>

// One image file taken through the reading gate in two steps: opening it (without blocking, its
// header checked by bounded reads) tells its declared size, so that the caller can choose how to
// decode it before anything is allocated for the pixels; decoding reads the bytes the decoder
// needs once and checks them again. Not shared between threads; each reader is independent of
// every other.
class MATBRIDGE_EXPORT ZVImageFileReader
{
public:
    // Opens @p path as the gate does and checks what its header declares.
    explicit ZVImageFileReader(const QString& path);
    ~ZVImageFileReader();
    ZVImageFileReader(const ZVImageFileReader&) = delete;
    ZVImageFileReader& operator=(const ZVImageFileReader&) = delete;

    // Returns why the file is refused or was not decoded, or ReadSucceeded.
    ZVImageConvert::ReadFailure GetFailure() const;
    // Returns the width and height the header of a JPEG, PNG, TIFF, BMP or WebP file declares
    // (the size it decodes to), or an invalid size for other files and refused ones.
    QSize GetDeclaredSize() const;
    // Returns true when the file may hold an alpha channel, which cv::IMREAD_UNCHANGED keeps.
    bool MayHaveAlpha() const;
    // Decodes the file as ZVImageConvert::ReadImageFile(path, flags, allocator) does and releases
    // its bytes; empty on failure (GetFailure then says why) and for any later call.
    cv::Mat Read(int flags, cv::MatAllocator* allocator = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif // ZVIMAGEFILEREADER_H
