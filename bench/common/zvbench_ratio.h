#ifndef ZVBENCH_RATIO_H
#define ZVBENCH_RATIO_H

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace BenchRatio
{

// A camera frame of 5472 x 3648 (20 megapixels) as used by every tone benchmark.
constexpr int kRows = 3648;
constexpr int kCols = 5472;

inline cv::Mat frame8()
{
    cv::Mat m(kRows, kCols, CV_8UC3);
    cv::RNG rng(20);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

// The 16-bit twin of frame8(): every sample multiplied by 257.
inline cv::Mat frame16()
{
    cv::Mat m;
    frame8().convertTo(m, CV_16UC3, 257.0);
    return m;
}

// A camera-like picture (8-bit BGR): smooth structure with sensor noise, which compresses as
// photographs do; the same @p seed gives the same picture.
inline cv::Mat photo(int rows, int cols, unsigned seed)
{
    cv::RNG rng(seed);
    cv::Mat coarse(std::max(1, rows / 16), std::max(1, cols / 16), CV_8UC3);
    rng.fill(coarse, cv::RNG::UNIFORM, 0, 256);
    cv::Mat image;
    cv::resize(coarse, image, cv::Size(cols, rows), 0, 0, cv::INTER_CUBIC);
    cv::Mat noise(rows, cols, CV_8UC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 6);
    cv::add(image, noise, image, cv::noArray(), CV_8U);
    return image;
}

// Returns a matrix of @p size and @p type whose pages are already mapped.
inline cv::Mat touched(cv::Size size, int type)
{
    return cv::Mat(size, type, cv::Scalar::all(0));
}

inline std::string label(const cv::Mat& m)
{
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d %dU C%d", m.cols, m.rows, m.depth() == CV_16U ? 16 : 8, m.channels());
    return text;
}

// An operation and its baseline, each named by its function name (when it runs with one set of
// arguments) or by its full run name as printed ("BM_Smooth/2/3/real_time"), and the largest
// ratio of their times that meets the goal.
struct Pair
{
    std::string operation;
    std::string baseline;
    double goal;
};

// A figure that an operation reports in its counter @p counter, to stay at or below the value of
// its counter @p goalCounter (a peak memory against the memory allowed, say).
struct Limit
{
    std::string operation;
    std::string counter;
    std::string goalCounter;
};

// The console reporter, followed by the ratio of each operation's real time to its baseline's
// and by each limited figure beside its goal.
class Reporter : public benchmark::ConsoleReporter
{
public:
    explicit Reporter(std::vector<Pair> pairs, std::vector<Limit> limits = {})
        : m_pairs(std::move(pairs))
        , m_limits(std::move(limits))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions, the fastest one stands for the operation: the least disturbed by
        // other work on the machine. A limited figure counts at its largest.
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            const double t = run.GetAdjustedRealTime();
            keepFastest(m_runs, run.run_name.str(), t);
            keepFastest(m_functions, run.run_name.function_name, t);
            for (const auto& counter : run.counters) {
                const std::string key = run.run_name.function_name + '\n' + counter.first;
                const auto seen = m_figures.find(key);
                if (seen == m_figures.end() || counter.second.value > seen->second)
                    m_figures[key] = counter.second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %-40s %8s %7s\n", "operation", "baseline", "ratio", "goal");
        for (const Pair& p : m_pairs) {
            const double op = timeOf(p.operation);
            const double base = timeOf(p.baseline);
            if (op <= 0.0 || base <= 0.0)
                continue;
            const double ratio = op / base;
            std::printf("%-34s %-40s %7.2fx %6.2fx %s\n", p.operation.c_str(), p.baseline.c_str(), ratio, p.goal,
                        ratio <= p.goal ? "reached" : "NOT reached");
        }
        if (m_limits.empty())
            return;
        std::printf("\n%-34s %-24s %12s %12s\n", "operation", "figure", "value", "goal");
        for (const Limit& l : m_limits) {
            const auto value = m_figures.find(l.operation + '\n' + l.counter);
            const auto goal = m_figures.find(l.operation + '\n' + l.goalCounter);
            if (value == m_figures.end() || goal == m_figures.end())
                continue;
            std::printf("%-34s %-24s %12.1f %12.1f %s\n", l.operation.c_str(), l.counter.c_str(), value->second,
                        goal->second, value->second <= goal->second ? "reached" : "NOT reached");
        }
    }

private:
    static void keepFastest(std::map<std::string, double>& times, const std::string& name, double t)
    {
        const auto it = times.find(name);
        if (it == times.end() || t < it->second)
            times[name] = t;
    }

    // Returns the time of the run or function @p name, or 0 when none ran.
    double timeOf(const std::string& name) const
    {
        auto it = m_runs.find(name);
        if (it != m_runs.end())
            return it->second;
        it = m_functions.find(name);
        return it != m_functions.end() ? it->second : 0.0;
    }

    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_runs;      // by full run name
    std::map<std::string, double> m_functions; // by function name
    std::vector<Limit> m_limits;
    std::map<std::string, double> m_figures;   // largest value of each operation's counter
};

// Registers @p fn under @p name, timed by wall clock since the kernels run on several threads.
template <typename Fn>
void add(const std::string& name, const std::string& label, Fn fn, benchmark::TimeUnit unit = benchmark::kMillisecond)
{
    benchmark::RegisterBenchmark(name.c_str(), [fn, label](benchmark::State& state) {
        for (auto _ : state)
            fn();
        state.SetLabel(label);
    })->UseRealTime()->Unit(unit);
}

// Runs the registered benchmarks and prints the ratios and the limited figures;
// ZV_BENCH_THREADS=<n> sets OpenCV's thread count (for both sides of every pair), which steadies
// the ratios on a busy machine.
inline int run(int argc, char** argv, std::vector<Pair> pairs, std::vector<Limit> limits = {})
{
    if (const char* threads = std::getenv("ZV_BENCH_THREADS"))
        cv::setNumThreads(std::atoi(threads));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Reporter reporter(std::move(pairs), std::move(limits));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchRatio

#endif // ZVBENCH_RATIO_H
