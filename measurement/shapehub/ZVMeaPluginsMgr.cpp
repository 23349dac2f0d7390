/*
 * Keeps the measurement graphics of every image view and routes that view's mouse input to them.
 * Each manager owns a list of layers (layer 0 is the background), the ruler, scale-bar and grid
 * overlays and a class counter, and registers itself in a class-wide list so that the static
 * operations can reach every view. The tool flags and the hit mode are shared by all views, so
 * arming a tool in one view arms it everywhere. Presses, moves and double-clicks go to the current
 * layer together with m_tGrpOperate, which holds the current item and the undo list. A file-local
 * pointer tracks the item being drawn, so that dropping or forgetting it also leaves the shared
 * drawing hit mode. Each view's scale factor is derived from the applied calibration's image size
 * and the scene rectangle.
 */
#include "ZVMeaPluginsMgr.h"

#include "shapehub_scene_p.h"
#include "ZVAtomicFile.h"
#include "ZVLoadPlugins.h"

#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QBuffer>

#include <cmath>

// The drawing tool shared by every view; it stays null until a plug-in is chosen, and a lookup
// that finds no match leaves it unchanged.
ZVGrpInterface* _tagZVGRAPH_OPERATE::pCurGrpPlugin = nullptr;

// Tool, select and delete flags plus the overlay flags, one set for all views, so a mode chosen in
// one view holds in all of them.
_tagZVMEA_TOOL_STATE ZVMeaPluginsMgr::m_tMeaToolState;
bool ZVMeaPluginsMgr::m_bLoadGrpPlugins = false;
QList<ZVGrpInterface*> ZVMeaPluginsMgr::m_lstGrpPlugins;
// Live managers in creation order; the static operations walk it from the end, so the newest view
// is visited first.
QList<ZVMeaPluginsMgr*> ZVMeaPluginsMgr::m_tMeaMgrList;
QString ZVMeaPluginsMgr::m_szDrawPropPath;
ZVMeaCalibrationMgr ZVMeaPluginsMgr::calibrationMgr;

namespace
{
// The item being drawn, whichever view it belongs to; it is recorded only while the hit mode is
// drawing and cleared by forgetItem.
ZVMeaGraphItem* g_pDrawingItem = nullptr;

// Reads the text of a calibration's image size, "<width>x<height>" with two positive whole
// numbers; anything else is no size.
bool parseImageSize(const QString& text, int* width, int* height)
{
    // Only the first 'x' splits the text, so "3x4x5" leaves "4x5" as the height, which fails the
    // digit test; an 'x' in first or last place leaves one side empty.
    const int x = text.indexOf(QLatin1Char('x'));
    if (x <= 0 || x == text.size() - 1)
        return false;
    // Every character must be a digit, so signs and spaces are refused even though toInt would
    // accept some of them.
    auto number = [](const QStringRef& part, int* value) {
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        // toInt fails on values beyond int range, and zero is refused: for example "640x480" gives
        // 640 and 480, while "0x480" gives no size.
        bool ok = false;
        *value = part.toInt(&ok);
        return ok && *value > 0;
    };
    return number(text.leftRef(x), width) && number(text.midRef(x + 1), height);
}

// A reference to the class-wide hit mode, so assigning through it changes the mode of every view.
int& hitMode()
{
    return ZVMeaGraphItem::s_tGrpHitInfo.iHitMode;
}

// Returns the factor for a scene of @p sceneWidth by @p sceneHeight showing the image of a
// calibration drawn on @p width by @p height, or 0 when the two are not a uniform scaling.
float uniformFactor(double width, double height, double sceneWidth, double sceneHeight)
{
    // Both ratios must agree within 0.0001: a calibration of 2000x1000 on a scene of 1000x500
    // gives 2 and 2, so 2; on a scene of 1000x1000 it gives 2 and 1, so 0.
    const float f = float(width / sceneWidth);
    const float g = float(height / sceneHeight);
    // isfinite and the positive test keep an infinite, NaN or zero ratio from passing as a factor.
    return std::isfinite(f) && f > 0.0f && std::fabs(f - g) <= 0.0001f ? f : 0.0f;
}

// Drops the item being drawn, in whichever view it is (the hit mode is shared by all views), as
// DeleteGraphics(null) drops it: the armed tool waits for the next item.
void dropDrawingItem()
{
    if (hitMode() != ZVMEA_HIT_DRAWING)
        return;
    // Only the manager whose current item is the tracked item deletes it; DeleteGraphics(null)
    // also moves that view's hit mode to tool.
    for (ZVMeaPluginsMgr* mgr : qAsConst(ZVMeaPluginsMgr::m_tMeaMgrList)) {
        if (g_pDrawingItem && mgr->m_tGrpOperate.pCurGrpItem == g_pDrawingItem) {
            mgr->DeleteGraphics(nullptr);
            break;
        }
    }
    // Reached while still drawing when no manager held the tracked item, or when none is tracked:
    // the mode falls back to tool if a tool is armed, else to none.
    if (hitMode() == ZVMEA_HIT_DRAWING)
        hitMode() = ZVMeaPluginsMgr::m_tMeaToolState.bTool ? ZVMEA_HIT_TOOL : ZVMEA_HIT_NONE;
}
}

