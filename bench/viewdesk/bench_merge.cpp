/*
 * Times a merge job, stitching or EDF, as the host runs it through ZVImgUIMgrEx (mode
 * notification, request, event loop until sglMergeFinished) against the worker's start slot run
 * alone on a std::thread, and records the resident-memory peak of each. jobs() writes the input
 * files once into a temporary folder, and both benchmarks share them; range 0 picks stitching and
 * range 1 picks EDF. ResultOwner is the observer that receives, counts and frees each result. main
 * requires the manager path to stay within 1.05 times the bare worker for each case.
 */
#include "ZVImageStitching.h"
#include "ZVImgCore.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMultiImageProcess.h"
#include "bench_viewdesk_support.h"

#include <QEventLoop>
#include <opencv2/imgcodecs.hpp>

#include <thread>

// A merge job through the workspace manager (request, worker thread, status texts, the result
// copied into image event 23, the job ended) against the worker's start slot on a plain thread.
namespace
{
// Size of every tile and frame written, and of the labels.
constexpr int kCols = 2448;
constexpr int kRows = 2048;

// Uniform noise blurred with sigma 2, then stretched by NORM_MINMAX into 1..255, so no pixel of
// the result is 0.
cv::Mat texturedScene(int rows, int cols, unsigned seed)
{
    cv::Mat noise(rows, cols, CV_8UC3);
    cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    cv::Mat out;
    cv::normalize(noise, out, 1, 255, cv::NORM_MINMAX);
    return out;
}

struct Jobs
{
    QTemporaryDir dir;
    QList<QString> stitching; // 4 tiles, 30 % overlap, in a snake
    QList<QString> edf;       // 8 frames, each sharp in another band
};
std::unique_ptr<Jobs> g_jobs;

Jobs& jobs()
{
    if (g_jobs)
        return *g_jobs;
    g_jobs = std::make_unique<Jobs>();
    Jobs& j = *g_jobs;
    // 1714 and 1434 are 70 % of 2448 and 2048 (1713.6 and 1433.6, rounded), so neighbouring tiles
    // share 734 columns or 614 rows. The world is exactly one step larger than a tile, so the tile
    // at (stepX, stepY) ends at its corner.
    const int stepX = 1714;
    const int stepY = 1434;
    const cv::Mat world = texturedScene(kRows + stepY, kCols + stepX, 20261214);
    // Right, down, then left: each tile overlaps the one before it.
    const cv::Point origins[] = {{0, 0}, {stepX, 0}, {stepX, stepY}, {0, stepY}};
    for (const cv::Point& origin : origins) {
        // The index is the count of tiles listed so far, giving tile0 to tile3.
        const QString path = j.dir.filePath(QStringLiteral("tile%1.bmp").arg(j.stitching.size()));
        cv::imwrite(path.toStdString(), world(cv::Rect(origin, cv::Size(kCols, kRows))));
        j.stitching << path;
    }
    const cv::Mat sharp = texturedScene(kRows, kCols, 5);
    cv::Mat soft;
    cv::GaussianBlur(sharp, soft, cv::Size(0, 0), 3.0);
    // Band i covers rows i*256 to i*256+255 (2048 / 8 = 256), so the eight frames together hold
    // every row sharp exactly once.
    for (int i = 0; i < 8; ++i) {
        cv::Mat frame = soft.clone();
        const cv::Rect band(0, i * kRows / 8, kCols, kRows / 8);
        sharp(band).copyTo(frame(band));
        const QString path = j.dir.filePath(QStringLiteral("frame%1.bmp").arg(i));
        cv::imwrite(path.toStdString(), frame);
        j.edf << path;
    }
    return j;
}

// The host's observer of event 23: it owns and frees each result.
class ResultOwner : public ZVObserver
{
public:
    // Joins the static observer list on construction and leaves it on destruction, so it hears
    // only results sent while the benchmark function runs.
    ResultOwner() { ZVImgCore::s_ObserverList.append(this); }
    ~ResultOwner() { ZVImgCore::DeleteObserver(this); }
    void UpdateObserver(int code, void* data) override
    {
        if (code == ZVIMG_NOTIFY_MERGE_RESULT) {
            // Holds the size of the latest result only, as element count times element size.
            bytes = double(static_cast<cv::Mat*>(data)->total() * static_cast<cv::Mat*>(data)->elemSize());
            delete static_cast<cv::Mat*>(data);
            ++results;
        }
    }
    int results = 0;
    double bytes = 0.0;
};

bool stitchingCase(const benchmark::State& state)
{
    return state.range(0) == 0;
}

void BM_MergeThroughManager(benchmark::State& state)
{
    Jobs& j = jobs();
    ZVImgUIMgrEx* mgr = ZVImgUIMgrEx::GetInstance();
    // The mode is sent as a notification before any request of the loop.
    int mode = stitchingCase(state) ? ZVImgUIMgrEx::MergeStitching : ZVImgUIMgrEx::MergeEDF;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_MODE, &mode);
    const QList<QString>& paths = stitchingCase(state) ? j.stitching : j.edf;
    ResultOwner owner;
    double peak = 0.0;
    for (auto _ : state) {
        // Only the last iteration's growth survives into the counter.
        peak = BenchGui::peakResidentGrowth([&] {
            QEventLoop loop;
            // The connection is made before the request; exec runs only while IsMerging reports a
            // job, so no loop is entered for one that has already ended.
            QObject::connect(mgr, SIGNAL(sglMergeFinished()), &loop, SLOT(quit()));
            mgr->slotMergeImages(paths);
            if (mgr->IsMerging())
                loop.exec();
        });
    }
    // Every iteration must have delivered exactly one result, or the run is marked as failed.
    if (owner.results != int(state.iterations()))
        state.SkipWithError("a job gave no result");
    state.counters["peak_rss_MB"] = peak / 1e6;
    state.counters["result_MB"] = owner.bytes / 1e6;
    state.SetLabel(stitchingCase(state) ? "stitching, 4 tiles of 2448x2048" : "EDF, 8 frames of 2448x2048");
}

