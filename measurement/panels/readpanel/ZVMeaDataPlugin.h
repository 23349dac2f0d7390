#ifndef ZVMEADATAPLUGIN_H
#define ZVMEADATAPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaDataUI.h"

#include <QObject>

// The control plug-in of the measurement data panel.
class ZVMeaDataPlugin : public QObject, public ZVControlPlugin<ZVMeaDataUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "readpanel.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Sets the record of "CTRL_PLUGIN_MEA_DATA_TABLE", default major number 8, panel area 1.
    ZVMeaDataPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_DATA_TABLE"), 8, 1) {}
};

#endif // ZVMEADATAPLUGIN_H
