/*
 * Writes sample image files in memory through libjpeg, libpng, libtiff and OpenEXR, and builds BMP
 * and PAM files by hand, so that tests get inputs laid out the way other writers lay them out. It
 * also gives reference checks of whether libjpeg, libpng and libtiff decode given bytes to the end
 * without a warning. Each library works on memory through its own hooks: libjpeg's memory
 * destination and source, libpng's read and write functions over a PngBuffer, libtiff client
 * handlers over a TiffStream, and OpenEXR through an OStream subclass. libjpeg and libpng report
 * errors by longjmp, so their calls sit in plain functions while the callers hold the C++ objects.
 * decoded runs cv::imdecode twice into FillingAllocator buffers of different fillings, then
 * compares the two pictures and their guard rows.
 */
#include "gatesamples.h"

#include "zvtest.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfPreviewImage.h>
#include <ImfStandardAttributes.h>
#include <ImfTiledOutputFile.h>
#include <jpeglib.h>
#include <malloc.h>
#include <png.h>
#include <tiffio.h>

namespace
{

// libjpeg's error manager for the tests: an error jumps back, a warning is counted.
struct JpegErrors
{
    // Must stay the first member: the handlers cast the jpeg_error_mgr pointer that libjpeg holds
    // back to the whole JpegErrors.
    jpeg_error_mgr pub;
    // Set by setjmp in compressJpeg and decompressJpeg; jpegErrorExit jumps here.
    std::jmp_buf jump;
    // decompressJpeg fails when this is above zero.
    int warnings = 0;
};

// Takes the place of libjpeg's default error_exit, which would end the process. It must not
// return, so it jumps back to the caller's setjmp.
void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// libjpeg passes level -1 for warnings and positive levels for trace messages. Only warnings are
// counted, and nothing is printed.
void jpegMessage(j_common_ptr info, int level)
{
    if (level < 0)
        ++reinterpret_cast<JpegErrors*>(info->err)->warnings;
}

// Must run before jpeg_create_compress or jpeg_create_decompress, because they use err. The
// standard handlers are filled in first, and then two of them are replaced.
JpegErrors* jpegErrors(JpegErrors& errors)
{
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegErrorExit;
    errors.pub.emit_message = jpegMessage;
    return &errors;
}

// The compression itself, apart from the C++ objects of its caller, as longjmp skips destructors.
bool compressJpeg(const cv::Mat& samples, const ZVGateSamples::JpegOptions& options, unsigned char** out, unsigned long* size)
{
    JpegErrors errors;
    jpeg_compress_struct c;
    c.err = &jpegErrors(errors)->pub;
    jpeg_create_compress(&c);
    // setjmp comes after jpeg_create_compress, so the jump target always has a created object to
    // destroy.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    // With *out null, libjpeg allocates the output with malloc and grows it. libjpegFile frees it
    // with std::free.
    jpeg_mem_dest(&c, out, size);
    c.image_width = JDIMENSION(samples.cols);
    c.image_height = JDIMENSION(samples.rows);
    c.input_components = samples.channels();
    // The channel count picks the input colour space: 1 is grey, 3 is RGB, and any other count is
    // CMYK.
    c.in_color_space = samples.channels() == 1 ? JCS_GRAYSCALE : samples.channels() == 3 ? JCS_RGB : JCS_CMYK;
    // This must follow in_color_space, from which it derives the stored colour space and
    // components. The colour space, quality and sampling calls after it override those defaults.
    jpeg_set_defaults(&c);
    if (samples.channels() == 4 && options.ycck)
        jpeg_set_colorspace(&c, JCS_YCCK);
    // TRUE limits quantisation values to baseline range.
    jpeg_set_quality(&c, options.quality, TRUE);
    // A grey picture has one component and keeps its defaults. With hSampling 2 and vSampling 2,
    // the first component is 2x2 and the rest are 1x1, which is 4:2:0.
    if (samples.channels() > 1) {
        c.comp_info[0].h_samp_factor = options.hSampling;
        c.comp_info[0].v_samp_factor = options.vSampling;
        for (int i = 1; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
    if (samples.channels() == 4) {
        // CMYK is written as Adobe's programs store it, inverted, which decoders expect.
        c.write_Adobe_marker = TRUE;
    }
    c.arith_code = options.arithmetic ? TRUE : FALSE;
    c.optimize_coding = options.optimize ? TRUE : FALSE;
    c.restart_in_rows = options.restartRows;
    if (options.progressive)
        jpeg_simple_progression(&c);
    // Extra markers can only be written between jpeg_start_compress and the first scanline.
    jpeg_start_compress(&c, TRUE);
    for (const auto& marker : options.markers)
        jpeg_write_marker(&c, marker.first, reinterpret_cast<const JOCTET*>(marker.second.constData()), unsigned(marker.second.size()));
    while (c.next_scanline < c.image_height) {
        // Each row must be contiguous, interleaved 8-bit samples. The const_cast is there only
        // because libjpeg's row type is non-const.
        JSAMPROW row = const_cast<JSAMPROW>(samples.ptr<uchar>(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    // This flushes the last data and sets *size to the bytes written.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// Decodes the whole picture; returns false on an error, a warning or rows left undecoded.
bool decompressJpeg(const QByteArray& bytes, std::vector<unsigned char>& row)
{
    JpegErrors errors;
    jpeg_decompress_struct d;
    d.err = &jpegErrors(errors)->pub;
    jpeg_create_decompress(&d);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    // The bytes are read in place, so they must outlive d.
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    // Reading a stream cut short makes libjpeg's memory source insert an end marker with a
    // warning, which the final check catches.
    jpeg_start_decompress(&d);
    // One row buffer is reused for every scanline, because only completeness is checked, not the
    // pixels.
    row.resize(size_t(d.output_width) * size_t(d.output_components));
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&d, rows, 1) != 1)
            break;
    }
    // libjpeg treats finishing with rows still unread as an error, so only a whole picture is
    // finished.
    const bool whole = d.output_scanline == d.output_height;
    if (whole)
        jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return whole && errors.warnings == 0;
}

// Shared state for libpng's callbacks. A write uses out. A read uses in and advances offset. The
// same object is the error pointer, so warnings are counted here in both directions.
struct PngBuffer
{
    QByteArray* out = nullptr;
    const QByteArray* in = nullptr;
    int offset = 0;
    int warnings = 0;
};

// Each block libpng produces (signature, chunk headers, data) is appended in order.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<PngBuffer*>(png_get_io_ptr(png))->out->append(reinterpret_cast<const char*>(data), int(length));
}

// Everything is already in out, so there is nothing to flush. png_write_flush still calls this.
void pngFlush(png_structp)
{
}

void pngRead(png_structp png, png_bytep data, png_size_t length)
{
    PngBuffer* buffer = static_cast<PngBuffer*>(png_get_io_ptr(png));
    // Asking for more than is left is an error, which jumps out. For example, 100 bytes at offset
    // 96 with 8 asked gives 4 < 8.
    if (png_size_t(buffer->in->size() - buffer->offset) < length)
        png_error(png, "read past the end");
    std::memcpy(data, buffer->in->constData() + buffer->offset, length);
    buffer->offset += int(length);
}

void pngErrorExit(png_structp png, png_const_charp)
{
    // libpng requires the error function not to return. The message is dropped, and control goes
    // back to the caller's setjmp.
    png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp)
{
    // Only decompressPng acts on this count. compressPng counts but ignores it.
    ++static_cast<PngBuffer*>(png_get_error_ptr(png))->warnings;
}

bool compressPng(const cv::Mat& samples, const std::vector<png_color>& palette, const ZVGateSamples::PngOptions& options,
                 QByteArray& out)
{
    PngBuffer buffer;
    buffer.out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &buffer, pngErrorExit, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_infop end = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || !end) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // All three structs exist before this point, so the jump branch can free all of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_info_struct(png, &end);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &buffer, pngWrite, pngFlush);
    int type = PNG_COLOR_TYPE_RGB;
    switch (options.colour) {
    case ZVGateSamples::PngColour::Grey: type = PNG_COLOR_TYPE_GRAY; break;
    case ZVGateSamples::PngColour::Colour: type = PNG_COLOR_TYPE_RGB; break;
    case ZVGateSamples::PngColour::Alpha: type = PNG_COLOR_TYPE_RGB_ALPHA; break;
    case ZVGateSamples::PngColour::Palette: type = PNG_COLOR_TYPE_PALETTE; break;
    }
    // A depth that does not fit the colour type, such as RGB below 8 bits, makes libpng raise an
    // error. That jumps back, and the function returns false.
    png_set_IHDR(png, info, png_uint_32(samples.cols), png_uint_32(samples.rows), options.depth, type,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (options.colour == ZVGateSamples::PngColour::Palette) {
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (options.transparency) {
            std::vector<png_byte> alpha(palette.size());
            for (size_t i = 0; i < alpha.size(); ++i)
                alpha[i] = png_byte(255 - i * 7);
            // One alpha value per palette entry. No colour value is given, since that applies only
            // to non-palette types.
            png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
        }
    }
    // png_text takes non-const char pointers, and statics also outlive a longjmp.
    static char keyTitle[] = "Title", keyComment[] = "Comment", keyDescription[] = "Description", keyNote[] = "Note";
    static char title[] = "a sample written with text chunks";
    static char lang[] = "en", translated[] = "Comment";
    // Text that compresses well, as long texts do; static, as an error jumps past destructors.
    static char longText[6000];
    // The last byte stays zero from static initialisation and ends the string: 5999 letters
    // repeating a to z.
    for (size_t i = 0; i + 1 < sizeof longText; ++i)
        longText[i] = char('a' + i % 26);
    png_text before[3] = {};
    before[0].compression = PNG_TEXT_COMPRESSION_NONE;
    before[0].key = keyTitle;
    before[0].text = title;
    before[1].compression = PNG_TEXT_COMPRESSION_zTXt;
    before[1].key = keyComment;
    before[1].text = longText;
    // iTXt needs a language and a translated key as well.
    before[2].compression = PNG_ITXT_COMPRESSION_zTXt;
    before[2].key = keyDescription;
    before[2].text = longText;
    before[2].lang = lang;
    before[2].lang_key = translated;
    if (options.text)
        png_set_text(png, info, before, 3);
    // Writes the signature, IHDR, PLTE, tRNS and the first text chunks. The transformations below
    // are set after it and apply to the rows.
    png_write_info(png, info);
    // png_set_swap reverses the two bytes of each 16-bit sample. This turns a little-endian host's
    // samples into PNG's big-endian order.
    if (samples.elemSize1() == 2)
        png_set_swap(png);
    // OpenCV keeps colour as BGR or BGRA, and PNG stores RGB or RGBA.
    if (samples.channels() >= 3)
        png_set_bgr(png);
    // Rows hold one sample per byte, already scaled to the depth by libpngFile. libpng packs them
    // into depth bits.
    if (options.depth < 8)
        png_set_packing(png);
    // Adam7 gives 7 passes and no interlace gives 1. Every pass is handed every row, and libpng
    // keeps the pixels of that pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < samples.rows; ++y) {
            png_write_row(png, samples.ptr<png_byte>(y));
            // Flushing ends the current IDAT chunk. With rowsPerIdat 4, a chunk ends after rows 3,
            // 7, 11 and so on, counted anew in each pass.
            if (options.rowsPerIdat > 0 && (y + 1) % options.rowsPerIdat == 0)
                png_write_flush(png);
        }
    }
    png_text after[1] = {};
    after[0].compression = PNG_TEXT_COMPRESSION_NONE;
    after[0].key = keyNote;
    after[0].text = title;
    // These chunks are attached to the end info, so png_write_end writes them after the image data
    // and before IEND.
    if (options.text)
        png_set_text(png, end, after, 1);
    png_write_end(png, end);
    png_destroy_info_struct(png, &end);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The pixel and row vectors belong to the caller, so a longjmp out of this function skips no
// destructor of theirs.
bool decompressPng(const QByteArray& bytes, std::vector<png_byte>& pixels, std::vector<png_bytep>& rows)
{
    PngBuffer buffer;
    buffer.in = &bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &buffer, pngErrorExit, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_infop end = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || !end) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &end);
        return false;
    }
    png_set_read_fn(png, &buffer, pngRead);
    png_read_info(png, info);
    // libpng then assembles interlaced passes itself inside png_read_image.
    png_set_interlace_handling(png);
    // Updating the info makes rowbytes reflect the transformations set above.
    png_read_update_info(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The files compared are small; a mutated header declaring more is not a clean reading.
    if (height == 0 || rowBytes == 0 || uint64_t(rowBytes) * height > (uint64_t(64) << 20)) {
        png_destroy_read_struct(&png, &info, &end);
        return false;
    }
    // rows points into pixels, so pixels must not be resized after this.
    pixels.assign(rowBytes * height, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    // Reads the chunks after the image data up to IEND. A missing end or a read past the bytes
    // jumps to the false branch.
    png_read_end(png, end);
    png_destroy_read_struct(&png, &info, &end);
    return buffer.warnings == 0;
}

// A growing file in memory for libtiff.
struct TiffStream
{
    // The file's bytes. Writes grow them, and reads take from them.
    QByteArray bytes;
    toff_t position = 0;
    // Errors and warnings that libtiff reported for this stream.
    int problems = 0;
};

tmsize_t tiffRead(thandle_t handle, void* data, tmsize_t size)
{
    TiffStream* s = static_cast<TiffStream*>(handle);
    if (s->position >= toff_t(s->bytes.size()))
        return 0;
    // Short reads happen at the end. With 100 bytes, position 90 and 16 asked for, 10 are copied.
    const tmsize_t n = std::min<tmsize_t>(size, tmsize_t(toff_t(s->bytes.size()) - s->position));
    std::memcpy(data, s->bytes.constData() + s->position, size_t(n));
    s->position += toff_t(n);
    return n;
}

tmsize_t tiffWrite(thandle_t handle, void* data, tmsize_t size)
{
    TiffStream* s = static_cast<TiffStream*>(handle);
    // The bytes grow to cover the write, so libtiff can write wherever it has seeked, including at
    // the end.
    if (s->position + toff_t(size) > toff_t(s->bytes.size()))
        s->bytes.resize(int(s->position + toff_t(size)));
    std::memcpy(s->bytes.data() + s->position, data, size_t(size));
    s->position += toff_t(size);
    return size;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffStream* s = static_cast<TiffStream*>(handle);
    // Any whence other than SEEK_CUR and SEEK_END counts from the start. The position is not
    // bounded, and reads past the end return 0.
    const toff_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? toff_t(s->bytes.size()) : 0;
    s->position = base + offset;
    return s->position;
}

int tiffClose(thandle_t)
{
    // The stream belongs to the caller, so closing frees nothing.
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return toff_t(static_cast<TiffStream*>(handle)->bytes.size());
}

int tiffMap(thandle_t, void**, toff_t*)
{
    // Returning 0 refuses mapping, so libtiff reads through tiffRead.
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t)
{
}

int tiffProblem(TIFF*, void* user, const char*, const char*, va_list)
{
    ++static_cast<TiffStream*>(user)->problems;
    // Non-zero tells libtiff the message is handled here.
    return 1;
}

// Whether @p decode (of a strip or tile into the buffer it is given) gives @p expected bytes and
// writes every one of them: it runs twice, into buffers filled differently first. libtiff 4.5
// reports a deflate strip whose data inflate to more than the strip holds as decoded in full
// without writing it.
bool writtenWhole(tmsize_t expected, const std::function<tmsize_t(uchar*)>& decode)
{
    // At least one byte, so data() points to a buffer even when zero is expected.
    std::vector<uchar> zeros(size_t(std::max<tmsize_t>(expected, 1)), 0x00);
    std::vector<uchar> ones(zeros.size(), 0xFF);
    // A byte the decoder never wrote keeps 0x00 in one buffer and 0xFF in the other, so the
    // buffers then differ.
    return decode(zeros.data()) == expected && decode(ones.data()) == expected && zeros == ones;
}

// Opens @p stream with this stream's own handlers, so that nothing reaches the process's ones
// (which the gate and OpenCV set).
TIFF* openTiff(TiffStream& stream, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // The handlers get the stream as user data, so the stream must outlive the TIFF.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffProblem, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffProblem, &stream);
    TIFF* tiff = TIFFClientOpenExt("memory", mode, &stream, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

} // namespace

namespace ZVGateSamples
{

cv::UMatData* FillingAllocator::allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                                         cv::UMatUsageFlags usage) const
{
    // Buffers wrapping outside data, or with no dimensions, are handed out unchanged and
    // unchecked.
    if (data || dims < 1)
        return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    std::vector<int> guarded(sizes, sizes + dims);
    // One extra entry in the first dimension is the guard. For a 480x640 CV_8UC3 picture, 481 rows
    // of 1920 bytes are allocated.
    ++guarded[0];
    cv::UMatData* u = cv::Mat::getStdAllocator()->allocate(dims, guarded.data(), type, data, step, flags, usage);
    if (u) {
        // The guard row is filled as well, so any change to it shows a write past the picture.
        std::memset(u->data, m_fill, u->size);
        // Where the row past the picture starts, checked when the buffer is freed.
        u->userdata = reinterpret_cast<void*>(u->size - step[0]);
        // Freeing then comes back to this allocator's deallocate.
        u->currAllocator = this;
    }
    return u;
}

bool FillingAllocator::allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const
{
    // Delegated unchanged: no filling or guard.
    return cv::Mat::getStdAllocator()->allocate(u, flags, usage);
}

void FillingAllocator::deallocate(cv::UMatData* u) const
{
    if (u && u->userdata) {
        // m_overran is mutable because the overrides are const. Once set, it stays true for this
        // allocator.
        for (size_t i = reinterpret_cast<size_t>(u->userdata); i < u->size; ++i)
            m_overran = m_overran || u->data[i] != m_fill;
        // Clearing the guard offset keeps a second call on the same data from scanning it again.
        u->userdata = nullptr;
    }
    cv::Mat::getStdAllocator()->deallocate(u);
}

namespace
{

// Holds what OpenEXR writes in memory.
class ExrMemoryStream : public Imf::OStream
{
public:
    ExrMemoryStream()
        : Imf::OStream("memory")
    {
    }
    void write(const char c[], int n) override
    {
        // OpenEXR seeks back to rewrite bytes already written, so a write overwrites inside bytes
        // and grows them only past the end.
        if (m_at + uint64_t(n) > uint64_t(bytes.size()))
            bytes.resize(int(m_at) + n);
        std::memcpy(bytes.data() + m_at, c, size_t(n));
        m_at += uint64_t(n);
    }
    uint64_t tellp() override { return m_at; }
    void seekp(uint64_t pos) override { m_at = pos; }

    QByteArray bytes;

private:
    uint64_t m_at = 0;
};

// Points @p frame at the samples of @p image (float, BGR or grey) as the pixels of @p window.
void exrSlices(Imf::FrameBuffer& frame, const cv::Mat& image, const Imath::Box2i& window)
{
    static const char* const kColour[] = {"B", "G", "R"};
    const size_t pixel = image.elemSize();
    // Imf::Slice addresses pixel (x, y) at base + x*pixel + y*step, so base is moved back by the
    // window's origin to map that origin to image.data. With origin (10,5), 12-byte pixels and
    // step 1200, base is data - 120 - 6000.
    char* base = reinterpret_cast<char*>(image.data) - ptrdiff_t(window.min.x) * ptrdiff_t(pixel) - ptrdiff_t(window.min.y) * ptrdiff_t(image.step);
    for (int c = 0; c < image.channels(); ++c)
        frame.insert(image.channels() == 1 ? "Y" : kColour[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), pixel, image.step));
}

} // namespace

QByteArray openExrFile(const cv::Mat& image, const ExrOptions& options)
{
    // Only one- or three-channel float pictures are accepted; anything else gives an empty array.
    if (image.empty() || image.depth() != CV_32F || (image.channels() != 1 && image.channels() != 3))
        return QByteArray();
    try {
        const Imath::Box2i window(Imath::V2i(options.left, options.top),
                                  Imath::V2i(options.left + image.cols - 1, options.top + image.rows - 1));
        // The display window equals the data window.
        Imf::Header header(window, window);
        header.compression() = Imf::Compression(options.compression);
        for (const char* name : image.channels() == 1 ? std::vector<const char*>{"Y"} : std::vector<const char*>{"B", "G", "R"})
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        if (options.previewWidth > 0) {
            Imf::PreviewImage preview(unsigned(options.previewWidth), unsigned(options.previewHeight));
            for (unsigned i = 0; i < preview.width() * preview.height(); ++i)
                preview.pixels()[i] = Imf::PreviewRgba(uchar(i * 7), uchar(i * 13), uchar(i * 29), 255);
            header.setPreviewImage(preview);
        }
        if (options.commentBytes > 0)
            Imf::addComments(header, std::string(size_t(options.commentBytes), 'c'));
        ExrMemoryStream stream;
        if (options.tileWidth <= 0) {
            // A single thread is used. The whole frame buffer is then written in one writePixels
            // call.
            Imf::OutputFile file(stream, header, 1);
            Imf::FrameBuffer frame;
            exrSlices(frame, image, window);
            file.setFrameBuffer(frame);
            file.writePixels(image.rows);
        } else {
            header.setTileDescription(Imf::TileDescription(unsigned(options.tileWidth), unsigned(options.tileHeight),
                                                           Imf::LevelMode(options.levelMode),
                                                           options.roundUp ? Imf::ROUND_UP : Imf::ROUND_DOWN));
            Imf::TiledOutputFile file(stream, header, 1);
            // Mipmaps have only the levels with lx equal to ly, so isValidLevel skips the rest.
            for (int ly = 0; ly < file.numYLevels(); ++ly) {
                for (int lx = 0; lx < file.numXLevels(); ++lx) {
                    if (!file.isValidLevel(lx, ly))
                        continue;
                    const Imath::Box2i level = file.dataWindowForLevel(lx, ly);
                    // The level's size is cut from the top left of the image. For a 100x60 image
                    // with mipmaps rounded down, level 1 is 50x30.
                    const cv::Mat corner = image(cv::Rect(0, 0, level.max.x - level.min.x + 1, level.max.y - level.min.y + 1)).clone();
                    Imf::FrameBuffer frame;
                    // A level's data window shares the header's origin, so exrSlices maps it onto
                    // the corner.
                    exrSlices(frame, corner, level);
                    file.setFrameBuffer(frame);
                    // Every tile of the level is written from the frame buffer in one call.
                    file.writeTiles(0, file.numXTiles(lx) - 1, 0, file.numYTiles(ly) - 1, lx, ly);
                }
            }
        }
        return stream.bytes;
    } catch (const std::exception&) {
        return QByteArray();
    }
}

namespace
{

// Low byte first: 0x01020304 with 4 bytes gives 04 03 02 01.
QByteArray littleEndian(int bytes, quint32 value)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char(value >> (8 * i));
    return b;
}

} // namespace

