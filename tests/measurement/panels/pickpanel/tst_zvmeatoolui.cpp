/*
 * Tests the measurement tool panel: its plug-in row, its form and grid layout, the data-type box,
 * mode changes from clicks and notification codes, picking, redraw, clear-all, life without a
 * manager, the Combined toggle, and every code with and without a payload. Most cases build a
 * ToolPanelFixture, then drive it through act(), which turns short texts such as "click Line" or
 * "code 6 Rectangle" into clicks or sNotify broadcasts, so data rows can name a setup and an
 * action as plain strings. Results are read from shared statics: the tool state flags, the hit
 * mode and the current tool. init resets the shared panel state and saves the static data-type
 * name map, and cleanup puts the map back, because several cases overwrite it.
 */
#include "ZVMeaToolUI.h"

#include "zvcontrolrow.h"
#include "zvmeapanelfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// The tools most cases use: the calibration line (no button) and three drawing tools.
QList<PanelToolEntry> standardTools()
{
    // Calibration has graph type 0, which gridCells shows gets no button. The third value acts as
    // a one-based grid row and the fourth as a column, so Line, Rectangle and Ellipse fill columns
    // 0, 1 and 2 of grid row 0.
    return {{QStringLiteral("Calibration"), 0, 1, 0},
            {QStringLiteral("Line"), 1, 1, 0},
            {QStringLiteral("Rectangle"), 2, 1, 1},
            {QStringLiteral("Ellipse"), 3, 1, 2}};
}

// Returns the Select button under either of its names.
QPushButton* selectButton(QWidget* panel)
{
    // The Select button's object name tracks its state: pushButtonSelect when off and
    // pushButtonNonSelect when on, as the selectName column of modes expects.
    auto* button = panel->findChild<QPushButton*>(QStringLiteral("pushButtonSelect"));
    return button ? button : panel->findChild<QPushButton*>(QStringLiteral("pushButtonNonSelect"));
}

// Returns the tool button whose tool tip is @p name, or null.
QPushButton* toolButton(QWidget* panel, const QString& name)
{
    // Every tool button shares the object name pushButtonGraph, so only the tool tip tells them
    // apart. The first match wins.
    const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>(QStringLiteral("pushButtonGraph"));
    for (QPushButton* button : buttons) {
        if (button->toolTip() == name)
            return button;
    }
    return nullptr;
}

// Returns the name of the current drawing tool, or an empty text.
QString currentToolName()
{
    // pCurGrpPlugin is a static shared by every manager, so this reads the armed tool even when no
    // manager is active.
    ZVGrpInterface* tool = _tagZVGRAPH_OPERATE::pCurGrpPlugin;
    return tool ? tool->GetPluginInfo().strName : QString();
}

// A tool panel on a shown host, registered on the measurement channel and activated with the
// manager of one view, with the standard tools; a recorder listens on the channel too.
struct ToolPanelFixture
{
    // Members are built in declaration order, so the tools exist before the panel builds its
    // buttons from them. On destruction the host goes before the recorder, view and tools, and it
    // takes the panel with it.
    ToolPanelFixture()
        : tools(standardTools())
        , view(QRectF(0, 0, 400, 300))
    {
        auto* layout = new QVBoxLayout(&host);
        panel = new ZVMeaToolUI(&host);
        layout->addWidget(panel);
        host.resize(400, 300);
        // Both observers are attached, so each sNotify broadcast reaches the panel and the
        // recorder alike.
        ZVMeaPluginsMgr::AttachObserver(panel);
        ZVMeaPluginsMgr::AttachObserver(&recorder);
        panel->ActivateControlUI(view.m_pMgr);
        // act() sets this checkable button's state before sending it with code 5. Its tip names
        // the tool that code 5 arms: modes expects "Calibration" as the current tool after "code 5
        // pressed".
        draw.setCheckable(true);
        draw.setToolTip(QStringLiteral("Calibration"));
    }
    // Only the recorder is detached by hand; the panel is deleted with the host right after this
    // body runs.
    ~ToolPanelFixture() { ZVMeaPluginsMgr::DetachObserver(&recorder); }

    // Returns the tool tips of the checked buttons: tools, "Select", "Delete" and "Draw".
    QStringList checked() const
    {
        // Collects checked tool buttons by tip, plus the three named states. Sorting makes the
        // result independent of findChildren order, so rows can give expectations such as {"Draw"}
        // or {"Line"}.
        QStringList names;
        for (QPushButton* button : panel->findChildren<QPushButton*>(QStringLiteral("pushButtonGraph"))) {
            if (button->isChecked())
                names.append(button->toolTip());
        }
        if (selectButton(panel)->isChecked())
            names.append(QStringLiteral("Select"));
        if (panel->findChild<QPushButton*>(QStringLiteral("pushButtonDeleteMea"))->isChecked())
            names.append(QStringLiteral("Delete"));
        if (draw.isChecked())
            names.append(QStringLiteral("Draw"));
        names.sort();
        return names;
    }

