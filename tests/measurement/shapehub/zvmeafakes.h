#ifndef ZVMEAFAKES_H
#define ZVMEAFAKES_H

#include "CZVGraphicsScene.h"
#include "ZVGrpInterface.h"
#include "ZVMeaGraphItem.h"
#include "ZVMeaPluginsMgr.h"
#include "zvmeaview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

// A measurement graphic of the tests: complete after a fixed number of presses (or, with no
// fixed number, at a double-click), with data rows chosen by the test.
class FakeItem : public ZVMeaGraphItem
{
public:
    FakeItem(const QString& tool, int graphType, uint points)
        : m_strTool(tool)
        , m_iGraphType(graphType)
        , m_uiPoints(points)
    {
        m_tFlow.pGrpItem = this;
        m_tFlow.strType = tool;
        m_tFlow.iTypeNo = graphType;
        ++s_iLive;
    }
    ~FakeItem() override { --s_iLive; }

    QRectF boundingRect() const override
    {
        QRectF r;
        for (const QPointF& p : m_vecCtrlPoints)
            r |= QRectF(p, QSizeF(1, 1));
        return r.adjusted(-4, -4, 4, 4);
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setPen(m_tGrpDrawProp.penLine);
        painter->drawPolyline(m_vecCtrlPoints.constData(), m_vecCtrlPoints.size());
    }
    void PressPoint(const QPointF& point) override
    {
        m_lstPressed.append(point);
        if (isComplete())
            return;
        prepareGeometryChange();
        m_vecCtrlPoints.append(s_tGrpHitInfo.ptCurrent);
        if (isComplete())
            complete();
        else
            s_tGrpHitInfo.iHitMode = ZVMEA_HIT_DRAWING;
    }
    void DoubleClickPoint(const QPointF& point) override
    {
        m_lstDoubleClicked.append(point);
        if (m_uiPoints == 0 && !m_bDone)
            complete();
    }
    QList<QStringList> GetGraphicsDataInfo() override { return m_lstRows; }
    void SetGraphicsName(const QString& name, int number) override
    {
        if (number >= 0)
            m_iNumber = number;
        m_strName = name.isEmpty() ? m_strTool + QLatin1Char(' ') + QString::number(m_iNumber) : name;
    }
    ZVMEAMetricsFlowData* GetMetricsFlowData() override { return m_bFlow ? &m_tFlow : nullptr; }
    uint GetCtrlPointNum() override { return m_uiPoints; }
    int GetGraphicsNumber() override { return m_iGraphType; }

    bool isComplete() const { return m_bDone || (m_uiPoints > 0 && uint(m_vecCtrlPoints.size()) >= m_uiPoints); }

    QString m_strTool;
    int m_iGraphType;
    uint m_uiPoints;
    int m_iNumber = 0;
    bool m_bDone = false;
    bool m_bFlow = false;
    ZVMEAMetricsFlowData m_tFlow;
    QList<QStringList> m_lstRows;
    QList<QPointF> m_lstPressed;
    QList<QPointF> m_lstDoubleClicked;

    static int s_iLive; // items alive

private:
    void complete()
    {
        m_bDone = true;
        s_tGrpHitInfo.iHitMode = ZVMEA_HIT_TOOL;
        sNotify(ZVMEA_NOTIFY_REDRAW, nullptr);
        sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    }
};

inline int FakeItem::s_iLive = 0;

// A drawing tool of the tests, handed to the manager's plug-in list directly.
class FakeTool : public ZVGrpInterface
{
public:
    FakeTool(const QString& name, int graphType, int counterIndex, uint points = 2)
        : m_strName(name)
        , m_iGraphType(graphType)
        , m_iCounterIndex(counterIndex)
        , m_uiPoints(points)
    {
    }

