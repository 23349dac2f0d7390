#ifndef ZVMEAPLUGINSMGR_H
#define ZVMEAPLUGINSMGR_H

#include "shapehub_export.h"
#include "CZVGraphicsLayer.h"
#include "CZVGraphicsScene.h"
#include "ZVGrpInterface.h"
#include "ZVMeaCalibrationMgr.h"
#include "ZVMeaClassCntMgr.h"
#include "ZVMeaGraphItem.h"
#include "ZVMeaGrid.h"
#include "ZVMeaRecords.h"
#include "ZVMeaRuler.h"
#include "ZVMeaScale.h"
#include "ZVObserver.h"

#include <QCursor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

class QMouseEvent;

// The measurement manager of one image view: its layers of measurement graphics, its drawing
// state, its ruler, scale-bar and grid overlays and its class counting. Every live manager is
// registered class-wide; the static operations act on all views (the last registered first)
// and need no manager.
class SHAPEHUB_EXPORT ZVMeaPluginsMgr : public QObject
{
    Q_OBJECT

public:
    // Creates the manager of the view that shows @p scene (the scene's QObject parent), with the
    // background layer, the overlays and the class counting, and registers it.
    explicit ZVMeaPluginsMgr(CZVGraphicsScene* scene, QObject* parent = nullptr);
    // Destroys the layers above the background and the deleted items, sends
    // ZVMEA_NOTIFY_GRAPHICS_CHANGED while still registered, then unregisters.
    ~ZVMeaPluginsMgr() override;

    // Loads the graphics plug-ins, the calibration list, the graphics items' class-wide values and
    // the ruler, scale-bar and grid settings, in this order.
    static void InitEnvironment();
    // Registers @p observer with the measurement channel and the scale-bar and ruler lists.
    static void AttachObserver(ZVObserver* observer);
    // Removes @p observer from the measurement channel and the scale-bar and ruler lists.
    static void DetachObserver(ZVObserver* observer);
    // Loads the graphics plug-ins of "plugins/measure/graphics" unless they were loaded already.
    static void loadGraphicsPlugins();

    // Appends a layer named @p name and makes it current; returns true.
    bool CreateLayer(const QString& name);
    // Makes layer @p i current and shows it; returns false (nothing changed) out of range.
    bool SetCurrentLayer(int i);
    // Returns the current layer.
    CZVGraphicsLayer* GetCurrentLayer();
    // Returns the index of the current layer.
    int GetCurrentLayerIdx();
    // Returns the number of layers.
    int GetLayerCount() const;
    // Returns the rectangle of the view's scene (empty without a scene).
    QRectF GetSceneRect() const;
    // Returns the name of layer @p i, or a null string out of range.
    QString GetLayerName(int i) const;
    // Renames layer @p i; returns false out of range.
    bool SetLayerName(int i, const QString& name);
    // Shows or hides layer @p i; returns false for the background layer, the current layer and
    // indices out of range.
    bool SetLayerVisible(int i, bool visible);
    // Deletes layer @p i: returns 1 for the current layer (other than 0) or an index out of
    // range (nothing changed), 0 when the background layer was emptied, 2 when the layer is gone.
    int DeleteLayer(int i);
    // Deletes every layer but the background and every deleted item; returns true.
    bool DeleteAllLayers();
    // Replaces @p list by one record per layer, in index order.
    void GetAllLayerProperty(QList<_tagZVMEA_LAYER_PROP>& list);
    // Sets @p prop to layer @p i's record; returns false out of range.
    bool GetLayerProperty(int i, _tagZVMEA_LAYER_PROP& prop);

    // Appends the data rows of every complete item, layer by layer.
    void GetAllGraphicsDataInfo(QList<QStringList>& rows);
    // Appends the metrics-flow record of every item that has one, layer by layer.
    void GetAllMetricsFlowData(QList<ZVMEAMetricsFlowData*>& list);
    // Returns the display names of the data types of the first tool named @p name.
    QStringList GetDataTypeStringList(const QString& name);
    // Sets the tolerance of the item of metrics-flow record @p k; nothing out of range.
    void SetGraphicsTolerance(int k, double tolerance);
    // Chooses the data type named @p name for the item of metrics-flow record @p k; nothing out
    // of range.
    void SetGraphicsDataType(int k, const QString& name);

