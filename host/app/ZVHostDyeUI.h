#ifndef ZVHOSTDYEUI_H
#define ZVHOSTDYEUI_H

#include "host_export.h"

#include "ZVDyeUI.h"
#include "ZVHostEditFlag.h"

#include <QPointer>

class ZVImgCore;

// The host's dye panel: a chosen colour dyes the active view's image as a preview, Apply offers
// the dyed image as a new view and Cancel brings the image back; after either the image is as
// changed or unchanged as it was before the preview, unless it was committed or saved meanwhile.
// Each image keeps its own preview; the records are shared with the tone panel.
class HOST_EXPORT ZVHostDyeUI : public ZVDyeUI
{
    Q_OBJECT

public:
    // Creates the panel; it acts on the active view of the workspace's stack.
    explicit ZVHostDyeUI(QWidget* parent = nullptr);

    // Ends a dye preview open on the active view as the panel's Cancel does (image, current
    // colour and modified flag); does nothing without one.
    void EndPreview();
    // Keeps the previews in @p previews, shared with the tone panel; null: in records of the
    // panel's own.
    void SetPreviews(ZVHostPreviews* previews);

protected:
    // Dyes the active image's backup with (@p r, @p g, @p b) into its working image and redraws;
    // a tone preview on that image ends first.
    void DyedTarget(int r, int g, int b, bool optimize) override;
    // Offers what the active view shows as a new view when its dye preview shows there;
    // otherwise first dyes the image with the colour the panel shows as current. The image
    // itself falls back to its backup.
    void DyeApply() override;
    // Brings the working image back to the backup and redraws when a dye preview is open on
    // the active image.
    void DyeCancel() override;

private slots:
    void slotEndPreview(ZVImgCore* core, int panel);

private:
    ZVHostPreviews* previews() const;

    ZVHostPreviews* m_pOwnPreviews = nullptr; // used without shared records
    QPointer<ZVHostPreviews> m_pPreviews;     // the shared records, when given
};

#endif // ZVHOSTDYEUI_H
