#include "zvmeaview.h"

#include "ZVMeaPluginsMgr.h"

#include <QCoreApplication>
#include <QtTest>

namespace
{
// Delivers what is pending: a scene change reaches its views through a queued call, the views'
// repaint requests come as posted update requests, and those paint.
void paintPending()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}
} // namespace

ZVMeaView::ZVMeaView(QWidget* parent)
    : QGraphicsView(parent)
{
    // View and scene coordinates then agree, so tests can name scene points by view pixels.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

void ZVMeaView::setManager(ZVMeaPluginsMgr* manager)
{
    m_pManager = manager;
}

ZVMeaPluginsMgr* ZVMeaView::manager() const
{
    return m_pManager;
}

void ZVMeaView::mousePressEvent(QMouseEvent* event)
{
    if (m_pManager)
        m_pManager->mousePressEvent(event);
    QGraphicsView::mousePressEvent(event);
}

void ZVMeaView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_pManager)
        m_pManager->mouseDoubleClickEvent(event);
    QGraphicsView::mouseDoubleClickEvent(event);
}

void ZVMeaView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pManager)
        m_pManager->mouseMoveEvent(event);
    QGraphicsView::mouseMoveEvent(event);
}

int ZVMeaView::paintCount() const
{
    return m_iPaints;
}

void ZVMeaView::paintEvent(QPaintEvent* event)
{
    ++m_iPaints;
    QGraphicsView::paintEvent(event);
}

ZVTest::RepaintWatch::RepaintWatch(const QList<ZVMeaView*>& views)
{
    for (ZVMeaView* view : views) {
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            qWarning("RepaintWatch: a view was never exposed, so it cannot paint");
        m_views.append(view);
    }
    restart();
}

void ZVTest::RepaintWatch::restart()
{
    paintPending();
    m_start.clear();
    for (const QPointer<ZVMeaView>& view : qAsConst(m_views))
        m_start.append(view ? view->paintCount() : 0);
}

int ZVTest::RepaintWatch::repainted()
{
    paintPending();
    int views = 0;
    for (int i = 0; i < m_views.size(); ++i) {
        if (m_views.at(i) && m_views.at(i)->paintCount() > m_start.at(i))
            ++views;
    }
    return views;
}

bool ZVTest::RepaintWatch::repainted(const ZVMeaView* view)
{
    paintPending();
    const int i = m_views.indexOf(const_cast<ZVMeaView*>(view));
    return i >= 0 && m_views.at(i) && m_views.at(i)->paintCount() > m_start.at(i);
}
