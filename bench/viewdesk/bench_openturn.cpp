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
// painted) and turned or mirrored there, beside OpenCV's decode of the same file and its turn
// and mirror of the same picture; and the resident memory's peak while one is opened and turned
// once, in sizes of the image. ZV_BENCH_SIDES (default "4000,12000,16000") chooses the sizes;
// the PNG files are written once below ZV_BENCH_DIR (or the temporary folder) and kept.
namespace
{

struct Case
{
    int side;
    bool colour;

    std::string name() const { return std::to_string(side) + (colour ? "/colour" : "/grey"); }
    double imageBytes() const { return double(side) * double(side) * (colour ? 3.0 : 1.0); }
};

QString fileOf(const Case& c)
{
    const QString base = qEnvironmentVariableIsSet("ZV_BENCH_DIR") ? qEnvironmentVariable("ZV_BENCH_DIR") : QDir::tempPath();
    const QString folder = base + QStringLiteral("/zvbench-viewdesk-open");
    const QString path = QStringLiteral("%1/scan%2%3.png").arg(folder).arg(c.side).arg(c.colour ? "c" : "g");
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

    // Opens @p path as a user does: its tile joins the strip, then it opens in the window.
    bool open(const QString& path)
    {
        strip->AddThumbnail(path, 0);
        if (strip->GetImageThumbnails().isEmpty())
            return false;
        strip->slotSetCurrentView(strip->GetImageThumbnails().last());
        stack->repaint();
        return stack->GetCurImgMgr() != nullptr;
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

void open(benchmark::State& state, const Case& c)
{
    const QString path = fileOf(c);
    Window& w = window();
    for (auto _ : state) {
        state.PauseTiming();
        w.closeAll();
        state.ResumeTiming();
        if (!w.open(path))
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
// opened and turned once, in sizes of the image; the goal is 4.
void peak(benchmark::State& state, const Case& c)
{
    const QString path = fileOf(c);
    Window& w = window();
    double growth = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        w.closeAll();
        state.ResumeTiming();
        growth = BenchGui::peakResidentGrowth([&] {
            if (!w.open(path))
                state.SkipWithError("the image did not open");
            w.turn(0);
        });
    }
    w.closeAll();
    state.counters["peak_images"] = growth / c.imageBytes();
    state.counters["goal_images"] = 4.0;
}

std::vector<Case> cases()
{
    const QByteArray sides = qEnvironmentVariableIsSet("ZV_BENCH_SIDES") ? qgetenv("ZV_BENCH_SIDES") : QByteArray("4000,12000,16000");
    std::vector<Case> list;
    for (const QByteArray& side : sides.split(',')) {
        if (side.toInt() > 0) {
            list.push_back({side.toInt(), false});
            list.push_back({side.toInt(), true});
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
        const std::string label = std::to_string(c.side) + "x" + std::to_string(c.side) + (c.colour ? " 8U C3 PNG" : " 8U C1 PNG");
        // Large pictures take seconds a run: few runs, the fastest counts.
        const int repetitions = c.side > 8000 ? 2 : 3;
        auto add = [&](const std::string& name, auto fn) {
            benchmark::RegisterBenchmark(name.c_str(), [fn, label](benchmark::State& state) {
                fn(state);
                state.SetLabel(label);
            })->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
        };
        add("BM_Imread/" + n, [c](benchmark::State& s) { imread(s, c); });
        add("BM_Open/" + n, [c](benchmark::State& s) { open(s, c); });
        add("BM_CvRotate/" + n, [c](benchmark::State& s) { opencv(s, c, 0); });
        add("BM_Turn/" + n, [c](benchmark::State& s) { turn(s, c, 0); });
        add("BM_CvFlip/" + n, [c](benchmark::State& s) { opencv(s, c, 1); });
        add("BM_Mirror/" + n, [c](benchmark::State& s) { turn(s, c, 1); });
        add("BM_Peak/" + n, [c](benchmark::State& s) { peak(s, c); });
        pairs.push_back({"BM_Open/" + n, "BM_Imread/" + n, 2.0});
        pairs.push_back({"BM_Turn/" + n, "BM_CvRotate/" + n, 1.5});
        pairs.push_back({"BM_Mirror/" + n, "BM_CvFlip/" + n, 1.5});
        limits.push_back({"BM_Peak/" + n, "peak_images", "goal_images"});
    }
    const int result = BenchRatio::run(argc, argv, pairs, limits);
    window().closeAll();
    window().stack.reset();
    return result;
}
