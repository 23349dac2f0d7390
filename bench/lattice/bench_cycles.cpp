/*
 * Runs BenchPanels cycles of the grid UI panel, each cycle i first setting the grid's shared
 * property from i.
 */
#include "ZVMeaGridUI.h"
#include "zvbench_panels.h"

int main(int argc, char** argv)
{
    return BenchPanels::runCycles<ZVMeaGridUI>(argc, argv, "GridPanel_refresh_and_Default", [](int i) {
        ZVMeaGrid::s_property.iType = i % 2;
        ZVMeaGrid::s_property.iRows = 1 + i % 500;
        ZVMeaGrid::s_property.iInterval = 1 + i;
        ZVMeaGrid::s_property.colorLine = QColor(0, i % 256, 0);
    });
}
