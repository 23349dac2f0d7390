#include "imagefile_p.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <zlib.h>

namespace ZVImageFile
{
namespace
{

// The most header bytes the text headers (PNM, PAM, PFM, Radiance) may take.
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

// Reads the value of a TUPLTYPE line as OpenCV's PAM reader does, from the byte after the
// keyword to the end of the line, and returns the tuple type it names (None for an empty value),
// or -1 for another name, which leaves the one named before.
int tupleOf(Text& text)
{
    std::string value;
    const bool ended = text.at > 0 && (text.data[text.at - 1] == '\n' || text.data[text.at - 1] == '\r');
    if (!ended) {
        while (!text.atEnd() && isSpace(text.data[text.at]))
            ++text.at;
        while (!text.atEnd() && text.data[text.at] != '\n' && text.data[text.at] != '\r' && value.size() < 255)
            value += char(text.data[text.at++]);
        while (!value.empty() && isSpace(uint8_t(value.back())))
            value.pop_back();
    }
    while (!text.atEnd() && text.data[text.at] != '\n')
        ++text.at;
    static const char* const kNames[] = {"", "BLACKANDWHITE", "GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
    for (size_t i = 0; i < sizeof kNames / sizeof *kNames; ++i)
        if (value == kNames[i])
            return int(i);
    return value.empty() ? int(PamSamples::None) : -1;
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
    PamSamples::Tuple tuple = PamSamples::None;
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
            const int named = tupleOf(text);
            if (named >= 0)
                tuple = PamSamples::Tuple(named);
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
    if (tuple == PamSamples::None && maxval < 256)
        tuple = depth == 1 ? (maxval == 1 ? PamSamples::BlackAndWhite : PamSamples::Grey) : depth == 3 ? PamSamples::Rgb : tuple;
    header.pam = {depth, maxval, tuple};
    const uint64_t bytes = maxval > 255 ? 2 : 1;
    const uint64_t pixels = header.width * header.height;
    // Besides the picture asked for, the picture as stored, where the gate converts it itself.
    header.working = largestPicture(pixels, depth, bytes) + pixels * depth * bytes;
    needBytes(header, src.size(), text.at, pixels * depth * bytes);
    return header;
}

namespace
{

// The channels of the picture cv::imread makes of a file of @p channels for @p flags.
uint64_t readChannels(uint64_t channels, int flags)
{
    if (flags == cv::IMREAD_UNCHANGED)
        return channels;
    return (flags & cv::IMREAD_COLOR) || ((flags & cv::IMREAD_ANYCOLOR) && channels > 1) ? 3 : 1;
}

} // namespace

bool pamDecodesWhole(const PamSamples& pam, uint64_t width, int flags)
{
    const uint64_t channels = pam.channels;
    const uint64_t target = readChannels(channels, flags);
    // Samples of one bit are spread to grey or colour only.
    if (pam.maxval == 1)
        return target == 1 || target == 3;
    if (target == channels)
        return true;
    // The RGB conversion takes three samples a pixel of the row read.
    if (pam.tuple == PamSamples::Rgb)
        return channels >= 3;
    // The other conversions step through the first width samples of a row (not its pixels), a
    // pixel at a time, and write three samples for each: only a row they fill exactly is whole.
    return 3 * ((width + channels - 1) / channels) == width * target;
}

cv::Mat pamWithReadFlags(const cv::Mat& own, const PamSamples& pam, int flags, cv::MatAllocator* allocator)
{
    cv::Mat samples = own;
    if (own.depth() == CV_16U && !(flags & cv::IMREAD_ANYDEPTH)) {
        samples.create(own.size(), CV_MAKETYPE(CV_8U, own.channels()));
        const int count = own.cols * own.channels();
        for (int y = 0; y < own.rows; ++y) {
            const uint16_t* in = own.ptr<uint16_t>(y);
            uint8_t* out = samples.ptr<uint8_t>(y);
            for (int x = 0; x < count; ++x)
                out[x] = uint8_t(in[x] >> 8);
        }
    }
    const int channels = samples.channels();
    const bool colour = channels >= 3 && pam.tuple != PamSamples::BlackAndWhite && pam.tuple != PamSamples::Grey
                        && pam.tuple != PamSamples::GreyAlpha;
    // Tuples of a colour type hold R, G, B; without one, the reader takes the first three as B, G, R.
    const bool rgb = pam.tuple == PamSamples::Rgb || pam.tuple == PamSamples::RgbAlpha;
    cv::Mat picture;
    if (!colour) {
        cv::extractChannel(samples, picture, 0);
        if (readChannels(uint64_t(channels), flags) == 3)
            cv::cvtColor(picture, picture, cv::COLOR_GRAY2BGR);
    } else if (readChannels(uint64_t(channels), flags) == 3) {
        const int code = channels == 4 ? (rgb ? cv::COLOR_RGBA2BGR : cv::COLOR_BGRA2BGR) : (rgb ? cv::COLOR_RGB2BGR : -1);
        if (code < 0)
            picture = samples;
        else
            cv::cvtColor(samples, picture, code);
    } else {
        const int code = channels == 4 ? (rgb ? cv::COLOR_RGBA2GRAY : cv::COLOR_BGRA2GRAY) : (rgb ? cv::COLOR_RGB2GRAY : cv::COLOR_BGR2GRAY);
        cv::cvtColor(samples, picture, code);
    }
    // Reduced pictures are decoded whole and then made smaller, as cv::imdecode does.
    const int denominator = flags & cv::IMREAD_REDUCED_GRAYSCALE_2 ? 2 : flags & cv::IMREAD_REDUCED_GRAYSCALE_4 ? 4
                          : flags & cv::IMREAD_REDUCED_GRAYSCALE_8 ? 8 : 1;
    if (denominator > 1)
        cv::resize(picture, picture, cv::Size(picture.cols / denominator, picture.rows / denominator), 0, 0, cv::INTER_LINEAR_EXACT);
    cv::Mat out;
    out.allocator = allocator;
    picture.copyTo(out);
    return out;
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

// Attributes an OpenEXR header may hold; more are refused as damaged.
constexpr int kExrMaxAttributes = 4096;
// The longest attribute name or type, with its terminating zero (long names allowed).
constexpr size_t kExrMaxName = 256;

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
    // A tiled file's tile size, level mode (one level, mipmaps, ripmaps) and rounding of level
    // sizes (down or up).
    bool tiled = false;
    uint64_t tileWidth = 0, tileHeight = 0;
    int levelMode = -1;
    int rounding = 0;
    bool ended = false;
    // Where the header ends: the offset table follows.
    uint64_t end = 0;
    Failure failure = Failure::ReadSucceeded;
};

// Returns the length OpenEXR reads for a value of the attribute type @p type whatever the
// length the attribute states, or 0 for a type it reads by that length.
uint64_t exrFixedLength(const std::string& type)
{
    static const std::pair<const char*, uint64_t> kFixed[] = {
        {"box2i", 16},  {"box2f", 16},  {"chromaticities", 32}, {"compression", 1}, {"double", 8},
        {"envmap", 1},  {"float", 4},   {"int", 4},             {"keycode", 28},    {"lineOrder", 1},
        {"m33f", 36},   {"m33d", 72},   {"m44f", 64},           {"m44d", 128},      {"rational", 8},
        {"tiledesc", 9}, {"timecode", 8}, {"v2i", 8},           {"v2f", 8},         {"v2d", 16},
        {"v3i", 12},    {"v3f", 12},    {"v3d", 24},            {"deepImageState", 1},
    };
    for (const auto& fixed : kFixed)
        if (type == fixed.first)
            return fixed.second;
    return 0;
}

// Reads the zero-terminated string at @p at into @p out and moves @p at past it; false when it
// runs past the file or is longer than a name may be.
bool exrString(Source& src, uint64_t& at, std::string& out)
{
    const size_t length = size_t(std::min<uint64_t>(kExrMaxName, src.size() - std::min(src.size(), at)));
    const uint8_t* p = length ? src.at(at, length) : nullptr;
    const void* zero = p ? std::memchr(p, 0, length) : nullptr;
    if (!zero)
        return false;
    out.assign(reinterpret_cast<const char*>(p), size_t(static_cast<const uint8_t*>(zero) - p));
    at += out.size() + 1;
    return true;
}

// Walks the attributes of the header of a single-part file, however large (a preview image or a
// long comment), reading only the values the gate uses. OpenEXR reads a value of a fixed-size
// type, a channel list (to its empty name) and a preview (by its size) by their content, whatever
// length the attribute states: one whose length differs is damaged, so that both walks meet the
// same attributes.
ExrLayout readExrLayout(Source& src)
{
    ExrLayout exr;
    const uint8_t* version = src.at(4, 4);
    exr.tiled = version && (version[1] & 0x02);
    const uint64_t size = src.size();
    uint64_t at = 8;
    // A header that stops inside the file is damaged, one that runs past its end truncated.
    const auto stop = [&](Failure failure) {
        exr.failure = failure;
        return exr;
    };
    for (int attributes = 0;; ++attributes) {
        std::string name;
        if (!exrString(src, at, name))
            return stop(size - std::min(size, at) < kExrMaxName ? Failure::ReadTruncated : Failure::ReadDamaged);
        if (name.empty()) {
            exr.ended = true;
            exr.end = at;
            return exr;
        }
        if (attributes >= kExrMaxAttributes)
            return stop(Failure::ReadDamaged);
        std::string type;
        if (!exrString(src, at, type))
            return stop(size - std::min(size, at) < kExrMaxName ? Failure::ReadTruncated : Failure::ReadDamaged);
        const uint8_t* lengthField = src.at(at, 4);
        if (!lengthField)
            return stop(Failure::ReadTruncated);
        const uint64_t length = readLe32(lengthField);
        at += 4;
        if (length > size - at)
            return stop(Failure::ReadTruncated);
        const uint64_t fixed = exrFixedLength(type);
        if (fixed != 0 && length != fixed)
            return stop(Failure::ReadDamaged);
        if (type == "preview") {
            const uint8_t* extent = length >= 8 ? src.at(at, 8) : nullptr;
            const uint64_t across = extent ? readLe32(extent) : 0;
            const uint64_t down = extent ? readLe32(extent + 4) : 0;
            if (!extent || (down != 0 && across > (length - 8) / 4 / down) || across * down * 4 != length - 8)
                return stop(Failure::ReadDamaged);
        }
        const bool used = (name == "dataWindow" && type == "box2i") || type == "chlist" || (name == "compression" && type == "compression")
                          || (name == "tiles" && type == "tiledesc");
        const uint8_t* value = used ? src.at(at, size_t(length)) : nullptr;
        if (used && !value)
            return stop(Failure::ReadDamaged);
        if (type == "chlist") {
            // The list ends with an empty name: the byte after it ends the value.
            size_t p = 0;
            int entries = 0;
            while (p < length && value[p] != 0 && entries++ <= 1024) {
                const void* nameEnd = std::memchr(value + p, 0, size_t(length) - p);
                p = nameEnd ? size_t(static_cast<const uint8_t*>(nameEnd) - value) + 1 + 16 : size_t(length) + 1;
            }
            if (p + 1 != length)
                return stop(Failure::ReadDamaged);
        }
        if (name == "dataWindow" && value) {
            exr.x0 = int32_t(readLe32(value));
            exr.y0 = int32_t(readLe32(value + 4));
            exr.x1 = int32_t(readLe32(value + 8));
            exr.y1 = int32_t(readLe32(value + 12));
            if (exr.x1 < exr.x0 || exr.y1 < exr.y0)
                return stop(Failure::ReadDamaged);
            exr.haveWindow = true;
        } else if (name == "channels" && type == "chlist") {
            // Each channel: its name, then pixel type, linearity, reserved bytes and sampling.
            exr.channels.clear();
            size_t p = 0;
            while (p < length && value[p] != 0 && exr.channels.size() < 1024) {
                const void* nameEnd = std::memchr(value + p, 0, size_t(length) - p);
                if (!nameEnd)
                    break;
                p = size_t(static_cast<const uint8_t*>(nameEnd) - value) + 1;
                if (length - p < 16)
                    break;
                const uint32_t pixelType = readLe32(value + p);
                const int32_t across = int32_t(readLe32(value + p + 8));
                const int32_t down = int32_t(readLe32(value + p + 12));
                if (across < 1 || down < 1)
                    return stop(Failure::ReadDamaged);
                exr.channels.push_back({uint64_t(pixelType == 1 ? 2 : 4), uint64_t(across), uint64_t(down)});
                p += 16;
            }
        } else if (name == "compression" && value) {
            exr.compression = value[0];
        } else if (name == "tiles" && value) {
            exr.tileWidth = readLe32(value);
            exr.tileHeight = readLe32(value + 4);
            exr.levelMode = value[8] & 0x0F;
            exr.rounding = value[8] >> 4;
        }
        at += length;
    }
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
    const ExrLayout exr = readExrLayout(src);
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
    if (!exr.haveWindow || channels == 0 || compression < 0
        || (exr.tiled && (exr.tileWidth == 0 || exr.tileHeight == 0 || exr.levelMode > 2 || exr.rounding > 1))) {
        header.failure = Failure::ReadDamaged;
        return header;
    }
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
        needBytes(header, src.size(), exr.end, stored);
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

namespace
{

// Returns the bytes the channels of @p exr hold for the pixels of columns x0 to x1 and rows y0 to
// y1 of the data window.
uint64_t exrPixelBytes(const ExrLayout& exr, int64_t x0, int64_t x1, int64_t y0, int64_t y1)
{
    uint64_t bytes = 0;
    for (const ExrLayout::Channel& c : exr.channels)
        bytes += uint64_t(samplesIn(y0, y1, int64_t(c.down))) * uint64_t(samplesIn(x0, x1, int64_t(c.across))) * c.bytes;
    return bytes;
}

// Whether the chunk data of @p packed bytes at @p data gives at least @p expected bytes: data at
// least as long is stored as it is, shorter data is zlib-coded. The decoder does not check the
// coded length, and leaves the rest of its buffer (memory it never wrote) in the picture.
bool exrChunkHolds(const uint8_t* data, uint64_t packed, uint64_t expected, std::vector<uint8_t>& window)
{
    return packed >= expected || inflatesTo(data, packed, expected, window);
}

// The number of levels of a side of @p size pixels in a mipmapped or ripmapped file: one more
// than its base-2 logarithm, rounded down or up.
int exrLevels(uint64_t size, int rounding)
{
    int log = 0;
    while ((uint64_t(1) << (log + 1)) <= size)
        ++log;
    if (rounding == 1 && (uint64_t(1) << log) < size)
        ++log;
    return log + 1;
}

// The size of a side of @p size pixels at level @p level.
uint64_t exrLevelSize(uint64_t size, int level, int rounding)
{
    const uint64_t levelSize = rounding == 1 ? (size + (uint64_t(1) << level) - 1) >> level : size >> level;
    return std::max<uint64_t>(levelSize, 1);
}

// The entries of a tiled file's offset table: the tiles of every level.
uint64_t exrTileCount(const ExrLayout& exr, uint64_t width, uint64_t height)
{
    const auto tiles = [&](int lx, int ly) {
        return ((exrLevelSize(width, lx, exr.rounding) + exr.tileWidth - 1) / exr.tileWidth)
               * ((exrLevelSize(height, ly, exr.rounding) + exr.tileHeight - 1) / exr.tileHeight);
    };
    uint64_t count = 0;
    if (exr.levelMode == 0) {
        count = tiles(0, 0);
    } else if (exr.levelMode == 1) {
        for (int l = 0, n = exrLevels(std::max(width, height), exr.rounding); l < n; ++l)
            count += tiles(l, l);
    } else {
        for (int ly = 0, ny = exrLevels(height, exr.rounding); ly < ny; ++ly)
            for (int lx = 0, nx = exrLevels(width, exr.rounding); lx < nx; ++lx)
                count += tiles(lx, ly);
    }
    return count;
}

// Checks the tiles of the full-resolution level of a tiled zlib-coded file, which the decoder
// reads (the first entries of the offset table, row by row): each must stand where the table
// puts it, for the tile it is read as, and give the pixels of its part of the data window.
Failure exrTilesFailure(const uint8_t* data, size_t size, const ExrLayout& exr)
{
    const uint64_t width = uint64_t(exr.x1 - exr.x0 + 1);
    const uint64_t height = uint64_t(exr.y1 - exr.y0 + 1);
    const uint64_t across = (width + exr.tileWidth - 1) / exr.tileWidth;
    const uint64_t down = (height + exr.tileHeight - 1) / exr.tileHeight;
    const uint64_t table = exr.end;
    if (exrTileCount(exr, width, height) > (size - table) / 8)
        return Failure::ReadTruncated;
    std::vector<uint8_t> window(size_t(64) << 10);
    for (uint64_t i = 0; i < across * down; ++i) {
        const uint64_t offset = readLe32(data + table + 8 * i) | uint64_t(readLe32(data + table + 8 * i + 4)) << 32;
        // A tile holds its column, row and levels, then its data's length.
        if (offset < table || offset > size || size - offset < 20)
            return Failure::ReadTruncated;
        const uint64_t column = i % across;
        const uint64_t row = i / across;
        if (readLe32(data + offset) != column || readLe32(data + offset + 4) != row || readLe32(data + offset + 8) != 0
            || readLe32(data + offset + 12) != 0)
            return Failure::ReadDamaged;
        const uint64_t packed = readLe32(data + offset + 16);
        if (packed > size - offset - 20)
            return Failure::ReadTruncated;
        const int64_t left = exr.x0 + int64_t(column * exr.tileWidth);
        const int64_t top = exr.y0 + int64_t(row * exr.tileHeight);
        const uint64_t expected = exrPixelBytes(exr, left, std::min(exr.x1, left + int64_t(exr.tileWidth) - 1), top,
                                                std::min(exr.y1, top + int64_t(exr.tileHeight) - 1));
        if (!exrChunkHolds(data + offset + 20, packed, expected, window))
            return Failure::ReadDamaged;
    }
    return Failure::ReadSucceeded;
}

} // namespace

Failure exrChunksFailure(const uint8_t* data, size_t size)
{
    Source src(data, size);
    const ExrLayout exr = readExrLayout(src);
    // Zlib coding, one line a chunk or sixteen (a tile a chunk in a tiled file), is the one
    // checked here.
    if (exr.failure != Failure::ReadSucceeded || !exr.ended || !exr.haveWindow
        || (exr.compression != 2 && exr.compression != 3))
        return exr.failure;
    if (exr.tiled)
        return exrTilesFailure(data, size, exr);
    const int64_t lines = exr.compression == 2 ? 1 : 16;
    const int64_t chunks = (exr.y1 - exr.y0) / lines + 1;
    const uint64_t table = exr.end;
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
        if (!exrChunkHolds(data + offset + 8, packed, exrPixelBytes(exr, exr.x0, exr.x1, first, last), window))
            return Failure::ReadDamaged;
    }
    return Failure::ReadSucceeded;
}

} // namespace ZVImageFile
