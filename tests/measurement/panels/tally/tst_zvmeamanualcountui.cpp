/*
 * Tests the manual class count panel: its plugin entry, its form, how it rebuilds its class table
 * from the manager, the colour swatches, the counting switch, tool choice, adding, clearing and
 * deleting classes, choosing the current class, renaming and choosing colours. CountFixture places
 * the panel beside a tool panel on one host, and both are attached and activated with one view's
 * manager. Its helpers read the table by object name and check that the table names agree with the
 * manager's list. Many tests change the manager directly and then call UpdateControlUI so the
 * table is rebuilt from it. init resets shared panel state, and cleanup clears the static counting
 * flag.
 */
#include "ZVMeaManualCountUI.h"

#include "ZVGlobalClass.h"
#include "ZVMeaClassCntMgr.h"
#include "ZVMeaToolUI.h"
#include "zvcontrolrow.h"
#include "zvmeapanelfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// A manual class count panel beside a tool panel with one tool, on a shown host, both
// registered and activated with the manager of one view.
struct CountFixture
{
    // The tool set holds one tool named "Line", which the tool panel shows as its button.
    CountFixture()
        : tools({{QStringLiteral("Line"), 1, 1, 0}})
        , view(QRectF(0, 0, 400, 300))
    {
        auto* layout = new QVBoxLayout(&host);
        toolPanel = new ZVMeaToolUI(&host);
        panel = new ZVMeaManualCountUI(&host);
        layout->addWidget(toolPanel);
        layout->addWidget(panel);
        ZVMeaPluginsMgr::AttachObserver(toolPanel);
        ZVMeaPluginsMgr::AttachObserver(panel);
        toolPanel->ActivateControlUI(view.m_pMgr);
        panel->ActivateControlUI(view.m_pMgr);
    }

    // Gives direct access to the view manager's class counter. Tests read and write its list and
    // current index without going through the panel.
    ZVMeaClassCntMgr* classes() const { return view.m_pMgr->GetClassCntMgr(); }
    QTableWidget* table() const { return panel->findChild<QTableWidget*>(QStringLiteral("tableWidget")); }
    QCheckBox* box() const { return panel->findChild<QCheckBox*>(QStringLiteral("checkBox")); }
    // Looks up a push button by its object name, such as "pushButtonAddClass".
    QPushButton* button(const char* name) const { return panel->findChild<QPushButton*>(QLatin1String(name)); }

    // Adds @p n classes and shows them.
    void addClasses(int n)
    {
        for (int i = 0; i < n; ++i)
            classes()->NewClassType();
        // The loop changes only the manager; this call rebuilds the rows from it.
        panel->UpdateControlUI();
    }

    // Returns the rows whose "Current" box is ticked.
    QList<int> ticked() const
    {
        // Row indices are collected in ascending order, so a single ticked row compares as a
        // one-element list.
        QList<int> rows;
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->item(row, 0)->checkState() == Qt::Checked)
                rows.append(row);
        }
        return rows;
    }

    // Returns the names in the table and in the manager, which must agree.
    QStringList names() const
    {
        // Reads column 1 of every row, then the manager's names in list order.
        QStringList shown;
        for (int row = 0; row < table()->rowCount(); ++row)
            shown.append(table()->item(row, 1)->text());
        QStringList kept;
        for (const _tagZVCLASS_CNT& cls : classes()->m_lstClass)
            kept.append(cls.strName);
        // If the lists differ, both are returned after a "differ:" marker so a failing QCOMPARE
        // prints each side.
        return shown == kept ? shown : QStringList{QStringLiteral("differ:")} + shown + kept;
    }

    // Clicks the centre of cell (@p row, @p column) as a person does.
    void clickCell(int row, int column)
    {
        const QRect rect = table()->visualRect(table()->model()->index(row, column));
        // The click goes to the viewport because an item view receives its mouse events there, not
        // on the table widget itself.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    // Renames class @p row in place: F2, the text typed, Enter.
    void rename(int row, const QString& text)
    {
        // Making the cell current first lets F2 open the editor on the name column of that row.
        table()->setCurrentCell(row, 1);
        QTest::keyClick(table(), Qt::Key_F2);
        // A QPointer is used because the rebuild can delete the editor. The pointer then turns
        // null instead of dangling.
        QPointer<QLineEdit> editor = table()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        // Select-all followed by Delete empties the field, so the typed text replaces the old name
        // and is not appended to it.
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Enter);
        // The edit is committed from the event loop; the rebuild hands the editor to deleteLater.
        QTRY_VERIFY(!editor || !editor->isVisible());
        // Flushes the deferred delete so a later findChild<QLineEdit*> on the viewport cannot
        // return the old editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PanelTest::ToolSet tools;
    MeaViewSet view;
    QWidget host;
    ZVMeaToolUI* toolPanel;
    ZVMeaManualCountUI* panel;
};
} // namespace

