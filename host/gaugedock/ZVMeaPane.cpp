#include "ZVMeaPane.h"

#include "ZVMeaPluginsMgr.h"

ZVMeaPane::ZVMeaPane(QWidget* parent)
    : ZVPane(parent)
{
}

ZVMeaPane::~ZVMeaPane()
{
    // The host registers every panel; nobody else would take a destroyed one off the lists.
    ZVMeaPluginsMgr::DetachObserver(this);
}

void ZVMeaPane::ActivateControlUI(void* manager)
{
    if (!manager)
        return;
    auto* mgr = static_cast<ZVMeaPluginsMgr*>(manager);
    if (m_pMeaPluginsMgr.data() != mgr)
        m_pMeaPluginsMgr = mgr;
    ZVPane::ActivateControlUI(manager);
}

ZVMeaPluginsMgr* ZVMeaPane::GetMeaPluginsMgr() const
{
    return m_pMeaPluginsMgr.data();
}

#include "moc_ZVMeaPane.cpp"
