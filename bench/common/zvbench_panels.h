#ifndef ZVBENCH_PANELS_H
#define ZVBENCH_PANELS_H

#include "CZVGraphicsScene.h"
#include "ZVMeaPluginsMgr.h"
#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Helpers of the benchmarks of the measurement manager and its panels: image views with their
// measurement managers, a private configuration folder for the files the overlays save, the
// start with the line tool, and the memory check of repeated refresh and Default cycles.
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
    BenchGui::useOffscreenPlatform();
    return dir;
}

// Loads the graphics plug-ins of the build and makes the line tool current; false without one.
inline bool armLineTool()
{
    ZVMeaPluginsMgr::InitEnvironment();
    ZVMeaPluginsMgr::SetGraphicsPlugin(ZVGRAPH_TYPE_LINE);
    ZVGrpInterface* tool = _tagZVGRAPH_OPERATE::pCurGrpPlugin;
    return tool && tool->GetPluginInfo().eGraphType == ZVGRAPH_TYPE_LINE;
}

// Starts the offscreen application @p name with a private configuration folder and the line
// tool, runs the registered benchmarks with @p pairs and calls @p cleanUp while the application
// still exists; returns 1, running nothing, without a line tool.
inline int runWithLineTool(const char* name, int argc, char** argv, std::vector<BenchRatio::Pair> pairs,
                           const std::function<void()>& cleanUp = {})
{
    const auto config = privateConfig();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZVBench"));
    QCoreApplication::setApplicationName(QLatin1String(name));
    if (!armLineTool()) {
        std::fprintf(stderr, "no line tool in %s/plugins/measure/graphics\n", qPrintable(QCoreApplication::applicationDirPath()));
        return 1;
    }
    BenchRatio::run(argc, argv, std::move(pairs));
    if (cleanUp)
        cleanUp();
    return 0;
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
            const long long heap = BenchGui::heapInUse();
            for (int i = 1; i <= cycles; ++i)
                cycle(i);
            state.counters["widgets_first"] = widgets;
            state.counters["widgets_last"] = widgetCount(panel);
            state.counters["heap_bytes_per_cycle"] = double(BenchGui::heapInUse() - heap) / cycles;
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
