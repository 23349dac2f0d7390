/*
 * Declares the Qt plug-in that exposes ZVMeaRulerUI through ZVControlInterface, with its metadata
 * read from tickmark.json.
 */
#ifndef ZVMEARULERPLUGIN_H
#define ZVMEARULERPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaRulerUI.h"

#include <QObject>

// The control plug-in of the ruler panel.
class ZVMeaRulerPlugin : public QObject, public ZVControlPlugin<ZVMeaRulerUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "tickmark.json")
    Q_INTERFACES(ZVControlInterface)

public:
    ZVMeaRulerPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_PROP_RULER"), 6, 0) {}
};

#endif // ZVMEARULERPLUGIN_H
