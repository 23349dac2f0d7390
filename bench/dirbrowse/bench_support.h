#ifndef BENCH_SUPPORT_H
#define BENCH_SUPPORT_H

#include "ZVThumbnail.h"
#include "ZVThumbnailScrollArea.h"
#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <functional>
#include <vector>

namespace ZVBench
{

// Returns the folder below which the benchmarks keep their files: ZV_BENCH_DIR, or the temporary
// folder.
inline QString benchBase()
{
    return qEnvironmentVariableIsSet("ZV_BENCH_DIR") ? qEnvironmentVariable("ZV_BENCH_DIR") : QDir::tempPath();
}

// Returns a folder of @p count JPEG files of @p cols x @p rows (quality 90), made once and
// kept below ZV_BENCH_DIR (or the temporary folder) for later runs: 20 different pictures,
// each written as several files.
inline QString jpegFolder(int count, int cols, int rows)
{
    const QString folder = QStringLiteral("%1/zvbench-dirbrowse/%2x%3-%4").arg(benchBase()).arg(cols).arg(rows).arg(count);
    if (QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size() == count)
        return folder;
    QDir().mkpath(folder);
    std::fprintf(stderr, "writing %d JPEG files of %dx%d into %s\n", count, cols, rows, qPrintable(folder));
    const int distinct = std::min(count, 20);
    for (int d = 0; d < distinct; ++d) {
        std::vector<uchar> bytes;
        cv::imencode(".jpg", BenchRatio::photo(rows, cols, unsigned(d + 1)), bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
        for (int i = d; i < count; i += distinct) {
            QFile file(QStringLiteral("%1/img%2.jpg").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        }
    }
    return folder;
}

// Returns an empty folder below the benchmark folder.
inline QString emptyFolder()
{
    const QString folder = benchBase() + QStringLiteral("/zvbench-dirbrowse/empty");
    QDir().mkpath(folder);
    return folder;
}

// Runs the event loop until the grid shows @p tiles tiles and every loader has ended.
inline void waitLoaded(ZVThumbnailScrollArea& area, int tiles)
{
    while (!(area.GetThumbnailList().size() == tiles && area.IsLoadFinished() && area.GetStoppingLoaderCount() == 0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::sendPostedEvents();
}

// Makes the GUI application the grid needs (headless unless a platform is chosen), runs the
// benchmarks, prints the ratios and the limited figures, and calls @p cleanup while the
// application still exists.
inline int run(int argc, char** argv, std::vector<BenchRatio::Pair> pairs, std::vector<BenchRatio::Limit> limits,
               const std::function<void()>& cleanup = {})
{
    BenchGui::useOffscreenPlatform();
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    const int rc = BenchRatio::run(argc, argv, std::move(pairs), std::move(limits));
    if (cleanup)
        cleanup();
    return rc;
}

// As run, without limited figures.
inline int run(int argc, char** argv, std::vector<BenchRatio::Pair> pairs, const std::function<void()>& cleanup = {})
{
    return run(argc, argv, std::move(pairs), {}, cleanup);
}

} // namespace ZVBench

#endif // BENCH_SUPPORT_H
