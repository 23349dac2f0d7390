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

void ZVImgPane::ActivateControlUI(void* manager)
{
    if (!manager)
        return;
    ZVImgMgr* mgr = static_cast<ZVImgMgr*>(manager);
    if (m_pImgMgr.data() != mgr)
        m_pImgMgr = mgr;
    ZVPane::ActivateControlUI(manager);
}
