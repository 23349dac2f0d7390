/*
 * Exercises ZVMeaPluginsMgr through the fakes of zvmeafakes.h: layer creation, renaming,
 * visibility, deletion and renumbering, the class-wide registry of managers, queries that gather
 * rows and metrics-flow data over all layers, data-type names per tool, and observer registration.
 * init() resets class-wide state, installs two fake tools A and B as the manager's plug-in list
 * and attaches a CodeRecorder. cleanup() detaches it and checks that every manager has left the
 * registry and no FakeItem is alive, so each test must destroy every manager and item it makes.
 * Layers get their items through fillLayers(), which first makes tool A the current plug-in.
 */
#include "zvmeafakes.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <memory>

using Rows = QList<QStringList>;

class tst_ZVMeaPluginsMgr : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void construction_data();
    void construction();
    void newViewTakesTheFirstViewsCursor();
    void layerOperations();
    void badIndices_data();
    void badIndices();
    void deleteLayerRenumbers();
    void deleteAllLayers();
    void destructionSendsChangedWhileRegistered();
    void registryOrder();
    void dataQueries();
    void dataTypeNames_data();
    void dataTypeNames();
    void metricsFlowEdits();
    void observers();
    void initEnvironment();

private:
    // Makes layers 1 to @p count - 1 of @p mgr with one complete item of tool A each.
    QList<FakeItem*> fillLayers(ZVMeaPluginsMgr* mgr, int count);

    // The fake tools are owned here while their raw pointers sit in
    // ZVMeaPluginsMgr::m_lstGrpPlugins; init() replaces both before each test.
    std::unique_ptr<FakeTool> m_pToolA;
    std::unique_ptr<FakeTool> m_pToolB;
    // Records each notification code the manager sends; its m_fnAnswer lets a test react while a
    // code is being delivered.
    CodeRecorder m_tRecorder;
};

void tst_ZVMeaPluginsMgr::init()
{
    // Clears class-wide state left by an earlier test before the new tools and observer are
    // registered.
    MeaTest::resetClassWideState();
    m_pToolA.reset(new FakeTool(QStringLiteral("A"), 7, 0));
    m_pToolB.reset(new FakeTool(QStringLiteral("B"), 8, 1));
    ZVMeaPluginsMgr::m_lstGrpPlugins = {m_pToolA.get(), m_pToolB.get()};
    m_tRecorder = CodeRecorder();
    // Attached anew for each test because cleanup() detaches it; tests that want the codes of a
    // single call clear its list first.
    ZVMeaPluginsMgr::AttachObserver(&m_tRecorder);
}

void tst_ZVMeaPluginsMgr::cleanup()
{
    ZVMeaPluginsMgr::DetachObserver(&m_tRecorder);
    // Every manager made in a test must be gone by now, and every FakeItem freed, whether by a
    // layer, the undo list or a scene.
    QVERIFY(ZVMeaPluginsMgr::m_tMeaMgrList.isEmpty());
    QCOMPARE(FakeItem::s_iLive, 0);
}

QList<FakeItem*> tst_ZVMeaPluginsMgr::fillLayers(ZVMeaPluginsMgr* mgr, int count)
{
    QList<FakeItem*> items;
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolA.get();
    // Starts at the current layer count, so only missing layers are added; each CreateLayer makes
    // the new layer current, so the item lands on it. For count 3 on a fresh manager, i runs 1 and
    // 2, making L1 and L2 with items from (1,1) to (11,1) and from (2,2) to (12,2).
    for (int i = mgr->m_lstLayers.size(); i < count; ++i) {
        mgr->CreateLayer(QStringLiteral("L%1").arg(i));
        mgr->GetCurrentLayer()->CreateAutoMeasureGraphics(mgr->m_tGrpOperate, {QPointF(i, i), QPointF(i + 10, i)});
        // The returned list is in layer order: items.at(k) lies on layer k + 1.
        items.append(m_pToolA->last());
    }
    return items;
}

void tst_ZVMeaPluginsMgr::construction_data()
{
    QTest::addColumn<bool>("overlaysOn");
    QTest::newRow("overlays off") << false;
    QTest::newRow("overlays on") << true;
}

