/*
 * Holds the items of the line, calibration, rectangle, ellipse and polygon tools. Each class
 * computes its values from m_vecCtrlPoints, draws itself from a list of points and a completion
 * flag, and returns a hit outline. Values come back as NaN until enough points are set, or when
 * the tool does not measure that type. Rectangle and ellipse read their first two points through
 * cornerRect. The calibration item reuses the line and adds notifications at start, completion and
 * delete-mode removal.
 */
#include "ZVMeaShapes.h"

#include <QPainter>

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Normalizing gives a non-negative width and height whichever corner came first: (10,20),(4,5)
// gives x 4, y 5, width 6, height 15. With fewer than two points the result is an empty QRectF.
QRectF cornerRect(const QVector<QPointF>& points)
{
    return points.size() < 2 ? QRectF() : QRectF(points.at(0), points.at(1)).normalized();
}

// Chooses which shape boxOutline adds to its path.
enum class Box
{
    Rectangle,
    Ellipse
};

// Returns the outline of the @p box that the first two of @p points span; while fewer are set,
// an empty path standing at the one point given, if any.
QPainterPath boxOutline(const QVector<QPointF>& points, Box box)
{
    QPainterPath path;
    if (points.size() < 2) {
        if (!points.isEmpty())
            path.moveTo(points.at(0));
        return path;
    }
    if (box == Box::Ellipse)
        path.addEllipse(cornerRect(points));
    else
        path.addRect(cornerRect(points));
    return path;
}

// Draws a tick perpendicular to a-b through each end, halfLength on either side. For a=(0,0),
// b=(10,0) and halfLength 3, each tick runs 3 px above and 3 px below its end point. A zero-length
// line has no normal, and a non-positive length would draw nothing visible, so both cases return
// early.
void drawEndTicks(QPainter* painter, const QPointF& a, const QPointF& b, qreal halfLength)
{
    const QLineF line(a, b);
    if (halfLength <= 0 || line.length() <= 0)
        return;
    const QLineF normal = line.normalVector().unitVector();
    const QPointF d = (normal.p2() - normal.p1()) * halfLength;
    painter->drawLine(QLineF(a - d, a + d));
    painter->drawLine(QLineF(b - d, b + d));
}
} // namespace

ZVMeaLineItem::ZVMeaLineItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes,
                             _tagZVGRAPH_TYPE graphType)
    : ZVMeaShapeItem(toolName, graphType, 2, dataTypes)
{
}

double ZVMeaLineItem::MeasureValue(_tagZVGRAPH_DATA_TYPE type) const
{
    // Two points are needed before either value exists; until then the result is NaN, which is
    // also returned for any type the line does not measure.
    if (m_vecCtrlPoints.size() < 2)
        return std::nan("");
    const QPointF d = m_vecCtrlPoints.at(1) - m_vecCtrlPoints.at(0);
    switch (type) {
    case ZVGRAPH_DATA_LENGTH:
        // For d=(3,4) the length is 5.
        return std::hypot(d.x(), d.y());
    case ZVGRAPH_DATA_ANGLE:
        // Image rows grow downwards; angles are counted as on paper, counter-clockwise, in
        // (-180, 180]: 0.0 - y turns a negative zero positive, so a line to the left gives 180.
        return d.isNull() ? 0.0 : std::atan2(0.0 - d.y(), d.x()) * 180.0 / kPi;
    default:
        return std::nan("");
    }
}

void ZVMeaLineItem::DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const
{
    Q_UNUSED(complete)
    if (points.size() < 2)
        return;
    // The line uses the item's pen as configured. The ticks switch to a solid pen of half that
    // width, but never thinner than 1: width 3 gives 1.5, width 1 stays 1. usAux is used as the
    // tick half length.
    QPen pen = m_tGrpDrawProp.penLine;
    painter->setPen(pen);
    painter->drawLine(points.at(0), points.at(1));
    pen.setStyle(Qt::SolidLine);
    pen.setWidthF(std::max<qreal>(1.0, pen.widthF() / 2));
    painter->setPen(pen);
    drawEndTicks(painter, points.at(0), points.at(1), m_tGrpDrawProp.usAux);
}

QPainterPath ZVMeaLineItem::Outline(const QVector<QPointF>& points) const
{
    // Gives a lone point while only the first one is set, and the segment once both are.
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.at(0));
    if (points.size() > 1)
        path.lineTo(points.at(1));
    return path;
}

