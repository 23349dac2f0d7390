/*
 * Keeps one layer's measurement items. It creates them with the drawing tool held in the static
 * _tagZVGRAPH_OPERATE::pCurGrpPlugin and numbers them from per-tool counters. Presses, moves and
 * double-clicks are routed to the item being drawn through the static hit record
 * ZVMeaGraphItem::s_tGrpHitInfo. The caller's _tagZVGRAPH_OPERATE carries the current item and the
 * undo list of deleted items, and every method that changes the current item deselects the old one
 * first. Deleting the current item moves it to that undo list, while DeleteGraphics and
 * DeleteAllGraphics destroy items.
 */
#include "CZVGraphicsLayer.h"

#include "shapehub_scene_p.h"
#include "CZVGraphicsScene.h"
#include "ZVGrpInterface.h"
#include "ZVMeaGraphInfo.h"
#include "ZVMeaGraphItem.h"

#include <QMouseEvent>

namespace
{
// A counter index beyond this is taken as a broken plug-in rather than grown to.
constexpr int c_maxCounterIndex = 0xFFFF;
}

CZVGraphicsLayer::CZVGraphicsLayer(unsigned int id, QString name, CZVGraphicsScene* scene,
                                   QList<ZVGrpInterface*>* plugins, QObject* parent)
    : QObject(parent)
    , m_pScene(scene)
    , m_pLstGrpPlugins(plugins)
    , m_bVisible(true)
    , m_bCurrent(true)
    , m_uiLayerId(id)
    , m_strLayerName(std::move(name))
{
    // Starts with one zero counter per plug-in, or none when there is no plug-in list.
    resetCounters();
}

CZVGraphicsLayer::~CZVGraphicsLayer() = default;

void CZVGraphicsLayer::InitLayer(unsigned int id, QString name)
{
    const int n = m_pLstGrpPlugins ? m_pLstGrpPlugins->size() : 0;
    for (int i = 0; i < n; ++i)
        m_lstGrpCount.append(0);
    m_uiLayerId = id;
    m_strLayerName = std::move(name);
    m_bVisible = true;
    m_bCurrent = true;
    m_lstGrpItems.clear();
}

void CZVGraphicsLayer::resetCounters()
{
    m_lstGrpCount.clear();
    const int n = m_pLstGrpPlugins ? m_pLstGrpPlugins->size() : 0;
    m_lstGrpCount.reserve(n);
    for (int i = 0; i < n; ++i)
        m_lstGrpCount.append(0);
}

unsigned int CZVGraphicsLayer::nextNumber(int counterIndex)
{
    // A layer made before the plug-ins were found, or a tool whose index lies beyond the
    // counters, gets counters of 0 up to its index.
    while (m_lstGrpCount.size() <= counterIndex)
        m_lstGrpCount.append(0);
    // Pre-increment makes a tool's first item number 1. With counters [0, 0] and index 4, the list
    // grows to five zeros and 1 is returned.
    return ++m_lstGrpCount[counterIndex];
}

void CZVGraphicsLayer::mousePressEvent(QMouseEvent* e, _tagZVGRAPH_OPERATE& op)
{
    if (!e)
        return;
    const QPointF p = shapehub_p::scenePoint(m_pScene, e);
    ZVMeaGraphItem::s_tGrpHitInfo.ptStart = p;
    ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent = p;
    // In tool mode, or when no item is current, the press starts a new item; otherwise it goes to
    // the item being drawn.
    if (ZVMeaGraphItem::s_tGrpHitInfo.iHitMode == ZVMEA_HIT_TOOL || !op.pCurGrpItem)
        CreateGraphics(op);
    else
        op.pCurGrpItem->PressPoint(p);
    shapehub_p::repaint(m_pScene);
}

