// Draws the frames of the start picture: the whole first frame and, for each later frame, the
// strip of the progress bar that changes. tools/makestartgif.sh joins them into start.gif.

#include <QConicalGradient>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVector>
#include <QtMath>

#include <cstdio>
#include <random>

namespace
{

// Size in pixels of every frame; the strips cut from later frames lie inside it.
constexpr int kWidth = 1000;
constexpr int kHeight = 424;
// Frame count; frame f fills (f + 1) / kFrames of the progress track, so the last frame shows it
// full.
constexpr int kFrames = 6;
// Covers the track (x 468 to 920, y 372 to 380) plus the 16 pixel glow around its head: the head
// reaches at most x 933 and y 360 to 392, so the strip, x 448 to 940 and y 355 to 397, holds every
// pixel that changes between frames.
const QRect kStrip(448, 355, 492, 42);
// Centre and radius of the round field; the outer ring ends at radius 183, so the field spans x 67
// to 433, left of the histogram and the strip.
const QPointF kFieldCentre(250.0, 212.0);
constexpr qreal kFieldRadius = 168.0;

void paintBackground(QPainter& p)
{
    // A flat ground keeps the progress strip free of dithering, so that the repainted strips
    // match the first frame around them.
    p.fillRect(QRect(0, 0, kWidth, kHeight), QColor(0x0e, 0x1c, 0x2f));

    // The glow fades to nothing at radius 225, while the strip's nearest corner, (448, 355), lies
    // about 244 pixels from the centre, so the glow never tints the strip.
    QRadialGradient glow(kFieldCentre, 225.0);
    glow.setColorAt(0.0, QColor(60, 130, 190, 80));
    glow.setColorAt(0.75, QColor(60, 130, 190, 18));
    glow.setColorAt(1.0, QColor(60, 130, 190, 0));
    p.fillRect(QRect(0, 0, kWidth, kHeight), glow);
}

// Draws one cell in its own rotated coordinates and takes 19 numbers from the generator (9
// wobbles, then 5 dots of 2 each), so cells drawn in the same order get the same shapes from the
// same seed.
void paintCell(QPainter& p, const QPointF& centre, qreal rx, qreal ry, qreal angle, std::mt19937& rng)
{
    std::uniform_real_distribution<qreal> unit(0.0, 1.0);
    // Paired with the restore at the end, this undoes the translation and rotation for the next
    // cell.
    p.save();
    p.translate(centre);
    p.rotate(angle);

    // A closed Catmull-Rom curve through slightly uneven points around an ellipse.
    const int lobes = 9;
    QVector<QPointF> points;
    for (int i = 0; i < lobes; ++i) {
        const qreal a = 2.0 * M_PI * i / lobes;
        // Each point moves to between 0.88 and 1.10 of the ellipse's radius at its angle.
        const qreal wobble = 0.88 + 0.22 * unit(rng);
        points.append(QPointF(rx * wobble * qCos(a), ry * wobble * qSin(a)));
    }
    // Segment i runs from point i to point i + 1, so the ninth segment returns to points[0] and
    // the outline closes without a seam.
    QPainterPath body(points[0]);
    for (int i = 0; i < lobes; ++i) {
        const QPointF& p0 = points[(i + lobes - 1) % lobes];
        const QPointF& p1 = points[i];
        const QPointF& p2 = points[(i + 1) % lobes];
        const QPointF& p3 = points[(i + 2) % lobes];
        // This is the Catmull-Rom to Bézier conversion: the control points one sixth of a
        // neighbour difference away make the curve pass through p1 and p2 with tangents matching
        // the adjoining segments.
        body.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    body.closeSubpath();

    // A radius 1.1 times the larger semi-axis puts the darkest stop just outside the outline, so
    // the edge stays partly translucent.
    QRadialGradient cytoplasm(QPointF(0, 0), qMax(rx, ry) * 1.1);
    cytoplasm.setColorAt(0.0, QColor(120, 235, 150, 200));
    cytoplasm.setColorAt(0.7, QColor(50, 170, 100, 150));
    cytoplasm.setColorAt(1.0, QColor(30, 110, 70, 60));
    p.setPen(QPen(QColor(150, 255, 180, 140), 1.2));
    p.setBrush(cytoplasm);
    p.drawPath(body);

    const QPointF nucleusAt(rx * 0.12, -ry * 0.08);
    QRadialGradient nucleus(nucleusAt, rx * 0.42);
    nucleus.setColorAt(0.0, QColor(170, 200, 255, 255));
    nucleus.setColorAt(0.6, QColor(70, 110, 240, 230));
    nucleus.setColorAt(1.0, QColor(40, 60, 170, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(nucleus);
    p.drawEllipse(nucleusAt, rx * 0.4, ry * 0.42);

    p.setBrush(QColor(255, 90, 150, 210));
    // Five dots scattered at random angles, between 0.55 and 0.80 of the radii from the centre.
    for (int i = 0; i < 5; ++i) {
        const qreal a = 2.0 * M_PI * unit(rng);
        const qreal r = 0.55 + 0.25 * unit(rng);
        p.drawEllipse(QPointF(rx * r * qCos(a), ry * r * qSin(a)), 2.2, 2.2);
    }
    p.restore();
}

void paintField(QPainter& p)
{
    QPainterPath field;
    field.addEllipse(kFieldCentre, kFieldRadius, kFieldRadius);

    // Clipping to the field cuts off the cells that cross its edge; the restore below removes the
    // clip before the ring is drawn over that edge.
    p.save();
    p.setClipPath(field);
    QRadialGradient dark(kFieldCentre, kFieldRadius);
    dark.setColorAt(0.0, QColor(0x0c, 0x24, 0x1e));
    dark.setColorAt(1.0, QColor(0x03, 0x0a, 0x0a));
    p.fillPath(field, dark);

    // A fixed seed makes every run, and so every frame, draw the same cells.
    std::mt19937 rng(20261214u);
    struct Cell { qreal x, y, rx, ry, angle; };
    // Each row gives a centre, two radii and a rotation in degrees.
    const Cell cells[] = {
        {170, 140, 46, 32, 20},  {268, 118, 40, 30, -35}, {345, 170, 44, 28, 70},
        {140, 250, 38, 30, -10}, {238, 215, 50, 36, 40},  {330, 268, 42, 30, -60},
        {200, 318, 40, 28, 15},  {105, 175, 26, 20, 80},  {300, 350, 30, 22, 5},
        {395, 245, 28, 22, 30},  {215, 60, 30, 22, -20},
    };
    for (const Cell& c : cells)
        paintCell(p, QPointF(c.x, c.y), c.rx, c.ry, c.angle, rng);

    // A scale bar, as the application draws on its measured images.
    p.setPen(QPen(QColor(235, 240, 245), 3.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(300, 322), QPointF(360, 322));
    p.setPen(QPen(QColor(235, 240, 245), 1.5));
    p.drawLine(QPointF(300, 316), QPointF(300, 328));
    p.drawLine(QPointF(360, 316), QPointF(360, 328));
    p.restore();

    // The first and last stops share a colour, so the conical sweep has no visible seam at its 60
    // degree start.
    QConicalGradient metal(kFieldCentre, 60.0);
    metal.setColorAt(0.0, QColor(0xdd, 0xe4, 0xee));
    metal.setColorAt(0.25, QColor(0x6b, 0x78, 0x8a));
    metal.setColorAt(0.5, QColor(0xb8, 0xc3, 0xd1));
    metal.setColorAt(0.75, QColor(0x4e, 0x5a, 0x6b));
    metal.setColorAt(1.0, QColor(0xdd, 0xe4, 0xee));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(metal), 12.0));
    // A pen of width 12 on radius 174 covers radii 168 to 180, hiding the clipped edge of the
    // field.
    p.drawEllipse(kFieldCentre, kFieldRadius + 6.0, kFieldRadius + 6.0);
    p.setPen(QPen(QColor(0x1c, 0x30, 0x4c), 2.0));
    p.drawEllipse(kFieldCentre, kFieldRadius + 14.0, kFieldRadius + 14.0);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.0));
    p.drawEllipse(kFieldCentre, kFieldRadius - 1.0, kFieldRadius - 1.0);
}

// One channel's histogram: a sum of smooth bumps over [0, 1].
qreal histogram(qreal x, const qreal (*bumps)[3], int count)
{
    // Each bump is {centre, width, height} of a Gaussian; for example, at x = 0.18 the first blue
    // bump alone adds 0.9.
    qreal v = 0.0;
    for (int i = 0; i < count; ++i) {
        const qreal d = (x - bumps[i][0]) / bumps[i][1];
        v += bumps[i][2] * qExp(-0.5 * d * d);
    }
    return v;
}

void paintHistogram(QPainter& p)
{
    const QRectF area(468, 70, 452, 210);
    p.setPen(QPen(QColor(0x2c, 0x4a, 0x6e), 1.0));
    // Three grid lines at the quarters of the area, at y = 122.5, 175 and 227.5.
    for (int i = 1; i < 4; ++i) {
        const qreal y = area.top() + area.height() * i / 4.0;
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    p.setPen(QPen(QColor(0x5a, 0x7a, 0xa0), 1.5));
    p.drawLine(area.bottomLeft(), area.bottomRight());

    const qreal blue[][3] = {{0.18, 0.07, 0.9}, {0.45, 0.12, 0.35}, {0.8, 0.05, 0.15}};
    const qreal green[][3] = {{0.3, 0.09, 0.6}, {0.58, 0.1, 0.7}, {0.9, 0.04, 0.1}};
    const qreal red[][3] = {{0.12, 0.05, 0.45}, {0.68, 0.08, 0.5}};
    struct Channel { const qreal (*bumps)[3]; int count; QColor colour; };
    const Channel channels[] = {
        {blue, 3, QColor(80, 120, 255)},
        {green, 3, QColor(80, 220, 130)},
        {red, 2, QColor(255, 90, 130)},
    };
    for (const Channel& c : channels) {
        // The curve starts and ends on the baseline, so closing it encloses the area under the
        // histogram for the fill.
        QPainterPath curve(area.bottomLeft());
        const int steps = 180;
        for (int i = 0; i <= steps; ++i) {
            const qreal x = qreal(i) / steps;
            // Clamping at 1 keeps overlapping bumps inside the area, and the factor 0.92 leaves a
            // little headroom above the highest peak.
            const qreal v = qMin(1.0, histogram(x, c.bumps, c.count));
            curve.lineTo(area.left() + x * area.width(), area.bottom() - v * area.height() * 0.92);
        }
        curve.lineTo(area.bottomRight());
        curve.closeSubpath();
        QColor fill = c.colour;
        fill.setAlpha(70);
        p.setBrush(fill);
        p.setPen(QPen(c.colour, 1.6));
        p.drawPath(curve);
    }

    QLinearGradient spectrum(area.left(), 0, area.right(), 0);
    spectrum.setColorAt(0.0, QColor(110, 40, 200));
    spectrum.setColorAt(0.2, QColor(40, 80, 255));
    spectrum.setColorAt(0.4, QColor(30, 200, 120));
    spectrum.setColorAt(0.6, QColor(230, 230, 40));
    spectrum.setColorAt(0.8, QColor(250, 130, 30));
    spectrum.setColorAt(1.0, QColor(210, 30, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(spectrum);
    // A thin colour bar 16 pixels below the baseline, at y 296 to 301.
    p.drawRoundedRect(QRectF(area.left(), area.bottom() + 16, area.width(), 5), 2.5, 2.5);
}

void paintProgress(QPainter& p, int frame)
{
    const QRectF track(468, 372, 452, 8);
    p.setPen(QPen(QColor(0x2c, 0x4a, 0x6e), 1.0));
    p.setBrush(QColor(0x16, 0x29, 0x42));
    p.drawRoundedRect(track, 4, 4);

    // Qreal arithmetic, so frame 0 fills about 75.3 of the 452 pixels and frame 5 fills all of
    // them.
    const qreal filled = track.width() * (frame + 1) / kFrames;
    QLinearGradient fill(track.left(), 0, track.right(), 0);
    fill.setColorAt(0.0, QColor(0x2a, 0x7f, 0xd4));
    fill.setColorAt(1.0, QColor(0x5c, 0xe6, 0xc0));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(track.left(), track.top(), filled, track.height()), 4, 4);

    // The head sits 3 pixels inside the end of the fill, and its glow has a radius of 16.
    const QPointF head(track.left() + filled - 3.0, track.center().y());
    QRadialGradient glow(head, 16.0);
    glow.setColorAt(0.0, QColor(190, 255, 240, 200));
    glow.setColorAt(0.35, QColor(92, 230, 192, 90));
    glow.setColorAt(1.0, QColor(92, 230, 192, 0));
    p.setBrush(glow);
    p.drawEllipse(head, 16.0, 16.0);
}

QImage paintFrame(int frame)
{
    // Format_RGB32 has no alpha channel; the background fill sets every pixel before anything else
    // is drawn.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintBackground(p);
    paintField(p);
    paintHistogram(p);
    paintProgress(p, frame);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // The only argument is the output folder; a wrong argument count exits with 2 and a failed
    // save exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: startgifframes <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Frame 0 is saved whole, so the later strips have a full picture to be laid over.
    if (!paintFrame(0).save(out.filePath(QStringLiteral("frame0.png"))))
        return 1;
    for (int i = 1; i < kFrames; ++i) {
        // Strips are numbered 1 to kFrames - 1, and each is the kStrip region of its own frame.
        if (!paintFrame(i).copy(kStrip).save(out.filePath(QStringLiteral("strip%1.png").arg(i))))
            return 1;
    }
    return 0;
}