namespace shapehub_p
{
QGraphicsView* viewOf(const QGraphicsScene* scene)
{
    // A scene whose QObject parent is not a QGraphicsView has no view, and callers then skip the
    // repaint or the mapping.
    return scene ? qobject_cast<QGraphicsView*>(scene->parent()) : nullptr;
}

void repaint(const QGraphicsScene* scene)
{
    if (QGraphicsView* view = viewOf(scene))
        view->viewport()->update();
}

QPointF scenePoint(const QGraphicsScene* scene, const QMouseEvent* e)
{
    QGraphicsView* view = viewOf(scene);
    // Without a view, the widget position is used as the scene point with no mapping.
    return view ? view->mapToScene(e->pos()) : QPointF(e->pos());
}

void noteDrawingItem(ZVMeaGraphItem* item)
{
    // Outside drawing mode nothing is recorded, so g_pDrawingItem only ever names an item that is
    // being drawn.
    if (hitMode() == ZVMEA_HIT_DRAWING)
        g_pDrawingItem = item;
}

void forgetItem(ZVMeaGraphItem* item)
{
    // Only the tracked item resets the mode; forgetting any other item, or null, changes nothing.
    if (item && item == g_pDrawingItem) {
        g_pDrawingItem = nullptr;
        if (hitMode() == ZVMEA_HIT_DRAWING)
            hitMode() = ZVMeaPluginsMgr::m_tMeaToolState.bTool ? ZVMEA_HIT_TOOL : ZVMEA_HIT_NONE;
    }
}

void destroyItem(ZVMeaGraphItem* item)
{
    // The item is forgotten before it is deleted, so g_pDrawingItem never points at freed memory.
    forgetItem(item);
    delete item;
}
}

ZVMeaPluginsMgr::ZVMeaPluginsMgr(CZVGraphicsScene* scene, QObject* parent)
    : QObject(parent)
    , m_iCurLayer(0)
    , m_pScene(scene)
    , m_pRuler(nullptr)
    , m_pScale(nullptr)
    , m_pGrid(nullptr)
    , m_pClassCntMgr(nullptr)
    , m_fScaleFactor(1.0f)
{
    if (m_pScene)
        m_pScene->setProperty(ZVMEA_SCALE_FACTOR_PROPERTY, QVariant::fromValue(m_fScaleFactor));
    // The background layer is created first and becomes current, index 0.
    CreateLayer(tr("Background"));
    // Registration comes before the overlays exist; the view-wide loops in SetCursor and the Show
    // functions reach this manager from here on.
    m_tMeaMgrList.append(this);

    m_pClassCntMgr = new ZVMeaClassCntMgr(scene);
    m_pRuler = new ZVMeaRuler(scene);
    m_pGrid = new ZVMeaGrid(scene);
    // Without a scene the overlays are still created but never added, so the later calls on them
    // stay valid.
    m_pScale = new ZVMeaScale();
    if (m_pScene) {
        m_pScene->addItem(m_pRuler);
        m_pScene->addItem(m_pScale);
        m_pScene->addItem(m_pGrid);
    }
    m_pRuler->setVisible(m_tMeaToolState.bShowRuler);
    m_pScale->setVisible(m_tMeaToolState.bShowScale);
    m_pGrid->setVisible(m_tMeaToolState.bShowGrid);

    // The oldest view's cursor shows the current mode, so a new view starts with the same cursor
    // instead of the arrow.
    ZVMeaPluginsMgr* first = m_tMeaMgrList.first();
    QGraphicsView* own = shapehub_p::viewOf(m_pScene);
    QGraphicsView* firstView = shapehub_p::viewOf(first->m_pScene);
    if (first != this && own && firstView)
        own->viewport()->setCursor(firstView->viewport()->cursor());

    // A view opened after a calibration measures in it from the start, as the views that
    // existed when it was applied do.
    SetScaleFactor();
}