void tst_ZVMeaPluginsMgr::construction()
{
    QFETCH(bool, overlaysOn);
    // The three overlays take these class-wide switches when the manager is built, which the
    // isVisible check below relies on.
    ZVMeaPluginsMgr::m_tMeaToolState.bShowRuler = overlaysOn;
    ZVMeaPluginsMgr::m_tMeaToolState.bShowScale = overlaysOn;
    ZVMeaPluginsMgr::m_tMeaToolState.bShowGrid = overlaysOn;
    QObject owner;
    auto* view = new ZVMeaView;
    // The scene is a child of the view, so deleting the view at the end also frees the scene; the
    // manager is deleted first, while its scene still exists.
    auto* scene = new CZVGraphicsScene(QRectF(0, 0, 320, 240), view);
    auto* mgr = new ZVMeaPluginsMgr(scene, &owner);

    QCOMPARE(mgr->parent(), &owner);
    QCOMPARE(mgr->m_iCurLayer, 0);
    QCOMPARE(mgr->GetCurrentLayerIdx(), 0);
    QVERIFY(!mgr->m_tGrpOperate.pCurGrpItem);
    QVERIFY(mgr->m_tGrpOperate.lstDelGrpItems.isEmpty());
    QCOMPARE(mgr->m_pScene, scene);
    QCOMPARE(mgr->m_fScaleFactor, 1.0f);
    // The factor is also published as a scene property.
    QCOMPARE(scene->property(ZVMEA_SCALE_FACTOR_PROPERTY), QVariant::fromValue(1.0f));
    QCOMPARE(mgr->GetLayerCount(), 1);
    QCOMPARE(mgr->GetSceneRect(), QRectF(0, 0, 320, 240));
    _tagZVMEA_LAYER_PROP prop;
    QVERIFY(mgr->GetLayerProperty(0, prop));
    QCOMPARE(prop.strName, QStringLiteral("Background"));
    QVERIFY(prop.bVisible);
    QVERIFY(prop.bCurrent);
    QCOMPARE(prop.uiLayerId, 0u);
    QCOMPARE(mgr->GetCurrentLayer(), mgr->m_lstLayers.at(0));
    // One counter per registered tool: two here for A and B, one in initEnvironment where a single
    // plug-in is loaded.
    QCOMPARE(mgr->GetCurrentLayer()->m_lstGrpCount.size(), 2);
    QVERIFY(!mgr->GetCurrentLayer()->parent());
    // Constructing a manager registers it in the class-wide list; deleting it removes it again.
    QCOMPARE(ZVMeaPluginsMgr::m_tMeaMgrList, QList<ZVMeaPluginsMgr*>{mgr});

    QVERIFY(mgr->GetClassCntMgr());
    QCOMPARE(mgr->GetClassCntMgr(), mgr->m_pClassCntMgr);
    QVERIFY(mgr->GetClassCntMgr()->m_lstClass.isEmpty());
    for (QGraphicsItem* overlay : {static_cast<QGraphicsItem*>(mgr->m_pRuler), static_cast<QGraphicsItem*>(mgr->m_pScale),
                                   static_cast<QGraphicsItem*>(mgr->m_pGrid)}) {
        QVERIFY(overlay);
        QCOMPARE(overlay->scene(), static_cast<QGraphicsScene*>(scene));
        QCOMPARE(overlay->isVisible(), overlaysOn);
    }
    QCOMPARE(mgr->m_pRuler->GetScaleFactor(), 1.0f);
    QCOMPARE(mgr->m_pScale->GetScaleFactor(), 1.0f);

    delete mgr;
    QVERIFY(ZVMeaPluginsMgr::m_tMeaMgrList.isEmpty());
    delete view;
}

