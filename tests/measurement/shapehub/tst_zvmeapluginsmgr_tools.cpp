/*
 * Exercises the measurement plugins manager's tool modes by sending synthesized mouse events to a
 * shown graphics view, using fake tools and items from the shared fakes header. In init, each test
 * wipes class-wide state, registers two fake tools as the static plugin list, attaches a code
 * recorder as observer and shows a fresh view set. In cleanup, it destroys that set, detaches the
 * recorder and requires that no fake item is left alive. Much of the manager's state is static
 * (tool flags, hit info, current plugin, plugin list), so tests set it directly and read it back
 * through small helpers. Several tests give the recorder an answer that turns a pick notification
 * into SetCurrentGraphics, standing in for the panel that does that.
 */
#include "zvmeafakes.h"
#include "zvmessagelog.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QGraphicsLineItem>

#include <memory>

using Flags = QList<bool>;

namespace
{
// Reads the static tool state in the order {tool, select, delete}, the same order the Flags
// columns of the data tables use.
Flags toolFlags()
{
    const _tagZVMEA_TOOL_STATE& s = ZVMeaPluginsMgr::m_tMeaToolState;
    return {s.bTool, s.bSelect, s.bDelete};
}

// Hit mode of the shared static hit info; tests read it before and after an action to see whether
// the action changed it.
int hitMode()
{
    return ZVMeaGraphItem::s_tGrpHitInfo.iHitMode;
}
}

// Fixture whose members hold the objects init builds and cleanup releases.
class tst_ZVMeaPluginsMgrTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modeTable_data();
    void modeTable();
    void activeMeasureTool_data();
    void activeMeasureTool();
    void toolLookUps();
    void classCountingPress_data();
    void classCountingPress();
    void rightPress_data();
    void rightPress();
    void firstPressMakesLayer01();
    void pressStaysOnCurrentLayer();
    void drawingThroughTheView();
    void deleteModePickOnLayer3();
    void deletePickOfTheCurrentItemOnAnotherLayer();
    void selectModePick();
    void deletesWhileDrawing_data();
    void deletesWhileDrawing();
    void dropsTheItemBeingDrawn_data();
    void dropsTheItemBeingDrawn();
    void foreignAndNullItems();
    void pickFromTheOtherView();
    void currentItemName();
    void automaticMeasurement();

private:
    // A complete item of tool A on layer @p layer of @p set's manager, drawn around @p at.
    FakeItem* itemOn(MeaViewSet& set, int layer, const QPointF& at);
    // Makes @p tool the current plugin by its index in the static plugin list, then turns tool
    // mode on.
    void armTool(FakeTool* tool);

    // Fake tools owned by the fixture; the static plugin list holds raw pointers to them, set
    // again in each init.
    std::unique_ptr<FakeTool> m_pToolA;
    std::unique_ptr<FakeTool> m_pTool3;
    // View set built per test in init and destroyed first in cleanup, before the live-item check.
    std::unique_ptr<MeaViewSet> m_pSet;
    // Observer that records notification codes and can answer them through m_fnAnswer; reassigned
    // in init so no codes or answer carry over.
    CodeRecorder m_tRecorder;
};

void tst_ZVMeaPluginsMgrTools::init()
{
    // Cleared before anything else so that flags, plugins or hit info left by an earlier test
    // cannot carry over into this one.
    MeaTest::resetClassWideState();
    m_pToolA.reset(new FakeTool(QStringLiteral("A"), 7, 0));
    m_pTool3.reset(new FakeTool(QStringLiteral("Three"), 3, 1, 3));
    // The list order fixes the indices used by armTool and SetCurrentGraphicsPlugin: A is index 0,
    // Three is index 1.
    ZVMeaPluginsMgr::m_lstGrpPlugins = {m_pToolA.get(), m_pTool3.get()};
    m_tRecorder = CodeRecorder();
    ZVMeaPluginsMgr::AttachObserver(&m_tRecorder);
    m_pSet.reset(new MeaViewSet(QRectF(0, 0, 400, 300)));
    // The view must be shown before the synthesized clicks can reach its viewport.
    QVERIFY(ZVTest::showAndWait(m_pSet->m_pView));
}

void tst_ZVMeaPluginsMgrTools::cleanup()
{
    // Destroying the set before the live-count check means every item it owned is gone by then, so
    // a nonzero count reveals leaked fake items.
    m_pSet.reset();
    ZVMeaPluginsMgr::DetachObserver(&m_tRecorder);
    // Class counting is a static switch that classCountingPress turns on, so it is turned off here
    // for the next test.
    ZVMeaClassCntMgr::s_bStartCount = false;
    QCOMPARE(FakeItem::s_iLive, 0);
}

// Grows the manager's layer list until index @p layer exists, makes that layer current and creates
// an automatic item through tool A. The item's two points lie 10 units left and right of @p at.
// The global current plugin is swapped to tool A only for that call and then restored, so a tool
// the caller armed stays armed. Clearing pCurGrpItem at the end leaves the new item not current
// unless the test sets it.
FakeItem* tst_ZVMeaPluginsMgrTools::itemOn(MeaViewSet& set, int layer, const QPointF& at)
{
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    // For example, starting from the background layer alone, asking for layer 3 creates L1, L2 and
    // L3 as the count goes 1, 2, 3, 4.
    while (mgr->GetLayerCount() <= layer)
        mgr->CreateLayer(QStringLiteral("L%1").arg(mgr->GetLayerCount()));
    mgr->SetCurrentLayer(layer);
    ZVGrpInterface* previous = _tagZVGRAPH_OPERATE::pCurGrpPlugin;
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolA.get();
    mgr->GetCurrentLayer()->CreateAutoMeasureGraphics(mgr->m_tGrpOperate, {at - QPointF(10, 0), at + QPointF(10, 0)});
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = previous;
    FakeItem* item = m_pToolA->last();
    mgr->m_tGrpOperate.pCurGrpItem = nullptr;
    return item;
}

