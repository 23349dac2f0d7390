#include "ZVImageConvert.h"
#include "ZVImageFileReader.h"

#include "gatesamples.h"
#include "zvbadfiles.h"
#include "zvmemorypeak.h"
#include "zvtest.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

// The reading gate against the reference decoders, on mutated files. Each case takes one seed
// file of an accepted format, made here by the libraries' own writers, mutates it (bit flips,
// length edits, truncation, duplicated or dropped segments and chunks, junk between them) and
// checks three rules:
//   1. the gate refuses the file, or gives the pixels cv::imdecode gives for the same bytes and
//      flags; each is decoded twice, into buffers filled with zeros and with 0xFF: two reads of
//      the gate that differ, or write past the picture, break the rule, and a reference that does
//      gives no picture to compare with (the gate may read it or refuse it);
//   2. a file that the reference decodes without any warning and with every pixel present (libjpeg,
//      libpng and libtiff with handlers that record every warning; for PNM, PAM, PFM, OpenEXR and
//      plain BMP, whose decoders have no warnings and refuse any short file, OpenCV's success),
//      its picture whole, is read;
//   3. the resident peak of the read stays within the bytes read, 8 MB and what the decoder of
//      the largest picture involved may hold (not measured under a sanitizer, whose shadow
//      memory counts in it).
// ZV_GATE_DIFF_SEED sets the first case's seed (each case's own seed is the next number), and
// ZV_GATE_DIFF_RUNS the number of cases, so that a failing case is replayed alone by its seed
// and a longer run finds more. The files that break a rule are kept in the test's folder.

namespace
{

constexpr quint64 kDefaultSeed = 0x5eed42;
constexpr int kDefaultRuns = 4000;

enum class Format { Jpeg, Png, Tiff, Bmp, Pnm, Pam, Pfm, SunRaster, Jpeg2000, WebP, Exr, Radiance, Dicom };

const char* formatName(Format format)
{
    switch (format) {
    case Format::Jpeg: return "JPEG";
    case Format::Png: return "PNG";
    case Format::Tiff: return "TIFF";
    case Format::Bmp: return "BMP";
    case Format::Pnm: return "PNM";
    case Format::Pam: return "PAM";
    case Format::Pfm: return "PFM";
    case Format::SunRaster: return "Sun raster";
    case Format::Jpeg2000: return "JPEG 2000";
    case Format::WebP: return "WebP";
    case Format::Exr: return "OpenEXR";
    case Format::Radiance: return "Radiance";
    case Format::Dicom: return "DICOM";
    }
    return "?";
}

struct Seed
{
    QString name;
    Format format;
    QByteArray bytes;
    const char* suffix;
};

// A part of a file that a mutation can duplicate, drop or put junk beside: a JPEG marker segment
// (a scan with its entropy-coded data), a PNG chunk, a TIFF directory entry.
struct Unit
{
    int begin;
    int end;
    // Where its length field lies (-1: none) and how many bytes it has, most significant first.
    int lengthAt;
    int lengthBytes;
};

int be16(const QByteArray& b, int at)
{
    return uchar(b[at]) << 8 | uchar(b[at + 1]);
}

quint32 readBe32(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 | quint32(uchar(b[at + 2])) << 8 | uchar(b[at + 3]);
}

std::vector<Unit> jpegUnits(const QByteArray& b)
{
    std::vector<Unit> units;
    int pos = 2;
    while (pos + 4 <= b.size() && uchar(b[pos]) == 0xFF) {
        const int marker = uchar(b[pos + 1]);
        if (marker == 0xD9) {
            units.push_back({pos, pos + 2, -1, 0});
            break;
        }
        if (marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
            ++pos;
            continue;
        }
        int end = pos + 2 + be16(b, pos + 2);
        if (end > b.size())
            break;
        if (marker == 0xDA) {
            while (end + 1 < b.size() && !(uchar(b[end]) == 0xFF && uchar(b[end + 1]) != 0 && (uchar(b[end + 1]) < 0xD0 || uchar(b[end + 1]) > 0xD7)))
                ++end;
        }
        units.push_back({pos, end, pos + 2, 2});
        pos = end;
    }
    return units;
}

std::vector<Unit> pngUnits(const QByteArray& b)
{
    std::vector<Unit> units;
    for (int pos = 8; pos + 12 <= b.size();) {
        const qint64 end = qint64(pos) + 12 + readBe32(b, pos);
        if (end > b.size())
            break;
        units.push_back({pos, int(end), pos, 4});
        pos = int(end);
    }
    return units;
}

struct TiffLayout
{
    bool little = true;
    bool big = false;
    int countAt = 0;
    int count = 0;
    int entriesAt = 0;
    int entrySize = 12;
};

bool tiffLayout(const QByteArray& b, TiffLayout& layout)
{
    if (b.size() < 16 || !(b.startsWith("II") || b.startsWith("MM")))
        return false;
    layout.little = b[0] == 'I';
    auto value = [&](int at, int bytes) {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint64(uchar(b[at + i])) << (8 * (layout.little ? i : bytes - 1 - i));
        return v;
    };
    layout.big = value(2, 2) == 43;
    const quint64 ifd = layout.big ? value(8, 8) : value(4, 4);
    const int countBytes = layout.big ? 8 : 2;
    layout.entrySize = layout.big ? 20 : 12;
    if (ifd + quint64(countBytes) > quint64(b.size()))
        return false;
    layout.countAt = int(ifd);
    const quint64 count = value(layout.countAt, countBytes);
    layout.entriesAt = layout.countAt + countBytes;
    if (count == 0 || quint64(layout.entriesAt) + count * quint64(layout.entrySize) > quint64(b.size()))
        return false;
    layout.count = int(count);
    return true;
}

std::vector<Unit> tiffUnits(const QByteArray& b)
{
    std::vector<Unit> units;
    TiffLayout layout;
    if (!tiffLayout(b, layout))
        return units;
    for (int i = 0; i < layout.count; ++i) {
        const int at = layout.entriesAt + i * layout.entrySize;
        units.push_back({at, at + layout.entrySize, -1, 0});
    }
    return units;
}

std::vector<Unit> unitsOf(Format format, const QByteArray& b)
{
    switch (format) {
    case Format::Jpeg: return jpegUnits(b);
    case Format::Png: return pngUnits(b);
    case Format::Tiff: return tiffUnits(b);
    default: return {};
    }
}

class Mutator
{
public:
    explicit Mutator(quint64 seed) : m_rng(seed) {}

