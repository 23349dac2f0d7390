#include "ZVHostDyeUI.h"

#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"

namespace
{
// The per-image manager of the active view whose model holds an image, or null.
ZVImgMgr* activeManager()
{
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    ZVImgMgr* mgr = stack ? stack->GetCurImgMgr() : nullptr;
    if (!mgr || !mgr->m_pImgCore || !mgr->m_pImgCore->BeforeDealing())
        return nullptr;
    return mgr;
}
} // namespace

ZVHostDyeUI::ZVHostDyeUI(QWidget* parent)
    : ZVDyeUI(parent)
{
    setObjectName(QStringLiteral("ZVHostDyeUI"));
}

void ZVHostDyeUI::EndPreview()
{
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    ZVImgMgr* mgr = stack ? stack->GetCurImgMgr() : nullptr;
    if (mgr && m_editFlag.IsOpen(mgr->m_pImgCore))
        slotPushButtonCancelClicked();
}

void ZVHostDyeUI::DyedTarget(int r, int g, int b, bool optimize)
{
    // The swatch shown as current reports nothing when clicked again: Apply on another image
    // dyes it with this colour.
    m_bReported = true;
    m_nLastRed = r;
    m_nLastGreen = g;
    m_nLastBlue = b;
    m_bLastOptimize = optimize;
    ZVImgMgr* mgr = activeManager();
    if (!mgr)
        return;
    // A preview marks the image changed; Cancel and Apply give it back its own flag.
    m_editFlag.Begin(mgr->m_pImgCore);
    mgr->m_pImgCore->Dye(r, g, b, optimize, false);
    mgr->DrawImage();
}

void ZVHostDyeUI::DyeApply()
{
    ZVImgMgr* mgr = activeManager();
    if (!mgr)
        return;
    ZVImgCore* core = mgr->m_pImgCore;
    if (!m_editFlag.IsOpen(core)) {
        if (!m_bReported)
            return;
        m_editFlag.Begin(core);
        core->Dye(m_nLastRed, m_nLastGreen, m_nLastBlue, m_bLastOptimize, false);
    }
    // The flag is settled while the working pair still holds the source. The new view comes back
    // through image event 2, which parks the source; it shows its backup again.
    m_editFlag.Restore(core);
    core->NewView();
    if (ZVImgStackedWidget* stack = ZVImgGetImageStack()) {
        if (stack->GetCurImgMgr() == mgr)
            mgr->DrawImage();
    }
}

void ZVHostDyeUI::DyeCancel()
{
    ZVImgMgr* mgr = activeManager();
    if (!mgr)
        return;
    mgr->m_pImgCore->ResetCurImage();
    m_editFlag.Restore(mgr->m_pImgCore);
    mgr->DrawImage();
}

#include "moc_ZVHostDyeUI.cpp"