void tst_ZVMeaPluginsMgrTools::armTool(FakeTool* tool)
{
    // indexOf gives -1 for a tool not in the list; toolLookUps shows that index -1 leaves no
    // current plugin.
    ZVMeaPluginsMgr::SetCurrentGraphicsPlugin(ZVMeaPluginsMgr::m_lstGrpPlugins.indexOf(tool));
    ZVMeaPluginsMgr::SetGraphicsToolState(true);
}

// Each row sets the flags in "before", switches one mode on or off, and lists the flags, cursor
// shape and hit mode expected afterwards. Switching a mode on clears the other two flags.
// Switching tool or select off leaves the other of the two as it was.
void tst_ZVMeaPluginsMgrTools::modeTable_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("on");
    QTest::addColumn<Flags>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("hit");
    QTest::addColumn<Flags>("after");
    QTest::newRow("tool on") << "tool" << true << Flags{false, true, false} << int(Qt::CrossCursor) << 1 << Flags{true, false, false};
    QTest::newRow("select on") << "select" << true << Flags{true, false, false} << int(Qt::OpenHandCursor) << 3 << Flags{false, true, false};
    QTest::newRow("delete on") << "delete" << true << Flags{false, true, false} << int(Qt::ForbiddenCursor) << 4 << Flags{false, false, true};
    QTest::newRow("tool off leaves select") << "tool" << false << Flags{false, true, false} << int(Qt::ArrowCursor) << 0 << Flags{false, true, false};
    QTest::newRow("select off leaves tool") << "select" << false << Flags{true, false, false} << int(Qt::ArrowCursor) << 0 << Flags{true, false, false};
    QTest::newRow("delete off") << "delete" << false << Flags{false, false, true} << int(Qt::ArrowCursor) << 0 << Flags{false, false, false};
}

void tst_ZVMeaPluginsMgrTools::modeTable()
{
    QFETCH(QString, mode);
    QFETCH(bool, on);
    QFETCH(Flags, before);
    QFETCH(int, cursor);
    QFETCH(int, hit);
    QFETCH(Flags, after);
    // A second view set checks that the mode change reaches every manager's view and items, not
    // only the fixture's.
    MeaViewSet second(QRectF(0, 0, 200, 150));
    itemOn(*m_pSet, 1, QPointF(50, 50));
    itemOn(second, 1, QPointF(60, 60));
    ZVMeaPluginsMgr::m_tMeaToolState.bTool = before.at(0);
    ZVMeaPluginsMgr::m_tMeaToolState.bSelect = before.at(1);
    ZVMeaPluginsMgr::m_tMeaToolState.bDelete = before.at(2);
    // A hit mode of 9 matches no expected value, so each row proves the setter wrote the hit mode.
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = 9;

    if (mode == QLatin1String("tool"))
        ZVMeaPluginsMgr::SetGraphicsToolState(on);
    else if (mode == QLatin1String("select"))
        ZVMeaPluginsMgr::SetGraphicsSelectState(on);
    else
        ZVMeaPluginsMgr::SetGraphicsDeleteState(on);

    QCOMPARE(toolFlags(), after);
    QCOMPARE(hitMode(), hit);
    // IsMeasuring is expected to be true exactly when any of the three flags is left on.
    QCOMPARE(ZVMeaPluginsMgr::IsMeasuring(), after.contains(true));
    for (MeaViewSet* set : {m_pSet.get(), &second}) {
        QCOMPARE(int(set->m_pView->viewport()->cursor().shape()), cursor);
        const QList<QGraphicsItem*> items = set->m_pScene->items();
        QVERIFY(items.size() >= 5); // the item, its label, three overlays
        for (QGraphicsItem* item : items) {
            // Every scene item must carry its own cursor equal to the view cursor, including
            // labels and overlays.
            QVERIFY(item->hasCursor());
            QCOMPARE(int(item->cursor().shape()), cursor);
        }
    }
}

// Rows give the flags written just before ActiveMeasureTool and the cursor and hit mode it must
// derive from them; the values match the modeTable rows for the same mode.
void tst_ZVMeaPluginsMgrTools::activeMeasureTool_data()
{
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("hit");
    QTest::newRow("tool") << Flags{true, false, false} << int(Qt::CrossCursor) << 1;
    QTest::newRow("select") << Flags{false, true, false} << int(Qt::OpenHandCursor) << 3;
    QTest::newRow("delete") << Flags{false, false, true} << int(Qt::ForbiddenCursor) << 4;
    QTest::newRow("nothing") << Flags{false, false, false} << int(Qt::ArrowCursor) << 0;
}

