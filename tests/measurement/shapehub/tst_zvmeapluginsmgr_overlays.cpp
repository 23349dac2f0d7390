/*
 * Exercises ZVMeaPluginsMgr's calibration, precision, ruler, scale bar and grid overlays, draw
 * properties, repaint requests and combined-image saving across one or more views built by
 * MeaViewSet. init resets class-wide state, registers FakeTool A as the only graphics plugin and
 * attaches a CodeRecorder that collects notification codes. cleanup detaches the recorder and
 * requires that no manager is still registered and no FakeItem is alive, so every view set must be
 * destroyed before a test returns. FactorWatcher records the order in which scenes get their scale
 * factor property, specimen paints a background image, and differing compares two grabs pixel by
 * pixel.
 */
#include "zvmeacalibration.h"
#include "zvmeafakes.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QLinearGradient>
#include <QPainter>
#include <QImageReader>
#include <QTemporaryDir>

#include <memory>

namespace
{
// Records, in order, which of the watched scenes had its scale factor written.
class FactorWatcher : public QObject
{
public:
    // The scene is tagged with the index that eventFilter records when its factor property is
    // written.
    void watch(QObject* scene, int index)
    {
        scene->installEventFilter(this);
        m_mapIndex.insert(scene, index);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Setting a dynamic property sends QDynamicPropertyChangeEvent to the object, which this
        // filter sees first; an unwatched object would be recorded as index 0 by QMap::value.
        // Returning false lets the event go on.
        if (event->type() == QEvent::DynamicPropertyChange
            && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == ZVMEA_SCALE_FACTOR_PROPERTY)
            m_lstOrder.append(m_mapIndex.value(watched));
        return false;
    }

    QMap<QObject*, int> m_mapIndex;
    QList<int> m_lstOrder;
};

// A grey microscope-like image: a soft gradient with darker round cells.
QPixmap specimen(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(70, 74, 78));
    gradient.setColorAt(1, QColor(120, 124, 128));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 44, 48), 2));
    painter.setBrush(QColor(95, 100, 104));
    // Centres step through the image by modulo; for example, i = 1 gives (93, 157) on a 640x480
    // image. A height of exactly 80 would make the modulo divide by zero.
    for (int i = 0; i < 12; ++i)
        painter.drawEllipse(QPointF(40 + (i * 53) % size.width(), 60 + (i * 97) % (size.height() - 80)), 22, 18);
    return QPixmap::fromImage(image);
}

// Returns the bounding box of the pixels that differ between @p a and @p b, and their count.
QRect differing(const QImage& a, const QImage& b, int* count)
{
    // A null QRect adds nothing under |=, so the box becomes the union of the differing pixels and
    // stays null when the images match; b must be at least as large as a.
    QRect box;
    *count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                box |= QRect(x, y, 1, 1);
                ++*count;
            }
        }
    }
    return box;
}

bool writeOldFile(const QString& path)
{
    QFile old(path);
    return old.open(QIODevice::WriteOnly) && old.write("old contents") > 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing file reads as a marker text, so a comparison with the old contents fails instead
    // of matching.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
}

class tst_ZVMeaPluginsMgrOverlays : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scaleFactor_data();
    void scaleFactor();
    void calibrationReachesEveryViewInOrder();
    void newViewTakesTheCalibrationInForce();
    void emptySceneHasNoOverlayLoop();
    void precision_data();
    void precision();
    void showOverlays_data();
    void showOverlays();
    void showOnOneView();
    void drawProperties();
    void repaintRequests();
    void combinedImage_data();
    void combinedImage();
    void combinedImageFailuresKeepTheOldFile_data();
    void combinedImageFailuresKeepTheOldFile();
    void drawnLineLabelAndOverlays();

private:
    std::unique_ptr<FakeTool> m_pToolA;
    CodeRecorder m_tRecorder;
};

void tst_ZVMeaPluginsMgrOverlays::init()
{
    MeaTest::resetClassWideState();
    m_pToolA.reset(new FakeTool(QStringLiteral("A"), 7, 0));
    // Only FakeTool A is offered, so items created in these tests come from it.
    ZVMeaPluginsMgr::m_lstGrpPlugins = {m_pToolA.get()};
    // A fresh recorder drops the codes and any answer callback left by the previous test.
    m_tRecorder = CodeRecorder();
    ZVMeaPluginsMgr::AttachObserver(&m_tRecorder);
}

void tst_ZVMeaPluginsMgrOverlays::cleanup()
{
    ZVMeaPluginsMgr::DetachObserver(&m_tRecorder);
    QVERIFY(ZVMeaPluginsMgr::m_tMeaMgrList.isEmpty());
    QCOMPARE(FakeItem::s_iLive, 0);
}

