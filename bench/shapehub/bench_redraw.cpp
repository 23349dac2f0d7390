/*
 * Times rendering a whole 2592 x 1944 view of 10 000 labelled lines into an image against the same
 * render of the plain twin. Both sets are made on first use, and the clean-up frees the plain set
 * before the measurement set it was built from.
 */
#include "bench_support.h"

namespace
{

using namespace ShapeBench;

std::unique_ptr<MeaSet> g_mea;
std::unique_ptr<PlainSet> g_plain;

void setUp()
{
    if (!g_mea) {
        g_mea.reset(new MeaSet);
        g_plain.reset(new PlainSet(g_mea.get()));
    }
}

void BM_MeaRedraw(benchmark::State& state)
{
    setUp();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        redraw(g_mea->m_pView, image);
        // Marks the pixels as used so the render is not optimised away.
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("2592x1944, 10000 labelled lines");
}

void BM_PlainRedraw(benchmark::State& state)
{
    setUp();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        redraw(g_plain->m_pView, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("2592x1944, 10000 lines + texts");
}

} // namespace

BENCHMARK(BM_MeaRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return ShapeBench::run(argc, argv, {{"BM_MeaRedraw", "BM_PlainRedraw", 1.5}}, [] {
        g_plain.reset();
        g_mea.reset();
    });
}
