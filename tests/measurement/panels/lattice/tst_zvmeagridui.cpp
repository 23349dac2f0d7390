/*
 * Tests the grid property pane, which edits the process-wide record ZVMeaGrid::s_property and its
 * settings file. Each test hosts a pane through GridPanel, either attached to one manager of a
 * MeaViews set or to null (never activated), then drives its rows or buttons. It then checks the
 * record, the saved bytes, the rows shown and how many views were redrawn. The shared ZVTest
 * overlay helpers do most of the comparing, fed by gridStyle and sameGrid. Type 0 enables the Row
 * and Column rows, and any other type tested enables Line Interval instead; init and cleanup reset
 * and verify the shared panel state around every row.
 */
#include "ZVGlobalClass.h"
#include "ZVMeaGridUI.h"

#include "zvcontrolrow.h"
#include "zvpropertypanetest.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using GridChange = std::function<void(_tagZVMEA_GRID_PROP&)>;
// Registering GridChange as a metatype lets a lambda travel as a test-data column that edits the
// expected record.
Q_DECLARE_METATYPE(GridChange)
Q_DECLARE_METATYPE(_tagZVMEA_GRID_PROP)

namespace
{
// Compares exactly the six fields the pane edits, with colours checked through ZVTest::sameColor.
bool sameGrid(const _tagZVMEA_GRID_PROP& a, const _tagZVMEA_GRID_PROP& b)
{
    return a.iType == b.iType && a.iRows == b.iRows && a.iColumns == b.iColumns && a.iInterval == b.iInterval
           && a.iLineStyle == b.iLineStyle && ZVTest::sameColor(a.colorLine, b.colorLine);
}

ZVTest::OverlayStyle<_tagZVMEA_GRID_PROP> gridStyle()
{
    // Bundles the record, its save counter, its settings path, its init function and its
    // comparator so the generic overlay helpers can check edits and refreshes.
    return {ZVMeaGrid::s_property, ZVMeaGrid::s_iSaveCount, ZVMeaGrid::GetSettingsPath(), &ZVMeaGrid::InitGridProperty,
            &sameGrid};
}

_tagZVMEA_GRID_PROP grid(int type, int rows, int columns, int interval, int style, const QColor& color)
{
    // Fields follow the argument order, so grid(0, 10, 12, 100, 0, c) is a line-number grid with
    // 10 rows, 12 columns, interval 100 and style 0.
    _tagZVMEA_GRID_PROP prop;
    prop.iType = type;
    prop.iRows = rows;
    prop.iColumns = columns;
    prop.iInterval = interval;
    prop.iLineStyle = style;
    prop.colorLine = color;
    return prop;
}

// Returns the enabled state of the Row, Column and Line Interval rows as "RC-", "--I" ...
QString enabledRows(const ZVMeaGridUI* pane)
{
    QString state;
    state += pane->GetProperty(QStringLiteral("Row"))->isEnabled() ? QLatin1Char('R') : QLatin1Char('-');
    state += pane->GetProperty(QStringLiteral("Column"))->isEnabled() ? QLatin1Char('C') : QLatin1Char('-');
    state += pane->GetProperty(QStringLiteral("LineInterval"))->isEnabled() ? QLatin1Char('I') : QLatin1Char('-');
    return state;
}

} // namespace

using GridPanel = ZVTest::HostedPanel<ZVMeaGridUI>;

class tst_ZVMeaGridUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plugin();
    void layout();
    void edits_data();
    void edits();
    void validation_data();
    void validation();
    void typeEnablesItsRows();
    void refreshEnablesRowsOfTheType_data();
    void refreshEnablesRowsOfTheType();
    void refresh_data();
    void refresh();
    void defaultButton();
    void showGrid();
    void disabledPanelRefreshedAfterItsManagerDied();
    void refreshAndDefaultReuseEditors();
    void looks();
};

void tst_ZVMeaGridUI::init()
{
    ZVTest::resetPropertyPanelState();
}

void tst_ZVMeaGridUI::cleanup()
{
    // A failure here fails the row just run, so state left behind by one row cannot leak silently
    // into the next.
    QVERIFY(ZVTest::finishPropertyPanelTest());
}