QPointF ZVMeaLineItem::LabelAnchor() const
{
    // With no points, value(0) yields (0,0).
    const QPointF end = m_vecCtrlPoints.size() > 1 ? m_vecCtrlPoints.at(1) : m_vecCtrlPoints.value(0);
    // The label sits diagonally past the end point, clear of its tick: with usAux 5 and end
    // (100,50), the anchor is (109,59).
    const qreal gap = m_tGrpDrawProp.usAux + 4.0;
    return end + QPointF(gap, gap);
}

ZVMeaCalibrationItem::ZVMeaCalibrationItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes)
    : ZVMeaLineItem(toolName, dataTypes, ZVGRAPH_TYPE_CALIBRATION)
{
}

ZVMEAMetricsFlowData* ZVMeaCalibrationItem::GetMetricsFlowData()
{
    return nullptr;
}

void ZVMeaCalibrationItem::DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const
{
    // The base draw also returns on fewer than two points; checking here keeps the extra ticks
    // from being drawn too.
    if (points.size() < 2)
        return;
    ZVMeaLineItem::DrawShape(painter, points, complete);
    // A second, wider pair of ticks tells a calibration line from a measured one.
    QPen pen = m_tGrpDrawProp.penLine;
    pen.setStyle(Qt::SolidLine);
    pen.setWidthF(std::max<qreal>(1.0, pen.widthF() / 2));
    painter->setPen(pen);
    const QLineF line(points.at(0), points.at(1));
    // The inner ticks are only drawn when the line is longer than four tick half lengths; with
    // usAux 5 it must exceed 20 px. They sit 3 px inside each end, with half length 0.6 × usAux,
    // which is 3 px here.
    if (line.length() > 4 * m_tGrpDrawProp.usAux) {
        const QPointF step = (line.p2() - line.p1()) / line.length() * 3.0;
        drawEndTicks(painter, line.p1() + step, line.p2() - step, m_tGrpDrawProp.usAux * 0.6);
    }
}

void ZVMeaCalibrationItem::Started()
{
    sNotify(ZVMEA_NOTIFY_CALIBRATION_LINE, this);
}

void ZVMeaCalibrationItem::Completed()
{
    // sNotify gets the address of this local, so a receiver must read the value during the call.
    double pixels = MeasureValue(ZVGRAPH_DATA_LENGTH);
    sNotify(ZVMEA_NOTIFY_CALIBRATION_PIXELS, &pixels);
}

void ZVMeaCalibrationItem::PickedOut()
{
    sNotify(ZVMEA_NOTIFY_CALIBRATION_LINE_DELETE, nullptr);
}

ZVMeaRectangleItem::ZVMeaRectangleItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes)
    : ZVMeaShapeItem(toolName, ZVGRAPH_TYPE_RECTANGLE, 2, dataTypes)
{
}

double ZVMeaRectangleItem::MeasureValue(_tagZVGRAPH_DATA_TYPE type) const
{
    if (m_vecCtrlPoints.size() < 2)
        return std::nan("");
    // Example: corners (0,0) and (4,3) give width 4, height 3, area 12 and perimeter 14.
    const QRectF r = cornerRect(m_vecCtrlPoints);
    switch (type) {
    case ZVGRAPH_DATA_WIDTH:
        return r.width();
    case ZVGRAPH_DATA_HEIGHT:
        return r.height();
    case ZVGRAPH_DATA_AREA:
        return r.width() * r.height();
    case ZVGRAPH_DATA_PERIMETER:
        return 2 * (r.width() + r.height());
    default:
        return std::nan("");
    }
}

void ZVMeaRectangleItem::DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const
{
    if (points.size() < 2)
        return;
    painter->setPen(m_tGrpDrawProp.penLine);
    // While the rectangle is being drawn it is an unfilled outline; the fill brush applies only
    // once it is complete.
    painter->setBrush(complete ? m_tGrpDrawProp.brushLine : QBrush(Qt::NoBrush));
    painter->drawRect(cornerRect(points));
}

QPainterPath ZVMeaRectangleItem::Outline(const QVector<QPointF>& points) const
{
    return boxOutline(points, Box::Rectangle);
}

bool ZVMeaRectangleItem::IsArea() const
{
    return true;
}

ZVMeaEllipseItem::ZVMeaEllipseItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes)
    : ZVMeaShapeItem(toolName, ZVGRAPH_TYPE_ELLIPSE, 2, dataTypes)
{
}

