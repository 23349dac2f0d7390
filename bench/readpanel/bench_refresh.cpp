// The data panel's refresh, which runs on every code 9 and 13 (a rename sends one per
// keystroke): 10 000 complete line items, against refilling a QTableWidget with the same rows
// from precomputed texts. The refresh runs after a rename of one item (the common case) and
// after a switch to another view whose lengths and angles all differ (every such cell is
// rewritten), and into an emptied table (every item is made anew). A last run reports the resident size that 100 refreshes add.
#include "zvbenchmeasurements.h"

#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>

namespace
{
constexpr int c_items = 10000;

BenchMeasurements* g_data = nullptr;

void refreshAfterRename(benchmark::State& state)
{
    ZVMeaGraphItem* item = g_data->manager(0)->m_lstLayers.at(1)->m_lstGrpItems.at(4321);
    int keystroke = 0;
    g_data->panel()->ActivateControlUI(g_data->manager(0));
    for (auto _ : state) {
        item->SetGraphicsName(QStringLiteral("Renamed").left(1 + keystroke++ % 7), -1);
        g_data->panel()->UpdateControlUI();
    }
    state.SetLabel("10000 line items, one renamed");
}

void refreshAfterViewSwitch(benchmark::State& state)
{
    int view = 0;
    for (auto _ : state) {
        view = 1 - view;
        // The activation refreshes the panel with the other view's rows.
        g_data->panel()->ActivateControlUI(g_data->manager(view));
    }
    state.SetLabel("10000 line items, the other view's");
}

void tableRefill(benchmark::State& state)
{
    // The same rows, precomputed, in the table's order (the last row of the manager at the top).
    const QList<QStringList>& rows = g_data->rows();
    const QStringList headers = g_data->headers();
    QWidget host;
    auto* table = new QTableWidget(&host);
    table->resize(905, 300);
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int columns = headers.size();
    for (auto _ : state) {
        table->setUpdatesEnabled(false);
        table->clearContents();
        table->setRowCount(rows.size());
        const int n = rows.size();
        for (int i = n; i >= 1; --i) {
            const QStringList& row = rows.at(i - 1);
            for (int j = 0; j < columns; ++j)
                table->setItem(n - i, j, new QTableWidgetItem(j == 0 ? QString() : row.value(j)));
        }
        table->setUpdatesEnabled(true);
    }
    state.SetLabel("10000 rows of texts");
}

void refreshIntoEmptyTable(benchmark::State& state)
{
    auto* table = g_data->panel()->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    g_data->panel()->ActivateControlUI(g_data->manager(0));
    for (auto _ : state) {
        state.PauseTiming();
        table->setRowCount(0);
        state.ResumeTiming();
        g_data->panel()->UpdateControlUI();
    }
    state.SetLabel("10000 line items, all items new");
}

void residentGrowth(benchmark::State& state)
{
    g_data->panel()->ActivateControlUI(g_data->manager(1));
    g_data->panel()->ActivateControlUI(g_data->manager(0));
    const double before = BenchGui::residentBytes();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            g_data->panel()->ActivateControlUI(g_data->manager(i % 2));
    }
    const double after = BenchGui::residentBytes();
    state.counters["rss_MiB"] = after / (1024.0 * 1024.0);
    state.counters["growth_%"] = before > 0.0 ? (after - before) * 100.0 / before : 0.0;
    state.SetLabel("100 refreshes switching views; goal: growth below 5 %");
}
} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    BenchMeasurements data(c_items);
    g_data = &data;
    benchmark::RegisterBenchmark("refresh_after_rename", refreshAfterRename)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    benchmark::RegisterBenchmark("refresh_after_view_switch", refreshAfterViewSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    benchmark::RegisterBenchmark("refresh_into_empty_table", refreshIntoEmptyTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    benchmark::RegisterBenchmark("refill_table_widget", tableRefill)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    benchmark::RegisterBenchmark("resident_after_100_refreshes", residentGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);
    const int result = BenchRatio::run(argc, argv,
                                       {{"refresh_after_rename", "refill_table_widget", 1.5},
                                        {"refresh_after_view_switch", "refill_table_widget", 1.5},
                                        {"refresh_into_empty_table", "refill_table_widget", 1.5}});
    g_data = nullptr;
    return result;
}
