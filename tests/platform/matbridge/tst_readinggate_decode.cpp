#include "ZVImageConvert.h"
#include "ZVImageFileReader.h"

#include "gatesamples.h"
#include "readfailure.h"
#include "zvbadfiles.h"
#include "zvmemorypeak.h"
#include "zvtest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

QByteArray encoded(const char* suffix, const cv::Mat& image, const std::vector<int>& params = {})
{
    std::vector<uchar> bytes;
    if (!cv::imencode(suffix, image, bytes, params))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

QByteArray le16(quint32 v)
{
    return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff);
}

QByteArray le32(quint32 v)
{
    return le16(v & 0xffff) + le16(v >> 16);
}

// A Sun raster header of @p type (2: byte-encoded) for 8-bit grey pixels, followed by @p data.
QByteArray sunRaster(quint32 width, quint32 height, quint32 type, const QByteArray& data)
{
    return be32(0x59A66A95u) + be32(width) + be32(height) + be32(8) + be32(quint32(data.size())) + be32(type) + be32(0)
        + be32(0) + data;
}

// @p bytes with the 32-bit value at @p at replaced, in big-endian or little-endian order.
QByteArray patched32(QByteArray bytes, int at, quint32 v, bool bigEndian)
{
    if (at < 0 || at + 4 > bytes.size())
        return QByteArray();
    bytes.replace(at, 4, bigEndian ? be32(v) : le32(v));
    return bytes;
}

// A DICOM element of explicit VR little endian with a 16-bit length.
QByteArray shortElement(quint16 group, quint16 element, const char* vr, const QByteArray& value)
{
    return le16(group) + le16(element) + QByteArray(vr, 2) + le16(quint32(value.size())) + value;
}

// Hands out OpenCV's own buffers; the first one of more than a megabyte runs @p hook first.
class GateHookAllocator : public cv::MatAllocator
{
public:
    explicit GateHookAllocator(std::function<void()> hook)
        : m_hook(std::move(hook))
    {
    }
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        size_t total = CV_ELEM_SIZE(type);
        for (int i = 0; i < dims; ++i)
            total *= size_t(sizes[i]);
        if (m_hook && !data && total > (size_t(1) << 20)) {
            m_hook();
            m_hook = nullptr;
        }
        return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    }
    bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return cv::Mat::getStdAllocator()->allocate(u, flags, usage);
    }
    void deallocate(cv::UMatData* u) const override { cv::Mat::getStdAllocator()->deallocate(u); }

private:
    mutable std::function<void()> m_hook;
};

// Runs @p work in a child process and returns its exit code, or 128 plus the signal that ended
// it (a decoder that faults on a file cut under it ends the process).
int inChild(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Rewrites the file at @p path in place with @p bytes (shortened or grown to their size).
bool rewrite(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() && ::ftruncate(fd, bytes.size()) == 0;
    ::close(fd);
    return ok;
}

// A JPEG of @p size grey pixels cut right after its scan header, its end marker appended: the
// gate refuses it (no data for its blocks), and libjpeg decodes it as a flat grey picture.
QByteArray refusedJpeg(int size)
{
    const QByteArray whole = ZVBadFiles::jpeg(ZVTest::texture(size, size, CV_8UC1, 7u), false);
    const int scan = whole.indexOf("\xFF\xDA");
    const int length = uchar(whole[scan + 2]) << 8 | uchar(whole[scan + 3]);
    return whole.left(scan + 2 + length) + QByteArray("\xFF\xD9", 2);
}

// A little-endian 8-bit grey TIFF of @p width x @p height in one deflate strip of @p strip, its
// byte count as stored.
QByteArray deflateTiff(quint32 width, quint32 height, const QByteArray& strip)
{
    const quint16 tags[] = {256, 257, 258, 259, 262, 273, 277, 278, 279};
    const quint32 values[] = {width, height, 8, 8, 1, 8, 1, height, quint32(strip.size())};
    const quint32 directory = 8 + quint32(strip.size() + strip.size() % 2);
    QByteArray out = QByteArray("II*\0", 4) + le32(directory) + strip + QByteArray(strip.size() % 2, '\0') + le16(9);
    for (int i = 0; i < 9; ++i)
        out += le16(tags[i]) + le16(4) + le32(1) + le32(values[i]);
    return out + le32(0);
}

// @p tiff (little-endian, as libtiff writes by default) with the value of its first directory's
// ImageWidth entry, SHORT or LONG, made @p width.
QByteArray withTiffWidth(QByteArray tiff, quint32 width)
{
    const auto u16 = [&tiff](int at) { return quint32(uchar(tiff[at])) | quint32(uchar(tiff[at + 1])) << 8; };
    const int ifd = int(u16(4) | u16(6) << 16);
    for (quint32 i = 0; i < u16(ifd); ++i) {
        const int entry = ifd + 2 + 12 * int(i);
        if (u16(entry) == 256)
            return u16(entry + 2) == 3 ? tiff.replace(entry + 8, 2, le16(width)) : patched32(tiff, entry + 8, width, false);
    }
    return QByteArray();
}

// A zlib stream of @p rows, then of @p more rows in a block of their own (a sync point between
// them) unless @p straight, at compression @p level.
QByteArray zlibStream(const QByteArray& rows, const QByteArray& more, int level, bool straight)
{
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&z, uLong(rows.size() + more.size())) + 64), '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const QByteArray whole = rows + more;
    const QByteArray& first = straight ? whole : rows;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(first.data()));
    z.avail_in = uInt(first.size());
    int result = deflate(&z, straight ? Z_FINISH : Z_FULL_FLUSH);
    if (!straight) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(more.data()));
        z.avail_in = uInt(more.size());
        result = deflate(&z, Z_FINISH);
    }
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : QByteArray();
}

// A JPEG of @p image (8-bit BGR, or four channels taken as CMYK) written by libjpeg itself, its
// luma (or first) component sampled @p h x @p v times the others, stored as @p stored when given
// (CMYK as Adobe YCCK).
QByteArray libjpegEncoded(const cv::Mat& image, int h, int v, J_COLOR_SPACE stored = JCS_UNKNOWN)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.cols);
    info.image_height = JDIMENSION(image.rows);
    info.input_components = image.channels();
    info.in_color_space = image.channels() == 4 ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, stored);
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = v;
    for (int c = 1; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(image.ptr<uchar>(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), int(size));
    std::free(out);
    return bytes;
}

// The bytes of @p jpeg between its last start-of-scan header and its end marker.
struct ScanData
{
    int begin = -1;
    int end = -1;
};

ScanData lastScan(const QByteArray& jpeg)
{
    ScanData scan;
    const int sos = jpeg.lastIndexOf("\xFF\xDA");
    if (sos < 0)
        return scan;
    scan.begin = sos + 2 + (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3]));
    scan.end = jpeg.lastIndexOf("\xFF\xD9");
    return scan;
}

// @p jpeg with @p count bytes of its last scan flipped from @p at on: bytes that are or would
// become a marker's 0xFF, and the stuffed zero after an 0xFF, are left as they are.
QByteArray flipped(QByteArray jpeg, int at, int count)
{
    for (int i = at; count > 0 && i < jpeg.size(); ++i) {
        const uchar byte = uchar(jpeg[i]);
        const uchar changed = byte ^ 0x5A;
        if (byte == 0xFF || changed == 0xFF || uchar(jpeg[i - 1]) == 0xFF)
            continue;
        jpeg[i] = char(changed);
        --count;
    }
    return jpeg;
}

// Counts the pictures it allocates, handing out OpenCV's own buffers.
class GateCountingAllocator : public cv::MatAllocator
{
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        if (!data)
            ++m_count;
        return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    }
    bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return cv::Mat::getStdAllocator()->allocate(u, flags, usage);
    }
    void deallocate(cv::UMatData* u) const override { cv::Mat::getStdAllocator()->deallocate(u); }
    int count() const { return m_count.load(); }

private:
    mutable std::atomic<int> m_count{0};
};

// Every flag the system or a caller of cv::imread may pass for a JPEG.
const int kJpegFlags[] = {
    cv::IMREAD_UNCHANGED,
    cv::IMREAD_GRAYSCALE,
    cv::IMREAD_COLOR,
    cv::IMREAD_GRAYSCALE | cv::IMREAD_IGNORE_ORIENTATION,
    cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION,
    cv::IMREAD_ANYDEPTH,
    cv::IMREAD_ANYCOLOR,
    cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR,
    cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR | cv::IMREAD_IGNORE_ORIENTATION,
    cv::IMREAD_COLOR | cv::IMREAD_ANYDEPTH,
    cv::IMREAD_REDUCED_GRAYSCALE_2,
    cv::IMREAD_REDUCED_GRAYSCALE_4,
    cv::IMREAD_REDUCED_GRAYSCALE_8,
    cv::IMREAD_REDUCED_COLOR_2,
    cv::IMREAD_REDUCED_COLOR_4,
    cv::IMREAD_REDUCED_COLOR_8,
    cv::IMREAD_REDUCED_COLOR_2 | cv::IMREAD_IGNORE_ORIENTATION,
    cv::IMREAD_REDUCED_GRAYSCALE_8 | cv::IMREAD_IGNORE_ORIENTATION,
};

} // namespace

