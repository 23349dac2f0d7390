/*
 * Checks the image reading gate in ZVImageConvert against sound files: files that the libtiff,
 * libjpeg, libpng and OpenEXR writers make with many layouts and markers, and files that
 * cv::imencode writes for each writer, depth and channel count it accepts. Each _data method
 * builds the file bytes in memory as table rows. The matching test writes those bytes into the
 * temporary directory and requires ZVImageConvert::CheckImageFile to give a failure with empty
 * text. It then reads the file with ReadImageFile for each flag in ZVGateSamples::kReadFlags and
 * compares the pixels with those of ZVGateSamples::decoded. initTestCase has to pass first, since
 * every row's path lies in m_dir.
 */
#include "ZVImageConvert.h"

#include "gatesamples.h"
#include "zvbadfiles.h"
#include "zvtest.h"

#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <functional>
#include <utility>
#include <vector>

#include <tiffio.h>

// Sound files from many writers, each read by the reading gate with the reference decoder's
// pixels for every flag; and every format the system writes (cv::imencode with the defaults its
// save functions use) read back as written.

namespace
{

// The library that must read a file without any warning, which shows that the file is sound.
enum class Library { None, Jpeg, Png, Tiff };

// Two bytes, low byte first; only the low 16 bits of v are used, so leBytes16(0x0112) gives 0x12
// then 0x01.
QByteArray leBytes16(quint32 v)
{
    return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff);
}

// Four little-endian bytes, built as the low half then the high half: leBytes32(26) gives 1A 00 00
// 00.
QByteArray leBytes32(quint32 v)
{
    return leBytes16(v & 0xffff) + leBytes16(v >> 16);
}

// An EXIF block (the payload of an APP1 segment) whose first directory gives orientation 1 and
// whose second holds @p thumbnail, a JPEG with its own start and end markers, as cameras store it.
QByteArray exifWithThumbnail(const QByteArray& thumbnail)
{
    // Little-endian TIFF header whose first directory begins at offset 8; every offset in this
    // block counts from this header, not from the Exif identifier.
    QByteArray tiff = QByteArray("II*\0", 4) + leBytes32(8);
    // First directory: one entry, tag 0x0112 (Orientation) of type SHORT, count 1, value 1 padded
    // to four bytes, then the next-directory offset 26 = 8 header + 2 count + 12 entry + 4 link.
    tiff += leBytes16(1) + leBytes16(0x0112) + leBytes16(3) + leBytes32(1) + leBytes16(1) + leBytes16(0) + leBytes32(26);
    // The second directory at 26 takes 2 + 2 × 12 + 4 = 30 bytes, so the thumbnail starts right
    // after it, at 56.
    const quint32 thumbnailAt = 26 + 2 + 2 * 12 + 4;
    // Second directory: tag 0x0201 gives the thumbnail's offset and tag 0x0202 gives its length,
    // both as LONG; the trailing 0 ends the chain of directories.
    tiff += leBytes16(2) + leBytes16(0x0201) + leBytes16(4) + leBytes32(1) + leBytes32(thumbnailAt) + leBytes16(0x0202) + leBytes16(4) + leBytes32(1) + leBytes32(quint32(thumbnail.size()))
        + leBytes32(0);
    // The six-byte Exif identifier with its two NULs comes before the TIFF block, and the
    // thumbnail is appended last, where tag 0x0201 points.
    return QByteArray("Exif\0\0", 6) + tiff + thumbnail;
}

// An ICC profile's stand-in split over @p parts APP2 segments, numbered as the ICC format says.
std::vector<std::pair<int, QByteArray>> iccSegments(int parts)
{
    std::vector<std::pair<int, QByteArray>> segments;
    // Each APP2 payload holds the 12-byte identifier with its NUL, a 1-based sequence number, the
    // total count, then 300 filler bytes that differ per part ('b' for part 1, 'c' for part 2,
    // ...).
    for (int i = 1; i <= parts; ++i)
        segments.push_back({0xE2, QByteArray("ICC_PROFILE\0", 12) + char(i) + char(parts) + QByteArray(300, char('a' + i))});
    return segments;
}

