/*
 * Tests ZVHistogramDrawUI, a 256-bin histogram with left and right markers. SetHistogramData must
 * copy the caller's array, the marker setters clamp to 0..255 without signals, mouse drags on a
 * marker emit sglSetLeftValue or sglSetRightValue with the value under the cursor, and the painted
 * image shows bars, markers and shading. The helpers map between bin values and x positions
 * through GetHistogramRect, so the checks follow the widget's own layout at any size.
 */
#include "ZVHistogramDrawUI.h"

#include "zvtest.h"
#include "zvwidgettest.h"

#include <QImage>
#include <QMouseEvent>

#include <memory>
#include <vector>

namespace
{
// The x of the middle of value @p v's column, taken from the rectangle the widget reports.
int columnOf(const ZVHistogramDrawUI& w, int v)
{
    const QRect r = w.GetHistogramRect();
    // A bin is r.width()/256 wide and its middle lies at (v+0.5) bins, written as (2v+1)*width/512
    // to stay in integers; width 512, left 10, v 0 gives 11.
    return r.left() + (2 * v + 1) * r.width() / 512;
}

// The value whose column holds @p x.
int valueUnder(const ZVHistogramDrawUI& w, int x)
{
    const QRect r = w.GetHistogramRect();
    // Inverse of columnOf, clamped so points beyond either edge give 0 or 255; width 512, left 10,
    // x 11 gives 256/512 = 0.
    return qBound(0, (x - r.left()) * 256 / r.width(), 255);
}

void sendMouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons)
{
    // Every event is at mid-height so only x differs between them.
    const QPoint pos(x, w->height() / 2);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses at @p from, moves through @p path and releases at its end.
void drag(QWidget* w, int from, const std::vector<int>& path)
{
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int x : path)
        sendMouse(w, QEvent::MouseMove, x, Qt::LeftButton);
    // With an empty path the release goes where the press was.
    sendMouse(w, QEvent::MouseButtonRelease, path.empty() ? from : path.back(), Qt::NoButton);
}
} // namespace

class tst_ZVHistogramDrawUI : public QObject
{
    Q_OBJECT

private slots:
    void dataIsCopied();
    void settersAreSilent_data();
    void settersAreSilent();
    void dragEmitsValueUnderCursor_data();
    void dragEmitsValueUnderCursor();
    void grabShowsBars_data();
    void grabShowsBars();
};

// A new widget holds 256 zeros. After SetHistogramData the caller's array is overwritten and
// freed, yet the widget must still report i*3, so it keeps its own copy. Passing null zeroes every
// bin but still takes the colour.
void tst_ZVHistogramDrawUI::dataIsCopied()
{
    ZVHistogramDrawUI w;
    for (int i = 0; i < 256; ++i)
        QCOMPARE(w.GetHistogramData()[i], 0);

    auto caller = std::make_unique<int[]>(256);
    for (int i = 0; i < 256; ++i)
        caller[i] = i * 3;
    w.SetHistogramData(caller.get(), Qt::green);
    for (int i = 0; i < 256; ++i)
        caller[i] = -1;
    caller.reset();

    for (int i = 0; i < 256; ++i)
        QCOMPARE(w.GetHistogramData()[i], i * 3);
    QCOMPARE(w.GetHistogramColor(), QColor(Qt::green));

    w.SetHistogramData(nullptr, Qt::red);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(w.GetHistogramData()[i], 0);
    QCOMPARE(w.GetHistogramColor(), QColor(Qt::red));
}

void tst_ZVHistogramDrawUI::settersAreSilent_data()
{
    // Each marker is clamped to 0..255 on its own, and crossed markers with left above right are
    // kept as given; 1000 and -1000 show as 255 and 0.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("shownLeft");
    QTest::addColumn<int>("shownRight");
    QTest::newRow("inside") << 40 << 200 << 40 << 200;
    QTest::newRow("ends") << 0 << 255 << 0 << 255;
    QTest::newRow("crossed") << 200 << 40 << 200 << 40;
    QTest::newRow("out of range") << -5 << 300 << 0 << 255;
    QTest::newRow("far out of range") << 1000 << -1000 << 255 << 0;
}

