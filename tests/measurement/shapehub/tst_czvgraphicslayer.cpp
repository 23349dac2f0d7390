/*
 * Tests CZVGraphicsLayer, which keeps one layer's measurement items on a shared CZVGraphicsScene,
 * using fake tools and items from zvmeafakes.h. init builds a shown 640 by 480 view over a scene
 * at (100, 50) sized 400 by 300. It also builds two fake tools, A and B, in a plug-in list that
 * both layers keep by address, and layers 1 and 2 over that scene. Items are made through
 * create(), which arms a tool through the static _tagZVGRAPH_OPERATE::pCurGrpPlugin before
 * CreateGraphics. m_tOp carries the current item and the undo list between layer calls. Tests
 * clear m_tOp.pCurGrpItem before deleting items, and cleanup frees the undo list and requires
 * FakeItem::s_iLive to reach zero.
 */
#include "CZVGraphicsLayer.h"
#include "zvmeafakes.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <memory>

using PointList = QList<QPointF>;
using Rows = QList<QStringList>;
using Counters = QList<unsigned int>;

class tst_CZVGraphicsLayer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void construction();
    void numbering_data();
    void numbering();
    void countersGrow_data();
    void countersGrow();
    void dataRows_data();
    void dataRows();
    void pressPath();
    void pressWithoutToolOnlyRepaints();
    void automaticPath();
    void deleteAndUndelete();
    void currentItemStyleAndSelection();
    void visibilityIdsAndProperties();
    void metricsFlowRecords();
    void initLayerKeepsItemsAlive();

private:
    // Arms the tool through the static plug-in pointer, asks the layer for an item and returns the
    // tool's newest item, or null when the layer refuses.
    FakeItem* create(CZVGraphicsLayer* layer, FakeTool* tool);

    // Owns the view; the scene is parented to it, so m_pScene is a borrowed pointer that goes with
    // the view.
    std::unique_ptr<ZVMeaView> m_pView;
    CZVGraphicsScene* m_pScene = nullptr;
    // Both layers keep this list's address, so it must outlive them.
    QList<ZVGrpInterface*> m_lstPlugins;
    std::unique_ptr<FakeTool> m_pToolA;
    std::unique_ptr<FakeTool> m_pToolB;
    std::unique_ptr<CZVGraphicsLayer> m_pLayer1;
    std::unique_ptr<CZVGraphicsLayer> m_pLayer2;
    // Current item and undo list passed to every layer call; reset at the start and end of each
    // test.
    _tagZVGRAPH_OPERATE m_tOp;
};

void tst_CZVGraphicsLayer::init()
{
    // Class-wide state is reset first, since the layer reads statics such as pCurGrpPlugin and
    // s_tGrpHitInfo.
    MeaTest::resetClassWideState();
    m_pView.reset(new ZVMeaView);
    m_pView->resize(640, 480);
    // The scene rect starts at (100, 50); pressPath's coordinate checks depend on this offset.
    m_pScene = new CZVGraphicsScene(QRectF(100, 50, 400, 300), m_pView.get());
    m_pView->setScene(m_pScene);
    QVERIFY(ZVTest::showAndWait(m_pView.get()));
    // The third argument is the tool's counter slot: A counts in slot 0, B in slot 1.
    m_pToolA.reset(new FakeTool(QStringLiteral("A"), 7, 0));
    m_pToolB.reset(new FakeTool(QStringLiteral("B"), 8, 1));
    m_lstPlugins = {m_pToolA.get(), m_pToolB.get()};
    m_pLayer1.reset(new CZVGraphicsLayer(1, QStringLiteral("one"), m_pScene, &m_lstPlugins));
    m_pLayer2.reset(new CZVGraphicsLayer(2, QStringLiteral("two"), m_pScene, &m_lstPlugins));
    m_tOp = _tagZVGRAPH_OPERATE();
}

