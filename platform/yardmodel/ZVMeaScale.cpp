#include "ZVMeaScale.h"

#include "ZVMeaGraphInfo.h"
#include "ZVMeaGraphItem.h"
#include "ZVMeaSceneArea.h"
#include "ZVMeaSettings.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QSettings>

#include <cmath>
#include <limits>

namespace
{
// Scene pixels.
constexpr qreal kMargin = 16.0;   // from the scene's lower right corner
constexpr qreal kPadding = 8.0;   // inside the box
constexpr qreal kTickHeight = 8.0; // end ticks of the bar
constexpr qreal kZValue = 1000.0;
// Coordinates beyond the raster painter's range (2^23 - 1) are not drawn reliably.
constexpr double kMaxBarPixels = 8388607.0;

struct BarLayout
{
    QRectF box;
    qreal barPixels = 0.0;
    QString name;
    QString value;
    qreal lineSpacing = 0.0;
    qreal ascent = 0.0;
};

bool layoutBar(const QRectF& scene, float factor, BarLayout* layout)
{
    const _tagZVMEA_SCALE_DRAWPROP& prop = ZVMeaScale::m_tDrawProp;
    const double unitsPerPixel = static_cast<double>(factor) * ZVMeaGraphItem::GetLengthPerPixel();
    if (prop.iLength <= 0 || prop.iScaleWidth <= 0 || !std::isfinite(unitsPerPixel) || unitsPerPixel <= 0.0
        || scene.width() <= 0 || scene.height() <= 0)
        return false;
    layout->barPixels = prop.iLength / unitsPerPixel;
    if (!std::isfinite(layout->barPixels) || layout->barPixels > kMaxBarPixels)
        return false;
    layout->name = prop.strName;
    layout->value = QString::number(prop.iLength) + QLatin1Char(' ') + ZVMeaGraphItem::GetLengthUnit();
    const QFontMetricsF metrics = ZVMeaGraphInfo::FontMetrics(prop.fontText);
    layout->lineSpacing = metrics.lineSpacing();
    layout->ascent = metrics.ascent();
    qreal width = std::max(layout->barPixels, metrics.horizontalAdvance(layout->value));
    if (!layout->name.isEmpty())
        width = std::max(width, metrics.horizontalAdvance(layout->name));
    const qreal bar = std::max<qreal>(kTickHeight, prop.iScaleWidth);
    const qreal height = (layout->name.isEmpty() ? 0.0 : layout->lineSpacing + 4.0) + bar + 4.0 + layout->lineSpacing;
    const QSizeF size(std::ceil(width + 2 * kPadding), std::ceil(height + 2 * kPadding));
    layout->box = QRectF(QPointF(scene.right() - kMargin - size.width(), scene.bottom() - kMargin - size.height()), size);
    return true;
}
} // namespace

_tagZVMEA_SCALE_DRAWPROP ZVMeaScale::m_tDrawProp = ZVMeaScale::initScaleDrawProperty();
QList<ZVObserver*> ZVMeaScale::s_lstObserver;
int ZVMeaScale::s_iSaveCount = 0;

ZVMeaScale::ZVMeaScale()
    : m_pArea(new ZVMeaSceneArea([this](const QRectF&) { prepareGeometryChange(); }))
{
    setVisible(false);
    setAcceptedMouseButtons(Qt::NoButton);
    setZValue(kZValue);
}

ZVMeaScale::~ZVMeaScale() = default;

void ZVMeaScale::SetScaleFactor(float factor)
{
    if (factor == m_fScaleFactor)
        return;
    m_fScaleFactor = factor;
    update();
}

float ZVMeaScale::GetScaleFactor() const
{
    return m_fScaleFactor;
}

QRectF ZVMeaScale::boundingRect() const
{
    // The bar's size follows the shared record and the calibration, which change without telling
    // the item: it claims the whole scene and draws in its lower right corner.
    return m_pArea->Rect();
}

QRectF ZVMeaScale::ScaleBarRect(const QRectF& sceneRect, float factor)
{
    BarLayout layout;
    return layoutBar(sceneRect, factor, &layout) ? layout.box : QRectF();
}

double ZVMeaScale::MaxBarPixels()
{
    return kMaxBarPixels;
}

void ZVMeaScale::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    BarLayout layout;
    if (!layoutBar(m_pArea->Rect(), m_fScaleFactor, &layout))
        return;
    const _tagZVMEA_SCALE_DRAWPROP& prop = m_tDrawProp;
    painter->save();
    if (!prop.bNoBackground) {
        if (prop.iBorderWidth > 0) {
            QPen border(prop.colorBorder, prop.iBorderWidth);
            border.setJoinStyle(Qt::MiterJoin);
            painter->setPen(border);
        } else {
            painter->setPen(Qt::NoPen);
        }
        painter->setBrush(prop.colorBackground);
        painter->drawRect(layout.box);
    }
    const QRectF inner = layout.box.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const qreal centre = inner.center().x();
    qreal y = inner.top();
    painter->setFont(prop.fontText);
    painter->setPen(prop.colorText);
    const QFontMetricsF metrics = ZVMeaGraphInfo::FontMetrics(prop.fontText);
    if (!layout.name.isEmpty()) {
        painter->drawText(QPointF(centre - metrics.horizontalAdvance(layout.name) / 2, y + layout.ascent), layout.name);
        y += layout.lineSpacing + 4.0;
    }
    const qreal bar = std::max<qreal>(kTickHeight, prop.iScaleWidth);
    const qreal barY = y + bar / 2;
    const qreal x0 = centre - layout.barPixels / 2;
    const qreal x1 = centre + layout.barPixels / 2;
    QPen barPen(prop.colorScale, prop.iScaleWidth, Qt::SolidLine, Qt::FlatCap);
    painter->setPen(barPen);
    painter->drawLine(QPointF(x0, barY), QPointF(x1, barY));
    barPen.setWidthF(std::max(1.0, prop.iScaleWidth / 2.0));
    painter->setPen(barPen);
    painter->drawLine(QPointF(x0, y), QPointF(x0, y + bar));
    painter->drawLine(QPointF(x1, y), QPointF(x1, y + bar));
    y += bar + 4.0;
    painter->setPen(prop.colorText);
    painter->drawText(QPointF(centre - metrics.horizontalAdvance(layout.value) / 2, y + layout.ascent), layout.value);
    painter->restore();
}

