/*
 * Tests a property pane base class through a fixture pane that builds a tree of keyed rows and
 * records every edit its valueChanged slot accepts. The tests check row order, key lookup in both
 * directions, the initialised flag that gates commits, the line-width list helpers, text and
 * colour conversion, where the tree sits in the form, and how the wheel acts inside a scrolling
 * column. Each test builds its own pane. init resets shared property-panel state and cleanup
 * clears the editor factory's value dialog, so nothing carries over between tests. The last tests
 * check that an on_ slot with no matching signal fails a test, by running the failing probe in a
 * child process of this same program.
 */
#include "ZVGlobalClass.h"
#include "ZVMeaPropertyPane.h"

#include "zvpropertypanetest.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

// Registers the pointer type so the QSignalSpy in keylessSubRowReportsChangeNothing can store the
// QtProperty* argument of valueChanged.
Q_DECLARE_METATYPE(QtProperty*)

namespace
{
// A property panel of the tests: a form of a caption row and a button row, the tree between
// them, one group shown as a heading (a text, a check box, a width list, a colour and a font)
// and two rows shown at the top level without their group. Each accepted edit is recorded.
class FixturePropertyPane : public ZVMeaPropertyPane
{
    Q_OBJECT

public:
    // With @p initialisedWhileBuilding the pane counts as initialised before its rows are made.
    explicit FixturePropertyPane(bool initialisedWhileBuilding = false)
    {
        // formLayout() finds this layout by its object name, so the name must stay as it is.
        auto* layout = new QVBoxLayout;
        layout->setObjectName(QStringLiteral("verticalLayout"));
        // The caption row takes index 0 and the button row index 1 until the tree is placed at
        // index 1 between them, which browserPlacement checks.
        layout->addWidget(new QLabel(QStringLiteral("Fixture")));
        layout->addWidget(new QPushButton(QStringLiteral("Default")));
        // The flag is set before any row exists, so the value set during building is tested under
        // both settings.
        SetUIInitialized(initialisedWhileBuilding);
        CreatePropertyBrowser();
        QtProperty* shown = AddGroup(QStringLiteral("Shown"));
        AddRow(shown, QVariant::String, QStringLiteral("Text"), QStringLiteral("text"));
        AddRow(shown, QVariant::Bool, QStringLiteral("Check"), QStringLiteral("bool"));
        // The width row is an enum whose entries are the texts of LineWidthNames; its value is an
        // entry index, not a width.
        AddRow(shown, QtVariantPropertyManager::enumTypeId(), QStringLiteral("Width"), QStringLiteral("width"),
               LineWidthNames());
        // Entry 1 of the width list is width 2 (the list is 1, 2, 3, 4, 5, 10, 15).
        SetPropertyValue(QStringLiteral("width"), 1);
        AddRow(shown, QVariant::Color, QStringLiteral("Colour"), QStringLiteral("color"));
        AddRow(shown, QVariant::Font, QStringLiteral("Font"), QStringLiteral("font"));
        // Only the Shown group is added as a whole, so its five rows appear under one heading.
        m_pPropertyBrowser->addProperty(shown);
        // The Hidden group itself is never added to the browser; only its two rows are, one by
        // one, so they sit at the top level after Shown.
        QtProperty* hidden = AddGroup(QStringLiteral("Hidden"));
        m_pPropertyBrowser->addProperty(AddRow(hidden, QVariant::String, QStringLiteral("First"), QStringLiteral("first")));
        m_pPropertyBrowser->addProperty(AddRow(hidden, QVariant::Bool, QStringLiteral("Second"), QStringLiteral("second")));
        // The manager is connected only after every value above is set, so the width value of 1
        // reaches no slot even when the pane was initialised while building.
        ConnectPropertyManager();
        // Puts the tree at index 1 of the form under the title "Fixture" with a height of 150,
        // which browserPlacement reads back scaled for DPI.
        PlacePropertyBrowser(layout, 1, QStringLiteral("Fixture"), 150);
    }

