/*
 * Times one run step of the metrics-flow panel against the plain Qt work of reading the same
 * template and filling a table. BM_RunStep builds its FlowSet only on its first run, then writes
 * and applies a 200-row template and draws 150 lines. Each timed iteration sends the
 * graphics-changed event and settles the event queue. BM_ReadAndFill re-reads the file through
 * QSettings on every iteration. main pairs the two with 1.5 as the allowed time ratio and frees
 * the shared panel in the clean-up.
 */
#include "bench_support.h"

namespace
{

using namespace FlowBench;

// Kept across BM_RunStep's repetitions and reset by the clean-up passed to run, so the panel is
// deleted while the application still exists.
std::unique_ptr<FlowSet> g_flow;

// A run of a 200-row template with 150 rows measured: one step re-reads the template, rebuilds
// the table, judges the measured rows and arms the next row's tool.
void BM_RunStep(benchmark::State& state)
{
    if (!g_flow) {
        writeTemplate(QStringLiteral("Bench"), kRows);
        g_flow = std::make_unique<FlowSet>();
        g_flow->child<QCheckBox>("checkBoxStartApply")->click();
        auto* templates = g_flow->child<QComboBox>("comboBoxName");
        templates->setCurrentIndex(templates->findText(QStringLiteral("Bench")));
        g_flow->child<QPushButton>("pushButtonApply")->click();
        g_flow->drawLines(150);
        settle();
    }
    for (auto _ : state) {
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
        settle();
    }
    auto* table = g_flow->child<QTableWidget>("tableWidget");
    // Row 149 having a result cell while row 150 has none means exactly rows 0 to 149 were judged.
    if (table->rowCount() != kRows || !table->item(149, 5) || table->item(150, 5))
        state.SkipWithError("the run is not at row 150 of 200");
    state.SetLabel("200 rows, 150 measured");
}

// Reading the same file with QSettings, then filling a plain 200 x 6 table with its texts.
void BM_ReadAndFill(benchmark::State& state)
{
    // The file is written once, but each iteration opens a new QSettings so the template is read
    // afresh.
    writeTemplate(QStringLiteral("Bench"), kRows);
    const QString path = ZVMeaMetricsFlow::TemplatePath(QStringLiteral("Bench"));
    QTableWidget table(0, 6);
    const QStringList keys{"Type", "TypeNo", "DataType", "Tolerance", "Standard"};
    for (auto _ : state) {
        QSettings settings(path, QSettings::IniFormat);
        const int rows = settings.value(QStringLiteral("Number")).toInt();
        table.clearContents();
        table.setRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            settings.beginGroup(QStringLiteral("Number") + QString::number(row));
            // Columns 0 to 4 take the five keys in order, and column 5 is left empty.
            for (int column = 0; column < 5; ++column)
                table.setItem(row, column, new QTableWidgetItem(settings.value(keys.at(column)).toString()));
            table.setItem(row, 5, new QTableWidgetItem(QString()));
            settings.endGroup();
        }
        settle();
    }
    state.SetLabel("200 rows");
}

} // namespace

BENCHMARK(BM_RunStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_ReadAndFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

int main(int argc, char** argv)
{
    return FlowBench::run(argc, argv, {{"BM_RunStep", "BM_ReadAndFill", 1.5}}, [] { g_flow.reset(); });
}