void tst_ZVHistogramDrawUI::settersAreSilent()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, shownLeft);
    QFETCH(int, shownRight);

    ZVHistogramDrawUI w;
    QCOMPARE(w.GetLeftVal(), 0);
    QCOMPARE(w.GetRightVal(), 255);
    QSignalSpy leftSpy(&w, SIGNAL(sglSetLeftValue(int)));
    QSignalSpy rightSpy(&w, SIGNAL(sglSetRightValue(int)));
    QVERIFY(leftSpy.isValid());
    QVERIFY(rightSpy.isValid());

    w.SetLeftVal(left);
    w.SetRightVal(right);

    QCOMPARE(w.GetLeftVal(), shownLeft);
    QCOMPARE(w.GetRightVal(), shownRight);
    // Setting markers from code emits neither signal; only drags do.
    QCOMPARE(leftSpy.count(), 0);
    QCOMPARE(rightSpy.count(), 0);
}

void tst_ZVHistogramDrawUI::dragEmitsValueUnderCursor_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("pressValue");
    QTest::addColumn<int>("toX");
    QTest::addColumn<QString>("moved");

    // toX is given as a value (0 to 255) whose column middle is the target, or as -1 / 9999
    // for points left of and right of the widget.
    for (int width : {530, 300}) {
        // Every case runs at a wider and a narrower widget, so bins are about two or about one
        // pixel wide.
        const QByteArray w = QByteArray::number(width);
        QTest::addRow("%s px: left marker to 40", w.constData()) << width << 0 << 255 << 0 << 40 << "left";
        QTest::addRow("%s px: right marker to 200", w.constData()) << width << 0 << 255 << 255 << 200 << "right";
        QTest::addRow("%s px: left marker past the right end", w.constData()) << width << 10 << 100 << 10 << 9999 << "left";
        QTest::addRow("%s px: right marker past the left end", w.constData()) << width << 10 << 100 << 100 << -1 << "right";
        // With both markers on one value, the drag direction picks the marker: down moves the left
        // one, up the right.
        QTest::addRow("%s px: markers on one spot, moved down", w.constData()) << width << 128 << 128 << 128 << 60 << "left";
        QTest::addRow("%s px: markers on one spot, moved up", w.constData()) << width << 128 << 128 << 128 << 190 << "right";
        QTest::addRow("%s px: press away from the markers", w.constData()) << width << 0 << 255 << 128 << 20 << "none";
    }
}

void tst_ZVHistogramDrawUI::dragEmitsValueUnderCursor()
{
    QFETCH(int, width);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, pressValue);
    QFETCH(int, toX);
    QFETCH(QString, moved);

    ZVHistogramDrawUI w;
    w.resize(width, 140);
    QVERIFY(ZVTest::showAndWait(&w));
    w.SetLeftVal(left);
    w.SetRightVal(right);
    QSignalSpy leftSpy(&w, SIGNAL(sglSetLeftValue(int)));
    QSignalSpy rightSpy(&w, SIGNAL(sglSetRightValue(int)));
    QVERIFY(leftSpy.isValid());
    QVERIFY(rightSpy.isValid());

    const int from = columnOf(w, pressValue);
    // Targets off the widget lie 20 px past an edge, and valueUnder then clamps the expected value
    // to 0 or 255.
    const int target = toX < 0 ? -20 : toX > 255 ? w.width() + 20 : columnOf(w, toX);
    const int expected = valueUnder(w, target);
    std::vector<int> path;
    // Eight equal steps end exactly on the target, so values on the way may be emitted before the
    // last one.
    for (int step = 1; step <= 8; ++step)
        path.push_back(from + (target - from) * step / 8);
    drag(&w, from, path);

    // For "none" these references are never used.
    QSignalSpy& movedSpy = moved == QLatin1String("left") ? leftSpy : rightSpy;
    QSignalSpy& stillSpy = moved == QLatin1String("left") ? rightSpy : leftSpy;
    if (moved == QLatin1String("none")) {
        QCOMPARE(leftSpy.count() + rightSpy.count(), 0);
        QCOMPARE(w.GetLeftVal(), left);
        QCOMPARE(w.GetRightVal(), right);
        return;
    }
    QVERIFY(movedSpy.count() >= 1);
    QCOMPARE(movedSpy.last().at(0).toInt(), expected);
    QCOMPARE(stillSpy.count(), 0);
    // Consecutive reports must differ: a move staying in the same bin emits nothing.
    for (int i = 1; i < movedSpy.count(); ++i)
        QVERIFY(movedSpy.at(i).at(0).toInt() != movedSpy.at(i - 1).at(0).toInt());
    QCOMPARE(moved == QLatin1String("left") ? w.GetLeftVal() : w.GetRightVal(), expected);
    // The other marker keeps its starting value.
    QCOMPARE(moved == QLatin1String("left") ? w.GetRightVal() : w.GetLeftVal(), moved == QLatin1String("left") ? right : left);

    // A move with the button up drags nothing.
    const int reports = movedSpy.count();
    // A move to bin 5 with no button held must change nothing.
    sendMouse(&w, QEvent::MouseMove, columnOf(w, 5), Qt::NoButton);
    QCOMPARE(movedSpy.count(), reports);
    QCOMPARE(stillSpy.count(), 0);
    QCOMPARE(moved == QLatin1String("left") ? w.GetLeftVal() : w.GetRightVal(), expected);
}