void tst_CZVGraphicsLayer::cleanup()
{
    // Layers go first, then the undo list's items, which are out of the scene, and then the view
    // with its scene and every item still in it.
    m_pLayer1.reset();
    m_pLayer2.reset();
    qDeleteAll(m_tOp.lstDelGrpItems);
    m_tOp = _tagZVGRAPH_OPERATE();
    m_pView.reset();
    m_pScene = nullptr;
    // Every FakeItem made during the test must have been destroyed by now.
    QCOMPARE(FakeItem::s_iLive, 0);
}

FakeItem* tst_CZVGraphicsLayer::create(CZVGraphicsLayer* layer, FakeTool* tool)
{
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = tool;
    if (!layer->CreateGraphics(m_tOp))
        return nullptr;
    return tool->last();
}

void tst_CZVGraphicsLayer::construction()
{
    QCOMPARE(m_pLayer1->m_pScene, m_pScene);
    QCOMPARE(m_pLayer1->m_pLstGrpPlugins, &m_lstPlugins);
    QCOMPARE(m_pLayer1->m_lstGrpCount, (Counters{0, 0}));
    QVERIFY(m_pLayer1->m_lstGrpItems.isEmpty());
    QVERIFY(m_pLayer1->m_bVisible);
    QVERIFY(m_pLayer1->m_bCurrent);
    QCOMPARE(m_pLayer1->m_uiLayerId, 1u);
    QCOMPARE(m_pLayer1->m_strLayerName, QStringLiteral("one"));
    QVERIFY(!m_pLayer1->parent());
}

void tst_CZVGraphicsLayer::numbering_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("numbers");
    // a, b: an item of tool A or B; g: an item of a tool whose counter lies beyond the list;
    // x: the last item deleted; C: every item deleted.
    QTest::newRow("first items of a tool") << "a a" << "1 2";
    // Deleting does not lower the counter: after 1 and 2, with 2 deleted, the next item is 3.
    QTest::newRow("a deleted number is not reused") << "a a x a" << "1 2 3";
    QTest::newRow("clearing the layer starts again") << "a a C a" << "1 2 1";
    QTest::newRow("tools counted apart") << "a b a b b" << "1 1 2 2 3";
    // G counts in slot 5 of a two-slot list: the list grows for it, and its numbers run apart from
    // A's.
    QTest::newRow("counter beyond the list") << "g g a g" << "1 2 1 3";
    QTest::newRow("clearing resets grown counters") << "g C g" << "1 1";
}

void tst_CZVGraphicsLayer::numbering()
{
    QFETCH(QString, script);
    QFETCH(QString, numbers);
    // Slot 5 lies past the two counters the layer starts with.
    FakeTool beyond(QStringLiteral("G"), 9, 5);
    QStringList got;
    QStringList names;
    QList<ZVMeaGraphItem*> made;
    for (const QString& step : script.split(QLatin1Char(' '))) {
        if (step == QLatin1String("x")) {
            // Cleared so m_tOp never points at the item about to be deleted.
            m_tOp.pCurGrpItem = nullptr;
            m_pLayer1->DeleteGraphics(made.takeLast());
            continue;
        }
        if (step == QLatin1String("C")) {
            m_tOp.pCurGrpItem = nullptr;
            m_pLayer1->DeleteAllGraphics();
            made.clear();
            continue;
        }
        FakeTool* tool = step == QLatin1String("a") ? m_pToolA.get() : step == QLatin1String("b") ? m_pToolB.get() : &beyond;
        FakeItem* item = create(m_pLayer1.get(), tool);
        QVERIFY(item);
        made.append(item);
        got.append(QString::number(item->m_iNumber));
        // Names are the tool name, a space and the number, such as "A 2".
        QCOMPARE(item->m_strName, tool->m_strName + QLatin1Char(' ') + got.last());
    }
    QCOMPARE(got.join(QLatin1Char(' ')), numbers);
    // The layer's list holds exactly the surviving items, in creation order.
    QCOMPARE(m_pLayer1->m_lstGrpItems, made);
    m_tOp.pCurGrpItem = nullptr;
    m_pLayer1->DeleteAllGraphics();
    // Clearing shrinks the counters back to one per plug-in, even after G grew the list to six.
    QCOMPARE(m_pLayer1->m_lstGrpCount, (Counters{0, 0}));
}

