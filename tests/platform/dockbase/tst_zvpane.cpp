/*
 * Exercises ZVPane through CountingPane, a subclass that counts its refreshes. buildForm recreates
 * on a pane the widget and layout trees that Designer forms or panel code produce. setFrameLayout
 * checks that SetFrameLayout moves every object of such a tree into one captionFrame child headed
 * by a ZVCaptionBar. Other slots cover repeated and degenerate SetFrameLayout calls, frame
 * visibility, ActivateControlUI, the type string, how a pane installed as event filter treats
 * wheel events on spin and combo boxes, and the painted caption. init and cleanup give each test
 * function a fresh ZVTest::MessageLog, whose layout warnings must stay empty after each layout
 * change.
 */
#include "ZVCaptionBar.h"
#include "ZVPane.h"

#include "zvmessagelog.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qtestspontaneevent.h>

#include <memory>

namespace
{
// A panel as the panels are: it counts its refreshes.
class CountingPane : public ZVPane
{
    Q_OBJECT

public:
    explicit CountingPane(QWidget* parent = nullptr)
        : ZVPane(parent)
    {
        // A nonzero type, so activation can check that GetControlUIType returns what the subclass
        // set; a plain ZVPane reports 0 in typeString.
        m_iControlUIType = 7;
    }
    // activation expects one call per successful ActivateControlUI and none when activation is
    // refused.
    void UpdateControlUI() override { ++refreshes; }
    int refreshes = 0;
};

// Ways a layout handed to SetFrameLayout can be owned: installed on the pane itself, on an
// intermediate container widget, with no parent at all, nested inside the pane's layout, or set on
// a group box inside a container.
enum PaneForm
{
    LayoutOnPanel,
    VerticalLayoutWidget,
    GridLayoutWidget,
    LayoutWithoutParent,
    InnerLayoutOfPanelLayout,
    ContainerHoldingGroupBox
};

// Builds on @p pane what uic or a panel's own code builds for @p form; returns the layout that
// the panel hands to SetFrameLayout.
QLayout* buildForm(QWidget* pane, PaneForm form)
{
    switch (form) {
    case LayoutOnPanel:
    // Both forms build one tree, a vertical layout on the pane holding a table and a nested row of
    // two buttons, and differ only in which layout is returned.
    case InnerLayoutOfPanelLayout: {
        auto* verticalLayout = new QVBoxLayout(pane);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        auto* table = new QTableWidget(pane);
        table->setObjectName(QStringLiteral("tableWidget"));
        verticalLayout->addWidget(table);
        auto* horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        auto* add = new QPushButton(QStringLiteral("New"), pane);
        add->setObjectName(QStringLiteral("pushButtonNew"));
        auto* del = new QPushButton(QStringLiteral("Delete"), pane);
        del->setObjectName(QStringLiteral("pushButtonDelete"));
        horizontalLayout->addWidget(add);
        horizontalLayout->addWidget(del);
        verticalLayout->addLayout(horizontalLayout);
        // InnerLayoutOfPanelLayout returns only the nested button row, yet its data row still
        // expects the table and the outer layout to end up in the frame.
        return form == LayoutOnPanel ? static_cast<QLayout*>(verticalLayout) : horizontalLayout;
    }
    case VerticalLayoutWidget: {
        auto* verticalLayoutWidget = new QWidget(pane);
        verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
        // Fixed geometry on a container that no layout of the pane manages, so it starts as a
        // loose child of the pane.
        verticalLayoutWidget->setGeometry(QRect(10, 10, 200, 80));
        auto* verticalLayout = new QVBoxLayout(verticalLayoutWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        auto* check = new QCheckBox(QStringLiteral("Preview"), verticalLayoutWidget);
        check->setObjectName(QStringLiteral("checkBoxStart"));
        auto* combo = new QComboBox(verticalLayoutWidget);
        combo->setObjectName(QStringLiteral("comboBoxMethod"));
        verticalLayout->addWidget(check);
        verticalLayout->addWidget(combo);
        return verticalLayout;
    }
    case GridLayoutWidget: {
        auto* gridLayoutWidget = new QWidget(pane);
        gridLayoutWidget->setObjectName(QStringLiteral("gridLayoutWidget"));
        gridLayoutWidget->setGeometry(QRect(0, 0, 240, 60));
        auto* gridLayout = new QGridLayout(gridLayoutWidget);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        auto* label = new QLabel(QStringLiteral("Name"), gridLayoutWidget);
        label->setObjectName(QStringLiteral("labelName"));
        auto* edit = new QLineEdit(gridLayoutWidget);
        edit->setObjectName(QStringLiteral("lineEditName"));
        gridLayout->addWidget(label, 0, 0);
        gridLayout->addWidget(edit, 0, 1);
        return gridLayout;
    }
    // The grid has no parent and the buttons are parented straight to the pane, so only the layout
    // items tie them together until SetFrameLayout installs the grid.
    case LayoutWithoutParent: {
        auto* grid = new QGridLayout;
        grid->setObjectName(QStringLiteral("toolGrid"));
        for (int i = 0; i < 6; ++i) {
            auto* button = new QPushButton(QStringLiteral("Tool %1").arg(i), pane);
            button->setObjectName(QStringLiteral("pushButtonTool%1").arg(i));
            // Six buttons in a 2 x 3 grid; for example i = 4 goes to row 4 / 3 = 1, column 4 % 3 =
            // 1.
            grid->addWidget(button, i / 3, i % 3);
        }
        return grid;
    }
    case ContainerHoldingGroupBox: {
        auto* layoutWidget = new QWidget(pane);
        layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
        auto* outer = new QVBoxLayout(layoutWidget);
        outer->setObjectName(QStringLiteral("verticalLayout_2"));
        auto* group = new QGroupBox(QStringLiteral("Data Type"), layoutWidget);
        group->setObjectName(QStringLiteral("groupBoxDataType"));
        outer->addWidget(group);
        auto* inner = new QVBoxLayout(group);
        inner->setObjectName(QStringLiteral("verticalLayoutDataType"));
        auto* length = new QCheckBox(QStringLiteral("Length"), group);
        length->setObjectName(QStringLiteral("checkBoxLength"));
        inner->addWidget(length);
        auto* below = new QLabel(QStringLiteral("below the group"), layoutWidget);
        below->setObjectName(QStringLiteral("labelBelow"));
        outer->addWidget(below);
        // Returns the group box's layout, two levels below the container; the label beside the
        // group box is only in the outer layout, and the data row expects it in the frame as well.
        return inner;
    }
    }
    // Reached only for a value outside the enum.
    return nullptr;
}
} // namespace

// Lets PaneForm be a QTest data column read back with QFETCH.
Q_DECLARE_METATYPE(PaneForm)

class tst_ZVPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setFrameLayout_data();
    void setFrameLayout();
    void setFrameLayoutTwiceKeepsBoth();
    void frameVisibility();
    void oddLayoutsChangeNothing();
    void activation();
    void typeString();
    void wheelFilter_data();
    void wheelFilter();
    void realWheelScrollsTheParentInstead_data();
    void realWheelScrollsTheParentInstead();
    void grabShowsCaption_data();
    void grabShowsCaption();

private:
    // Recreated for every test function, so warnings from one test cannot show up in the next.
    std::unique_ptr<ZVTest::MessageLog> m_log;
};

