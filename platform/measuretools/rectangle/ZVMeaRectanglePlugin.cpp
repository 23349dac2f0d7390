/*
 * Declares the rectangle tool: counter index 2, grid cell (1,1), measuring width, height, area and
 * perimeter.
 */
#include "ZVMeaRectanglePlugin.h"

#include "ZVMeaShapes.h"

ZVMeaRectanglePlugin::ZVMeaRectanglePlugin()
    : ZVMeaShapeTool(ZVGRAPH_TYPE_RECTANGLE, 2, 1, 1, QT_TRANSLATE_NOOP("QObject", "Rectangle"),
                      {ZVGRAPH_DATA_WIDTH, ZVGRAPH_DATA_HEIGHT, ZVGRAPH_DATA_AREA, ZVGRAPH_DATA_PERIMETER})
{
}

ZVMeaGraphItem* ZVMeaRectanglePlugin::CreateGraphicsItem(int kind)
{
    // kind is ignored; the new item receives this tool's translated name and data-type map.
    Q_UNUSED(kind)
    return new ZVMeaRectangleItem(ToolName(), &m_mapDataTypes);
}

#include "moc_ZVMeaRectanglePlugin.cpp"
