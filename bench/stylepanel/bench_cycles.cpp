/*
 * Runs BenchPanels::runCycles on the property panel, changing the shared pen, text point size and
 * precision with each cycle index.
 */
#include "ZVMeaPropertyUI.h"
#include "zvbench_panels.h"

int main(int argc, char** argv)
{
    return BenchPanels::runCycles<ZVMeaPropertyUI>(argc, argv, "PropertyPanel_refresh_and_Default", [](int i) {
        // The cycle index spreads the pen over red shades, widths 1 to 5 and pen styles 1 to 5.
        ZVMeaGraphItem::s_tCurGrpDrawProp.penLine = QPen(QColor(i % 256, 0, 0), 1 + i % 5, Qt::PenStyle(1 + i % 5));
        ZVMeaGraphInfo::s_tCurDataInfoDrawProp.fontText.setPointSize(8 + i % 6);
        ZVMeaGraphItem::s_uiPrecision = uint(i % 7);
    });
}