void tst_CZVGraphicsLayer::countersGrow_data()
{
    QTest::addColumn<int>("pluginsAtCreation");
    QTest::addColumn<int>("counterIndex");
    QTest::addColumn<bool>("created");
    QTest::addColumn<Counters>("counters");
    QTest::newRow("layer made before the plug-ins were found") << 0 << 1 << true << Counters{0, 1};
    QTest::newRow("index inside the list") << 2 << 1 << true << Counters{0, 1};
    // Slot 5 grows the list to six entries, with 1 in the last.
    QTest::newRow("index beyond the list") << 2 << 5 << true << Counters{0, 0, 0, 0, 0, 1};
    // Slot -1 and slot 2^30 are refused: no item is made and the counters stay as they were.
    QTest::newRow("negative index: no item") << 2 << -1 << false << Counters{0, 0};
    QTest::newRow("absurd index: no item") << 2 << (1 << 30) << false << Counters{0, 0};
}

void tst_CZVGraphicsLayer::countersGrow()
{
    QFETCH(int, pluginsAtCreation);
    QFETCH(int, counterIndex);
    QFETCH(bool, created);
    QFETCH(Counters, counters);
    // The layer is built over a copy holding only the first pluginsAtCreation tools. The copy is
    // then refilled with both tools, and the layer sees this because it keeps the list's address.
    QList<ZVGrpInterface*> plugins = m_lstPlugins.mid(0, pluginsAtCreation);
    CZVGraphicsLayer layer(3, QStringLiteral("three"), m_pScene, &plugins);
    plugins = m_lstPlugins;
    FakeTool tool(QStringLiteral("T"), 3, counterIndex);
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = &tool;
    QCOMPARE(layer.CreateGraphics(m_tOp), created);
    QCOMPARE(layer.m_lstGrpCount, counters);
    QCOMPARE(layer.m_lstGrpItems.size(), created ? 1 : 0);
    QCOMPARE(tool.m_lstCreated.size(), created ? 1 : 0);
    if (created)
        QCOMPARE(tool.m_lstKinds, QList<int>{0});
    // layer is local, so its items are cleared here before it goes out of scope.
    layer.DeleteAllGraphics();
    m_tOp.pCurGrpItem = nullptr;
}

void tst_CZVGraphicsLayer::dataRows_data()
{
    QTest::addColumn<int>("placed");
    QTest::addColumn<Rows>("itemRows");
    QTest::addColumn<Rows>("expected");
    // The layer overwrites the placeholder in cell 0 of the first row; the expected "7" equals
    // tool A's second constructor argument.
    const Rows two{{"x", "A 1", "3.00"}, {"", "", "4.00"}};
    QTest::newRow("complete item: its number in cell 0 of its first row")
        << 2 << two << Rows{{"7", "A 1", "3.00"}, {"", "", "4.00"}};
    QTest::newRow("more points than needed") << 3 << two << Rows{{"7", "A 1", "3.00"}, {"", "", "4.00"}};
    // Two placed points give rows here; one point or none gives nothing at all.
    QTest::newRow("one point short: no rows") << 1 << two << Rows();
    QTest::newRow("no points: no rows") << 0 << two << Rows();
    QTest::newRow("item without rows") << 2 << Rows() << Rows();
    // An empty first row is extended to hold the number.
    QTest::newRow("empty first row gets the number") << 2 << Rows{{}, {"", "5"}} << Rows{{"7"}, {"", "5"}};
}

void tst_CZVGraphicsLayer::dataRows()
{
    QFETCH(int, placed);
    QFETCH(Rows, itemRows);
    QFETCH(Rows, expected);
    FakeItem* item = create(m_pLayer1.get(), m_pToolA.get());
    QVERIFY(item);
    // Points set at creation are dropped, so only the placed count matters.
    item->m_vecCtrlPoints.clear();
    for (int i = 0; i < placed; ++i)
        item->m_vecCtrlPoints.append(QPointF(i, i));
    item->m_lstRows = itemRows;
    // Rows are appended after what the list already holds, not written over it.
    Rows rows{{"earlier"}};
    m_pLayer1->GetAllGraphicsDataInfo(rows);
    QCOMPARE(rows, Rows{{"earlier"}} + expected);
}