ZVMeaPluginsMgr::~ZVMeaPluginsMgr()
{
    // The same steps as DeleteAllLayers, ZVMEA_NOTIFY_GRAPHICS_CHANGED included, while this
    // manager is still registered.
    DeleteAllLayers();

    // Removed only after DeleteAllLayers has run, so its notification still sees this manager in
    // the list.
    const int registered = m_tMeaMgrList.lastIndexOf(this);
    if (registered >= 0)
        m_tMeaMgrList.removeAt(registered);

    delete m_pScale;
    delete m_pRuler;
    delete m_pGrid;
    delete m_pClassCntMgr;
    qDebug("ZVMeaPluginsMgr::~ZVMeaPluginsMgr()");
    // The background layer, the one DeleteAllLayers keeps, is deleted here together with any
    // layers left over.
    qDeleteAll(m_lstLayers);
    m_lstLayers.clear();
}

void ZVMeaPluginsMgr::InitEnvironment()
{
    // The plug-ins are loaded first, so the later settings can find the tools they refer to.
    loadGraphicsPlugins();
    calibrationMgr.LoadCalibrationList();
    ZVMeaGraphItem::InitStaticProperty();
    ZVMeaRuler::InitRulerDrawProperty();
    ZVMeaScale::LoadScaleDrawProperty();
    ZVMeaGrid::InitGridProperty();
}

void ZVMeaPluginsMgr::AttachObserver(ZVObserver* observer)
{
    // A null observer is ignored here; the Detach path makes no such check.
    if (!observer)
        return;
    ZVMeaGraphItem::AddObserver(observer);
    ZVMeaScale::s_lstObserver.append(observer);
    ZVMeaRuler::s_lstObserver.append(observer);
}

void ZVMeaPluginsMgr::DetachObserver(ZVObserver* observer)
{
    ZVMeaGraphItem::DetachObserver(observer);
    ZVMeaScale::DetachObserver(observer);
    ZVMeaRuler::DetachObserver(observer);
}

void ZVMeaPluginsMgr::loadGraphicsPlugins()
{
    ZVLoadPlugins<ZVGrpInterface>::LoadPluginsEx(QStringLiteral("plugins/measure/graphics"), m_lstGrpPlugins,
                                                 m_bLoadGrpPlugins);
}

bool ZVMeaPluginsMgr::CreateLayer(const QString& name)
{
    // The new layer's id is the list size before the append, which keeps every id equal to its
    // index.
    m_lstLayers.append(new CZVGraphicsLayer(uint(m_lstLayers.size()), name, m_pScene, &m_lstGrpPlugins, nullptr));
    SetCurrentLayer(m_lstLayers.size() - 1);
    return true;
}

bool ZVMeaPluginsMgr::SetCurrentLayer(int i)
{
    if (i < 0 || i >= m_lstLayers.size())
        return false;
    // value() gives null when the old index is out of range, as during the first CreateLayer, so
    // clearing its flag is skipped.
    if (CZVGraphicsLayer* old = m_lstLayers.value(m_iCurLayer))
        old->m_bCurrent = false;
    m_iCurLayer = i;
    CZVGraphicsLayer* layer = m_lstLayers.at(i);
    layer->m_bCurrent = true;
    // Items are hidden only with their layer or when they leave it, so the items of a visible
    // layer are shown already; a pick makes its layer current and should not visit them all.
    if (!layer->m_bVisible)
        layer->SetLayerVisible(true);
    return true;
}

CZVGraphicsLayer* ZVMeaPluginsMgr::GetCurrentLayer()
{
    return m_lstLayers.value(m_iCurLayer);
}

int ZVMeaPluginsMgr::GetCurrentLayerIdx()
{
    return m_iCurLayer;
}

int ZVMeaPluginsMgr::GetLayerCount() const
{
    return m_lstLayers.size();
}

QRectF ZVMeaPluginsMgr::GetSceneRect() const
{
    return m_pScene ? m_pScene->sceneRect() : QRectF();
}

QString ZVMeaPluginsMgr::GetLayerName(int i) const
{
    if (i < 0 || i >= m_lstLayers.size())
        return QString();
    return m_lstLayers.at(i)->m_strLayerName;
}

bool ZVMeaPluginsMgr::SetLayerName(int i, const QString& name)
{
    if (i < 0 || i >= m_lstLayers.size())
        return false;
    m_lstLayers.at(i)->m_strLayerName = name;
    return true;
}

bool ZVMeaPluginsMgr::SetLayerVisible(int i, bool visible)
{
    // Index 0 is refused, and so is the current layer, so the current layer is always visible,
    // because SetCurrentLayer shows it.
    if (i < 1 || i >= m_lstLayers.size() || i == m_iCurLayer)
        return false;
    m_lstLayers.at(i)->SetLayerVisible(visible);
    return true;
}

