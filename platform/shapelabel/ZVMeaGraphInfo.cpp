#include "ZVMeaGraphInfo.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace
{
// Room between the frame and the text, in scene pixels.
constexpr qreal kPadX = 4.0;
constexpr qreal kPadY = 2.0;
}

_tagZVDATAINFO_DRAW_PROP ZVMeaGraphInfo::s_tCurDataInfoDrawProp = ZVMeaGraphInfo::DefaultDataInfoDrawProperty();
bool ZVMeaGraphInfo::s_graphNameVisible = false;

_tagZVDATAINFO_DRAW_PROP ZVMeaGraphInfo::DefaultDataInfoDrawProperty()
{
    _tagZVDATAINFO_DRAW_PROP prop;
    prop.penBorder = QPen(QColor(255, 236, 130), 1.0, Qt::SolidLine);
    prop.brushBackground = QBrush(QColor(16, 16, 16, 170), Qt::SolidPattern);
    // A default QFont follows the application font, which does not exist before the
    // application object: the family and size are fixed here instead.
    prop.fontText = QFont(QStringLiteral("Sans Serif"), 9);
    prop.bNoBackground = false;
    return prop;
}

QFontMetricsF ZVMeaGraphInfo::FontMetrics(const QFont& font)
{
    // An image takes the application's font resolution when it is made.
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    return QFontMetricsF(font, &device);
}

ZVMeaGraphInfo::ZVMeaGraphInfo(QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_tDrawProp(s_tCurDataInfoDrawProp)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

ZVMeaGraphInfo::~ZVMeaGraphInfo() = default;

void ZVMeaGraphInfo::SetInfo(const QString& name, const QStringList& values)
{
    if (m_iLayoutCount > 0 && name == m_strName && values == m_lstValues && m_bNameShown == s_graphNameVisible)
        return;
    m_strName = name;
    m_lstValues = values;
    layout();
}

QString ZVMeaGraphInfo::GetName() const
{
    return m_strName;
}

QStringList ZVMeaGraphInfo::GetValues() const
{
    return m_lstValues;
}

QStringList ZVMeaGraphInfo::GetLines() const
{
    QStringList lines;
    if (m_bNameShown && !m_strName.isEmpty())
        lines.append(m_strName);
    lines.append(m_lstValues);
    return lines;
}

_tagZVDATAINFO_DRAW_PROP ZVMeaGraphInfo::GetDataInfoDrawProperty() const
{
    return m_tDrawProp;
}

void ZVMeaGraphInfo::SetDataInfoDrawProperty(const _tagZVDATAINFO_DRAW_PROP& prop)
{
    m_tDrawProp.penBorder = prop.penBorder;
    m_tDrawProp.brushBackground = prop.brushBackground;
    m_tDrawProp.fontText = prop.fontText;
    m_tDrawProp.bNoBackground = prop.bNoBackground;
    layout();
}

int ZVMeaGraphInfo::GetLayoutCount() const
{
    return m_iLayoutCount;
}

void ZVMeaGraphInfo::RefreshInfo()
{
}

void ZVMeaGraphInfo::layout()
{
    m_bNameShown = s_graphNameVisible;
    ++m_iLayoutCount;
    const QStringList lines = GetLines();
    QRectF box;
    if (!lines.isEmpty()) {
        const QFontMetricsF metrics = FontMetrics(m_tDrawProp.fontText);
        qreal width = 0.0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        m_fAscent = static_cast<float>(metrics.ascent());
        m_fLineSpacing = static_cast<float>(metrics.lineSpacing());
        box = QRectF(0.0, 0.0, std::ceil(width + 2 * kPadX), std::ceil(lines.size() * metrics.lineSpacing() + 2 * kPadY));
    }
    if (box != m_rcBox) {
        prepareGeometryChange();
        m_rcBox = box;
    } else {
        update();
    }
}

QRectF ZVMeaGraphInfo::boundingRect() const
{
    if (m_rcBox.isEmpty())
        return QRectF();
    const qreal half = std::max<qreal>(0.5, m_tDrawProp.penBorder.widthF() / 2.0);
    return m_rcBox.adjusted(-half, -half, half, half);
}

void ZVMeaGraphInfo::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!m_bRefreshing) {
        // The owner may lay the label out again from here; the flag keeps that from recursing.
        m_bRefreshing = true;
        RefreshInfo();
        m_bRefreshing = false;
    }
    if (m_rcBox.isEmpty())
        return;
    if (!m_tDrawProp.bNoBackground) {
        painter->setPen(m_tDrawProp.penBorder);
        painter->setBrush(m_tDrawProp.brushBackground);
        painter->drawRect(m_rcBox);
    }
    painter->setPen(m_tDrawProp.penBorder.color());
    painter->setFont(m_tDrawProp.fontText);
    qreal y = m_rcBox.top() + kPadY + m_fAscent;
    if (m_bNameShown && !m_strName.isEmpty()) {
        painter->drawText(QPointF(m_rcBox.left() + kPadX, y), m_strName);
        y += m_fLineSpacing;
    }
    for (const QString& line : m_lstValues) {
        painter->drawText(QPointF(m_rcBox.left() + kPadX, y), line);
        y += m_fLineSpacing;
    }
}
