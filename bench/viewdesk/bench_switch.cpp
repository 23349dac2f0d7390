/*
 * Times switching the active view among 20 views of one stack and loading the new view's pixels,
 * against the same two TIFF writes and two reads done directly with OpenCV. A third benchmark
 * measures the heap after many switches against a budget. views() builds the stack once and
 * everything is shared; next carries across benchmarks and repetitions, so each switch continues
 * the ring where the previous one stopped. main requires the switch to stay within 1.1 times the
 * baseline.
 */
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "bench_viewdesk_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>

#include <vector>

// Switching among 20 views of 20 megapixels, each loaded once: the stack parks the view it
// leaves (two TIFF writes) and the first operation on the new one loads it (two reads).
namespace
{
constexpr int kViews = 20;

struct Views
{
    QTemporaryDir dir;
    std::unique_ptr<ZVImgStackedWidget> stack;
    // Keys 1 to 20 in creation order, as given through pendingImageKey.
    std::vector<int> keys;
    // Index into keys; it wraps at kViews.
    int next = 0;
    double displayBytes = 0.0;
    // Both sizes come from the last view built. For 5472x3648 with 3 channels, one image is
    // 59,885,568 bytes, so the pair is 119,771,136.
    double pairBytes = 0.0;
};

std::unique_ptr<Views> g_views;

Views& views()
{
    if (g_views)
        return *g_views;
    g_views = std::make_unique<Views>();
    Views& x = *g_views;
    {
        x.stack = std::make_unique<ZVImgStackedWidget>();
        x.stack->resize(1600, 1000);
        for (int i = 0; i < kViews; ++i) {
            cv::Mat image = ZVViewdeskBench::micrograph(unsigned(i));
            const QString path = x.dir.filePath(QStringLiteral("view%1.tif").arg(i, 2, 10, QLatin1Char('0')));
            cv::imwrite(path.toStdString(), image);
            x.stack->setProperty("pendingImageKey", i + 1);
            x.stack->slotNewImageView(path, ZVImageConvert::ConvertCvToQImage(image, nullptr, nullptr));
            x.keys.push_back(i + 1);
            // Loaded once; the next view's activation parks it.
            x.stack->GetCurImgMgr()->GetImgCore()->BeforeDealing();
            x.displayBytes = double(x.stack->GetCurImgMgr()->GetImgCore()->m_pImage->sizeInBytes());
            x.pairBytes = 2.0 * double(image.total() * image.elemSize());
        }
    }
    return x;
}

void switchOnce(Views& v)
{
    const int key = v.keys[size_t(v.next)];
    // After index 19 the modulo brings next back to 0.
    v.next = (v.next + 1) % kViews;
    v.stack->slotSetCurrentView(key);
    // Loading the new view's pixels is part of each measured switch.
    v.stack->GetCurImgMgr()->GetImgCore()->BeforeDealing();
}

void BM_SwitchView(benchmark::State& state)
{
    Views& v = views();
    for (auto _ : state)
        switchOnce(v);
    state.SetLabel("20 views of 5472x3648 8U C3");
}

// The same files and parameters: the old pair written, the new pair read.
void BM_WriteOldPairReadNew(benchmark::State& state)
{
    Views& v = views();
    // The view that is current after views() supplies the pair that is read.
    const ZVImgCore* core = v.stack->GetCurImgMgr()->GetImgCore();
    QTemporaryDir dir;
    const std::string oldCur = dir.filePath(QStringLiteral("0Cur.tif")).toStdString();
    const std::string oldBak = dir.filePath(QStringLiteral("0Bak.tif")).toStdString();
    const std::string newCur = core->m_strTempCurPath.toStdString();
    const std::string newBak = core->m_strTempBakPath.toStdString();
    // Copies of the working pair, written every iteration as the parked old pair.
    const cv::Mat cur = ZVImgCore::s_curImg.clone();
    const cv::Mat bak = ZVImgCore::s_bakImg.clone();
    for (auto _ : state) {
        cv::imwrite(oldCur, cur);
        cv::imwrite(oldBak, bak);
        cv::Mat a = cv::imread(newCur, cv::IMREAD_UNCHANGED);
        cv::Mat b = cv::imread(newBak, cv::IMREAD_UNCHANGED);
        benchmark::DoNotOptimize(a.data);
        benchmark::DoNotOptimize(b.data);
    }
    state.SetLabel("two TIFF writes, two reads of 5472x3648 8U C3");
}

// Heap in use with the 20 views, after 20 and after 100 switches, against 20 display images and
// the working pair.
void BM_SwitchMemory(benchmark::State& state)
{
    Views& v = views();
    double after20 = 0.0;
    double after100 = 0.0;
    for (auto _ : state) {
        // 100 switches make five full rounds; after20 is taken after the first round.
        for (int i = 1; i <= 100; ++i) {
            switchOnce(v);
            if (i == 20)
                after20 = double(BenchGui::heapWithMappedBlocks());
        }
        after100 = double(BenchGui::heapWithMappedBlocks());
    }
    // Twenty display images plus the single working pair.
    const double budget = double(kViews) * v.displayBytes + v.pairBytes;
    state.counters["heap_MB"] = after100 / 1e6;
    state.counters["budget_MB"] = budget / 1e6;
    state.counters["heap_per_budget"] = after100 / budget;
    // A rise between 20 and 100 switches is memory that repeated switching does not return.
    state.counters["growth_20_to_100_MB"] = (after100 - after20) / 1e6;
}

BENCHMARK(BM_SwitchView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);
BENCHMARK(BM_WriteOldPairReadNew)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);
// One iteration, because the 100 switches happen inside it.
BENCHMARK(BM_SwitchMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    ZVViewdeskBench::App app(argc, argv);
    const int result = BenchRatio::run(argc, argv, {{"BM_SwitchView", "BM_WriteOldPairReadNew", 1.1}});
    // Released before App leaves scope.
    g_views.reset();
    return result;
}