void tst_CZVGraphicsLayer::pressPath()
{
    ZVTest::RepaintWatch repaints({m_pView.get()});
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolA.get();
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_TOOL;
    // Builds a left press at a view position, with its global position, and hands it to layer 1.
    auto press = [this](const QPointF& at) {
        QMouseEvent e(QEvent::MouseButtonPress, at, m_pView->viewport()->mapToGlobal(at.toPoint()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        m_pLayer1->mousePressEvent(&e, m_tOp);
    };

    // Rounded to whole view pixels first, then mapped by the view.
    const QPointF first = m_pView->mapToScene(QPoint(11, 4));
    // The view shows the scene unscaled, shifted by the scene rect's origin: view (11, 4) is scene
    // (111, 54).
    QCOMPARE(first, QPointF(111, 54));
    // (10.5, 3.5) rounds to (11, 4), so it lands on first.
    press(QPointF(10.5, 3.5));
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.ptStart, first);
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent, first);
    FakeItem* item = m_pToolA->last();
    QVERIFY(item);
    QCOMPARE(m_tOp.pCurGrpItem, item);
    QCOMPARE(item->scene(), m_pScene);
    QCOMPARE(item->m_uiLayerId, 1u);
    // The fake records the first press as (0, 0), while the control point holds the scene
    // position.
    QCOMPARE(item->m_lstPressed, PointList{QPointF(0, 0)});
    QCOMPARE(item->m_vecCtrlPoints, QVector<QPointF>{first});
    // The first press switches the hit mode from tool to drawing.
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_DRAWING));
    QCOMPARE(repaints.repainted(), 1);

    // While drawing, the press belongs to the item.
    repaints.restart();
    press(QPointF(30, 20));
    QCOMPARE(item->m_lstPressed, (PointList{QPointF(0, 0), QPointF(130, 70)}));
    QCOMPARE(item->m_vecCtrlPoints, (QVector<QPointF>{first, QPointF(130, 70)}));
    // View (30, 20) became scene (130, 70); after this second press the mode is back to tool and
    // no second item exists.
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_TOOL));
    QCOMPARE(m_pToolA->m_lstCreated.size(), 1);
    QCOMPARE(repaints.repainted(), 1);

    // An armed tool starts the next item, which deselects the last one.
    item->m_bSelected = true;
    repaints.restart();
    press(QPointF(50, 50));
    QCOMPARE(m_pToolA->m_lstCreated.size(), 2);
    QCOMPARE(m_tOp.pCurGrpItem, m_pToolA->last());
    QVERIFY(!item->m_bSelected);
    // The counter carries on, so the new item is A's second.
    QCOMPARE(m_pToolA->last()->m_iNumber, 2);
    QCOMPARE(repaints.repainted(), 1);

    // Double-clicks and moves reach the item only while it is being drawn.
    QMouseEvent move(QEvent::MouseMove, QPointF(60.4, 61.6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    repaints.restart();
    m_pLayer1->mouseMoveEvent(&move, m_tOp);
    // (60.4, 61.6) rounds to (60, 62), which is scene (160, 112); the start stays at the third
    // press, view (50, 50).
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent, QPointF(160, 112));
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.ptStart, QPointF(150, 100));
    QCOMPARE(repaints.repainted(), 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(70, 71), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    repaints.restart();
    m_pLayer1->mouseDoubleClickEvent(&dbl, m_tOp);
    // View (70, 71) is scene (170, 121), and the double-click also moves the start point there.
    QCOMPARE(m_pToolA->last()->m_lstDoubleClicked, PointList{QPointF(170, 121)});
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.ptStart, QPointF(170, 121));
    QCOMPARE(repaints.repainted(), 1);

    // Back in tool mode, the same move and double-click are dropped, with no record and no
    // repaint.
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_TOOL;
    repaints.restart();
    m_pLayer1->mouseMoveEvent(&move, m_tOp);
    m_pLayer1->mouseDoubleClickEvent(&dbl, m_tOp);
    QCOMPARE(m_pToolA->last()->m_lstDoubleClicked.size(), 1);
    QCOMPARE(repaints.repainted(), 0);
}