void tst_ZVMeaPluginsMgrOverlays::scaleFactor_data()
{
    QTest::addColumn<QString>("imageSize");
    QTest::addColumn<QSizeF>("scene");
    QTest::addColumn<float>("factor");
    // Width and height ratios must agree for a factor other than 1. Here 2592/1296 = 1944/972 = 2
    // gives 2, while 2592/1296 = 2 against 1944/1944 = 1 gives 1. Sizes that are empty, zero,
    // negative, beyond int, or not two integers joined by a lower-case x also give 1.
    QTest::newRow("2592x1944 on 1296x972") << "2592x1944" << QSizeF(1296, 972) << 2.0f;
    QTest::newRow("2592x1944 on 1296x1944: ratios differ") << "2592x1944" << QSizeF(1296, 1944) << 1.0f;
    QTest::newRow("2592x1944 on 5184x3888") << "2592x1944" << QSizeF(5184, 3888) << 0.5f;
    QTest::newRow("same size") << "2592x1944" << QSizeF(2592, 1944) << 1.0f;
    QTest::newRow("ratios 0.0004 apart") << "2593x1944" << QSizeF(1296, 972) << 1.0f;
    // 1000/400.5 and 500/200.25 both equal 2000/801, so the ratios agree and the factor is that
    // value.
    QTest::newRow("fractional scene") << "1000x500" << QSizeF(400.5, 200.25) << float(1000 / 400.5);
    QTest::newRow("typed without image") << "" << QSizeF(1296, 972) << 1.0f;
    QTest::newRow("0x0") << "0x0" << QSizeF(1296, 972) << 1.0f;
    QTest::newRow("abcxdef") << "abcxdef" << QSizeF(1296, 972) << 1.0f;
    QTest::newRow("negative sizes") << "-2592x-1944" << QSizeF(1296, 972) << 1.0f;
    QTest::newRow("height missing") << "2592x" << QSizeF(1296, 972) << 1.0f;
    QTest::newRow("width missing") << "x1944" << QSizeF(1296, 972) << 1.0f;
    QTest::newRow("capital X") << "2592X1944" << QSizeF(1296, 972) << 1.0f;
    QTest::newRow("three numbers") << "2592x1944x3" << QSizeF(1296, 972) << 1.0f;
    QTest::newRow("fraction") << "2592.5x1944" << QSizeF(1296, 972) << 1.0f;
    QTest::newRow("beyond int") << "99999999999x1944" << QSizeF(1296, 972) << 1.0f;
    // A quarter turn swaps the scene's sides, not the size of a pixel.
    QTest::newRow("2592x1944 on 972x1296, turned") << "2592x1944" << QSizeF(972, 1296) << 2.0f;
    // With the sides swapped, 2592/2592 and 1944/1944 agree at 1. For 1944x1296, neither 2592/1944
    // against 1944/1296 nor 2592/1296 against 1944/1944 agree, so the factor stays 1.
    QTest::newRow("2592x1944 on 1944x2592, turned") << "2592x1944" << QSizeF(1944, 2592) << 1.0f;
    QTest::newRow("2592x1944 on 1944x1296: neither way") << "2592x1944" << QSizeF(1944, 1296) << 1.0f;
}

void tst_ZVMeaPluginsMgrOverlays::scaleFactor()
{
    QFETCH(QString, imageSize);
    QFETCH(QSizeF, scene);
    QFETCH(float, factor);
    MeaViewSet set(QRectF(QPointF(0, 0), scene));
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    // A layer with one auto-measured item gives SetCalibration an item whose factor it must
    // rewrite.
    mgr->CreateLayer(QStringLiteral("one"));
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolA.get();
    mgr->GetCurrentLayer()->CreateAutoMeasureGraphics(mgr->m_tGrpOperate, {QPointF(1, 1), QPointF(2, 2)});
    FakeItem* item = m_pToolA->last();
    // A factor left over from an earlier calibration is replaced.
    mgr->m_fScaleFactor = 7.0f;
    item->m_fScaleFactor = 7.0f;
    mgr->m_pRuler->SetScaleFactor(7.0f);
    mgr->m_pScale->SetScaleFactor(7.0f);
    set.m_pScene->setProperty(ZVMEA_SCALE_FACTOR_PROPERTY, QVariant::fromValue(7.0f));

    ZVMeaPluginsMgr::SetCalibration(ZVTest::calibrationOf(imageSize));
    QCOMPARE(mgr->m_fScaleFactor, factor);
    QCOMPARE(item->m_fScaleFactor, factor);
    QCOMPARE(mgr->m_pRuler->GetScaleFactor(), factor);
    QCOMPARE(mgr->m_pScale->GetScaleFactor(), factor);
    QCOMPARE(set.m_pScene->property(ZVMEA_SCALE_FACTOR_PROPERTY), QVariant::fromValue(factor));
}

