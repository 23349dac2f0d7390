/*
 * Qt Test cases for the metrics-flow panel: its form, the template files it lists, saves, deletes
 * and runs, the enabling of its controls across build, apply and run modes, table edits while
 * building, and its behaviour when the manager or the panel itself goes away. init resets shared
 * panel state, removes templates and restores the data-type names and a precision of 3, and
 * cleanup removes templates again, so no test sees another's files or settings. Most tests build a
 * MetricsFlowFixture or the local BuildingFixture, drive it with clicks or keys, then compare
 * table columns, template files and the message texts shown. Answers to message boxes are queued
 * beforehand with ZVMessageBox::QueueTestAnswer, where 1 goes on with the action and 0 declines
 * it.
 */
#include "ZVMeaMetricsFlow.h"

#include "ZVGlobalClass.h"
#include "zvcontrolrow.h"
#include "zvmetricsflowfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>

namespace
{
// Two template rows that several tests write under different names; running such a template fills
// two table rows, as templateList checks through column 0.
const QList<TemplateRowSpec> kTwoRows{{QStringLiteral("Line"), QStringLiteral("1"), QStringLiteral("Length"), QStringLiteral("0.100"), QStringLiteral("1.000")},
                                      {QStringLiteral("Rectangle"), QStringLiteral("2"), QStringLiteral("Area"), QStringLiteral("0.500"), QStringLiteral("12.000")}};

// Returns the enabled controls among Name, Save, Template, Run, Delete and Export, then the
// checked ones among Build, Apply and Run (as "Run checked").
QStringList state(const MetricsFlowFixture& f)
{
    QStringList on;
    // The order of this list fixes the order of the returned names, which the expected lists in
    // modes_data follow; "Run" is the pushButtonApply button.
    const QList<QPair<QString, QWidget*>> controls{{QStringLiteral("Name"), f.nameEdit()},
                                                   {QStringLiteral("Save"), f.button("pushButtonSave")},
                                                   {QStringLiteral("Template"), f.templates()},
                                                   {QStringLiteral("Run"), f.button("pushButtonApply")},
                                                   {QStringLiteral("Delete"), f.button("pushButtonDelete")},
                                                   {QStringLiteral("Export"), f.button("pushButtonExport")}};
    for (const auto& control : controls) {
        if (control.second->isEnabled())
            on.append(control.first);
    }
    if (f.buildBox()->isChecked())
        on.append(QStringLiteral("Build checked"));
    if (f.applyBox()->isChecked())
        on.append(QStringLiteral("Apply checked"));
    // The Run button is checkable, so its checked state tells a run apart from plain applying.
    if (f.button("pushButtonApply")->isChecked())
        on.append(QStringLiteral("Run checked"));
    return on;
}

// The panel building with the real line tool (length and angle) as the only drawing tool, with
// the lines given drawn as graphics.
struct BuildingFixture : MetricsFlowFixture
{
    // If the line plugin fails to load, line stays null and why holds the loader's reason; the
    // fixture then has no graphics plugins and Build stays off, and each test stops at its
    // QVERIFY2 on line.
    explicit BuildingFixture(const QList<QLineF>& lines = {})
    {
        line = qobject_cast<ZVGrpInterface*>(ZVTest::loadPlugin(
            ZVTest::pluginFile("measure/graphics", "measureline"), ZVGrpInterface_iid, &why));
        // Cleared before the null check, so a failed load leaves an empty plugin list rather than
        // plugins registered by an earlier test.
        ZVMeaPluginsMgr::m_lstGrpPlugins.clear();
        if (!line)
            return;
        ZVMeaPluginsMgr::m_lstGrpPlugins.append(line);
        // Building is switched on before the lines are drawn, so the tests find the drawn lines as
        // rows of the table.
        click(buildBox());
        for (const QLineF& l : lines)
            drawLine(l);
    }

    // Draws a complete line @p l on the current layer.
    void drawLine(const QLineF& l)
    {
        // The current plugin is process-wide state, so it is set on every draw rather than once in
        // the constructor.
        _tagZVGRAPH_OPERATE::pCurGrpPlugin = line;
        // Both end points are passed at once, giving one finished line per call.
        view.m_pMgr->CreateAutoMeasureGraphics({l.p1(), l.p2()});
    }

    // Returns the metrics-flow records of the view.
    QList<ZVMEAMetricsFlowData*> records() const
    {
        // Collected afresh on each call; a list taken earlier keeps the pointers of that moment,
        // which buildingStaleRow relies on after deleting a graphic.
        QList<ZVMEAMetricsFlowData*> list;
        view.m_pMgr->GetAllMetricsFlowData(list);
        return list;
    }

    // Null when the plugin could not be loaded.
    ZVGrpInterface* line = nullptr;
    QString why;
};

// Returns @p n horizontal lines of 30 pixels, 20 pixels apart.
QList<QLineF> parallelLines(int n)
{
    // For n = 3 the lines run from x 10 to x 40 at y 10, 30 and 50.
    QList<QLineF> lines;
    for (int i = 0; i < n; ++i)
        lines.append(QLineF(10, 10 + 20 * i, 40, 10 + 20 * i));
    return lines;
}
} // namespace

// Qt Test runs the private slots in declaration order, initTestCase once, init and cleanup around
// each test, and each _data slot feeds the test of the same name one row at a time.
class tst_ZVMeaMetricsFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plugin();
    void form();
    void templateList();
    void saveTemplate();
    void saveName_data();
    void saveName();
    void saveFailure();
    void saveOverBrokenTemplate();
    void failedSaveKeepsTemplate_data();
    void failedSaveKeepsTemplate();
    void deleteTemplate_data();
    void deleteTemplate();
    void badTemplates_data();
    void badTemplates();
    void modes_data();
    void modes();
    void buildingTolerance();
    void buildingDataType();
    void buildingStaleRow();
    void buildingKeepsOneComboPerRow();
    void withoutManager();
    void grabBuilding();
    void panelGoneDuringMessages_data();
    void panelGoneDuringMessages();

