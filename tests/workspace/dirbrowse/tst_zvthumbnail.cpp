/*
 * Qt Test cases for the directory browser's thumbnail tile and the image control that draws its
 * picture. They cover the control's defaults, scale clamping, sizing and painting modes, and how a
 * tile is built for each type (0 folder, 1 image, 2 video). They also cover the tile's style
 * sheets, the icon and picture sizes taken from the shared static ZVThumbnail::thumbnailWidth, how
 * the name text grows and wraps, and which signals mouse input emits. Each _data function feeds
 * rows that its test reads with QFETCH. init runs before every test function and puts the shared
 * width back to 80, because iconSizes changes it.
 */
#include "ZVImageControl.h"
#include "ZVThumbnail.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QAbstractTextDocumentLayout>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace
{
// These sheets are compared character for character with tile.styleSheet(), so any change to
// spacing or colours in the tile's own sheets must be copied here.
const QString c_hover = QStringLiteral("ZVThumbnail{background-color: rgb(229, 243, 251); border: 1px solid rgb(112, 193, 231);}");
const QString c_selected = QStringLiteral("ZVThumbnail{background-color: rgb(209, 233, 255); border: 1px solid rgb(102, 167, 233);}");
const QString c_normal = QStringLiteral("ZVThumbnail{border:0px;}");

// A solid RGB32 fill, so the pixel checks can compare exact colours without blending.
QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Expected picture-widget sheet. Each placeholder is used twice, so an icon's width and height
// take the same value, and the "\r\n" separator must match exactly.
QString iconSheet(const QString& folder, const QString& video)
{
    return QStringLiteral("QPushButton#pushButtonFolder{ icon-size: %1px %1px; }\r\nQPushButton#pushButtonVideo{ icon-size: %2px %2px; }").arg(folder, video);
}
} // namespace

// Each test slot with a matching _data slot runs once per data row, and each row is named by its
// newRow tag.
class tst_ZVThumbnail : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void imageControlDefaults();
    void setImage_data();
    void setImage();
    void fixedSizeMode();
    void paintModes_data();
    void paintModes();

    void tileParts_data();
    void tileParts();
    void nameIsPlainText();
    void styleSheets_data();
    void styleSheets();
    void iconSizes_data();
    void iconSizes();
    void textGrows_data();
    void textGrows();
    void namesBreakWhereTheyRead_data();
    void namesBreakWhereTheyRead();
    void mouse_data();
    void mouse();
};

// thumbnailWidth is static and shared by every tile. Resetting it here keeps the width-80 figures
// other tests expect, such as tileParts' picture height of 60, after iconSizes has changed it.
void tst_ZVThumbnail::init()
{
    ZVThumbnail::thumbnailWidth = 80;
}

// A new control shows a fitted 80 x 50 white pixmap at scale 1 on a solid white brush, before any
// image is set.
void tst_ZVThumbnail::imageControlDefaults()
{
    ZVImageControl control;
    QCOMPARE(control.GetMode(), ZVImageControl::ShowFitted);
    QCOMPARE(control.GetScale(), 1.0);
    QCOMPARE(control.GetPixmap().size(), QSize(80, 50));
    QCOMPARE(control.GetPixmap().toImage().pixelColor(40, 25), QColor(Qt::white));
    QCOMPARE(control.GetBackground(), QBrush(Qt::white, Qt::SolidPattern));
}

// The expected scale is kept within 0.01 to 100: zero, negative and NaN scales become 0.01, and
// 500 becomes 100. A null image is refused and the scale stays at 1.
void tst_ZVThumbnail::setImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("expectedScale");

    QTest::newRow("null image") << QSize() << 2.0 << false << 1.0;
    QTest::newRow("scale 1") << QSize(30, 20) << 1.0 << true << 1.0;
    QTest::newRow("scale 2.5") << QSize(30, 20) << 2.5 << true << 2.5;
    QTest::newRow("scale 0") << QSize(30, 20) << 0.0 << true << 0.01;
    QTest::newRow("scale 0.01") << QSize(30, 20) << 0.01 << true << 0.01;
    QTest::newRow("scale -3") << QSize(30, 20) << -3.0 << true << 0.01;
    QTest::newRow("scale 100") << QSize(30, 20) << 100.0 << true << 100.0;
    QTest::newRow("scale 500") << QSize(30, 20) << 500.0 << true << 100.0;
    QTest::newRow("scale NaN") << QSize(30, 20) << std::numeric_limits<double>::quiet_NaN() << true << 0.01;
}

