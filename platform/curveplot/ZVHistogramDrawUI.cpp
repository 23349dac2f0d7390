/*
 * Draws a 256-bin histogram as one filled path above a grey ramp, with two markers the user can
 * drag. SetHistogramData, resizes, palette changes and font changes only set m_barsDirty. The next
 * paintEvent then rebuilds the cached bar path, the ramp pixmap, the pens and the brushes before
 * it paints. GetHistogramRect is the geometry that painting, valueAt and xOf all share; valueAt
 * maps a pixel to a bin and xOf maps a bin to the centre of its column. A press grabs the nearer
 * marker within reach, and moves go through moveDragged, which emits; SetLeftVal and SetRightVal
 * move a marker without emitting.
 */
#include "ZVHistogramDrawUI.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kBins = 256;
// A bin value that fills the whole height of the histogram rectangle; rebuildPath clamps larger
// values to it and negative ones to 0.
constexpr int kFullHeight = 1000;
} // namespace

ZVHistogramDrawUI::ZVHistogramDrawUI(QWidget* parent)
    : QWidget(parent)
    , m_color(Qt::black)
    , m_barBrush(Qt::black)
{
    // The int array member is not zeroed by the initialiser list, so it is cleared here.
    std::fill(std::begin(m_data), std::end(m_data), 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

ZVHistogramDrawUI::~ZVHistogramDrawUI() = default;

void ZVHistogramDrawUI::SetHistogramData(int* histogram, QColor color)
{
    // A non-null pointer is read for exactly sizeof m_data bytes, so the caller must supply at
    // least 256 ints.
    if (histogram)
        std::memcpy(m_data, histogram, sizeof m_data);
    else
        std::fill(std::begin(m_data), std::end(m_data), 0);
    m_color = color;
    m_barBrush = QBrush(color);
    // The path is rebuilt at the next paint rather than here.
    m_barsDirty = true;
    update();
}

void ZVHistogramDrawUI::SetLeftVal(int value)
{
    // The left marker may end up right of the right marker; paintEvent orders them with qMin and
    // qMax.
    value = qBound(0, value, kBins - 1);
    if (value == m_left)
        return;
    m_left = value;
    update();
}

void ZVHistogramDrawUI::SetRightVal(int value)
{
    value = qBound(0, value, kBins - 1);
    if (value == m_right)
        return;
    m_right = value;
    update();
}

int ZVHistogramDrawUI::GetLeftVal() const
{
    return m_left;
}

int ZVHistogramDrawUI::GetRightVal() const
{
    return m_right;
}

const int* ZVHistogramDrawUI::GetHistogramData() const
{
    return m_data;
}

QColor ZVHistogramDrawUI::GetHistogramColor() const
{
    return m_color;
}

int ZVHistogramDrawUI::handleSize() const
{
    // The handle size grows with the font, and the margins and ramp height follow it, which is why
    // a FontChange marks the bars dirty.
    return qMax(6, fontMetrics().height() / 3);
}

QRect ZVHistogramDrawUI::GetHistogramRect() const
{
    // Room for the frame, the ramp below the bars and the marker handles below the ramp; the
    // side margins let a handle at 0 or 255 show whole.
    const int h = handleSize();
    // Below the bars: a 2 px gap, the ramp (h), 1 px, the handle (h), 1 px. With h = 6 and a
    // 300x120 widget this gives QRect(6, 1, 288, 103).
    const int below = 2 + h + 1 + h + 1;
    return QRect(h, 1, qMax(0, width() - 2 * h), qMax(0, height() - 1 - below));
}

QSize ZVHistogramDrawUI::sizeHint() const
{
    const int h = handleSize();
    // The width gives one pixel per bin plus the side margins.
    return QSize(kBins + 2 * h, 100 + 2 * h + 5);
}

QSize ZVHistogramDrawUI::minimumSizeHint() const
{
    const int h = handleSize();
    return QSize(64 + 2 * h, 32 + 2 * h + 5);
}

int ZVHistogramDrawUI::valueAt(int x) const
{
    const QRect r = GetHistogramRect();
    if (r.width() <= 0)
        return 0;
    const int offset = x - r.left();
    if (offset < 0)
        return 0;
    // The pixel maps to its bin by proportion. With width 512, an offset of 3 gives 3 * 256 / 512
    // = 1; pixels left of the rectangle give 0 and pixels past it are clamped to 255.
    return qMin(kBins - 1, int(qint64(offset) * kBins / r.width()));
}

int ZVHistogramDrawUI::xOf(int value) const
{
    const QRect r = GetHistogramRect();
    // Returns the centre of the value's column. With left 0 and width 512, value 0 gives (1 * 512)
    // / 512 = 1, and value 255 gives 511.
    return r.left() + int((qint64(2 * value + 1) * r.width()) / (2 * kBins));
}

void ZVHistogramDrawUI::rebuildPath()
{
    m_bars.clear();
    m_barsDirty = false;
    const QRect r = GetHistogramRect();
    const int w = r.width();
    const int h = r.height();
    if (w <= 0 || h <= 0)
        return;
    const int bottom = r.bottom() + 1;
    // One step per pixel column, as tall as the tallest bin in it, so that no bin narrower
    // than a pixel is lost; equal neighbours merge into one step.
    // The ramp shows the grey level of each column; pens and brushes are made here, so that a
    // paint allocates nothing of its own.
    m_ramp = QPixmap(w, handleSize());
    {
        QPainter ramp(&m_ramp);
        for (int c = 0; c < w; ++c) {
            // Grey runs from 0 in the first column to 255 in the last; a one-column ramp is black.
            const int grey = w > 1 ? c * 255 / (w - 1) : 0;
            ramp.fillRect(c, 0, 1, m_ramp.height(), QColor(grey, grey, grey));
        }
    }
    const QPalette& pal = palette();
    m_framePen = QPen(pal.color(QPalette::Mid), 0);
    m_markerPen = QPen(pal.color(QPalette::WindowText), 0);
    m_leftHandle = QBrush(pal.color(QPalette::WindowText));
    m_rightHandle = QBrush(pal.color(QPalette::Base));

    m_bars.moveTo(r.left(), bottom);
    int runHeight = -1;
    for (int c = 0; c < w; ++c) {
        // Column c covers bins first to last. With w = 128, column c covers bins 2c and 2c+1. With
        // w = 512, first equals last, so each bin spans two columns.
        const int first = int(qint64(c) * kBins / w);
        const int last = qMax(first, int((qint64(c + 1) * kBins + w - 1) / w) - 1);
        int tallest = 0;
        for (int i = first; i <= last && i < kBins; ++i)
            tallest = qMax(tallest, qBound(0, m_data[i], kFullHeight));
        // Rounds to whole pixels: a value of 500 with h = 103 gives (51500 + 500) / 1000 = 52.
        const int px = int((qint64(tallest) * h + kFullHeight / 2) / kFullHeight);
        // When the height changes, the path goes across at the old height to this column, then up
        // or down to the new one. runHeight starts at -1 so the first column only rises from the
        // bottom.
        if (px != runHeight) {
            if (runHeight >= 0)
                m_bars.lineTo(r.left() + c, bottom - runHeight);
            m_bars.lineTo(r.left() + c, bottom - px);
            runHeight = px;
        }
    }
    // The last step is carried to the right edge and then dropped to the bottom, closing the
    // shape.
    m_bars.lineTo(r.left() + w, bottom - runHeight);
    m_bars.lineTo(r.left() + w, bottom);
    m_bars.closeSubpath();
}

void ZVHistogramDrawUI::paintEvent(QPaintEvent*)
{
    // The path, ramp, pens and brushes depend on size, palette and font, so they must be current
    // before anything is drawn.
    if (m_barsDirty)
        rebuildPath();
    QPainter painter(this);
    const QRect r = GetHistogramRect();
    const int h = handleSize();
    const QPalette& pal = palette();

    painter.fillRect(rect(), pal.color(QPalette::Window));
    painter.fillRect(r, pal.color(QPalette::Base));
    painter.fillPath(m_bars, m_barBrush);

    // Values outside the two markers are shaded: they go to black or to white.
    QColor shade = pal.color(QPalette::Shadow);
    shade.setAlpha(48);
    const int lo = qMin(m_left, m_right);
    const int hi = qMax(m_left, m_right);
    // The shade edges sit on bin boundaries: the left edge of bin lo and the right edge of bin hi.
    // With width 512, lo 10 and hi 200, they fall at left+20 and left+402.
    const int loEdge = r.left() + int(qint64(lo) * r.width() / kBins);
    const int hiEdge = r.left() + int(qint64(hi + 1) * r.width() / kBins);
    if (loEdge > r.left())
        painter.fillRect(QRect(r.left(), r.top(), loEdge - r.left(), r.height()), shade);
    if (hiEdge <= r.right())
        painter.fillRect(QRect(hiEdge, r.top(), r.right() + 1 - hiEdge, r.height()), shade);

    painter.setPen(m_framePen);
    // With the zero-width pen, drawRect spans one pixel past the rectangle's right and bottom, so
    // growing only the top-left by one puts the outline just around r.
    painter.drawRect(r.adjusted(-1, -1, 0, 0));
    // r.bottom() + 1 is the first row below the bars; + 3 leaves a 2 px gap above the ramp.
    const int rampTop = r.bottom() + 3;
    painter.drawPixmap(r.left(), rampTop, m_ramp);

    const int handleTop = rampTop + h + 1;
    const int markers[2] = {m_left, m_right};
    painter.setPen(m_markerPen);
    for (int k = 0; k < 2; ++k) {
        const int x = xOf(markers[k]);
        painter.drawLine(x, r.top(), x, r.bottom());
        // An upward triangle with its tip at handleTop and a base 2h wide under the marker line.
        const QPoint tip[3] = {QPoint(x, handleTop), QPoint(x - h, handleTop + h), QPoint(x + h, handleTop + h)};
        painter.setBrush(k == 0 ? m_leftHandle : m_rightHandle);
        // Antialiasing is on only for the triangles, so the lines and the frame stay one pixel
        // sharp.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawPolygon(tip, 3);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

void ZVHistogramDrawUI::changeEvent(QEvent* event)
{
    // Palette changes alter the cached pens and brushes, and font changes alter handleSize and so
    // the whole geometry.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        m_barsDirty = true;
    QWidget::changeEvent(event);
}

void ZVHistogramDrawUI::resizeEvent(QResizeEvent* event)
{
    m_barsDirty = true;
    QWidget::resizeEvent(event);
}

void ZVHistogramDrawUI::mousePressEvent(QMouseEvent* event)
{
    // Every press first ends any drag, so a press with another button stops dragging as well.
    m_drag = Drag::None;
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->pos().x();
    const int toLeft = std::abs(x - xOf(m_left));
    const int toRight = std::abs(x - xOf(m_right));
    // A press grabs a marker only within handleSize() + 2 pixels, measured horizontally from its
    // line.
    if (qMin(toLeft, toRight) > handleSize() + 2)
        return;
    m_pressValue = valueAt(x);
    // Equal distances occur when both markers map to one x, for example the same value.
    if (toLeft == toRight) {
        // Markers on one spot: the first move decides which one follows.
        m_drag = Drag::Undecided;
        return;
    }
    m_drag = toLeft < toRight ? Drag::Left : Drag::Right;
    // The grabbed marker jumps at once to the bin under the cursor and emits.
    moveDragged(m_pressValue);
}

void ZVHistogramDrawUI::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without the left button held are ignored, even while a drag is still recorded.
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton))
        return;
    const int value = valueAt(event->pos().x());
    if (m_drag == Drag::Undecided) {
        if (value == m_pressValue)
            return;
        // Moving left takes the left marker and moving right takes the right one, so the markers
        // separate instead of crossing.
        m_drag = value < m_pressValue ? Drag::Left : Drag::Right;
    }
    moveDragged(value);
}

void ZVHistogramDrawUI::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_drag = Drag::None;
}

void ZVHistogramDrawUI::moveDragged(int value)
{
    // A signal is emitted only when the value actually changes, so sub-bin mouse moves stay
    // silent.
    if (m_drag == Drag::Left && value != m_left) {
        m_left = value;
        update();
        emit sglSetLeftValue(value);
    } else if (m_drag == Drag::Right && value != m_right) {
        m_right = value;
        update();
        emit sglSetRightValue(value);
    }
}

#include "moc_ZVHistogramDrawUI.cpp"