private:
    // The data-type name map as it stood after initialisation, restored before every test so a
    // test that changes the shared names does not change them for later ones.
    QMap<_tagZVGRAPH_DATA_TYPE, QString> m_savedNames;
};

void tst_ZVMeaMetricsFlow::initTestCase()
{
    ZVMeaGraphItem::InitStaticProperty();
    // Copied only after InitStaticProperty has filled the static map.
    m_savedNames = ZVMeaGraphItem::s_mapDataTypeString;
}

void tst_ZVMeaMetricsFlow::init()
{
    PanelTest::reset();
    FlowTest::removeTemplates();
    // Restored here rather than in cleanup, so a test that fails half way still leaves the next
    // one the original names.
    ZVMeaGraphItem::s_mapDataTypeString = m_savedNames;
    // Set here, not read: a test that changes the precision saves it for the next run.
    ZVMeaGraphItem::s_uiPrecision = 3;
}

void tst_ZVMeaMetricsFlow::cleanup()
{
    FlowTest::removeTemplates();
}

void tst_ZVMeaMetricsFlow::plugin()
{
    // The registration row expected for the panel's plugin; it is checked against the plugin file
    // found under measure/ui as passfail.
    const ZVControlRow row{QStringLiteral("ZVMeaMetricsFlowPlugin"), QStringLiteral("CTRL_PLUGIN_MEA_METRICS_FLOW"), 3, 0,
                           QStringLiteral("ZVMeaMetricsFlowPlugin"), QStringLiteral("ZVMeaMetricsFlow"), 8,
                           QStringLiteral("Metrics Flow")};
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "passfail"), row);
}

