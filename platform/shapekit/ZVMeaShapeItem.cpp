/*
 * A measurement shape built from control points, with either a fixed point count or an open count
 * that a double-click closes. Presses append points at the shared hit position. The first press
 * makes the item the drawing item, so that paint adds a rubber-band point at the cursor;
 * completion goes through finish(), which sets the label and notifies observers. Values come from
 * MeasureValue per data type and are formatted by kind, with the class-wide precision and
 * calibration. Bounds are cached in m_rcPoints and widened by a margin that covers the pen, the
 * handles, the ticks and the pick distance.
 */
#include "ZVMeaShapeItem.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace
{

// A press this close to the last point of an open shape ends it without a new point: it is the
// first press of the double-click.
constexpr qreal kSamePointDistance = 2.0;

// Chooses the format and unit of a data type's value; every type that kindOf does not list is a
// length.
enum class ValueKind
{
    Length,
    Area,
    Angle,
    Count
};

ValueKind kindOf(_tagZVGRAPH_DATA_TYPE type)
{
    switch (type) {
    case ZVGRAPH_DATA_AREA:
        return ValueKind::Area;
    case ZVGRAPH_DATA_ANGLE:
        return ValueKind::Angle;
    case ZVGRAPH_DATA_PIXELS:
    case ZVGRAPH_DATA_TEMPLATE:
        return ValueKind::Count;
    default:
        return ValueKind::Length;
    }
}

} // namespace

// m_eDataType starts at the smallest key of @p dataTypes, since a QMap is ordered, or at length
// when the map is null or empty. The label stays hidden until the item completes.
ZVMeaShapeItem::ZVMeaShapeItem(const QString& toolName, _tagZVGRAPH_TYPE graphType, uint pointCount,
                               const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes)
    : m_strToolName(toolName)
    , m_pDataTypes(dataTypes)
    , m_eGraphType(graphType)
    , m_eDataType(dataTypes && !dataTypes->isEmpty() ? dataTypes->firstKey() : ZVGRAPH_DATA_LENGTH)
    , m_uiPointCount(pointCount)
{
    m_pGraphInfo->setVisible(false);
}

ZVMeaShapeItem::~ZVMeaShapeItem() = default;

void ZVMeaShapeItem::PressPoint(const QPointF& point)
{
    Q_UNUSED(point)
    if (IsComplete())
        return;
    appendPoint(s_tGrpHitInfo.ptCurrent);
    // The first point switches the shared hit mode to drawing and registers this item, which makes
    // paint draw through the cursor.
    if (m_vecCtrlPoints.size() == 1) {
        s_tGrpHitInfo.iHitMode = ZVMEA_HIT_DRAWING;
        SetDrawingItem(this);
        Started();
    }
    // A fixed-count item finishes on the press that places its last point, for example the second
    // press of a two-point tool.
    if (IsComplete())
        finish();
}

void ZVMeaShapeItem::DoubleClickPoint(const QPointF& point)
{
    Q_UNUSED(point)
    if (m_uiPointCount != 0 || IsComplete())
        return;
    // Only open-count items react. The double-click's first press has already placed a point here,
    // so a point within kSamePointDistance of the last one is not added twice. With fewer than
    // three points the shape stays open and still drawing.
    const QPointF at = s_tGrpHitInfo.ptCurrent;
    if (m_vecCtrlPoints.isEmpty() || QLineF(m_vecCtrlPoints.constLast(), at).length() > kSamePointDistance)
        appendPoint(at);
    if (m_vecCtrlPoints.size() >= 3) {
        m_bClosed = true;
        finish();
    }
}

QList<QStringList> ZVMeaShapeItem::GetGraphicsDataInfo()
{
    if (!IsComplete())
        return {};
    QStringList row;
    row.reserve(2 + s_mapDataTypeString.size());
    row << QString::number(GetGraphicsNumber()) << m_strName;
    // Both maps are sorted by data type: one pass over each fills the columns.
    auto own = m_pDataTypes ? m_pDataTypes->cbegin() : QMap<_tagZVGRAPH_DATA_TYPE, bool>::const_iterator();
    const auto ownEnd = m_pDataTypes ? m_pDataTypes->cend() : own;
    for (auto column = s_mapDataTypeString.cbegin(); column != s_mapDataTypeString.cend(); ++column) {
        // Own types below the current column are skipped. A column missing from the item's map, or
        // present but switched off, gets an empty cell so the row stays aligned with the header;
        // with a null map, every value cell is empty.
        while (own != ownEnd && own.key() < column.key())
            ++own;
        const bool shown = own != ownEnd && own.key() == column.key() && own.value();
        row << (shown ? GetValueText(column.key()) : QString());
    }
    return {row};
}

