#include "zvmeaview.h"

#include "ZVMeaPluginsMgr.h"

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
