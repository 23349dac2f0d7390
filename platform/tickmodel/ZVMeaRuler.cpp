#include "ZVMeaRuler.h"

#include "ZVMeaGraphItem.h"
#include "ZVMeaSceneArea.h"
#include "ZVMeaSettings.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QSettings>
#include <QStyleOptionGraphicsItem>
#include <QVector>

#include <cmath>

namespace
{
// Sizes on screen, in device pixels at 96 DPI; they grow with the device's resolution.
constexpr qreal kBand = 22.0;      // thickness of each ruler band
constexpr qreal kMajorGap = 90.0;  // least distance between numbered ticks
constexpr qreal kMinorGap = 6.0;   // least distance between small ticks
constexpr int kFontPixels = 10;
constexpr qreal kZValue = 1000.0;  // above the graphics and the other overlays

QString numberText(double value, double step)
{
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return QString::number(value, 'f', std::max(0, decimals));
}
} // namespace

_tagZVMEA_RULER_DRAWPROP ZVMeaRuler::m_tDrawProp = ZVMeaRuler::DefaultRulerDrawProperty();
QList<ZVObserver*> ZVMeaRuler::s_lstObserver;
int ZVMeaRuler::s_iSaveCount = 0;

ZVMeaRuler::ZVMeaRuler(QGraphicsScene* scene)
    : m_pArea(new ZVMeaSceneArea([this](const QRectF&) { prepareGeometryChange(); }))
{
    setVisible(false);
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(kZValue);
    m_pArea->Follow(scene);
}

ZVMeaRuler::~ZVMeaRuler() = default;

void ZVMeaRuler::SetScaleFactor(float factor)
{
    if (factor == m_fScaleFactor)
        return;
    m_fScaleFactor = factor;
    update();
}

float ZVMeaRuler::GetScaleFactor() const
{
    return m_fScaleFactor;
}

QRectF ZVMeaRuler::boundingRect() const
{
    return m_pArea->Rect();
}

QVariant ZVMeaRuler::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged && scene())
        m_pArea->Follow(scene());
    return QGraphicsItem::itemChange(change, value);
}

double ZVMeaRuler::NiceStep(double unitsPerPixel, double minPixels)
{
    const double least = unitsPerPixel * minPixels;
    if (!std::isfinite(least) || least <= 0.0)
        return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    for (const double mantissa : {1.0, 2.0, 5.0, 10.0}) {
        if (mantissa * power >= least * (1.0 - 1e-12))
            return mantissa * power;
    }
    return 10.0 * power;
}