int ZVMeaPluginsMgr::DeleteLayer(int i)
{
    // The current layer may only be deleted when it is the background, which is emptied rather
    // than removed.
    if (i < 0 || i >= m_lstLayers.size() || (i != 0 && i == m_iCurLayer))
        return 1;
    // The current-item pointer is cleared before the layer deletes its items, so it cannot be left
    // pointing at one of them.
    if (m_tGrpOperate.pCurGrpItem && m_tGrpOperate.pCurGrpItem->m_uiLayerId == uint(i))
        m_tGrpOperate.pCurGrpItem = nullptr;
    CZVGraphicsLayer* layer = m_lstLayers.at(i);
    layer->DeleteAllGraphics();
    if (i == 0)
        return 0;
    m_lstLayers.removeAt(i);
    delete layer;
    // Layers above the removed one move down by one. Example: with layers 0 to 3, current 3,
    // deleting 1 renumbers the old 2 and 3 as 1 and 2, and the current index becomes 2.
    for (int k = m_lstLayers.size() - 1; k >= i; --k)
        m_lstLayers.at(k)->SetLayerID(uint(k));
    if (m_iCurLayer > i)
        --m_iCurLayer;
    return 2;
}

bool ZVMeaPluginsMgr::DeleteAllLayers()
{
    // DeleteLayer refuses the current layer, so the background is made current first; deleting
    // from the top down means no renumbering is needed.
    SetCurrentLayer(0);
    for (int i = m_lstLayers.size() - 1; i >= 1; --i)
        DeleteLayer(i);
    // The background is not emptied, so the current item may still be on it; it is released rather
    // than destroyed.
    releaseCurrentItem();
    clearUndoList();
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    return true;
}

void ZVMeaPluginsMgr::releaseCurrentItem()
{
    // The item being drawn may stay on the background layer; forgetting it ends its drawing
    // just as destroying it would.
    shapehub_p::forgetItem(m_tGrpOperate.pCurGrpItem);
    m_tGrpOperate.pCurGrpItem = nullptr;
}

void ZVMeaPluginsMgr::clearUndoList()
{
    // Each deleted item is destroyed through destroyItem, newest first, so a tracked drawing item
    // is forgotten before it is freed.
    while (!m_tGrpOperate.lstDelGrpItems.isEmpty())
        shapehub_p::destroyItem(m_tGrpOperate.lstDelGrpItems.takeLast());
}

void ZVMeaPluginsMgr::GetAllLayerProperty(QList<_tagZVMEA_LAYER_PROP>& list)
{
    // The list is cleared first, so it ends with exactly one record per layer.
    list.clear();
    list.reserve(m_lstLayers.size());
    for (int i = 0; i < m_lstLayers.size(); ++i) {
        _tagZVMEA_LAYER_PROP prop;
        GetLayerProperty(i, prop);
        list.append(prop);
    }
}

bool ZVMeaPluginsMgr::GetLayerProperty(int i, _tagZVMEA_LAYER_PROP& prop)
{
    if (i < 0 || i >= m_lstLayers.size())
        return false;
    const CZVGraphicsLayer* layer = m_lstLayers.at(i);
    prop.bVisible = layer->m_bVisible;
    prop.bCurrent = layer->m_bCurrent;
    prop.uiLayerId = layer->m_uiLayerId;
    prop.strName = layer->m_strLayerName;
    return true;
}

void ZVMeaPluginsMgr::GetAllGraphicsDataInfo(QList<QStringList>& rows)
{
    for (CZVGraphicsLayer* layer : qAsConst(m_lstLayers))
        layer->GetAllGraphicsDataInfo(rows);
}

void ZVMeaPluginsMgr::GetAllMetricsFlowData(QList<ZVMEAMetricsFlowData*>& list)
{
    for (CZVGraphicsLayer* layer : qAsConst(m_lstLayers))
        layer->GetAllMetricsFlowData(list);
}

QStringList ZVMeaPluginsMgr::GetDataTypeStringList(const QString& name)
{
    QStringList names;
    for (ZVGrpInterface* plugin : qAsConst(m_lstGrpPlugins)) {
        // Only the first plug-in with this name is used, even if it has no data-type map; the
        // names come in map key order, and a type with no display string yields an empty entry.
        if (plugin->GetPluginInfo().strName != name)
            continue;
        if (const QMap<_tagZVGRAPH_DATA_TYPE, bool>* map = plugin->GetDataTypeMap()) {
            for (auto it = map->cbegin(); it != map->cend(); ++it)
                names.append(ZVMeaGraphItem::s_mapDataTypeString.value(it.key()));
        }
        break;
    }
    return names;
}