void tst_ZVMeaPluginsMgrOverlays::calibrationReachesEveryViewInOrder()
{
    std::vector<std::unique_ptr<MeaViewSet>> sets;
    FactorWatcher watcher;
    for (int i = 0; i < 3; ++i) {
        sets.emplace_back(new MeaViewSet(QRectF(0, 0, 1296, 972)));
        watcher.watch(sets.back()->m_pScene, i);
    }
    QList<float> factorsAtCode2;
    // The answer runs while the recorder receives a code, so it captures every view's factor at
    // the moment the panels are notified.
    m_tRecorder.m_fnAnswer = [&](int code, void*) {
        if (code == ZVMEA_NOTIFY_CALIBRATION_CHANGED) {
            for (const auto& set : sets)
                factorsAtCode2.append(set->m_pMgr->m_fScaleFactor);
        }
    };
    // The calibration must be saved exactly once, counted from here.
    const int saves = ZVMeaGraphItem::s_iSaveCount;
    m_tRecorder.m_lstCodes.clear();

    const _tagZVCALIBRATION applied = ZVTest::calibrationOf(QStringLiteral("2592x1944"));
    ZVMeaPluginsMgr::SetCalibration(applied);
    QCOMPARE(m_tRecorder.m_lstCodes, QList<int>{ZVMEA_NOTIFY_CALIBRATION_CHANGED});
    // The panels hear of the calibration first; the views are rescaled afterwards, first view first.
    QCOMPARE(factorsAtCode2, (QList<float>{1.0f, 1.0f, 1.0f}));
    QCOMPARE(watcher.m_lstOrder, (QList<int>{0, 1, 2}));
    for (const auto& set : sets)
        QCOMPARE(set->m_pMgr->m_fScaleFactor, 2.0f);
    const _tagZVCALIBRATION& c = ZVMeaGraphItem::s_tCalibration;
    QCOMPARE(c.strName, applied.strName);
    QCOMPARE(c.strUnit, QStringLiteral("μm"));
    QCOMPARE(c.dLength, 100.0);
    QCOMPARE(c.dPixels, 400.0);
    // A length of 100 over 400 pixels gives 0.25 per pixel.
    QCOMPARE(c.dLengthPerPixel, 0.25);
    QCOMPARE(c.strImageSize, QStringLiteral("2592x1944"));
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, saves + 1);

    // Operations on all views visit the last registered first.
    for (const auto& set : sets)
        set->m_pScene->setProperty(ZVMEA_SCALE_FACTOR_PROPERTY, QVariant::fromValue(0.0f));
    watcher.m_lstOrder.clear();
    // The scenes were reset to 0 first because Qt sends no change event when a dynamic property is
    // set to its current value; ShowMeasureRuler then writes 2 to each scene again.
    ZVMeaPluginsMgr::ShowMeasureRuler(true);
    QCOMPARE(watcher.m_lstOrder, (QList<int>{2, 1, 0}));
    // Cleared because the callback holds references to locals of this test.
    m_tRecorder.m_fnAnswer = nullptr;
}

// A view opened after a calibration measures in it as one that existed when it was applied,
// also after its image was turned and an overlay recomputed the factor.
void tst_ZVMeaPluginsMgrOverlays::newViewTakesTheCalibrationInForce()
{
    ZVMeaPluginsMgr::SetCalibration(ZVTest::calibrationOf(QStringLiteral("2592x1944")));
    MeaViewSet set(QRectF(0, 0, 1296, 972));
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    QCOMPARE(mgr->m_fScaleFactor, 2.0f);
    QCOMPARE(mgr->m_pRuler->GetScaleFactor(), 2.0f);
    QCOMPARE(mgr->m_pScale->GetScaleFactor(), 2.0f);
    QCOMPARE(set.m_pScene->property(ZVMEA_SCALE_FACTOR_PROPERTY), QVariant::fromValue(2.0f));
    mgr->CreateLayer(QStringLiteral("one"));
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolA.get();
    QVERIFY(mgr->GetCurrentLayer()->CreateGraphics(mgr->m_tGrpOperate));
    QCOMPARE(m_pToolA->last()->m_fScaleFactor, 2.0f);

    // A quarter turn of the scene makes 2592/1296 and 1944/972 the matching ratios, so the
    // recomputed factor stays 2.
    set.m_pScene->setSceneRect(0, 0, 972, 1296);
    ZVMeaPluginsMgr::ShowMeasureRuler(true);
    QCOMPARE(mgr->m_fScaleFactor, 2.0f);
    QCOMPARE(m_pToolA->last()->m_fScaleFactor, 2.0f);
    QCOMPARE(mgr->m_pScale->GetScaleFactor(), 2.0f);
}