void tst_ZVThumbnail::setImage()
{
    QFETCH(QSize, size);
    QFETCH(double, scale);
    QFETCH(bool, accepted);
    QFETCH(double, expectedScale);

    ZVImageControl control;
    // An invalid QSize, as in the "null image" row, yields a null QImage for setImage to refuse.
    QImage image = size.isValid() ? filled(size.width(), size.height(), Qt::red) : QImage();
    QCOMPARE(control.setImage(image, scale), accepted);
    QCOMPARE(control.GetScale(), expectedScale);
    // A refused image leaves the default white 80 x 50 pixmap in place. An accepted one is kept at
    // its own size whatever the scale.
    const QSize shown = accepted ? size : QSize(80, 50);
    QCOMPARE(control.GetPixmap().size(), shown);
    QCOMPARE(control.GetPixmap().toImage().pixelColor(0, 0), accepted ? QColor(Qt::red) : QColor(Qt::white));

    // The scale argument defaults to 1.
    QImage other = filled(10, 10, Qt::blue);
    // This follows a call that may have set 2.5 or 100, so it shows the omitted scale is reset to
    // 1 rather than kept.
    QVERIFY(control.setImage(other));
    QCOMPARE(control.GetScale(), 1.0);
}

// In ShowFixedSize the control pins its minimum and maximum size to the image size times the
// scale, rounded. For example 30 x 20 at 0.333 gives 9.99 x 6.66, which becomes 10 x 7, and 30 x
// 20 at 2.5 gives 75 x 50.
void tst_ZVThumbnail::fixedSizeMode()
{
    ZVImageControl control;
    QImage image = filled(30, 20, Qt::red);
    QVERIFY(control.setImage(image, 0.333));
    control.SetMode(ZVImageControl::ShowFixedSize);
    QCOMPARE(control.minimumSize(), QSize(10, 7));
    QCOMPARE(control.maximumSize(), QSize(10, 7));
    // Calling setImage while already in fixed-size mode updates the pinned size as well.
    QVERIFY(control.setImage(image, 2.5));
    QCOMPARE(control.minimumSize(), QSize(75, 50));
    QCOMPARE(control.maximumSize(), QSize(75, 50));
    // Leaving fixed-size mode must release both limits, otherwise the control would stay stuck at
    // 75 x 50.
    control.SetMode(ZVImageControl::ShowCentred);
    QCOMPARE(control.minimumSize(), QSize(0, 0));
    QCOMPARE(control.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Modes are passed as ints and cast to ZVShowMode in the test, in the order 0 top left, 1 centred,
// 2 fitted, 3 fixed size. Each point sits a pixel or more inside or outside the expected picture
// edge, so scaling at the border cannot flip a result.
void tst_ZVThumbnail::paintModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QList<QPoint>>("picture");
    QTest::addColumn<QList<QPoint>>("background");

    // A 40 x 20 red picture on green in a 100 x 80 control.
    QTest::newRow("top left, scale 1") << 0 << 1.0 << QList<QPoint>{{1, 1}, {38, 18}} << QList<QPoint>{{42, 5}, {5, 22}, {90, 70}};
    // At scale 2 the 40 x 20 picture becomes 80 x 40. Centred in 100 x 80, it covers x 10 to 90
    // and y 20 to 60, so (8, 40) and (92, 40) fall on the background.
    QTest::newRow("centred, scale 2") << 1 << 2.0 << QList<QPoint>{{11, 21}, {50, 40}, {88, 58}}
                                      << QList<QPoint>{{8, 40}, {50, 18}, {92, 40}, {50, 62}};
    // Fitted keeps the aspect ratio: min(100 / 40, 80 / 20) = 2.5 gives 100 x 50, centred at y 15
    // to 65. That puts (50, 12) and (50, 67) on the background.
    QTest::newRow("fitted") << 2 << 1.0 << QList<QPoint>{{1, 16}, {50, 40}, {98, 63}} << QList<QPoint>{{50, 12}, {50, 67}};
    // Fixed size at 1.5 shrinks the control to 60 x 30 despite the earlier resize, so the whole
    // grab is picture and there are no background points.
    QTest::newRow("fixed size, scale 1.5") << 3 << 1.5 << QList<QPoint>{{1, 1}, {58, 28}} << QList<QPoint>();
}

void tst_ZVThumbnail::paintModes()
{
    QFETCH(int, mode);
    QFETCH(double, scale);
    QFETCH(QList<QPoint>, picture);
    QFETCH(QList<QPoint>, background);

    ZVImageControl control;
    // The resize happens before the mode is set. Only fixed-size mode overrides it, which is why
    // only that mode checks the grab's size.
    control.resize(100, 80);
    control.setBackground(QBrush(Qt::green));
    control.SetMode(ZVImageControl::ZVShowMode(mode));
    QImage image = filled(40, 20, Qt::red);
    QVERIFY(control.setImage(image, scale));
    // grab() renders the control offscreen, so no window has to be shown for the pixel checks.
    const QImage shot = control.grab().toImage();
    if (mode == ZVImageControl::ShowFixedSize)
        QCOMPARE(shot.size(), QSize(60, 30));
    for (const QPoint& p : picture)
        QVERIFY2(shot.pixelColor(p) == QColor(Qt::red), qPrintable(QStringLiteral("(%1, %2) %3").arg(p.x()).arg(p.y()).arg(shot.pixelColor(p).name())));
    for (const QPoint& p : background)
        QVERIFY2(shot.pixelColor(p) == QColor(Qt::green), qPrintable(QStringLiteral("(%1, %2) %3").arg(p.x()).arg(p.y()).arg(shot.pixelColor(p).name())));
}

// A folder's picture is a QPushButton named pushButtonFolder. An image uses an unnamed
// ZVImageControl, and a video uses one plus a pushButtonVideo button. An empty buttonName skips
// the button checks.
void tst_ZVThumbnail::tileParts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("pictureClass");
    QTest::addColumn<QString>("pictureName");
    QTest::addColumn<QString>("buttonName");

    QTest::newRow("folder") << 0 << "QPushButton" << "pushButtonFolder" << "pushButtonFolder";
    QTest::newRow("image") << 1 << "ZVImageControl" << "" << "";
    QTest::newRow("video") << 2 << "ZVImageControl" << "" << "pushButtonVideo";
}

