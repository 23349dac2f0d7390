#ifndef PICKPANEL_ZVMEATOOLPLUGIN_H
#define PICKPANEL_ZVMEATOOLPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaToolUI.h"

#include <QObject>

// The control plug-in of the measurement tool panel.
class ZVMeaToolPlugin : public QObject, public ZVControlPlugin<ZVMeaToolUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "pickpanel.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Sets the record of "CTRL_PLUGIN_MEA_TOOL", default major number 0, panel area 0.
    ZVMeaToolPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_TOOL"), 0, 0) {}
};

#endif // PICKPANEL_ZVMEATOOLPLUGIN_H
