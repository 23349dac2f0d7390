/*
 * Declares the ellipse tool: counter index 3, grid cell (1,2), measuring area, perimeter, width
 * and height.
 */
#include "ZVMeaEllipsePlugin.h"

#include "ZVMeaShapes.h"

ZVMeaEllipsePlugin::ZVMeaEllipsePlugin()
    : ZVMeaShapeTool(ZVGRAPH_TYPE_ELLIPSE, 3, 1, 2, QT_TRANSLATE_NOOP("QObject", "Ellipse"),
                      {ZVGRAPH_DATA_AREA, ZVGRAPH_DATA_PERIMETER, ZVGRAPH_DATA_WIDTH, ZVGRAPH_DATA_HEIGHT})
{
}

ZVMeaGraphItem* ZVMeaEllipsePlugin::CreateGraphicsItem(int kind)
{
    // kind is ignored; the item gets this tool's translated name and data-type map.
    Q_UNUSED(kind)
    return new ZVMeaEllipseItem(ToolName(), &m_mapDataTypes);
}

#include "moc_ZVMeaEllipsePlugin.cpp"
