#include "ZVImageConvert.h"

#include "zvbench_ratio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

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
};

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
        // Bytes after the end marker make the gate walk the whole stream instead of its tail.
        x.padded = x.dir->filePath("padded.jpg");
        QFile::copy(x.jpeg, x.padded);
        QFile padded(x.padded);
        if (padded.open(QIODevice::Append))
            padded.write(QByteArray(4096, '\0'));
        return x;
    }();
    return f;
}

// The stitching job's former reader: OpenCV's decoder over a read-only mapping of the file.
cv::Mat mappedDecode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cv::Mat();
    uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return cv::Mat();
    cv::Mat image = cv::imdecode(cv::Mat(1, int(file.size()), CV_8UC1, bytes), kColour);
    file.unmap(bytes);
    return image;
}

void addPair(std::vector<BenchRatio::Pair>& pairs, const std::string& what, const QString& path)
{
    const std::string name = path.toStdString();
    const std::string label = what + " 5472x3648 8U C3";
    BenchRatio::add("gate/" + what, label, [path] { benchmark::DoNotOptimize(ZVImageConvert::ReadImageFile(path, kColour)); });
    BenchRatio::add("imread/" + what, label, [name] { benchmark::DoNotOptimize(cv::imread(name, kColour)); });
    BenchRatio::add("mapped imdecode/" + what, label, [path] { benchmark::DoNotOptimize(mappedDecode(path)); });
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
    return BenchRatio::run(argc, argv, pairs);
}