void tst_ZVMeaPluginsMgr::newViewTakesTheFirstViewsCursor()
{
    auto first = std::make_unique<MeaViewSet>(QRectF(0, 0, 200, 100));
    // Turning on the delete state gives the view's viewport the forbidden cursor; a manager built
    // while another exists copies the first one's cursor.
    ZVMeaPluginsMgr::SetGraphicsDeleteState(true);
    QCOMPARE(first->m_pView->viewport()->cursor().shape(), Qt::ForbiddenCursor);
    {
        MeaViewSet second(QRectF(0, 0, 200, 100));
        QCOMPARE(second.m_pView->viewport()->cursor().shape(), Qt::ForbiddenCursor);
    }
    // Alone again, a new first manager keeps its view's own cursor.
    first->m_pView->viewport()->setCursor(Qt::WaitCursor);
    first.reset();
    MeaViewSet alone(QRectF(0, 0, 200, 100));
    QCOMPARE(alone.m_pView->viewport()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(ZVMeaPluginsMgr::m_tMeaMgrList, QList<ZVMeaPluginsMgr*>{alone.m_pMgr});
}

void tst_ZVMeaPluginsMgr::layerOperations()
{
    MeaViewSet set(QRectF(0, 0, 200, 100));
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    QVERIFY(mgr->CreateLayer(QStringLiteral("first")));
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolA.get();
    mgr->GetCurrentLayer()->CreateAutoMeasureGraphics(mgr->m_tGrpOperate, {QPointF(1, 1), QPointF(9, 9)});
    FakeItem* item = m_pToolA->last();
    QVERIFY(mgr->CreateLayer(QStringLiteral("second")));
    // Each new layer becomes current: Background is 0, "first" 1, "second" 2.
    QCOMPARE(mgr->GetCurrentLayerIdx(), 2);
    QCOMPARE(mgr->GetLayerName(1), QStringLiteral("first"));
    QVERIFY(mgr->SetLayerName(1, QStringLiteral("renamed")));
    QCOMPARE(mgr->GetLayerName(1), QStringLiteral("renamed"));

    QVERIFY(mgr->SetLayerVisible(1, false));
    QVERIFY(!mgr->m_lstLayers.at(1)->m_bVisible);
    // Hiding a layer hides its items too.
    QVERIFY(!item->isVisible());
    // Making a layer current shows it again, with its items.
    QVERIFY(mgr->SetCurrentLayer(1));
    QVERIFY(mgr->m_lstLayers.at(1)->m_bVisible);
    QVERIFY(item->isVisible());
    QVERIFY(mgr->m_lstLayers.at(1)->m_bCurrent);
    QVERIFY(!mgr->m_lstLayers.at(2)->m_bCurrent);

    QList<_tagZVMEA_LAYER_PROP> props;
    // A stale entry placed first; the size of 3 after the call shows the list is replaced, not
    // appended to.
    props.append(_tagZVMEA_LAYER_PROP());
    mgr->GetAllLayerProperty(props);
    QCOMPARE(props.size(), 3);
    const QStringList names{"Background", "renamed", "second"};
    for (int i = 0; i < props.size(); ++i) {
        QCOMPARE(props.at(i).uiLayerId, uint(i));
        QCOMPARE(props.at(i).strName, names.at(i));
        QCOMPARE(props.at(i).bCurrent, i == 1);
        QVERIFY(props.at(i).bVisible);
    }
}

void tst_ZVMeaPluginsMgr::badIndices_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    // 3 equals the layer count after fillLayers(mgr, 3), the first index past the end.
    QTest::newRow("count") << 3;
    QTest::newRow("far beyond") << 1000;
}

