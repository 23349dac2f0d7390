/*
 * Declares a Qt plug-in whose control UI is a bare ZVPane, built on the ZVControlPlugin template
 * and exported with benchpanel.json as its metadata.
 */
#ifndef ZVBENCHPANELPLUGIN_H
#define ZVBENCHPANELPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVPane.h"

#include <QObject>

// The smallest control plug-in: a bare pane.
class ZVBenchPanelPlugin : public QObject, public ZVControlPlugin<ZVPane>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "benchpanel.json")
    Q_INTERFACES(ZVControlInterface)

public:
    ZVBenchPanelPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_BENCH"), 5, 0) {}
};

#endif // ZVBENCHPANELPLUGIN_H
