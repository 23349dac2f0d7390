/*
 * Declares the polygon tool: counter index 4, grid cell (1,3), measuring area and perimeter.
 */
#include "ZVMeaPolygonPlugin.h"

#include "ZVMeaShapes.h"

ZVMeaPolygonPlugin::ZVMeaPolygonPlugin()
    : ZVMeaShapeTool(ZVGRAPH_TYPE_POLYGON, 4, 1, 3, QT_TRANSLATE_NOOP("QObject", "Polygon"),
                      {ZVGRAPH_DATA_AREA, ZVGRAPH_DATA_PERIMETER})
{
}

ZVMeaGraphItem* ZVMeaPolygonPlugin::CreateGraphicsItem(int kind)
{
    // kind is ignored; every new polygon item is handed this tool's name and data-type map.
    Q_UNUSED(kind)
    return new ZVMeaPolygonItem(ToolName(), &m_mapDataTypes);
}

#include "moc_ZVMeaPolygonPlugin.cpp"