    QVBoxLayout* formLayout() const { return findChild<QVBoxLayout*>(QStringLiteral("verticalLayout")); }
    // Adds a top-level whole-number row "count" edited in a spin box.
    void AddCountRow()
    {
        QtProperty* numbers = AddGroup(QStringLiteral("Numbers"));
        m_pPropertyBrowser->addProperty(AddRow(numbers, QVariant::Int, QStringLiteral("Count"), QStringLiteral("count")));
    }

    // Key and value of each accepted change, in order of arrival; tests clear it after their own
    // setup values.
    QList<QPair<QString, QVariant>> m_lstCommits;

private slots:
    // Drops every change while the pane is not initialised, and every change of a row with no key
    // (groups and sub-rows), so only keyed rows are recorded.
    void valueChanged(QtProperty* property, const QVariant& value)
    {
        if (!IsUIInitialized())
            return;
        const QString key = GetPropertyKey(property);
        if (!key.isEmpty())
            m_lstCommits.append(qMakePair(key, value));
    }
};

// A form whose on_ slots bind by name: one to an existing button, optionally one to nothing.
class SlotProbe : public QWidget
{
    Q_OBJECT

public:
    // The button's object name matches the on_pushButtonThere_clicked slot, so connectSlotsByName
    // binds the two.
    SlotProbe()
    {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("pushButtonThere"));
    }
    int m_iClicks = 0;

public slots:
    void on_pushButtonThere_clicked() { ++m_iClicks; }
};

// Adds a slot whose object name matches no child, so connectSlotsByName warns;
// unmatchedOnSlotFailsTheTest expects that warning to fail the probe.
class UnmatchedSlotProbe : public SlotProbe
{
    Q_OBJECT

public slots:
    void on_pushButtonMissing_clicked() {}
};
} // namespace

class tst_ZVMeaPropertyPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsShowInCreationOrder();
    void keysMapRowsBothWays();
    void valuesSetWhileBuildingReachNoSlot();
    void editsBeforeInitialisation_data();
    void editsBeforeInitialisation();
    void editsAfterInitialisation_data();
    void editsAfterInitialisation();
    void keylessSubRowReportsChangeNothing_data();
    void keylessSubRowReportsChangeNothing();
    void lineWidthEntries_data();
    void lineWidthEntries();
    void outOfListWidthKeepsTheEntry();
    void textToInt_data();
    void textToInt();
    void toColor_data();
    void toColor();
    void browserPlacement();
    void wheelScrollsTheColumn_data();
    void wheelScrollsTheColumn();
    void slotsBindByName();
    void unmatchedOnSlotFailsTheTest();
    void unmatchedOnSlotProbe();
};

void tst_ZVMeaPropertyPane::init()
{
    ZVTest::resetPropertyPanelState();
}

// Restores a default-constructed value dialog on the editor factory, so no dialog set during one
// test reaches the next.
void tst_ZVMeaPropertyPane::cleanup()
{
    QtVariantEditorFactory::setValueDialog(QtVariantEditorFactory::ValueDialog());
}

void tst_ZVMeaPropertyPane::rowsShowInCreationOrder()
{
    FixturePropertyPane pane;
    QtTreePropertyBrowser* browser = pane.GetPropertyBrowser();
    QStringList top;
    for (QtBrowserItem* item : browser->topLevelItems())
        top.append(item->property()->propertyName());
    // The group heading comes first, then the Hidden rows in the order they were added.
    QCOMPARE(top, QStringList({"Shown", "First", "Second"}));
    QStringList below;
    for (QtBrowserItem* item : browser->topLevelItems().first()->children()) {
        below.append(item->property()->propertyName());
        // Colour and font rows show as single rows.
        QVERIFY2(item->children().isEmpty(), qPrintable(item->property()->propertyName()));
        // Colour and font rows carry no sub-properties in the tree, so no child items appear under
        // them.
        QVERIFY(item->property()->subProperties().isEmpty());
    }
    QCOMPARE(below, QStringList({"Text", "Check", "Width", "Colour", "Font"}));
}

