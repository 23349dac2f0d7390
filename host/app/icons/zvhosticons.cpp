// Draws the host's icons (simple vector drawings) into PNG files and writes the resource file
// that lists them under ":/iconEx/". Run by the build: zvhosticons <output folder>.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
// Every icon is rendered into a kSide by kSide image, and all drawings below use absolute
// coordinates in that square, with (32, 32) as its centre. Changing this value without scaling the
// painter would crop the drawings or leave them small.
const int kSide = 64;
// A shared palette that the drawings pick from. A few drawings use literal colours of their own:
// the ruler fill, the star fill, and the translucent black behind the video and check marks.
const QColor kInk(0x37, 0x41, 0x51);
const QColor kAccent(0x2f, 0x80, 0xed);
const QColor kWarm(0xe0, 0x6c, 0x2f);
const QColor kDanger(0xd9, 0x3f, 0x3f);
const QColor kGood(0x2e, 0x9d, 0x6a);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kFolder(0xf2, 0xb8, 0x3b);

// The pen used by most strokes. Round caps and joins give rounded line ends and polyline corners.
// The defaults are kInk at 4.5 units wide.
QPen ink(const QColor& colour = kInk, double width = 4.5)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Fills a triangle whose tip is at @p tip and which points along @p angleDeg. With y pointing
// down, 0 points right, 90 down, -90 up and 180 left. The base lies @p size behind the tip and is
// 1.2 * size wide. For example, tip (58, 18), angle 0 and size 9 give the corners (58, 18), (49,
// 23.4) and (49, 12.6). The pen stays NoPen and the brush stays @p colour afterwards, so callers
// set both again before drawing more.
void arrowHead(QPainter& p, QPointF tip, double angleDeg, double size, const QColor& colour)
{
    const double a = angleDeg * M_PI / 180.0;
    const QPointF back(std::cos(a), std::sin(a));
    const QPointF side(-back.y(), back.x());
    QPolygonF head;
    head << tip << tip - back * size + side * size * 0.6 << tip - back * size - side * size * 0.6;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

// Draws a lens centred at (27, 27) with radius 17 and a thick handle running to the bottom right.
// The zoom icons draw their signs around the lens centre. The brush is left as kPaper.
void magnifier(QPainter& p)
{
    p.setPen(ink());
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(27, 27), 17, 17);
    p.setPen(ink(kInk, 7));
    p.drawLine(QPointF(40, 40), QPointF(55, 55));
}

// Draws a picture placeholder scaled to @p r: a background, a hill whose corners sit at fixed
// fractions of the width and height, and a sun. Both sun radii use the width, so the sun stays
// round. The outline comes last with no brush, so it lies over the hill and the sun. For r = (6,
// 12, 52, 40), the sun sits at (45, 23.2) with radius 5.2.
void landscape(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent.lighter(150));
    p.drawRoundedRect(r, 3, 3);
    QPolygonF hill;
    hill << QPointF(r.left(), r.bottom()) << QPointF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.4)
         << QPointF(r.left() + r.width() * 0.62, r.top() + r.height() * 0.72)
         << QPointF(r.left() + r.width() * 0.78, r.top() + r.height() * 0.55) << QPointF(r.right(), r.bottom());
    p.setBrush(kAccent);
    p.drawPolygon(hill);
    p.setBrush(kWarm);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.75, r.top() + r.height() * 0.28), r.width() * 0.1, r.width() * 0.1);
    p.setPen(ink(kInk, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 3, 3);
}

// An arrow pointer filled with @p fill.
void pointer(QPainter& p, const QColor& fill)
{
    // The seven vertices run from the tip at (16, 6) down the left edge, into the notch, round the
    // tail and out to the right wing. drawPolygon closes the last edge back to the tip.
    QPolygonF arrow;
    arrow << QPointF(16, 6) << QPointF(16, 50) << QPointF(27, 40) << QPointF(35, 58) << QPointF(42, 55)
          << QPointF(34, 37) << QPointF(48, 37);
    p.setPen(ink(kInk, 3.5));
    p.setBrush(fill);
    p.drawPolygon(arrow);
}

