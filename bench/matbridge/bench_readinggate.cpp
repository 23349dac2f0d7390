#include "ZVImageConvert.h"

#include "zvbench_ratio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int kColour = cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION;

struct Files
{
    std::unique_ptr<QTemporaryDir> dir;
    QString jpeg, progressive, padded, tiff, png;
    // Ordinary files of a photo's size as cameras and programs write them: a JPEG with its EXIF
    // block, a PNG with text chunks, a deflate TIFF, and a PGM (decoded from memory now).
    QString photoJpeg, photoPng, photoTiff, photoPgm;
    // A photo turned by its EXIF block, read with the orientation applied; a frame with zeros
    // before its end marker, as some writers pad.
    QString turnedJpeg, zeroPadded;
};

// The 32-bit checksum of PNG chunks.
quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 v)
{
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// @p png with text chunks after its header, as image programs write them.
QByteArray withTextChunks(const QByteArray& png)
{
    QByteArray chunks;
    for (const char* text : {"Software\0zv bench", "Creation Time\0" "2026-12-15T12:00:00", "Comment\0a photo of a slide"}) {
        const QByteArray body = "tEXt" + QByteArray(text, int(std::strlen(text) + 1 + std::strlen(text + std::strlen(text) + 1)));
        chunks += be32(quint32(body.size() - 4)) + body + be32(pngCrc(body));
    }
    return png.left(33) + chunks + png.mid(33);
}

// @p jpeg with an EXIF block of a few entries after its start marker, giving @p orientation.
QByteArray withExif(const QByteArray& jpeg, char orientation = 1)
{
    QByteArray tiff("II*\0\x08\0\0\0\x02\0", 10);
    // The orientation and a resolution unit of inches, both SHORT.
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8) + orientation + QByteArray(3, '\0')
        + QByteArray("\x28\x01\x03\0\x01\0\0\0\x02\0\0\0", 12);
    tiff += QByteArray(4, '\0') + QByteArray(2048, '\x20');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = payload.size() + 2;
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xff) + payload + jpeg.mid(2);
}

QString writeFile(const QTemporaryDir& dir, const char* name, const cv::Mat& image, const std::vector<int>& params = {})
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    cv::imwrite(path.toStdString(), image, params);
    return path;
}

const Files& files()
{
    static Files f = [] {
        Files x;
        x.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/bench_readinggate-XXXXXX");
        // A smooth camera frame: noise alone would make the encoded files unusually large.
        cv::Mat frame;
        cv::resize(BenchRatio::frame8()(cv::Rect(0, 0, 684, 456)), frame, cv::Size(BenchRatio::kCols, BenchRatio::kRows));
        x.jpeg = writeFile(*x.dir, "frame.jpg", frame, {cv::IMWRITE_JPEG_QUALITY, 95});
        x.progressive = writeFile(*x.dir, "progressive.jpg", frame, {cv::IMWRITE_JPEG_QUALITY, 95, cv::IMWRITE_JPEG_PROGRESSIVE, 1});
        x.tiff = writeFile(*x.dir, "frame.tif", frame);
        x.png = writeFile(*x.dir, "frame.png", frame, {cv::IMWRITE_PNG_COMPRESSION, 1});
        cv::Mat photo;
        cv::resize(frame, photo, cv::Size(1600, 1200), 0, 0, cv::INTER_AREA);
        x.photoJpeg = x.dir->filePath("photo.jpg");
        writeAll(x.photoJpeg, withExif(readAll(writeFile(*x.dir, "photo_plain.jpg", photo, {cv::IMWRITE_JPEG_QUALITY, 90}))));
        x.photoPng = x.dir->filePath("photo.png");
        writeAll(x.photoPng, withTextChunks(readAll(writeFile(*x.dir, "photo_plain.png", photo))));
        x.turnedJpeg = x.dir->filePath("turned.jpg");
        writeAll(x.turnedJpeg, withExif(readAll(x.dir->filePath("photo_plain.jpg")), 6));
        x.photoTiff = writeFile(*x.dir, "photo.tif", photo, {cv::IMWRITE_TIFF_COMPRESSION, 8});
        cv::Mat grey;
        cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
        x.photoPgm = writeFile(*x.dir, "photo.pgm", grey);
        // Bytes after the end marker make the gate walk the whole stream instead of its tail.
        x.padded = x.dir->filePath("padded.jpg");
        QFile::copy(x.jpeg, x.padded);
        QFile padded(x.padded);
        if (padded.open(QIODevice::Append))
            padded.write(QByteArray(4096, '\0'));
        const QByteArray frameJpeg = readAll(x.jpeg);
        x.zeroPadded = x.dir->filePath("zeros.jpg");
        writeAll(x.zeroPadded, frameJpeg.left(frameJpeg.size() - 2) + QByteArray(16, '\0') + frameJpeg.right(2));
        return x;
    }();
    return f;
}