void tst_ZVMeaPropertyPane::keysMapRowsBothWays()
{
    FixturePropertyPane pane;
    const QStringList keys = {"text", "bool", "width", "color", "font", "first", "second"};
    for (const QString& key : keys) {
        QtVariantProperty* row = pane.GetProperty(key);
        QVERIFY2(row, qPrintable(key));
        QCOMPARE(pane.GetPropertyKey(row), key);
    }
    // Lookup is by key, not by shown name: "Text" is only a name, so no row is found.
    QVERIFY(!pane.GetProperty(QStringLiteral("Text")));
    QtBrowserItem* group = pane.GetPropertyBrowser()->topLevelItems().first();
    // A group and a null property both give an empty key, which the fixture's slot treats as
    // nothing to commit.
    QVERIFY(pane.GetPropertyKey(group->property()).isEmpty());
    QVERIFY(pane.GetPropertyKey(nullptr).isEmpty());
}

void tst_ZVMeaPropertyPane::valuesSetWhileBuildingReachNoSlot()
{
    FixturePropertyPane pane(true);
    // The width value set while building still holds, and no commit was recorded because the
    // connection came after it.
    QCOMPARE(pane.GetProperty(QStringLiteral("width"))->value().toInt(), 1);
    QVERIFY(pane.m_lstCommits.isEmpty());
}

void tst_ZVMeaPropertyPane::editsBeforeInitialisation_data()
{
    // One row per editor kind; editsAfterInitialisation reuses the same table.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << "text" << QVariant(QStringLiteral("12"));
    QTest::newRow("check box") << "bool" << QVariant(true);
    QTest::newRow("width list") << "width" << QVariant(5);
    QTest::newRow("colour") << "color" << QVariant(QColor(Qt::red));
    QTest::newRow("font") << "font" << QVariant(QFont(QStringLiteral("Serif"), 17));
}

void tst_ZVMeaPropertyPane::editsBeforeInitialisation()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    // The pane is never marked initialised, so the edit below reaches the slot but must be
    // dropped.
    FixturePropertyPane pane;
    QVERIFY(ZVTest::showAndWait(&pane));
    bool edited = false;
    if (key == QLatin1String("text"))
        edited = ZVTest::typeInto(&pane, key, value.toString());
    else if (key == QLatin1String("bool"))
        edited = ZVTest::clickCheck(&pane, key);
    else if (key == QLatin1String("width"))
        edited = ZVTest::chooseEntry(&pane, key, value.toInt());
    else
        edited = ZVTest::pickValue(&pane, key, value);
    QVERIFY(edited);
    QVERIFY(pane.m_lstCommits.isEmpty());
    // The row keeps what was entered until the next refresh.
    QCOMPARE(pane.GetProperty(key)->value(), value);
}

void tst_ZVMeaPropertyPane::editsAfterInitialisation_data()
{
    editsBeforeInitialisation_data();
}

void tst_ZVMeaPropertyPane::editsAfterInitialisation()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    FixturePropertyPane pane;
    // Marked initialised after construction, so the setup value is not recorded but every edit
    // from here on is.
    pane.SetUIInitialized(true);
    QVERIFY(ZVTest::showAndWait(&pane));
    if (key == QLatin1String("text")) {
        // Every keystroke commits.
        QVERIFY(ZVTest::typeInto(&pane, key, value.toString()));
        // Typing "12" takes two keystrokes, so two commits arrive: "1" first and "12" last.
        QCOMPARE(pane.m_lstCommits.size(), 2);
        QCOMPARE(pane.m_lstCommits.first(), qMakePair(key, QVariant(QStringLiteral("1"))));
    } else if (key == QLatin1String("bool")) {
        QVERIFY(ZVTest::clickCheck(&pane, key));
    } else if (key == QLatin1String("width")) {
        QVERIFY(ZVTest::chooseEntry(&pane, key, value.toInt()));
    } else {
        QVERIFY(ZVTest::pickValue(&pane, key, value));
    }
    // Other editors may commit more than once; only the last commit has to carry the entered
    // value.
    QVERIFY(!pane.m_lstCommits.isEmpty());
    QCOMPARE(pane.m_lstCommits.last(), qMakePair(key, value));
}

