/*
 * Declares the Qt plug-in that offers the grid panel through ZVControlPlugin, under the control
 * interface, with its metadata read from lattice.json.
 */
#ifndef ZVMEAGRIDPLUGIN_H
#define ZVMEAGRIDPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaGridUI.h"

#include <QObject>

// The control plug-in of the grid panel.
class ZVMeaGridPlugin : public QObject, public ZVControlPlugin<ZVMeaGridUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "lattice.json")
    Q_INTERFACES(ZVControlInterface)

public:
    ZVMeaGridPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_PROP_GRID"), 7, 0) {}
};

#endif // ZVMEAGRIDPLUGIN_H
