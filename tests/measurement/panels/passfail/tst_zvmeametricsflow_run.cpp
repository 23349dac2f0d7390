/*
 * Qt Test cases for the Metrics Flow panel: the pass rule, a run that fills the results table,
 * tool arming row by row, stepping back when graphics are deleted, ignoring nested or surplus
 * events, and the PDF and workbook exports. Each test writes a template "Probe" with FlowTest,
 * builds a MetricsFlowFixture, chooses the template, clicks Run (pushButtonApply) and then draws
 * values as graphics. It then checks the table columns, the tools recorded as armed, the
 * notification codes the recorder saw and the messages PanelTest collected. init and cleanup clear
 * the templates so each test starts from its own "Probe". Export tests replace
 * ZVPanelCommon::s_getSaveFileName with a lambda, so the path is chosen without a dialog.
 */
#include "ZVMeaMetricsFlow.h"

#include "ZVGlobalClass.h"

#include "zvmetricsflowfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"
#include "zvxlsxread.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>


namespace
{
// A row of the tool "Line" with data type "Length", in the order type, "1", data type, tolerance,
// standard; the export test shows tolerance and standard as columns C and D.
TemplateRowSpec lineRow(const QString& tolerance, const QString& standard)
{
    return {QStringLiteral("Line"), QStringLiteral("1"), QStringLiteral("Length"), tolerance, standard};
}

// A template of @p n rows, alternately of the tools "Line" and "Rectangle", each passing at 1.
QList<TemplateRowSpec> rowsOf(int n)
{
    QList<TemplateRowSpec> rows;
    for (int i = 0; i < n; ++i) {
        // Odd indexes give Rectangle rows, even ones Line rows, so rowsOf(3) is Line, Rectangle,
        // Line, which is the armed order runSteps expects; with tolerance 0.5 and standard 1, a
        // value such as "1.25" passes every row.
        rows.append(i % 2 ? TemplateRowSpec{QStringLiteral("Rectangle"), QStringLiteral("2"), QStringLiteral("Area"),
                                            QStringLiteral("0.5"), QStringLiteral("1")}
                          : lineRow(QStringLiteral("0.5"), QStringLiteral("1")));
    }
    return rows;
}

// Returns @p n copies of @p text, or an empty list when @p n is zero or less.
QStringList repeated(const QString& text, int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(text);
    return list;
}

// Runs the template "Probe", written before the panel was made, and draws @p values, one graphic
// each.
void run(MetricsFlowFixture& f, const QStringList& values)
{
    // The template is chosen before Run is clicked, and graphics are drawn only after the run has
    // armed its first tool.
    f.chooseTemplate(QStringLiteral("Probe"));
    MetricsFlowFixture::click(f.button("pushButtonApply"));
    for (const QString& value : values)
        f.draw(value);
}

// Returns the number of pages of the PDF document @p pdf.
int pageCount(const QByteArray& pdf)
{
    // The lookahead rejects a following letter, so the page tree node "/Type /Pages" is not
    // counted and only leaf page objects are.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    int n = 0;
    // The whole document: fromLatin1 of a QByteArray would stop at its first NUL byte.
    QRegularExpressionMatchIterator it = page.globalMatch(QString::fromLatin1(pdf.constData(), pdf.size()));
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Returns how many pixels of @p image inside @p rect are close to @p colour.
int pixelsNear(const QImage& image, const QRect& rect, QColor colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel must lie within 59 of the target either way, and alpha is ignored; for
            // example (40, 30, 210) counts as near pure blue (0, 0, 255).
            if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60
                && std::abs(c.blue() - colour.blue()) < 60)
                ++n;
        }
    }
    return n;
}
} // namespace

// QTest runs these slots in declaration order and calls init before each test and cleanup after
// it; a slot ending in _data feeds rows to the slot of the same name.
class tst_ZVMeaMetricsFlowRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void isPass_data();
    void isPass();
    void runTable_data();
    void runTable();
    void runSteps();
    void deleteStepsBack_data();
    void deleteStepsBack();
    void templateEmptiedDuringRun_data();
    void templateEmptiedDuringRun();
    void nestedEvents();
    void moreGraphicsThanRows();
    void exportFile_data();
    void exportFile();
    void exportFailures_data();
    void exportFailures();
    void failedExportKeepsFile_data();
    void failedExportKeepsFile();
    void pdfPages_data();
    void pdfPages();
    void grab();
    void panelGoneDuringSummary();
};