void tst_ZVPane::init()
{
    m_log = std::make_unique<ZVTest::MessageLog>();
}

void tst_ZVPane::cleanup()
{
    m_log.reset();
}

void tst_ZVPane::setFrameLayout_data()
{
    QTest::addColumn<PaneForm>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("Designer layout on the panel") << LayoutOnPanel << "Layer"
                                                  << QStringList{"verticalLayout", "tableWidget", "horizontalLayout",
                                                                 "pushButtonNew", "pushButtonDelete"};
    QTest::newRow("inner layout of the panel's layout") << InnerLayoutOfPanelLayout << "Metrics Flow"
                                                        << QStringList{"verticalLayout", "tableWidget", "horizontalLayout",
                                                                       "pushButtonNew", "pushButtonDelete"};
    // An empty title: the caption bar still exists but must stay hidden.
    QTest::newRow("Designer verticalLayoutWidget") << VerticalLayoutWidget << ""
                                                   << QStringList{"verticalLayoutWidget", "verticalLayout", "checkBoxStart",
                                                                  "comboBoxMethod"};
    QTest::newRow("Designer gridLayoutWidget") << GridLayoutWidget << "Rename"
                                               << QStringList{"gridLayoutWidget", "gridLayout", "labelName", "lineEditName"};
    QTest::newRow("layout without parent") << LayoutWithoutParent << "Measure Tool"
                                           << QStringList{"toolGrid", "pushButtonTool0", "pushButtonTool2", "pushButtonTool5"};
    QTest::newRow("group box in a layoutWidget") << ContainerHoldingGroupBox << "Property"
                                                 << QStringList{"layoutWidget", "verticalLayout_2", "groupBoxDataType",
                                                                "verticalLayoutDataType", "checkBoxLength", "labelBelow"};
}

