#include "ZVMeaPropertyUI.h"
#include "zvbench_panels.h"
#include "zvbench_ratio.h"

#include <QPushButton>

int main(int argc, char** argv)
{
    const auto config = BenchPanels::privateConfig();
    QApplication app(argc, argv);
    BenchPanels::Views views(1);
    ZVMeaPropertyUI panel;
    panel.ActivateControlUI(views.mgr(0));
    auto* defaults = panel.findChild<QPushButton*>(QStringLiteral("pushButtonDefault"));
    BenchPanels::addCycles("PropertyPanel_refresh_and_Default", &panel, [&](int i) {
        ZVMeaGraphItem::s_tCurGrpDrawProp.penLine = QPen(QColor(i % 256, 0, 0), 1 + i % 5, Qt::PenStyle(1 + i % 5));
        ZVMeaGraphInfo::s_tCurDataInfoDrawProp.fontText.setPointSize(8 + i % 6);
        ZVMeaGraphItem::s_uiPrecision = uint(i % 7);
        panel.UpdateControlUI();
        defaults->click();
    });
    return BenchRatio::run(argc, argv, {});
}