// Returns @p jpeg with @p bytes inserted before its first @p marker after the start marker, or
// its last one when @p last is set.
QByteArray insertedBefore(QByteArray jpeg, const char* marker, const QByteArray& bytes, bool last = false)
{
    // Searching from index 2 skips the two-byte start marker; when last is set, the final
    // occurrence is used, such as the closing end marker.
    const int at = last ? jpeg.lastIndexOf(marker) : jpeg.indexOf(marker, 2);
    // When there is no such marker the result is an empty array, which the test's non-empty check
    // rejects.
    if (at < 0)
        return QByteArray();
    // insert works on the by-value parameter, so the caller's array is left as it was.
    return jpeg.insert(at, bytes);
}

// Deterministic uniform noise for a given seed; the upper bound is exclusive, so 16-bit samples
// span 0..65535 and 8-bit samples span 0..255.
cv::Mat noise(int rows, int cols, int type, quint64 seed)
{
    cv::Mat m(rows, cols, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
    return m;
}

const char* depthName(int type)
{
    // Any depth other than 16U and 32F is named 8-bit.
    return CV_MAT_DEPTH(type) == CV_16U ? "16-bit" : CV_MAT_DEPTH(type) == CV_32F ? "float" : "8-bit";
}

} // namespace

// Two data-driven tests share m_dir: each row writes its file there before the gate reads it back
// by path.
class tst_ReadingGateWriters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void soundFileReadAsTheReference_data();
    void soundFileReadAsTheReference();
    void systemWrittenFileReadBack_data();
    void systemWrittenFileReadBack();

private:
    // Holds every written file and is removed together with the test object.
    QTemporaryDir m_dir;
};

void tst_ReadingGateWriters::initTestCase()
{
    // Fails the run before any row if the directory could not be made, since every path below lies
    // in it.
    QVERIFY(m_dir.isValid());
}