QByteArray runLengthBmp(qint32 width, qint32 height, const QByteArray& runs)
{
    const auto le = littleEndian;
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i)) + '\0';
    // File header 14 bytes, info header 40 bytes, palette 1024 bytes: the pixels start at 1078.
    const quint32 offset = 14 + 40 + quint32(palette.size());
    // Info header, in order: its size, width, height, one plane, 8 bits, compression 1 (RLE8),
    // data size, two resolutions, 256 colours used, and 0 important.
    const QByteArray info = le(4, 40) + le(4, quint32(width)) + le(4, quint32(height)) + le(2, 1) + le(2, 8) + le(4, 1)
        + le(4, quint32(runs.size())) + le(4, 2835) + le(4, 2835) + le(4, 256) + le(4, 0);
    // The file size is the pixel offset plus the runs, followed by a reserved zero and the pixel
    // offset.
    return "BM" + le(4, offset + quint32(runs.size())) + le(4, 0) + le(4, offset) + info + palette + runs;
}

QByteArray pamFile(const cv::Mat& samples, int maxval, const char* tuple)
{
    QByteArray b = QStringLiteral("P7\nWIDTH %1\nHEIGHT %2\nDEPTH %3\nMAXVAL %4\n")
                       .arg(samples.cols)
                       .arg(samples.rows)
                       .arg(samples.channels())
                       .arg(maxval)
                       .toLatin1();
    if (tuple)
        b += QByteArray("TUPLTYPE ") + tuple + '\n';
    b += "ENDHDR\n";
    for (int y = 0; y < samples.rows; ++y) {
        for (int x = 0; x < samples.cols * samples.channels(); ++x) {
            // PAM stores 16-bit samples high byte first. Any other depth is read as 8-bit.
            if (samples.depth() == CV_16U)
                b += char(samples.ptr<quint16>(y)[x] >> 8);
            b += char(samples.depth() == CV_16U ? samples.ptr<quint16>(y)[x] & 0xFF : samples.ptr<uchar>(y)[x]);
        }
    }
    return b;
}