void ZVMeaShapeItem::SetGraphicsName(const QString& name, int number)
{
    if (number >= 0)
        m_iNumber = number;
    m_strName = name.isEmpty() ? m_strToolName + QString::number(m_iNumber) : name;
    // Points the record back at this item and refreshes the label so that the new name shows.
    if (m_pMetricsFlow)
        m_pMetricsFlow->pGrpItem = this;
    RefreshGraphInfo();
}

ZVMEAMetricsFlowData* ZVMeaShapeItem::GetMetricsFlowData()
{
    if (!IsComplete())
        return nullptr;
    // The record is created on the first call after completion and then kept. Its data type, value
    // and tolerance are refreshed on every call.
    if (!m_pMetricsFlow) {
        m_pMetricsFlow.reset(new ZVMEAMetricsFlowData);
        m_pMetricsFlow->pGrpItem = this;
        m_pMetricsFlow->strType = m_strToolName;
        m_pMetricsFlow->iTypeNo = m_eGraphType;
    }
    m_pMetricsFlow->eDataType = m_eDataType;
    m_pMetricsFlow->strValue = GetValueText(m_eDataType);
    m_pMetricsFlow->dTolerance = m_dTolerance;
    return m_pMetricsFlow.get();
}

uint ZVMeaShapeItem::GetCtrlPointNum()
{
    if (m_uiPointCount != 0)
        return m_uiPointCount;
    const uint placed = static_cast<uint>(m_vecCtrlPoints.size());
    // An open shape that is still being drawn asks for one point more than it has, and at least 3.
    // With 1 placed point it answers 3, with 4 placed points 5; once closed, it answers the placed
    // count.
    return m_bClosed ? placed : std::max(3u, placed + 1);
}

int ZVMeaShapeItem::GetGraphicsNumber()
{
    return m_eGraphType;
}

bool ZVMeaShapeItem::IsComplete() const
{
    if (m_uiPointCount == 0)
        return m_bClosed;
    return static_cast<uint>(m_vecCtrlPoints.size()) >= m_uiPointCount;
}

int ZVMeaShapeItem::GetNumber() const
{
    return m_iNumber;
}

QString ZVMeaShapeItem::GetToolName() const
{
    return m_strToolName;
}

_tagZVGRAPH_DATA_TYPE ZVMeaShapeItem::GetCurrentDataType() const
{
    return m_eDataType;
}

QList<_tagZVGRAPH_DATA_TYPE> ZVMeaShapeItem::GetDataTypes() const
{
    return m_pDataTypes ? m_pDataTypes->keys() : QList<_tagZVGRAPH_DATA_TYPE>();
}

QString ZVMeaShapeItem::GetValueText(_tagZVGRAPH_DATA_TYPE type) const
{
    // A non-finite measured value gives an empty text instead of a formatted one.
    const double value = MeasureValue(type);
    if (!std::isfinite(value))
        return QString();
    switch (kindOf(type)) {
    case ValueKind::Area:
        return FormatArea(value, m_fScaleFactor);
    case ValueKind::Angle:
        return FormatAngle(value);
    case ValueKind::Count:
        // Counts are printed with the precision but are neither scaled nor calibrated.
        return QString::number(value, 'f', GetPrecision());
    case ValueKind::Length:
        break;
    }
    return FormatLength(value, m_fScaleFactor);
}

QString ZVMeaShapeItem::GetValueLine(_tagZVGRAPH_DATA_TYPE type) const
{
    const QString value = GetValueText(type);
    QString unit;
    switch (kindOf(type)) {
    case ValueKind::Area:
        // The area unit squares the length unit, giving "px²" without a calibration. Angles take
        // "°" with no space before it.
        unit = QLatin1Char(' ') + GetLengthUnit() + QStringLiteral("²");
        break;
    case ValueKind::Angle:
        unit = QStringLiteral("°");
        break;
    case ValueKind::Count:
        unit = QStringLiteral(" px");
        break;
    case ValueKind::Length:
        unit = QLatin1Char(' ') + GetLengthUnit();
        break;
    }
    return GetDataTypeSymbol(type) + QStringLiteral(" = ") + value + unit;
}

qreal ZVMeaShapeItem::PickDistance()
{
    return 4.0;
}

QRectF ZVMeaShapeItem::boundingRect() const
{
    if (m_vecCtrlPoints.isEmpty())
        return QRectF();
    const qreal m = margin();
    return m_rcPoints.adjusted(-m, -m, m, m);
}