    // Arms (or disarms) the current drawing tool in every view.
    static void SetGraphicsToolState(bool on);
    // Enters (or leaves) select mode in every view.
    static void SetGraphicsSelectState(bool on);
    // Enters (or leaves) delete mode in every view.
    static void SetGraphicsDeleteState(bool on);
    // Gives @p cursor to every view and every item of its scene.
    static void SetCursor(const QCursor& cursor);
    // Gives @p cursor to this view and every item of its scene.
    void SetSingleMgrCursor(const QCursor& cursor);
    // Applies the current mode again; an item being drawn goes to the undo list first.
    void ActiveMeasureTool();
    // Returns whether a tool is armed or select or delete mode is on.
    static bool IsMeasuring();
    // Makes the loaded plug-in @p i the current drawing tool; none out of range.
    static void SetCurrentGraphicsPlugin(int i);
    // Makes the first loaded plug-in of graph type @p type the current drawing tool.
    static void SetGraphicsPlugin(_tagZVGRAPH_TYPE type);
    // Makes the first loaded plug-in named tr("Calibration") the current drawing tool.
    static void SetCalibrationGraphicsPlugin();
    // Routes a press of the view: class counting, select-mode request, or the current layer.
    void mousePressEvent(QMouseEvent* e);
    // Routes a double-click of the view to the item being drawn.
    void mouseDoubleClickEvent(QMouseEvent* e);
    // Routes a move of the view to the item being drawn.
    void mouseMoveEvent(QMouseEvent* e);
    // Creates a complete item of the current drawing tool from the points of a detected shape; an
    // item being drawn is dropped first.
    void CreateAutoMeasureGraphics(const QVector<QPointF>& points);
    // Returns the shape type of the automatic measurement (0).
    int GetAutoMeasureShapeType();
    // Returns the selection count of the automatic measurement (2).
    int GetAutoMeasureSelectNum();
    // Moves the current item of the current layer to the undo list and clears the hit mode.
    void QuitCurrentGraph();
    // Destroys @p item when it lies on the current layer; null destroys the current item.
    void DeleteGraphics(ZVMeaGraphItem* item);
    // Makes the picked item @p item (a ZVMeaGraphItem* of this view) current; in delete mode it
    // goes to the undo list. Null, items of other scenes and picks while drawing are ignored.
    void SetCurrentGraphics(void* item);
    // Brings the last deleted item back onto the current layer; an item being drawn is dropped
    // first.
    void UnDeleteGraphics();
    // Renames the current item, keeping its number.
    void SetCurrentGraphicsName(const QString& name);
    // Returns the current item's name, or an empty string without one.
    QString GetCurrentGraphicsName();

    // Shows or hides the ruler in every view.
    static void ShowMeasureRuler(bool show);
    // Shows or hides the scale bar in every view.
    static void ShowMeasureScale(bool show);
    // Shows or hides the grid in every view.
    static void ShowMeasureGrid(bool show);
    // Shows or hides this view's ruler.
    void showRuler(bool show);
    // Shows or hides this view's scale bar.
    void showScale(bool show);
    // Shows or hides this view's grid.
    void showGrid(bool show);
    // Restyles the current item and its label; nothing without a current item.
    void SetCurrentGraphicsDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info);
    // Restyles every item of this view.
    void setAllLayerDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info);
    // Restyles every item of every view.
    static void SetAllMgrDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info);
    // Sets the style of new items and labels and saves it.
    static inline void SetCurrentDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info)
    {
        ZVMeaGraphItem::SetCurrentDrawProperty(graph, info);
    }
    // Sets the scale-bar style of every view and saves it.
    static inline void SetScaleDrawProperty(_tagZVMEA_SCALE_DRAWPROP prop)
    {
        ZVMeaScale::m_tDrawProp = prop;
        ZVMeaScale::SaveScaleDrawProperty();
    }
    // Asks this view to repaint.
    void UpdateGraphicsViews();
    // Asks every view to repaint.
    static void UpdateAllGraphicsViews();
    // Adapts the applied calibration to this view's image: sets the scale factor of the view, its
    // items, ruler and scale bar.
    void SetScaleFactor();
    // Applies @p calibration to every view and saves it.
    static void SetCalibration(_tagZVCALIBRATION calibration);
    // Sets the decimals of shown values to @p n (0 to 6), saves it and tells the panels.
    static void SetPrecision(int n);
    // Writes this view's scene to the image file @p path, its format by the suffix; returns false
    // (an existing file kept whole) when the format is unknown or the image cannot be made or written.
    bool SaveGraphicsCombinedImage(const QString& path);

    // Returns the view's class counting.
    ZVMeaClassCntMgr* GetClassCntMgr();

    int m_iCurLayer;                    // index of the current layer
    _tagZVGRAPH_OPERATE m_tGrpOperate;  // current item and undo list
    QList<CZVGraphicsLayer*> m_lstLayers;
    CZVGraphicsScene* m_pScene;         // not owned; its QObject parent is the view
    ZVMeaRuler* m_pRuler;
    ZVMeaScale* m_pScale;
    ZVMeaGrid* m_pGrid;
    ZVMeaClassCntMgr* m_pClassCntMgr;
    float m_fScaleFactor;

    static _tagZVMEA_TOOL_STATE m_tMeaToolState;  // tool, select, delete and overlay flags
    static bool m_bLoadGrpPlugins;                // the graphics plug-ins are loaded
    static QList<ZVGrpInterface*> m_lstGrpPlugins; // loaded graphics plug-ins, in load order
    static QList<ZVMeaPluginsMgr*> m_tMeaMgrList; // live managers, in order of creation
    static QString m_szDrawPropPath;              // a path for the host; not used here
    static ZVMeaCalibrationMgr calibrationMgr;    // the calibration list

private:
    static void applyMode(bool _tagZVMEA_TOOL_STATE::*flag, bool on, Qt::CursorShape shape, int hitMode);
    void releaseCurrentItem();
    void clearUndoList();
    void prepareDrawingLayer(const QString& background, const QString& first);
};

#endif // ZVMEAPLUGINSMGR_H
