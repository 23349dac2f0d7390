/*
 * Exercises ZVImageConvert's conversions between cv::Mat, QImage and _tagZVIMG records, its DICOM
 * and video readers, and the reading gate (CheckImageFile, ReadImageFile, ZVImageFileReader),
 * which judges a file before any decoder sees it. Helpers in the anonymous namespace build inputs
 * and expectations. writeDicom and makeRecord make files and records. The two allocators count or
 * intercept the decoder's allocations. jpegFacts, jpegFirstEnd, pngChunks and tiffBoundaries parse
 * encoded bytes into an independent model of what the gate should accept. Each _data slot fills a
 * QTest table that the slot of the same name runs row by row, and every file is written under
 * m_dir, which initTestCase checks before anything else runs.
 */
#include "ZVImageConvert.h"
#include "ZVImageFileReader.h"

#include "readfailure.h"
#include "zvbadfiles.h"
#include "zvmemorypeak.h"
#include "zvtest.h"

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets cv::Vec3b be a QTest column type, as convertQImageToCv_data needs for its expected colour.
Q_DECLARE_METATYPE(cv::Vec3b)
namespace
{

// Builds row labels such as "16-bit, 3 channels" or "8-bit, 1 channel". Any depth other than
// CV_16U is labelled 8-bit, which holds for every type in kTypes.
QString typeName(int type)
{
    return QStringLiteral("%1-bit, %2 channel%3")
        .arg(CV_MAT_DEPTH(type) == CV_16U ? 16 : 8)
        .arg(CV_MAT_CN(type))
        .arg(CV_MAT_CN(type) == 1 ? "" : "s");
}

// The six element types the typed tables iterate: 8 and 16 bits, each with 1, 3 and 4 channels.
const int kTypes[] = {CV_8UC1, CV_8UC3, CV_8UC4, CV_16UC1, CV_16UC3, CV_16UC4};

// The 8-bit value the converter shows for one sample of @p m.
int shown(const cv::Mat& m, int y, int x, int c)
{
    // Samples are interleaved, so channel c of column x sits at x * channels + c, and c must stay
    // below channels. A 16-bit sample keeps only its high byte, so 0x80ff shows as 0x80 and 0x00ff
    // as 0.
    if (m.depth() == CV_16U)
        return m.ptr<ushort>(y)[x * m.channels() + c] >> 8;
    return m.ptr<uchar>(y)[x * m.channels() + c];
}

// Produces the 8-bit expectation for a 16-bit matrix and reads m as ushort, so it assumes CV_16U.
// Working row by row through ptr(y) lets it handle regions whose rows are not contiguous, and
// covering cols * channels samples per row makes it work for any channel count.
cv::Mat highBytes(const cv::Mat& m)
{
    cv::Mat out(m.size(), CV_MAKETYPE(CV_8U, m.channels()));
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols * m.channels(); ++x)
            out.ptr<uchar>(y)[x] = static_cast<uchar>(m.ptr<ushort>(y)[x] >> 8);
    return out;
}

// Gives an empty array when the file cannot be opened, which callers such as badFilesGiveNull_data
// detect with isEmpty().
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes @p image as an uncompressed DICOM file of @p frames frames, frame k holding image + k;
// @p claimed, when given, replaces the stored rows and columns.
bool writeDicom(const QString& path, const cv::Mat& image, int frames = 1, const cv::Size& claimed = cv::Size())
{
    // The DCMTK data set is filled element by element and saved at the end. Nothing is written to
    // disk unless every pixel element was inserted.
    DcmFileFormat file;
    DcmDataset* data = file.getDataset();
    // Only CV_16U counts as wide and only exactly three channels counts as colour. Every other
    // image is written as 8-bit monochrome.
    const bool wide = image.depth() == CV_16U;
    const bool colour = image.channels() == 3;
    data->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    data->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7433.1.1");
    data->putAndInsertString(DCM_Modality, "OT");
    // A non-empty claimed size overrides only the Rows and Columns elements, while the pixel data
    // still holds the real image. badFilesGiveNull_data uses this to make a 2 x 4 image whose
    // header claims 65535 x 65535.
    const cv::Size size = claimed.empty() ? image.size() : claimed;
    data->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(size.height));
    data->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(size.width));
    // NumberOfFrames is written only for two or more frames, so a single-frame file has no such
    // element.
    if (frames > 1)
        data->putAndInsertString(DCM_NumberOfFrames, QByteArray::number(frames).constData());
    data->putAndInsertUint16(DCM_SamplesPerPixel, colour ? 3 : 1);
    data->putAndInsertString(DCM_PhotometricInterpretation, colour ? "RGB" : "MONOCHROME2");
    // A planar configuration of 0 declares colour samples interleaved pixel by pixel, which
    // matches the memory layout of a continuous cv::Mat.
    if (colour)
        data->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    data->putAndInsertUint16(DCM_BitsAllocated, wide ? 16 : 8);
    data->putAndInsertUint16(DCM_BitsStored, wide ? 16 : 8);
    // HighBit is one less than the bits stored: 15 for 16-bit, 7 for 8-bit.
    data->putAndInsertUint16(DCM_HighBit, wide ? 15 : 7);
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    cv::Mat frame;
    // OpenCV keeps colour as BGR while the header says RGB, so the channels are swapped before
    // storing. Grey images are cloned so that the frame arithmetic below never touches the
    // caller's matrix.
    if (colour)
        cv::cvtColor(image, frame, cv::COLOR_BGR2RGB);
    else
        frame = image.clone();
    cv::Mat stored;
    // push_back appends rows, so the frames are stacked vertically in one matrix. For a 6 x 64
    // image and 3 frames, stored is 18 x 64. Frame k adds k to every sample with saturation, so a
    // 65535 sample stays 65535, and frame 0 is the image itself, which is what dicomImage expects
    // to read back.
    for (int k = 0; k < frames; ++k)
        stored.push_back(cv::Mat(frame + cv::Scalar::all(k)));
    // The element count of the pixel array is the number of samples, not bytes. Three 6 x 64
    // monochrome frames give 18 * 64 * 1 = 1152 values.
    const unsigned long count = static_cast<unsigned long>(stored.total() * stored.channels());
    const OFCondition put = wide ? data->putAndInsertUint16Array(DCM_PixelData, stored.ptr<Uint16>(), count)
                                 : data->putAndInsertUint8Array(DCM_PixelData, stored.ptr<Uint8>(), count);
    // Returns false if the pixel insert failed, and in that case never writes the file. Otherwise
    // the file is saved with the explicit little-endian transfer syntax.
    return put.good() && file.saveFile(path.toLocal8Bit().constData(), EXS_LittleEndianExplicit).good();
}

// A record over @p pixels describing an image of @p width x @p height.
_tagZVIMG makeRecord(std::vector<uint8_t>& pixels, int width, int height, int channels, int bytesPerSample, int lineBytes)
{
    // Zeroing first leaves every field of _tagZVIMG not set below at 0.
    _tagZVIMG record;
    std::memset(&record, 0, sizeof(record));
    // assign resizes and zeroes the buffer, so record.pData points into pixels only until the
    // vector is next reallocated. The 8 spare bytes after the last line keep pData + 1
    // (convertBadRecord's odd-address case) within the buffer.
    pixels.assign(static_cast<size_t>(lineBytes) * height + 8, 0);
    record.usWidth = static_cast<uint16_t>(width);
    record.usHeight = static_cast<uint16_t>(height);
    record.uiLineBytes = static_cast<uint32_t>(lineBytes);
    record.ucChannels = static_cast<uint8_t>(channels);
    record.ucBytesPerSample = static_cast<uint8_t>(bytesPerSample);
    // The declared data size is exactly lineBytes * height, for example 18 * 4 = 72 in
    // convertZVImgToCv. The spare bytes are not counted.
    record.uiDataSize = static_cast<uint32_t>(lineBytes * height);
    record.pData = pixels.data();
    return record;
}

// Hands out OpenCV's own buffers and counts them; the matrices it allocates name it.
class CountingAllocator : public cv::MatAllocator
{
public:
    // Lets the standard allocator make the buffer, then marks the result as belonging to this
    // allocator. Because of that mark, readingGateAllocator can check image.u->currAllocator, and
    // the matrix later releases its buffer through deallocate below.
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        cv::UMatData* u = cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
        if (u) {
            u->prevAllocator = u->currAllocator = this;
            // Only allocations that produced a buffer are counted. A zero count therefore means
            // the decoder allocated nothing through this allocator.
            ++count;
        }
        return u;
    }
    // Allocations for an existing UMatData are passed through uncounted.
    bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return cv::Mat::getStdAllocator()->allocate(u, flags, usage);
    }
    // Frees through the standard allocator that made the buffer in allocate.
    void deallocate(cv::UMatData* u) const override { cv::Mat::getStdAllocator()->deallocate(u); }

    // Mutable because the allocate overrides are const. The tests read it with load() after the
    // decode.
    mutable std::atomic<int> count{0};
};

// Hands out OpenCV's own buffers, after running @p onAllocate once.
class HookAllocator : public cv::MatAllocator
{
public:
    // The hook is moved in and kept until the first allocation.
    explicit HookAllocator(std::function<void()> onAllocate)
        : m_onAllocate(std::move(onAllocate))
    {
    }
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        // The hook runs on the first allocation only and is cleared afterwards, so later
        // allocations in the same decode do not repeat it. readingGateFileShrunkWhileDecoded uses
        // this to shorten the file at the moment the decoder allocates the picture.
        if (m_onAllocate) {
            m_onAllocate();
            m_onAllocate = nullptr;
        }
        // Unlike CountingAllocator, the buffer is returned without being re-marked, so nothing
        // outside the hook depends on this allocator.
        return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    }
    bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return cv::Mat::getStdAllocator()->allocate(u, flags, usage);
    }
    void deallocate(cv::UMatData* u) const override { cv::Mat::getStdAllocator()->deallocate(u); }

private:
    // Mutable so that the const allocate override can clear it after running it.
    mutable std::function<void()> m_onAllocate;
};

// Returns @p bytes with the 32-bit little-endian length @p offset bytes after the first
// occurrence of @p marker raised by @p by.
QByteArray withLongerLength(QByteArray bytes, const QByteArray& marker, int offset, int by)
{
    // The length field starts offset bytes after the marker's first byte. For the pixel-data
    // marker of 8 bytes with offset 8, this is the 4-byte length that directly follows it.
    const int at = bytes.indexOf(marker) + offset;
    quint32 length = 0;
    // The four bytes are copied as they are, raised by by, and written back in place. A pixel data
    // length raised by 2 then claims two bytes past the end of the file.
    std::memcpy(&length, bytes.constData() + at, 4);
    length += quint32(by);
    std::memcpy(bytes.data() + at, &length, 4);
    return bytes;
}

// A grey 8-bit TIFF of @p width x @p height in strips or tiles of @p count bytes each, all at
// offset 8 (so that they share their bytes), compressed as @p compression says; @p tile gives the
// side of square tiles, 0 makes one-row strips.
QByteArray sharedStripsTiff(quint32 width, quint32 height, quint32 compression, quint32 count, quint32 tile, bool outOfOrder)
{
    // With tiles, the piece count is the number of tiles across times the number down, each
    // rounded up: for 32768 x 32768 and 256-pixel tiles that is 128 * 128 = 16384. Without tiles,
    // every row is its own strip, giving height pieces.
    const quint32 pieces = tile ? ((width + tile - 1) / tile) * ((height + tile - 1) / tile) : height;
    // Every piece starts at offset 8, so all of them describe the same bytes of the payload.
    std::vector<quint32> offsets(pieces, 8);
    // Out of order, the ranges start a byte apart, alternately at offsets 9 and 8.
    if (outOfOrder)
        for (quint32 i = 0; i < pieces; ++i)
            offsets[i] = 8 + (pieces - 1 - i) % 2;
    // TiffEntry is tag, field type and values. Tags 256 to 262 give the width, the height, 8 bits
    // per sample, the compression and photometric interpretation 1 (grey).
    std::vector<ZVBadFiles::TiffEntry> entries = {{256, 4, {width}}, {257, 4, {height}}, {258, 3, {8}}, {259, 3, {compression}},
                                      {262, 3, {1}}};
    // Tiled files use tags 322 to 325 (tile width, tile length, tile offsets, tile byte counts).
    // Stripped files use 273 (strip offsets), 278 (one row per strip) and 279 (strip byte counts).
    if (tile) {
        entries.push_back({322, 4, {tile}});
        entries.push_back({323, 4, {tile}});
        entries.push_back({324, 4, offsets});
        entries.push_back({325, 4, std::vector<quint32>(pieces, count)});
    } else {
        entries.push_back({273, 4, offsets});
        entries.push_back({278, 4, {1}});
        entries.push_back({279, 4, std::vector<quint32>(pieces, count)});
    }
    // The payload is one byte longer than count, so that a range starting at offset 9 still ends
    // inside it when the payload begins at offset 8, as the offsets assume.
    return ZVBadFiles::tiffFile(entries, QByteArray(int(count) + 1, char(0x55)));
}

// The positions at which the markers of a JPEG start (fill bytes, stuffed zeros excluded).
std::vector<int> jpegMarkers(const QByteArray& jpeg)
{
    std::vector<int> at;
    // An 0xFF followed by 0x00 is a stuffed zero and 0xFF 0xFF is fill, so neither counts. The
    // scan runs through entropy-coded data too, so restart markers are listed, and
    // readingGateCutJpeg cuts around each of them. A 0xFF in the last byte has no partner and is
    // skipped.
    for (int i = 0; i + 1 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) != 0x00 && uchar(jpeg[i + 1]) != 0xFF)
            at.push_back(i);
    return at;
}

// What the first frame and scan headers of a JPEG state: the blocks (units) Huffman coding spends
// at least a bit on each, and where the first scan's entropy-coded data starts.
struct JpegFacts
{
    // Stays 0 until a frame header is seen. readingGateCutJpeg requires it to be positive.
    qint64 units = 0;
    // Stays -1 until a scan header is found.
    int scanStart = -1;
};

// Walks segments from offset 2, just past the start-of-image marker. Each segment's big-endian
// length counts its own two bytes, so the next segment starts at p + 2 + length. The walk stops at
// the first scan header, or at any byte that is not 0xFF where a marker should be.
JpegFacts jpegFacts(const QByteArray& jpeg)
{
    JpegFacts facts;
    auto u8 = [&jpeg](int i) { return int(uchar(jpeg[i])); };
    int p = 2;
    while (p + 4 <= jpeg.size() && u8(p) == 0xFF) {
        const int code = u8(p + 1);
        const int length = u8(p + 2) << 8 | u8(p + 3);
        // Codes 0xC0, 0xC1 and 0xC2 are the baseline, extended and progressive frame headers. Only
        // the first one found sets the count.
        if ((code == 0xC0 || code == 0xC1 || code == 0xC2) && facts.units == 0) {
            // After the marker (p, p+1) and the length (p+2, p+3), byte p+4 is the sample
            // precision, p+5..p+6 the height, p+7..p+8 the width, and p+9 the component count.
            const qint64 height = u8(p + 5) << 8 | u8(p + 6);
            const qint64 width = u8(p + 7) << 8 | u8(p + 8);
            int hMax = 1, vMax = 1;
            // Each component takes 3 bytes starting at p+10: an id, a byte with the horizontal
            // sampling factor in the high nibble and the vertical one in the low nibble, and a
            // table number. The loop finds the largest factors in each direction.
            for (int c = 0; c < u8(p + 9); ++c) {
                hMax = std::max(hMax, u8(p + 11 + 3 * c) >> 4);
                vMax = std::max(vMax, u8(p + 11 + 3 * c) & 15);
            }
            // Only the first component is measured, its sample grid scaled by its own factor over
            // the largest, rounded up. In 4:2:0 colour 64 x 48, luma has factors 2 and 2 with both
            // maxima 2, so cols = 64 and rows = 48. A component with factor 1 beside a maximum of
            // 2 would give cols = ceil(64 / 2) = 32.
            const qint64 cols = (width * (u8(p + 11) >> 4) + hMax - 1) / hMax;
            const qint64 rows = (height * (u8(p + 11) & 15) + vMax - 1) / vMax;
            // Blocks are 8 x 8 samples, rounded up on each side. 64 x 48 gives 8 * 6 = 48 units,
            // so at least 6 bytes of entropy-coded data are needed.
            facts.units = ((cols + 7) / 8) * ((rows + 7) / 8);
        }
        if (code == 0xDA) {
            // The entropy-coded data begins right after the scan header's own bytes.
            facts.scanStart = p + 2 + length;
            break;
        }
        p += 2 + length;
    }
    return facts;
}