void tst_ZVThumbnail::tileParts()
{
    QFETCH(int, type);
    QFETCH(QString, pictureClass);
    QFETCH(QString, pictureName);
    QFETCH(QString, buttonName);

    // The 100 x 75 size differs from the control's 80 x 50 default, so the pixmap check further
    // down shows the tile's image was really passed in.
    QImage image = filled(100, 75, Qt::red);
    const QString path = QStringLiteral("/data/pics/sample one.png");
    // The tooltip and GetPath keep the full path, while the text view shows only the file name,
    // spaces included.
    ZVThumbnail tile(path, &image, type);
    QCOMPARE(tile.toolTip(), path);
    QCOMPARE(tile.GetPath(), path);
    QCOMPARE(tile.windowTitle(), QStringLiteral("Form"));
    QVERIFY(!tile.IsThumbnailSelected());
    QCOMPARE(tile.styleSheet(), QString());

    auto* layout = qobject_cast<QVBoxLayout*>(tile.layout());
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QStringLiteral("verticalLayout"));
    QCOMPARE(layout->spacing(), 6);
    // These margins and the spacing of 6 are the figures iconSizes adds up in GetHeightExceptText.
    QCOMPARE(layout->contentsMargins(), QMargins(9, 9, 9, 0));
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->itemAt(0)->widget(), tile.GetPictureWidget());
    QCOMPARE(layout->itemAt(1)->layout()->objectName(), QStringLiteral("horizontalLayout"));
    QVERIFY(layout->itemAt(2)->spacerItem());
    // The expanding spacer below the name row takes any extra height when the tile is taller than
    // its contents.
    QCOMPARE(layout->itemAt(2)->spacerItem()->sizeHint(), QSize(20, 1));
    QCOMPARE(layout->itemAt(2)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);

    QWidget* picture = tile.GetPictureWidget();
    QCOMPARE(QString::fromLatin1(picture->metaObject()->className()), pictureClass);
    QCOMPARE(picture->objectName(), pictureName);
    // 60 is the picture height for the width of 80 that init sets, as in iconSizes' first row.
    QCOMPARE(picture->maximumHeight(), 60);
    if (!buttonName.isEmpty()) {
        auto* button = tile.findChild<QPushButton*>(buttonName);
        QVERIFY(button);
        // The test expects these buttons to have their signals blocked and to carry no text or
        // icon at this point.
        QVERIFY(button->signalsBlocked());
        QVERIFY(button->text().isEmpty());
        QVERIFY(button->icon().isNull());
    }
    if (auto* control = qobject_cast<ZVImageControl*>(picture)) {
        QCOMPARE(control->GetMode(), ZVImageControl::ShowFitted);
        QCOMPARE(control->GetScale(), 1.0);
        QCOMPARE(control->GetPixmap().size(), QSize(100, 75));
    }

    ZV_FIND_CHILD(text, QTextEdit, &tile, "textEdit");
    QCOMPARE(text->toPlainText(), QStringLiteral("sample one.png"));
    QVERIFY(text->isReadOnly());
    // The border-free, transparent text view lets the tile's own hover and selected backgrounds
    // show through behind the name.
    QCOMPARE(text->styleSheet(), QStringLiteral("border: 0px;\nbackground: transparent;"));
    QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(text->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(text->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Before the tile is shown, the text height is still 5. textGrows checks that it rises once a
    // real width is known.
    QCOMPARE(tile.GetTextHeight(), 5);
}

// The name holds tags, an entity and %-placeholders. The test expects them to appear literally, so
// the name must not be read as rich text or run through QString::arg.
void tst_ZVThumbnail::nameIsPlainText()
{
    ZVThumbnail tile(QStringLiteral("/data/<b>bold<i> &amp; #1 %2.png"), nullptr, 1);
    ZV_FIND_CHILD(text, QTextEdit, &tile, "textEdit");
    QCOMPARE(text->toPlainText(), QStringLiteral("<b>bold<i> &amp; #1 %2.png"));
    QCOMPARE(tile.toolTip(), QStringLiteral("/data/<b>bold<i> &amp; #1 %2.png"));
    // A tile made without a picture keeps the control's white default.
    auto* control = qobject_cast<ZVImageControl*>(tile.GetPictureWidget());
    QVERIFY(control);
    // A null image pointer leaves the control's white 80 x 50 default pixmap.
    QCOMPARE(control->GetPixmap().size(), QSize(80, 50));
}

// Each step is paired with the sheet expected right after it. Selection outranks hover and normal,
// and deselecting returns to normal. StyleSelected only sets the look without selecting, so a
// later normal step clears it.
void tst_ZVThumbnail::styleSheets_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("sheets");

    QTest::newRow("hover, then leave") << QStringList{"hover", "normal"} << QStringList{c_hover, c_normal};
    QTest::newRow("selected") << QStringList{"select"} << QStringList{c_selected};
    QTest::newRow("hover and leave keep a selected tile") << QStringList{"select", "hover", "normal"} << QStringList{c_selected, c_selected, c_selected};
    QTest::newRow("deselected") << QStringList{"select", "deselect", "hover"} << QStringList{c_selected, c_normal, c_hover};
    QTest::newRow("selected style while not selected") << QStringList{"style selected", "normal"} << QStringList{c_selected, c_normal};
}