void tst_ZVMeaPluginsMgr::badIndices()
{
    QFETCH(int, index);
    MeaViewSet set(QRectF(0, 0, 200, 100));
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    const QList<FakeItem*> items = fillLayers(mgr, 3);
    mgr->SetCurrentLayer(1);
    mgr->m_tGrpOperate.pCurGrpItem = items.first();
    items.first()->m_bFlow = true;
    items.first()->m_dTolerance = 0.25;

    QVERIFY(mgr->GetLayerName(index).isNull());
    QVERIFY(!mgr->SetLayerName(index, QStringLiteral("x")));
    QVERIFY(!mgr->SetLayerVisible(index, false));
    _tagZVMEA_LAYER_PROP prop;
    prop.strName = QStringLiteral("kept");
    QVERIFY(!mgr->GetLayerProperty(index, prop));
    QCOMPARE(prop.strName, QStringLiteral("kept"));
    QVERIFY(!mgr->SetCurrentLayer(index));
    // A refused delete returns 1; every call here must leave the state set up above untouched.
    QCOMPARE(mgr->DeleteLayer(index), 1);
    mgr->SetGraphicsTolerance(index, 9.0);
    // These setters return nothing; the unchanged tolerance and item count below show the bad
    // index was ignored.
    mgr->SetGraphicsDataType(index, QStringLiteral("Length"));

    QCOMPARE(mgr->GetCurrentLayerIdx(), 1);
    QCOMPARE(mgr->GetLayerCount(), 3);
    QVERIFY(mgr->m_lstLayers.at(1)->m_bCurrent);
    QCOMPARE(mgr->m_tGrpOperate.pCurGrpItem, items.first());
    QCOMPARE(items.first()->m_dTolerance, 0.25);
    // Layers 1 and 2 each still hold their item.
    QCOMPARE(FakeItem::s_iLive, 2);

    // The background layer and the current layer keep their visibility.
    QVERIFY(!mgr->SetLayerVisible(0, false));
    QVERIFY(!mgr->SetLayerVisible(1, false));
    QVERIFY(mgr->m_lstLayers.at(0)->m_bVisible);
    QVERIFY(mgr->m_lstLayers.at(1)->m_bVisible);
}

void tst_ZVMeaPluginsMgr::deleteLayerRenumbers()
{
    MeaViewSet set(QRectF(0, 0, 200, 100));
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    const QList<FakeItem*> items = fillLayers(mgr, 5);
    QCOMPARE(mgr->GetCurrentLayerIdx(), 4);
    FakeItem* onTwo = items.at(1);
    FakeItem* onFour = items.at(3);
    QCOMPARE(onTwo->m_uiLayerId, 2u);
    mgr->m_tGrpOperate.pCurGrpItem = onTwo;

    // Layer 4 is current, so its deletion is refused with 1 and the count stays 5.
    QCOMPARE(mgr->DeleteLayer(4), 1);
    QCOMPARE(mgr->GetLayerCount(), 5);

    // Deleting layer 2 returns 2, frees its item and clears the current item because that item
    // lived there: 4 items become 3, the current index drops from 4 to 3, and higher layers move
    // down one with their ids, so L3 becomes index 2 and onFour's id becomes 3.
    QCOMPARE(mgr->DeleteLayer(2), 2);
    QVERIFY(!mgr->m_tGrpOperate.pCurGrpItem);
    QCOMPARE(FakeItem::s_iLive, 3);
    QCOMPARE(mgr->GetLayerCount(), 4);
    QCOMPARE(mgr->GetCurrentLayerIdx(), 3);
    for (int i = 0; i < mgr->GetLayerCount(); ++i) {
        QCOMPARE(mgr->m_lstLayers.at(i)->m_uiLayerId, uint(i));
        QCOMPARE(mgr->m_lstLayers.at(i)->m_bCurrent, i == 3);
    }
    QCOMPARE(mgr->GetLayerName(2), QStringLiteral("L3"));
    QCOMPARE(mgr->GetLayerName(3), QStringLiteral("L4"));
    QCOMPARE(onFour->m_uiLayerId, 3u);

    // The background layer is emptied and kept, and its counters start again.
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolB.get();
    mgr->m_lstLayers.at(0)->CreateGraphics(mgr->m_tGrpOperate);
    // Creating with tool B raises B's counter, the second slot.
    QCOMPARE(mgr->m_lstLayers.at(0)->m_lstGrpCount, (QList<unsigned int>{0, 1}));
    // Deleting the background returns 0 and empties that layer instead of removing it.
    QCOMPARE(mgr->DeleteLayer(0), 0);
    QVERIFY(!mgr->m_tGrpOperate.pCurGrpItem);
    QVERIFY(mgr->m_lstLayers.at(0)->m_lstGrpItems.isEmpty());
    QCOMPARE(mgr->m_lstLayers.at(0)->m_lstGrpCount, (QList<unsigned int>{0, 0}));
    QCOMPARE(mgr->GetLayerCount(), 4);
    QCOMPARE(FakeItem::s_iLive, 3);
}