// A view of an empty image has a scene without rectangle, which Qt computes from its items: the
// overlays answer from their own copy and never ask the scene again.
void tst_ZVMeaPluginsMgrOverlays::emptySceneHasNoOverlayLoop()
{
    // The overlay flags are set before the view exists so its overlays start visible.
    ZVMeaPluginsMgr::m_tMeaToolState.bShowRuler = true;
    ZVMeaPluginsMgr::m_tMeaToolState.bShowScale = true;
    ZVMeaPluginsMgr::m_tMeaToolState.bShowGrid = true;
    ZVMeaPluginsMgr::SetCalibration(ZVTest::calibrationOf(QStringLiteral("2592x1944")));
    // QRectF() leaves the scene rectangle unset; with only overlays of empty bounds in it, the
    // test requires the scene to report an empty rectangle and the factor to stay 1.
    MeaViewSet set(QRectF(), QSize(200, 150));
    QVERIFY(ZVTest::showAndWait(set.m_pView));
    ZVMeaPluginsMgr* mgr = set.m_pMgr;
    QVERIFY(mgr->m_pRuler->isVisible());
    QVERIFY(mgr->m_pScale->isVisible());
    QCOMPARE(set.m_pScene->sceneRect(), QRectF());
    QCOMPARE(mgr->m_fScaleFactor, 1.0f);
    ZVMeaPluginsMgr::ShowMeasureScale(true);
    set.m_pView->viewport()->repaint();
    QCOMPARE(mgr->m_pRuler->boundingRect(), QRectF());
    QCOMPARE(mgr->m_pGrid->boundingRect(), QRectF());
    QCOMPARE(mgr->m_pScale->boundingRect(), QRectF());
}

void tst_ZVMeaPluginsMgrOverlays::precision_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<uint>("stored");
    QTest::newRow("3") << 3 << 3u;
    QTest::newRow("0") << 0 << 0u;
    QTest::newRow("6") << 6 << 6u;
    // Requests are clamped to 0..6, so -1 stores 0 and 9 stores 6.
    QTest::newRow("negative") << -1 << 0u;
    QTest::newRow("beyond 6") << 9 << 6u;
}

void tst_ZVMeaPluginsMgrOverlays::precision()
{
    QFETCH(int, requested);
    QFETCH(uint, stored);
    const int saves = ZVMeaGraphItem::s_iSaveCount;
    m_tRecorder.m_lstCodes.clear();
    ZVMeaPluginsMgr::SetPrecision(requested);
    QCOMPARE(ZVMeaGraphItem::s_uiPrecision, stored);
    // Clamped or not, each request notifies once and saves once.
    QCOMPARE(m_tRecorder.m_lstCodes, QList<int>{ZVMEA_NOTIFY_PRECISION_CHANGED});
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, saves + 1);
}

void tst_ZVMeaPluginsMgrOverlays::showOverlays_data()
{
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<float>("factor");
    QTest::newRow("ruler") << "ruler" << 2.0f;
    QTest::newRow("scale bar") << "scale" << 2.0f;
    // Showing the grid leaves the factor at 1, while showing the ruler or scale bar recomputes it
    // as 2592/1296 = 2.
    QTest::newRow("grid keeps the factors") << "grid" << 1.0f;
}

