#include "imagefile_p.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ZVImageFile
{
namespace
{

constexpr uint32_t kUndefinedLength = 0xFFFFFFFFu;
constexpr uint16_t kDelimiterGroup = 0xFFFE;
constexpr uint16_t kItem = 0xE000;
constexpr uint16_t kItemEnd = 0xE00D;
constexpr uint16_t kSequenceEnd = 0xE0DD;

struct Encoding
{
    bool explicitVr;
    bool bigEndian;
};

// Items of a sequence hold data sets; items of encapsulated pixel data hold raw fragments.
enum class Scope { DataSet, Item, Sequence, Fragments };

struct Level
{
    Scope scope;
    // The end of the value, or of the enclosing level when the length is undefined.
    uint64_t end;
    bool undefinedLength;
    Encoding encoding;
    // The tag of the last element of this data set or item, to which the next one must ascend.
    uint64_t lastTag = 0;
    bool anyTag = false;
};

struct ElementHeader
{
    uint16_t group = 0;
    uint16_t element = 0;
    char vr[2] = {0, 0};
    uint32_t length = 0;
    size_t size = 0;

    bool is(const char* name) const { return vr[0] == name[0] && vr[1] == name[1]; }
};

uint16_t read16(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t read32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Only the standard value representations are accepted: for any other the length field's size
// would be a guess, and a guess that differs from DCMTK's would walk a different structure.
bool knownVr(const char* vr, bool* longLength)
{
    static const char kShort[] = "AEASATCSDADSDTFDFLISLOLTPNSHSLSSSTTMUIULUS";
    static const char kLong[] = "OBODOFOLOVOWSQSVUCUNURUTUV";
    for (const char* list : {kShort, kLong}) {
        for (const char* v = list; *v; v += 2) {
            if (v[0] == vr[0] && v[1] == vr[1]) {
                *longLength = list == kLong;
                return true;
            }
        }
    }
    return false;
}

// Reads the element header at @p p that must fit before @p end, which is the end of the file
// when @p fileEnd is set.
Failure readHeader(Source& src, uint64_t p, uint64_t end, bool fileEnd, Encoding encoding, ElementHeader& h)
{
    const Failure cut = fileEnd ? Failure::ReadTruncated : Failure::ReadDamaged;
    if (end - p < 8)
        return cut;
    const uint8_t* at = src.at(p, end - p >= 12 ? 12 : 8);
    if (!at)
        return Failure::ReadTruncated;
    h.group = read16(at, encoding.bigEndian);
    h.element = read16(at + 2, encoding.bigEndian);
    h.vr[0] = h.vr[1] = 0;
    // Items and delimiters carry no value representation, whatever the transfer syntax.
    if (!encoding.explicitVr || h.group == kDelimiterGroup) {
        h.length = read32(at + 4, encoding.bigEndian);
        h.size = 8;
        return Failure::ReadSucceeded;
    }
    h.vr[0] = char(at[4]);
    h.vr[1] = char(at[5]);
    bool longLength = false;
    if (!knownVr(h.vr, &longLength))
        return Failure::ReadDamaged;
    if (!longLength) {
        h.length = read16(at + 6, encoding.bigEndian);
        h.size = 8;
        return Failure::ReadSucceeded;
    }
    if (end - p < 12)
        return cut;
    h.length = read32(at + 8, encoding.bigEndian);
    h.size = 12;
    return Failure::ReadSucceeded;
}

bool startsWithItem(Source& src, uint64_t value, uint32_t length, bool bigEndian)
{
    const uint8_t* v = length >= 8 ? src.at(value, 4) : nullptr;
    return v && read16(v, bigEndian) == kDelimiterGroup && read16(v + 2, bigEndian) == kItem;
}

bool isPixelData(const ElementHeader& h)
{
    return h.group == 0x7FE0 && h.element == 0x0010;
}

// Walks the file meta header (always explicit little endian) from @p p; sets @p p past it and
// @p syntax to the transfer syntax of the data set.
Failure walkMetaHeader(Source& src, uint64_t& p, std::string& syntax)
{
    const uint64_t size = src.size();
    const Encoding meta{true, false};
    bool haveGroupLength = false;
    uint32_t groupLength = 0;
    uint64_t groupStart = 0;
    const uint8_t* group = nullptr;
    while (size - p >= 4 && (group = src.at(p, 2)) && read16(group, false) == 0x0002) {
        ElementHeader h;
        const Failure header = readHeader(src, p, size, true, meta, h);
        if (header != Failure::ReadSucceeded)
            return header;
        if (h.is("SQ") || h.length == kUndefinedLength)
            return Failure::ReadDamaged;
        if (size - p - h.size < h.length)
            return Failure::ReadTruncated;
        const uint64_t value = p + h.size;
        p += h.size + h.length;
        if (h.element == 0x0000) {
            const uint8_t* v = h.length == 4 ? src.at(value, 4) : nullptr;
            if (!v || haveGroupLength)
                return Failure::ReadDamaged;
            haveGroupLength = true;
            groupLength = read32(v, false);
            groupStart = p;
        } else if (h.element == 0x0010) {
            const uint8_t* v = src.at(value, h.length);
            if (!v)
                return Failure::ReadDamaged;
            syntax.assign(reinterpret_cast<const char*>(v), h.length);
        }
    }
    // DCMTK ends the meta header where its group length says; the walk ends it at the first
    // element of another group. Both must agree, or the data set would be read from elsewhere.
    if (haveGroupLength && p - groupStart != groupLength)
        return p == size ? Failure::ReadTruncated : Failure::ReadDamaged;
    while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' '))
        syntax.pop_back();
    return syntax.empty() ? Failure::ReadDamaged : Failure::ReadSucceeded;
}

// Notes what the element @p h at the top level of the data set, with its value at @p at, states
// of the pixels.
void notePixels(Source& src, uint64_t at, const ElementHeader& h, Encoding encoding, DicomPixels& pixels)
{
    const bool bigEndian = encoding.bigEndian;
    if (isPixelData(h)) {
        pixels.havePixelData = true;
        pixels.encapsulated = pixels.encapsulated || h.length == kUndefinedLength;
        pixels.pixelLength = h.length == kUndefinedLength ? 0 : h.length;
        pixels.pixelLengthBytes = h.size == 12 || !encoding.explicitVr ? 4 : 2;
        pixels.pixelLengthAt = at - uint64_t(pixels.pixelLengthBytes);
        pixels.pixelBigEndian = bigEndian;
        pixels.pixelValueAt = at;
        return;
    }
    if (h.group != 0x0028 || h.length == kUndefinedLength)
        return;
    // Integer and code strings are short; a longer value is read no further than this.
    const uint32_t length = std::min<uint32_t>(h.length, 64);
    const uint8_t* value = src.at(at, length);
    if (!value)
        return;
    if (h.element == 0x0004) {
        std::string photometric(reinterpret_cast<const char*>(value), length);
        while (!photometric.empty() && (photometric.back() == ' ' || photometric.back() == '\0'))
            photometric.pop_back();
        pixels.ybr422 = photometric == "YBR_FULL_422" || photometric == "YBR_PARTIAL_422";
        pixels.photometricSamples = dicomPhotometricSamples(photometric);
        return;
    }
    if (h.element == 0x0008) {
        pixels.framesAt = at;
        pixels.framesLength = h.length;
        // Number of frames, an integer string; a missing, empty or unreadable one means one frame.
        uint64_t frames = 0;
        bool digits = false;
        for (uint32_t i = 0; i < length; ++i) {
            const char c = char(value[i]);
            if (c >= '0' && c <= '9' && frames < (uint64_t(1) << 40)) {
                frames = frames * 10 + uint64_t(c - '0');
                digits = true;
            } else if (c != ' ' && c != '+' && c != '\0') {
                break;
            }
        }
        pixels.frames = digits && frames > 0 ? frames : 1;
        return;
    }
    if (h.length != 2)
        return;
    const uint64_t v = read16(value, bigEndian);
    switch (h.element) {
    case 0x0002: pixels.samples = v; break;
    case 0x0010: pixels.rows = v; break;
    case 0x0011: pixels.columns = v; break;
    case 0x0100: pixels.bitsAllocated = v; break;
    default: break;
    }
}

} // namespace