void tst_ReadingGateWriters::soundFileReadAsTheReference_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("suffix");
    // Library is stored as an int, so the column needs no registered metatype for the enum.
    QTest::addColumn<int>("library");

    // Fixed seeds keep each texture, and so each file, the same from run to run; none of these
    // sizes is a multiple of 8 or 16, so the last strip, tile or JPEG block is only partly filled.
    const cv::Mat colour = ZVTest::texture(53, 67, CV_8UC3, 4211u);
    const cv::Mat grey = ZVTest::texture(41, 59, CV_8UC1, 4212u);
    const cv::Mat colour16 = ZVTest::texture(37, 43, CV_16UC3, 4213u);
    const cv::Mat grey16 = ZVTest::texture(45, 39, CV_16UC1, 4214u);
    // Adds one row named after the case; the suffix becomes the extension of the file name in the
    // test.
    const auto row = [](const char* name, const QByteArray& bytes, const char* suffix, Library library) {
        QTest::addRow("%s", name) << bytes << QString::fromLatin1(suffix) << int(library);
    };

    // libtiff layouts.
    struct TiffRow
    {
        const char* name;
        // A reference to one of the images above, which outlive this table.
        const cv::Mat& image;
        ZVGateSamples::TiffOptions options;
    };
    // Strip options: compression and RowsPerStrip, with every other field left at its default.
    const auto tiff = [](int compression, quint32 rowsPerStrip) {
        ZVGateSamples::TiffOptions o;
        o.compression = compression;
        o.rowsPerStrip = rowsPerStrip;
        return o;
    };
    // Tile options: compression plus tile width and length.
    const auto tiled = [](int compression, int width, int length) {
        ZVGateSamples::TiffOptions o;
        o.compression = compression;
        o.tileWidth = width;
        o.tileLength = length;
        return o;
    };
    // Takes a copy of the options, lets the lambda change it and returns it, so one row can add
    // flags such as predictor, byte order or BigTIFF.
    const auto with = [](ZVGateSamples::TiffOptions o, const std::function<void(ZVGateSamples::TiffOptions&)>& change) {
        change(o);
        return o;
    };
    // The RowsPerStrip values cover the edges: 1000 and 0xFFFFFFFF exceed every height used here,
    // and 65535 is the largest 16-bit count.
    const std::vector<TiffRow> tiffs = {
        {"TIFF strips of 5 rows", colour, tiff(COMPRESSION_NONE, 5)},
        {"TIFF one strip", grey, tiff(COMPRESSION_NONE, 0)},
        {"TIFF RowsPerStrip above the height", colour, tiff(COMPRESSION_NONE, 1000)},
        {"TIFF RowsPerStrip 65535, deflate", grey, tiff(COMPRESSION_ADOBE_DEFLATE, 65535)},
        {"TIFF RowsPerStrip 2^32-1, LZW", colour, tiff(COMPRESSION_LZW, 0xFFFFFFFFu)},
        {"TIFF LZW strips", colour, tiff(COMPRESSION_LZW, 8)},
        {"TIFF deflate strips", grey, tiff(COMPRESSION_ADOBE_DEFLATE, 16)},
        {"TIFF PackBits strips", grey, tiff(COMPRESSION_PACKBITS, 3)},
        {"TIFF LZW with predictor", colour, with(tiff(COMPRESSION_LZW, 8), [](auto& o) { o.predictor = 2; })},
        {"TIFF deflate with predictor, 16-bit", grey16, with(tiff(COMPRESSION_ADOBE_DEFLATE, 7), [](auto& o) { o.predictor = 2; })},
        {"TIFF tiles 16 x 16, LZW", colour, tiled(COMPRESSION_LZW, 16, 16)},
        {"TIFF one tile larger than the picture, deflate", grey, tiled(COMPRESSION_ADOBE_DEFLATE, 64, 64)},
        {"TIFF tiles 32 x 16, PackBits, 16-bit", colour16, tiled(COMPRESSION_PACKBITS, 32, 16)},
        {"TIFF separate planes, strips", colour, with(tiff(COMPRESSION_NONE, 9), [](auto& o) { o.separatePlanes = true; })},
        {"TIFF separate planes, tiles, LZW", colour, with(tiled(COMPRESSION_LZW, 16, 32), [](auto& o) { o.separatePlanes = true; })},
        {"TIFF big-endian colour", colour, with(tiff(COMPRESSION_NONE, 6), [](auto& o) { o.bigEndian = true; })},
        {"TIFF big-endian 16-bit grey, deflate", grey16, with(tiff(COMPRESSION_ADOBE_DEFLATE, 10), [](auto& o) { o.bigEndian = true; })},
        {"TIFF big-endian 16-bit colour, LZW with predictor",
         colour16,
         with(tiff(COMPRESSION_LZW, 4), [](auto& o) {
             o.bigEndian = true;
             o.predictor = 2;
         })},
        {"BigTIFF strips", colour, with(tiff(COMPRESSION_NONE, 11), [](auto& o) { o.bigTiff = true; })},
        {"BigTIFF tiles, deflate", grey, with(tiled(COMPRESSION_ADOBE_DEFLATE, 16, 16), [](auto& o) { o.bigTiff = true; })},
        {"BigTIFF big-endian, LZW", colour16, with(tiff(COMPRESSION_LZW, 0), [](auto& o) {
             o.bigTiff = true;
             o.bigEndian = true;
         })},
    };
    // Each TIFF row must first pass ZVGateSamples::tiffClean in the test.
    for (const TiffRow& t : tiffs)
        row(t.name, ZVGateSamples::libtiffFile(t.image, t.options), ".tif", Library::Tiff);

    // JPEG variants.
    ZVGateSamples::JpegOptions jpeg;
    using ZVBadFiles::encoded;
    // Files from cv::imencode; the braces hold encoder parameters as key-value pairs.
    row("JPEG by OpenCV", encoded(".jpg", colour), ".jpg", Library::Jpeg);
    row("JPEG progressive by OpenCV", encoded(".jpg", colour, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), ".jpg", Library::Jpeg);
    row("JPEG grey progressive", encoded(".jpg", grey, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), ".jpg", Library::Jpeg);
    row("JPEG restart interval 1 by OpenCV", encoded(".jpg", colour, {cv::IMWRITE_JPEG_RST_INTERVAL, 1}), ".jpg", Library::Jpeg);
    // Options carry over from row to row: restartRows stays 1 for the progressive row after it,
    // and each group starts again from a fresh JpegOptions.
    jpeg.restartRows = 1;
    row("JPEG a restart every MCU row", ZVGateSamples::libjpegFile(colour, jpeg), ".jpg", Library::Jpeg);
    jpeg.progressive = true;
    row("JPEG progressive with restarts", ZVGateSamples::libjpegFile(colour, jpeg), ".jpg", Library::Jpeg);
    jpeg = ZVGateSamples::JpegOptions();
    jpeg.hSampling = jpeg.vSampling = 1;
    row("JPEG 4:4:4", ZVGateSamples::libjpegFile(colour, jpeg), ".jpg", Library::Jpeg);
    // hSampling 2 with vSampling still 1 gives 4:2:2.
    jpeg.hSampling = 2;
    row("JPEG 4:2:2", ZVGateSamples::libjpegFile(colour, jpeg), ".jpg", Library::Jpeg);
    jpeg = ZVGateSamples::JpegOptions();
    jpeg.optimize = true;
    jpeg.quality = 40;
    row("JPEG optimized tables, quality 40", ZVGateSamples::libjpegFile(grey, jpeg), ".jpg", Library::Jpeg);
    jpeg = ZVGateSamples::JpegOptions();
    jpeg.arithmetic = true;
    row("JPEG arithmetic coding", ZVGateSamples::libjpegFile(colour, jpeg), ".jpg", Library::Jpeg);
    // Flat content takes arithmetic coding almost nothing: a few bytes of data, or none.
    row("JPEG arithmetic coding, flat black colour 512 x 512", ZVGateSamples::libjpegFile(cv::Mat(512, 512, CV_8UC3, cv::Scalar::all(0)), jpeg),
        ".jpg", Library::Jpeg);
    row("JPEG arithmetic coding, flat grey 300 x 200", ZVGateSamples::libjpegFile(cv::Mat(200, 300, CV_8UC1, cv::Scalar::all(140)), jpeg),
        ".jpg", Library::Jpeg);
    // arithmetic is still set, so this row is both progressive and arithmetic-coded.
    jpeg.progressive = true;
    row("JPEG arithmetic coding, progressive flat colour 512 x 512",
        ZVGateSamples::libjpegFile(cv::Mat(512, 512, CV_8UC3, cv::Scalar(10, 120, 230)), jpeg), ".jpg", Library::Jpeg);
    jpeg = ZVGateSamples::JpegOptions();
    const cv::Mat cmyk = ZVTest::texture(33, 47, CV_8UC4, 4215u);
    row("JPEG CMYK", ZVGateSamples::libjpegFile(cmyk, jpeg), ".jpg", Library::Jpeg);
    // The same four-channel texture, written with the YCCK transform instead of plain CMYK.
    jpeg.ycck = true;
    row("JPEG YCCK", ZVGateSamples::libjpegFile(cmyk, jpeg), ".jpg", Library::Jpeg);
    jpeg = ZVGateSamples::JpegOptions();
    // Markers are pairs of marker code and payload; 0xE1 is APP1, which holds the EXIF block, here
    // with a 16 × 12 thumbnail.
    jpeg.markers = {{0xE1, exifWithThumbnail(encoded(".jpg", ZVTest::texture(12, 16, CV_8UC3, 4216u)))}};
    row("JPEG with an EXIF thumbnail", ZVGateSamples::libjpegFile(colour, jpeg), ".jpg", Library::Jpeg);
    // Replaces the EXIF marker, so this row has only the three APP2 segments.
    jpeg.markers = iccSegments(3);
    row("JPEG with ICC in three APP2 segments", ZVGateSamples::libjpegFile(colour, jpeg), ".jpg", Library::Jpeg);
    // Puts EXIF back in front of the ICC parts, then adds COM (0xFE), APP13 (0xED) and an MPF APP2
    // after them.
    jpeg.markers.insert(jpeg.markers.begin(), {0xE1, exifWithThumbnail(encoded(".jpg", ZVTest::texture(8, 8, CV_8UC1, 4217u)))});
    jpeg.markers.push_back({0xFE, QByteArray("written by a camera")});
    jpeg.markers.push_back({0xED, QByteArray("Photoshop 3.0\0", 14) + QByteArray(64, 'p')});
    jpeg.markers.push_back({0xE2, QByteArray("MPF\0", 4) + QByteArray(32, '\0')});
    row("JPEG with EXIF, ICC, a comment, APP13 and MPF", ZVGateSamples::libjpegFile(colour, jpeg), ".jpg", Library::Jpeg);
    row("JPEG with EXIF orientation 6", ZVBadFiles::withExifOrientation(encoded(".jpg", colour), 6), ".jpg", Library::Jpeg);
    // Library::None skips the warning-free check for these two rows, whose extra bytes sit before
    // the final end marker; the gate must still read them as the reference does.
    row("JPEG with four zero bytes before its end marker", insertedBefore(encoded(".jpg", colour), "\xFF\xD9", QByteArray(4, '\0'), true), ".jpg",
        Library::None);
    row("JPEG progressive with zero bytes before its end marker",
        insertedBefore(encoded(".jpg", grey, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), "\xFF\xD9", QByteArray(16, '\0'), true), ".jpg", Library::None);
    // JPEG allows 0xFF fill bytes before any marker; five are placed before the first quantisation
    // table (FF DB).
    row("JPEG with fill bytes before a table", insertedBefore(encoded(".jpg", colour), "\xFF\xDB", QByteArray(5, '\xFF')), ".jpg", Library::Jpeg);

    // PNG with text chunks, and the layouts libpng writes.
    ZVGateSamples::PngOptions png;
    png.text = true;
    row("PNG with tEXt, zTXt and iTXt before and after the pixels", ZVGateSamples::libpngFile(colour, png), ".png", Library::Png);
    // Settings accumulate: text stays on here, and the next row keeps Grey and text while
    // rowsPerIdat goes back to 0.
    png.rowsPerIdat = 4;
    png.colour = ZVGateSamples::PngColour::Grey;
    row("PNG grey with text chunks and an IDAT every 4 rows", ZVGateSamples::libpngFile(grey, png), ".png", Library::Png);
    png.rowsPerIdat = 0;
    png.depth = 16;
    row("PNG 16-bit grey with text chunks", ZVGateSamples::libpngFile(grey16, png), ".png", Library::Png);
    png = ZVGateSamples::PngOptions();
    png.interlaced = true;
    png.text = true;
    row("PNG interlaced with text chunks", ZVGateSamples::libpngFile(colour, png), ".png", Library::Png);
    png = ZVGateSamples::PngOptions();
    png.colour = ZVGateSamples::PngColour::Palette;
    png.transparency = true;
    row("PNG palette with transparency", ZVGateSamples::libpngFile(colour, png), ".png", Library::Png);
    // The palette colour type stays; this row uses depth 2 on the grey texture, without
    // transparency.
    png.depth = 2;
    png.transparency = false;
    row("PNG palette of 2 bits", ZVGateSamples::libpngFile(grey, png), ".png", Library::Png);
    png = ZVGateSamples::PngOptions();
    png.colour = ZVGateSamples::PngColour::Grey;
    png.depth = 1;
    row("PNG 1-bit grey", ZVGateSamples::libpngFile(grey, png), ".png", Library::Png);
    png = ZVGateSamples::PngOptions();
    png.colour = ZVGateSamples::PngColour::Alpha;
    png.text = true;
    row("PNG with alpha and text chunks", ZVGateSamples::libpngFile(ZVTest::texture(29, 31, CV_8UC4, 4218u), png), ".png", Library::Png);

    // OpenEXR by its own writer: tiles of every level mode, and headers larger than 64 KB.
    cv::Mat floats;
    // Scales 8-bit samples into [0, 1], so 255 becomes 1.0.
    colour.convertTo(floats, CV_32F, 1.0 / 255);
    ZVGateSamples::ExrOptions exr;
    exr.tileWidth = exr.tileHeight = 16;
    // OpenEXR has no library check, so only the gate and cv::imdecode decide.
    row("OpenEXR tiled ZIP", ZVGateSamples::openExrFile(floats, exr), ".exr", Library::None);
    exr.levelMode = 1;
    row("OpenEXR tiled ZIP, mipmaps", ZVGateSamples::openExrFile(floats, exr), ".exr", Library::None);
    exr.compression = 2;
    exr.levelMode = 2;
    exr.roundUp = true;
    row("OpenEXR tiled ZIPS, ripmaps rounded up", ZVGateSamples::openExrFile(floats, exr), ".exr", Library::None);
    // The tile size, level mode and round-up carry over from the row before; only the compression
    // changes.
    exr.compression = 4;
    row("OpenEXR tiled PIZ, ripmaps rounded up", ZVGateSamples::openExrFile(floats, exr), ".exr", Library::None);
    exr = ZVGateSamples::ExrOptions();
    exr.previewWidth = 200;
    exr.previewHeight = 150;
    // 200 × 150 preview pixels at four bytes each make 120,000 bytes, which is above 64 KB.
    row("OpenEXR with a preview of 120 KB", ZVGateSamples::openExrFile(floats, exr), ".exr", Library::None);
    exr = ZVGateSamples::ExrOptions();
    // 70 << 10 = 71,680 bytes.
    exr.commentBytes = 70 << 10;
    row("OpenEXR with a comment of 70 KB", ZVGateSamples::openExrFile(floats, exr), ".exr", Library::None);
}

