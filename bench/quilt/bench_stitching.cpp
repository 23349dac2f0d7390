#include "ZVImageStitching.h"
#include "ZVStitchingAlgorithm.h"
#include "zvbench_ratio.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching.hpp>

#include <QDir>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kTileCols = 2448;
constexpr int kTileRows = 2048;
constexpr int kGridRows = 3;
constexpr int kGridCols = 4;
// 30 % of a tile, rounded to the even shifts that full-size registration yields.
constexpr int kStepX = 1714;
constexpr int kStepY = 1434;

struct Fixture
{
    std::unique_ptr<QTemporaryDir> dir;
    cv::Mat scene;
    std::vector<cv::Point> origins;
    QList<QString> paths;
};

// A textured scene: fine blurred noise over coarse blobs, no 0 byte.
cv::Mat makeScene(int rows, int cols)
{
    cv::RNG rng(20261214);
    cv::Mat fine(rows, cols, CV_8UC3);
    rng.fill(fine, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(fine, fine, cv::Size(0, 0), 2.0);
    cv::Mat coarseSmall(rows / 64 + 1, cols / 64 + 1, CV_8UC3);
    rng.fill(coarseSmall, cv::RNG::UNIFORM, 0, 256);
    cv::Mat coarse;
    cv::resize(coarseSmall, coarse, cv::Size(cols, rows), 0, 0, cv::INTER_CUBIC);
    cv::Mat sum;
    cv::addWeighted(fine, 0.7, coarse, 0.3, 0.0, sum, CV_32F);
    cv::Mat out;
    cv::normalize(sum, out, 1, 255, cv::NORM_MINMAX, CV_8U);
    return out;
}

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture x;
        x.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/bench_stitching-XXXXXX");
        const int rows = kTileRows + (kGridRows - 1) * kStepY;
        const int cols = kTileCols + (kGridCols - 1) * kStepX;
        x.scene = makeScene(rows, cols);
        for (int r = 0; r < kGridRows; ++r) {
            for (int i = 0; i < kGridCols; ++i) {
                const int c = (r % 2 == 0) ? i : kGridCols - 1 - i;
                x.origins.emplace_back(c * kStepX, r * kStepY);
            }
        }
        for (size_t k = 0; k < x.origins.size(); ++k) {
            const QString path = x.dir->filePath(QString("tile%1.bmp").arg(k, 2, 10, QChar('0')));
            cv::imwrite(path.toLocal8Bit().toStdString(), x.scene(cv::Rect(x.origins[k], cv::Size(kTileCols, kTileRows))));
            x.paths << path;
        }
        return x;
    }();
    return f;
}

long procStatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k(key);
    while (std::getline(in, line)) {
        if (line.compare(0, k.size(), k) == 0)
            return std::atol(line.c_str() + k.size() + 1);
    }
    return -1;
}

// Returns the resident size in MB of the pages that @p m's rows span.
double residentMb(const cv::Mat& m)
{
    if (m.empty())
        return 0.0;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<uintptr_t>(m.data) & ~(page - 1);
    const auto end = reinterpret_cast<uintptr_t>(m.ptr(m.rows - 1) + m.cols * m.elemSize());
    std::vector<unsigned char> state((end - first + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, state.data()) != 0)
        return -1.0;
    size_t resident = 0;
    for (unsigned char s : state)
        resident += s & 1;
    return double(resident * page) / (1024.0 * 1024.0);
}

// Resets the peak resident size where the kernel allows it; returns the current resident size in kB.
long resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return procStatusKb("VmRSS");
}

// Largest distance between where each tile's centre patch lies in @p pano and where the known
// offsets put it, taking the first tile as the anchor.
double placementError(const cv::Mat& pano, const Fixture& f)
{
    if (pano.empty())
        return -1.0;
    const int patch = 96;
    const cv::Point centre(kTileCols / 2 - patch / 2, kTileRows / 2 - patch / 2);
    auto find = [&](const cv::Mat& templ, cv::Rect window) {
        window &= cv::Rect(0, 0, pano.cols, pano.rows);
        if (window.width < templ.cols || window.height < templ.rows)
            return cv::Point(-100000, -100000);
        cv::Mat score;
        cv::matchTemplate(pano(window), templ, score, cv::TM_SQDIFF);
        cv::Point best;
        cv::minMaxLoc(score, nullptr, nullptr, &best, nullptr);
        return best + window.tl();
    };
    const cv::Mat first = f.scene(cv::Rect(f.origins[0] + centre, cv::Size(patch, patch)));
    const cv::Point anchor = find(first, cv::Rect(0, 0, std::min(pano.cols, 3 * kTileCols / 2), std::min(pano.rows, 3 * kTileRows / 2)));
    double worst = 0.0;
    for (size_t k = 1; k < f.origins.size(); ++k) {
        const cv::Mat templ = f.scene(cv::Rect(f.origins[k] + centre, cv::Size(patch, patch)));
        const cv::Point expected = anchor + (f.origins[k] - f.origins[0]);
        const cv::Point found = find(templ, cv::Rect(expected - cv::Point(128, 128), cv::Size(patch + 256, patch + 256)));
        const cv::Point e = found - expected;
        worst = std::max(worst, std::sqrt(double(e.x) * e.x + double(e.y) * e.y));
    }
    return worst;
}

const char* kLabel = "3x4 tiles 2448x2048 8U C3, snake, 30% overlap";