// The position of the first end-of-image marker of a JPEG that its segments, whole, and its
// entropy-coded data lead to, or -1.
int jpegFirstEnd(const QByteArray& jpeg)
{
    auto u8 = [&jpeg](int i) { return int(uchar(jpeg[i])); };
    int p = 2;
    bool entropy = false;
    while (p + 1 < jpeg.size()) {
        // Skipped bytes include anything that is not 0xFF, stuffed zeros, fill bytes, and restart
        // markers inside entropy-coded data. Restart markers carry no length, so reading them as
        // segments would misplace the walk.
        if (u8(p) != 0xFF || u8(p + 1) == 0x00 || u8(p + 1) == 0xFF || (entropy && u8(p + 1) >= 0xD0 && u8(p + 1) <= 0xD7)) {
            ++p;
            continue;
        }
        const int code = u8(p + 1);
        // Returns the position of the 0xFF of the end-of-image marker, not the byte after it.
        if (code == 0xD9)
            return p;
        // A second start-of-image, or a marker with no room left for its length, ends the search
        // with -1.
        if (code == 0xD8 || p + 4 > jpeg.size())
            return -1;
        const int length = u8(p + 2) << 8 | u8(p + 3);
        // A length below 2, or a segment that runs past the end of the bytes, gives -1, so an end
        // marker inside a cut segment is never found. This is how a thumbnail's own end marker
        // inside an APP1 segment is passed over.
        if (length < 2 || p + 2 + length > jpeg.size())
            return -1;
        // A scan header switches to entropy mode, and any later segment switches it off again. In
        // a progressive file each further scan header turns it back on.
        p += 2 + length;
        entropy = code == 0xDA;
    }
    return -1;
}

// The chunks of a PNG: where each starts, and the IDAT bytes before it.
struct PngChunk
{
    // Byte offset of the chunk's length field. For the last entry it is where the walk stopped,
    // which is the file size for a whole PNG.
    int start;
    // Sum of the data lengths of all IDAT chunks before this point, used by readingGateCutPng to
    // judge whether a cut keeps enough compressed data.
    qint64 idatBefore;
};

// Walks from offset 8, just past the signature. Each chunk is a 4-byte big-endian length, a 4-byte
// type, its data and a 4-byte checksum, so the next starts 12 + length bytes later. A 13-byte
// header chunk at 8 puts the next chunk at 33. A final entry holding the end position and total
// IDAT bytes is always appended.
std::vector<PngChunk> pngChunks(const QByteArray& png)
{
    std::vector<PngChunk> chunks;
    int p = 8;
    qint64 idat = 0;
    while (p + 12 <= png.size()) {
        chunks.push_back({p, idat});
        const int length = int(uchar(png[p]) << 24 | uchar(png[p + 1]) << 16 | uchar(png[p + 2]) << 8 | uchar(png[p + 3]));
        if (png.mid(p + 4, 4) == "IDAT")
            idat += length;
        p += 12 + length;
    }
    chunks.push_back({p, idat});
    return chunks;
}

// The positions where the parts of a classic little-endian TIFF begin and end: its directory, its
// entries, the values outside them, and its strips or tiles.
std::vector<int> tiffBoundaries(const QByteArray& tiff, std::vector<std::pair<int, int>>* strips = nullptr)
{
    // Both readers are little-endian, matching the "II" files the callers pass. u32 is widened to
    // qint64 so that values above 2^31 stay positive.
    auto u16 = [&tiff](int i) { return int(uchar(tiff[i]) | uchar(tiff[i + 1]) << 8); };
    auto u32 = [&tiff](int i) { return qint64(uchar(tiff[i]) | uchar(tiff[i + 1]) << 8 | uchar(tiff[i + 2]) << 16 | quint32(uchar(tiff[i + 3])) << 24); };
    // Bytes 4 to 7 hold the directory offset, so 4 and 8 are where that field starts and ends.
    std::vector<int> at = {4, 8};
    const int ifd = int(u32(4));
    const int entries = u16(ifd);
    at.push_back(ifd);
    std::vector<qint64> offsets, counts;
    for (int i = 0; i < entries; ++i) {
        // Each directory entry is 12 bytes, following the 2-byte entry count.
        const int e = ifd + 2 + 12 * i;
        at.push_back(e);
        const int tag = u16(e);
        const int type = u16(e + 2);
        const qint64 count = u32(e + 4);
        // Field widths follow the TIFF types: 3 (short) is 2 bytes, 4 (long) is 4, 5 (rational) is
        // 8, and any other type is counted as 1.
        const int width = type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1;
        // Values that fit in 4 bytes sit inline at e + 8. Larger ones are stored at the offset
        // held there, and both ends of that block become boundaries.
        const int valueAt = count * width > 4 ? int(u32(e + 8)) : e + 8;
        if (count * width > 4) {
            at.push_back(valueAt);
            at.push_back(valueAt + int(count * width));
        }
        // Tags 273 and 324 list strip or tile offsets; 279 and 325 list their byte counts. The
        // values are read as shorts or longs by field width, and kept in file order so offsets and
        // counts pair up by index.
        if (tag == 273 || tag == 324 || tag == 279 || tag == 325) {
            std::vector<qint64>& list = tag == 273 || tag == 324 ? offsets : counts;
            for (qint64 k = 0; k < count; ++k)
                list.push_back(width == 2 ? u16(valueAt + int(k) * 2) : u32(valueAt + int(k) * 4));
        }
    }
    // Where the entry table ends and the next-directory offset begins.
    at.push_back(ifd + 2 + 12 * entries);
    // Only as many pieces as both lists cover are paired. A single uncompressed 64 x 64 grey strip
    // at 8 gives the boundaries 8 and 4104 and the strip [8, 4104).
    for (size_t k = 0; k < std::min(offsets.size(), counts.size()); ++k) {
        at.push_back(int(offsets[k]));
        at.push_back(int(offsets[k] + counts[k]));
        if (strips)
            strips->emplace_back(int(offsets[k]), int(offsets[k] + counts[k]));
    }
    return at;
}

// The cuts a table row tries: each boundary and a byte either side, inside the file.
std::vector<int> cutsAround(const std::vector<int>& boundaries, int size)
{
    // Each boundary b contributes b - 1, b and b + 1, kept only within 1..size. A cut at size is
    // the whole file. Boundaries {4, 8} with size 9 give 3, 4, 5, 7, 8, 9 after sorting and
    // removing duplicates.
    std::vector<int> cuts;
    for (int b : boundaries)
        for (int c : {b - 1, b, b + 1})
            if (c > 0 && c <= size)
                cuts.push_back(c);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

} // namespace

// QTest runs the private slots in declaration order, initTestCase first. It pairs each _data slot
// with the slot of the same name, which runs once per table row.
class tst_ZVImageConvert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void readImage_data();
    void readImage();
    void readImageBadFile_data();
    void readImageBadFile();

    void convertCvToQImage_data();
    void convertCvToQImage();
    void convertCvToQImageEmpty();
    void convertCvToQImageDeletesOld();
    void convertCvToQImageReusesOld();

    void convertColorModeRoundTrip_data();
    void convertColorModeRoundTrip();
    void convertColorModeDepth_data();
    void convertColorModeDepth();
    void convertColorModeAliasing();
    void convertColorModeRefused_data();
    void convertColorModeRefused();

    void convertZVImgToCv();
    void convertZVImgToCv16Bit();
    void convertZVImgToCv8UC3_data();
    void convertZVImgToCv8UC3();
    void convertBadRecord_data();
    void convertBadRecord();

    void isImageSizeMatched_data();
    void isImageSizeMatched();

    void connectTwoImage();
    void connectTwoQImages();

    void convertQImageToCv_data();
    void convertQImageToCv();

    void dicomImage_data();
    void dicomImage();
    void videoFrame();
    void badFilesGiveNull_data();
    void badFilesGiveNull();

    void readingGateDicom_data();
    void readingGateDicom();
    void readingGateJpeg_data();
    void readingGateJpeg();
    void readingGateAllocator();
    void readingGateFailure_data();
    void readingGateFailure();
    void readingGateKeepsDenseFiles_data();
    void readingGateKeepsDenseFiles();
    void readingGateFileShrunkWhileDecoded_data();
    void readingGateFileShrunkWhileDecoded();
    void imageFileReader();
    void readingGateCutJpeg_data();
    void readingGateCutJpeg();
    void readingGateCutPng_data();
    void readingGateCutPng();
    void readingGateCutTiff_data();
    void readingGateCutTiff();
    void readingGateTiffDirectory_data();
    void readingGateTiffDirectory();
    void readingGateDicomYbr422_data();
    void readingGateDicomYbr422();
    void readingGateReadsWhatItNeeds_data();
    void readingGateReadsWhatItNeeds();
    void readingGateBeyondTwoGigabytes();
    void readingGateFileRewrittenBetweenReads_data();
    void readingGateFileRewrittenBetweenReads();

    void concurrentCalls();

private:
    // Every file a test writes goes through here into the temporary directory. Rows that share a
    // slot keep their inputs apart by naming files after their parameters or data tag.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Created with the test object and removed with everything in it when the object is destroyed.
    QTemporaryDir m_dir;
};

void tst_ZVImageConvert::initTestCase()
{
    // Every later slot writes under this directory, so the run stops here if it could not be made.
    QVERIFY(m_dir.isValid());
}

void tst_ZVImageConvert::readImage_data()
{
    QTest::addColumn<cv::Mat>("image");
    QTest::addColumn<QString>("suffix");

    // Each format is tried with all six types, each texture seeded by 11 + type. BMP gets only
    // 8-bit colour.
    for (const char* suffix : {"png", "tif"}) {
        for (int type : kTypes)
            QTest::addRow("%s %s", suffix, qPrintable(typeName(type))) << ZVTest::texture(9, 13, type, 11u + type) << QString::fromLatin1(suffix);
    }
    QTest::addRow("bmp 8-bit, 3 channels") << ZVTest::texture(9, 13, CV_8UC3, 5u) << QStringLiteral("bmp");
}

void tst_ZVImageConvert::readImage()
{
    QFETCH(cv::Mat, image);
    QFETCH(QString, suffix);

    // The name carries the depth constant and channel count, so CV_16UC3 as PNG becomes
    // read_2_3.png.
    const QString file = path(QStringLiteral("read_%1_%2.%3").arg(image.depth()).arg(image.channels()).arg(suffix));
    QVERIFY(cv::imwrite(file.toLocal8Bit().toStdString(), image));

    // ReadImage is expected to drop alpha, so a 4-channel expectation becomes BGR. Other images
    // are compared as written.
    cv::Mat expected = image;
    if (image.channels() == 4)
        cv::cvtColor(image, expected, cv::COLOR_BGRA2BGR);
    // Starting from a 2 x 2 float matrix shows that ReadImage replaces whatever out held before.
    cv::Mat out = cv::Mat::ones(2, 2, CV_32F);
    QVERIFY(ZVImageConvert::ReadImage(file, out));
    // A tolerance of 0 works because PNG, TIFF and BMP are lossless.
    ZV_COMPARE_MAT(out, expected, 0);
}

void tst_ZVImageConvert::readImageBadFile_data()
{
    QTest::addColumn<QString>("file");

    // The whole files are written once, and the truncated rows are cut from their bytes.
    const QByteArray png = [this] {
        const QString whole = path(QStringLiteral("whole.png"));
        cv::imwrite(whole.toLocal8Bit().toStdString(), ZVTest::texture(64, 64, CV_8UC3, 3u));
        return readBytes(whole);
    }();
    const QByteArray tif = [this] {
        const QString whole = path(QStringLiteral("whole.tif"));
        cv::imwrite(whole.toLocal8Bit().toStdString(), ZVTest::texture(64, 64, CV_16UC1, 4u));
        return readBytes(whole);
    }();

    QTest::addRow("missing file") << path(QStringLiteral("missing.png"));
    QTest::addRow("zero-byte file") << ZVBadFiles::write(path(QStringLiteral("empty.png")), QByteArray());
    QTest::addRow("truncated png") << ZVBadFiles::write(path(QStringLiteral("cut.png")), png.left(png.size() / 2));
    // 40 bytes keep the 8-byte signature and the 25-byte header chunk, plus the first bytes of the
    // next chunk.
    QTest::addRow("png header only") << ZVBadFiles::write(path(QStringLiteral("header.png")), png.left(40));
    // A third of a 16-bit TIFF.
    QTest::addRow("truncated tif") << ZVBadFiles::write(path(QStringLiteral("cut.tif")), tif.left(tif.size() / 3));
    QTest::addRow("text with an image suffix") << ZVBadFiles::write(path(QStringLiteral("text.tif")), QByteArray("not an image\n"));
    // Passing the temporary directory itself makes a path that exists but is not a file.
    QTest::addRow("a folder") << m_dir.path();
    QTest::addRow("empty path") << QString();
}

void tst_ZVImageConvert::readImageBadFile()
{
    QFETCH(QString, file);

    // out starts non-empty, so finding it empty afterwards shows that ReadImage cleared it on
    // failure.
    cv::Mat out = cv::Mat::ones(4, 4, CV_8UC3);
    bool ok = true;
    try {
        ok = ZVImageConvert::ReadImage(file, out);
    } catch (...) {
        // Any exception escaping ReadImage fails the row.
        QFAIL("ReadImage let an exception out");
    }
    QVERIFY(!ok);
    QVERIFY(out.empty());
}

void tst_ZVImageConvert::convertCvToQImage_data()
{
    QTest::addColumn<cv::Mat>("src");

    for (int type : kTypes)
        QTest::addRow("%s", qPrintable(typeName(type))) << ZVTest::texture(7, 5, type, 100u + type);
    const cv::Mat big = ZVTest::texture(20, 30, CV_8UC3, 9u);
    // A region 11 x 6 of a 30-wide image, so each of its rows is followed by pixels of the parent.
    // The converter must follow the matrix step rather than assume continuous rows.
    QTest::addRow("region of a larger image") << big(cv::Rect(3, 4, 11, 6));
    // Rows long enough for the vector loops, with a tail after them.
    for (int type : {CV_16UC1, CV_16UC3})
        QTest::addRow("%s, 77 wide", qPrintable(typeName(type))) << ZVTest::texture(3, 77, type, 300u + type);
    const cv::Mat big16 = ZVTest::texture(9, 90, CV_16UC3, 8u);
    // A 16-bit region 70 wide inside a 90-wide parent combines a non-continuous step with rows
    // long enough for vector loops.
    QTest::addRow("region of a larger 16-bit image") << big16(cv::Rect(5, 2, 70, 5));
    // A frame large enough to be shared out to several threads on the GUI thread.
    QTest::addRow("16-bit colour, 1100 x 960") << ZVTest::texture(960, 1100, CV_16UC3, 12u);
}

