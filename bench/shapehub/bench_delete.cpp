/*
 * Times deleting 10 000 labelled lines through the manager's DeleteAllLayers against deleting 10
 * 000 plain line items with their texts; each iteration refills untimed, so only the deletion is
 * measured.
 */
#include "bench_support.h"

namespace
{

using namespace ShapeBench;

void BM_MeaDeleteAllLayers(benchmark::State& state)
{
    MeaSet mea(false);
    for (auto _ : state) {
        state.PauseTiming();
        mea.fill();
        state.ResumeTiming();
        mea.m_pMgr->DeleteAllLayers();
    }
    state.SetLabel("10000 labelled lines");
}

void BM_PlainDeleteItems(benchmark::State& state)
{
    MeaSet model;
    PlainSet plain(&model, false);
    for (auto _ : state) {
        state.PauseTiming();
        plain.fill();
        state.ResumeTiming();
        // Deleting each line item also deletes its child text item.
        qDeleteAll(plain.m_lstLines);
    }
    state.SetLabel("10000 lines + texts");
}

} // namespace

BENCHMARK(BM_MeaDeleteAllLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainDeleteItems)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return ShapeBench::run(argc, argv, {{"BM_MeaDeleteAllLayers", "BM_PlainDeleteItems", 1.5}});
}