void tst_ZVPane::setFrameLayout()
{
    QFETCH(PaneForm, form);
    QFETCH(QString, title);
    QFETCH(QStringList, names);

    // The pane sits in a layout of an outer window so it gets a real size when shown.
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* pane = new CountingPane(&window);
    outer->addWidget(pane);
    QLayout* layout = buildForm(pane, form);
    // Before SetFrameLayout there is no frame and the title is a null string, which differs from
    // the empty title one row passes in.
    QVERIFY(!pane->IsFrameVisible());
    QVERIFY(pane->GetFrameTitle().isNull());

    pane->SetFrameLayout(layout, title);
    QVERIFY(ZVTest::showAndWait(&window));
    QVERIFY2(m_log->layoutWarnings().isEmpty(), qPrintable(m_log->layoutWarnings().join(QLatin1Char('\n'))));

    QVERIFY(pane->IsFrameVisible());
    QCOMPARE(pane->GetFrameTitle(), title);
    ZVCaptionBar* caption = pane->findChild<ZVCaptionBar*>();
    QVERIFY(caption);
    QCOMPARE(caption->title(), title);
    // The caption bar is visible exactly when the title is not empty.
    QCOMPARE(caption->isVisible(), !title.isEmpty());
    QVERIFY(!caption->isCloseButtonVisible());

    // An empty result from misplacedChild is the pass condition; any other string is printed by
    // QCOMPARE as the failure.
    QCOMPARE(ZVTest::misplacedChild(pane, caption, names), QString());
    // Every widget of the form is in the frame now: nothing is left lying on the pane.
    for (QWidget* child : pane->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(child->objectName() == QLatin1String("captionFrame"), qPrintable(child->objectName()));
    // Even the parentless grid of LayoutWithoutParent must end up attached to a widget.
    QCOMPARE(layout->parentWidget() != nullptr, true);
}

void tst_ZVPane::setFrameLayoutTwiceKeepsBoth()
{
    // A second call adds the new layout to the same frame instead of replacing the first: widgets
    // of both forms stay visible, the last title wins, and the pane keeps a single direct child
    // widget.
    CountingPane pane;
    QLayout* first = buildForm(&pane, VerticalLayoutWidget);
    pane.SetFrameLayout(first, QStringLiteral("First"));
    QLayout* second = buildForm(&pane, LayoutWithoutParent);
    pane.SetFrameLayout(second, QStringLiteral("Second"));
    QVERIFY(ZVTest::showAndWait(&pane));
    QVERIFY2(m_log->layoutWarnings().isEmpty(), qPrintable(m_log->layoutWarnings().join(QLatin1Char('\n'))));
    QCOMPARE(pane.GetFrameTitle(), QStringLiteral("Second"));
    QVERIFY(pane.findChild<QComboBox*>(QStringLiteral("comboBoxMethod"))->isVisible());
    QVERIFY(pane.findChild<QPushButton*>(QStringLiteral("pushButtonTool4"))->isVisible());
    QCOMPARE(pane.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void tst_ZVPane::frameVisibility()
{
    QWidget window;
    auto* pane = new CountingPane(&window);
    QVERIFY(!pane->IsFrameVisible());
    pane->SetFrameLayout(buildForm(pane, LayoutOnPanel), QString());
    // Hiding the pane leaves IsFrameVisible true because the frame itself is still not hidden;
    // hiding the frame makes it false.
    QVERIFY(pane->IsFrameVisible()); // within the pane, also while nothing is shown
    pane->hide();
    QVERIFY(pane->IsFrameVisible());
    QWidget* frame = pane->findChild<QWidget*>(QStringLiteral("captionFrame"));
    QVERIFY(frame);
    frame->hide();
    QVERIFY(!pane->IsFrameVisible());
}

void tst_ZVPane::oddLayoutsChangeNothing()
{
    CountingPane pane;
    // A null layout is ignored: no frame, caption, layout or child widget appears, and the title
    // stays null.
    pane.SetFrameLayout(nullptr, QStringLiteral("Title"));
    QVERIFY(!pane.IsFrameVisible());
    QVERIFY(pane.GetFrameTitle().isNull());
    QVERIFY(!pane.layout());
    QVERIFY(pane.findChildren<QWidget*>().isEmpty());

    pane.SetFrameLayout(buildForm(&pane, VerticalLayoutWidget), QStringLiteral("Smooth"));
    const QList<QWidget*> before = pane.findChildren<QWidget*>();
    // The pane's own layout and the frame's inner ones handed back: only the title changes.
    pane.SetFrameLayout(pane.layout(), QStringLiteral("Again"));
    pane.SetFrameLayout(pane.findChild<QWidget*>(QStringLiteral("captionFrame"))->layout(), QStringLiteral("Again"));
    pane.SetFrameLayout(pane.findChild<QLayout*>(QStringLiteral("verticalLayout")), QStringLiteral("Again"));
    // The list compares by order too, so the three repeat calls must create, remove and reorder no
    // widget, while each of them still sets the title.
    QCOMPARE(pane.findChildren<QWidget*>(), before);
    QCOMPARE(pane.GetFrameTitle(), QStringLiteral("Again"));
    QVERIFY(ZVTest::showAndWait(&pane));
    QVERIFY(pane.findChild<QComboBox*>(QStringLiteral("comboBoxMethod"))->isVisible());
    QVERIFY2(m_log->layoutWarnings().isEmpty(), qPrintable(m_log->layoutWarnings().join(QLatin1Char('\n'))));
}

void tst_ZVPane::activation()
{
    CountingPane pane;
    QVERIFY(!pane.IsUIInitialized());
    // A null manager leaves the pane uninitialised and does not refresh.
    pane.ActivateControlUI(nullptr);
    QVERIFY(!pane.IsUIInitialized());
    QCOMPARE(pane.refreshes, 0);
    int manager = 0;
    // Any non-null pointer is enough; the int only supplies an address.
    pane.ActivateControlUI(&manager);
    QVERIFY(pane.IsUIInitialized());
    QCOMPARE(pane.refreshes, 1);
    // Clearing the flag lets the next activation initialise and refresh again, so refreshes
    // reaches 2.
    pane.SetUIInitialized(false);
    QVERIFY(!pane.IsUIInitialized());
    pane.ActivateControlUI(&manager);
    QVERIFY(pane.IsUIInitialized());
    QCOMPARE(pane.refreshes, 2);
    QCOMPARE(pane.GetControlUIType(), 7);
}

void tst_ZVPane::typeString()
{
    CountingPane counting;
    ZVPane plain;
    // The string follows the most-derived class name, so CountingPane reports its own name without
    // overriding anything.
    QCOMPARE(counting.GetControlUITypeString(), QStringLiteral("CountingPane"));
    QCOMPARE(plain.GetControlUITypeString(), QStringLiteral("ZVPane"));
    QCOMPARE(plain.GetControlUIType(), 0);
}

void tst_ZVPane::wheelFilter_data()
{
    // kind picks the widget, focused whether it holds focus, filtered whether the pane is
    // installed as its event filter, changes whether one wheel step alters its value.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("changes");

    // With the filter, an unfocused box ignores the wheel while a focused one still reacts.
    QTest::newRow("combo box without focus") << "combo" << false << true << false;
    QTest::newRow("combo box with focus") << "combo" << true << true << true;
    QTest::newRow("spin box without focus") << "spin" << false << true << false;
    QTest::newRow("spin box with focus") << "spin" << true << true << true;
    QTest::newRow("double spin box without focus") << "double" << false << true << false;
    // Without the filter the unfocused combo box does change.
    QTest::newRow("combo box without the filter") << "combo" << false << false << true;
    // The fallback kind builds a QSlider, whose wheel handling the filter leaves alone.
    QTest::newRow("line edit is not filtered") << "slider" << false << true << true;
}

void tst_ZVPane::wheelFilter()
{
    QFETCH(QString, kind);
    QFETCH(bool, focused);
    QFETCH(bool, filtered);
    QFETCH(bool, changes);

    CountingPane pane;
    auto* layout = new QVBoxLayout;
    QWidget* box = nullptr;
    // Reads the value as text so a single comparison serves every kind of widget.
    std::function<QString()> value;
    if (kind == QLatin1String("combo")) {
        auto* combo = new QComboBox(&pane);
        combo->addItems({QStringLiteral("px"), QStringLiteral("um"), QStringLiteral("mm")});
        combo->setCurrentIndex(1);
        value = [combo]() { return combo->currentText(); };
        box = combo;
    } else if (kind == QLatin1String("spin")) {
        auto* spin = new QSpinBox(&pane);
        spin->setValue(5);
        value = [spin]() { return QString::number(spin->value()); };
        box = spin;
    } else if (kind == QLatin1String("double")) {
        auto* spin = new QDoubleSpinBox(&pane);
        spin->setValue(5.0);
        value = [spin]() { return QString::number(spin->value()); };
        box = spin;
    } else {
        auto* slider = new QSlider(Qt::Horizontal, &pane);
        slider->setRange(0, 100);
        slider->setValue(50);
        value = [slider]() { return QString::number(slider->value()); };
        box = slider;
    }
    layout->addWidget(box);
    auto* other = new QLineEdit(&pane);
    layout->addWidget(other);
    pane.SetFrameLayout(layout, QString());
    if (filtered)
        box->installEventFilter(&pane);
    QVERIFY(ZVTest::showAndWait(&pane));
    pane.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    // Focus goes either to the box or to the line edit, so the box's focus state matches the row.
    if (focused)
        box->setFocus();
    else
        other->setFocus();
    QCOMPARE(box->hasFocus(), focused);

    const QString before = value();
    // A spin box may forward focus to an inner line edit; that widget's position supplies the
    // event's global point.
    QWidget* receiver = box->focusProxy() ? box->focusProxy() : box;
    // One notch downward: angle delta y = -120 and no pixel delta.
    QWheelEvent wheel(QPointF(5, 5), QPointF(receiver->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers synchronously and runs installed filters first, so the value can be
    // compared right after.
    QApplication::sendEvent(box, &wheel);
    QCOMPARE(value() != before, changes);

    // Other events pass the filter: keys still change the box.
    if (filtered && kind != QLatin1String("slider")) {
        box->setFocus();
        const QString now = value();
        QTest::keyClick(box, Qt::Key_Up);
        QVERIFY(value() != now);
    }
}

void tst_ZVPane::realWheelScrollsTheParentInstead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("combo box") << "combo";
    QTest::newRow("spin box") << "spin";
}

// An 800-pixel filler makes the pane taller than the 120-pixel area; a wheel over the unfocused,
// filtered box must leave the box and its focus untouched and move the area's scroll bar instead.
void tst_ZVPane::realWheelScrollsTheParentInstead()
{
    QFETCH(QString, kind);
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(240, 120);
    auto* pane = new CountingPane;
    auto* layout = new QVBoxLayout;
    QWidget* box = nullptr;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    if (kind == QLatin1String("combo")) {
        combo = new QComboBox(pane);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        box = combo;
    } else {
        spin = new QSpinBox(pane);
        box = spin;
    }
    layout->addWidget(box);
    auto* edit = new QLineEdit(pane);
    layout->addWidget(edit);
    auto* tall = new QWidget(pane);
    tall->setMinimumHeight(800);
    layout->addWidget(tall);
    pane->SetFrameLayout(layout, QStringLiteral("Scrolling"));
    box->installEventFilter(pane);
    // QScrollArea::setWidget takes ownership of the pane, which is why it was created without a
    // parent.
    area.setWidget(pane);
    QVERIFY(ZVTest::showAndWait(&area));
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    edit->setFocus();
    QVERIFY(!box->hasFocus());

    const int before = area.verticalScrollBar()->value();
    // The widget under the cursor: the spin box's line edit, or the combo box.
    QWidget* target = box->childAt(box->rect().center());
    if (!target)
        target = box;
    ZVTest::spontaneousWheel(target, -120);
    QVERIFY(!box->hasFocus());
    // Nothing changed: the combo box keeps its first item and the spin box its initial value 0.
    if (combo)
        QCOMPARE(combo->currentIndex(), 0);
    else
        QCOMPARE(spin->value(), 0);
    // Scrolling down raises the vertical scroll bar's value.
    QVERIFY(area.verticalScrollBar()->value() > before);
}

void tst_ZVPane::grabShowsCaption_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("titled") << "Measure Tool";
    QTest::newRow("untitled") << "";
}

void tst_ZVPane::grabShowsCaption()
{
    QFETCH(QString, title);
    CountingPane pane;
    pane.resize(260, 200);
    pane.SetFrameLayout(buildForm(&pane, LayoutOnPanel), title);
    QVERIFY(ZVTest::showAndWait(&pane));
    const QImage image = pane.grab().toImage();
    // The device pixel ratio turns logical caption coordinates into image pixels on high-DPI
    // screens.
    const qreal dpr = image.devicePixelRatio();
    ZVCaptionBar* caption = pane.findChild<ZVCaptionBar*>();
    QVERIFY(caption);
    const int fontHeight = QFontMetrics(caption->font()).height();
    if (title.isEmpty()) {
        QVERIFY(!caption->isVisible());
        // Untitled, the caption takes no room, so the table starts less than one font height below
        // the pane's top.
        QCOMPARE(pane.findChild<QTableWidget*>()->mapTo(&pane, QPoint(0, 0)).y() < fontHeight, true);
        return;
    }
    // The caption's height follows the font, so it scales with the DPI.
    QVERIFY(caption->height() >= fontHeight + 6 && caption->height() <= 3 * fontHeight);
    const QPoint origin = caption->mapTo(&pane, QPoint(0, 0));
    // Maps caption-local logical points to image pixels; with origin (0, 0) and dpr 2, x = 10
    // reads image column 20.
    auto pixel = [&](int x, int y) { return image.pixelColor(QPoint(int((origin.x() + x) * dpr), int((origin.y() + y) * dpr))); };
    QCOMPARE(pixel(0, caption->height() / 2), QColor(0x2f, 0x80, 0xed));                    // the accent bar
    QCOMPARE(pixel(caption->width() - 2, caption->height() / 2), QColor(0xe9, 0xed, 0xf2)); // the band
    // The title is written in dark text on the band.
    int dark = 0;
    // Counts pixels with lightness below 100 (of 255) over every caption row but the last.
    for (int x = 0; x < caption->width(); ++x) {
        for (int y = 0; y < caption->height() - 1; ++y)
            dark += pixel(x, y).lightness() < 100 ? 1 : 0;
    }
    // More than ten dark pixels shows that some text was drawn, whatever the font.
    QVERIFY(dark > 10);
}

ZV_TEST_MAIN(tst_ZVPane)
#include "tst_zvpane.moc"