void ZVMeaPluginsMgr::SetGraphicsTolerance(int k, double tolerance)
{
    QList<ZVMEAMetricsFlowData*> list;
    // Index k counts across all layers in layer order, and the list is rebuilt on every call, so k
    // must come from a list built in the same way.
    GetAllMetricsFlowData(list);
    if (k < 0 || k >= list.size() || !list.at(k)->pGrpItem)
        return;
    list.at(k)->pGrpItem->m_dTolerance = tolerance;
}

void ZVMeaPluginsMgr::SetGraphicsDataType(int k, const QString& name)
{
    QList<ZVMEAMetricsFlowData*> list;
    GetAllMetricsFlowData(list);
    if (k < 0 || k >= list.size() || !list.at(k)->pGrpItem)
        return;
    list.at(k)->pGrpItem->SetGraphicsDataType(name);
}

void ZVMeaPluginsMgr::applyMode(bool _tagZVMEA_TOOL_STATE::*flag, bool on, Qt::CursorShape shape, int mode)
{
    // Turning on clears the other two flags so only one mode is on; turning off clears only this
    // flag and sets the hit mode and cursor to none and arrow, even over a drawing in progress.
    SetCursor(QCursor(on ? shape : Qt::ArrowCursor));
    hitMode() = on ? mode : ZVMEA_HIT_NONE;
    if (on) {
        m_tMeaToolState.bTool = false;
        m_tMeaToolState.bSelect = false;
        m_tMeaToolState.bDelete = false;
    }
    m_tMeaToolState.*flag = on;
}

void ZVMeaPluginsMgr::SetGraphicsToolState(bool on)
{
    applyMode(&_tagZVMEA_TOOL_STATE::bTool, on, Qt::CrossCursor, ZVMEA_HIT_TOOL);
}

void ZVMeaPluginsMgr::SetGraphicsSelectState(bool on)
{
    applyMode(&_tagZVMEA_TOOL_STATE::bSelect, on, Qt::OpenHandCursor, ZVMEA_HIT_SELECT);
}

void ZVMeaPluginsMgr::SetGraphicsDeleteState(bool on)
{
    applyMode(&_tagZVMEA_TOOL_STATE::bDelete, on, Qt::ForbiddenCursor, ZVMEA_HIT_DELETE);
}

void ZVMeaPluginsMgr::SetCursor(const QCursor& cursor)
{
    // Static, so every registered view gets the cursor, the newest first.
    for (int i = m_tMeaMgrList.size() - 1; i >= 0; --i)
        m_tMeaMgrList.at(i)->SetSingleMgrCursor(cursor);
}

void ZVMeaPluginsMgr::SetSingleMgrCursor(const QCursor& cursor)
{
    if (QGraphicsView* view = shapehub_p::viewOf(m_pScene))
        view->viewport()->setCursor(cursor);
    if (!m_pScene)
        return;
    // Unsorted: the order of the visit changes nothing, and sorting the items of a scene by
    // stacking order costs several times more than giving them their cursors.
    const QList<QGraphicsItem*> items = m_pScene->items(Qt::SortOrder(-1));
    for (int i = items.size() - 1; i >= 0; --i)
        items.at(i)->setCursor(cursor);
}

void ZVMeaPluginsMgr::ActiveMeasureTool()
{
    // An item still being drawn is handed to the current layer's DeleteCurrentGraphics before the
    // mode is applied again.
    if (hitMode() == ZVMEA_HIT_DRAWING) {
        if (CZVGraphicsLayer* layer = GetCurrentLayer())
            layer->DeleteCurrentGraphics(m_tGrpOperate);
    }
    // Select wins over delete, and delete over the tool; with no flag set, the tool call with
    // false resets the cursor and the hit mode.
    if (m_tMeaToolState.bSelect)
        SetGraphicsSelectState(true);
    else if (m_tMeaToolState.bDelete)
        SetGraphicsDeleteState(true);
    else
        SetGraphicsToolState(m_tMeaToolState.bTool);
}

bool ZVMeaPluginsMgr::IsMeasuring()
{
    return m_tMeaToolState.bSelect || m_tMeaToolState.bTool || m_tMeaToolState.bDelete;
}

void ZVMeaPluginsMgr::SetCurrentGraphicsPlugin(int i)
{
    // An index out of range clears the current tool instead of leaving the old one.
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_lstGrpPlugins.value(i, nullptr);
}

void ZVMeaPluginsMgr::SetGraphicsPlugin(_tagZVGRAPH_TYPE type)
{
    for (ZVGrpInterface* plugin : qAsConst(m_lstGrpPlugins)) {
        if (plugin->GetPluginInfo().eGraphType == type) {
            _tagZVGRAPH_OPERATE::pCurGrpPlugin = plugin;
            return;
        }
    }
}

