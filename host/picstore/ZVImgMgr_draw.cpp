#include "ZVImgMgr.h"

#include "ZVBusyGuard.h"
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
    // The commit's copy of a large image runs aside (the model does that).
    const ZVBusyGuard busy(tr("Applying..."), qint64(ZVImgCore::s_curImg.total()) >= ZVBusyGuard::CopyAsidePixels
                                                  && !ZVBusyGuard::IsBusy());
    m_pImgCore->MatCurCloneToBak();
    m_pImgCore->m_bModified = true;
}