void tst_ZVMeaPropertyPane::keylessSubRowReportsChangeNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("subRowReports");
    // The colour row starts black, so red, green and blue each change once; (0,0,0,0) differs from
    // opaque black only in alpha, giving one sub-row report.
    QTest::newRow("colour: red, green, blue change") << "color" << QVariant(QColor(10, 20, 30)) << 3;
    QTest::newRow("colour: alpha only") << "color" << QVariant(QColor(0, 0, 0, 0)) << 1;
    QFont font(QStringLiteral("Serif"), 17);
    font.setBold(true);
    font.setUnderline(true);
    // Family, size, bold and underline each differ from the row's starting font, giving four
    // sub-row reports.
    QTest::newRow("font: family, size, bold, underline") << "font" << QVariant(font) << 4;
}

void tst_ZVMeaPropertyPane::keylessSubRowReportsChangeNothing()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    FixturePropertyPane pane;
    pane.SetUIInitialized(true);
    if (key == QLatin1String("color"))
        pane.GetProperty(key)->setValue(QColor(0, 0, 0));
    // Drops the commit caused by the setup value above.
    pane.m_lstCommits.clear();
    QVERIFY(ZVTest::showAndWait(&pane));
    QSignalSpy reports(pane.GetProperty(key)->propertyManager(), SIGNAL(valueChanged(QtProperty*, const QVariant&)));
    QVERIFY(reports.isValid());
    QVERIFY(ZVTest::pickValue(&pane, key, value));
    QFETCH(int, subRowReports);
    // The manager reports each changed component plus the row itself, yet the slot commits only
    // once, for the keyed row.
    QCOMPARE(reports.size(), subRowReports + 1);
    QCOMPARE(pane.m_lstCommits.size(), 1);
    QCOMPARE(pane.m_lstCommits.first(), qMakePair(key, value));
}

void tst_ZVMeaPropertyPane::lineWidthEntries_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("entry");
    // Each width stands at its own index; for example width 10 is entry 5 and width 15 is entry 6.
    const int widths[] = {1, 2, 3, 4, 5, 10, 15};
    for (int i = 0; i < 7; ++i)
        QTest::addRow("width %d is entry %d", widths[i], i) << widths[i] << i;
    // Widths between list entries (6, 9, 11) and widths outside the list all have no entry, shown
    // as -1.
    for (int other : {0, -1, 6, 7, 9, 11, 16, 100})
        QTest::addRow("width %d has no entry", other) << other << -1;
}

void tst_ZVMeaPropertyPane::lineWidthEntries()
{
    QFETCH(int, width);
    QFETCH(int, entry);
    QCOMPARE(ZVMeaPropertyPane::EntryOfLineWidth(width), entry);
    if (entry >= 0) {
        // Listed widths round-trip: entry to width gives the width back, and the entry's text is
        // the width as a number.
        QCOMPARE(ZVMeaPropertyPane::LineWidthOfEntry(entry), width);
        QCOMPARE(ZVMeaPropertyPane::LineWidthNames().at(entry), QString::number(width));
    }
}

void tst_ZVMeaPropertyPane::outOfListWidthKeepsTheEntry()
{
    QCOMPARE(ZVMeaPropertyPane::LineWidthNames().size(), 7);
    // Any entry outside 0 to 6 gives width 0.
    for (int entry : {-1, 7, 100})
        QCOMPARE(ZVMeaPropertyPane::LineWidthOfEntry(entry), 0);
    FixturePropertyPane pane;
    pane.SetUIInitialized(true);
    QtVariantProperty* width = pane.GetProperty(QStringLiteral("width"));
    width->setValue(4);
    pane.m_lstCommits.clear();
    // Width 6 has no entry, so -1 is set; the test expects the row to keep entry 4 (width 5) and
    // report nothing.
    width->setValue(ZVMeaPropertyPane::EntryOfLineWidth(6));
    QCOMPARE(width->value().toInt(), 4);
    QVERIFY(pane.m_lstCommits.isEmpty());
}