void tst_ZVMeaPluginsMgrOverlays::showOverlays()
{
    QFETCH(QString, overlay);
    QFETCH(float, factor);
    MeaViewSet first(QRectF(0, 0, 1296, 972));
    MeaViewSet second(QRectF(0, 0, 1296, 972));
    // Applied without a rescale: only the overlays that measure compute the factor again.
    ZVMeaGraphItem::s_tCalibration = ZVTest::calibrationOf(QStringLiteral("2592x1944"));
    auto itemOf = [&overlay](ZVMeaPluginsMgr* mgr) -> QGraphicsItem* {
        if (overlay == QLatin1String("ruler"))
            return mgr->m_pRuler;
        if (overlay == QLatin1String("scale"))
            return mgr->m_pScale;
        return mgr->m_pGrid;
    };
    auto flag = [&overlay]() {
        const _tagZVMEA_TOOL_STATE& s = ZVMeaPluginsMgr::m_tMeaToolState;
        return overlay == QLatin1String("ruler") ? s.bShowRuler : overlay == QLatin1String("scale") ? s.bShowScale : s.bShowGrid;
    };
    auto show = [&overlay](bool on) {
        if (overlay == QLatin1String("ruler"))
            ZVMeaPluginsMgr::ShowMeasureRuler(on);
        else if (overlay == QLatin1String("scale"))
            ZVMeaPluginsMgr::ShowMeasureScale(on);
        else
            ZVMeaPluginsMgr::ShowMeasureGrid(on);
    };
    // Counts which of the two views repaint after the flag changes.
    ZVTest::RepaintWatch repaints({first.m_pView, second.m_pView});

    show(true);
    QVERIFY(flag());
    for (MeaViewSet* set : {&first, &second}) {
        QVERIFY(itemOf(set->m_pMgr)->isVisible());
        QCOMPARE(set->m_pMgr->m_fScaleFactor, factor);
    }
    // Both views show it.
    QCOMPARE(repaints.repainted(), 2);
    // A view made afterwards shows it from the start.
    {
        // Scoped so the third set is gone before the overlays are hidden again.
        MeaViewSet third(QRectF(0, 0, 100, 100));
        QVERIFY(itemOf(third.m_pMgr)->isVisible());
    }
    show(false);
    QVERIFY(!flag());
    for (MeaViewSet* set : {&first, &second})
        QVERIFY(!itemOf(set->m_pMgr)->isVisible());
}

void tst_ZVMeaPluginsMgrOverlays::showOnOneView()
{
    MeaViewSet first(QRectF(0, 0, 1296, 972));
    MeaViewSet second(QRectF(0, 0, 1296, 972));
    ZVMeaGraphItem::s_tCalibration = ZVTest::calibrationOf(QStringLiteral("2592x1944"));
    ZVMeaPluginsMgr::ShowMeasureRuler(true);
    ZVMeaPluginsMgr::ShowMeasureScale(true);
    ZVMeaPluginsMgr::ShowMeasureGrid(true);
    // Changed without a rescale, so only views that recompute afterwards see 1296x972.
    ZVMeaGraphItem::s_tCalibration = ZVTest::calibrationOf(QStringLiteral("1296x972"));

    // Hiding on one view recomputes that view's factor against the new calibration (1296/1296 = 1)
    // and clears the shared flags. It leaves the second view's overlays shown and its factor at 2.
    first.m_pMgr->showRuler(false);
    first.m_pMgr->showScale(false);
    first.m_pMgr->showGrid(false);
    QVERIFY(!first.m_pMgr->m_pRuler->isVisible());
    QVERIFY(!first.m_pMgr->m_pScale->isVisible());
    QVERIFY(!first.m_pMgr->m_pGrid->isVisible());
    QVERIFY(second.m_pMgr->m_pRuler->isVisible());
    QVERIFY(second.m_pMgr->m_pScale->isVisible());
    QVERIFY(second.m_pMgr->m_pGrid->isVisible());
    const _tagZVMEA_TOOL_STATE& s = ZVMeaPluginsMgr::m_tMeaToolState;
    QVERIFY(!s.bShowRuler && !s.bShowScale && !s.bShowGrid);
    QCOMPARE(first.m_pMgr->m_fScaleFactor, 1.0f);
    QCOMPARE(second.m_pMgr->m_fScaleFactor, 2.0f);
}