void tst_ZVImageConvert::convertCvToQImage()
{
    QFETCH(cv::Mat, src);

    QBrush brush;
    // The QImage is owned by the QScopedPointer and deleted at the end of the row. A null old
    // image asks for a new one.
    QScopedPointer<QImage> image(ZVImageConvert::ConvertCvToQImage(src, nullptr, &brush));
    QVERIFY(image);
    QCOMPARE(image->size(), QSize(src.cols, src.rows));
    const int cn = src.channels();
    // Only 4-channel sources become ARGB32. Grey and colour sources both become RGB888.
    QCOMPARE(image->format(), cn == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    for (int y = 0; y < src.rows; ++y) {
        for (int x = 0; x < src.cols; ++x) {
            const QRgb px = image->pixel(x, y);
            // OpenCV's channel 0 is blue and channel 2 is red. A grey source supplies its single
            // channel to all three, so every channel of a grey pixel shows the same value, for
            // example 0x12 from the 16-bit sample 0x1234.
            const int b = shown(src, y, x, 0);
            const int g = shown(src, y, x, cn == 1 ? 0 : 1);
            const int r = shown(src, y, x, cn == 1 ? 0 : 2);
            QCOMPARE(qRed(px), r);
            QCOMPARE(qGreen(px), g);
            QCOMPARE(qBlue(px), b);
            if (cn == 4)
                QCOMPARE(qAlpha(px), shown(src, y, x, 3));
        }
    }
}

void tst_ZVImageConvert::convertCvToQImageEmpty()
{
    cv::Mat empty;
    // Empty, two-channel and float matrices all give a null result.
    QVERIFY(!ZVImageConvert::ConvertCvToQImage(empty, nullptr, nullptr));
    cv::Mat twoChannels = cv::Mat::zeros(3, 3, CV_8UC2);
    QVERIFY(!ZVImageConvert::ConvertCvToQImage(twoChannels, nullptr, nullptr));
    cv::Mat floats = cv::Mat::zeros(3, 3, CV_32FC1);
    QVERIFY(!ZVImageConvert::ConvertCvToQImage(floats, nullptr, nullptr));
}

void tst_ZVImageConvert::convertCvToQImageDeletesOld()
{
    // The old image shares its pixels with a kept copy; deleting it leaves the copy alone.
    for (bool convertible : {true, false}) {
        // old is a second QImage over kept's pixels, so kept is not detached while old lives.
        const QImage kept(4, 4, QImage::Format_RGB888);
        auto* old = new QImage(kept);
        QVERIFY(!kept.isDetached());
        cv::Mat src = convertible ? ZVTest::texture(3, 3, CV_16UC1, 1u) : cv::Mat();
        // On success the result is a new image or old reused; on failure it is null.
        QScopedPointer<QImage> image(ZVImageConvert::ConvertCvToQImage(src, old, nullptr));
        QCOMPARE(bool(image), convertible);
        // kept becomes detached only when old is destroyed, so this shows the converter deleted
        // the old image whether or not it converted. The caller therefore never deletes old
        // itself.
        QVERIFY2(kept.isDetached(), convertible ? "old image kept after a conversion" : "old image kept after a failed conversion");
    }
}

void tst_ZVImageConvert::convertCvToQImageReusesOld()
{
    cv::Mat src(3, 5, CV_8UC3, cv::Scalar(10, 20, 30));

    // An unshared old image of the result's size and format is filled in place and returned.
    auto* old = new QImage(5, 3, QImage::Format_RGB888);
    old->fill(Qt::black);
    QImage* image = ZVImageConvert::ConvertCvToQImage(src, old, nullptr);
    QCOMPARE(image, old);
    // The BGR fill (10, 20, 30) reads back as RGB (30, 20, 10) at the last pixel (4, 2).
    QCOMPARE(image->pixel(4, 2), qRgb(30, 20, 10));

    // A shared one is left to its other owner: the result has pixels of its own.
    const QImage kept = *image;
    src.setTo(cv::Scalar(1, 2, 3));
    QScopedPointer<QImage> next(ZVImageConvert::ConvertCvToQImage(src, image, nullptr));
    // The result must be a different object from the kept copy.
    QVERIFY(next.data() != &kept);
    QCOMPARE(next->pixel(0, 0), qRgb(3, 2, 1));
    // kept still shows the first colour, so the second conversion wrote elsewhere.
    QCOMPARE(kept.pixel(0, 0), qRgb(30, 20, 10));
    // kept is detached once the old image has been deleted, even though that image was not reused.
    QVERIFY(kept.isDetached());
}

void tst_ZVImageConvert::convertColorModeRoundTrip_data()
{
    QTest::addColumn<cv::Mat>("src");
    QTest::addColumn<cv::Mat>("back");

    for (int type : kTypes) {
        // Each type gets its own texture, seeded by 40 + type.
        const cv::Mat src = ZVTest::texture(6, 8, type, 40u + type);
        // Three-channel 8-bit work drops alpha and keeps only the high byte of 16-bit samples.
        cv::Mat back = src.depth() == CV_16U ? highBytes(src) : src.clone();
        if (src.channels() == 4) {
            std::vector<cv::Mat> planes;
            cv::split(back, planes);
            // Going back to four channels gives opaque alpha, so the expected alpha plane is 255.
            planes[3].setTo(255);
            cv::merge(planes, back);
        }
        if (src.depth() == CV_16U)
            back.convertTo(back, CV_16U, 257.0);
        QTest::addRow("%s", qPrintable(typeName(type))) << src << back;
    }
}

void tst_ZVImageConvert::convertColorModeRoundTrip()
{
    QFETCH(cv::Mat, src);
    QFETCH(cv::Mat, back);

    cv::Mat work;
    ZVImageConvert::ConvertColorMode(src, work, CV_8UC3);
    QCOMPARE(work.type(), CV_8UC3);
    QCOMPARE(work.size(), src.size());

    cv::Mat restored;
    // The low 12 bits of the flags are the matrix type (depth and channels), so this asks for
    // src.type() again.
    ZVImageConvert::ConvertColorMode(work, restored, src.flags & 0xfff);
    QCOMPARE(restored.type(), src.type());
    ZV_COMPARE_MAT(restored, back, 0);
}

void tst_ZVImageConvert::convertColorModeDepth_data()
{
    QTest::addColumn<cv::Mat>("src");
    QTest::addColumn<int>("type");
    QTest::addColumn<cv::Mat>("expected");

    const cv::Mat eight = (cv::Mat_<uchar>(1, 4) << 0, 1, 128, 255);
    const cv::Mat sixteen = (cv::Mat_<ushort>(1, 5) << 0, 255, 256, 0x80ff, 65535);
    // Multiplying by 257 maps 0..255 onto 0..65535 exactly: 1 becomes 257, 128 becomes 32896, 255
    // becomes 65535.
    QTest::addRow("8 to 16 bits multiplies by 257") << eight << int(CV_16UC1) << cv::Mat((cv::Mat_<ushort>(1, 4) << 0, 257, 32896, 65535));
    // The high byte is kept by truncation, not rounding: 255 gives 0, 256 gives 1, 0x80ff gives
    // 0x80.
    QTest::addRow("16 to 8 bits keeps the high byte") << sixteen << int(CV_8UC1) << cv::Mat((cv::Mat_<uchar>(1, 5) << 0, 0, 1, 0x80, 255));
    // Depth and channel changes combine: each grey sample's high byte is copied to all three
    // channels.
    QTest::addRow("16 bits grey to 8-bit BGR") << sixteen << int(CV_8UC3)
                                               << cv::Mat((cv::Mat_<cv::Vec3b>(1, 5) << cv::Vec3b(0, 0, 0), cv::Vec3b(0, 0, 0), cv::Vec3b(1, 1, 1),
                                                           cv::Vec3b(0x80, 0x80, 0x80), cv::Vec3b(255, 255, 255)));
    QTest::addRow("8 bits grey to 16-bit BGR") << eight << int(CV_16UC3)
                                              << cv::Mat((cv::Mat_<cv::Vec3w>(1, 4) << cv::Vec3w(0, 0, 0), cv::Vec3w(257, 257, 257),
                                                          cv::Vec3w(32896, 32896, 32896), cv::Vec3w(65535, 65535, 65535)));
    const cv::Mat bgr = ZVTest::texture(3, 4, CV_8UC3, 8u);
    // Asking for the source's own type must still produce an equal matrix in a separate buffer, as
    // checked below.
    QTest::addRow("same type is a copy") << bgr << int(CV_8UC3) << bgr.clone();
}

void tst_ZVImageConvert::convertColorModeDepth()
{
    QFETCH(cv::Mat, src);
    QFETCH(int, type);
    QFETCH(cv::Mat, expected);

    cv::Mat dst;
    ZVImageConvert::ConvertColorMode(src, dst, type);
    ZV_COMPARE_MAT(dst, expected, 0);
    // Even when the types already match, dst must not share src's pixels.
    QVERIFY(dst.data != src.data);
}

void tst_ZVImageConvert::convertColorModeAliasing()
{
    // Converting a matrix into itself leaves other headers over its old pixels untouched.
    const cv::Mat original = ZVTest::texture(5, 6, CV_16UC1, 21u);
    cv::Mat image = original.clone();
    // sharer is a second header over image's pixels. Converting image into itself must leave those
    // pixels, and so sharer, unchanged.
    const cv::Mat sharer = image;
    ZVImageConvert::ConvertColorMode(image, image, CV_8UC3);
    QCOMPARE(image.type(), CV_8UC3);
    cv::Mat grey;
    // With three equal channels the grey value equals each of them, so comparing to the high bytes
    // checks every channel of the BGR result.
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    ZV_COMPARE_MAT(grey, highBytes(original), 0);
    ZV_COMPARE_MAT(sharer, original, 0);

    // From 8-bit BGR back to 16-bit grey, each high byte returns multiplied by 257.
    ZVImageConvert::ConvertColorMode(image, image, CV_16UC1);
    QCOMPARE(image.type(), CV_16UC1);
    cv::Mat expected;
    highBytes(original).convertTo(expected, CV_16U, 257.0);
    ZV_COMPARE_MAT(image, expected, 0);

    // Already of the requested type: the matrix stays as it is.
    const uchar* before = image.data;
    ZVImageConvert::ConvertColorMode(image, image, CV_16UC1);
    // The same data pointer shows the matrix was left in place, not reallocated.
    QCOMPARE(image.data, before);
    ZV_COMPARE_MAT(image, expected, 0);
}

void tst_ZVImageConvert::convertColorModeRefused_data()
{
    QTest::addColumn<cv::Mat>("src");
    QTest::addColumn<int>("type");

    QTest::addRow("empty source") << cv::Mat() << int(CV_8UC3);
    QTest::addRow("two channels wanted") << ZVTest::texture(2, 2, CV_8UC3, 1u) << int(CV_8UC2);
    QTest::addRow("two-channel source") << cv::Mat(cv::Mat::zeros(2, 2, CV_8UC2)) << int(CV_8UC3);
    QTest::addRow("float wanted") << ZVTest::texture(2, 2, CV_8UC3, 1u) << int(CV_32FC3);
}

void tst_ZVImageConvert::convertColorModeRefused()
{
    QFETCH(cv::Mat, src);
    QFETCH(int, type);

    // dst starts non-empty, so emptiness afterwards shows each refusal clears it.
    cv::Mat dst = cv::Mat::ones(3, 3, CV_8UC1);
    ZVImageConvert::ConvertColorMode(src, dst, type);
    QVERIFY(dst.empty());
}

void tst_ZVImageConvert::convertZVImgToCv()
{
    // 5 x 4 pixels of 8-bit BGR with 3 bytes of padding after every line.
    std::vector<uint8_t> pixels;
    // Each row holds 5 * 3 = 15 bytes of pixels in an 18-byte line, so 3 bytes of padding follow
    // each row.
    _tagZVIMG record = makeRecord(pixels, 5, 4, 3, 1, 18);
    // Every byte holds its own offset (the buffer is 80 bytes), which makes any sample's position
    // readable from its value.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i);

    cv::Mat out;
    ZVImageConvert::ConvertZVImgToCv(&record, out);
    QCOMPARE(out.type(), CV_8UC3);
    QCOMPARE(out.cols, 5);
    QCOMPARE(out.rows, 4);
    // The matrix wraps the record's buffer without copying, and its row step is the record's line
    // length.
    QCOMPARE(out.step[0], size_t(18));
    QVERIFY(out.data == pixels.data());
    // Pixel (row 2, column 1) starts at 2 * 18 + 1 * 3 = 39, so its samples are 39, 40 and 41.
    QCOMPARE(out.at<cv::Vec3b>(2, 1), cv::Vec3b(39, 40, 41));

    out.setTo(cv::Scalar(7, 8, 9));
    // Writing through the matrix reaches the record. The last sample of row 3, column 4 is at 54 +
    // 14 = 68 and now holds 9, while byte 69, the first padding byte, keeps its value.
    QCOMPARE(int(pixels[18 * 3 + 14]), 9);
    QCOMPARE(int(pixels[18 * 3 + 15]), 18 * 3 + 15); // padding is left alone
}

void tst_ZVImageConvert::convertZVImgToCv16Bit()
{
    std::vector<uint8_t> pixels;
    // Three 16-bit grey samples take 6 bytes of each 8-byte line, leaving 2 bytes of padding.
    _tagZVIMG record = makeRecord(pixels, 3, 2, 1, 2, 8);
    // Samples are stored low byte first.
    pixels[0] = 0x34;
    pixels[1] = 0x12;
    // Row 1, column 2 starts at 8 + 2 * 2 = 12.
    pixels[8 + 4] = 0xff;
    pixels[8 + 5] = 0xee;

    cv::Mat out;
    ZVImageConvert::ConvertZVImgToCv(&record, out);
    QCOMPARE(out.type(), CV_16UC1);
    QCOMPARE(out.size(), cv::Size(3, 2));
    QCOMPARE(out.step[0], size_t(8));
    QVERIFY(out.data == pixels.data());
    // Read as a little-endian ushort, the bytes 0x34, 0x12 give 0x1234.
    QCOMPARE(int(out.at<ushort>(0, 0)), 0x1234);
    QCOMPARE(int(out.at<ushort>(1, 2)), 0xeeff);
}

void tst_ZVImageConvert::convertZVImgToCv8UC3_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bytesPerSample");

    QTest::addRow("8-bit, 1 channel") << 1 << 1;
    QTest::addRow("8-bit, 3 channels") << 3 << 1;
    QTest::addRow("8-bit, 4 channels") << 4 << 1;
    QTest::addRow("16-bit, 1 channel") << 1 << 2;
    QTest::addRow("16-bit, 3 channels") << 3 << 2;
    QTest::addRow("16-bit, 4 channels") << 4 << 2;
}