    quint32 below(quint32 n) { return n == 0 ? 0 : quint32(m_rng() % n); }
    bool chance(int percent) { return int(below(100)) < percent; }

    // Mutates @p b, a file of @p format, and returns what was done.
    QString mutate(Format format, QByteArray& b)
    {
        const std::vector<Unit> units = unitsOf(format, b);
        for (;;) {
            switch (below(11)) {
            case 0: return bitFlips(b);
            case 1: return byteValues(b);
            case 2: return truncate(format, b);
            case 3: return insertBytes(b);
            case 4: return deleteBytes(b);
            case 5:
                if (!units.empty())
                    return lengthEdit(format, b, units);
                return genericLengthEdit(b);
            case 6:
                if (!units.empty())
                    return duplicate(format, b, units);
                break;
            case 7:
                if (!units.empty())
                    return drop(format, b, units);
                break;
            case 8:
                if (!units.empty())
                    return junkBetween(format, b, units);
                break;
            case 9:
                if (format == Format::Png && !units.empty())
                    return chunkEdit(b, units);
                if (format == Format::Tiff && !units.empty())
                    return entryEdit(b, units);
                if (format == Format::Jpeg && !units.empty())
                    return segmentEdit(b, units);
                break;
            case 10:
                if (!units.empty())
                    return twoMutations(format, b);
                break;
            }
        }
    }

private:
    QString twoMutations(Format format, QByteArray& b)
    {
        const QString first = mutate(format, b);
        return first + QStringLiteral("; then ") + mutate(format, b);
    }

    QString bitFlips(QByteArray& b)
    {
        QStringList what;
        const int flips = 1 + int(below(chance(70) ? 2 : 8));
        for (int i = 0; i < flips; ++i) {
            const int at = int(below(quint32(b.size())));
            const int bit = int(below(8));
            b[at] = char(uchar(b[at]) ^ (1 << bit));
            what << QStringLiteral("%1:%2").arg(at).arg(bit);
        }
        return QStringLiteral("bit flips at byte:bit %1").arg(what.join(QLatin1Char(' ')));
    }

    QString byteValues(QByteArray& b)
    {
        static const uchar kValues[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xD9, 0xD8, 0xFE};
        const int at = int(below(quint32(b.size())));
        const uchar value = chance(50) ? kValues[below(sizeof kValues)] : uchar(below(256));
        b[at] = char(value);
        return QStringLiteral("byte %1 set to 0x%2").arg(at).arg(value, 2, 16, QLatin1Char('0'));
    }

    QString truncate(Format format, QByteArray& b)
    {
        const int keep = 1 + int(below(quint32(b.size() - 1)));
        b.truncate(keep);
        if (chance(50) && format == Format::Jpeg) {
            b += QByteArray("\xFF\xD9", 2);
            return QStringLiteral("cut to %1 bytes, an end marker appended").arg(keep);
        }
        if (chance(50) && format == Format::Png) {
            b += ZVBadFiles::pngChunk("IEND", QByteArray());
            return QStringLiteral("cut to %1 bytes, IEND appended").arg(keep);
        }
        return QStringLiteral("cut to %1 bytes").arg(keep);
    }

    QByteArray junk()
    {
        const int n = 1 + int(below(8));
        switch (below(6)) {
        case 0: return QByteArray(n, '\0');
        case 1: return QByteArray(n, '\xFF');
        case 2: return QByteArray("\xFF\xD9", 2);
        case 3: return QByteArray(1, '\xD9');
        case 4: return QByteArray(1, '\xFF') + char(below(256));
        default: {
            QByteArray bytes(n, '\0');
            for (char& c : bytes)
                c = char(below(256));
            return bytes;
        }
        }
    }

    static QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

    QString insertBytes(QByteArray& b)
    {
        const int at = int(below(quint32(b.size() + 1)));
        const QByteArray bytes = junk();
        b.insert(at, bytes);
        return QStringLiteral("inserted %1 at %2").arg(hex(bytes)).arg(at);
    }

    QString deleteBytes(QByteArray& b)
    {
        const int at = int(below(quint32(b.size())));
        const int n = 1 + int(below(chance(70) ? 4 : 64));
        b.remove(at, n);
        return QStringLiteral("removed %1 bytes at %2").arg(n).arg(at);
    }

    qint64 delta()
    {
        static const int kDeltas[] = {-2, -1, 1, 2, 4, -4, 16};
        return chance(75) ? kDeltas[below(sizeof kDeltas / sizeof *kDeltas)] : qint64(below(1u << 16)) - 32768;
    }

    QString genericLengthEdit(QByteArray& b)
    {
        const int at = int(below(quint32(std::min(b.size() - 1, 128))));
        const qint64 d = delta();
        b[at] = char(uchar(b[at]) + d);
        return QStringLiteral("byte %1 of the header changed by %2").arg(at).arg(d);
    }

    QString lengthEdit(Format format, QByteArray& b, const std::vector<Unit>& units)
    {
        if (format == Format::Tiff)
            return entryEdit(b, units);
        const Unit& unit = units[below(quint32(units.size()))];
        if (unit.lengthAt < 0)
            return bitFlips(b);
        const qint64 d = delta();
        if (unit.lengthBytes == 2) {
            const int length = (be16(b, unit.lengthAt) + int(d)) & 0xFFFF;
            b[unit.lengthAt] = char(length >> 8);
            b[unit.lengthAt + 1] = char(length);
        } else {
            b.replace(unit.lengthAt, 4, ZVGateSamples::bigEndian32(quint32(readBe32(b, unit.lengthAt) + d)));
        }
        return QStringLiteral("length of the %1 at %2 changed by %3").arg(unitName(format, b, unit)).arg(unit.begin).arg(d);
    }

    static QString unitName(Format format, const QByteArray& b, const Unit& unit)
    {
        if (format == Format::Jpeg)
            return QStringLiteral("segment FF%1").arg(QString::number(uchar(b[unit.begin + 1]), 16).toUpper());
        if (format == Format::Png)
            return QStringLiteral("chunk %1").arg(QString::fromLatin1(b.mid(unit.begin + 4, 4)));
        return QStringLiteral("entry");
    }

