#ifndef PASSFAIL_ZVMEAMETRICSFLOWPLUGIN_H
#define PASSFAIL_ZVMEAMETRICSFLOWPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVMeaMetricsFlow.h"

#include <QObject>

// The control plug-in of the metrics-flow panel.
class ZVMeaMetricsFlowPlugin : public QObject, public ZVControlPlugin<ZVMeaMetricsFlow>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "passfail.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Sets the record of "CTRL_PLUGIN_MEA_METRICS_FLOW", default major number 3, panel area 0.
    ZVMeaMetricsFlowPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_MEA_METRICS_FLOW"), 3, 0) {}
};

#endif // PASSFAIL_ZVMEAMETRICSFLOWPLUGIN_H