ZVMeaGraphItem* CZVGraphicsLayer::createItem(_tagZVGRAPH_OPERATE& op)
{
    ZVGrpInterface* tool = _tagZVGRAPH_OPERATE::pCurGrpPlugin;
    if (!tool || !m_pScene)
        return nullptr;
    const int counter = tool->GetCounterIndex();
    // A negative index, or one past 0xFFFF, is refused before nextNumber could grow the counter
    // list to that size.
    if (counter < 0 || counter > c_maxCounterIndex)
        return nullptr;
    ZVMeaGraphItem* item = tool->CreateGraphicsItem(0);
    if (!item)
        return nullptr;
    // The old current item is only deselected, not removed; the new item takes its place as
    // current.
    if (op.pCurGrpItem)
        op.pCurGrpItem->m_bSelected = false;
    op.pCurGrpItem = item;
    m_pScene->addItem(item);
    m_lstGrpItems.append(item);
    item->m_uiLayerId = m_uiLayerId;
    // The item is numbered only after it has been created and placed, so a failed creation uses up
    // no number. The third line a tool draws on this layer is numbered 3.
    item->SetGraphicsName(QStringLiteral(""), int(nextNumber(counter)));
    return item;
}

bool CZVGraphicsLayer::CreateGraphics(_tagZVGRAPH_OPERATE& op)
{
    ZVMeaGraphItem* item = createItem(op);
    if (!item)
        return false;
    item->UpdateScaleFactor();
    item->PressPoint(QPointF(0, 0));
    shapehub_p::noteDrawingItem(item);
    return true;
}

void CZVGraphicsLayer::CreateAutoMeasureGraphics(_tagZVGRAPH_OPERATE& op, const QVector<QPointF>& points)
{
    // The hit record is set to the first point before the item is created, and the item then gets
    // every control point at once.
    if (points.isEmpty() || !_tagZVGRAPH_OPERATE::pCurGrpPlugin)
        return;
    ZVMeaGraphItem::s_tGrpHitInfo.ptStart = points.first();
    ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent = points.first();
    if (ZVMeaGraphItem* item = createItem(op))
        item->AddAllCtrlPoint(points);
}

void CZVGraphicsLayer::mouseDoubleClickEvent(QMouseEvent* e, _tagZVGRAPH_OPERATE& op)
{
    // A double-click counts only while an item is being drawn and one is current.
    if (!e || ZVMeaGraphItem::s_tGrpHitInfo.iHitMode != ZVMEA_HIT_DRAWING || !op.pCurGrpItem)
        return;
    const QPointF p = shapehub_p::scenePoint(m_pScene, e);
    ZVMeaGraphItem::s_tGrpHitInfo.ptStart = p;
    ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent = p;
    op.pCurGrpItem->DoubleClickPoint(p);
    shapehub_p::repaint(m_pScene);
}

void CZVGraphicsLayer::mouseMoveEvent(QMouseEvent* e, _tagZVGRAPH_OPERATE& op)
{
    if (!e || ZVMeaGraphItem::s_tGrpHitInfo.iHitMode != ZVMEA_HIT_DRAWING)
        return;
    // Only the current point of the hit record changes; the item itself is not called.
    ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent = shapehub_p::scenePoint(m_pScene, e);
    shapehub_p::repaint(m_pScene);
}

void CZVGraphicsLayer::SetLayerVisible(bool visible)
{
    m_bVisible = visible;
    for (int i = m_lstGrpItems.size() - 1; i >= 0; --i)
        m_lstGrpItems.at(i)->setVisible(visible);
}

void CZVGraphicsLayer::SetLayerID(unsigned int id)
{
    m_uiLayerId = id;
    for (ZVMeaGraphItem* item : qAsConst(m_lstGrpItems))
        item->m_uiLayerId = id;
}

void CZVGraphicsLayer::GetAllGraphicsDataInfo(QList<QStringList>& rows)
{
    for (ZVMeaGraphItem* item : qAsConst(m_lstGrpItems)) {
        // Unfinished items are skipped: an item needing two control points that holds only one
        // gives no rows.
        if (uint(item->m_vecCtrlPoints.size()) < item->GetCtrlPointNum())
            continue;
        QList<QStringList> itemRows = item->GetGraphicsDataInfo();
        if (itemRows.isEmpty())
            continue;
        const QString number = QString::number(item->GetGraphicsNumber());
        QStringList& first = itemRows.first();
        // The item's number replaces the first cell of its first row, or fills that row when it is
        // empty; the other rows are kept as the item gave them.
        if (first.isEmpty())
            first.append(number);
        else
            first[0] = number;
        rows.append(itemRows);
    }
}

