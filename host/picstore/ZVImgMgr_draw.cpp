#include "ZVImgMgr.h"

#include "ZVImgCore.h"

void ZVImgMgr::DrawImage()
{
    ++m_iDrawCount;
    if (m_pImgCore)
        m_pImgCore->ConvertCvToQImage();
    emit sglImageDrawn();
}

void ZVImgMgr::SetAdjustApply()
{
    ++m_iApplyCount;
    if (!m_pImgCore)
        return;
    m_pImgCore->MatCurCloneToBak();
    m_pImgCore->m_bModified = true;
}
