#ifndef ZVMEAPANE_H
#define ZVMEAPANE_H

#include "gaugedock_export.h"

#include "ZVPane.h"

#include <QPointer>

class ZVMeaPluginsMgr;

// The base of the measurement panels: a pane that keeps the measurement manager of the active
// view. The manager reads null once it is destroyed (it is still there while its destructor
// runs); panels treat null as "no view".
class GAUGEDOCK_EXPORT ZVMeaPane : public ZVPane
{
    Q_OBJECT

public:
    // Creates a pane without manager.
    explicit ZVMeaPane(QWidget* parent = nullptr);
    // Leaves the measurement channel and the scale-bar and ruler lists.
    ~ZVMeaPane() override;

    // Keeps @p manager (a ZVMeaPluginsMgr*), marks the panel initialised and refreshes it; a
    // null @p manager changes nothing.
    void ActivateControlUI(void* manager) override;

    // Returns the measurement manager of the active view, or null.
    ZVMeaPluginsMgr* GetMeaPluginsMgr() const;

protected:
    QPointer<ZVMeaPluginsMgr> m_pMeaPluginsMgr;
};

#endif // ZVMEAPANE_H
