#include "ZVDialog.h"

#include "ZVCaptionBar.h"
#include "ZVCaptionFrame.h"

#include <QLayout>
#include <QPainter>

namespace
{
const QColor c_border(0x8a, 0x96, 0xa3);
}

ZVDialog::ZVDialog(QWidget* parent)
    : QDialog(parent)
{
}

ZVDialog::~ZVDialog() = default;

void ZVDialog::SetFrameLayout(QLayout* layout, const QString& title)
{
    if (!layout)
        return;
    if (!m_pFrame) {
        // The dialog draws its own caption in place of the window system's.
        const bool visible = isVisible();
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::FramelessWindowHint);
        m_pFrame = new ZVCaptionFrame(this);
        ZVCaptionBar* caption = m_pFrame->captionBar();
        caption->setCloseButtonVisible(true);
        caption->setMovable(true);
        connect(caption, &ZVCaptionBar::sglCloseClicked, this, &QDialog::reject);
        if (visible)
            show();
    }
    m_pFrame->SetContent(layout, title);
    // The caption stays, also for an empty title: it carries the close button.
    m_pFrame->captionBar()->show();
    this->layout()->setContentsMargins(1, 1, 1, 1);
    setWindowTitle(title);
}

void ZVDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!m_pFrame)
        return;
    QPainter painter(this);
    painter.setPen(c_border);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

#include "moc_ZVDialog.cpp"
