#ifndef TALLY_ZVMEAMANUALCOUNTPLUGIN_H
#define TALLY_ZVMEAMANUALCOUNTPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaManualCountUI.h"

#include <QObject>

// The control plug-in of the manual class count panel. Its control name keeps its historical
// "IMG" (profiles are keyed by it).
class ZVMeaManualCountPlugin : public QObject, public ZVControlPlugin<ZVMeaManualCountUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "tally.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Sets the record of "CTRL_PLUGIN_IMG_MANUAL_COUNT", default major number 4, panel area 0.
    ZVMeaManualCountPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_IMG_MANUAL_COUNT"), 4, 0) {}
};

#endif // TALLY_ZVMEAMANUALCOUNTPLUGIN_H