void tst_ZVMeaPluginsMgrOverlays::drawProperties()
{
    MeaViewSet first(QRectF(0, 0, 200, 100));
    MeaViewSet second(QRectF(0, 0, 200, 100));
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = m_pToolA.get();
    QList<FakeItem*> items;
    for (MeaViewSet* set : {&first, &second}) {
        for (int layer = 0; layer < 2; ++layer) {
            if (layer)
                set->m_pMgr->CreateLayer(QStringLiteral("one"));
            set->m_pMgr->GetCurrentLayer()->CreateAutoMeasureGraphics(set->m_pMgr->m_tGrpOperate, {QPointF(1, 1), QPointF(5, 5)});
            items.append(m_pToolA->last());
        }
    }
    _tagZVGRAPH_DRAW_PROP red;
    red.penLine = QPen(Qt::red, 2);
    _tagZVDATAINFO_DRAW_PROP label;
    label.brushBackground = QBrush(Qt::cyan);

    ZVTest::RepaintWatch repaints({first.m_pView, second.m_pView});
    // With no current item, the call changes nothing and repaints no view.
    first.m_pMgr->m_tGrpOperate.pCurGrpItem = nullptr;
    first.m_pMgr->SetCurrentGraphicsDrawProperty(red, label);
    QCOMPARE(repaints.repainted(), 0);
    for (FakeItem* item : qAsConst(items))
        QVERIFY(item->m_tGrpDrawProp.penLine != red.penLine);

    // items holds the first view's two layers and then the second view's, so index 1 is the first
    // view's item on the layer made by CreateLayer.
    first.m_pMgr->m_tGrpOperate.pCurGrpItem = items.at(1);
    first.m_pMgr->SetCurrentGraphicsDrawProperty(red, label);
    QCOMPARE(repaints.repainted(), 1);
    QVERIFY(repaints.repainted(first.m_pView));
    QCOMPARE(items.at(1)->m_tGrpDrawProp.penLine, red.penLine);
    QCOMPARE(items.at(1)->m_pGraphInfo->GetDataInfoDrawProperty().brushBackground, label.brushBackground);
    QVERIFY(items.at(0)->m_tGrpDrawProp.penLine != red.penLine);

    _tagZVGRAPH_DRAW_PROP blue;
    blue.penLine = QPen(Qt::blue, 3);
    repaints.restart();
    // Covers every layer of the first view only, so the second view's item at index 2 keeps its
    // pen.
    first.m_pMgr->setAllLayerDrawProperty(blue, label);
    QCOMPARE(repaints.repainted(), 1);
    QVERIFY(repaints.repainted(first.m_pView));
    QCOMPARE(items.at(0)->m_tGrpDrawProp.penLine, blue.penLine);
    QCOMPARE(items.at(1)->m_tGrpDrawProp.penLine, blue.penLine);
    QVERIFY(items.at(2)->m_tGrpDrawProp.penLine != blue.penLine);

    _tagZVGRAPH_DRAW_PROP green;
    green.penLine = QPen(Qt::green, 1);
    repaints.restart();
    // Reaches every registered manager, repainting each of the two views once.
    ZVMeaPluginsMgr::SetAllMgrDrawProperty(green, label);
    QCOMPARE(repaints.repainted(), 2);
    for (FakeItem* item : qAsConst(items))
        QCOMPARE(item->m_tGrpDrawProp.penLine, green.penLine);

    const int itemSaves = ZVMeaGraphItem::s_iSaveCount;
    // Sets the defaults held in ZVMeaGraphItem and ZVMeaGraphInfo and saves them once.
    ZVMeaPluginsMgr::SetCurrentDrawProperty(red, label);
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penLine, red.penLine);
    QCOMPARE(ZVMeaGraphInfo::s_tCurDataInfoDrawProp.brushBackground, label.brushBackground);
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, itemSaves + 1);

    const int scaleSaves = ZVMeaScale::s_iSaveCount;
    // Starts from the initial scale properties so that only the name and length differ.
    _tagZVMEA_SCALE_DRAWPROP bar = ZVMeaScale::initScaleDrawProperty();
    bar.strName = QStringLiteral("Scale 1");
    bar.iLength = 250;
    ZVMeaPluginsMgr::SetScaleDrawProperty(bar);
    QCOMPARE(ZVMeaScale::m_tDrawProp.strName, QStringLiteral("Scale 1"));
    QCOMPARE(ZVMeaScale::m_tDrawProp.iLength, 250);
    QCOMPARE(ZVMeaScale::s_iSaveCount, scaleSaves + 1);
}

void tst_ZVMeaPluginsMgrOverlays::repaintRequests()
{
    MeaViewSet a(QRectF(0, 0, 10, 10));
    MeaViewSet b(QRectF(0, 0, 10, 10));
    MeaViewSet c(QRectF(0, 0, 10, 10));
    ZVTest::RepaintWatch repaints({a.m_pView, b.m_pView, c.m_pView});
    // Only b's view repaints for a request made through b's own manager.
    b.m_pMgr->UpdateGraphicsViews();
    QCOMPARE(repaints.repainted(), 1);
    QVERIFY(repaints.repainted(b.m_pView));
    repaints.restart();
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
    QCOMPARE(repaints.repainted(), 3);
}

void tst_ZVMeaPluginsMgrOverlays::combinedImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << "scene.png" << QByteArray("png");
    // The suffix chooses the format regardless of case; jpg reads back under the format name jpeg.
    QTest::newRow("upper-case suffix") << "scene.PNG" << QByteArray("png");
    QTest::newRow("bmp") << "scene.bmp" << QByteArray("bmp");
    QTest::newRow("jpg") << "scene.jpg" << QByteArray("jpeg");
    QTest::newRow("existing file replaced") << "existing.png" << QByteArray("png");
}