void tst_ZVMeaMetricsFlow::form()
{
    ZVMeaMetricsFlow panel;
    QCOMPARE(panel.objectName(), QStringLiteral("ZVMeaMetricsFlow"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    ZV_FIND_CHILD(grid, QGridLayout, &panel, "gridLayout");
    // Each expected child: object name, visible text and the grid cell in the form
    // PanelTest::cellOf returns.
    const struct
    {
        const char* name;
        const char* text;
        const char* cell;
    } widgets[] = {{"checkBoxStartBuild", "Start Building A Metrics Flow", "0,0,1,3"},
                   {"label", "Name : ", "1,0,1,1"},
                   {"lineEditName", "MetricsFlow", "1,1,1,1"},
                   {"pushButtonSave", "Save", "1,2,1,2"},
                   {"checkBoxStartApply", "Start Applying A Metrics Flow", "2,0,1,4"},
                   {"label_2", "Template :", "3,0,1,1"},
                   {"comboBoxName", "", "3,1,1,1"},
                   {"pushButtonApply", "Run", "3,2,1,2"},
                   {"pushButtonExport", "Export To PDF/Excel", "5,0,1,2"},
                   {"pushButtonDelete", "Delete", "5,2,1,2"}};
    for (const auto& w : widgets) {
        auto* widget = panel.findChild<QWidget*>(QLatin1String(w.name));
        QVERIFY2(widget, w.name);
        QCOMPARE(PanelTest::cellOf(grid, widget), QLatin1String(w.cell));
        // Text is read according to the widget's type; the combo box matches none of them and so
        // compares as the empty text listed for comboBoxName.
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            text = edit->text();
        QCOMPARE(text, QLatin1String(w.text));
    }
    ZV_FIND_CHILD(run, QPushButton, &panel, "pushButtonApply");
    QVERIFY(run->isCheckable());
    ZV_FIND_CHILD(combo, QComboBox, &panel, "comboBoxName");
    QCOMPARE(combo->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    ZV_FIND_CHILD(table, QTableWidget, &panel, "tableWidget");
    const QStringList headers = PanelTest::headers(table);
    QCOMPARE(headers, (QStringList{"Type", "DataType", "Tolerance", "Standard", "Actual", "Pass"}));
    // Each column is as wide as its header text plus 15 pixels scaled for the screen DPI.
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(table->columnWidth(c), panel.fontMetrics().horizontalAdvance(headers.at(c)) + ZVGlobalClass::GetDpiTransfer(15));
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->height(), ZVGlobalClass::GetDpiTransfer(50));
    // A minimum equal to the maximum fixes the table at the 50 scaled pixels checked above.
    QCOMPARE(table->minimumHeight(), table->maximumHeight());

    // The wheel passes over the template list unless it has focus.
    combo->setEnabled(true);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    // An angle delta of -120 is one notch downwards; sent to a combo box without focus it must
    // leave the first entry selected.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    QCOMPARE(combo->currentIndex(), 0);
}

void tst_ZVMeaMetricsFlow::templateList()
{
    // Five templates with zero rows, among them a hidden name, a dotted name and one whose name
    // already ends in .ini.
    for (const char* name : {"b", "A", "v1.2", ".hidden", "Zeta.ini"})
        FlowTest::writeTemplateFile(QLatin1String(name), "Number=0\n");
    QDir folder(ZVMeaMetricsFlow::TemplateFolder());
    // Beside them an upper-case extension, a text file and a folder whose name ends in .ini; none
    // of the three may be listed.
    QFile(folder.filePath(QStringLiteral("upper.INI"))).open(QIODevice::WriteOnly);
    QFile(folder.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    QVERIFY(folder.mkdir(QStringLiteral("folder.ini")));

    MetricsFlowFixture f;
    QStringList listed;
    for (int i = 0; i < f.templates()->count(); ++i)
        listed.append(f.templates()->itemText(i));
    // Only files ending in lowercase .ini are listed, one suffix dropped, hidden names kept,
    // sorted without regard to case: a case-sensitive order would have put Zeta.ini before b.
    QCOMPARE(listed, (QStringList{".hidden", "A", "b", "v1.2", "Zeta.ini"}));

    // "v1.2" runs v1.2.ini, not v1.ini.
    FlowTest::writeTemplate(QStringLiteral("v1.2"), kTwoRows);
    FlowTest::writeTemplate(QStringLiteral("v1"), {kTwoRows.first()});
    f.chooseTemplate(QStringLiteral("v1.2"));
    MetricsFlowFixture::click(f.button("pushButtonApply"));
    // Two rows show that v1.2.ini with its two rows was read, not v1.ini with one.
    QCOMPARE(f.column(0).size(), 2);
}

void tst_ZVMeaMetricsFlow::saveTemplate()
{
    ZVMeaGraphItem::s_uiPrecision = 2;
    // The first line is 3 by 4 pixels, length 5, and the second is vertical, length 10; at
    // precision 2 they show as 5.00 and 10.00.
    BuildingFixture f({QLineF(10, 10, 13, 14), QLineF(10, 50, 10, 60)});
    QVERIFY2(f.line, qPrintable(f.why));
    QCOMPARE(f.column(3), (QStringList{"5.00", "10.00"}));
    auto* second = qobject_cast<QComboBox*>(f.table()->cellWidget(1, 1));
    QVERIFY(second);
    // The vertical line drawn downwards measures -90.00 as an angle, and the standard follows the
    // chosen type at once.
    second->setCurrentText(QStringLiteral("Angle"));
    // Only row 0 gets a typed tolerance; row 1 keeps its shown 0.000.
    f.table()->item(0, 2)->setText(QStringLiteral("0.25"));
    QCOMPARE(f.column(3), (QStringList{"5.00", "-90.00"}));

    f.nameEdit()->setText(QStringLiteral("Probe"));
    MetricsFlowFixture::click(f.button("pushButtonSave"));
    QCOMPARE(PanelTest::messages(), QStringList{"Save: Save Success."});

    const QString path = ZVMeaMetricsFlow::TemplatePath(QStringLiteral("Probe"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Compared as canonical paths so that a symbolic link in the configuration location does not
    // fail the check.
    QVERIFY2(QFileInfo(path).canonicalFilePath() == QDir(config).canonicalPath() + QStringLiteral("/metricsFlow/Probe.ini"),
             qPrintable(path));
    QVERIFY2(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")), qPrintable(path));
    QSettings saved(path, QSettings::IniFormat);
    QStringList keys;
    // QSettings reports grouped keys as "Number0/Type" and so on, so one sorted list covers the
    // count and every row.
    for (const QString& key : saved.allKeys())
        keys.append(key + QLatin1Char('=') + saved.value(key).toString());
    keys.sort();
    // The typed tolerance is saved as typed (0.25), the untouched one with three decimals, and the
    // standards at the precision of 2.
    QStringList expected{"Number=2", "Number0/DataType=Length", "Number0/Standard=5.00", "Number0/Tolerance=0.25",
                                "Number0/Type=Line", "Number0/TypeNo=1", "Number1/DataType=Angle", "Number1/Standard=-90.00",
                                "Number1/Tolerance=0.000", "Number1/Type=Line", "Number1/TypeNo=1"};
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(f.templates()->findText(QStringLiteral("Probe")), 0);
    // A successful save leaves build mode and the check box label returns to Start.
    QVERIFY(!f.buildBox()->isChecked());
    QCOMPARE(f.buildBox()->text(), QStringLiteral("Start Building A Metrics Flow"));
}

// Only an exact-case duplicate asks; names that cannot be file names are refused.
void tst_ZVMeaMetricsFlow::saveName_data()
{
    // name is typed before Save, answer is queued for any question, messages and files are what
    // must follow, and overwritten says whether Probe.ini was replaced.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("overwritten");

    const QString asked = QStringLiteral("Metrics Flow: The name already exists. Still Save?");
    const QString saved = QStringLiteral("Save: Save Success.");
    const QString refused = QStringLiteral("Metrics Flow: The template name is not valid.");
    const QStringList before{"Probe.ini"};
    QTest::newRow("new name") << "Second" << 0 << QStringList{saved} << QStringList{"Probe.ini", "Second.ini"} << false;
    QTest::newRow("duplicate, no") << "Probe" << 0 << QStringList{asked} << before << false;
    QTest::newRow("duplicate, yes") << "Probe" << 1 << QStringList{asked, saved} << before << true;
    // A name differing only in case is saved beside Probe.ini without a question.
    QTest::newRow("other case") << "probe" << 0 << QStringList{saved} << QStringList{"Probe.ini", "probe.ini"} << false;
    QTest::newRow("dotted") << "v1.2" << 0 << QStringList{saved} << QStringList{"Probe.ini", "v1.2.ini"} << false;
    // An answer is queued for the refused names too, yet they are refused without any question, so
    // the queued yes is never used.
    QTest::newRow("empty") << "" << 1 << QStringList{refused} << before << false;
    QTest::newRow("dot") << "." << 1 << QStringList{refused} << before << false;
    QTest::newRow("dot dot") << ".." << 1 << QStringList{refused} << before << false;
    QTest::newRow("slash") << "../escape" << 1 << QStringList{refused} << before << false;
    QTest::newRow("backslash") << "a\\b" << 1 << QStringList{refused} << before << false;
}

void tst_ZVMeaMetricsFlow::saveName()
{
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, files);
    QFETCH(bool, overwritten);

    // Probe.ini starts with two rows, so a count of 2 afterwards shows it was left alone.
    FlowTest::writeTemplate(QStringLiteral("Probe"), kTwoRows);
    MetricsFlowFixture f;
    MetricsFlowFixture::click(f.buildBox());
    ZVMessageBox::QueueTestAnswer(answer);
    f.nameEdit()->setText(name);
    MetricsFlowFixture::click(f.button("pushButtonSave"));
    QCOMPARE(PanelTest::messages(), messages);
    QCOMPARE(FlowTest::templateFiles(), files);
    // Checked for every row, so the "../escape" name can never have written next to the templates
    // folder.
    QCOMPARE(QFileInfo::exists(ZVMeaMetricsFlow::TemplateFolder() + QStringLiteral("/../escape.ini")), false);
    QSettings probe(ZVMeaMetricsFlow::TemplatePath(QStringLiteral("Probe")), QSettings::IniFormat);
    // The fixture has drawn nothing, so an overwrite saves an empty table: Number 0 and no row
    // groups.
    QCOMPARE(probe.value(QStringLiteral("Number")).toInt(), overwritten ? 0 : 2);
    QCOMPARE(probe.childGroups().isEmpty(), overwritten);
    // A save leaves build mode; a refused or declined one keeps it, as the last message shows.
    const bool saved = messages.last().startsWith(QLatin1String("Save:"));
    QCOMPARE(f.buildBox()->isChecked(), !saved);
    QStringList listed;
    for (int i = 0; i < f.templates()->count(); ++i)
        listed.append(f.templates()->itemText(i) + QStringLiteral(".ini"));
    listed.sort();
    QCOMPARE(listed, files);
}

// A file where the templates folder goes makes the save fail.
void tst_ZVMeaMetricsFlow::saveFailure()
{
    FlowTest::writeTemplate(QStringLiteral("Probe"), kTwoRows);
    MetricsFlowFixture f;
    // The templates are removed after the fixture has listed Probe, so the list still holds it
    // while the folder is gone.
    FlowTest::removeTemplates();
    // A plain file at the folder's path makes writing any template inside it fail.
    QFile blocker(ZVMeaMetricsFlow::TemplateFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    MetricsFlowFixture::click(f.buildBox());
    f.nameEdit()->setText(QStringLiteral("Second"));
    MetricsFlowFixture::click(f.button("pushButtonSave"));
    // The template's name and why it could not be written follow the text.
    QCOMPARE(PanelTest::messages(),
             QStringList{QStringLiteral("Save: Save failed.\n%1 (Not a directory)")
                             .arg(QDir::cleanPath(ZVMeaMetricsFlow::TemplatePath(QStringLiteral("Second"))))});
    QCOMPARE(f.templates()->count(), 1);
    QCOMPARE(f.templates()->itemText(0), QStringLiteral("Probe"));
    // After the failure the panel stays in build mode with Save enabled.
    QVERIFY(f.buildBox()->isChecked());
    QVERIFY(f.button("pushButtonSave")->isEnabled());
    // The blocking file is left in place and not turned into a folder.
    QVERIFY(QFileInfo(ZVMeaMetricsFlow::TemplateFolder()).isFile());
}

// A template that cannot be read is replaced whole by a save under its name.
void tst_ZVMeaMetricsFlow::saveOverBrokenTemplate()
{
    // The group header has no closing bracket, so the file cannot be read; the leftover key must
    // not survive the save.
    FlowTest::writeTemplateFile(QStringLiteral("Probe"), "Number=3\n[Number0\nType=Line\nleftover=1\n");
    MetricsFlowFixture f;
    MetricsFlowFixture::click(f.buildBox());
    f.nameEdit()->setText(QStringLiteral("Probe"));
    ZVMessageBox::QueueTestAnswer(1);
    MetricsFlowFixture::click(f.button("pushButtonSave"));
    QCOMPARE(PanelTest::messages(),
             (QStringList{"Metrics Flow: The name already exists. Still Save?", "Save: Save Success."}));
    QSettings saved(ZVMeaMetricsFlow::TemplatePath(QStringLiteral("Probe")), QSettings::IniFormat);
    QCOMPARE(saved.status(), QSettings::NoError);
    // Only the count remains, since the building table has no rows, and the file now reads without
    // error.
    QCOMPARE(saved.allKeys(), QStringList{"Number"});
    QCOMPARE(saved.value(QStringLiteral("Number")).toInt(), 0);
    QCOMPARE(FlowTest::templateFiles(), QStringList{"Probe.ini"});
}

void tst_ZVMeaMetricsFlow::failedSaveKeepsTemplate_data()
{
    // One row per way of making the write fail, as ZVTest provides them.
    ZVTest::addWriteFailureRows();
}

// A template saved over an earlier one that cannot be written keeps the earlier file, leaves no
// temporary file and names the file and why.
void tst_ZVMeaMetricsFlow::failedSaveKeepsTemplate()
{
    QFETCH(ZVTest::WriteFailure, failure);
    // A readable one-row template whose bytes must be unchanged after the failed save.
    const QByteArray earlier("[General]\nNumber=1\n\n[Number0]\nType=Line\nTypeNo=1\nDataType=Length\nTolerance=0.100\nStandard=1.000\n");
    FlowTest::writeTemplateFile(QStringLiteral("Probe"), earlier);
    MetricsFlowFixture f;
    MetricsFlowFixture::click(f.buildBox());
    f.nameEdit()->setText(QStringLiteral("Probe"));
    ZVMessageBox::QueueTestAnswer(1);
    QString reason;
    {
        ZV_WRITE_FAILURE(scope, failure, ZVMeaMetricsFlow::TemplateFolder(), 4);
        MetricsFlowFixture::click(f.button("pushButtonSave"));
        // The failure scope is ended before its reason is read, and that reason must appear in the
        // message.
        scope.end();
        reason = scope.reason();
    }
    const QString path = ZVMeaMetricsFlow::TemplatePath(QStringLiteral("Probe"));
    QCOMPARE(ZVTest::fileBytes(path), earlier);
    QCOMPARE(FlowTest::templateFiles(), QStringList{"Probe.ini"});
    // Nothing else, such as a temporary file, may be left in the folder beside Probe.ini.
    QCOMPARE(ZVTest::strayFiles(ZVMeaMetricsFlow::TemplateFolder(), {QStringLiteral("Probe.ini")}), QStringList());
    QCOMPARE(PanelTest::messages(), (QStringList{"Metrics Flow: The name already exists. Still Save?",
                                                 QStringLiteral("Save: Save failed.\n%1 (%2)").arg(QDir::cleanPath(path), reason)}));
}

void tst_ZVMeaMetricsFlow::deleteTemplate_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");

    // Deleting v1.2 removes v1.2.ini only, not v1.ini.
    QTest::newRow("yes") << "v1.2" << 1 << QStringList{"A.ini", "v1.ini"};
    QTest::newRow("no") << "v1.2" << 0 << QStringList{"A.ini", "v1.2.ini", "v1.ini"};
    // Choosing v1 removes v1.ini and keeps v1.2.ini, so the chosen name is matched exactly.
    QTest::newRow("the one without dot") << "v1" << 1 << QStringList{"A.ini", "v1.2.ini"};
}

void tst_ZVMeaMetricsFlow::deleteTemplate()
{
    QFETCH(QString, chosen);
    QFETCH(int, answer);
    QFETCH(QStringList, left);

    for (const char* name : {"A", "v1", "v1.2"})
        FlowTest::writeTemplate(QLatin1String(name), kTwoRows);
    MetricsFlowFixture f;
    f.chooseTemplate(chosen);
    ZVMessageBox::QueueTestAnswer(answer);
    MetricsFlowFixture::click(f.button("pushButtonDelete"));
    // The question is asked once whatever the answer.
    QCOMPARE(PanelTest::messages(), QStringList{"Metrics Flow: Are you sure to delete the metrics flow template?"});
    QCOMPARE(FlowTest::templateFiles(), left);
    // The combo box keeps as many entries as files remain.
    QCOMPARE(f.templates()->count(), left.size());
}

// Templates that cannot be read give no rows and, at the Run, one message; a missing one gives
// no rows silently.
void tst_ZVMeaMetricsFlow::badTemplates_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty keeps the file, "nothing" removes it after the panel listed it, and "folder" removes
    // it and makes a folder at the same path.
    QTest::addColumn<QString>("replacement"); // what takes the file's place after it was listed
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("message");

    const QByteArray row0 = "[Number0]\nType=Line\nTypeNo=1\nDataType=Length\nTolerance=0.1\nStandard=1\n";
    const QByteArray row2 = "[Number2]\nType=Line\nTypeNo=1\nDataType=Length\nTolerance=0.1\nStandard=3\n";
    // row2 is renamed to Number1 so the good case has two consecutive groups.
    QTest::newRow("good") << QByteArray("Number=2\n") + row0 + QByteArray(row2).replace("Number2", "Number1") << "" << 2 << false;
    QTest::newRow("missing") << QByteArray("Number=1\n") + row0 << "nothing" << 0 << false;
    QTest::newRow("no Number") << row0 << "" << 0 << false;
    QTest::newRow("Number 0") << QByteArray("Number=0\n") + row0 << "" << 0 << false;
    QTest::newRow("empty file") << QByteArray() << "" << 0 << false;
    QTest::newRow("a folder") << QByteArray("Number=1\n") + row0 << "folder" << 0 << true;
    QTest::newRow("not an ini") << QByteArray("Number=1\n[Number0\nType=Line\n") << "" << 0 << true;
    // The comment line takes the file over 4 MiB, which is refused with a message even though the
    // rows before it are valid.
    QTest::newRow("over 4 MiB") << QByteArray("Number=1\n") + row0 + "; " + QByteArray(4 * 1024 * 1024, 'x') + "\n" << "" << 0
                                << true;
    QTest::newRow("Number text") << QByteArray("Number=many\n") + row0 << "" << 0 << true;
    QTest::newRow("Number negative") << QByteArray("Number=-1\n") + row0 << "" << 0 << true;
    QTest::newRow("Number fraction") << QByteArray("Number=1.5\n") + row0 << "" << 0 << true;
    QTest::newRow("Number list") << QByteArray("Number=1, 2\n") + row0 << "" << 0 << true;
    // 10001 rows are refused with a message, while 10000 is accepted and only the one group
    // present becomes a row.
    QTest::newRow("Number too large") << QByteArray("Number=10001\n") + row0 << "" << 0 << true;
    QTest::newRow("Number 10000, one group") << QByteArray("Number=10000\n") + row0 << "" << 1 << false;
    // With Number 3 and groups 0 and 2, the absent group 1 is skipped and two rows remain.
    QTest::newRow("a group missing") << QByteArray("Number=3\n") + row0 + row2 << "" << 2 << false;
    // A group without the row keys gives no row, while the good group before it still does.
    QTest::newRow("a group of other keys") << QByteArray("Number=2\n") + row0 + "[Number1]\nColour=red\n" << "" << 1 << false;
}

void tst_ZVMeaMetricsFlow::badTemplates()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, replacement);
    QFETCH(int, rows);
    QFETCH(bool, message);

    FlowTest::writeTemplateFile(QStringLiteral("bad"), content);
    MetricsFlowFixture f;
    const QString path = ZVMeaMetricsFlow::TemplatePath(QStringLiteral("bad"));
    // Done after the fixture has listed the file, so the template is chosen from the list but is
    // gone or a folder when Run reads it.
    if (!replacement.isEmpty())
        QVERIFY(QFile::remove(path));
    if (replacement == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    f.chooseTemplate(QStringLiteral("bad"));
    MetricsFlowFixture::click(f.button("pushButtonApply"));
    QCOMPARE(f.table()->rowCount(), rows);
    QCOMPARE(PanelTest::messages(),
             message ? QStringList{"Metrics Flow: The metrics flow template cannot be read."} : QStringList());
    // Run stays checked even when nothing could be loaded.
    QVERIFY(f.button("pushButtonApply")->isChecked());
    // The fixture's armed list holds one entry only when rows were loaded.
    QCOMPARE(f.armed.size(), rows > 0 ? 1 : 0);

    // Later events of the run read it again without a message.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(PanelTest::messages().size(), message ? 1 : 0);
}

// The enabling of every control after a sequence of clicks.
void tst_ZVMeaMetricsFlow::modes_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("expected");

    // Expected outputs of state(): enabled controls first, then the checked boxes.
    const QStringList idle;
    const QStringList building{"Name", "Save", "Build checked"};
    const QStringList applying{"Template", "Run", "Delete", "Apply checked"};
    const QStringList running{"Template", "Run", "Delete", "Apply checked", "Run checked"};
    const QStringList finished{"Template", "Run", "Delete", "Export", "Apply checked"};
    QTest::newRow("start") << QStringList{} << idle;
    QTest::newRow("build") << QStringList{"build"} << building;
    QTest::newRow("build, stop") << QStringList{"build", "build"} << idle;
    QTest::newRow("build, save") << QStringList{"build", "save"} << idle;
    // Saving under ".." is refused, so building goes on.
    QTest::newRow("build, refused save") << QStringList{"build", "name ..", "save"} << building;
    QTest::newRow("build, apply") << QStringList{"build", "apply"} << applying;
    QTest::newRow("apply") << QStringList{"apply"} << applying;
    QTest::newRow("apply, stop") << QStringList{"apply", "apply"} << idle;
    QTest::newRow("apply, build") << QStringList{"apply", "build"} << building;
    QTest::newRow("run") << QStringList{"apply", "run"} << running;
    QTest::newRow("run, stop") << QStringList{"apply", "run", "run"} << applying;
    QTest::newRow("run, build") << QStringList{"apply", "run", "build"} << building;
    // With the template list cleared, Run is refused and the panel stays in plain applying.
    QTest::newRow("run without template") << QStringList{"apply", "no template", "run"} << applying;
    // Two draws for the template's two rows finish the run: Run is unchecked and Export enabled.
    QTest::newRow("run to the end") << QStringList{"apply", "run", "draw", "draw"} << finished;
    QTest::newRow("finished, run again") << QStringList{"apply", "run", "draw", "draw", "run"} << running;
    QTest::newRow("finished, stop applying") << QStringList{"apply", "run", "draw", "draw", "apply"} << idle;
    QTest::newRow("finished, build") << QStringList{"apply", "run", "draw", "draw", "build"} << building;
}

void tst_ZVMeaMetricsFlow::modes()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, expected);

    FlowTest::writeTemplate(QStringLiteral("Probe"), kTwoRows);
    MetricsFlowFixture f;
    // The host is shown before any click, so the clicks reach visible controls.
    QVERIFY(ZVTest::showAndWait(&f.host));
    for (const QString& action : actions) {
        if (action == QLatin1String("build"))
            MetricsFlowFixture::click(f.buildBox());
        else if (action == QLatin1String("apply"))
            MetricsFlowFixture::click(f.applyBox());
        else if (action == QLatin1String("run"))
            MetricsFlowFixture::click(f.button("pushButtonApply"));
        else if (action == QLatin1String("save"))
            MetricsFlowFixture::click(f.button("pushButtonSave"));
        else if (action.startsWith(QLatin1String("name ")))
            f.nameEdit()->setText(action.mid(5));
        else if (action == QLatin1String("no template"))
            f.templates()->clear();
        else if (action == QLatin1String("draw"))
            f.draw(QStringLiteral("1"));
        else
            QFAIL(qPrintable(action));
    }
    QCOMPARE(state(f), expected);
    // Each check box label must follow its state, Stop when checked and Start when not.
    QCOMPARE(f.applyBox()->text(), f.applyBox()->isChecked() ? QStringLiteral("Stop Applying A Metrics Flow")
                                                             : QStringLiteral("Start Applying A Metrics Flow"));
    QCOMPARE(f.buildBox()->text(), f.buildBox()->isChecked() ? QStringLiteral("Stop Building A Metrics Flow")
                                                             : QStringLiteral("Start Building A Metrics Flow"));
}

