/*
 * Times a rubber-band drag over 1000 tiles, sent as mouse events to the grid's content widget,
 * against a loop that intersects the same rectangles with the tile geometries itself. Both
 * benchmarks share one Grid. It is built by whichever benchmark runs first and destroyed by the
 * cleanup passed to run while the application still exists.
 */
#include "ZVScrollAreaWidgetContents.h"
#include "bench_support.h"

#include <QMouseEvent>

#include <chrono>
#include <memory>

namespace
{

// A grid of @p count image tiles, laid out in a shown window.
struct Grid
{
    explicit Grid(int count)
    {
        area.resize(1000, 800);
        area.show();
        const QString folder = ZVBench::emptyFolder();
        area.LoadFolder(folder);
        ZVBench::waitLoaded(area, 0);
        // Tiles are added straight from in-memory images, so no folder loading or decoding takes
        // part.
        for (int i = 0; i < count; ++i) {
            auto* picture = new QImage(100, 75, QImage::Format_RGB32);
            picture->fill(QColor(40 + i % 200, 120, 200));
            area.slotAddThumbnail(QStringLiteral("%1/img%2.png").arg(folder).arg(i, 4, 10, QLatin1Char('0')), picture, 1);
        }
        // Several event passes let the added tiles be laid out before the content size is read.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QSize size = area.GetContentWidget()->size();
        // A sweep down the grid and back, across its width, from a press near the top left.
        for (int k = 0; k < 100; ++k) {
            // The y step rises for k below 50 and falls after it: k = 50 reaches the bottom and k
            // = 99 is one step below the top. With a content width of 1000, k = 30 gives x = 5 +
            // 1110 % 990 = 125.
            const int down = k < 50 ? k : 100 - k;
            points.emplace_back(5 + (k * 37) % (size.width() - 10), 5 + down * (size.height() - 10) / 50);
        }
    }

    ZVThumbnailScrollArea area;
    std::vector<QPoint> points;
    const QPoint start{5, 5};
};

// The shared grid lives in a function-local static; the count of the first benchmark to build it
// decides its size.
std::unique_ptr<Grid>& grid()
{
    static std::unique_ptr<Grid> g;
    return g;
}

QString label(const benchmark::State& state)
{
    return QStringLiteral("100 moves over %1 tiles").arg(state.range(0));
}

// The mouse moves through the content widget: mask geometry, sglSelectRect, slotSelectArea.
void BM_RubberBand(benchmark::State& state)
{
    if (!grid())
        grid().reset(new Grid(int(state.range(0))));
    Grid& g = *grid();
    ZVScrollAreaWidgetContents* contents = g.area.GetContentWidget();
    for (auto _ : state) {
        // Every iteration starts with nothing selected, so each drag selects from the same state.
        g.area.slotDeselectAll();
        const auto start = std::chrono::steady_clock::now();
        // Moves carry the left button as held and the release names none held. sendEvent delivers
        // each event synchronously, so the timing covers all of its handling.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(g.start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(contents, &press);
        for (const QPoint& p : g.points) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(contents, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(g.points.back()), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(contents, &release);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(g.area.GetSelectedThumbnailList().size());
    }
    state.SetLabel(label(state).toStdString());
}

// The same rectangles intersected with the tile geometries directly, restyling only the tiles
// whose state changes.
void BM_IntersectRestyleBaseline(benchmark::State& state)
{
    if (!grid())
        grid().reset(new Grid(int(state.range(0))));
    Grid& g = *grid();
    const QList<ZVThumbnail*>& tiles = g.area.GetThumbnailList();
    for (auto _ : state) {
        g.area.slotDeselectAll();
        const auto start = std::chrono::steady_clock::now();
        std::vector<ZVThumbnail*> selected;
        for (const QPoint& p : g.points) {
            // QRect(QPoint, QPoint) includes both corners; the adjustment drops one pixel at right
            // and bottom. For example, from (5,5) to (116,405) the band ends at (115,404).
            const QRect band = QRect(g.start, p).normalized().adjusted(0, 0, -1, -1);
            // The list is refilled on each move, so it ends with the tiles hit by the last band.
            selected.clear();
            for (ZVThumbnail* tile : tiles) {
                const bool hit = tile->geometry().intersects(band);
                // Only tiles whose selection changes are restyled.
                if (hit != tile->IsThumbnailSelected())
                    tile->SetThumbnailSelect(hit);
                if (hit)
                    selected.push_back(tile);
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(selected.size());
    }
    state.SetLabel(label(state).toStdString());
}

} // namespace

// MinTime(2.0) repeats the drag for at least 2 s, and each iteration reports its own manual time.
BENCHMARK(BM_RubberBand)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IntersectRestyleBaseline)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return ZVBench::run(argc, argv, {{"BM_RubberBand", "BM_IntersectRestyleBaseline", 1.5}}, [] { grid().reset(); });
}