void tst_ZVMeaMetricsFlowRun::initTestCase()
{
    // Runs once, before any panel or graphic is made, so the graph items' static properties exist
    // for every test.
    ZVMeaGraphItem::InitStaticProperty();
}

void tst_ZVMeaMetricsFlowRun::init()
{
    PanelTest::reset();
    FlowTest::removeTemplates();
    // Precision 3 is why tolerance and standard appear as "0.500" and "1.000" in the table and in
    // the workbook.
    ZVMeaGraphItem::s_uiPrecision = 3;
}

void tst_ZVMeaMetricsFlowRun::cleanup()
{
    // Leaves no template behind, so the next test's "Probe" holds only the rows it writes.
    FlowTest::removeTemplates();
}

// Every boundary written in decimals passes; one last decimal beyond fails.
void tst_ZVMeaMetricsFlowRun::isPass_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("tolerance");
    QTest::addColumn<bool>("pass");

    const char* standards[] = {"0", "1.0", "2.5", "12.345", "1000.0", "-3.7", "123456.789"};
    const char* tolerances[] = {"0.1", "0.3", "0.05", "0.001", "0.7", "2.2"};
    for (const char* s : standards) {
        for (const char* t : tolerances) {
            const QString tol = QLatin1String(t);
            // Counts the digits after the point in the tolerance, with a floor of 3; "0.001" gives
            // 5 - 1 - 1 = 3 and "0.05" gives 3 through the floor, so every tolerance listed here
            // gives 3.
            const int decimals = std::max(3, tol.size() - tol.indexOf(QLatin1Char('.')) - 1);
            const double sd = QString::fromLatin1(s).toDouble();
            const double td = tol.toDouble();
            // One unit in the next decimal place: 1e-4 when decimals is 3.
            const double step = std::pow(10.0, -(decimals + 1));
            // The boundary is formatted to the decimals and parsed again in isPass, so the actual
            // is the decimal boundary and not the raw double sum; standard "2.5" with tolerance
            // "0.05" gives "2.550", which must pass.
            QTest::addRow("%s + %s", s, t) << QString::number(sd + td, 'f', decimals) << QString::fromLatin1(s) << tol << true;
            QTest::addRow("%s - %s", s, t) << QString::number(sd - td, 'f', decimals) << QString::fromLatin1(s) << tol << true;
            // One step past the boundary with one more digit; for 2.5 and 0.05 the value is
            // "2.5501", which must fail.
            QTest::addRow("%s + %s and a last decimal", s, t)
                << QString::number(sd + td + step, 'f', decimals + 1) << QString::fromLatin1(s) << tol << false;
            QTest::addRow("%s - %s and a last decimal", s, t)
                << QString::number(sd - td - step, 'f', decimals + 1) << QString::fromLatin1(s) << tol << false;
        }
    }
    // In doubles, 1.1 - 1.0 is 0.10000000000000009, just above 0.1, yet this row expects a pass.
    QTest::newRow("1.1 against 1.0 by 0.1") << "1.1" << "1.0" << "0.1" << true;
    // With zero tolerance only the exact value passes; a negative tolerance fails even at
    // equality, and NaN or infinite inputs fail.
    QTest::newRow("exact, no tolerance") << "5" << "5" << "0" << true;
    QTest::newRow("tolerance 0, apart") << "5.000001" << "5" << "0" << false;
    QTest::newRow("negative tolerance") << "5" << "5" << "-0.1" << false;
    QTest::newRow("not a number") << "nan" << "5" << "1" << false;
    QTest::newRow("infinite") << "inf" << "5" << "1" << false;
    QTest::newRow("infinite tolerance") << "5" << "5" << "inf" << false;
}

void tst_ZVMeaMetricsFlowRun::isPass()
{
    QFETCH(QString, actual);
    QFETCH(QString, standard);
    QFETCH(QString, tolerance);
    QFETCH(bool, pass);
    QCOMPARE(ZVMeaMetricsFlow::IsPass(actual.toDouble(), standard.toDouble(), tolerance.toDouble()), pass);
}

