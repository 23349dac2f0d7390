// How the GUI thread answers while the real window's folder browser loads a folder of 1000
// camera-size JPEGs: the longest gap between the ticks of a 10 ms timer, next to the same timer
// on an idle event loop. The pictures are made once into the build tree (or the folder that
// ZVHOST_BENCH_JPEGS names), when that benchmark first runs, and kept for later runs. The steps
// a user takes on one large image are measured alike (bench_responsiveness_steps.cpp).

#include "bench_responsiveness_steps.h"

#include "ZVFileThumbnail.h"
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailScrollArea.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace
{
const int kPictures = 1000;
const cv::Size kCamera(2048, 1536);

QString g_strFolder;
QString g_strEmpty;

QString pictureName(int i)
{
    return QStringLiteral("camera_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

// Writes the missing pictures: the sample scene at camera size, shifted and lit a little
// differently in each.
bool makePictures(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    cv::Mat scene;
    cv::resize(ZVHostSample::Scene(), scene, kCamera, 0, 0, cv::INTER_CUBIC);
    std::atomic<bool> ok{true};
    cv::parallel_for_(cv::Range(0, kPictures), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            const QString path = QDir(folder).filePath(pictureName(i));
            if (QFile::exists(path))
                continue;
            cv::Mat picture;
            const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, (i * 37) % 200 - 100, 0, 1, (i * 53) % 150 - 75);
            cv::warpAffine(scene, picture, shift, kCamera, cv::INTER_NEAREST, cv::BORDER_REFLECT);
            picture.convertTo(picture, -1, 1.0, (i % 21) - 10);
            std::vector<uchar> bytes;
            QSaveFile file(path);
            if (!cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, 90}) || !file.open(QIODevice::WriteOnly)
                || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())
                || !file.commit())
                ok = false;
        }
    });
    return ok;
}

// Runs the event loop until @p done answers true (asked at every tick) or @p limitMs pass, and
// returns the longest gap between the ticks of a 10 ms timer, in milliseconds.
double longestGap(const std::function<bool()>& done, qint64 limitMs)
{
    return MeasureStep([] {}, done, limitMs, 10, 0).gapMs;
}

bool folderShown(const QString& folder, int tiles)
{
    ZVThumbnailScrollArea* grid = StepWindow()->GetFileThumbnail()->GetThumbnailScrollArea();
    return QDir(grid->GetCurrentFolder()) == QDir(folder) && grid->IsLoadFinished()
        && grid->GetThumbnailList().size() >= tiles;
}

void BM_FolderLoadGap(benchmark::State& state)
{
    static const bool made = makePictures(g_strFolder);
    if (!made) {
        state.SkipWithError("cannot write the pictures");
        return;
    }
    double worst = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        ZVHostWindow* window = StepWindow();
        window->OpenFolder(g_strEmpty);
        longestGap([]() { return folderShown(g_strEmpty, 0); }, 60000);
        state.ResumeTiming();
        window->OpenFolder(g_strFolder);
        const double gap = longestGap([]() { return folderShown(g_strFolder, kPictures); }, 600000);
        if (!folderShown(g_strFolder, kPictures))
            state.SkipWithError("the folder did not load within ten minutes");
        worst = std::max(worst, gap);
    }
    state.counters["max_gap_ms"] = worst;
    state.counters["goal_ms"] = 50;
    state.SetLabel("1000 JPEGs of 2048x1536");
}

void BM_IdleGap(benchmark::State& state)
{
    double worst = 0.0;
    for (auto _ : state)
        worst = std::max(worst, longestGap([]() { return false; }, 3000));
    state.counters["max_gap_ms"] = worst;
    state.SetLabel("idle event loop, 3 s");
}
} // namespace

BENCHMARK(BM_FolderLoadGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_IdleGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zvhost-bench"));
    // The quit step closes the window; the benchmark goes on with a new one.
    QApplication::setQuitOnLastWindowClosed(false);
    // Questions are answered from a queue, messages recorded: nothing waits for a click.
    ZVMessageBox::SetTestMode(true);

    const QString data = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bench-data"));
    g_strFolder = qEnvironmentVariable("ZVHOST_BENCH_JPEGS");
    if (g_strFolder.isEmpty())
        g_strFolder = QDir(data).filePath(QStringLiteral("camera1000"));
    g_strFolder = QDir(g_strFolder).absolutePath();
    std::printf("pictures in %s\n", qPrintable(g_strFolder));
    QTemporaryDir empty;
    g_strEmpty = empty.path();
    QTemporaryDir scratch;
    QString steps = qEnvironmentVariable("ZVHOST_BENCH_STEPS");
    if (steps.isEmpty())
        steps = QDir(data).filePath(QStringLiteral("steps"));
    if (!RegisterStepBenchmarks(QDir(steps).absolutePath(), scratch.path()))
        return 1;

    auto* window = new ZVHostWindow;
    SetStepWindow(window);
    window->show();
    QCoreApplication::processEvents();
    const int code = BenchRatio::run(argc, argv, {}, {{"BM_FolderLoadGap", "max_gap_ms", "goal_ms"}});
    PrintStepTable();
    StepWindow()->close();
    delete StepWindow();
    return code;
}