void tst_ZVMeaPropertyPane::textToInt_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("number");
    QTest::newRow("120") << QVariant(QStringLiteral("120")) << 120;
    QTest::newRow("-3") << QVariant(QStringLiteral("-3")) << -3;
    // The leading zero is read as decimal: "0120" gives 120.
    QTest::newRow("leading zero") << QVariant(QStringLiteral("0120")) << 120;
    QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << 0;
    // The whole text must be a whole number; a number followed by letters, a fraction, empty text
    // or a value beyond int all give 0.
    QTest::newRow("number then letters") << QVariant(QStringLiteral("12abc")) << 0;
    QTest::newRow("fraction") << QVariant(QStringLiteral("12.5")) << 0;
    QTest::newRow("empty") << QVariant(QString()) << 0;
    QTest::newRow("beyond int") << QVariant(QStringLiteral("99999999999")) << 0;
    // A variant that already holds an int passes through unchanged.
    QTest::newRow("an int") << QVariant(42) << 42;
}

void tst_ZVMeaPropertyPane::textToInt()
{
    QFETCH(QVariant, value);
    QFETCH(int, number);
    QCOMPARE(ZVMeaPropertyPane::TextToInt(value), number);
}

void tst_ZVMeaPropertyPane::toColor_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QColor>("color");
    QTest::newRow("colour") << QVariant(QColor(1, 2, 3, 4)) << QColor(1, 2, 3, 4);
    QTest::newRow("invalid colour") << QVariant(QColor()) << QColor();
    // Text is read as a colour name, so "#ff0000" gives red; text that names no colour, numbers
    // and empty variants give an invalid colour.
    QTest::newRow("colour name") << QVariant(QStringLiteral("#ff0000")) << QColor(Qt::red);
    QTest::newRow("text that is no colour") << QVariant(QStringLiteral("nonsense")) << QColor();
    QTest::newRow("number") << QVariant(42) << QColor();
    QTest::newRow("nothing") << QVariant() << QColor();
}

void tst_ZVMeaPropertyPane::toColor()
{
    QFETCH(QVariant, value);
    QFETCH(QColor, color);
    const QColor got = ZVMeaPropertyPane::ToColor(value);
    // Validity is compared first, and components only for valid colours, since two invalid colours
    // need not share their stored values.
    QCOMPARE(got.isValid(), color.isValid());
    if (color.isValid())
        QCOMPARE(got.rgba(), color.rgba());
}

// The panels sit in a scrolling column: a wheel over a list or spin box of a tree that has no
// focus scrolls the column and changes no value, as over the panels' other lists.
void tst_ZVMeaPropertyPane::wheelScrollsTheColumn_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("drop-down list") << "width";
    QTest::newRow("spin box") << "count";
}