void tst_ZVMeaPluginsMgrTools::activeMeasureTool()
{
    QFETCH(Flags, flags);
    QFETCH(int, cursor);
    QFETCH(int, hit);
    armTool(m_pTool3.get());
    // One press of tool Three starts an item that is not yet finished, which puts the hit mode
    // into drawing.
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(20, 20));
    FakeItem* drawing = m_pTool3->last();
    QVERIFY(drawing);
    QCOMPARE(hitMode(), int(ZVMEA_HIT_DRAWING));
    // The flags are written directly, bypassing the setters, so only ActiveMeasureTool can apply
    // their cursor and hit mode.
    ZVMeaPluginsMgr::m_tMeaToolState.bTool = flags.at(0);
    ZVMeaPluginsMgr::m_tMeaToolState.bSelect = flags.at(1);
    ZVMeaPluginsMgr::m_tMeaToolState.bDelete = flags.at(2);

    m_pSet->m_pMgr->ActiveMeasureTool();
    // The unfinished item went to the undo list.
    QCOMPARE(m_pSet->m_pMgr->m_tGrpOperate.lstDelGrpItems, QList<ZVMeaGraphItem*>{drawing});
    // The dropped item leaves its scene but is not deleted; it stays reachable through
    // lstDelGrpItems.
    QVERIFY(!drawing->scene());
    QCOMPARE(hitMode(), hit);
    QCOMPARE(toolFlags(), flags);
    QCOMPARE(int(m_pSet->m_pView->viewport()->cursor().shape()), cursor);
}

void tst_ZVMeaPluginsMgrTools::toolLookUps()
{
    // Stack-local tools appended after A and Three, so the list is A, Three, Calibration, Three
    // again, at indices 0 to 3.
    FakeTool calibration(QStringLiteral("Calibration"), 0, 2);
    FakeTool secondThree(QStringLiteral("Three again"), 3, 3);
    ZVMeaPluginsMgr::m_lstGrpPlugins << &calibration << &secondThree;

    ZVMeaPluginsMgr::SetCurrentGraphicsPlugin(1);
    QCOMPARE(_tagZVGRAPH_OPERATE::pCurGrpPlugin, m_pTool3.get());
    // Index 4 is one past the end of the four-entry list and is expected to clear the current
    // plugin.
    ZVMeaPluginsMgr::SetCurrentGraphicsPlugin(4);
    QVERIFY(!_tagZVGRAPH_OPERATE::pCurGrpPlugin);
    // Index 0 is set first so that the null checked after -1 cannot be left over from index 4.
    ZVMeaPluginsMgr::SetCurrentGraphicsPlugin(0);
    ZVMeaPluginsMgr::SetCurrentGraphicsPlugin(-1);
    QVERIFY(!_tagZVGRAPH_OPERATE::pCurGrpPlugin);

    // Lookup by graph type: type 3 is expected to give Three.
    ZVMeaPluginsMgr::SetGraphicsPlugin(_tagZVGRAPH_TYPE(3));
    QCOMPARE(_tagZVGRAPH_OPERATE::pCurGrpPlugin, m_pTool3.get());
    // An unknown type leaves the current plugin unchanged instead of clearing it.
    ZVMeaPluginsMgr::SetGraphicsPlugin(_tagZVGRAPH_TYPE(42));
    QCOMPARE(_tagZVGRAPH_OPERATE::pCurGrpPlugin, m_pTool3.get());
    // The calibration lookup finds the Calibration tool at index 2.
    ZVMeaPluginsMgr::SetCalibrationGraphicsPlugin();
    QCOMPARE(_tagZVGRAPH_OPERATE::pCurGrpPlugin, &calibration);

    ZVMeaPluginsMgr::m_lstGrpPlugins.removeAll(&calibration);
    ZVMeaPluginsMgr::SetCurrentGraphicsPlugin(0);
    // With no calibration tool in the list, the current plugin is expected to stay on A, the tool
    // index 0 selected just before.
    ZVMeaPluginsMgr::SetCalibrationGraphicsPlugin();
    QCOMPARE(_tagZVGRAPH_OPERATE::pCurGrpPlugin, m_pToolA.get());
    // Both stack-local tools must leave the static list and the current-plugin pointer before they
    // go out of scope, or later code would reach destroyed objects.
    ZVMeaPluginsMgr::m_lstGrpPlugins.removeAll(&secondThree);
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = nullptr;
}

// Rows cover left, right and middle buttons, with and without an armed tool; counting is expected
// to behave the same in every row.
void tst_ZVMeaPluginsMgrTools::classCountingPress_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("toolArmed");
    QTest::newRow("left, no tool") << int(Qt::LeftButton) << false;
    QTest::newRow("right, no tool") << int(Qt::RightButton) << false;
    QTest::newRow("left, tool armed") << int(Qt::LeftButton) << true;
    QTest::newRow("middle, tool armed") << int(Qt::MiddleButton) << true;
}

void tst_ZVMeaPluginsMgrTools::classCountingPress()
{
    QFETCH(int, button);
    QFETCH(bool, toolArmed);
    if (toolArmed)
        armTool(m_pToolA.get());
    ZVMeaClassCntMgr* counts = m_pSet->m_pMgr->GetClassCntMgr();
    // One class is created and made current, then counting is switched on statically.
    counts->NewClassType();
    counts->m_iCurClass = 0;
    ZVMeaClassCntMgr::s_bStartCount = true;
    m_tRecorder.m_lstCodes.clear();
    const int hit = hitMode();

    // The press at (30.5, 40.5) is expected to be stored as the whole-pixel point (31, 41).
    MeaTest::mouse(m_pSet->m_pView, QEvent::MouseButtonPress, Qt::MouseButton(button), QPointF(30.5, 40.5));
    QCOMPARE(counts->m_lstClass.at(0).vecPoints, QVector<QPointF>{QPointF(31, 41)});
    QCOMPARE(counts->GetTotalCount(), 1);
    // While counting, the press only records the point: the only code sent is count-point, no tool
    // item is made, no layer is added and the hit mode is untouched, even with tool A armed.
    QCOMPARE(m_tRecorder.m_lstCodes, QList<int>{ZVMEA_NOTIFY_COUNT_POINT});
    QVERIFY(m_pToolA->m_lstCreated.isEmpty());
    QCOMPARE(m_pSet->m_pMgr->GetLayerCount(), 1);
    QCOMPARE(hitMode(), hit);
}