void tst_ZVMeaPluginsMgrOverlays::combinedImage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    if (name.startsWith(QLatin1String("existing")))
        QVERIFY(writeOldFile(path));
    // A 320.7x200.2 scene saves as 320x200, so fractional sides are truncated, not rounded (320.7
    // would round to 321).
    MeaViewSet set(QRectF(0, 0, 320.7, 200.2));
    auto* block = new QGraphicsRectItem(10, 10, 40, 30);
    block->setBrush(Qt::red);
    block->setPen(Qt::NoPen);
    set.m_pScene->addItem(block);

    QVERIFY(set.m_pMgr->SaveGraphicsCombinedImage(path));
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(320, 200));
    const QColor inside = image.pixelColor(30, 25);
    // (30, 25) lies inside the block spanning 10..50 by 10..40; the loose bounds allow for jpeg
    // loss.
    QVERIFY2(inside.red() > 230 && inside.green() < 25 && inside.blue() < 25, qPrintable(inside.name()));
    // Only png keeps transparency, so the empty area at (200, 150) must have alpha 0 there.
    if (format == "png")
        QCOMPARE(image.pixelColor(200, 150).alpha(), 0);
    // The folder must end with the target file alone, so no temporary or side file may remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void tst_ZVMeaPluginsMgrOverlays::combinedImageFailuresKeepTheOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSizeF>("scene");
    QTest::newRow("unknown suffix") << "scene.xyz" << QSizeF(100, 100);
    QTest::newRow("format without writer") << "scene.gif" << QSizeF(100, 100);
    QTest::newRow("no suffix") << "scene" << QSizeF(100, 100);
    // A 0.5x0.5 scene truncates to an image with no pixels.
    QTest::newRow("empty image") << "scene.png" << QSizeF(0.5, 0.5);
    QTest::newRow("image too large to allocate") << "scene.png" << QSizeF(6e8, 2);
    QTest::newRow("folder missing") << "missing/scene.png" << QSizeF(100, 100);
}

void tst_ZVMeaPluginsMgrOverlays::combinedImageFailuresKeepTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(QSizeF, scene);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    // The missing-folder row cannot hold an old file; every other row starts with one that must
    // survive the failure.
    const bool existing = !name.contains(QLatin1Char('/'));
    if (existing)
        QVERIFY(writeOldFile(path));
    MeaViewSet set(QRectF(QPointF(0, 0), scene));
    QVERIFY(!set.m_pMgr->SaveGraphicsCombinedImage(path));
    if (existing)
        QCOMPARE(readAll(path), QByteArray("old contents"));
    else
        QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existing ? 1 : 0);
}

