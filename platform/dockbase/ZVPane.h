#ifndef ZVPANE_H
#define ZVPANE_H

#include "dockbase_export.h"

#include "ZVControlPanel.h"
#include "ZVObserver.h"

#include <QFrame>
#include <QString>

class QLayout;

// The base of every control panel: a frame that shows the panel's form under a caption, the
// panel's type, the UI-initialised flag that guards a panel's own edits, and a receiver of the
// event channels.
class DOCKBASE_EXPORT ZVPane : public QFrame, public ZVObserver, public ZVControlPanel
{
    Q_OBJECT
    Q_INTERFACES(ZVControlPanel)

public:
    // Creates a pane without frame, of type 0, not initialised.
    explicit ZVPane(QWidget* parent = nullptr);
    ~ZVPane() override;

    // Marks the panel initialised and refreshes it through UpdateControlUI(); a null
    // @p manager changes nothing. The manager bases keep @p manager before calling this.
    void ActivateControlUI(void* manager) override;
    // Refreshes the panel; the base does nothing.
    virtual void UpdateControlUI() {}
    // Shows what @p layout shows (the panel's form, laid out on the panel, on a container child
    // or without parent) in the pane's frame under a caption titled @p title, none for an empty
    // title; nothing is lost and object names stay. A null layout changes nothing.
    virtual void SetFrameLayout(QLayout* layout, const QString& title);
    // Returns the panel type.
    int GetControlUIType() override { return m_iControlUIType; }
    // Returns the panel's type text: its class name.
    QString GetControlUITypeString() override;
    // Returns whether the frame is visible within the pane; false before SetFrameLayout.
    virtual bool IsFrameVisible() { return m_pFrameWidget && m_pFrameWidget->isVisibleTo(this); }
    // Does nothing.
    virtual void DoSetVisible(bool) {}
    // Returns the UI-initialised flag.
    virtual bool IsUIInitialized() { return m_bUIInitialized; }

    // Sets the UI-initialised flag to @p initialized (a panel clears it around a refill).
    void SetUIInitialized(bool initialized) { m_bUIInitialized = initialized; }
    // Returns the caption title given to SetFrameLayout; a null string before it was called.
    QString GetFrameTitle() const;

    // Swallows wheel events on combo and spin boxes without focus (they reach the pane's
    // parents instead); every other event passes. Such boxes take focus by click or Tab only.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    bool m_bUIInitialized = false;
    int m_iControlUIType = 0;
    QWidget* m_pFrameWidget = nullptr; // the caption frame, made by SetFrameLayout
};

#endif // ZVPANE_H