QVariant ZVMeaScale::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged)
        m_pArea->Follow(scene());
    return QGraphicsItem::itemChange(change, value);
}

_tagZVMEA_SCALE_DRAWPROP ZVMeaScale::initScaleDrawProperty()
{
    _tagZVMEA_SCALE_DRAWPROP prop;
    prop.colorText = QColor(255, 255, 255);
    prop.colorBackground = QColor(0, 0, 0, 150);
    prop.bNoBackground = false;
    prop.colorScale = QColor(255, 255, 255);
    prop.iScaleWidth = 3;
    prop.iBorderWidth = 1;
    prop.colorBorder = QColor(200, 200, 200);
    prop.strName = QString();
    prop.fontText = QFont(QStringLiteral("Sans Serif"), 10);
    prop.iLength = 100;
    return prop;
}

void ZVMeaScale::SetDefaultScaleDrawProperty()
{
    m_tDrawProp = initScaleDrawProperty();
    SaveScaleDrawProperty();
}

QString ZVMeaScale::GetSettingsPath()
{
    return ZVMeaSettings::ConfigFilePath(QStringLiteral("MeasureScale.ini"));
}

void ZVMeaScale::LoadScaleDrawProperty()
{
    const _tagZVMEA_SCALE_DRAWPROP fallback = initScaleDrawProperty();
    QSettings settings(GetSettingsPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    if (settings.status() != QSettings::NoError) {
        m_tDrawProp = fallback;
        return;
    }
    settings.beginGroup(QStringLiteral("Scale"));
    _tagZVMEA_SCALE_DRAWPROP prop;
    prop.colorText = ZVMeaSettings::ReadColor(settings, QStringLiteral("TextColor"), fallback.colorText);
    prop.colorBackground = ZVMeaSettings::ReadColor(settings, QStringLiteral("BackgroundColor"), fallback.colorBackground);
    prop.bNoBackground = ZVMeaSettings::ReadBool(settings, QStringLiteral("NoBackground"), fallback.bNoBackground);
    prop.colorScale = ZVMeaSettings::ReadColor(settings, QStringLiteral("ScaleColor"), fallback.colorScale);
    prop.iScaleWidth = ZVMeaSettings::ReadInt(settings, QStringLiteral("ScaleWidth"), 1, 15, fallback.iScaleWidth);
    prop.iBorderWidth = ZVMeaSettings::ReadInt(settings, QStringLiteral("BorderWidth"), 0, 15, fallback.iBorderWidth);
    prop.colorBorder = ZVMeaSettings::ReadColor(settings, QStringLiteral("BorderColor"), fallback.colorBorder);
    const QVariant name = settings.value(QStringLiteral("Name"));
    prop.strName = name.isValid() ? name.toString() : fallback.strName;
    const QString fontText = settings.value(QStringLiteral("Font")).toString();
    QFont font;
    prop.fontText = !fontText.isEmpty() && font.fromString(fontText) ? font : fallback.fontText;
    // The panel stores every whole number it is given; lengths that cannot be drawn draw nothing.
    prop.iLength = ZVMeaSettings::ReadInt(settings, QStringLiteral("Length"), std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max(), fallback.iLength);
    settings.endGroup();
    m_tDrawProp = prop;
}

void ZVMeaScale::SaveScaleDrawProperty()
{
    ++s_iSaveCount;
    const _tagZVMEA_SCALE_DRAWPROP prop = m_tDrawProp;
    ZVMeaSettings::WriteIni(GetSettingsPath(), [&prop](QSettings& settings) {
        settings.beginGroup(QStringLiteral("Scale"));
        settings.setValue(QStringLiteral("TextColor"), ZVMeaSettings::ColorText(prop.colorText));
        settings.setValue(QStringLiteral("BackgroundColor"), ZVMeaSettings::ColorText(prop.colorBackground));
        settings.setValue(QStringLiteral("NoBackground"), prop.bNoBackground);
        settings.setValue(QStringLiteral("ScaleColor"), ZVMeaSettings::ColorText(prop.colorScale));
        settings.setValue(QStringLiteral("ScaleWidth"), prop.iScaleWidth);
        settings.setValue(QStringLiteral("BorderWidth"), prop.iBorderWidth);
        settings.setValue(QStringLiteral("BorderColor"), ZVMeaSettings::ColorText(prop.colorBorder));
        settings.setValue(QStringLiteral("Name"), prop.strName);
        settings.setValue(QStringLiteral("Font"), prop.fontText.toString());
        settings.setValue(QStringLiteral("Length"), prop.iLength);
        settings.endGroup();
    });
}

void ZVMeaScale::DetachObserver(ZVObserver* observer)
{
    s_lstObserver.removeAll(observer);
}