void tst_CZVGraphicsLayer::pressWithoutToolOnlyRepaints()
{
    ZVTest::RepaintWatch repaints({m_pView.get()});
    // Item count taken to show that the press adds nothing to the scene.
    const int items = m_pScene->items().size();
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // No tool is armed here, so the press makes no item but still repaints once.
    m_pLayer1->mousePressEvent(&e, m_tOp);
    QCOMPARE(m_pScene->items().size(), items);
    QVERIFY(!m_tOp.pCurGrpItem);
    QVERIFY(!m_pLayer1->CreateGraphics(m_tOp));
    QCOMPARE(repaints.repainted(), 1);
}

void tst_CZVGraphicsLayer::automaticPath()
{
    ZVTest::RepaintWatch repaints({m_pView.get()});
    m_pScene->setProperty(ZVMEA_SCALE_FACTOR_PROPERTY, QVariant::fromValue(2.5f));
    const QVector<QPointF> points{QPointF(110, 60), QPointF(200, 90)};

    // No tool armed, so nothing is created.
    m_pLayer2->CreateAutoMeasureGraphics(m_tOp, points);
    QVERIFY(m_pToolA->m_lstCreated.isEmpty());

    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolA.get();
    // An empty point list makes no item either, and neither of these calls repaints.
    m_pLayer2->CreateAutoMeasureGraphics(m_tOp, QVector<QPointF>());
    QVERIFY(m_pToolA->m_lstCreated.isEmpty());
    QCOMPARE(repaints.repainted(), 0);

    m_pLayer2->CreateAutoMeasureGraphics(m_tOp, points);
    FakeItem* item = m_pToolA->last();
    QVERIFY(item);
    QCOMPARE(m_tOp.pCurGrpItem, item);
    QCOMPARE(m_pLayer2->m_lstGrpItems, QList<ZVMeaGraphItem*>{item});
    QCOMPARE(item->scene(), m_pScene);
    QCOMPARE(item->m_uiLayerId, 2u);
    QCOMPARE(item->m_strName, QStringLiteral("A 1"));
    // The item takes the given points as its control points without any press.
    QCOMPARE(item->m_vecCtrlPoints, points);
    QVERIFY(item->m_lstPressed.isEmpty());
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.ptStart, points.first());
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.ptCurrent, points.first());
    // No UpdateScaleFactor on this path: the item takes the factor when it joins the scene.
    QCOMPARE(item->m_fScaleFactor, 2.5f);
    // The scene shows the new item.
    QCOMPARE(repaints.repainted(), 1);
}

