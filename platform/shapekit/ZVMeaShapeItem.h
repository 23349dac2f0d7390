#ifndef ZVMEASHAPEITEM_H
#define ZVMEASHAPEITEM_H

#include "shapekit_export.h"
#include "ZVMeaGraphItem.h"

#include <QMap>
#include <QPainterPath>

#include <memory>

// A measurement graphic drawn from control points, the base of the drawing tools' items. Presses
// place the points one by one at s_tGrpHitInfo.ptCurrent: the first sets hit mode 2
// (drawing), the one that completes the item sets hit mode 1 and sends ZVMEA_NOTIFY_REDRAW and
// ZVMEA_NOTIFY_GRAPHICS_CHANGED. An item of open point count is completed by a double-click.
// The item's data types and their visibility are its tool's map. Points are scene coordinates.
class SHAPEKIT_EXPORT ZVMeaShapeItem : public ZVMeaGraphItem
{
public:
    // Creates an item of the tool @p toolName and graph type @p graphType that is complete with
    // @p pointCount points (0: open count, at least three, ended by a double-click) and measures
    // the data types of @p dataTypes (the tool's map, which outlives its items).
    ZVMeaShapeItem(const QString& toolName, _tagZVGRAPH_TYPE graphType, uint pointCount,
                   const QMap<_tagZVGRAPH_DATA_TYPE, bool>* dataTypes);
    ~ZVMeaShapeItem() override;

    void PressPoint(const QPointF& point) override;
    void DoubleClickPoint(const QPointF& point) override;
    // Returns one row: the graph type, the name, then one cell per column of
    // GetDataTypeHeaderLabels(): the value as a plain number where the item measures a shown data
    // type, else empty. Empty while the item is incomplete.
    QList<QStringList> GetGraphicsDataInfo() override;
    void SetGraphicsName(const QString& name, int number) override;
    // Returns the metrics-flow record, brought up to date; null while the item is incomplete.
    ZVMEAMetricsFlowData* GetMetricsFlowData() override;
    uint GetCtrlPointNum() override;
    int GetGraphicsNumber() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    // Returns whether @p point lies on the outline (within the pick distance) or inside it.
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Returns whether every control point is placed.
    bool IsComplete() const;
    // Returns the item's number given by SetGraphicsName.
    int GetNumber() const;
    // Returns the tool's name.
    QString GetToolName() const;
    // Returns the data type of the metrics-flow value: the first of the tool's until one is chosen.
    _tagZVGRAPH_DATA_TYPE GetCurrentDataType() const;
    // Returns the data types the item measures, in ascending order.
    QList<_tagZVGRAPH_DATA_TYPE> GetDataTypes() const;
    // Returns the value of @p type in pixels, square pixels or degrees (no calibration).
    virtual double MeasureValue(_tagZVGRAPH_DATA_TYPE type) const = 0;
    // Returns the calibrated value of @p type as a plain number with s_uiPrecision decimals.
    QString GetValueText(_tagZVGRAPH_DATA_TYPE type) const;
    // Returns the label line of @p type: its symbol, value and unit ("L = 12.50 μm").
    QString GetValueLine(_tagZVGRAPH_DATA_TYPE type) const;

    // Returns the distance within which a press picks an item, in scene pixels.
    static qreal PickDistance();

protected:
    // Draws the shape through @p points: the placed points, and while drawing the pointer too.
    virtual void DrawShape(QPainter* painter, const QVector<QPointF>& points, bool complete) const = 0;
    // Returns the outline through @p points, for picking: open for lines, closed for areas.
    virtual QPainterPath Outline(const QVector<QPointF>& points) const = 0;
    // Returns whether the inside of the outline picks the item too.
    virtual bool IsArea() const;
    // Returns where the label's top left corner goes, from the complete item's points.
    virtual QPointF LabelAnchor() const;
    // Called when the first point is placed; does nothing here.
    virtual void Started();
    // Called when the item is complete, before the change is broadcast; does nothing here.
    virtual void Completed();

    void UpdateGraphInfo() override;
    void SelectDataType(const QString& name) override;
    void PlaceAllCtrlPoints(const QVector<QPointF>& points) override;

private:
    void appendPoint(const QPointF& point);
    void finish();
    qreal margin() const;
    // Moves the label, placed at its anchor, inside the scene's rectangle.
    void keepLabelInScene();

    QString m_strToolName;
    const QMap<_tagZVGRAPH_DATA_TYPE, bool>* m_pDataTypes;
    _tagZVGRAPH_TYPE m_eGraphType;
    _tagZVGRAPH_DATA_TYPE m_eDataType;
    uint m_uiPointCount;
    int m_iNumber = 0;
    bool m_bClosed = false;
    QRectF m_rcPoints;
    std::unique_ptr<ZVMEAMetricsFlowData> m_pMetricsFlow;
};

#endif // ZVMEASHAPEITEM_H
