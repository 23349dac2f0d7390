#ifndef ZVMEAPOLYGONPLUGIN_H
#define ZVMEAPOLYGONPLUGIN_H

#include "ZVMeaShapeTool.h"

#include <QObject>

// The drawing tool of polygons ended by a double-click: area and perimeter.
class ZVMeaPolygonPlugin : public QObject, public ZVMeaShapeTool
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVGrpInterface_iid FILE "ZVMeaPolygonPlugin.json")
    Q_INTERFACES(ZVGrpInterface)

public:
    ZVMeaPolygonPlugin();
    ZVMeaGraphItem* CreateGraphicsItem(int kind) override;
};

#endif // ZVMEAPOLYGONPLUGIN_H
