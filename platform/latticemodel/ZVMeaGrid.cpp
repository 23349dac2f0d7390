/*
 * A scene-wide grid overlay item whose bounding rectangle follows the scene rectangle through
 * ZVMeaSceneArea. ZVMeaSceneArea calls prepareGeometryChange before the rectangle changes. All
 * grids share s_property; InitGridProperty loads it from an INI file, SaveGridProperty writes it
 * back, and SetDefaultGridProperty resets and saves it. Each paint builds only the lines inside
 * the exposed area through GridLines, with segment starts snapped to the dash period so that
 * partial repaints join up, and draws them with a one-pixel cosmetic pen.
 */
#include "ZVMeaGrid.h"

#include "ZVMeaSceneArea.h"
#include "ZVMeaSettings.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QSettings>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Caps the rows and columns both when settings are read and again in GridLines.
constexpr int kMaxCount = 500;
constexpr qreal kZValue = 900.0; // above the graphics, below the ruler and the scale bar

// Length of one dash pattern of a one-pixel line, in pixels (Qt's patterns).
qreal dashPeriod(Qt::PenStyle style)
{
    // Solid and any other style return 0, which turns off the dash alignment in GridLines.
    switch (style) {
    case Qt::DashLine:
        return 6.0;
    case Qt::DotLine:
        return 3.0;
    case Qt::DashDotLine:
        return 9.0;
    case Qt::DashDotDotLine:
        return 12.0;
    default:
        return 0.0;
    }
}

Qt::PenStyle penStyle(int index)
{
    // Indices 0 to 4 map in order onto SolidLine through DashDotDotLine; anything else is clamped.
    return static_cast<Qt::PenStyle>(Qt::SolidLine + std::clamp(index, 0, 4));
}

// Appends the lines at first + k * step (k from 1, below limit) that lie in [low, high], each
// from start to end along the other axis.
void appendLines(qreal origin, qreal step, long long lastIndex, qreal limit, qreal low, qreal high, qreal start,
                 qreal end, bool vertical, QVector<QLineF>* lines)
{
    // k starts at 1, so no line is drawn on the area's starting edge.
    long long first = std::max(1LL, static_cast<long long>(std::ceil((low - origin) / step)));
    long long last = std::min(lastIndex, static_cast<long long>(std::floor((high - origin) / step)));
    // Lines on or past the far edge are dropped. With origin 0, step 100 and right 1000, last
    // starts at 10 and falls to 9, giving lines at 100 to 900.
    while (last >= first && origin + last * step >= limit)
        --last;
    if (last < first)
        return;
    lines->reserve(lines->size() + static_cast<int>(last - first + 1));
    for (long long k = first; k <= last; ++k) {
        const qreal at = origin + k * step;
        lines->append(vertical ? QLineF(at, start, at, end) : QLineF(start, at, end, at));
    }
}
} // namespace

_tagZVMEA_GRID_PROP ZVMeaGrid::s_property = ZVMeaGrid::DefaultGridProperty();
int ZVMeaGrid::s_iSaveCount = 0;

ZVMeaGrid::ZVMeaGrid(QGraphicsScene* scene)
    : m_pArea(new ZVMeaSceneArea([this](const QRectF&) { prepareGeometryChange(); }))
{
    // The grid starts hidden and takes no mouse buttons, so clicks reach the items below. The
    // extended style option makes exposedRect meaningful.
    setVisible(false);
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(kZValue);
    m_pArea->Follow(scene);
}

ZVMeaGrid::~ZVMeaGrid() = default;

QRectF ZVMeaGrid::boundingRect() const
{
    return m_pArea->Rect();
}

QVariant ZVMeaGrid::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // On a move to another scene, the area starts following the new scene's rectangle.
    if (change == ItemSceneHasChanged && scene())
        m_pArea->Follow(scene());
    return QGraphicsItem::itemChange(change, value);
}

bool ZVMeaGrid::GridLines(const _tagZVMEA_GRID_PROP& prop, const QRectF& area, const QRectF& exposed, qreal period,
                          QVector<QLineF>* lines)
{
    if (area.width() <= 0 || area.height() <= 0)
        return false;
    qreal stepX = 0;
    qreal stepY = 0;
    long long lastX = 0;
    long long lastY = 0;
    // Type 0 divides the area into a fixed count: 1000 wide with 10 columns gives step 100 and
    // lines k = 1 to 9. The other type uses a fixed interval in scene units, limited only by the
    // far edge.
    if (prop.iType == 0) {
        if (prop.iRows <= 0 || prop.iColumns <= 0)
            return false;
        const int columns = std::min(prop.iColumns, kMaxCount);
        const int rows = std::min(prop.iRows, kMaxCount);
        stepX = area.width() / columns;
        stepY = area.height() / rows;
        lastX = columns - 1;
        lastY = rows - 1;
    } else {
        if (prop.iInterval <= 0)
            return false;
        stepX = stepY = prop.iInterval;
        lastX = lastY = std::numeric_limits<long long>::max();
    }
    const QRectF visible = exposed.intersected(area);
    // Returns true with no lines when the exposed area misses the grid; paint treats an empty
    // result as nothing to draw.
    if (visible.isEmpty())
        return true;
    // Segments begin on a whole dash period from the scene's edge, so that a partial repaint
    // continues the pattern of the lines around it.
    auto aligned = [period](qreal origin, qreal at) {
        // Snaps down to a whole period from the origin. With period 3, origin 0 and a visible top
        // of 10, segments start at 9.
        return period > 0 ? origin + std::floor((at - origin) / period) * period : at;
    };
    const qreal top = aligned(area.top(), visible.top());
    const qreal left = aligned(area.left(), visible.left());
    appendLines(area.left(), stepX, lastX, area.right(), visible.left(), visible.right(), top, visible.bottom(), true, lines);
    appendLines(area.top(), stepY, lastY, area.bottom(), visible.top(), visible.bottom(), left, visible.right(), false, lines);
    return true;
}