void ZVMeaPluginsMgr::SetCalibrationGraphicsPlugin()
{
    // The name is compared after translation, so it matches a plug-in whose name is given in the
    // current language.
    const QString name = QObject::tr("Calibration");
    for (ZVGrpInterface* plugin : qAsConst(m_lstGrpPlugins)) {
        if (plugin->GetPluginInfo().strName == name) {
            _tagZVGRAPH_OPERATE::pCurGrpPlugin = plugin;
            return;
        }
    }
}

void ZVMeaPluginsMgr::prepareDrawingLayer(const QString& background, const QString& first)
{
    // Makes sure at least two layers exist and that drawing never lands on the background layer 0.
    if (m_lstLayers.isEmpty())
        CreateLayer(background);
    if (m_lstLayers.size() == 1)
        CreateLayer(first);
    if (m_iCurLayer == 0)
        SetCurrentLayer(1);
}

void ZVMeaPluginsMgr::mousePressEvent(QMouseEvent* e)
{
    if (!e)
        return;
    // While class counting is on, every press adds a count point and nothing else happens,
    // whatever tool is armed.
    if (ZVMeaClassCntMgr::s_bStartCount) {
        if (m_pClassCntMgr)
            m_pClassCntMgr->AddPoint(shapehub_p::scenePoint(m_pScene, e));
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_COUNT_POINT, nullptr);
        return;
    }
    if (!m_tMeaToolState.bTool)
        return;
    if (e->button() != Qt::LeftButton) {
        // A right press asks for select mode only when no item is being drawn, so it does not end
        // a drawing.
        if (e->button() == Qt::RightButton && hitMode() != ZVMEA_HIT_DRAWING)
            ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_SELECT_MODE, nullptr);
        return;
    }
    // Layer names are translated here, unlike the plain names used by CreateAutoMeasureGraphics.
    prepareDrawingLayer(QObject::tr("Background"), QObject::tr("Layer") + QStringLiteral("01"));
    if (CZVGraphicsLayer* layer = GetCurrentLayer())
        layer->mousePressEvent(e, m_tGrpOperate);
}

void ZVMeaPluginsMgr::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Moves and double-clicks matter only while a tool is armed and an item is current, so the
    // item that a press started receives them.
    if (!m_tMeaToolState.bTool || !m_tGrpOperate.pCurGrpItem)
        return;
    if (CZVGraphicsLayer* layer = GetCurrentLayer())
        layer->mouseDoubleClickEvent(e, m_tGrpOperate);
}

void ZVMeaPluginsMgr::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_tMeaToolState.bTool || !m_tGrpOperate.pCurGrpItem)
        return;
    if (CZVGraphicsLayer* layer = GetCurrentLayer())
        layer->mouseMoveEvent(e, m_tGrpOperate);
}

void ZVMeaPluginsMgr::CreateAutoMeasureGraphics(const QVector<QPointF>& points)
{
    if (points.isEmpty())
        return;
    // The dropped item would otherwise stay half drawn while a complete item of the same tool is
    // made.
    if (_tagZVGRAPH_OPERATE::pCurGrpPlugin)
        dropDrawingItem();
    prepareDrawingLayer(QStringLiteral("Background"), QStringLiteral("Layer01"));
    if (CZVGraphicsLayer* layer = GetCurrentLayer())
        layer->CreateAutoMeasureGraphics(m_tGrpOperate, points);
}

int ZVMeaPluginsMgr::GetAutoMeasureShapeType()
{
    return 0;
}

int ZVMeaPluginsMgr::GetAutoMeasureSelectNum()
{
    return 2;
}

void ZVMeaPluginsMgr::QuitCurrentGraph()
{
    if (CZVGraphicsLayer* layer = GetCurrentLayer())
        layer->DeleteCurrentGraphics(m_tGrpOperate);
    // Unlike DeleteGraphics(null), the hit mode goes to none even while a tool is armed.
    m_tGrpOperate.pCurGrpItem = nullptr;
    hitMode() = ZVMEA_HIT_NONE;
}

void ZVMeaPluginsMgr::DeleteGraphics(ZVMeaGraphItem* item)
{
    CZVGraphicsLayer* layer = GetCurrentLayer();
    // A given item is looked for on the current layer only, and the hit mode is left unchanged.
    if (item) {
        if (item == m_tGrpOperate.pCurGrpItem)
            m_tGrpOperate.pCurGrpItem = nullptr;
        if (layer)
            layer->DeleteGraphics(item);
        return;
    }
    ZVMeaGraphItem* current = m_tGrpOperate.pCurGrpItem;
    m_tGrpOperate.pCurGrpItem = nullptr;
    if (current && layer)
        layer->DeleteGraphics(current);
    // Only a drawing mode changes, to tool; any other mode stays.
    if (hitMode() == ZVMEA_HIT_DRAWING)
        hitMode() = ZVMEA_HIT_TOOL;
}