void tst_ZVMeaGridUI::plugin()
{
    // This is the control row that the lattice plug-in file must declare.
    const ZVControlRow row{"ZVMeaGridPlugin", "CTRL_PLUGIN_MEA_PROP_GRID", 7, 0, "ZVMeaGridPlugin", "ZVMeaGridUI", 3,
                           QLatin1String("")};
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "lattice"), row);
}

void tst_ZVMeaGridUI::layout()
{
    ZVMeaGridUI pane;
    const QString difference = ZVTest::overlayFormDifference(&pane, QStringLiteral("ZVMeaGridUI"),
                                                             QStringLiteral("checkBoxShowGrid"), QStringLiteral("Show Grid"), 145);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    ZV_FIND_CHILD(container, QWidget, &pane, "verticalLayoutWidget");
    ZV_FIND_CHILD(top, QHBoxLayout, &pane, "horizontalLayout");
    ZV_FIND_CHILD(bottom, QHBoxLayout, &pane, "horizontalLayout_2");
    ZV_FIND_CHILD(layout, QVBoxLayout, &pane, "verticalLayout");
    // The vertical layout hangs from the container widget, with the top button row at index 0 and
    // the bottom row at index 2.
    QCOMPARE(layout->parentWidget(), container);
    QCOMPARE(top->spacing(), 6);
    QCOMPARE(layout->itemAt(0)->layout(), top);
    QCOMPARE(layout->itemAt(2)->layout(), bottom);
    QCOMPARE(ZVTest::shownRows(&pane), QStringList({"Type=Type", "Row=Row", "Column=Column",
                                                    "LineInterval=Line Interval(pixels)", "LineStyle=Line Style",
                                                    "LineColor=Line Color"}));
    QCOMPARE(pane.GetProperty(QStringLiteral("Type"))->attributeValue(QStringLiteral("enumNames")).toStringList(),
             QStringList({"Line Number", "Line Interval"}));
    QCOMPARE(pane.GetProperty(QStringLiteral("LineStyle"))->attributeValue(QStringLiteral("enumNames")).toStringList(),
             QStringList({"Solid Line", "Dash Line", "Dot Line", "DashDot Line", "DashDotDot Line"}));
    // Before any refresh, the rows show Type 0, an empty Row and LineStyle 0, not the stored
    // record.
    QCOMPARE(pane.GetProperty(QStringLiteral("Type"))->value().toInt(), 0);
    QCOMPARE(pane.GetProperty(QStringLiteral("Row"))->value().toString(), QString());
    QCOMPARE(pane.GetProperty(QStringLiteral("LineStyle"))->value().toInt(), 0);
}

void tst_ZVMeaGridUI::edits_data()
{
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<_tagZVMEA_GRID_PROP>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<GridChange>("change");
    // The two records differ only in type, so each Type row starts from the other type and the
    // Line Interval row starts where that row is enabled.
    const _tagZVMEA_GRID_PROP byNumber = grid(0, 10, 12, 100, 0, QColor(255, 255, 255, 110));
    const _tagZVMEA_GRID_PROP byInterval = grid(1, 10, 12, 100, 0, QColor(255, 255, 255, 110));
    const struct
    {
        const char* name;
        _tagZVMEA_GRID_PROP stored;
        const char* key;
        QVariant input;
        GridChange change;
    } rows[] = {
        {"Type Line Interval", byNumber, "Type", 1, [](auto& p) { p.iType = 1; }},
        {"Type Line Number", byInterval, "Type", 0, [](auto& p) { p.iType = 0; }},
        {"Row 7", byNumber, "Row", QStringLiteral("7"), [](auto& p) { p.iRows = 7; }},
        {"Column 9", byNumber, "Column", QStringLiteral("9"), [](auto& p) { p.iColumns = 9; }},
        {"Line Interval 4", byInterval, "LineInterval", QStringLiteral("4"), [](auto& p) { p.iInterval = 4; }},
        {"Dash Line", byNumber, "LineStyle", 1, [](auto& p) { p.iLineStyle = 1; }},
        {"DashDotDot Line", byNumber, "LineStyle", 4, [](auto& p) { p.iLineStyle = 4; }},
        {"Line Color", byNumber, "LineColor", QColor(255, 0, 0, 90), [](auto& p) { p.colorLine = QColor(255, 0, 0, 90); }},
    };
    // Every edit runs twice, once on a pane attached to manager 1 and once on a pane that was
    // never activated, giving sixteen rows.
    for (bool initialised : {true, false}) {
        for (const auto& row : rows)
            QTest::addRow("%s%s", row.name, initialised ? "" : " before initialisation")
                << initialised << row.stored << QString::fromLatin1(row.key) << row.input << row.change;
    }
}