void tst_ZVMeaMetricsFlowRun::runTable_data()
{
    QTest::addColumn<QList<TemplateRowSpec>>("rows");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("passes");
    QTest::addColumn<QString>("summary");

    // The summary is passed / total, two spaces, then the percentage with two decimals and "
    // Pass."; 1.101 misses by 0.001.
    QTest::newRow("equal difference") << QList<TemplateRowSpec>{lineRow("0.1", "1.0")} << QStringList{"1.1"}
                                      << QStringList{"Yes"} << "1 / 1  100.00% Pass.";
    QTest::newRow("just beyond") << QList<TemplateRowSpec>{lineRow("0.1", "1.0")} << QStringList{"1.101"}
                                 << QStringList{"No"} << "0 / 1  0.00% Pass.";
    QTest::newRow("below by the tolerance") << QList<TemplateRowSpec>{lineRow("0.3", "1.3")} << QStringList{"1.0"}
                                            << QStringList{"Yes"} << "1 / 1  100.00% Pass.";
    // 1.11 is 0.11 off and fails against 0.1; "5.000" passes with zero tolerance, and the actual
    // column keeps it as drawn and does not reformat it.
    QTest::newRow("three of four") << QList<TemplateRowSpec>{lineRow("0.1", "1.0"), lineRow("0.1", "1.0"), lineRow("0.3", "1.0"),
                                                             lineRow("0", "5")}
                                   << QStringList{"1.1", "1.11", "1.3", "5.000"} << QStringList{"Yes", "No", "Yes", "Yes"}
                                   << "3 / 4  75.00% Pass.";
    // -2 lies exactly 1 from -3 and passes; 2 of 3 rounds to 66.67%.
    QTest::newRow("two of three") << QList<TemplateRowSpec>{lineRow("0.05", "2.5"), lineRow("0.05", "2.5"), lineRow("1", "-3")}
                                  << QStringList{"2.45", "2.449", "-2"} << QStringList{"Yes", "No", "Yes"} << "2 / 3  66.67% Pass.";
}

void tst_ZVMeaMetricsFlowRun::runTable()
{
    QFETCH(QList<TemplateRowSpec>, rows);
    QFETCH(QStringList, values);
    QFETCH(QStringList, passes);
    QFETCH(QString, summary);

    FlowTest::writeTemplate(QStringLiteral("Probe"), rows);
    MetricsFlowFixture f;
    run(f, values);
    // Column 4 holds each actual exactly as drawn and column 5 holds "Yes" or "No".
    QCOMPARE(f.column(4), values);
    QCOMPARE(f.column(5), passes);
    for (int row = 0; row < passes.size(); ++row) {
        // The pass cell's text colour carries the result: blue for "Yes", red for "No".
        const QColor colour = f.table()->item(row, 5)->foreground().color();
        QCOMPARE(colour, passes.at(row) == QLatin1String("Yes") ? QColor(Qt::blue) : QColor(Qt::red));
    }
    // A run that ends shows exactly one message, prefixed with "Metrics Flow: ".
    QCOMPARE(PanelTest::messages(), QStringList{QStringLiteral("Metrics Flow: ") + summary});
}

