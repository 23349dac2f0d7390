/*
 * Measures how the thumbnail grid fills a folder of small PNG files and how quickly it follows a
 * folder being written to, compared with a plain decode of the same files on one thread. Each grid
 * benchmark builds a Grid whose folder watch is wired to the scroll area's refresh. It calls fill
 * to clear the grid and load the folder, then spins the event loop while a StretchMeter records
 * the longest gap between timer ticks on this thread. BM_Writer adds a writer thread that records
 * its writes under a mutex; the event-loop side moves them into a pending list and checks them
 * against the tiles' pictures. Counters carry each figure beside its goal, and main pairs and
 * limits them by name.
 */
#include "ZVFolderWatch.h"
#include "ZVImageControl.h"
#include "ZVLoadFolder.h"
#include "bench_support.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Milliseconds since @p start on the steady clock, with fractions kept.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Returns a folder of @p count PNG files of 64 x 48, made once below the benchmark folder.
QString pngFolder(int count)
{
    const QString folder = QStringLiteral("%1/zvbench-dirbrowse/png64x48-%2").arg(ZVBench::benchBase()).arg(count);
    // The folder is reused only when it holds exactly @p count PNG files. Any other number, such
    // as files left by a run stopped midway or extra files, makes it be wiped and written anew.
    if (QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files).size() == count)
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::fprintf(stderr, "writing %d PNG files of 64x48 into %s\n", count, qPrintable(folder));
    // At most 20 pictures are encoded, each once with seed d + 1. File i gets picture i mod 20, so
    // with 1000 files picture 3 goes to img00003, img00023, img00043 and so on.
    const int distinct = std::min(count, 20);
    for (int d = 0; d < distinct; ++d) {
        std::vector<uchar> bytes;
        cv::imencode(".png", BenchRatio::photo(48, 64, unsigned(d + 1)), bytes);
        for (int i = d; i < count; i += distinct) {
            // Names are zero-padded to five digits, as img00042.png, so string order matches
            // number order.
            QFile file(QStringLiteral("%1/img%2.png").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        }
    }
    return folder;
}

// The longest time between two ticks of a 20 ms timer on the interface thread.
class StretchMeter
{
public:
    // Ticks run only while this thread processes events, so time spent busy between event-loop
    // passes shows up as a long gap.
    StretchMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        // The time since the last tick is included so that a stall at the very end, with no tick
        // after it, still counts.
        return std::max(m_longest, msSince(m_last));
    }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

// Returns true when every tile of the first screen has its picture.
bool firstScreenShown(const ZVThumbnailScrollArea& area, int count)
{
    // Walks the tiles in list order. An invisible tile means layout is not done. The first tile
    // whose top is at or below the viewport's height ends the screen with success. A tile before
    // it still waiting for its picture means not yet.
    const QList<ZVThumbnail*>& tiles = area.GetThumbnailList();
    const int bottom = area.viewport()->height();
    for (const ZVThumbnail* tile : tiles) {
        if (!tile->isVisible())
            return false;
        if (tile->geometry().top() >= bottom)
            return true;
        if (tile->IsPictureWaiting())
            return false;
    }
    // Every tile lay above the bottom, so the screen is complete only once all @p count tiles
    // exist.
    return tiles.size() == count;
}

struct Grid
{
    ZVThumbnailScrollArea area;
    ZVFolderWatch watch;
    Grid()
    {
        area.resize(800, 600);
        area.show();
        // Each change signal of the watched folder makes the area refresh, so written files reach
        // the grid without a new LoadFolder.
        QObject::connect(&watch, &ZVFolderWatch::sglFolderChanged, &area, &ZVThumbnailScrollArea::RefreshFolder);
        QCoreApplication::processEvents();
    }
    bool loaded(int count) const
    {
        // Loaded means the loader reports finished, all @p count tiles exist and none waits for
        // its picture.
        return area.IsLoadFinished() && area.GetThumbnailList().size() == count && area.GetWaitingTileCount() == 0;
    }
    void clear()
    {
        // The watch is stopped before the grid is emptied and waited for. malloc_trim then returns
        // freed heap to the system, so the next fill's resident growth starts from a lower base.
        watch.SetFolder(QString());
        area.LoadFolder(ZVBench::emptyFolder());
        ZVBench::waitLoaded(area, 0);
        malloc_trim(0);
    }
};

struct Fill
{
    double stretch = 0;
    double firstScreen = 0;
    double all = 0;
    double residentPerTile = 0;
};