void tst_ZVThumbnail::styleSheets()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, sheets);

    ZVThumbnail tile(QStringLiteral("/data/a.png"), nullptr, 1);
    // The sheet is checked after every step, not only at the end, so a state that is wrong in
    // between also fails.
    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        if (step == QLatin1String("hover"))
            tile.setThumbnailStyleSheet(ZVThumbnail::StyleHover);
        else if (step == QLatin1String("normal"))
            tile.setThumbnailStyleSheet(ZVThumbnail::StyleNormal);
        else if (step == QLatin1String("style selected"))
            tile.setThumbnailStyleSheet(ZVThumbnail::StyleSelected);
        else
            tile.SetThumbnailSelect(step == QLatin1String("select"));
        QCOMPARE(tile.styleSheet(), sheets.at(i));
    }
}

// The expected figures follow picture height = width × 3 / 4 truncated (150 gives 112.5, so 112),
// folder icon = width × 0.6, and video icon = width / 2 rounded half up (225 gives 112.5, so 113;
// 125 gives 62.5, so 63).
void tst_ZVThumbnail::iconSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pictureHeight");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("video");

    QTest::newRow("80") << 80 << 60 << "48" << "40";
    QTest::newRow("120") << 120 << 90 << "72" << "60";
    QTest::newRow("150") << 150 << 112 << "90" << "75";
    QTest::newRow("225 (Large at 144 DPI)") << 225 << 168 << "135" << "113";
    QTest::newRow("125") << 125 << 93 << "75" << "63";
}