void tst_ZVImageConvert::convertZVImgToCv8UC3()
{
    QFETCH(int, channels);
    QFETCH(int, bytesPerSample);

    const int width = 6;
    const int height = 5;
    // Four bytes of padding follow every row, so the converter must respect the line length.
    const int lineBytes = width * channels * bytesPerSample + 4;
    std::vector<uint8_t> pixels;
    _tagZVIMG record = makeRecord(pixels, width, height, channels, bytesPerSample, lineBytes);
    const cv::Mat image = ZVTest::texture(height, width, CV_MAKETYPE(bytesPerSample == 2 ? CV_16U : CV_8U, channels), 77u);
    // Each row is copied into its padded line of the record.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + y * lineBytes, image.ptr(y), image.cols * image.elemSize());

    cv::Mat out;
    ZVImageConvert::ConvertZVImgToCv8UC3(&record, out);
    QCOMPARE(out.type(), CV_8UC3);
    QCOMPARE(out.size(), cv::Size(width, height));
    // A result outside the record's buffer shows the pixels were copied, not wrapped.
    QVERIFY(out.data < pixels.data() || out.data >= pixels.data() + pixels.size());

    // The expected picture is the 8-bit view (high bytes of 16-bit data), turned to three channels
    // by copying grey or dropping alpha.
    cv::Mat eight = bytesPerSample == 2 ? highBytes(image) : image;
    cv::Mat expected;
    if (channels == 1)
        cv::cvtColor(eight, expected, cv::COLOR_GRAY2BGR);
    else if (channels == 4)
        cv::cvtColor(eight, expected, cv::COLOR_BGRA2BGR);
    else
        expected = eight;
    ZV_COMPARE_MAT(out, expected, 0);

    // The copy outlives the record's pixels.
    const cv::Mat kept = out.clone();
    // Zeroing the record's buffer leaves out unchanged, which confirms the copy is independent.
    std::fill(pixels.begin(), pixels.end(), 0);
    ZV_COMPARE_MAT(out, kept, 0);
}

void tst_ZVImageConvert::convertBadRecord_data()
{
    QTest::addColumn<int>("fault");

    QTest::addRow("null record") << 0;
    QTest::addRow("null pixels") << 1;
    QTest::addRow("zero width") << 2;
    QTest::addRow("zero height") << 3;
    QTest::addRow("two channels") << 4;
    QTest::addRow("three bytes per sample") << 5;
    QTest::addRow("lines shorter than a row") << 6;
    QTest::addRow("data size too small") << 7;
    QTest::addRow("16-bit lines of odd length") << 8;
    QTest::addRow("16-bit pixels at an odd address") << 9;
}

void tst_ZVImageConvert::convertBadRecord()
{
    QFETCH(int, fault);

    std::vector<uint8_t> pixels;
    // The base record is valid: 4 x 3 pixels of 8-bit BGR use 12 bytes of each 24-byte line.
    // Faults 8 and 9 switch to 16-bit samples, making a row exactly 24 bytes.
    _tagZVIMG record = makeRecord(pixels, 4, 3, 3, fault >= 8 ? 2 : 1, 24);
    _tagZVIMG* given = &record;
    switch (fault) {
    case 0: given = nullptr; break;
    case 1: record.pData = nullptr; break;
    case 2: record.usWidth = 0; break;
    case 3: record.usHeight = 0; break;
    case 4: record.ucChannels = 2; break;
    case 5: record.ucBytesPerSample = 3; break;
    // 11 is one byte less than the 12 a row needs.
    case 6: record.uiLineBytes = 11; break;
    // The last line needs 12 bytes after its start at 48, so 60 bytes in total. 24 * 2 + 11 = 59
    // is one short.
    case 7: record.uiDataSize = 24 * 2 + 11; break;
    // The data size 25 * 3 = 75 agrees with the odd line length, so only the line's oddness is at
    // fault.
    case 8: record.uiLineBytes = 25; record.uiDataSize = 75; break;
    // Shifts 16-bit pixels to an odd address. The buffer's spare bytes keep the record's range
    // inside the vector.
    case 9: record.pData = pixels.data() + 1; break;
    }

    // Both outputs start non-empty, so the checks below show each conversion cleared its output on
    // a bad record.
    cv::Mat header = cv::Mat::ones(2, 2, CV_8UC1);
    cv::Mat copy = cv::Mat::ones(2, 2, CV_8UC1);
    try {
        ZVImageConvert::ConvertZVImgToCv(given, header);
        ZVImageConvert::ConvertZVImgToCv8UC3(given, copy);
    } catch (...) {
        QFAIL("a record conversion let an exception out");
    }
    QVERIFY(header.empty());
    QVERIFY(copy.empty());
}

void tst_ZVImageConvert::isImageSizeMatched_data()
{
    QTest::addColumn<QList<QString>>("paths");
    QTest::addColumn<bool>("matched");

    auto write = [this](const QString& name, const cv::Mat& image) {
        const QString file = path(name);
        cv::imwrite(file.toLocal8Bit().toStdString(), image);
        return file;
    };
    // Every picture is 12 x 16 except taller (13 x 16) and wider (12 x 17), written in several
    // formats and depths.
    const QString a = write(QStringLiteral("size_a.png"), ZVTest::texture(12, 16, CV_8UC3, 1u));
    const QString b = write(QStringLiteral("size_b.tif"), ZVTest::texture(12, 16, CV_16UC1, 2u));
    const QString c = write(QStringLiteral("size_c.jpg"), ZVTest::texture(12, 16, CV_8UC1, 3u));
    const QString d = write(QStringLiteral("size_d.bmp"), ZVTest::texture(12, 16, CV_8UC3, 4u));
    const QString taller = write(QStringLiteral("size_taller.png"), ZVTest::texture(13, 16, CV_8UC3, 5u));
    const QString wider = write(QStringLiteral("size_wider.tif"), ZVTest::texture(12, 17, CV_8UC3, 6u));
    const QString empty = ZVBadFiles::write(path(QStringLiteral("size_empty.png")), QByteArray());
    const QString missing = path(QStringLiteral("size_missing.png"));

    QTest::addRow("same size in four formats") << QList<QString>{a, b, c, d} << true;
    // A single readable file counts as matched.
    QTest::addRow("one file") << QList<QString>{b} << true;
    QTest::addRow("one taller") << QList<QString>{a, b, taller} << false;
    QTest::addRow("one wider") << QList<QString>{wider, a} << false;
    // An empty list is not matched, and neither is any list containing an unreadable file.
    QTest::addRow("empty list") << QList<QString>{} << false;
    QTest::addRow("a missing file") << QList<QString>{a, missing, b} << false;
    QTest::addRow("a zero-byte file") << QList<QString>{a, b, empty} << false;
    QTest::addRow("only a missing file") << QList<QString>{missing} << false;
}

void tst_ZVImageConvert::isImageSizeMatched()
{
    QFETCH(QList<QString>, paths);
    QFETCH(bool, matched);

    QCOMPARE(ZVImageConvert::IsImageSizeMatched(paths), matched);
}

void tst_ZVImageConvert::connectTwoImage()
{
    const cv::Mat left = ZVTest::texture(4, 6, CV_8UC3, 31u);
    const cv::Mat right = ZVTest::texture(7, 3, CV_16UC1, 32u);

    // Left is 4 x 6 colour and right is 7 x 3 16-bit grey. The result is 6 + 3 = 9 wide and max(4,
    // 7) = 7 high, in 8-bit BGR.
    const cv::Mat joined = ZVImageConvert::ConnectTwoImage(left, right);
    QCOMPARE(joined.type(), CV_8UC3);
    QCOMPARE(joined.size(), cv::Size(9, 7));
    ZV_COMPARE_MAT(joined(cv::Rect(0, 0, 6, 4)), left, 0);
    cv::Mat rightShown;
    // The right side is shown as its high bytes copied into three channels.
    cv::cvtColor(highBytes(right), rightShown, cv::COLOR_GRAY2BGR);
    ZV_COMPARE_MAT(joined(cv::Rect(6, 0, 3, 7)), rightShown, 0);
    // The area under the shorter left picture (rows 4 to 6, columns 0 to 5) must be black.
    // reshape(1) turns it into one channel for countNonZero.
    QCOMPARE(cv::countNonZero(joined(cv::Rect(0, 4, 6, 3)).reshape(1)), 0);

    // With one side empty, the other side comes back alone, converted the same way. With both
    // empty the result is empty.
    const cv::Mat onlyRight = ZVImageConvert::ConnectTwoImage(cv::Mat(), right);
    ZV_COMPARE_MAT(onlyRight, rightShown, 0);
    const cv::Mat onlyLeft = ZVImageConvert::ConnectTwoImage(left, cv::Mat());
    ZV_COMPARE_MAT(onlyLeft, left, 0);
    QVERIFY(ZVImageConvert::ConnectTwoImage(cv::Mat(), cv::Mat()).empty());
}

void tst_ZVImageConvert::connectTwoQImages()
{
    QImage left(5, 2, QImage::Format_RGB32);
    left.fill(QColor(10, 20, 30));
    QImage right(2, 3, QImage::Format_ARGB32);
    right.fill(QColor(200, 100, 50));

    // Left is 5 x 2 and right is 2 x 3, so the result is 7 x 3. Alpha from the ARGB32 side is
    // dropped.
    const cv::Mat joined = ZVImageConvert::ConnectTwoImage(left, right);
    QCOMPARE(joined.type(), CV_8UC3);
    QCOMPARE(joined.size(), cv::Size(7, 3));
    // Inside left the fill RGB (10, 20, 30) reads as BGR (30, 20, 10). Pixel (2, 4) lies below
    // left and stays black, and (2, 6) lies in right.
    QCOMPARE(joined.at<cv::Vec3b>(1, 4), cv::Vec3b(30, 20, 10));
    QCOMPARE(joined.at<cv::Vec3b>(2, 4), cv::Vec3b(0, 0, 0));
    QCOMPARE(joined.at<cv::Vec3b>(2, 6), cv::Vec3b(50, 100, 200));
    QVERIFY(ZVImageConvert::ConnectTwoImage(QImage(), QImage()).empty());
}

void tst_ZVImageConvert::convertQImageToCv_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<cv::Vec3b>("expected");

    const QColor colour(0x12, 0x9a, 0xf0);
    auto filled = [&](QImage::Format format) {
        QImage image(6, 4, format);
        image.fill(colour);
        return image;
    };
    QImage grey8(6, 4, QImage::Format_Grayscale8);
    grey8.fill(0x5c);
    QImage grey16(6, 4, QImage::Format_Grayscale16);
    for (int y = 0; y < grey16.height(); ++y) {
        auto* line = reinterpret_cast<quint16*>(grey16.scanLine(y));
        // Every 16-bit grey sample is 0xc3a1, which should show as its high byte 0xc3.
        std::fill(line, line + grey16.width(), quint16(0xc3a1));
    }
    QTest::addRow("8-bit, 1 channel") << grey8 << cv::Vec3b(0x5c, 0x5c, 0x5c);
    QTest::addRow("16-bit, 1 channel") << grey16 << cv::Vec3b(0xc3, 0xc3, 0xc3);
    // Colour formats of every depth should give the fill colour as BGR, so RGB (0x12, 0x9a, 0xf0)
    // becomes (0xf0, 0x9a, 0x12).
    QTest::addRow("8-bit, 3 channels") << filled(QImage::Format_RGB888) << cv::Vec3b(0xf0, 0x9a, 0x12);
    QTest::addRow("8-bit, 4 channels") << filled(QImage::Format_ARGB32) << cv::Vec3b(0xf0, 0x9a, 0x12);
    QTest::addRow("16-bit, 3 channels") << filled(QImage::Format_RGBX64) << cv::Vec3b(0xf0, 0x9a, 0x12);
    QTest::addRow("16-bit, 4 channels") << filled(QImage::Format_RGBA64) << cv::Vec3b(0xf0, 0x9a, 0x12);
}

void tst_ZVImageConvert::convertQImageToCv()
{
    QFETCH(QImage, image);
    QFETCH(cv::Vec3b, expected);

    const cv::Mat out = ZVImageConvert::ConvertQImageToCv(image);
    QCOMPARE(out.type(), CV_8UC3);
    QCOMPARE(out.size(), cv::Size(image.width(), image.height()));
    ZV_COMPARE_MAT(out, cv::Mat(out.size(), CV_8UC3, cv::Scalar(expected[0], expected[1], expected[2])), 0);
}

void tst_ZVImageConvert::dicomImage_data()
{
    QTest::addColumn<cv::Mat>("image");
    QTest::addColumn<int>("frames");

    // Each image spans its full range, so that the display window is the identity.
    cv::Mat eight(6, 64, CV_8UC1);
    for (int y = 0; y < eight.rows; ++y)
        for (int x = 0; x < eight.cols; ++x)
            eight.at<uchar>(y, x) = static_cast<uchar>((x * 4 + y * 37) % 256);
    eight.at<uchar>(0, 0) = 0;
    eight.at<uchar>(5, 63) = 255;
    cv::Mat sixteen(6, 64, CV_16UC1);
    for (int y = 0; y < sixteen.rows; ++y)
        for (int x = 0; x < sixteen.cols; ++x)
            sixteen.at<ushort>(y, x) = static_cast<ushort>((x * 1031 + y * 9001) % 65536);
    sixteen.at<ushort>(0, 0) = 0;
    sixteen.at<ushort>(5, 63) = 65535;

    QTest::addRow("8-bit monochrome") << eight << 1;
    QTest::addRow("16-bit monochrome") << sixteen << 1;
    QTest::addRow("8-bit RGB") << ZVTest::texture(5, 9, CV_8UC3, 12u) << 1;
    // The three-frame file's first frame is the image itself (frame k adds k), so reading it gives
    // the image back.
    QTest::addRow("16-bit monochrome, first of three frames") << sixteen << 3;
}

void tst_ZVImageConvert::dicomImage()
{
    QFETCH(cv::Mat, image);
    QFETCH(int, frames);

    // Files are named by type and frame count so that rows do not share files.
    const QString file = path(QStringLiteral("image_%1_%2.dcm").arg(image.type()).arg(frames));
    QVERIFY(writeDicom(file, image, frames));

    cv::Mat out;
    QVERIFY(ZVImageConvert::GetDicomImage(file, out));
    // Both the raw-data reader and ReadImage must return the stored samples exactly, with no
    // display window applied.
    ZV_COMPARE_MAT(out, image, 0);
    cv::Mat read;
    QVERIFY(ZVImageConvert::ReadImage(file, read));
    ZV_COMPARE_MAT(read, image, 0);

    QScopedPointer<QImage> display(ZVImageConvert::GetDicomImage(file));
    QVERIFY(display);
    QCOMPARE(display->size(), QSize(image.cols, image.rows));
    // The display image is 8-bit RGB888 even for 16-bit data.
    QCOMPARE(display->format(), QImage::Format_RGB888);
    // The bottom-right pixel holds the maximum in the monochrome rows. Comparing it with the high
    // byte checks that the window maps the range without change.
    const QRgb corner = display->pixel(image.cols - 1, image.rows - 1);
    const int y = image.rows - 1;
    const int x = image.cols - 1;
    QCOMPARE(qBlue(corner), shown(image, y, x, 0));
    QCOMPARE(qRed(corner), shown(image, y, x, image.channels() == 3 ? 2 : 0));
}