    // Does what @p action names: a click ("click Line", "click Select", "click Delete") or a
    // code with its payload ("code 5 pressed", "code 5 released", "code 6 <name>", "code 10").
    void act(const QString& action)
    {
        // An unknown action fails the test, and "idle" deliberately does nothing, so rows can use
        // an empty setup.
        if (action.startsWith(QLatin1String("click "))) {
            const QString what = action.mid(6);
            // Select is resolved under either object name, Delete by its object name, and anything
            // else by tool tip, for example "click Rectangle".
            QPushButton* button = what == QLatin1String("Select") ? selectButton(panel)
                : what == QLatin1String("Delete") ? panel->findChild<QPushButton*>(QStringLiteral("pushButtonDeleteMea"))
                                                  : toolButton(panel, what);
            // A failed QVERIFY2 here returns from act only. The test is already marked failed, but
            // the caller goes on.
            QVERIFY2(button, qPrintable(action));
            QTest::mouseClick(button, Qt::LeftButton);
            // A box shown by the click is laid out by a posted request.
            QApplication::processEvents();
        } else if (action == QLatin1String("code 5 pressed") || action == QLatin1String("code 5 released")) {
            // "pressed" checks the Draw button and "released" unchecks it. Either way the button
            // itself is the code 5 payload.
            draw.setChecked(action.endsWith(QLatin1String("pressed")));
            ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_TOOL_BUTTON, &draw);
        } else if (action.startsWith(QLatin1String("code 6 "))) {
            // The payload of code 6 is the address of a QString holding the tool name, here the
            // text after "code 6 ".
            QString name = action.mid(7);
            ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_ACTIVATE_TOOL, &name);
        } else if (action == QLatin1String("code 10")) {
            ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_RELEASE_TOOL, nullptr);
        } else if (action == QLatin1String("code 11")) {
            ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_SELECT_MODE, nullptr);
        } else if (action == QLatin1String("drawing")) {
            // Sets the hit mode straight to drawing, as if a graphic were half drawn, without
            // touching the view. Rows tagged "while drawing" rely on this.
            ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_DRAWING;
        } else if (action != QLatin1String("idle")) {
            QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
        }
    }

    // The tools come first so the panel finds them when it is built in the constructor body.
    PanelTest::ToolSet tools;
    MeaViewSet view;
    CodeRecorder recorder;
    QWidget host;
    ZVMeaToolUI* panel;
    QPushButton draw; // a Draw button of another panel
};

} // namespace

class tst_ZVMeaToolUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plugin();
    void form();
    void gridCells_data();
    void gridCells();
    void dataTypeBox_data();
    void dataTypeBox();
    void dataTypeBoxKeepsItsType_data();
    void dataTypeBoxKeepsItsType();
    void modes_data();
    void modes();
    void pickAndRedraw();
    void clearAll_data();
    void clearAll();
    void withoutManager_data();
    void withoutManager();
    void combined();
    void everyCode_data();
    void everyCode();
    void destroyedPanelIsSafe();
    void lostDrawButton();
    void grab();

private:
    // Holds the data-type display names from before each case so that cleanup can restore them.
    QMap<_tagZVGRAPH_DATA_TYPE, QString> m_savedNames;
};

void tst_ZVMeaToolUI::init()
{
    // Resets the shared panel statics so no case inherits tool state, hit mode or message log from
    // another.
    PanelTest::reset();
    m_savedNames = ZVMeaGraphItem::s_mapDataTypeString;
}

void tst_ZVMeaToolUI::cleanup()
{
    // Undoes the map changes made by dataTypeBox, dataTypeBoxKeepsItsType and grab.
    ZVMeaGraphItem::s_mapDataTypeString = m_savedNames;
}

void tst_ZVMeaToolUI::plugin()
{
    // The expected row of the plug-in file: names, control id, the plug-in and UI class names,
    // type 1 and the display name.
    const ZVControlRow row{QStringLiteral("ZVMeaToolPlugin"), QStringLiteral("CTRL_PLUGIN_MEA_TOOL"), 0, 0,
                           QStringLiteral("ZVMeaToolPlugin"), QStringLiteral("ZVMeaToolUI"), 1,
                           QStringLiteral("Measure Tool")};
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "pickpanel"), row);
}

