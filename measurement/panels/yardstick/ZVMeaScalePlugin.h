/*
 * Declares the Qt plug-in that hands the scale-bar panel ZVMeaScaleUI to the host through
 * ZVControlInterface, registered under its key with the metadata in yardstick.json.
 */
#ifndef ZVMEASCALEPLUGIN_H
#define ZVMEASCALEPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaScaleUI.h"

#include <QObject>

// The control plug-in of the scale-bar panel.
class ZVMeaScalePlugin : public QObject, public ZVControlPlugin<ZVMeaScaleUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "yardstick.json")
    Q_INTERFACES(ZVControlInterface)

public:
    ZVMeaScalePlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_PROP_SCALE"), 5, 0) {}
};

#endif // ZVMEASCALEPLUGIN_H
