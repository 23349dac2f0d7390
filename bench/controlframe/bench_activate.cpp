// Activation of the panels at every view switch: fifteen plug-ins of the frame with image panes,
// against setEnabled and a virtual refresh on fifteen plain widgets doing the same refresh.
#include "ZVControlPlugin.h"
#include "ZVImgMgr.h"
#include "ZVImgPane.h"

#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QLabel>

#include <memory>
#include <vector>

namespace
{
// Number of plug-ins on one side and of plain widgets on the other, so both sides do the same
// number of refreshes per iteration.
constexpr int c_plugins = 15;

// A panel whose refresh shows the name of its view, as the panels show their view's state.
class RefreshingPane : public ZVImgPane
{
public:
    explicit RefreshingPane(QWidget* parent)
        : ZVImgPane(parent)
        , m_pLabel(new QLabel(this))
    {
    }
    // Reads the manager set on the pane and shows its name; with no manager, the label is cleared.
    void UpdateControlUI() override
    {
        ZVImgMgr* mgr = GetImgMgr();
        m_pLabel->setText(mgr ? mgr->objectName() : QString());
    }

private:
    QLabel* m_pLabel;
};

// The baseline panel: a widget with one label and a virtual refresh, so the baseline also pays a
// virtual call per panel.
class PlainPanel : public QWidget
{
public:
    explicit PlainPanel(QWidget* parent)
        : QWidget(parent)
        , m_pLabel(new QLabel(this))
    {
    }
    virtual void Refresh(QObject* mgr) { m_pLabel->setText(mgr ? mgr->objectName() : QString()); }

private:
    QLabel* m_pLabel;
};

// Two managers with different names, so every switch changes the label text rather than setting
// the same string again.
struct Views
{
    Views()
    {
        a.setObjectName(QStringLiteral("View 1"));
        b.setObjectName(QStringLiteral("View 2"));
    }
    ZVImgMgr a, b;
};

void frameActivation(benchmark::State& state)
{
    QWidget host;
    Views views;
    std::vector<std::unique_ptr<ZVControlInterface>> plugins;
    for (int i = 0; i < c_plugins; ++i) {
        // Each plug-in gets its own name and number i. InitializeControlUI creates its pane under
        // host, before timing starts.
        plugins.push_back(std::make_unique<ZVControlPlugin<RefreshingPane>>(QStringLiteral("CTRL_PLUGIN_%1").arg(i), i, 0));
        plugins.back()->InitializeControlUI(&host);
    }
    bool second = false;
    for (auto _ : state) {
        // Alternates a, b, a, ..., so no activation repeats the view of the one before.
        ZVImgMgr* mgr = second ? &views.b : &views.a;
        second = !second;
        for (auto& plugin : plugins)
            plugin->ActivateControlUI(mgr);
    }
    state.SetLabel("15 plug-ins, two views in turn");
}

void plainActivation(benchmark::State& state)
{
    QWidget host;
    Views views;
    std::vector<PlainPanel*> panels;
    // host owns the panels; the vector holds non-owning pointers.
    for (int i = 0; i < c_plugins; ++i)
        panels.push_back(new PlainPanel(&host));
    bool second = false;
    for (auto _ : state) {
        QObject* mgr = second ? &views.b : &views.a;
        second = !second;
        for (PlainPanel* panel : panels) {
            // setEnabled(true) and Refresh together stand in for what one activation does on the
            // frame side.
            panel->setEnabled(true);
            panel->Refresh(mgr);
        }
    }
    state.SetLabel("15 widgets, two views in turn");
}
} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("activate_frame", frameActivation)->Unit(benchmark::kMicrosecond)->Repetitions(5);
    benchmark::RegisterBenchmark("activate_plain_widgets", plainActivation)->Unit(benchmark::kMicrosecond)->Repetitions(5);
    // The pair is reached when activating through the frame takes at most 1.2 times the
    // plain-widget time.
    return BenchRatio::run(argc, argv, {{"activate_frame", "activate_plain_widgets", 1.2}});
}
