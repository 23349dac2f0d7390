// A counting press among 10 000 points in 20 classes: the point is added and only its dot's
// rectangle is drawn again. Baseline: a plain scene of 10 000 ellipse items that gets one more,
// drawn again over the same rectangle.
#include "ZVMeaClassCntMgr.h"
#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>

namespace
{

const QRectF kScene(0, 0, 2592, 1944);
constexpr int kPoints = 10000;
constexpr int kClasses = 20;

QPointF randomPoint(QRandomGenerator& random)
{
    return QPointF(random.bounded(kScene.width()), random.bounded(kScene.height()));
}

struct Canvas
{
    QImage image{2592, 1944, QImage::Format_ARGB32_Premultiplied};
    QPainter painter{&image};
};

// Draws the part of @p scene around @p point into the same part of the canvas.
void redraw(QGraphicsScene& scene, Canvas& canvas, const QPointF& point)
{
    const QRectF dot = ZVMeaClassCntMgr::DotRect(point);
    scene.render(&canvas.painter, dot, dot);
}

} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);

    static QGraphicsScene countScene(kScene);
    static ZVMeaClassCntMgr counter(&countScene);
    QRandomGenerator seeds(11);
    for (int c = 0; c < kClasses; ++c) {
        counter.NewClassType();
        counter.m_iCurClass = c;
        for (int i = 0; i < kPoints / kClasses; ++i)
            counter.AddPoint(randomPoint(seeds));
    }
    counter.m_iCurClass = 7;
    static QGraphicsScene plainScene(kScene);
    for (int i = 0; i < kPoints; ++i) {
        const QRectF dot = ZVMeaClassCntMgr::DotRect(randomPoint(seeds));
        plainScene.addEllipse(dot.adjusted(1, 1, -1, -1), QPen(Qt::black), QBrush(Qt::red));
    }

    BenchRatio::add("count press", "10000 points in 20 classes", [] {
        static Canvas canvas;
        static QRandomGenerator random(3);
        const QPointF point = randomPoint(random);
        counter.AddPoint(point);
        redraw(countScene, canvas, point);
    });
    BenchRatio::add("plain ellipse item", "10000 ellipse items", [] {
        static Canvas canvas;
        static QRandomGenerator random(3);
        const QPointF point = randomPoint(random);
        const QRectF dot = ZVMeaClassCntMgr::DotRect(point);
        plainScene.addEllipse(dot.adjusted(1, 1, -1, -1), QPen(Qt::black), QBrush(Qt::red));
        redraw(plainScene, canvas, point);
    });
    const int status = BenchRatio::run(argc, argv, {{"count press", "plain ellipse item", 1.5}});
    qint64 capacity = 0;
    for (const _tagZVCLASS_CNT& cls : qAsConst(counter.m_lstClass))
        capacity += cls.vecPoints.capacity();
    // The cell lists of the drawing item add 8 bytes per point (and their growth room).
    std::printf("\nbytes per point: %.1f in the class lists + 8 to 16 in the cell lists (goal 64)\n",
                double(capacity * sizeof(QPointF)) / counter.GetTotalCount());
    return status;
}
