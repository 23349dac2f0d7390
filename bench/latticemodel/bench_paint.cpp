// Painting the grid over a 1920 x 1080 exposed part of a large scene (interval 1, dash line)
// against QPainter::drawLines of just the segments inside it; the grid's cost does not depend on
// the scene around the exposed part.
#include "ZVMeaGrid.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace
{

const QRectF kExposed(1000, 700, 1920, 1080);

// An image the size of the exposed rectangle, with a painter kept open on it for the canvas's life
// and translated so scene coordinates inside kExposed land on the image.
struct Canvas
{
    QImage image{kExposed.size().toSize(), QImage::Format_ARGB32_Premultiplied};
    QPainter painter;

    Canvas()
    {
        image.fill(Qt::black);
        painter.begin(&image);
        painter.translate(-kExposed.topLeft());
    }
};

void registerGrid(const char* name, const QSizeF& sceneSize)
{
    BenchRatio::add(name, "1920x1080 of the scene, interval 1, dash", [sceneSize] {
        // The statics are built on the first run and reused by later runs, so construction stays
        // out of the timing.
        static QGraphicsScene scene(QRectF(QPointF(0, 0), sceneSize));
        static ZVMeaGrid grid(&scene);
        static Canvas canvas;
        QStyleOptionGraphicsItem option;
        option.exposedRect = kExposed;
        grid.paint(&canvas.painter, &option, nullptr);
        benchmark::DoNotOptimize(canvas.image.constBits());
    });
}

} // namespace

int main(int argc, char** argv)
{
    // An offscreen platform is forced only when none is set, so the caller can still choose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every benchmark reads this shared property, so it is set before any run: interval 1 with
    // style 1.
    ZVMeaGrid::s_property = ZVMeaGrid::DefaultGridProperty();
    ZVMeaGrid::s_property.iType = 1;
    ZVMeaGrid::s_property.iInterval = 1;
    ZVMeaGrid::s_property.iLineStyle = 1;

    registerGrid("grid 5472x3648", QSizeF(5472, 3648));
    registerGrid("grid 21888x14592", QSizeF(21888, 14592));
    BenchRatio::add("drawLines", "the same segments, same pen", [] {
        static Canvas canvas;
        // The segments are computed once, through the grid's own GridLines, for a 5472 x 3648
        // scene and the exposed rectangle.
        static QVector<QLineF> lines = [] {
            QVector<QLineF> segments;
            ZVMeaGrid::GridLines(ZVMeaGrid::s_property, QRectF(0, 0, 5472, 3648), kExposed, 6.0, &segments);
            return segments;
        }();
        QPen pen(ZVMeaGrid::s_property.colorLine, 1.0, Qt::DashLine, Qt::FlatCap);
        pen.setCosmetic(true);
        // Saving and restoring keeps the pen change off the canvas painter, which persists across
        // runs.
        canvas.painter.save();
        canvas.painter.setPen(pen);
        canvas.painter.drawLines(lines);
        canvas.painter.restore();
        benchmark::DoNotOptimize(canvas.image.constBits());
    });
    // Both grid sizes are held against the same drawLines reference at 1.2.
    return BenchRatio::run(argc, argv,
                           {{"grid 5472x3648", "drawLines", 1.2}, {"grid 21888x14592", "drawLines", 1.2}});
}
