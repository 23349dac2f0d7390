#ifndef ZVMEACALIBRATIONPLUGIN_H
#define ZVMEACALIBRATIONPLUGIN_H

#include "ZVMeaShapeTool.h"

#include <QObject>

// The drawing tool of the calibration line, which the calibration panels arm; it has no tool button.
class ZVMeaCalibrationPlugin : public QObject, public ZVMeaShapeTool
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVGrpInterface_iid FILE "ZVMeaCalibrationPlugin.json")
    Q_INTERFACES(ZVGrpInterface)

public:
    ZVMeaCalibrationPlugin();
    ZVMeaGraphItem* CreateGraphicsItem(int kind) override;
};

#endif // ZVMEACALIBRATIONPLUGIN_H
