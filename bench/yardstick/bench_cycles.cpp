/*
 * Runs BenchPanels::runCycles on ZVMeaScaleUI, changing the shared scale's length and colour each
 * cycle.
 */
#include "ZVMeaScaleUI.h"
#include "zvbench_panels.h"

int main(int argc, char** argv)
{
    return BenchPanels::runCycles<ZVMeaScaleUI>(argc, argv, "ScalePanel_refresh_and_Default", [](int i) {
        ZVMeaScale::m_tDrawProp.iLength = 1 + i % 500;
        ZVMeaScale::m_tDrawProp.colorScale = QColor(i % 256, 0, 0);
    });
}