// A sound file from any of these writers is read, with cv::imdecode's pixels for every flag.
void tst_ReadingGateWriters::soundFileReadAsTheReference()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QFETCH(int, library);
    // An empty array means a generator or insertedBefore failed, so the row stops here.
    QVERIFY(!bytes.isEmpty());
    // A sound file must decode without warnings in its own library; a failure here points at the
    // sample rather than the gate.
    switch (Library(library)) {
    case Library::Jpeg: QVERIFY(ZVGateSamples::jpegClean(bytes)); break;
    case Library::Png: QVERIFY(ZVGateSamples::pngClean(bytes)); break;
    case Library::Tiff: QVERIFY(ZVGateSamples::tiffClean(bytes)); break;
    case Library::None: break;
    }
    // The file name depends only on the suffix, so all rows of one format use the same path.
    const QString path = ZVBadFiles::write(m_dir.filePath(QStringLiteral("sound%1").arg(suffix)), bytes);
    QVERIFY(!path.isEmpty());
    // The check must report a failure whose text is empty.
    QCOMPARE(ZVImageConvert::ReadFailureText(ZVImageConvert::CheckImageFile(path)), QString());
    for (int flags : ZVGateSamples::kReadFlags) {
        bool whole = false;
        // decoded sets whole, and the message below treats false as the reference giving different
        // pictures on two decodes.
        const cv::Mat expected = ZVGateSamples::decoded(bytes, flags, &whole);
        QVERIFY(!expected.empty());
        QVERIFY2(whole, qPrintable(QStringLiteral("flags %1: the reference's picture differs between two decodes").arg(flags)));
        // Starting at ReadFailed means that a read which never sets failure still fails the check.
        ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
        const cv::Mat read = ZVImageConvert::ReadImageFile(path, flags, nullptr, &failure);
        QVERIFY2(failure == ZVImageConvert::ReadSucceeded,
                 qPrintable(QStringLiteral("flags %1: \"%2\"").arg(flags).arg(ZVImageConvert::ReadFailureText(failure))));
        QString why;
        // why receives the explanation from samePixels, and that text goes into the failure
        // message.
        QVERIFY2(ZVGateSamples::samePixels(read, expected, &why), qPrintable(QStringLiteral("flags %1: %2").arg(flags).arg(why)));
    }
}