    int GetCounterIndex() override { return m_iCounterIndex; }
    _tagZVGRAPH_PLUGIN_INFO GetPluginInfo() override
    {
        _tagZVGRAPH_PLUGIN_INFO info;
        info.eGraphType = _tagZVGRAPH_TYPE(m_iGraphType);
        info.iRow = 1;
        info.iColumn = m_iGraphType;
        info.strName = m_strName;
        return info;
    }
    ZVMeaGraphItem* CreateGraphicsItem(int kind) override
    {
        m_lstKinds.append(kind);
        auto* item = new FakeItem(m_strName, m_iGraphType, m_uiPoints);
        m_lstCreated.append(item);
        return item;
    }
    QMap<_tagZVGRAPH_DATA_TYPE, bool>* GetDataTypeMap() override { return m_bMap ? &m_mapDataTypes : nullptr; }
    void SetDataTypeVisible(int dataType, bool visible) override
    {
        m_mapDataTypes[_tagZVGRAPH_DATA_TYPE(dataType)] = visible;
    }

    // Returns the last item made.
    FakeItem* last() const { return m_lstCreated.isEmpty() ? nullptr : m_lstCreated.last(); }

    QString m_strName;
    int m_iGraphType;
    int m_iCounterIndex;
    uint m_uiPoints;
    bool m_bMap = true;
    QMap<_tagZVGRAPH_DATA_TYPE, bool> m_mapDataTypes;
    QList<int> m_lstKinds;
    QList<FakeItem*> m_lstCreated; // not owned: the layers own their items
};

// An observer of the measurement channel that records the codes and may answer them.
class CodeRecorder : public ZVObserver
{
public:
    void UpdateObserver(int code, void* data) override
    {
        m_lstCodes.append(code);
        if (m_fnAnswer)
            m_fnAnswer(code, data);
    }

    QList<int> m_lstCodes;
    std::function<void(int, void*)> m_fnAnswer;
};

// An image view with its scene and measurement manager, destroyed in the host's order: the
// manager before the scene.
class MeaViewSet
{
public:
    explicit MeaViewSet(const QRectF& image, const QSize& viewSize = QSize(640, 480))
    {
        m_pView = new ZVMeaView;
        m_pView->resize(viewSize);
        m_pScene = new CZVGraphicsScene(image, m_pView);
        m_pView->setScene(m_pScene);
        m_pMgr = new ZVMeaPluginsMgr(m_pScene);
        m_pView->setManager(m_pMgr);
    }
    ~MeaViewSet()
    {
        delete m_pMgr;
        delete m_pView;
    }
    MeaViewSet(const MeaViewSet&) = delete;
    MeaViewSet& operator=(const MeaViewSet&) = delete;

    // Destroys the manager now (the view stays).
    void dropManager()
    {
        delete m_pMgr;
        m_pMgr = nullptr;
    }

    ZVMeaView* m_pView;
    CZVGraphicsScene* m_pScene;
    ZVMeaPluginsMgr* m_pMgr;
};

namespace MeaTest
{
// Sends a mouse event of @p type with @p button at @p pos (view pixels, fractions allowed) to
// @p view's viewport, as the window system would.
inline void mouse(QGraphicsView* view, QEvent::Type type, Qt::MouseButton button, const QPointF& pos)
{
    const bool pressed = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, pos, view->viewport()->mapToGlobal(pos.toPoint()), which,
                      pressed ? Qt::MouseButtons(button) : Qt::MouseButtons(Qt::NoButton), Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

// Presses and releases @p button at @p pos.
inline void click(QGraphicsView* view, Qt::MouseButton button, const QPointF& pos)
{
    mouse(view, QEvent::MouseButtonPress, button, pos);
    mouse(view, QEvent::MouseButtonRelease, button, pos);
}

// Puts every class-wide value of the manager, the items and the tools back to the start of a process.
inline void resetClassWideState()
{
    ZVMeaPluginsMgr::m_tMeaToolState = _tagZVMEA_TOOL_STATE();
    ZVMeaPluginsMgr::m_lstGrpPlugins.clear();
    ZVMeaPluginsMgr::m_bLoadGrpPlugins = false;
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = nullptr;
    ZVMeaGraphItem::s_tGrpHitInfo = _tagZVGRAPH_HIT_INFO();
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
    ZVMeaGraphItem::s_lstObserver.clear();
    ZVMeaScale::s_lstObserver.clear();
    ZVMeaRuler::s_lstObserver.clear();
    ZVMeaClassCntMgr::s_bStartCount = false;
}
}

#endif // ZVMEAFAKES_H