// A run arms each row's tool in turn, releases the tool after the last and keeps the results.
void tst_ZVMeaMetricsFlowRun::runSteps()
{
    const QList<TemplateRowSpec> rows = rowsOf(3);
    FlowTest::writeTemplate(QStringLiteral("Probe"), rows);
    MetricsFlowFixture f;
    f.chooseTemplate(QStringLiteral("Probe"));
    MetricsFlowFixture::click(f.button("pushButtonApply"));
    // Run arms only the first row's tool; the later tools are armed one per drawn graphic.
    QCOMPARE(f.armed, QStringList{"Line"});
    QCOMPARE(f.recorder.m_lstCodes.count(ZVMEA_NOTIFY_GRAPHICS_CHANGED), 1); // the reset's, ignored
    QCOMPARE(f.table()->currentRow(), 0);
    // The current plugin is the fixture's tool for row 0.
    QCOMPARE(_tagZVGRAPH_OPERATE::pCurGrpPlugin, f.tools.at(0).get());
    QCOMPARE(f.column(1), (QStringList{"Length", "Area", "Length"}));
    // Tolerance and standard are shown at the precision of 3 set in init.
    QCOMPARE(f.column(2), (QStringList{"0.500", "0.500", "0.500"}));
    QCOMPARE(f.column(3), (QStringList{"1.000", "1.000", "1.000"}));

    // Each drawn graphic fills its row, moves the current row on and arms the next row's tool.
    f.draw(QStringLiteral("1"));
    QCOMPARE(f.armed, (QStringList{"Line", "Rectangle"}));
    QCOMPARE(f.table()->currentRow(), 1);
    QCOMPARE(_tagZVGRAPH_OPERATE::pCurGrpPlugin, f.tools.at(1).get());
    f.draw(QStringLiteral("2"));
    QCOMPARE(f.armed, (QStringList{"Line", "Rectangle", "Line"}));
    // Until the last row is filled, the tool is not released and no summary appears.
    QVERIFY(!f.recorder.m_lstCodes.contains(ZVMEA_NOTIFY_RELEASE_TOOL));
    QVERIFY(PanelTest::messages().isEmpty());
    // The third graphic fills the last row: nothing new is armed, the tool is released exactly
    // once and the tool state is cleared.
    f.draw(QStringLiteral("1.5"));
    QCOMPARE(f.armed.size(), 3);
    QCOMPARE(f.recorder.m_lstCodes.count(ZVMEA_NOTIFY_RELEASE_TOOL), 1);
    QVERIFY(!ZVMeaPluginsMgr::m_tMeaToolState.bTool);

    // Run is unchecked without its slot: graphics and results stay; Export is offered.
    QVERIFY(!f.button("pushButtonApply")->isChecked());
    QCOMPARE(f.graphics(), 3);
    QCOMPARE(f.column(4), (QStringList{"1", "2", "1.5"}));
    QCOMPARE(f.column(5), (QStringList{"Yes", "No", "Yes"}));
    QVERIFY(f.button("pushButtonExport")->isEnabled());
    QCOMPARE(PanelTest::messages(), QStringList{"Metrics Flow: 2 / 3  66.67% Pass."});

    // Later graphics change nothing: the run is over.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(f.armed.size(), 3);
    QCOMPARE(f.column(4), (QStringList{"1", "2", "1.5"}));
}

// Deleting graphics during a run steps back to the first row without a graphic.
void tst_ZVMeaMetricsFlowRun::deleteStepsBack_data()
{
    QTest::addColumn<int>("drawn");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<int>("rearmed");

    // With rows Line, Rectangle, Line, the row rearmed is the first without a graphic; deleting
    // either of two graphics leaves one, which fills row 0, so row 1 is rearmed.
    QTest::newRow("the last of two") << 2 << QList<int>{1} << 1;
    QTest::newRow("the first of two") << 2 << QList<int>{0} << 1;
    // Deleting every graphic steps back to row 0.
    QTest::newRow("both") << 2 << QList<int>{1, 0} << 0;
    QTest::newRow("the only one") << 1 << QList<int>{0} << 0;
}

void tst_ZVMeaMetricsFlowRun::deleteStepsBack()
{
    QFETCH(int, drawn);
    QFETCH(QList<int>, deleted);
    QFETCH(int, rearmed);

    const QList<TemplateRowSpec> rows = rowsOf(3);
    FlowTest::writeTemplate(QStringLiteral("Probe"), rows);
    MetricsFlowFixture f;
    run(f, repeated(QStringLiteral("1"), drawn));
    QList<ZVMEAMetricsFlowData*> list;
    // The graphic items are collected before any deletion, because deleting changes what the
    // manager holds.
    f.view.m_pMgr->GetAllMetricsFlowData(list);
    QList<ZVMeaGraphItem*> items;
    for (int index : deleted)
        items.append(list.at(index)->pGrpItem);
    f.armed.clear();
    // Each step back arms a tool, which ends delete mode: the user picks Delete again.
    for (ZVMeaGraphItem* item : items) {
        ZVMeaPluginsMgr::SetGraphicsDeleteState(true);
        // With delete state on, making a graphic current removes it, as the graphics count below
        // shows.
        f.view.m_pMgr->SetCurrentGraphics(item);
    }
    QCOMPARE(f.graphics(), drawn - deleted.size());
    // The tool armed last is the rearmed row's type, and it is also the current plugin.
    QCOMPARE(f.armed.last(), rows.at(rearmed).type);
    QCOMPARE(f.table()->currentRow(), rearmed);
    QCOMPARE(_tagZVGRAPH_OPERATE::pCurGrpPlugin->GetPluginInfo().strName, rows.at(rearmed).type);
    QStringList actual = f.column(4);
    for (int row = 0; row < actual.size(); ++row)
        QCOMPARE(actual.at(row), row < f.graphics() ? QStringLiteral("1") : QStringLiteral("<none>"));
    // Stepping back keeps the run going, so Run stays checked.
    QVERIFY(f.button("pushButtonApply")->isChecked());
}

