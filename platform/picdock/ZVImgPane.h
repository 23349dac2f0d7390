#ifndef ZVIMGPANE_H
#define ZVIMGPANE_H

#include "picdock_export.h"

#include "ZVImgMgr.h"
#include "ZVPane.h"

#include <QPointer>

// The base of the image panels: a pane that keeps the per-image manager of the active view.
// The manager reads null once it is destroyed; panels treat null as "no view".
class PICDOCK_EXPORT ZVImgPane : public ZVPane
{
    Q_OBJECT

public:
    // Creates a pane without manager.
    explicit ZVImgPane(QWidget* parent = nullptr);
    // Leaves the image channel: removes every registration of this pane.
    ~ZVImgPane() override;

    // Keeps @p manager (a ZVImgMgr*), marks the panel initialised and refreshes it; a null
    // @p manager changes nothing.
    void ActivateControlUI(void* manager) override;

    // Returns the per-image manager of the active view, or null.
    ZVImgMgr* GetImgMgr() const { return m_pImgMgr.data(); }
    // Returns the image model of the active view's manager, or null when there is no manager,
    // it was destroyed or is being destroyed, or it holds no model: the panel then has no image.
    ZVImgCore* GetImgCore() const;

protected:
    QPointer<ZVImgMgr> m_pImgMgr;
};

#endif // ZVIMGPANE_H