uint64_t dicomPhotometricSamples(const std::string& photometric)
{
    if (photometric == "MONOCHROME1" || photometric == "MONOCHROME2" || photometric == "PALETTE COLOR")
        return 1;
    if (photometric == "RGB" || photometric == "HSV" || photometric.compare(0, 4, "YBR_") == 0)
        return 3;
    if (photometric == "ARGB" || photometric == "CMYK")
        return 4;
    return 0;
}

uint64_t dicomFrameBytes(const DicomPixels& pixels)
{
    const uint64_t samples = pixels.ybr422 && pixels.samples == 3 ? 2 : pixels.samples;
    // Rows, columns, samples and bits allocated are 16-bit values: the product fits.
    const uint64_t bytes = (pixels.rows * pixels.columns * samples * pixels.bitsAllocated + 7) / 8;
    return std::min(bytes + bytes % 2, pixels.pixelLength);
}

Failure dicomWalk(Source& src, DicomPixels* pixels, int maxDepth)
{
    const uint64_t size = src.size();
    const uint8_t* magic = src.at(128, 4);
    if (!magic || std::memcmp(magic, "DICM", 4) != 0)
        return Failure::ReadTruncated;
    uint64_t p = 132;
    std::string syntax;
    const Failure meta = walkMetaHeader(src, p, syntax);
    if (meta != Failure::ReadSucceeded)
        return meta;
    const DcmXfer xfer(syntax.c_str());
    // A deflated data set cannot be walked without inflating it first.
    if (xfer.getXfer() == EXS_Unknown || xfer.getStreamCompression() != ESC_none)
        return Failure::ReadUnsupported;
    DicomPixels found;
    found.encapsulated = xfer.isEncapsulated();

    std::vector<Level> levels;
    levels.push_back({Scope::DataSet, size, false, {bool(xfer.isExplicitVR()), bool(xfer.isBigEndian())}});
    int sequences = 0;
    uint64_t elements = 0;
    while (!levels.empty()) {
        const Level top = levels.back();
        // A value or an undefined length that reaches past the end of the file means a cut file.
        const Failure cut = top.end == size ? Failure::ReadTruncated : Failure::ReadDamaged;
        if (p == top.end) {
            if (top.undefinedLength)
                return cut; // never closed by its delimiter
            if (top.scope == Scope::Sequence || top.scope == Scope::Fragments)
                --sequences;
            levels.pop_back();
            continue;
        }
        // Each element becomes an object of DCMTK's; a zero-filled stretch of an implicit VR file
        // (a hole of a sparse file) would be millions of empty elements.
        if (++elements > kDicomMaxElements)
            return Failure::ReadDamaged;
        ElementHeader h;
        const Failure header = readHeader(src, p, top.end, top.end == size, top.encoding, h);
        if (header != Failure::ReadSucceeded)
            return header;
        const uint64_t value = p + h.size;
        const uint64_t room = top.end - value;

        if (top.scope == Scope::Sequence || top.scope == Scope::Fragments) {
            if (h.group != kDelimiterGroup)
                return Failure::ReadDamaged;
            if (h.element == kSequenceEnd) {
                if (!top.undefinedLength)
                    return Failure::ReadDamaged;
                p = value;
                --sequences;
                levels.pop_back();
                continue;
            }
            if (h.element != kItem)
                return Failure::ReadDamaged;
            p = value;
            if (h.length == kUndefinedLength) {
                if (top.scope == Scope::Fragments)
                    return Failure::ReadDamaged;
                levels.push_back({Scope::Item, top.end, true, top.encoding});
            } else if (h.length > room) {
                return cut;
            } else if (top.scope == Scope::Fragments) {
                p += h.length;
            } else {
                levels.push_back({Scope::Item, value + h.length, false, top.encoding});
            }
            continue;
        }

        if (h.group == kDelimiterGroup) {
            if (h.element != kItemEnd || top.scope != Scope::Item || !top.undefinedLength)
                return Failure::ReadDamaged;
            p = value;
            levels.pop_back();
            continue;
        }
        // Tags ascend within a data set or item; DCMTK would search its list for the place of
        // each one that does not, which costs time in the square of their number.
        const uint64_t tag = uint64_t(h.group) << 16 | h.element;
        if (top.anyTag && tag <= top.lastTag)
            return Failure::ReadDamaged;
        levels.back().lastTag = tag;
        levels.back().anyTag = true;
        Scope nested = Scope::DataSet;
        Encoding inner = top.encoding;
        // An unknown element of undefined length holds items in implicit little endian.
        const Encoding implicitLittle{false, false};
        if (h.length == kUndefinedLength) {
            if (isPixelData(h))
                nested = Scope::Fragments;
            else if (!top.encoding.explicitVr || h.is("SQ"))
                nested = Scope::Sequence;
            else if (h.is("UN")) {
                nested = Scope::Sequence;
                inner = implicitLittle;
            } else {
                return Failure::ReadDamaged;
            }
        } else {
            if (h.length > room)
                return cut;
            // Without explicit value representations DCMTK takes sequences from its dictionary
            // (private ones included), so any value that starts with an item is walked as one.
            if (top.encoding.explicitVr) {
                if (h.is("SQ"))
                    nested = Scope::Sequence;
                else if (h.is("UN") && startsWithItem(src, value, h.length, false)) {
                    nested = Scope::Sequence;
                    inner = implicitLittle;
                }
            } else if (!isPixelData(h) && startsWithItem(src, value, h.length, top.encoding.bigEndian)) {
                nested = Scope::Sequence;
            }
        }
        if (levels.size() == 1)
            notePixels(src, value, h, top.encoding, found);
        if (nested == Scope::DataSet) {
            p = value + h.length;
            continue;
        }
        if (++sequences > maxDepth)
            return Failure::ReadDamaged;
        const bool undefined = h.length == kUndefinedLength;
        levels.push_back({nested, undefined ? top.end : value + h.length, undefined, inner});
        p = value;
    }
    if (pixels)
        *pixels = found;
    return p == size ? Failure::ReadSucceeded : Failure::ReadDamaged;
}

} // namespace ZVImageFile
