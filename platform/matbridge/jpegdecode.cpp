#include "imagefile_p.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio> // FILE, which jpeglib.h uses
#include <vector>

#include <jpeglib.h>
// jerror.h after jpeglib.h, which it needs.
#include <jerror.h>

#include <unistd.h>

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
    // Zero bytes the file holds between its last scan and its end marker (padding some writers
    // leave), which libjpeg skips with a warning.
    unsigned long padding = 0;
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
    case JWRN_BOGUS_PROGRESSION:
        // A bad code, a restart marker out of place, scan parameters invalid for the coding, or
        // a scan that refines coefficients no earlier scan coded: pixels from corrupt data.
        errors->corrupt = true;
        break;
    case JWRN_EXTRANEOUS_DATA: {
        // Bytes skipped before a marker: between header segments the walk refused them already;
        // after a scan they are scan data its blocks did not take, unless they are the zeros
        // before the end marker.
        const int* parm = errors->pub.msg_parm.i;
        const bool padding = errors->inScans && parm[1] == 0xD9 && unsigned(parm[0]) <= errors->padding;
        errors->corrupt = errors->corrupt || !padding;
        break;
    }
    default:
        // Revision numbers, an unknown Adobe transform, a bad ICC profile: the pixels are all
        // coded, and OpenCV decodes them as it does without the warning.
        break;
    }
}

void silentOutput(j_common_ptr)
{
}

// A source of the bytes of a sealed copy read by pread a window at a time: mapped, the holes of a
// sparse copy would each take a page of memory as the decoder reads them.
struct SealedSource
{
    jpeg_source_mgr pub;
    int fd = -1;
    uint64_t position = 0;
    uint64_t size = 0;
    std::vector<JOCTET> window;
};

constexpr size_t kSealedWindow = size_t(64) << 10;

void initSealed(j_decompress_ptr)
{
}

void termSealed(j_decompress_ptr)
{
}