// Only a right press with tool mode on and no item being drawn is expected to send the select-mode
// code. Drawing, tool mode off or the middle button send nothing.
void tst_ZVMeaPluginsMgrTools::rightPress_data()
{
    QTest::addColumn<bool>("toolArmed");
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("right, tool armed") << true << false << int(Qt::RightButton) << QList<int>{ZVMEA_NOTIFY_SELECT_MODE};
    QTest::newRow("right while drawing") << true << true << int(Qt::RightButton) << QList<int>();
    QTest::newRow("right, no tool") << false << false << int(Qt::RightButton) << QList<int>();
    QTest::newRow("middle, tool armed") << true << false << int(Qt::MiddleButton) << QList<int>();
}

void tst_ZVMeaPluginsMgrTools::rightPress()
{
    QFETCH(bool, toolArmed);
    QFETCH(bool, drawing);
    QFETCH(int, button);
    QFETCH(QList<int>, codes);
    // Tool Three is armed in every row so the optional press can start an unfinished item; the
    // tool flag is then overwritten with the row's value.
    armTool(m_pTool3.get());
    if (drawing)
        MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(20, 20));
    ZVMeaPluginsMgr::m_tMeaToolState.bTool = toolArmed;
    const int created = m_pTool3->m_lstCreated.size();
    const int hit = hitMode();
    m_tRecorder.m_lstCodes.clear();
    MeaTest::click(m_pSet->m_pView, Qt::MouseButton(button), QPointF(100, 100));
    QCOMPARE(m_tRecorder.m_lstCodes, codes);
    // No row may start a new item or change the hit mode.
    QCOMPARE(m_pTool3->m_lstCreated.size(), created);
    QCOMPARE(hitMode(), hit);
}

// A press when only the background layer exists is expected to add a layer named Layer01 at index
// 1, make it current and put the new item there.
void tst_ZVMeaPluginsMgrTools::firstPressMakesLayer01()
{
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    armTool(m_pToolA.get());
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(20, 20));
    QCOMPARE(mgr->GetLayerCount(), 2);
    QCOMPARE(mgr->GetLayerName(1), QStringLiteral("Layer01"));
    QCOMPARE(mgr->GetCurrentLayerIdx(), 1);
    FakeItem* item = m_pToolA->last();
    QVERIFY(item);
    // The item's layer id matches the index of the layer holding it.
    QCOMPARE(item->m_uiLayerId, 1u);
    QCOMPARE(mgr->m_lstLayers.at(1)->m_lstGrpItems, QList<ZVMeaGraphItem*>{item});
    QVERIFY(mgr->m_lstLayers.at(0)->m_lstGrpItems.isEmpty());

    // The background made current again: the next press goes to layer 1, no new layer.
    mgr->SetCurrentLayer(0);
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(60, 20));
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(80, 20));
    QCOMPARE(mgr->GetLayerCount(), 2);
    QCOMPARE(mgr->GetCurrentLayerIdx(), 1);
    QCOMPARE(mgr->m_lstLayers.at(1)->m_lstGrpItems.size(), 2);
}

// When layers already exist, a press is expected to add none: the count stays at three and the
// item lands on layer 2.
void tst_ZVMeaPluginsMgrTools::pressStaysOnCurrentLayer()
{
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    mgr->CreateLayer(QStringLiteral("one"));
    mgr->CreateLayer(QStringLiteral("two"));
    armTool(m_pToolA.get());
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(20, 20));
    QCOMPARE(mgr->GetLayerCount(), 3);
    QCOMPARE(mgr->GetCurrentLayerIdx(), 2);
    QCOMPARE(m_pToolA->last()->m_uiLayerId, 2u);
    QCOMPARE(mgr->m_lstLayers.at(2)->m_lstGrpItems.size(), 1);
}

