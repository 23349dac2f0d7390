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

void ZVHostDyeUI::DyedTarget(int r, int g, int b, bool optimize)
{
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
    // The new view comes back through image event 2; the source shows its backup again.
    ZVImgCore* core = mgr->m_pImgCore;
    core->NewView();
    m_editFlag.Restore(core);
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
