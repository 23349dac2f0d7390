/*
 * Times a left click that picks one of 10 000 lines, in select mode and in delete mode, against
 * the same click on a plain scene of selectable line items. The sets and an observer standing in
 * for the tool panel are made on first use; the clean-up detaches the observer before freeing
 * them. Delete runs undo each deletion untimed.
 */
#include "bench_support.h"

namespace
{

using namespace ShapeBench;

std::unique_ptr<MeaSet> g_mea;
std::unique_ptr<PlainSet> g_plain;

// The tool panel's answer to a pick: the picked item becomes current in the manager.
class PickAnswer : public ZVObserver
{
public:
    void UpdateObserver(int code, void* data) override
    {
        // Makes the picked item current, so the check after the select loop finds pCurGrpItem set.
        if (code == ZVMEA_NOTIFY_GRAPHICS_PICKED && g_mea)
            g_mea->m_pMgr->SetCurrentGraphics(data);
    }
} g_answer;

void setUp()
{
    if (!g_mea) {
        g_mea.reset(new MeaSet);
        g_plain.reset(new PlainSet(g_mea.get()));
        ZVMeaPluginsMgr::AttachObserver(&g_answer);
    }
}

// Points on the lines to pick, spread over the scene.
QPointF pickPoint(size_t i)
{
    // Steps through the segments by 7919 modulo 10 000: i = 1 picks segment 7919, i = 2 segment
    // 5838. The midpoint lies on that line.
    const QLineF& l = segments()[(i * 7919) % segments().size()];
    return l.pointAt(0.5);
}

void BM_MeaSelectPick(benchmark::State& state)
{
    setUp();
    ZVMeaPluginsMgr::SetGraphicsSelectState(true);
    size_t i = 0;
    for (auto _ : state)
        click(g_mea->m_pView, g_mea->m_pMgr, pickPoint(i++));
    if (!g_mea->m_pMgr->m_tGrpOperate.pCurGrpItem)
        state.SkipWithError("no item was picked");
    state.SetLabel("10000 labelled lines");
}

void BM_PlainSelectPick(benchmark::State& state)
{
    setUp();
    size_t i = 0;
    for (auto _ : state)
        click(g_plain->m_pView, nullptr, pickPoint(i++));
    if (g_plain->m_pScene->selectedItems().isEmpty())
        state.SkipWithError("no item was selected");
    state.SetLabel("10000 lines + texts");
}

void BM_MeaDeletePick(benchmark::State& state)
{
    setUp();
    ZVMeaPluginsMgr* mgr = g_mea->m_pMgr;
    ZVMeaPluginsMgr::SetGraphicsDeleteState(true);
    size_t i = 0;
    for (auto _ : state) {
        click(g_mea->m_pView, mgr, pickPoint(i++));
        state.PauseTiming();
        // The pick counts only if the manager's deleted list then holds exactly one item;
        // otherwise the run is marked as failed.
        if (mgr->m_tGrpOperate.lstDelGrpItems.size() != 1)
            state.SkipWithError("the pick deleted nothing");
        mgr->UnDeleteGraphics();
        state.ResumeTiming();
    }
    state.SetLabel("10000 labelled lines");
}

void BM_PlainDeletePick(benchmark::State& state)
{
    setUp();
    size_t i = 0;
    for (auto _ : state) {
        click(g_plain->m_pView, nullptr, pickPoint(i++));
        const QList<QGraphicsItem*> picked = g_plain->m_pScene->selectedItems();
        // Removing the selected items stands for deleting them without destroying them, so they
        // can be put back; a line takes its child label with it.
        for (QGraphicsItem* item : picked)
            g_plain->m_pScene->removeItem(item);
        state.PauseTiming();
        if (picked.size() != 1)
            state.SkipWithError("the pick selected nothing");
        for (QGraphicsItem* item : picked) {
            g_plain->m_pScene->addItem(item);
            // Clearing the selection after adding an item back keeps the next click's check from
            // counting it.
            item->setSelected(false);
        }
        state.ResumeTiming();
    }
    state.SetLabel("10000 lines + texts");
}

} // namespace

BENCHMARK(BM_MeaSelectPick)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainSelectPick)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MeaDeletePick)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainDeletePick)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    const std::vector<BenchRatio::Pair> pairs{{"BM_MeaSelectPick", "BM_PlainSelectPick", 2.0},
                                              {"BM_MeaDeletePick", "BM_PlainDeletePick", 2.0}};
    return ShapeBench::run(argc, argv, pairs, [] {
        ZVMeaPluginsMgr::DetachObserver(&g_answer);
        g_plain.reset();
        g_mea.reset();
    });
}