// Sets the counters of a whole-job benchmark: seconds per tile, the peak memory and the largest
// placement error of @p result.
void jobCounters(benchmark::State& state, double peakKb, const cv::Mat& result)
{
    const double tiles = double(fixture().paths.size());
    state.SetLabel(kLabel);
    state.counters["s_per_tile"] =
        benchmark::Counter(tiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = peakKb / 1024.0;
    state.counters["error_px"] = placementError(result, fixture());
}

void BM_QuiltMergeJob(benchmark::State& state)
{
    Fixture& f = fixture();
    // A job of two tiles first, so that the peak leaves out what the process sets up once (thread
    // pools, code and tables loaded on first use); the heap then gives back what that job freed.
    {
        ZVImageStitching warmUp;
        warmUp.m_listImagePath = f.paths.mid(0, 2);
        warmUp.slotStartStitching();
    }
    malloc_trim(0);
    cv::Mat result;
    double panoramaBytes = 0.0;
    double panoramaPagesMb = 0.0;
    double peakKb = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const long base = resetPeak();
        state.ResumeTiming();
        ZVImageStitching worker;
        worker.m_listImagePath = f.paths;
        void* done = nullptr;
        QObject::connect(&worker, &ZVImageStitching::sglMultiImageProcessFinished, [&](void* dst) { done = dst; });
        worker.slotStartStitching();
        benchmark::DoNotOptimize(done);
        state.PauseTiming();
        peakKb = std::max(peakKb, double(procStatusKb("VmHWM") - base));
        panoramaBytes = double(worker.m_matPanorama.total() * worker.m_matPanorama.elemSize());
        panoramaPagesMb = residentMb(worker.m_matPanorama);
        // The receiver's copy, as the workspace makes it.
        if (done)
            result = static_cast<cv::Mat*>(done)->clone();
        state.ResumeTiming();
    }
    jobCounters(state, peakKb, result);
    state.counters["goal_MB"] = (panoramaBytes + 3.0 * kTileCols * kTileRows * 3) / (1024.0 * 1024.0);
    state.counters["panorama_resident_MB"] = panoramaPagesMb;
}

void BM_CvStitcherScans(benchmark::State& state)
{
    Fixture& f = fixture();
    cv::Mat result;
    double peakKb = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const long base = resetPeak();
        state.ResumeTiming();
        std::vector<cv::Mat> tiles;
        for (const QString& p : f.paths)
            tiles.push_back(cv::imread(p.toLocal8Bit().toStdString(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION));
        cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
        cv::Mat pano;
        const cv::Stitcher::Status status = stitcher->stitch(tiles, pano);
        benchmark::DoNotOptimize(pano.data);
        state.PauseTiming();
        peakKb = std::max(peakKb, double(procStatusKb("VmHWM") - base));
        if (status == cv::Stitcher::OK)
            result = pano;
        else
            state.SkipWithError("cv::Stitcher failed");
        state.ResumeTiming();
    }
    jobCounters(state, peakKb, result);
}

// A sweep of tiles placed side by side at the job's horizontal step, growing the panorama by one
// tile width whenever a tile reaches its right edge; @p grow adds the border.
template <typename Grow>
void sweep(benchmark::State& state, Grow grow)
{
    const int tiles = int(state.range(0));
    const cv::Mat tile = fixture().scene(cv::Rect(0, 0, kTileCols, kTileRows)).clone();
    double width = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        cv::Mat pano = cv::Mat::zeros(2 * kTileRows, 2 * kTileCols, CV_8UC3);
        cv::Point pos(kTileCols - kTileCols / 2, kTileRows - kTileRows / 2);
        tile.copyTo(pano(cv::Rect(pos, tile.size())));
        state.ResumeTiming();
        for (int i = 1; i < tiles; ++i) {
            grow(pano, pos);
            pos.x += kStepX;
            tile.copyTo(pano(cv::Rect(pos, tile.size())));
        }
        benchmark::DoNotOptimize(pano.data);
        width = pano.cols;
    }
    state.SetLabel(std::to_string(tiles) + " tiles 2448x2048 8U C3 in a row, 30% overlap");
    state.counters["panorama_cols"] = width;
}

void BM_QuiltGrowthSweep(benchmark::State& state)
{
    ZVStitchingAlgorithm alg;
    sweep(state, [&](cv::Mat& pano, cv::Point& pos) {
        cv::Point tl, br;
        alg.BorderExpand(pano, kTileRows, kTileCols, kStepX, 0, kTileRows, kTileCols, pano.cols, pano.rows, pos, pano,
                         pos, tl, br, tl, br);
    });
}

// Baseline: a new, bordered copy of the whole panorama (cv::copyMakeBorder) at every growth.
void BM_CopyMakeBorderSweep(benchmark::State& state)
{
    sweep(state, [](cv::Mat& pano, cv::Point& pos) {
        if (pos.x + kStepX + kTileCols >= pano.cols)
            cv::copyMakeBorder(pano, pano, 0, 0, 0, kTileCols, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    });
}
}

BENCHMARK(BM_QuiltMergeJob)->Args({kTileCols, kTileRows})->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CvStitcherScans)->Args({kTileCols, kTileRows})->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_QuiltGrowthSweep)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyMakeBorderSweep)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The job against cv::Stitcher: five times as fast; a sweep's growth: no slower than a copy at
    // every growth; the job's peak: the panorama and three tiles.
    return BenchRatio::run(argc, argv,
                           {{"BM_QuiltMergeJob", "BM_CvStitcherScans", 0.2},
                            {"BM_QuiltGrowthSweep", "BM_CopyMakeBorderSweep", 1.0}},
                           {{"BM_QuiltMergeJob", "peak_MB", "goal_MB"}});
}