class tst_ZVMeaManualCountUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plugin();
    void form();
    void rebuild_data();
    void rebuild();
    void swatch();
    void countingSwitch_data();
    void countingSwitch();
    void toolChosen_data();
    void toolChosen();
    void addAndClear();
    void chooseCurrent_data();
    void chooseCurrent();
    void deleteClass_data();
    void deleteClass();
    void rename_data();
    void rename();
    void colour_data();
    void colour();
    void withoutManager();
    void grab();
};

void tst_ZVMeaManualCountUI::init()
{
    PanelTest::reset();
}

void tst_ZVMeaManualCountUI::cleanup()
{
    ZVMeaClassCntMgr::s_bStartCount = false;
}

void tst_ZVMeaManualCountUI::plugin()
{
    // The plugin row the tally plugin file under measure/ui is expected to hold, compared field by
    // field.
    const ZVControlRow row{QStringLiteral("ZVMeaManualCountPlugin"), QStringLiteral("CTRL_PLUGIN_IMG_MANUAL_COUNT"), 4, 0,
                           QStringLiteral("ZVImgAdjustPlugin"), QStringLiteral("ZVMeaManualCountUI"), 18, QLatin1String("")};
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "tally"), row);
}

void tst_ZVMeaManualCountUI::form()
{
    ZVMeaManualCountUI panel;
    QCOMPARE(panel.objectName(), QStringLiteral("ZVMeaManualCountUI"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    ZV_FIND_CHILD(grid, QGridLayout, &panel, "gridLayout");
    // Each button's object name, its text, its grid cell as PanelTest::cellOf writes it, and
    // whether it starts enabled. Add and Delete start disabled until counting is switched on.
    const struct
    {
        const char* name;
        const char* text;
        const char* cell;
        bool enabled;
    } widgets[] = {{"checkBox", "Start Class Counting", "0,0,1,3", true},
                   {"pushButtonAddClass", "Add New Class", "1,0,1,1", false},
                   {"pushButtonDeleteClass", "Delete Class", "1,1,1,1", false},
                   {"pushButtonClearAllCnt", "Clear All", "2,0,1,1", true}};
    for (const auto& w : widgets) {
        auto* button = panel.findChild<QAbstractButton*>(QLatin1String(w.name));
        QVERIFY2(button, w.name);
        QCOMPARE(button->text(), QLatin1String(w.text));
        QCOMPARE(PanelTest::cellOf(grid, button), QLatin1String(w.cell));
        QCOMPARE(button->isEnabled(), w.enabled);
    }
    ZV_FIND_CHILD(box, QCheckBox, &panel, "checkBox");
    QVERIFY(!box->isChecked());
    ZV_FIND_CHILD(table, QTableWidget, &panel, "tableWidget");
    QCOMPARE(PanelTest::headers(table), (QStringList{"Current", "Name", "Color"}));
    // Column widths are checked after DPI scaling through GetDpiTransfer.
    QCOMPARE(table->columnWidth(0), ZVGlobalClass::GetDpiTransfer(65));
    QCOMPARE(table->columnWidth(1), ZVGlobalClass::GetDpiTransfer(120));
    QCOMPARE(table->columnWidth(2), ZVGlobalClass::GetDpiTransfer(65));
    QVERIFY(!ZVMeaClassCntMgr::s_bStartCount);
}

// After every rebuild exactly the current class is ticked (none when the index names no row);
// the height follows the rows; names written by the rebuild are no renames.
void tst_ZVMeaManualCountUI::rebuild_data()
{
    QTest::addColumn<int>("classes");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("ticked");

    // An index past the last row, or -1, leaves every row unticked, though the rows are still
    // built.
    QTest::newRow("no class") << 0 << 0 << QList<int>{};
    QTest::newRow("one") << 1 << 0 << QList<int>{0};
    QTest::newRow("three, the second current") << 3 << 1 << QList<int>{1};
    QTest::newRow("three, the last current") << 3 << 2 << QList<int>{2};
    QTest::newRow("index past the end") << 3 << 3 << QList<int>{};
    QTest::newRow("index -1") << 2 << -1 << QList<int>{};
}

void tst_ZVMeaManualCountUI::rebuild()
{
    QFETCH(int, classes);
    QFETCH(int, current);
    QFETCH(QList<int>, ticked);

    CountFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    for (int i = 0; i < classes; ++i)
        f.classes()->NewClassType();
    f.classes()->m_iCurClass = current;
    f.panel->UpdateControlUI();
    // Row count and ticked rows come from the manager alone. Initialization is reported only when
    // there is at least one class.
    QCOMPARE(f.table()->rowCount(), classes);
    QCOMPARE(f.ticked(), ticked);
    QCOMPARE(f.panel->IsUIInitialized(), classes > 0);
    // An empty table gets a fixed height of GetDpiTransfer(50). Otherwise the height is one row's
    // height times the rows plus two; for example, 3 rows of 30 give 150. Minimum and maximum are
    // both pinned to this value.
    const int height = classes == 0 ? ZVGlobalClass::GetDpiTransfer(50) : f.table()->rowHeight(0) * (classes + 2);
    QCOMPARE(f.table()->minimumHeight(), height);
    QCOMPARE(f.table()->maximumHeight(), height);
    QStringList expected;
    // NewClassType names classes Class1, Class2 and so on in creation order.
    for (int i = 1; i <= classes; ++i)
        expected.append(QStringLiteral("Class%1").arg(i));
    QCOMPARE(f.names(), expected);
    for (int row = 0; row < classes; ++row) {
        const QTableWidgetItem* item = f.table()->item(row, 0);
        // The "Current" cell carries only a centred check box and no text.
        QVERIFY(item->text().isEmpty());
        QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
        QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
    }
    // The rebuild wrote every name without a rename.
    QCOMPARE(f.classes()->m_iCurClass, current);
    // No warning was raised, so writing the names while rebuilding never counted as a rename of
    // one class into another's name.
    QVERIFY(PanelTest::messages().isEmpty());
}

// The swatch: its style text, and its colour where it is drawn.
void tst_ZVMeaManualCountUI::swatch()
{
    CountFixture f;
    f.addClasses(2);
    f.classes()->SetClassColor(1, QColor(12, 200, 99));
    f.panel->UpdateControlUI();
    QVERIFY(ZVTest::showAndWait(&f.host));
    for (int row = 0; row < 2; ++row) {
        const QColor colour = f.classes()->m_lstClass.at(row).color;
        auto* label = f.table()->cellWidget(row, 2)->findChild<QLabel*>(QStringLiteral("labelColor"));
        QVERIFY(label);
        // The swatch is 10 by 10 with a 5 px radius, so it is drawn as a circle. Its centre (5, 5)
        // carries the class colour, and its corner (0, 0) lies outside the circle and does not.
        QCOMPARE(label->size(), QSize(10, 10));
        QCOMPARE(label->styleSheet(), QStringLiteral("border: 1px solid black; border-radius: 5px; background: rgb(%1, %2, %3); ")
                                          .arg(colour.red())
                                          .arg(colour.green())
                                          .arg(colour.blue()));
        // The grab is taken for each row so each swatch is checked in the panel as drawn.
        const QImage image = f.panel->grab().toImage();
        const QPoint centre = label->mapTo(f.panel, QPoint(5, 5));
        QCOMPARE(image.pixelColor(centre), colour);
        const QPoint corner = label->mapTo(f.panel, QPoint(0, 0));
        QVERIFY(image.pixelColor(corner) != colour);
    }
}

// Ticking the box makes a class only for a view without one.
void tst_ZVMeaManualCountUI::countingSwitch_data()
{
    QTest::addColumn<int>("classes");
    QTest::addColumn<int>("after");
    // Ticking with no class creates one. With two classes already present it creates none.
    QTest::newRow("no class") << 0 << 1;
    QTest::newRow("two classes") << 2 << 2;
}

void tst_ZVMeaManualCountUI::countingSwitch()
{
    QFETCH(int, classes);
    QFETCH(int, after);

    CountFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    f.addClasses(classes);
    // item(0, 1) is null for an empty table. It is compared only when rows existed, to show that
    // ticking kept the same items instead of rebuilding them.
    QTableWidgetItem* before = f.table()->item(0, 1);
    ZVTest::clickCheckBox(f.box());
    QVERIFY(ZVMeaClassCntMgr::s_bStartCount);
    QVERIFY(f.button("pushButtonAddClass")->isEnabled());
    QVERIFY(f.button("pushButtonDeleteClass")->isEnabled());
    QCOMPARE(f.classes()->m_lstClass.size(), after);
    QCOMPARE(f.table()->rowCount(), after);
    if (classes > 0)
        QCOMPARE(f.table()->item(0, 1), before); // not rebuilt
    // Whether the class was just created or already there, the first row is the ticked one.
    QCOMPARE(f.ticked(), QList<int>{0});

    ZVTest::clickCheckBox(f.box());
    QVERIFY(!ZVMeaClassCntMgr::s_bStartCount);
    QVERIFY(!f.button("pushButtonAddClass")->isEnabled());
    QVERIFY(!f.button("pushButtonDeleteClass")->isEnabled());
    // Unticking disables Add and Delete but leaves Clear All usable. The classes themselves
    // remain.
    QVERIFY(f.button("pushButtonClearAllCnt")->isEnabled());
    QCOMPARE(f.classes()->m_lstClass.size(), after);
}

// Arming a drawing tool ends counting, without a click signal of the box.
void tst_ZVMeaManualCountUI::toolChosen_data()
{
    QTest::addColumn<bool>("counting");
    QTest::addColumn<bool>("byTool");
    QTest::newRow("counting, tool clicked") << true << true;
    // These rows send the tool-chosen notification straight through ZVMeaGraphItem::sNotify
    // instead of clicking the tool button.
    QTest::newRow("counting, code 15") << true << false;
    QTest::newRow("not counting, tool clicked") << false << true;
    QTest::newRow("not counting, code 15") << false << false;
}

void tst_ZVMeaManualCountUI::toolChosen()
{
    QFETCH(bool, counting);
    QFETCH(bool, byTool);

    CountFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    if (counting)
        ZVTest::clickCheckBox(f.box());
    // The spies are made after the box is ticked, so they record only what the tool choice does.
    QSignalSpy clicked(f.box(), SIGNAL(clicked(bool)));
    QVERIFY(clicked.isValid());
    QSignalSpy toggled(f.box(), SIGNAL(toggled(bool)));
    QVERIFY(toggled.isValid());
    if (byTool) {
        QPushButton* line = f.toolPanel->findChild<QPushButton*>(QStringLiteral("pushButtonGraph"));
        QVERIFY(line);
        QTest::mouseClick(line, Qt::LeftButton);
        QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bTool);
    } else {
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_TOOL_CHOSEN, nullptr);
    }
    // The box emits no clicked signal, so it is unticked in code. It toggles only if it had been
    // ticked.
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(toggled.count(), counting ? 1 : 0);
    QVERIFY(!f.box()->isChecked());
    QVERIFY(!ZVMeaClassCntMgr::s_bStartCount);
    QVERIFY(!f.button("pushButtonAddClass")->isEnabled());
    QVERIFY(!f.button("pushButtonDeleteClass")->isEnabled());
    // The class created by ticking the box outlives the end of counting.
    QCOMPARE(f.classes()->m_lstClass.size(), counting ? 1 : 0);
}

