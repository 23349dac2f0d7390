#include "imagefile_p.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

namespace ZVImageFile
{
namespace
{

// The most header bytes the text headers (PNM, PAM, PFM, Radiance) and the EXR attributes may take.
constexpr size_t kTextHeader = size_t(64) << 10;
// The least bytes of a JPEG 2000 tile: a start-of-tile segment (12 bytes) and a start of data.
constexpr uint64_t kJpeg2000TilePartBytes = 14;
// Byte-encoded Sun raster repeats one byte at most 256 times for three bytes.
constexpr uint64_t kSunRunBytes = 256;
// OpenEXR's wavelet and lossy codings give no density bound either: above this many pixels a
// compressed file is refused.
constexpr uint64_t kExrMaxCompressedPixels = uint64_t(1) << 26;
// A Radiance run codes at most 127 samples of one channel in two bytes.
constexpr uint64_t kRadianceRun = 127;

uint32_t readBe32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t readLe32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool isSpace(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The largest picture any read flags make of @p pixels stored with @p channels samples of
// @p bytes bytes: a grey one may be asked for in colour.
uint64_t largestPicture(uint64_t pixels, uint64_t channels, uint64_t bytes)
{
    return pixels * std::max<uint64_t>(channels, 3) * bytes;
}

// The leading bytes of a text header, at most kTextHeader of them.
struct Text
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;

    explicit Text(Source& src)
    {
        size = size_t(std::min<uint64_t>(src.size(), kTextHeader));
        data = src.at(0, size);
        if (!data)
            size = 0;
    }
    bool atEnd() const { return at >= size; }
    int next() { return at < size ? data[at++] : -1; }

    // Reads a decimal number as OpenCV's PNM reader does: whitespace and comments ('#' to the end
    // of the line) skipped, the byte after the digits taken too. False when there is none.
    bool number(uint64_t& value, bool comments)
    {
        int c = next();
        while (c >= 0 && !(c >= '0' && c <= '9')) {
            if (comments && c == '#') {
                while (c >= 0 && c != '\n' && c != '\r')
                    c = next();
                c = next();
            } else if (isSpace(uint8_t(c))) {
                c = next();
            } else {
                return false;
            }
        }
        if (c < 0)
            return false;
        value = 0;
        while (c >= '0' && c <= '9') {
            value = value * 10 + uint64_t(c - '0');
            if (value > 0x7FFFFFFF)
                return false;
            c = next();
        }
        return c >= 0;
    }

    // Reads a token up to the next whitespace, which is taken too.
    std::string token()
    {
        int c = next();
        while (c >= 0 && isSpace(uint8_t(c)))
            c = next();
        std::string out;
        while (c >= 0 && !isSpace(uint8_t(c)) && out.size() < 64) {
            out += char(c);
            c = next();
        }
        return out;
    }

    // Reads a line as fgets does with a buffer of @p room bytes: up to and with its newline, or
    // room - 1 bytes.
    std::string line(size_t room)
    {
        std::string out;
        while (out.size() + 1 < room && at < size) {
            out += char(data[at++]);
            if (out.back() == '\n')
                break;
        }
        return out;
    }
};

// Refuses the declared size of @p header when it is beyond the pixel cap; returns true then.
bool overPixelCap(Header& header)
{
    if (header.width > 0xFFFFFFFFu || header.height > 0xFFFFFFFFu || header.width * header.height > kMaxPixels) {
        header.failure = Failure::ReadTooLarge;
        return true;
    }
    return false;
}

// Refuses @p header for a header that did not parse: truncated when the text ran out.
Header& unparsed(Header& header, const Text& text)
{
    header.failure = text.atEnd() ? Failure::ReadTruncated : Failure::ReadDamaged;
    return header;
}

// Sets @p header to refuse a file whose data, from @p dataAt on, is shorter than @p needed bytes.
void needBytes(Header& header, uint64_t size, uint64_t dataAt, uint64_t needed)
{
    if (dataAt > size || size - dataAt < needed)
        header.failure = Failure::ReadTruncated;
}

uint64_t readUnsigned(const std::string& s, bool& ok)
{
    uint64_t v = 0;
    ok = !s.empty() && s.size() <= 10;
    for (char c : s) {
        if (c < '0' || c > '9')
            ok = false;
        else
            v = v * 10 + uint64_t(c - '0');
    }
    return v;
}

} // namespace

Header inspectPnm(Source& src)
{
    Header header;
    header.kind = Kind::Pnm;
    Text text(src);
    text.at = 1;
    const int code = text.next();
    const bool bitmap = code == '1' || code == '4';
    const uint64_t channels = code == '3' || code == '6' ? 3 : 1;
    uint64_t maxval = 1;
    if (!text.number(header.width, true) || !text.number(header.height, true) || (!bitmap && !text.number(maxval, true)))
        return unparsed(header, text);
    if (maxval == 0 || maxval > 65535 || header.width == 0 || header.height == 0) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    if (overPixelCap(header))
        return header;
    const uint64_t bytes = maxval > 255 ? 2 : 1;
    const uint64_t pixels = header.width * header.height;
    header.working = largestPicture(pixels, channels, bytes);
    uint64_t needed = 0;
    if (code >= '4')
        needed = bitmap ? (header.width + 7) / 8 * header.height : pixels * channels * bytes;
    else
        needed = pixels * channels; // a digit a sample at least
    needBytes(header, src.size(), text.at, needed);
    return header;
}

Header inspectPam(Source& src)
{
    Header header;
    header.kind = Kind::Pam;
    Text text(src);
    text.at = 3;
    uint64_t depth = 0;
    uint64_t maxval = 0;
    bool ended = false;
    while (!ended && !text.atEnd()) {
        const std::string word = text.token();
        if (word.empty())
            break;
        if (word[0] == '#') {
            while (!text.atEnd() && text.data[text.at] != '\n')
                ++text.at;
            continue;
        }
        if (word == "ENDHDR") {
            ended = true;
        } else if (word == "TUPLTYPE") {
            while (!text.atEnd() && text.data[text.at] != '\n')
                ++text.at;
        } else if (word == "WIDTH" || word == "HEIGHT" || word == "DEPTH" || word == "MAXVAL") {
            bool ok = false;
            const uint64_t value = readUnsigned(text.token(), ok);
            if (!ok) {
                header.failure = Failure::ReadDamaged;
                return header;
            }
            (word == "WIDTH" ? header.width : word == "HEIGHT" ? header.height : word == "DEPTH" ? depth : maxval) = value;
        } else {
            header.failure = Failure::ReadDamaged;
            return header;
        }
    }
    if (!ended)
        return unparsed(header, text);
    if (depth == 0 || depth > 4 || maxval == 0 || maxval > 65535 || header.width == 0 || header.height == 0) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    if (overPixelCap(header))
        return header;
    header.alpha = depth == 2 || depth == 4;
    const uint64_t bytes = maxval > 255 ? 2 : 1;
    const uint64_t pixels = header.width * header.height;
    header.working = largestPicture(pixels, depth, bytes);
    needBytes(header, src.size(), text.at, pixels * depth * bytes);
    return header;
}

Header inspectPfm(Source& src)
{
    Header header;
    header.kind = Kind::Pfm;
    Text text(src);
    text.at = 1;
    const uint64_t channels = text.next() == 'F' ? 3 : 1;
    bool okWidth = false;
    bool okHeight = false;
    header.width = readUnsigned(text.token(), okWidth);
    header.height = readUnsigned(text.token(), okHeight);
    const std::string scale = text.token();
    if (!okWidth || !okHeight || scale.empty() || header.width == 0 || header.height == 0)
        return unparsed(header, text);
    if (overPixelCap(header))
        return header;
    const uint64_t pixels = header.width * header.height;
    // The float picture, and the picture converted to the type asked for.
    header.working = 2 * largestPicture(pixels, channels, 4);
    needBytes(header, src.size(), text.at, pixels * channels * 4);
    return header;
}

Header inspectSunRaster(Source& src)
{
    Header header;
    header.kind = Kind::SunRaster;
    const uint8_t* h = src.at(0, 32);
    if (!h) {
        header.failure = Failure::ReadTruncated;
        return header;
    }
    const int32_t width = int32_t(readBe32(h + 4));
    const int32_t height = int32_t(readBe32(h + 8));
    const uint32_t bits = readBe32(h + 12);
    const uint32_t type = readBe32(h + 20);
    const uint32_t mapLength = readBe32(h + 28);
    if (width <= 0 || height <= 0 || (bits != 1 && bits != 8 && bits != 24 && bits != 32) || type > 3) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    header.width = uint64_t(width);
    header.height = uint64_t(height);
    if (overPixelCap(header))
        return header;
    const uint64_t stride = ((header.width * bits + 7) / 8 + 1) & ~uint64_t(1);
    const uint64_t rows = stride * header.height;
    header.working = largestPicture(header.width * header.height, 3, 1) + 2 * stride;
    // Byte-encoded data repeats a byte at most 256 times for three bytes; the others store rows.
    needBytes(header, src.size(), 32 + uint64_t(mapLength), type == 2 ? (rows + kSunRunBytes - 1) / kSunRunBytes * 3 : rows);
    return header;
}

Header inspectJpeg2000(Source& src)
{
    Header header;
    header.kind = Kind::Jpeg2000;
    const uint64_t size = src.size();
    // A JP2 file holds its code stream in a box; a bare code stream starts with it.
    uint64_t stream = 0;
    const uint8_t* head = src.at(0, 4);
    if (head && head[0] != 0xFF) {
        uint64_t p = 0;
        stream = size;
        for (int boxes = 0; boxes < 4096 && p < size && size - p >= 8; ++boxes) {
            const uint8_t* box = src.at(p, 8);
            if (!box)
                break;
            uint64_t length = readBe32(box);
            uint64_t headerLength = 8;
            if (length == 1) {
                const uint8_t* large = src.at(p + 8, 8);
                if (!large)
                    break;
                length = uint64_t(readBe32(large)) << 32 | readBe32(large + 4);
                headerLength = 16;
            } else if (length == 0) {
                length = size - p;
            }
            if (length < headerLength || length > size - p)
                break;
            if (std::memcmp(box + 4, "jp2c", 4) == 0) {
                stream = p + headerLength;
                break;
            }
            p += length;
        }
    }
    // SOC, then the SIZ segment: its length, capabilities, the grid and tile sizes and offsets,
    // and the number of components.
    const uint8_t* siz = src.at(stream, 42);
    if (!siz || siz[0] != 0xFF || siz[1] != 0x4F || siz[2] != 0xFF || siz[3] != 0x51) {
        header.failure = stream >= size || !siz ? Failure::ReadTruncated : Failure::ReadDamaged;
        return header;
    }
    const uint64_t gridWidth = readBe32(siz + 8);
    const uint64_t gridHeight = readBe32(siz + 12);
    const uint64_t left = readBe32(siz + 16);
    const uint64_t top = readBe32(siz + 20);
    const uint64_t components = uint64_t(siz[40]) << 8 | siz[41];
    if (gridWidth <= left || gridHeight <= top || components == 0) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    header.width = gridWidth - left;
    header.height = gridHeight - top;
    if (overPixelCap(header))
        return header;
    const uint64_t pixels = header.width * header.height;
    header.alpha = components == 2 || components == 4;
    // The decoder holds every component as 32-bit integers, besides the picture.
    header.working = pixels * components * 4 + largestPicture(pixels, std::min<uint64_t>(components, 4), 2);
    // Its coding gives no bound of the picture by the data (a flat picture of 8192 x 8192 takes
    // under 1.5 KB), but each tile has a tile-part: a start-of-tile segment and a start of data,
    // 14 bytes at least.
    const uint64_t tileWidth = readBe32(siz + 24);
    const uint64_t tileHeight = readBe32(siz + 28);
    const uint64_t tileLeft = readBe32(siz + 32);
    const uint64_t tileTop = readBe32(siz + 36);
    if (tileWidth == 0 || tileHeight == 0 || tileLeft > left || tileTop > top) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    // Both counts are below 2^32, and compared by division, so nothing overflows.
    const uint64_t across = (gridWidth - tileLeft + tileWidth - 1) / tileWidth;
    const uint64_t down = (gridHeight - tileTop + tileHeight - 1) / tileHeight;
    if (across > (size - stream) / kJpeg2000TilePartBytes / down)
        header.failure = Failure::ReadTruncated;
    return header;
}

namespace
{

// The attributes of an OpenEXR header the gate needs, as walked from its start to its end.
struct ExrLayout
{
    // Each channel's bytes a sample and its sampling across and down.
    struct Channel
    {
        uint64_t bytes, across, down;
    };
    std::vector<Channel> channels;
    int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool haveWindow = false;
    int compression = -1;
    bool ended = false;
    Failure failure = Failure::ReadSucceeded;
};

// Walks the attributes from text.at on, leaving text.at after the header.
ExrLayout readExrLayout(Text& text)
{
    ExrLayout exr;
    for (int attributes = 0; attributes < 1024 && !text.atEnd(); ++attributes) {
        const uint8_t* start = text.data + text.at;
        const void* nameEnd = std::memchr(start, 0, text.size - text.at);
        if (!nameEnd)
            break;
        const std::string name(reinterpret_cast<const char*>(start));
        text.at += name.size() + 1;
        if (name.empty()) {
            exr.ended = true;
            break;
        }
        const void* typeEnd = std::memchr(text.data + text.at, 0, text.size - text.at);
        if (!typeEnd)
            break;
        const std::string type(reinterpret_cast<const char*>(text.data + text.at));
        text.at += type.size() + 1;
        if (text.size - text.at < 4)
            break;
        const uint64_t length = readLe32(text.data + text.at);
        text.at += 4;
        if (length > text.size - text.at)
            break;
        const uint8_t* value = text.data + text.at;
        if (name == "dataWindow" && type == "box2i" && length == 16) {
            exr.x0 = int32_t(readLe32(value));
            exr.y0 = int32_t(readLe32(value + 4));
            exr.x1 = int32_t(readLe32(value + 8));
            exr.y1 = int32_t(readLe32(value + 12));
            if (exr.x1 < exr.x0 || exr.y1 < exr.y0) {
                exr.failure = Failure::ReadDamaged;
                return exr;
            }
            exr.haveWindow = true;
        } else if (name == "channels" && type == "chlist") {
            // Each channel: its name, then pixel type, linearity, reserved bytes and sampling.
            size_t at = 0;
            while (at < length && value[at] != 0 && exr.channels.size() < 1024) {
                const void* end = std::memchr(value + at, 0, length - at);
                if (!end)
                    break;
                at = size_t(static_cast<const uint8_t*>(end) - value) + 1;
                if (length - at < 16)
                    break;
                const uint32_t pixelType = readLe32(value + at);
                const int32_t across = int32_t(readLe32(value + at + 8));
                const int32_t down = int32_t(readLe32(value + at + 12));
                if (across < 1 || down < 1) {
                    exr.failure = Failure::ReadDamaged;
                    return exr;
                }
                exr.channels.push_back({uint64_t(pixelType == 1 ? 2 : 4), uint64_t(across), uint64_t(down)});
                at += 16;
            }
        } else if (name == "compression" && type == "compression" && length == 1) {
            exr.compression = value[0];
        }
        text.at += size_t(length);
    }
    return exr;
}

// Samples of sampling @p step in the coordinates first to last: the multiples of step among them.
int64_t samplesIn(int64_t first, int64_t last, int64_t step)
{
    const auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return floorDiv(last, step) - floorDiv(first - 1, step);
}

// Inflates the zlib stream of @p size bytes up to @p expected bytes, counted through @p window so
// that no buffer of the whole is held; returns how many it gave (0 when it failed) and sets
// @p midCode to whether zlib stopped inside a match or a stored block begun before the end: it
// stops at each block boundary, so a block that starts right at the end stays unread.
uint64_t inflateUpTo(const uint8_t* in, uint64_t size, uint64_t expected, std::vector<uint8_t>& window, bool& midCode)
{
    z_stream z{};
    if (size > UINT32_MAX || inflateInit(&z) != Z_OK)
        return 0;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(size);
    uint64_t got = 0;
    int result = Z_OK;
    while (got < expected && result == Z_OK) {
        const uInt room = uInt(std::min<uint64_t>(window.size(), expected - got));
        z.next_out = window.data();
        z.avail_out = room;
        result = inflate(&z, Z_BLOCK);
        got += room - z.avail_out;
    }
    // The low 16 bits of zlib's mark are what it wrote of the match it is in, or what is left of
    // the stored block it is in; 0 between two codes or blocks.
    midCode = (inflateMark(&z) & 0xFFFF) != 0;
    inflateEnd(&z);
    return result == Z_OK || result == Z_STREAM_END ? got : 0;
}

// Whether the zlib stream of @p size bytes gives at least @p expected bytes.
bool inflatesTo(const uint8_t* in, uint64_t size, uint64_t expected, std::vector<uint8_t>& window)
{
    bool midCode = false;
    return inflateUpTo(in, size, expected, window, midCode) == expected;
}

} // namespace

bool inflatesWhole(const uint8_t* in, uint64_t size, uint64_t expected, std::vector<uint8_t>& window)
{
    bool midCode = false;
    return expected > 0 && inflateUpTo(in, size, expected, window, midCode) == expected && !midCode;
}

Header inspectExr(Source& src)
{
    Header header;
    header.kind = Kind::Exr;
    const uint8_t* version = src.at(4, 4);
    if (!version) {
        header.failure = Failure::ReadTruncated;
        return header;
    }
    // Deep and multi-part files are not pictures OpenCV reads.
    if (version[1] & 0x18) {
        header.failure = Failure::ReadUnsupported;
        return header;
    }
    Text text(src);
    text.at = 8;
    const ExrLayout exr = readExrLayout(text);
    if (exr.failure != Failure::ReadSucceeded) {
        header.failure = exr.failure;
        return header;
    }
    const auto& layout = exr.channels;
    const uint64_t channels = layout.size();
    const int compression = exr.compression;
    if (exr.haveWindow) {
        header.width = uint64_t(exr.x1 - exr.x0 + 1);
        header.height = uint64_t(exr.y1 - exr.y0 + 1);
    }
    if (!exr.ended || !exr.haveWindow || channels == 0 || compression < 0)
        return unparsed(header, text);
    if (overPixelCap(header))
        return header;
    const uint64_t pixels = header.width * header.height;
    header.alpha = channels == 2 || channels >= 4;
    // The float picture, and the picture converted to the type asked for.
    header.working = 2 * largestPicture(pixels, std::min<uint64_t>(channels, 4), 4);
    uint64_t stored = 0;
    for (const ExrLayout::Channel& c : layout)
        stored += (header.width + c.across - 1) / c.across * ((header.height + c.down - 1) / c.down) * c.bytes;
    if (compression == 0)
        needBytes(header, src.size(), text.at, stored);
    else if (pixels > kExrMaxCompressedPixels)
        header.failure = Failure::ReadTooLarge;
    return header;
}

Header inspectRadiance(Source& src)
{
    Header header;
    header.kind = Kind::Radiance;
    // The header as OpenCV's reader takes it: lines of at most 127 bytes, a format line, a blank
    // line, then the size as "-Y height +X width".
    Text text(src);
    constexpr size_t kLine = 128;
    std::string line = text.line(kLine);
    bool format = false;
    while (!line.empty() && line != "\n") {
        if (line == "FORMAT=32-bit_rle_rgbe\n" || line == "FORMAT=32-bit_rle_xyze\n") {
            format = true;
            break;
        }
        line = text.line(kLine);
    }
    const std::string blank = format ? text.line(kLine) : std::string();
    const std::string size = format ? text.line(kLine) : std::string();
    long long height = 0;
    long long width = 0;
    char tail = 0;
    if (!format || blank != "\n" || std::sscanf(size.c_str(), "-Y %lld +X %lld%c", &height, &width, &tail) < 2)
        return unparsed(header, text);
    if (height <= 0 || width <= 0 || height > 0x7FFFFFFF || width > 0x7FFFFFFF) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
    header.width = uint64_t(width);
    header.height = uint64_t(height);
    if (overPixelCap(header))
        return header;
    const uint64_t pixels = header.width * header.height;
    // The float picture the decoder fills, and the picture converted to the type asked for.
    header.working = 2 * largestPicture(pixels, 3, 4) + 4 * header.width;
    // Rows of 8 to 32767 pixels may be run-length coded: four bytes a row, then for each of the
    // four channels at least two bytes per 127 samples. Other rows store four bytes a pixel.
    const bool runs = header.width >= 8 && header.width <= 0x7FFF;
    const uint64_t rowBytes = runs ? 4 + 4 * 2 * ((header.width + kRadianceRun - 1) / kRadianceRun) : 4 * header.width;
    needBytes(header, src.size(), text.at, rowBytes * header.height);
    return header;
}

Failure exrChunksFailure(const uint8_t* data, size_t size)
{
    Source src(data, size);
    Text text(src);
    text.at = 8;
    const ExrLayout exr = readExrLayout(text);
    // Zlib coding, one line a chunk or sixteen, is the one checked here.
    if (exr.failure != Failure::ReadSucceeded || !exr.ended || !exr.haveWindow
        || (exr.compression != 2 && exr.compression != 3))
        return exr.failure;
    const int64_t lines = exr.compression == 2 ? 1 : 16;
    const int64_t chunks = (exr.y1 - exr.y0) / lines + 1;
    const size_t table = text.at;
    if (uint64_t(chunks) > (size - table) / 8)
        return Failure::ReadTruncated;
    std::vector<uint8_t> window(size_t(64) << 10);
    for (int64_t i = 0; i < chunks; ++i) {
        const uint64_t offset = readLe32(data + table + 8 * i) | uint64_t(readLe32(data + table + 8 * i + 4)) << 32;
        if (offset < table || offset > size || size - offset < 8)
            return Failure::ReadTruncated;
        // A chunk holds its first line and its data's length; the decoder reads chunk i for the
        // lines from the window's top plus i chunks on.
        const int64_t first = exr.y0 + i * lines;
        const int64_t last = std::min(exr.y1, first + lines - 1);
        if (int32_t(readLe32(data + offset)) != first)
            return Failure::ReadDamaged;
        const uint64_t packed = readLe32(data + offset + 4);
        if (packed > size - offset - 8)
            return Failure::ReadTruncated;
        uint64_t expected = 0;
        for (const ExrLayout::Channel& c : exr.channels)
            expected += uint64_t(samplesIn(first, last, int64_t(c.down)))
                        * uint64_t(samplesIn(exr.x0, exr.x1, int64_t(c.across))) * c.bytes;
        // Data at least as long as the lines are stored as they are.
        if (packed >= expected)
            continue;
        // Coded data must give at least the lines: the decoder does not check, and leaves the
        // rest of its buffer (memory it never wrote) in the picture.
        if (!inflatesTo(data + offset + 8, packed, expected, window))
            return Failure::ReadDamaged;
    }
    return Failure::ReadSucceeded;
}

} // namespace ZVImageFile
