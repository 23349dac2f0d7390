#ifndef ZVMEAACTIVATECONTROLUI_H
#define ZVMEAACTIVATECONTROLUI_H

#include "gaugehost_export.h"

#include <QList>

class QWidget;
class ZVControlInterface;
class ZVMeaPluginsMgr;

// The measurement-panel manager of the host: it loads the measurement panels and activates them
// for the measurement manager of the active view.

// Loads the control plug-ins of "plugins/measure/ui" below the application folder (once; later
// calls return the same list) and creates their panels on @p parent, in load order.
GAUGEHOST_EXPORT QList<ZVControlInterface*> ZVMeaLoadControlUI(QWidget* parent);
// Activates the loaded measurement panels, the last loaded first, for @p meaMgr (null disables
// them) and records it.
GAUGEHOST_EXPORT void ZVMeaActivateControlUI(ZVMeaPluginsMgr* meaMgr);
// Returns the measurement manager of the last activation (null also before the first).
GAUGEHOST_EXPORT ZVMeaPluginsMgr* ZVMeaGetActivatedManager();
// Returns the number of activations so far.
GAUGEHOST_EXPORT int ZVMeaGetActivationCount();

#endif // ZVMEAACTIVATECONTROLUI_H