// A typed tolerance reaches the graphic at once; the next rebuild shows and keeps three decimals.
void tst_ZVMeaMetricsFlow::buildingTolerance()
{
    // A horizontal line of 30 pixels and a vertical one of 40, with tolerances starting at zero
    // and shown with three decimals.
    BuildingFixture f({QLineF(10, 10, 40, 10), QLineF(10, 50, 10, 90)});
    QVERIFY2(f.line, qPrintable(f.why));
    QVERIFY(ZVTest::showAndWait(&f.host));
    QCOMPARE(f.column(2), (QStringList{"0.000", "0.000"}));
    const QList<ZVMEAMetricsFlowData*> list = f.records();
    QCOMPARE(list.size(), 2);
    ZVMeaGraphItem* second = list.at(1)->pGrpItem;

    QTableWidget* table = f.table();
    table->setCurrentCell(1, 2);
    // F2 opens the cell editor, which is then the line edit inside the table's viewport.
    QTest::keyClick(table, Qt::Key_F2);
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("0.12345"));
    QTest::keyClick(editor, Qt::Key_Enter);
    // Polled, since the value reaches the graphic after the editor commits; the full 0.12345 is
    // kept and only the second graphic changes.
    QTRY_COMPARE(second->m_dTolerance, 0.12345);
    QCOMPARE(list.at(0)->pGrpItem->m_dTolerance, 0.0);
    QCOMPARE(f.column(2), (QStringList{"0.000", "0.12345"}));

    // A new precision rebuilds the table: the tolerance becomes 0.123 in both cell and graphic,
    // and the standards show 30.00 and 40.00 at two decimals.
    ZVMeaPluginsMgr::SetPrecision(2);
    QCOMPARE(f.column(2), (QStringList{"0.000", "0.123"}));
    QCOMPARE(second->m_dTolerance, 0.123);
    QCOMPARE(f.column(3), (QStringList{"30.00", "40.00"}));
}

