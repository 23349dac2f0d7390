#ifndef ZVIMGSMOOTHPLUGIN_H
#define ZVIMGSMOOTHPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVImgSmoothUI.h"

#include <QObject>

// The control plug-in of the smoothing panel.
class ZVImgSmoothPlugin : public QObject, public ZVControlPlugin<ZVImgSmoothUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "blurpanel.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Creates the plug-in without its panel.
    ZVImgSmoothPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_IMG_SMOOTH"), 6, 0) {}
};

#endif // ZVIMGSMOOTHPLUGIN_H