void tst_ZVMeaGridUI::edits()
{
    QFETCH(bool, initialised);
    QFETCH(_tagZVMEA_GRID_PROP, stored);
    QFETCH(QString, key);
    QFETCH(QVariant, input);
    QFETCH(GridChange, change);
    ZVTest::MeaViews views(3);
    ZVTest::RepaintWatch repaints(views.all());
    ZVMeaGrid::s_property = stored;
    // The record is saved first so the file matches it, which lets the helper notice any save the
    // edit causes or fails to cause.
    ZVMeaGrid::SaveGridProperty();
    GridPanel panel(initialised ? views.mgr(1) : nullptr);
    // Before initialisation only the refresh shows the record and its rows' enabled state.
    if (!initialised)
        panel->UpdateControlUI();
    // Building and refreshing the pane must leave the record untouched.
    QVERIFY(sameGrid(ZVMeaGrid::s_property, stored));
    QVERIFY(ZVTest::showAndWait(panel.get()));

    // The helper enters input in the row named by key, applies change to a copy of the stored
    // record as the expected result, and checks the record, file and repaints against it.
    const QString difference =
        ZVTest::overlayEditDifference(gridStyle(), panel.get(), key, input, initialised, change, repaints);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    if (!initialised) {
        // The row keeps the edit until the next refresh; the enabled state stays.
        QCOMPARE(panel->GetProperty(key)->value().toString(), input.toString());
        QCOMPARE(enabledRows(panel.get()), stored.iType == 0 ? QStringLiteral("RC-") : QStringLiteral("--I"));
    }
}

void tst_ZVMeaGridUI::validation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Row and Column take whole numbers from 1 to 500 inclusive; 501, 0, negatives, fractions,
    // letters and empty text are refused.
    for (const char* key : {"Row", "Column"}) {
        QTest::addRow("%s 500", key) << key << "500" << true;
        QTest::addRow("%s 1", key) << key << "1" << true;
        QTest::addRow("%s 501", key) << key << "501" << false;
        QTest::addRow("%s 0", key) << key << "0" << false;
        QTest::addRow("%s -3", key) << key << "-3" << false;
        QTest::addRow("%s letters", key) << key << "abc" << false;
        QTest::addRow("%s 2.5", key) << key << "2.5" << false;
        QTest::addRow("%s empty", key) << key << "" << false;
    }
    // Line Interval only has a lower bound of 1 among these rows, so 100000 is accepted.
    QTest::newRow("LineInterval 1") << "LineInterval" << "1" << true;
    QTest::newRow("LineInterval 100000") << "LineInterval" << "100000" << true;
    QTest::newRow("LineInterval 0") << "LineInterval" << "0" << false;
    QTest::newRow("LineInterval -5") << "LineInterval" << "-5" << false;
    QTest::newRow("LineInterval letters") << "LineInterval" << "px" << false;
    QTest::newRow("LineInterval empty") << "LineInterval" << "" << false;
}