// Another data type in a row's box rebuilds the table with that type's value as standard.
void tst_ZVMeaMetricsFlow::buildingDataType()
{
    ZVMeaGraphItem::s_uiPrecision = 1;
    // The diagonal from (10,10) to (40,40) is about 42.43 long, 42.4 at precision 1; the vertical
    // line is 40.0.
    BuildingFixture f({QLineF(10, 10, 40, 40), QLineF(10, 50, 10, 90)});
    QVERIFY2(f.line, qPrintable(f.why));
    QVERIFY(ZVTest::showAndWait(&f.host));
    QCOMPARE(f.column(3), (QStringList{"42.4", "40.0"}));

    QPointer<QComboBox> combo = qobject_cast<QComboBox*>(f.table()->cellWidget(0, 1));
    QVERIFY(combo);
    QCOMPARE(combo->objectName(), QStringLiteral("0"));
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i));
    QCOMPARE(entries, (QStringList{"Length", "Angle"}));

    // The next entry, chosen with the arrow key; the box that signals is deleted later, never
    // inside its own signal.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(f.column(1), (QStringList{"Angle", "Length"}));
    QCOMPARE(f.column(3), (QStringList{"-45.0", "40.0"}));
    // The rebuilt row gets a new box with the same object name, "0".
    QCOMPARE(qobject_cast<QComboBox*>(f.table()->cellWidget(0, 1))->objectName(), QStringLiteral("0"));
    const QList<ZVMEAMetricsFlowData*> list = f.records();
    QCOMPARE(list.at(0)->eDataType, int(ZVGRAPH_DATA_ANGLE));
    QCOMPARE(list.at(0)->strValue, QStringLiteral("-45.0"));
    // Only once deferred deletions run is the old box gone, so the QPointer turns null there and
    // not during its own signal.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!combo);
}