void ZVMeaPluginsMgr::SetCurrentGraphics(void* data)
{
    // A pick while drawing, a null pick or a manager without a scene is ignored.
    if (hitMode() == ZVMEA_HIT_DRAWING || !data || !m_pScene)
        return;
    ZVMeaGraphItem* item = static_cast<ZVMeaGraphItem*>(data);
    // A pick of another view (a compare shows two) reaches every view's panel; only an item of
    // this scene on one of this manager's layers is this manager's.
    if (item->scene() != m_pScene)
        return;
    const int index = int(item->m_uiLayerId);
    // The id must be a valid index and that layer must hold the item, so a stale id cannot make a
    // wrong layer current.
    if (index < 0 || index >= m_lstLayers.size() || !m_lstLayers.at(index)->m_lstGrpItems.contains(item))
        return;
    if (item != m_tGrpOperate.pCurGrpItem) {
        SetCurrentLayer(index);
        m_lstLayers.at(index)->SetCurrentGraphics(m_tGrpOperate, item);
    } else if (index != m_iCurLayer) {
        // The current item stays current while another layer is made current; picked again, it
        // takes its layer back, so that a delete-mode pick deletes it at once.
        SetCurrentLayer(index);
    }
    // In delete mode, a pick deletes at once: the item just made current goes to the current
    // layer's DeleteCurrentGraphics, and the panels are told.
    if (m_tMeaToolState.bDelete) {
        if (CZVGraphicsLayer* layer = GetCurrentLayer())
            layer->DeleteCurrentGraphics(m_tGrpOperate);
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    }
    shapehub_p::repaint(m_pScene);
}

void ZVMeaPluginsMgr::UnDeleteGraphics()
{
    CZVGraphicsLayer* layer = GetCurrentLayer();
    if (!layer || m_tGrpOperate.lstDelGrpItems.isEmpty())
        return;
    // An item being drawn in any view is dropped before the restore, so the restored item does not
    // come back alongside a half-drawn one.
    dropDrawingItem();
    layer->UnDeleteGraphics(m_tGrpOperate);
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
}

void ZVMeaPluginsMgr::SetCurrentGraphicsName(const QString& name)
{
    if (m_tGrpOperate.pCurGrpItem)
        m_tGrpOperate.pCurGrpItem->SetGraphicsName(name, -1);
}

QString ZVMeaPluginsMgr::GetCurrentGraphicsName()
{
    // Returns an empty string, not a null one, when there is no current item.
    if (!m_tGrpOperate.pCurGrpItem)
        return QStringLiteral("");
    return m_tGrpOperate.pCurGrpItem->m_strName;
}

void ZVMeaPluginsMgr::ShowMeasureRuler(bool show)
{
    // Each manager's showRuler also sets the flag; setting it after the loop keeps the choice when
    // no view exists.
    for (int i = m_tMeaMgrList.size() - 1; i >= 0; --i)
        m_tMeaMgrList.at(i)->showRuler(show);
    m_tMeaToolState.bShowRuler = show;
}

void ZVMeaPluginsMgr::ShowMeasureScale(bool show)
{
    for (int i = m_tMeaMgrList.size() - 1; i >= 0; --i)
        m_tMeaMgrList.at(i)->showScale(show);
    m_tMeaToolState.bShowScale = show;
}

void ZVMeaPluginsMgr::ShowMeasureGrid(bool show)
{
    for (int i = m_tMeaMgrList.size() - 1; i >= 0; --i)
        m_tMeaMgrList.at(i)->showGrid(show);
    m_tMeaToolState.bShowGrid = show;
}

void ZVMeaPluginsMgr::showRuler(bool show)
{
    // The factor is recomputed before showing, so a ruler or scale bar shown later uses the
    // present calibration and scene size.
    SetScaleFactor();
    m_pRuler->setVisible(show);
    m_tMeaToolState.bShowRuler = show;
}

void ZVMeaPluginsMgr::showScale(bool show)
{
    SetScaleFactor();
    m_pScale->setVisible(show);
    m_tMeaToolState.bShowScale = show;
}

void ZVMeaPluginsMgr::showGrid(bool show)
{
    m_pGrid->setVisible(show);
    m_tMeaToolState.bShowGrid = show;
}

void ZVMeaPluginsMgr::SetCurrentGraphicsDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info)
{
    if (!m_tGrpOperate.pCurGrpItem)
        return;
    m_tGrpOperate.pCurGrpItem->SetDrawProperty(graph, info);
    shapehub_p::repaint(m_pScene);
}