// A progressive 16384 x 16384 grey JPEG whose last scan, a refinement of every AC coefficient,
// is repeated 400 times: each repeat makes the decoder walk every coefficient again, a minute in
// all, before libjpeg reports the progression as broken.
const QString& repeatedScans()
{
    static const QString path = [] {
        const QString name = files().dir->filePath("repeated_scans.jpg");
        cv::Mat picture(16384, 16384, CV_8UC1);
        for (int y = 0; y < picture.rows; ++y)
            picture.row(y).setTo(cv::Scalar(64 + y / 128));
        std::vector<uchar> encoded;
        cv::imencode(".jpg", picture, encoded, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
        const QByteArray bytes(reinterpret_cast<const char*>(encoded.data()), int(encoded.size()));
        const int lastScan = bytes.lastIndexOf("\xFF\xDA");
        const QByteArray scan = bytes.mid(lastScan, bytes.size() - 2 - lastScan);
        writeAll(name, bytes.left(bytes.size() - 2) + scan.repeated(400) + bytes.right(2));
        return name;
    }();
    return path;
}

// The stitching job's former reader: OpenCV's decoder over a read-only mapping of the file.
cv::Mat mappedDecode(const QString& path, int flags)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cv::Mat();
    uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return cv::Mat();
    cv::Mat image = cv::imdecode(cv::Mat(1, int(file.size()), CV_8UC1, bytes), flags);
    file.unmap(bytes);
    return image;
}

void addPair(std::vector<BenchRatio::Pair>& pairs, const std::string& what, const QString& path,
             const std::string& size = "5472x3648 8U C3", int flags = kColour)
{
    const std::string name = path.toStdString();
    const std::string label = what + " " + size;
    BenchRatio::add("gate/" + what, label, [path, flags] { benchmark::DoNotOptimize(ZVImageConvert::ReadImageFile(path, flags)); });
    BenchRatio::add("imread/" + what, label, [name, flags] { benchmark::DoNotOptimize(cv::imread(name, flags)); });
    BenchRatio::add("mapped imdecode/" + what, label, [path, flags] { benchmark::DoNotOptimize(mappedDecode(path, flags)); });
    pairs.push_back({"gate/" + what, "imread/" + what, 1.05});
    pairs.push_back({"gate/" + what, "mapped imdecode/" + what, 1.05});
}
}

int main(int argc, char** argv)
{
    std::vector<BenchRatio::Pair> pairs;
    addPair(pairs, "jpeg", files().jpeg);
    addPair(pairs, "progressive jpeg", files().progressive);
    addPair(pairs, "jpeg with bytes after its end", files().padded);
    addPair(pairs, "tiff", files().tiff);
    addPair(pairs, "png", files().png);
    addPair(pairs, "photo jpeg with exif", files().photoJpeg, "1600x1200 8U C3");
    addPair(pairs, "photo png with text", files().photoPng, "1600x1200 8U C3");
    addPair(pairs, "photo deflate tiff", files().photoTiff, "1600x1200 8U C3");
    addPair(pairs, "photo pgm", files().photoPgm, "1600x1200 8U C1");
    addPair(pairs, "photo jpeg turned by exif", files().turnedJpeg, "1600x1200 8U C3", cv::IMREAD_COLOR);
    addPair(pairs, "jpeg with zeros before its end", files().zeroPadded);
    // Refused by the walk of its scan headers; the reference decodes every repeat first.
    const std::string repeated = "progressive jpeg, a refinement scan repeated 400 times";
    const std::string repeatedLabel = repeated + " 16384x16384 8U C1";
    const QString repeatedPath = repeatedScans();
    BenchRatio::add("gate/" + repeated, repeatedLabel,
                    [repeatedPath] { benchmark::DoNotOptimize(ZVImageConvert::ReadImageFile(repeatedPath, kColour)); });
    BenchRatio::add("imread/" + repeated, repeatedLabel,
                    [name = repeatedPath.toStdString()] { benchmark::DoNotOptimize(cv::imread(name, kColour)); });
    pairs.push_back({"gate/" + repeated, "imread/" + repeated, 0.02});
    return BenchRatio::run(argc, argv, pairs);
}
