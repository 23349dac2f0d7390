#ifndef ZVMEAELLIPSEPLUGIN_H
#define ZVMEAELLIPSEPLUGIN_H

#include "ZVMeaShapeTool.h"

#include <QObject>

// The drawing tool of ellipses: area, perimeter, width and height.
class ZVMeaEllipsePlugin : public QObject, public ZVMeaShapeTool
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVGrpInterface_iid FILE "ZVMeaEllipsePlugin.json")
    Q_INTERFACES(ZVGrpInterface)

public:
    ZVMeaEllipsePlugin();
    ZVMeaGraphItem* CreateGraphicsItem(int kind) override;
};

#endif // ZVMEAELLIPSEPLUGIN_H
