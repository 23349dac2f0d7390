/*
 * Measures the heap each labelled line takes against a plain line with a text item, from the
 * growth of the heap in use across one fill of 10 000, and prints their ratio against a goal of 2.
 */
#include "bench_support.h"

namespace
{

using namespace ShapeBench;

double g_meaBytes = 0.0;
double g_plainBytes = 0.0;

// Times filling a view with 10 000 labelled lines and reports the heap each one takes.
void BM_MeaItemHeap(benchmark::State& state)
{
    MeaSet mea(false);
    for (auto _ : state) {
        const long long before = BenchGui::heapInUse();
        mea.fill();
        // Each iteration overwrites the global, so the counter and the printed ratio keep the last
        // of the three iterations; 4 000 000 bytes over 10 000 lines gives 400 per item.
        g_meaBytes = double(BenchGui::heapInUse() - before) / kLines;
        state.PauseTiming();
        mea.m_pMgr->DeleteAllLayers();
        state.ResumeTiming();
    }
    state.counters["bytes_per_item"] = g_meaBytes;
    state.SetLabel("10000 labelled lines");
}

void BM_PlainPairHeap(benchmark::State& state)
{
    MeaSet model;
    PlainSet plain(&model, false);
    for (auto _ : state) {
        const long long before = BenchGui::heapInUse();
        plain.fill();
        g_plainBytes = double(BenchGui::heapInUse() - before) / kLines;
        state.PauseTiming();
        qDeleteAll(plain.m_lstLines);
        state.ResumeTiming();
    }
    state.counters["bytes_per_item"] = g_plainBytes;
    state.SetLabel("10000 lines + texts");
}

} // namespace

BENCHMARK(BM_MeaItemHeap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainPairHeap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    const int result = ShapeBench::run(argc, argv, {});
    // The ratio is printed only when the plain benchmark grew the heap, which also keeps the
    // division from being by zero; a run that skips it prints no ratio.
    if (g_plainBytes > 0.0) {
        const double ratio = g_meaBytes / g_plainBytes;
        std::printf("\n%-34s %-40s %8s %6s\n", "heap per item", "baseline", "ratio", "goal");
        std::printf("%-34s %-40s %7.2fx %5.1fx %s\n", "labelled line (bytes)", "line + text item (bytes)", ratio, 2.0,
                    ratio <= 2.0 ? "reached" : "NOT reached");
        std::printf("%.0f bytes per labelled line, %.0f per plain pair\n", g_meaBytes, g_plainBytes);
    }
    return result;
}