void tst_ZVMeaGridUI::validation()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    ZVTest::MeaViews views(2);
    const bool interval = key == QLatin1String("LineInterval");
    // The type is chosen so that the row under test is enabled, and rows, columns and interval
    // differ so a value landing in the wrong field shows up.
    const _tagZVMEA_GRID_PROP stored = grid(interval ? 1 : 0, 12, 34, 56, 2, QColor(0, 255, 0));
    ZVMeaGrid::s_property = stored;
    GridPanel panel(views.mgr(0));
    QVERIFY(ZVTest::showAndWait(panel.get()));
    ZVMeaGrid::SaveGridProperty();
    // The bytes are snapshotted after the pane is shown, so a refused entry must leave the file
    // exactly as it is now.
    const QByteArray file = ZVTest::fileBytes(ZVMeaGrid::GetSettingsPath());
    const QString shown = panel->GetProperty(key)->value().toString();

    // Pasted as a whole, so that no shorter text is committed on the way.
    if (text.isEmpty())
        QVERIFY(ZVTest::typeInto(panel.get(), key, text));
    else
        QVERIFY(ZVTest::pasteInto(panel.get(), key, text));
    auto* edit = ZVTest::rowEditorAs<QLineEdit>(panel.get(), key);
    if (accepted) {
        _tagZVMEA_GRID_PROP expected = stored;
        (key == QLatin1String("Row") ? expected.iRows : key == QLatin1String("Column") ? expected.iColumns : expected.iInterval) =
            text.toInt();
        QVERIFY(sameGrid(ZVMeaGrid::s_property, expected));
        QCOMPARE(edit->text(), text);
        return;
    }
    // Refused: the record and its file stay, the row and its editor show the stored value again.
    QVERIFY(sameGrid(ZVMeaGrid::s_property, stored));
    QCOMPARE(ZVTest::fileBytes(ZVMeaGrid::GetSettingsPath()), file);
    QCOMPARE(panel->GetProperty(key)->value().toString(), shown);
    QCOMPARE(edit->text(), shown);
    // A refusal only restores the shown value; no message box is raised.
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
}

void tst_ZVMeaGridUI::typeEnablesItsRows()
{
    ZVTest::MeaViews views(1);
    GridPanel panel(views.mgr(0));
    QVERIFY(ZVTest::showAndWait(panel.get()));
    // With the default type 0, only Row and Column are enabled, and the Line Interval editor
    // itself is disabled too.
    QCOMPARE(enabledRows(panel.get()), QStringLiteral("RC-"));
    QVERIFY(!ZVTest::rowEditorAs<QLineEdit>(panel.get(), QStringLiteral("LineInterval"))->isEnabled());
    // Choosing type 1 writes it to the record at once and flips both the rows and their editors to
    // the interval set.
    QVERIFY(ZVTest::chooseEntry(panel.get(), QStringLiteral("Type"), 1));
    QCOMPARE(ZVMeaGrid::s_property.iType, 1);
    QCOMPARE(enabledRows(panel.get()), QStringLiteral("--I"));
    QVERIFY(!ZVTest::rowEditorAs<QLineEdit>(panel.get(), QStringLiteral("Row"))->isEnabled());
    QVERIFY(ZVTest::rowEditorAs<QLineEdit>(panel.get(), QStringLiteral("LineInterval"))->isEnabled());
    QVERIFY(ZVTest::chooseEntry(panel.get(), QStringLiteral("Type"), 0));
    QCOMPARE(ZVMeaGrid::s_property.iType, 0);
    QCOMPARE(enabledRows(panel.get()), QStringLiteral("RC-"));
}

void tst_ZVMeaGridUI::refreshEnablesRowsOfTheType_data()
{
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("enabled");
    for (bool initialised : {true, false}) {
        const char* when = initialised ? "" : ", before initialisation";
        QTest::addRow("numbers, then interval%s", when) << initialised << 0 << 1 << "--I";
        QTest::addRow("interval, then numbers%s", when) << initialised << 1 << 0 << "RC-";
        // Type 7 is neither known value, yet the refresh enables the interval row as type 1 does.
        QTest::addRow("numbers, then a damaged type%s", when) << initialised << 0 << 7 << "--I";
    }
}

void tst_ZVMeaGridUI::refreshEnablesRowsOfTheType()
{
    QFETCH(bool, initialised);
    QFETCH(int, first);
    QFETCH(int, second);
    ZVTest::MeaViews views(1);
    GridPanel panel(initialised ? views.mgr(0) : nullptr);
    // Two refreshes in a row make the second one move the enabled state away from the first type's
    // state rather than from the initial one.
    ZVMeaGrid::s_property.iType = first;
    panel->UpdateControlUI();
    ZVMeaGrid::s_property.iType = second;
    panel->UpdateControlUI();
    QTEST(enabledRows(panel.get()), "enabled");
    // The refresh only shows the type; a damaged 7 is left in the record unchanged.
    QCOMPARE(ZVMeaGrid::s_property.iType, second);
}

