/*
 * Keeps the loaded measurement control plug-ins in file-level state: they are loaded once and
 * initialised on a parent, then each activation records the manager, counts up, and hands the
 * manager to every loaded plug-in, the last loaded first.
 */
#include "ZVMeaActivateControlUI.h"

#include "ZVControlInterface.h"
#include "ZVLoadPlugins.h"

namespace
{
QList<ZVControlInterface*> g_lstPlugins;
bool g_bLoaded = false;
// The manager is handed on and recorded, never dereferenced here.
ZVMeaPluginsMgr* g_pActivated = nullptr;
int g_iActivations = 0;
} // namespace

QList<ZVControlInterface*> ZVMeaLoadControlUI(QWidget* parent)
{
    if (g_bLoaded)
        return g_lstPlugins;
    ZVLoadPlugins<ZVControlInterface>::LoadPluginsEx(QStringLiteral("plugins/measure/ui"), g_lstPlugins, g_bLoaded);
    for (ZVControlInterface* plugin : qAsConst(g_lstPlugins))
        plugin->InitializeControlUI(parent);
    return g_lstPlugins;
}

void ZVMeaActivateControlUI(ZVMeaPluginsMgr* meaMgr)
{
    g_pActivated = meaMgr;
    ++g_iActivations;
    // The loop runs in reverse load order.
    for (int i = g_lstPlugins.size() - 1; i >= 0; --i)
        g_lstPlugins.at(i)->ActivateControlUI(meaMgr);
}

ZVMeaPluginsMgr* ZVMeaGetActivatedManager()
{
    return g_pActivated;
}

int ZVMeaGetActivationCount()
{
    return g_iActivations;
}