// The panel is built without activation; a tool set must still exist for it to populate its
// buttons.
void tst_ZVMeaToolUI::form()
{
    PanelTest::ToolSet tools;
    ZVMeaToolUI panel;
    QCOMPARE(panel.objectName(), QStringLiteral("ZVMeaToolUI"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.GetControlUIType(), 1);
    // Scale, Ruler and Grid are hidden and absent from the grid, while Combined starts checked.
    // The loop ties "hidden" to "not in the grid layout".
    const struct
    {
        const char* name;
        const char* tip;
        bool checkable;
        bool checked;
        bool hidden;
    } buttons[] = {{"pushButtonSelect", "Select", true, false, false},    {"pushButtonUndelete", "Undelete", false, false, false},
                   {"pushButtonDeleteMea", "Delete", true, false, false}, {"pushButtonClearAll", "Clear All", false, false, false},
                   {"pushButtonScale", "Scale", true, false, true},       {"pushButtonRuler", "Ruler", true, false, true},
                   {"pushButtonGrid", "Grid", true, false, true},         {"pushButtonCombined", "Combined", true, true, false}};
    auto* grid = panel.findChild<QGridLayout*>(QStringLiteral("gridLayoutTool"));
    QVERIFY(grid);
    for (const auto& b : buttons) {
        auto* button = panel.findChild<QPushButton*>(QLatin1String(b.name));
        QVERIFY2(button, b.name);
        QVERIFY(button->text().isEmpty());
        QCOMPARE(button->toolTip(), QLatin1String(b.tip));
        QCOMPARE(button->isCheckable(), b.checkable);
        QCOMPARE(button->isChecked(), b.checked);
        QCOMPARE(button->isHidden(), b.hidden);
        QCOMPARE(grid->indexOf(button) < 0, b.hidden);
    }
    // Building the panel alone turns on the shared combined flag, to match the checked Combined
    // button.
    QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bCombined);
}

// Cells are written "row,column,rowSpan,columnSpan". For the third row, rows 1, 3 and 2 with
// columns 0, 1 and 6 put the divider on row 3 across 7 columns, the mode buttons on row 4, and the
// data-type box on row 5 with width max(5, 7) = 7.
void tst_ZVMeaToolUI::gridCells_data()
{
    QTest::addColumn<QList<PanelToolEntry>>("tools");
    QTest::addColumn<QStringList>("toolCells");
    QTest::addColumn<QString>("divider");
    QTest::addColumn<QStringList>("modeCells");
    QTest::addColumn<QString>("dataTypes");

    // The five mode buttons (Select, Delete, Undelete, Clear All, Combined) take columns 0 to 4 of
    // one row just below the divider.
    const auto modes = [](int row) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells.append(QStringLiteral("%1,%2,1,1").arg(row).arg(c));
        return cells;
    };
    QTest::newRow("no plug-in") << QList<PanelToolEntry>() << QStringList() << "0,0,1,1" << modes(1) << "2,0,2,5";
    QTest::newRow("row 1 column 2") << QList<PanelToolEntry>{{QStringLiteral("Line"), 1, 1, 2}}
                                    << QStringList{QStringLiteral("Line 0,2,1,1")} << "1,0,1,3" << modes(2) << "3,0,2,5";
    QTest::newRow("divider below the largest row")
        << QList<PanelToolEntry>{{QStringLiteral("A"), 1, 1, 0}, {QStringLiteral("B"), 2, 3, 1}, {QStringLiteral("C"), 3, 2, 6}}
        << QStringList{QStringLiteral("A 0,0,1,1"), QStringLiteral("B 2,1,1,1"), QStringLiteral("C 1,6,1,1")} << "3,0,1,7"
        << modes(4) << "5,0,2,7";
    QTest::newRow("no button for type 0")
        << QList<PanelToolEntry>{{QStringLiteral("Calibration"), 0, 2, 0}, {QStringLiteral("Line"), 1, 1, 0}}
        << QStringList{QStringLiteral("Line 0,0,1,1")} << "1,0,1,1" << modes(2) << "3,0,2,5";
    QTest::newRow("only type 0") << QList<PanelToolEntry>{{QStringLiteral("Calibration"), 0, 3, 0}} << QStringList()
                                 << "0,0,1,1" << modes(1) << "2,0,2,5";
    // A row of 0 and a column of -3 clamp to cell 0,0; 1000000 clamps to 63. The divider therefore
    // lands on row 64, the modes on 65, and the box on 66 with width 64.
    QTest::newRow("cells out of range clamped")
        << QList<PanelToolEntry>{{QStringLiteral("Low"), 1, 0, -3}, {QStringLiteral("Far"), 2, 1000000, 1000000}}
        << QStringList{QStringLiteral("Low 0,0,1,1"), QStringLiteral("Far 63,63,1,1")} << "64,0,1,64" << modes(65)
        << "66,0,2,64";
}