void tst_ZVMeaGridUI::refresh_data()
{
    QTest::addColumn<_tagZVMEA_GRID_PROP>("stored");
    QTest::addColumn<int>("changedRows");
    QTest::addColumn<QStringList>("shown");
    // The rows first show 10 rows and columns, interval 100, solid translucent white.
    const QColor white(255, 255, 255, 110);
    // changedRows counts the rows whose shown value leaves the start (0, 10, 10, 100, 0, white):
    // "three rows" changes rows, columns and style, giving 3.
    QTest::newRow("in step") << grid(0, 10, 10, 100, 0, white) << 0 << QStringList({"0", "10", "10", "100", "0"});
    QTest::newRow("rows") << grid(0, 20, 10, 100, 0, white) << 1 << QStringList({"0", "20", "10", "100", "0"});
    QTest::newRow("three rows") << grid(0, 20, 30, 100, 2, white) << 3 << QStringList({"0", "20", "30", "100", "2"});
    QTest::newRow("all six rows") << grid(1, 20, 30, 40, 4, Qt::red) << 6 << QStringList({"1", "20", "30", "40", "4"});
    // Damaged values show as stored, or keep the previous entry; their set-back changes nothing.
    QTest::newRow("rows beyond 500") << grid(0, 9999, 10, 100, 0, white) << 0 << QStringList({"0", "9999", "10", "100", "0"});
    QTest::newRow("interval 0") << grid(1, 10, 10, 0, 0, white) << 1 << QStringList({"1", "10", "10", "0", "0"});
    QTest::newRow("line style 9") << grid(0, 10, 10, 100, 9, white) << 0 << QStringList({"0", "10", "10", "100", "0"});
    QTest::newRow("invalid colour") << grid(0, 10, 10, 100, 0, QColor()) << 1 << QStringList({"0", "10", "10", "100", "0"});
}

void tst_ZVMeaGridUI::refresh()
{
    QFETCH(_tagZVMEA_GRID_PROP, stored);
    QFETCH(int, changedRows);
    QFETCH(QStringList, shown);
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    GridPanel panel(views.mgr(0));
    // The record is changed after the pane exists, so only the refresh inside the helper can bring
    // it to the rows.
    ZVMeaGrid::s_property = stored;
    // Each changed row commits the value it shows; once shown, a refresh saves and redraws nothing.
    const QString difference = ZVTest::overlayRefreshDifference(gridStyle(), panel.get(), changedRows, repaints);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QStringList values;
    // Enum rows give their index as text, so Type and LineStyle compare as numbers; the colour row
    // is checked by the helper instead.
    for (const char* key : {"Type", "Row", "Column", "LineInterval", "LineStyle"})
        values.append(panel->GetProperty(QLatin1String(key))->value().toString());
    QCOMPARE(values, shown);
}

void tst_ZVMeaGridUI::defaultButton()
{
    ZVTest::MeaViews views(3);
    ZVTest::RepaintWatch repaints(views.all());
    ZVMeaGrid::s_property = grid(1, 20, 30, 40, 4, Qt::red);
    GridPanel panel(views.mgr(0));
    // The pane was built on an interval record, so only Line Interval starts enabled.
    QCOMPARE(enabledRows(panel.get()), QStringLiteral("--I"));
    // Restarting drops the repaints caused by building the pane.
    repaints.restart();
    ZV_FIND_CHILD(defaults, QPushButton, panel.get(), "pushButtonDefault");
    QTest::mouseClick(defaults, Qt::LeftButton);
    QVERIFY(sameGrid(ZVMeaGrid::s_property, ZVMeaGrid::DefaultGridProperty()));
    // Initialising the record again still yields the defaults, so the click left no state that
    // init turns back.
    ZVMeaGrid::InitGridProperty();
    QVERIFY(sameGrid(ZVMeaGrid::s_property, ZVMeaGrid::DefaultGridProperty()));
    QCOMPARE(enabledRows(panel.get()), QStringLiteral("RC-"));
    QCOMPARE(panel->GetProperty(QStringLiteral("Row"))->value().toString(),
             QString::number(ZVMeaGrid::DefaultGridProperty().iRows));
    // Each of the three views is redrawn exactly once, not only the one attached to the pane.
    QCOMPARE(repaints.repainted(), 3);
    // Pressed again, every view is still redrawn.
    repaints.restart();
    QTest::mouseClick(defaults, Qt::LeftButton);
    QCOMPARE(repaints.repainted(), 3);
}

