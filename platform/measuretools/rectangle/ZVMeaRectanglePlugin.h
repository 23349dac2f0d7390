#ifndef ZVMEARECTANGLEPLUGIN_H
#define ZVMEARECTANGLEPLUGIN_H

#include "ZVMeaShapeTool.h"

#include <QObject>

// The drawing tool of rectangles: width, height, area and perimeter.
class ZVMeaRectanglePlugin : public QObject, public ZVMeaShapeTool
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVGrpInterface_iid FILE "ZVMeaRectanglePlugin.json")
    Q_INTERFACES(ZVGrpInterface)

public:
    ZVMeaRectanglePlugin();
    ZVMeaGraphItem* CreateGraphicsItem(int kind) override;
};

#endif // ZVMEARECTANGLEPLUGIN_H