void tst_ZVMeaToolUI::gridCells()
{
    QFETCH(QList<PanelToolEntry>, tools);
    QFETCH(QStringList, toolCells);
    QFETCH(QString, divider);
    QFETCH(QStringList, modeCells);
    QFETCH(QString, dataTypes);

    PanelTest::ToolSet set(tools);
    ZVMeaToolUI panel;
    auto* grid = panel.findChild<QGridLayout*>(QStringLiteral("gridLayoutTool"));
    QVERIFY(grid);
    // The grid's vertical spacing is fixed at 3 pixels.
    QCOMPARE(grid->verticalSpacing(), 3);

    QStringList cells;
    for (QPushButton* button : panel.findChildren<QPushButton*>(QStringLiteral("pushButtonGraph"))) {
        cells.append(button->toolTip() + QLatin1Char(' ') + PanelTest::cellOf(grid, button));
        QVERIFY(button->isCheckable());
        QVERIFY(button->text().isEmpty());
        // The button is matched back to its tool by tip, and the icon path in the style sheet must
        // carry that tool's graph type number.
        const int type = set.tool(button->toolTip())->m_iGraphType;
        QCOMPARE(button->styleSheet(),
                 QStringLiteral("QPushButton#pushButtonGraph{width: 30px;height: 30px;border: 0px;icon-size: 25px 25px;"
                                "qproperty-icon: url(:/iconEx/measure/%1.png);}")
                     .arg(type));
    }
    QCOMPARE(cells, toolCells);
    // The divider is itself a QPushButton, found by its object name.
    QCOMPARE(PanelTest::cellOf(grid, panel.findChild<QPushButton*>(QStringLiteral("MeasureToolDivideLine"))), divider);
    const char* modeNames[] = {"pushButtonSelect", "pushButtonDeleteMea", "pushButtonUndelete", "pushButtonClearAll",
                               "pushButtonCombined"};
    QStringList modes;
    for (const char* name : modeNames)
        modes.append(PanelTest::cellOf(grid, panel.findChild<QPushButton*>(QLatin1String(name))));
    QCOMPARE(modes, modeCells);
    auto* box = panel.findChild<QGroupBox*>(QStringLiteral("groupBoxDataType"));
    QVERIFY(box);
    QCOMPARE(box->title(), QStringLiteral("Data Type"));
    // The data-type box starts hidden; it appears only once a tool is armed.
    QVERIFY(box->isHidden());
    QCOMPARE(PanelTest::cellOf(grid, box), dataTypes);
}

void tst_ZVMeaToolUI::dataTypeBox_data()
{
    QTest::addColumn<bool>("hasMap");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("null map") << false << QList<int>() << false << QStringList();
    QTest::newRow("empty map") << true << QList<int>() << true << QStringList();
    QTest::newRow("five types") << true << QList<int>{7, 2, 0, 5, 1} << true
                                << QStringList{QStringLiteral("T0 0,0 on"), QStringLiteral("T1 0,1 off"), QStringLiteral("T2 1,0 on"),
                                               QStringLiteral("T5 1,1 off"), QStringLiteral("T7 2,0 on")};
}

void tst_ZVMeaToolUI::dataTypeBox()
{
    QFETCH(bool, hasMap);
    QFETCH(QList<int>, types);
    QFETCH(bool, shown);
    QFETCH(QStringList, boxes);

    // Every type gets the display name "T<n>", so a check box's text identifies its type. cleanup
    // restores the real names.
    ZVMeaGraphItem::s_mapDataTypeString.clear();
    for (int type : {0, 1, 2, 5, 7})
        ZVMeaGraphItem::s_mapDataTypeString.insert(_tagZVGRAPH_DATA_TYPE(type), QStringLiteral("T%1").arg(type));
    ToolPanelFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    PanelTool* line = f.tools.tool(QStringLiteral("Line"));
    // m_bMap false gives the "null map" row, where the box must stay hidden.
    line->m_bMap = hasMap;
    for (int type : types)
        line->m_mapDataTypes.insert(_tagZVGRAPH_DATA_TYPE(type), type % 2 == 0 || type == 7);
    f.act(QStringLiteral("click Line"));

    auto* box = f.panel->findChild<QGroupBox*>(QStringLiteral("groupBoxDataType"));
    QCOMPARE(!box->isHidden(), shown);
    auto* grid = box->findChild<QGridLayout*>(QStringLiteral("gridLayoutDataType"));
    QVERIFY(grid);
    QStringList found;
    for (QCheckBox* check : box->findChildren<QCheckBox*>()) {
        const QString cell = PanelTest::cellOf(grid, check);
        // left(3) keeps "row,column" and drops the spans. This works because every expected row
        // and column here is one digit.
        found.append(check->text() + QLatin1Char(' ') + cell.left(3) + (check->isChecked() ? " on" : " off"));
    }
    QCOMPARE(found, boxes);

    // Switching to select mode hides the box and deletes its check boxes, not just hides them.
    f.act(QStringLiteral("click Select"));
    QVERIFY(box->isHidden());
    QVERIFY(box->findChildren<QCheckBox*>().isEmpty());
}