void tst_ZVMeaGridUI::showGrid()
{
    // The flag starts true while the checkbox starts unchecked, so the first click must give true
    // from the checkbox state and the second false.
    ZVTest::MeaViews views(3, QRectF(0, 0, 1296, 972));
    ZVMeaGraphItem::s_tCalibration = ZVTest::calibrationOf(QStringLiteral("2592x1944"));
    ZVMeaPluginsMgr::m_tMeaToolState.bShowGrid = true;
    GridPanel panel(views.mgr(2));
    ZV_FIND_CHILD(show, QCheckBox, panel.get(), "checkBoxShowGrid");
    QVERIFY(!show->isChecked());
    for (bool shown : {true, false}) {
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(ZVMeaPluginsMgr::m_tMeaToolState.bShowGrid, shown);
        for (int i = 0; i < 3; ++i) {
            // Every view's grid follows the checkbox, not only manager 2's.
            QCOMPARE(views.mgr(i)->m_pGrid->isVisible(), shown);
            // The grid has no scale factor: the views keep theirs.
            QCOMPARE(views.mgr(i)->m_fScaleFactor, 1.0f);
        }
    }
    // The global calibration is put back so later tests start without it.
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
}

void tst_ZVMeaGridUI::disabledPanelRefreshedAfterItsManagerDied()
{
    // The views sit in a unique_ptr so they can be destroyed while the pane still lives.
    std::unique_ptr<ZVTest::MeaViews> views(new ZVTest::MeaViews(1));
    GridPanel panel(views->mgr(0));
    panel->setEnabled(false);
    views.reset();
    // After the views are destroyed the pane reports no manager.
    QVERIFY(!panel->GetMeaPluginsMgr());
    const _tagZVMEA_GRID_PROP stored = grid(1, 20, 30, 40, 4, Qt::red);
    ZVMeaGrid::s_property = stored;
    // A disabled pane with no manager still shows the record and enables the interval row, and it
    // leaves the record as stored.
    panel->UpdateControlUI();
    QVERIFY(sameGrid(ZVMeaGrid::s_property, stored));
    QCOMPARE(panel->GetProperty(QStringLiteral("LineInterval"))->value().toString(), QStringLiteral("40"));
    QCOMPARE(enabledRows(panel.get()), QStringLiteral("--I"));
    // Once re-enabled, both buttons still update the shared record and flag with no manager behind
    // the pane.
    panel->setEnabled(true);
    ZV_FIND_CHILD(defaults, QPushButton, panel.get(), "pushButtonDefault");
    QTest::mouseClick(defaults, Qt::LeftButton);
    ZV_FIND_CHILD(show, QCheckBox, panel.get(), "checkBoxShowGrid");
    QTest::mouseClick(show, Qt::LeftButton);
    QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bShowGrid);
    QVERIFY(sameGrid(ZVMeaGrid::s_property, ZVMeaGrid::DefaultGridProperty()));
}

void tst_ZVMeaGridUI::refreshAndDefaultReuseEditors()
{
    ZVTest::MeaViews views(1);
    GridPanel panel(views.mgr(0));
    const QString difference =
        ZVTest::defaultCyclesDifference(panel.get(), [] { ZVMeaGrid::s_property = grid(1, 20, 30, 40, 4, Qt::red); });
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ZVMeaGridUI::looks()
{
    // The application font is fixed at size 9 for the grab.
    const ZVTest::ApplicationFontSize desktopFont(9);
    ZVTest::MeaViews views(1);
    ZVMeaGrid::s_property = grid(0, 8, 12, 100, 1, QColor(255, 200, 0));
    GridPanel panel(views.mgr(0));
    const QImage shot = ZVTest::grabPanel(panel.get(), QStringLiteral("lattice-"));
    QVERIFY(!shot.isNull());
    // The colour is opaque, so the swatch pixel can be compared with it directly.
    QCOMPARE(ZVTest::swatchColor(panel.get(), shot, QStringLiteral("LineColor")), QColor(255, 200, 0));
    // The colour row must fit inside the property tree rather than being cut off.
    QVERIFY(ZVTest::rowFitsTree(panel.get(), QStringLiteral("LineColor")));
}

ZV_TEST_MAIN(tst_ZVMeaGridUI)
#include "tst_zvmeagridui.moc"
