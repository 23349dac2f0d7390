#ifndef BENCH_SUPPORT_H
#define BENCH_SUPPORT_H

#include "ZVMeaPluginsMgr.h"
#include "zvbench_gui.h"
#include "zvbench_panels.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// The scenes of the measurement benchmarks: a 2592 x 1944 view with one layer of 10 000
// labelled lines, beside a plain QGraphicsScene of as many line items with a text item each.
namespace ShapeBench
{

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;
constexpr int kLines = 10000;

// Returns the same 10 000 segments on every call: 20 to 120 pixels long, inside the image.
inline const std::vector<QLineF>& segments()
{
    static const std::vector<QLineF> lines = [] {
        std::mt19937 rng(2592);
        std::uniform_real_distribution<double> x(130, kWidth - 130), y(130, kHeight - 130), len(20, 120), angle(0, 6.283);
        std::vector<QLineF> v;
        v.reserve(kLines);
        for (int i = 0; i < kLines; ++i) {
            const QPointF a(std::round(x(rng)), std::round(y(rng)));
            const double l = len(rng), t = angle(rng);
            v.emplace_back(a, a + QPointF(std::round(l * std::cos(t)), std::round(l * std::sin(t))));
        }
        return v;
    }();
    return lines;
}

// Returns the label text the measurement item of segment @p i shows, for the plain twin.
inline QString plainText(const ZVMeaGraphItem* item)
{
    return (QStringList{item->m_pGraphInfo->GetName()} + item->m_pGraphInfo->GetValues()).join(QLatin1Char('\n'));
}

// A view of kWidth x kHeight pixels, shown, without frame or scroll bars.
inline QGraphicsView* makeView()
{
    auto* view = new QGraphicsView;
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->resize(kWidth, kHeight);
    view->show();
    return view;
}

// A view with its measurement manager and, on layer 1, one line per segment.
class MeaSet
{
public:
    explicit MeaSet(bool filled = true)
    {
        m_pView = makeView();
        m_pScene = new CZVGraphicsScene(QRectF(0, 0, kWidth, kHeight), m_pView);
        m_pView->setScene(m_pScene);
        m_pMgr = new ZVMeaPluginsMgr(m_pScene);
        if (filled)
            fill();
    }
    ~MeaSet()
    {
        delete m_pMgr;
        delete m_pView;
    }

    // Draws one line per segment on the current drawing layer.
    void fill()
    {
        for (const QLineF& l : segments())
            m_pMgr->CreateAutoMeasureGraphics({l.p1(), l.p2()});
        m_pMgr->m_tGrpOperate.pCurGrpItem = nullptr;
    }
    // Returns the items of the drawing layer.
    const QList<ZVMeaGraphItem*>& items() const { return m_pMgr->m_lstLayers.at(1)->m_lstGrpItems; }

    QGraphicsView* m_pView;
    CZVGraphicsScene* m_pScene;
    ZVMeaPluginsMgr* m_pMgr;
};

// The plain twin of a MeaSet: line items with a child text item each, styled and placed like
// the measurement lines and their labels.
class PlainSet
{
public:
    explicit PlainSet(const MeaSet* model, bool filled = true)
        : m_pModel(model)
    {
        m_pView = makeView();
        m_pScene = new QGraphicsScene(QRectF(0, 0, kWidth, kHeight), m_pView);
        m_pView->setScene(m_pScene);
        if (filled)
            fill();
    }
    ~PlainSet() { delete m_pView; }

    void fill()
    {
        const std::vector<QLineF>& lines = segments();
        const QList<ZVMeaGraphItem*>& items = m_pModel->items();
        m_lstLines.clear();
        m_lstLabels.clear();
        for (int i = 0; i < kLines; ++i) {
            const ZVMeaGraphItem* model = items.at(i);
            auto* line = new QGraphicsLineItem(lines[size_t(i)]);
            line->setPen(model->m_tGrpDrawProp.penLine);
            line->setFlag(QGraphicsItem::ItemIsSelectable);
            auto* label = new QGraphicsSimpleTextItem(plainText(model), line);
            label->setFont(model->m_pGraphInfo->GetDataInfoDrawProperty().fontText);
            label->setBrush(model->m_pGraphInfo->GetDataInfoDrawProperty().penBorder.color());
            label->setPos(model->m_pGraphInfo->pos());
            m_pScene->addItem(line);
            m_lstLines.append(line);
            m_lstLabels.append(label);
        }
    }

    const MeaSet* m_pModel;
    QGraphicsView* m_pView;
    QGraphicsScene* m_pScene;
    QList<QGraphicsLineItem*> m_lstLines;
    QList<QGraphicsSimpleTextItem*> m_lstLabels;
};

// Renders @p view into @p image, as a repaint of the whole viewport does.
inline void redraw(QGraphicsView* view, QImage& image)
{
    QPainter painter(&image);
    view->render(&painter, QRectF(), QRect(0, 0, kWidth, kHeight));
}

// Views with labelled lines, each with its plain twin, made on first use.
class ViewPairs
{
public:
    // Makes @p count pairs unless they exist.
    void make(size_t count)
    {
        while (m_vecMea.size() < count) {
            m_vecMea.emplace_back(new MeaSet);
            m_vecPlain.emplace_back(new PlainSet(m_vecMea.back().get()));
        }
    }
    // Destroys every pair.
    void clear()
    {
        m_vecPlain.clear();
        m_vecMea.clear();
    }

    std::vector<std::unique_ptr<MeaSet>> m_vecMea;
    std::vector<std::unique_ptr<PlainSet>> m_vecPlain;
};

// Sends a press and a release of the left button at scene point @p at to @p view; the
// measurement manager @p mgr, when given, gets the press first, as the host's view forwards it.
inline void click(QGraphicsView* view, ZVMeaPluginsMgr* mgr, const QPointF& at)
{
    const QPoint pos = view->mapFromScene(at);
    const QPointF global = view->viewport()->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    if (mgr)
        mgr->mousePressEvent(&press);
    QApplication::sendEvent(view->viewport(), &press);
    QApplication::sendEvent(view->viewport(), &release);
}

// Starts an offscreen application, runs the registered benchmarks, prints the ratios and calls
// @p cleanUp while the application still exists (views and managers go before it). The picks
// save the style of new items: the configuration folder is a private one.
inline int run(int argc, char** argv, std::vector<BenchRatio::Pair> pairs, const std::function<void()>& cleanUp = {})
{
    return BenchPanels::runWithLineTool("bench_shapehub", argc, argv, std::move(pairs), cleanUp);
}

} // namespace ShapeBench

#endif // BENCH_SUPPORT_H
