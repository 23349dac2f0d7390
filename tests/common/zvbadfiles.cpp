/*
 * Builds a corpus of broken or awkward inputs for image loading tests: JPEG, PNG, TIFF, BMP and
 * DICOM bytes that are cut short, declare huge sizes or carry malformed data, plus a fifo, a
 * folder and links named like images. Small helpers compose the byte layouts by hand (little and
 * big endian numbers, DICOM elements, PNG chunks, TIFF directories). writeCorpus writes every case
 * into a folder and returns a record per case with its name, its path (empty when it could not be
 * made) and the size of the picture it came from. releaseFifos is meant to be called afterwards,
 * so that readers stuck opening a fifo can return.
 */
#include "zvbadfiles.h"

#include <QDir>
#include <QFile>

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <random>
#include <vector>

namespace ZVBadFiles
{
namespace
{

const char kSecondaryCapture[] = "1.2.840.10008.5.1.4.1.1.7";
const char kInstance[] = "1.2.826.0.1.3680043.9.7433.2.1";
const char kExplicitLittle[] = "1.2.840.10008.1.2.1";
const char kImplicitLittle[] = "1.2.840.10008.1.2";
const char kJpegBaseline[] = "1.2.840.10008.1.2.4.50";

// Writes the low 16 bits, low byte first; higher bits are dropped.
QByteArray le16(quint32 v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xff);
    b[1] = char((v >> 8) & 0xff);
    return b;
}

QByteArray le32(quint32 v)
{
    return le16(v & 0xffff) + le16(v >> 16);
}

// The CRC-32 that PNG chunks end with, of @p size bytes at @p data.
quint32 pngCrc(const char* data, int size)
{
    // Reflected CRC-32 with an all-ones start and a final inversion; (0u - (crc & 1u)) is all ones
    // when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= uchar(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xff);
    return b;
}

QByteArray tag(quint16 group, quint16 element)
{
    return le16(group) + le16(element);
}

// One element with its value padded to an even length; @p implicitVr leaves the VR out.
QByteArray element(quint16 group, quint16 element, const char* vr, QByteArray value, bool implicitVr = false)
{
    // Reads exactly two characters from vr, so it must point at two or more.
    const QByteArray name(vr, 2);
    // An odd-length value gets one pad byte: NUL for UI and OB, a space for every other VR, so
    // every element ends on an even length.
    if (value.size() % 2)
        value.append(name == "UI" || name == "OB" ? '\0' : ' ');
    // Implicit VR form: the tag, then a 4-byte length, then the value.
    if (implicitVr)
        return tag(group, element) + le32(quint32(value.size())) + value;
    static const QList<QByteArray> longLength = {"OB", "OW", "SQ", "UN", "UT"};
    // These VRs take two reserved zero bytes and a 4-byte length; every other VR has a 2-byte
    // length, which holds at most 65535.
    if (longLength.contains(name))
        return tag(group, element) + name + le16(0) + le32(quint32(value.size())) + value;
    return tag(group, element) + name + le16(quint32(value.size())) + value;
}

QByteArray us(quint16 v)
{
    return le16(v);
}

QByteArray metaHeader(const QByteArray& syntax)
{
    // The meta group is always written in explicit VR, whatever syntax the data set uses.
    QByteArray group = element(0x0002, 0x0001, "OB", QByteArray("\0\1", 2))
        + element(0x0002, 0x0002, "UI", kSecondaryCapture) + element(0x0002, 0x0003, "UI", kInstance)
        + element(0x0002, 0x0010, "UI", syntax) + element(0x0002, 0x0012, "UI", "1.2.826.0.1.3680043.9.7433.2");
    // The group length element takes 12 bytes (tag 4, VR 2, length 2, value 4), so the data set
    // starts at 128 + 4 + 12 + group.size() = 144 + group.size().
    return QByteArray(128, '\0') + "DICM" + element(0x0002, 0x0000, "UL", le32(quint32(group.size()))) + group;
}

// Sequences (0008,1140) nested @p depth deep, each holding one item; the innermost item is empty.
QByteArray nestedSequences(int depth, bool implicitVr)
{
    QByteArray out;
    if (implicitVr) {
        // Defined lengths, from the outside in: a level takes 16 bytes plus what it holds.
        out.reserve(depth * 16);
        for (int k = depth; k >= 1; --k) {
            // For example, depth 2 writes an outer sequence of length 24 with an item of length
            // 16, then an inner sequence of length 8 with an empty item: 32 bytes in all.
            const quint32 inner = quint32(16 * (k - 1));
            out += tag(0x0008, 0x1140) + le32(8 + inner) + tag(0xFFFE, 0xE000) + le32(inner);
        }
        return out;
    }
    // Explicit VR uses undefined lengths: all the openings come first, then the same number of
    // closings, each an item delimiter and a sequence delimiter. That is 20 + 16 bytes a level,
    // about 1.8 MB for 50000 levels.
    const QByteArray open = tag(0x0008, 0x1140) + "SQ" + le16(0) + le32(0xFFFFFFFFu) + tag(0xFFFE, 0xE000) + le32(0xFFFFFFFFu);
    const QByteArray close = tag(0xFFFE, 0xE00D) + le32(0) + tag(0xFFFE, 0xE0DD) + le32(0);
    out.reserve(depth * (open.size() + close.size()));
    for (int k = 0; k < depth; ++k)
        out += open;
    for (int k = 0; k < depth; ++k)
        out += close;
    return out;
}

QByteArray pixelBytes(const cv::Mat& image)
{
    // The clone has the image's size and type and is continuous, so reading total() * elemSize()
    // bytes from its data below covers the whole image.
    cv::Mat stored = image.clone();
    if (image.channels() == 3) {
        const int bgrToRgb[] = {0, 2, 1, 1, 2, 0};
        // The pairs 0 to 2, 1 to 1 and 2 to 0 reverse the channel order, so OpenCV's BGR is stored
        // as RGB.
        cv::mixChannels(&image, 1, &stored, 1, bgrToRgb, 3);
    }
    return QByteArray(reinterpret_cast<const char*>(stored.data), int(stored.total() * stored.elemSize()));
}

QByteArray randomBytes(int n, unsigned seed)
{
    // A fixed seed returns the same bytes on every call, so the corpus is the same from run to
    // run.
    std::mt19937 random(seed);
    QByteArray out(n, '\0');
    for (char& c : out)
        c = char(random() & 0xff);
    return out;
}

} // namespace

