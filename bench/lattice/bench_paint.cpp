/*
 * Times painting a grid item over a 1920 x 1080 exposed part of a large scene against
 * QPainter::drawLines of just the segments inside that rectangle, worked out here from the same
 * properties. Each case builds its scene, item, image and reference segments once. The item
 * benchmark sets the shared grid property and paints through the exposed rectangle. The reference
 * draws the precomputed lines with a matching cosmetic pen. Each pair goes to BenchRatio::run with
 * the ratio 1.3.
 */
#include "ZVMeaGrid.h"
#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QGraphicsScene>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>
#include <memory>

namespace
{
// The exposed rectangle of a 1920 x 1080 view, well inside the scene.
const QRectF c_exposed(1000, 800, 1920, 1080);

// The segments of the grid lines at origin + k * step (k from 1) inside the exposed rectangle,
// computed directly: what a paint of just that rectangle has to draw.
QVector<QLineF> segmentsInside(qreal stepX, qreal stepY, const QRectF& scene)
{
    QVector<QLineF> lines;
    // Starts at the first multiple of stepX at or right of the exposed left edge, and never below
    // k = 1, so no line is drawn at the origin; with stepX 1 this is k = 1000 to 2920, 1921
    // verticals.
    for (long long k = std::max(1LL, (long long)std::ceil(c_exposed.left() / stepX)); k * stepX <= c_exposed.right(); ++k) {
        // The strict comparison drops a line lying on the scene's right edge or beyond it.
        if (k * stepX < scene.right())
            lines.append(QLineF(k * stepX, c_exposed.top(), k * stepX, c_exposed.bottom()));
    }
    // The same walk downwards: with stepY 1 it is k = 800 to 1880, 1081 horizontals, so the
    // interval-1 cases have 3002 segments.
    for (long long k = std::max(1LL, (long long)std::ceil(c_exposed.top() / stepY)); k * stepY <= c_exposed.bottom(); ++k) {
        if (k * stepY < scene.bottom())
            lines.append(QLineF(c_exposed.left(), k * stepY, c_exposed.right(), k * stepY));
    }
    return lines;
}

// One benchmark case: the name suffix, the grid properties, and the scene size they are painted
// on.
struct Case
{
    const char* name;
    _tagZVMEA_GRID_PROP prop;
    QSizeF scene;
};

void registerCase(const Case& c, std::vector<BenchRatio::Pair>* pairs)
{
    // The shared pointers keep the scene and image alive in the lambdas after registerCase
    // returns; the scene takes ownership of the added item.
    auto scene = std::make_shared<QGraphicsScene>(QRectF(QPointF(0, 0), c.scene));
    auto* item = new ZVMeaGrid(scene.get());
    scene->addItem(item);
    item->setVisible(true);
    auto image = std::make_shared<QImage>(c_exposed.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::black);
    const _tagZVMEA_GRID_PROP prop = c.prop;
    const QRectF area(QPointF(0, 0), c.scene);
    // Type 0 splits the scene into equal cells; any other type steps by iInterval. For example,
    // 500 columns on 5472 gives 10.944, so k runs from 92 to 266, which is 175 verticals.
    const qreal stepX = prop.iType == 0 ? area.width() / prop.iColumns : prop.iInterval;
    const qreal stepY = prop.iType == 0 ? area.height() / prop.iRows : prop.iInterval;
    const QVector<QLineF> lines = segmentsInside(stepX, stepY, area);
    // Adding iLineStyle to Qt::SolidLine follows Qt's PenStyle order: 0 gives SolidLine and 1
    // gives DashLine. A cosmetic pen stays 1 pixel wide under the translation.
    QPen pen(prop.colorLine, 1.0, Qt::PenStyle(Qt::SolidLine + prop.iLineStyle), Qt::FlatCap);
    pen.setCosmetic(true);
    const std::string label = std::to_string(int(c.scene.width())) + "x" + std::to_string(int(c.scene.height()))
                              + " scene, 1920x1080 exposed, " + std::to_string(lines.size()) + " segments";
    const std::string itemName = std::string("GridItem_paint_") + c.name;
    const std::string baseName = std::string("QPainter_drawLines_") + c.name;

    BenchRatio::add(itemName, label, [scene, item, image, prop]() {
        // Other cases' lambdas write the same static property, so each run sets its own before
        // painting.
        ZVMeaGrid::s_property = prop;
        QPainter painter(image.get());
        // This shifts the exposed rectangle's corner to the image origin, so the 1920 x 1080 image
        // holds exactly that part.
        painter.translate(-c_exposed.topLeft());
        QStyleOptionGraphicsItem option;
        option.exposedRect = c_exposed;
        item->paint(&painter, &option, nullptr);
        painter.end();
        benchmark::DoNotOptimize(image->constBits());
    }, benchmark::kMicrosecond);
    BenchRatio::add(baseName, label, [image, lines, pen]() {
        QPainter painter(image.get());
        painter.translate(-c_exposed.topLeft());
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        painter.drawLines(lines);
        painter.end();
        benchmark::DoNotOptimize(image->constBits());
    }, benchmark::kMicrosecond);
    // Pairs the item with its drawLines reference under a ratio of 1.3.
    pairs->push_back({itemName, baseName, 1.3});
}

// Uses the same count for rows and columns and a translucent white line.
_tagZVMEA_GRID_PROP gridProp(int type, int count, int interval, int style)
{
    _tagZVMEA_GRID_PROP prop;
    prop.iType = type;
    prop.iRows = count;
    prop.iColumns = count;
    prop.iInterval = interval;
    prop.iLineStyle = style;
    prop.colorLine = QColor(255, 255, 255, 110);
    return prop;
}
} // namespace

int main(int argc, char** argv)
{
    // This must come before QApplication, which picks the platform when it is constructed.
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    std::vector<BenchRatio::Pair> pairs;
    const Case cases[] = {
        {"interval1_dash_5472x3648", gridProp(1, 10, 1, 1), QSizeF(5472, 3648)},
        {"500x500_solid_5472x3648", gridProp(0, 500, 100, 0), QSizeF(5472, 3648)},
        {"interval1_dash_54720x36480", gridProp(1, 10, 1, 1), QSizeF(54720, 36480)},
        {"500x500_solid_54720x36480", gridProp(0, 500, 100, 0), QSizeF(54720, 36480)},
    };
    for (const Case& c : cases)
        registerCase(c, &pairs);
    return BenchRatio::run(argc, argv, pairs);
}
