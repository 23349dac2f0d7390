#ifndef ZVMEAVIEW_H
#define ZVMEAVIEW_H

#include <QGraphicsView>
#include <QList>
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
    // Returns how often the viewport has been painted.
    int paintCount() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ZVMeaPluginsMgr> m_pManager;
    int m_iPaints = 0;
};

namespace ZVTest
{
// Watches image views for what a repaint request does: a paint of their viewport. It shows the
// views (offscreen) and lets them paint what was pending before it starts counting.
class RepaintWatch
{
public:
    explicit RepaintWatch(const QList<ZVMeaView*>& views);

    // Lets the views paint what is pending, then counts from there.
    void restart();
    // Lets the views paint what is pending and returns how many of them painted since the start.
    int repainted();
    // Lets the views paint what is pending and returns whether @p view painted since the start.
    bool repainted(const ZVMeaView* view);
    // Returns the number of views watched.
    int views() const { return m_views.size(); }

private:
    QList<QPointer<ZVMeaView>> m_views;
    QList<int> m_start;
};
}

#endif // ZVMEAVIEW_H
