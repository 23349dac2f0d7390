#ifndef GATESAMPLES_H
#define GATESAMPLES_H

#include <QByteArray>
#include <QString>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <utility>
#include <vector>

// Image files written in memory by the libraries themselves (libjpeg, libpng, libtiff), in the
// layouts other programs write, and the reference readings the reading gate is held to: whether
// the library decodes a file without any warning and with every pixel present.
namespace ZVGateSamples
{
// The flags the gate is compared with the reference for: as stored, colour, grey, any depth and
// colour, halved (decoded whole first by every decoder but JPEG's), colour without the EXIF turn.
inline constexpr int kReadFlags[] = {
    cv::IMREAD_UNCHANGED,
    cv::IMREAD_COLOR,
    cv::IMREAD_GRAYSCALE,
    cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR,
    cv::IMREAD_REDUCED_COLOR_2 | cv::IMREAD_IGNORE_ORIENTATION,
    cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION,
};

// Hands out OpenCV's own buffers with every byte set to one value, so that two decodes into
// buffers of different fillings show any sample the decoder did not write; each buffer holds one
// row more, also filled, that shows any sample written past the picture's end.
class FillingAllocator : public cv::MatAllocator
{
public:
    explicit FillingAllocator(uchar fill)
        : m_fill(fill)
    {
    }
    // Whether a buffer handed out here and freed since had a sample written past its picture.
    bool overran() const { return m_overran; }
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override;
    bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    void deallocate(cv::UMatData* u) const override;

private:
    uchar m_fill;
    mutable bool m_overran = false;
};

// The reference decoder's picture of @p bytes for @p flags: cv::imdecode's, empty where it gives
// none or throws. With @p whole given, it decodes twice, into buffers filled with zeros and with
// 0xFF (and, where glibc's malloc serves the decoder, its own buffers filled with two other
// values), and tells whether both gave the same picture and wrote nothing past its end: false
// where the decoder left samples unwritten or wrote past them, which are then no picture at all.
cv::Mat decoded(const QByteArray& bytes, int flags, bool* whole = nullptr);

struct JpegOptions
{
    int quality = 90;
    bool progressive = false;
    bool arithmetic = false;
    bool optimize = false;
    // Restart markers every this many MCU rows (0: none).
    int restartRows = 0;
    // Sampling of the first component; the others are 1 x 1.
    int hSampling = 2;
    int vSampling = 2;
    // Four-channel pictures: stored as YCCK instead of CMYK.
    bool ycck = false;
    // Segments written after the writer's own header segments: marker (0xE0 to 0xEF, 0xFE) and
    // payload.
    std::vector<std::pair<int, QByteArray>> markers;
};

// Returns @p image (8-bit grey, BGR or CMYK samples) written by libjpeg, or an empty array.
QByteArray libjpegFile(const cv::Mat& image, const JpegOptions& options = JpegOptions());

enum class PngColour { Grey, Colour, Alpha, Palette };

struct PngOptions
{
    PngColour colour = PngColour::Colour;
    // 1, 2, 4, 8 or 16 (palette and grey below 8 take the high bits of 8-bit samples).
    int depth = 8;
    bool interlaced = false;
    // A tRNS chunk for a palette.
    bool transparency = false;
    // Text chunks: tEXt, zTXt and iTXt before the pixels, and again after them.
    bool text = false;
    // Rows per IDAT chunk (0: the writer's default).
    int rowsPerIdat = 0;
};

// Returns @p image written by libpng as @p options say, or an empty array.
QByteArray libpngFile(const cv::Mat& image, const PngOptions& options = PngOptions());

struct TiffOptions
{
    // COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS ...
    int compression = 1;
    int predictor = 1;
    // 0: one strip for all rows as libtiff chooses; above the height as some writers store it.
    quint32 rowsPerStrip = 0;
    // Tiles of this size instead of strips (0: strips).
    int tileWidth = 0;
    int tileLength = 0;
    bool separatePlanes = false;
    bool bigEndian = false;
    bool bigTiff = false;
};

// Returns @p image (8 or 16 bits, grey or BGR) written by libtiff as @p options say, or an empty
// array.
QByteArray libtiffFile(const cv::Mat& image, const TiffOptions& options = TiffOptions());

struct ExrOptions
{
    // Imf::Compression: 0 none, 1 RLE, 2 ZIPS, 3 ZIP, 4 PIZ ...
    int compression = 3;
    // Tiles of this size instead of scan lines (0: scan lines).
    int tileWidth = 0;
    int tileHeight = 0;
    // Levels of a tiled file: 0 one, 1 mipmaps, 2 ripmaps; their sizes rounded down or up.
    int levelMode = 0;
    bool roundUp = false;
    // Where the data window starts.
    int left = 0;
    int top = 0;
    // A preview image of this size in the header (0: none), and a comment of this many bytes.
    int previewWidth = 0;
    int previewHeight = 0;
    int commentBytes = 0;
};

// Returns @p image (32-bit float, one or three channels in BGR order) written by OpenEXR as
// @p options say, or an empty array. Levels below the first hold the picture's top left corner.
QByteArray openExrFile(const cv::Mat& image, const ExrOptions& options = ExrOptions());

// Returns a PAM file of @p samples (8 or 16 bits, its channels the file's depth) with @p maxval,
// and a TUPLTYPE line where @p tuple is given.
QByteArray pamFile(const cv::Mat& samples, int maxval, const char* tuple);

// Returns an 8-bit BMP of @p width x @p height with a grey palette whose pixels are @p runs,
// run-length coded (RLE8).
QByteArray runLengthBmp(qint32 width, qint32 height, const QByteArray& runs);

// Whether libjpeg decodes @p bytes to the end of the picture without any warning or error.
bool jpegClean(const QByteArray& bytes);
// Whether libpng decodes @p bytes, its every row and the chunks up to IEND, without any warning
// or error.
bool pngClean(const QByteArray& bytes);
// Whether libtiff reads the first directory of @p bytes and decodes its every strip or tile to
// its full size, every byte written, without any warning or error, and the directory gives a
// colour interpretation at least three samples a pixel.
bool tiffClean(const QByteArray& bytes);

// Returns true when @p actual equals @p expected in type, size and every sample; otherwise sets
// @p why as ZVTest::compareMats does (which is slow on large pictures, so it only explains).
bool samePixels(const cv::Mat& actual, const cv::Mat& expected, QString* why);

// Returns the four bytes of @p value, most significant first.
QByteArray bigEndian32(quint32 value);
}

#endif // GATESAMPLES_H
