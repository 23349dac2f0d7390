#ifndef ZVCONTROLPLUGIN_H
#define ZVCONTROLPLUGIN_H

#include "ZVControlInterface.h"

#include <QString>
#include <QWidget>

// The control-plug-in frame shared by every plug-in: the record of one plug-in and the creation
// of its panel, a Panel(QWidget* parent). A plug-in class derives from QObject and this frame,
// and names the interface among its bases too, so that Qt's cast by the class name
// "ZVControlInterface" finds it (the interface is a virtual base, one part for both):
//
//     class ZVMeaToolPlugin : public QObject, public ZVControlPlugin<ZVMeaToolUI>, public virtual ZVControlInterface
//     {
//         Q_OBJECT
//         Q_PLUGIN_METADATA(IID ZVControlInterface_iid FILE "pickpanel.json")
//         Q_INTERFACES(ZVControlInterface)
//     public:
//         ZVMeaToolPlugin() : ZVControlPlugin("CTRL_PLUGIN_MEA_TOOL", 0, 0) {}
//     };
template <class Panel>
class ZVControlPlugin : public virtual ZVControlInterface
{
public:
    // Sets the record: @p controlName, @p defaultMajorNumber and @p panelArea, the rest as new.
    ZVControlPlugin(const QString& controlName, int defaultMajorNumber, int panelArea)
    {
        m_tControlUIInfo.controlName = controlName;
        m_tControlUIInfo.defaultMajorNumber = defaultMajorNumber;
        m_tControlUIInfo.panelArea = panelArea;
    }

    // Creates the panel with @p parent as its Qt parent when there is none (a later call keeps
    // the panel and ignores @p parent), then logs and applies the visibility.
    bool InitializeControlUI(QWidget* parent) override
    {
        if (!m_pControlUI)
            m_pControlUI = new Panel(parent);
        return ZVControlInterface::InitializeControlUI(parent);
    }
};

#endif // ZVCONTROLPLUGIN_H