void tst_ZVImageConvert::videoFrame()
{
    const QString file = path(QStringLiteral("clip.avi"));
    {
        cv::VideoWriter writer;
        // Opening may throw or may just fail when no MJPG writer is available, and either way the
        // slot is skipped.
        try {
            writer.open(file.toLocal8Bit().toStdString(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10.0, cv::Size(32, 24), true);
        } catch (const cv::Exception&) {
        }
        if (!writer.isOpened())
            QSKIP("OpenCV cannot write MJPG video here");
        // The inner scope closes the writer before the file is read.
        for (int i = 0; i < 3; ++i)
            writer.write(cv::Mat(24, 32, CV_8UC3, cv::Scalar(40, 120, 200)));
    }

    QScopedPointer<QImage> frame(ZVImageConvert::GetVideoFrame(file));
    QVERIFY(frame);
    QCOMPARE(frame->size(), QSize(32, 24));
    QCOMPARE(frame->format(), QImage::Format_RGB888);
    const QRgb px = frame->pixel(16, 12);
    // MJPG is lossy, so each channel may differ by up to 8 from the written colour.
    QVERIFY2(qAbs(qRed(px) - 200) <= 8 && qAbs(qGreen(px) - 120) <= 8 && qAbs(qBlue(px) - 40) <= 8,
             qPrintable(QColor(px).name()));
}

void tst_ZVImageConvert::badFilesGiveNull_data()
{
    QTest::addColumn<QString>("file");

    const QString dicom = path(QStringLiteral("whole.dcm"));
    // The whole file is only the source of the truncated rows.
    QVERIFY(writeDicom(dicom, ZVTest::texture(40, 40, CV_16UC1, 6u)));
    const QByteArray dicomBytes = readBytes(dicom);
    QVERIFY(!dicomBytes.isEmpty());

    QByteArray aviBytes;
    {
        const QString avi = path(QStringLiteral("whole.avi"));
        cv::VideoWriter writer;
        try {
            writer.open(avi.toLocal8Bit().toStdString(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10.0, cv::Size(32, 24), true);
            // The loop stops at once if the writer did not open, and any OpenCV exception is
            // swallowed, leaving aviBytes empty.
            for (int i = 0; i < 2 && writer.isOpened(); ++i)
                writer.write(ZVTest::texture(24, 32, CV_8UC3, 9u));
        } catch (const cv::Exception&) {
        }
        // release() finishes the file before its bytes are read.
        writer.release();
        aviBytes = readBytes(avi);
    }

    QTest::addRow("missing file") << path(QStringLiteral("missing.dcm"));
    QTest::addRow("zero-byte file") << ZVBadFiles::write(path(QStringLiteral("empty.dcm")), QByteArray());
    QTest::addRow("text") << ZVBadFiles::write(path(QStringLiteral("text.avi")), QByteArray(4096, 'x'));
    QTest::addRow("a folder") << m_dir.path();
    QTest::addRow("truncated dicom") << ZVBadFiles::write(path(QStringLiteral("cut.dcm")), dicomBytes.left(dicomBytes.size() / 2));
    // 200 bytes keep the 128-byte preamble, the "DICM" tag and the start of the meta group, but no
    // pixels.
    QTest::addRow("dicom header only") << ZVBadFiles::write(path(QStringLiteral("head.dcm")), dicomBytes.left(200));
    const QString huge = path(QStringLiteral("huge.dcm"));
    // Eight real pixels under a header claiming 65535 x 65535.
    QVERIFY(writeDicom(huge, ZVTest::texture(2, 4, CV_16UC1, 7u), 1, cv::Size(65535, 65535)));
    QTest::addRow("dicom header claiming 65535 x 65535 pixels") << huge;
    // The truncated AVI row exists only when a video could be written.
    if (!aviBytes.isEmpty())
        QTest::addRow("truncated avi") << ZVBadFiles::write(path(QStringLiteral("cut.avi")), aviBytes.left(200));
}

void tst_ZVImageConvert::badFilesGiveNull()
{
    QFETCH(QString, file);

    // All four readers are tried on every file; any exception fails the row.
    try {
        QScopedPointer<QImage> frame(ZVImageConvert::GetVideoFrame(file));
        QVERIFY(!frame);
        QScopedPointer<QImage> dicom(ZVImageConvert::GetDicomImage(file));
        QVERIFY(!dicom);
        cv::Mat out = cv::Mat::ones(2, 2, CV_8UC1);
        QVERIFY(!ZVImageConvert::GetDicomImage(file, out));
        QVERIFY(out.empty());
        QVERIFY(!ZVImageConvert::ReadImage(file, out));
        QVERIFY(out.empty());
    } catch (...) {
        QFAIL("a file reader let an exception out");
    }
}

void tst_ZVImageConvert::readingGateDicom_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    const cv::Mat image = ZVTest::texture(16, 24, CV_8UC1, 51u);
    const QByteArray whole = ZVBadFiles::dicom(image);
    const int dataSet = ZVBadFiles::dicomDataSetOffset(whole);
    // The data set must start after byte 144, because the group-length row edits byte 140. That
    // byte is the low byte of the meta group length value, just after the preamble, "DICM" and the
    // element's 8-byte header.
    QVERIFY(dataSet > 144);
    // Builds a ZVBadFiles::DicomOptions from a nesting depth, the VR encoding and an optional
    // transfer syntax.
    auto options = [](int nesting, bool implicitVr, const QByteArray& syntax = QByteArray()) {
        ZVBadFiles::DicomOptions o;
        o.nesting = nesting;
        o.implicitVr = implicitVr;
        o.transferSyntax = syntax;
        return o;
    };
    const QByteArray sequenceTag("\x08\x00\x40\x11", 4);
    const QByteArray sequenceEnd("\xFE\xFF\xDD\xE0\0\0\0\0", 8);

    QTest::addRow("plain") << whole << true;
    for (bool implicitVr : {false, true}) {
        const char* encoding = implicitVr ? "implicit VR" : "explicit VR";
        // In both VR encodings, sequences nested 16 deep are accepted and 17 deep are refused.
        QTest::addRow("%s, sequences nested 16 deep", encoding) << ZVBadFiles::dicom(image, options(16, implicitVr)) << true;
        QTest::addRow("%s, sequences nested 17 deep", encoding) << ZVBadFiles::dicom(image, options(17, implicitVr)) << false;
    }
    QTest::addRow("deflated data set") << ZVBadFiles::dicom(image, options(0, false, "1.2.840.10008.1.2.1.99")) << false;
    QTest::addRow("unknown transfer syntax") << ZVBadFiles::dicom(image, options(0, false, "1.2.3.4")) << false;
    QByteArray groupLength = whole;
    // Raising the meta group length by 2 makes it disagree with the meta elements that follow.
    groupLength[140] = char(groupLength[140] + 2);
    QTest::addRow("meta group length that disagrees") << groupLength << false;
    QByteArray unknownVr = whole;
    // Gives one element a VR string that names no known representation.
    unknownVr.replace(QByteArray("\x08\x00\x60\x00" "CS", 6), QByteArray("\x08\x00\x60\x00" "ZZ", 6));
    QTest::addRow("unknown value representation") << unknownVr << false;
    // The pixel data length follows its 8-byte marker, and raising it by 2 makes the element end 2
    // bytes past the file.
    QTest::addRow("pixel data running past the end") << withLongerLength(whole, QByteArray("\xE0\x7F\x10\x00OB\0\0", 8), 8, 2) << false;
    // Three zero bytes after the last element are too few to be another element.
    QTest::addRow("bytes after the last element") << whole + QByteArray(3, '\0') << false;
    // An item delimiter placed at the top level of the data set, outside any sequence.
    QTest::addRow("item delimiter in the data set")
        << whole.left(dataSet) + QByteArray("\xFE\xFF\x0D\xE0\0\0\0\0", 8) + whole.mid(dataSet) << false;
    QByteArray unclosed = ZVBadFiles::dicom(image, options(3, false));
    // The last sequence delimiter is removed, leaving one sequence unclosed.
    unclosed.remove(unclosed.lastIndexOf(sequenceEnd), sequenceEnd.size());
    QTest::addRow("sequence without its delimiter") << unclosed << false;
    // In the implicit-VR file, the length 12 bytes after the sequence tag grows by 4, so the item
    // claims more bytes than its sequence holds. The next row raises the sequence's own length, 4
    // bytes after its tag, by 2^20.
    QTest::addRow("item longer than its sequence")
        << withLongerLength(ZVBadFiles::dicom(image, options(3, true)), sequenceTag, 12, 4) << false;
    QTest::addRow("sequence longer than its file")
        << withLongerLength(ZVBadFiles::dicom(image, options(3, true)), sequenceTag, 4, 1 << 20) << false;
}

// The element structure of a DICOM file is checked before DCMTK parses it.
void tst_ZVImageConvert::readingGateDicom()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);

    // The file is named by the data tag, so every row keeps its own file.
    const QString file = ZVBadFiles::write(path(QStringLiteral("gate_%1.dcm").arg(QTest::currentDataTag())), bytes);
    QVERIFY(!file.isEmpty());
    // The gate's verdict, the pixel read and both DICOM entry points must all agree with the row's
    // readable flag.
    QCOMPARE(ZVImageConvert::IsReadableImageFile(file), readable);
    QCOMPARE(ZVImageConvert::ReadImageFile(file, cv::IMREAD_UNCHANGED).empty(), !readable);
    cv::Mat out;
    QCOMPARE(ZVImageConvert::GetDicomImage(file, out), readable);
    QCOMPARE(ZVImageConvert::ReadImage(file, out), readable);
}

void tst_ZVImageConvert::readingGateJpeg_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    const cv::Mat image = ZVTest::texture(96, 128, CV_8UC3, 52u);
    const QByteArray whole = ZVBadFiles::jpeg(image, false);
    // An EXIF block with a complete thumbnail: its end marker lies in the kept part of a cut file.
    const QByteArray thumbnail = ZVBadFiles::jpeg(ZVTest::texture(8, 8, CV_8UC3, 53u), false);
    // The APP1 payload is the "Exif" identifier with two zero bytes, followed by a complete JPEG.
    QByteArray app1 = QByteArray("Exif\0\0", 6) + thumbnail;
    // A segment length counts its own two bytes.
    const int length = app1.size() + 2;
    // The APP1 segment is inserted straight after the start-of-image marker of the full picture.
    const QByteArray withThumbnail = whole.left(2) + QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xff) + app1 + whole.mid(2);

    QTest::addRow("whole") << whole << true;
    // Dropping the last two bytes removes only the end marker.
    QTest::addRow("without its end marker") << whole.left(whole.size() - 2) << false;
    QTest::addRow("cut in its headers") << whole.left(100) << false;
    QTest::addRow("end marker only") << QByteArray("\xFF\xD8\xFF\xD9", 4) << false;
    std::vector<uchar> restarts;
    // A restart interval of 1 puts a restart marker after every unit of coded data.
    QVERIFY(cv::imencode(".jpg", image, restarts, {cv::IMWRITE_JPEG_RST_INTERVAL, 1}));
    QTest::addRow("restart markers") << QByteArray(reinterpret_cast<const char*>(restarts.data()), int(restarts.size())) << true;
    // Three quarters of the restart-marker file.
    QTest::addRow("restart markers, cut")
        << QByteArray(reinterpret_cast<const char*>(restarts.data()), int(restarts.size() * 3 / 4)) << false;
    QTest::addRow("with a thumbnail") << withThumbnail << true;
    // Cut in half, the file still holds the thumbnail's end marker inside its APP1 segment, but
    // not the main picture's.
    QTest::addRow("with a thumbnail, cut") << withThumbnail.left(withThumbnail.size() / 2) << false;
    const QByteArray progressive = ZVBadFiles::jpeg(image, true);
    // Cut just before its last scan header, a progressive file has only earlier scans.
    QTest::addRow("progressive, cut before its last scan") << progressive.left(progressive.lastIndexOf("\xFF\xDA")) << false;
    // 4 KB of 0xFF after the end marker still reads.
    QTest::addRow("padded after its end marker") << whole + QByteArray(4096, '\xff') << true;
}

// A JPEG is read only when its stream reaches the end-of-image marker; what is read is what
// cv::imdecode gives.
void tst_ZVImageConvert::readingGateJpeg()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);

    const QString file = ZVBadFiles::write(path(QStringLiteral("gate_%1.jpg").arg(QTest::currentDataTag())), bytes);
    QVERIFY(!file.isEmpty());
    QCOMPARE(ZVImageConvert::IsReadableImageFile(file), readable);
    const cv::Mat read = ZVImageConvert::ReadImageFile(file, cv::IMREAD_COLOR);
    if (!readable) {
        QVERIFY(read.empty());
        return;
    }
    // The reference is imdecode on the same bytes, so the gate may not change what is decoded.
    const cv::Mat expected = cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), cv::IMREAD_COLOR);
    QVERIFY(!expected.empty());
    ZV_COMPARE_MAT(read, expected, 0);
}

void tst_ZVImageConvert::readingGateAllocator()
{
    // The decoded pixels of an ordinary file come from the given allocator.
    const QString good = ZVBadFiles::write(path(QStringLiteral("allocated.jpg")), ZVBadFiles::jpeg(ZVTest::texture(32, 48, CV_8UC3, 54u), false));
    CountingAllocator allocator;
    const cv::Mat image = ZVImageConvert::ReadImageFile(good, cv::IMREAD_COLOR, &allocator);
    QVERIFY(!image.empty());
    // CountingAllocator marks each buffer it makes, so the picture's UMatData naming it proves the
    // pixels came from it.
    QVERIFY(image.u && image.u->currAllocator == &allocator);

    // A cut file that declares 30000 x 30000 pixels is refused before anything is allocated.
    const QByteArray huge = ZVBadFiles::withJpegSize(ZVBadFiles::jpeg(ZVTest::texture(256, 256, CV_8UC3, 55u), false), 30000, 30000);
    // The first 2048 bytes of a file whose frame header claims 30000 x 30000.
    const QString cut = ZVBadFiles::write(path(QStringLiteral("huge.jpg")), huge.left(2048));
    CountingAllocator untouched;
    QVERIFY(ZVImageConvert::ReadImageFile(cut, cv::IMREAD_COLOR, &untouched).empty());
    // A zero count shows the refusal came before any allocation through the given allocator.
    QCOMPARE(untouched.count.load(), 0);
}