// Rows the manager no longer has are left alone.
void tst_ZVMeaMetricsFlow::buildingStaleRow()
{
    BuildingFixture f(parallelLines(3));
    QVERIFY2(f.line, qPrintable(f.why));
    // A graphic goes without an event: the table lags by one row.
    f.view.m_pMgr->DeleteGraphics(f.records().at(2)->pGrpItem);
    const QList<ZVMEAMetricsFlowData*> list = f.records();
    QCOMPARE(list.size(), 2);
    QCOMPARE(f.table()->rowCount(), 3);

    // Editing the tolerance of row 2, which has no record, must leave both remaining graphics at
    // zero.
    f.table()->item(2, 2)->setText(QStringLiteral("0.5"));
    QCOMPARE(list.at(0)->pGrpItem->m_dTolerance, 0.0);
    QCOMPARE(list.at(1)->pGrpItem->m_dTolerance, 0.0);

    auto* stale = qobject_cast<QComboBox*>(f.table()->cellWidget(2, 1));
    QVERIFY(stale);
    // Changing the data type of the stale row changes no record, but the rebuild that follows
    // brings the table down to the manager's two rows.
    stale->setCurrentText(QStringLiteral("Angle"));
    QCOMPARE(list.at(0)->eDataType, int(ZVGRAPH_DATA_LENGTH));
    QCOMPARE(list.at(1)->eDataType, int(ZVGRAPH_DATA_LENGTH));
    QCOMPARE(f.table()->rowCount(), 2);
}

