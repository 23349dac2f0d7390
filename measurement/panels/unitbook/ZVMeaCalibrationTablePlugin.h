#ifndef ZVMEACALIBRATIONTABLEPLUGIN_H
#define ZVMEACALIBRATIONTABLEPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaCalibrationTableUI.h"

#include <QObject>

// The control plug-in of the calibration table panel.
class ZVMeaCalibrationTablePlugin : public QObject,
                                    public ZVControlPlugin<ZVMeaCalibrationTableUI>,
                                    public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "unitbook.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Sets the record of "CTRL_PLUGIN_MEA_CALIBRATION_TABLE", default major number 9, panel area 1.
    ZVMeaCalibrationTablePlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_CALIBRATION_TABLE"), 9, 1) {}
};

#endif // ZVMEACALIBRATIONTABLEPLUGIN_H