boolean fillSealed(j_decompress_ptr info)
{
    static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
    SealedSource* src = reinterpret_cast<SealedSource*>(info->src);
    ssize_t n = -1;
    if (src->position < src->size) {
        const size_t want = size_t(std::min<uint64_t>(kSealedWindow, src->size - src->position));
        do
            n = ::pread(src->fd, src->window.data(), want, off_t(src->position));
        while (n < 0 && errno == EINTR);
    }
    if (n <= 0) {
        // As libjpeg's own sources do: the data ended, an end marker is made up.
        WARNMS(info, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEnd;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->position += uint64_t(n);
    src->pub.next_input_byte = src->window.data();
    src->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void skipSealed(j_decompress_ptr info, long count)
{
    SealedSource* src = reinterpret_cast<SealedSource*>(info->src);
    if (count <= 0)
        return;
    if (size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    src->position = std::min(src->size, src->position + (uint64_t(count) - src->pub.bytes_in_buffer));
    src->pub.bytes_in_buffer = 0;
}

// One decompressor over bytes in memory, destroyed with the decode however it ends.
struct Decompressor
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    SealedSource sealed;
    bool created = false;

    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Reads the header of @p data as OpenCV's decoder does, its output scaled by 1 / @p denominator;
// returns false on an error. Holds nothing that needs destroying across the jump.
bool readHeader(Decompressor& d, const uint8_t* data, size_t size, int sealedFd, unsigned denominator)
{
    d.info.err = jpeg_std_error(&d.errors.pub);
    d.errors.pub.error_exit = errorExit;
    d.errors.pub.emit_message = emitMessage;
    d.errors.pub.output_message = silentOutput;
    if (setjmp(d.errors.jump) != 0)
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    if (sealedFd < 0) {
        jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    } else {
        d.sealed.fd = sealedFd;
        d.sealed.size = size;
        d.sealed.window.resize(kSealedWindow);
        d.sealed.pub.init_source = initSealed;
        d.sealed.pub.fill_input_buffer = fillSealed;
        d.sealed.pub.skip_input_data = skipSealed;
        d.sealed.pub.resync_to_restart = jpeg_resync_to_restart;
        d.sealed.pub.term_source = termSealed;
        d.sealed.pub.next_input_byte = nullptr;
        d.sealed.pub.bytes_in_buffer = 0;
        d.info.src = &d.sealed.pub;
    }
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

// OpenCV's conversion of CMYK (as libjpeg gives it, also from Adobe YCCK) to colour and grey.
void cmykToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = cmyk[3];
        bgr[2] = uint8_t(k - ((255 - cmyk[0]) * k >> 8));
        bgr[1] = uint8_t(k - ((255 - cmyk[1]) * k >> 8));
        bgr[0] = uint8_t(k - ((255 - cmyk[2]) * k >> 8));
    }
}

void cmykToGrey(const uint8_t* cmyk, uint8_t* grey, JDIMENSION width)
{
    // The weights of ITU-R BT.601 in 14 bits, rounded as OpenCV rounds them.
    constexpr int kShift = 14;
    constexpr int kRed = 4899;
    constexpr int kGreen = 9617;
    constexpr int kBlue = 1868;
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        const int k = cmyk[3];
        const int c = k - ((255 - cmyk[0]) * k >> 8);
        const int m = k - ((255 - cmyk[1]) * k >> 8);
        const int y = k - ((255 - cmyk[2]) * k >> 8);
        grey[x] = uint8_t((y * kBlue + m * kGreen + c * kRed + (1 << (kShift - 1))) >> kShift);
    }
}

// Decodes every row of the picture into @p rows, as BGR or grey; a picture of four components
// goes through a row of CMYK, converted as OpenCV converts it. Returns false on an error before
// every row was decoded: an error libjpeg raises only at the end of decompression (in a segment
// after the last scan) leaves every pixel present, and OpenCV gives that picture.
bool readRows(Decompressor& d, bool colour, JSAMPROW* rows, JDIMENSION height, std::vector<uint8_t>& cmyk)
{
    if (setjmp(d.errors.jump) != 0)
        return d.info.output_scanline >= height && height > 0;
    const bool fourComponents = d.info.num_components == 4;
    d.info.out_color_space = fourComponents ? JCS_CMYK : colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
    d.info.out_color_components = fourComponents ? 4 : colour ? 3 : 1;
    jpeg_start_decompress(&d.info);
    if (fourComponents)
        cmyk.resize(size_t(d.info.output_width) * 4);
    while (d.info.output_scanline < height) {
        const JDIMENSION done = d.info.output_scanline;
        JSAMPROW row = fourComponents ? cmyk.data() : rows[done];
        if (jpeg_read_scanlines(&d.info, fourComponents ? &row : rows + done, fourComponents ? 1 : height - done) == 0)
            return false;
        if (fourComponents) {
            if (colour)
                cmykToBgr(cmyk.data(), rows[done], d.info.output_width);
            else
                cmykToGrey(cmyk.data(), rows[done], d.info.output_width);
        }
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

// Padding before the end marker taken for padding: more is scan data the blocks did not take.
constexpr size_t kMaxPadding = size_t(64) << 10;

// The zero bytes before the end marker (and its fill bytes) that end @p data, up to kMaxPadding.
unsigned long trailingZeros(const uint8_t* data, size_t size)
{
    size_t p = size >= 2 ? size - 2 : 0;
    while (p > 0 && data[p - 1] == 0xFF)
        --p;
    const size_t end = p;
    while (p > 0 && end - p <= kMaxPadding && data[p - 1] == 0)
        --p;
    return static_cast<unsigned long>(std::min(end - p, kMaxPadding));
}

// The ways a picture can be turned: transposed first, then flipped as cv::flip's code says
// (2: not flipped).
struct Turn
{
    bool transpose;
    int flip;
};

const Turn kTurns[] = {{false, 2}, {false, 1}, {false, -1}, {false, 0}, {true, 2}, {true, 1}, {true, -1}, {true, 0}};

bool isIdentity(const Turn& turn)
{
    return !turn.transpose && turn.flip == 2;
}

// @p image turned, into a picture of @p allocator.
cv::Mat turned(const cv::Mat& image, const Turn& turn, cv::MatAllocator* allocator)
{
    cv::Mat t = image;
    if (turn.transpose)
        cv::transpose(image, t);
    cv::Mat out;
    out.allocator = allocator;
    if (turn.flip == 2) {
        out.create(t.size(), t.type());
        t.copyTo(out);
    } else {
        cv::flip(t, out, turn.flip);
    }
    return out;
}

// A grey 32 x 16 JPEG of eight flat blocks of distinct values, whose turned copy tells which of
// the eight turns a picture got.
const std::vector<uchar>& probeBody()
{
    static const std::vector<uchar> body = [] {
        cv::Mat blocks(16, 32, CV_8UC1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                blocks.at<uchar>(y, x) = uchar(16 + 28 * ((y / 8) * 4 + x / 8));
        std::vector<uchar> out;
        cv::imencode(".jpg", blocks, out, {cv::IMWRITE_JPEG_QUALITY, 100});
        return out;
    }();
    return body;
}

// The turn OpenCV applies for the EXIF block @p exif (an APP1 segment's data): it decodes a probe
// carrying that block as it would the file, so the orientation is read by OpenCV's own reading.
const Turn* exifTurn(const uint8_t* exif, size_t length)
{
    const std::vector<uchar>& body = probeBody();
    if (body.size() < 2 || length + 2 > 0xFFFF)
        return nullptr;
    std::vector<uchar> probe(body.begin(), body.begin() + 2);
    probe.push_back(0xFF);
    probe.push_back(0xE1);
    probe.push_back(uchar((length + 2) >> 8));
    probe.push_back(uchar((length + 2) & 0xFF));
    probe.insert(probe.end(), exif, exif + length);
    probe.insert(probe.end(), body.begin() + 2, body.end());
    const cv::Mat plain = cv::imdecode(body, cv::IMREAD_GRAYSCALE | cv::IMREAD_IGNORE_ORIENTATION);
    const cv::Mat oriented = cv::imdecode(probe, cv::IMREAD_GRAYSCALE);
    if (plain.empty() || oriented.empty())
        return nullptr;
    for (const Turn& turn : kTurns) {
        const cv::Mat candidate = turned(plain, turn, nullptr);
        if (candidate.size() == oriented.size() && cv::norm(candidate, oriented, cv::NORM_INF) == 0)
            return &turn;
    }
    return nullptr;
}

} // namespace

Failure decodeJpeg(const uint8_t* data, size_t size, int flags, cv::MatAllocator* allocator, cv::Mat& out, int sealedFd)
{
    out.release();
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
    d.errors.padding = trailingZeros(data, size);
    // A header libjpeg refuses is refused by OpenCV's decoder as well.
    if (!readHeader(d, data, size, sealedFd, denominator))
        return Failure::ReadFailed;
    // The EXIF orientation the flags apply is read from the first APP1 segment, by OpenCV.
    const bool orients = !unchanged && (flags & cv::IMREAD_IGNORE_ORIENTATION) == 0 && d.info.marker_list;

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

    // The turn is known before the decode, so that a picture left as it is goes straight into
    // the caller's allocator.
    const Turn* turn = nullptr;
    if (orients) {
        const jpeg_saved_marker_ptr exif = d.info.marker_list;
        turn = exifTurn(exif->data, exif->data_length);
        // An EXIF block the probe cannot carry is left to cv::imdecode where it takes the bytes.
        if (!turn && size > size_t(INT_MAX))
            return Failure::ReadFailed;
        if (!turn) {
            out = openCvDecode(data, size, flags, allocator);
            return out.empty() ? Failure::ReadFailed : Failure::ReadSucceeded;
        }
    }
    const bool direct = !turn || isIdentity(*turn);

    cv::Mat picture;
    picture.allocator = direct ? allocator : nullptr;
    picture.create(int(height), int(width), colour ? CV_8UC3 : CV_8UC1);
    std::vector<JSAMPROW> rows(height);
    for (JDIMENSION y = 0; y < height; ++y)
        rows[y] = picture.ptr<uchar>(int(y));
    std::vector<uint8_t> cmyk;
    const bool decoded = readRows(d, colour, rows.data(), height, cmyk);
    // A picture libjpeg completed with blocks it had no data for, or from corrupt data, is not
    // given (cv::imdecode gives it, the missing blocks grey).
    const Failure failure = d.errors.ranOut ? Failure::ReadTruncated
        : d.errors.corrupt                  ? Failure::ReadDamaged
        : decoded                           ? Failure::ReadSucceeded
                                            : Failure::ReadFailed;
    if (failure == Failure::ReadSucceeded)
        out = direct ? picture : turned(picture, *turn, allocator);
    return failure;
}

} // namespace ZVImageFile
