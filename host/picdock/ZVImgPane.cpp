#include "ZVImgPane.h"

#include "ZVImgCore.h"

ZVImgPane::ZVImgPane(QWidget* parent)
    : ZVPane(parent)
{
}

ZVImgPane::~ZVImgPane()
{
    // Registration appends without a duplicate test and DeleteObserver removes one entry.
    ZVObserver* self = this;
    while (ZVImgCore::s_ObserverList.contains(self))
        ZVImgCore::DeleteObserver(self);
}

ZVImgCore* ZVImgPane::GetImgCore() const
{
    // A manager leaves the live managers before it deletes its model, so a model destroyed with
    // its manager is never handed out, not even to an event its destruction sends.
    ZVImgMgr* mgr = m_pImgMgr.data();
    if (!mgr || !ZVImgMgr::LiveManagers().contains(mgr))
        return nullptr;
    return mgr->m_pImgCore;
}

void ZVImgPane::ActivateControlUI(void* manager)
{
    if (!manager)
        return;
    ZVImgMgr* mgr = static_cast<ZVImgMgr*>(manager);
    if (m_pImgMgr.data() != mgr)
        m_pImgMgr = mgr;
    ZVPane::ActivateControlUI(manager);
}

#include "moc_ZVImgPane.cpp"
