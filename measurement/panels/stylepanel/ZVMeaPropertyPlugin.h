/*
 * Exposes the draw-property panel as a control plug-in, with the stylepanel metadata file.
 */
#ifndef ZVMEAPROPERTYPLUGIN_H
#define ZVMEAPROPERTYPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaPropertyUI.h"

#include <QObject>

// The control plug-in of the draw-property panel.
class ZVMeaPropertyPlugin : public QObject, public ZVControlPlugin<ZVMeaPropertyUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "stylepanel.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Sets the record of "CTRL_PLUGIN_MEA_PROP_GRAPHICS", default major number 4, panel area 0.
    ZVMeaPropertyPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_PROP_GRAPHICS"), 4, 0) {}
};

#endif // ZVMEAPROPERTYPLUGIN_H