void ZVMeaPluginsMgr::setAllLayerDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info)
{
    for (int i = m_lstLayers.size() - 1; i >= 0; --i)
        m_lstLayers.at(i)->SetAllDrawProperty(graph, info);
    shapehub_p::repaint(m_pScene);
}

void ZVMeaPluginsMgr::SetAllMgrDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info)
{
    for (int i = m_tMeaMgrList.size() - 1; i >= 0; --i)
        m_tMeaMgrList.at(i)->setAllLayerDrawProperty(graph, info);
}

void ZVMeaPluginsMgr::UpdateGraphicsViews()
{
    shapehub_p::repaint(m_pScene);
}

void ZVMeaPluginsMgr::UpdateAllGraphicsViews()
{
    for (int i = m_tMeaMgrList.size() - 1; i >= 0; --i)
        m_tMeaMgrList.at(i)->UpdateGraphicsViews();
}

void ZVMeaPluginsMgr::SetScaleFactor()
{
    // A factor of 1 is used when there is no scene, no usable image size, an empty scene, or sides
    // that match neither way.
    float factor = 1.0f;
    int width = 0;
    int height = 0;
    // A size that is not two positive whole numbers would give a factor of 0 or less, and
    // every length 0; such a calibration counts as one without image size.
    if (m_pScene && parseImageSize(ZVMeaGraphItem::s_tCalibration.strImageSize, &width, &height)) {
        const QRectF rect = m_pScene->sceneRect();
        if (rect.width() > 0 && rect.height() > 0) {
            // A quarter turn swaps the scene's sides but not the size of a pixel: a scene that is
            // the calibration's image turned is measured through the swapped pair.
            float f = uniformFactor(width, height, rect.width(), rect.height());
            if (f == 0.0f)
                f = uniformFactor(height, width, rect.width(), rect.height());
            if (f > 0.0f)
                factor = f;
        }
    }
    m_fScaleFactor = factor;
    // The factor is also stored on the scene as a property, where code holding only the scene can
    // read it.
    if (m_pScene)
        m_pScene->setProperty(ZVMEA_SCALE_FACTOR_PROPERTY, QVariant::fromValue(factor));
    for (CZVGraphicsLayer* layer : qAsConst(m_lstLayers))
        layer->SetScaleFactor(factor);
    // m_pRuler and m_pScale must exist, which is why the constructor calls this only after
    // creating them.
    m_pRuler->SetScaleFactor(factor);
    m_pScale->SetScaleFactor(factor);
}

void ZVMeaPluginsMgr::SetCalibration(_tagZVCALIBRATION calibration)
{
    ZVMeaGraphItem::s_tCalibration = calibration;
    // The panels are notified and the calibration saved before each view's scale factor is
    // updated.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_CHANGED, nullptr);
    ZVMeaGraphItem::SavePrecisionCalibration();
    for (ZVMeaPluginsMgr* mgr : qAsConst(m_tMeaMgrList))
        mgr->SetScaleFactor();
}

void ZVMeaPluginsMgr::SetPrecision(int n)
{
    // n is clamped to 0..kMaxPrecision, so -2 stores 0 and a value above the limit stores the
    // limit.
    ZVMeaGraphItem::s_uiPrecision = uint(qBound(0, n, int(ZVMeaGraphItem::kMaxPrecision)));
    ZVMeaGraphItem::SavePrecisionCalibration();
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_PRECISION_CHANGED, nullptr);
}

bool ZVMeaPluginsMgr::SaveGraphicsCombinedImage(const QString& path)
{
    if (!m_pScene)
        return false;
    // The writer is chosen before the file is touched: QImage::save would empty an existing
    // file first and then find no writer for the suffix.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    const QRectF rect = m_pScene->sceneRect();
    // The sides are truncated to whole pixels, so a scene 100.7 wide gives an image 100 wide.
    const int width = int(rect.width());
    const int height = int(rect.height());
    if (width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    // Areas that the scene does not paint stay transparent in formats that keep alpha.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A null target rectangle means the whole image, and the scene rectangle is drawn into it.
        m_pScene->render(&painter, QRectF(), rect, Qt::KeepAspectRatio);
    }
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QImageWriter writer(&bytes, format);
    // The image is fully encoded in memory first, so a write failure of the encoder never reaches
    // the file at path.
    return writer.write(image) && ZVAtomicFile::WriteBytes(path, bytes.data());
}

ZVMeaClassCntMgr* ZVMeaPluginsMgr::GetClassCntMgr()
{
    return m_pClassCntMgr;
}

#include "moc_ZVMeaPluginsMgr.cpp"