void tst_ZVMeaPluginsMgr::deleteAllLayers()
{
    MeaViewSet set(QRectF(0, 0, 200, 100));
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolB.get();
    // The background holds one item of tool B; fillLayers then adds A items on layers 1 to 3.
    mgr->m_lstLayers.at(0)->CreateAutoMeasureGraphics(mgr->m_tGrpOperate, {QPointF(1, 1), QPointF(5, 5)});
    FakeItem* background = m_pToolB->last();
    const QList<FakeItem*> items = fillLayers(mgr, 4);
    mgr->SetCurrentLayer(3);
    // The current item of layer 3 moves to the undo list lstDelGrpItems and stays alive.
    mgr->GetCurrentLayer()->DeleteCurrentGraphics(mgr->m_tGrpOperate);
    QCOMPARE(mgr->m_tGrpOperate.lstDelGrpItems.size(), 1);
    mgr->m_tGrpOperate.pCurGrpItem = items.first();
    m_tRecorder.m_lstCodes.clear();

    QVERIFY(mgr->DeleteAllLayers());
    // A single GRAPHICS_CHANGED for the whole call, not one per layer.
    QCOMPARE(m_tRecorder.m_lstCodes, QList<int>{ZVMEA_NOTIFY_GRAPHICS_CHANGED});
    QCOMPARE(mgr->GetLayerCount(), 1);
    QCOMPARE(mgr->GetCurrentLayerIdx(), 0);
    QVERIFY(mgr->m_lstLayers.at(0)->m_bCurrent);
    QVERIFY(!mgr->m_tGrpOperate.pCurGrpItem);
    QVERIFY(mgr->m_tGrpOperate.lstDelGrpItems.isEmpty());
    // The undo list's item is freed with the others; the background keeps its item.
    QCOMPARE(FakeItem::s_iLive, 1);
    QCOMPARE(mgr->m_lstLayers.at(0)->m_lstGrpItems, QList<ZVMeaGraphItem*>{background});
    QCOMPARE(background->scene(), static_cast<QGraphicsScene*>(set.m_pScene));
}

void tst_ZVMeaPluginsMgr::destructionSendsChangedWhileRegistered()
{
    auto set = std::make_unique<MeaViewSet>(QRectF(0, 0, 200, 100));
    ZVMeaPluginsMgr* mgr = set->m_pMgr;
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolB.get();
    mgr->m_lstLayers.at(0)->CreateAutoMeasureGraphics(mgr->m_tGrpOperate, {QPointF(1, 1), QPointF(5, 5)});
    FakeItem* background = m_pToolB->last();
    fillLayers(mgr, 3);
    // Moves layer 2's item to the undo list; the live items are the background's, layer 1's and
    // that one.
    mgr->GetCurrentLayer()->DeleteCurrentGraphics(mgr->m_tGrpOperate);
    QCOMPARE(FakeItem::s_iLive, 3);

    QList<bool> registered;
    // Records, at the moment the change notice arrives, whether the manager is still registered;
    // the expected true shows the notice goes out before the manager leaves the list.
    m_tRecorder.m_fnAnswer = [&registered, mgr](int code, void*) {
        if (code == ZVMEA_NOTIFY_GRAPHICS_CHANGED)
            registered.append(ZVMeaPluginsMgr::m_tMeaMgrList.contains(mgr));
    };
    m_tRecorder.m_lstCodes.clear();
    const QGraphicsItem* ruler = mgr->m_pRuler;
    set->dropManager();
    QCOMPARE(m_tRecorder.m_lstCodes, QList<int>{ZVMEA_NOTIFY_GRAPHICS_CHANGED});
    QCOMPARE(registered, QList<bool>{true});
    QVERIFY(ZVMeaPluginsMgr::m_tMeaMgrList.isEmpty());
    // The overlays left the scene; the background's item stays in it and goes with it.
    QVERIFY(!set->m_pScene->items().contains(const_cast<QGraphicsItem*>(ruler)));
    QCOMPARE(FakeItem::s_iLive, 1);
    QCOMPARE(background->scene(), static_cast<QGraphicsScene*>(set->m_pScene));
    // The lambda captures a local list and the destroyed manager, so it is cleared before the set
    // is destroyed.
    m_tRecorder.m_fnAnswer = nullptr;
    set.reset();
    // Destroying the scene freed the background's item.
    QCOMPARE(FakeItem::s_iLive, 0);
}