QPainterPath ZVMeaShapeItem::shape() const
{
    if (m_vecCtrlPoints.isEmpty())
        return QPainterPath();
    const QPainterPath outline = Outline(m_vecCtrlPoints);
    QPainterPathStroker stroker;
    // The band is twice the reach. PickDistance() 4 with a 2 px pen gives an 8 px band; a 10 px
    // pen widens it to 10.
    stroker.setWidth(2 * std::max(PickDistance(), m_tGrpDrawProp.penLine.widthF() / 2));
    QPainterPath path = stroker.createStroke(outline);
    // Complete area shapes also answer hits inside, not only near the outline.
    if (IsArea() && IsComplete())
        path = path.united(outline);
    return path;
}

bool ZVMeaShapeItem::contains(const QPointF& point) const
{
    // The bounding rectangle serves as a cheap rejection before the outline is built.
    if (m_vecCtrlPoints.isEmpty() || !boundingRect().contains(point))
        return false;
    const QPainterPath outline = Outline(m_vecCtrlPoints);
    if (IsArea() && IsComplete() && outline.contains(point))
        return true;
    // Distance to the outline, segment by segment, as it is drawn (curves flattened).
    const qreal reach = std::max(PickDistance(), m_tGrpDrawProp.penLine.widthF() / 2);
    const QList<QPolygonF> polygons = outline.toSubpathPolygons();
    for (const QPolygonF& polygon : polygons) {
        for (int i = 0; i + 1 < polygon.size(); ++i) {
            const QPointF a = polygon.at(i);
            const QPointF d = polygon.at(i + 1) - a;
            const qreal length2 = QPointF::dotProduct(d, d);
            // t projects the point onto the segment and is clamped to its ends; a zero-length
            // segment uses its start. For example, segment (0,0)-(10,0) and point (15,3) give t =
            // 1, nearest (10,0) and a distance of about 5.83, which lies beyond a reach of 4.
            const qreal t = length2 > 0 ? std::clamp(QPointF::dotProduct(point - a, d) / length2, 0.0, 1.0) : 0.0;
            const QPointF nearest = a + t * d;
            if (QLineF(nearest, point).length() <= reach)
                return true;
        }
        // A one-point subpath has no segment, so its lone point is tested directly.
        if (polygon.size() == 1 && QLineF(polygon.first(), point).length() <= reach)
            return true;
    }
    return false;
}

void ZVMeaShapeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (m_vecCtrlPoints.isEmpty())
        return;
    const bool complete = IsComplete();
    // Only the registered drawing item, in drawing hit mode, adds the cursor as an extra point,
    // and it is drawn unclosed.
    const bool drawing = !complete && GetDrawingItem() == this && s_tGrpHitInfo.iHitMode == ZVMEA_HIT_DRAWING;
    if (drawing) {
        QVector<QPointF> points = m_vecCtrlPoints;
        points.append(s_tGrpHitInfo.ptCurrent);
        DrawShape(painter, points, false);
    } else {
        DrawShape(painter, m_vecCtrlPoints, complete);
    }
    // Handles are squares of side iAux centred on each placed point. They show while the item is
    // selected or drawing; an iAux of 0 hides them.
    if ((m_bSelected || drawing) && m_tGrpDrawProp.iAux > 0) {
        const qreal half = m_tGrpDrawProp.iAux / 2.0;
        painter->setPen(m_tGrpDrawProp.penAux);
        painter->setBrush(m_tGrpDrawProp.brushAux);
        for (const QPointF& p : m_vecCtrlPoints)
            painter->drawRect(QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half));
    }
}

bool ZVMeaShapeItem::IsArea() const
{
    return false;
}

QPointF ZVMeaShapeItem::LabelAnchor() const
{
    return QPointF(m_rcPoints.right() + margin(), m_rcPoints.top());
}

void ZVMeaShapeItem::Started()
{
}

void ZVMeaShapeItem::Completed()
{
}

// Lists one line per enabled data type in key order. The label is placed right of the points' top
// right corner, past the margin, and then pulled inside the scene.
void ZVMeaShapeItem::UpdateGraphInfo()
{
    if (!m_pGraphInfo)
        return;
    if (!IsComplete()) {
        m_pGraphInfo->setVisible(false);
        return;
    }
    QStringList lines;
    if (m_pDataTypes) {
        for (auto it = m_pDataTypes->cbegin(); it != m_pDataTypes->cend(); ++it) {
            if (it.value())
                lines << GetValueLine(it.key());
        }
    }
    m_pGraphInfo->SetInfo(m_strName, lines);
    m_pGraphInfo->setPos(LabelAnchor());
    keepLabelInScene();
    m_pGraphInfo->setVisible(true);
}

