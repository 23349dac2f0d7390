/*
 * Runs BenchPanels::runCycles on the ruler panel, varying the shared ruler colour and background
 * flag each cycle.
 */
#include "ZVMeaRulerUI.h"
#include "zvbench_panels.h"

int main(int argc, char** argv)
{
    return BenchPanels::runCycles<ZVMeaRulerUI>(argc, argv, "RulerPanel_refresh_and_Default", [](int i) {
        ZVMeaRuler::m_tDrawProp.colorRuler = QColor(i % 256, 0, 0);
        ZVMeaRuler::m_tDrawProp.bNoBackground = i % 2;
    });
}
