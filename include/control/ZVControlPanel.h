#ifndef ZVCONTROLPANEL_H
#define ZVCONTROLPANEL_H

#include <QObject>
#include <QString>

// What a control plug-in asks of its panel: the panel base of every plug-in implements it.
class ZVControlPanel
{
public:
    virtual ~ZVControlPanel() {}

    // Marks the panel initialised and refreshes it for @p manager.
    virtual void ActivateControlUI(void* manager) = 0;
    // Returns the panel type.
    virtual int GetControlUIType() = 0;
    // Returns the panel's type text.
    virtual QString GetControlUITypeString() = 0;
};

#define ZVControlPanel_iid "org.zelvor-interface.ZVControlPanel/1.0"
Q_DECLARE_INTERFACE(ZVControlPanel, ZVControlPanel_iid)

#endif // ZVCONTROLPANEL_H
