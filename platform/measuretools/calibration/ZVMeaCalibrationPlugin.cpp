/*
 * Declares the calibration tool: graph type calibration, counter index 0, grid cell (1,4),
 * measuring length only.
 */
#include "ZVMeaCalibrationPlugin.h"

#include "ZVMeaShapes.h"

ZVMeaCalibrationPlugin::ZVMeaCalibrationPlugin()
    : ZVMeaShapeTool(ZVGRAPH_TYPE_CALIBRATION, 0, 1, 4, QT_TRANSLATE_NOOP("QObject", "Calibration"),
                      {ZVGRAPH_DATA_LENGTH})
{
}

ZVMeaGraphItem* ZVMeaCalibrationPlugin::CreateGraphicsItem(int kind)
{
    // kind is ignored; the item is handed this tool's name and data-type map.
    Q_UNUSED(kind)
    return new ZVMeaCalibrationItem(ToolName(), &m_mapDataTypes);
}

#include "moc_ZVMeaCalibrationPlugin.cpp"