void tst_ZVImageConvert::readingGateFailure_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<ZVImageConvert::ReadFailure>("failure");
    QTest::addColumn<QString>("reason");

    const cv::Mat small = ZVTest::texture(48, 64, CV_8UC3, 61u);
    const QByteArray jpeg = ZVBadFiles::jpeg(small, false);
    const QByteArray png = ZVBadFiles::encoded(".png", small);
    auto write = [this](const char* name, const QByteArray& bytes) { return ZVBadFiles::write(path(QLatin1String(name)), bytes); };
    ZVBadFiles::DicomOptions frames;
    // Eight frames declared, while the failure table expects the file to hold pixels for only one.
    frames.frames = 8;
    ZVBadFiles::DicomOptions encapsulated;
    encapsulated.garbageFragments = true;
    ZVBadFiles::DicomOptions deflated;
    deflated.transferSyntax = "1.2.840.10008.1.2.1.99";
    const QString fifo = path(QStringLiteral("failure_fifo.png"));
    // A named pipe with an image suffix, which must be refused as not a regular file.
    QVERIFY(ZVBadFiles::makeFifo(fifo));
    // A folder named like a picture.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("failure_folder.png")));

    QTest::addRow("missing file") << path(QStringLiteral("failure_missing.jpg")) << ZVImageConvert::ReadNotFound << "not found";
    QTest::addRow("folder") << path(QStringLiteral("failure_folder.png")) << ZVImageConvert::ReadNotRegularFile << "not a regular file";
    QTest::addRow("fifo") << fifo << ZVImageConvert::ReadNotRegularFile << "not a regular file";
    QTest::addRow("zero-byte file") << write("failure_empty.png", QByteArray()) << ZVImageConvert::ReadTruncated << "truncated";
    QTest::addRow("text named like a picture") << write("failure_text.png", "no picture here\n") << ZVImageConvert::ReadUnknownFormat
                                               << "unknown format";
    QTest::addRow("jpeg cut in half") << write("failure_cut.jpg", jpeg.left(jpeg.size() / 2)) << ZVImageConvert::ReadTruncated << "truncated";
    // The first 2046 bytes plus an end marker make a 2048-byte file that is whole in form. With
    // about 3750 * 3750 blocks declared, a bit each would need about 1.76 MB of coded data, so it
    // is truncated rather than too large.
    QTest::addRow("2 KB jpeg declaring 30000 x 30000, with its end marker")
        << write("failure_jpeg30000.jpg", ZVBadFiles::withJpegSize(jpeg, 30000, 30000).left(2046) + QByteArray("\xFF\xD9", 2))
        << ZVImageConvert::ReadTruncated << "truncated";
    // The 30000 rows are judged truncated and the 40000 rows too large, so the size limit lies
    // between the two.
    QTest::addRow("jpeg declaring 40000 x 40000") << write("failure_jpeg40000.jpg", ZVBadFiles::withJpegSize(jpeg, 40000, 40000))
                                                  << ZVImageConvert::ReadTooLarge << "too large";
    QTest::addRow("png declaring 30000 x 30000") << write("failure_png30000.png", ZVBadFiles::withPngSize(png, 30000, 30000))
                                                 << ZVImageConvert::ReadTruncated << "truncated";
    QTest::addRow("png declaring 40000 x 40000") << write("failure_png40000.png", ZVBadFiles::withPngSize(png, 40000, 40000))
                                                 << ZVImageConvert::ReadTooLarge << "too large";
    QTest::addRow("tiff declaring 30000 x 30000") << write("failure_tiff30000.tif", ZVBadFiles::tiff(30000, 30000, 4096))
                                                  << ZVImageConvert::ReadTruncated << "truncated";
    QTest::addRow("tiff declaring 40000 x 40000") << write("failure_tiff40000.tif", ZVBadFiles::tiff(40000, 40000, 4096))
                                                  << ZVImageConvert::ReadTooLarge << "too large";
    const QByteArray tiff = ZVBadFiles::tiff(64, 64, 4096);
    // Keeps the first 16 bytes and everything from 4104 on, removing most of the strip, so the
    // directory offset in the header points past the end.
    QTest::addRow("tiff cut in its strip, its directory past the end") << write("failure_tiffcut.tif", tiff.left(16) + tiff.mid(4104))
                                           << ZVImageConvert::ReadTruncated << "truncated";
    QTest::addRow("bmp declaring 30000 x 30000") << write("failure_bmp30000.bmp", ZVBadFiles::bmp(30000, 30000, 4096))
                                                 << ZVImageConvert::ReadTruncated << "truncated";
    // A negative BMP height describes a top-down picture; its size is still 40000 x 40000.
    QTest::addRow("bmp declaring 40000 x 40000") << write("failure_bmp40000.bmp", ZVBadFiles::bmp(40000, -40000, 4096))
                                                 << ZVImageConvert::ReadTooLarge << "too large";
    const cv::Mat grey = ZVTest::texture(48, 64, CV_8UC1, 62u);
    QTest::addRow("dicom holding one of its 8 frames") << write("failure_frames.dcm", ZVBadFiles::dicom(grey, frames))
                                                       << ZVImageConvert::ReadTruncated << "truncated";
    QTest::addRow("dicom with encapsulated pixel data") << write("failure_encapsulated.dcm", ZVBadFiles::dicom(grey, encapsulated))
                                                        << ZVImageConvert::ReadUnsupported << "unsupported encoding";
    QTest::addRow("deflated dicom") << write("failure_deflated.dcm", ZVBadFiles::dicom(grey, deflated)) << ZVImageConvert::ReadUnsupported
                                    << "unsupported encoding";
    const QByteArray dicom = ZVBadFiles::dicom(grey);
    QTest::addRow("dicom cut in its pixels") << write("failure_dicomcut.dcm", dicom.left(dicom.size() - 100))
                                             << ZVImageConvert::ReadTruncated << "truncated";
    QByteArray unknownVr = dicom;
    unknownVr.replace(QByteArray("\x08\x00\x60\x00" "CS", 6), QByteArray("\x08\x00\x60\x00" "ZZ", 6));
    QTest::addRow("dicom with an unknown value representation") << write("failure_vr.dcm", unknownVr) << ZVImageConvert::ReadDamaged
                                                                << "damaged";
    // Just above 2^30 pixels of one bit: 134 MB of pixel data, all of it in the (sparse) file.
    const QString bits = ZVBadFiles::writeSparseDicom(path(QStringLiteral("failure_bits.dcm")), 32769, 32769);
    QVERIFY(!bits.isEmpty());
    QTest::addRow("1-bit dicom of 32769 x 32769") << bits << ZVImageConvert::ReadTooLarge << "too large";
    // Root ignores permission bits, so the no-access row is added only for other users.
    if (::geteuid() != 0) {
        const QString locked = ZVBadFiles::write(path(QStringLiteral("failure_locked.png")), png);
        // Owner write is the only permission left, so the file cannot be read.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        QTest::addRow("no permission") << locked << ZVImageConvert::ReadNoAccess << "access denied";
    }
}

// The gate says why it refuses a file, before it allocates anything for the pixels.
void tst_ZVImageConvert::readingGateFailure()
{
    QFETCH(QString, file);
    QFETCH(ZVImageConvert::ReadFailure, failure);
    QFETCH(QString, reason);

    QCOMPARE(ZVImageConvert::CheckImageFile(file), failure);
    QVERIFY(!ZVImageConvert::IsReadableImageFile(file));
    // Each failure must be reported the same way whether the channels are kept or converted to
    // colour.
    for (int flags : {int(cv::IMREAD_UNCHANGED), int(cv::IMREAD_COLOR)}) {
        CountingAllocator allocator;
        // got starts as ReadSucceeded, so only a failure written by ReadImageFile can pass the
        // comparison.
        ZVImageConvert::ReadFailure got = ZVImageConvert::ReadSucceeded;
        QVERIFY(ZVImageConvert::ReadImageFile(file, flags, &allocator, &got).empty());
        QCOMPARE(got, failure);
        // Allocations are counted for every failure except an unknown format.
        if (failure != ZVImageConvert::ReadUnknownFormat)
            QCOMPARE(allocator.count.load(), 0);
    }
    QCOMPARE(ZVImageConvert::ReadFailureText(failure), reason);
    // The description is the file name followed by the reason in parentheses, for example
    // "failure_cut.jpg (truncated)".
    QCOMPARE(ZVImageConvert::DescribeReadFailure(file, failure), QFileInfo(file).fileName() + QStringLiteral(" (") + reason + QLatin1Char(')'));
}

void tst_ZVImageConvert::readingGateKeepsDenseFiles_data()
{
    QTest::addColumn<QString>("file");

    // Flat pictures compress about as far as their formats allow; the bounds must keep them.
    // Deflate comes within 1 % of its limit on a picture of this size.
    const cv::Mat black(2048, 2048, CV_8UC1, cv::Scalar(0));
    const cv::Mat grey16(1024, 1024, CV_16UC3, cv::Scalar(300, 300, 300));
    const cv::Mat small = black(cv::Rect(0, 0, 512, 512));
    auto write = [this](const char* name, const cv::Mat& image, const std::vector<int>& params) {
        const QString file = path(QLatin1String(name));
        // An empty path marks a format OpenCV cannot write here; the test slot skips such rows.
        return cv::imwrite(file.toStdString(), image, params) ? file : QString();
    };
    QTest::addRow("png, 8-bit, best compression") << write("dense8.png", black, {cv::IMWRITE_PNG_COMPRESSION, 9});
    QTest::addRow("png, 16-bit colour, best compression") << write("dense16.png", grey16, {cv::IMWRITE_PNG_COMPRESSION, 9});
    QTest::addRow("jpeg baseline") << write("dense.jpg", black, {cv::IMWRITE_JPEG_QUALITY, 50});
    QTest::addRow("jpeg progressive") << write("denseprogressive.jpg", black, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    QTest::addRow("tiff, lzw") << write("denselzw.tif", black, {cv::IMWRITE_TIFF_COMPRESSION, 5});
    QTest::addRow("tiff, deflate") << write("densedeflate.tif", black, {cv::IMWRITE_TIFF_COMPRESSION, 8});
    QTest::addRow("tiff, packbits") << write("densepackbits.tif", black, {cv::IMWRITE_TIFF_COMPRESSION, 32773});
    QTest::addRow("tiff, none") << write("densenone.tif", black, {cv::IMWRITE_TIFF_COMPRESSION, 1});
    QTest::addRow("bmp") << write("dense.bmp", black, {});
    // Lossless WebP of a 512 x 512 black region.
    QTest::addRow("webp, lossless") << write("dense.webp", small, {cv::IMWRITE_WEBP_QUALITY, 101});
}

// Valid files that compress as far as their formats allow are read as cv::imread reads them.
void tst_ZVImageConvert::readingGateKeepsDenseFiles()
{
    QFETCH(QString, file);
    // Rows whose file was not written, or came out empty, are skipped.
    if (file.isEmpty() || QFileInfo(file).size() == 0)
        QSKIP("OpenCV cannot write this file here");

    QCOMPARE(ZVImageConvert::CheckImageFile(file), ZVImageConvert::ReadSucceeded);
    // Starting from ReadFailed makes the check below depend on ReadImageFile writing its result.
    ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
    const cv::Mat read = ZVImageConvert::ReadImageFile(file, cv::IMREAD_UNCHANGED, nullptr, &failure);
    QCOMPARE(failure, ZVImageConvert::ReadSucceeded);
    // The reference is cv::imread with the same flags, compared exactly.
    ZV_COMPARE_MAT(read, cv::imread(file.toStdString(), cv::IMREAD_UNCHANGED), 0);
}

void tst_ZVImageConvert::readingGateFileShrunkWhileDecoded_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("png") << "png";
    QTest::newRow("jpeg") << "jpg";
    QTest::newRow("tiff") << "tif";
    QTest::newRow("bmp") << "bmp";
}

// Another program shortens the file while it is decoded (here when the decoder allocates the
// picture, after reading the header): the process lives on and the picture is the file as read.
void tst_ZVImageConvert::readingGateFileShrunkWhileDecoded()
{
    QFETCH(QString, suffix);
    const cv::Mat image = ZVTest::texture(1024, 1536, CV_8UC3, 63u);
    const QString file = path(QStringLiteral("shrinking.") + suffix);
    QVERIFY(cv::imwrite(file.toStdString(), image));
    const cv::Mat expected = cv::imread(file.toStdString(), cv::IMREAD_COLOR);

    // The hook shortens the file to 64 bytes when the decoder makes its first allocation, after
    // the header has been read.
    HookAllocator shrink([file] { QFile(file).resize(64); });
    const cv::Mat read = ZVImageConvert::ReadImageFile(file, cv::IMREAD_COLOR, &shrink);
    // The file really was shortened before the read returned.
    QCOMPARE(QFileInfo(file).size(), qint64(64));
    // The picture still equals the one read before the file was shortened.
    ZV_COMPARE_MAT(read, expected, 0);
    // Checked again, the 64-byte file is refused as truncated.
    QCOMPARE(ZVImageConvert::CheckImageFile(file), ZVImageConvert::ReadTruncated);
}

void tst_ZVImageConvert::imageFileReader()
{
    // The declared size is known before the decode, which happens once.
    const cv::Mat rgba = ZVTest::texture(30, 50, CV_8UC4, 64u);
    const QString png = path(QStringLiteral("reader.png"));
    QVERIFY(cv::imwrite(png.toStdString(), rgba));
    {
        ZVImageFileReader reader(png);
        QCOMPARE(reader.GetFailure(), ZVImageConvert::ReadSucceeded);
        QCOMPARE(reader.GetDeclaredSize(), QSize(50, 30));
        // A 4-channel PNG may carry alpha. The JPEG, TIFF, BMP and WebP files written below from
        // 3-channel data must not.
        QVERIFY(reader.MayHaveAlpha());
        ZV_COMPARE_MAT(reader.Read(cv::IMREAD_UNCHANGED), rgba, 0);
        // The second Read gives nothing, so each reader decodes only once.
        QVERIFY(reader.Read(cv::IMREAD_UNCHANGED).empty());
    }
    for (const char* suffix : {"jpg", "tif", "bmp", "webp"}) {
        const QString file = path(QStringLiteral("reader.") + QLatin1String(suffix));
        QVERIFY(cv::imwrite(file.toStdString(), ZVTest::texture(30, 50, CV_8UC3, 65u)));
        ZVImageFileReader reader(file);
        QCOMPARE(reader.GetDeclaredSize(), QSize(50, 30));
        QVERIFY2(!reader.MayHaveAlpha(), suffix);
    }
    // DICOM files are sized by their decode, as their pixels may still be refused.
    const QString dicom = ZVBadFiles::write(path(QStringLiteral("reader.dcm")), ZVBadFiles::dicom(ZVTest::texture(30, 50, CV_8UC1, 66u)));
    ZVImageFileReader dicomReader(dicom);
    QCOMPARE(dicomReader.GetFailure(), ZVImageConvert::ReadSucceeded);
    // Before its decode, a DICOM reader reports an invalid size.
    QVERIFY(!dicomReader.GetDeclaredSize().isValid());
    QCOMPARE(dicomReader.Read(cv::IMREAD_UNCHANGED).size(), cv::Size(50, 30));
    // A refused file has no size, and its decode says why it gave nothing.
    const QString cut = ZVBadFiles::write(path(QStringLiteral("reader_cut.jpg")), ZVBadFiles::jpeg(ZVTest::texture(30, 50, CV_8UC3, 67u), false).left(200));
    ZVImageFileReader cutReader(cut);
    QCOMPARE(cutReader.GetFailure(), ZVImageConvert::ReadTruncated);
    QVERIFY(!cutReader.GetDeclaredSize().isValid());
    QVERIFY(cutReader.Read(cv::IMREAD_COLOR).empty());
    // After a refused Read, the reader keeps reporting the same failure.
    QCOMPARE(cutReader.GetFailure(), ZVImageConvert::ReadTruncated);
}

void tst_ZVImageConvert::readingGateCutJpeg_data()
{
    QTest::addColumn<QByteArray>("whole");

    const cv::Mat grey = ZVTest::texture(48, 64, CV_8UC1, 81u);
    const cv::Mat colour = ZVTest::texture(48, 64, CV_8UC3, 82u);
    QTest::addRow("baseline grey") << ZVBadFiles::jpeg(grey, false);
    QTest::addRow("baseline colour 4:2:0") << ZVBadFiles::jpeg(colour, false);
    QTest::addRow("progressive colour") << ZVBadFiles::jpeg(colour, true);
    std::vector<uchar> restarts;
    QVERIFY(cv::imencode(".jpg", colour, restarts, {cv::IMWRITE_JPEG_RST_INTERVAL, 1}));
    QTest::addRow("restart markers") << QByteArray(reinterpret_cast<const char*>(restarts.data()), int(restarts.size()));
    // A grey file whose frame header claims 32768 x 32768 gives 4096 * 4096 blocks, far more than
    // its coded bytes can hold.
    QTest::addRow("grey declaring 32768 x 32768") << ZVBadFiles::withJpegSize(ZVBadFiles::jpeg(grey, false), 32768, 32768);
}