// Refreshes hand their old boxes to deleteLater; once those are gone each row has one box.
void tst_ZVMeaMetricsFlow::buildingKeepsOneComboPerRow()
{
    BuildingFixture f(parallelLines(5));
    QVERIFY2(f.line, qPrintable(f.why));
    // Each notification rebuilds the table and hands the old boxes to deleteLater, so until the
    // flush below they would still count as children.
    for (int i = 0; i < 100; ++i)
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the flush exactly five boxes are left, one in column 1 of each row.
    QCOMPARE(f.table()->findChildren<QComboBox*>().size(), 5);
    for (int row = 0; row < 5; ++row)
        QVERIFY(qobject_cast<QComboBox*>(f.table()->cellWidget(row, 1)));
}

// Without a live manager the panel shows no rows; Reset and run steps do nothing.
void tst_ZVMeaMetricsFlow::withoutManager()
{
    FlowTest::writeTemplate(QStringLiteral("Probe"), kTwoRows);
    MetricsFlowFixture f;
    MetricsFlowFixture::click(f.buildBox());
    // Dropped while building, so later notifications, toggles and Run find no manager.
    f.view.dropManager();
    QVERIFY(!f.panel->GetMeaPluginsMgr());
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(f.table()->rowCount(), 0);

    // Building is switched off and on again with no manager behind it.
    MetricsFlowFixture::click(f.buildBox());
    MetricsFlowFixture::click(f.buildBox());
    f.chooseTemplate(QStringLiteral("Probe"));
    MetricsFlowFixture::click(f.button("pushButtonApply"));
    QCOMPARE(f.table()->rowCount(), 0);
    // Run still becomes checked, but nothing is loaded, nothing is armed and no message appears.
    QVERIFY(f.button("pushButtonApply")->isChecked());
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QVERIFY(f.armed.isEmpty());
    QVERIFY(PanelTest::messages().isEmpty());
}

