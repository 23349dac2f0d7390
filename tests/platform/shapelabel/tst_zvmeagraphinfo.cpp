/*
 * Tests for ZVMeaGraphInfo, a label item that lays out an optional name and a list of value lines
 * in a framed box. The checks cover when layout runs again, which lines are produced, how the
 * bounding box tracks the text, how a new label takes the class-wide draw property, and what a
 * render actually puts into an image. The static name-visibility flag and draw property are shared
 * by every label, so init() resets both before each test function. The name flag is read at
 * SetInfo, and the draw property is read when a label is constructed.
 */
#include "ZVMeaGraphInfo.h"

#include "zvtest.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace
{

// A label whose owner counts the refresh requests made before drawing.
class WatchedLabel : public ZVMeaGraphInfo
{
public:
    // Raised only by RefreshInfo, never by SetInfo: the drawing test expects 1 after one render
    // and 2 after the next.
    int refreshes = 0;

protected:
    // Only counts, and leaves the texts alone, so the drawn output stays what SetInfo set.
    void RefreshInfo() override { ++refreshes; }
};

QImage render(QGraphicsScene& scene)
{
    // Sized to the scene rect and filled black, so any pixel the label does not paint stays pure
    // black; drawing() relies on this for the no-background corner and for the area right of the
    // box.
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    scene.render(&painter);
    return image;
}

} // namespace

class tst_ZVMeaGraphInfo : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void layoutOnlyOnChange_data();
    void layoutOnlyOnChange();
    void lines_data();
    void lines();
    void boxFollowsText();
    void style();
    void drawing_data();
    void drawing();
};

void tst_ZVMeaGraphInfo::init()
{
    // Both statics are shared by all labels, so restoring them here keeps one test's style or name
    // setting from leaking into the next.
    ZVMeaGraphInfo::s_graphNameVisible = false;
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp = ZVMeaGraphInfo::DefaultDataInfoDrawProperty();
}

void tst_ZVMeaGraphInfo::layoutOnlyOnChange_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("showNames");
    QTest::addColumn<int>("layouts");

    // Each row starts from a label already laid out once with Line1 and "Length: 5 px"; identical
    // texts with the same name setting leave the count at 1, and any difference in the shown lines
    // makes it 2.
    QTest::newRow("same texts") << "Line1" << QStringList{"Length: 5 px"} << false << 1;
    QTest::newRow("another name") << "Line2" << QStringList{"Length: 5 px"} << false << 2;
    QTest::newRow("another value") << "Line1" << QStringList{"Length: 6 px"} << false << 2;
    QTest::newRow("one value more") << "Line1" << QStringList{"Length: 5 px", "Angle: 3°"} << false << 2;
    // Showing names adds the name as a line, so this forces a new layout even though the texts are
    // the same.
    QTest::newRow("names shown since") << "Line1" << QStringList{"Length: 5 px"} << true << 2;
}

void tst_ZVMeaGraphInfo::layoutOnlyOnChange()
{
    QFETCH(QString, name);
    QFETCH(QStringList, values);
    QFETCH(bool, showNames);
    QFETCH(int, layouts);

    ZVMeaGraphInfo label;
    // A fresh label has laid nothing out; the first SetInfo is its first layout.
    QCOMPARE(label.GetLayoutCount(), 0);
    label.SetInfo(QStringLiteral("Line1"), {QStringLiteral("Length: 5 px")});
    QCOMPARE(label.GetLayoutCount(), 1);
    // Set between the two SetInfo calls, so only the second one sees the row's name setting.
    ZVMeaGraphInfo::s_graphNameVisible = showNames;
    label.SetInfo(name, values);
    QCOMPARE(label.GetLayoutCount(), layouts);
    // Name and values are stored even when no new layout runs.
    QCOMPARE(label.GetName(), name);
    QCOMPARE(label.GetValues(), values);
}

void tst_ZVMeaGraphInfo::lines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("showNames");
    QTest::addColumn<QStringList>("lines");

    const QStringList values{"Area: 4 px²", "Perimeter: 8 px"};
    QTest::newRow("names hidden") << "Box1" << false << values;
    // With names shown, the name comes first and the values follow in order.
    QTest::newRow("names shown") << "Box1" << true << (QStringList{"Box1"} + values);
    // An empty name adds no line, even when names are shown.
    QTest::newRow("names shown, no name") << "" << true << values;
}

void tst_ZVMeaGraphInfo::lines()
{
    QFETCH(QString, name);
    QFETCH(bool, showNames);
    QFETCH(QStringList, lines);

    ZVMeaGraphInfo::s_graphNameVisible = showNames;
    ZVMeaGraphInfo label;
    label.SetInfo(name, {QStringLiteral("Area: 4 px²"), QStringLiteral("Perimeter: 8 px")});
    QCOMPARE(label.GetLines(), lines);
}