void ZVMeaShapeItem::keepLabelInScene()
{
    // The view shows the scene's rectangle (the image) and nothing beyond it: a label that would
    // reach past its right or bottom edge moves in, and one larger than the scene keeps its
    // top left corner in it.
    const QGraphicsScene* owner = scene();
    if (!owner)
        return;
    const QRectF area = owner->sceneRect();
    const QRectF box = m_pGraphInfo->mapRectToScene(m_pGraphInfo->boundingRect());
    if (area.isEmpty() || box.isEmpty() || area.contains(box))
        return;
    QPointF shift(0.0, 0.0);
    // Right and bottom are tested first, then left and top override them, so a label wider than
    // the scene ends at its left edge. For example, with a scene from 0 to 100 and a label from 90
    // to 130, the shift is -30; a label from 50 to 200 gets -100, then -50, and lands at 0.
    if (box.right() > area.right())
        shift.rx() = area.right() - box.right();
    if (box.left() + shift.x() < area.left())
        shift.rx() = area.left() - box.left();
    if (box.bottom() > area.bottom())
        shift.ry() = area.bottom() - box.bottom();
    if (box.top() + shift.y() < area.top())
        shift.ry() = area.top() - box.top();
    // The shift is in scene coordinates. Mapping both corners into this item turns it into a
    // change of the label's position, which is relative to this item as its parent.
    const QPointF target = mapFromScene(box.topLeft() + shift) - mapFromScene(box.topLeft());
    m_pGraphInfo->setPos(m_pGraphInfo->pos() + target);
}

void ZVMeaShapeItem::SelectDataType(const QString& name)
{
    if (!m_pDataTypes)
        return;
    for (auto it = m_pDataTypes->cbegin(); it != m_pDataTypes->cend(); ++it) {
        // The match is by display name, and the first key in map order wins. An unknown name
        // leaves the data type unchanged.
        if (s_mapDataTypeString.value(it.key()) == name) {
            m_eDataType = it.key();
            if (m_pMetricsFlow) {
                m_pMetricsFlow->eDataType = m_eDataType;
                m_pMetricsFlow->strValue = GetValueText(m_eDataType);
            }
            return;
        }
    }
}

void ZVMeaShapeItem::PlaceAllCtrlPoints(const QVector<QPointF>& points)
{
    if (IsComplete() || points.isEmpty())
        return;
    const bool first = m_vecCtrlPoints.isEmpty();
    // The geometry change is announced before m_rcPoints changes. Points beyond a fixed count are
    // dropped, so five points for a two-point tool keep only the first two.
    prepareGeometryChange();
    for (const QPointF& p : points) {
        if (m_uiPointCount != 0 && static_cast<uint>(m_vecCtrlPoints.size()) >= m_uiPointCount)
            break;
        m_vecCtrlPoints.append(p);
    }
    m_rcPoints = QPolygonF(m_vecCtrlPoints).boundingRect();
    if (first)
        Started();
    // Three or more points close an open shape. No drawing item is registered here, so an
    // incomplete result is drawn without the rubber-band point.
    if (m_uiPointCount == 0 && m_vecCtrlPoints.size() >= 3)
        m_bClosed = true;
    if (!IsComplete()) {
        update();
        return;
    }
    RefreshGraphInfo();
    update();
    Completed();
    sNotify(ZVMEA_NOTIFY_REDRAW, nullptr);
    sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
}

void ZVMeaShapeItem::appendPoint(const QPointF& point)
{
    // The geometry change is announced before the point and the cached bounds change, so the scene
    // drops the old bounds.
    prepareGeometryChange();
    m_vecCtrlPoints.append(point);
    m_rcPoints = QPolygonF(m_vecCtrlPoints).boundingRect();
    update();
}

void ZVMeaShapeItem::finish()
{
    // The hit mode returns to the tool. The drawing item is cleared only when it is this item, so
    // another item's registration is kept. Then the label is set and observers are told to redraw
    // and that the graphics changed.
    s_tGrpHitInfo.iHitMode = ZVMEA_HIT_TOOL;
    if (GetDrawingItem() == this)
        SetDrawingItem(nullptr);
    RefreshGraphInfo();
    update();
    Completed();
    sNotify(ZVMEA_NOTIFY_REDRAW, nullptr);
    sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
}

qreal ZVMeaShapeItem::margin() const
{
    // For example, pen 3, iAux 6 and usAux 5 give 2.5, 4, 6 and pick distance 4, so the margin is
    // 6.
    const qreal pen = m_tGrpDrawProp.penLine.widthF() / 2 + 1;
    const qreal handle = m_tGrpDrawProp.iAux / 2.0 + 1;
    const qreal tick = m_tGrpDrawProp.usAux + 1.0;
    return std::max({pen, handle, tick, PickDistance()});
}
