/*
 * Compares the manager's export of one row per item for 10 000 measurement lines with building
 * rows of the same shape from the segments with QString::number. The measurement set is made on
 * first use and reset by the clean-up given to run.
 */
#include "bench_support.h"

namespace
{

using namespace ShapeBench;

std::unique_ptr<MeaSet> g_mea;

void setUp()
{
    if (!g_mea)
        g_mea.reset(new MeaSet);
}

void BM_MeaDataInfo(benchmark::State& state)
{
    setUp();
    for (auto _ : state) {
        QList<QStringList> rows;
        g_mea->m_pMgr->GetAllGraphicsDataInfo(rows);
        // Passing the row count to DoNotOptimize makes the collected rows count as used.
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetLabel("10000 lines");
}

// The same rows built with QString::number: number, name, then one cell per data type, the
// length and the angle filled.
void BM_PlainRows(benchmark::State& state)
{
    setUp();
    const std::vector<QLineF>& lines = segments();
    const int precision = int(ZVMeaGraphItem::s_uiPrecision);
    // Takes the data types in the map's key order, so each row has one cell per type in that
    // order; types other than length and angle get an empty cell.
    const QList<_tagZVGRAPH_DATA_TYPE> types = ZVMeaGraphItem::s_mapDataTypeString.keys();
    const QString name = QStringLiteral("Line");
    for (auto _ : state) {
        QList<QStringList> rows;
        for (int i = 0; i < kLines; ++i) {
            const QLineF& l = lines[size_t(i)];
            QStringList row;
            row.reserve(2 + types.size());
            row << QString::number(int(ZVGRAPH_TYPE_LINE)) << name + QString::number(i + 1);
            for (_tagZVGRAPH_DATA_TYPE type : types) {
                if (type == ZVGRAPH_DATA_LENGTH)
                    row << QString::number(l.length(), 'f', precision);
                else if (type == ZVGRAPH_DATA_ANGLE)
                    row << QString::number(l.angle(), 'f', precision);
                else
                    row << QString();
            }
            rows.append(row);
        }
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetLabel("10000 rows");
}

} // namespace

BENCHMARK(BM_MeaDataInfo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return ShapeBench::run(argc, argv, {{"BM_MeaDataInfo", "BM_PlainRows", 1.5}}, [] { g_mea.reset(); });
}