// Draws the back panel first, with its tab formed by the step from (24, 16) to (29, 22). The lower
// front face is then painted over it. The darker outline pen stays set for the front, so both
// parts share one outline.
void folder(QPainter& p, const QColor& fill = kFolder)
{
    QPainterPath back;
    back.moveTo(6, 16);
    back.lineTo(24, 16);
    back.lineTo(29, 22);
    back.lineTo(58, 22);
    back.lineTo(58, 54);
    back.lineTo(6, 54);
    back.closeSubpath();
    p.setPen(ink(fill.darker(160), 3.5));
    p.setBrush(fill.darker(112));
    p.drawPath(back);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(6, 28, 52, 26), 3, 3);
}

// Two diagonals through @p c, each reaching @p r along both axes, so the cross covers a 2r square.
// With r = 16 at (32, 32), it spans 16 to 48.
void cross(QPainter& p, QPointF c, double r, const QColor& colour, double width = 5)
{
    p.setPen(ink(colour, width));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

// A short stroke down to the low point, then a long stroke up to the right. With r = 14 at (32,
// 32), the points are (18, 32), (27.8, 41.8) and (46, 22.2).
void tick(QPainter& p, QPointF c, double r, const QColor& colour, double width = 5)
{
    p.setPen(ink(colour, width));
    QPolygonF mark;
    mark << c + QPointF(-r, 0) << c + QPointF(-r * 0.3, r * 0.7) << c + QPointF(r, -r * 0.7);
    p.drawPolyline(mark);
}

// The body path cuts off the top-right corner from (48, 8) to (56, 16). The shutter and label are
// drawn over the body. The dark slot comes last, without an outline, inside the shutter.
void disk(QPainter& p)
{
    p.setPen(ink(kInk, 4));
    p.setBrush(kAccent);
    QPainterPath body;
    body.moveTo(8, 8);
    body.lineTo(48, 8);
    body.lineTo(56, 16);
    body.lineTo(56, 56);
    body.lineTo(8, 56);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(kPaper);
    p.drawRect(QRectF(18, 8, 26, 16));
    p.drawRoundedRect(QRectF(16, 34, 32, 22), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(34, 11, 6, 10));
}

// Draws from the back frame (i = count - 1) to the front (i = 0), so the front one, filled with @p
// fill, is painted over the rest. The (count - 1) * 4 added to the rectangle is taken off again by
// translated, so the net top is 14 - 4i. With count 3, the frames sit at (20, 6), (14, 10) and (8,
// 14), each 40 by 32.
void frameStack(QPainter& p, int count, const QColor& fill)
{
    for (int i = count - 1; i >= 0; --i) {
        const QRectF r(8 + i * 6, 14 + i * -4 + (count - 1) * 4, 40, 32);
        p.setPen(ink(kInk, 3.5));
        p.setBrush(i == 0 ? fill : kPaper);
        p.drawRoundedRect(r.translated(0, -((count - 1) * 4)), 3, 3);
    }
}

// One output image. path is both the file's place under iconEx and the alias it gets in the
// resource list. draw paints onto a fresh antialiased painter over a transparent 64 by 64 image.
struct Icon
{
    QString path;
    std::function<void(QPainter&)> draw;
};

// Builds the list in the order main writes the images and resource entries. A repeated path would
// overwrite the earlier PNG and appear twice in the resource list.
std::vector<Icon> icons()
{
    std::vector<Icon> list;
    // Each drawing is stored as a std::function. The only captured value, angle in the arrows loop
    // below, is captured by copy, so it outlives the loop.
    auto add = [&list](const QString& path, std::function<void(QPainter&)> draw) { list.push_back({path, draw}); };

    // Layered discs drawn without outlines: a rounded square, then a ring, an inner disc and an
    // off-centre dot.
    add(QStringLiteral("host/app.png"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(32, 32), 18, 18);
        p.setBrush(kAccent.darker(140));
        p.drawEllipse(QPointF(32, 32), 9, 9);
        p.setBrush(kWarm);
        p.drawEllipse(QPointF(38, 26), 4, 4);
    });
    add(QStringLiteral("host/folder.png"), [](QPainter& p) { folder(p); });
    add(QStringLiteral("host/open.png"), [](QPainter& p) { landscape(p, QRectF(6, 12, 52, 40)); });
    add(QStringLiteral("host/save.png"), [](QPainter& p) { disk(p); });
    // The landscape is shrunk to leave the bottom-right corner for a badge. The badge disc is
    // drawn first, then a kPaper cross over it.
    add(QStringLiteral("host/close.png"), [](QPainter& p) {
        landscape(p, QRectF(6, 12, 44, 34));
        p.setPen(Qt::NoPen);
        p.setBrush(kDanger);
        p.drawEllipse(QPointF(46, 46), 14, 14);
        cross(p, QPointF(46, 46), 6, kPaper, 4.5);
    });
    // A plus sign centred on the lens centre (27, 27), with each arm reaching 8 units out.
    add(QStringLiteral("host/zoomin.png"), [](QPainter& p) {
        magnifier(p);
        p.setPen(ink(kAccent, 4.5));
        p.drawLine(QPointF(19, 27), QPointF(35, 27));
        p.drawLine(QPointF(27, 19), QPointF(27, 35));
    });
    // Only the horizontal bar of the zoom-in plus sign.
    add(QStringLiteral("host/zoomout.png"), [](QPainter& p) {
        magnifier(p);
        p.setPen(ink(kAccent, 4.5));
        p.drawLine(QPointF(19, 27), QPointF(35, 27));
    });
    // Two bars with two dots between them, all centred on the lens.
    add(QStringLiteral("host/zoom100.png"), [](QPainter& p) {
        magnifier(p);
        p.setPen(ink(kAccent, 3.5));
        p.drawLine(QPointF(20, 21), QPointF(20, 34));
        p.drawLine(QPointF(34, 21), QPointF(34, 34));
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(27, 24), 2, 2);
        p.drawEllipse(QPointF(27, 31), 2, 2);
    });
    // The signs of dir make both strokes at each corner point inwards. For example, the corner
    // (56, 8) gives dir (-1, 1), so its strokes end at (46, 8) and (56, 18).
    add(QStringLiteral("host/zoomfit.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 4));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(16, 16, 32, 32), 3, 3);
        p.setPen(ink(kAccent, 4));
        const QPointF corners[] = {{8, 8}, {56, 8}, {56, 56}, {8, 56}};
        for (const QPointF& c : corners) {
            const QPointF dir((c.x() < 32 ? 1 : -1), (c.y() < 32 ? 1 : -1));
            p.drawLine(c, c + QPointF(dir.x() * 10, 0));
            p.drawLine(c, c + QPointF(0, dir.y() * 10));
        }
    });
    // drawArc takes sixteenths of a degree, counted anticlockwise from three o'clock. Starting at
    // 100° and spanning 290° leaves a gap from 30° to 100°. The head at (30, 12), pointing left,
    // sits where the arc starts.
    add(QStringLiteral("host/rotate.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(12, 12, 40, 40), 100 * 16, 290 * 16);
        arrowHead(p, QPointF(30, 12), 180, 12, kInk);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(25, 25, 14, 14), 2, 2);
    });
    // A dashed axis at x = 32 with two right triangles mirrored across it. FlatCap keeps the
    // dashes square at the axis ends.
    add(QStringLiteral("host/mirrorh.png"), [](QPainter& p) {
        p.setPen(QPen(kInk, 3, Qt::DashLine, Qt::FlatCap));
        p.drawLine(QPointF(32, 6), QPointF(32, 58));
        p.setPen(ink(kInk, 3.5));
        p.setBrush(kAccent);
        p.drawPolygon(QPolygonF({QPointF(26, 16), QPointF(26, 48), QPointF(6, 48)}));
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF({QPointF(38, 16), QPointF(38, 48), QPointF(58, 48)}));
    });
    // The same layout turned onto the horizontal axis y = 32.
    add(QStringLiteral("host/mirrorv.png"), [](QPainter& p) {
        p.setPen(QPen(kInk, 3, Qt::DashLine, Qt::FlatCap));
        p.drawLine(QPointF(6, 32), QPointF(58, 32));
        p.setPen(ink(kInk, 3.5));
        p.setBrush(kAccent);
        p.drawPolygon(QPolygonF({QPointF(16, 26), QPointF(48, 26), QPointF(48, 6)}));
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF({QPointF(16, 38), QPointF(48, 38), QPointF(48, 58)}));
    });
    // Two L-shaped strokes that cross each other. The translucent square, with alpha 110 of 255,
    // marks the area they enclose.
    add(QStringLiteral("host/crop.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 5));
        p.drawPolyline(QPolygonF({QPointF(18, 4), QPointF(18, 46), QPointF(60, 46)}));
        p.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(46, 18), QPointF(46, 60)}));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 110));
        p.drawRect(QRectF(20, 20, 24, 24));
    });
    // Points down. chevronup below uses the same points with the y values swapped.
    add(QStringLiteral("host/chevron.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 8));
        p.drawPolyline(QPolygonF({QPointF(12, 22), QPointF(32, 42), QPointF(52, 22)}));
    });
    add(QStringLiteral("host/chevronup.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 8));
        p.drawPolyline(QPolygonF({QPointF(12, 42), QPointF(32, 22), QPointF(52, 42)}));
    });
    // Two landscapes side by side; otherMenu/compare draws the same picture.
    add(QStringLiteral("host/compare.png"), [](QPainter& p) {
        landscape(p, QRectF(4, 14, 26, 36));
        landscape(p, QRectF(34, 14, 26, 36));
    });
    // Three tiles, each 13 units further right, with the middle one 12 units lower because of (i %
    // 2) * 12. The fills get stronger towards the last tile, which is drawn on top.
    add(QStringLiteral("host/stitch.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 3.5));
        const QColor fills[] = {kAccent.lighter(160), kAccent.lighter(130), kAccent};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(fills[i]);
            p.drawRoundedRect(QRectF(6 + i * 13, 12 + (i % 2) * 12, 26, 26), 3, 3);
        }
    });
    // Three diamonds, 52 wide and 20 tall, centred at y = 18, 30 and 42. Drawing top to bottom
    // makes each lower layer cover the one above. Only the middle layer is filled with kAccent.
    add(QStringLiteral("host/edf.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 3.5));
        for (int i = 0; i < 3; ++i) {
            QPolygonF layer;
            const double y = 18 + i * 12;
            layer << QPointF(32, y - 10) << QPointF(58, y) << QPointF(32, y + 10) << QPointF(6, y);
            p.setBrush(i == 1 ? kAccent : kPaper);
            p.drawPolygon(layer);
        }
    });
    // The stroke crosses the front frame, which frameStack(3) places at (8, 14, 40, 32).
    add(QStringLiteral("host/hdr.png"), [](QPainter& p) {
        frameStack(p, 3, kWarm);
        p.setPen(ink(kPaper, 3));
        p.drawLine(QPointF(14, 30), QPointF(28, 30));
    });

    // The measurement tools, by graph type.
    add(QStringLiteral("measure/0.png"), [](QPainter& p) {
        // Seven ticks, 7 units apart from x = 12 to 54. Even indices reach y = 44 and odd ones y =
        // 40. Above them, a double-headed arrow: its size-9 heads have their bases at x = 15 and
        // 49, inside the line, so they cover its round ends.
        p.setPen(ink(kInk, 3.5));
        p.setBrush(QColor(0xfb, 0xe7, 0x9c));
        p.drawRect(QRectF(6, 34, 52, 18));
        for (int i = 0; i < 7; ++i)
            p.drawLine(QPointF(12 + i * 7, 34), QPointF(12 + i * 7, i % 2 ? 40 : 44));
        p.setPen(ink(kAccent, 3.5));
        p.drawLine(QPointF(10, 18), QPointF(54, 18));
        arrowHead(p, QPointF(6, 18), 180, 9, kAccent);
        arrowHead(p, QPointF(58, 18), 0, 9, kAccent);
    });
    // The handles are drawn after the line, so they cover its ends.
    add(QStringLiteral("measure/1.png"), [](QPainter& p) {
        p.setPen(ink(kAccent, 5));
        p.drawLine(QPointF(12, 52), QPointF(52, 12));
        p.setPen(ink(kInk, 3.5));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(12, 52), 6, 6);
        p.drawEllipse(QPointF(52, 12), 6, 6);
    });
    // A translucent fill (alpha 50) inside a kAccent outline; the next two icons use the same pen
    // and fill for an ellipse and a five-sided polygon.
    add(QStringLiteral("measure/2.png"), [](QPainter& p) {
        p.setPen(ink(kAccent, 5));
        p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 50));
        p.drawRect(QRectF(10, 16, 44, 32));
    });
    add(QStringLiteral("measure/3.png"), [](QPainter& p) {
        p.setPen(ink(kAccent, 5));
        p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 50));
        p.drawEllipse(QRectF(8, 14, 48, 36));
    });
    add(QStringLiteral("measure/4.png"), [](QPainter& p) {
        p.setPen(ink(kAccent, 5));
        p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 50));
        p.drawPolygon(QPolygonF({QPointF(10, 40), QPointF(24, 10), QPointF(54, 20), QPointF(46, 54), QPointF(20, 52)}));
    });

    // The buttons of the measurement tool panel.
    add(QStringLiteral("measureTool/select.png"), [](QPainter& p) { pointer(p, kPaper); });
    // The same pointer as select, but filled with kAccent.
    add(QStringLiteral("measureTool/nonselect.png"), [](QPainter& p) { pointer(p, kAccent); });
    // A negative span makes drawArc run clockwise. Here it starts at the top, 90°, and sweeps
    // 250°.
    add(QStringLiteral("measureTool/undelete.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(14, 16, 38, 36), 90 * 16, -250 * 16);
        arrowHead(p, QPointF(16, 20), 200, 12, kInk);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(33, 34), 6, 6);
    });
    // The select pointer with a badge in the bottom-right corner, drawn like the host close badge
    // but slightly smaller.
    add(QStringLiteral("measureTool/delete.png"), [](QPainter& p) {
        pointer(p, kPaper);
        p.setPen(Qt::NoPen);
        p.setBrush(kDanger);
        p.drawEllipse(QPointF(46, 46), 13, 13);
        cross(p, QPointF(46, 46), 5.5, kPaper, 4);
    });
    // Two outlined shapes with a large kDanger cross over the bottom-right corner.
    add(QStringLiteral("measureTool/clearall.png"), [](QPainter& p) {
        p.setPen(ink(kAccent, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8, 10, 26, 20));
        p.drawEllipse(QRectF(20, 24, 30, 22));
        cross(p, QPointF(46, 46), 10, kDanger, 5.5);
    });
    // A landscape with a stroke across it, plus a badge in the bottom-right corner carrying a plus
    // sign.
    add(QStringLiteral("measureTool/combined.png"), [](QPainter& p) {
        landscape(p, QRectF(6, 10, 46, 36));
        p.setPen(ink(kWarm, 4));
        p.drawLine(QPointF(14, 38), QPointF(44, 18));
        p.setPen(ink(kInk, 3.5));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(36, 36, 22, 22), 3, 3);
        p.setPen(ink(kAccent, 4));
        p.drawLine(QPointF(47, 41), QPointF(47, 53));
        p.drawLine(QPointF(41, 47), QPointF(53, 47));
    });
    // A bar with end stops at x = 8 and 56, with a shorter kAccent line above it.
    add(QStringLiteral("measureTool/scale.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 5));
        p.drawLine(QPointF(8, 40), QPointF(56, 40));
        p.drawLine(QPointF(8, 30), QPointF(8, 48));
        p.drawLine(QPointF(56, 30), QPointF(56, 48));
        p.setPen(ink(kAccent, 4));
        p.drawLine(QPointF(20, 24), QPointF(44, 24));
    });
    // Eight ticks, 6.5 units apart from x = 10 to 55.5, alternating between long and short like
    // measure/0.
    add(QStringLiteral("measureTool/ruler.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 3.5));
        p.setBrush(QColor(0xfb, 0xe7, 0x9c));
        p.drawRect(QRectF(4, 22, 56, 20));
        for (int i = 0; i < 8; ++i)
            p.drawLine(QPointF(10 + i * 6.5, 22), QPointF(10 + i * 6.5, i % 2 ? 28 : 33));
    });
    // The 48-unit square is split into thirds by lines at 24 and 40 in each direction.
    add(QStringLiteral("measureTool/grid.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 3.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8, 8, 48, 48));
        p.setPen(ink(kAccent, 3));
        for (int i = 1; i < 3; ++i) {
            p.drawLine(QPointF(8 + i * 16, 8), QPointF(8 + i * 16, 56));
            p.drawLine(QPointF(8, 8 + i * 16), QPointF(56, 8 + i * 16));
        }
    });
    // The offset arrows of the fluorescence composite.
    const struct
    {
        // The resource path of each arrow image.
        const char* name;
        // The direction in degrees, with y pointing down, so 90 is down and -90 is up.
        double angle;
    } arrows[] = {{"arrows/up.png", -90}, {"arrows/down.png", 90}, {"arrows/left.png", 180}, {"arrows/right.png", 0}};
    for (const auto& arrow : arrows) {
        const double angle = arrow.angle;
        add(QString::fromLatin1(arrow.name), [angle](QPainter& p) {
            // Moves the origin to the centre and turns it, so every arrow is drawn pointing along
            // +x. main gives each image its own painter, so this transform never carries over to
            // the next icon. The shaft runs from -18 to 8, and the size-16 head has its tip at 22
            // and its base at 6, covering the shaft's end.
            p.translate(32, 32);
            p.rotate(angle);
            p.setPen(ink(kInk, 6));
            p.drawLine(QPointF(-18, 0), QPointF(8, 0));
            arrowHead(p, QPointF(22, 0), 0, 16, kInk);
        });
    }

    // Menu entries of the browser, the strip and the calibration table.
    add(QStringLiteral("otherMenu/SelectAll.png"), [](QPainter& p) {
        // A filled rounded square with a kPaper tick. DeselectAll below draws the same square,
        // empty.
        p.setPen(ink(kInk, 3.5));
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(8, 8, 48, 48), 6, 6);
        tick(p, QPointF(32, 32), 14, kPaper, 5.5);
    });
    add(QStringLiteral("otherMenu/DeselectAll.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 3.5));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(8, 8, 48, 48), 6, 6);
    });
    // A box with a vertical bar over it; the bar has crossbars at both ends.
    add(QStringLiteral("otherMenu/Rename.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 3.5));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(4, 20, 56, 24), 4, 4);
        p.setPen(ink(kAccent, 4));
        p.drawLine(QPointF(40, 14), QPointF(40, 50));
        p.drawLine(QPointF(34, 14), QPointF(46, 14));
        p.drawLine(QPointF(34, 50), QPointF(46, 50));
    });
    // A single cross spanning 16 to 48 in both directions.
    add(QStringLiteral("otherMenu/close.png"), [](QPainter& p) { cross(p, QPointF(32, 32), 16, kInk, 6); });
    // Two frames, with the front one at (8, 14) filled with kPaper, and a kDanger cross over their
    // bottom-right corner.
    add(QStringLiteral("otherMenu/closeall.png"), [](QPainter& p) {
        frameStack(p, 2, kPaper);
        cross(p, QPointF(44, 44), 10, kDanger, 5);
    });
    // A body, a lid line and a short handle above it, then three kDanger stripes inside the body.
    add(QStringLiteral("otherMenu/delete.png"), [](QPainter& p) {
        p.setPen(ink(kInk, 4));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(16, 18, 32, 40), 3, 3);
        p.drawLine(QPointF(10, 14), QPointF(54, 14));
        p.drawLine(QPointF(26, 8), QPointF(38, 8));
        p.setPen(ink(kDanger, 3.5));
        for (int x : {26, 32, 38})
            p.drawLine(QPointF(x, 26), QPointF(x, 50));
    });
    add(QStringLiteral("otherMenu/compare.png"), [](QPainter& p) {
        landscape(p, QRectF(4, 14, 26, 36));
        landscape(p, QRectF(34, 14, 26, 36));
    });
    // The same drawing as host/save.
    add(QStringLiteral("otherMenu/save.png"), [](QPainter& p) { disk(p); });
    // The stroke crosses the disk's label, which spans x 16 to 48 and y 34 to 56.
    add(QStringLiteral("otherMenu/SaveCalibration.png"), [](QPainter& p) {
        disk(p);
        p.setPen(ink(kWarm, 3.5));
        p.drawLine(QPointF(20, 45), QPointF(44, 45));
    });
    // A folder with an upward arrow. The head's tip is at y = 28 and its base at 38, so it covers
    // the shaft end at 34.
    add(QStringLiteral("otherMenu/Load.png"), [](QPainter& p) {
        folder(p);
        p.setPen(ink(kAccent, 5));
        p.drawLine(QPointF(32, 50), QPointF(32, 34));
        arrowHead(p, QPointF(32, 28), -90, 10, kAccent);
    });

    // The folder browser's sizes, entries and tiles.
    add(QStringLiteral("fileSystem/small.png"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRoundedRect(QRectF(8 + c * 17, 8 + r * 17, 13, 13), 2, 2);
    });
    // A 2 by 2 grid of 22-unit tiles on a 26-unit step, ending at 56.
    add(QStringLiteral("fileSystem/medium.png"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                p.drawRoundedRect(QRectF(8 + c * 26, 8 + r * 26, 22, 22), 3, 3);
    });
    add(QStringLiteral("fileSystem/large.png"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRoundedRect(QRectF(8, 8, 48, 48), 5, 5);
    });
    add(QStringLiteral("fileSystem/Open.png"), [](QPainter& p) {
        landscape(p, QRectF(6, 12, 52, 40));
    });
    add(QStringLiteral("fileSystem/folder.png"), [](QPainter& p) { folder(p); });
    // A translucent dark disc (alpha 150) with a kPaper triangle pointing right.
    add(QStringLiteral("fileSystem/video.png"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawEllipse(QPointF(32, 32), 26, 26);
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF({QPointF(25, 18), QPointF(47, 32), QPointF(25, 46)}));
    });
    // Ten points, 36° apart, starting straight up at -90° and alternating between radius 26 and
    // radius 11.5. The centre is (32, 34), slightly below the middle.
    add(QStringLiteral("fileSystem/favorites.png"), [](QPainter& p) {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double r = i % 2 ? 11.5 : 26;
            star << QPointF(32 + r * std::cos(a), 34 + r * std::sin(a));
        }
        p.setPen(ink(kWarm.darker(130), 3));
        p.setBrush(QColor(0xf5, 0xb9, 0x2e));
        p.drawPolygon(star);
    });
    // Drawn like otherMenu/Load, but in kInk and with the shaft stopping at 36.
    add(QStringLiteral("fileSystem/cdup.png"), [](QPainter& p) {
        folder(p);
        p.setPen(ink(kInk, 5));
        p.drawLine(QPointF(32, 50), QPointF(32, 36));
        arrowHead(p, QPointF(32, 28), -90, 10, kInk);
    });
    // The unchecked mark: a kPaper ring over a translucent disc. checked below fills the same disc
    // with kGood and adds a tick.
    add(QStringLiteral("fileSystem/check.png"), [](QPainter& p) {
        p.setPen(ink(kPaper, 4));
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(QPointF(32, 32), 24, 24);
    });
    add(QStringLiteral("fileSystem/checked.png"), [](QPainter& p) {
        p.setPen(ink(kPaper, 4));
        p.setBrush(kGood);
        p.drawEllipse(QPointF(32, 32), 24, 24);
        tick(p, QPointF(32, 33), 12, kPaper, 5.5);
    });
    // A kDanger disc with a kPaper cross; the cross radius of 11 spans 21 to 43.
    add(QStringLiteral("fileSystem/closecompare.png"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kDanger);
        p.drawEllipse(QPointF(32, 32), 26, 26);
        cross(p, QPointF(32, 32), 11, kPaper, 6);
    });
    return list;
}
} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zvhosticons <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath creates iconEx, along with any missing parent folders, under the output folder; a
    // failure exits with 1.
    if (!out.mkpath(QStringLiteral("iconEx"))) {
        std::fprintf(stderr, "zvhosticons: cannot make %s\n", argv[1]);
        return 1;
    }
    // The resource file sits next to iconEx, so the relative "iconEx/..." entries written below
    // resolve against its folder. A failure to open it exits with 1 without a message.
    QFile qrc(out.filePath(QStringLiteral("zvhosticons.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream list(&qrc);
    // The prefix plus each alias gives paths such as ":/iconEx/host/app.png".
    list << "<RCC>\n  <qresource prefix=\"/iconEx\">\n";
    for (const Icon& icon : icons()) {
        // The image is cleared to transparent, so anything the drawing leaves unpainted stays
        // clear in the PNG.
        QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            icon.draw(painter);
        }
        const QString file = QStringLiteral("iconEx/") + icon.path;
        // Creates the image's own subfolder, such as iconEx/host, before saving.
        out.mkpath(QFileInfo(out.filePath(file)).path());
        // A failed save exits with 1 at once, leaving the resource file without its closing tags.
        if (!image.save(out.filePath(file), "PNG")) {
            std::fprintf(stderr, "zvhosticons: cannot write %s\n", qPrintable(file));
            return 1;
        }
        // The alias is the path without the iconEx/ prefix, and the entry names the file relative
        // to the resource file.
        list << "    <file alias=\"" << icon.path << "\">" << file << "</file>\n";
    }
    list << "  </qresource>\n</RCC>\n";
    // Exits with 1 when the text stream reports a write error.
    return list.status() == QTextStream::Ok ? 0 : 1;
}