// Follows one three-point item of tool Three through the view's mouse handling, from first press
// to completion.
void tst_ZVMeaPluginsMgrTools::drawingThroughTheView()
{
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    armTool(m_pTool3.get());
    m_tRecorder.m_lstCodes.clear();
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(20, 20));
    FakeItem* item = m_pTool3->last();
    QVERIFY(item);
    QCOMPARE(hitMode(), int(ZVMEA_HIT_DRAWING));
    // A move while drawing stores the rounded point in the shared hit info, so (40.4, 25.6)
    // becomes (40, 26).
    MeaTest::mouse(m_pSet->m_pView, QEvent::MouseMove, Qt::NoButton, QPointF(40.4, 25.6));
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent, QPointF(40, 26));
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(60, 20));
    // A double-click is handed to the unfinished item with its point, and sends no notification.
    MeaTest::mouse(m_pSet->m_pView, QEvent::MouseButtonDblClick, Qt::LeftButton, QPointF(61, 21));
    QCOMPARE(item->m_lstDoubleClicked, QList<QPointF>{QPointF(61, 21)});
    QVERIFY(m_tRecorder.m_lstCodes.isEmpty());
    // The third press completes the item with all three points. Only then are redraw and
    // graphics-changed sent; the hit mode returns to tool and the item stays current.
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(60, 80));
    QCOMPARE(item->m_vecCtrlPoints, (QVector<QPointF>{QPointF(20, 20), QPointF(60, 20), QPointF(60, 80)}));
    QCOMPARE(m_tRecorder.m_lstCodes, (QList<int>{ZVMEA_NOTIFY_REDRAW, ZVMEA_NOTIFY_GRAPHICS_CHANGED}));
    QCOMPARE(hitMode(), int(ZVMEA_HIT_TOOL));
    QCOMPARE(mgr->m_tGrpOperate.pCurGrpItem, item);

    // Moves and double-clicks without a tool armed go nowhere.
    ZVMeaPluginsMgr::SetGraphicsSelectState(true);
    // The drawing hit mode is forced back, so only the cleared tool flag can explain why the
    // events are ignored.
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_DRAWING;
    const QPointF current = ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent;
    MeaTest::mouse(m_pSet->m_pView, QEvent::MouseMove, Qt::NoButton, QPointF(200, 200));
    MeaTest::mouse(m_pSet->m_pView, QEvent::MouseButtonDblClick, Qt::LeftButton, QPointF(201, 201));
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent, current);
    QCOMPARE(item->m_lstDoubleClicked.size(), 1);
}

// Items sit on layers 1, 2 and 3, with layer 1 current. A delete-mode click on the layer-3 item is
// answered with SetCurrentGraphics. It is expected to switch to layer 3, move the item to the undo
// list and detach it without deleting it.
void tst_ZVMeaPluginsMgrTools::deleteModePickOnLayer3()
{
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    itemOn(*m_pSet, 1, QPointF(50, 50));
    itemOn(*m_pSet, 2, QPointF(150, 50));
    FakeItem* target = itemOn(*m_pSet, 3, QPointF(250, 50));
    mgr->SetCurrentLayer(1);
    ZVMeaPluginsMgr::SetGraphicsDeleteState(true);
    // The answer plays the part of the panel that turns a pick notification into making the picked
    // item current.
    m_tRecorder.m_fnAnswer = [mgr](int code, void* data) {
        if (code == ZVMEA_NOTIFY_GRAPHICS_PICKED)
            mgr->SetCurrentGraphics(data);
    };
    m_tRecorder.m_lstCodes.clear();
    const int live = FakeItem::s_iLive;

    {
        // The item leaves its scene inside the press that picks it; Qt has nothing to complain of.
        ZVTest::MessageLog log;
        MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(250, 50));
        QCOMPARE(log.warnings(), QStringList());
    }
    // Expected code order: the pick, then the change caused by the delete, then the selection.
    QCOMPARE(m_tRecorder.m_lstCodes, (QList<int>{ZVMEA_NOTIFY_GRAPHICS_PICKED, ZVMEA_NOTIFY_GRAPHICS_CHANGED,
                                                 ZVMEA_NOTIFY_GRAPHICS_SELECTED}));
    QCOMPARE(mgr->GetCurrentLayerIdx(), 3);
    QVERIFY(!mgr->m_tGrpOperate.pCurGrpItem);
    QCOMPARE(mgr->m_tGrpOperate.lstDelGrpItems, QList<ZVMeaGraphItem*>{target});
    QVERIFY(mgr->m_lstLayers.at(3)->m_lstGrpItems.isEmpty());
    QVERIFY(!target->scene());
    QVERIFY(!target->isVisible());
    // Deleted items stay alive for undelete, so the live count is unchanged.
    QCOMPARE(FakeItem::s_iLive, live);

    m_tRecorder.m_lstCodes.clear();
    // Undelete puts the item back on its own layer 3 and scene, shows it, selects it and makes it
    // current, sending only graphics-changed.
    mgr->UnDeleteGraphics();
    QCOMPARE(m_tRecorder.m_lstCodes, QList<int>{ZVMEA_NOTIFY_GRAPHICS_CHANGED});
    QCOMPARE(mgr->m_lstLayers.at(3)->m_lstGrpItems, QList<ZVMeaGraphItem*>{target});
    QCOMPARE(target->m_uiLayerId, 3u);
    QCOMPARE(target->scene(), static_cast<QGraphicsScene*>(m_pSet->m_pScene));
    QVERIFY(target->isVisible());
    QVERIFY(target->m_bSelected);
    QCOMPARE(mgr->m_tGrpOperate.pCurGrpItem, target);

    // Nothing left to undelete: nothing happens, nothing is sent.
    m_tRecorder.m_lstCodes.clear();
    mgr->UnDeleteGraphics();
    QVERIFY(m_tRecorder.m_lstCodes.isEmpty());
    m_tRecorder.m_fnAnswer = nullptr;
}