QByteArray dicom(const cv::Mat& image, const DicomOptions& options)
{
    const bool implicitVr = options.implicitVr;
    const bool wide = image.depth() == CV_16U;
    const int channels = image.channels();
    // A negative samplesPerPixel takes the image's channel count; zero or more is written as
    // given.
    const int samples = options.samplesPerPixel >= 0 ? options.samplesPerPixel : channels;
    const QByteArray photometric = !options.photometric.isEmpty() ? options.photometric
                                                                   : QByteArray(channels == 3 ? "RGB" : "MONOCHROME2");
    // The syntax comes from the option when it is set, then JPEG baseline for garbage fragments,
    // then implicit or explicit little endian.
    const QByteArray syntax = !options.transferSyntax.isEmpty() ? options.transferSyntax
        : options.garbageFragments                             ? QByteArray(kJpegBaseline)
        : implicitVr                                           ? QByteArray(kImplicitLittle)
                                                               : QByteArray(kExplicitLittle);

    // Every data set element follows implicitVr; the meta header stays explicit.
    auto el = [implicitVr](quint16 group, quint16 elem, const char* vr, const QByteArray& value) {
        return element(group, elem, vr, value, implicitVr);
    };
    QByteArray data = el(0x0008, 0x0016, "UI", kSecondaryCapture) + el(0x0008, 0x0018, "UI", kInstance)
        + el(0x0008, 0x0060, "CS", "OT");
    // The nested sequences go between the 0008 and 0028 elements, which keeps the tags in
    // ascending order.
    if (options.nesting > 0)
        data += nestedSequences(options.nesting, implicitVr);
    data += el(0x0028, 0x0002, "US", us(quint16(samples))) + el(0x0028, 0x0004, "CS", photometric);
    // The planar configuration element is written only for three samples.
    if (samples == 3)
        data += el(0x0028, 0x0006, "US", us(0));
    // Only the frame count changes; the pixel data still holds the bytes of one image.
    if (options.frames > 0)
        data += el(0x0028, 0x0008, "IS", QByteArray::number(options.frames));
    // Rows and columns above zero replace the image's own size; quint16 holds up to 65535, so
    // 40000 fits.
    data += el(0x0028, 0x0010, "US", us(quint16(options.rows > 0 ? options.rows : image.rows)))
        + el(0x0028, 0x0011, "US", us(quint16(options.columns > 0 ? options.columns : image.cols)))
        + el(0x0028, 0x0100, "US", us(wide ? 16 : 8)) + el(0x0028, 0x0101, "US", us(wide ? 16 : 8))
        + el(0x0028, 0x0102, "US", us(wide ? 15 : 7)) + el(0x0028, 0x0103, "US", us(0));
    if (options.garbageFragments) {
        // Encapsulated pixel data of undefined length, built directly with the OB VR: an empty
        // first item, one item of 512 random bytes, then the sequence delimiter.
        data += tag(0x7FE0, 0x0010) + "OB" + le16(0) + le32(0xFFFFFFFFu) + tag(0xFFFE, 0xE000) + le32(0)
            + tag(0xFFFE, 0xE000) + le32(512) + randomBytes(512, 77u) + tag(0xFFFE, 0xE0DD) + le32(0);
    } else {
        data += el(0x7FE0, 0x0010, wide ? "OW" : "OB", pixelBytes(image));
    }
    return metaHeader(syntax) + data;
}