    QString duplicate(Format format, QByteArray& b, const std::vector<Unit>& units)
    {
        const Unit& unit = units[below(quint32(units.size()))];
        if (format == Format::Tiff) {
            // A repeated tag: the entry written over another one (or itself).
            const Unit& other = units[below(quint32(units.size()))];
            b.replace(other.begin, other.end - other.begin, b.mid(unit.begin, unit.end - unit.begin));
            return QStringLiteral("directory entry at %1 copied over the one at %2").arg(unit.begin).arg(other.begin);
        }
        const int times = chance(80) ? 1 : 2 + int(below(chance(50) ? 8 : 400));
        const QByteArray copy = b.mid(unit.begin, unit.end - unit.begin);
        for (int i = 0; i < times; ++i)
            b.insert(unit.end, copy);
        return QStringLiteral("%1 at %2 (%3 bytes) repeated %4 times").arg(unitName(format, b, unit)).arg(unit.begin).arg(copy.size()).arg(times);
    }

    QString drop(Format format, QByteArray& b, const std::vector<Unit>& units)
    {
        const Unit& unit = units[below(quint32(units.size()))];
        const QString name = unitName(format, b, unit);
        if (format == Format::Tiff) {
            TiffLayout layout;
            if (!tiffLayout(b, layout))
                return bitFlips(b);
            // The entries after it move up, the count goes down; the next directory's offset
            // follows the last entry.
            const int tail = layout.entriesAt + layout.count * layout.entrySize + (layout.big ? 8 : 4);
            if (tail > b.size())
                return bitFlips(b);
            b.remove(unit.begin, unit.end - unit.begin);
            b.insert(tail - layout.entrySize, QByteArray(layout.entrySize, '\0'));
            const int count = layout.count - 1;
            const int countBytes = layout.big ? 8 : 2;
            for (int i = 0; i < countBytes; ++i)
                b[layout.countAt + i] = char(layout.little ? (i < 4 ? count >> (8 * i) : 0) : (countBytes - 1 - i < 4 ? count >> (8 * (countBytes - 1 - i)) : 0));
            return QStringLiteral("directory entry at %1 dropped").arg(unit.begin);
        }
        b.remove(unit.begin, unit.end - unit.begin);
        return QStringLiteral("%1 at %2 dropped").arg(name).arg(unit.begin);
    }

    QString junkBetween(Format format, QByteArray& b, const std::vector<Unit>& units)
    {
        const Unit& unit = units[below(quint32(units.size()))];
        const QByteArray bytes = junk();
        const QString name = unitName(format, b, unit);
        b.insert(unit.end, bytes);
        return QStringLiteral("%1 inserted after the %2 at %3").arg(hex(bytes)).arg(name).arg(unit.begin);
    }

    // Bits of a chunk's data flipped, its checksum made right, so that the change reaches past
    // the check every reader makes first.
    QString chunkEdit(QByteArray& b, const std::vector<Unit>& units)
    {
        const Unit& unit = units[below(quint32(units.size()))];
        const int length = unit.end - unit.begin - 12;
        const QString name = unitName(Format::Png, b, unit);
        if (length <= 0)
            return bitFlips(b);
        QStringList what;
        const int flips = 1 + int(below(3));
        for (int i = 0; i < flips; ++i) {
            const int at = unit.begin + 8 + int(below(quint32(length)));
            const int bit = int(below(8));
            b[at] = char(uchar(b[at]) ^ (1 << bit));
            what << QStringLiteral("%1:%2").arg(at).arg(bit);
        }
        const QByteArray type = b.mid(unit.begin + 4, 4);
        b.replace(unit.begin, unit.end - unit.begin, ZVBadFiles::pngChunk(type.constData(), b.mid(unit.begin + 8, length)));
        return QStringLiteral("%1 at %2: bits %3 flipped, checksum made right").arg(name).arg(unit.begin).arg(what.join(QLatin1Char(' ')));
    }

    // A field of a directory entry (type, count or value) set to a neighbour or an extreme.
    QString entryEdit(QByteArray& b, const std::vector<Unit>& units)
    {
        TiffLayout layout;
        if (!tiffLayout(b, layout))
            return bitFlips(b);
        const Unit& unit = units[below(quint32(units.size()))];
        const int valueBytes = layout.big ? 8 : 4;
        static const char* const kFields[] = {"type", "count", "value"};
        const int field = int(below(3));
        const int at = field == 0 ? unit.begin + 2 : field == 1 ? unit.begin + 4 : unit.begin + 4 + valueBytes;
        const auto read = [&](int offset, int size) {
            quint64 v = 0;
            for (int i = 0; i < size; ++i)
                v |= quint64(uchar(b[offset + i])) << (8 * (layout.little ? i : size - 1 - i));
            return v;
        };
        // A single SHORT value fills the first two bytes of its field, whatever the byte order.
        const bool shortValue = field == 2 && read(unit.begin + 2, 2) == 3 && read(unit.begin + 4, valueBytes) == 1;
        const int bytes = field == 0 || shortValue ? 2 : valueBytes;
        quint64 v = read(at, bytes);
        const quint64 old = v;
        switch (below(4)) {
        case 0: v += quint64(delta()); break;
        case 1: v = 0; break;
        case 2: v = bytes == 2 ? 0xFFFF : 0xFFFFFFFFull; break;
        default: v = below(70000); break;
        }
        if (bytes == 2)
            v &= 0xFFFF;
        const int tag = layout.little ? uchar(b[unit.begin]) | uchar(b[unit.begin + 1]) << 8 : be16(b, unit.begin);
        for (int i = 0; i < bytes; ++i)
            b[at + i] = char(v >> (8 * (layout.little ? i : bytes - 1 - i)));
        return QStringLiteral("%1 of the entry of tag %2 at %3: %4 -> %5").arg(QLatin1String(kFields[field])).arg(tag).arg(unit.begin).arg(old).arg(v);
    }