// Building with two lines and the template list, grabbed: one data-type box per row, the
// standards, and the templates in the list.
void tst_ZVMeaMetricsFlow::grabBuilding()
{
    FlowTest::writeTemplate(QStringLiteral("Probe"), kTwoRows);
    FlowTest::writeTemplate(QStringLiteral("Second"), kTwoRows);
    // One horizontal line of 30 pixels and one diagonal from (10,50) to (40,80).
    BuildingFixture f({QLineF(10, 10, 40, 10), QLineF(10, 50, 40, 80)});
    QVERIFY2(f.line, qPrintable(f.why));
    // A fixed scaled size keeps the grabbed image the same from run to run.
    f.host.resize(ZVGlobalClass::GetDpiTransfer(520), ZVGlobalClass::GetDpiTransfer(700));
    QVERIFY(ZVTest::showAndWait(&f.host));
    qobject_cast<QComboBox*>(f.table()->cellWidget(1, 1))->setCurrentText(QStringLiteral("Angle"));
    // The layout counts as settled when the build box lies below the table and the panel has its
    // size hint's height.
    const auto settled = [&f] {
        return f.buildBox()->geometry().top() > f.table()->geometry().bottom() && f.panel->height() == f.panel->sizeHint().height();
    };
    QTRY_VERIFY(settled());
    const QImage image = f.panel->grab().toImage();
    QVERIFY(PanelTest::saveGrab(QPixmap::fromImage(image), QStringLiteral("metricsflow_building")));
    QCOMPARE(f.column(1), (QStringList{"Length", "Angle"}));
    // At precision 3 the standards are 30.000 and, for the diagonal as an angle, -45.000.
    QCOMPARE(f.column(3), (QStringList{"30.000", "-45.000"}));
    for (int row = 0; row < 2; ++row) {
        QWidget* combo = f.table()->cellWidget(row, 1);
        QVERIFY(combo->isVisible());
        // Each box must be visible and lie wholly inside the table's viewport.
        QVERIFY(f.table()->viewport()->rect().contains(combo->geometry()));
    }
    QCOMPARE(f.templates()->count(), 2);
}

void tst_ZVMeaMetricsFlow::panelGoneDuringMessages_data()
{
    // Each step leads to a message box while the panel is alive.
    QTest::addColumn<QString>("step");
    QTest::newRow("Save, success message") << "save";
    QTest::newRow("Save, name exists") << "save again";
    QTest::newRow("Delete, question") << "delete";
    QTest::newRow("Run, template unreadable") << "run";
}

void tst_ZVMeaMetricsFlow::panelGoneDuringMessages()
{
    QFETCH(QString, step);
    FlowTest::writeTemplate(QStringLiteral("Probe"), kTwoRows);
    // A template whose Number is text, so Run on it must show the unreadable message.
    FlowTest::writeTemplateFile(QStringLiteral("broken"), QByteArray("Number=many\n"));
    // One drawn line gives the building table a row to save.
    BuildingFixture f({QLineF(10, 10, 13, 14)});
    QVERIFY2(f.line, qPrintable(f.why));
    // Save is the default slot; the other steps choose their template and switch to the Run or
    // Delete slot.
    const char* slot = "on_pushButtonSave_clicked";
    if (step == QLatin1String("save") || step == QLatin1String("save again")) {
        f.nameEdit()->setText(step == QLatin1String("save") ? QStringLiteral("New") : QStringLiteral("Probe"));
    } else {
        f.chooseTemplate(step == QLatin1String("run") ? QStringLiteral("broken") : QStringLiteral("Probe"));
        slot = step == QLatin1String("run") ? "on_pushButtonApply_clicked" : "on_pushButtonDelete_clicked";
    }
    QPointer<ZVMeaMetricsFlow> panel = f.panel;
    QString shown;
    // The fixture destroys the panel when the next message box opens and puts its text in shown.
    f.destroyPanelInNextBox(&shown);
    if (step == QLatin1String("run")) {
        // Run is checked first and its slot is called with true, as a click would do.
        f.button("pushButtonApply")->setChecked(true);
        QMetaObject::invokeMethod(panel, slot, Q_ARG(bool, true));
    } else {
        QMetaObject::invokeMethod(panel, slot);
    }
    // No modal action may be left waiting, the box must have been shown and the panel must be
    // gone.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    QVERIFY(!shown.isEmpty());
    QVERIFY(panel.isNull());
    if (step == QLatin1String("delete"))
        QVERIFY(FlowTest::templateFiles().contains(QStringLiteral("Probe.ini")));
}

// The test class is declared in this source file, so its moc output is included below.
ZV_TEST_MAIN(tst_ZVMeaMetricsFlow)
#include "tst_zvmeametricsflow.moc"