void tst_ZVThumbnail::iconSizes()
{
    QFETCH(int, width);
    QFETCH(int, pictureHeight);
    QFETCH(QString, folder);
    QFETCH(QString, video);

    QImage image = filled(100, 75, Qt::red);
    // Icon sheets are checked on all three types, since the picture widget's sheet carries both
    // icon sizes whatever the type.
    for (int type : {0, 1, 2}) {
        // Built at one width and brought to another, or built at the width itself.
        ZVThumbnail::thumbnailWidth = 80;
        ZVThumbnail resized(QStringLiteral("/data/a.avi"), &image, type);
        ZVThumbnail::thumbnailWidth = width;
        resized.ResizeImageHeight();
        ZVThumbnail built(QStringLiteral("/data/a.avi"), &image, type);
        for (ZVThumbnail* tile : {&resized, &built}) {
            QCOMPARE(ZVThumbnail::PictureHeight(), pictureHeight);
            QCOMPARE(tile->GetPictureWidget()->minimumHeight(), pictureHeight);
            QCOMPARE(tile->GetPictureWidget()->maximumHeight(), pictureHeight);
            QCOMPARE(tile->GetPictureWidget()->styleSheet(), iconSheet(folder, video));
            // 9 top margin + picture height + 6 spacing + 0 bottom margin; for width 80 that is
            // 75.
            QCOMPARE(tile->GetHeightExceptText(), 9 + pictureHeight + 6 + 0);
        }
    }
}

// The line ranges are wide because the count depends on the font the platform picks. Only the
// lower bound shows that wrapping happened.
void tst_ZVThumbnail::textGrows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minLines");
    QTest::addColumn<int>("maxLines");

    QTest::newRow("short name, one line") << "a.png" << 1 << 1;
    QTest::newRow("words wrap") << "field of view twelve left.png" << 2 << 4;
    QTest::newRow("long name without blanks") << "a_rather_long_name_from_the_camera_0001.png" << 3 << 9;
}

