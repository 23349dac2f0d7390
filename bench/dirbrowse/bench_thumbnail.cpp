#include "ZVLoadFolder.h"
#include "bench_support.h"

#include <QImage>

#include <malloc.h>

#include <chrono>
#include <map>
#include <string>

namespace
{

// The picture size the loader makes of a @p cols x @p rows image, as the baseline is asked for.
cv::Size pictureSize(int cols, int rows)
{
    return cv::Size(100, std::max(1, int(std::lround(100.0 * rows / cols))));
}

// A file of the benchmark: its side, colour or grey, and format.
struct Sample
{
    int side;
    bool colour;
    const char* suffix;

    std::string name() const { return std::to_string(side) + (colour ? "_colour_" : "_grey_") + suffix; }
    std::string label() const
    {
        return std::to_string(side) + "x" + std::to_string(side) + (colour ? " colour " : " grey ") + (std::string(suffix) == "png" ? "PNG" : "JPEG");
    }
};

// Returns the file of @p sample, written once below ZV_BENCH_DIR (or the temporary folder) and
// kept for later runs: a camera-like picture, JPEG at quality 90.
QString sampleFile(const Sample& sample)
{
    const QString base = qEnvironmentVariableIsSet("ZV_BENCH_DIR") ? qEnvironmentVariable("ZV_BENCH_DIR") : QDir::tempPath();
    const QString folder = base + QStringLiteral("/zvbench-dirbrowse/thumbnail");
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(sample.name()) + QLatin1Char('.') + QLatin1String(sample.suffix);
    if (QFileInfo(path).size() > 0)
        return path;
    QDir().mkpath(folder);
    std::fprintf(stderr, "writing %s\n", qPrintable(path));
    cv::Mat image = BenchRatio::photo(sample.side, sample.side, unsigned(sample.side));
    if (!sample.colour)
        cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
    // Written under another name first, so that a run stopped meanwhile leaves no cut file.
    const QString partial = folder + QStringLiteral("/part-") + QFileInfo(path).fileName();
    if (cv::imwrite(partial.toStdString(), image, {cv::IMWRITE_JPEG_QUALITY, 90}))
        QFile::rename(partial, path);
    return path;
}

// Reads @p path once, so that neither side pays for the disk.
void warm(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd())
        benchmark::DoNotOptimize(file.read(1 << 24).size());
}

// The peak resident growth of the baseline of each file, shown beside the thumbnail's.
std::map<std::string, double> g_baselinePeak;

// The picture the folder loader makes of the file: read through the reading gate, reduced where
// the format decodes reduced, scaled to 100 pixels wide.
void thumbnail(benchmark::State& state, const Sample& sample)
{
    const QString path = sampleFile(sample);
    warm(path);
    double peak = 0.0;
    QSize size;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        peak = std::max(peak, BenchGui::peakResidentGrowth([&] { size = ZVLoadFolder::MakeImagePicture(path).size(); }));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double image = double(sample.side) * sample.side * (sample.colour ? 3 : 1);
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_images"] = peak / image;
    state.counters["imread_peak_MB"] = g_baselinePeak[sample.name()] / 1e6;
    state.SetLabel(sample.label() + " -> " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
    if (size != QSize(100, pictureSize(sample.side, sample.side).height))
        state.SkipWithError("the picture has not the size of the loader's pictures");
}

// cv::imread of the same file, then cv::resize to the same picture size.
void imreadResize(benchmark::State& state, const Sample& sample)
{
    const QString path = sampleFile(sample);
    warm(path);
    double peak = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        peak = std::max(peak, BenchGui::peakResidentGrowth([&] {
            const cv::Mat image = cv::imread(path.toStdString());
            cv::Mat picture;
            cv::resize(image, picture, pictureSize(image.cols, image.rows));
            benchmark::DoNotOptimize(picture.data);
        }));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    g_baselinePeak[sample.name()] = peak;
    const double image = double(sample.side) * sample.side * (sample.colour ? 3 : 1);
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_images"] = peak / image;
    state.SetLabel(sample.label());
}

// The look at the file's header that decides whether its picture waits for the others.
void largeFileCheck(benchmark::State& state, const Sample& sample)
{
    const QString path = sampleFile(sample);
    warm(path);
    bool large = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        large = ZVLoadFolder::IsLargeFile(path, 1);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(sample.label() + (large ? ": large" : ": ordinary"));
}

} // namespace

int main(int argc, char** argv)
{
    // Large buffers are mapped on their own and given back when freed, so that each side's peak
    // is measured from the same resident start.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    std::vector<BenchRatio::Pair> pairs;
    std::vector<BenchRatio::Limit> limits;
    for (const int side : {4000, 12000, 16000}) {
        for (const char* suffix : {"png", "jpg"}) {
            for (const bool colour : {false, true}) {
                const Sample sample{side, colour, suffix};
                const std::string op = "BM_Thumbnail_" + sample.name();
                const std::string base = "BM_ImreadResize_" + sample.name();
                // The baseline first: the thumbnail shows the baseline's peak beside its own.
                for (const auto& b : {std::make_pair(base, &imreadResize), std::make_pair(op, &thumbnail)}) {
                    benchmark::RegisterBenchmark(b.first.c_str(), [sample, fn = b.second](benchmark::State& state) { fn(state, sample); })
                        ->UseManualTime()
                        ->Iterations(1)
                        ->Repetitions(3)
                        ->ReportAggregatesOnly(false)
                        ->Unit(benchmark::kMillisecond);
                }
                benchmark::RegisterBenchmark(("BM_LargeFileCheck_" + sample.name()).c_str(), [sample](benchmark::State& state) {
                    largeFileCheck(state, sample);
                })->UseManualTime()->Unit(benchmark::kMillisecond);
                pairs.push_back({op, base, 1.0});
                limits.push_back({op, "peak_MB", "imread_peak_MB"});
            }
        }
    }
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    return BenchRatio::run(argc, argv, std::move(pairs), std::move(limits));
}