void tst_ZVMeaToolUI::dataTypeBoxKeepsItsType_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("equal display names") << QStringLiteral("Size");
    QTest::newRow("empty display names") << QString();
}

// Two types share one display name, or both have an empty one, so text cannot tell the check boxes
// apart. Each box must still toggle only its own type.
void tst_ZVMeaToolUI::dataTypeBoxKeepsItsType()
{
    QFETCH(QString, name);
    ZVMeaGraphItem::s_mapDataTypeString.clear();
    ZVMeaGraphItem::s_mapDataTypeString.insert(ZVGRAPH_DATA_AREA, name);
    ZVMeaGraphItem::s_mapDataTypeString.insert(ZVGRAPH_DATA_HEIGHT, name);
    ToolPanelFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    PanelTool* line = f.tools.tool(QStringLiteral("Line"));
    line->m_mapDataTypes = {{ZVGRAPH_DATA_AREA, true}, {ZVGRAPH_DATA_HEIGHT, true}};
    f.act(QStringLiteral("click Line"));
    const QList<QCheckBox*> checks =
        f.panel->findChild<QGroupBox*>(QStringLiteral("groupBoxDataType"))->findChildren<QCheckBox*>();
    QCOMPARE(checks.size(), 2);

    ZVTest::RepaintWatch repaints({f.view.m_pView});
    // The second box belongs to HEIGHT: it turns only that type off and repaints the view exactly
    // once.
    ZVTest::clickCheckBox(checks.at(1));
    QCOMPARE(line->m_mapDataTypes.value(ZVGRAPH_DATA_HEIGHT), false);
    QCOMPARE(line->m_mapDataTypes.value(ZVGRAPH_DATA_AREA), true);
    QCOMPARE(repaints.repainted(), 1);
    ZVTest::clickCheckBox(checks.at(0));
    QCOMPARE(line->m_mapDataTypes.value(ZVGRAPH_DATA_AREA), false);
    QCOMPARE(line->m_mapDataTypes.value(ZVGRAPH_DATA_HEIGHT), false);
}

// Expected hit modes in the rows: 1 once a tool is armed, 2 while drawing, 3 for select, 4 for
// delete, and 0 when nothing is active.
void tst_ZVMeaToolUI::modes_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QList<bool>>("flags"); // bTool, bSelect, bDelete
    QTest::addColumn<int>("hitMode");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("selectName");
    QTest::addColumn<bool>("toolChosen"); // code 15 sent
    QTest::addColumn<QString>("tool");

    // The Select button's object name when off and when on.
    const QString off = QStringLiteral("pushButtonSelect");
    const QString on = QStringLiteral("pushButtonNonSelect");
    const QStringList idle{QStringLiteral("idle")};
    const QStringList armed{QStringLiteral("click Line")};
    const QStringList drawing{QStringLiteral("click Line"), QStringLiteral("drawing")};
    const QStringList select{QStringLiteral("click Select")};
    const QStringList drawArmed{QStringLiteral("code 5 pressed")};
    const QList<bool> tool{true, false, false}, sel{false, true, false}, del{false, false, true}, none{false, false, false};
    const QStringList line{QStringLiteral("Line")};
    const QStringList selectOnly{QStringLiteral("Select")};

    // Click rows run only with the panel enabled. Only they may expect code 15, the tool-chosen
    // notice.
    const auto clickRow = [&](const char* name, const QStringList& setup, const char* action, const QList<bool>& flags,
                              int hit, const QStringList& checked, const QString& selectName, bool chosen, const char* current) {
        QTest::newRow(name) << setup << QString::fromLatin1(action) << false << flags << hit << checked << selectName << chosen
                            << QString::fromLatin1(current);
    };
    clickRow("tool click", idle, "click Line", tool, 1, line, off, true, "Line");
    // While drawing, clicking another tool still sends code 15 but keeps Line current and the hit
    // mode at 2.
    clickRow("second tool while drawing", drawing, "click Rectangle", tool, 2, line, off, true, "Line");
    // Clicking the armed tool again drops it and switches to select mode.
    clickRow("armed tool clicked again", armed, "click Line", sel, 3, selectOnly, on, false, "Line");
    clickRow("armed tool clicked again while drawing", drawing, "click Line", tool, 2, line, off, false, "Line");
    clickRow("select with a tool armed", armed, "click Select", sel, 3, selectOnly, on, false, "Line");
    clickRow("select while drawing", drawing, "click Select", tool, 2, line, off, false, "Line");
    // Clicking Select when it is already on clears all three flags and the hit mode.
    clickRow("select clicked off", select, "click Select", none, 0, {}, off, false, "");
    clickRow("delete from select", select, "click Delete", del, 4, {QStringLiteral("Delete")}, off, false, "");
    clickRow("delete while drawing", drawing, "click Delete", tool, 2, line, off, false, "Line");

    // Codes are answered also while the panel is disabled.
    const auto codeRow = [&](const char* name, const QStringList& setup, const char* action, const QList<bool>& flags, int hit,
                             const QStringList& checked, const QString& selectName, const char* current) {
        // Each code row is added twice, enabled and disabled, with the same expectations. No code
        // row expects code 15.
        for (bool disabled : {false, true}) {
            QTest::addRow("%s%s", name, disabled ? ", disabled" : "")
                << setup << QString::fromLatin1(action) << disabled << flags << hit << checked << selectName << false
                << QString::fromLatin1(current);
        }
    };
    // Code 5 pressed arms the tool named by the Draw button's tip, and only that outside button
    // counts as checked.
    codeRow("code 5 pressed", idle, "code 5 pressed", tool, 1, {QStringLiteral("Draw")}, off, "Calibration");
    codeRow("code 5 pressed with a tool armed", armed, "code 5 pressed", tool, 1, {QStringLiteral("Draw")}, off,
            "Calibration");
    codeRow("code 5 pressed while drawing", drawing, "code 5 pressed", tool, 2, line, off, "Line");
    codeRow("code 5 released", drawArmed, "code 5 released", sel, 3, selectOnly, on, "Calibration");
    codeRow("code 5 released while drawing", drawing, "code 5 released", tool, 2, line, off, "Line");
    codeRow("code 6", idle, "code 6 Rectangle", tool, 1, {QStringLiteral("Rectangle")}, off, "Rectangle");
    codeRow("code 6 while drawing", drawing, "code 6 Rectangle", tool, 1, {QStringLiteral("Rectangle")}, off, "Rectangle");
    // An unknown tool name changes nothing; Line stays armed.
    codeRow("code 6 with an unknown name", armed, "code 6 Nothing", tool, 1, line, off, "Line");
    // Code 10 clears the flags and the hit mode but leaves the current tool pointer at Line.
    codeRow("code 10", armed, "code 10", none, 0, {}, off, "Line");
    codeRow("code 10 with nothing armed", idle, "code 10", none, 0, {}, off, "");
    codeRow("code 10 from select mode", select, "code 10", none, 0, {}, off, "");
    codeRow("code 10 while drawing", drawing, "code 10", tool, 2, line, off, "Line");
    codeRow("code 11", armed, "code 11", sel, 3, selectOnly, on, "Line");
    codeRow("code 11 from delete mode", {QStringLiteral("click Delete")}, "code 11", sel, 3, selectOnly, on, "");
}