// The layer panel makes another layer current while the current item stays current: a
// delete-mode pick of that item deletes it with the first click.
void tst_ZVMeaPluginsMgrTools::deletePickOfTheCurrentItemOnAnotherLayer()
{
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    FakeItem* target = itemOn(*m_pSet, 1, QPointF(100, 50));
    itemOn(*m_pSet, 2, QPointF(300, 50));
    m_tRecorder.m_fnAnswer = [mgr](int code, void* data) {
        if (code == ZVMEA_NOTIFY_GRAPHICS_PICKED)
            mgr->SetCurrentGraphics(data);
    };
    // A select-mode pick makes target, on layer 1, current; layer 2 is then made current while
    // target stays current.
    ZVMeaPluginsMgr::SetGraphicsSelectState(true);
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(100, 50));
    QCOMPARE(mgr->m_tGrpOperate.pCurGrpItem, target);
    QVERIFY(mgr->SetCurrentLayer(2));

    ZVMeaPluginsMgr::SetGraphicsDeleteState(true);
    m_tRecorder.m_lstCodes.clear();
    // The log lives to the end of the test, so it catches warnings from the whole delete,
    // including the item leaving its scene during the press.
    ZVTest::MessageLog log;
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(100, 50));
    // Deleting the item moves the current layer back to the item's layer 1.
    QCOMPARE(mgr->GetCurrentLayerIdx(), 1);
    QCOMPARE(mgr->m_tGrpOperate.lstDelGrpItems, QList<ZVMeaGraphItem*>{target});
    QVERIFY(!mgr->m_tGrpOperate.pCurGrpItem);
    QVERIFY(!target->scene());
    QVERIFY(m_tRecorder.m_lstCodes.contains(ZVMEA_NOTIFY_GRAPHICS_CHANGED));
    QCOMPARE(log.warnings(), QStringList());
    m_tRecorder.m_fnAnswer = nullptr;
}

void tst_ZVMeaPluginsMgrTools::selectModePick()
{
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    FakeItem* first = itemOn(*m_pSet, 1, QPointF(50, 50));
    FakeItem* second = itemOn(*m_pSet, 2, QPointF(150, 50));
    // A distinct pen on second lets the test see that a pick copies the item's draw properties
    // into the shared current properties.
    second->m_tGrpDrawProp.penLine = QPen(Qt::green, 4);
    mgr->m_tGrpOperate.pCurGrpItem = first;
    first->m_bSelected = true;
    ZVMeaPluginsMgr::SetGraphicsSelectState(true);
    m_tRecorder.m_fnAnswer = [mgr](int code, void* data) {
        if (code == ZVMEA_NOTIFY_GRAPHICS_PICKED)
            mgr->SetCurrentGraphics(data);
    };
    m_tRecorder.m_lstCodes.clear();
    // Counts view repaints from here on; the pick is expected to cause exactly one.
    ZVTest::RepaintWatch repaints({m_pSet->m_pView});

    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(150, 50));
    // A select-mode pick sends picked and selected but no graphics-changed, since nothing is
    // deleted.
    QCOMPARE(m_tRecorder.m_lstCodes, (QList<int>{ZVMEA_NOTIFY_GRAPHICS_PICKED, ZVMEA_NOTIFY_GRAPHICS_SELECTED}));
    QCOMPARE(mgr->m_tGrpOperate.pCurGrpItem, second);
    QCOMPARE(mgr->GetCurrentLayerIdx(), 2);
    QVERIFY(second->m_bSelected);
    QVERIFY(!first->m_bSelected);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penLine, QPen(Qt::green, 4));
    QCOMPARE(repaints.repainted(), 1);

    // A pick while an item is being drawn is ignored.
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_DRAWING;
    mgr->SetCurrentGraphics(first);
    QCOMPARE(mgr->m_tGrpOperate.pCurGrpItem, second);
    m_tRecorder.m_fnAnswer = nullptr;
}

// Each row removes the item being drawn in a different way. It gives the hit mode expected
// afterwards and whether the item is destroyed. Deleting leaves hit mode 1 with tool mode on and 0
// with it off. QuitCurrentGraph gives 0 and keeps the item alive in the undo list.
void tst_ZVMeaPluginsMgrTools::deletesWhileDrawing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("toolArmed");
    QTest::addColumn<int>("hit");
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("DeleteGraphics(null)") << "delete current" << true << 1 << true;
    QTest::newRow("DeleteGraphics(item)") << "delete item" << true << 1 << true;
    QTest::newRow("DeleteAllLayers") << "delete all" << true << 1 << true;
    QTest::newRow("DeleteAllLayers, no tool armed") << "delete all" << false << 0 << true;
    QTest::newRow("DeleteLayer of the drawing layer") << "delete layer" << true << 1 << true;
    QTest::newRow("manager destroyed") << "destroy" << true << 1 << true;
    QTest::newRow("QuitCurrentGraph") << "quit" << true << 0 << false;
}