// A template that lost its rows during a run leaves the step nothing to step back to nor to sum
// up: no summary (no "0 / 0  nan% Pass."), no tool armed or released, Run still checked.
void tst_ZVMeaMetricsFlowRun::templateEmptiedDuringRun_data()
{
    QTest::addColumn<QByteArray>("content");
    // The file is rewritten with a row count of zero.
    QTest::newRow("rewritten without rows") << QByteArray("[General]\nNumber=0\n");
    // A null QByteArray marks the case where the file is removed, not rewritten.
    QTest::newRow("removed") << QByteArray();
}

void tst_ZVMeaMetricsFlowRun::templateEmptiedDuringRun()
{
    QFETCH(QByteArray, content);
    FlowTest::writeTemplate(QStringLiteral("Probe"), rowsOf(3));
    MetricsFlowFixture f;
    run(f, {QStringLiteral("1")});
    // Only a default-constructed QByteArray is null; the rewritten content above is not.
    if (content.isNull())
        QVERIFY(QFile::remove(ZVMeaMetricsFlow::TemplatePath(QStringLiteral("Probe"))));
    else
        FlowTest::writeTemplateFile(QStringLiteral("Probe"), content);
    QList<ZVMEAMetricsFlowData*> list;
    f.view.m_pMgr->GetAllMetricsFlowData(list);
    // The one graphic drawn before the template changed is still there to delete.
    QCOMPARE(list.size(), 1);
    f.armed.clear();
    f.recorder.m_lstCodes.clear();
    ZVMeaPluginsMgr::SetGraphicsDeleteState(true);
    // This deletion makes the panel read the template again, so the table ends with no rows.
    f.view.m_pMgr->SetCurrentGraphics(list.at(0)->pGrpItem);
    QCOMPARE(f.graphics(), 0);
    QCOMPARE(PanelTest::messages(), QStringList());
    QCOMPARE(f.table()->rowCount(), 0);
    QVERIFY(f.armed.isEmpty());
    QVERIFY(!f.recorder.m_lstCodes.contains(ZVMEA_NOTIFY_RELEASE_TOOL));
    QVERIFY(f.button("pushButtonApply")->isChecked());
    QVERIFY(!f.button("pushButtonExport")->isEnabled());
}

// Events that arrive while the panel resets or steps itself change nothing.
void tst_ZVMeaMetricsFlowRun::nestedEvents()
{
    FlowTest::writeTemplate(QStringLiteral("Probe"), rowsOf(3));
    MetricsFlowFixture f;
    int nested = 0;
    // The recorder answers each activate-tool notice by recording the tool and then firing
    // graphics-changed and precision-changed while the panel is still arming; these nested events
    // must not move the run on.
    f.recorder.m_fnAnswer = [&f, &nested](int code, void* data) {
        if (code != ZVMEA_NOTIFY_ACTIVATE_TOOL)
            return;
        f.armed.append(*static_cast<QString*>(data));
        ++nested;
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_PRECISION_CHANGED, nullptr);
    };
    run(f, {QStringLiteral("1"), QStringLiteral("2")});
    // Three arms, from Run and the two draws, each with one nested pair; row 2 still waits for its
    // graphic.
    QCOMPARE(f.armed, (QStringList{"Line", "Rectangle", "Line"}));
    QCOMPARE(nested, 3);
    QCOMPARE(f.column(4), (QStringList{"1", "2", "<none>"}));
    QCOMPARE(f.column(5), (QStringList{"Yes", "No", "<none>"}));
    QCOMPARE(f.table()->currentRow(), 2);
    QVERIFY(f.button("pushButtonApply")->isChecked());
}

