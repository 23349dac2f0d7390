/*
 * Paints a title bar with a background, a bottom rule, a left accent strip and a bold title elided
 * to fit, and owns a child close button whose clicks are forwarded as sglCloseClicked. Every size
 * is derived from font metrics. placeCloseButton pins the button to the right edge after resizes,
 * font changes and visibility changes. paintEvent reads that geometry so that the title stops
 * before the button. When movable is set, a press, move and release sequence drags the window the
 * bar belongs to.
 */
#include "ZVCaptionBar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace
{
const QColor c_background(0xe9, 0xed, 0xf2);
const QColor c_rule(0xc9, 0xd1, 0xdb);
const QColor c_accent(0x2f, 0x80, 0xed);
const QColor c_text(0x1f, 0x29, 0x33);

// Padding around the title, from the font so that it scales with the DPI.
int padding(const QFontMetrics& fm)
{
    // The padding is never less than 3 px; a font height of 20 gives 10.
    return qMax(3, fm.height() / 2);
}

// A flat close button drawing its cross with the caption's text colour.
class CloseButton : public QAbstractButton
{
public:
    explicit CloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("captionCloseButton"));
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QObject::tr("Close"));
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        // The button is a square of font height plus padding, for example 20 + 10 = 30.
        const int side = fontMetrics().height() + padding(fontMetrics());
        return QSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (isDown())
            painter.fillRect(r, QColor(0xc4, 0x2b, 0x1c));
        else if (underMouse())
            painter.fillRect(r, QColor(0xe8, 0x11, 0x23));
        const bool hot = isDown() || underMouse();
        // Half-length of each stroke of the cross; a font height of 20 gives arm 5.6 and a pen
        // width of about 1.8.
        const qreal arm = qMax<qreal>(3.0, fontMetrics().height() * 0.28);
        QPen pen(hot ? Qt::white : c_text, qMax<qreal>(1.2, fontMetrics().height() / 11.0));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QPointF c = r.center();
        painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    }
};
} // namespace

ZVCaptionBar::ZVCaptionBar(QWidget* parent)
    : QWidget(parent)
    , m_pCloseButton(new CloseButton(this))
{
    setObjectName(QStringLiteral("captionBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pCloseButton->hide();
    connect(m_pCloseButton, &QAbstractButton::clicked, this, &ZVCaptionBar::sglCloseClicked);
}

void ZVCaptionBar::setTitle(const QString& title)
{
    if (title == m_strTitle)
        return;
    m_strTitle = title;
    update();
}

void ZVCaptionBar::setCloseButtonVisible(bool visible)
{
    // The geometry is updated even when the button is hidden, so it is in place whenever it is
    // shown again.
    m_pCloseButton->setVisible(visible);
    placeCloseButton();
    update();
}

bool ZVCaptionBar::isCloseButtonVisible() const
{
    // isHidden rather than isVisible, so the answer holds before the bar itself is shown.
    return !m_pCloseButton->isHidden();
}

QSize ZVCaptionBar::sizeHint() const
{
    const QFontMetrics fm(font());
    const int pad = padding(fm);
    int width = 2 * pad + fm.horizontalAdvance(m_strTitle) + pad;
    if (isCloseButtonVisible())
        width += m_pCloseButton->sizeHint().width() + pad;
    return QSize(width, fm.height() + 2 * pad);
}

QSize ZVCaptionBar::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    // The minimum width is three font heights; a narrower title is elided rather than widening the
    // bar.
    return QSize(fm.height() * 3, sizeHint().height());
}

void ZVCaptionBar::placeCloseButton()
{
    const QSize s = m_pCloseButton->sizeHint();
    // Half the padding from the right edge, centred vertically.
    const int pad = padding(fontMetrics()) / 2;
    m_pCloseButton->setGeometry(width() - s.width() - pad, (height() - s.height()) / 2, s.width(), s.height());
}

void ZVCaptionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics plain(font());
    const int pad = padding(plain);
    painter.fillRect(rect(), c_background);
    painter.fillRect(QRect(0, height() - 1, width(), 1), c_rule);
    const int accent = qMax(2, plain.height() / 6);
    painter.fillRect(QRect(0, 0, accent, height() - 1), c_accent);

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(c_text);
    int right = width() - pad;
    // The title ends half a padding before the close button, instead of at the bar's right
    // padding.
    if (isCloseButtonVisible())
        right = m_pCloseButton->geometry().left() - pad / 2;
    const QRect textRect(accent + pad, 0, qMax(0, right - accent - pad), height() - 1);
    const QString shown = QFontMetrics(bold).elidedText(m_strTitle, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

void ZVCaptionBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCloseButton();
}

void ZVCaptionBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // sizeHint depends on the font, so the layout is asked to query it again.
        updateGeometry();
        placeCloseButton();
    }
}

void ZVCaptionBar::mousePressEvent(QMouseEvent* event)
{
    QWidget* w = window();
    if (m_bMovable && event->button() == Qt::LeftButton && w->isWindow() && w != this) {
        m_bDragging = true;
        // The offset is measured from the frame's top-left, matching what move() positions, so the
        // grabbed point stays under the cursor.
        m_ptDragOffset = event->globalPos() - w->frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZVCaptionBar::mouseMoveEvent(QMouseEvent* event)
{
    // Moves only while the left button is held; otherwise the event goes to the default handling.
    if (m_bDragging && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPos() - m_ptDragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ZVCaptionBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bDragging && event->button() == Qt::LeftButton) {
        m_bDragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

#include "moc_ZVCaptionBar.cpp"
