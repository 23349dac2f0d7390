#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "bench_viewdesk_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

// A large image opened in the window (the strip adds its tile, the stack shows it, fitted and
// painted, and the histogram panel's refresh loads it and resets its levels, as in the host) and
// turned or mirrored there, beside OpenCV's decode of the same file and its turn and mirror of
// the same picture; and the resident memory's peak while one is opened, and while one is opened
// and turned once, in sizes of the image. Two ways of opening: the folder browser's double-click
// adds the tile and a click at a later turn of the event loop opens it ("Folder"), or both at
// once, as Open Images and the command line do ("Open"); the reading gate's decode alone
// ("Gate") shows what of an open's time is the gate's own. ZV_BENCH_SIDES (default
// "4000,12000,16000") chooses the sizes and ZV_BENCH_FORMATS (default "png") the formats among
// png, jpg and tif; the files are written once below ZV_BENCH_DIR (or the temporary folder) and
// kept.
namespace
{

struct Case
{
    int side;
    bool colour;
    std::string format;

    std::string name() const { return std::to_string(side) + (colour ? "/colour/" : "/grey/") + format; }
    double imageBytes() const { return double(side) * double(side) * (colour ? 3.0 : 1.0); }
};

QString fileOf(const Case& c)
{
    const QString base = qEnvironmentVariableIsSet("ZV_BENCH_DIR") ? qEnvironmentVariable("ZV_BENCH_DIR") : QDir::tempPath();
    const QString folder = base + QStringLiteral("/zvbench-viewdesk-open");
    const QString path = QStringLiteral("%1/scan%2%3.%4")
                             .arg(folder)
                             .arg(c.side)
                             .arg(c.colour ? "c" : "g")
                             .arg(QString::fromStdString(c.format));
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(folder);
        std::fprintf(stderr, "writing %s\n", qPrintable(path));
        cv::Mat picture = BenchRatio::photo(c.side, c.side, unsigned(c.side));
        if (!c.colour)
            cv::cvtColor(picture, picture, cv::COLOR_BGR2GRAY);
        cv::imwrite(QFile::encodeName(path).toStdString(), picture);
    }
    return path;
}

// The strip and the stack, wired as the host wires them, the stack shown (offscreen) at the
// size of a window's image area.
struct Window
{
    Window()
    {
        stack = std::make_unique<ZVImgStackedWidget>(nullptr);
        stack->resize(1600, 1000);
        stack->show();
        strip = ZVThumbnailList::GetInstance();
        strip->resize(150, 800);
        strip->ConnectWithImgStackedWidget(stack.get());
    }

    void closeAll()
    {
        strip->closeAllImage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ZVImgCore::s_curImg.release();
        ZVImgCore::s_bakImg.release();
        malloc_trim(0);
    }

    // Opens @p path as a user does: its tile joins the strip, then it opens in the window; with
    // @p later, the click comes at a later turn of the event loop, as after a double-click in
    // the folder browser. The histogram panel's refresh then loads the image into the working
    // pair and resets its levels to 0..255.
    bool open(const QString& path, bool later = false)
    {
        strip->slotAddToThumbnailList(path);
        if (strip->GetImageThumbnails().isEmpty())
            return false;
        if (later)
            QCoreApplication::processEvents();
        strip->slotSetCurrentView(strip->GetImageThumbnails().last());
        ZVImgMgr* mgr = stack->GetCurImgMgr();
        ZVImgCore* core = mgr ? mgr->GetImgCore() : nullptr;
        if (!core || !core->BeforeDealing())
            return false;
        core->AdjustLevels(0, 0, 255);
        mgr->DrawImage();
        stack->repaint();
        return true;
    }

    void turn(int mode)
    {
        stack->RotateImage(mode);
        stack->repaint();
    }

    std::unique_ptr<ZVImgStackedWidget> stack;
    ZVThumbnailList* strip = nullptr;
};

Window& window()
{
    static Window w;
    return w;
}

void imread(benchmark::State& state, const Case& c)
{
    const std::string path = QFile::encodeName(fileOf(c)).toStdString();
    for (auto _ : state) {
        cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
        benchmark::DoNotOptimize(image.data);
    }
}

// The reading gate's decode of the file alone, which every open makes once.
void gate(benchmark::State& state, const Case& c)
{
    const QString path = fileOf(c);
    for (auto _ : state) {
        cv::Mat image = ZVImageConvert::ReadImageFile(path, cv::IMREAD_UNCHANGED);
        benchmark::DoNotOptimize(image.data);
    }
}

void open(benchmark::State& state, const Case& c, bool later)
{
    const QString path = fileOf(c);
    Window& w = window();
    for (auto _ : state) {
        state.PauseTiming();
        w.closeAll();
        state.ResumeTiming();
        if (!w.open(path, later))
            state.SkipWithError("the image did not open");
    }
    w.closeAll();
}