    // A JPEG segment's payload edited: bits flipped, or the segment's marker changed.
    QString segmentEdit(QByteArray& b, const std::vector<Unit>& units)
    {
        const Unit& unit = units[below(quint32(units.size()))];
        const QString name = unitName(Format::Jpeg, b, unit);
        if (chance(30)) {
            static const uchar kMarkers[] = {0xC0, 0xC1, 0xC2, 0xC4, 0xDB, 0xDD, 0xE0, 0xE1, 0xE2, 0xEE, 0xFE, 0xDA, 0xD9, 0xCC, 0xC9};
            const uchar marker = kMarkers[below(sizeof kMarkers)];
            b[unit.begin + 1] = char(marker);
            return QStringLiteral("%1 at %2 made FF%3").arg(name).arg(unit.begin).arg(QString::number(marker, 16).toUpper());
        }
        const int payload = std::min(unit.end, unit.lengthAt < 0 ? unit.end : unit.lengthAt + be16(b, unit.lengthAt)) - (unit.begin + 4);
        if (payload <= 0)
            return bitFlips(b);
        const int at = unit.begin + 4 + int(below(quint32(payload)));
        const uchar value = uchar(below(256));
        b[at] = char(value);
        return QStringLiteral("byte %1 of the %2 at %3 set to 0x%4").arg(at - unit.begin).arg(name).arg(unit.begin).arg(value, 2, 16, QLatin1Char('0'));
    }

