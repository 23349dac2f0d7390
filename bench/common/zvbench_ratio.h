#ifndef ZVBENCH_RATIO_H
#define ZVBENCH_RATIO_H

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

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

// The console reporter, followed by the ratio of each operation's real time to its baseline's.
class Reporter : public benchmark::ConsoleReporter
{
public:
    explicit Reporter(std::vector<Pair> pairs)
        : m_pairs(std::move(pairs))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions, the fastest one stands for the operation: the least disturbed by
        // other work on the machine.
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            const double t = run.GetAdjustedRealTime();
            keepFastest(m_runs, run.run_name.str(), t);
            keepFastest(m_functions, run.run_name.function_name, t);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %-40s %8s %6s\n", "operation", "baseline", "ratio", "goal");
        for (const Pair& p : m_pairs) {
            const double op = timeOf(p.operation);
            const double base = timeOf(p.baseline);
            if (op <= 0.0 || base <= 0.0)
                continue;
            const double ratio = op / base;
            std::printf("%-34s %-40s %7.2fx %5.1fx %s\n", p.operation.c_str(), p.baseline.c_str(), ratio, p.goal,
                        ratio <= p.goal ? "reached" : "NOT reached");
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

// Runs the registered benchmarks and prints the ratios; ZV_BENCH_THREADS=<n> sets OpenCV's
// thread count (for both sides of every pair), which steadies the ratios on a busy machine.
inline int run(int argc, char** argv, std::vector<Pair> pairs)
{
    if (const char* threads = std::getenv("ZV_BENCH_THREADS"))
        cv::setNumThreads(std::atoi(threads));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Reporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchRatio

#endif // ZVBENCH_RATIO_H