// Opens @p folder of @p count files in @p grid and measures the fill.
Fill fill(Grid& grid, const QString& folder, int count)
{
    // Clearing first gives every fill an empty grid and a fresh resident baseline.
    grid.clear();
    const double before = BenchGui::residentBytes();
    StretchMeter meter;
    Fill f;
    meter.start();
    const auto start = Clock::now();
    grid.area.LoadFolder(folder);
    grid.watch.SetFolder(folder);
    while (!grid.loaded(count)) {
        // The 5 ms cap makes the loop check first-screen and load state at least that often, even
        // when no events arrive.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // A firstScreen of 0 means not yet recorded, so only the first moment the screen is
        // complete is kept.
        if (f.firstScreen == 0 && firstScreenShown(grid.area, count))
            f.firstScreen = msSince(start);
    }
    f.all = msSince(start);
    f.stretch = meter.stop();
    // Resident growth over the whole fill per tile: 20,480,000 bytes over 1000 tiles gives 20,480
    // bytes, 20 KB.
    f.residentPerTile = (BenchGui::residentBytes() - before) / count;
    return f;
}

// The folder opened in the grid until every tile has its picture.
void BM_Fill(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString folder = pngFolder(count);
    Grid grid;
    Fill f;
    // With Iterations(1) the loop runs once, so the counters are that single fill's figures.
    for (auto _ : state) {
        f = fill(grid, folder, count);
        state.SetIterationTime(f.all / 1000.0);
    }
    state.counters["longest_stretch_ms"] = f.stretch;
    state.counters["first_screen_ms"] = f.firstScreen;
    state.counters["all_tiles_ms"] = f.all;
    state.counters["resident_per_tile_KB"] = f.residentPerTile / 1024.0;
    // Goals are set as counters so that main's limits can compare each figure against its goal by
    // name.
    state.counters["stretch_goal_ms"] = 100;
    state.counters["first_screen_goal_ms"] = 1000;
    state.SetLabel(QStringLiteral("%1 PNGs of 64x48").arg(count).toStdString());
    grid.clear();
}

// The pictures of the same folder made one after the other on this thread: what the loader
// decodes, without the grid.
void BM_DecodeBaseline(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString folder = pngFolder(count);
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
            const QImage picture = ZVLoadFolder::MakeImagePicture(info.filePath());
            benchmark::DoNotOptimize(picture.constBits());
        }
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    state.SetLabel(QStringLiteral("%1 PNGs of 64x48").arg(count).toStdString());
}