void tst_ZVMeaManualCountUI::addAndClear()
{
    CountFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    ZVTest::clickCheckBox(f.box());
    QTest::mouseClick(f.button("pushButtonAddClass"), Qt::LeftButton);
    QTest::mouseClick(f.button("pushButtonAddClass"), Qt::LeftButton);
    // Ticking created Class1 and the two presses of Add made Class2 and Class3. The first class
    // stays current.
    QCOMPARE(f.names(), (QStringList{"Class1", "Class2", "Class3"}));
    QCOMPARE(f.ticked(), QList<int>{0});
    f.classes()->m_iCurClass = 2;
    // A point counted for Class3 gives Clear All something to clear besides the classes.
    f.classes()->AddPoint(QPointF(3, 3));
    QTest::mouseClick(f.button("pushButtonClearAllCnt"), Qt::LeftButton);
    QCOMPARE(f.table()->rowCount(), 0);
    QCOMPARE(f.classes()->GetTotalCount(), 0);
    QCOMPARE(f.table()->minimumHeight(), ZVGlobalClass::GetDpiTransfer(50));
    QVERIFY(!f.panel->IsUIInitialized());
    // Clear All empties classes and counts but leaves counting switched on.
    QVERIFY(ZVMeaClassCntMgr::s_bStartCount);
}

