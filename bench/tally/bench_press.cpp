/*
 * Times a counting press on a view holding 10 000 points in 20 classes, with the class count table
 * attached, against a plain scene that gains one ellipse item and refills a 20 x 3 table. A third
 * benchmark measures the heap per point in a class-count manager. The press set is built once on
 * first use and kept across repetitions; each repetition trims the added points so it starts again
 * from 10 000.
 */
#include "ZVMeaClassCntMgr.h"
#include "ZVMeaManualCountTableUI.h"
#include "ZVMeaPluginsMgr.h"
#include "zvbench_panels.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTableWidget>

#include <malloc.h>

#include <memory>
#include <random>

namespace
{

constexpr int kClasses = 20;
constexpr int kPoints = 10000;
constexpr int kWidth = 2592;
constexpr int kHeight = 1944;

// Returns the same scene points on every call.
const std::vector<QPointF>& points()
{
    // Built once with a fixed seed, so every caller sees the same 20 000 points; the first 10 000
    // fill the scene and the second half feeds the presses.
    static const std::vector<QPointF> all = [] {
        std::mt19937 rng(1944);
        // The bounds keep each point at least 10 pixels inside the 2592 x 1944 scene.
        std::uniform_int_distribution<int> x(10, kWidth - 10), y(10, kHeight - 10);
        std::vector<QPointF> v;
        for (int i = 0; i < 2 * kPoints; ++i)
            v.emplace_back(x(rng), y(rng));
        return v;
    }();
    return all;
}

// A view with its measurement manager, 20 classes and 10 000 count points, and the class count
// table panel on the measurement channel: what a counting press reaches.
struct CountSet
{
    CountSet()
    {
        view = new QGraphicsView;
        // No frame, no scroll bars and top-left alignment, with the view the size of the scene,
        // make a viewport position the same as the scene point.
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view->resize(kWidth, kHeight);
        // The scene is parented to the view, which is why the destructor deletes the view but
        // never the scene.
        scene = new CZVGraphicsScene(QRectF(0, 0, kWidth, kHeight), view);
        view->setScene(scene);
        mgr = new ZVMeaPluginsMgr(scene);
        ZVMeaClassCntMgr* classes = mgr->GetClassCntMgr();
        for (int c = 0; c < kClasses; ++c)
            classes->NewClassType();
        // Points go to the classes in turn, giving each of the 20 classes 500.
        for (int i = 0; i < kPoints; ++i) {
            classes->m_iCurClass = i % kClasses;
            classes->AddPoint(points()[size_t(i)]);
        }
        // Presses add to class 7, which is the class BM_CountPress trims afterwards.
        classes->m_iCurClass = 7;
        panel = new ZVMeaManualCountTableUI;
        ZVMeaPluginsMgr::AttachObserver(panel);
        panel->ActivateControlUI(mgr);
        view->show();
    }
    ~CountSet()
    {
        delete panel;
        delete mgr;
        delete view;
    }