void tst_ZVMeaPluginsMgr::registryOrder()
{
    auto a = std::make_unique<MeaViewSet>(QRectF(0, 0, 10, 10));
    auto b = std::make_unique<MeaViewSet>(QRectF(0, 0, 10, 10));
    auto c = std::make_unique<MeaViewSet>(QRectF(0, 0, 10, 10));
    // The registry keeps construction order, and removing the middle manager leaves the others in
    // that order.
    QCOMPARE(ZVMeaPluginsMgr::m_tMeaMgrList, (QList<ZVMeaPluginsMgr*>{a->m_pMgr, b->m_pMgr, c->m_pMgr}));
    b.reset();
    QCOMPARE(ZVMeaPluginsMgr::m_tMeaMgrList, (QList<ZVMeaPluginsMgr*>{a->m_pMgr, c->m_pMgr}));
    a.reset();
    c.reset();
}

void tst_ZVMeaPluginsMgr::dataQueries()
{
    MeaViewSet set(QRectF(0, 0, 200, 100));
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    const QList<FakeItem*> items = fillLayers(mgr, 3);
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolB.get();
    mgr->m_lstLayers.at(0)->CreateAutoMeasureGraphics(mgr->m_tGrpOperate, {QPointF(1, 1), QPointF(5, 5)});
    FakeItem* background = m_pToolB->last();
    background->m_lstRows = {{"", "B 1", "0.5"}};
    items.at(0)->m_lstRows = {{"", "A 1", "1"}, {"", "", "2"}};
    items.at(1)->m_lstRows = {{"", "A 1", "3"}};
    background->m_bFlow = true;
    items.at(1)->m_bFlow = true;

    Rows rows;
    mgr->GetAllGraphicsDataInfo(rows);
    // Background rows come first, then layers in order. The empty first cell is filled with "8" on
    // tool B's row and "7" on tool A's, the numbers those fakes were built with, while the
    // continuation row {"", "", "2"} keeps its empty first cell.
    QCOMPARE(rows, (Rows{{"8", "B 1", "0.5"}, {"7", "A 1", "1"}, {"", "", "2"}, {"7", "A 1", "3"}}));
    QList<ZVMEAMetricsFlowData*> flow;
    mgr->GetAllMetricsFlowData(flow);
    // Only items with m_bFlow contribute, in the same layer order, and the pointers point into the
    // items themselves.
    QCOMPARE(flow, (QList<ZVMEAMetricsFlowData*>{&background->m_tFlow, &items.at(1)->m_tFlow}));
    QCOMPARE(mgr->GetAutoMeasureShapeType(), 0);
    QCOMPARE(mgr->GetAutoMeasureSelectNum(), 2);
}

void tst_ZVMeaPluginsMgr::dataTypeNames_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("withMap");
    QTest::addColumn<QStringList>("expected");
    // Tool B's map yields names in ascending key order: Length, Area, then 1000, which has no name
    // and gives an empty string; the map's bool values play no part.
    QTest::newRow("keys in ascending order, one without a name") << "B" << true << QStringList{"Length", "Area", ""};
    // A second tool also named "A" is appended with Area, but only the first "A" in the list is
    // used.
    QTest::newRow("the first tool of a name") << "A" << true << QStringList{"Angle"};
    QTest::newRow("tool without data types") << "B" << false << QStringList();
    QTest::newRow("names compared exactly") << "b" << true << QStringList();
    QTest::newRow("no such tool") << "Z" << true << QStringList();
}

