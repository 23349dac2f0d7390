#ifndef TALLYSHEET_ZVMEAMANUALCOUNTTABLEPLUGIN_H
#define TALLYSHEET_ZVMEAMANUALCOUNTTABLEPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaManualCountTableUI.h"

#include <QObject>

// The control plug-in of the class count table panel.
class ZVMeaManualCountTablePlugin : public QObject, public ZVControlPlugin<ZVMeaManualCountTableUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "tallysheet.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Sets the record of "CTRL_PLUGIN_MEA_MANUAL_COUNT_TABLE", default major number 10, panel area 1.
    ZVMeaManualCountTablePlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_MANUAL_COUNT_TABLE"), 10, 1) {}
};

#endif // TALLYSHEET_ZVMEAMANUALCOUNTTABLEPLUGIN_H
