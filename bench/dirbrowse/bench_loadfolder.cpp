/*
 * Times LoadFolder filling the grid with 1000 large JPEGs and compares it with QImageReader
 * decoding the same files, scaled to 100 wide, one after the other on one thread. The pair is
 * passed to the run with the factor 1.2. BM_LoadFolder also splits the heap growth per tile into
 * pixmap bytes and the rest. It keeps these in globals, which main prints after all benchmarks
 * end.
 */
#include "ZVImageControl.h"
#include "bench_support.h"

#include <QImageReader>

#include <chrono>

namespace
{

// These hold the figures of the last repetition of BM_LoadFolder. Zero thumbnail bytes tells main
// that nothing was measured.
size_t g_widgetBytes = 0;
size_t g_thumbnailBytes = 0;
size_t g_largestPicture = 0;

QString label(const benchmark::State& state)
{
    return QStringLiteral("%1 JPEGs of %2x%3").arg(state.range(0)).arg(state.range(1)).arg(state.range(2));
}

// Reads every file once, so that neither side pays for the disk.
void warm(const QString& folder)
{
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            benchmark::DoNotOptimize(file.readAll().size());
    }
}

// LoadFolder until the last tile is placed and laid out: decoding on the loader's thread, tiles
// made on this one. The heap above the empty grid is measured with the tiles in place.
void BM_LoadFolder(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString folder = ZVBench::jpegFolder(count, int(state.range(1)), int(state.range(2)));
    const QString empty = ZVBench::emptyFolder();
    warm(folder);
    ZVThumbnailScrollArea area;
    area.resize(800, 600);
    area.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Loading the empty folder first gives every repetition the same empty grid and the same
        // heap start.
        area.LoadFolder(empty);
        ZVBench::waitLoaded(area, 0);
        const long long before = BenchGui::heapWithMappedBlocks();
        const auto start = std::chrono::steady_clock::now();
        area.LoadFolder(folder);
        ZVBench::waitLoaded(area, count);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        // The growth is clamped at zero, since freed memory can leave the heap below its start.
        const size_t total = size_t(std::max(0LL, BenchGui::heapWithMappedBlocks() - before));
        size_t pictures = 0;
        for (ZVThumbnail* tile : area.GetThumbnailList()) {
            if (auto* control = qobject_cast<ZVImageControl*>(tile->GetPictureWidget())) {
                const QPixmap& pixmap = control->GetPixmap();
                // Pixmap bytes come from the pixmap's size and depth: a 100 x 84 pixmap at depth
                // 32 holds 33,600 bytes.
                const size_t bytes = size_t(pixmap.width()) * size_t(pixmap.height()) * size_t(pixmap.depth()) / 8;
                pictures += bytes;
                g_largestPicture = std::max(g_largestPicture, bytes);
            }
        }
        g_thumbnailBytes = pictures / size_t(count);
        // The rest of the growth is counted as widgets per tile, or 0 when the pixmaps alone
        // exceed the measured growth.
        g_widgetBytes = total > pictures ? (total - pictures) / size_t(count) : 0;
    }
    state.counters["heap_per_tile_KB"] = double(g_widgetBytes + g_thumbnailBytes) / 1024.0;
    state.counters["picture_KB"] = double(g_thumbnailBytes) / 1024.0;
    state.counters["widgets_KB"] = double(g_widgetBytes) / 1024.0;
    state.SetLabel(label(state).toStdString());
    area.LoadFolder(empty);
    ZVBench::waitLoaded(area, 0);
}

// QImageReader with a scaled size of the same picture size, file after file on one thread.
void BM_ScaledReaderBaseline(benchmark::State& state)
{
    const QString folder = ZVBench::jpegFolder(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    warm(folder);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files)) {
            QImageReader reader(info.filePath());
            const QSize size = reader.size();
            // The height keeps the aspect ratio: 2448 x 2048 gives qRound(83.66) = 84.
            reader.setScaledSize(QSize(100, qRound(size.height() * 100.0 / size.width())));
            const QImage picture = reader.read();
            benchmark::DoNotOptimize(picture.constBits());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(label(state).toStdString());
}

} // namespace

// Repetitions(3) runs each benchmark three times; the globals keep the last repetition.
BENCHMARK(BM_LoadFolder)->Args({1000, 2448, 2048})->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledReaderBaseline)->Args({1000, 2448, 2048})->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const int rc = ZVBench::run(argc, argv, {{"BM_LoadFolder", "BM_ScaledReaderBaseline", 1.2}});
    if (g_thumbnailBytes > 0) {
        std::printf("\nheap above the empty grid per tile: picture %.1f KB + widgets %.1f KB (goal: widgets at most 100 KB) %s\n",
                    g_thumbnailBytes / 1024.0, g_widgetBytes / 1024.0, g_widgetBytes <= 100 * 1024 ? "reached" : "NOT reached");
        // The comparison assumes 4 bytes a pixel: 2448 × 2048 × 4 bytes is 19,584 KB.
        std::printf("largest picture kept: %.1f KB (a full-size 2448x2048 image: %.1f KB)\n", g_largestPicture / 1024.0, 2448.0 * 2048 * 4 / 1024.0);
    }
    return rc;
}