class tst_ReadingGateDecode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void kindChangedBetweenLookAndDecode_data();
    void kindChangedBetweenLookAndDecode();
    void writerAlternatingTwoFiles();

    void craftedFile_data();
    void craftedFile();
    void shortDecodeIsDamage_data();
    void shortDecodeIsDamage();
    void jpegReadAsOpenCvDoes_data();
    void jpegReadAsOpenCvDoes();
    void jpegDecodedOnSeveralThreads();
    void otherFormatsReadAsOpenCvDoes_data();
    void otherFormatsReadAsOpenCvDoes();
    void pamReadWhole_data();
    void pamReadWhole();
    void exrShortChunkRefused_data();
    void exrShortChunkRefused();
    void exrTilesAndLargeHeaders_data();
    void exrTilesAndLargeHeaders();
    void writtenByTheSystemReadBack_data();
    void writtenByTheSystemReadBack();

private:
    QString write(const QString& name, const QByteArray& bytes) { return ZVBadFiles::write(m_dir.filePath(name), bytes); }

    QTemporaryDir m_dir;
};

void tst_ReadingGateDecode::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_ReadingGateDecode::kindChangedBetweenLookAndDecode_data()
{
    QTest::addColumn<QByteArray>("rewritten");
    QTest::addColumn<bool>("cutWhileDecoded");

    // 8192 x 8192 uncompressed grey in one strip: 64 MB, which libtiff maps when it reads by name.
    const QByteArray tiff = ZVBadFiles::tiff(8192, 8192, 8192 * 8192);
    QTest::addRow("as a 64 MB TIFF, cut to 4 KB while decoded") << tiff << true;
    QTest::addRow("as a JPEG that the gate refuses") << refusedJpeg(2048) << false;
}

// A 27-byte PGM is looked at; before its decode another program rewrites it as another kind (and
// cuts that while it is decoded): the decoder gets the bytes looked at, or nothing, and the
// process lives on.
void tst_ReadingGateDecode::kindChangedBetweenLookAndDecode()
{
    QFETCH(QByteArray, rewritten);
    QFETCH(bool, cutWhileDecoded);
    const QByteArray pgm = QByteArray("P5\n4 4\n255\n") + QByteArray(16, char(200));
    QCOMPARE(pgm.size(), 27);
    const QString path = write(QStringLiteral("changing_%1.pgm").arg(rewritten.size()), pgm);
    QVERIFY(!path.isEmpty());
    QVERIFY(!rewritten.isEmpty());

    const int code = inChild([&] {
        ZVImageFileReader reader(path);
        if (reader.GetFailure() != ZVImageConvert::ReadSucceeded || !rewrite(path, rewritten))
            return 3;
        GateHookAllocator cut([&] { QFile(path).resize(4096); });
        if (cutWhileDecoded)
            cv::Mat::setDefaultAllocator(&cut);
        const cv::Mat image = reader.Read(cv::IMREAD_UNCHANGED);
        cv::Mat::setDefaultAllocator(nullptr);
        if (!image.empty())
            return image.cols == 4 && image.rows == 4 ? 2 : 1;
        return reader.GetFailure() == ZVImageConvert::ReadTruncated ? 0 : 4;
    });
    QVERIFY2(code < 128, qPrintable(QStringLiteral("the process ended by signal %1").arg(code - 128)));
    QVERIFY2(code != 3, "the PGM was not taken, or could not be rewritten");
    QVERIFY2(code != 1, "the rewritten file was decoded");
    QVERIFY2(code != 2, "the file was decoded from bytes not read with the look");
    QCOMPARE(code, 0);
}

// Another program rewrites one file over and over, alternately as a good PGM and as a JPEG that the
// gate refuses: no read ever gives that JPEG's picture.
void tst_ReadingGateDecode::writerAlternatingTwoFiles()
{
    const QByteArray pgm = QByteArray("P5\n16 16\n255\n") + QByteArray(256, char(90));
    const QByteArray jpeg = refusedJpeg(512);
    const QString path = write(QStringLiteral("alternating.pgm"), pgm);
    QVERIFY(!path.isEmpty());
    QCOMPARE(ZVImageConvert::CheckImageFile(write(QStringLiteral("alternating_refused.jpg"), jpeg)), ZVImageConvert::ReadTruncated);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (bool second = false; !stop.load(); second = !second)
            rewrite(path, second ? jpeg : pgm);
    });
    int refusedRead = 0;
    int goodRead = 0;
    for (int i = 0; i < 3000; ++i) {
        const cv::Mat image = ZVImageConvert::ReadImageFile(path, cv::IMREAD_UNCHANGED);
        refusedRead += image.cols == 512 ? 1 : 0;
        goodRead += image.cols == 16 ? 1 : 0;
    }
    stop = true;
    writer.join();
    qInfo("%d of 3000 reads gave the PGM", goodRead);
    QCOMPARE(refusedRead, 0);
}