void tst_ZVMeaPluginsMgrTools::deletesWhileDrawing()
{
    QFETCH(QString, action);
    QFETCH(bool, toolArmed);
    QFETCH(int, hit);
    QFETCH(bool, destroyed);
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    armTool(m_pTool3.get());
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(20, 20));
    FakeItem* drawing = m_pTool3->last();
    QCOMPARE(hitMode(), int(ZVMEA_HIT_DRAWING));
    // The tool flag is overwritten after the press, so the armed and unarmed "delete all" rows
    // differ only in this flag.
    ZVMeaPluginsMgr::m_tMeaToolState.bTool = toolArmed;
    const int live = FakeItem::s_iLive;

    if (action == QLatin1String("delete current")) {
        mgr->DeleteGraphics(nullptr);
    } else if (action == QLatin1String("delete item")) {
        mgr->DeleteGraphics(drawing);
    } else if (action == QLatin1String("delete all")) {
        QVERIFY(mgr->DeleteAllLayers());
    } else if (action == QLatin1String("delete layer")) {
        // With background, Layer01 and other present, deleting index 1, the drawing's layer, is
        // expected to return 2.
        mgr->CreateLayer(QStringLiteral("other"));
        QCOMPARE(mgr->DeleteLayer(1), 2);
    } else if (action == QLatin1String("destroy")) {
        // Dropping the manager must delete the unfinished item too; mgr is cleared so the checks
        // below skip the manager.
        m_pSet->dropManager();
        mgr = nullptr;
    } else {
        mgr->QuitCurrentGraph();
        QCOMPARE(mgr->m_tGrpOperate.lstDelGrpItems, QList<ZVMeaGraphItem*>{drawing});
    }
    QCOMPARE(hitMode(), hit);
    // Each destroying row must delete exactly one item, the one being drawn; the quit row keeps it
    // alive.
    QCOMPARE(FakeItem::s_iLive, destroyed ? live - 1 : live);
    if (mgr)
        QVERIFY(!mgr->m_tGrpOperate.pCurGrpItem);

    // Picks and tool changes work again: a select-mode pick reaches the manager.
    if (mgr) {
        FakeItem* other = itemOn(*m_pSet, 1, QPointF(200, 200));
        ZVMeaPluginsMgr::SetGraphicsSelectState(true);
        mgr->SetCurrentGraphics(other);
        QCOMPARE(mgr->m_tGrpOperate.pCurGrpItem, other);
    }
}

// An item that becomes current while another one is being drawn drops the unfinished one: the
// tool stays armed and the next press starts a new item.
void tst_ZVMeaPluginsMgrTools::dropsTheItemBeingDrawn_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("undelete") << "undelete";
    QTest::newRow("undelete in another view") << "undelete elsewhere";
    QTest::newRow("automatic measurement") << "automatic";
}

void tst_ZVMeaPluginsMgrTools::dropsTheItemBeingDrawn()
{
    QFETCH(QString, action);
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    // In the "elsewhere" row the undeleted item belongs to a second view set, so making it current
    // there must still drop the fixture manager's unfinished item.
    MeaViewSet other(QRectF(0, 0, 400, 300));
    MeaViewSet& deleting = action == QLatin1String("undelete elsewhere") ? other : *m_pSet;
    FakeItem* deleted = itemOn(deleting, 1, QPointF(300, 200));
    // The item is made current and then quit, which puts it in the undo list ready for
    // UnDeleteGraphics.
    deleting.m_pMgr->m_tGrpOperate.pCurGrpItem = deleted;
    deleting.m_pMgr->QuitCurrentGraph();
    QCOMPARE(deleting.m_pMgr->m_tGrpOperate.lstDelGrpItems, QList<ZVMeaGraphItem*>{deleted});

    armTool(m_pTool3.get());
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(20, 20));
    QCOMPARE(hitMode(), int(ZVMEA_HIT_DRAWING));
    const int live = FakeItem::s_iLive;

    ZVMeaGraphItem* current = nullptr;
    if (action == QLatin1String("automatic")) {
        // Three points complete a tool Three item at once. The live count stays the same: the new
        // item adds one and the dropped unfinished item removes one.
        mgr->CreateAutoMeasureGraphics({QPointF(200, 100), QPointF(250, 100), QPointF(250, 150)});
        current = m_pTool3->last();
        QVERIFY(m_pTool3->last()->isComplete());
        QCOMPARE(FakeItem::s_iLive, live);
    } else {
        deleting.m_pMgr->UnDeleteGraphics();
        current = deleted;
        // The undeleted item was already alive, so only the dropped unfinished item lowers the
        // count.
        QCOMPARE(FakeItem::s_iLive, live - 1);
    }
    QCOMPARE(hitMode(), int(ZVMEA_HIT_TOOL));
    QCOMPARE(deleting.m_pMgr->m_tGrpOperate.pCurGrpItem, current);
    if (&deleting != m_pSet.get())
        QVERIFY(!mgr->m_tGrpOperate.pCurGrpItem);
    // No unfinished item may remain on any layer of the fixture's manager.
    for (CZVGraphicsLayer* layer : qAsConst(mgr->m_lstLayers)) {
        for (ZVMeaGraphItem* item : qAsConst(layer->m_lstGrpItems))
            QVERIFY(static_cast<FakeItem*>(item)->isComplete());
    }

    // The tool is still armed: one press starts a fresh item and two more presses finish it.
    const int made = m_pTool3->m_lstCreated.size();
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(100, 100));
    QCOMPARE(m_pTool3->m_lstCreated.size(), made + 1);
    QCOMPARE(hitMode(), int(ZVMEA_HIT_DRAWING));
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(120, 100));
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, QPointF(120, 120));
    QVERIFY(m_pTool3->last()->isComplete());
    QCOMPARE(hitMode(), int(ZVMEA_HIT_TOOL));
}