void tst_ZVMeaToolUI::modes()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, action);
    QFETCH(bool, disabled);
    QFETCH(QList<bool>, flags);
    QFETCH(int, hitMode);
    QFETCH(QStringList, checked);
    QFETCH(QString, selectName);
    QFETCH(bool, toolChosen);
    QFETCH(QString, tool);

    ToolPanelFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    for (const QString& step : setup)
        f.act(step);
    // Clearing the log here counts only the codes sent by the action itself.
    f.recorder.m_lstCodes.clear();
    // The panel is disabled after setup, so the setup clicks still take effect.
    if (disabled)
        f.panel->setEnabled(false);
    f.act(action);

    const _tagZVMEA_TOOL_STATE& state = ZVMeaPluginsMgr::m_tMeaToolState;
    QCOMPARE((QList<bool>{state.bTool, state.bSelect, state.bDelete}), flags);
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, hitMode);
    QCOMPARE(f.checked(), checked);
    QCOMPARE(selectButton(f.panel)->objectName(), selectName);
    QCOMPARE(f.recorder.m_lstCodes.contains(ZVMEA_NOTIFY_TOOL_CHOSEN), toolChosen);
    QCOMPARE(currentToolName(), tool);
}

// Picking an item on layer 1 makes it current and switches the manager's current layer from 2 to
// 1. A redraw code then repaints the view exactly once.
void tst_ZVMeaToolUI::pickAndRedraw()
{
    ToolPanelFixture f;
    ZVMeaPluginsMgr* mgr = f.view.m_pMgr;
    FakeItem* item = PanelTest::addItem(mgr, f.tools.tool(QStringLiteral("Line")), 1, {{QStringLiteral("1")}});
    PanelTest::addItem(mgr, f.tools.tool(QStringLiteral("Line")), 2, {{QStringLiteral("1")}});
    QCOMPARE(mgr->GetCurrentLayerIdx(), 2);
    QVERIFY(mgr->m_tGrpOperate.pCurGrpItem != item);

    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_PICKED, item);
    QCOMPARE(mgr->m_tGrpOperate.pCurGrpItem, static_cast<ZVMeaGraphItem*>(item));
    QCOMPARE(mgr->GetCurrentLayerIdx(), 1);

    ZVTest::RepaintWatch repaints({f.view.m_pView});
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_REDRAW, nullptr);
    QCOMPARE(repaints.repainted(), 1);
}