void tst_ReadingGateDecode::craftedFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ZVImageConvert::ReadFailure>("failure");
    // What the read may cost above its start at the peak besides the file's bytes, as the README
    // states it for the format (8 MB for any refused file).
    QTest::addColumn<qint64>("working");

    const qint64 megabyte = qint64(1) << 20;
    const qint64 slack = 8 * megabyte;
    const QByteArray kilobyte(1024, '\x55');

    QTest::addRow("binary PGM declaring 30000 x 30000, 1 KB")
        << write(QStringLiteral("short.pgm"), "P5\n30000 30000\n255\n" + kilobyte) << ZVImageConvert::ReadTruncated << slack;
    QTest::addRow("text PGM declaring 8192 x 8192, 1 KB")
        << write(QStringLiteral("short_text.pgm"), "P2\n8192 8192\n255\n" + QByteArray(1024, '7')) << ZVImageConvert::ReadTruncated
        << slack;
    QTest::addRow("PAM declaring 16384 x 16384, 1 KB")
        << write(QStringLiteral("short.pam"), "P7\nWIDTH 16384\nHEIGHT 16384\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n" + kilobyte)
        << ZVImageConvert::ReadTruncated << slack;
    QTest::addRow("PFM declaring 8192 x 8192, 1 KB")
        << write(QStringLiteral("short.pfm"), "PF\n8192 8192\n-1.0\n" + kilobyte) << ZVImageConvert::ReadTruncated << slack;
    QTest::addRow("byte-encoded Sun raster declaring 16384 x 16384, 1 KB")
        << write(QStringLiteral("runs.ras"), sunRaster(16384, 16384, 2, QByteArray(1024 / 3 * 3, '\x80'))) << ZVImageConvert::ReadTruncated
        << slack;
    QTest::addRow("RLE8 BMP declaring 16384 x 16384, 1 KB")
        << write(QStringLiteral("runs.bmp"), ZVGateSamples::runLengthBmp(16384, 16384, QByteArray("\0\1", 2))) << ZVImageConvert::ReadTooLarge << slack;
    QTest::addRow("Radiance declaring 8192 x 8192, 1 KB")
        << write(QStringLiteral("short.hdr"), "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n" + kilobyte)
        << ZVImageConvert::ReadTruncated << slack;

    const QByteArray jp2 = encoded(".jp2", ZVTest::texture(64, 64, CV_8UC1, 11u));
    const int siz = jp2.indexOf("\xFF\x4F\xFF\x51");
    QVERIFY(siz > 0);
    // Its coding gives no bound: a flat picture of 8192 x 8192 takes a few hundred bytes.
    QTest::addRow("JPEG 2000 of 8192 x 8192, flat, as OpenCV writes it")
        << write(QStringLiteral("flat.jp2"), encoded(".jp2", cv::Mat(8192, 8192, CV_8UC1, cv::Scalar(128)))) << ZVImageConvert::ReadSucceeded
        << slack + qint64(8192) * 8192 * 5;
    QTest::addRow("JPEG 2000 declaring 16384 x 16384, 1 KB")
        << write(QStringLiteral("huge.jp2"), patched32(patched32(jp2, siz + 8, 16384, true), siz + 12, 16384, true))
        << ZVImageConvert::ReadTruncated << slack;
    const QByteArray exr = encoded(".exr", cv::Mat(64, 64, CV_32FC3, cv::Scalar(0.5, 0.25, 1.0)));
    const int window = exr.indexOf(QByteArray("dataWindow\0box2i\0", 17));
    QVERIFY(window > 0);
    QTest::addRow("compressed OpenEXR declaring 16384 x 16384")
        << write(QStringLiteral("huge.exr"), patched32(patched32(exr, window + 17 + 4 + 8, 16383, false), window + 17 + 4 + 12, 16383, false))
        << ZVImageConvert::ReadTooLarge << slack;

    const QByteArray plainExr = encoded(".exr", cv::Mat(64, 64, CV_32FC3, cv::Scalar(0.5, 0.25, 1.0)),
                                        {cv::IMWRITE_EXR_COMPRESSION, cv::IMWRITE_EXR_COMPRESSION_NO});
    QTest::addRow("uncompressed OpenEXR cut in half")
        << write(QStringLiteral("cut.exr"), plainExr.left(plainExr.size() / 2)) << ZVImageConvert::ReadTruncated << slack;

    // DICOM: every frame but the first stays in the bytes read, not in DCMTK's memory.
    const cv::Mat frame = ZVTest::texture(512, 512, CV_8UC1, 12u);
    cv::Mat frames;
    cv::repeat(frame, 200, 1, frames);
    ZVBadFiles::DicomOptions multi;
    multi.rows = 512;
    multi.frames = 200;
    QTest::addRow("DICOM of 200 frames of 512 x 512")
        << write(QStringLiteral("frames.dcm"), ZVBadFiles::dicom(frames, multi)) << ZVImageConvert::ReadSucceeded
        << slack + 512 * 512 * 18;
    // 300 000 empty elements of ascending private tags before the pixel description.
    const QByteArray grey = ZVBadFiles::dicom(frame);
    QByteArray empty;
    for (quint32 i = 0; i < 300000; ++i)
        empty += shortElement(quint16(0x0009 + 2 * (i >> 16)), quint16(i & 0xffff), "LO", QByteArray());
    QByteArray crowded = grey;
    crowded.insert(grey.indexOf(QByteArray("\x28\x00\x02\x00US", 6)), empty);
    QTest::addRow("DICOM with 300 000 empty elements")
        << write(QStringLiteral("crowded.dcm"), crowded) << ZVImageConvert::ReadDamaged << slack;
    QByteArray reversed = grey;
    reversed.insert(grey.indexOf(QByteArray("\x28\x00\x02\x00US", 6)),
                    shortElement(0x0011, 0x0020, "LO", QByteArray()) + shortElement(0x0011, 0x0010, "LO", QByteArray()));
    QTest::addRow("DICOM with tags out of order")
        << write(QStringLiteral("reversed.dcm"), reversed) << ZVImageConvert::ReadDamaged << slack;
    // 4e9 bytes of zeros after the pixel description, in a sparse file, as elements of implicit VR.
    {
        ZVBadFiles::DicomOptions implicit;
        implicit.implicitVr = true;
        const QByteArray head = ZVBadFiles::dicom(frame, implicit);
        const QString sparse = m_dir.filePath(QStringLiteral("sparse.dcm"));
        QFile file(sparse);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(head.left(head.indexOf(QByteArray("\xE0\x7F\x10\x00", 4)))), qint64(head.indexOf(QByteArray("\xE0\x7F\x10\x00", 4))));
        QVERIFY(file.resize(qint64(4000000000)));
        QTest::addRow("DICOM of 4e9 bytes, sparse, zeros after its header") << sparse << ZVImageConvert::ReadDamaged << slack;
    }
    ZVBadFiles::DicomOptions rgbAsOne;
    rgbAsOne.samplesPerPixel = 1;
    rgbAsOne.photometric = "RGB";
    QTest::addRow("DICOM in RGB declaring one sample a pixel")
        << write(QStringLiteral("rgb1.dcm"), ZVBadFiles::dicom(ZVTest::texture(64, 64, CV_8UC3, 13u), rgbAsOne))
        << ZVImageConvert::ReadDamaged << slack;
    ZVBadFiles::DicomOptions ybrAsOne = rgbAsOne;
    ybrAsOne.photometric = "YBR_FULL_422";
    QTest::addRow("DICOM in YBR_FULL_422 declaring one sample a pixel")
        << write(QStringLiteral("ybr1.dcm"), ZVBadFiles::dicom(ZVTest::texture(64, 64, CV_8UC3, 14u), ybrAsOne))
        << ZVImageConvert::ReadDamaged << slack;
    ZVBadFiles::DicomOptions greyAsThree;
    greyAsThree.samplesPerPixel = 3;
    greyAsThree.photometric = "MONOCHROME2";
    QTest::addRow("DICOM in MONOCHROME2 declaring three samples a pixel")
        << write(QStringLiteral("grey3.dcm"), ZVBadFiles::dicom(ZVTest::texture(64, 64, CV_8UC3, 15u), greyAsThree))
        << ZVImageConvert::ReadDamaged << slack;
    // Native 4:2:2 YBR of partial range: Y0 Y1 Cb Cr for each pair of pixels, as YBR_FULL_422.
    cv::Mat pairs(16, 64, CV_8UC1, cv::Scalar(128));
    for (int y = 0; y < pairs.rows; ++y)
        for (int x = 0; x < pairs.cols; x += 4)
            pairs.at<uchar>(y, x) = pairs.at<uchar>(y, x + 1) = uchar(16 + 4 * y + x);
    ZVBadFiles::DicomOptions ybrPartial;
    ybrPartial.samplesPerPixel = 3;
    ybrPartial.photometric = "YBR_PARTIAL_422";
    ybrPartial.columns = 32;
    QTest::addRow("DICOM in YBR_PARTIAL_422, complete")
        << write(QStringLiteral("ybrpartial.dcm"), ZVBadFiles::dicom(pairs, ybrPartial)) << ZVImageConvert::ReadSucceeded
        << slack + 32 * 16 * 18;
    QTest::addRow("text named like a PGM") << write(QStringLiteral("text.pgm"), "no picture here\n") << ZVImageConvert::ReadUnknownFormat
                                           << slack;
}

// Each crafted file is refused, or read within the memory the README states for its format: the
// bytes read, what the decoder holds, and 8 MB.
void tst_ReadingGateDecode::craftedFile()
{
    QFETCH(QString, path);
    QFETCH(ZVImageConvert::ReadFailure, failure);
    QFETCH(qint64, working);
    QVERIFY(!path.isEmpty());

    QElapsedTimer timer;
    timer.start();
    const bool peakKept = ZVTest::resetMemoryPeak();
    const qint64 before = ZVTest::memoryField("VmRSS:");
    QCOMPARE(ZVImageConvert::CheckImageFile(path), failure);
    ZVImageConvert::ReadFailure got = ZVImageConvert::ReadFailed;
    const cv::Mat image = ZVImageConvert::ReadImageFile(path, cv::IMREAD_UNCHANGED, nullptr, &got);
    const qint64 peak = ZVTest::memoryField("VmHWM:") - before;
    qInfo("%s: %.1f MB at the peak, %lld ms", QTest::currentDataTag(), double(peak) / (1 << 20), timer.elapsed());
    QCOMPARE(got, failure);
    QCOMPARE(image.empty(), failure != ZVImageConvert::ReadSucceeded);
    if (!peakKept)
        QSKIP("the system keeps no peak of the resident memory here");
    if (ZVTest::kSanitizerShadow)
        QSKIP("a sanitizer's shadow of the bytes read counts in the resident memory");
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    const qint64 read = failure == ZVImageConvert::ReadSucceeded ? qint64(info.st_blocks) * 512 : 0;
    QVERIFY2(peak <= read + working, qPrintable(QStringLiteral("%1 bytes at the peak, %2 allowed").arg(peak).arg(read + working)));
}