void tst_CZVGraphicsLayer::deleteAndUndelete()
{
    FakeItem* a1 = create(m_pLayer1.get(), m_pToolA.get());
    FakeItem* a2 = create(m_pLayer1.get(), m_pToolA.get());
    FakeItem* b1 = create(m_pLayer2.get(), m_pToolB.get());
    QVERIFY(a1 && a2 && b1);
    // Baseline of live fake items: moving an item to the undo list keeps the count, while
    // destroying it lowers the count.
    const int live = FakeItem::s_iLive;

    // An item of another layer is not this layer's to delete.
    m_pLayer1->DeleteGraphics(b1);
    QCOMPARE(FakeItem::s_iLive, live);
    QCOMPARE(b1->scene(), m_pScene);

    // The current item lies on layer 2: layer 1 only forgets it.
    QCOMPARE(m_tOp.pCurGrpItem, b1);
    m_pLayer1->DeleteCurrentGraphics(m_tOp);
    QVERIFY(!m_tOp.pCurGrpItem);
    QVERIFY(m_tOp.lstDelGrpItems.isEmpty());
    QCOMPARE(m_pLayer2->m_lstGrpItems, QList<ZVMeaGraphItem*>{b1});

    // The current item on this layer goes to the undo list, hidden and out of the scene.
    m_tOp.pCurGrpItem = a1;
    m_pLayer1->DeleteCurrentGraphics(m_tOp);
    QVERIFY(!m_tOp.pCurGrpItem);
    QCOMPARE(m_tOp.lstDelGrpItems, QList<ZVMeaGraphItem*>{a1});
    QCOMPARE(m_pLayer1->m_lstGrpItems, QList<ZVMeaGraphItem*>{a2});
    QVERIFY(!a1->scene());
    QVERIFY(!a1->isVisible());
    // a1 is still alive, held by the undo list.
    QCOMPARE(FakeItem::s_iLive, live);

    // Undelete on another layer: the item takes that layer's id and comes back current and selected.
    m_tOp.pCurGrpItem = b1;
    b1->m_bSelected = true;
    m_pLayer2->UnDeleteGraphics(m_tOp);
    QCOMPARE(m_tOp.pCurGrpItem, a1);
    QVERIFY(m_tOp.lstDelGrpItems.isEmpty());
    // The restored item is appended to layer 2's list after b1.
    QCOMPARE(m_pLayer2->m_lstGrpItems, (QList<ZVMeaGraphItem*>{b1, a1}));
    QCOMPARE(a1->m_uiLayerId, 2u);
    QCOMPARE(a1->scene(), m_pScene);
    QVERIFY(a1->isVisible());
    QVERIFY(a1->m_bSelected);
    QVERIFY(!b1->m_bSelected);

    // Nothing to undelete: nothing changes.
    m_pLayer2->UnDeleteGraphics(m_tOp);
    QCOMPARE(m_tOp.pCurGrpItem, a1);

    // Deleting directly destroys the item instead of moving it to the undo list.
    m_pLayer2->DeleteGraphics(a1);
    QCOMPARE(FakeItem::s_iLive, live - 1);
    QCOMPARE(m_pLayer2->m_lstGrpItems, QList<ZVMeaGraphItem*>{b1});
    // a1 is gone, so m_tOp must not keep it.
    m_tOp.pCurGrpItem = nullptr;
}

void tst_CZVGraphicsLayer::currentItemStyleAndSelection()
{
    FakeItem* a1 = create(m_pLayer1.get(), m_pToolA.get());
    FakeItem* a2 = create(m_pLayer1.get(), m_pToolA.get());
    QVERIFY(a1 && a2);
    _tagZVGRAPH_DRAW_PROP style;
    style.penLine = QPen(QColor(10, 200, 30), 3, Qt::DashLine);
    style.iAux = 42;
    style.usAux = 7;
    // a1 gets line and label styles of its own, unlike a2's.
    a1->m_tGrpDrawProp = style;
    _tagZVDATAINFO_DRAW_PROP label;
    label.penBorder = QPen(Qt::blue);
    label.brushBackground = QBrush(Qt::yellow);
    label.bNoBackground = true;
    a1->m_pGraphInfo->SetDataInfoDrawProperty(label);
    a2->m_bSelected = true;

    ZVTest::RepaintWatch repaints({m_pView.get()});
    // Making a1 current copies its styles into the static current-style records and moves the
    // selection from a2 to a1.
    m_pLayer1->SetCurrentGraphics(m_tOp, a1);
    QCOMPARE(m_tOp.pCurGrpItem, a1);
    QVERIFY(a1->m_bSelected);
    QVERIFY(!a2->m_bSelected);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penLine, style.penLine);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.iAux, 42);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.usAux, quint16(7));
    QCOMPARE(ZVMeaGraphInfo::s_tCurDataInfoDrawProp.penBorder, label.penBorder);
    QCOMPARE(ZVMeaGraphInfo::s_tCurDataInfoDrawProp.brushBackground, label.brushBackground);
    QVERIFY(ZVMeaGraphInfo::s_tCurDataInfoDrawProp.bNoBackground);
    QCOMPARE(repaints.repainted(), 1);

    _tagZVGRAPH_DRAW_PROP all;
    all.penLine = QPen(Qt::magenta, 5);
    // One line style and one label style go to every item on the layer.
    m_pLayer1->SetAllDrawProperty(all, label);
    QCOMPARE(a1->m_tGrpDrawProp.penLine, all.penLine);
    QCOMPARE(a2->m_tGrpDrawProp.penLine, all.penLine);
    QCOMPARE(a2->m_pGraphInfo->GetDataInfoDrawProperty().brushBackground, label.brushBackground);
}