// Answer 1 clears the view down to one layer; answer 0 leaves all three.
void tst_ZVMeaToolUI::clearAll_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("layers");
    QTest::newRow("answered 1") << 1 << 1;
    QTest::newRow("answered 0") << 0 << 3;
}

void tst_ZVMeaToolUI::clearAll()
{
    QFETCH(int, answer);
    QFETCH(int, layers);

    ToolPanelFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    ZVMeaPluginsMgr* mgr = f.view.m_pMgr;
    PanelTest::addItem(mgr, f.tools.tool(QStringLiteral("Line")), 2, {{QStringLiteral("1")}});
    QCOMPARE(mgr->GetLayerCount(), 3);
    f.act(QStringLiteral("click Line"));
    // The panel is put in the drawing state first; the confirmation is asked even then.
    f.act(QStringLiteral("drawing"));

    // The queued answer is taken by the message box in test mode instead of waiting on a person.
    ZVMessageBox::QueueTestAnswer(answer);
    QTest::mouseClick(f.panel->findChild<QPushButton*>(QStringLiteral("pushButtonClearAll")), Qt::LeftButton);
    QCOMPARE(PanelTest::messages(),
             QStringList{QStringLiteral("Clean Measurement: Are you sure to delete all measurements?")});
    // The confirmation box must have the panel as its parent.
    QCOMPARE(ZVMessageBox::GetTestLog().value(0).parent, static_cast<QWidget*>(f.panel));
    QCOMPARE(mgr->GetLayerCount(), layers);
}

void tst_ZVMeaToolUI::withoutManager_data()
{
    PanelTest::addManagerLossRows();
}

// In one row the panel is activated with a manager whose view is then deleted; in the other it is
// never activated. Either way it must end with no manager.
void tst_ZVMeaToolUI::withoutManager()
{
    QFETCH(bool, viewClosed);

    PanelTest::ToolSet tools(standardTools());
    MeaViewSet other(QRectF(0, 0, 200, 100));
    FakeItem* item = PanelTest::addItem(other.m_pMgr, tools.tool(QStringLiteral("Line")), 1, {{QStringLiteral("1")}});
    FakeItem* current = PanelTest::addItem(other.m_pMgr, tools.tool(QStringLiteral("Line")), 2, {{QStringLiteral("1")}});
    auto* closing = new MeaViewSet(QRectF(0, 0, 200, 100));

    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* panel = new ZVMeaToolUI(&host);
    layout->addWidget(panel);
    ZVMeaPluginsMgr::AttachObserver(panel);
    QVERIFY(ZVTest::showAndWait(&host));
    if (viewClosed) {
        panel->ActivateControlUI(closing->m_pMgr);
        QCOMPARE(panel->GetMeaPluginsMgr(), closing->m_pMgr);
    }
    delete closing;
    QVERIFY(!panel->GetMeaPluginsMgr());

    // Per-view requests do nothing; requests for every view still run.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_PICKED, item);
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_REDRAW, nullptr);
    QCOMPARE(other.m_pMgr->m_tGrpOperate.pCurGrpItem, static_cast<ZVMeaGraphItem*>(current));
    ZVMessageBox::QueueTestAnswer(1);
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("pushButtonClearAll")), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("pushButtonUndelete")), Qt::LeftButton);
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
    QCOMPARE(other.m_pMgr->GetLayerCount(), 3);

    // Tool arming and select mode live in shared statics, so they still work without a manager.
    QTest::mouseClick(toolButton(panel, QStringLiteral("Rectangle")), Qt::LeftButton);
    QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bTool);
    QCOMPARE(currentToolName(), QStringLiteral("Rectangle"));
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_SELECT_MODE, nullptr);
    QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bSelect);
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_SELECT));
}

// Each click on Combined flips the shared combined flag to match the button.
void tst_ZVMeaToolUI::combined()
{
    ToolPanelFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    auto* button = f.panel->findChild<QPushButton*>(QStringLiteral("pushButtonCombined"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isChecked());
    QVERIFY(!ZVMeaPluginsMgr::m_tMeaToolState.bCombined);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bCombined);
}

// Codes 0 to 15 are each sent once with a null payload and once with the payload Payloads gives
// for that code.
void tst_ZVMeaToolUI::everyCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("typed");
    for (int code = 0; code <= 15; ++code) {
        QTest::addRow("code %d, null payload", code) << code << false;
        QTest::addRow("code %d, its payload", code) << code << true;
    }
}