// A JPEG cut at any marker boundary, or a byte either side, with the end marker patched over its
// last two bytes or appended: it is read exactly when its segments, whole, lead to an end marker
// and the entropy-coded bytes between its first scan header and that marker hold a bit for each
// block, counted without wrapping.
void tst_ZVImageConvert::readingGateCutJpeg()
{
    QFETCH(QByteArray, whole);
    const JpegFacts facts = jpegFacts(whole);
    QVERIFY(facts.units > 0 && facts.scanStart > 0);
    std::vector<int> boundaries = jpegMarkers(whole);
    // The first scan's data start and the file's end are boundaries too.
    boundaries.push_back(facts.scanStart);
    boundaries.push_back(whole.size());
    const QString file = path(QStringLiteral("cut_%1.jpg").arg(QTest::currentDataTag()));
    const QByteArray eoi("\xFF\xD9", 2);

    int opened = 0;
    for (int cut : cutsAround(boundaries, whole.size())) {
        const QByteArray kept = whole.left(cut);
        QByteArray patched = kept;
        // Replacing the last two bytes keeps the length and overwrites whatever was there with an
        // end marker. Cuts shorter than two bytes are left as they are.
        if (patched.size() >= 2)
            patched.replace(patched.size() - 2, 2, eoi);
        const struct
        {
            const char* name;
            QByteArray bytes;
        } variants[] = {{"cut", kept}, {"end marker patched", patched}, {"end marker appended", kept + eoi}};
        for (const auto& v : variants) {
            const QByteArray& bytes = v.bytes;
            const qint64 size = bytes.size();
            const bool endsWithEoi = bytes.endsWith(eoi);
            const int end = jpegFirstEnd(bytes);
            // The coded bytes run from the scan data start to the first end marker the segments
            // lead to. At 8 bits a byte, 64 x 48 grey (48 blocks) needs at least 6 bytes. qint64
            // keeps the product from wrapping.
            const qint64 entropy = end - facts.scanStart;
            const bool enough = end >= 0 && entropy >= 0 && entropy * 8 >= facts.units;
            QVERIFY(!ZVBadFiles::write(file, bytes).isEmpty());
            const ZVImageConvert::ReadFailure failure = ZVImageConvert::CheckImageFile(file);
            const QByteArray where = QByteArray(v.name) + " at " + QByteArray::number(cut);
            QVERIFY2((failure == ZVImageConvert::ReadSucceeded) == enough, where.constData());
            // A file that ends in an end marker and reaches the scan data, yet is refused, must be
            // refused as truncated, not for another reason.
            if (!enough && endsWithEoi && size >= facts.scanStart)
                QVERIFY2(failure == ZVImageConvert::ReadTruncated, where.constData());
            if (enough) {
                ++opened;
                // Accepted files are decoded only to show that decoding them does no harm; the
                // result is not compared.
                ZVImageConvert::ReadImageFile(file, cv::IMREAD_UNCHANGED);
            }
        }
    }
    // Below 100000 blocks, the whole file at least must open. The 32768-square row has 16.7
    // million blocks and may open nowhere.
    if (facts.units < 100000)
        QVERIFY(opened > 0);
}

void tst_ZVImageConvert::readingGateCutPng_data()
{
    QTest::addColumn<QByteArray>("whole");

    cv::Mat noisy(96, 128, CV_8UC3);
    // Random samples barely compress, so the encoded data is large and, as the row's label says,
    // spread over several chunks.
    cv::randu(noisy, cv::Scalar::all(0), cv::Scalar::all(256));
    QTest::addRow("grey") << ZVBadFiles::encoded(".png", ZVTest::texture(48, 64, CV_8UC1, 83u));
    QTest::addRow("colour in several data chunks") << ZVBadFiles::encoded(".png", noisy);
    QTest::addRow("colour declaring 30000 x 30000") << ZVBadFiles::withPngSize(ZVBadFiles::encoded(".png", noisy), 30000, 30000);
}

// A PNG cut at any chunk boundary, or a byte either side, alone or with an end chunk appended: it
// is read exactly when its chunks reach the end chunk and their data can hold the declared pixels.
void tst_ZVImageConvert::readingGateCutPng()
{
    QFETCH(QByteArray, whole);
    const std::vector<PngChunk> chunks = pngChunks(whole);
    QVERIFY(chunks.size() >= 4);
    auto be32 = [&whole](int i) { return qint64(quint32(uchar(whole[i])) << 24 | uchar(whole[i + 1]) << 16 | uchar(whole[i + 2]) << 8 | uchar(whole[i + 3])); };
    // Width, height, bit depth and colour type follow at fixed offsets after the signature and the
    // header chunk's length and type.
    const qint64 width = be32(16);
    const qint64 height = be32(20);
    const int depth = uchar(whole[24]);
    const int colour = uchar(whole[25]);
    // Colour types 2, 6 and 4 carry 3, 4 and 2 samples per pixel. Every other type, grey or
    // palette, is counted as one.
    const qint64 channels = colour == 2 ? 3 : colour == 6 ? 4 : colour == 4 ? 2 : 1;
    std::vector<int> boundaries;
    for (const PngChunk& c : chunks)
        boundaries.push_back(c.start);
    const QString file = path(QStringLiteral("cut_%1.png").arg(QTest::currentDataTag()));
    // A complete end chunk of zero length with its checksum.
    const QByteArray iend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);

    for (int cut : cutsAround(boundaries, whole.size())) {
        for (bool appended : {false, true}) {
            const QByteArray bytes = appended ? whole.left(cut) + iend : whole.left(cut);
            // The chunks kept must end where a chunk began, and hold enough data for the pixels.
            // (Checksums are the decoder's: a kept end chunk may end in the appended bytes.)
            const auto fits = [&](qint64 idat) { return width * height * channels * depth / 8 <= 1032 * (idat + 16); };
            // The final entry is only the end position, so the one before it is the file's own end
            // chunk.
            const PngChunk& last = chunks[chunks.size() - 2];
            // Without the appended chunk, only the whole file is read. With it, a cut at least 8
            // bytes into the file's own end chunk keeps that chunk's length and type.
            bool enough = (appended ? cut >= last.start + 8 : cut == whole.size()) && fits(last.idatBefore);
            // A cut exactly at a chunk start, from the header chunk's end on, leaves whole chunks
            // that the appended end chunk follows.
            for (size_t k = 1; appended && k < chunks.size(); ++k)
                enough = enough || (chunks[k].start == cut && fits(chunks[k].idatBefore));
            QVERIFY(!ZVBadFiles::write(file, bytes).isEmpty());
            const ZVImageConvert::ReadFailure failure = ZVImageConvert::CheckImageFile(file);
            const QByteArray where = QByteArray(appended ? "end chunk appended" : "cut") + " at " + QByteArray::number(cut) + " of "
                + QByteArray::number(whole.size()) + ": " + QByteArray::number(failure);
            QVERIFY2((failure == ZVImageConvert::ReadSucceeded) == enough, where.constData());
            if (enough)
                ZVImageConvert::ReadImageFile(file, cv::IMREAD_UNCHANGED);
        }
    }
}

void tst_ZVImageConvert::readingGateCutTiff_data()
{
    QTest::addColumn<QByteArray>("whole");

    auto tiff = [](const cv::Mat& image, int compression) {
        return ZVBadFiles::encoded(".tif", image, {cv::IMWRITE_TIFF_COMPRESSION, compression});
    };
    QTest::addRow("grey, uncompressed") << tiff(ZVTest::texture(48, 64, CV_8UC1, 84u), 1);
    QTest::addRow("colour, lzw") << tiff(ZVTest::texture(48, 64, CV_8UC3, 85u), 5);
    QTest::addRow("16-bit grey, deflate") << tiff(ZVTest::texture(48, 64, CV_16UC1, 86u), 8);
    QTest::addRow("colour, packbits") << tiff(ZVTest::texture(48, 64, CV_8UC3, 87u), 32773);
}

// A TIFF cut at any boundary of its directory, values, strips, or a byte either side, is refused;
// with its strip data zeroed from that point on instead, its directory stays whole and it is
// read (or its decode fails) without harm.
void tst_ZVImageConvert::readingGateCutTiff()
{
    QFETCH(QByteArray, whole);
    // Only little-endian classic TIFF is parsed by tiffBoundaries.
    QVERIFY(whole.startsWith("II*"));
    std::vector<std::pair<int, int>> strips;
    const std::vector<int> boundaries = tiffBoundaries(whole, &strips);
    QVERIFY(!strips.empty());
    const QString file = path(QStringLiteral("cut_%1.tif").arg(QTest::currentDataTag()));
    QVERIFY(!ZVBadFiles::write(file, whole).isEmpty());
    // The uncut file must be accepted first, so that each refusal below comes from the cut.
    QCOMPARE(ZVImageConvert::CheckImageFile(file), ZVImageConvert::ReadSucceeded);
    for (int cut : cutsAround(boundaries, whole.size())) {
        QVERIFY(!ZVBadFiles::write(file, whole.left(cut)).isEmpty());
        const ZVImageConvert::ReadFailure failure = ZVImageConvert::CheckImageFile(file);
        const QByteArray where = "cut at " + QByteArray::number(cut) + " of " + QByteArray::number(whole.size());
        // Every cut shorter than the file is refused.
        QVERIFY2((failure == ZVImageConvert::ReadSucceeded) == (cut == whole.size()), where.constData());
        QByteArray zeroed = whole;
        // Zeroing strip bytes from the cut on keeps the file's size and directory, so only the
        // strip contents change.
        for (const auto& strip : strips)
            for (int i = std::max(strip.first, cut); i < strip.second; ++i)
                zeroed[i] = '\0';
        QVERIFY(!ZVBadFiles::write(file, zeroed).isEmpty());
        QVERIFY2(ZVImageConvert::CheckImageFile(file) == ZVImageConvert::ReadSucceeded, ("zeroed, " + where).constData());
        // The decode result is ignored; decoding damaged strip data must simply not harm the
        // process.
        ZVImageConvert::ReadImageFile(file, cv::IMREAD_UNCHANGED);
    }
}

void tst_ZVImageConvert::readingGateTiffDirectory_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ZVImageConvert::ReadFailure>("failure");

    // A valid 64 x 64 grey picture in one strip; rows below give some of its tags twice.
    const QByteArray pixels(4096, char(0x60));
    // The base picture is 64 x 64, 8-bit, uncompressed grey, with one 4096-byte strip of 64 rows
    // at offset 8. Extra entries go before the first entry with a larger tag, so tags stay in
    // ascending order and a repeated tag follows its original.
    auto grey = [&pixels](std::vector<ZVBadFiles::TiffEntry> extra) {
        std::vector<ZVBadFiles::TiffEntry> entries = {{256, 4, {64}}, {257, 4, {64}}, {258, 3, {8}},    {259, 3, {1}},   {262, 3, {1}},
                                          {273, 4, {8}},  {277, 3, {1}},  {278, 4, {64}}, {279, 4, {4096}}};
        for (const ZVBadFiles::TiffEntry& e : extra) {
            const auto at = std::find_if(entries.begin(), entries.end(), [&e](const ZVBadFiles::TiffEntry& x) { return x.tag > e.tag; });
            entries.insert(at, e);
        }
        return ZVBadFiles::tiffFile(entries, pixels);
    };
    QTest::addRow("valid") << grey({}) << ZVImageConvert::ReadSucceeded;
    // Tag 297, repeated, must not change the verdict.
    QTest::addRow("a tag the gate does not read, twice") << grey({{297, 3, {0, 1}}, {297, 3, {0, 1}}}) << ZVImageConvert::ReadSucceeded;
    // Inserts a second occurrence of tag with one value directly before the valid entry for that
    // tag.
    auto first = [&pixels](quint16 tag, quint16 type, quint32 value) {
        // The first occurrence comes before the valid one, as a decoder that keeps the first reads it.
        std::vector<ZVBadFiles::TiffEntry> entries = {{256, 4, {64}}, {257, 4, {64}}, {258, 3, {8}},    {259, 3, {1}},   {262, 3, {1}},
                                          {273, 4, {8}},  {277, 3, {1}},  {278, 4, {64}}, {279, 4, {4096}}};
        const auto at = std::find_if(entries.begin(), entries.end(), [tag](const ZVBadFiles::TiffEntry& x) { return x.tag == tag; });
        entries.insert(at, ZVBadFiles::TiffEntry{tag, type, {value}});
        return ZVBadFiles::tiffFile(entries, pixels);
    };
    QTest::addRow("ImageWidth and ImageLength twice, 32768 first")
        << [&] {
               // The first width and height are 32768 while the later ones are 64, so the two
               // kinds of reader would see different pictures.
               std::vector<ZVBadFiles::TiffEntry> entries = {{256, 4, {32768}}, {256, 4, {64}}, {257, 4, {32768}}, {257, 4, {64}}, {258, 3, {8}}, {259, 3, {1}},
                                                 {262, 3, {1}},     {273, 4, {8}},  {277, 3, {1}},     {278, 4, {64}}, {279, 4, {4096}}};
               return ZVBadFiles::tiffFile(entries, pixels);
           }()
        << ZVImageConvert::ReadDamaged;
    QTest::addRow("BitsPerSample twice, 16 first") << first(258, 3, 16) << ZVImageConvert::ReadDamaged;
    QTest::addRow("Compression twice, deflate first") << first(259, 3, 8) << ZVImageConvert::ReadDamaged;
    QTest::addRow("SamplesPerPixel twice, 3 first") << first(277, 3, 3) << ZVImageConvert::ReadDamaged;
    QTest::addRow("StripOffsets twice") << first(273, 4, 8) << ZVImageConvert::ReadDamaged;
    QTest::addRow("StripByteCounts twice") << first(279, 4, 16) << ZVImageConvert::ReadDamaged;
    // BitsPerSample stored with field type 8, a signed short.
    QTest::addRow("BitsPerSample as a signed short") << [&] {
        std::vector<ZVBadFiles::TiffEntry> entries = {{256, 4, {64}}, {257, 4, {64}}, {258, 8, {8}},  {259, 3, {1}},   {262, 3, {1}},
                                          {273, 4, {8}},  {277, 3, {1}},  {278, 4, {64}}, {279, 4, {4096}}};
        return ZVBadFiles::tiffFile(entries, pixels);
    }() << ZVImageConvert::ReadDamaged;
    // Tile entries added beside strip entries.
    QTest::addRow("strip and tile offsets both") << grey({{322, 4, {64}}, {323, 4, {64}}, {324, 4, {8}}, {325, 4, {16}}})
                                                 << ZVImageConvert::ReadDamaged;

    // Strips or tiles that share their bytes: the bytes they cover count once, whatever the
    // compression's ratio.
    QTest::addRow("32768 one-row strips sharing 32 KB, uncompressed")
        << sharedStripsTiff(32768, 32768, 1, 32768, 0, false) << ZVImageConvert::ReadTruncated;
    QTest::addRow("32768 one-row strips sharing 32 KB, out of order")
        << sharedStripsTiff(32768, 32768, 1, 32768, 0, true) << ZVImageConvert::ReadTruncated;
    QTest::addRow("strips sharing 32 bytes, lzw") << sharedStripsTiff(32768, 32768, 5, 32, 0, false) << ZVImageConvert::ReadTruncated;
    QTest::addRow("strips sharing 64 bytes, deflate") << sharedStripsTiff(32768, 32768, 8, 64, 0, false) << ZVImageConvert::ReadTruncated;
    QTest::addRow("strips sharing 1 KB, packbits") << sharedStripsTiff(32768, 32768, 32773, 1024, 0, false) << ZVImageConvert::ReadTruncated;
    QTest::addRow("strips sharing 128 bytes, jpeg") << sharedStripsTiff(32768, 32768, 7, 128, 0, false) << ZVImageConvert::ReadTruncated;
    QTest::addRow("strips sharing 16 bytes, fax") << sharedStripsTiff(32768, 32768, 3, 16, 0, false) << ZVImageConvert::ReadTruncated;
    // 32768 / 256 = 128 tiles each way, 16384 in all, sharing one 64 KB range.
    QTest::addRow("16384 tiles of 256 x 256 sharing 64 KB") << sharedStripsTiff(32768, 32768, 1, 65536, 256, false)
                                                            << ZVImageConvert::ReadTruncated;
    QTest::addRow("tiles sharing 64 bytes, deflate, out of order") << sharedStripsTiff(32768, 32768, 8, 64, 256, true)
                                                                   << ZVImageConvert::ReadTruncated;
}