void tst_ZVMeaPluginsMgr::dataTypeNames()
{
    QFETCH(QString, tool);
    QFETCH(bool, withMap);
    QFETCH(QStringList, expected);
    ZVMeaGraphItem::s_mapDataTypeString = {{ZVGRAPH_DATA_LENGTH, "Length"}, {ZVGRAPH_DATA_ANGLE, "Angle"},
                                           {ZVGRAPH_DATA_AREA, "Area"}};
    // Local tool, dropped from the list by the next init(); set is declared after it, so the
    // manager is destroyed first.
    FakeTool secondA(QStringLiteral("A"), 9, 2);
    secondA.m_mapDataTypes = {{ZVGRAPH_DATA_AREA, true}};
    m_pToolA->m_mapDataTypes = {{ZVGRAPH_DATA_ANGLE, false}};
    m_pToolB->m_mapDataTypes = {{ZVGRAPH_DATA_AREA, true}, {ZVGRAPH_DATA_LENGTH, false}, {_tagZVGRAPH_DATA_TYPE(1000), true}};
    // With m_bMap false, tool B gives no map and the result is empty.
    m_pToolB->m_bMap = withMap;
    ZVMeaPluginsMgr::m_lstGrpPlugins.append(&secondA);
    MeaViewSet set(QRectF(0, 0, 10, 10));
    const QStringList names = set.m_pMgr->GetDataTypeStringList(tool);
    QCOMPARE(names, expected);
}

void tst_ZVMeaPluginsMgr::metricsFlowEdits()
{
    MeaViewSet set(QRectF(0, 0, 200, 100));
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    const QList<FakeItem*> items = fillLayers(mgr, 4);
    items.at(0)->m_bFlow = true;
    items.at(2)->m_bFlow = true;
    // Index 1 addresses the second item with metrics-flow data, items.at(2) on layer 3, not layer
    // 1: only items.at(0) and items.at(2) carry flow data.
    mgr->SetGraphicsTolerance(1, 0.75);
    QCOMPARE(items.at(2)->m_dTolerance, 0.75);
    QCOMPARE(items.at(0)->m_dTolerance, 0.0);
}

void tst_ZVMeaPluginsMgr::observers()
{
    CodeRecorder other;
    ZVMeaPluginsMgr::AttachObserver(&other);
    // Attaching twice keeps both entries and a null observer is skipped, so each class-wide list
    // ends with other twice.
    ZVMeaPluginsMgr::AttachObserver(&other);
    ZVMeaPluginsMgr::AttachObserver(nullptr);
    QCOMPARE(ZVMeaScale::s_lstObserver, (QList<ZVObserver*>{&m_tRecorder, &other, &other}));
    QCOMPARE(ZVMeaRuler::s_lstObserver, (QList<ZVObserver*>{&m_tRecorder, &other, &other}));
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_REDRAW, nullptr);
    // Two codes arrive because other is registered twice.
    QCOMPARE(other.m_lstCodes, (QList<int>{ZVMEA_NOTIFY_REDRAW, ZVMEA_NOTIFY_REDRAW}));

    // One call removes both copies.
    ZVMeaPluginsMgr::DetachObserver(&other);
    QCOMPARE(ZVMeaScale::s_lstObserver, QList<ZVObserver*>{&m_tRecorder});
    QCOMPARE(ZVMeaRuler::s_lstObserver, QList<ZVObserver*>{&m_tRecorder});
    other.m_lstCodes.clear();
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_REDRAW, nullptr);
    QVERIFY(other.m_lstCodes.isEmpty());
}

void tst_ZVMeaPluginsMgr::initEnvironment()
{
    ZVMeaPluginsMgr::m_lstGrpPlugins.clear();
    // Cleared first so the count below holds only what InitEnvironment loaded.
    ZVMeaPluginsMgr::InitEnvironment();
    QVERIFY(ZVMeaPluginsMgr::m_bLoadGrpPlugins);
    QCOMPARE(ZVMeaPluginsMgr::m_lstGrpPlugins.size(), 1);
    QCOMPARE(ZVMeaPluginsMgr::m_lstGrpPlugins.first()->GetPluginInfo().strName, QStringLiteral("Test tool"));
    MeaViewSet set(QRectF(0, 0, 10, 10));
    // A manager built afterwards has a single counter, matching the one loaded tool.
    QCOMPARE(set.m_pMgr->GetCurrentLayer()->m_lstGrpCount, QList<unsigned int>{0});
}

ZV_TEST_MAIN(tst_ZVMeaPluginsMgr)
#include "tst_zvmeapluginsmgr.moc"