// A click anywhere in the "Current" column, its box included, makes that class current.
void tst_ZVMeaManualCountUI::chooseCurrent_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("onBox");
    QTest::newRow("row 2, cell centre") << 2 << false;
    QTest::newRow("row 2, the box") << 2 << true;
    // Clicking the box of the row that is already ticked keeps it ticked and does not untick it.
    QTest::newRow("row 0, the ticked box") << 0 << true;
}

void tst_ZVMeaManualCountUI::chooseCurrent()
{
    QFETCH(int, row);
    QFETCH(bool, onBox);

    CountFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    f.addClasses(3);
    QTableWidget* table = f.table();
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    // The check indicator's rectangle is computed through the style from the same cell rectangle,
    // so the "box" rows click on the indicator itself.
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = cell;
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect indicator = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, onBox ? indicator.center() : cell.center());
    QCOMPARE(f.classes()->m_iCurClass, row);
    QCOMPARE(f.ticked(), QList<int>{row});
    QCOMPARE(f.names(), (QStringList{"Class1", "Class2", "Class3"}));
}

// "Delete Class" deletes the class of the table's current row, ticked or not.
void tst_ZVMeaManualCountUI::deleteClass_data()
{
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QList<int>>("ticked");

    // Deleting row 2 removes Class3 while row 0 stays ticked. Deleting the ticked row 0 leaves
    // Class2 and Class3 with the new first row ticked. With no current row nothing is deleted.
    QTest::newRow("another row than the ticked") << 2 << QStringList{"Class1", "Class2"} << QList<int>{0};
    QTest::newRow("the ticked row") << 0 << QStringList{"Class2", "Class3"} << QList<int>{0};
    QTest::newRow("no current row") << -1 << QStringList{"Class1", "Class2", "Class3"} << QList<int>{0};
}