// Returns -1 for files shorter than 144 bytes; otherwise the offset after the meta group, read
// from the little-endian group length at bytes 140 to 143.
int dicomDataSetOffset(const QByteArray& file)
{
    // The group length element (12 bytes) follows the magic; its value counts the rest of the group.
    const auto* b = reinterpret_cast<const uchar*>(file.constData());
    if (file.size() < 144)
        return -1;
    // Casting the top byte to uint keeps the shift by 24 out of int's sign bit.
    return 144 + int(b[140] | b[141] << 8 | b[142] << 16 | uint(b[143]) << 24);
}

QByteArray jpeg(const cv::Mat& image, bool progressive)
{
    std::vector<uchar> bytes;
    cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, 92, cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

QByteArray withJpegSize(QByteArray jpeg, int width, int height)
{
    // Walks the marker segments after the two-byte start marker and stops at the first byte that
    // is not 0xFF or at the end of the data.
    int p = 2;
    while (p + 4 <= jpeg.size() && uchar(jpeg[p]) == 0xFF) {
        const int code = uchar(jpeg[p + 1]);
        const int length = uchar(jpeg[p + 2]) << 8 | uchar(jpeg[p + 3]);
        // Frame header markers are 0xC0 to 0xCF except 0xC4, 0xC8 and 0xCC; only the first one is
        // patched.
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame && p + 9 <= jpeg.size()) {
            // The height sits at p + 5 and the width at p + 7, after the 2-byte length and the
            // 1-byte precision; each is cut to 16 bits.
            jpeg[p + 5] = char(height >> 8);
            jpeg[p + 6] = char(height & 0xff);
            jpeg[p + 7] = char(width >> 8);
            jpeg[p + 8] = char(width & 0xff);
            break;
        }
        p += 2 + length;
    }
    return jpeg;
}