    QGraphicsView* view;
    CZVGraphicsScene* scene;
    ZVMeaPluginsMgr* mgr;
    ZVMeaManualCountTableUI* panel;
};

// Created by the first BM_CountPress and kept for later repetitions; main resets it while the
// QApplication still exists.
std::unique_ptr<CountSet> g_count;
double g_bytesPerPoint = 0.0;

// One counting press: the manager adds the point to the current class and sends the count
// event, on which the table panel refreshes.
void BM_CountPress(benchmark::State& state)
{
    if (!g_count)
        g_count = std::make_unique<CountSet>();
    ZVMeaClassCntMgr::s_bStartCount = true;
    // Presses start at index 10 000 so they use points not already in the set, wrapping past 20
    // 000.
    size_t next = kPoints;
    for (auto _ : state) {
        const QPoint pos = points()[next++ % points().size()].toPoint();
        QMouseEvent press(QEvent::MouseButtonPress, pos, g_count->view->viewport()->mapToGlobal(pos), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        g_count->mgr->mousePressEvent(&press);
    }
    ZVMeaClassCntMgr::s_bStartCount = false;
    auto* table = g_count->panel->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    // With 2000 iterations the total must be 10 000 + 2000 = 12 000, and the table must show one
    // row per class.
    if (table->rowCount() != kClasses || g_count->mgr->GetClassCntMgr()->GetTotalCount() != kPoints + int(state.iterations()))
        state.SkipWithError("the press was not counted");
    // Back to 10 000 points for the next repetition.
    QVector<QPointF>& added = g_count->mgr->GetClassCntMgr()->m_lstClass[7].vecPoints;
    // Class 7 held 10 000 / 20 = 500 points before the presses, so truncating to 500 drops exactly
    // the ones added.
    added.resize(kPoints / kClasses);
    state.SetLabel("10000 points, 20 classes");
}

// Adding an ellipse item to a scene of 10 000, then filling a 20 x 3 table.
void BM_EllipseAndTable(benchmark::State& state)
{
    QGraphicsView view;
    view.resize(kWidth, kHeight);
    auto* scene = new QGraphicsScene(QRectF(0, 0, kWidth, kHeight), &view);
    view.setScene(scene);
    for (int i = 0; i < kPoints; ++i)
        scene->addItem(new QGraphicsEllipseItem(QRectF(points()[size_t(i)] - QPointF(5, 5), QSizeF(10, 10))));
    view.show();
    QTableWidget table(0, 3);
    size_t next = kPoints;
    for (auto _ : state) {
        const QPointF at = points()[next++ % points().size()];
        auto* dot = new QGraphicsEllipseItem(QRectF(at - QPointF(5, 5), QSizeF(10, 10)));
        scene->addItem(dot);
        // clearContents deletes the old items, so each iteration rebuilds all 60 cells; 500 of 10
        // 000 is the 5.00% shown.
        table.clearContents();
        table.setRowCount(kClasses);
        for (int row = 0; row < kClasses; ++row) {
            table.setItem(row, 0, new QTableWidgetItem(QStringLiteral("Class") + QString::number(row + 1)));
            table.setItem(row, 1, new QTableWidgetItem(QString::number(500)));
            table.setItem(row, 2, new QTableWidgetItem(QStringLiteral("5.00%")));
        }
    }
    state.SetLabel("10000 ellipses, 20 x 3");
}

// The heap that 10 000 count points take in a class-count manager, per point.
void BM_PointHeap(benchmark::State& state)
{
    for (auto _ : state) {
        QGraphicsScene scene(0, 0, kWidth, kHeight);
        // The classes are made before the first reading, so only the point storage counts.
        ZVMeaClassCntMgr classes(&scene);
        for (int c = 0; c < kClasses; ++c)
            classes.NewClassType();
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < kPoints; ++i) {
            classes.m_iCurClass = i % kClasses;
            classes.AddPoint(points()[size_t(i)]);
        }
        // The change in glibc's in-use bytes is divided over the points: 640 000 bytes would give
        // 64 per point.
        g_bytesPerPoint = double(mallinfo2().uordblks - before) / kPoints;
    }
    state.counters["bytes_per_point"] = g_bytesPerPoint;
    state.counters["bytes_allowed"] = 64;
    state.SetLabel("10000 points, 20 classes");
}

} // namespace

BENCHMARK(BM_CountPress)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000)->Repetitions(5);
BENCHMARK(BM_EllipseAndTable)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000)->Repetitions(5);
BENCHMARK(BM_PointHeap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    // The config is fetched before the QApplication exists and held for the whole of main.
    const auto config = BenchPanels::privateConfig();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZVBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_tally"));
    const int result = BenchRatio::run(argc, argv, {{"BM_CountPress", "BM_EllipseAndTable", 1.5}},
                                       {{"BM_PointHeap", "bytes_per_point", "bytes_allowed"}});
    // The press set's widgets are destroyed here, before app goes out of scope.
    g_count.reset();
    return result;
}
