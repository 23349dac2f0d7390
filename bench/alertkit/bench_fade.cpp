// The status of a 1 000-image merge job: 1 000 fades on one parent, against QLabel::setText
// 1 000 times. Afterwards one notice and one timer are alive.
#include "ZVMessageBox.h"

#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace
{
// Number of texts per iteration. It is also the denominator in each text, so the texts run from
// "Image Stitching 1/1000" to "Image Stitching 1000/1000".
constexpr int c_calls = 1000;

// Built once, outside the timed loop, so both benchmarks time only the display calls and not the
// string formatting.
std::vector<QString> statusTexts()
{
    std::vector<QString> texts;
    for (int i = 1; i <= c_calls; ++i)
        texts.push_back(QStringLiteral("Image Stitching %1/%2").arg(i).arg(c_calls));
    return texts;
}

void fades(benchmark::State& state)
{
    ZVMessageBox::SetTestMode(false);
    const std::vector<QString> texts = statusTexts();
    QWidget stack;
    stack.resize(800, 600);
    stack.show();
    // Each iteration issues all 1000 calls. processEvents runs with timing paused, so for both
    // benchmarks the handling of posted events stays out of the measured time.
    for (auto _ : state) {
        for (const QString& text : texts)
            ZVMessageBox::fade(&stack, text, 2.0);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Counted once, after the last iteration, so the counters show what is still alive under the
    // parent after every fade has been issued.
    const QList<QWidget*> notices = stack.findChildren<QWidget*>(QStringLiteral("ZVFadeNotice"));
    int timers = 0;
    for (QWidget* notice : notices)
        timers += notice->findChildren<QTimer*>().size();
    state.counters["notices"] = notices.size();
    state.counters["timers"] = timers;
    state.SetLabel("1000 texts on one parent");
}

void labelTexts(benchmark::State& state)
{
    const std::vector<QString> texts = statusTexts();
    QWidget stack;
    stack.resize(800, 600);
    // The label sits in a layout, so setText works against a laid-out widget as a status label
    // would.
    auto* layout = new QVBoxLayout(&stack);
    auto* label = new QLabel(&stack);
    layout->addWidget(label);
    stack.show();
    for (auto _ : state) {
        for (const QString& text : texts)
            label->setText(text);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel("1000 texts on one label");
}
} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("fade_1000", fades)->Unit(benchmark::kMicrosecond)->Repetitions(5);
    benchmark::RegisterBenchmark("label_setText_1000", labelTexts)->Unit(benchmark::kMicrosecond)->Repetitions(5);
    // The pair is reached when fade_1000 takes at most twice the time of label_setText_1000.
    // Reporter uses the fastest of the five repetitions of each.
    return BenchRatio::run(argc, argv, {{"fade_1000", "label_setText_1000", 2.0}});
}