void tst_ReadingGateDecode::shortDecodeIsDamage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("damaged");

    const cv::Mat picture = ZVTest::texture(256, 256, CV_8UC1, 31u);
    // qCompress puts the length before the zlib stream that deflate TIFF stores.
    const QByteArray deflated = qCompress(QByteArray(reinterpret_cast<const char*>(picture.data), 256 * 256)).mid(4);
    QTest::addRow("deflate TIFF") << write(QStringLiteral("whole_deflate.tif"), deflateTiff(256, 256, deflated)) << false;
    QTest::addRow("deflate TIFF, its strip cut to 30 %%, its byte count adjusted")
        << write(QStringLiteral("short_deflate.tif"), deflateTiff(256, 256, deflated.left(deflated.size() * 3 / 10))) << true;

    // Deflate strips whose data inflate to more than their rows: libtiff (through libdeflate)
    // takes them as decoded, having written only up to the last literal, match or stored block
    // that fits whole; OpenCV gives the rest of its buffer, never written, as pixels.
    ZVGateSamples::TiffOptions predicted;
    predicted.compression = COMPRESSION_ADOBE_DEFLATE;
    predicted.predictor = PREDICTOR_HORIZONTAL;
    predicted.rowsPerStrip = 5;
    const QByteArray sixteen = ZVGateSamples::libtiffFile(ZVTest::texture(19, 27, CV_16UC1, 38u), predicted);
    QTest::addRow("16-bit deflate TIFF with predictor, 5 rows a strip")
        << write(QStringLiteral("predicted.tif"), sixteen) << false;
    for (const quint32 width : {18u, 15u}) {
        QTest::addRow("16-bit deflate TIFF with predictor, its width 19 made %u", width)
            << write(QStringLiteral("narrowed_%1.tif").arg(width), withTiffWidth(sixteen, width)) << true;
    }
    // One strip of 256 rows whose data hold 16 rows more, as some writers code a last strip with
    // the height of the others: read when the rows end a block, refused when a stored block or a
    // match runs across their end.
    const QByteArray rows(reinterpret_cast<const char*>(picture.data), 256 * 256);
    const QByteArray more(reinterpret_cast<const char*>(picture.data), 16 * 256);
    QTest::addRow("deflate TIFF, 16 rows more in a block after its rows")
        << write(QStringLiteral("more_block.tif"), deflateTiff(256, 256, zlibStream(rows, more, 6, false))) << false;
    QTest::addRow("deflate TIFF, 16 rows more, stored with its rows")
        << write(QStringLiteral("more_stored.tif"), deflateTiff(256, 256, zlibStream(rows, more, 0, true))) << true;
    // A file of a megabyte is checked while it decodes.
    const cv::Mat large = ZVTest::texture(1024, 1024, CV_8UC1, 39u);
    const QByteArray largeRows(reinterpret_cast<const char*>(large.data), 1024 * 1024);
    QTest::addRow("deflate TIFF of a megabyte, 16 rows more in a block after its rows")
        << write(QStringLiteral("large_more_block.tif"), deflateTiff(1024, 1024, zlibStream(largeRows, largeRows.left(16 * 1024), 0, false)))
        << false;
    QTest::addRow("deflate TIFF of a megabyte, 16 rows more, stored with its rows")
        << write(QStringLiteral("large_more_stored.tif"), deflateTiff(1024, 1024, zlibStream(largeRows, largeRows.left(16 * 1024), 0, true)))
        << true;
    const QByteArray flat(256 * 256, '\x40');
    QTest::addRow("flat deflate TIFF, 16 rows more, a match across the end of its rows")
        << write(QStringLiteral("more_match.tif"), deflateTiff(256, 256, zlibStream(flat, flat.left(16 * 256), 9, true))) << true;

    // OpenEXR: zlib-coded chunks that give fewer bytes than the data window's lines leave the
    // rest of the decoder's buffer, never written, in the picture.
    for (const auto& coding : {std::make_pair("16 lines", int(cv::IMWRITE_EXR_COMPRESSION_ZIP)),
                               std::make_pair("one line", int(cv::IMWRITE_EXR_COMPRESSION_ZIPS))}) {
        const QByteArray exr = encoded(".exr", ZVTest::texture(40, 24, CV_32FC3, 37u), {cv::IMWRITE_EXR_COMPRESSION, coding.second});
        const int window = exr.indexOf(QByteArray("dataWindow\0box2i\0", 17));
        QVERIFY(window > 0);
        const QString name = QStringLiteral("zip_%1").arg(coding.second);
        QTest::addRow("OpenEXR, zlib-coded in chunks of %s", coding.first) << write(name + QStringLiteral(".exr"), exr) << false;
        QTest::addRow("OpenEXR, zlib-coded in chunks of %s, its data window 60 wider than its chunks hold", coding.first)
            << write(name + QStringLiteral("_wide.exr"), patched32(exr, window + 17 + 4 + 8, 39 + 60, false)) << true;
    }

    // JPEG: libjpeg decodes each of these with a warning only, the blocks it lacks left grey.
    const QByteArray jpeg = encoded(".jpg", ZVTest::texture(256, 256, CV_8UC3, 32u));
    QTest::addRow("JPEG") << write(QStringLiteral("whole.jpg"), jpeg) << false;
    QTest::addRow("JPEG cut to a third, its end marker appended")
        << write(QStringLiteral("third.jpg"), jpeg.left(jpeg.size() / 3) + QByteArray("\xFF\xD9", 2)) << true;
    const ScanData scan = lastScan(jpeg);
    QVERIFY(scan.begin > 0 && scan.end > scan.begin);
    QTest::addRow("JPEG with 64 bytes of its scan flipped in the middle")
        << write(QStringLiteral("flipped.jpg"), flipped(jpeg, (scan.begin + scan.end) / 2, 64)) << true;
    // Restart markers every 4 blocks: the bytes of one interval end halfway.
    const QByteArray restarts = encoded(".jpg", ZVTest::texture(256, 256, CV_8UC3, 33u), {cv::IMWRITE_JPEG_RST_INTERVAL, 4});
    const int rst = restarts.indexOf("\xFF\xD3", lastScan(restarts).begin);
    const int nextRst = restarts.indexOf("\xFF\xD4", rst);
    QVERIFY(rst > 0 && nextRst > rst + 4);
    QTest::addRow("JPEG with restart markers") << write(QStringLiteral("restarts.jpg"), restarts) << false;
    QTest::addRow("JPEG with restart markers, one interval's data ending halfway")
        << write(QStringLiteral("short_interval.jpg"), restarts.left(rst + 2 + (nextRst - rst - 2) / 2) + restarts.mid(nextRst)) << true;
    // Progressive: the last scan's data ends halfway, the end marker follows.
    const QByteArray progressive = encoded(".jpg", ZVTest::texture(256, 256, CV_8UC1, 34u), {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    const ScanData last = lastScan(progressive);
    QVERIFY(last.begin > 0 && last.end > last.begin + 4);
    QTest::addRow("progressive JPEG") << write(QStringLiteral("progressive.jpg"), progressive) << false;
    QTest::addRow("progressive JPEG, its last scan ending halfway")
        << write(QStringLiteral("short_scan.jpg"), progressive.left((last.begin + last.end) / 2) + QByteArray("\xFF\xD9", 2)) << true;
    // Its first scan (DC, first approximation) coded twice: libjpeg warns of an inconsistent
    // progression.
    {
        const int first = progressive.indexOf("\xFF\xDA");
        const int second = progressive.indexOf("\xFF\xDA", first + 2);
        QVERIFY(first > 0 && second > first);
        QByteArray twice = progressive;
        twice.insert(second, progressive.mid(first, second - first));
        QTest::addRow("progressive JPEG, its first scan twice") << write(QStringLiteral("twice.jpg"), twice) << true;
    }
    // Zeros between the last scan and the end marker, as some writers pad, hold no pixel; before
    // another segment they are scan data its blocks did not take.
    const QByteArray end("\xFF\xD9", 2);
    QTest::addRow("JPEG, zeros before its end marker")
        << write(QStringLiteral("padded.jpg"), jpeg.left(jpeg.size() - 2) + QByteArray(4, '\0') + end) << false;
    QTest::addRow("progressive JPEG, zeros before its end marker")
        << write(QStringLiteral("padded_progressive.jpg"), progressive.left(progressive.size() - 2) + QByteArray(300, '\0') + end)
        << false;
    QTest::addRow("JPEG, zeros and a comment before its end marker")
        << write(QStringLiteral("padded_comment.jpg"), jpeg.left(jpeg.size() - 2) + QByteArray(4, '\0') + "\xFF\xFE\x00\x04zv" + end)
        << true;
    // A Huffman table of an index no decoder has, after the scan: libjpeg stops at it only once
    // every row is decoded.
    const QByteArray badTable = QByteArray("\xFF\xC4\x00\x13\x25", 5) + QByteArray(16, '\0');
    QTest::addRow("JPEG, a bad Huffman table after its scan")
        << write(QStringLiteral("late_table.jpg"), jpeg.left(jpeg.size() - 2) + badTable + end) << false;
    // Four components, and a picture turned by its EXIF block, are decoded with the same checks.
    const QByteArray cmyk = libjpegEncoded(ZVTest::texture(256, 256, CV_8UC4, 35u), 1, 1);
    QTest::addRow("CMYK JPEG") << write(QStringLiteral("cmyk.jpg"), cmyk) << false;
    QTest::addRow("CMYK JPEG cut to a third, its end marker appended")
        << write(QStringLiteral("cmyk_third.jpg"), cmyk.left(cmyk.size() / 3) + end) << true;
    const QByteArray ycck = libjpegEncoded(ZVTest::texture(256, 256, CV_8UC4, 36u), 2, 2, JCS_YCCK);
    QTest::addRow("YCCK JPEG with 64 bytes of its scan flipped in the middle")
        << write(QStringLiteral("ycck_flipped.jpg"), flipped(ycck, (lastScan(ycck).begin + lastScan(ycck).end) / 2, 64)) << true;
    const QByteArray turned = ZVBadFiles::withExifOrientation(jpeg, 6);
    QTest::addRow("JPEG turned by its EXIF block") << write(QStringLiteral("turned.jpg"), turned) << false;
    QTest::addRow("JPEG turned by its EXIF block, cut to a third, its end marker appended")
        << write(QStringLiteral("turned_third.jpg"), turned.left(turned.size() / 3) + end) << true;
}

// A picture the decoder reports short is refused as truncated or damaged, not given with the rows
// it could not decode left black.
void tst_ReadingGateDecode::shortDecodeIsDamage()
{
    QFETCH(QString, path);
    QFETCH(bool, damaged);
    QVERIFY(!path.isEmpty());

    for (int flags : {int(cv::IMREAD_UNCHANGED), int(cv::IMREAD_COLOR), int(cv::IMREAD_GRAYSCALE | cv::IMREAD_IGNORE_ORIENTATION),
                      int(cv::IMREAD_REDUCED_COLOR_2 | cv::IMREAD_IGNORE_ORIENTATION), int(cv::IMREAD_REDUCED_GRAYSCALE_4)}) {
        ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
        const cv::Mat read = ZVImageConvert::ReadImageFile(path, flags, nullptr, &failure);
        if (!damaged) {
            QCOMPARE(failure, ZVImageConvert::ReadSucceeded);
            ZV_COMPARE_MAT(read, cv::imread(path.toStdString(), flags), 0);
            continue;
        }
        QVERIFY(read.empty());
        QVERIFY2(failure == ZVImageConvert::ReadDamaged || failure == ZVImageConvert::ReadTruncated,
                 qPrintable(ZVImageConvert::ReadFailureText(failure)));
    }
}

void tst_ReadingGateDecode::jpegReadAsOpenCvDoes_data()
{
    QTest::addColumn<QString>("path");
    // Whether the gate decodes it itself (the others are given by cv::imdecode for some flags).
    QTest::addColumn<bool>("ownDecode");

    // Odd sizes, so that subsampled and scaled blocks end inside the picture.
    const cv::Mat colour = ZVTest::texture(61, 83, CV_8UC3, 41u);
    const cv::Mat grey = ZVTest::texture(61, 83, CV_8UC1, 42u);
    const auto add = [&](const char* name, const QByteArray& bytes, bool own = true) {
        QTest::addRow("%s", name) << write(QStringLiteral("%1.jpg").arg(QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('_'))), bytes) << own;
    };
    add("grey", encoded(".jpg", grey));
    // OpenCV writes colour as 4:2:0; the other samplings are written by libjpeg.
    add("colour 4:2:0", encoded(".jpg", colour));
    add("colour 4:2:2", libjpegEncoded(colour, 2, 1));
    add("colour 4:4:4", libjpegEncoded(colour, 1, 1));
    add("colour 4:1:1 vertically", libjpegEncoded(colour, 1, 2));
    add("CMYK", libjpegEncoded(ZVTest::texture(61, 83, CV_8UC4, 43u), 1, 1));
    add("YCCK", libjpegEncoded(ZVTest::texture(61, 83, CV_8UC4, 44u), 2, 2, JCS_YCCK));
    add("colour progressive", encoded(".jpg", colour, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
    add("grey progressive", encoded(".jpg", grey, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
    add("colour with restart markers", encoded(".jpg", colour, {cv::IMWRITE_JPEG_RST_INTERVAL, 3}));
    add("grey with restart markers", encoded(".jpg", grey, {cv::IMWRITE_JPEG_RST_INTERVAL, 1}));
    add("colour, optimized tables, quality 30", encoded(".jpg", colour, {cv::IMWRITE_JPEG_OPTIMIZE, 1, cv::IMWRITE_JPEG_QUALITY, 30}));
    // Every orientation, turned as OpenCV turns it.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const cv::Mat& picture = orientation % 2 ? grey : colour;
        add(qPrintable(QStringLiteral("%1 with EXIF orientation %2").arg(orientation % 2 ? "grey" : "colour").arg(orientation)),
            ZVBadFiles::withExifOrientation(encoded(".jpg", picture), orientation));
    }
    // Motion JPEG frames leave out the standard Huffman tables.
    QByteArray noTables = encoded(".jpg", colour);
    for (int dht = noTables.indexOf("\xFF\xC4"); dht > 0; dht = noTables.indexOf("\xFF\xC4"))
        noTables.remove(dht, 2 + (uchar(noTables[dht + 2]) << 8 | uchar(noTables[dht + 3])));
    add("colour without Huffman tables", noTables);
    // Arithmetic coding takes a few bytes for a flat picture, or none: its encoder drops the zeros
    // that end its data, which the decoder supplies.
    ZVGateSamples::JpegOptions arithmetic;
    arithmetic.arithmetic = true;
    add("flat black colour 512 x 512, arithmetic", ZVGateSamples::libjpegFile(cv::Mat(512, 512, CV_8UC3, cv::Scalar::all(0)), arithmetic));
    add("flat grey 512 x 384, arithmetic", ZVGateSamples::libjpegFile(cv::Mat(384, 512, CV_8UC1, cv::Scalar::all(77)), arithmetic));
    cv::Mat nearlyFlat(512, 512, CV_8UC3, cv::Scalar(20, 200, 90));
    nearlyFlat(cv::Rect(100, 300, 8, 8)).setTo(cv::Scalar(21, 201, 91));
    add("near-flat colour 512 x 512, arithmetic", ZVGateSamples::libjpegFile(nearlyFlat, arithmetic));
    arithmetic.progressive = true;
    add("flat white colour 512 x 512, arithmetic progressive", ZVGateSamples::libjpegFile(cv::Mat(512, 512, CV_8UC3, cv::Scalar::all(255)), arithmetic));
    add("flat grey 512 x 512, arithmetic progressive", ZVGateSamples::libjpegFile(cv::Mat(512, 512, CV_8UC1, cv::Scalar::all(0)), arithmetic));
}

// A JPEG is read bit for bit as cv::imdecode reads it, for every flag, into a picture of the
// caller's allocator.
void tst_ReadingGateDecode::jpegReadAsOpenCvDoes()
{
    QFETCH(QString, path);
    QFETCH(bool, ownDecode);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const cv::Mat encodedBytes(1, bytes.size(), CV_8UC1, const_cast<char*>(bytes.constData()));
    QCOMPARE(ZVImageConvert::CheckImageFile(path), ZVImageConvert::ReadSucceeded);
    for (int flags : kJpegFlags) {
        const cv::Mat expected = cv::imdecode(encodedBytes, flags);
        QVERIFY(!expected.empty());
        GateCountingAllocator allocator;
        ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
        const cv::Mat read = ZVImageConvert::ReadImageFile(path, flags, &allocator, &failure);
        QCOMPARE(failure, ZVImageConvert::ReadSucceeded);
        QString why;
        QVERIFY2(ZVTest::compareMats(read, expected, 0, &why), qPrintable(QStringLiteral("flags %1: %2").arg(flags).arg(why)));
        if (ownDecode || flags == cv::IMREAD_UNCHANGED || (flags & cv::IMREAD_IGNORE_ORIENTATION))
            QVERIFY2(allocator.count() > 0, qPrintable(QStringLiteral("flags %1: not allocated by the caller's allocator").arg(flags)));
    }
}

// Several threads decode good and damaged JPEGs at once: each decode sees its own warnings only.
void tst_ReadingGateDecode::jpegDecodedOnSeveralThreads()
{
    const QByteArray good = encoded(".jpg", ZVTest::texture(96, 128, CV_8UC3, 51u), {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    const QByteArray whole = encoded(".jpg", ZVTest::texture(96, 128, CV_8UC3, 52u));
    const QString goodPath = write(QStringLiteral("threads_good.jpg"), good);
    const QString cutPath = write(QStringLiteral("threads_cut.jpg"), whole.left(whole.size() / 3) + QByteArray("\xFF\xD9", 2));
    QVERIFY(!goodPath.isEmpty() && !cutPath.isEmpty());
    const cv::Mat expected = cv::imread(goodPath.toStdString(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    QVERIFY(!expected.empty());

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                const bool cut = (i + t) % 2 == 1;
                ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
                const cv::Mat read = ZVImageConvert::ReadImageFile(cut ? cutPath : goodPath, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION,
                                                                   nullptr, &failure);
                const bool right = cut ? read.empty() && failure == ZVImageConvert::ReadTruncated
                                       : failure == ZVImageConvert::ReadSucceeded && read.size() == expected.size()
                                           && cv::norm(read, expected, cv::NORM_INF) == 0;
                wrong += right ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

void tst_ReadingGateDecode::otherFormatsReadAsOpenCvDoes_data()
{
    QTest::addColumn<QString>("path");

    const cv::Mat colour = ZVTest::texture(48, 64, CV_8UC3, 21u);
    const cv::Mat grey16 = ZVTest::texture(48, 64, CV_16UC1, 22u);
    QTest::addRow("PGM") << write(QStringLiteral("good.pgm"), encoded(".pgm", ZVTest::texture(48, 64, CV_8UC1, 23u)));
    QTest::addRow("PGM, text") << write(QStringLiteral("good_text.pgm"), encoded(".pgm", ZVTest::texture(48, 64, CV_8UC1, 24u), {cv::IMWRITE_PXM_BINARY, 0}));
    QTest::addRow("PPM, 16-bit") << write(QStringLiteral("good16.ppm"), encoded(".ppm", ZVTest::texture(48, 64, CV_16UC3, 25u)));
    QTest::addRow("PBM") << write(QStringLiteral("good.pbm"), encoded(".pbm", ZVTest::texture(48, 64, CV_8UC1, 26u)));
    QTest::addRow("PAM") << write(QStringLiteral("good.pam"), encoded(".pam", colour));
    QTest::addRow("PFM") << write(QStringLiteral("good.pfm"), encoded(".pfm", cv::Mat(48, 64, CV_32FC3, cv::Scalar(0.25, 0.5, 0.75))));
    QTest::addRow("Sun raster") << write(QStringLiteral("good.ras"), encoded(".ras", colour));
    QTest::addRow("JPEG 2000") << write(QStringLiteral("good.jp2"), encoded(".jp2", colour));
    QTest::addRow("OpenEXR") << write(QStringLiteral("good.exr"), encoded(".exr", cv::Mat(48, 64, CV_32FC3, cv::Scalar(0.25, 0.5, 0.75))));
    QTest::addRow("OpenEXR, uncompressed")
        << write(QStringLiteral("good_plain.exr"), encoded(".exr", cv::Mat(48, 64, CV_32FC3, cv::Scalar(0.25, 0.5, 0.75)),
                                                           {cv::IMWRITE_EXR_COMPRESSION, cv::IMWRITE_EXR_COMPRESSION_NO}));
    QTest::addRow("Radiance") << write(QStringLiteral("good.hdr"), encoded(".hdr", cv::Mat(48, 64, CV_32FC3, cv::Scalar(0.25, 0.5, 0.75))));
    // Rows of 64 pixels: one run of 64, end of line; then end of the picture.
    QByteArray runs;
    for (int y = 0; y < 48; ++y)
        runs += QByteArray(1, char(64)) + char(y * 5) + QByteArray(2, '\0');
    runs += QByteArray("\0\1", 2);
    QTest::addRow("RLE8 BMP") << write(QStringLiteral("good_runs.bmp"), ZVGateSamples::runLengthBmp(64, 48, runs));
    Q_UNUSED(grey16);
}

// The formats the gate checks by their headers only are read exactly as cv::imread reads them.
void tst_ReadingGateDecode::otherFormatsReadAsOpenCvDoes()
{
    QFETCH(QString, path);
    QVERIFY(!path.isEmpty());
    const cv::Mat expected = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
    QVERIFY(!expected.empty());
    QCOMPARE(ZVImageConvert::CheckImageFile(path), ZVImageConvert::ReadSucceeded);
    for (int flags : {int(cv::IMREAD_UNCHANGED), int(cv::IMREAD_COLOR), int(cv::IMREAD_GRAYSCALE)}) {
        ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
        const cv::Mat read = ZVImageConvert::ReadImageFile(path, flags, nullptr, &failure);
        QCOMPARE(failure, ZVImageConvert::ReadSucceeded);
        ZV_COMPARE_MAT(read, cv::imread(path.toStdString(), flags), 0);
    }
}

void tst_ReadingGateDecode::pamReadWhole_data()
{
    QTest::addColumn<QString>("path");
    // The pictures the colour and the grey flag must give (empty: the reference's).
    QTest::addColumn<cv::Mat>("colour");
    QTest::addColumn<cv::Mat>("grey");
    // Why the file is refused as stored (ReadSucceeded: it reads).
    QTest::addColumn<ZVImageConvert::ReadFailure>("unchangedFailure");
    // Whether the reference's picture, where the same in two decodes, is the file's: its RGB
    // conversion of a one-channel file reads its own row buffer past the samples read, which
    // filling the buffers it allocates does not show.
    QTest::addColumn<bool>("referenceSound");

    // 37 pixels a row: a count no channel count divides.
    const cv::Mat rgba = ZVTest::texture(23, 37, CV_8UC4, 71u);
    const cv::Mat greyAlpha = ZVTest::texture(23, 37, CV_8UC2, 72u);
    const cv::Mat single = ZVTest::texture(23, 37, CV_8UC1, 75u);
    cv::Mat rgba16;
    rgba.convertTo(rgba16, CV_16U, 257);
    cv::Mat rgbaColour, rgbaGrey, greyOfAlpha, greyOfAlphaColour, singleColour;
    cv::cvtColor(rgba, rgbaColour, cv::COLOR_RGBA2BGR);
    cv::cvtColor(rgba, rgbaGrey, cv::COLOR_RGBA2GRAY);
    cv::extractChannel(greyAlpha, greyOfAlpha, 0);
    cv::cvtColor(greyOfAlpha, greyOfAlphaColour, cv::COLOR_GRAY2BGR);
    cv::cvtColor(single, singleColour, cv::COLOR_GRAY2BGR);
    const auto add = [&](const char* name, const QByteArray& bytes, const cv::Mat& colour, const cv::Mat& grey,
                         ZVImageConvert::ReadFailure unchanged = ZVImageConvert::ReadSucceeded, bool referenceSound = true) {
        QTest::addRow("%s", name) << write(QStringLiteral("%1.pam").arg(QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('_'))), bytes)
                                  << colour << grey << unchanged << referenceSound;
    };
    add("RGB_ALPHA", ZVGateSamples::pamFile(rgba, 255, "RGB_ALPHA"), rgbaColour, rgbaGrey);
    add("RGB_ALPHA 16-bit", ZVGateSamples::pamFile(rgba16, 65535, "RGB_ALPHA"), rgbaColour, rgbaGrey);
    add("GRAYSCALE_ALPHA", ZVGateSamples::pamFile(greyAlpha, 255, "GRAYSCALE_ALPHA"), greyOfAlphaColour, greyOfAlpha);
    add("GRAYSCALE_ALPHA 16-bit", ZVGateSamples::pamFile(ZVTest::texture(23, 37, CV_16UC2, 73u), 65535, "GRAYSCALE_ALPHA"), cv::Mat(), cv::Mat());
    add("GRAYSCALE on three channels", ZVGateSamples::pamFile(ZVTest::texture(23, 37, CV_8UC3, 74u), 255, "GRAYSCALE"), cv::Mat(), cv::Mat());
    // The RGB conversion would read three samples a pixel from a row of one.
    add("RGB on one channel", ZVGateSamples::pamFile(single, 255, "RGB"), singleColour, single, ZVImageConvert::ReadSucceeded, false);
    add("RGB", ZVGateSamples::pamFile(ZVTest::texture(23, 37, CV_8UC3, 76u), 255, "RGB"), cv::Mat(), cv::Mat());
    add("GRAYSCALE", ZVGateSamples::pamFile(single, 255, "GRAYSCALE"), cv::Mat(), cv::Mat());
    // Samples of one bit are spread to grey or colour only: as stored, the decoder writes nothing.
    const cv::Mat bits = ZVTest::texture(23, 37, CV_8UC2, 77u) & cv::Scalar::all(1);
    add("BLACKANDWHITE on two channels", ZVGateSamples::pamFile(bits, 1, "BLACKANDWHITE"), cv::Mat(), cv::Mat(), ZVImageConvert::ReadUnsupported);
}

// OpenCV's PAM reader converts some channel layouts into rows it fills only in part, or past
// their end: two reads of the same file differ. The gate never gives such a picture: every flag
// reads into a picture whose every sample is written (decoded twice, into buffers of zeros and of
// 0xFF, it gives the same), the reference's where the reference writes it all; alpha is dropped
// and colour weighed into grey as OpenCV's other readers do; what it cannot convert is refused.
void tst_ReadingGateDecode::pamReadWhole()
{
    QFETCH(QString, path);
    QFETCH(cv::Mat, colour);
    QFETCH(cv::Mat, grey);
    QFETCH(ZVImageConvert::ReadFailure, unchangedFailure);
    QFETCH(bool, referenceSound);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int flags[] = {cv::IMREAD_UNCHANGED, cv::IMREAD_GRAYSCALE, cv::IMREAD_COLOR, cv::IMREAD_ANYDEPTH, cv::IMREAD_ANYCOLOR,
                         cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION,
                         cv::IMREAD_REDUCED_GRAYSCALE_2, cv::IMREAD_REDUCED_COLOR_2};
    for (const int flag : flags) {
        const QString row = QStringLiteral("flags %1").arg(flag);
        ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
        ZVImageConvert::ReadFailure again = ZVImageConvert::ReadFailed;
        ZVGateSamples::FillingAllocator zeros(0x00);
        ZVGateSamples::FillingAllocator ones(0xFF);
        const cv::Mat read = ZVImageConvert::ReadImageFile(path, flag, &zeros, &failure).clone();
        const cv::Mat readAgain = ZVImageConvert::ReadImageFile(path, flag, &ones, &again).clone();
        QCOMPARE(again, failure);
        QString why;
        QVERIFY2(ZVGateSamples::samePixels(readAgain, read, &why), qPrintable(row + QStringLiteral(": ") + why));
        QVERIFY2(!zeros.overran() && !ones.overran(), qPrintable(row + QStringLiteral(": written past the picture")));
        if (flag == cv::IMREAD_UNCHANGED && unchangedFailure != ZVImageConvert::ReadSucceeded) {
            QCOMPARE(failure, unchangedFailure);
            QVERIFY(read.empty());
            continue;
        }
        QVERIFY2(failure == ZVImageConvert::ReadSucceeded, qPrintable(row));
        bool whole = false;
        const cv::Mat reference = ZVGateSamples::decoded(bytes, flag, &whole);
        QCOMPARE(read.type(), reference.type());
        QCOMPARE(read.size(), reference.size());
        const bool colourFlag = flag == cv::IMREAD_COLOR || flag == (cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        const cv::Mat& expected = colourFlag && !colour.empty() ? colour : flag == cv::IMREAD_GRAYSCALE && !grey.empty() ? grey : reference;
        if (&expected != &reference || (whole && referenceSound))
            QVERIFY2(ZVGateSamples::samePixels(read, expected, &why), qPrintable(row + QStringLiteral(": ") + why));
    }
}

void tst_ReadingGateDecode::exrShortChunkRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("cut");

    cv::Mat picture(24, 40, CV_32FC3);
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            picture.at<cv::Vec3f>(y, x) = cv::Vec3f(float(x) / 40, float(y) / 24, 0.5f);
    const std::pair<const char*, int> codings[] = {
        {"RLE", cv::IMWRITE_EXR_COMPRESSION_RLE},     {"PIZ", cv::IMWRITE_EXR_COMPRESSION_PIZ},
        {"PXR24", cv::IMWRITE_EXR_COMPRESSION_PXR24}, {"B44", cv::IMWRITE_EXR_COMPRESSION_B44},
        {"DWAA", cv::IMWRITE_EXR_COMPRESSION_DWAA},   {"DWAB", cv::IMWRITE_EXR_COMPRESSION_DWAB},
    };
    for (const auto& coding : codings) {
        // B44 codes half-float channels only (it stores float ones as they are).
        const int type = coding.second == cv::IMWRITE_EXR_COMPRESSION_B44 ? cv::IMWRITE_EXR_TYPE_HALF : cv::IMWRITE_EXR_TYPE_FLOAT;
        const QByteArray exr = encoded(".exr", picture, {cv::IMWRITE_EXR_COMPRESSION, coding.second, cv::IMWRITE_EXR_TYPE, type});
        // The header's attributes (name, type, size, value) end with an empty name; the offset
        // table follows, then the first chunk: its first line, its data's length, its data.
        int at = 8;
        while (at < exr.size() && exr[at] != '\0') {
            at = exr.indexOf('\0', at) + 1;
            at = exr.indexOf('\0', at) + 1;
            at += 4 + int(uchar(exr[at]) | uchar(exr[at + 1]) << 8);
        }
        const int chunk = int(uchar(exr[at + 1]) | uchar(exr[at + 2]) << 8);
        const int length = int(uchar(exr[chunk + 4]) | uchar(exr[chunk + 5]) << 8);
        QVERIFY(chunk > at && length > 16 && chunk + 8 + length <= exr.size());
        const QString name = QStringLiteral("chunk_%1").arg(coding.second);
        QTest::addRow("OpenEXR coded %s", coding.first) << write(name + QStringLiteral(".exr"), exr) << false;
        for (const int kept : {length * 9 / 10, 2}) {
            QTest::addRow("OpenEXR coded %s, its first chunk's data cut to %d of %d bytes", coding.first, kept, length)
                << write(name + QStringLiteral("_%1.exr").arg(kept), patched32(exr, chunk + 4, quint32(kept), false)) << true;
        }
    }
}

// OpenEXR refuses a chunk whose data decode to fewer bytes than its lines, in every coding (only
// zlib-coded chunks needed the gate's own check): the gate refuses it too, never giving memory
// the decoder did not write.
void tst_ReadingGateDecode::exrShortChunkRefused()
{
    QFETCH(QString, path);
    QFETCH(bool, cut);
    QVERIFY(!path.isEmpty());
    for (int flags : {int(cv::IMREAD_UNCHANGED), int(cv::IMREAD_COLOR), int(cv::IMREAD_GRAYSCALE), int(cv::IMREAD_REDUCED_COLOR_2)}) {
        ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadSucceeded;
        const cv::Mat read = ZVImageConvert::ReadImageFile(path, flags, nullptr, &failure);
        const cv::Mat reference = cv::imread(path.toStdString(), flags);
        if (!cut) {
            QCOMPARE(failure, ZVImageConvert::ReadSucceeded);
            ZV_COMPARE_MAT(read, reference, 0);
            continue;
        }
        QVERIFY(reference.empty());
        QVERIFY(read.empty());
        QVERIFY(failure != ZVImageConvert::ReadSucceeded);
    }
}

void tst_ReadingGateDecode::exrTilesAndLargeHeaders_data()
{
    QTest::addColumn<QString>("path");
    // ReadSucceeded: read as cv::imread reads it.
    QTest::addColumn<ZVImageConvert::ReadFailure>("failure");
    // Whether the check of the header finds it (the chunks are checked when the file is read).
    QTest::addColumn<bool>("byHeader");

    cv::Mat picture(24, 40, CV_32FC3);
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            picture.at<cv::Vec3f>(y, x) = cv::Vec3f(float(x) / 40, float(y) / 24, float((x * y) % 7) / 7);
    cv::Mat grey;
    cv::extractChannel(picture, grey, 0);
    const auto add = [&](const char* name, const QByteArray& bytes, ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadSucceeded,
                         bool byHeader = true) {
        QVERIFY(!bytes.isEmpty());
        QTest::addRow("%s", name) << write(QStringLiteral("%1.exr").arg(QString::fromLatin1(name).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"))), bytes)
                                  << failure << byHeader;
    };
    // Tiles of 16 x 16: the last column and row of them end inside the picture.
    const struct
    {
        const char* name;
        int compression;
        int levels;
        bool roundUp;
    } tiled[] = {
        {"ZIP", 3, 0, false},  {"ZIPS", 2, 0, false},     {"ZIP, mipmaps", 3, 1, false}, {"ZIPS, mipmaps rounded up", 2, 1, true},
        {"ZIP, ripmaps", 3, 2, false}, {"ZIPS, ripmaps rounded up", 2, 2, true}, {"uncompressed, mipmaps", 0, 1, false},
        {"RLE, ripmaps", 1, 2, false}, {"PIZ, mipmaps", 4, 1, false},
    };
    ZVGateSamples::ExrOptions options;
    options.tileWidth = options.tileHeight = 16;
    for (const auto& t : tiled) {
        options.compression = t.compression;
        options.levelMode = t.levels;
        options.roundUp = t.roundUp;
        add(qPrintable(QStringLiteral("tiled %1").arg(QLatin1String(t.name))), ZVGateSamples::openExrFile(picture, options));
    }
    options.compression = 3;
    options.levelMode = 1;
    options.left = -5;
    options.top = 7;
    add("tiled ZIP, mipmaps, the data window away from the origin", ZVGateSamples::openExrFile(picture, options));
    options.left = options.top = 0;
    options.tileWidth = 7;
    options.tileHeight = 5;
    add("tiled ZIP grey, tiles of 7 x 5", ZVGateSamples::openExrFile(grey, options));

    // A tile's data cut short, and two tiles whose places in the offset table are swapped.
    options = ZVGateSamples::ExrOptions();
    options.tileWidth = options.tileHeight = 16;
    const QByteArray zip = ZVGateSamples::openExrFile(picture, options);
    int at = 8;
    while (at < zip.size() && zip[at] != '\0') {
        at = zip.indexOf('\0', at) + 1;
        at = zip.indexOf('\0', at) + 1;
        at += 4 + int(uchar(zip[at]) | uchar(zip[at + 1]) << 8 | uchar(zip[at + 2]) << 16);
    }
    const int offsets = at + 1;
    const int firstTile = int(uchar(zip[offsets]) | uchar(zip[offsets + 1]) << 8);
    const int length = int(uchar(zip[firstTile + 16]) | uchar(zip[firstTile + 17]) << 8);
    QVERIFY(length > 16 && length < 16 * 16 * 12);
    add("tiled ZIP, its first tile's data cut to 2 bytes", patched32(zip, firstTile + 16, 2, false), ZVImageConvert::ReadDamaged, false);
    QByteArray swapped = zip;
    swapped.replace(offsets, 8, zip.mid(offsets + 8, 8));
    swapped.replace(offsets + 8, 8, zip.mid(offsets, 8));
    add("tiled ZIP, two tiles swapped in the offset table", swapped, ZVImageConvert::ReadDamaged, false);

    // OpenEXR reads a value of a fixed-size type, a channel list and a preview by their content,
    // whatever length the attribute states: another length would make the two walks part.
    const QByteArray scanLines = ZVGateSamples::openExrFile(picture);
    const int ratio = scanLines.indexOf(QByteArray("pixelAspectRatio\0float\0", 23)) + 23;
    add("a float attribute stating 74 bytes", patched32(scanLines, ratio, 74, false), ZVImageConvert::ReadDamaged);
    const int channels = scanLines.indexOf(QByteArray("channels\0chlist\0", 16)) + 16;
    add("a channel list stating 2 bytes more", patched32(scanLines, channels, quint32(uchar(scanLines[channels])) + 2, false),
        ZVImageConvert::ReadDamaged);

    // Headers beyond 64 KB: a preview of 200 x 150 (120 KB), a comment of 70 KB.
    options = ZVGateSamples::ExrOptions();
    options.previewWidth = 200;
    options.previewHeight = 150;
    add("a preview of 120 KB", ZVGateSamples::openExrFile(picture, options));
    options.compression = 2;
    options.tileWidth = options.tileHeight = 16;
    add("tiled ZIPS, a preview of 120 KB", ZVGateSamples::openExrFile(picture, options));
    options = ZVGateSamples::ExrOptions();
    options.commentBytes = 70 << 10;
    add("a comment of 70 KB", ZVGateSamples::openExrFile(picture, options));
    options.compression = 0;
    const QByteArray plain = ZVGateSamples::openExrFile(picture, options);
    add("uncompressed, a comment of 70 KB, cut inside the comment", plain.left(40 << 10), ZVImageConvert::ReadTruncated);
    add("uncompressed, a comment of 70 KB, cut in its pixels", plain.left(plain.size() - 1000), ZVImageConvert::ReadTruncated);
}

// Tiled OpenEXR files of every coding and level mode, and headers of any size, are read as
// cv::imread reads them; tiles that do not stand where the offset table puts them, or whose
// data give fewer bytes than their pixels, are refused before the decode.
void tst_ReadingGateDecode::exrTilesAndLargeHeaders()
{
    QFETCH(QString, path);
    QFETCH(ZVImageConvert::ReadFailure, failure);
    QVERIFY(!path.isEmpty());
    QFETCH(bool, byHeader);
    QCOMPARE(ZVImageConvert::CheckImageFile(path), byHeader ? failure : ZVImageConvert::ReadSucceeded);
    for (int flags : {int(cv::IMREAD_UNCHANGED), int(cv::IMREAD_COLOR), int(cv::IMREAD_GRAYSCALE), int(cv::IMREAD_REDUCED_COLOR_2)}) {
        ZVImageConvert::ReadFailure got = ZVImageConvert::ReadFailed;
        const cv::Mat read = ZVImageConvert::ReadImageFile(path, flags, nullptr, &got);
        QCOMPARE(got, failure);
        if (failure != ZVImageConvert::ReadSucceeded) {
            QVERIFY(read.empty());
            continue;
        }
        const cv::Mat expected = cv::imread(path.toStdString(), flags);
        QVERIFY(!expected.empty());
        ZV_COMPARE_MAT(read, expected, 0);
    }
}

void tst_ReadingGateDecode::writtenByTheSystemReadBack_data()
{
    QTest::addColumn<QString>("path");

    // The system saves through cv::imencode in the format its suffix names: every writer of
    // OpenCV, with its default parameters.
    const char* const suffixes[] = {".jpg", ".png", ".tif", ".bmp", ".webp", ".pgm", ".ppm", ".pbm", ".pam",
                                    ".pfm", ".sr", ".jp2", ".exr", ".hdr"};
    const int types[] = {CV_8UC1, CV_8UC3, CV_16UC1, CV_16UC3, CV_32FC1, CV_32FC3};
    const cv::Size sizes[] = {cv::Size(1, 1), cv::Size(83, 61), cv::Size(64, 48)};
    for (const char* suffix : suffixes) {
        for (const int type : types) {
            for (const cv::Size& size : sizes) {
                for (const bool flat : {true, false}) {
                    cv::Mat picture = ZVTest::texture(size.height, size.width, CV_MAKETYPE(CV_8U, CV_MAT_CN(type)), 61u);
                    if (flat)
                        picture.setTo(cv::Scalar::all(200));
                    const double scale = CV_MAT_DEPTH(type) == CV_16U ? 257.0 : CV_MAT_DEPTH(type) == CV_32F ? 1.0 / 255 : 1.0;
                    picture.convertTo(picture, type, scale);
                    QByteArray bytes;
                    try {
                        bytes = encoded(suffix, picture);
                    } catch (const cv::Exception&) {
                        continue; // a type the writer does not take cannot be saved either
                    }
                    if (bytes.isEmpty())
                        continue;
                    const QString name = QStringLiteral("written_%1_%2x%3_%4%5")
                                             .arg(type)
                                             .arg(size.width)
                                             .arg(size.height)
                                             .arg(flat ? "flat" : "noise")
                                             .arg(QLatin1String(suffix));
                    QTest::addRow("%s", qPrintable(name)) << write(name, bytes);
                }
            }
        }
    }
}

// What the system writes, in every format, depth and channel count, flat or not, of one pixel or
// of odd sizes, the gate reads back exactly as cv::imread does. OpenCV does not read back a few
// of its own files (16-bit PAM, float grey TIFF): the gate refuses those, as the decoder does.
void tst_ReadingGateDecode::writtenByTheSystemReadBack()
{
    QFETCH(QString, path);
    QVERIFY(!path.isEmpty());
    QCOMPARE(ZVImageConvert::CheckImageFile(path), ZVImageConvert::ReadSucceeded);
    for (int flags : {int(cv::IMREAD_UNCHANGED), int(cv::IMREAD_COLOR), int(cv::IMREAD_GRAYSCALE),
                      int(cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR)}) {
        const cv::Mat expected = cv::imread(path.toStdString(), flags);
        ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadSucceeded;
        const cv::Mat read = ZVImageConvert::ReadImageFile(path, flags, nullptr, &failure);
        if (expected.empty()) {
            QVERIFY(read.empty());
            QVERIFY(failure != ZVImageConvert::ReadSucceeded);
            continue;
        }
        QCOMPARE(failure, ZVImageConvert::ReadSucceeded);
        QString why;
        QVERIFY2(ZVTest::compareMats(read, expected, 0, &why), qPrintable(QStringLiteral("flags %1: %2").arg(flags).arg(why)));
    }
}

ZV_TEST_MAIN(tst_ReadingGateDecode)

#include "tst_readinggate_decode.moc"
