#include "ZVMeaGraphInfo.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace
{
// Room between the frame and the text, in scene pixels.
constexpr qreal kPadX = 4.0;
constexpr qreal kPadY = 2.0;

// Characters drawn without shaping: Latin to Cyrillic, and the punctuation, sub- and superscript,
// letter-like, arrow and mathematical blocks.
bool needsNoShaping(ushort c)
{
    return c < 0x0300 || (c >= 0x0370 && c < 0x0530) || (c >= 0x2000 && c < 0x2400);
}

// Advances of the characters that need no shaping, for the font last asked for.
struct AdvanceCache
{
    QFont font;
    QHash<ushort, qreal> advances;
};

// Returns the width of @p line. Value lines change with every calibration: for characters that
// need no shaping their cached advances are summed, which costs far less than shaping the line,
// plus a pixel for kerning. Other text is shaped.
qreal lineWidth(const QFont& font, const QFontMetricsF& metrics, const QString& line)
{
    static AdvanceCache cache;
    if (!(cache.font == font) || cache.font.resolve() != font.resolve()) {
        cache.font = font;
        cache.advances.clear();
    }
    qreal width = 1.0;
    for (const QChar c : line) {
        if (!needsNoShaping(c.unicode()))
            return metrics.horizontalAdvance(line) + 1.0;
        auto it = cache.advances.constFind(c.unicode());
        if (it == cache.advances.constEnd())
            it = cache.advances.insert(c.unicode(), metrics.horizontalAdvance(c));
        width += it.value();
    }
    return width;
}
} // namespace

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

QFont ZVMeaGraphInfo::ResolvedFont(const QFont& font)
{
    // An image takes the application's font resolution when it is made. Labels share a few
    // fonts: the last one resolved is kept, so that laying many labels out resolves it once.
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    static QFont lastFont;
    static QFont lastResolved;
    static bool haveLast = false;
    if (!haveLast || !(font == lastFont) || font.resolve() != lastFont.resolve()) {
        lastFont = font;
        lastResolved = QFont(font, &device);
        haveLast = true;
    }
    return lastResolved;
}

QFontMetricsF ZVMeaGraphInfo::FontMetrics(const QFont& font)
{
    return QFontMetricsF(ResolvedFont(font));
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
    m_tDrawProp = prop;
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
            width = std::max(width, lineWidth(m_tDrawProp.fontText, metrics, line));
        // The static text is laid out when it is first drawn and keeps that layout.
        m_staticText.setText(lines.join(QChar(QChar::LineSeparator)));
        const qreal height = lines.size() * metrics.height() + (lines.size() - 1) * metrics.leading();
        box = QRectF(0.0, 0.0, std::ceil(width + 2 * kPadX), std::ceil(height + 2 * kPadY));
    } else {
        m_staticText = QStaticText();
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
    // The static text keeps its glyph layout between paints; drawing text anew each time
    // costs more than the rest of the item.
    painter->drawStaticText(m_rcBox.topLeft() + QPointF(kPadX, kPadY), m_staticText);
}
