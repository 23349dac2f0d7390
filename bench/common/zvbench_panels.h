#ifndef ZVBENCH_PANELS_H
#define ZVBENCH_PANELS_H

#include "CZVGraphicsScene.h"
#include "ZVMeaPluginsMgr.h"
#include "zvbench_ratio.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

// Helpers of the measurement panels' benchmarks: image views with their measurement managers,
// a private configuration folder for the files the overlays save, and the memory check of
// repeated refresh and Default cycles.
namespace BenchPanels
{
// Points the configuration and temporary folders at a temporary one before the application starts, so that
// the saves of a benchmark stay out of the user's settings; call it first in main(). The folder
// lies in memory where the system has /dev/shm: a disk's flushes would swamp what is measured.
inline std::unique_ptr<QTemporaryDir> privateConfig()
{
    std::unique_ptr<QTemporaryDir> dir(new QTemporaryDir(QStringLiteral("/dev/shm/zvbench-XXXXXX")));
    if (!dir->isValid())
        dir.reset(new QTemporaryDir);
    qputenv("XDG_CONFIG_HOME", dir->path().toLocal8Bit());
    qputenv("TMPDIR", dir->path().toLocal8Bit());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return dir;
}

// @p count image views of 1296 x 972 pixels, each with its scene and measurement manager.
class Views
{
public:
    explicit Views(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* view = new QGraphicsView;
            view->resize(320, 240);
            auto* scene = new CZVGraphicsScene(QRectF(0, 0, 1296, 972), view);
            view->setScene(scene);
            m_views.emplace_back(view);
            m_managers.emplace_back(new ZVMeaPluginsMgr(scene));
        }
    }
    ~Views()
    {
        m_managers.clear();
        m_views.clear();
    }
    ZVMeaPluginsMgr* mgr(int i) const { return m_managers.at(size_t(i)).get(); }

private:
    std::vector<std::unique_ptr<QGraphicsView>> m_views;
    std::vector<std::unique_ptr<ZVMeaPluginsMgr>> m_managers;
};

// Returns the bytes the heap has handed out and not taken back.
inline long long heapInUse()
{
    return static_cast<long long>(mallinfo2().uordblks);
}

// Returns the number of widgets below @p widget once deferred deletions have run.
inline int widgetCount(const QWidget* widget)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return widget->findChildren<QWidget*>().size();
}

// Registers @p name: @p cycles calls of @p cycle on @p panel after one to settle, reporting the
// panel's widgets after the first cycle and after the last, and the heap's growth per cycle.
// ZV_BENCH_CYCLES=<n> runs n cycles instead.
inline void addCycles(const std::string& name, QWidget* panel, std::function<void(int)> cycle, int cycles = 1000)
{
    if (const int n = qEnvironmentVariableIntValue("ZV_BENCH_CYCLES"); n > 0)
        cycles = n;
    benchmark::RegisterBenchmark(name.c_str(), [panel, cycle, cycles](benchmark::State& state) {
        for (auto _ : state) {
            cycle(0);
            const double widgets = widgetCount(panel);
            const long long heap = heapInUse();
            for (int i = 1; i <= cycles; ++i)
                cycle(i);
            state.counters["widgets_first"] = widgets;
            state.counters["widgets_last"] = widgetCount(panel);
            state.counters["heap_bytes_per_cycle"] = double(heapInUse() - heap) / cycles;
        }
        state.SetLabel(std::to_string(cycles) + " refresh and Default cycles");
    })->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}
// Runs the memory benchmark of panel class @p Pane activated for one view: each cycle calls
// @p change (which alters the stored settings), refreshes the panel and presses its Default
// button.
template <class Pane>
int runCycles(int argc, char** argv, const std::string& name, const std::function<void(int)>& change)
{
    const auto config = privateConfig();
    QApplication app(argc, argv);
    Views views(1);
    Pane panel;
    panel.ActivateControlUI(views.mgr(0));
    auto* defaults = panel.template findChild<QPushButton*>(QStringLiteral("pushButtonDefault"));
    if (!defaults)
        return 1;
    addCycles(name, &panel, [&](int i) {
        change(i);
        panel.UpdateControlUI();
        defaults->click();
    });
    return BenchRatio::run(argc, argv, {});
}
} // namespace BenchPanels

#endif // ZVBENCH_PANELS_H
