// 10 000 labelled lines of the Line tool on a 2592 x 1944 scene against a plain scene of
// 10 000 QGraphicsLineItem plus QGraphicsSimpleTextItem: drawing the whole scene into an image,
// and a new calibration (new texts on every label) followed by that drawing. Also prints the heap
// taken per labelled line against the plain pair.
#include "ZVGrpInterface.h"
#include "ZVMeaGraphItem.h"
#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>
#include <QPluginLoader>
#include <QRandomGenerator>

#include <cstdio>

namespace
{

const QRectF kScene(0, 0, 2592, 1944);
constexpr int kItems = 10000;

struct Segment
{
    QPointF a;
    QPointF b;
};

QVector<Segment> segments()
{
    QVector<Segment> list;
    // The fixed seed gives the same 10 000 segments in every run and in both scenes.
    QRandomGenerator random(5);
    for (int i = 0; i < kItems; ++i) {
        // The margins keep each end point b, at most 100 to the right of a, inside the scene's
        // width.
        const QPointF a(random.bounded(kScene.width() - 200), random.bounded(kScene.height() - 100));
        list.append({a, a + QPointF(20 + random.bounded(80.0), random.bounded(60.0) - 30)});
    }
    return list;
}

ZVGrpInterface* lineTool()
{
    QPluginLoader loader(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/measure/graphics/libmeasureline.so"));
    // Returns null when the plug-in is missing or does not cast to ZVGrpInterface; main checks for
    // this.
    return qobject_cast<ZVGrpInterface*>(loader.instance());
}

void fillMeasured(QGraphicsScene& scene, ZVGrpInterface* tool, const QVector<Segment>& list, QList<ZVMeaGraphItem*>* items)
{
    for (int i = 0; i < list.size(); ++i) {
        ZVMeaGraphItem* item = tool->CreateGraphicsItem(0);
        items->append(item);
        scene.addItem(item);
        // Labels are numbered from 1.
        item->SetGraphicsName(QString(), i + 1);
        item->AddAllCtrlPoint({list.at(i).a, list.at(i).b});
    }
}

QString plainText(const Segment& s, double lengthPerPixel)
{
    // Three decimals, for example a 50 px line at 0.5 gives "Length: 25.000 px".
    return QStringLiteral("Length: %1 px").arg(QLineF(s.a, s.b).length() * lengthPerPixel, 0, 'f', 3);
}

void fillPlain(QGraphicsScene& scene, const QVector<Segment>& list, QList<QGraphicsSimpleTextItem*>* texts)
{
    for (const Segment& s : list) {
        scene.addItem(new QGraphicsLineItem(QLineF(s.a, s.b)));
        auto* text = new QGraphicsSimpleTextItem(plainText(s, 1.0));
        // Places each label 10 px right of and below the line's end.
        text->setPos(s.b + QPointF(10, 10));
        scene.addItem(text);
        texts->append(text);
    }
}

void draw(QGraphicsScene& scene)
{
    // The static image is reused by every draw, so its allocation is not timed; it is never
    // cleared between draws.
    static QImage image(kScene.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    scene.render(&painter, kScene, kScene);
}

} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    ZVGrpInterface* tool = lineTool();
    if (!tool) {
        std::fprintf(stderr, "the Line plug-in was not found below %s\n", qPrintable(QCoreApplication::applicationDirPath()));
        return 1;
    }
    const QVector<Segment> list = segments();
    static QGraphicsScene measured(kScene);
    static QGraphicsScene plain(kScene);
    static QList<QGraphicsSimpleTextItem*> texts;
    static QList<ZVMeaGraphItem*> items;

    // Heap after the first drawing, which fills the caches drawing keeps.
    draw(measured);
    draw(plain);
    // This baseline is taken after both empty scenes have drawn once, so later growth is the items
    // and their first drawing.
    const long long before = BenchGui::heapInUse();
    fillMeasured(measured, tool, list, &items);
    draw(measured);
    const long long afterMeasured = BenchGui::heapInUse();
    fillPlain(plain, list, &texts);
    draw(plain);
    const long long afterPlain = BenchGui::heapInUse();
    // Divides each scene's heap growth by 10 000; the plain figure is taken after the measured
    // items, so it counts only the plain pairs.
    const double perItem = double(afterMeasured - before) / kItems;
    const double perPair = double(afterPlain - afterMeasured) / kItems;

    BenchRatio::add("redraw measured", "10000 labelled lines, 2592x1944", [] { draw(measured); });
    BenchRatio::add("redraw plain", "10000 line + text items", [] { draw(plain); });
    BenchRatio::add("calibration measured", "new unit and scale, redraw", [] {
        // The turn alternates the scale between 0.5 and 0.25, so every run changes every label's
        // value.
        static int turn = 0;
        ZVMeaGraphItem::s_tCalibration.strUnit = QStringLiteral("μm");
        ZVMeaGraphItem::s_tCalibration.dLengthPerPixel = (++turn % 2) ? 0.5 : 0.25;
        // The layers hand the view's scale factor to each of their items.
        for (ZVMeaGraphItem* item : qAsConst(items))
            item->m_fScaleFactor = 1.0f;
        // The redraw is what picks up the new unit and scale on the measured items.
        draw(measured);
    });
    // list is captured by reference; it stays alive in main until BenchRatio::run returns.
    BenchRatio::add("calibration plain", "setText on every label, redraw", [&list] {
        static int turn = 0;
        const double lengthPerPixel = (++turn % 2) ? 0.5 : 0.25;
        for (int i = 0; i < texts.size(); ++i)
            texts.at(i)->setText(plainText(list.at(i), lengthPerPixel));
        draw(plain);
    });
    // Holds both the redraw and the calibration against their plain scenes at 1.5.
    const int status = BenchRatio::run(argc, argv,
                                       {{"redraw measured", "redraw plain", 1.5}, {"calibration measured", "calibration plain", 1.5}});
    // Printed after the runs, from heap figures measured before any benchmark ran.
    std::printf("\nheap per labelled line: %.0f bytes, per plain pair: %.0f bytes, ratio %.2fx (goal 2.0x)\n", perItem,
                perPair, perItem / perPair);
    return status;
}