void BM_WorkerOnThread(benchmark::State& state)
{
    Jobs& j = jobs();
    const QList<QString>& paths = stitchingCase(state) ? j.stitching : j.edf;
    double peak = 0.0;
    for (auto _ : state) {
        peak = BenchGui::peakResidentGrowth([&] {
            if (stitchingCase(state)) {
                ZVImageStitching worker;
                worker.m_listImagePath = paths;
                // Joining at once keeps the slot off the calling thread without any event loop or
                // signals, so the ratio shows the manager's own cost.
                std::thread run([&worker] { worker.slotStartStitching(); });
                run.join();
                benchmark::DoNotOptimize(worker.m_matResult.data);
            } else {
                ZVMultiImageProcess worker;
                worker.m_listImagePath = paths;
                std::thread run([&worker] { worker.slotStartEDF(); });
                run.join();
                benchmark::DoNotOptimize(worker.m_matResult.data);
            }
        });
    }
    state.counters["peak_rss_MB"] = peak / 1e6;
    state.SetLabel(stitchingCase(state) ? "stitching, 4 tiles of 2448x2048" : "EDF, 8 frames of 2448x2048");
}

// The Iterations, Repetitions and real-time settings form the full run names that main pairs.
BENCHMARK(BM_MergeThroughManager)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_WorkerOnThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
} // namespace

int main(int argc, char** argv)
{
    ZVViewdeskBench::App app(argc, argv);
    // These strings must match the names Google Benchmark builds from the argument, iterations,
    // repetitions and real time.
    const int result = BenchRatio::run(argc, argv,
                                       {{"BM_MergeThroughManager/0/iterations:3/repeats:3/real_time",
                                         "BM_WorkerOnThread/0/iterations:3/repeats:3/real_time", 1.05},
                                        {"BM_MergeThroughManager/1/iterations:3/repeats:3/real_time",
                                         "BM_WorkerOnThread/1/iterations:3/repeats:3/real_time", 1.05}});
    // Released before App leaves scope, which also removes the temporary folder.
    g_jobs.reset();
    return result;
}