void tst_ZVMeaGraphInfo::boxFollowsText()
{
    ZVMeaGraphInfo label;
    // With no texts yet the box is empty, not some default size.
    QVERIFY(label.boundingRect().isEmpty());
    label.SetInfo(QString(), {QStringLiteral("L: 1")});
    const QRectF small = label.boundingRect();
    QVERIFY(!small.isEmpty());
    label.SetInfo(QString(), {QStringLiteral("Length: 1234.567 μm")});
    const QRectF wide = label.boundingRect();
    QVERIFY(wide.width() > small.width());
    // A longer single line only widens the box; the height stays one line.
    QCOMPARE(wide.height(), small.height());
    label.SetInfo(QString(), {QStringLiteral("Length: 1234.567 μm"), QStringLiteral("Angle: 12.000°")});
    const QFontMetricsF metrics = ZVMeaGraphInfo::FontMetrics(label.GetDataInfoDrawProperty().fontText);
    // A second line adds one line spacing of the text font, with one pixel allowed for rounding.
    QVERIFY(qAbs(label.boundingRect().height() - wide.height() - metrics.lineSpacing()) <= 1.0);
    label.SetInfo(QString(), {});
    // Clearing the values empties the box again.
    QVERIFY(label.boundingRect().isEmpty());
}

void tst_ZVMeaGraphInfo::style()
{
    _tagZVDATAINFO_DRAW_PROP prop;
    prop.penBorder = QPen(Qt::red, 2.0);
    prop.brushBackground = QBrush(Qt::blue);
    prop.fontText = QFont(QStringLiteral("Sans Serif"), 9);
    prop.bNoBackground = true;
    // Set before construction, because the new label takes the class-wide property when it is
    // created.
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp = prop;
    ZVMeaGraphInfo label;
    QCOMPARE(label.GetDataInfoDrawProperty().penBorder, prop.penBorder);
    QCOMPARE(label.GetDataInfoDrawProperty().bNoBackground, true);
    label.SetInfo(QString(), {QStringLiteral("Length: 5 px")});
    const QRectF before = label.boundingRect();
    prop.fontText.setPointSize(18);
    // A label's own property change lays it out again: going from 9 to 18 point more than widens
    // the box by half, and the count is 2 (SetInfo, then this).
    label.SetDataInfoDrawProperty(prop);
    QCOMPARE(label.GetDataInfoDrawProperty().fontText, prop.fontText);
    QVERIFY(label.boundingRect().width() > 1.5 * before.width());
    QCOMPARE(label.GetLayoutCount(), 2);
}

// The box is filled with the background unless the label has none; the owner is asked for fresh
// texts before every drawing.
void tst_ZVMeaGraphInfo::drawing_data()
{
    QTest::addColumn<bool>("noBackground");
    QTest::addColumn<QString>("text");
    QTest::newRow("with background") << false << "W = 12.5 mm";
    QTest::newRow("without background") << true << "W = 12.5 mm";
    QTest::newRow("symbols and units") << false << "∠ = -179.999° A = 1234.5 μm²";
    QTest::newRow("wide capitals") << false << "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    QTest::newRow("shaped script") << false << "عرض الخلية ١٢٫٥";
}

void tst_ZVMeaGraphInfo::drawing()
{
    QFETCH(bool, noBackground);
    QFETCH(QString, text);

    // The pen is yellow and the background blue. Yellow pixels (red and green high, blue low) are
    // counted as drawn text and frame; blue and black both fail that test.
    _tagZVDATAINFO_DRAW_PROP prop = ZVMeaGraphInfo::DefaultDataInfoDrawProperty();
    prop.brushBackground = QBrush(QColor(0, 0, 255));
    prop.penBorder = QPen(QColor(255, 255, 0), 1.0);
    prop.bNoBackground = noBackground;
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp = prop;
    QGraphicsScene scene(0, 0, 400, 100);
    // Owned by the scene after addItem, which deletes it with the scene.
    auto* label = new WatchedLabel;
    scene.addItem(label);
    label->setPos(20, 20);
    label->SetInfo(QString(), {text});
    const QImage image = render(scene);
    // One render gives one refresh: the owner is asked for fresh texts on each paint.
    QCOMPARE(label->refreshes, 1);
    const QRectF box = label->sceneBoundingRect();
    // Just inside the frame's corner: background, never text.
    const QPoint inside = (box.topLeft() + QPointF(2.5, 2.5)).toPoint();
    QCOMPARE(image.pixelColor(inside), noBackground ? QColor(Qt::black) : QColor(0, 0, 255));
    int textPixels = 0;
    for (int y = int(box.top()); y < int(box.bottom()); ++y) {
        for (int x = int(box.left()); x < int(box.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The boolean adds 1 for each yellowish pixel inside the box.
            textPixels += c.red() > 128 && c.green() > 128 && c.blue() < 128;
        }
    }
    // More than 20 such pixels shows that text was drawn; the count is printed on failure.
    QVERIFY2(textPixels > 20, qPrintable(QString::number(textPixels)));
    // The text stays inside its box.
    for (int y = int(box.top()); y < int(box.bottom()); ++y) {
        // From the first whole pixel right of the box to the image edge everything must stay
        // black, so no glyph, such as the wide-capitals row, spills past the measured width.
        for (int x = int(std::ceil(box.right())); x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::black));
    }
    render(scene);
    // Rendering again asks again, so the count follows paints.
    QCOMPARE(label->refreshes, 2);
}

ZV_TEST_MAIN(tst_ZVMeaGraphInfo)
#include "tst_zvmeagraphinfo.moc"
