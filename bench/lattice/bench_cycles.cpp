#include "ZVMeaGridUI.h"
#include "zvbench_panels.h"
#include "zvbench_ratio.h"

#include <QPushButton>

int main(int argc, char** argv)
{
    const auto config = BenchPanels::privateConfig();
    QApplication app(argc, argv);
    BenchPanels::Views views(1);
    ZVMeaGridUI panel;
    panel.ActivateControlUI(views.mgr(0));
    auto* defaults = panel.findChild<QPushButton*>(QStringLiteral("pushButtonDefault"));
    BenchPanels::addCycles("GridPanel_refresh_and_Default", &panel, [&](int i) {
        ZVMeaGrid::s_property.iType = i % 2;
        ZVMeaGrid::s_property.iRows = 1 + i % 500;
        ZVMeaGrid::s_property.iInterval = 1 + i;
        ZVMeaGrid::s_property.colorLine = QColor(0, i % 256, 0);
        panel.UpdateControlUI();
        defaults->click();
    });
    return BenchRatio::run(argc, argv, {});
}