// Graphics beyond the template's rows are ignored until some are deleted.
void tst_ZVMeaMetricsFlowRun::moreGraphicsThanRows()
{
    FlowTest::writeTemplate(QStringLiteral("Probe"), rowsOf(2));
    MetricsFlowFixture f;
    run(f, {QStringLiteral("1")});
    // Two graphics come without an event of their own.
    FlowTool* tool = f.tools.at(0).get();
    // The graphics are created through this tool, and m_bFlow marks each as a flow graphic, but no
    // notice reaches the panel.
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = tool;
    for (int i = 0; i < 2; ++i) {
        f.view.m_pMgr->CreateAutoMeasureGraphics({QPointF(5, 5), QPointF(9, 9)});
        tool->last()->m_bFlow = true;
    }
    // One drawn graphic plus two made directly gives 3 graphics against 2 rows.
    QCOMPARE(f.graphics(), 3);
    f.armed.clear();
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QVERIFY(f.armed.isEmpty());
    // After the notice, row 1 stays empty and nothing is armed or summed up, because the graphics
    // outnumber the rows.
    QCOMPARE(f.column(4), (QStringList{"1", "<none>"}));
    QVERIFY(f.button("pushButtonApply")->isChecked());
    QVERIFY(PanelTest::messages().isEmpty());
}

void tst_ZVMeaMetricsFlowRun::exportFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");

    // The suffix is matched without regard to case; a name without a suffix is written as a
    // workbook.
    QTest::newRow("pdf") << "report.pdf" << "pdf";
    QTest::newRow("PDF") << "report.PDF" << "pdf";
    QTest::newRow("Pdf") << "report.Pdf" << "pdf";
    QTest::newRow("xlsx") << "report.xlsx" << "xlsx";
    QTest::newRow("no suffix") << "report" << "xlsx";
    // An empty name makes the stub return a null string, as a cancelled save dialog does, and
    // nothing is written.
    QTest::newRow("cancelled") << "" << "none";
}

void tst_ZVMeaMetricsFlowRun::exportFile()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    FlowTest::writeTemplate(QStringLiteral("Probe"), {lineRow("0.1", "1.0"), TemplateRowSpec{"Rectangle", "2", "Area", "0.5", "12"}});
    MetricsFlowFixture f;
    run(f, {"1.1", "11"});
    QVERIFY(f.button("pushButtonExport")->isEnabled());
    QStringList asked;
    // The stub records the dialog's parent, title, start path and filter in that order, then
    // returns the chosen path.
    ZVPanelCommon::s_getSaveFileName = [&](QWidget* parent, const QString& title, const QString& start, const QString& filter,
                                           QString*) {
        asked << (parent == f.panel ? QStringLiteral("panel") : QStringLiteral("other")) << title << start << filter;
        return name.isEmpty() ? QString() : dir.filePath(name);
    };
    MetricsFlowFixture::click(f.button("pushButtonExport"));
    QCOMPARE(asked.size(), 4);
    QCOMPARE(asked.at(0), QStringLiteral("panel"));
    QCOMPARE(asked.at(1), QStringLiteral("Save"));
    // The start path ends in "MetricsFlow_" and 14 digits; on a mismatch the path is printed.
    QVERIFY2(QRegularExpression(QStringLiteral("/MetricsFlow_\\d{14}$")).match(asked.at(2)).hasMatch(), qPrintable(asked.at(2)));
    QCOMPARE(asked.at(3), QStringLiteral("PDF(*.pdf);; Excel(*.xlsx)"));

    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    if (kind == QLatin1String("none")) {
        QVERIFY(files.isEmpty());
        return;
    }
    // Exactly the chosen file is written, with no temporary or extra file left in the folder.
    QCOMPARE(files, QStringList{name});
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    if (kind == QLatin1String("pdf")) {
        QVERIFY(content.startsWith("%PDF"));
        QCOMPARE(pageCount(content), 1);
        return;
    }
    // A workbook is a zip archive, which begins with "PK".
    QVERIFY(content.startsWith("PK"));
    int sheets = 0;
    const QMap<QString, QString> cells = ZVTest::readSheet(dir.filePath(name), &sheets);
    QCOMPARE(sheets, 1);
    // Tolerance and standard are written as the table shows them, at precision 3, while the actual
    // is kept as drawn.
    const QMap<QString, QString> expected{{"A1", "Type"},      {"B1", "DataType"}, {"C1", "Tolerance"}, {"D1", "Standard"},
                                          {"E1", "Actual"},    {"F1", "Pass"},     {"A2", "Line"},      {"B2", "Length"},
                                          {"C2", "0.100"},     {"D2", "1.000"},    {"E2", "1.1"},       {"F2", "Yes"},
                                          {"A3", "Rectangle"}, {"B3", "Area"},     {"C3", "0.500"},     {"D3", "12.000"},
                                          {"E3", "11"},        {"F3", "No"}};
    QCOMPARE(cells, expected);
}