QByteArray withPngSize(QByteArray png, quint32 width, quint32 height)
{
    // The header chunk follows the signature: length, "IHDR", 13 bytes, checksum.
    if (png.size() < 33)
        return png;
    auto put32 = [&png](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put32(16, width);
    put32(20, height);
    // The checksum covers the type and the 13 data bytes, 17 bytes starting at 12, so it stays
    // valid after the size change.
    put32(29, pngCrc(png.constData() + 12, 17));
    return png;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    // The length counts only the data, while the checksum covers the type and the data.
    return be32(quint32(data.size())) + typed + be32(pngCrc(typed.constData(), typed.size()));
}

QByteArray tiffFile(const std::vector<TiffEntry>& entries, const QByteArray& data)
{
    // The data follows the 8-byte header, padded to an even length, and the directory follows the
    // data.
    const quint32 directory = quint32(8 + data.size() + data.size() % 2);
    QByteArray out = QByteArray("II*\0", 4) + le32(directory) + data + QByteArray(data.size() % 2, '\0');
    // Values too long for an entry go after the directory: its count (2), 12 bytes an entry and
    // the next-directory offset (4). For example, 2 entries after 5 bytes of data put the
    // directory at 14 and the first outside value at 44.
    quint32 outside = directory + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray values;
    out += le16(quint32(entries.size()));
    for (const TiffEntry& e : entries) {
        // Types 3 and 8 take 16 bits a value; every other type takes 32.
        const bool narrow = e.type == 3 || e.type == 8;
        QByteArray v;
        for (quint32 value : e.values)
            v += narrow ? le16(value) : le32(value);
        out += le16(e.tag) + le16(e.type) + le32(quint32(e.values.size()));
        if (v.size() <= 4) {
            // Values of 4 bytes or fewer sit inside the entry, left-justified and padded with
            // zeros.
            out += v + QByteArray(4 - v.size(), '\0');
        } else {
            out += le32(outside + quint32(values.size()));
            values += v;
        }
    }
    // A next-directory offset of 0 makes this the only directory.
    return out + le32(0) + values;
}

QByteArray encoded(const char* suffix, const cv::Mat& image, const std::vector<int>& params)
{
    std::vector<uchar> bytes;
    cv::imencode(suffix, image, bytes, params);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

QByteArray tiff(quint32 width, quint32 height, int stored)
{
    // Little endian: header, the strip, then one directory of eight entries.
    struct Entry
    {
        quint16 tag;
        quint16 type;
        quint32 value;
    };
    // The directory follows the single strip, which starts at offset 8 and is padded to an even
    // length.
    const quint32 directory = quint32(8 + stored + (stored % 2));
    // The strip offset entry (273) points at byte 8, and the byte count entry (279) gives only
    // stored bytes, far fewer than width × height declares.
    const Entry entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {273, 4, 8}, {278, 4, height}, {279, 4, quint32(stored)},
    };
    QByteArray out = QByteArray("II*\0", 4) + le32(directory) + QByteArray(stored, char(0x80));
    if (stored % 2)
        out += '\0';
    out += le16(quint32(std::size(entries)));
    for (const Entry& e : entries)
        out += le16(e.tag) + le16(e.type) + le32(1) + (e.type == 3 ? le16(e.value) + le16(0) : le32(e.value));
    return out + le32(0);
}

QByteArray bmp(qint32 width, qint32 height, int stored)
{
    // 14 bytes of file header plus 40 of info header put the pixels at 54.
    const quint32 offset = 54;
    // Declares 24 bits a pixel but supplies only stored bytes of 0x40.
    return QByteArray("BM", 2) + le32(offset + quint32(stored)) + le32(0) + le32(offset) + le32(40) + le32(quint32(width))
        + le32(quint32(height)) + le16(1) + le16(24) + le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0)
        + QByteArray(stored, char(0x40));
}

// Writes a monochrome DICOM header that declares one bit a pixel, then lengthens the file with
// resize instead of writing the pixels, so those bytes read as zeros. Returns the path, or an
// empty string on any failure.
QString writeSparseDicom(const QString& path, int rows, int columns)
{
    const QByteArray data = element(0x0008, 0x0016, "UI", kSecondaryCapture) + element(0x0008, 0x0018, "UI", kInstance)
        + element(0x0008, 0x0060, "CS", "OT") + element(0x0028, 0x0002, "US", us(1))
        + element(0x0028, 0x0004, "CS", "MONOCHROME2") + element(0x0028, 0x0010, "US", us(quint16(rows)))
        + element(0x0028, 0x0011, "US", us(quint16(columns))) + element(0x0028, 0x0100, "US", us(1))
        + element(0x0028, 0x0101, "US", us(1)) + element(0x0028, 0x0102, "US", us(0)) + element(0x0028, 0x0103, "US", us(0));
    // One bit a pixel, padded to an even length.
    const qint64 pixels = ((qint64(rows) * columns + 7) / 8 + 1) / 2 * 2;
    const QByteArray head = metaHeader(kExplicitLittle) + data + tag(0x7FE0, 0x0010) + "OB" + le16(0) + le32(quint32(pixels));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size() || !file.resize(head.size() + pixels))
        return QString();
    return path;
}

