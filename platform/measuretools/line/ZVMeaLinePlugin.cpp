/*
 * Declares the line tool: counter index 1, grid cell (1,0), measuring length and angle.
 */
#include "ZVMeaLinePlugin.h"

#include "ZVMeaShapes.h"

ZVMeaLinePlugin::ZVMeaLinePlugin()
    : ZVMeaShapeTool(ZVGRAPH_TYPE_LINE, 1, 1, 0, QT_TRANSLATE_NOOP("QObject", "Line"),
                      {ZVGRAPH_DATA_LENGTH, ZVGRAPH_DATA_ANGLE})
{
}

ZVMeaGraphItem* ZVMeaLinePlugin::CreateGraphicsItem(int kind)
{
    // kind is ignored; the item receives this tool's name and data-type map.
    Q_UNUSED(kind)
    return new ZVMeaLineItem(ToolName(), &m_mapDataTypes);
}

#include "moc_ZVMeaLinePlugin.cpp"