void tst_ReadingGateWriters::systemWrittenFileReadBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("suffix");
    // The picture written, where the format stores it exactly (empty for lossy coding).
    QTest::addColumn<cv::Mat>("written");

    struct Writer
    {
        const char* suffix;
        // Whether the format keeps samples exactly; together with readBackByOpenCv this decides
        // whether the written picture is compared.
        bool lossless;
        // The depths the format stores as they are (others are converted by the writer).
        std::vector<int> depths;
    };
    // OpenCV 4.6 reads back neither its own 16-bit PAM (its reader finds no tuple type) nor its
    // own grey Sun raster (all zeros): there the gate is held to what cv::imdecode gives.
    const auto readBackByOpenCv = [](const char* suffix, int type) {
        const QByteArray s(suffix);
        return !(s == ".pam" && CV_MAT_DEPTH(type) == CV_16U) && !(s == ".ras" && type == CV_8UC1);
    };
    // Lossy writers (.jpg, .jp2, .webp, .hdr) get an empty written picture, so for them only the
    // reference decode is compared.
    const std::vector<Writer> writers = {
        {".png", true, {CV_8U, CV_16U}}, {".tif", true, {CV_8U, CV_16U}}, {".bmp", true, {CV_8U}},  {".pgm", true, {CV_8U, CV_16U}},
        {".ppm", true, {CV_8U, CV_16U}}, {".pam", true, {CV_8U, CV_16U}}, {".ras", true, {CV_8U}},  {".jpg", false, {CV_8U}},
        {".jp2", false, {CV_8U, CV_16U}}, {".webp", false, {CV_8U}},     {".pfm", true, {CV_32F}}, {".exr", true, {CV_32F}},
        {".hdr", false, {CV_32F}},
    };
    struct Picture
    {
        const char* name;
        int rows;
        int cols;
        // 0: flat, 1: noise.
        int kind;
    };
    // The flat picture is large, so that its file is far smaller than its samples, as flat
    // pictures from every writer are.
    const std::vector<Picture> pictures = {{"flat", 1024, 1024, 0}, {"noise", 47, 61, 1}, {"1x1", 1, 1, 1}, {"odd size", 5, 7, 1}};
    for (const Writer& writer : writers) {
        // Writers that this OpenCV build lacks add no rows.
        if (!cv::haveImageWriter(writer.suffix))
            continue;
        for (int depth : writer.depths) {
            for (int channels : {1, 3}) {
                // PGM holds only grey and PPM only colour, so the other channel count is skipped.
                if ((QByteArray(writer.suffix) == ".pgm" && channels == 3) || (QByteArray(writer.suffix) == ".ppm" && channels == 1))
                    continue;
                const int type = CV_MAKETYPE(depth, channels);
                for (const Picture& picture : pictures) {
                    // Flat pictures at their largest in 8 bits only: the same bounds hold for the others.
                    const bool flat = picture.kind == 0;
                    // For example, a 16-bit flat picture is 257 × 129 instead of 1024 × 1024.
                    const int rows = flat && depth != CV_8U ? 257 : picture.rows;
                    const int cols = flat && depth != CV_8U ? 129 : picture.cols;
                    cv::Mat image;
                    // Flat samples are 0.375, 40000 or 77, depending on depth.
                    if (flat)
                        image = cv::Mat(rows, cols, type, cv::Scalar::all(depth == CV_32F ? 0.375 : depth == CV_16U ? 40000 : 77));
                    else if (depth == CV_32F)
                        noise(rows, cols, CV_MAKETYPE(CV_16U, channels), quint64(rows * 131 + cols)).convertTo(image, type, 1.0 / 65536);
                    else
                        image = noise(rows, cols, type, quint64(rows * 131 + cols + depth));
                    std::vector<uchar> bytes;
                    try {
                        // A type the writer refuses, whether by returning false, giving empty
                        // output or throwing cv::Exception, adds no row.
                        if (!cv::imencode(writer.suffix, image, bytes) || bytes.empty())
                            continue;
                    } catch (const cv::Exception&) {
                        continue;
                    }
                    // The row name drops the suffix's dot, as in "png 16-bit grey noise".
                    QTest::addRow("%s %s %s %s", writer.suffix + 1, depthName(type), channels == 1 ? "grey" : "colour", picture.name)
                        << QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())) << QString::fromLatin1(writer.suffix)
                        << (writer.lossless && readBackByOpenCv(writer.suffix, type) ? image : cv::Mat());
                }
            }
        }
    }
}

