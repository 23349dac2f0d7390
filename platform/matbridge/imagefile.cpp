#include "imagefile_p.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <utility>
#include <vector>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZVImageFile
{
namespace
{

// Files of this size and above are read into huge pages.
constexpr size_t kLargeBuffer = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
// What a read from a file for a walk takes at least.
constexpr size_t kReadAhead = size_t(4) << 10;
// Run-length coded BMP pictures above this many pixels (4096 x 4096) are refused.
constexpr uint64_t kMaxRunLengthBmpPixels = uint64_t(1) << 24;

// Deflate gives at most 258 bytes for two bits (the longest match at the shortest codes).
constexpr uint64_t kDeflateRatio = 1032;
// PackBits repeats one byte at most 128 times for two bytes.
constexpr uint64_t kPackBitsRatio = 64;
// An LZW code of TIFF (9 to 12 bits) stands for at most 3839 bytes, so fewer than 2560 bytes
// come from a byte of codes; the bound is taken generously.
constexpr uint64_t kLzwRatio = 4096;

uint16_t be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[1] << 8 | p[0]);
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool startsWith(const uint8_t* data, size_t size, const char* magic, size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

long long modificationTime(const struct stat& info)
{
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

bool overCap(uint64_t width, uint64_t height)
{
    // Both sides are below 2^32 wherever this is called, so the product cannot overflow.
    return width * height > kMaxPixels;
}

uint64_t ceilDiv(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

// Returns the position of the next marker code at or after @p from, skipping fill bytes and, in
// entropy-coded data, stuffed zeros and restart markers; the file's size when there is none.
uint64_t nextJpegMarker(Source& src, uint64_t from, bool entropyCoded)
{
    const uint64_t size = src.size();
    // A marker starts with 0xFF, which no hole of a sparse file holds.
    uint64_t p = src.skipHoles(from);
    while (p < size) {
        size_t n = 0;
        const uint8_t* chunk = src.some(p, Source::kMaxRead, n);
        if (!chunk)
            return size;
        const void* ff = std::memchr(chunk, 0xFF, n);
        if (!ff) {
            p = src.skipHoles(p + n);
            continue;
        }
        uint64_t q = p + uint64_t(static_cast<const uint8_t*>(ff) - chunk) + 1;
        const uint8_t* b = nullptr;
        while ((b = src.at(q, 1)) && *b == 0xFF)
            ++q;
        if (!b)
            return size;
        const uint8_t code = *b;
        if (code == 0x00 || (entropyCoded && code >= 0xD0 && code <= 0xD7)) {
            p = q + 1;
            continue;
        }
        return q;
    }
    return size;
}

bool isFrameMarker(uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Marker segments a JPEG may hold before its end marker (a real file has a few dozen; a long
// profile or metadata block split into 64 KB pieces a few thousand).
constexpr uint64_t kMaxJpegSegments = uint64_t(1) << 16;
// Segments the decoder need not see that a copy too large to be compacted may hold (the decoder
// keeps a list of some of them, which it walks to its end for each one added).
constexpr uint64_t kMaxUncompactedSegments = 64;
// Scans a JPEG may hold: libjpeg-turbo's own tools and fuzzers stop at 500, as each scan of
// progressive coding walks every coefficient of its components (a real file has at most a few
// dozen), so that a scan repeated thousands of times costs minutes.
constexpr uint64_t kMaxJpegScans = 500;
// The most entropy-coded bytes a scan takes for each 8 x 8 block of its frame: Huffman coding
// spends at most 27 bits on a DC and 26 on each AC coefficient (about 210 bytes, twice that with
// every 0xFF byte stuffed, and a restart marker each block; lossless coding at most 8 bytes a
// sample), arithmetic coding about 15 bits on each of its decisions at the least likely state.
constexpr uint64_t kMaxHuffmanBytesPerBlock = 1024;
constexpr uint64_t kMaxArithmeticBytesPerBlock = 4096;
// What a scan may hold beyond its blocks' most (fill and padding bytes).
constexpr uint64_t kScanSlack = uint64_t(64) << 10;

// Returns true when the decoder needs the segment of @p code to give the pixels as cv::imread
// does: every segment but the application segments and comments, of which it needs JFIF (APP0)
// and Adobe (APP14), which choose the colour transform, and the first APP1, where OpenCV reads
// the EXIF orientation.
bool jpegSegmentNeeded(uint8_t code, bool firstApp1)
{
    if (code == 0xFE)
        return false;
    if (code < 0xE0 || code > 0xEF)
        return true;
    return code == 0xE0 || code == 0xEE || (code == 0xE1 && firstApp1);
}

// What the walk of a JPEG's markers found.
struct JpegLayout
{
    bool complete = false;
    bool frameSeen = false;
    bool frameValid = false;
    bool tooManySegments = false;
    // Bytes between segments (libjpeg skips them with a warning, and they may hold what looks
    // like a marker to one reader and not to the other), too many scans, or a scan holding more
    // bytes than its blocks can take.
    bool damaged = false;
    uint8_t frameCode = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t h1 = 1, v1 = 1, hMax = 1, vMax = 1;
    uint32_t components = 0;
    // The frame's component identifiers, in its order.
    std::vector<uint8_t> componentIds;
    // For each component of a progressive frame, the successive approximation bit each of its
    // 64 coefficients was last coded to (-1: not coded yet).
    std::vector<std::array<int8_t, 64>> coded;
    // Components of the first scan: fewer than the frame's make the decoder hold every
    // coefficient, as progressive coding does.
    uint32_t firstScanComponents = 0;
    // 8 x 8 blocks of all components, as the decoder allocates them (rounded up to whole MCUs).
    uint64_t blocks = 0;
    // Segments the decoder does not need.
    uint64_t unneeded = 0;
    uint64_t scans = 0;
    // First byte of the first scan's entropy-coded data, and the first end-of-image marker.
    uint64_t scanStart = 0;
    uint64_t end = 0;
};

// Reads the frame header of @p length bytes whose length field is at @p f.
void readFrameHeader(const uint8_t* f, size_t length, JpegLayout& layout)
{
    layout.frameSeen = true;
    if (length < 8)
        return;
    const uint32_t components = f[7];
    if (components == 0 || length < 8 + 3 * size_t(components))
        return;
    layout.height = be16(f + 3);
    layout.width = be16(f + 5);
    layout.components = components;
    layout.componentIds.clear();
    for (uint32_t i = 0; i < components; ++i)
        layout.componentIds.push_back(f[8 + 3 * i]);
    layout.hMax = layout.vMax = 1;
    for (uint32_t i = 0; i < components; ++i) {
        const uint32_t h = f[8 + 3 * i + 1] >> 4;
        const uint32_t v = f[8 + 3 * i + 1] & 0x0F;
        if (h == 0 || v == 0)
            return;
        if (i == 0) {
            layout.h1 = h;
            layout.v1 = v;
        }
        layout.hMax = std::max(layout.hMax, h);
        layout.vMax = std::max(layout.vMax, v);
    }
    // Each component's blocks, rounded up to its sampling factors as the decoder's coefficient
    // buffer is.
    layout.blocks = 0;
    for (uint32_t i = 0; i < components; ++i) {
        const uint64_t h = f[8 + 3 * i + 1] >> 4;
        const uint64_t v = f[8 + 3 * i + 1] & 0x0F;
        const uint64_t cols = ceilDiv(ceilDiv(uint64_t(layout.width) * h, layout.hMax), 8);
        const uint64_t rows = ceilDiv(ceilDiv(uint64_t(layout.height) * v, layout.vMax), 8);
        layout.blocks += ceilDiv(cols, h) * h * ceilDiv(rows, v) * v;
    }
    layout.frameValid = true;
}

bool isProgressive(uint8_t code)
{
    return code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
}

// Returns false when the scan header of @p length bytes whose length field is at @p s codes, in
// a progressive frame, coefficients of a component that an earlier scan coded to the same bit or
// past it (a repeated scan), or refines them from another bit than the last one coded, as
// libjpeg's check of the progression does. Each such scan walks every coefficient of its
// component in the decoder, so a file of repeated refinement scans costs minutes to refuse after
// decoding. Scans the decoder refuses on their own (an unknown component, a band out of order)
// are left to it.
bool progressionHolds(const uint8_t* s, size_t length, JpegLayout& layout)
{
    if (!layout.frameValid || !isProgressive(layout.frameCode) || length < 3)
        return true;
    const size_t count = s[2];
    if (length < 6 + 2 * count)
        return true;
    const uint8_t* tail = s + 3 + 2 * count;
    const int first = tail[0];
    const int last = tail[1];
    const int high = tail[2] >> 4;
    const int low = tail[2] & 0x0F;
    if (first > last || last > 63 || (first == 0 && last != 0) || (first > 0 && count != 1)
        || (high != 0 && low != high - 1) || low > 13)
        return true;
    if (layout.coded.size() != layout.components) {
        std::array<int8_t, 64> none;
        none.fill(-1);
        layout.coded.assign(layout.components, none);
    }
    for (size_t i = 0; i < count; ++i) {
        const auto id = std::find(layout.componentIds.begin(), layout.componentIds.end(), s[3 + 2 * i]);
        if (id == layout.componentIds.end())
            return true;
        std::array<int8_t, 64>& bits = layout.coded[size_t(id - layout.componentIds.begin())];
        if (first > 0 && bits[0] < 0)
            return false;
        for (int k = first; k <= last; ++k) {
            if (high == 0 ? bits[size_t(k)] >= 0 : bits[size_t(k)] != high)
                return false;
            bits[size_t(k)] = int8_t(low);
        }
    }
    return true;
}

// Is told of each marker segment before the first end-of-image marker: where its marker code
// and its length field are, its length, and whether the decoder needs it.
struct JpegVisitor
{
    virtual ~JpegVisitor() = default;
    virtual void segment(uint64_t code, uint64_t lengthAt, size_t length, bool needed) = 0;
};

// Returns the most entropy-coded bytes a scan of @p layout's frame may hold.
uint64_t maxScanBytes(const JpegLayout& layout)
{
    const uint8_t code = layout.frameCode;
    const bool arithmetic = code >= 0xC9 && code <= 0xCF && code != 0xCC;
    return layout.blocks * (arithmetic ? kMaxArithmeticBytesPerBlock : kMaxHuffmanBytesPerBlock) + kScanSlack;
}

// Walks the markers of a JPEG by their segment lengths and its entropy-coded data to the first
// end-of-image marker: bytes after it are not the image's, whatever they hold. A segment must
// be followed by a marker (fill bytes before it allowed), as libjpeg reads it without a warning.
// Holes of a sparse file are skipped, so the walk costs time for the bytes the file holds.
JpegLayout jpegLayout(Source& src, JpegVisitor* visitor = nullptr)
{
    JpegLayout layout;
    const uint64_t size = src.size();
    const uint8_t* head = src.at(0, 2);
    if (size < 4 || !head || head[0] != 0xFF || head[1] != 0xD8)
        return layout;
    uint64_t p = 2;
    bool entropyCoded = false;
    bool app1Seen = false;
    uint64_t segments = 0;
    for (;;) {
        if (!entropyCoded && p < size) {
            const uint8_t* next = src.at(p, 1);
            if (next && *next != 0xFF) {
                // A segment cut short, its end marker appended, leaves the end marker (or
                // nothing) after it: a cut file. Another marker after such bytes is damage.
                const uint64_t after = nextJpegMarker(src, p, false);
                const uint8_t* code = after < size ? src.at(after, 1) : nullptr;
                layout.damaged = code && *code != 0xD9;
                return layout;
            }
        }
        const uint64_t m = nextJpegMarker(src, p, entropyCoded);
        const uint8_t* marker = m < size ? src.at(m, 1) : nullptr;
        if (!marker)
            return layout;
        const uint8_t code = *marker;
        // The entropy-coded bytes of a scan, up to its next marker other than a restart.
        if (entropyCoded && layout.frameValid && m - p > maxScanBytes(layout)) {
            layout.damaged = true;
            return layout;
        }
        p = m + 1;
        if (code == 0xD9) {
            layout.complete = layout.scanStart > 0;
            layout.end = m - 1;
            return layout;
        }
        if (code == 0xD8)
            return layout;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        const uint8_t* l = src.at(p, 2);
        if (!l)
            return layout;
        const size_t length = be16(l);
        if (length < 2 || size - p < length)
            return layout;
        if (++segments > kMaxJpegSegments) {
            layout.tooManySegments = true;
            return layout;
        }
        if (isFrameMarker(code) && !layout.frameSeen) {
            layout.frameCode = code;
            const uint8_t* f = src.at(p, length);
            if (!f)
                return layout;
            readFrameHeader(f, length, layout);
        }
        const bool needed = jpegSegmentNeeded(code, !app1Seen);
        layout.unneeded += needed ? 0 : 1;
        app1Seen = app1Seen || code == 0xE1;
        if (visitor)
            visitor->segment(m, p, length, needed);
        if (code == 0xDA && ++layout.scans > kMaxJpegScans) {
            layout.damaged = true;
            return layout;
        }
        if (code == 0xDA) {
            const uint8_t* scan = src.at(p, length);
            if (scan && !progressionHolds(scan, length, layout)) {
                layout.damaged = true;
                return layout;
            }
        }
        if (code == 0xDA && layout.scanStart == 0 && length >= 3) {
            const uint8_t* s = src.at(p + 2, 1);
            layout.firstScanComponents = s ? *s : 0;
        }
        p += length;
        entropyCoded = code == 0xDA;
        if (entropyCoded && layout.scanStart == 0)
            layout.scanStart = p;
    }
}

Header inspectJpeg(Source& src)
{
    Header header;
    header.kind = Kind::Jpeg;
    const JpegLayout layout = jpegLayout(src);
    if (layout.tooManySegments || layout.damaged) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    if (!layout.complete || layout.end < layout.scanStart) {
        header.failure = Failure::ReadTruncated;
        return header;
    }
    if (!layout.frameValid) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    header.width = layout.width;
    header.height = layout.height;
    header.needed = layout.end + 2;
    if (overCap(header.width, header.height)) {
        header.failure = Failure::ReadTooLarge;
        return header;
    }
    // Above what imdecode takes the bytes go to the decoder as a sealed copy, which is not
    // compacted: the segments it need not see are bounded instead.
    if (header.needed > uint64_t(INT_MAX) && layout.unneeded > kMaxUncompactedSegments) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    // The decoder gives at most three bytes a pixel. Progressive coding, and a first scan without
    // every component, make it hold every coefficient of the image: 2 bytes each, 64 a block.
    const uint8_t code = layout.frameCode;
    const bool progressive = isProgressive(code);
    header.working = header.width * header.height * 3;
    if (progressive || layout.firstScanComponents < layout.components)
        header.working += layout.blocks * 128;
    const uint64_t entropyBits = (layout.end - layout.scanStart) * 8;
    // Huffman coding spends at least one bit on each 8 x 8 block of the first component (its DC
    // difference), or on each sample in lossless coding. Arithmetic coding gives no such bound:
    // its decisions on flat content cost a small fraction of a bit each, and the encoder drops the
    // zero bytes that end its data, which the decoder supplies (a flat 512 x 512 picture takes
    // two bytes, or none).
    const bool dct = code == 0xC0 || code == 0xC1 || code == 0xC2;
    const bool lossless = code == 0xC3;
    if (!dct && !lossless)
        return header;
    const uint64_t cols = ceilDiv(uint64_t(layout.width) * layout.h1, layout.hMax);
    const uint64_t rows = ceilDiv(uint64_t(layout.height) * layout.v1, layout.vMax);
    const uint64_t units = dct ? ceilDiv(cols, 8) * ceilDiv(rows, 8) : cols * rows;
    if (units > entropyBits)
        header.failure = Failure::ReadTruncated;
    return header;
}

// Chunks other than image data a PNG may hold (the decoder caches at most 1000 of those it keeps).
constexpr uint64_t kMaxPngChunks = uint64_t(1) << 16;

// Returns true when the chunk type is four ASCII letters, as the decoder requires.
bool validPngType(const uint8_t* type)
{
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
            return false;
    return true;
}

// Returns true when the decoder needs the chunk of @p type to give the pixels as cv::imread does:
// the critical chunks (an unknown one refuses the file), the transparency, the colour space chunks
// from which it may derive the gamma it converts colour to grey with, the significant bits that
// size its gamma tables, and the EXIF block OpenCV reads the orientation from. Text, time,
// physical size, suggested palettes and unknown ancillary chunks are not needed.
bool pngChunkNeeded(const uint8_t* type)
{
    if (type[0] >= 'A' && type[0] <= 'Z')
        return true;
    static const char* const kNeeded[] = {"tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "sBIT", "eXIf"};
    for (const char* needed : kNeeded)
        if (std::memcmp(type, needed, 4) == 0)
            return true;
    return false;
}

// Calls @p take(position, type, length) for each chunk after the signature until IEND, or until
// @p take returns false. Returns Failure::ReadTruncated when a chunk runs past the file or IEND is
// missing, Failure::ReadDamaged for a chunk whose type is no name (as the zeros of a hole are
// not), so that no walk steps through a hole twelve bytes at a time.
template <typename Take>
Failure forEachPngChunk(Source& src, Take take)
{
    const uint64_t size = src.size();
    uint64_t p = 8;
    while (p <= size && size - p >= 12) {
        const uint8_t* chunk = src.at(p, 8);
        if (!chunk)
            return Failure::ReadTruncated;
        const uint32_t length = be32(chunk);
        if (length > 0x7FFFFFFFu || size - p - 12 < length)
            return Failure::ReadTruncated;
        if (!validPngType(chunk + 4))
            return Failure::ReadDamaged;
        uint8_t type[4];
        std::memcpy(type, chunk + 4, 4);
        if (!take(p, type, length) || std::memcmp(type, "IEND", 4) == 0)
            return Failure::ReadSucceeded;
        p += 12 + uint64_t(length);
    }
    return Failure::ReadTruncated;
}

Header inspectPng(Source& src)
{
    Header header;
    header.kind = Kind::Png;
    bool first = true;
    bool ended = false;
    uint64_t channels = 0;
    uint64_t depth = 0;
    uint64_t compressed = 0;
    uint64_t chunks = 0;
    uint64_t unneeded = 0;
    const Failure walked = forEachPngChunk(src, [&](uint64_t p, const uint8_t* type, uint32_t length) {
        if (first) {
            const uint8_t* value = length >= 13 ? src.at(p + 8, 13) : nullptr;
            if (std::memcmp(type, "IHDR", 4) != 0 || !value) {
                header.failure = Failure::ReadDamaged;
                return false;
            }
            header.width = be32(value);
            header.height = be32(value + 4);
            depth = value[8];
            const uint8_t colour = value[9];
            channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
            header.alpha = colour == 4 || colour == 6;
            first = false;
            return true;
        }
        if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed += length;
            return true;
        }
        if (++chunks > kMaxPngChunks) {
            header.failure = Failure::ReadDamaged;
            return false;
        }
        unneeded += pngChunkNeeded(type) ? 0 : 1;
        if (std::memcmp(type, "tRNS", 4) == 0)
            header.alpha = true;
        if (std::memcmp(type, "IEND", 4) == 0) {
            header.needed = p + 12 + length;
            ended = true;
        }
        return true;
    });
    if (header.failure != Failure::ReadSucceeded)
        return header;
    if (walked != Failure::ReadSucceeded || !ended) {
        header.failure = walked != Failure::ReadSucceeded ? walked : Failure::ReadTruncated;
        return header;
    }
    if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFFu || header.height > 0x7FFFFFFFu
        || channels == 0 || depth == 0 || depth > 16) {
        header.failure = Failure::ReadDamaged;
    } else if (overCap(header.width, header.height)) {
        header.failure = Failure::ReadTooLarge;
    } else if (header.width * header.height * channels * depth / 8 > kDeflateRatio * (compressed + 16)) {
        // Even the densest deflate stream cannot hold the declared pixels.
        header.failure = Failure::ReadTruncated;
    } else if (header.needed > uint64_t(INT_MAX) && unneeded > kMaxUncompactedSegments) {
        // A sealed copy is not compacted: the chunks the decoder need not see are bounded instead.
        header.failure = Failure::ReadDamaged;
    } else {
        // The picture (at most four samples of two bytes a pixel), a pointer to each of its rows
        // and the decoder's two row buffers.
        header.working = header.width * header.height * 8 + header.height * 8 + 2 * (header.width * 8 + 1);
    }
    return header;
}

// A reader of TIFF fields in the byte order and offset size of its file.
struct Tiff
{
    Source& src;
    bool little;
    bool big;

    uint64_t u16(const uint8_t* p) const { return little ? le16(p) : be16(p); }
    uint64_t u32(const uint8_t* p) const { return little ? le32(p) : be32(p); }
    uint64_t u64(const uint8_t* p) const
    {
        return little ? uint64_t(le32(p + 4)) << 32 | le32(p) : uint64_t(be32(p)) << 32 | be32(p + 4);
    }
    uint64_t offset(const uint8_t* p) const { return big ? u64(p) : u32(p); }
};

// Bytes of a value of each TIFF field type, 0 for unknown types.
uint64_t tiffTypeWidth(uint64_t type)
{
    static const uint8_t kWidths[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < sizeof kWidths ? kWidths[type] : 0;
}

// One directory entry: its field type, value count and where its values are.
struct TiffField
{
    uint64_t type = 0;
    uint64_t count = 0;
    uint64_t values = 0;
    bool present = false;
    // Its values are in the entry itself.
    bool inlined = false;

    // The gate reads its own fields as unsigned integers of these types only.
    bool readable() const { return count > 0 && (type == 1 || type == 3 || type == 4 || type == 16); }
};

// Returns value @p i of @p f, which lies inside the file; 0 when it cannot be read.
uint64_t tiffValue(const Tiff& t, const TiffField& f, uint64_t i)
{
    const uint64_t width = tiffTypeWidth(f.type);
    const uint8_t* p = t.src.at(f.values + i * width, size_t(width));
    if (!p)
        return 0;
    switch (f.type) {
    case 1:
        return *p;
    case 3:
        return t.u16(p);
    case 4:
        return t.u32(p);
    default:
        return t.u64(p);
    }
}

// Reads values @p first to @p first + @p count - 1 of @p f into @p out, all in one read; false when
// they cannot be read.
bool tiffValues(const Tiff& t, const TiffField& f, uint64_t first, size_t count, uint64_t* out)
{
    const uint64_t width = tiffTypeWidth(f.type);
    const uint8_t* p = t.src.at(f.values + first * width, size_t(count * width));
    if (!p)
        return false;
    for (size_t i = 0; i < count; ++i, p += width)
        out[i] = f.type == 1 ? *p : f.type == 3 ? t.u16(p) : f.type == 4 ? t.u32(p) : t.u64(p);
    return true;
}

// Calls @p take(index, offset, length) for each of the first @p n strips or tiles in turn, reading
// their tables in blocks (from a file, a value at a time from two tables would cost a read each);
// false when a table cannot be read.
template <typename Take>
bool forEachRange(const Tiff& t, const TiffField& offsets, const TiffField& counts, uint64_t n, Take take)
{
    constexpr size_t kBlock = 1024;
    uint64_t at[kBlock];
    uint64_t length[kBlock];
    for (uint64_t first = 0; first < n; first += kBlock) {
        const size_t count = size_t(std::min<uint64_t>(kBlock, n - first));
        if (!tiffValues(t, offsets, first, count, at) || !tiffValues(t, counts, first, count, length))
            return false;
        for (size_t i = 0; i < count; ++i)
            if (!take(first + i, at[i], length[i]))
                return true;
    }
    return true;
}

// Strips or tiles stored out of the order of their offsets are sorted to take the union of their
// ranges; beyond this many (none of the files seen has so many) the directory is refused, so that
// their list stays small.
constexpr uint64_t kMaxUnsortedRanges = uint64_t(1) << 18;
// Directory entries the decoder reads at most (it refuses a directory of more as no directory).
constexpr uint64_t kMaxTiffEntries = 4096;
// Strips or tiles an image may have (a one-row strip for each of 16 million rows).
constexpr uint64_t kMaxTiffPieces = uint64_t(1) << 24;
// What the decoder's buffer for one strip or tile may hold beyond the picture's own size.
constexpr uint64_t kPieceSlack = uint64_t(8) << 20;

// Returns true when @p stored bytes of the compression @p scheme can hold @p raw bytes of
// @p pixels pixels in @p rows rows.
bool tiffCodes(uint64_t scheme, uint64_t raw, uint64_t pixels, uint64_t rows, uint64_t stored)
{
    switch (scheme) {
    case 1:
        return raw <= stored;
    case 2:
    case 3:
    case 4:
        // Fax coding spends at least one bit on a row.
        return rows <= stored * 8;
    case 5:
        return raw <= kLzwRatio * (stored + 16);
    case 7:
        // JPEG: at least one bit on each 8 x 8 block.
        return pixels / 64 <= stored * 8;
    case 8:
    case 32946:
        return raw <= kDeflateRatio * (stored + 16);
    case 32773:
        return raw <= kPackBitsRatio * (stored + 16);
    default:
        return true;
    }
}

// How the picture of a TIFF is cut into strips or tiles, as the decoder reads them.
struct TiffPieces
{
    uint64_t count = 0;
    uint64_t width = 0;
    // Rows of a piece as the decoder's buffer holds them, and as the file stores them.
    uint64_t height = 0;
    uint64_t rows = 0;
    uint64_t perPlane = 0;
    bool tiled = false;
};

// Returns the rows of strip or tile @p i as the decoder reads them: a tile all its rows, the last
// strip of a plane only those left.
uint64_t pieceRows(const TiffPieces& pieces, uint64_t i, uint64_t imageHeight)
{
    if (pieces.tiled)
        return pieces.rows;
    const uint64_t first = (i % pieces.perPlane) * pieces.rows;
    return std::min(pieces.rows, imageHeight - first);
}

// Sets @p stored to the bytes the strips or tiles cover, each byte counted once however many of
// them share it, and raises @p end to the end of the last. Returns Failure::ReadTruncated when one
// lies outside the file or its bytes cannot code its rows (@p rowBytes each, compressed as
// @p scheme says).
Failure tiffStoredBytes(const Tiff& t, const TiffField& offsets, const TiffField& counts, const TiffPieces& pieces,
                        uint64_t imageHeight, uint64_t rowBytes, uint64_t scheme, uint64_t& stored, uint64_t& end)
{
    const uint64_t size = t.src.size();
    bool inside = true;
    bool codes = true;
    bool sorted = true;
    uint64_t lastStart = 0;
    uint64_t coveredTo = 0;
    stored = 0;
    const bool read = forEachRange(t, offsets, counts, pieces.count, [&](uint64_t i, uint64_t at, uint64_t length) {
        if (at > size || size - at < length) {
            inside = false;
            return false;
        }
        const uint64_t rows = pieceRows(pieces, i, imageHeight);
        if (!tiffCodes(scheme, rows * rowBytes, rows * pieces.width, rows, length)) {
            codes = false;
            return false;
        }
        if (length == 0)
            return true;
        end = std::max(end, at + length);
        sorted = sorted && at >= lastStart;
        lastStart = at;
        // In the order of their offsets the union grows by what reaches past the ranges before.
        if (sorted && at + length > coveredTo) {
            stored += at + length - std::max(at, coveredTo);
            coveredTo = at + length;
        }
        return true;
    });
    if (!read || !inside || !codes)
        return Failure::ReadTruncated;
    if (sorted)
        return Failure::ReadSucceeded;
    if (pieces.count > kMaxUnsortedRanges)
        return Failure::ReadDamaged;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(size_t(pieces.count));
    forEachRange(t, offsets, counts, pieces.count, [&](uint64_t, uint64_t at, uint64_t length) {
        if (length > 0)
            ranges.emplace_back(at, at + length);
        return true;
    });
    std::sort(ranges.begin(), ranges.end());
    stored = 0;
    coveredTo = 0;
    for (const auto& r : ranges) {
        if (r.second > coveredTo) {
            stored += r.second - std::max(r.first, coveredTo);
            coveredTo = r.second;
        }
    }
    return Failure::ReadSucceeded;
}

// Calls @p check(data, length, raw) for each deflate-coded strip or tile of a TIFF that passed the
// walk, with the bytes its rows hold as the decoder asks for them; false refuses the file.
using TiffDeflateCheck = std::function<bool(const uint8_t*, uint64_t, uint64_t)>;

Header inspectTiff(Source& src, const TiffDeflateCheck& check = nullptr)
{
    Header header;
    header.kind = Kind::Tiff;
    const uint64_t size = src.size();
    const uint8_t* head = src.at(0, 4);
    const Tiff t{src, head && head[0] == 'I', head && (head[2] == 43 || head[3] == 43)};
    const uint64_t entrySize = t.big ? 20 : 12;
    const uint64_t countSize = t.big ? 8 : 2;
    const uint64_t inlineSize = t.big ? 8 : 4;
    const uint8_t* first = src.at(t.big ? 8 : 4, t.big ? 8 : 4);
    if (size < (t.big ? 16u : 8u) || !first) {
        header.failure = Failure::ReadTruncated;
        return header;
    }
    const uint64_t ifd = t.offset(first);
    const uint8_t* countAt = ifd >= 8 && ifd < size && size - ifd >= countSize ? src.at(ifd, size_t(countSize)) : nullptr;
    if (!countAt) {
        header.failure = Failure::ReadTruncated;
        return header;
    }
    const uint64_t entries = t.big ? t.u64(countAt) : t.u16(countAt);
    // The directory and the offset of the next one.
    if ((size - ifd - countSize) / entrySize < entries || size - ifd - countSize - entries * entrySize < inlineSize) {
        header.failure = Failure::ReadTruncated;
        return header;
    }
    if (entries > kMaxTiffEntries) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    uint64_t end = ifd + countSize + entries * entrySize + inlineSize;
    TiffField width, height, bits, compression, photometric, samples, stripOffsets, stripCounts, tileOffsets, tileCounts,
        rowsPerStrip, planar, tileWidth, tileLength, extra;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* e = src.at(ifd + countSize + i * entrySize, size_t(entrySize));
        if (!e) {
            header.failure = Failure::ReadTruncated;
            return header;
        }
        TiffField field;
        const uint64_t tag = t.u16(e);
        field.type = t.u16(e + 2);
        field.count = t.big ? t.u64(e + 4) : t.u32(e + 4);
        field.present = true;
        const uint64_t valueAt = ifd + countSize + i * entrySize + (t.big ? 12 : 8);
        TiffField* slot = nullptr;
        switch (tag) {
        case 256: slot = &width; break;
        case 257: slot = &height; break;
        case 258: slot = &bits; break;
        case 259: slot = &compression; break;
        case 262: slot = &photometric; break;
        case 277: slot = &samples; break;
        case 273: slot = &stripOffsets; break;
        case 278: slot = &rowsPerStrip; break;
        case 279: slot = &stripCounts; break;
        case 284: slot = &planar; break;
        case 322: slot = &tileWidth; break;
        case 323: slot = &tileLength; break;
        case 324: slot = &tileOffsets; break;
        case 325: slot = &tileCounts; break;
        case 338: slot = &extra; break;
        default: break;
        }
        // The decoder keeps the first of a repeated tag, and takes a value of another type than
        // the gate reads in its own way: either would let it decode what the gate did not check.
        if (slot && slot != &extra && (slot->present || !field.readable())) {
            header.failure = Failure::ReadDamaged;
            return header;
        }
        const uint64_t typeWidth = tiffTypeWidth(field.type);
        if (typeWidth == 0 || field.count == 0) {
            if (slot && !slot->present)
                *slot = field;
            continue;
        }
        // The decoder reads as many values of the strip or tile tables as the image has strips
        // or tiles, whatever their count says: those are checked once that number is known.
        const bool table = slot == &stripOffsets || slot == &stripCounts || slot == &tileOffsets || slot == &tileCounts;
        if (table) {
            field.inlined = field.count <= inlineSize / typeWidth;
            const uint8_t* o = field.inlined ? nullptr : src.at(valueAt, size_t(inlineSize));
            field.values = field.inlined ? valueAt : o ? t.offset(o) : UINT64_MAX;
            *slot = field;
            continue;
        }
        if (field.count > size / typeWidth) {
            header.failure = Failure::ReadTruncated;
            return header;
        }
        const uint64_t bytes = field.count * typeWidth;
        if (bytes <= inlineSize) {
            field.values = valueAt;
        } else {
            const uint8_t* o = src.at(valueAt, size_t(inlineSize));
            const uint64_t at = o ? t.offset(o) : size + 1;
            if (at > size || size - at < bytes) {
                header.failure = Failure::ReadTruncated;
                return header;
            }
            field.values = at;
            end = std::max(end, at + bytes);
        }
        if (slot && !slot->present)
            *slot = field;
    }
    // A directory with both strips and tiles leaves to the decoder which of them it reads.
    if ((stripOffsets.present || stripCounts.present) && (tileOffsets.present || tileCounts.present)) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    const TiffField& offsets = tileOffsets.present ? tileOffsets : stripOffsets;
    const TiffField& counts = tileCounts.present ? tileCounts : stripCounts;
    if (!width.present || !height.present || !offsets.present || !counts.present) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    header.width = tiffValue(t, width, 0);
    header.height = tiffValue(t, height, 0);
    const uint64_t perPixel = samples.present ? tiffValue(t, samples, 0) : 1;
    // Samples beyond those of grey or RGB are alpha, whether or not an extra-samples field says so.
    const uint64_t colour = photometric.present ? tiffValue(t, photometric, 0) : 1;
    header.alpha = extra.present || (colour <= 1 && perPixel >= 2) || (colour == 2 && perPixel >= 4);
    if (header.width > 0xFFFFFFFFu || header.height > 0xFFFFFFFFu || overCap(header.width, header.height)) {
        header.failure = Failure::ReadTooLarge;
        return header;
    }
    const uint64_t depth = bits.present ? tiffValue(t, bits, 0) : 1;
    if (header.width == 0 || header.height == 0 || perPixel == 0 || perPixel > 64 || depth == 0 || depth > 64) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    // RGB, YCbCr and CIE Lab need three samples a pixel: with fewer, the decoder fills a colour
    // picture from strips of fewer samples and gives memory it never wrote.
    if ((colour == 2 || colour == 6 || colour == 8) && perPixel < 3) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    // The strips or tiles the decoder reads: a strip of rows per strip (all rows when the field
    // is missing, zero or 2^32-1) or a tile of the tile size, for each plane when the samples are
    // stored apart.
    TiffPieces pieces;
    pieces.tiled = tileOffsets.present;
    const bool apart = planar.present && tiffValue(t, planar, 0) == 2;
    const uint64_t planes = apart ? perPixel : 1;
    const uint64_t inPlane = apart ? 1 : perPixel;
    if (pieces.tiled) {
        pieces.width = tileWidth.present ? tiffValue(t, tileWidth, 0) : 0;
        pieces.height = tileLength.present ? tiffValue(t, tileLength, 0) : 0;
        if (pieces.width == 0 || pieces.height == 0 || pieces.width > 0xFFFFFFFFu || pieces.height > 0xFFFFFFFFu) {
            header.failure = Failure::ReadDamaged;
            return header;
        }
        pieces.rows = pieces.height;
        pieces.perPlane = ceilDiv(header.width, pieces.width) * ceilDiv(header.height, pieces.height);
    } else {
        const uint64_t rps = rowsPerStrip.present ? tiffValue(t, rowsPerStrip, 0) : 0;
        pieces.width = header.width;
        // More rows a strip than the image has (one strip, as TIFF allows and many writers store
        // it) is one strip of the image's rows: the decoder's buffer holds those only.
        pieces.height = rps == 0 || rps >= header.height ? header.height : rps;
        pieces.rows = pieces.height;
        pieces.perPlane = ceilDiv(header.height, pieces.rows);
    }
    if (pieces.perPlane > kMaxTiffPieces / planes) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    pieces.count = pieces.perPlane * planes;
    // The decoder reads one strip or tile at a time into a buffer of four bytes a pixel (8-bit
    // samples go through RGBA) or of all samples at their depth; one that reaches far past the
    // image, so that this buffer holds more than the picture and 8 MB, is damaged.
    const uint64_t buffered = std::max<uint64_t>(4, perPixel * ceilDiv(depth, 8));
    // Pixels the buffer may hold (at most the pixel cap), compared side by side first, so that
    // nothing overflows.
    const uint64_t bufferPixels = std::max(header.width * header.height, kPieceSlack / buffered);
    if (pieces.width > bufferPixels || pieces.height > bufferPixels || pieces.width * pieces.height > bufferPixels) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    const uint64_t pieceBuffer = pieces.width * pieces.height * buffered;
    // The decoder takes as many strips or tiles as the image has; fewer in the tables leave rows
    // without data.
    if (std::min(offsets.count, counts.count) < pieces.count) {
        header.failure = Failure::ReadTruncated;
        return header;
    }
    for (const TiffField* table : {&offsets, &counts}) {
        if (table->inlined)
            continue;
        const uint64_t width = tiffTypeWidth(table->type);
        if (table->values > size || (size - table->values) / width < pieces.count) {
            header.failure = Failure::ReadTruncated;
            return header;
        }
        end = std::max(end, table->values + pieces.count * width);
    }
    // Every strip or tile must lie inside the file and its bytes must be able to code its rows;
    // the bytes they cover then bound what they decode to, each byte counted once however many
    // strips or tiles share it.
    const uint64_t scheme = compression.present ? tiffValue(t, compression, 0) : 1;
    const uint64_t rowBytes = ceilDiv(pieces.width * inPlane * depth, 8);
    uint64_t stored = 0;
    header.failure = tiffStoredBytes(t, offsets, counts, pieces, header.height, rowBytes, scheme, stored, end);
    if (header.failure != Failure::ReadSucceeded)
        return header;
    header.needed = end;
    // The picture (at most four samples of eight bytes a pixel as decoded) and the buffer.
    header.working = header.width * header.height * std::min<uint64_t>(perPixel, 4) * std::max<uint64_t>(1, ceilDiv(depth, 8))
        + pieceBuffer;
    // Uncompressed strips or tiles that overlap a little (which the decoder reads without a
    // warning, each strip's own bytes holding its rows) may decode to up to 8 MB more than the
    // bytes they cover; strips sharing a few bytes to make a large picture stay refused.
    const uint64_t pixels = header.width * header.height;
    const uint64_t raw = pixels * perPixel * depth / 8;
    const bool overlapping = scheme == 1 && raw <= stored + kPieceSlack;
    if (!overlapping && !tiffCodes(scheme, raw, pixels, header.height, stored))
        header.failure = Failure::ReadTruncated;
    // libtiff asks its deflate decoder for exactly the bytes of a strip or tile's rows; with
    // libdeflate it reports a stream that holds more as decoded, having written only up to the
    // last literal, match or stored block that fits whole (nothing at all of a stored block), and
    // the decoder gives the rest of its buffer, never written, as pixels. YCbCr stored together
    // is subsampled in strips of another size, which is left to the decoder.
    const bool deflate = scheme == 8 || scheme == 32946;
    // The check decodes one strip or tile at a time beside the decoder.
    if (deflate)
        header.working += pieces.rows * rowBytes;
    if (check && deflate && header.failure == Failure::ReadSucceeded && !(colour == 6 && !apart)) {
        forEachRange(t, offsets, counts, pieces.count, [&](uint64_t i, uint64_t at, uint64_t length) {
            const uint8_t* data = length <= size_t(-1) ? src.at(at, size_t(length)) : nullptr;
            if (!data || !check(data, length, pieceRows(pieces, i, header.height) * rowBytes)) {
                header.failure = Failure::ReadDamaged;
                return false;
            }
            return true;
        });
    }
    return header;
}

Header inspectBmp(Source& src)
{
    Header header;
    header.kind = Kind::Bmp;
    const uint64_t size = src.size();
    const uint8_t* data = src.at(0, size_t(std::min<uint64_t>(size, 34)));
    if (size < 26 || !data) {
        header.failure = Failure::ReadTruncated;
        return header;
    }
    const uint64_t pixelsAt = le32(data + 10);
    const uint32_t dib = le32(data + 14);
    uint64_t bits = 0;
    uint32_t compression = 0;
    if (dib == 12) {
        header.width = le16(data + 18);
        header.height = le16(data + 20);
        bits = le16(data + 24);
    } else if (dib >= 36 && size >= 34) {
        // OpenCV reads the same fields from every header of 36 bytes and more.
        const int32_t w = int32_t(le32(data + 18));
        const int32_t h = int32_t(le32(data + 22));
        if (w <= 0 || h == 0 || h == INT32_MIN) {
            header.failure = Failure::ReadDamaged;
            return header;
        }
        header.width = uint64_t(w);
        header.height = uint64_t(h < 0 ? -int64_t(h) : int64_t(h));
        bits = le16(data + 28);
        compression = le32(data + 30);
    } else {
        return header;
    }
    if (overCap(header.width, header.height)) {
        header.failure = Failure::ReadTooLarge;
        return header;
    }
    // At most four bytes a pixel (with alpha), and a row read at a time.
    header.working = header.width * header.height * 4 + header.width * 4;
    // Run-length coding may end the picture or skip rows at any point, so its bytes bound nothing:
    // such a picture is refused above a size that no run-length coded file of a camera reaches.
    if ((compression == 1 || compression == 2) && header.width * header.height > kMaxRunLengthBmpPixels) {
        header.failure = Failure::ReadTooLarge;
        return header;
    }
    // Uncompressed rows are stored whole.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || bits == 0 || bits > 32 || header.height == 0)
        return header;
    const uint64_t stride = (header.width * bits + 31) / 32 * 4;
    const uint64_t needed = stride * (header.height - 1) + ceilDiv(header.width * bits, 8);
    if (pixelsAt > size || size - pixelsAt < needed)
        header.failure = Failure::ReadTruncated;
    return header;
}

Header inspectWebP(Source& src)
{
    Header header;
    header.kind = Kind::WebP;
    const uint64_t size = src.size();
    const uint8_t* data = src.at(0, 30);
    if (!data || uint64_t(le32(data + 4)) + 8 > size) {
        header.failure = Failure::ReadTruncated;
        return header;
    }
    const uint8_t* chunk = data + 12;
    const uint8_t* v = data + 20;
    if (std::memcmp(chunk, "VP8 ", 4) == 0 && v[3] == 0x9D && v[4] == 0x01 && v[5] == 0x2A) {
        header.width = le16(v + 6) & 0x3FFF;
        header.height = le16(v + 8) & 0x3FFF;
    } else if (std::memcmp(chunk, "VP8L", 4) == 0 && v[0] == 0x2F) {
        const uint32_t bits = le32(v + 1);
        header.width = (bits & 0x3FFF) + 1;
        header.height = ((bits >> 14) & 0x3FFF) + 1;
        header.alpha = (bits >> 28) & 1;
    } else if (std::memcmp(chunk, "VP8X", 4) == 0) {
        header.alpha = v[0] & 0x10;
        header.width = (uint64_t(v[4]) | uint64_t(v[5]) << 8 | uint64_t(v[6]) << 16) + 1;
        header.height = (uint64_t(v[7]) | uint64_t(v[8]) << 8 | uint64_t(v[9]) << 16) + 1;
    }
    // Its arithmetic and lossless coding give no bound of the picture by the data.
    if (overCap(header.width, header.height))
        header.failure = Failure::ReadTooLarge;
    // The decoded picture (four bytes a pixel at most) and its conversion to the type asked for.
    header.working = header.width * header.height * 4 * 2;
    return header;
}

Header inspectDicom(Source& src)
{
    Header header;
    header.kind = Kind::Dicom;
    DicomPixels pixels;
    header.failure = dicomWalk(src, &pixels);
    if (header.failure == Failure::ReadSucceeded)
        header.failure = dicomPixelFailure(pixels);
    header.width = pixels.columns;
    header.height = pixels.rows;
    header.dicom = pixels;
    // Only the first frame is decoded: the bytes after it (further frames, elements after the
    // pixel data, holes of a sparse file) are never read.
    if (header.failure == Failure::ReadSucceeded)
        header.needed = pixels.pixelValueAt + dicomFrameBytes(pixels);
    // DCMTK is given one frame (copied, and copied again into its element); its own picture of
    // 32-bit grey or three 16-bit planes at most, the output, and its conversion to the flags.
    header.working = 2 * dicomFrameBytes(pixels) + pixels.rows * pixels.columns * 16;
    return header;
}

// Returns the CRC-32 of PNG chunks over @p size bytes at @p data.
uint32_t pngCrc(const uint8_t* data, size_t size)
{
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool procEntriesExist()
{
    static const bool exist = ::access("/proc/self/fd", X_OK) == 0;
    return exist;
}

} // namespace

Failure tiffDeflateFailure(const Bytes& bytes)
{
    Source src(bytes);
    // Each strip or tile is decoded as libtiff decodes it, with libdeflate into a buffer of its
    // rows (at most the decoder's own buffer for one, freed before the decoder runs); only one
    // that holds more than its rows is inflated again, through a window, to find whether its last
    // whole literal, match or stored block ends right at the end of its rows.
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor)
        throw std::bad_alloc();
    std::unique_ptr<uint8_t[]> out;
    uint64_t capacity = 0;
    std::vector<uint8_t> window;
    return inspectTiff(src, [&](const uint8_t* data, uint64_t length, uint64_t raw) {
        if (raw > capacity) {
            out.reset();
            out.reset(new uint8_t[size_t(raw)]);
            capacity = raw;
        }
        switch (libdeflate_zlib_decompress(decompressor.get(), data, size_t(length), out.get(), size_t(raw), nullptr)) {
        case LIBDEFLATE_SUCCESS:
            return true;
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            window.resize(size_t(64) << 10);
            return inflatesWhole(data, length, raw, window);
        default:
            return false;
        }
    }).failure;
}

File::File(const QString& path)
{
    if (path.isEmpty())
        return;
    m_name = QFile::encodeName(path);
    // stat follows links and never blocks, so a FIFO, socket, device or folder is never opened.
    struct stat info;
    if (::stat(m_name.constData(), &info) != 0) {
        m_failure = errno == EACCES ? Failure::ReadNoAccess : Failure::ReadNotFound;
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        m_failure = Failure::ReadNotRegularFile;
        return;
    }
    // The name may have been replaced since: O_NONBLOCK keeps a FIFO from blocking the open, and
    // fstat decides on what was really opened.
    const int fd = ::open(m_name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_failure = errno == ENOENT ? Failure::ReadNotFound
            : errno == EACCES || errno == EPERM ? Failure::ReadNoAccess
            : errno == ENXIO ? Failure::ReadNotRegularFile
                             : Failure::ReadFailed;
        return;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_failure = Failure::ReadNotRegularFile;
        ::close(fd);
        return;
    }
    if (info.st_size <= 0) {
        m_failure = Failure::ReadTruncated;
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = size_t(info.st_size);
    m_mtime = modificationTime(info);
    m_failure = Failure::ReadSucceeded;
}

File::~File()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t File::readHead(uint8_t* out, size_t size) const
{
    size_t done = 0;
    while (m_fd >= 0 && done < size) {
        const ssize_t n = ::pread(m_fd, out + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

QByteArray File::openedName() const
{
    if (m_fd >= 0 && procEntriesExist())
        return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_fd);
    return m_name;
}

Source::Source(const uint8_t* data, size_t size)
    : m_data(data)
    , m_size(size)
{
}

Source::Source(const File& file)
    : m_size(file.m_size)
    , m_fd(file.m_fd)
{
}

Source::Source(const Bytes& bytes)
    : m_data(bytes.data())
    , m_size(bytes.size())
    , m_extents(&bytes.extents())
{
}

const uint8_t* Source::at(uint64_t offset, size_t length)
{
    if (offset > m_size || m_size - offset < length)
        return nullptr;
    if (m_data)
        return m_data + offset;
    if (m_fd < 0 || length > kMaxRead)
        return nullptr;
    if (offset >= m_windowStart && offset - m_windowStart <= m_windowLength
        && m_windowLength - (offset - m_windowStart) >= length)
        return m_window.get() + (offset - m_windowStart);
    if (!m_window)
        m_window.reset(new uint8_t[kMaxRead]);
    // Reading a little ahead serves the next few fields of a walk in the same call.
    const size_t want = size_t(std::min<uint64_t>(std::max(length, kReadAhead), m_size - offset));
    size_t done = 0;
    while (done < want) {
        const ssize_t n = ::pread(m_fd, m_window.get() + done, want - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    m_windowStart = offset;
    m_windowLength = done;
    return done >= length ? m_window.get() : nullptr;
}

const uint8_t* Source::some(uint64_t offset, size_t maxLength, size_t& got)
{
    got = 0;
    if (offset >= m_size || maxLength == 0)
        return nullptr;
    maxLength = size_t(std::min<uint64_t>(maxLength, m_size - offset));
    if (!m_data && offset >= m_windowStart && offset - m_windowStart < m_windowLength) {
        got = std::min(maxLength, size_t(m_windowLength - (offset - m_windowStart)));
        return m_window.get() + (offset - m_windowStart);
    }
    const uint8_t* p = at(offset, std::min(maxLength, kMaxRead));
    if (p)
        got = std::min(maxLength, kMaxRead);
    return p;
}

uint64_t Source::skipHoles(uint64_t offset)
{
    if (offset >= m_size)
        return offset;
    if (m_data) {
        if (!m_extents || m_extents->empty())
            return offset;
        // The first extent that ends after the offset.
        const auto extent = std::upper_bound(m_extents->begin(), m_extents->end(), offset,
                                             [](uint64_t o, const std::pair<uint64_t, uint64_t>& e) { return o < e.second; });
        return extent == m_extents->end() ? m_size : std::max(offset, extent->first);
    }
    if (m_fd < 0)
        return offset;
    // The extent of data found last serves every look inside it, so a walk asks the system
    // about holes once for each extent, not once for each marker.
    if (offset >= m_dataStart && offset < m_dataEnd)
        return offset;
    const off_t data = ::lseek(m_fd, off_t(offset), SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO)
            return m_size;
        m_dataStart = offset;
        m_dataEnd = m_size;
        return offset;
    }
    const off_t hole = ::lseek(m_fd, data, SEEK_HOLE);
    m_dataStart = std::min<uint64_t>(uint64_t(data), m_size);
    m_dataEnd = hole < 0 ? m_size : std::min<uint64_t>(uint64_t(hole), m_size);
    return m_dataStart;
}

Bytes::Bytes(const File& file, size_t length, bool sealed)
{
    if (!file.isOpen()) {
        m_failure = file.failure();
        return;
    }
    if (length == 0 || length > file.m_size) {
        m_failure = Failure::ReadTruncated;
        return;
    }
    bool complete = false;
    if (sealed) {
        if (!copySealed(file, length)) {
            release();
            m_failure = m_failure == Failure::ReadSucceeded ? Failure::ReadFailed : m_failure;
            return;
        }
        complete = true;
    } else {
        if (!allocate(length)) {
            m_failure = Failure::ReadOutOfMemory;
            return;
        }
        // Memory of its own starts as zeros, which the holes of a sparse file read as.
        complete = readExtents(file, m_data, length, !m_mapping);
    }
    // A file that another program shortened, extended or rewrote meanwhile is not decoded from
    // a mixture of its old and new bytes.
    struct stat info;
    const bool unchanged = ::fstat(file.m_fd, &info) == 0 && size_t(info.st_size) == file.m_size
        && modificationTime(info) == file.m_mtime;
    if (!complete || !unchanged) {
        release();
        m_failure = Failure::ReadTruncated;
        return;
    }
    m_size = length;
}

Bytes::~Bytes()
{
    release();
}

QByteArray Bytes::sealedName() const
{
    if (m_sealedFd < 0)
        return QByteArray();
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_sealedFd);
}

bool Bytes::allocate(size_t size)
{
    if (size < kLargeBuffer) {
        m_heap.reset(new (std::nothrow) uint8_t[size]);
        m_data = m_heap.get();
        return m_data != nullptr;
    }
    // A large file goes into memory of its own, on huge pages where the system gives them:
    // faulting in small pages one by one would cost more than decoding the file.
    const size_t length = (size + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    m_mapping = mapping;
    m_mappingLength = length;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(mapping) + kHugePage - 1) / kHugePage * kHugePage;
    m_data = reinterpret_cast<uint8_t*>(aligned);
    ::madvise(m_data, length - (aligned - reinterpret_cast<uintptr_t>(mapping)), MADV_HUGEPAGE);
    return true;
}

bool Bytes::copySealed(const File& file, size_t length)
{
    if (!procEntriesExist())
        return false;
    m_sealedFd = ::memfd_create("matbridge-image", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (m_sealedFd < 0 || ::ftruncate(m_sealedFd, off_t(length)) != 0) {
        m_failure = Failure::ReadOutOfMemory;
        return false;
    }
    void* writable = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_sealedFd, 0);
    if (writable == MAP_FAILED) {
        m_failure = Failure::ReadOutOfMemory;
        return false;
    }
    // Holes of a sparse file stay holes of the copy: both read as zeros.
    const bool complete = readExtents(file, static_cast<uint8_t*>(writable), length, false);
    ::munmap(writable, length);
    // Sealed, the copy can no longer be written, grown or shortened by anyone, so a decoder that
    // maps it never faults on a page cut away under it.
    if (!complete
        || ::fcntl(m_sealedFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        m_failure = complete ? Failure::ReadFailed : Failure::ReadTruncated;
        return false;
    }
    void* readable = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, m_sealedFd, 0);
    if (readable == MAP_FAILED) {
        m_failure = Failure::ReadOutOfMemory;
        return false;
    }
    m_mapping = readable;
    m_mappingLength = length;
    m_data = static_cast<uint8_t*>(readable);
    return true;
}

// Extents of data a copy keeps apart (2 MB of list; 65,536 segments of a JPEG in a hole each take
// two); the bytes after the last of them are read whole, holes and all, so that the list stays
// small whatever the file.
constexpr size_t kMaxExtents = size_t(1) << 17;

bool Bytes::readExtents(const File& file, uint8_t* out, size_t length, bool zeroHoles)
{
    m_extents.clear();
    uint64_t pos = 0;
    while (pos < length) {
        off_t data = ::lseek(file.m_fd, off_t(pos), SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        if (data < 0 || m_extents.size() + 1 >= kMaxExtents)
            data = off_t(pos);
        if (uint64_t(data) >= length)
            break;
        off_t hole = m_extents.size() + 1 >= kMaxExtents ? off_t(length) : ::lseek(file.m_fd, data, SEEK_HOLE);
        if (hole < 0 || uint64_t(hole) > length)
            hole = off_t(length);
        if (zeroHoles)
            std::memset(out + pos, 0, size_t(uint64_t(data) - pos));
        m_extents.emplace_back(uint64_t(data), uint64_t(hole));
        for (uint64_t at = uint64_t(data); at < uint64_t(hole);) {
            const ssize_t n = ::pread(file.m_fd, out + at, size_t(uint64_t(hole) - at), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += uint64_t(n);
        }
        pos = uint64_t(hole);
    }
    if (zeroHoles)
        std::memset(out + pos, 0, length - size_t(pos));
    return true;
}

void Bytes::release()
{
    m_heap.reset();
    if (m_mapping)
        ::munmap(m_mapping, m_mappingLength);
    if (m_sealedFd >= 0)
        ::close(m_sealedFd);
    m_sealedFd = -1;
    m_mapping = nullptr;
    m_data = nullptr;
    m_size = 0;
}

void leaveOutUnneeded(Kind kind, Bytes& bytes)
{
    uint8_t* data = const_cast<uint8_t*>(bytes.data());
    Source src(bytes);
    if (kind == Kind::Jpeg) {
        // A segment left out keeps its place and length, so that the decoder reads the structure
        // the walk checked: it becomes a comment of zeros, which the decoder skips unread.
        struct Blank : JpegVisitor
        {
            uint8_t* data = nullptr;
            void segment(uint64_t code, uint64_t lengthAt, size_t length, bool needed) override
            {
                if (needed)
                    return;
                data[code] = 0xFE;
                std::memset(data + lengthAt + 2, 0, length - 2);
            }
        } blank;
        blank.data = data;
        jpegLayout(src, &blank);
    } else if (kind == Kind::Png) {
        // A private ancillary chunk of a name no decoder knows is skipped unread; its checksum is
        // made right so that the decoder has nothing to warn of.
        forEachPngChunk(src, [data](uint64_t p, const uint8_t* type, uint32_t length) {
            if (!pngChunkNeeded(type)) {
                std::memcpy(data + p + 4, "zvSk", 4);
                const uint32_t crc = pngCrc(data + p + 4, size_t(length) + 4);
                uint8_t* out = data + p + 8 + length;
                out[0] = uint8_t(crc >> 24);
                out[1] = uint8_t(crc >> 16);
                out[2] = uint8_t(crc >> 8);
                out[3] = uint8_t(crc);
            }
            return true;
        });
    }
}

Failure checkHeader(const File& file, Header& header)
{
    header = Header();
    if (!file.isOpen())
        return file.failure();
    Source source(file);
    header = inspect(source);
    return header.failure;
}

namespace
{

// Makes the DICOM data set held in @p bytes, read up to the end of its first frame, whole again:
// its pixel data's length becomes that of the frame and its number of frames 1 (padded with
// spaces to the length it had), then it is walked again as the decoder will read it.
Failure cutAfterFirstFrame(Header& header, Bytes& bytes)
{
    const DicomPixels& pixels = header.dicom;
    uint8_t* data = const_cast<uint8_t*>(bytes.data());
    const uint64_t size = bytes.size();
    // The places were found in the file by the walk before; a file rewritten since may hold
    // anything there, which the walk below refuses.
    if (size < kKindBytes || kindOf(data, kKindBytes) != Kind::Dicom || pixels.pixelValueAt > size
        || pixels.pixelLengthAt + uint64_t(pixels.pixelLengthBytes) > pixels.pixelValueAt
        || pixels.framesAt + pixels.framesLength > size) {
        header.failure = Failure::ReadTruncated;
        return header.failure;
    }
    if (size < pixels.pixelLength + pixels.pixelValueAt) {
        const uint64_t frame = size - pixels.pixelValueAt;
        for (int i = 0; i < pixels.pixelLengthBytes; ++i) {
            const int shift = 8 * (pixels.pixelBigEndian ? pixels.pixelLengthBytes - 1 - i : i);
            data[pixels.pixelLengthAt + uint64_t(i)] = uint8_t(frame >> shift);
        }
        if (pixels.framesAt > 0 && pixels.framesLength > 0) {
            std::memset(data + pixels.framesAt, ' ', size_t(pixels.framesLength));
            data[pixels.framesAt] = '1';
        }
    }
    Source cut(bytes);
    DicomPixels again;
    Failure failure = dicomWalk(cut, &again);
    if (failure == Failure::ReadSucceeded)
        failure = dicomPixelFailure(again);
    if (failure == Failure::ReadSucceeded && (again.rows != pixels.rows || again.columns != pixels.columns))
        failure = Failure::ReadTruncated;
    header.failure = failure;
    return failure;
}

} // namespace

Failure readChecked(const File& file, Header& header, std::unique_ptr<Bytes>& bytes)
{
    bytes.reset();
    // OpenCV decodes at most 2^31-1 bytes from memory, and some formats only by name; DCMTK reads
    // any size from memory.
    const bool sealed = header.kind != Kind::Dicom && (header.needed > uint64_t(INT_MAX) || !decodedFromMemory(header.kind));
    bytes.reset(new Bytes(file, size_t(header.needed), sealed));
    if (!bytes->isValid()) {
        header.failure = bytes->failure();
        bytes.reset();
        return header.failure;
    }
    // A DICOM data set read up to the end of its first frame is made whole and walked again.
    if (header.kind == Kind::Dicom) {
        if (cutAfterFirstFrame(header, *bytes) != Failure::ReadSucceeded)
            bytes.reset();
        return header.failure;
    }
    // The file may have been rewritten since its header was checked, its size and time kept.
    Source read(*bytes);
    const Header again = inspect(read);
    if (again.failure != Failure::ReadSucceeded || again.kind != header.kind || again.width != header.width
        || again.height != header.height || again.needed != header.needed || again.alpha != header.alpha) {
        bytes.reset();
        header.failure = again.failure != Failure::ReadSucceeded ? again.failure : Failure::ReadTruncated;
        return header.failure;
    }
    // Bytes in memory are the gate's own (a sealed copy cannot be written: its walk bounded them).
    if (bytes->sealedName().isEmpty())
        leaveOutUnneeded(header.kind, *bytes);
    return Failure::ReadSucceeded;
}

Kind kindOf(const uint8_t* data, size_t size)
{
    // The DICOM magic follows a free preamble, which may itself look like another format; DICOM
    // files are never given to OpenCV. The others in the order OpenCV tries its decoders.
    if (size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0)
        return Kind::Dicom;
    if (startsWith(data, size, "BM", 2))
        return Kind::Bmp;
    if (startsWith(data, size, "#?RGBE", 6) || startsWith(data, size, "#?RADIANCE", 10))
        return Kind::Radiance;
    if (startsWith(data, size, "\xFF\xD8\xFF", 3))
        return Kind::Jpeg;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return Kind::WebP;
    if (startsWith(data, size, "\x59\xA6\x6A\x95", 4))
        return Kind::SunRaster;
    if (size >= 3 && data[0] == 'P' && data[2] != 0 && std::strchr(" \t\n\v\f\r", data[2])) {
        if (data[1] >= '1' && data[1] <= '6')
            return Kind::Pnm;
        if (data[1] == '7')
            return Kind::Pam;
        if (data[1] == 'f' || data[1] == 'F')
            return Kind::Pfm;
    }
    if (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4) || startsWith(data, size, "II+\0", 4)
        || startsWith(data, size, "MM\0+", 4))
        return Kind::Tiff;
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return Kind::Png;
    if (startsWith(data, size, "\0\0\0\x0CjP  \r\n\x87\n", 12) || startsWith(data, size, "\xFF\x4F\xFF\x51", 4))
        return Kind::Jpeg2000;
    if (startsWith(data, size, "\x76\x2F\x31\x01", 4))
        return Kind::Exr;
    return Kind::Other;
}

bool decodedFromMemory(Kind kind)
{
    switch (kind) {
    case Kind::Jpeg:
    case Kind::Png:
    case Kind::Tiff:
    case Kind::Bmp:
    case Kind::WebP:
    case Kind::Pnm:
    case Kind::Pam:
    case Kind::Jpeg2000:
        return true;
    default:
        return false;
    }
}

Header inspect(Source& source)
{
    const uint8_t* head = source.at(0, size_t(std::min<uint64_t>(source.size(), kKindBytes)));
    Header header;
    switch (head ? kindOf(head, size_t(std::min<uint64_t>(source.size(), kKindBytes))) : Kind::Other) {
    case Kind::Jpeg:
        header = inspectJpeg(source);
        break;
    case Kind::Png:
        header = inspectPng(source);
        break;
    case Kind::Tiff:
        header = inspectTiff(source);
        break;
    case Kind::Bmp:
        header = inspectBmp(source);
        break;
    case Kind::WebP:
        header = inspectWebP(source);
        break;
    case Kind::Dicom:
        header = inspectDicom(source);
        break;
    case Kind::Pnm:
        header = inspectPnm(source);
        break;
    case Kind::Pam:
        header = inspectPam(source);
        break;
    case Kind::Pfm:
        header = inspectPfm(source);
        break;
    case Kind::SunRaster:
        header = inspectSunRaster(source);
        break;
    case Kind::Jpeg2000:
        header = inspectJpeg2000(source);
        break;
    case Kind::Exr:
        header = inspectExr(source);
        break;
    case Kind::Radiance:
        header = inspectRadiance(source);
        break;
    case Kind::Other:
        // No decoder of OpenCV that the gate lets read takes these bytes.
        header.failure = Failure::ReadUnknownFormat;
        break;
    }
    if (header.needed == 0 || header.needed > source.size())
        header.needed = source.size();
    if (header.failure == Failure::ReadSucceeded && header.working > kMaxDecodeBytes)
        header.failure = Failure::ReadTooLarge;
    return header;
}

Failure dicomPixelFailure(const DicomPixels& pixels)
{
    if (!pixels.havePixelData || pixels.rows == 0 || pixels.columns == 0 || pixels.samples == 0 || pixels.bitsAllocated == 0)
        return Failure::ReadDamaged;
    // The decoder takes the samples from the interpretation or from the count: both must agree,
    // or it reads a third of the pixels, or three times as many.
    if (pixels.photometricSamples != 0 && pixels.samples != pixels.photometricSamples)
        return Failure::ReadDamaged;
    // Only native pixel data is decoded; compressed fragments are never handed to DCMTK.
    if (pixels.encapsulated)
        return Failure::ReadUnsupported;
    if (overCap(pixels.columns, pixels.rows))
        return Failure::ReadTooLarge;
    // Two neighbouring pixels share their chroma pair, so a row of YBR_FULL_422 has an even width.
    if (pixels.ybr422 && pixels.columns % 2 != 0)
        return Failure::ReadDamaged;
    const uint64_t samples = pixels.ybr422 && pixels.samples == 3 ? 2 : pixels.samples;
    // The bits of one frame fit in 64 bits (rows and columns are 16-bit, samples and bits
    // allocated too); the frames are compared by division, so nothing overflows.
    const uint64_t frameBits = pixels.rows * pixels.columns * samples * pixels.bitsAllocated;
    const uint64_t storedBits = pixels.pixelLength * 8;
    if (frameBits > storedBits || std::max<uint64_t>(pixels.frames, 1) > storedBits / frameBits)
        return Failure::ReadTruncated;
    return Failure::ReadSucceeded;
}

} // namespace ZVImageFile
