// The strip over a long session: 1,000 images added and closed again, one after the other. The
// heap and the resident size are measured after the first 100 cycles and after all of them;
// what grows between is what the strip keeps of tiles it no longer shows. The baseline hides
// each tile's frame instead, as a strip that keeps its closed tiles does, and shows how much
// one kept tile costs.
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace
{
constexpr int kCycles = 1000;
constexpr int kSettle = 100;
// The strip's width as the host places it at 96 DPI.
constexpr int kStripWidth = 128;

struct Growth
{
    double heapKB = 0.0;
    double residentKB = 0.0;
};

// Runs @p cycles tile cycles on @p strip; @p release closes each tile, else its frame is hidden.
void cycle(ZVThumbnailList& strip, const QImage& picture, int cycles, bool release)
{
    for (int i = 0; i < cycles; ++i) {
        strip.AddThumbnail(picture, QString(), 0, ZVThumbnailFrame::ImageThumbnail);
        ZVThumbnailFrame* tile = strip.GetImageThumbnails().last();
        if (release) {
            strip.slotSetCurrentView(tile);
            strip.slotCloseThumbnail();
        } else {
            tile->parentWidget()->hide();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

Growth measure(benchmark::State& state, bool release)
{
    const QImage picture = [] {
        QImage image(640, 480, QImage::Format_RGB888);
        image.fill(Qt::darkCyan);
        return image;
    }();
    Growth growth;
    for (auto _ : state) {
        auto strip = std::make_unique<ZVThumbnailList>();
        strip->resize(kStripWidth, 600);
        strip->show();
        QCoreApplication::processEvents();
        cycle(*strip, picture, kSettle, release);
        malloc_trim(0);
        const double heap = double(BenchGui::heapWithMappedBlocks());
        const double resident = BenchGui::residentBytes();
        cycle(*strip, picture, kCycles - kSettle, release);
        malloc_trim(0);
        growth.heapKB = (double(BenchGui::heapWithMappedBlocks()) - heap) / 1024.0;
        growth.residentKB = (BenchGui::residentBytes() - resident) / 1024.0;
    }
    state.counters["heap_growth_KB"] = growth.heapKB;
    state.counters["resident_growth_KB"] = growth.residentKB;
    state.counters["per_cycle_KB"] = growth.heapKB / (kCycles - kSettle);
    state.SetLabel(std::to_string(kCycles) + " cycles of a 640x480 picture");
    return growth;
}

// Added and closed: the heap and the resident size stay flat, within the size of one tile.
void BM_AddCloseTile(benchmark::State& state)
{
    measure(state, true);
    state.counters["goal_KB"] = 64.0;
}

// Added and hidden, kept in the strip.
void BM_AddHideTileBaseline(benchmark::State& state)
{
    measure(state, false);
}
} // namespace

BENCHMARK(BM_AddCloseTile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddHideTileBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    return BenchRatio::run(argc, argv, {}, {{"BM_AddCloseTile", "heap_growth_KB", "goal_KB"}, {"BM_AddCloseTile", "resident_growth_KB", "goal_KB"}});
}
