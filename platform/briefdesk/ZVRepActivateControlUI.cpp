#include "ZVRepActivateControlUI.h"

namespace
{
// The manager is only recorded, never dereferenced: it may be gone by the time it is read.
ZVImgMgr* g_pActivated = nullptr;
int g_iActivations = 0;
} // namespace

void ZVRepActivateControlUI(ZVImgMgr* imgMgr)
{
    g_pActivated = imgMgr;
    ++g_iActivations;
}

ZVImgMgr* ZVRepGetActivatedManager()
{
    return g_pActivated;
}

int ZVRepGetActivationCount()
{
    return g_iActivations;
}