void tst_ZVMeaManualCountUI::deleteClass()
{
    QFETCH(int, currentRow);
    QFETCH(QStringList, left);
    QFETCH(QList<int>, ticked);

    CountFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    // Ticking creates Class1 and addClasses adds two more, so three rows exist before any
    // deletion.
    ZVTest::clickCheckBox(f.box());
    f.addClasses(2);
    if (currentRow >= 0)
        f.clickCell(currentRow, 1);
    QCOMPARE(f.table()->currentRow(), currentRow);
    QTest::mouseClick(f.button("pushButtonDeleteClass"), Qt::LeftButton);
    QCOMPARE(f.names(), left);
    QCOMPARE(f.ticked(), ticked);
}

// Renames by an edit in place; a name another class has is refused with one message.
void tst_ZVMeaManualCountUI::rename_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("messages");

    const QStringList three{"Class1", "Class2", "Class3"};
    // Duplicates are refused with one warning, whichever row holds the other name. Keeping a row's
    // own name is no duplicate. An empty name is accepted unless another class already has it. The
    // name check is case-sensitive, so "class2" may sit beside "Class2".
    QTest::newRow("unique") << three << 1 << "Nuclei" << QStringList{"Class1", "Nuclei", "Class3"} << 0;
    QTest::newRow("duplicate") << three << 1 << "Class3" << three << 1;
    QTest::newRow("duplicate of an earlier row") << three << 2 << "Class1" << three << 1;
    QTest::newRow("unchanged") << three << 0 << "Class1" << three << 0;
    QTest::newRow("empty") << three << 2 << "" << QStringList{"Class1", "Class2", ""} << 0;
    QTest::newRow("empty, taken") << QStringList{"", "Class2"} << 1 << "" << QStringList{"", "Class2"} << 1;
    QTest::newRow("other case") << three << 0 << "class2" << QStringList{"class2", "Class2", "Class3"} << 0;
}