cv::Mat decoded(const QByteArray& bytes, int flags, bool* whole)
{
    // Wraps the bytes without copying them. The const_cast only satisfies the Mat constructor, and
    // imdecode only reads them.
    const cv::Mat encoded(1, bytes.size(), CV_8UC1, const_cast<char*>(bytes.constData()));
    const auto decode = [&](const cv::MatAllocator* allocator) {
        cv::Mat image;
        // The output picture is created through this allocator; nullptr means OpenCV's default.
        image.allocator = const_cast<cv::MatAllocator*>(allocator);
        try {
            return cv::imdecode(encoded, flags, &image);
        } catch (const cv::Exception&) {
            return cv::Mat();
        }
    };
    if (!whole)
        return decode(nullptr);
    const FillingAllocator zeros(0x00);
    const FillingAllocator ones(0xFF);
    // glibc fills each block it hands out with the complement of the value set.
    mallopt(M_PERTURB, 0x5A);
    cv::Mat first = decode(&zeros);
    mallopt(M_PERTURB, 0xC3);
    cv::Mat second = decode(&ones);
    // 0 turns the filling off again for the rest of the process.
    mallopt(M_PERTURB, 0);
    // Both decodes must agree in type, size and every sample; two empty results count as the same.
    const bool same = first.type() == second.type() && first.size() == second.size()
                      && (first.empty() || cv::norm(first, second, cv::NORM_INF) == 0);
    // The picture given keeps no tie to the allocators, whose buffers are checked as they are freed.
    const cv::Mat picture = first.clone();
    // Dropping both references frees the buffers, and deallocate then sets overran before it is
    // read.
    first.release();
    second.release();
    *whole = same && !zeros.overran() && !ones.overran();
    return picture;
}