double ZVMeaEllipseItem::MeasureValue(_tagZVGRAPH_DATA_TYPE type) const
{
    if (m_vecCtrlPoints.size() < 2)
        return std::nan("");
    const QRectF r = cornerRect(m_vecCtrlPoints);
    // a and b are the semi-axes, half the width and half the height of the corner box.
    const double a = r.width() / 2;
    const double b = r.height() / 2;
    switch (type) {
    case ZVGRAPH_DATA_AREA:
        return kPi * a * b;
    case ZVGRAPH_DATA_PERIMETER: {
        // Both semi-axes are zero only for a point-sized box, which would otherwise divide by zero
        // in h.
        if (a + b <= 0)
            return 0.0;
        const double h = (a - b) * (a - b) / ((a + b) * (a + b));
        // For a circle with a=b=2, h is 0 and the result is 4π, about 12.57, which equals 2πr. For
        // a flat a=2, b=0, h is 1 and the result is 2π·14/11, about 8.0, matching the segment
        // traced there and back.
        return kPi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
    }
    case ZVGRAPH_DATA_WIDTH:
        return r.width();
    case ZVGRAPH_DATA_HEIGHT:
        return r.height();
    default:
        return std::nan("");
    }
}

void ZVMeaEllipseItem::DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const
{
    if (points.size() < 2)
        return;
    const QRectF r = cornerRect(points);
    // While dragging, a dotted 1 px frame shows the box the ellipse is inscribed in.
    if (!complete) {
        QPen frame = m_tGrpDrawProp.penLine;
        frame.setStyle(Qt::DotLine);
        frame.setWidthF(1.0);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
    }
    painter->setPen(m_tGrpDrawProp.penLine);
    painter->setBrush(complete ? m_tGrpDrawProp.brushLine : QBrush(Qt::NoBrush));
    painter->drawEllipse(r);
}

QPainterPath ZVMeaEllipseItem::Outline(const QVector<QPointF>& points) const
{
    return boxOutline(points, Box::Ellipse);
}

bool ZVMeaEllipseItem::IsArea() const
{
    return true;
}

ZVMeaPolygonItem::ZVMeaPolygonItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes)
    : ZVMeaShapeItem(toolName, ZVGRAPH_TYPE_POLYGON, 0, dataTypes)
{
}

double ZVMeaPolygonItem::MeasureValue(_tagZVGRAPH_DATA_TYPE type) const
{
    // Area and perimeter need three or more vertices; with fewer, NaN is returned.
    const int n = m_vecCtrlPoints.size();
    if (n < 3)
        return std::nan("");
    double area2 = 0.0;
    double perimeter = 0.0;
    // The shoelace sum and the perimeter both wrap from the last vertex to the first. The square
    // (0,0),(2,0),(2,2),(0,2) gives area2 = 0+4+4+0 = 8, so an area of 4, and a perimeter of 8.
    // abs makes the area the same for either winding order.
    for (int i = 0; i < n; ++i) {
        const QPointF& a = m_vecCtrlPoints.at(i);
        const QPointF& b = m_vecCtrlPoints.at((i + 1) % n);
        area2 += a.x() * b.y() - b.x() * a.y();
        perimeter += std::hypot(b.x() - a.x(), b.y() - a.y());
    }
    switch (type) {
    case ZVGRAPH_DATA_AREA:
        return std::abs(area2) / 2;
    case ZVGRAPH_DATA_PERIMETER:
        return perimeter;
    default:
        return std::nan("");
    }
}

void ZVMeaPolygonItem::DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const
{
    if (points.isEmpty())
        return;
    painter->setPen(m_tGrpDrawProp.penLine);
    // A complete polygon is filled and closed. While drawing, an open polyline is shown, and a
    // single point draws nothing.
    if (complete) {
        painter->setBrush(m_tGrpDrawProp.brushLine);
        painter->drawPolygon(points.constData(), points.size());
    } else if (points.size() > 1) {
        painter->drawPolyline(points.constData(), points.size());
    }
}

QPainterPath ZVMeaPolygonItem::Outline(const QVector<QPointF>& points) const
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.addPolygon(QPolygonF(points));
    // The outline is closed only once the item is complete, so an unfinished polygon's outline has
    // no closing edge.
    if (IsComplete())
        path.closeSubpath();
    return path;
}

bool ZVMeaPolygonItem::IsArea() const
{
    return true;
}
