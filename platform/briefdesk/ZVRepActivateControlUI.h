#ifndef ZVREPACTIVATECONTROLUI_H
#define ZVREPACTIVATECONTROLUI_H

#include "briefdesk_export.h"

class ZVImgMgr;

// The report panels of the host: activation for the per-image manager of the active view.

// Activates the report panels for @p imgMgr (null: no active view) and records it.
BRIEFDESK_EXPORT void ZVRepActivateControlUI(ZVImgMgr* imgMgr);
// Returns the manager of the last activation (null also before the first).
BRIEFDESK_EXPORT ZVImgMgr* ZVRepGetActivatedManager();
// Returns the number of activations so far.
BRIEFDESK_EXPORT int ZVRepGetActivationCount();

#endif // ZVREPACTIVATECONTROLUI_H
