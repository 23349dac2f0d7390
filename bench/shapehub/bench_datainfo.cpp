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
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetLabel("10000 lines");
}

// The same rows (number, name, length and angle texts) built with QString::number.
void BM_PlainRows(benchmark::State& state)
{
    setUp();
    const std::vector<QLineF>& lines = segments();
    const uint precision = ZVMeaGraphItem::s_uiPrecision;
    for (auto _ : state) {
        QList<QStringList> rows;
        for (int i = 0; i < kLines; ++i) {
            const QLineF& l = lines[size_t(i)];
            rows.append(QStringList{QString::number(int(ZVGRAPH_TYPE_LINE)), QStringLiteral("Line ") + QString::number(i + 1),
                                    QString::number(l.length(), 'f', int(precision)),
                                    QString::number(l.angle(), 'f', int(precision))});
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
