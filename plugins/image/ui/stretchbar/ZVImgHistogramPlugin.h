#ifndef ZVIMGHISTOGRAMPLUGIN_H
#define ZVIMGHISTOGRAMPLUGIN_H

#include "ZVControlPlugin.h"
#include "ZVImgHistogramUI.h"

#include <QObject>

// The control plug-in of the histogram panel.
class ZVImgHistogramPlugin : public QObject, public ZVControlPlugin<ZVImgHistogramUI>, public virtual ZVControlInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "stretchbar.json")
    Q_INTERFACES(ZVControlInterface)

public:
    // Creates the plug-in without its panel.
    ZVImgHistogramPlugin() : ZVControlPlugin(QStringLiteral("CTRL_PLUGIN_IMG_HISTOGRAM"), 4, 0) {}
};

#endif // ZVIMGHISTOGRAMPLUGIN_H