void tst_ZVMeaToolUI::everyCode()
{
    QFETCH(int, code);
    QFETCH(bool, typed);

    ToolPanelFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    FakeItem* item = PanelTest::addItem(f.view.m_pMgr, f.tools.tool(QStringLiteral("Line")), 1, {{QStringLiteral("1")}});
    // A second layer gives the current-layer index room to change, so a stray layer switch would
    // be caught.
    f.view.m_pMgr->CreateLayer(QStringLiteral("Layer02"));
    f.act(QStringLiteral("click Ellipse"));
    const QStringList checkedBefore = f.checked();
    const int layerBefore = f.view.m_pMgr->GetCurrentLayerIdx();

    PanelTest::Payloads payloads(item);
    ZVMeaGraphItem::sNotify(code, typed ? payloads.of(code) : nullptr);

    // The panel answers codes 0, 5 and 6 only with a payload, and codes 4, 10 and 11 even with
    // null. Any other case must leave Ellipse armed with the same checks and layer, and answered
    // cases only need to run without a crash.
    const bool answered = QList<int>{0, 4, 5, 6, 10, 11}.contains(code) && (typed || code == 4 || code == 10 || code == 11);
    if (!answered) {
        QCOMPARE(f.checked(), checkedBefore);
        QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bTool);
        QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_TOOL));
        QCOMPARE(currentToolName(), QStringLiteral("Ellipse"));
        QCOMPARE(f.view.m_pMgr->GetCurrentLayerIdx(), layerBefore);
    }
}

void tst_ZVMeaToolUI::destroyedPanelIsSafe()
{
    // Builds the panel, destroys it, then broadcasts, all inside the shared helper.
    PanelTest::destroyThenBroadcast<ZVMeaToolUI>();
}

// Arms a Draw button of another panel and then deletes it, so later steps must not touch the
// deleted button.
void tst_ZVMeaToolUI::lostDrawButton()
{
    ToolPanelFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    auto* draw = new QPushButton;
    draw->setCheckable(true);
    draw->setChecked(true);
    draw->setToolTip(QStringLiteral("Calibration"));
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_TOOL_BUTTON, draw);
    QCOMPARE(currentToolName(), QStringLiteral("Calibration"));
    delete draw;

    // The armed button is gone: releasing, refusing and arming again leave it alone.
    f.act(QStringLiteral("drawing"));
    // Code 10 while drawing and a Rectangle click while drawing both leave the state as it is, as
    // modes also expects.
    f.act(QStringLiteral("code 10"));
    f.act(QStringLiteral("click Rectangle"));
    // Leaving the drawing state lets code 11 switch to select mode, which unchecks every tool.
    ZVMeaGraphItem::s_tGrpHitInfo.iHitMode = ZVMEA_HIT_TOOL;
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_SELECT_MODE, nullptr);
    QCOMPARE(f.checked(), QStringList{QStringLiteral("Select")});
    f.act(QStringLiteral("click Line"));
    QCOMPARE(f.checked(), QStringList{QStringLiteral("Line")});
    QCOMPARE(currentToolName(), QStringLiteral("Line"));
}

void tst_ZVMeaToolUI::grab()
{
    // The real display names are put back so the grab shows them.
    ZVMeaGraphItem::s_mapDataTypeString = m_savedNames;
    ToolPanelFixture f;
    // Polygon is added after the fixture built its panel, so a fresh panel is created, laid out
    // and activated to get its button on grid row 1.
    f.tools.add({QStringLiteral("Polygon"), 4, 2, 0});
    delete f.panel;
    f.panel = new ZVMeaToolUI(&f.host);
    f.host.layout()->addWidget(f.panel);
    f.panel->ActivateControlUI(f.view.m_pMgr);
    f.tools.tool(QStringLiteral("Line"))->m_mapDataTypes = {{ZVGRAPH_DATA_LENGTH, true}, {ZVGRAPH_DATA_ANGLE, false}};
    QVERIFY(ZVTest::showAndWait(&f.host));
    f.act(QStringLiteral("click Line"));
    // Lets the shown data-type box finish its layout before the grab.
    QApplication::processEvents();

    const QPixmap shot = f.panel->grab();
    QVERIFY(!shot.isNull());
    // Every button of the grid and every data-type box lies inside the panel.
    for (QWidget* child : f.panel->findChildren<QWidget*>()) {
        // isVisibleTo skips the hidden Scale, Ruler and Grid buttons, which are not in the layout.
        if (child->isVisibleTo(f.panel) && (qobject_cast<QPushButton*>(child) || qobject_cast<QCheckBox*>(child))) {
            const QRect r(child->mapTo(f.panel, QPoint(0, 0)), child->size());
            QVERIFY2(f.panel->rect().contains(r), qPrintable(child->objectName() + child->toolTip()));
        }
    }
    // Saves the shot under the name "tool" through the shared helper.
    QVERIFY(PanelTest::saveGrab(shot, QStringLiteral("tool")));
}

// Expands to the test's main function for this class.
ZV_TEST_MAIN(tst_ZVMeaToolUI)
#include "tst_zvmeatoolui.moc"
