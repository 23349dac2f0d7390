/*
 * Times switching four measurement views between tool and select mode through the manager's static
 * calls, against setting a cross or open-hand cursor on each plain viewport, line and label. Both
 * alternate on every iteration, so each one is a real change.
 */
#include "bench_support.h"

namespace
{

using namespace ShapeBench;

ViewPairs g_views;

void setUp()
{
    g_views.make(4);
}

// One mode switch per iteration, tool and select mode in turn, on four views.
void BM_MeaModeSwitch(benchmark::State& state)
{
    setUp();
    bool tool = false;
    for (auto _ : state) {
        tool = !tool;
        // The setters are static calls on the manager class, made once per iteration without
        // naming a view.
        if (tool)
            ZVMeaPluginsMgr::SetGraphicsToolState(true);
        else
            ZVMeaPluginsMgr::SetGraphicsSelectState(true);
    }
    state.SetLabel("4 views x 10000 labelled lines");
}

// The same cursors set on every viewport and every plain item.
void BM_PlainSetCursor(benchmark::State& state)
{
    setUp();
    bool tool = false;
    for (auto _ : state) {
        tool = !tool;
        const QCursor cursor(tool ? Qt::CrossCursor : Qt::OpenHandCursor);
        for (const auto& set : g_views.m_vecPlain) {
            set->m_pView->viewport()->setCursor(cursor);
            for (QGraphicsLineItem* line : qAsConst(set->m_lstLines))
                line->setCursor(cursor);
            for (QGraphicsSimpleTextItem* label : qAsConst(set->m_lstLabels))
                label->setCursor(cursor);
        }
    }
    state.SetLabel("4 views x 10000 lines + texts");
}

} // namespace

BENCHMARK(BM_MeaModeSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSetCursor)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return ShapeBench::run(argc, argv, {{"BM_MeaModeSwitch", "BM_PlainSetCursor", 1.2}}, [] { g_views.clear(); });
}