// A camera beside the grid: 10 new files a second and one file written again in place every
// second, for ZV_BENCH_WRITER_SECONDS (30) seconds, into the folder shown; the delay from each
// write until its picture shows.
void BM_Writer(benchmark::State& state)
{
    const int count = int(state.range(0));
    // The writing time can be shortened or lengthened through the environment; 30 seconds gives
    // 300 writes.
    const int seconds = qEnvironmentVariableIsSet("ZV_BENCH_WRITER_SECONDS") ? qEnvironmentVariableIntValue("ZV_BENCH_WRITER_SECONDS") : 30;
    const QString folder = pngFolder(count);
    const QString rewritten = folder + QStringLiteral("/img00000.png");
    // The bytes of the file to be rewritten are kept so that it can be restored after the run.
    QByteArray original;
    {
        QFile file(rewritten);
        if (file.open(QIODevice::ReadOnly))
            original = file.readAll();
    }
    Grid grid;
    std::vector<double> delays;
    double stretch = 0;
    for (auto _ : state) {
        fill(grid, folder, count);
        struct Write
        {
            QString name;
            QColor colour;
            double at;
        };
        std::mutex mutex;
        std::vector<Write> writes;
        std::atomic_bool done{false};
        // Green is used for new files and for every other rewrite, and magenta for the remaining
        // rewrites.
        std::vector<std::vector<uchar>> pictures(2);
        cv::imencode(".png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 200, 0)), pictures[0]);
        cv::imencode(".png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(200, 0, 200)), pictures[1]);
        const auto start = Clock::now();
        std::thread writer([&] {
            for (int i = 0; i < seconds * 10; ++i) {
                // Write i is due at (i + 1) × 100 ms after start. Sleeping until that point rather
                // than for a fixed time keeps ten writes a second without drift.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (i + 1)));
                // Every tenth write (i = 9, 19, ...) rewrites img00000.png in place. Its colour
                // alternates with (i / 10) % 2: green at i = 9, magenta at i = 19, so each rewrite
                // changes the picture. The other writes create files named w plus i, such as
                // w00003.png.
                const bool rewrite = i % 10 == 9;
                const QString path = rewrite ? rewritten : QStringLiteral("%1/w%2.png").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
                const std::vector<uchar>& bytes = pictures[rewrite ? (i / 10) % 2 : 0];
                QFile file(path);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
                file.close();
                const QColor colour = rewrite && (i / 10) % 2 ? QColor(200, 0, 200) : QColor(0, 200, 0);
                std::lock_guard<std::mutex> lock(mutex);
                // The write time is taken after the file is closed and pushed under the mutex,
                // because the main loop copies the list concurrently.
                writes.push_back({QFileInfo(path).fileName(), colour, msSince(start)});
            }
            done = true;
        });
        // Each write is looked for until its picture shows: new files at the end of the grid, the
        // rewritten file at its start.
        StretchMeter meter;
        meter.start();
        size_t seen = 0;
        std::vector<Write> pending;
        // A write shows when the tile with its file name no longer waits and the centre pixel of
        // its pixmap has the written colour. New files are searched among the last 40 tiles, from
        // the end. The rewritten file is looked for only in the first tile.
        const auto shows = [&](const Write& w) {
            const QList<ZVThumbnail*>& tiles = grid.area.GetThumbnailList();
            const int from = w.name.startsWith(QLatin1Char('w')) ? std::max(0, tiles.size() - 40) : 0;
            const int to = w.name.startsWith(QLatin1Char('w')) ? tiles.size() : std::min(1, tiles.size());
            for (int i = to - 1; i >= from; --i) {
                const ZVThumbnail* tile = tiles.at(i);
                if (QFileInfo(tile->GetPath()).fileName() != w.name || tile->IsPictureWaiting())
                    continue;
                const QImage picture = qobject_cast<const ZVImageControl*>(tile->GetPictureWidget())->GetPixmap().toImage();
                return picture.pixelColor(picture.width() / 2, picture.height() / 2) == w.colour;
            }
            return false;
        };
        // Runs until the writer is done, all its writes have been copied out and every copied
        // write has shown.
        while (!done || !pending.empty() || seen < size_t(seconds * 10)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Records are copied out under the lock so that the tile checks run without
                // holding it.
                for (; seen < writes.size(); ++seen)
                    pending.push_back(writes[seen]);
            }
            for (auto it = pending.begin(); it != pending.end();) {
                if (shows(*it)) {
                    delays.push_back(msSince(start) - it->at);
                    it = pending.erase(it);
                } else {
                    ++it;
                }
            }
            // After the writer finishes, writes still unseen 10 s past the last due time are given
            // up. With 30 seconds, this happens after 40 s.
            if (done && msSince(start) > seconds * 1000.0 + 10000.0)
                break;
        }
        stretch = meter.stop();
        writer.join();
        state.SetIterationTime(msSince(start) / 1000.0);
        // Each write that never showed counts as 1e9 ms, so it sorts last and becomes
        // delay_worst_ms.
        for (size_t i = 0; i < pending.size(); ++i)
            delays.push_back(1e9);
        // The new files are removed so the folder again holds exactly count PNG files and
        // pngFolder keeps it.
        for (int i = 0; i < seconds * 10; ++i)
            QFile::remove(QStringLiteral("%1/w%2.png").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
    }
    std::sort(delays.begin(), delays.end());
    state.counters["writes"] = double(delays.size());
    // For an even number of delays the upper middle is taken: with 300 delays, index 150.
    state.counters["delay_median_ms"] = delays.empty() ? 0 : delays[delays.size() / 2];
    state.counters["delay_worst_ms"] = delays.empty() ? 0 : delays.back();
    state.counters["delay_goal_ms"] = 1000;
    state.counters["longest_stretch_ms"] = stretch;
    state.counters["stretch_goal_ms"] = 100;
    state.SetLabel(QStringLiteral("%1 PNGs, 10 new and 1 rewritten a second").arg(count).toStdString());
    grid.clear();
    // The rewritten file back as it was made, so that the folder is the same for the next run.
    QFile file(rewritten);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(original);
}

} // namespace

BENCHMARK(BM_Fill)->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBaseline)->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer)->Arg(1000)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::vector<BenchRatio::Pair> pairs;
    std::vector<BenchRatio::Limit> limits;
    // Names follow the library's form for Arg, Iterations(1) and UseManualTime, such as
    // BM_Fill/1000/iterations:1/manual_time.
    for (const char* n : {"1000", "5000", "20000"}) {
        const std::string suffix = std::string("/") + n + "/iterations:1/manual_time";
        // The grid makes two widgets and a text document a tile beside the picture's decode.
        pairs.push_back({"BM_Fill" + suffix, "BM_DecodeBaseline" + suffix, 10.0});
    }
    // Each limit names a benchmark, one of its counters and the counter holding the goal it is
    // held to.
    limits.push_back({"BM_Fill", "longest_stretch_ms", "stretch_goal_ms"});
    limits.push_back({"BM_Fill", "first_screen_ms", "first_screen_goal_ms"});
    limits.push_back({"BM_Writer", "delay_worst_ms", "delay_goal_ms"});
    limits.push_back({"BM_Writer", "longest_stretch_ms", "stretch_goal_ms"});
    return ZVBench::run(argc, argv, std::move(pairs), std::move(limits));
}
