#include "ZVHostDyeUI.h"

#include "ZVBusyGuard.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QRegularExpression>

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

// Whether dyeing or restoring the working image is long enough to show the busy state.
bool showsBusy()
{
    return qint64(ZVImgCore::s_bakImg.total()) >= ZVBusyGuard::CopyAsidePixels && !ZVBusyGuard::IsBusy();
}

// The colour @p panel shows as current, as its label reads it: white before the first pick,
// and still the last pick after a Cancel, which forgets it only for the next report.
QColor shownColour(const QWidget* panel)
{
    const auto* label = panel->findChild<QLabel*>(QStringLiteral("labelCurColor"));
    static const QRegularExpression rgb(QStringLiteral("(\\d+)\\D+(\\d+)\\D+(\\d+)"));
    const QRegularExpressionMatch match = rgb.match(label ? label->text() : QString());
    if (!match.hasMatch())
        return QColor(Qt::white);
    return QColor(qBound(0, match.captured(1).toInt(), 255), qBound(0, match.captured(2).toInt(), 255),
                  qBound(0, match.captured(3).toInt(), 255));
}
} // namespace

ZVHostDyeUI::ZVHostDyeUI(QWidget* parent)
    : ZVDyeUI(parent)
{
    setObjectName(QStringLiteral("ZVHostDyeUI"));
    m_pOwnPreviews = new ZVHostPreviews(this);
    SetPreviews(nullptr);
}

ZVHostPreviews* ZVHostDyeUI::previews() const
{
    return m_pPreviews ? m_pPreviews.data() : m_pOwnPreviews;
}

void ZVHostDyeUI::SetPreviews(ZVHostPreviews* previews)
{
    disconnect(this->previews(), SIGNAL(sglEndPreview(ZVImgCore*, int)), this, SLOT(slotEndPreview(ZVImgCore*, int)));
    m_pPreviews = previews;
    connect(this->previews(), SIGNAL(sglEndPreview(ZVImgCore*, int)), this, SLOT(slotEndPreview(ZVImgCore*, int)));
}

void ZVHostDyeUI::EndPreview()
{
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    ZVImgMgr* mgr = stack ? stack->GetCurImgMgr() : nullptr;
    if (mgr && previews()->IsOpen(mgr->m_pImgCore, ZVHostPreviews::Dye))
        slotPushButtonCancelClicked();
}

void ZVHostDyeUI::slotEndPreview(ZVImgCore* core, int panel)
{
    // Only the image the working pair holds can be brought back; the records ask for the
    // active image's previews alone.
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    ZVImgMgr* mgr = stack ? stack->GetCurImgMgr() : nullptr;
    if (panel == ZVHostPreviews::Dye && mgr && mgr->m_pImgCore == core)
        EndPreview();
}

void ZVHostDyeUI::DyedTarget(int r, int g, int b, bool optimize)
{
    // A colour asked while work runs aside dyes the image that work leaves.
    if (ZVBusyGuard::PostponeWhileAside(this, [=] { DyedTarget(r, g, b, optimize); }))
        return;
    ZVImgMgr* mgr = activeManager();
    if (!mgr)
        return;
    ZVImgCore* core = mgr->m_pImgCore;
    // A large image is dyed aside (the model does that).
    const ZVBusyGuard busy(tr("Dyeing..."), showsBusy());
    // A preview marks the image changed; Cancel and Apply give it back its own flag. A tone
    // preview on the image ends first: the dye replaces its working image.
    previews()->Open(core, ZVHostPreviews::Dye);
    core->Dye(r, g, b, optimize, false);
    previews()->SetShown(core, ZVHostPreviews::Dye);
    mgr->DrawImage();
}

void ZVHostDyeUI::DyeApply()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { DyeApply(); }))
        return;
    ZVImgMgr* mgr = activeManager();
    if (!mgr)
        return;
    ZVImgCore* core = mgr->m_pImgCore;
    // The copy is what the view shows when its dye preview is there; otherwise (no preview, or
    // one replaced meanwhile) the image dyed with the colour the panel shows, white at first.
    if (!previews()->IsShown(core, ZVHostPreviews::Dye)) {
        const QColor colour = shownColour(this);
        const auto* optimize = findChild<QCheckBox*>(QStringLiteral("checkBoxOptimize"));
        const ZVBusyGuard busy(tr("Dyeing..."), showsBusy());
        previews()->Open(core, ZVHostPreviews::Dye);
        core->Dye(colour.red(), colour.green(), colour.blue(), optimize && optimize->isChecked(), false);
    }
    // The flag is settled while the working pair still holds the source. The new view comes back
    // through image event 2, which parks the source; it shows its backup again.
    previews()->Restore(core, ZVHostPreviews::Dye);
    core->NewView();
    if (ZVImgStackedWidget* stack = ZVImgGetImageStack()) {
        if (stack->GetCurImgMgr() == mgr)
            mgr->DrawImage();
    }
}

void ZVHostDyeUI::DyeCancel()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { DyeCancel(); }))
        return;
    ZVImgMgr* mgr = activeManager();
    // Without a dye preview there is nothing to bring back: a tone preview stays.
    if (!mgr || !previews()->IsOpen(mgr->m_pImgCore, ZVHostPreviews::Dye))
        return;
    const ZVBusyGuard busy(tr("Restoring the image..."), showsBusy());
    mgr->m_pImgCore->ResetCurImage();
    previews()->Restore(mgr->m_pImgCore, ZVHostPreviews::Dye);
    mgr->DrawImage();
}

#include "moc_ZVHostDyeUI.cpp"
