#ifndef ZVIMGFLUORESCENCEPLUGIN_H
#define ZVIMGFLUORESCENCEPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVImgFluorescenceUI.h"

#include <QObject>

// The control plug-in of the fluorescence composite panel.
class ZVImgFluorescencePlugin : public QObject, public ZVControlPlugin<ZVImgFluorescenceUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "glowmerge.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Creates the plug-in without its panel.
    ZVImgFluorescencePlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_IMG_FLUORESCENCE"), 2, 0) {}
};

#endif // ZVIMGFLUORESCENCEPLUGIN_H