void tst_CZVGraphicsLayer::visibilityIdsAndProperties()
{
    FakeItem* a1 = create(m_pLayer1.get(), m_pToolA.get());
    FakeItem* b1 = create(m_pLayer1.get(), m_pToolB.get());
    QVERIFY(a1 && b1);
    // Hiding the layer hides each of its items; showing it brings them back.
    m_pLayer1->SetLayerVisible(false);
    QVERIFY(!m_pLayer1->m_bVisible);
    QVERIFY(!a1->isVisible() && !b1->isVisible());
    m_pLayer1->SetLayerVisible(true);
    QVERIFY(a1->isVisible() && b1->isVisible());

    // A new id is pushed down to every item of the layer.
    m_pLayer1->SetLayerID(4);
    QCOMPARE(m_pLayer1->m_uiLayerId, 4u);
    QCOMPARE(a1->m_uiLayerId, 4u);
    QCOMPARE(b1->m_uiLayerId, 4u);

    // The scale factor is pushed to each item as well.
    m_pLayer1->SetScaleFactor(0.5f);
    QCOMPARE(a1->m_fScaleFactor, 0.5f);
    QCOMPARE(b1->m_fScaleFactor, 0.5f);
}

void tst_CZVGraphicsLayer::metricsFlowRecords()
{
    FakeItem* a1 = create(m_pLayer1.get(), m_pToolA.get());
    FakeItem* a2 = create(m_pLayer1.get(), m_pToolA.get());
    FakeItem* a3 = create(m_pLayer1.get(), m_pToolA.get());
    QVERIFY(a1 && a2 && a3);
    // Only flagged items contribute, so a2 is skipped.
    a1->m_bFlow = true;
    a3->m_bFlow = true;
    // The leading null shows that the layer appends rather than replaces.
    QList<ZVMEAMetricsFlowData*> list{nullptr};
    m_pLayer1->GetAllMetricsFlowData(list);
    // Entries are the addresses of each item's own record, in the layer's order.
    QCOMPARE(list, (QList<ZVMEAMetricsFlowData*>{nullptr, &a1->m_tFlow, &a3->m_tFlow}));
}

void tst_CZVGraphicsLayer::initLayerKeepsItemsAlive()
{
    FakeItem* a1 = create(m_pLayer1.get(), m_pToolA.get());
    QVERIFY(a1);
    // Flags cleared so that the reset back to true can be seen.
    m_pLayer1->m_bVisible = false;
    m_pLayer1->m_bCurrent = false;
    m_pLayer1->InitLayer(6, QStringLiteral("six"));
    QCOMPARE(m_pLayer1->m_uiLayerId, 6u);
    QCOMPARE(m_pLayer1->m_strLayerName, QStringLiteral("six"));
    QVERIFY(m_pLayer1->m_bVisible && m_pLayer1->m_bCurrent);
    // The layer forgets its items without deleting them.
    QVERIFY(m_pLayer1->m_lstGrpItems.isEmpty());
    // After InitLayer the counters read {1, 0, 0, 0}, not the two zeros a fresh layer starts with.
    QCOMPARE(m_pLayer1->m_lstGrpCount, (Counters{1, 0, 0, 0}));
    // The item stays in the scene, which destroys it with itself.
    QCOMPARE(a1->scene(), m_pScene);
    // Cleared so m_tOp keeps no pointer to an item the layer no longer holds; cleanup's live count
    // then depends on the view destroying a1 along with its scene.
    m_tOp.pCurGrpItem = nullptr;
}

ZV_TEST_MAIN(tst_CZVGraphicsLayer)
#include "tst_czvgraphicslayer.moc"
