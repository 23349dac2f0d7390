#ifndef ZVMEAGRAPHITEM_H
#define ZVMEAGRAPHITEM_H

#include "shapekit_export.h"
#include "ZVMeaGraphInfo.h"
#include "ZVMeaRecords.h"
#include "ZVObserver.h"

#include <QGraphicsItem>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVector>

// Base of every measurement graphic made by a graphics plug-in, and owner of the measurement
// channel. An item is drawn from control points placed by presses; it shows its values in a
// child label (ZVMeaGraphInfo). Lengths are pixels x m_fScaleFactor x the applied calibration's
// length per pixel.
class SHAPEKIT_EXPORT ZVMeaGraphItem : public QGraphicsItem
{
public:
    // Creates an item without points, styled with s_tCurGrpDrawProp, with its label.
    ZVMeaGraphItem();
    ~ZVMeaGraphItem() override;

    // Places the next control point at s_tGrpHitInfo.ptCurrent (the point passed is not read).
    virtual void PressPoint(const QPointF& point) = 0;
    // Ends an item of open point count at the double-click.
    virtual void DoubleClickPoint(const QPointF& point) = 0;
    // Returns the item's data rows; the first cell of the first row is its number, then its
    // name and one value per shown data type.
    virtual QList<QStringList> GetGraphicsDataInfo() = 0;
    // Names the item @p name, or its tool's name followed by the number ("Line1") when @p name is
    // empty; @p number replaces the number, -1 keeps it.
    virtual void SetGraphicsName(const QString& name, int number) = 0;
    // Returns the item's metrics-flow record (same address on every call), or null.
    virtual ZVMEAMetricsFlowData* GetMetricsFlowData() = 0;
    // Returns the number of control points that complete the item.
    virtual uint GetCtrlPointNum() = 0;
    // Returns the item's graph type number (its icon number).
    virtual int GetGraphicsNumber() = 0;

    // Restyles the item with @p graph and its label with @p info.
    void SetDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info);
    // Chooses the data type whose display name is @p name for the metrics-flow value.
    void SetGraphicsDataType(const QString& name);
    // Takes the scale factor that the item's scene holds (1.0 without one).
    void UpdateScaleFactor();
    // Places all @p points at once (automatic measurement) and completes the item.
    void AddAllCtrlPoint(const QVector<QPointF>& points);

    // Broadcasts @p code with @p data to every observer, the last registered first.
    static void sNotify(int code, void* data);
    // Registers @p observer with the measurement channel (no duplicate test).
    static void AddObserver(ZVObserver* observer);
    // Removes every occurrence of @p observer from the measurement channel.
    static void DetachObserver(ZVObserver* observer);
    // Loads the class-wide style, precision, calibration and name visibility from the ini file.
    static void InitStaticProperty();
    // Saves the style of new items and labels.
    static void SaveCurrentDrawProperty();
    // Saves the precision and the applied calibration.
    static void SavePrecisionCalibration();
    // Sets the style of new items and labels to the defaults and saves it.
    static void SetDefaultDrawProperty();
    // Returns the data table's header labels: the icon column, "Name", one per data type with unit.
    static QStringList GetDataTypeHeaderLabels();
    // Returns the unit of shown lengths: the applied calibration's, or "px" without one.
    static QString GetLengthUnit();
    // Returns @p pixels as a calibrated length text with s_uiPrecision decimals.
    static QString FormatLength(double pixels, float scaleFactor);
    // Returns @p squarePixels as a calibrated area text with s_uiPrecision decimals.
    static QString FormatArea(double squarePixels, float scaleFactor);
    // Returns the short symbol labels show for @p type ("L" length, "∠" angle, "A" area, "P"
    // perimeter, "W" width, "H" height, "R" radius, "N" pixels), translated.
    static QString GetDataTypeSymbol(_tagZVGRAPH_DATA_TYPE type);
    // Returns @p degrees as an angle text with s_uiPrecision decimals.
    static QString FormatAngle(double degrees);
    // Returns whether s_tCalibration is applied: a finite length per pixel above 0 and a unit.
    static bool IsCalibrationApplied();
    // Returns the applied calibration's length per pixel, or 1.0 without one.
    static double GetLengthPerPixel();
    // Returns the precision used for texts: s_uiPrecision, at most kMaxPrecision.
    static int GetPrecision();
    // Returns the style new items get when none was saved.
    static _tagZVGRAPH_DRAW_PROP DefaultDrawProperty();
    // Returns the path of the ini file that holds the class-wide values.
    static QString GetSettingsPath();
    // Makes every label lay its texts out again before it is next drawn.
    static void InvalidateGraphInfo();
    // Returns the item being drawn (its first point placed, not yet complete), or null.
    static ZVMeaGraphItem* GetDrawingItem();

    // Sets the style of new items and labels and saves it.
    static inline void SetCurrentDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info);
    // Returns the style of new items.
    static inline _tagZVGRAPH_DRAW_PROP GetCurrentGraphicsDrawProperty() { return s_tCurGrpDrawProp; }

    static _tagZVGRAPH_HIT_INFO s_tGrpHitInfo;       // shared hit state
    static _tagZVGRAPH_DRAW_PROP s_tCurGrpDrawProp;  // style of new items
    static _tagZVCALIBRATION s_tCalibration;         // the applied calibration
    static constexpr uint kMaxPrecision = 6;         // the most decimals shown values have
    static uint s_uiPrecision;                       // decimals of shown values (0 to kMaxPrecision)
    static QMap<_tagZVGRAPH_DATA_TYPE, QString> s_mapDataTypeString; // display names
    static QList<ZVObserver*> s_lstObserver;         // receivers of the measurement channel
    static int s_iSaveCount;                         // saves of the ini file, for tests

    ZVMeaGraphInfo* m_pGraphInfo;         // the label, a child item
    _tagZVGRAPH_DRAW_PROP m_tGrpDrawProp; // the item's own style
    QVector<QPointF> m_vecCtrlPoints;     // placed control points, scene coordinates
    QString m_strName;
    bool m_bSelected;
    uint m_uiLayerId;
    double m_dTolerance;
    float m_fScaleFactor;

