#ifndef IMAGEFILE_P_H
#define IMAGEFILE_P_H

#include "ZVImageConvert.h"

#include <QByteArray>
#include <QString>
#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZVImageFile
{
using Failure = ZVImageConvert::ReadFailure;

// Sequences of a DICOM data set may nest this deep; deeper ones are refused before DCMTK parses.
constexpr int kDicomMaxDepth = 16;

// No image of more pixels than this is decoded, whatever its format.
constexpr uint64_t kMaxPixels = uint64_t(ZVImageConvert::MaxImagePixels);

// The most memory one decode may hold besides the bytes read: the decoded picture and the
// decoder's own buffers (coefficients, a strip or tile, every frame, a float picture). It is
// the largest picture the pixel cap admits, 16-bit samples in four channels.
constexpr uint64_t kMaxDecodeBytes = kMaxPixels * 8;

// One regular file (after links), opened without blocking. A FIFO, socket, device, folder,
// missing or empty file is refused at once, without waiting on it and without reading it.
class File
{
public:
    explicit File(const QString& path);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the file was refused (ReadSucceeded while it is open).
    Failure failure() const { return m_failure; }
    size_t size() const { return m_size; }
    // Reads up to @p size leading bytes into @p out; returns how many were read.
    size_t readHead(uint8_t* out, size_t size) const;
    // A name that opens this very file even when its path was replaced since (the descriptor's
    // entry below /proc), or the path itself where there is no such entry.
    QByteArray openedName() const;

private:
    friend class Source;
    friend class Bytes;
    int m_fd = -1;
    size_t m_size = 0;
    long long m_mtime = 0;
    QByteArray m_name;
    Failure m_failure = Failure::ReadNotFound;
};

// Bytes of a file read where they are needed, so that a look at a header costs memory for the
// parts looked at only: from memory, or from an open file by pread into a small window.
class Source
{
public:
    Source(const uint8_t* data, size_t size);
    explicit Source(const File& file);
    // The bytes read from a file, whose holes the walk skips as it skips the file's.
    explicit Source(const class Bytes& bytes);
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    uint64_t size() const { return m_size; }
    // Returns the @p length bytes at @p offset, valid until the next call, or null when they do
    // not all lie inside the file, cannot be read, or are more than kMaxRead from a file.
    const uint8_t* at(uint64_t offset, size_t length);
    // Returns the bytes from @p offset on, at least one and at most @p maxLength, setting @p got
    // to their number (fewer where the window read last ends earlier); null past the end.
    const uint8_t* some(uint64_t offset, size_t maxLength, size_t& got);
    // Returns the first offset from @p offset on that may hold other bytes than zeros (past the
    // holes of a sparse file), or the size.
    uint64_t skipHoles(uint64_t offset);

    // The most bytes at() reads from a file in one call.
    static constexpr size_t kMaxRead = size_t(256) << 10;

private:
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    // The extents of data of bytes in memory read from a sparse file (none: all data).
    const std::vector<std::pair<uint64_t, uint64_t>>* m_extents = nullptr;
    int m_fd = -1;
    std::unique_ptr<uint8_t[]> m_window;
    uint64_t m_windowStart = 0;
    size_t m_windowLength = 0;
    // The extent of data (no hole) that skipHoles found last.
    uint64_t m_dataStart = 0;
    uint64_t m_dataEnd = 0;
};

// The leading bytes of a file, read into memory in one pass, so that a file shortened by another
// program while it is decoded cannot end the process. The read fails when the file changed its
// size or modification time meanwhile. A sealed copy is an anonymous memory file that cannot be
// changed or shortened, for decoders that read only by name; its bytes are held once.
class Bytes
{
public:
    Bytes(const File& file, size_t length, bool sealed = false);
    ~Bytes();
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;

    bool isValid() const { return m_size > 0; }
    Failure failure() const { return m_failure; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    // A name that opens the sealed copy, or an empty one for bytes in memory.
    QByteArray sealedName() const;
    // The sealed copy's descriptor, or -1 for bytes in memory.
    int sealedFd() const { return m_sealedFd; }
    // Where the bytes hold data, in ascending order: the holes of the file read stay holes (of
    // the sealed copy, or untouched zero pages in memory), skipped by a walk of the copy.
    const std::vector<std::pair<uint64_t, uint64_t>>& extents() const { return m_extents; }

private:
    bool allocate(size_t size);
    bool copySealed(const File& file, size_t length);
    bool readExtents(const File& file, uint8_t* out, size_t length, bool zeroHoles);
    void release();

    std::vector<std::pair<uint64_t, uint64_t>> m_extents;

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    std::unique_ptr<uint8_t[]> m_heap;
    void* m_mapping = nullptr;
    size_t m_mappingLength = 0;
    int m_sealedFd = -1;
    Failure m_failure = Failure::ReadSucceeded;
};

enum class Kind { Other, Jpeg, Png, Tiff, Bmp, WebP, Dicom, Pnm, Pam, Pfm, SunRaster, Jpeg2000, Exr, Radiance };

// Leading bytes enough for kindOf.
constexpr size_t kKindBytes = 132;

// Returns the kind of image file the leading bytes show, by the signatures OpenCV's decoders
// take, so that the decoder OpenCV chooses for the bytes is the one for the kind checked.
Kind kindOf(const uint8_t* data, size_t size);

// Returns true when OpenCV decodes this kind from memory; the others are read by the name of a
// sealed copy of the bytes checked (cv::imdecode would write them to a temporary file).
bool decodedFromMemory(Kind kind);

// What a DICOM data set states of its pixels at its top level.
struct DicomPixels
{
    uint64_t rows = 0;
    uint64_t columns = 0;
    uint64_t samples = 1;
    uint64_t bitsAllocated = 0;
    uint64_t frames = 1;
    // Native YBR_FULL_422 and YBR_PARTIAL_422 store two samples a pixel: each chroma pair serves
    // two pixels.
    bool ybr422 = false;
    // The samples a pixel its photometric interpretation has (0 for one the gate does not know).
    uint64_t photometricSamples = 0;
    bool havePixelData = false;
    bool encapsulated = false;
    uint64_t pixelLength = 0;
    // Where the pixel data's length field (2 or 4 bytes, big-endian or not) and value lie.
    uint64_t pixelLengthAt = 0;
    int pixelLengthBytes = 0;
    bool pixelBigEndian = false;
    uint64_t pixelValueAt = 0;
    // Where the value of the number of frames lies (0: the element is missing).
    uint64_t framesAt = 0;
    uint64_t framesLength = 0;
};

// What a PAM header states of its samples: their number a pixel, their largest value, and the
// tuple type as OpenCV's reader takes it (after its defaults for a file without one).
struct PamSamples
{
    enum Tuple { None, BlackAndWhite, Grey, GreyAlpha, Rgb, RgbAlpha };
    uint64_t channels = 0;
    uint64_t maxval = 0;
    Tuple tuple = None;
};

// What the gate's look at a file's content found: the failure it refuses the file for
// (ReadSucceeded when none), the size its header declares (0 x 0 when unknown) and whether it
// may hold an alpha channel.
struct Header
{
    Kind kind = Kind::Other;
    Failure failure = Failure::ReadSucceeded;
    uint64_t width = 0;
    uint64_t height = 0;
    bool alpha = false;
    // The leading bytes the decoder needs (where the format says where the image ends), or the
    // whole file.
    uint64_t needed = 0;
    // What the decoder holds besides the bytes read: the decoded picture and its own working
    // buffers (0 where the walk does not know it).
    uint64_t working = 0;
    // What a DICOM data set states of its pixels, for cutting it after its first frame.
    DicomPixels dicom;
    PamSamples pam;
};

// Checks the content of a file of the kind the leading bytes show: its structure (a JPEG or PNG
// reaching its end marker, a well-formed DICOM data set), the declared size against the pixel
// cap, and the declared size against what the data can hold where the format gives a bound.
Header inspect(Source& source);

// Header checks of the formats OpenCV decodes whose structure the gate does not walk
// (otherformats.cpp). Each gives the declared size and what the decoder holds, refuses more than
// the pixel cap, and refuses data shorter than the pixels need: stored rows whole, text one byte
// a sample, runs at their densest; JPEG 2000 at least 14 bytes a tile; compressed OpenEXR above
// 2^26 pixels.
Header inspectPnm(Source& src);
Header inspectPam(Source& src);
Header inspectPfm(Source& src);
Header inspectSunRaster(Source& src);
Header inspectJpeg2000(Source& src);
Header inspectExr(Source& src);
// Whether the zlib-coded chunks of a whole OpenEXR file (whose header passed inspectExr) each
// give exactly the lines of the data window they stand for.
Failure exrChunksFailure(const uint8_t* data, size_t size);
Header inspectRadiance(Source& src);
// Whether OpenCV's PAM reader writes every sample of the picture @p flags ask for of a file with
// @p pam samples and @p width pixels a row. It converts some channel counts into rows it fills
// only in part (or past their end): a 4-channel file read in colour, say.
bool pamDecodesWhole(const PamSamples& pam, uint64_t width, int flags);
// Returns @p own, a PAM picture decoded with the file's own channels and depth, as the picture
// @p flags ask for: colour tuples (three or four channels, not of a grey tuple type) in BGR order
// or weighed into grey, grey tuples their first channel, alpha dropped, 16-bit samples brought to
// 8 bits by their high byte as the reader does, reduced as cv::imdecode reduces.
cv::Mat pamWithReadFlags(const cv::Mat& own, const PamSamples& pam, int flags, cv::MatAllocator* allocator);
// Whether the zlib stream of @p size bytes gives at least @p expected bytes and ends a literal, a
// match or a stored block right at the last of them: what a decoder that writes only whole ones
// into a buffer of that size writes whole. They are counted through @p window, so that no buffer
// of the whole is held.
bool inflatesWhole(const uint8_t* in, uint64_t size, uint64_t expected, std::vector<uint8_t>& window);
// Whether every deflate-coded strip or tile of a TIFF held in @p bytes (which passed inspect())
// gives its rows whole as libtiff asks for them: damaged otherwise.
Failure tiffDeflateFailure(const Bytes& bytes);

// Checks the file's content by bounded reads into @p header, reading no more of it than the walk
// needs; returns the failure the file is refused for, or ReadSucceeded.
Failure checkHeader(const File& file, Header& header);

// Reads the bytes the decoder of a file whose @p header passed checkHeader needs into @p bytes (a
// sealed copy above 2^31-1 bytes, which OpenCV then reads by name) and checks them again, so
// that the bytes decoded are the bytes checked whatever happened to the file meanwhile.
Failure readChecked(const File& file, Header& header, std::unique_ptr<Bytes>& bytes);

// Leaves out of the bytes of a JPEG or PNG that inspect() accepted, held in memory (their holes
// skipped as the walk skips them), what its decoder does not need to give the pixels as
// cv::imread does, in place and in one pass over its segments or chunks, each keeping its place
// and length so that the decoder reads the structure the walk checked: JPEG application
// segments other than JFIF (APP0), Adobe (APP14) and the first APP1 (EXIF), and comments, become
// comments of zeros; PNG text and the other ancillary chunks that change no pixel become a
// private chunk that the decoder skips unread. Other kinds are left as they are.
void leaveOutUnneeded(Kind kind, Bytes& bytes);

// Returns the samples a pixel of @p photometric has: 1 for MONOCHROME1, MONOCHROME2 and PALETTE
// COLOR, 3 for RGB and the YBR interpretations, 4 for ARGB and CMYK, 0 for others.
uint64_t dicomPhotometricSamples(const std::string& photometric);

// Returns the bytes of the first frame of native pixel data as @p pixels states it, padded to
// an even length.
uint64_t dicomFrameBytes(const DicomPixels& pixels);

// Elements (items and delimiters included) a DICOM file may hold; more are refused as damaged
// before DCMTK builds an object for each.
constexpr uint64_t kDicomMaxElements = uint64_t(1) << 17;

// Returns the failure a DICOM image with @p pixels is refused for: no pixel description or data
// (damaged), samples a pixel other than its photometric interpretation has (damaged),
// encapsulated pixel data (unsupported), more than the pixel cap in a frame (too large), 4:2:2
// YBR of an odd number of columns (damaged), or native pixel data shorter than rows x columns x
// samples x bits allocated x frames, with two samples a pixel in 4:2:2 YBR (truncated).
Failure dicomPixelFailure(const DicomPixels& pixels);

// Walks the DICOM file (preamble, "DICM", meta header, data set) and returns ReadSucceeded when
// it is well formed: every length stays inside its file, item or sequence, delimiters close what
// they should, the transfer syntax is known and not deflated, no sequence nests deeper than
// @p maxDepth, the tags of each data set or item ascend and there are at most kDicomMaxElements; @p pixels, when given, receives what the top level states of its pixels. The walk
// keeps its own stack, so no file can make it recurse.
Failure dicomWalk(Source& source, DicomPixels* pixels = nullptr, int maxDepth = kDicomMaxDepth);

// Decodes the first frame of the DICOM file held in @p data, which inspect() accepted, with DCMTK
// (parsed from memory: the bytes checked are the bytes decoded; DCMTK is given the data set up to
// the end of the first frame only) into @p out: 8 or 16 bits, 1 or 3 channels, grey stretched
// from its minimum to its maximum.
Failure decodeDicom(const uint8_t* data, size_t size, cv::Mat& out);

// Decodes the JPEG held in @p data, which inspect() accepted, into @p out as cv::imdecode does
// for @p flags, its picture allocated by @p allocator (jpegdecode.cpp), four components (CMYK,
// YCCK) converted by OpenCV's formula and the EXIF orientation applied as OpenCV reads it.
// Returns truncated when libjpeg reports that the data ended or a marker came before the blocks
// of a scan were all coded, damaged when it reports corrupt scan data (a bad code, a restart
// marker out of place, an inconsistent progression, bytes after a scan that its blocks did not
// take other than zeros before the end marker); those pictures are not given. An error libjpeg
// raises after every row was decoded leaves the picture given. A sealed copy is read through
// @p sealedFd, its descriptor, so that its holes take no memory.
Failure decodeJpeg(const uint8_t* data, size_t size, int flags, cv::MatAllocator* allocator, cv::Mat& out, int sealedFd = -1);
}

#endif // IMAGEFILE_P_H