// SetCurrentGraphics in delete mode must ignore null, an item of another manager and a scene item
// that no layer lists. There must be no layer switch, no delete, no code and no repaint.
void tst_ZVMeaPluginsMgrTools::foreignAndNullItems()
{
    MeaViewSet other(QRectF(0, 0, 400, 300));
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    FakeItem* own = itemOn(*m_pSet, 1, QPointF(50, 50));
    FakeItem* foreign = itemOn(other, 2, QPointF(50, 50));
    mgr->SetCurrentLayer(1);
    mgr->m_tGrpOperate.pCurGrpItem = own;
    // loose is in the scene with layer id 1 but never added to a layer's item list, so a matching
    // layer id alone must not make it pickable.
    auto* loose = new FakeItem(QStringLiteral("loose"), 1, 2);
    m_pSet->m_pScene->addItem(loose);
    loose->m_uiLayerId = 1;
    ZVMeaPluginsMgr::SetGraphicsDeleteState(true);
    m_tRecorder.m_lstCodes.clear();
    ZVTest::RepaintWatch repaints({m_pSet->m_pView, other.m_pView});

    for (void* item : {static_cast<void*>(nullptr), static_cast<void*>(foreign), static_cast<void*>(loose)}) {
        mgr->SetCurrentGraphics(item);
        QCOMPARE(mgr->GetCurrentLayerIdx(), 1);
        QCOMPARE(mgr->m_tGrpOperate.pCurGrpItem, own);
        QVERIFY(mgr->m_tGrpOperate.lstDelGrpItems.isEmpty());
    }
    QVERIFY(m_tRecorder.m_lstCodes.isEmpty());
    QCOMPARE(repaints.repainted(), 0);
    QCOMPARE(foreign->scene(), static_cast<QGraphicsScene*>(other.m_pScene));
    QCOMPARE(other.m_pMgr->m_lstLayers.at(2)->m_lstGrpItems, QList<ZVMeaGraphItem*>{foreign});
}

void tst_ZVMeaPluginsMgrTools::pickFromTheOtherView()
{
    MeaViewSet other(QRectF(0, 0, 400, 300));
    QVERIFY(ZVTest::showAndWait(other.m_pView));
    ZVMeaPluginsMgr* active = m_pSet->m_pMgr;
    FakeItem* own = itemOn(*m_pSet, 1, QPointF(50, 50));
    FakeItem* foreign = itemOn(other, 1, QPointF(50, 50));
    // The tool panel works on the active view's manager, whichever view the pick came from.
    m_tRecorder.m_fnAnswer = [active](int code, void* data) {
        if (code == ZVMEA_NOTIFY_GRAPHICS_PICKED)
            active->SetCurrentGraphics(data);
    };
    ZVMeaPluginsMgr::SetGraphicsDeleteState(true);
    // The pick from the other view reaches the active manager through the answer. The item is in
    // neither that manager's layers nor its undo list, so nothing is deleted in either set.
    MeaTest::click(other.m_pView, Qt::LeftButton, QPointF(50, 50));
    QCOMPARE(foreign->scene(), static_cast<QGraphicsScene*>(other.m_pScene));
    QCOMPARE(other.m_pMgr->m_lstLayers.at(1)->m_lstGrpItems, QList<ZVMeaGraphItem*>{foreign});
    QVERIFY(active->m_tGrpOperate.lstDelGrpItems.isEmpty());
    QCOMPARE(own->scene(), static_cast<QGraphicsScene*>(m_pSet->m_pScene));
    m_tRecorder.m_fnAnswer = nullptr;
}

void tst_ZVMeaPluginsMgrTools::currentItemName()
{
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    // With no current item, the name is an empty, non-null string and setting a name is ignored.
    QVERIFY(!mgr->GetCurrentGraphicsName().isNull());
    QVERIFY(mgr->GetCurrentGraphicsName().isEmpty());
    mgr->SetCurrentGraphicsName(QStringLiteral("ignored"));
    FakeItem* item = itemOn(*m_pSet, 1, QPointF(50, 50));
    mgr->m_tGrpOperate.pCurGrpItem = item;
    // The default name is the tool name followed by the item number, here "A 1".
    QCOMPARE(mgr->GetCurrentGraphicsName(), QStringLiteral("A 1"));
    mgr->SetCurrentGraphicsName(QStringLiteral("Crack"));
    QCOMPARE(mgr->GetCurrentGraphicsName(), QStringLiteral("Crack"));
    // Renaming changes only the name; the item keeps its number.
    QCOMPARE(item->m_iNumber, 1);
}

void tst_ZVMeaPluginsMgrTools::automaticMeasurement()
{
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    // With no plugin chosen in this test, the call is still expected to add Layer01 but to create
    // no item on it.
    mgr->CreateAutoMeasureGraphics({QPointF(1, 1), QPointF(9, 9)});
    QCOMPARE(mgr->GetLayerCount(), 2);
    QVERIFY(mgr->m_lstLayers.at(1)->m_lstGrpItems.isEmpty());

    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolA.get();
    // With the background current again, the existing Layer01 is reused and made current instead
    // of another layer being added.
    mgr->SetCurrentLayer(0);
    mgr->CreateAutoMeasureGraphics({QPointF(1, 1), QPointF(9, 9)});
    QCOMPARE(mgr->GetLayerName(1), QStringLiteral("Layer01"));
    QCOMPARE(mgr->GetCurrentLayerIdx(), 1);
    QCOMPARE(mgr->m_lstLayers.at(1)->m_lstGrpItems, QList<ZVMeaGraphItem*>{m_pToolA->last()});
    QCOMPARE(m_pToolA->last()->m_vecCtrlPoints, (QVector<QPointF>{QPointF(1, 1), QPointF(9, 9)}));
    // An empty point list creates no item, so tool A still has made only one.
    mgr->CreateAutoMeasureGraphics({});
    QCOMPARE(m_pToolA->m_lstCreated.size(), 1);
}

// Generates main for the test class; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
ZV_TEST_MAIN(tst_ZVMeaPluginsMgrTools)
#include "tst_zvmeapluginsmgr_tools.moc"