    std::mt19937_64 m_rng;
};

// The runs of a grey picture of 29 x 17 pixels in RLE8: runs, a literal stretch, a skip to the
// next row and the end of the picture, as writers of that coding leave them.
QByteArray bmpRuns()
{
    QByteArray runs;
    for (int y = 0; y < 16; ++y) {
        runs += QByteArray(1, char(20)) + char(y * 15);
        runs += QByteArray("\0\x05", 2) + QByteArray("\x10\x30\x50\x70\x90", 5) + '\0';
        runs += QByteArray(1, char(4)) + char(200 - y);
        runs += QByteArray("\0\0", 2);
    }
    return runs + QByteArray("\0\1", 2);
}

// A DICOM file: the gate decodes it with DCMTK, which OpenCV does not read, so only the memory
// rule and a clean outcome apply.
bool comparedWithOpenCv(Format format)
{
    return format != Format::Dicom;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool allDigits(const QByteArray& token)
{
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the header of a PNM, PAM or PFM file parses as its format states: fields apart by
// whitespace (and PNM's comments), numbers of digits only (PFM's scale a decimal number), one
// whitespace byte before the samples; PAM's lines each a known key with its value, up to ENDHDR.
bool headerParses(Format format, const QByteArray& b)
{
    if (format == Format::Pam) {
        const int end = b.indexOf("\nENDHDR\n");
        if (!b.startsWith("P7\n") || end < 0)
            return false;
        QByteArray seen;
        for (const QByteArray& line : b.mid(3, end - 3).split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            const QByteArray key = fields.value(0);
            if (line.startsWith('#') || (key == "TUPLTYPE" && fields.size() > 1))
                continue;
            if (fields.size() != 2 || !allDigits(fields[1]) || !QByteArrayList{"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"}.contains(key) || seen.contains(key[0]))
                return false;
            seen += key[0];
        }
        return seen.size() == 4;
    }
    if (b.size() < 3 || b[0] != 'P')
        return false;
    const char magic = b[1];
    const bool pfm = format == Format::Pfm;
    const int fields = pfm || (magic != '1' && magic != '4') ? 3 : 2;
    int pos = 2;
    for (int field = 0; field < fields; ++field) {
        const int start = pos;
        while (pos < b.size() && (isSpace(b[pos]) || (!pfm && b[pos] == '#'))) {
            if (b[pos] == '#')
                while (pos < b.size() && b[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        if (pos == start)
            return false;
        const int tokenStart = pos;
        while (pos < b.size() && !isSpace(b[pos]))
            ++pos;
        const QByteArray token = b.mid(tokenStart, pos - tokenStart);
        bool number = false;
        if (pfm && field == 2)
            token.toDouble(&number);
        else
            number = allDigits(token);
        if (!number)
            return false;
    }
    return pos < b.size() && isSpace(b[pos]);
}

quint32 readLe32(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
}

// Whether the header of an OpenEXR file is well formed: each attribute's value of the length its
// type has (OpenEXR reads values of fixed-size types, channel lists and previews by their content,
// whatever length the attribute states, and takes defaults for attributes missing), the channel
// list, compression and data window present under their names, and the tile description in a
// tiled file. Returns where the header ends, or -1.
int exrHeaderEnd(const QByteArray& b)
{
    static const QMap<QByteArray, int> kFixed = {
        {"box2i", 16}, {"box2f", 16}, {"chromaticities", 32}, {"compression", 1}, {"double", 8}, {"envmap", 1},
        {"float", 4}, {"int", 4}, {"keycode", 28}, {"lineOrder", 1}, {"m33f", 36}, {"m33d", 72}, {"m44f", 64},
        {"m44d", 128}, {"rational", 8}, {"tiledesc", 9}, {"timecode", 8}, {"v2i", 8}, {"v2f", 8}, {"v2d", 16},
        {"v3i", 12}, {"v3f", 12}, {"v3d", 24}, {"deepImageState", 1}};
    if (b.size() < 8)
        return -1;
    QByteArrayList required = {"channels chlist", "compression compression", "dataWindow box2i"};
    if (uchar(b[5]) & 0x02)
        required << "tiles tiledesc";
    int at = 8;
    for (;;) {
        const int nameEnd = b.indexOf('\0', at);
        if (nameEnd < 0)
            return -1;
        if (nameEnd == at)
            return required.isEmpty() ? at + 1 : -1;
        const int typeEnd = b.indexOf('\0', nameEnd + 1);
        if (typeEnd < 0 || typeEnd + 5 > b.size())
            return -1;
        const QByteArray name = b.mid(at, nameEnd - at);
        const QByteArray type = b.mid(nameEnd + 1, typeEnd - nameEnd - 1);
        const qint64 length = readLe32(b, typeEnd + 1);
        const int value = typeEnd + 5;
        if (length > b.size() - value || (kFixed.contains(type) && length != kFixed.value(type)))
            return -1;
        if (type == "preview" && (length < 8 || qint64(readLe32(b, value)) * readLe32(b, value + 4) * 4 != length - 8))
            return -1;
        if (type == "chlist") {
            int p = value;
            while (p < value + length && b[p] != '\0') {
                const int end = b.indexOf('\0', p);
                if (end < 0)
                    return -1;
                p = end + 1 + 16;
            }
            if (p + 1 != value + length)
                return -1;
        }
        required.removeAll(name + ' ' + type);
        at = value + int(length);
    }
}

// Whether an OpenEXR file is well formed: its header parses, and the entries of its offset table
// (up to where the first chunk starts) point at chunks that follow one another to the file's end,
// as the seeds' writers store them. OpenEXR rebuilds a table with an entry out of place by
// walking the chunks, without a word.
bool exrParses(const QByteArray& b)
{
    const int table = exrHeaderEnd(b);
    if (table < 0 || table + 8 > b.size() || readLe32(b, table + 4) != 0)
        return false;
    const qint64 first = readLe32(b, table);
    if (first < table + 8 || first > b.size() || (first - table) % 8 != 0)
        return false;
    // A chunk starts with its line (a tile with its column, row and levels), then its data's length.
    const int chunkHeader = uchar(b[5]) & 0x02 ? 20 : 8;
    qint64 next = first;
    for (qint64 at = table; at < first; at += 8) {
        const qint64 offset = readLe32(b, int(at));
        if (readLe32(b, int(at) + 4) != 0 || offset != next || offset + chunkHeader > b.size())
            return false;
        next = offset + chunkHeader + readLe32(b, int(offset) + chunkHeader - 4);
    }
    return next == b.size();
}

// Whether the reference reads @p bytes, mutated from @p seed, without any warning and with every
// pixel present, as far as its own reports tell; its picture must also be whole (the same when
// decoded twice).
bool referenceClean(Format format, const QByteArray& bytes, const QByteArray& seed)
{
    switch (format) {
    // libjpeg's arithmetic decoder takes the zeros of data that ended early for coded ones, as
    // its encoder drops them: what it reads without a warning is the file's picture.
    case Format::Jpeg: return ZVGateSamples::jpegClean(bytes);
    // OpenEXR has no warnings and does not check that a chunk's data hold its lines (it gives
    // what its buffer held): a file that parses, its header the seed's, whose chunks the
    // mutation left in place.
    case Format::Exr: {
        const int header = exrHeaderEnd(bytes);
        return header > 0 && exrParses(bytes) && seed.left(header) == bytes.left(header);
    }
    case Format::Png: return ZVGateSamples::pngClean(bytes);
    case Format::Tiff: return ZVGateSamples::tiffClean(bytes);
    // Their decoders stop with a failure at the first byte missing and have nothing to warn of;
    // but they take a header that does not parse (a height of "1=") as far as its digits go.
    case Format::Pnm:
    case Format::Pam:
    case Format::Pfm: return headerParses(format, bytes);
    // Plain (uncompressed) BMP only: run-length coding may end the picture early, black.
    case Format::Bmp: return bytes.size() >= 34 && bytes.startsWith("BM") && bytes.mid(30, 4) == QByteArray(4, '\0');
    default: return false;
    }
}

// How many times smaller than the file's picture each side of the one @p flags ask for is.
qint64 reductionOf(int flags)
{
    if (flags == cv::IMREAD_UNCHANGED)
        return 1;
    switch (flags & ~cv::IMREAD_IGNORE_ORIENTATION & ~cv::IMREAD_COLOR) {
    case cv::IMREAD_REDUCED_GRAYSCALE_2: return 2;
    case cv::IMREAD_REDUCED_GRAYSCALE_4: return 4;
    case cv::IMREAD_REDUCED_GRAYSCALE_8: return 8;
    default: return 1;
    }
}

QString outcomeText(ZVImageConvert::ReadFailure failure)
{
    if (failure == ZVImageConvert::ReadSucceeded)
        return QStringLiteral("read");
    const QString text = ZVImageConvert::ReadFailureText(failure);
    return text.isEmpty() ? QStringLiteral("failed") : text;
}

quint64 environmentNumber(const char* name, quint64 fallback)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok, 0);
    return ok ? value : fallback;
}

} // namespace

class tst_ReadingGateDifferential : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seedsReadAsTheReference();
    void mutatedFilesKeepTheRules();

private:
    std::vector<Seed> makeSeeds();
    // Reads @p path through the gate twice, into buffers filled with zeros and with 0xFF; sets
    // @p why where the two reads differ or wrote past their picture, and m_firstPeak to what
    // @p peak tells right after the first read.
    cv::Mat readTwice(const QString& path, int flags, ZVImageConvert::ReadFailure& failure, QString& why,
                      const std::function<qint64()>& peak = {});

    QTemporaryDir m_dir;
    std::vector<Seed> m_seeds;
    qint64 m_firstPeak = 0;
};

cv::Mat tst_ReadingGateDifferential::readTwice(const QString& path, int flags, ZVImageConvert::ReadFailure& failure, QString& why,
                                               const std::function<qint64()>& peak)
{
    ZVGateSamples::FillingAllocator zeros(0x00);
    ZVGateSamples::FillingAllocator ones(0xFF);
    cv::Mat first = ZVImageConvert::ReadImageFile(path, flags, &zeros, &failure);
    m_firstPeak = peak ? peak() : 0;
    ZVImageConvert::ReadFailure again = ZVImageConvert::ReadFailed;
    cv::Mat second = ZVImageConvert::ReadImageFile(path, flags, &ones, &again);
    const cv::Mat picture = first.clone();
    QString differs;
    if (again != failure)
        why = QStringLiteral("two reads: \"%1\", then \"%2\"").arg(outcomeText(failure), outcomeText(again));
    else if (!ZVGateSamples::samePixels(second, first, &differs))
        why = QStringLiteral("two reads differ: %1").arg(differs);
    first.release();
    second.release();
    if (why.isEmpty() && (zeros.overran() || ones.overran()))
        why = QStringLiteral("a read wrote past its picture");
    return picture;
}

std::vector<Seed> tst_ReadingGateDifferential::makeSeeds()
{
    std::vector<Seed> seeds;
    const auto add = [&](const char* name, Format format, const QByteArray& bytes, const char* suffix) {
        if (!bytes.isEmpty())
            seeds.push_back({QString::fromLatin1(name), format, bytes, suffix});
    };
    // Small odd sizes, so that blocks, strips, tiles and rows end inside the picture; the
    // textures are seeded, so each run makes the same seed files.
    const cv::Mat colour = ZVTest::texture(37, 45, CV_8UC3, 4201u);
    const cv::Mat grey = ZVTest::texture(29, 41, CV_8UC1, 4202u);
    const cv::Mat colour16 = ZVTest::texture(23, 31, CV_16UC3, 4203u);
    const cv::Mat grey16 = ZVTest::texture(27, 19, CV_16UC1, 4204u);
    const cv::Mat cmyk = ZVTest::texture(21, 35, CV_8UC4, 4205u);
    cv::Mat alpha = ZVTest::texture(25, 33, CV_8UC4, 4206u);
    cv::Mat grey2;
    const cv::Mat floats(19, 23, CV_32FC3, cv::Scalar(0.25, 0.5, 0.75));
    using ZVBadFiles::encoded;

    ZVGateSamples::JpegOptions jpeg;
    add("JPEG baseline colour", Format::Jpeg, encoded(".jpg", colour), ".jpg");
    add("JPEG baseline grey", Format::Jpeg, encoded(".jpg", grey), ".jpg");
    add("JPEG progressive colour", Format::Jpeg, encoded(".jpg", colour, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), ".jpg");
    add("JPEG progressive grey", Format::Jpeg, encoded(".jpg", grey, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), ".jpg");
    add("JPEG restart intervals", Format::Jpeg, encoded(".jpg", colour, {cv::IMWRITE_JPEG_RST_INTERVAL, 2}), ".jpg");
    add("JPEG optimized tables", Format::Jpeg, encoded(".jpg", colour, {cv::IMWRITE_JPEG_OPTIMIZE, 1}), ".jpg");
    add("JPEG with EXIF orientation 6", Format::Jpeg, ZVBadFiles::withExifOrientation(encoded(".jpg", colour), 6), ".jpg");
    jpeg.hSampling = jpeg.vSampling = 1;
    add("JPEG 4:4:4 by libjpeg", Format::Jpeg, ZVGateSamples::libjpegFile(colour, jpeg), ".jpg");
    jpeg.hSampling = 2;
    jpeg.restartRows = 1;
    add("JPEG 4:2:2 with a restart every row", Format::Jpeg, ZVGateSamples::libjpegFile(colour, jpeg), ".jpg");
    jpeg = ZVGateSamples::JpegOptions();
    add("JPEG CMYK", Format::Jpeg, ZVGateSamples::libjpegFile(cmyk, jpeg), ".jpg");
    jpeg.ycck = true;
    jpeg.progressive = true;
    add("JPEG YCCK progressive", Format::Jpeg, ZVGateSamples::libjpegFile(cmyk, jpeg), ".jpg");
    jpeg = ZVGateSamples::JpegOptions();
    jpeg.arithmetic = true;
    add("JPEG arithmetic coding", Format::Jpeg, ZVGateSamples::libjpegFile(colour, jpeg), ".jpg");
    add("JPEG arithmetic coding, flat grey", Format::Jpeg, ZVGateSamples::libjpegFile(cv::Mat(40, 56, CV_8UC1, cv::Scalar(0)), jpeg), ".jpg");
    jpeg.progressive = true;
    add("JPEG arithmetic coding, progressive", Format::Jpeg, ZVGateSamples::libjpegFile(colour, jpeg), ".jpg");
    jpeg = ZVGateSamples::JpegOptions();
    jpeg.markers = {{0xE2, QByteArray("ICC_PROFILE\0\1\2", 14) + QByteArray(40, 'i')},
                    {0xE2, QByteArray("ICC_PROFILE\0\2\2", 14) + QByteArray(40, 'j')},
                    {0xFE, QByteArray("a comment")},
                    {0xED, QByteArray("Photoshop 3.0\0", 14) + QByteArray(20, 'p')}};
    add("JPEG with ICC in two APP2, a comment and APP13", Format::Jpeg, ZVGateSamples::libjpegFile(colour, jpeg), ".jpg");

    ZVGateSamples::PngOptions png;
    add("PNG grey", Format::Png, encoded(".png", grey), ".png");
    add("PNG colour", Format::Png, encoded(".png", colour), ".png");
    add("PNG colour with alpha", Format::Png, encoded(".png", alpha), ".png");
    add("PNG grey 16-bit", Format::Png, encoded(".png", grey16), ".png");
    add("PNG colour 16-bit", Format::Png, encoded(".png", colour16), ".png");
    png.colour = ZVGateSamples::PngColour::Palette;
    png.transparency = true;
    add("PNG palette with tRNS", Format::Png, ZVGateSamples::libpngFile(colour, png), ".png");
    png.depth = 4;
    png.transparency = false;
    add("PNG palette 4-bit", Format::Png, ZVGateSamples::libpngFile(grey, png), ".png");
    png = ZVGateSamples::PngOptions();
    png.colour = ZVGateSamples::PngColour::Grey;
    png.depth = 1;
    add("PNG grey 1-bit", Format::Png, ZVGateSamples::libpngFile(grey, png), ".png");
    png = ZVGateSamples::PngOptions();
    png.interlaced = true;
    add("PNG colour interlaced", Format::Png, ZVGateSamples::libpngFile(colour, png), ".png");
    png = ZVGateSamples::PngOptions();
    png.text = true;
    png.rowsPerIdat = 8;
    add("PNG with text chunks and several IDAT", Format::Png, ZVGateSamples::libpngFile(colour, png), ".png");

    ZVGateSamples::TiffOptions tiff;
    add("TIFF by OpenCV", Format::Tiff, encoded(".tif", colour), ".tif");
    tiff.rowsPerStrip = 4;
    add("TIFF strips of 4 rows", Format::Tiff, ZVGateSamples::libtiffFile(grey, tiff), ".tif");
    tiff.rowsPerStrip = 1000;
    tiff.compression = 8;
    add("TIFF deflate, RowsPerStrip above the height", Format::Tiff, ZVGateSamples::libtiffFile(colour, tiff), ".tif");
    tiff = ZVGateSamples::TiffOptions();
    tiff.tileWidth = tiff.tileLength = 16;
    tiff.compression = 5;
    add("TIFF LZW tiles", Format::Tiff, ZVGateSamples::libtiffFile(colour, tiff), ".tif");
    tiff = ZVGateSamples::TiffOptions();
    tiff.compression = 32773;
    tiff.rowsPerStrip = 8;
    add("TIFF PackBits", Format::Tiff, ZVGateSamples::libtiffFile(grey, tiff), ".tif");
    tiff = ZVGateSamples::TiffOptions();
    tiff.compression = 8;
    tiff.predictor = 2;
    tiff.rowsPerStrip = 5;
    add("TIFF deflate with predictor, 16-bit", Format::Tiff, ZVGateSamples::libtiffFile(grey16, tiff), ".tif");
    tiff = ZVGateSamples::TiffOptions();
    tiff.separatePlanes = true;
    tiff.rowsPerStrip = 7;
    add("TIFF separate planes", Format::Tiff, ZVGateSamples::libtiffFile(colour, tiff), ".tif");
    tiff = ZVGateSamples::TiffOptions();
    tiff.bigEndian = true;
    tiff.rowsPerStrip = 6;
    add("TIFF big-endian 16-bit colour", Format::Tiff, ZVGateSamples::libtiffFile(colour16, tiff), ".tif");
    tiff = ZVGateSamples::TiffOptions();
    tiff.bigTiff = true;
    tiff.compression = 5;
    tiff.rowsPerStrip = 9;
    add("BigTIFF LZW", Format::Tiff, ZVGateSamples::libtiffFile(colour, tiff), ".tif");

    add("BMP colour", Format::Bmp, encoded(".bmp", colour), ".bmp");
    add("BMP grey", Format::Bmp, encoded(".bmp", grey), ".bmp");
    add("PGM", Format::Pnm, encoded(".pgm", grey), ".pgm");
    add("PGM text", Format::Pnm, encoded(".pgm", grey, {cv::IMWRITE_PXM_BINARY, 0}), ".pgm");
    add("PPM 16-bit", Format::Pnm, encoded(".ppm", colour16), ".ppm");
    add("PBM", Format::Pnm, encoded(".pbm", grey), ".pbm");
    add("PAM colour", Format::Pam, encoded(".pam", colour), ".pam");
    add("PAM RGB_ALPHA", Format::Pam, ZVGateSamples::pamFile(alpha, 255, "RGB_ALPHA"), ".pam");
    cv::Mat greyAlpha;
    cv::extractChannel(alpha, grey2, 0);
    cv::merge(std::vector<cv::Mat>{grey2, grey2}, greyAlpha);
    add("PAM GRAYSCALE_ALPHA", Format::Pam, ZVGateSamples::pamFile(greyAlpha, 255, "GRAYSCALE_ALPHA"), ".pam");
    add("PFM", Format::Pfm, encoded(".pfm", floats), ".pfm");
    add("Sun raster", Format::SunRaster, encoded(".ras", colour), ".ras");
    add("BMP run-length coded", Format::Bmp, ZVGateSamples::runLengthBmp(29, 17, bmpRuns()), ".bmp");
    if (cv::haveImageWriter(".jp2"))
        add("JPEG 2000", Format::Jpeg2000, encoded(".jp2", colour), ".jp2");
    if (cv::haveImageWriter(".webp"))
        add("WebP lossless", Format::WebP, encoded(".webp", colour, {cv::IMWRITE_WEBP_QUALITY, 101}), ".webp");
    if (cv::haveImageWriter(".exr")) {
        add("OpenEXR", Format::Exr, encoded(".exr", floats), ".exr");
        ZVGateSamples::ExrOptions exr;
        exr.tileWidth = exr.tileHeight = 8;
        exr.levelMode = 1;
        add("OpenEXR tiled ZIP, mipmaps", Format::Exr, ZVGateSamples::openExrFile(floats, exr), ".exr");
        exr.compression = 2;
        exr.levelMode = 2;
        exr.roundUp = true;
        add("OpenEXR tiled ZIPS, ripmaps", Format::Exr, ZVGateSamples::openExrFile(floats, exr), ".exr");
        exr = ZVGateSamples::ExrOptions();
        exr.compression = 2;
        exr.previewWidth = 20;
        exr.previewHeight = 10;
        add("OpenEXR ZIPS with a preview", Format::Exr, ZVGateSamples::openExrFile(floats, exr), ".exr");
    }
    add("Radiance", Format::Radiance, encoded(".hdr", floats), ".hdr");
    add("DICOM grey", Format::Dicom, ZVBadFiles::dicom(grey), ".dcm");
    add("DICOM colour", Format::Dicom, ZVBadFiles::dicom(colour), ".dcm");
    return seeds;
}

void tst_ReadingGateDifferential::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The reference decodes thousands of damaged files; its complaints are not the test's.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    m_seeds = makeSeeds();
    QVERIFY(!m_seeds.empty());
}

// Every seed is sound: the reference reads it without a warning, and the gate reads it with the
// reference's pixels (so that a mutation is what any rule broken comes from).
void tst_ReadingGateDifferential::seedsReadAsTheReference()
{
    for (const Seed& seed : m_seeds) {
        const QString path = ZVBadFiles::write(m_dir.filePath(QStringLiteral("seed%1").arg(QLatin1String(seed.suffix))), seed.bytes);
        QVERIFY(!path.isEmpty());
        if (seed.format == Format::Jpeg)
            QVERIFY2(ZVGateSamples::jpegClean(seed.bytes), qPrintable(seed.name));
        if (seed.format == Format::Png)
            QVERIFY2(ZVGateSamples::pngClean(seed.bytes), qPrintable(seed.name));
        if (seed.format == Format::Tiff)
            QVERIFY2(ZVGateSamples::tiffClean(seed.bytes), qPrintable(seed.name));
        if (seed.format == Format::Pnm || seed.format == Format::Pam || seed.format == Format::Pfm)
            QVERIFY2(headerParses(seed.format, seed.bytes), qPrintable(seed.name));
        for (int flags : ZVGateSamples::kReadFlags) {
            ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
            QString why;
            const cv::Mat read = readTwice(path, flags, failure, why);
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("%1, flags %2: %3").arg(seed.name).arg(flags).arg(why)));
            QVERIFY2(failure == ZVImageConvert::ReadSucceeded,
                     qPrintable(QStringLiteral("%1, flags %2: %3").arg(seed.name).arg(flags).arg(ZVImageConvert::ReadFailureText(failure))));
            if (!comparedWithOpenCv(seed.format))
                continue;
            // The reference leaves part of some PAM pictures unwritten: the gate converts those.
            bool whole = false;
            const cv::Mat expected = ZVGateSamples::decoded(seed.bytes, flags, &whole);
            QVERIFY2(whole || seed.format == Format::Pam, qPrintable(QStringLiteral("%1, flags %2: not whole").arg(seed.name).arg(flags)));
            if (whole)
                QVERIFY2(ZVGateSamples::samePixels(read, expected, &why),
                         qPrintable(QStringLiteral("%1, flags %2: %3").arg(seed.name).arg(flags).arg(why)));
        }
    }
}