void ZVMeaRuler::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(widget)
    const QRectF area = boundingRect();
    // QGraphicsScene::render() exposes the whole item and clips the painter instead.
    QRectF exposed = option->exposedRect.intersected(area);
    if (painter->hasClipping())
        exposed &= painter->clipBoundingRect();
    const qreal lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    if (area.width() <= 0 || area.height() <= 0 || exposed.isEmpty() || !(lod > 0) || !std::isfinite(lod))
        return;
    const QPaintDevice* device = painter->device();
    const qreal dpiScale = device && device->logicalDpiY() > 0 ? device->logicalDpiY() / 96.0 : 1.0;
    const qreal px = dpiScale / lod; // one pixel at 96 DPI, in scene units
    const qreal band = kBand * px;
    double unitsPerPixel = static_cast<double>(m_fScaleFactor) * ZVMeaGraphItem::GetLengthPerPixel();
    if (!std::isfinite(unitsPerPixel) || unitsPerPixel <= 0.0)
        unitsPerPixel = 1.0;
    const double step = NiceStep(unitsPerPixel, kMajorGap * px);
    const double majorPixels = step / unitsPerPixel;
    int divisions = 10;
    while (divisions > 1 && majorPixels / divisions < kMinorGap * px)
        divisions = divisions == 10 ? 5 : (divisions == 5 ? 2 : 1);
    const double minorPixels = majorPixels / divisions;

    const QRectF top(area.left(), area.top(), area.width(), std::min(band, area.height()));
    const QRectF left(area.left(), area.top(), std::min(band, area.width()), area.height());
    const bool topShown = exposed.intersects(top);
    const bool leftShown = exposed.intersects(left);
    if (!topShown && !leftShown)
        return;

    painter->save();
    if (!m_tDrawProp.bNoBackground) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_tDrawProp.colorBackground);
        if (topShown)
            painter->drawRect(top.intersected(exposed));
        if (leftShown)
            painter->drawRect(left.intersected(exposed).adjusted(0, top.height(), 0, 0).intersected(exposed));
    }

    QPen pen(m_tDrawProp.colorRuler, std::max<qreal>(1.0, std::round(dpiScale)));
    pen.setCosmetic(true);
    painter->setPen(pen);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(qRound(kFontPixels * dpiScale));
    painter->setFont(font);

    auto tickLength = [&](long long k) {
        if (k % divisions == 0)
            return band * 0.55;
        if (divisions == 10 && k % 5 == 0)
            return band * 0.4;
        return band * 0.25;
    };

    QVector<QLineF> ticks;
    if (topShown) {
        const long long first = std::max(1LL, static_cast<long long>(std::ceil((exposed.left() - area.left()) / minorPixels)));
        const long long last = static_cast<long long>(std::floor((exposed.right() - area.left()) / minorPixels));
        for (long long k = first; k <= last; ++k) {
            const qreal x = area.left() + k * minorPixels;
            ticks.append(QLineF(x, area.top(), x, area.top() + tickLength(k)));
        }
    }
    if (leftShown) {
        const long long first = std::max(1LL, static_cast<long long>(std::ceil((exposed.top() - area.top()) / minorPixels)));
        const long long last = static_cast<long long>(std::floor((exposed.bottom() - area.top()) / minorPixels));
        for (long long k = first; k <= last; ++k) {
            const qreal y = area.top() + k * minorPixels;
            ticks.append(QLineF(area.left(), y, area.left() + tickLength(k), y));
        }
    }
    painter->drawLines(ticks);

    // Numbers are drawn in device pixels, beside their ticks, so that they stay readable.
    const qreal textMargin = 3 * px;
    if (topShown) {
        const long long first = std::max(1LL, static_cast<long long>(std::ceil((exposed.left() - area.left() - kMajorGap * px) / majorPixels)));
        const long long last = static_cast<long long>(std::floor((exposed.right() - area.left()) / majorPixels));
        for (long long k = first; k <= last; ++k) {
            const qreal x = area.left() + k * majorPixels;
            painter->save();
            painter->translate(x + textMargin, area.top() + band - textMargin);
            painter->scale(1.0 / lod, 1.0 / lod);
            painter->drawText(QPointF(0, 0), numberText(k * step, step));
            painter->restore();
        }
    }
    if (leftShown) {
        const long long first = std::max(1LL, static_cast<long long>(std::ceil((exposed.top() - area.top()) / majorPixels)));
        const long long last = static_cast<long long>(std::floor((exposed.bottom() - area.top() + kMajorGap * px) / majorPixels));
        for (long long k = first; k <= last; ++k) {
            const qreal y = area.top() + k * majorPixels;
            painter->save();
            painter->translate(area.left() + band - textMargin, y - textMargin);
            painter->scale(1.0 / lod, 1.0 / lod);
            painter->rotate(-90.0);
            painter->drawText(QPointF(0, 0), numberText(k * step, step));
            painter->restore();
        }
    }
    if (topShown && leftShown && exposed.intersects(QRectF(area.topLeft(), QSizeF(band, band)))) {
        painter->translate(area.left() + textMargin, area.top() + band - textMargin);
        painter->scale(1.0 / lod, 1.0 / lod);
        painter->drawText(QPointF(0, 0), ZVMeaGraphItem::GetLengthUnit());
    }
    painter->restore();
}

_tagZVMEA_RULER_DRAWPROP ZVMeaRuler::DefaultRulerDrawProperty()
{
    _tagZVMEA_RULER_DRAWPROP prop;
    prop.colorRuler = QColor(0, 0, 0, 255);
    prop.colorBackground = QColor(255, 255, 255, 255);
    prop.bNoBackground = true;
    return prop;
}

QString ZVMeaRuler::GetSettingsPath()
{
    return ZVMeaSettings::ConfigFilePath(QStringLiteral("MeasureRuler.ini"));
}

void ZVMeaRuler::InitRulerDrawProperty()
{
    const _tagZVMEA_RULER_DRAWPROP fallback = DefaultRulerDrawProperty();
    QSettings settings(GetSettingsPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    if (settings.status() != QSettings::NoError) {
        m_tDrawProp = fallback;
        return;
    }
    settings.beginGroup(QStringLiteral("Ruler"));
    m_tDrawProp.colorRuler = ZVMeaSettings::ReadColor(settings, QStringLiteral("RulerColor"), fallback.colorRuler);
    m_tDrawProp.colorBackground = ZVMeaSettings::ReadColor(settings, QStringLiteral("BackgroundColor"), fallback.colorBackground);
    m_tDrawProp.bNoBackground = ZVMeaSettings::ReadBool(settings, QStringLiteral("NoBackground"), fallback.bNoBackground);
    settings.endGroup();
}

void ZVMeaRuler::SaveRulerDrawProperty()
{
    ++s_iSaveCount;
    const _tagZVMEA_RULER_DRAWPROP prop = m_tDrawProp;
    ZVMeaSettings::WriteIni(GetSettingsPath(), [&prop](QSettings& settings) {
        settings.beginGroup(QStringLiteral("Ruler"));
        settings.setValue(QStringLiteral("RulerColor"), ZVMeaSettings::ColorText(prop.colorRuler));
        settings.setValue(QStringLiteral("BackgroundColor"), ZVMeaSettings::ColorText(prop.colorBackground));
        settings.setValue(QStringLiteral("NoBackground"), prop.bNoBackground);
        settings.endGroup();
    });
}

void ZVMeaRuler::DetachObserver(ZVObserver* observer)
{
    s_lstObserver.removeAll(observer);
}