// Every file the system writes is read back: as written where the format keeps the samples, and
// with cv::imdecode's pixels for every flag.
void tst_ReadingGateWriters::systemWrittenFileReadBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QFETCH(cv::Mat, written);
    // As in the other test, the file name depends only on the suffix.
    const QString path = ZVBadFiles::write(m_dir.filePath(QStringLiteral("written%1").arg(suffix)), bytes);
    QVERIFY(!path.isEmpty());
    QCOMPARE(ZVImageConvert::ReadFailureText(ZVImageConvert::CheckImageFile(path)), QString());
    for (int flags : ZVGateSamples::kReadFlags) {
        ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadFailed;
        const cv::Mat read = ZVImageConvert::ReadImageFile(path, flags, nullptr, &failure);
        // The reference decodes the bytes in memory, while the gate reads the file written from
        // those same bytes.
        const cv::Mat expected = ZVGateSamples::decoded(bytes, flags);
        if (expected.empty()) {
            // OpenCV reads no picture for these flags (a 1 x 1 picture halved), and the gate none.
            QVERIFY2(read.empty() && failure != ZVImageConvert::ReadSucceeded, qPrintable(QStringLiteral("flags %1").arg(flags)));
            continue;
        }
        QVERIFY2(failure == ZVImageConvert::ReadSucceeded,
                 qPrintable(QStringLiteral("flags %1: \"%2\"").arg(flags).arg(ZVImageConvert::ReadFailureText(failure))));
        QString why;
        QVERIFY2(ZVGateSamples::samePixels(read, expected, &why), qPrintable(QStringLiteral("flags %1: %2").arg(flags).arg(why)));
        // Only IMREAD_UNCHANGED keeps depth and channels as stored, so only that flag is compared
        // with the written picture; an empty written picture means lossy coding or a format OpenCV
        // does not read back.
        if (flags == cv::IMREAD_UNCHANGED && !written.empty())
            QVERIFY2(ZVGateSamples::samePixels(read, written, &why), qPrintable(QStringLiteral("not as written: %1").arg(why)));
    }
}

ZV_TEST_MAIN(tst_ReadingGateWriters)

#include "tst_readinggate_writers.moc"
