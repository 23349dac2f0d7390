/*
 * Times SaveCompareImage on a stack holding two views in compare mode against cv::hconcat of the
 * same two images followed by one cv::imwrite, once as BMP and once as TIFF. compare() builds the
 * stack, the files and the views on first use, and both benchmarks share them. main requires the
 * save to stay within 1.15 times the baseline.
 */
#include "ZVImageConvert.h"
#include "ZVImgStackedWidget.h"
#include "bench_viewdesk_support.h"

#include <opencv2/imgcodecs.hpp>

// Saving a compare of two 20-megapixel views: both measured images joined side by side and
// written, against joining the two images with cv::hconcat and writing them.
namespace
{
struct Compare
{
    QTemporaryDir dir;
    std::unique_ptr<ZVImgStackedWidget> stack;
    cv::Mat left;
    cv::Mat right;
};
std::unique_ptr<Compare> g_compare;

Compare& compare()
{
    if (g_compare)
        return *g_compare;
    g_compare = std::make_unique<Compare>();
    Compare& c = *g_compare;
    c.stack = std::make_unique<ZVImgStackedWidget>();
    c.stack->resize(1600, 1000);
    c.left = ZVViewdeskBench::micrograph(1);
    c.right = ZVViewdeskBench::micrograph(2);
    // The property is set just before each slotNewImageView, holding 1 for the first view and 2
    // for the second.
    int key = 0;
    for (cv::Mat* image : {&c.left, &c.right}) {
        const QString path = c.dir.filePath(QStringLiteral("view%1.tif").arg(++key));
        cv::imwrite(path.toStdString(), *image);
        c.stack->setProperty("pendingImageKey", key);
        c.stack->slotNewImageView(path, ZVImageConvert::ConvertCvToQImage(*image, nullptr, nullptr));
    }
    // Compare mode starts only after both views exist.
    c.stack->Compare(1);
    return c;
}

const char* suffix(benchmark::State& state)
{
    // Range 0 gives BMP and 1 gives TIFF; the same suffix is used for the path and the label.
    return state.range(0) == 0 ? "bmp" : "tif";
}

void BM_SaveCompare(benchmark::State& state)
{
    Compare& c = compare();
    const QString path = c.dir.filePath(QStringLiteral("saved.") + QLatin1String(suffix(state)));
    // Every iteration overwrites the same file.
    for (auto _ : state)
        c.stack->SaveCompareImage(path);
    state.SetLabel(std::string("two of ") + BenchRatio::label(c.left) + ", " + suffix(state));
}

void BM_HconcatWrite(benchmark::State& state)
{
    Compare& c = compare();
    const std::string path = c.dir.filePath(QStringLiteral("joined.") + QLatin1String(suffix(state))).toStdString();
    for (auto _ : state) {
        cv::Mat joined;
        cv::hconcat(c.left, c.right, joined);
        cv::imwrite(path, joined);
    }
    state.SetLabel(std::string("two of ") + BenchRatio::label(c.left) + ", " + suffix(state));
}

BENCHMARK(BM_SaveCompare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_HconcatWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
} // namespace

int main(int argc, char** argv)
{
    ZVViewdeskBench::App app(argc, argv);
    const int result = BenchRatio::run(argc, argv,
                                       {{"BM_SaveCompare/0/iterations:5/repeats:3/real_time",
                                         "BM_HconcatWrite/0/iterations:5/repeats:3/real_time", 1.15},
                                        {"BM_SaveCompare/1/iterations:5/repeats:3/real_time",
                                         "BM_HconcatWrite/1/iterations:5/repeats:3/real_time", 1.15}});
    // Released before App leaves scope, so the stack and the temporary folder go first.
    g_compare.reset();
    return result;
}
