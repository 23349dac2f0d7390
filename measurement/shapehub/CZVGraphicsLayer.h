#ifndef CZVGRAPHICSLAYER_H
#define CZVGRAPHICSLAYER_H

#include "shapehub_export.h"
#include "ZVMeaRecords.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

class CZVGraphicsScene;
class QMouseEvent;
class ZVGrpInterface;
class ZVMeaGraphItem;

// One named layer of measurement graphics of an image view. The layer creates items with the
// current drawing tool, numbers them per tool, and owns the items it holds; items it gives to the
// undo list of its manager's drawing state belong to the manager.
class SHAPEHUB_EXPORT CZVGraphicsLayer : public QObject
{
    Q_OBJECT

public:
    // Creates a visible, current layer @p id named @p name on @p scene with one counter 0 per
    // plug-in of @p plugins (the manager's list, never null).
    CZVGraphicsLayer(unsigned int id, QString name, CZVGraphicsScene* scene, QList<ZVGrpInterface*>* plugins,
                     QObject* parent = nullptr);
    // Releases the lists; items still in the scene stay there and belong to the scene.
    ~CZVGraphicsLayer() override;

    // Appends one counter 0 per plug-in, sets id and name, makes the layer visible and current
    // and forgets its items without destroying them.
    void InitLayer(unsigned int id, QString name);
    // Starts a new item at the press of @p e, or hands the press to the item being drawn.
    void mousePressEvent(QMouseEvent* e, _tagZVGRAPH_OPERATE& op);
    // Creates an item of the current drawing tool and makes it current; returns false without a tool.
    bool CreateGraphics(_tagZVGRAPH_OPERATE& op);
    // Creates a complete item of the current drawing tool from @p points; nothing without a tool
    // or without points.
    void CreateAutoMeasureGraphics(_tagZVGRAPH_OPERATE& op, const QVector<QPointF>& points);
    // Hands a double-click to the item being drawn.
    void mouseDoubleClickEvent(QMouseEvent* e, _tagZVGRAPH_OPERATE& op);
    // Moves the rubber band of the item being drawn.
    void mouseMoveEvent(QMouseEvent* e, _tagZVGRAPH_OPERATE& op);
    // Shows or hides the layer with its items.
    void SetLayerVisible(bool visible);
    // Sets the layer's id and its items' layer id to @p id.
    void SetLayerID(unsigned int id);
    // Appends the data rows of the layer's complete items, each item's number in its first cell.
    void GetAllGraphicsDataInfo(QList<QStringList>& rows);
    // Appends the metrics-flow record of every item that has one.
    void GetAllMetricsFlowData(QList<ZVMEAMetricsFlowData*>& list);
    // Makes @p item current and selected and its style the style of new items.
    void SetCurrentGraphics(_tagZVGRAPH_OPERATE& op, ZVMeaGraphItem* item);
    // Moves the current item, when it lies on this layer, to the undo list; forgets it in any case.
    void DeleteCurrentGraphics(_tagZVGRAPH_OPERATE& op);
    // Removes and destroys @p item when it lies on this layer.
    void DeleteGraphics(ZVMeaGraphItem* item);
    // Destroys every item and sets the counters back to 0.
    void DeleteAllGraphics();
    // Brings the last deleted item back onto this layer, current and selected.
    void UnDeleteGraphics(_tagZVGRAPH_OPERATE& op);
    // Restyles every item with @p graph and its label with @p info.
    void SetAllDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info);
    // Sets every item's scale factor to @p factor.
    void SetScaleFactor(float factor);

    CZVGraphicsScene* m_pScene;                // the view's scene, not owned
    QList<ZVGrpInterface*>* m_pLstGrpPlugins;  // the manager's plug-in list, not owned
    QList<unsigned int> m_lstGrpCount;         // creation counters by counter index
    QList<ZVMeaGraphItem*> m_lstGrpItems;      // the items, in the order they joined
    bool m_bVisible;
    bool m_bCurrent;
    unsigned int m_uiLayerId;                  // equal to the layer's index in its manager
    QString m_strLayerName;

private:
    void resetCounters();
    unsigned int nextNumber(int counterIndex);
    ZVMeaGraphItem* createItem(_tagZVGRAPH_OPERATE& op);
};

#endif // CZVGRAPHICSLAYER_H