void tst_ZVMeaManualCountUI::rename()
{
    QFETCH(QStringList, start);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    QFETCH(int, messages);

    CountFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    f.addClasses(start.size());
    for (int i = 0; i < start.size(); ++i)
        f.classes()->m_lstClass[i].strName = start.at(i);
    f.classes()->m_iCurClass = 1;
    f.panel->UpdateControlUI();
    f.rename(row, typed);
    QCOMPARE(f.names(), names);
    QStringList expected;
    for (int i = 0; i < messages; ++i)
        expected.append(QStringLiteral("Warning: The class name already exists."));
    // Each refused rename adds exactly one warning with this text.
    QCOMPARE(PanelTest::messages(), expected);
    QCOMPARE(f.ticked(), QList<int>{1});
    QVERIFY(f.panel->IsUIInitialized());
}

// A colour chosen with transparency is stored opaque; a cancelled dialog changes nothing.
void tst_ZVMeaManualCountUI::colour_data()
{
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<QColor>("stored");
    // The class is stored with the chosen colour made fully opaque: alpha 40 is stored as 255. A
    // cancelled dialog returns an invalid QColor, and row 1 keeps PaletteColor(2).
    QTest::newRow("transparent") << QColor(10, 20, 30, 40) << QColor(10, 20, 30, 255);
    QTest::newRow("opaque") << QColor(200, 100, 0) << QColor(200, 100, 0);
    QTest::newRow("cancelled") << QColor() << ZVMeaClassCntMgr::PaletteColor(2);
}

void tst_ZVMeaManualCountUI::colour()
{
    QFETCH(QColor, chosen);
    QFETCH(QColor, stored);

    CountFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    f.addClasses(3);
    QList<QColor> initial;
    QList<QWidget*> parents;
    QColorDialog::ColorDialogOptions options;
    // Replaces the colour dialog with a lambda. It records the starting colour, the parent and the
    // options, and returns the row's chosen colour without showing any window.
    ZVPanelCommon::s_getColor = [&](const QColor& start, QWidget* parent, const QString&, QColorDialog::ColorDialogOptions how) {
        initial.append(start);
        parents.append(parent);
        options = how;
        return chosen;
    };
    // Clicking the colour column of row 1 opens the dialog once, starting from that class's
    // current colour.
    f.clickCell(1, 2);
    QCOMPARE(initial, QList<QColor>{ZVMeaClassCntMgr::PaletteColor(2)});
    QCOMPARE(parents, QList<QWidget*>{f.panel});
    QVERIFY(options & QColorDialog::ShowAlphaChannel);
    QCOMPARE(f.classes()->m_lstClass.at(1).color, stored);
    QCOMPARE(f.classes()->m_lstClass.at(1).color.alpha(), 255);
    // Only the clicked class changes; row 0 keeps PaletteColor(1).
    QCOMPARE(f.classes()->m_lstClass.at(0).color, ZVMeaClassCntMgr::PaletteColor(1));
    auto* label = f.table()->cellWidget(1, 2)->findChild<QLabel*>(QStringLiteral("labelColor"));
    QCOMPARE(label->styleSheet(), ZVMeaManualCountUI::SwatchStyleSheet(stored));

    // The name column opens no dialog.
    f.clickCell(1, 1);
    QCOMPARE(initial.size(), 1);
}

