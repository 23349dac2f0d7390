#ifndef ZVMEAPANELFIXTURE_H
#define ZVMEAPANELFIXTURE_H

#include "zvmeafakes.h"

#include "ZVMessageBox.h"
#include "ZVPanelCommon.h"

#include <QDir>
#include <QGridLayout>
#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QtTest>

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
struct PanelToolEntry
{
    QString name;
    int graphType;
    int row;
    int column;
};
Q_DECLARE_METATYPE(PanelToolEntry)
Q_DECLARE_METATYPE(QList<PanelToolEntry>)

namespace PanelTest
{
// The tools of one test, registered as the loaded graphics plug-ins in the order given; the
// list is emptied again when the set goes.
class ToolSet
{
public:
    explicit ToolSet(const QList<PanelToolEntry>& entries = {})
    {
        ZVMeaPluginsMgr::m_lstGrpPlugins.clear();
        for (const PanelToolEntry& entry : entries)
            add(entry);
    }
    ~ToolSet() { ZVMeaPluginsMgr::m_lstGrpPlugins.clear(); }
    ToolSet(const ToolSet&) = delete;
    ToolSet& operator=(const ToolSet&) = delete;

    // Adds and registers a tool; its counter index is its position.
    PanelTool* add(const PanelToolEntry& entry)
    {
        m_tools.push_back(std::make_unique<PanelTool>(entry.name, entry.graphType, int(m_tools.size()), entry.row, entry.column));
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

// A payload for every code of the measurement channel, of the type its code carries: @p item
// for codes 0 and 3, a pixel length, a pressed Draw button ("Calibration") and a tool name.
struct Payloads
{
    explicit Payloads(ZVMeaGraphItem* pickedItem)
        : item(pickedItem)
    {
        draw.setCheckable(true);
        draw.setChecked(true);
        draw.setToolTip(QStringLiteral("Calibration"));
    }
    // Returns the payload of @p code (null for the codes that carry none).
    void* of(int code)
    {
        switch (code) {
        case ZVMEA_NOTIFY_GRAPHICS_PICKED:
        case ZVMEA_NOTIFY_CALIBRATION_LINE:
            return item;
        case ZVMEA_NOTIFY_CALIBRATION_PIXELS:
            return &pixels;
        case ZVMEA_NOTIFY_TOOL_BUTTON:
            return &draw;
        case ZVMEA_NOTIFY_ACTIVATE_TOOL:
            return &name;
        default:
            return nullptr;
        }
    }

    ZVMeaGraphItem* item;
    double pixels = 120.5;
    QPushButton draw;
    QString name = QStringLiteral("Rectangle");
};

// Registers a new @p Panel on the measurement channel, activates it with the manager of a view
// holding one item, destroys it and sends every code with its payload: nothing may reach it.
template <class Panel>
void destroyThenBroadcast()
{
    ToolSet tools({{QStringLiteral("Line"), 1, 1, 0}});
    MeaViewSet view(QRectF(0, 0, 300, 200));
    FakeItem* item = addItem(view.m_pMgr, tools.tool(QStringLiteral("Line")), 1, {{QStringLiteral("1")}});
    auto* panel = new Panel;
    ZVMeaPluginsMgr::AttachObserver(panel);
    panel->ActivateControlUI(view.m_pMgr);
    delete panel;
    QVERIFY(!ZVMeaGraphItem::s_lstObserver.contains(panel));
    Payloads payloads(item);
    for (int code = 0; code <= 15; ++code)
        ZVMeaGraphItem::sNotify(code, payloads.of(code));
}

// Adds the column "viewClosed" with a row for a panel never activated and one whose view closed.
inline void addManagerLossRows()
{
    QTest::addColumn<bool>("viewClosed");
    QTest::newRow("before the first activation") << false;
    QTest::newRow("after the view closed") << true;
}

// Returns "row,column,rowSpan,columnSpan" of @p widget in @p grid, or "absent".
inline QString cellOf(QGridLayout* grid, QWidget* widget)
{
    const int index = grid->indexOf(widget);
    if (index < 0)
        return QStringLiteral("absent");
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return QStringLiteral("%1,%2,%3,%4").arg(row).arg(column).arg(rowSpan).arg(columnSpan);
}

// Returns the texts of the column headers of @p table, left to right.
inline QStringList headers(const QTableWidget* table)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts.append(table->horizontalHeaderItem(c)->text());
    return texts;
}

// Saves @p shot as <stem>_<QT_FONT_DPI>dpi.png into the folder ZV_GRAB_DIR names, when it names
// one; returns false only when that save fails.
inline bool saveGrab(const QPixmap& shot, const QString& stem)
{
    const QString dir = qEnvironmentVariable("ZV_GRAB_DIR");
    if (dir.isEmpty())
        return true;
    return shot.save(QDir(dir).filePath(stem + QStringLiteral("_%1dpi.png").arg(qEnvironmentVariable("QT_FONT_DPI"))));
}
}

#endif // ZVMEAPANELFIXTURE_H
