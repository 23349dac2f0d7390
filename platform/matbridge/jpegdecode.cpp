#include "imagefile_p.h"

#include <opencv2/imgcodecs.hpp>

#include <climits>
#include <csetjmp>
#include <cstdio> // FILE, which jpeglib.h uses
#include <vector>

#include <jpeglib.h>
// jerror.h after jpeglib.h, which it needs.
#include <jerror.h>

namespace ZVImageFile
{
namespace
{

// libjpeg's error manager for one decode: an error leaves the decode by a jump, and the warnings
// that mean missing or corrupt data are kept, not printed.
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Set once the header is read: bytes skipped before a marker from then on follow scan data.
    bool inScans = false;
    bool ranOut = false;
    bool corrupt = false;
};

void errorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void emitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
    ++errors->pub.num_warnings;
    switch (errors->pub.msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
        // The data ends, or a marker comes, before the blocks of the scan are all coded.
        errors->ranOut = true;
        break;
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        errors->corrupt = true;
        break;
    case JWRN_EXTRANEOUS_DATA:
        // Between header segments such bytes hold no pixel; after a scan they are scan data its
        // blocks did not take.
        errors->corrupt = errors->corrupt || errors->inScans;
        break;
    default:
        // Revision numbers, an unknown Adobe transform, a bad ICC profile, a bogus progression:
        // the pixels are all coded, and OpenCV decodes them as it does without the warning.
        break;
    }
}

void silentOutput(j_common_ptr)
{
}

// One decompressor over bytes in memory, destroyed with the decode however it ends.
struct Decompressor
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    bool created = false;

    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Reads the header of @p data as OpenCV's decoder does, its output scaled by 1 / @p denominator;
// returns false on an error. Holds nothing that needs destroying across the jump.
bool readHeader(Decompressor& d, const uint8_t* data, size_t size, unsigned denominator)
{
    d.info.err = jpeg_std_error(&d.errors.pub);
    d.errors.pub.error_exit = errorExit;
    d.errors.pub.emit_message = emitMessage;
    d.errors.pub.output_message = silentOutput;
    if (setjmp(d.errors.jump) != 0)
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    // OpenCV reads the first APP1 (EXIF) for the orientation; it is kept here only to know that
    // a file has one.
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xffff);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    d.info.scale_num = 1;
    d.info.scale_denom = denominator;
    jpeg_calc_output_dimensions(&d.info);
    d.errors.inScans = true;
    return true;
}

// Decodes every row of the picture into @p rows as @p space; returns false on an error.
bool readRows(Decompressor& d, J_COLOR_SPACE space, int components, JSAMPROW* rows, JDIMENSION height)
{
    if (setjmp(d.errors.jump) != 0)
        return false;
    d.info.out_color_space = space;
    d.info.out_color_components = components;
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < height) {
        const JDIMENSION done = d.info.output_scanline;
        if (jpeg_read_scanlines(&d.info, rows + done, height - done) == 0)
            return false;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// cv::imdecode of @p data, the picture allocated by @p allocator.
cv::Mat openCvDecode(const uint8_t* data, size_t size, int flags, cv::MatAllocator* allocator)
{
    cv::Mat image;
    image.allocator = allocator;
    const cv::Mat encoded(1, int(size), CV_8UC1, const_cast<uint8_t*>(data));
    return cv::imdecode(encoded, flags, &image);
}

} // namespace

Failure decodeJpeg(const uint8_t* data, size_t size, int flags, cv::MatAllocator* allocator, cv::Mat& out)
{
    out.release();
    if (size > size_t(INT_MAX))
        return Failure::ReadFailed;
    // The scale the reduced flags ask for, as cv::imdecode reads them.
    const bool unchanged = flags == cv::IMREAD_UNCHANGED;
    unsigned denominator = 1;
    if (!unchanged && flags > cv::IMREAD_LOAD_GDAL) {
        if (flags & cv::IMREAD_REDUCED_GRAYSCALE_2)
            denominator = 2;
        else if (flags & cv::IMREAD_REDUCED_GRAYSCALE_4)
            denominator = 4;
        else if (flags & cv::IMREAD_REDUCED_GRAYSCALE_8)
            denominator = 8;
    }

    Decompressor d;
    // A header libjpeg refuses is refused by OpenCV's decoder as well.
    if (!readHeader(d, data, size, denominator))
        return Failure::ReadFailed;
    // Four components (CMYK, Adobe YCCK) are converted by OpenCV's own formula, and the EXIF
    // orientation is applied by OpenCV's own reading of it: both are left to cv::imdecode.
    const bool orients = !unchanged && (flags & cv::IMREAD_IGNORE_ORIENTATION) == 0 && d.info.marker_list;
    if (d.info.num_components == 4 || orients) {
        out = openCvDecode(data, size, flags, allocator);
        return Failure::ReadSucceeded;
    }

    // The picture's type as cv::imdecode sets it from the flags (a JPEG decodes to 8 bits).
    const bool fileColour = d.info.num_components > 1;
    bool colour = fileColour;
    if (!unchanged)
        colour = (flags & cv::IMREAD_COLOR) != 0 || ((flags & cv::IMREAD_ANYCOLOR) != 0 && fileColour);
    const JDIMENSION width = d.info.output_width;
    const JDIMENSION height = d.info.output_height;
    // cv::imdecode refuses what OpenCV's size limits refuse.
    if (width == 0 || height == 0 || width > (1u << 20) || height > (1u << 20) || uint64_t(width) * height > (uint64_t(1) << 30))
        return Failure::ReadFailed;

    out.allocator = allocator;
    out.create(int(height), int(width), colour ? CV_8UC3 : CV_8UC1);
    std::vector<JSAMPROW> rows(height);
    for (JDIMENSION y = 0; y < height; ++y)
        rows[y] = out.ptr<uchar>(int(y));
    const bool decoded = readRows(d, colour ? JCS_EXT_BGR : JCS_GRAYSCALE, colour ? 3 : 1, rows.data(), height);
    // A picture libjpeg completed with blocks it had no data for, or from corrupt data, is not
    // given (cv::imdecode gives it, the missing blocks grey).
    const Failure failure = d.errors.ranOut ? Failure::ReadTruncated
        : d.errors.corrupt                  ? Failure::ReadDamaged
        : decoded                           ? Failure::ReadSucceeded
                                            : Failure::ReadFailed;
    if (failure != Failure::ReadSucceeded)
        out.release();
    return failure;
}

} // namespace ZVImageFile
