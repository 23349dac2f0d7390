/*
 * Draws a pixmap on a background brush in one of four show modes. setImage and SetPicture replace
 * the pixmap, and SetWaiting switches painting to an empty frame until a new image ends it. In
 * ShowFixedSize the widget's size is tied to the pixmap size times the scale and recomputed
 * whenever the pixmap or mode changes.
 */
#include "ZVImageControl.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>

ZVImageControl::ZVImageControl(QWidget* parent)
    : QFrame(parent)
    , m_pixmap(80, 50)
    , m_brush(Qt::white, Qt::SolidPattern)
{
    // The placeholder has nonzero size, so ShowFitted never divides by zero before a first image.
    m_pixmap.fill(Qt::white);
}

bool ZVImageControl::setImage(QImage& image, double scale)
{
    if (image.isNull())
        return false;
    m_pixmap = QPixmap::fromImage(image);
    // Written so that NaN ends at the lower bound too.
    if (!(scale > 0.01))
        scale = 0.01;
    else if (scale > 100.0)
        scale = 100.0;
    m_dScale = scale;
    m_bWaiting = false;
    if (m_eShowMode == ShowFixedSize)
        fixSizeToPixmap();
    // Paints at once, where SetPicture and SetWaiting only schedule an update.
    repaint();
    return true;
}

void ZVImageControl::SetPicture(const QImage& image, bool paint)
{
    m_bWaiting = false;
    if (!image.isNull()) {
        m_pixmap = QPixmap::fromImage(image);
        m_dScale = 1.0;
        if (m_eShowMode == ShowFixedSize)
            fixSizeToPixmap();
    }
    if (paint)
        update();
}

void ZVImageControl::setBackground(QBrush brush)
{
    m_brush = brush;
    repaint();
}

void ZVImageControl::SetWaiting(bool waiting)
{
    // An unchanged state schedules no paint.
    if (waiting == m_bWaiting)
        return;
    m_bWaiting = waiting;
    update();
}

void ZVImageControl::SetMode(ZVShowMode mode)
{
    m_eShowMode = mode;
    if (mode == ShowFixedSize) {
        fixSizeToPixmap();
    } else {
        // Lifts the size limits that setFixedSize set.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    repaint();
}

void ZVImageControl::fixSizeToPixmap()
{
    // For example, 200 x 150 at scale 0.5 fixes the widget at 100 x 75.
    setFixedSize(qRound(m_pixmap.width() * m_dScale), qRound(m_pixmap.height() * m_dScale));
}

void ZVImageControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_brush);
    if (m_bWaiting) {
        // An empty frame where the picture will be, in the palette's colour for frames.
        const qreal line = std::max(1, qRound(logicalDpiX() / 96.0));
        painter.setPen(QPen(palette().color(QPalette::Mid), line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // Inset by half the pen so the whole stroke falls inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2));
        return;
    }
    // A picture drawn smaller or larger than stored stays legible when filtered.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = m_pixmap.width();
    const double h = m_pixmap.height();
    switch (m_eShowMode) {
    case ShowTopLeft:
    case ShowFixedSize:
        painter.scale(m_dScale, m_dScale);
        break;
    case ShowCentred:
        // For example, a widget 300 wide and a pixmap 100 wide at scale 2 give an offset of (300 -
        // 200) / 2 = 50.
        painter.translate(int((width() - w * m_dScale) * 0.5), int((height() - h * m_dScale) * 0.5));
        painter.scale(m_dScale, m_dScale);
        break;
    case ShowFitted: {
        // For example, a 200 x 100 widget and an 80 x 50 pixmap give k = min(2.5, 2) = 2, drawn at
        // 160 x 100 with an x offset of 20.
        const double k = std::min(width() / w, height() / h);
        painter.translate(int((width() - w * k) * 0.5), int((height() - h * k) * 0.5));
        painter.scale(k, k);
        break;
    }
    }
    painter.drawPixmap(0, 0, m_pixmap);
}

#include "moc_ZVImageControl.cpp"