void CZVGraphicsLayer::GetAllMetricsFlowData(QList<ZVMEAMetricsFlowData*>& list)
{
    for (ZVMeaGraphItem* item : qAsConst(m_lstGrpItems)) {
        if (ZVMEAMetricsFlowData* data = item->GetMetricsFlowData())
            list.append(data);
    }
}

void CZVGraphicsLayer::SetCurrentGraphics(_tagZVGRAPH_OPERATE& op, ZVMeaGraphItem* item)
{
    if (!item)
        return;
    if (op.pCurGrpItem)
        op.pCurGrpItem->m_bSelected = false;
    op.pCurGrpItem = item;
    item->m_bSelected = true;
    // An item without its own label info takes the current label style shared by all new items.
    const _tagZVDATAINFO_DRAW_PROP info = item->m_pGraphInfo ? item->m_pGraphInfo->GetDataInfoDrawProperty()
                                                             : ZVMeaGraphInfo::s_tCurDataInfoDrawProp;
    ZVMeaGraphItem::SetCurrentDrawProperty(item->m_tGrpDrawProp, info);
    shapehub_p::repaint(m_pScene);
}

void CZVGraphicsLayer::DeleteCurrentGraphics(_tagZVGRAPH_OPERATE& op)
{
    ZVMeaGraphItem* item = op.pCurGrpItem;
    // The current item is forgotten before the layer check, so an item from another layer is
    // cleared as well, but nothing is moved.
    op.pCurGrpItem = nullptr;
    const int i = item ? m_lstGrpItems.indexOf(item) : -1;
    if (i < 0)
        return;
    item->setVisible(false);
    m_lstGrpItems.removeAt(i);
    if (QGraphicsScene* scene = item->scene())
        scene->removeItem(item);
    // The item is hidden and taken out of the layer and its scene but not destroyed; the undo list
    // now holds it.
    op.lstDelGrpItems.append(item);
}

void CZVGraphicsLayer::DeleteGraphics(ZVMeaGraphItem* item)
{
    const int i = item ? m_lstGrpItems.lastIndexOf(item) : -1;
    if (i < 0)
        return;
    m_lstGrpItems.removeAt(i);
    // The item is taken out of the list before it is destroyed, so the list never holds a
    // destroyed item.
    shapehub_p::destroyItem(item);
}

void CZVGraphicsLayer::DeleteAllGraphics()
{
    while (!m_lstGrpItems.isEmpty())
        shapehub_p::destroyItem(m_lstGrpItems.takeLast());
    // With the counters back at 0, the next item of any tool is numbered 1 again.
    resetCounters();
}

void CZVGraphicsLayer::UnDeleteGraphics(_tagZVGRAPH_OPERATE& op)
{
    if (op.lstDelGrpItems.isEmpty() || !m_pScene)
        return;
    if (op.pCurGrpItem)
        op.pCurGrpItem->m_bSelected = false;
    // Undo is last-in first-out. The item takes this layer's id, whichever layer it was deleted
    // from, and joins the end of the list.
    ZVMeaGraphItem* item = op.lstDelGrpItems.takeLast();
    op.pCurGrpItem = item;
    item->m_uiLayerId = m_uiLayerId;
    m_lstGrpItems.append(item);
    m_pScene->addItem(item);
    item->setVisible(true);
    item->m_bSelected = true;
}

void CZVGraphicsLayer::SetAllDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info)
{
    for (int i = m_lstGrpItems.size() - 1; i >= 0; --i)
        m_lstGrpItems.at(i)->SetDrawProperty(graph, info);
}

void CZVGraphicsLayer::SetScaleFactor(float factor)
{
    for (ZVMeaGraphItem* item : qAsConst(m_lstGrpItems))
        item->m_fScaleFactor = factor;
}

#include "moc_CZVGraphicsLayer.cpp"
