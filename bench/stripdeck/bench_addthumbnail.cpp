#include "ZVImageConvert.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr int kFiles = 100;
// The strip's width as the host places it at 96 DPI: tiles of 108 - 20 pixels.
constexpr int kStripWidth = 128;

size_t g_heapPerTile = 0;
size_t g_picturePerTile = 0;
size_t g_largestPicture = 0;

// Returns @p count JPEG files of the camera frame size (quality 90), made once and kept below
// ZV_BENCH_DIR (or the temporary folder) for later runs: 10 different pictures, each written as
// several files. Every file is read once, so that neither side pays for the disk.
QStringList jpegFiles(int count)
{
    const QString base = qEnvironmentVariableIsSet("ZV_BENCH_DIR") ? qEnvironmentVariable("ZV_BENCH_DIR") : QDir::tempPath();
    const QString folder = QStringLiteral("%1/zvbench-stripdeck/%2x%3-%4").arg(base).arg(BenchRatio::kCols).arg(BenchRatio::kRows).arg(count);
    QStringList files;
    for (int i = 0; i < count; ++i)
        files.append(QStringLiteral("%1/frame%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
    if (QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size() != count) {
        QDir().mkpath(folder);
        std::fprintf(stderr, "writing %d JPEG files of %dx%d into %s\n", count, BenchRatio::kCols, BenchRatio::kRows, qPrintable(folder));
        const int distinct = std::min(count, 10);
        for (int d = 0; d < distinct; ++d) {
            std::vector<uchar> bytes;
            cv::imencode(".jpg", BenchRatio::photo(BenchRatio::kRows, BenchRatio::kCols, unsigned(d + 1)), bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
            for (int i = d; i < count; i += distinct) {
                QFile file(files.at(i));
                if (file.open(QIODevice::WriteOnly))
                    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            }
        }
    }
    for (const QString& path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            benchmark::DoNotOptimize(file.readAll().size());
    }
    return files;
}

std::string label()
{
    return std::to_string(kFiles) + " JPEGs of " + std::to_string(BenchRatio::kCols) + "x" + std::to_string(BenchRatio::kRows);
}

// The strip adds a tile for each file: read through the reading gate, converted for display,
// scaled to the tile width. The heap above the empty strip is measured with the tiles in place.
void BM_AddThumbnail(benchmark::State& state)
{
    const QStringList files = jpegFiles(kFiles);
    for (auto _ : state) {
        auto strip = std::make_unique<ZVThumbnailList>();
        strip->resize(kStripWidth, 600);
        strip->show();
        QCoreApplication::processEvents();
        malloc_trim(0);
        const long long before = BenchGui::heapWithMappedBlocks();
        const auto start = std::chrono::steady_clock::now();
        for (const QString& path : files)
            strip->AddThumbnail(path, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        malloc_trim(0);
        const size_t total = size_t(std::max(0LL, BenchGui::heapWithMappedBlocks() - before));
        size_t pictures = 0;
        for (const ZVThumbnailFrame* tile : strip->GetImageThumbnails()) {
            const QPixmap& pixmap = tile->GetSrcPixmap();
            const size_t bytes = size_t(pixmap.width()) * size_t(pixmap.height()) * size_t(pixmap.depth()) / 8;
            pictures += bytes;
            g_largestPicture = std::max(g_largestPicture, bytes);
        }
        const size_t tiles = size_t(std::max(1, int(strip->GetImageThumbnails().size())));
        g_heapPerTile = total / tiles;
        g_picturePerTile = pictures / tiles;
        if (strip->GetImageThumbnails().size() != kFiles)
            state.SkipWithError("not every file became a tile");
    }
    state.counters["heap_per_tile_KB"] = double(g_heapPerTile) / 1024.0;
    state.counters["picture_KB"] = double(g_picturePerTile) / 1024.0;
    // A picture and 100 KB of widgets per tile; a full-size image would be 57 MB.
    state.counters["goal_KB"] = double(g_picturePerTile) / 1024.0 + 100.0;
    state.SetLabel(label());
}

// cv::imread, ConvertCvToQImage and scaledToWidth for the same files, keeping the thumbnails.
void BM_ReadConvertScaleBaseline(benchmark::State& state)
{
    const QStringList files = jpegFiles(kFiles);
    const int width = kStripWidth - 2 - 20;
    for (auto _ : state) {
        std::vector<QImage> thumbnails;
        thumbnails.reserve(size_t(files.size()));
        const auto start = std::chrono::steady_clock::now();
        for (const QString& path : files) {
            cv::Mat mat = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
            std::unique_ptr<QImage> image(ZVImageConvert::ConvertCvToQImage(mat, nullptr, nullptr));
            thumbnails.push_back(image->scaledToWidth(width, Qt::FastTransformation));
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(thumbnails.data());
    }
    state.SetLabel(label());
}

} // namespace

BENCHMARK(BM_AddThumbnail)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadConvertScaleBaseline)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    const int rc = BenchRatio::run(argc, argv, {{"BM_AddThumbnail", "BM_ReadConvertScaleBaseline", 1.15}},
                                   {{"BM_AddThumbnail", "heap_per_tile_KB", "goal_KB"}});
    if (g_picturePerTile > 0)
        std::printf("largest picture kept: %.1f KB (a full-size %dx%d image: %.1f KB)\n", g_largestPicture / 1024.0, BenchRatio::kCols,
                    BenchRatio::kRows, double(BenchRatio::kCols) * BenchRatio::kRows * 3 / 1024.0);
    return rc;
}
