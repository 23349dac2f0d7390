#include "ZVMeaRulerUI.h"
#include "zvbench_panels.h"
#include "zvbench_ratio.h"

#include <QPushButton>

int main(int argc, char** argv)
{
    const auto config = BenchPanels::privateConfig();
    QApplication app(argc, argv);
    BenchPanels::Views views(1);
    ZVMeaRulerUI panel;
    panel.ActivateControlUI(views.mgr(0));
    auto* defaults = panel.findChild<QPushButton*>(QStringLiteral("pushButtonDefault"));
    BenchPanels::addCycles("RulerPanel_refresh_and_Default", &panel, [&](int i) {
        ZVMeaRuler::m_tDrawProp.colorRuler = QColor(i % 256, 0, 0);
        ZVMeaRuler::m_tDrawProp.bNoBackground = i % 2;
        panel.UpdateControlUI();
        defaults->click();
    });
    return BenchRatio::run(argc, argv, {});
}