void tst_ZVMeaPropertyPane::wheelScrollsTheColumn()
{
    QFETCH(QString, key);
    QScrollArea column;
    // The column is 200 high over content at least 800 high, so its scroll bar has room to move
    // down.
    column.setWidgetResizable(true);
    column.resize(300, 200);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    auto* pane = new FixturePropertyPane;
    layout->addWidget(pane);
    auto* tall = new QWidget;
    tall->setMinimumHeight(800);
    layout->addWidget(tall);
    column.setWidget(holder);
    pane->AddCountRow();
    // Initialised only after the count row exists, so any value change caused by the wheel would
    // show as a commit.
    pane->SetUIInitialized(true);
    QVERIFY(ZVTest::showAndWait(&column));
    column.activateWindow();
    // Waiting for an active window keeps the no-focus checks from passing only because the window
    // is inactive.
    QVERIFY(QTest::qWaitForWindowActive(&column));
    // The tree, scrolled to its end, hands a wheel towards the user on as well.
    for (QAbstractScrollArea* tree : pane->GetPropertyBrowser()->findChildren<QAbstractScrollArea*>())
        tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
    QWidget* editor = ZVTest::rowEditor(pane, key);
    QVERIFY(editor);
    QVERIFY(!editor->hasFocus());
    const QVariant value = pane->GetProperty(key)->value();
    // The column's position before the wheel; a scroll down must raise it.
    const int before = column.verticalScrollBar()->value();

    // The widget under the cursor: the spin box's line edit, or the list.
    QWidget* target = editor->childAt(editor->rect().center());
    // A delta of -120 is one notch turned towards the user, which scrolls content down.
    ZVTest::spontaneousWheel(target ? target : editor, -120);
    QVERIFY(!editor->hasFocus());
    QCOMPARE(pane->GetProperty(key)->value(), value);
    QVERIFY(pane->m_lstCommits.isEmpty());
    QVERIFY(column.verticalScrollBar()->value() > before);
}

void tst_ZVMeaPropertyPane::browserPlacement()
{
    FixturePropertyPane pane;
    // The tree sits between the caption row and the button row.
    QCOMPARE(pane.formLayout()->indexOf(pane.GetPropertyBrowser()), 1);
    QCOMPARE(pane.GetPropertyBrowser()->minimumHeight(), ZVGlobalClass::GetDpiTransfer(150));
    QCOMPARE(pane.GetPropertyBrowser()->maximumHeight(), ZVGlobalClass::GetDpiTransfer(150));
    QCOMPARE(pane.GetFrameTitle(), QStringLiteral("Fixture"));
    // The tree lies within the panel; the factory and the manager are its children.
    QVERIFY(pane.isAncestorOf(pane.GetPropertyBrowser()));
    // Exactly one editor factory is a direct child of the pane.
    QCOMPARE(pane.findChildren<QtVariantEditorFactory*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(pane.GetProperty(QStringLiteral("text"))->propertyManager()->parent(), &pane);
}

void tst_ZVMeaPropertyPane::slotsBindByName()
{
    SlotProbe probe;
    // The positive case beside the unmatched probe: a slot whose name matches a child binds and
    // counts one click.
    QMetaObject::connectSlotsByName(&probe);
    QTest::mouseClick(probe.findChild<QPushButton*>(QStringLiteral("pushButtonThere")), Qt::LeftButton);
    QCOMPARE(probe.m_iClicks, 1);
}

void tst_ZVMeaPropertyPane::unmatchedOnSlotFailsTheTest()
{
    // A failure cannot be expected in the process that fails, so the test program runs the
    // probe in a process of its own.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The probe only runs with this variable set; without it the probe skips.
    env.insert(QStringLiteral("ZV_SLOT_PROBE"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The program is started again with only the probe's function name, so QTest runs that single
    // test function.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("unmatchedOnSlotProbe")});
    // Allows the child up to 60 seconds to finish.
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // QTest exits with the number of failed tests, so 1 means the probe alone failed.
    QVERIFY2(child.exitCode() == 1, qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("FAIL!  : tst_ZVMeaPropertyPane::unmatchedOnSlotProbe() connection warning: "
                                           "QMetaObject::connectSlotsByName: No matching signal for "
                                           "on_pushButtonMissing_clicked()")),
             qPrintable(output));
}

void tst_ZVMeaPropertyPane::unmatchedOnSlotProbe()
{
    // Skips unless started by the parent test, so a normal run does not record the expected
    // failure.
    if (qEnvironmentVariableIsEmpty("ZV_SLOT_PROBE"))
        QSKIP("run in a process of its own by unmatchedOnSlotFailsTheTest");
    UnmatchedSlotProbe probe;
    QMetaObject::connectSlotsByName(&probe);
}

ZV_TEST_MAIN(tst_ZVMeaPropertyPane)
#include "tst_zvmeapropertypane.moc"
