#ifndef ZVMEAPANELFIXTURE_H
#define ZVMEAPANELFIXTURE_H

#include "zvmeafakes.h"

#include "ZVMessageBox.h"
#include "ZVPanelCommon.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

// A drawing tool of the panel tests: a FakeTool with its own button cell.
class PanelTool : public FakeTool
{
public:
    PanelTool(const QString& name, int graphType, int counterIndex, int row, int column)
        : FakeTool(name, graphType, counterIndex)
        , m_iRow(row)
        , m_iColumn(column)
    {
    }

    _tagZVGRAPH_PLUGIN_INFO GetPluginInfo() override
    {
        _tagZVGRAPH_PLUGIN_INFO info = FakeTool::GetPluginInfo();
        info.iRow = m_iRow;
        info.iColumn = m_iColumn;
        return info;
    }

    int m_iRow;
    int m_iColumn;
};

// What a tool of the panel tests is: name, graph type and button cell (row counted from 1).
struct PanelToolSpec
{
    QString name;
    int graphType;
    int row;
    int column;
};
Q_DECLARE_METATYPE(PanelToolSpec)
Q_DECLARE_METATYPE(QList<PanelToolSpec>)

namespace PanelTest
{
// The tools of one test, registered as the loaded graphics plug-ins in the order given; the
// list is emptied again when the set goes.
class ToolSet
{
public:
    explicit ToolSet(const QList<PanelToolSpec>& specs = {})
    {
        ZVMeaPluginsMgr::m_lstGrpPlugins.clear();
        for (const PanelToolSpec& spec : specs)
            add(spec);
    }
    ~ToolSet() { ZVMeaPluginsMgr::m_lstGrpPlugins.clear(); }
    ToolSet(const ToolSet&) = delete;
    ToolSet& operator=(const ToolSet&) = delete;

    // Adds and registers a tool; its counter index is its position.
    PanelTool* add(const PanelToolSpec& spec)
    {
        m_tools.push_back(std::make_unique<PanelTool>(spec.name, spec.graphType, int(m_tools.size()), spec.row, spec.column));
        ZVMeaPluginsMgr::m_lstGrpPlugins.append(m_tools.back().get());
        ZVMeaPluginsMgr::m_bLoadGrpPlugins = true;
        return m_tools.back().get();
    }
    // Returns the tool named @p name, or null.
    PanelTool* tool(const QString& name) const
    {
        for (const auto& t : m_tools) {
            if (t->m_strName == name)
                return t.get();
        }
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<PanelTool>> m_tools;
};

// Puts the class-wide measurement state, the message log and the dialog seams back to the
// start of a process, with the message boxes in test mode.
inline void reset()
{
    MeaTest::resetClassWideState();
    ZVMessageBox::SetTestMode(true);
    ZVMessageBox::ClearTestLog();
    ZVMessageBox::ClearTestAnswers();
    ZVPanelCommon::ResetSeams();
}

// Returns the recorded messages as "title: text".
inline QStringList messages()
{
    QStringList all;
    for (const _tagZVMESSAGE_CALL& call : ZVMessageBox::GetTestLog())
        all.append(call.title + QStringLiteral(": ") + call.text);
    return all;
}

// Places a complete item of @p tool with @p rows as its data rows on layer @p layer of
// @p mgr (made current), as if drawn there.
inline FakeItem* addItem(ZVMeaPluginsMgr* mgr, FakeTool* tool, int layer, const QList<QStringList>& rows)
{
    while (mgr->GetLayerCount() <= layer)
        mgr->CreateLayer(QStringLiteral("Layer%1").arg(mgr->GetLayerCount(), 2, 10, QLatin1Char('0')));
    mgr->SetCurrentLayer(layer);
    const QList<ZVGrpInterface*> saved = ZVMeaPluginsMgr::m_lstGrpPlugins;
    ZVGrpInterface* const savedTool = _tagZVGRAPH_OPERATE::pCurGrpPlugin;
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = tool;
    mgr->CreateAutoMeasureGraphics({QPointF(10, 10), QPointF(20, 20)});
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = savedTool;
    FakeItem* item = tool->last();
    item->m_lstRows = rows;
    return item;
}
}

#endif // ZVMEAPANELFIXTURE_H
