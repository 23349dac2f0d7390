#include "ZVLoadFolder.h"
#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace
{

double g_median = 0.0;
double g_max = 0.0;

// LoadFolder(B) while folder A (large JPEGs) loads: 50 switches, each after a random part of
// A's loading, so that the switch meets the loader anywhere in a picture. The iteration time is
// the median switch; the maximum is a counter.
void BM_SwitchFolder(benchmark::State& state)
{
    const QString a = ZVBench::jpegFolder(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    const QString b = ZVBench::jpegFolder(3, 640, 480);
    ZVThumbnailScrollArea area;
    area.resize(800, 600);
    area.show();
    QCoreApplication::processEvents();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(0, 150);
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < 50; ++i) {
            area.LoadFolder(a);
            QElapsedTimer loading;
            loading.start();
            const int wait = pause(random);
            while (loading.elapsed() < wait)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const auto start = std::chrono::steady_clock::now();
            area.LoadFolder(b);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ZVBench::waitLoaded(area, 3);
        }
        std::sort(ms.begin(), ms.end());
        g_median = (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2.0;
        g_max = ms.back();
        state.SetIterationTime(g_median / 1000.0);
    }
    state.counters["median_ms"] = g_median;
    state.counters["max_ms"] = g_max;
    state.SetLabel(QStringLiteral("B while %1 JPEGs of %2x%3 load, 50 switches").arg(state.range(0)).arg(state.range(1)).arg(state.range(2)).toStdString());
}

// One picture of folder A as the loader makes it: what a stop that waits for the picture in
// progress would pay at most.
void BM_OnePictureReference(benchmark::State& state)
{
    const QString a = ZVBench::jpegFolder(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    const QString file = QDir(a).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files).value(0).filePath();
    for (auto _ : state) {
        const QImage picture = ZVLoadFolder::MakeImagePicture(file);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.SetLabel(QStringLiteral("%1x%2 JPEG to its 100-wide picture").arg(state.range(1)).arg(state.range(2)).toStdString());
}

} // namespace

BENCHMARK(BM_SwitchFolder)->Args({100, 5472, 3648})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePictureReference)->Args({100, 5472, 3648})->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const int rc = ZVBench::run(argc, argv, {});
    if (g_max > 0.0)
        std::printf("\nLoadFolder(B) while A loads: median %.2f ms, maximum %.2f ms over 50 switches (goal: at most 50 ms) %s\n", g_median,
                    g_max, g_median <= 50.0 && g_max <= 50.0 ? "reached" : "NOT reached");
    return rc;
}