void tst_ZVMeaPluginsMgrOverlays::drawnLineLabelAndOverlays()
{
    const QString dir = ZVTest::pluginFolder(QStringLiteral("measure/graphics"));
    // Loads the real line plugin so the drawing below runs through its code rather than a fake.
    ZV_LOAD_PLUGIN(lineRoot, dir + QStringLiteral("/libmeasureline.so"), ZVGrpInterface_iid);
    ZVMeaPluginsMgr::m_lstGrpPlugins = {qobject_cast<ZVGrpInterface*>(lineRoot)};
    ZVMeaPluginsMgr::SetGraphicsPlugin(ZVGRAPH_TYPE_LINE);
    QVERIFY(_tagZVGRAPH_OPERATE::pCurGrpPlugin);

    // Default draw properties and precision 3 fix the look and the label text of the drawn line.
    ZVMeaGraphItem::SetDefaultDrawProperty();
    ZVMeaPluginsMgr::SetPrecision(3);
    const QSize size(640, 480);
    MeaViewSet set(QRectF(QPointF(0, 0), size), size);
    auto* image = set.m_pScene->addPixmap(specimen(size));
    image->setZValue(-1);
    QVERIFY(ZVTest::showAndWait(set.m_pView));
    // 1280x960 over the 640x480 scene gives a factor of 2.
    ZVMeaPluginsMgr::SetCalibration(ZVTest::calibrationOf(QStringLiteral("1280x960")));
    ZVMeaScale::m_tDrawProp.iLength = 50;
    ZVMeaScale::m_tDrawProp.strName = QStringLiteral("Scale");
    // This grab, taken before drawing, is the reference for the line's pixel comparison.
    const QImage bare = set.m_pView->grab().toImage();

    ZVMeaPluginsMgr::SetGraphicsToolState(true);
    // Click, move and click place the line's two control points at (120, 330) and (420, 250).
    MeaTest::click(set.m_pView, Qt::LeftButton, QPointF(120, 330));
    MeaTest::mouse(set.m_pView, QEvent::MouseMove, Qt::NoButton, QPointF(300, 280));
    MeaTest::click(set.m_pView, Qt::LeftButton, QPointF(420, 250));
    ZVMeaGraphItem* line = set.m_pMgr->m_tGrpOperate.pCurGrpItem;
    QVERIFY(line);
    QCOMPARE(line->m_vecCtrlPoints.size(), 2);
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_TOOL));
    ZVMeaPluginsMgr::SetGraphicsToolState(false);
    QList<QStringList> rows;
    set.m_pMgr->GetAllGraphicsDataInfo(rows);
    QVERIFY(!rows.isEmpty());
    // The first cell of each row is the graphics type as a number.
    QCOMPARE(rows.first().first(), QString::number(int(ZVGRAPH_TYPE_LINE)));

    const QImage drawn = set.m_pView->grab().toImage();
    const QColor pen = line->m_tGrpDrawProp.penLine.color();
    // (270, 290) is the midpoint of the drawn segment; each channel may differ by less than 40 to
    // allow for antialiasing.
    const QColor middle = drawn.pixelColor(270, 290);
    QVERIFY2(qAbs(middle.red() - pen.red()) < 40 && qAbs(middle.green() - pen.green()) < 40
                 && qAbs(middle.blue() - pen.blue()) < 40,
             qPrintable(middle.name()));
    int count = 0;
    const QRect label = line->m_pGraphInfo->sceneBoundingRect().toAlignedRect();
    QVERIFY(!label.isEmpty());
    // Two pixels of margin around the line's box allow for pen width and antialiasing.
    const QRect lineBox = line->sceneBoundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    const QRect changed = differing(bare, drawn, &count);
    QVERIFY(count > 200);
    // Every changed pixel must lie in the line's box or its label.
    QVERIFY2((lineBox | label).contains(changed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(changed.x()).arg(changed.y()).arg(changed.width()).arg(changed.height())));

    // Each overlay changes only its own part of the view.
    struct Overlay
    {
        const char* name;
        void (*show)(bool);
        QRect area;
    };
    const QRect all(QPoint(0, 0), size);
    // The scale bar must stay in the lower right quarter, here from 320,240 to 640,480.
    const Overlay overlays[] = {
        {"ruler", ZVMeaPluginsMgr::ShowMeasureRuler, all},
        {"scale bar", ZVMeaPluginsMgr::ShowMeasureScale, QRect(size.width() / 2, size.height() / 2, size.width() / 2, size.height() / 2)},
        {"grid", ZVMeaPluginsMgr::ShowMeasureGrid, all},
    };
    for (const Overlay& overlay : overlays) {
        overlay.show(true);
        // The views are asked to repaint before the grab so that the overlay appears in it.
        ZVMeaPluginsMgr::UpdateAllGraphicsViews();
        const QImage shown = set.m_pView->grab().toImage();
        overlay.show(false);
        // Compared with the grab that shows only the line, so the line and its label cancel out.
        const QRect box = differing(drawn, shown, &count);
        QVERIFY2(count > 100, overlay.name);
        QVERIFY2(overlay.area.contains(box), overlay.name);
    }
    ZVMeaPluginsMgr::ShowMeasureRuler(true);
    ZVMeaPluginsMgr::ShowMeasureScale(true);
    ZVMeaPluginsMgr::ShowMeasureGrid(true);
    const QImage everything = set.m_pView->grab().toImage();
    // The file name carries the QT_FONT_DPI value, which is empty when unset, so runs at different
    // font resolutions keep separate images.
    const QString file = QDir::temp().filePath(QStringLiteral("shapehub-view-%1dpi.png").arg(qgetenv("QT_FONT_DPI").constData()));
    QVERIFY(everything.save(file));
    qInfo("view with a line, its label and the overlays: %s", qPrintable(file));
    // The line and the overlays are removed before the view set is destroyed at the end of the
    // test.
    set.m_pMgr->DeleteAllLayers();
    ZVMeaPluginsMgr::ShowMeasureRuler(false);
    ZVMeaPluginsMgr::ShowMeasureScale(false);
    ZVMeaPluginsMgr::ShowMeasureGrid(false);
}

ZV_TEST_MAIN(tst_ZVMeaPluginsMgrOverlays)
#include "tst_zvmeapluginsmgr_overlays.moc"
