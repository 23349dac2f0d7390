#include "ZVMeaScaleUI.h"
#include "zvbench_panels.h"
#include "zvbench_ratio.h"

#include <QPushButton>

int main(int argc, char** argv)
{
    const auto config = BenchPanels::privateConfig();
    QApplication app(argc, argv);
    BenchPanels::Views views(1);
    ZVMeaScaleUI panel;
    panel.ActivateControlUI(views.mgr(0));
    auto* defaults = panel.findChild<QPushButton*>(QStringLiteral("pushButtonDefault"));
    BenchPanels::addCycles("ScalePanel_refresh_and_Default", &panel, [&](int i) {
        ZVMeaScale::m_tDrawProp.iLength = 1 + i % 500;
        ZVMeaScale::m_tDrawProp.colorScale = QColor(i % 256, 0, 0);
        panel.UpdateControlUI();
        defaults->click();
    });
    return BenchRatio::run(argc, argv, {});
}