void tst_ZVHistogramDrawUI::grabShowsBars_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<double>("drawnFraction");
    QTest::newRow("black, full height") << QColor(Qt::black) << 1000 << 0 << 1.0;
    QTest::newRow("red, half height") << QColor(Qt::red) << 500 << 0 << 0.5;
    QTest::newRow("blue, quarter height") << QColor(Qt::blue) << 250 << 30 << 0.25;
    QTest::newRow("green, over full height") << QColor(Qt::green) << 5000 << -40 << 1.0;
}

void tst_ZVHistogramDrawUI::grabShowsBars()
{
    QFETCH(QColor, colour);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(double, drawnFraction);

    ZVHistogramDrawUI w;
    w.resize(300, 150);
    int data[256];
    for (int i = 0; i < 256; ++i)
        data[i] = i < 128 ? low : high;
    w.SetHistogramData(data, colour);
    w.SetLeftVal(64);
    w.SetRightVal(192);
    const QImage shot = w.grab().toImage();
    const QRect r = w.GetHistogramRect();
    // The plot area must be large enough for single-pixel sampling to be meaningful.
    QVERIFY(r.width() > 200 && r.height() > 80);
    const QColor base = w.palette().color(QPalette::Base);

    // Inside the markers: bars of the lower half reach drawnFraction of the height.
    const int x = columnOf(w, 100);
    // The test expects a count of 1000 to fill r.height(), with larger counts capped: 500 gives
    // half, 5000 still full. With height 100 and 0.5, barTop is bottom + 1 - 50.
    const int barTop = r.bottom() + 1 - qRound(drawnFraction * r.height());
    // Sample just above the bottom and one pixel below the bar's top; two pixels above the top
    // must be background unless the bar is full.
    QCOMPARE(QColor(shot.pixel(x, r.bottom() - 1)), colour);
    QCOMPARE(QColor(shot.pixel(x, barTop + 1)), colour);
    if (drawnFraction < 1.0)
        QCOMPARE(QColor(shot.pixel(x, barTop - 2)), base);

    // The upper half's bins are empty (or below 0, drawn empty).
    const int upper = columnOf(w, 150);
    // Negative counts are bounded to 0, so their top is the bottom edge and the pixel above is
    // background.
    const int upperTop = r.bottom() + 1 - qRound(qBound(0, high, 1000) / 1000.0 * r.height());
    QCOMPARE(QColor(shot.pixel(upper, upperTop - 2)), base);

    // The markers are lines across the bars; outside them the bars are shaded.
    QVERIFY(QColor(shot.pixel(columnOf(w, 64), r.top() + 2)) != base);
    QVERIFY(QColor(shot.pixel(columnOf(w, 192), r.top() + 2)) != base);
    // Left of the left marker the bar must differ from its plain colour; black is exempt from this
    // check.
    const QColor shaded = QColor(shot.pixel(columnOf(w, 20), r.bottom() - 1));
    QVERIFY(shaded != colour || colour == QColor(Qt::black));
    // Right of the right marker, where bins are empty, the area near the top must still be painted
    // over.
    QVERIFY(QColor(shot.pixel(columnOf(w, 230), r.top() + 2)) != base);
}

ZV_TEST_MAIN(tst_ZVHistogramDrawUI)
#include "tst_zvhistogramdrawui.moc"
