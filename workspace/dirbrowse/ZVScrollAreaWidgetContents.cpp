/*
 * Turns presses on the grid's background into a menu request or a rubber band: a non-right press
 * starts the mask frame at the press point, each move while the press flag is set stretches it
 * over the start and current points and emits that rectangle, and a release only hides the mask.
 */
#include "ZVScrollAreaWidgetContents.h"

#include <QCursor>
#include <QFrame>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>

ZVScrollAreaWidgetContents::ZVScrollAreaWidgetContents(QWidget* parent)
    : QWidget(parent)
    , m_pMaskFrame(new QFrame(this))
{
    m_pMaskFrame->setObjectName(QStringLiteral("ZVMaskFrame"));
    m_pMaskFrame->setGeometry(0, 0, 200, 100);
    m_pMaskFrame->hide();
}

void ZVScrollAreaWidgetContents::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit sglShowMenu(QCursor::pos());
        return;
    }
    m_bPressed = true;
    m_ptStart = event->pos();
    m_ptCurrent = event->pos();
    // A zero-size rectangle at the press point is emitted before any move.
    m_pMaskFrame->setGeometry(QRect(m_ptStart, QSize(0, 0)));
    emit sglSelectRect(m_pMaskFrame->geometry());
    m_pMaskFrame->show();
    m_pMaskFrame->raise();
}

void ZVScrollAreaWidgetContents::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bPressed)
        return;
    m_ptCurrent = event->pos();
    setMaskGeometry();
}

void ZVScrollAreaWidgetContents::mouseReleaseEvent(QMouseEvent*)
{
    m_pMaskFrame->hide();
}

void ZVScrollAreaWidgetContents::setMaskGeometry()
{
    // Start (50,40) and current (10,70) give x 10, y 40, width 40, height 30, so dragging up or
    // left still yields a positive size.
    m_pMaskFrame->setGeometry(std::min(m_ptStart.x(), m_ptCurrent.x()), std::min(m_ptStart.y(), m_ptCurrent.y()),
                              std::abs(m_ptCurrent.x() - m_ptStart.x()), std::abs(m_ptCurrent.y() - m_ptStart.y()));
    emit sglSelectRect(m_pMaskFrame->geometry());
}

#include "moc_ZVScrollAreaWidgetContents.cpp"
