#include "ZVHostEditFlag.h"

#include "ZVImgCore.h"

void ZVHostEditFlag::Begin(ZVImgCore* core)
{
    if (!core || m_pCore == core)
        return;
    m_pCore = core;
    m_bModified = core->m_bModified;
}

void ZVHostEditFlag::Restore(ZVImgCore* core)
{
    if (!core || m_pCore != core)
        return;
    core->m_bModified = m_bModified;
    m_pCore = nullptr;
}

void ZVHostEditFlag::Keep(ZVImgCore* core)
{
    if (core && m_pCore == core)
        m_pCore = nullptr;
}

bool ZVHostEditFlag::IsOpen(const ZVImgCore* core) const
{
    return core && m_pCore == core;
}