// OpenCV's turn (@p mode 0) or mirror into a new picture, as the model makes one.
void opencv(benchmark::State& state, const Case& c, int mode)
{
    const cv::Mat picture = cv::imread(QFile::encodeName(fileOf(c)).toStdString(), cv::IMREAD_UNCHANGED);
    for (auto _ : state) {
        cv::Mat turned;
        if (mode == 0)
            cv::rotate(picture, turned, cv::ROTATE_90_CLOCKWISE);
        else
            cv::flip(picture, turned, 1);
        benchmark::DoNotOptimize(turned.data);
    }
}

// A turn or mirror of the image open in the window (its pixels loaded by a first turn).
void turn(benchmark::State& state, const Case& c, int mode)
{
    Window& w = window();
    w.closeAll();
    if (!w.open(fileOf(c))) {
        state.SkipWithError("the image did not open");
        return;
    }
    w.turn(mode);
    for (auto _ : state)
        w.turn(mode);
    w.closeAll();
}

// The peak of the resident memory above its level before the image was opened, while it is
// opened (the goal is 2), or opened and turned once (the goal is 4), in sizes of the image.
void peak(benchmark::State& state, const Case& c, bool later, bool turned)
{
    const QString path = fileOf(c);
    Window& w = window();
    double growth = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        w.closeAll();
        state.ResumeTiming();
        growth = BenchGui::peakResidentGrowth([&] {
            if (!w.open(path, later))
                state.SkipWithError("the image did not open");
            if (turned)
                w.turn(0);
        });
    }
    w.closeAll();
    state.counters["peak_images"] = growth / c.imageBytes();
    state.counters["goal_images"] = turned ? 4.0 : 2.0;
}

std::vector<Case> cases()
{
    const QByteArray sides = qEnvironmentVariableIsSet("ZV_BENCH_SIDES") ? qgetenv("ZV_BENCH_SIDES") : QByteArray("4000,12000,16000");
    const QByteArray formats = qEnvironmentVariableIsSet("ZV_BENCH_FORMATS") ? qgetenv("ZV_BENCH_FORMATS") : QByteArray("png");
    std::vector<Case> list;
    for (const QByteArray& side : sides.split(',')) {
        for (const QByteArray& format : formats.split(',')) {
            if (side.toInt() > 0 && (format == "png" || format == "jpg" || format == "tif")) {
                list.push_back({side.toInt(), false, format.toStdString()});
                list.push_back({side.toInt(), true, format.toStdString()});
            }
        }
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    ZVViewdeskBench::App app(argc, argv);
    std::vector<BenchRatio::Pair> pairs;
    std::vector<BenchRatio::Limit> limits;
    for (const Case& c : cases()) {
        const std::string n = c.name();
        const QString format = QString::fromStdString(c.format).toUpper();
        const std::string label = std::to_string(c.side) + "x" + std::to_string(c.side) + (c.colour ? " 8U C3 " : " 8U C1 ")
            + format.toStdString();
        // Large pictures take seconds a run: few runs, the fastest counts.
        const int repetitions = c.side > 8000 ? 2 : 3;
        auto add = [&](const std::string& name, auto fn) {
            benchmark::RegisterBenchmark(name.c_str(), [fn, label](benchmark::State& state) {
                fn(state);
                state.SetLabel(label);
            })->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
        };
        add("BM_Imread/" + n, [c](benchmark::State& s) { imread(s, c); });
        add("BM_Gate/" + n, [c](benchmark::State& s) { gate(s, c); });
        add("BM_Open/" + n, [c](benchmark::State& s) { open(s, c, false); });
        add("BM_Folder/" + n, [c](benchmark::State& s) { open(s, c, true); });
        add("BM_OpenPeak/" + n, [c](benchmark::State& s) { peak(s, c, false, false); });
        add("BM_FolderPeak/" + n, [c](benchmark::State& s) { peak(s, c, true, false); });
        add("BM_CvRotate/" + n, [c](benchmark::State& s) { opencv(s, c, 0); });
        add("BM_Turn/" + n, [c](benchmark::State& s) { turn(s, c, 0); });
        add("BM_CvFlip/" + n, [c](benchmark::State& s) { opencv(s, c, 1); });
        add("BM_Mirror/" + n, [c](benchmark::State& s) { turn(s, c, 1); });
        add("BM_Peak/" + n, [c](benchmark::State& s) { peak(s, c, false, true); });
        pairs.push_back({"BM_Gate/" + n, "BM_Imread/" + n, 1.2});
        pairs.push_back({"BM_Open/" + n, "BM_Imread/" + n, 1.2});
        pairs.push_back({"BM_Folder/" + n, "BM_Imread/" + n, 1.2});
        limits.push_back({"BM_OpenPeak/" + n, "peak_images", "goal_images"});
        limits.push_back({"BM_FolderPeak/" + n, "peak_images", "goal_images"});
        pairs.push_back({"BM_Turn/" + n, "BM_CvRotate/" + n, 1.5});
        pairs.push_back({"BM_Mirror/" + n, "BM_CvFlip/" + n, 1.5});
        limits.push_back({"BM_Peak/" + n, "peak_images", "goal_images"});
    }
    const int result = BenchRatio::run(argc, argv, pairs, limits);
    window().closeAll();
    window().stack.reset();
    return result;
}