// The gate reads the directory entries the decoder reads, and bounds the picture by the bytes its
// strips or tiles cover.
void tst_ZVImageConvert::readingGateTiffDirectory()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ZVImageConvert::ReadFailure, failure);

    const QString file = ZVBadFiles::write(path(QStringLiteral("directory_%1.tif").arg(QTest::currentDataTag())), bytes);
    QVERIFY(!file.isEmpty());
    QCOMPARE(ZVImageConvert::CheckImageFile(file), failure);
    // Only accepted files are decoded, and they must decode as cv::imdecode decodes the same
    // bytes.
    if (failure != ZVImageConvert::ReadSucceeded)
        return;
    const cv::Mat read = ZVImageConvert::ReadImageFile(file, cv::IMREAD_UNCHANGED);
    ZV_COMPARE_MAT(read, cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), cv::IMREAD_UNCHANGED), 0);
}

void tst_ZVImageConvert::readingGateDicomYbr422_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("missing");
    QTest::addColumn<ZVImageConvert::ReadFailure>("failure");

    QTest::addRow("even columns") << 24 << 0 << ZVImageConvert::ReadSucceeded;
    QTest::addRow("odd columns") << 23 << 0 << ZVImageConvert::ReadDamaged;
    // 48 bytes is one row of 24 pixels at two samples a pixel.
    QTest::addRow("a row short") << 24 << 48 << ZVImageConvert::ReadTruncated;
}

// Uncompressed YBR_FULL_422 holds two samples a pixel, each chroma pair shared by two pixels.
void tst_ZVImageConvert::readingGateDicomYbr422()
{
    QFETCH(int, columns);
    QFETCH(int, missing);
    QFETCH(ZVImageConvert::ReadFailure, failure);

    const int rows = 16;
    // The luma is rounded up to an even width, so for 23 columns the stored data still covers 24
    // pixels a row.
    const cv::Mat luma = ZVTest::texture(rows, columns + columns % 2, CV_8UC1, 88u);
    // Y0 Y1 Cb Cr for each pair of pixels; neutral chroma leaves the grey luma.
    QByteArray stored;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x + 1 < luma.cols; x += 2)
            stored += QByteArray(1, char(luma.at<uchar>(y, x))) + char(luma.at<uchar>(y, x + 1)) + char(128) + char(128);
    // Removing bytes from the end leaves the pixel data short of what the header declares.
    stored.chop(missing);
    DcmFileFormat dicom;
    DcmDataset* data = dicom.getDataset();
    data->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    data->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7433.1.2");
    data->putAndInsertString(DCM_Modality, "OT");
    data->putAndInsertUint16(DCM_Rows, rows);
    data->putAndInsertUint16(DCM_Columns, Uint16(columns));
    // Three samples a pixel with the YBR_FULL_422 interpretation; the file's own layout keeps two
    // stored samples a pixel.
    data->putAndInsertUint16(DCM_SamplesPerPixel, 3);
    data->putAndInsertString(DCM_PhotometricInterpretation, "YBR_FULL_422");
    data->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    data->putAndInsertUint16(DCM_BitsAllocated, 8);
    data->putAndInsertUint16(DCM_BitsStored, 8);
    data->putAndInsertUint16(DCM_HighBit, 7);
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    QVERIFY(data->putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8*>(stored.constData()), unsigned(stored.size())).good());
    const QString file = path(QStringLiteral("ybr422_%1.dcm").arg(QTest::currentDataTag()));
    QVERIFY(dicom.saveFile(file.toLocal8Bit().constData(), EXS_LittleEndianExplicit).good());

    // The gate, ReadImageFile and GetDicomImage must all agree on each row's verdict.
    QCOMPARE(ZVImageConvert::CheckImageFile(file), failure);
    ZVImageConvert::ReadFailure got = ZVImageConvert::ReadFailed;
    const cv::Mat read = ZVImageConvert::ReadImageFile(file, cv::IMREAD_UNCHANGED, nullptr, &got);
    QCOMPARE(got, failure);
    cv::Mat out;
    QCOMPARE(ZVImageConvert::GetDicomImage(file, out), failure == ZVImageConvert::ReadSucceeded);
    if (failure != ZVImageConvert::ReadSucceeded)
        return;
    cv::Mat expected;
    cv::cvtColor(luma, expected, cv::COLOR_GRAY2BGR);
    // A tolerance of 1 allows rounding in the YCbCr to BGR conversion.
    ZV_COMPARE_MAT(read, expected, 1);
    ZV_COMPARE_MAT(out, expected, 1);
}

void tst_ZVImageConvert::readingGateReadsWhatItNeeds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<ZVImageConvert::ReadFailure>("failure");
    QTest::addColumn<cv::Mat>("expected");

    const qint64 gigabyte = qint64(1) << 30;
    const cv::Mat colour = ZVTest::texture(48, 64, CV_8UC3, 89u);
    const QByteArray jpeg = ZVBadFiles::jpeg(colour, false);
    const QByteArray png = ZVBadFiles::encoded(".png", colour);
    const QByteArray tiff = ZVBadFiles::encoded(".tif", colour);
    auto decoded = [](const QByteArray& bytes) { return cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), cv::IMREAD_UNCHANGED); };
    // Only an 8-byte PNG signature, followed by zeros up to 2 GiB in a sparse file.
    QTest::addRow("2 GB of zeros after a PNG signature")
        << ZVBadFiles::writeSparse(path(QStringLiteral("needs_signature.png")), QByteArray("\x89PNG\r\n\x1A\n", 8), 2 * gigabyte)
        << ZVImageConvert::ReadDamaged << cv::Mat();
    // The JPEG's headers up to its scan data start, followed by zeros up to 2 GiB.
    QTest::addRow("2 GB of zeros after a JPEG's headers")
        << ZVBadFiles::writeSparse(path(QStringLiteral("needs_headers.jpg")), jpeg.left(jpegFacts(jpeg).scanStart), 2 * gigabyte)
        << ZVImageConvert::ReadTruncated << cv::Mat();
    // Zeros after a whole picture must not stop it from reading, and the result must equal
    // decoding the picture's bytes alone.
    QTest::addRow("JPEG followed by 1 GB of zeros")
        << ZVBadFiles::writeSparse(path(QStringLiteral("needs_trailing.jpg")), jpeg, gigabyte) << ZVImageConvert::ReadSucceeded << decoded(jpeg);
    QTest::addRow("PNG followed by 1 GB of zeros")
        << ZVBadFiles::writeSparse(path(QStringLiteral("needs_trailing.png")), png, gigabyte) << ZVImageConvert::ReadSucceeded << decoded(png);
    QTest::addRow("TIFF followed by 1 GB of zeros")
        << ZVBadFiles::writeSparse(path(QStringLiteral("needs_trailing.tif")), tiff, gigabyte) << ZVImageConvert::ReadSucceeded << decoded(tiff);
}

// The header is checked by bounded reads, and only the bytes the decoder needs are read: a
// refused file costs at most 8 MB of memory, an accepted one its picture and those bytes more.
void tst_ZVImageConvert::readingGateReadsWhatItNeeds()
{
    QFETCH(QString, file);
    QFETCH(ZVImageConvert::ReadFailure, failure);
    QFETCH(cv::Mat, expected);
    QVERIFY(!file.isEmpty());
    // The measurement relies on resetting the resident-memory peak first; rows are skipped where
    // that is not possible.
    if (!ZVTest::resetMemoryPeak())
        QSKIP("the system keeps no peak of the resident memory here");

    // Resident memory before the calls, compared below with the peak after them.
    const qint64 before = ZVTest::memoryField("VmRSS:");
    QCOMPARE(ZVImageConvert::CheckImageFile(file), failure);
    ZVImageConvert::ReadFailure got = ZVImageConvert::ReadFailed;
    const cv::Mat read = ZVImageConvert::ReadImageFile(file, cv::IMREAD_UNCHANGED, nullptr, &got);
    const qint64 peak = ZVTest::memoryField("VmHWM:");
    QCOMPARE(got, failure);
    // The allowance is 8 MiB, plus the decoded picture's bytes, plus 64 KiB of slack. A 48 x 64
    // colour picture adds 9216 bytes, while a refused row adds nothing beyond the slack.
    const qint64 allowed = (qint64(8) << 20) + qint64(expected.total() * expected.elemSize()) + (qint64(64) << 10);
    QVERIFY2(peak - before <= allowed, qPrintable(QStringLiteral("%1 bytes more at the peak").arg(peak - before)));
    if (failure == ZVImageConvert::ReadSucceeded)
        ZV_COMPARE_MAT(read, expected, 0);
}

// Above 2^31-1 bytes, OpenCV reads a sealed copy of the bytes checked: the user's file is opened
// once, by the gate, and never by name again (where another program could shorten it under a
// decoder that maps it).
void tst_ZVImageConvert::readingGateBeyondTwoGigabytes()
{
    // A 64 x 64 grey TIFF whose strip lies past 2 GiB, in a sparse file.
    const qint64 stripAt = (qint64(1) << 31) + 4096;
    const cv::Mat image = ZVTest::texture(64, 64, CV_8UC1, 90u);
    const std::vector<ZVBadFiles::TiffEntry> entries = {{256, 4, {64}}, {257, 4, {64}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}},
                                            {273, 4, {quint32(stripAt)}}, {277, 3, {1}}, {278, 4, {64}}, {279, 4, {4096}}};
    // The header is built with no payload; the strip is written after a seek, leaving the gap
    // sparse.
    const QByteArray head = ZVBadFiles::tiffFile(entries, QByteArray());
    const QString file = path(QStringLiteral("beyond.tif"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(head), qint64(head.size()));
        QVERIFY(out.seek(stripAt));
        QCOMPARE(out.write(reinterpret_cast<const char*>(image.data), 4096), qint64(4096));
    }

    // Non-blocking, so the read loop below ends once the queued events are drained.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // Reads are watched too: the system merges an event into an identical one just before it.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN | IN_ACCESS) >= 0);
    ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
    const cv::Mat read = ZVImageConvert::ReadImageFile(file, cv::IMREAD_UNCHANGED, nullptr, &failure);
    int opens = 0;
    char events[4096];
    // Events vary in length (a fixed header plus len bytes of name), so each step advances past
    // the whole event. Only those with IN_OPEN are counted.
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n; at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(events + at)->len)
            opens += (reinterpret_cast<inotify_event*>(events + at)->mask & IN_OPEN) ? 1 : 0;
    ::close(watch);

    QCOMPARE(failure, ZVImageConvert::ReadSucceeded);
    ZV_COMPARE_MAT(read, image, 0);
    // Exactly one open: the gate's own.
    QCOMPARE(opens, 1);
}

void tst_ZVImageConvert::readingGateFileRewrittenBetweenReads_data()
{
    QTest::addColumn<QByteArray>("rewritten");

    const QByteArray original = ZVBadFiles::jpeg(ZVTest::texture(48, 64, CV_8UC3, 91u), false);
    // The same bytes with a frame header claiming 32768 x 32768.
    QByteArray huge = ZVBadFiles::withJpegSize(original, 32768, 32768);
    // The last two bytes become an end marker again.
    huge.replace(huge.size() - 2, 2, QByteArray("\xFF\xD9", 2));
    QTest::addRow("to a JPEG declaring 32768 x 32768") << huge;
    // Both rewrites keep the original's length, which the test slot asserts.
    QByteArray other = ZVBadFiles::withJpegSize(original, 48, 64);
    QTest::addRow("to a JPEG of another size") << other;
}

// Another program rewrites the file after its header was checked, keeping its size and
// modification time: the bytes read for the decoder are checked again, and nothing is decoded.
void tst_ZVImageConvert::readingGateFileRewrittenBetweenReads()
{
    QFETCH(QByteArray, rewritten);
    const QByteArray original = ZVBadFiles::jpeg(ZVTest::texture(48, 64, CV_8UC3, 91u), false);
    QCOMPARE(rewritten.size(), original.size());
    const QString file = ZVBadFiles::write(path(QStringLiteral("rewritten_%1.jpg").arg(QTest::currentDataTag())), original);
    QVERIFY(!file.isEmpty());
    struct stat before;
    // The times are saved so that the rewrite below can restore them.
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);

    ZVImageFileReader reader(file);
    QCOMPARE(reader.GetFailure(), ZVImageConvert::ReadSucceeded);
    // The reader checked the original file and holds its declared size before any rewrite.
    QCOMPARE(reader.GetDeclaredSize(), QSize(64, 48));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadWrite));
        // Overwritten in place with bytes of the same length, so the size does not change.
        QCOMPARE(out.write(rewritten), qint64(rewritten.size()));
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Restoring the saved access and modification times leaves size and time stamp as they were
    // when the header was checked.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);

    CountingAllocator allocator;
    QVERIFY(reader.Read(cv::IMREAD_COLOR, &allocator).empty());
    // The rewrite is caught when the bytes are read for the decoder: nothing decodes, the failure
    // is truncated, and no allocation reaches the allocator.
    QCOMPARE(reader.GetFailure(), ZVImageConvert::ReadTruncated);
    QCOMPARE(allocator.count.load(), 0);
}

void tst_ZVImageConvert::concurrentCalls()
{
    const QString picture = path(QStringLiteral("shared.tif"));
    QVERIFY(cv::imwrite(picture.toLocal8Bit().toStdString(), ZVTest::texture(32, 48, CV_16UC3, 13u)));
    const QString dicom = path(QStringLiteral("shared.dcm"));
    QVERIFY(writeDicom(dicom, ZVTest::texture(32, 48, CV_16UC1, 14u)));

    struct Result
    {
        cv::Mat read, work, dicom;
        QImage shown;
        bool matched = false;
    };
    // Each call reads the two shared files and converts a matrix of its own. The results are kept
    // so that a later serial run with the same seed can be compared.
    auto run = [&](int seed) {
        Result r;
        ZVImageConvert::ReadImage(picture, r.read);
        // Odd seeds give 16-bit grey and even seeds 8-bit BGRA, so threads convert different types
        // at once.
        cv::Mat own = ZVTest::texture(32, 48, seed % 2 ? CV_16UC1 : CV_8UC4, static_cast<unsigned>(seed));
        ZVImageConvert::ConvertColorMode(own, own, CV_8UC3);
        r.work = own;
        QScopedPointer<QImage> image(ZVImageConvert::ConvertCvToQImage(r.read, nullptr, nullptr));
        if (image)
            r.shown = *image;
        ZVImageConvert::GetDicomImage(dicom, r.dicom);
        r.matched = ZVImageConvert::IsImageSizeMatched({picture, picture});
        return r;
    };

    // Plain threads, whose start and join the thread sanitizer sees.
    const int count = 16;
    std::vector<Result> results(count);
    std::vector<std::thread> threads;
    for (int seed = 0; seed < count; ++seed)
        threads.emplace_back([&results, &run, seed] { results[seed] = run(seed); });
    for (std::thread& thread : threads)
        thread.join();

    for (int seed = 0; seed < count; ++seed) {
        // Running the same seed again on this thread gives the reference for that thread's
        // results.
        const Result expected = run(seed);
        const Result& got = results[seed];
        ZV_COMPARE_MAT(got.read, expected.read, 0);
        ZV_COMPARE_MAT(got.work, expected.work, 0);
        ZV_COMPARE_MAT(got.dicom, expected.dicom, 0);
        QCOMPARE(got.shown, expected.shown);
        // Both paths point at the same picture, so the sizes must match in every thread.
        QVERIFY(got.matched);
    }
}

ZV_TEST_MAIN(tst_ZVImageConvert)

#include "tst_zvimageconvert.moc"