void tst_ZVMeaMetricsFlowRun::exportFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // The reason in parentheses comes after the file name in the warning.
    QTest::newRow("workbook, folder missing") << "missing/folder/report.xlsx" << "No such file or directory";
    QTest::newRow("PDF, folder missing") << "missing/folder/report.pdf" << "No such file or directory";
    QTest::newRow("workbook, a folder of that name") << "folder.xlsx" << "not a regular file";
    QTest::newRow("PDF, a folder of that name") << "folder.pdf" << "not a regular file";
    // An absolute path such as "/dev/full" is used as given rather than joined to the temporary
    // folder.
    QTest::newRow("workbook, full device") << "/dev/full" << "not a regular file";
}

// An export that writes nothing says so, with the file's name and why.
void tst_ZVMeaMetricsFlowRun::exportFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    // Folders named like the report files make opening those paths as files fail.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
    FlowTest::writeTemplate(QStringLiteral("Probe"), {lineRow("0.1", "1.0")});
    MetricsFlowFixture f;
    run(f, {"1.1"});
    // The log is cleared so that first() below is this export's message box.
    ZVMessageBox::ClearTestLog();
    const QString file = QDir::isAbsolutePath(path) ? path : dir.filePath(path);
    ZVPanelCommon::s_getSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return file; };
    MetricsFlowFixture::click(f.button("pushButtonExport"));
    QCOMPARE(PanelTest::messages(),
             QStringList{QStringLiteral("Warning: Can't open file for writting!\n%1 (%2)").arg(file, reason)});
    // The warning box is parented to the panel.
    QCOMPARE(ZVMessageBox::GetTestLog().first().parent, static_cast<QWidget*>(f.panel));
    // A failed export leaves no file in the folder.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void tst_ZVMeaMetricsFlowRun::failedExportKeepsFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ZVTest::WriteFailure>("failure");
    // Each listed write failure is tried once for the workbook and once for the PDF.
    for (const auto& failure : ZVTest::writeFailures()) {
        QTest::addRow("workbook, %s", qPrintable(failure.first)) << "report.xlsx" << failure.second;
        QTest::addRow("PDF, %s", qPrintable(failure.first)) << "report.pdf" << failure.second;
    }
}

// An export over an earlier one that cannot be written whole keeps the earlier file, leaves no
// temporary file and names the file and why.
void tst_ZVMeaMetricsFlowRun::failedExportKeepsFile()
{
    QFETCH(QString, name);
    QFETCH(ZVTest::WriteFailure, failure);
    QTemporaryDir dir;
    // Six rows make the first export larger than 2048 bytes, the figure also passed to
    // ZV_WRITE_FAILURE below.
    FlowTest::writeTemplate(QStringLiteral("Probe"), rowsOf(6));
    MetricsFlowFixture f;
    run(f, repeated(QStringLiteral("1.25"), 6));
    const QString path = dir.filePath(name);
    ZVPanelCommon::s_getSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return path; };
    MetricsFlowFixture::click(f.button("pushButtonExport"));
    // The first export succeeds, and its bytes are kept to compare against after the failed one.
    const QByteArray earlier = ZVTest::fileBytes(path);
    QVERIFY(earlier.size() > 2048);
    ZVMessageBox::ClearTestLog();
    QString reason;
    {
        ZV_WRITE_FAILURE(scope, failure, dir.path(), 2048);
        MetricsFlowFixture::click(f.button("pushButtonExport"));
        scope.end();
        // The reason is read after end(), and the warning must carry that same reason.
        reason = scope.reason();
    }
    // The earlier file is unchanged byte for byte, and only it remains in the folder.
    QCOMPARE(ZVTest::fileBytes(path), earlier);
    QCOMPARE(ZVTest::strayFiles(dir.path(), {name}), QStringList());
    QCOMPARE(PanelTest::messages(), QStringList{QStringLiteral("Warning: Can't open file for writting!\n%1 (%2)").arg(path, reason)});
}

