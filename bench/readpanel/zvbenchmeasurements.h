#ifndef ZVBENCHMEASUREMENTS_H
#define ZVBENCHMEASUREMENTS_H

#include "CZVGraphicsScene.h"
#include "ZVMeaDataUI.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMeaShapes.h"
#include "ZVMeaShapeTool.h"

#include <QGraphicsView>
#include <QTableWidget>

#include <memory>

// The line tool of the benchmarks: real line items measuring length and angle.
class BenchLineTool : public ZVMeaShapeTool
{
public:
    BenchLineTool()
        : ZVMeaShapeTool(ZVGRAPH_TYPE_LINE, 0, 1, 0, "Line", {ZVGRAPH_DATA_LENGTH, ZVGRAPH_DATA_ANGLE})
    {
    }
    ZVMeaGraphItem* CreateGraphicsItem(int kind) override
    {
        Q_UNUSED(kind)
        return new ZVMeaLineItem(ToolName(), &m_mapDataTypes);
    }
};

// A view of 2592 x 1944 with @p count complete line items spread over two layers, and a data
// panel (not registered on the measurement channel) activated with its manager. A second view
// holds as many lines of other lengths and angles.
class BenchMeasurements
{
public:
    explicit BenchMeasurements(int count)
    {
        ZVMeaPluginsMgr::m_lstGrpPlugins = {&m_tool};
        _tagZVGRAPH_OPERATE::pCurGrpPlugin = &m_tool;
        for (int v = 0; v < 2; ++v) {
            m_views[v].resize(800, 600);
            auto* scene = new CZVGraphicsScene(QRectF(0, 0, 2592, 1944), &m_views[v]);
            m_views[v].setScene(scene);
            m_pMgrs[v] = std::make_unique<ZVMeaPluginsMgr>(scene);
            for (int i = 0; i < count; ++i) {
                if (i == count / 2)
                    m_pMgrs[v]->CreateLayer(QStringLiteral("Layer02"));
                const QPointF a(i % 2500, (i / 2500) * 400 + 10);
                m_pMgrs[v]->CreateAutoMeasureGraphics({a, a + QPointF(37.5 + i % 50 + v * 3.5, 12.25 + i % 30 + v)});
            }
        }
        m_pPanel = new ZVMeaDataUI(&m_host);
        m_pPanel->resize(905, 300);
        m_pPanel->ActivateControlUI(m_pMgrs[0].get());
        m_pMgrs[0]->GetAllGraphicsDataInfo(m_lstRows);
    }
    ~BenchMeasurements()
    {
        delete m_pPanel;
        m_pMgrs[1].reset();
        m_pMgrs[0].reset();
        ZVMeaPluginsMgr::m_lstGrpPlugins.clear();
        _tagZVGRAPH_OPERATE::pCurGrpPlugin = nullptr;
    }

    ZVMeaDataUI* panel() const { return m_pPanel; }
    // Returns the manager of view @p v (0 or 1).
    ZVMeaPluginsMgr* manager(int v) const { return m_pMgrs[v].get(); }
    // Returns the data rows in the manager's order, computed once.
    const QList<QStringList>& rows() const { return m_lstRows; }
    // Returns the panel's header texts.
    QStringList headers() const
    {
        QStringList texts;
        auto* table = m_pPanel->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        for (int c = 0; c < table->columnCount(); ++c)
            texts.append(table->horizontalHeaderItem(c)->text());
        return texts;
    }

private:
    BenchLineTool m_tool;
    QGraphicsView m_views[2];
    std::unique_ptr<ZVMeaPluginsMgr> m_pMgrs[2];
    QWidget m_host;
    ZVMeaDataUI* m_pPanel = nullptr;
    QList<QStringList> m_lstRows;
};

#endif // ZVBENCHMEASUREMENTS_H
