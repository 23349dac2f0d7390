#ifndef ZVMEACALIBRATIONPLUGIN_H
#define ZVMEACALIBRATIONPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaCalibrationUI.h"

#include <QObject>

// The control plug-in of the calibration panel.
class ZVMeaCalibrationPlugin : public QObject, public ZVControlPlugin<ZVMeaCalibrationUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "pxgauge.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Sets the record of "CTRL_PLUGIN_CALIBRATION", default major number 1, panel area 0.
    ZVMeaCalibrationPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_CALIBRATION"), 1, 0) {}
};

#endif // ZVMEACALIBRATIONPLUGIN_H