void ZVMeaGrid::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(widget)
    const qreal lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    // A zero, negative, NaN or infinite scale would make the period meaningless, so nothing is
    // drawn.
    if (!(lod > 0) || !std::isfinite(lod))
        return;
    const Qt::PenStyle style = penStyle(s_property.iLineStyle);
    // QGraphicsScene::render() exposes the whole item and clips the painter instead.
    QRectF exposed = option->exposedRect;
    if (painter->hasClipping())
        exposed &= painter->clipBoundingRect();
    // The member vector is reused so its capacity survives between paints.
    m_vecLines.clear();
    // The period is converted to scene units by dividing by lod, since the cosmetic pen's dashes
    // are measured in device pixels.
    if (!GridLines(s_property, boundingRect(), exposed, dashPeriod(style) / lod, &m_vecLines) || m_vecLines.isEmpty())
        return;
    // FlatCap keeps each dash to its pattern length; the cosmetic pen stays one pixel wide at
    // every zoom.
    QPen pen(s_property.colorLine, 1.0, style, Qt::FlatCap);
    pen.setCosmetic(true);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(pen);
    painter->drawLines(m_vecLines);
    painter->restore();
}

_tagZVMEA_GRID_PROP ZVMeaGrid::DefaultGridProperty()
{
    _tagZVMEA_GRID_PROP prop;
    prop.iType = 0;
    prop.iRows = 10;
    prop.iColumns = 10;
    prop.iInterval = 100;
    prop.iLineStyle = 0;
    prop.colorLine = QColor(255, 255, 255, 110);
    return prop;
}

QString ZVMeaGrid::GetSettingsPath()
{
    return ZVMeaSettings::ConfigFilePath(QStringLiteral("MeasureGrid.ini"));
}

void ZVMeaGrid::InitGridProperty()
{
    const _tagZVMEA_GRID_PROP fallback = DefaultGridProperty();
    QSettings settings(GetSettingsPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    // Any settings error falls back to the defaults as a whole.
    if (settings.status() != QSettings::NoError) {
        s_property = fallback;
        return;
    }
    settings.beginGroup(QStringLiteral("Grid"));
    _tagZVMEA_GRID_PROP prop;
    prop.iType = ZVMeaSettings::ReadInt(settings, QStringLiteral("Type"), 0, 1, fallback.iType);
    // The ranges passed here match what GridLines and penStyle accept.
    prop.iRows = ZVMeaSettings::ReadInt(settings, QStringLiteral("Rows"), 1, kMaxCount, fallback.iRows);
    prop.iColumns = ZVMeaSettings::ReadInt(settings, QStringLiteral("Columns"), 1, kMaxCount, fallback.iColumns);
    // The panel stores every interval from 1 up.
    prop.iInterval = ZVMeaSettings::ReadInt(settings, QStringLiteral("Interval"), 1, std::numeric_limits<int>::max(),
                                            fallback.iInterval);
    prop.iLineStyle = ZVMeaSettings::ReadInt(settings, QStringLiteral("LineStyle"), 0, 4, fallback.iLineStyle);
    prop.colorLine = ZVMeaSettings::ReadColor(settings, QStringLiteral("LineColor"), fallback.colorLine);
    settings.endGroup();
    s_property = prop;
}

void ZVMeaGrid::SaveGridProperty()
{
    // The counter rises on every call, whatever the write does.
    ++s_iSaveCount;
    // The lambda writes this copy rather than s_property itself.
    const _tagZVMEA_GRID_PROP prop = s_property;
    ZVMeaSettings::WriteIni(GetSettingsPath(), [&prop](QSettings& settings) {
        settings.beginGroup(QStringLiteral("Grid"));
        settings.setValue(QStringLiteral("Type"), prop.iType);
        settings.setValue(QStringLiteral("Rows"), prop.iRows);
        settings.setValue(QStringLiteral("Columns"), prop.iColumns);
        settings.setValue(QStringLiteral("Interval"), prop.iInterval);
        settings.setValue(QStringLiteral("LineStyle"), prop.iLineStyle);
        settings.setValue(QStringLiteral("LineColor"), ZVMeaSettings::ColorText(prop.colorLine));
        settings.endGroup();
    });
}

void ZVMeaGrid::SetDefaultGridProperty()
{
    // The reset is saved at once, so the defaults also apply to the next InitGridProperty.
    s_property = DefaultGridProperty();
    SaveGridProperty();
}