QString writeSparse(const QString& path, const QByteArray& head, qint64 size, const QByteArray& tail)
{
    QFile file(path);
    // Puts head at the start and tail at the very end of a file of size bytes, with zeros in
    // between; size must be at least head.size() + tail.size(), or resize cuts into head.
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size() || !file.resize(size - tail.size())
        || !file.seek(size - tail.size()) || file.write(tail) != tail.size())
        return QString();
    return path;
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation)
{
    auto be16 = [](int v) {
        QByteArray b(2, '\0');
        b[0] = char((v >> 8) & 0xff);
        b[1] = char(v & 0xff);
        return b;
    };
    // A little-endian TIFF block with one directory entry: orientation, SHORT, count 1.
    const QByteArray tiff = QByteArray("II*\0", 4) + le32(8) + le16(1) + le16(0x0112) + le16(3) + le32(1)
        + le16(quint32(orientation)) + le16(0) + le32(0);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The APP1 segment goes right after the start marker, and its length counts its own two bytes:
    // 32 bytes of payload give 34.
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + be16(payload.size() + 2) + payload + jpeg.mid(2);
}

QString write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The fifo is readable and writable by its owner only; returns false if it could not be made.
bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

QList<File> writeCorpus(const QString& folder)
{
    const QDir dir(folder);
    QList<File> files;
    cv::Size picture;
    // The lambda captures picture by reference, so each case records the picture size set last
    // before it was added.
    auto add = [&](const QString& name, const QString& fileName, const QByteArray& bytes) {
        files.append({name, write(dir.filePath(fileName), bytes), picture});
    };

    cv::Mat colour(192, 256, CV_8UC3);
    cv::randu(colour, 0, 256);
    picture = colour.size();
    for (bool progressive : {false, true}) {
        const QByteArray whole = jpeg(colour, progressive);
        const char* kind = progressive ? "progressive" : "baseline";
        for (int percent : {25, 50, 90}) {
            // Each encoding is cut after 25, 50 and 90 percent of its bytes.
            add(QStringLiteral("%1 jpeg cut at %2 %").arg(QLatin1String(kind)).arg(percent),
                QStringLiteral("%1_%2.jpg").arg(QLatin1String(kind)).arg(percent), whole.left(whole.size() * percent / 100));
        }
    }
    add(QStringLiteral("2 KB of a jpeg declaring 30000 x 30000"), QStringLiteral("huge.jpg"),
        withJpegSize(jpeg(colour, false), 30000, 30000).left(2048));
    // Cut to 2046 bytes, then the end marker is added, so the file is 2048 bytes and ends
    // properly.
    add(QStringLiteral("2 KB jpeg declaring 30000 x 30000, with its end marker"), QStringLiteral("hugeended.jpg"),
        withJpegSize(jpeg(colour, false), 30000, 30000).left(2046) + QByteArray("\xFF\xD9", 2));
    {
        std::vector<uchar> png;
        cv::imencode(".png", colour, png);
        const QByteArray whole(reinterpret_cast<const char*>(png.data()), int(png.size()));
        add(QStringLiteral("png cut at 50 %"), QStringLiteral("cut.png"), whole.left(whole.size() / 2));
        add(QStringLiteral("complete png declaring 30000 x 30000"), QStringLiteral("huge.png"), withPngSize(whole, 30000, 30000));
    }
    add(QStringLiteral("tiff declaring 30000 x 30000 in a strip of 4 KB"), QStringLiteral("huge.tif"), tiff(30000, 30000, 4096));
    add(QStringLiteral("bmp declaring 30000 x 30000 with 4 KB of pixels"), QStringLiteral("huge.bmp"), bmp(30000, 30000, 4096));
    add(QStringLiteral("zero-byte file"), QStringLiteral("empty.tif"), QByteArray());

    cv::Mat grey(48, 64, CV_8UC1);
    cv::randu(grey, 0, 256);
    picture = grey.size();
    // Data set offset and pixel count of this file, for the cut lengths below.
    const QByteArray whole = dicom(grey);
    const int dataSet = dicomDataSetOffset(whole);
    const int pixels = int(grey.total());
    // The preamble ends at 128, the magic at 132, and the meta group starts at 132; 21 bytes into
    // the data set falls inside its first element, which is 34 bytes long.
    const struct
    {
        const char* name;
        int length;
    } cuts[] = {
        {"dicom cut in the preamble", 100},
        {"dicom cut in the magic", 130},
        {"dicom cut in the meta header", 160},
        {"dicom cut after the meta header", dataSet},
        {"dicom cut in a data set element", dataSet + 21},
        {"dicom cut in the pixel data", whole.size() - pixels / 2},
    };
    int n = 0;
    for (const auto& cut : cuts)
        add(QString::fromLatin1(cut.name), QStringLiteral("cut%1.dcm").arg(n++), whole.left(cut.length));

    DicomOptions garbage;
    garbage.garbageFragments = true;
    add(QStringLiteral("dicom with garbage encapsulated pixel data"), QStringLiteral("garbage.dcm"), dicom(grey, garbage));
    DicomOptions hugeFragments = garbage;
    // The fragments still hold only 512 random bytes, while the size declared grows to 40000 ×
    // 40000.
    hugeFragments.rows = hugeFragments.columns = 40000;
    add(QStringLiteral("dicom with encapsulated pixel data declaring 40000 x 40000"), QStringLiteral("hugegarbage.dcm"),
        dicom(grey, hugeFragments));
    DicomOptions frames;
    frames.frames = 8;
    add(QStringLiteral("dicom whose pixel data holds one of its 8 frames"), QStringLiteral("frames.dcm"), dicom(grey, frames));
    DicomOptions noSamples;
    noSamples.samplesPerPixel = 0;
    add(QStringLiteral("dicom with zero samples per pixel"), QStringLiteral("nosamples.dcm"), dicom(grey, noSamples));
    DicomOptions palette;
    palette.photometric = "PALETTE COLOR";
    add(QStringLiteral("dicom palette without its table"), QStringLiteral("palette.dcm"), dicom(grey, palette));
    DicomOptions deep;
    // 50000 levels come to about 1.8 MB in explicit VR, and 16 bytes a level, about 800 KB, in
    // implicit VR.
    deep.nesting = 50000;
    add(QStringLiteral("dicom with sequences nested 50000 deep"), QStringLiteral("deep.dcm"), dicom(grey, deep));
    // The same options again, now with implicit VR in the data set while the meta header stays
    // explicit.
    deep.implicitVr = true;
    add(QStringLiteral("dicom with sequences nested 50000 deep, implicit VR"), QStringLiteral("deepimplicit.dcm"),
        dicom(grey, deep));

    const QString fifo = dir.filePath(QStringLiteral("x.png"));
    // A fifo, a folder or a link that cannot be made is still listed, with an empty path.
    files.append({QStringLiteral("fifo named like an image"), makeFifo(fifo) ? fifo : QString(), picture});
    const QString folderLike = dir.filePath(QStringLiteral("folder.jpg"));
    files.append({QStringLiteral("folder named like an image"), dir.mkdir(QStringLiteral("folder.jpg")) ? folderLike : QString(), picture});
    const QString fifoLink = dir.filePath(QStringLiteral("fifolink.tif"));
    files.append({QStringLiteral("link to a fifo"), QFile::link(fifo, fifoLink) ? fifoLink : QString(), picture});
    const QString deviceLink = dir.filePath(QStringLiteral("zero.bmp"));
    // The link points to an endless device rather than to a regular file.
    files.append({QStringLiteral("link to a device"), QFile::link(QStringLiteral("/dev/zero"), deviceLink) ? deviceLink : QString(), picture});
    return files;
}

// Opens the write end of each fifo in files and closes it at once, so that a reader blocked
// opening it can return and then sees end of file.
void releaseFifos(const QList<File>& files)
{
    for (const File& file : files) {
        const QByteArray name = QFile::encodeName(file.path);
        struct stat info;
        // Empty paths and paths that cannot be stat'ed are skipped, as are paths that are not
        // fifos; stat follows links, so the link to the fifo counts as well.
        if (file.path.isEmpty() || ::stat(name.constData(), &info) != 0 || !S_ISFIFO(info.st_mode))
            continue;
        // With O_NONBLOCK the open fails at once when no reader has the fifo open, so this loop
        // never waits.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace ZVBadFiles
