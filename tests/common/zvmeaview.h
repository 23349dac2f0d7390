#ifndef ZVMEAVIEW_H
#define ZVMEAVIEW_H

#include <QGraphicsView>
#include <QPointer>

class ZVMeaPluginsMgr;

// An image view as the host forwards it: mouse presses, double-clicks and moves go to the
// view's measurement manager first, then to QGraphicsView (which hands them to the items).
class ZVMeaView : public QGraphicsView
{
public:
    // Creates a view without scene, aligned to its top left corner, without scroll bars.
    explicit ZVMeaView(QWidget* parent = nullptr);

    // Sets the manager that receives this view's mouse events (none: null).
    void setManager(ZVMeaPluginsMgr* manager);
    // Returns the manager set, or null once it is destroyed.
    ZVMeaPluginsMgr* manager() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointer<ZVMeaPluginsMgr> m_pManager;
};

#endif // ZVMEAVIEW_H