// A new page begins only when a row follows: the last page is never empty.
void tst_ZVMeaMetricsFlowRun::pdfPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");

    // 33 rows fill exactly one page; the 34th row begins a second page.
    QTest::newRow("1 row") << 1 << 1;
    QTest::newRow("33 rows, the page full") << 33 << 1;
    QTest::newRow("34 rows") << 34 << 2;
    QTest::newRow("40 rows") << 40 << 2;
}

void tst_ZVMeaMetricsFlowRun::pdfPages()
{
    QFETCH(int, rows);
    QFETCH(int, pages);

    QTemporaryDir dir;
    FlowTest::writeTemplate(QStringLiteral("Probe"), rowsOf(rows));
    MetricsFlowFixture f;
    // Every row passes with 1.25, so all rows are filled and Export is enabled.
    run(f, repeated(QStringLiteral("1.25"), rows));
    QVERIFY(f.button("pushButtonExport")->isEnabled());
    const QString path = dir.filePath(QStringLiteral("rows.pdf"));
    ZVPanelCommon::s_getSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return path; };
    MetricsFlowFixture::click(f.button("pushButtonExport"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("%PDF"));
    QCOMPARE(pageCount(content), pages);
}

// A finished run with a pass and a fail, grabbed: blue "Yes", red "No".
void tst_ZVMeaMetricsFlowRun::grab()
{
    FlowTest::writeTemplate(QStringLiteral("Probe"), {lineRow("0.1", "1.0"), TemplateRowSpec{"Rectangle", "2", "Area", "0.5", "12"}});
    MetricsFlowFixture f;
    // Wide enough for every column, at 144 DPI too.
    f.host.resize(ZVGlobalClass::GetDpiTransfer(520), ZVGlobalClass::GetDpiTransfer(700));
    QVERIFY(ZVTest::showAndWait(&f.host));
    run(f, {"1.1", "11"});
    // The new table height reaches the host through a chain of posted layout requests.
    const auto settled = [&f] {
        // Layout is settled once the build box sits below the table and the panel's height matches
        // its size hint.
        return f.buildBox()->geometry().top() > f.table()->geometry().bottom() && f.panel->height() == f.panel->sizeHint().height();
    };
    // QTRY_VERIFY keeps processing events until the layout settles or the timeout passes.
    QTRY_VERIFY(settled());
    const QImage image = f.panel->grab().toImage();
    QVERIFY(PanelTest::saveGrab(QPixmap::fromImage(image), QStringLiteral("metricsflow_run")));
    QTableWidget* table = f.table();
    const auto cellRect = [&](int row, int column) {
        const QRect r = table->visualRect(table->model()->index(row, column));
        // visualRect is in viewport coordinates, so it is mapped to the panel, whose grab is the
        // image.
        return QRect(table->viewport()->mapTo(f.panel, r.topLeft()), r.size());
    };
    // Row 0's pass cell has some blue text pixels and no red ones; row 1 is the reverse.
    QVERIFY(pixelsNear(image, cellRect(0, 5), Qt::blue) > 5);
    QCOMPARE(pixelsNear(image, cellRect(0, 5), Qt::red), 0);
    QVERIFY(pixelsNear(image, cellRect(1, 5), Qt::red) > 5);
    QCOMPARE(pixelsNear(image, cellRect(1, 5), Qt::blue), 0);
}

void tst_ZVMeaMetricsFlowRun::panelGoneDuringSummary()
{
    FlowTest::writeTemplate(QStringLiteral("Probe"), rowsOf(1));
    MetricsFlowFixture f;
    f.chooseTemplate(QStringLiteral("Probe"));
    MetricsFlowFixture::click(f.button("pushButtonApply"));
    // The last graphic ends the run with the summary box, while which the panel goes.
    QPointer<ZVMeaMetricsFlow> panel = f.panel;
    QString shown;
    // The fixture is set to destroy the panel while the next message box is shown and to store
    // that box's text in shown.
    f.destroyPanelInNextBox(&shown);
    f.draw(QStringLiteral("1"));
    // No modal action is left pending once the box has closed.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    // The box text is the bare summary, without the "Metrics Flow: " prefix that the collected
    // messages carry.
    QCOMPARE(shown, QStringLiteral("1 / 1  100.00% Pass."));
    QVERIFY(panel.isNull());
}

// The test class is declared in this .cpp, so its moc output is included right after the main
// macro.
ZV_TEST_MAIN(tst_ZVMeaMetricsFlowRun)
#include "tst_zvmeametricsflow_run.moc"
