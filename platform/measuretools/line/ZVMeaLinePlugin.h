#ifndef ZVMEALINEPLUGIN_H
#define ZVMEALINEPLUGIN_H

#include "ZVMeaShapeTool.h"

#include <QObject>

// The drawing tool of straight lines: length and angle.
class ZVMeaLinePlugin : public QObject, public ZVMeaShapeTool
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVGrpInterface_iid FILE "ZVMeaLinePlugin.json")
    Q_INTERFACES(ZVGrpInterface)

public:
    ZVMeaLinePlugin();
    ZVMeaGraphItem* CreateGraphicsItem(int kind) override;
};

#endif // ZVMEALINEPLUGIN_H
