#include "bench_support.h"

namespace
{

using namespace FlowBench;

std::unique_ptr<FlowSet> g_flow;

// Building with 200 graphics: the refresh on a change event fills 200 rows, each with its
// data-type box; the boxes of the previous fill are deleted as the event loop would.
void BM_BuildingRefresh(benchmark::State& state)
{
    if (!g_flow) {
        g_flow = std::make_unique<FlowSet>();
        g_flow->child<QCheckBox>("checkBoxStartBuild")->click();
        g_flow->drawLines(kRows);
        settle();
    }
    for (auto _ : state) {
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
        settle();
    }
    auto* table = g_flow->child<QTableWidget>("tableWidget");
    const int boxes = table->findChildren<QComboBox*>().size();
    if (table->rowCount() != kRows || boxes != kRows)
        state.SkipWithError("not one data-type box per row");
    state.counters["boxes"] = boxes;
    state.SetLabel("200 graphics");
}

// Filling 200 rows with one QComboBox cell widget each, the previous ones deleted likewise.
void BM_ComboRows(benchmark::State& state)
{
    QTableWidget table(0, 6);
    const QStringList entries{QStringLiteral("Length"), QStringLiteral("Angle")};
    for (auto _ : state) {
        table.clearContents();
        table.setRowCount(kRows);
        for (int row = 0; row < kRows; ++row) {
            auto* combo = new QComboBox;
            combo->addItems(entries);
            table.setCellWidget(row, 1, combo);
        }
        settle();
    }
    const int boxes = table.findChildren<QComboBox*>().size();
    if (boxes != kRows)
        state.SkipWithError("not one box per row");
    state.counters["boxes"] = boxes;
    state.SetLabel("200 rows");
}

} // namespace

BENCHMARK(BM_BuildingRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_ComboRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

int main(int argc, char** argv)
{
    return FlowBench::run(argc, argv, {{"BM_BuildingRefresh", "BM_ComboRows", 1.3}}, [] { g_flow.reset(); });
}