bool samePixels(const cv::Mat& actual, const cv::Mat& expected, QString* why)
{
    // The cheap exact check comes first. compareMats runs only to explain a difference in why.
    if (actual.type() == expected.type() && actual.size() == expected.size() && (actual.empty() || cv::norm(actual, expected, cv::NORM_INF) == 0))
        return true;
    return ZVTest::compareMats(actual, expected, 0, why);
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray b(4, '\0');
    // Most significant first: 0x01020304 gives 01 02 03 04.
    for (int i = 0; i < 4; ++i)
        b[i] = char(value >> (24 - 8 * i));
    return b;
}

QByteArray libjpegFile(const cv::Mat& image, const JpegOptions& options)
{
    cv::Mat samples;
    // compressJpeg declares three channels as RGB. One and four channels pass through as they are.
    if (image.channels() == 3)
        cv::cvtColor(image, samples, cv::COLOR_BGR2RGB);
    else
        samples = image;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool written = compressJpeg(samples, options, &out, &size);
    const QByteArray bytes = written ? QByteArray(reinterpret_cast<const char*>(out), int(size)) : QByteArray();
    // The buffer is freed on failure too, since libjpeg may have allocated it before the error.
    std::free(out);
    return bytes;
}

QByteArray libpngFile(const cv::Mat& image, const PngOptions& options)
{
    // The samples libpng takes for each row are those of the colour type.
    const int channels = options.colour == PngColour::Colour ? 3 : options.colour == PngColour::Alpha ? 4 : 1;
    if (options.colour != PngColour::Palette && image.channels() != channels)
        return QByteArray();
    cv::Mat samples = image;
    std::vector<png_color> palette;
    if (options.colour == PngColour::Palette) {
        // A palette of as many entries as the depth allows, the pixels' grey values mapped onto it.
        const int entries = 1 << std::min(options.depth, 8);
        for (int i = 0; i < entries; ++i)
            palette.push_back(png_color{png_byte(i * 255 / std::max(1, entries - 1)), png_byte(255 - i * 255 / std::max(1, entries - 1)),
                                        png_byte((i * 37) & 255)});
        cv::Mat grey = image.channels() == 1 ? image : cv::Mat();
        if (grey.empty())
            cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        // Each grey value becomes a palette index. At depth 2 the divisor is 64, so grey 128
        // becomes index 2.
        samples = grey / (256 / entries);
    } else if (options.depth < 8) {
        // Samples are scaled into the depth's range: at depth 4, 128 becomes 8. Only grey takes
        // depths below 8, since libpng rejects the other types there.
        samples = image / (1 << (8 - options.depth));
    }
    QByteArray out;
    return compressPng(samples, palette, options, out) ? out : QByteArray();
}