protected:
    // Sends ZVMEA_NOTIFY_GRAPHICS_PICKED and ZVMEA_NOTIFY_GRAPHICS_SELECTED for a press in select
    // or delete mode and leaves the press unaccepted (accepted when the pick took the item out of
    // its scene); no item below gets that press.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    // Takes the scene's scale factor when the item joins a scene.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // Sets the label's texts; called when they may be out of date. Shows the name only here.
    virtual void UpdateGraphInfo();
    // Called after a delete-mode pick took the item out of its scene; does nothing here.
    virtual void PickedOut();
    // Chooses the data type named @p name for the metrics-flow value; does nothing here.
    virtual void SelectDataType(const QString& name);
    // Places @p points at once; appends them here.
    virtual void PlaceAllCtrlPoints(const QVector<QPointF>& points);
    // Marks the label's texts out of date, so that they are set again before the next drawing.
    void InvalidateOwnGraphInfo();
    // Sets the label's texts now (UpdateGraphInfo()).
    void RefreshGraphInfo();
    // Sets the item being drawn (null when none), for the rubber band and for GetDrawingItem().
    static void SetDrawingItem(ZVMeaGraphItem* item);

private:
    friend class ZVMeaItemLabel;
    void refreshGraphInfo();
    void pick(QGraphicsSceneMouseEvent* event);

    quint32 m_uiInfoGeneration = 0; // generation of the class-wide values the label shows
    float m_fInfoScaleFactor = 0.0f; // scale factor the label shows
};

inline void ZVMeaGraphItem::SetCurrentDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info)
{
    s_tCurGrpDrawProp.penLine = graph.penLine;
    s_tCurGrpDrawProp.brushLine = graph.brushLine;
    s_tCurGrpDrawProp.penAux = graph.penAux;
    s_tCurGrpDrawProp.brushAux = graph.brushAux;
    s_tCurGrpDrawProp.iAux = graph.iAux;
    s_tCurGrpDrawProp.usAux = graph.usAux;
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp.penBorder = info.penBorder;
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp.brushBackground = info.brushBackground;
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp.fontText = info.fontText;
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp.bNoBackground = info.bNoBackground;
    SaveCurrentDrawProperty();
}

#endif // ZVMEAGRAPHITEM_H
