#ifndef ZVMEASHAPES_H
#define ZVMEASHAPES_H

#include "ZVMeaShapeItem.h"

// The items of the drawing tools. Each takes its tool's name and data-type map.

// A straight line from its first to its second point, with end ticks: length and angle (degrees
// counter-clockwise from the image's x axis, -180 to 180).
class ZVMeaLineItem : public ZVMeaShapeItem
{
public:
    ZVMeaLineItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes,
                  _tagZVGRAPH_TYPE graphType = ZVGRAPH_TYPE_LINE);
    double MeasureValue(_tagZVGRAPH_DATA_TYPE type) const override;

protected:
    void DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const override;
    QPainterPath Outline(const QVector<QPointF>& points) const override;
    QPointF LabelAnchor() const override;
};

// The calibration line: a line whose pixel length becomes a calibration. It reports its creation
// (ZVMEA_NOTIFY_CALIBRATION_LINE), its pixel length when complete
// (ZVMEA_NOTIFY_CALIBRATION_PIXELS) and its removal by a delete-mode pick
// (ZVMEA_NOTIFY_CALIBRATION_LINE_DELETE).
class ZVMeaCalibrationItem : public ZVMeaLineItem
{
public:
    ZVMeaCalibrationItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes);
    // Returns no record: a calibration line takes no part in metrics flow.
    ZVMEAMetricsFlowData* GetMetricsFlowData() override;

protected:
    void DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const override;
    void Started() override;
    void Completed() override;
    void PickedOut() override;
};

// An axis-aligned rectangle between two opposite corners: width, height, area and perimeter.
class ZVMeaRectangleItem : public ZVMeaShapeItem
{
public:
    ZVMeaRectangleItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes);
    double MeasureValue(_tagZVGRAPH_DATA_TYPE type) const override;

protected:
    void DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const override;
    QPainterPath Outline(const QVector<QPointF>& points) const override;
    bool IsArea() const override;
};

// An axis-aligned ellipse inscribed in the rectangle of two opposite corners: area, perimeter
// (Ramanujan's second approximation), width and height.
class ZVMeaEllipseItem : public ZVMeaShapeItem
{
public:
    ZVMeaEllipseItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes);
    double MeasureValue(_tagZVGRAPH_DATA_TYPE type) const override;

protected:
    void DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const override;
    QPainterPath Outline(const QVector<QPointF>& points) const override;
    bool IsArea() const override;
};

// A closed polygon of three or more points, ended by a double-click: area and perimeter.
class ZVMeaPolygonItem : public ZVMeaShapeItem
{
public:
    ZVMeaPolygonItem(const QString& toolName, const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes);
    double MeasureValue(_tagZVGRAPH_DATA_TYPE type) const override;

protected:
    void DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const override;
    QPainterPath Outline(const QVector<QPointF>& points) const override;
    bool IsArea() const override;
};

#endif // ZVMEASHAPES_H