QByteArray libtiffFile(const cv::Mat& image, const TiffOptions& options)
{
    TiffStream stream;
    // 'b' asks for big-endian and '8' for BigTIFF. Four chars leave room for the terminator.
    char mode[4] = {'w', 0, 0, 0};
    int m = 1;
    if (options.bigEndian)
        mode[m++] = 'b';
    if (options.bigTiff)
        mode[m++] = '8';
    TIFF* tiff = openTiff(stream, mode);
    if (!tiff)
        return QByteArray();
    cv::Mat samples;
    // libtiff's RGB photometric expects red first, while OpenCV keeps BGR.
    if (image.channels() == 3)
        cv::cvtColor(image, samples, cv::COLOR_BGR2RGB);
    else
        samples = image;
    const int channels = samples.channels();
    // 8 or 16 bits, taken from the element size of one sample.
    const int bits = int(samples.elemSize1()) * 8;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(samples.cols));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(samples.rows));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, options.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(options.compression));
    // 1 is no prediction, the TIFF default, so the tag is set only otherwise.
    if (options.predictor != 1)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, uint16_t(options.predictor));
    TIFFSetField(tiff, TIFFTAG_SOFTWARE, "a sample writer");
    std::vector<cv::Mat> planes;
    if (options.separatePlanes)
        cv::split(samples, planes);
    else
        planes.push_back(samples);
    bool ok = true;
    if (options.tileWidth > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(options.tileWidth));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(options.tileLength));
        // With separate planes, this is the size of one plane's tile.
        const tmsize_t tileBytes = TIFFTileSize(tiff);
        std::vector<uchar> tile(size_t(std::max<tmsize_t>(tileBytes, 1)));
        const size_t pixelBytes = planes[0].elemSize();
        for (size_t p = 0; p < planes.size() && ok; ++p) {
            for (int y = 0; y < samples.rows && ok; y += options.tileLength) {
                for (int x = 0; x < samples.cols && ok; x += options.tileWidth) {
                    // Parts of edge tiles beyond the picture are left zero.
                    std::fill(tile.begin(), tile.end(), uchar(0));
                    // Right edge tiles are clipped: with width 100 and tile width 64, the tile at
                    // x 64 copies 36 pixels.
                    const int w = std::min(options.tileWidth, samples.cols - x);
                    for (int r = 0; r < options.tileLength && y + r < samples.rows; ++r)
                        std::memcpy(tile.data() + size_t(r) * size_t(options.tileWidth) * pixelBytes, planes[p].ptr<uchar>(y + r) + size_t(x) * pixelBytes,
                                    size_t(w) * pixelBytes);
                    ok = TIFFWriteTile(tiff, tile.data(), uint32_t(x), uint32_t(y), 0, uint16_t(p)) >= 0;
                }
            }
        }
    } else {
        // 0 puts all rows in one strip.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, options.rowsPerStrip ? options.rowsPerStrip : uint32_t(samples.rows));
        for (size_t p = 0; p < planes.size() && ok; ++p)
            for (int y = 0; y < samples.rows && ok; ++y)
                ok = TIFFWriteScanline(tiff, planes[p].ptr<uchar>(y), uint32_t(y), uint16_t(p)) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    // A warning also empties the result, not only a failed write.
    return ok && stream.problems == 0 ? stream.bytes : QByteArray();
}

