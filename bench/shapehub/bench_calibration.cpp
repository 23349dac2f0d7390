/*
 * Times a calibration change on four views of measurement lines against relabelling four plain
 * twins by hand, each followed by a full redraw. setUp makes the shared views only once, and the
 * clean-up passed to run frees them while the application still exists. Each benchmark alternates
 * between two scales, so every iteration changes the texts.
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

// Builds a calibration of @p lengthPerPixel units per pixel over a 1000-pixel span; for 0.5 that
// is 500 μm over 1000 pixels.
_tagZVCALIBRATION calibration(double lengthPerPixel)
{
    _tagZVCALIBRATION c;
    c.strName = QStringLiteral("objective");
    c.strUnit = QStringLiteral("μm");
    c.dLength = lengthPerPixel * 1000.0;
    c.dPixels = 1000.0;
    c.dLengthPerPixel = lengthPerPixel;
    c.strImageSize = QStringLiteral("5184x3888");
    return c;
}

// Two calibrations in turn, each applied to four views, which are then redrawn.
void BM_MeaSetCalibration(benchmark::State& state)
{
    setUp();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        ZVMeaPluginsMgr::SetCalibration(calibration(odd ? 0.5 : 0.25));
        // Only the measurement views are redrawn here; the plain twins in g_views stay untouched.
        for (const auto& set : g_views.m_vecMea)
            redraw(set->m_pView, image);
    }
    state.SetLabel("4 views x 10000 labelled lines");
}

// New length and angle texts on every plain label, then the four views redrawn.
void BM_PlainRelabelRedraw(benchmark::State& state)
{
    setUp();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const std::vector<QLineF>& lines = segments();
    const QString unit = QStringLiteral("μm");
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        // Alternates the factor between 1.0 and 0.5, so each iteration writes texts that differ
        // from the last.
        const double factor = (odd ? 0.5 : 0.25) * 2.0;
        for (const auto& set : g_views.m_vecPlain) {
            for (int i = 0; i < kLines; ++i) {
                const QLineF& l = lines[size_t(i)];
                set->m_lstLabels.at(i)->setText(QStringLiteral("Line %1\n%2 %3\n%4°")
                                                    .arg(i + 1)
                                                    .arg(QString::number(l.length() * factor, 'f', 2), unit,
                                                         QString::number(l.angle(), 'f', 2)));
            }
            redraw(set->m_pView, image);
        }
    }
    state.SetLabel("4 views x 10000 lines + texts");
}

} // namespace

BENCHMARK(BM_MeaSetCalibration)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRelabelRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return ShapeBench::run(argc, argv, {{"BM_MeaSetCalibration", "BM_PlainRelabelRedraw", 1.5}}, [] { g_views.clear(); });
}
