#ifndef ZVMEALAYERPLUGIN_H
#define ZVMEALAYERPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaLayerUI.h"

#include <QObject>

// The control plug-in of the layer panel.
class ZVMeaLayerPlugin : public QObject, public ZVControlPlugin<ZVMeaLayerUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "strata.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Sets the record of "CTRL_PLUGIN_MEA_LAYER", default major number 2, panel area 0.
    ZVMeaLayerPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_LAYER"), 2, 0) {}
};

#endif // ZVMEALAYERPLUGIN_H
