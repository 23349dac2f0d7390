#ifndef ZVHOSTDYEUI_H
#define ZVHOSTDYEUI_H

#include "host_export.h"

#include "ZVDyeUI.h"
#include "ZVHostEditFlag.h"

// The host's dye panel: a chosen colour dyes the active view's image as a preview, Apply offers
// the dyed image as a new view and Cancel brings the image back; after either the image is as
// changed or unchanged as it was before the preview, unless it was committed or saved meanwhile.
class HOST_EXPORT ZVHostDyeUI : public ZVDyeUI
{
    Q_OBJECT

public:
    // Creates the panel; it acts on the active view of the workspace's stack.
    explicit ZVHostDyeUI(QWidget* parent = nullptr);

    // Ends a dye preview open on the active view as the panel's Cancel does (image, current
    // colour and modified flag); does nothing without one.
    void EndPreview();

protected:
    // Dyes the active image's backup with (@p r, @p g, @p b) into its working image and redraws.
    void DyedTarget(int r, int g, int b, bool optimize) override;
    // Offers the dyed working image as a new view; the image itself falls back to its backup.
    // Without a preview open on the active image it first dyes it with the colour last reported;
    // before any report it makes no copy.
    void DyeApply() override;
    // Brings the working image back to the backup and redraws.
    void DyeCancel() override;

private:
    ZVHostEditFlag m_editFlag; // the dyed image's modified flag from before its first preview
    bool m_bReported = false;  // a colour was reported through DyedTarget
    int m_nLastRed = 0;        // the colour and optimize state last reported
    int m_nLastGreen = 0;
    int m_nLastBlue = 0;
    bool m_bLastOptimize = false;
};

#endif // ZVHOSTDYEUI_H