void tst_ZVThumbnail::textGrows()
{
    QFETCH(QString, name);
    QFETCH(int, minLines);
    QFETCH(int, maxLines);

    // The tile must be shown in a layout at a fixed width of 95 so the text view gets a real width
    // to wrap in. AlignTop lets the tile keep its own height.
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* tile = new ZVThumbnail(QStringLiteral("/data/") + name, nullptr, 1);
    // The spy is attached before showing, because the tile emits sglResizeAll while it grows
    // during the first layout.
    QSignalSpy resized(tile, SIGNAL(sglResizeAll()));
    QVERIFY(resized.isValid());
    tile->setFixedWidth(95);
    row->addWidget(tile, 0, Qt::AlignTop);
    QVERIFY(ZVTest::showAndWait(&host));

    // The text view grows until the whole name fits, and the tile says so.
    ZV_FIND_CHILD(text, QTextEdit, tile, "textEdit");
    // QTRY retries while events are processed, since the growth only happens after layout and
    // resize events have run.
    QTRY_VERIFY(tile->GetTextHeight() > 5);
    // A scroll-bar maximum of 0 means the whole document is visible, with no hidden last line.
    QTRY_COMPARE(text->verticalScrollBar()->maximum(), 0);
    QVERIFY(!resized.isEmpty());
    // The reported text height is the document height rounded up, e.g. 37.2 gives 38.
    QCOMPARE(tile->GetTextHeight(), qCeil(text->document()->size().height()));
    // Lines are the document height less both document margins, divided by line spacing and
    // rounded; e.g. a 38 px height with 4 px margins and 15 px spacing gives 30 / 15 = 2. An empty
    // layout counts as 0.
    const int lines = text->document()->documentLayout()->documentSize().height() > 0
        ? qRound((text->document()->size().height() - 2 * text->document()->documentMargin()) / text->fontMetrics().lineSpacing())
        : 0;
    QVERIFY2(lines >= minLines && lines <= maxLines, qPrintable(QString::number(lines)));
}

// Break rules checked: after underscores, blanks and dashes; before the dot when a word is too
// wide; and between letters and digits rather than inside a number.
void tst_ZVThumbnail::namesBreakWhereTheyRead_data()
{
    // The line width is given as the text that just fits in it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fits");
    QTest::addColumn<QString>("lines");

    QTest::newRow("fits whole") << "edf_focus_01.png" << "edf_focus_01.png" << "edf_focus_01.png";
    QTest::newRow("after an underscore, not inside the number") << "edf_focus_01.png" << "edf_focus_0" << "edf_focus_\n01.png";
    QTest::newRow("after blanks and dashes") << "field of view-left.png" << "field of vi" << "field of\nview-\nleft.png";
    QTest::newRow("before the dot of a word too wide") << "tile12345.png" << "tile12345." << "tile12345\n.png";
    QTest::newRow("between letters, the number kept whole") << "tile12345.png" << "tile123" << "tile\n12345\n.png";
}

void tst_ZVThumbnail::namesBreakWhereTheyRead()
{
    QFETCH(QString, name);
    QFETCH(QString, fits);
    QFETCH(QString, lines);
    // A fixed family and point size keep the widths the same from run to run. The limit is taken
    // from the "fits" text, so no pixel number is hard-coded.
    const QFontMetricsF metrics(QFont(QStringLiteral("DejaVu Sans"), 9));
    const qreal width = metrics.horizontalAdvance(fits);
    const QString wrapped = ZVThumbnail::WrapName(name, metrics, width);
    QCOMPARE(wrapped, lines);
    // Beyond matching the expected breaks, every produced line must fit within the given width.
    for (const QString& line : wrapped.split(QLatin1Char('\n')))
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));

    // A number wider than a line keeps its ends around an ellipsis; no line is wider than allowed.
    const QString elided = ZVThumbnail::WrapName(QStringLiteral("20240131123456.png"), metrics, metrics.horizontalAdvance(QStringLiteral("2024013")));
    QVERIFY(elided.contains(QChar(0x2026)));
    QVERIFY(elided.startsWith(QLatin1Char('2')));
    for (const QString& line : elided.split(QLatin1Char('\n')))
        QVERIFY2(metrics.horizontalAdvance(line) <= metrics.horizontalAdvance(QStringLiteral("2024013")), qPrintable(line));
}