// Without a view only the switch works.
void tst_ZVMeaManualCountUI::withoutManager()
{
    // A panel activated with no manager. Add, Clear All and Delete must each return without adding
    // rows.
    ZVMeaManualCountUI panel;
    ZVMeaPluginsMgr::AttachObserver(&panel);
    QVERIFY(ZVTest::showAndWait(&panel));
    ZV_FIND_CHILD(box, QCheckBox, &panel, "checkBox");
    ZVTest::clickCheckBox(box);
    QVERIFY(ZVMeaClassCntMgr::s_bStartCount);
    ZV_FIND_CHILD(add, QPushButton, &panel, "pushButtonAddClass");
    QVERIFY(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    ZV_FIND_CHILD(clear, QPushButton, &panel, "pushButtonClearAllCnt");
    QTest::mouseClick(clear, Qt::LeftButton);
    ZV_FIND_CHILD(remove, QPushButton, &panel, "pushButtonDeleteClass");
    QTest::mouseClick(remove, Qt::LeftButton);
    ZV_FIND_CHILD(table, QTableWidget, &panel, "tableWidget");
    QCOMPARE(table->rowCount(), 0);
    // The tool-chosen notification unticks the box even with no manager.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_TOOL_CHOSEN, nullptr);
    QVERIFY(!box->isChecked());
    QVERIFY(!ZVMeaClassCntMgr::s_bStartCount);

    // A manager that goes leaves the panel without rows.
    CountFixture f;
    f.addClasses(2);
    // Once the manager is dropped, a rebuild empties the table. The click on where row 0 stood
    // only has to return.
    f.view.dropManager();
    f.panel->UpdateControlUI();
    QCOMPARE(f.table()->rowCount(), 0);
    f.clickCell(0, 0);
}

// Classes with their colours, grabbed.
void tst_ZVMeaManualCountUI::grab()
{
    CountFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    ZVTest::clickCheckBox(f.box());
    QTest::mouseClick(f.button("pushButtonAddClass"), Qt::LeftButton);
    QTest::mouseClick(f.button("pushButtonAddClass"), Qt::LeftButton);
    // The name is set in the manager with no rebuild. Choosing row 1 as current then rebuilds the
    // table, and that rebuild shows "Nuclei".
    f.classes()->m_lstClass[1].strName = QStringLiteral("Nuclei");
    f.clickCell(1, 0);
    // Waits until the table sits below the box and the panel has reached its size-hint height
    // before reading pixels.
    const auto settled = [&f] {
        return f.table()->geometry().top() > f.box()->geometry().bottom() && f.panel->height() == f.panel->sizeHint().height();
    };
    QTRY_VERIFY(settled());
    QCOMPARE(f.names(), (QStringList{"Class1", "Nuclei", "Class3"}));
    QCOMPARE(f.ticked(), QList<int>{1});
    // The swatches of the rebuilt rows are laid out by posted requests too.
    for (int row = 0; row < 3; ++row) {
        auto* label = f.table()->cellWidget(row, 2)->findChild<QLabel*>(QStringLiteral("labelColor"));
        QTRY_COMPARE(f.panel->grab().toImage().pixelColor(label->mapTo(f.panel, QPoint(5, 5))), f.classes()->m_lstClass.at(row).color);
    }
    // Saves the settled panel's image as "manualcount".
    QVERIFY(PanelTest::saveGrab(f.panel->grab(), QStringLiteral("manualcount")));
}

ZV_TEST_MAIN(tst_ZVMeaManualCountUI)
#include "tst_zvmeamanualcountui.moc"