void tst_ReadingGateDifferential::mutatedFilesKeepTheRules()
{
    const quint64 firstSeed = environmentNumber("ZV_GATE_DIFF_SEED", kDefaultSeed);
    const quint64 runs = environmentNumber("ZV_GATE_DIFF_RUNS", kDefaultRuns);
    const bool measure = !ZVTest::kSanitizerShadow && ZVTest::resetMemoryPeak();
    if (!measure)
        qInfo("the resident peak is not measured here (a sanitizer's shadow memory, or no peak kept)");
    QDir failures(m_dir.filePath(QStringLiteral("failures")));
    QStringList broken;
    std::map<QString, std::map<QString, int>> outcomes;
    QElapsedTimer timer;
    timer.start();

    for (quint64 run = 0; run < runs; ++run) {
        const quint64 caseSeed = firstSeed + run;
        Mutator mutator(caseSeed);
        const Seed& seed = m_seeds[mutator.below(quint32(m_seeds.size()))];
        const int flags = ZVGateSamples::kReadFlags[mutator.below(sizeof ZVGateSamples::kReadFlags / sizeof *ZVGateSamples::kReadFlags)];
        QByteArray bytes = seed.bytes;
        const QString mutation = mutator.mutate(seed.format, bytes);
        if (bytes.isEmpty())
            continue;
        const QString path = ZVBadFiles::write(m_dir.filePath(QStringLiteral("case%1").arg(QLatin1String(seed.suffix))), bytes);
        QVERIFY(!path.isEmpty());

        const bool peakKept = measure && ZVTest::resetMemoryPeak();
        const qint64 before = ZVTest::memoryField("VmRSS:");
        ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
        QString unstable;
        const cv::Mat read = readTwice(path, flags, failure, unstable, [&] { return ZVTest::memoryField("VmHWM:") - before; });
        const qint64 peak = m_firstPeak;
        const QSize declared = ZVImageFileReader(path).GetDeclaredSize();

        bool whole = false;
        const cv::Mat expected = comparedWithOpenCv(seed.format) ? ZVGateSamples::decoded(bytes, flags, &whole) : cv::Mat();
        const bool clean = referenceClean(seed.format, bytes, seed.bytes) && !expected.empty() && whole;
        outcomes[QString::fromLatin1(formatName(seed.format))][outcomeText(failure)]++;

        QString rule;
        if (!unstable.isEmpty()) {
            rule = QStringLiteral("rule 1: %1").arg(unstable);
        } else if (failure == ZVImageConvert::ReadSucceeded && read.empty()) {
            rule = QStringLiteral("rule 1: success without a picture");
        } else if (failure != ZVImageConvert::ReadSucceeded && !read.empty()) {
            rule = QStringLiteral("rule 1: a picture with the failure \"%1\"").arg(outcomeText(failure));
        } else if (failure == ZVImageConvert::ReadSucceeded && comparedWithOpenCv(seed.format)) {
            QString why;
            if (expected.empty())
                rule = QStringLiteral("rule 1: read, where the reference gives no picture");
            else if (whole && !ZVGateSamples::samePixels(read, expected, &why))
                rule = QStringLiteral("rule 1: read with other pixels than the reference's: %1").arg(why);
        } else if (clean) {
            rule = QStringLiteral("rule 2: \"%1\", where the reference reads it without a warning").arg(outcomeText(failure));
        }
        if (rule.isEmpty() && peakKept && before > 0) {
            // The largest picture involved, at 32 bytes a pixel: four channels of the widest
            // sample, doubled for a float picture and its conversion, bounds what any decoder
            // of the gate states it holds. A reduced picture was decoded whole first.
            const qint64 reduction = reductionOf(flags);
            const qint64 pixels = std::max({qint64(declared.isValid() ? qint64(declared.width()) * declared.height() : 0),
                                            qint64(read.total()) * reduction * reduction, qint64(expected.total()) * reduction * reduction});
            const qint64 allowed = bytes.size() + (qint64(8) << 20) + 32 * pixels;
            if (peak > allowed)
                rule = QStringLiteral("rule 3: %1 bytes at the peak, %2 allowed").arg(peak).arg(allowed);
        }
        if (rule.isEmpty())
            continue;
        failures.mkpath(QStringLiteral("."));
        const QString kept = failures.filePath(QStringLiteral("%1%2").arg(caseSeed).arg(QLatin1String(seed.suffix)));
        ZVBadFiles::write(kept, bytes);
        broken << QStringLiteral("seed %1 (ZV_GATE_DIFF_SEED=%1 ZV_GATE_DIFF_RUNS=1): %2 from \"%3\", flags %4, %5; %6; kept as %7")
                      .arg(caseSeed)
                      .arg(QLatin1String(formatName(seed.format)), seed.name)
                      .arg(flags)
                      .arg(mutation, rule, kept);
    }

    for (const auto& format : outcomes) {
        QStringList counts;
        for (const auto& outcome : format.second)
            counts << QStringLiteral("%1 %2").arg(outcome.first).arg(outcome.second);
        qInfo("%s: %s", qPrintable(format.first), qPrintable(counts.join(QStringLiteral(", "))));
    }
    qInfo("%llu cases from seed %llu in %lld ms", runs, firstSeed, timer.elapsed());
    if (!broken.isEmpty()) {
        m_dir.setAutoRemove(false);
        QFile list(failures.filePath(QStringLiteral("cases.txt")));
        if (list.open(QIODevice::WriteOnly | QIODevice::Text))
            list.write(broken.join(QLatin1Char('\n')).toUtf8() + '\n');
        qWarning("every case that broke a rule is listed in %s", qPrintable(list.fileName()));
    }
    for (const QString& line : broken.mid(0, 40))
        qWarning("%s", qPrintable(line));
    QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("%1 cases broke a rule; the first: %2").arg(broken.size()).arg(broken.value(0))));
}

ZV_TEST_MAIN(tst_ReadingGateDifferential)

#include "tst_readinggate_differential.moc"