// Targets are the tile itself, its picture widget, the name's viewport, or a named button. All of
// them must produce the same tile signals.
void tst_ZVThumbnail::mouse_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("target");

    QTest::newRow("image tile itself") << 1 << "tile";
    QTest::newRow("image picture") << 1 << "picture";
    QTest::newRow("image name") << 1 << "name";
    QTest::newRow("folder button") << 0 << "pushButtonFolder";
    QTest::newRow("folder name") << 0 << "name";
    QTest::newRow("video button") << 2 << "pushButtonVideo";
    QTest::newRow("video picture") << 2 << "picture";
}

void tst_ZVThumbnail::mouse()
{
    QFETCH(int, type);
    QFETCH(QString, target);

    QImage image = filled(100, 75, Qt::red);
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    // The nonzero margins offset the tile within the host, so the click position reported in
    // parent coordinates differs from the widget's own.
    row->setContentsMargins(20, 10, 0, 0);
    const QString path = QStringLiteral("/data/pic.avi");
    auto* tile = new ZVThumbnail(path, &image, type);
    tile->setFixedSize(95, 120);
    row->addWidget(tile, 0, Qt::AlignLeft | Qt::AlignTop);
    QVERIFY(ZVTest::showAndWait(&host));

    QWidget* widget = tile;
    if (target == QLatin1String("picture"))
        widget = tile->GetPictureWidget();
    else if (target == QLatin1String("name"))
        widget = tile->findChild<QTextEdit*>(QStringLiteral("textEdit"))->viewport();
    else if (target != QLatin1String("tile"))
        widget = tile->findChild<QPushButton*>(target);
    QVERIFY(widget);
    // (3, 3) lies inside the tile's 9 px margin, where no child covers the point. Other targets
    // are hit at their centre.
    const QPoint at = target == QLatin1String("tile") ? QPoint(3, 3) : QPoint(widget->width() / 2, widget->height() / 2);

    QSignalSpy clicked(tile, SIGNAL(sglThumbnailClicked(QObject*,QPoint)));
    QSignalSpy menu(tile, SIGNAL(sglShowMenu(QPoint)));
    QSignalSpy doubled(tile, SIGNAL(sglDoubleClickThumbnail(QObject*,QString)));
    QVERIFY(clicked.isValid() && menu.isValid() && doubled.isValid());

    // A left press emits sglThumbnailClicked at once, before any release. It also selects the tile
    // and applies the selected sheet.
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().at(0).value<QObject*>(), tile);
    // The press position in the tile's parent (the event's position may be rounded by a pixel).
    const QPoint inParent = clicked.first().at(1).toPoint();
    // The reported point may be off by a pixel in each axis after rounding, hence the Manhattan
    // tolerance of 2.
    QVERIFY2((inParent - widget->mapTo(&host, at)).manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2").arg(inParent.x()).arg(inParent.y())));
    QVERIFY(tile->IsThumbnailSelected());
    QCOMPARE(tile->styleSheet(), c_selected);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    // The left release must not open the menu.
    QCOMPARE(menu.size(), 0);

    QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, at);
    // A right click emits sglShowMenu once and must not count as another sglThumbnailClicked.
    QCOMPARE(menu.size(), 1);
    QCOMPARE(clicked.size(), 1);

    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(doubled.size(), 1);
    QCOMPARE(doubled.first().at(0).value<QObject*>(), tile);
    // The double-click signal carries the tile's full path, not just the displayed file name.
    QCOMPARE(doubled.first().at(1).toString(), path);
    QCOMPARE(menu.size(), 1);

    // A double-click acts once, and for the left button only: the name and the buttons pass
    // the other buttons' double-clicks on to the tile.
    for (Qt::MouseButton button : {Qt::MiddleButton, Qt::RightButton}) {
        // Middle and right double-clicks must not emit sglDoubleClickThumbnail, so the count stays
        // at one.
        QTest::mouseDClick(widget, button, Qt::NoModifier, at);
        QCOMPARE(doubled.size(), 1);
    }
}

ZV_TEST_MAIN(tst_ZVThumbnail)
#include "tst_zvthumbnail.moc"