bool jpegClean(const QByteArray& bytes)
{
    // The row buffer lives outside the function that may longjmp.
    std::vector<unsigned char> row;
    return decompressJpeg(bytes, row);
}

bool pngClean(const QByteArray& bytes)
{
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    return decompressPng(bytes, pixels, rows);
}

bool tiffClean(const QByteArray& bytes)
{
    TiffStream stream;
    stream.bytes = bytes;
    // 'm' turns off memory mapping, so reading goes through tiffRead.
    TIFF* tiff = openTiff(stream, "rm");
    if (!tiff)
        return false;
    // A colour interpretation with fewer than three samples a pixel, which TIFF does not allow,
    // libtiff reads without a word (and OpenCV makes a colour picture of memory it never wrote).
    uint16_t photometric = 0;
    uint16_t samples = 1;
    // With no photometric tag, the value stays 0, which is not a colour interpretation.
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool colour = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR || photometric == PHOTOMETRIC_CIELAB
        || photometric == PHOTOMETRIC_ICCLAB || photometric == PHOTOMETRIC_ITULAB;
    bool whole = stream.problems == 0 && !(colour && samples < 3);
    if (TIFFIsTiled(tiff)) {
        const tmsize_t size = TIFFTileSize(tiff);
        const uint32_t tiles = TIFFNumberOfTiles(tiff);
        // Tiles of no size, or above 64 MiB, are not a whole reading.
        whole = whole && size > 0 && size <= (tmsize_t(64) << 20);
        for (uint32_t t = 0; whole && t < tiles; ++t)
            whole = writtenWhole(size, [&](uchar* buffer) { return TIFFReadEncodedTile(tiff, t, buffer, tmsize_t(-1)); });
    } else {
        uint32_t height = 0;
        uint32_t rowsPerStrip = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        const uint32_t strips = TIFFNumberOfStrips(tiff);
        // Strips in one plane: height 100 with 30 rows per strip gives 4. With separate planes,
        // strips counts 4 per plane, and s % perPlane gives the position within a plane.
        const uint32_t perPlane = rowsPerStrip == 0 ? 1 : uint32_t((uint64_t(height) + rowsPerStrip - 1) / rowsPerStrip);
        const tmsize_t size = TIFFStripSize(tiff);
        whole = whole && size > 0 && size <= (tmsize_t(64) << 20) && perPlane > 0;
        for (uint32_t s = 0; whole && s < strips; ++s) {
            // The last strip of each plane holds the rows that are left.
            const uint32_t first = (s % perPlane) * rowsPerStrip;
            // In that example, strip 3 starts at row 90 and holds min(30, 10) = 10 rows.
            const uint32_t rows = std::min<uint64_t>(rowsPerStrip, uint64_t(height) - first);
            // Read as the strip's own byte count gives it (an explicit size would read an
            // uncompressed strip past its count, from whatever bytes follow).
            whole = writtenWhole(TIFFVStripSize(tiff, rows), [&](uchar* buffer) { return TIFFReadEncodedStrip(tiff, s, buffer, tmsize_t(-1)); });
        }
    }
    // Decoding may report more problems after the directory was read.
    whole = whole && stream.problems == 0;
    TIFFClose(tiff);
    return whole;
}

} // namespace ZVGateSamples
