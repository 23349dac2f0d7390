#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "bench_viewdesk_support.h"

#include <QImage>
#include <opencv2/imgcodecs.hpp>

// A new view of a 20-megapixel image (image event 2) while another view is active: the display
// image is made, the new model parks the pixels in its temporary pair, the view is activated.
namespace
{
std::unique_ptr<ZVImgStackedWidget> g_stack;

ZVImgStackedWidget& stack()
{
    if (!g_stack) {
        g_stack = std::make_unique<ZVImgStackedWidget>();
        g_stack->resize(1600, 1000);
    }
    return *g_stack;
}

const cv::Mat& source()
{
    static const cv::Mat image = ZVViewdeskBench::micrograph(3);
    return image;
}

// @p loaded: the active view's image is in the working pair (it must be parked, two more writes);
// otherwise the active view is one made the same way, whose pixels are in its pair already.
void createView(benchmark::State& state, bool loaded)
{
    ZVImgStackedWidget& s = stack();
    cv::Mat image = source().clone();
    for (auto _ : state) {
        state.PauseTiming();
        s.slotCloseAllImage();
        s.CreateImageView(&image);
        if (loaded)
            s.GetCurImgMgr()->GetImgCore()->BeforeDealing();
        state.ResumeTiming();
        s.CreateImageView(&image);
    }
    s.slotCloseAllImage();
    state.SetLabel(BenchRatio::label(image));
}

void BM_CreateImageView(benchmark::State& state)
{
    createView(state, false);
}

void BM_CreateImageViewLoadedActive(benchmark::State& state)
{
    createView(state, true);
}

// The display image and the two writes of the pair, same files and parameters.
void BM_ConvertAndWritePair(benchmark::State& state)
{
    cv::Mat image = source().clone();
    QTemporaryDir dir;
    const std::string cur = dir.filePath(QStringLiteral("0Cur.tif")).toStdString();
    const std::string bak = dir.filePath(QStringLiteral("0Bak.tif")).toStdString();
    for (auto _ : state) {
        std::unique_ptr<QImage> display(ZVImageConvert::ConvertCvToQImage(image, nullptr, nullptr));
        cv::imwrite(cur, image);
        cv::imwrite(bak, image);
        benchmark::DoNotOptimize(display.get());
    }
    state.SetLabel(BenchRatio::label(image));
}

BENCHMARK(BM_CreateImageView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_ConvertAndWritePair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_CreateImageViewLoadedActive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);
} // namespace

int main(int argc, char** argv)
{
    ZVViewdeskBench::App app(argc, argv);
    const int result = BenchRatio::run(argc, argv,
                                       {{"BM_CreateImageView", "BM_ConvertAndWritePair", 1.15},
                                        {"BM_CreateImageViewLoadedActive", "BM_ConvertAndWritePair", 1.15}});
    g_stack.reset();
    return result;
}
