/*
 * Qt Test cases for the class count table panel, driven through TableFixture. The fixture attaches
 * the panel as an observer, activates it with one view's manager, fills that manager with classes
 * and points, and reads back the table rows and the total labels. Refresh cases compare the rows
 * with the counts they were built from. Export cases swap ZVPanelCommon::s_getSaveFileName for a
 * lambda and click the export button. They then check the dialog arguments, the xlsx sheet written
 * into a temporary directory, the warning message log, and which files are left behind.
 */
#include "ZVMeaManualCountTableUI.h"

#include "ZVGlobalClass.h"
#include "ZVMeaClassCntMgr.h"
#include "zvcontrolrow.h"
#include "zvmeapanelfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"
#include "zvxlsxread.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

namespace
{
// A class count table panel activated with the manager of one view.
struct TableFixture
{
    TableFixture()
        : view(QRectF(0, 0, 400, 300))
    {
        // Attaching comes first so that ZVMeaGraphItem::sNotify calls in the tests reach this
        // panel.
        ZVMeaPluginsMgr::AttachObserver(&panel);
        // The codes test shows that this activation already refreshes the panel, while the manager
        // still has no class.
        panel.ActivateControlUI(view.m_pMgr);
    }

    ZVMeaClassCntMgr* classes() const { return view.m_pMgr->GetClassCntMgr(); }
    QTableWidget* table() const { return panel.findChild<QTableWidget*>(QStringLiteral("tableWidget")); }
    QString label(const char* name) const { return panel.findChild<QLabel*>(QLatin1String(name))->text(); }

    // Makes one class per entry of @p counts with that many points.
    void fill(const QList<int>& counts)
    {
        for (int i = 0; i < counts.size(); ++i) {
            // The new class is selected through m_iCurClass before its points are added, so each
            // AddPoint goes to class i. Each point gets its own position (5 + k, 5 + i).
            classes()->NewClassType();
            classes()->m_iCurClass = i;
            for (int k = 0; k < counts.at(i); ++k)
                classes()->AddPoint(QPointF(5 + k, 5 + i));
        }
    }

    // Returns the table's rows, cells joined by "|".
    QStringList rows() const
    {
        QStringList all;
        for (int row = 0; row < table()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table()->columnCount(); ++column)
                cells.append(table()->item(row, column) ? table()->item(row, column)->text() : QStringLiteral("<none>"));
            all.append(cells.join(QLatin1Char('|')));
        }
        return all;
    }

    // view is declared before panel, so it is built first and destroyed after the panel.
    MeaViewSet view;
    ZVMeaManualCountTableUI panel;
};
} // namespace

class tst_ZVMeaManualCountTableUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void plugin();
    void form();
    void refresh_data();
    void refresh();
    void codes();
    void longRows();
    void exportFile_data();
    void exportFile();
    void exportFailures_data();
    void exportFailures();
    void failedExportKeepsFile_data();
    void failedExportKeepsFile();
    void withoutManager();
};

void tst_ZVMeaManualCountTableUI::init()
{
    // Qt Test calls init before each test function, so shared panel test state from one case does
    // not reach the next.
    PanelTest::reset();
}

void tst_ZVMeaManualCountTableUI::plugin()
{
    const ZVControlRow row{QStringLiteral("ZVMeaManualCountTablePlugin"), QStringLiteral("CTRL_PLUGIN_MEA_MANUAL_COUNT_TABLE"), 10, 1,
                           QStringLiteral("ZVImgAdjustPlugin"), QStringLiteral("ZVMeaManualCountTableUI"), 19, QString()};
    // Compares the control row read from the tallysheet plugin file with the expected values.
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "tallysheet"), row);
}

void tst_ZVMeaManualCountTableUI::form()
{
    ZVMeaManualCountTableUI panel;
    QCOMPARE(panel.objectName(), QStringLiteral("ZVMeaManualCountTableUI"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.GetControlUIType(), 19);
    QCOMPARE(panel.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
    // The frame title is checked to be null, not merely empty.
    QVERIFY(panel.GetFrameTitle().isNull());
    ZV_FIND_CHILD(layout, QHBoxLayout, &panel, "horizontalLayout");
    QCOMPARE(panel.layout(), layout);
    QCOMPARE(layout->contentsMargins(), QMargins());
    const struct
    {
        const char* name;
        const char* text;
    } labels[] = {{"label_2", "Total Class :"}, {"labelTotalCountx", "Total Count :"}, {"labelTotalClass", ""}, {"labelTotalCount", ""}};
    for (const auto& l : labels) {
        auto* label = panel.findChild<QLabel*>(QLatin1String(l.name));
        QVERIFY2(label, l.name);
        QCOMPARE(label->text(), QLatin1String(l.text));
    }
    ZV_FIND_CHILD(button, QPushButton, &panel, "pushButtonExportToExcel");
    QCOMPARE(button->text(), QStringLiteral("Export To Excel"));
    ZV_FIND_CHILD(table, QTableWidget, &panel, "tableWidget");
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(PanelTest::headers(table), (QStringList{"Name", "Count", "Percentage"}));
    for (int c = 0; c < table->columnCount(); ++c)
        QCOMPARE(table->columnWidth(c), ZVGlobalClass::GetDpiTransfer(120));
}

void tst_ZVMeaManualCountTableUI::refresh_data()
{
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("total");

    QTest::newRow("header only") << QList<int>{} << QStringList{} << "0" << "0";
    // Classes without points still get rows, with 0.00%, even though the total is zero.
    QTest::newRow("classes without points") << QList<int>{0, 0} << QStringList{"Class1|0|0.00%", "Class2|0|0.00%"} << "2" << "0";
    // The total is 1 + 2 + 5 = 8, so 1/8 shows as 12.50% and 5/8 as 62.50%, always with two
    // decimals.
    QTest::newRow("three classes") << QList<int>{1, 2, 5} << QStringList{"Class1|1|12.50%", "Class2|2|25.00%", "Class3|5|62.50%"}
                                   << "3" << "8";
}

void tst_ZVMeaManualCountTableUI::refresh()
{
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, rows);
    QFETCH(QString, classes);
    QFETCH(QString, total);

    TableFixture f;
    f.fill({4, 4, 4, 4}); // an older table, replaced
    f.panel.UpdateControlUI();
    // The classes are cleared and refilled, so the second refresh must replace the four older
    // rows. For "header only" that leaves no rows at all.
    f.classes()->DeleteAll();
    f.fill(counts);
    f.panel.UpdateControlUI();
    QCOMPARE(f.rows(), rows);
    QCOMPARE(f.label("labelTotalClass"), classes);
    QCOMPARE(f.label("labelTotalCount"), total);
}

// A count point (code 14) refreshes the table; the other codes do not.
void tst_ZVMeaManualCountTableUI::codes()
{
    TableFixture f;
    f.fill({1});
    // Codes 0 to 15 except the count point are sent straight to UpdateObserver with null data, and
    // none of them may refresh the table.
    for (int code = 0; code <= 15; ++code) {
        if (code == ZVMEA_NOTIFY_COUNT_POINT)
            continue;
        f.panel.UpdateObserver(code, nullptr);
    }
    // The activation refreshed the panel before the class was made.
    QCOMPARE(f.label("labelTotalCount"), QStringLiteral("0"));
    QCOMPARE(f.table()->rowCount(), 0);
    // A graphics change sent through the static notifier does not refresh the table either.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(f.table()->rowCount(), 0);
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_COUNT_POINT, nullptr);
    QCOMPARE(f.rows(), QStringList{"Class1|1|100.00%"});
    QCOMPARE(f.label("labelTotalCount"), QStringLiteral("1"));

    // A rename shows with the next refresh only.
    f.classes()->m_lstClass[0].strName = QStringLiteral("Nuclei");
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(f.rows(), QStringList{"Class1|1|100.00%"});
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_COUNT_POINT, nullptr);
    QCOMPARE(f.rows(), QStringList{"Nuclei|1|100.00%"});
}

// Rows longer than the table write the table's columns only, shorter ones leave cells empty.
void tst_ZVMeaManualCountTableUI::longRows()
{
    QTableWidget table(0, 3);
    // The first list is not written as a row; the other three become rows 0 to 2. The column count
    // stays 3, the five-cell row is cut to three, "b" fills only column 0, and the empty list
    // leaves a row with no items.
    ZVMeaManualCountTableUI::FillTable(&table, {{"Name", "Count", "Percentage"}, {"a", "1", "50%", "extra", "more"}, {"b"}, {}});
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(table.item(0, 2)->text(), QStringLiteral("50%"));
    QCOMPARE(table.item(1, 0)->text(), QStringLiteral("b"));
    QVERIFY(!table.item(1, 1));
    QVERIFY(!table.item(2, 0));
    // An empty list clears the rows.
    ZVMeaManualCountTableUI::FillTable(&table, {});
    QCOMPARE(table.rowCount(), 0);
}

void tst_ZVMeaManualCountTableUI::exportFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("chosen") << "counts.xlsx";
    // The file keeps exactly the name returned, with no suffix added.
    QTest::newRow("without suffix") << "counts";
    // The hook returns an empty string to act as a cancelled dialog.
    QTest::newRow("cancelled") << "";
}

void tst_ZVMeaManualCountTableUI::exportFile()
{
    QFETCH(QString, name);

    QTemporaryDir dir;
    TableFixture f;
    f.fill({1, 3});
    f.panel.UpdateControlUI();
    // The manager's own table goes out, also when the panel's is out of date.
    f.classes()->m_lstClass[0].strName = QStringLiteral("Nuclei");
    QStringList asked;
    QList<QString*> selected;
    ZVPanelCommon::s_getSaveFileName = [&](QWidget* parent, const QString& title, const QString& start, const QString& filter,
                                           QString* chosenFilter) {
        // Records the parent, title, start path and filter passed to the dialog hook.
        asked << (parent == &f.panel ? QStringLiteral("panel") : QStringLiteral("other")) << title << start << filter;
        selected.append(chosenFilter);
        return name.isEmpty() ? QString() : dir.filePath(name);
    };
    ZV_FIND_CHILD(button, QPushButton, &f.panel, "pushButtonExportToExcel");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(asked.size(), 4);
    QCOMPARE(asked.at(0), QStringLiteral("panel"));
    QCOMPARE(asked.at(1), QStringLiteral("Save"));
    const QString desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
    // The start path must be the first desktop location followed by "/ClassCount_" and fourteen
    // digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(desktop) + QStringLiteral("/ClassCount_\\d{14}$"))
                 .match(asked.at(2))
                 .hasMatch(),
             qPrintable(asked.at(2)));
    QCOMPARE(asked.at(3), QStringLiteral("Excel(*.xlsx)"));
    // The hook is called once, with a null chosen-filter pointer.
    QCOMPARE(selected, QList<QString*>{nullptr});

    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // After a cancel nothing is written, and nothing more is checked.
    if (name.isEmpty()) {
        QVERIFY(files.isEmpty());
        return;
    }
    QCOMPARE(files, QStringList{name});
    int sheets = 0;
    const QMap<QString, QString> cells = ZVTest::readSheet(dir.filePath(name), &sheets);
    QCOMPARE(sheets, 1);
    // Classes 1 and 3 give a total of 4, so the sheet holds 25.00% and 75.00%, below one header
    // row.
    const QMap<QString, QString> expected{{"A1", "Name"},   {"B1", "Count"}, {"C1", "Percentage"}, {"A2", "Nuclei"}, {"B2", "1"},
                                          {"C2", "25.00%"}, {"A3", "Class2"}, {"B3", "3"},         {"C3", "75.00%"}};
    QCOMPARE(cells, expected);
    QCOMPARE(f.rows().first(), QStringLiteral("Class1|1|25.00%"));
}

void tst_ZVMeaManualCountTableUI::exportFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "missing/folder/counts.xlsx" << "No such file or directory";
    QTest::newRow("a folder of that name") << "folder.xlsx" << "not a regular file";
    QTest::newRow("full device") << "/dev/full" << "not a regular file";
}

// An export that writes nothing says so, with the file's name and why.
void tst_ZVMeaManualCountTableUI::exportFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    // This directory makes the "a folder of that name" row target a directory instead of a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    TableFixture f;
    f.fill({1, 3});
    f.panel.UpdateControlUI();
    // An absolute path such as /dev/full is used as it is; a relative path is placed in the
    // temporary directory.
    const QString file = QDir::isAbsolutePath(path) ? path : dir.filePath(path);
    ZVPanelCommon::s_getSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return file; };
    ZV_FIND_CHILD(button, QPushButton, &f.panel, "pushButtonExportToExcel");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(PanelTest::messages(),
             QStringList{QStringLiteral("Warning: Can't open file for writting!\n%1 (%2)").arg(file, reason)});
    QCOMPARE(ZVMessageBox::GetTestLog().first().parent, static_cast<QWidget*>(&f.panel));
    // A failed export leaves no file in the directory.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void tst_ZVMeaManualCountTableUI::failedExportKeepsFile_data()
{
    ZVTest::addWriteFailureRows();
}

// An export over an earlier one that cannot be written whole keeps the earlier file, leaves no
// temporary file and names the file and why.
void tst_ZVMeaManualCountTableUI::failedExportKeepsFile()
{
    QFETCH(ZVTest::WriteFailure, failure);
    QTemporaryDir dir;
    TableFixture f;
    f.fill({1, 3, 2});
    const QString file = dir.filePath(QStringLiteral("counts.xlsx"));
    ZVPanelCommon::s_getSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return file; };
    ZV_FIND_CHILD(button, QPushButton, &f.panel, "pushButtonExportToExcel");
    // The first export succeeds with more than 2048 bytes and logs no message, giving an earlier
    // file to protect.
    QTest::mouseClick(button, Qt::LeftButton);
    const QByteArray earlier = ZVTest::fileBytes(file);
    QVERIFY(earlier.size() > 2048);
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
    // The extra point makes the second export's content differ from the earlier file.
    f.classes()->AddPoint(QPointF(20, 20));
    QString reason;
    {
        // Arms the row's write failure on the temporary directory with 2048 bytes, which the size
        // check above keeps below a full export.
        ZV_WRITE_FAILURE(scope, failure, dir.path(), 2048);
        QTest::mouseClick(button, Qt::LeftButton);
        scope.end();
        // The reason is taken after the scope ends and is used in the expected warning.
        reason = scope.reason();
    }
    QCOMPARE(ZVTest::fileBytes(file), earlier);
    // Only counts.xlsx may remain, so no temporary file is left behind.
    QCOMPARE(ZVTest::strayFiles(dir.path(), {QStringLiteral("counts.xlsx")}), QStringList());
    QCOMPARE(PanelTest::messages(), QStringList{QStringLiteral("Warning: Can't open file for writting!\n%1 (%2)").arg(file, reason)});
}

// Without a view the panel shows no counts and exports nothing.
void tst_ZVMeaManualCountTableUI::withoutManager()
{
    TableFixture f;
    f.fill({2});
    f.panel.UpdateControlUI();
    QCOMPARE(f.rows(), QStringList{"Class1|2|100.00%"});
    // Without the manager, a count-point notification empties the table and sets both labels to
    // empty text, not "0".
    f.view.dropManager();
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_COUNT_POINT, nullptr);
    QVERIFY(f.rows().isEmpty());
    QVERIFY(f.label("labelTotalCount").isEmpty());
    QVERIFY(f.label("labelTotalClass").isEmpty());
    int asked = 0;
    ZVPanelCommon::s_getSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
        ++asked;
        return QString();
    };
    ZV_FIND_CHILD(button, QPushButton, &f.panel, "pushButtonExportToExcel");
    QTest::mouseClick(button, Qt::LeftButton);
    // The export button then opens no dialog at all.
    QCOMPARE(asked, 0);

    // A panel that was never activated also leaves its labels empty on refresh.
    ZVMeaManualCountTableUI fresh;
    fresh.UpdateControlUI();
    QVERIFY(fresh.findChild<QLabel*>(QStringLiteral("labelTotalClass"))->text().isEmpty());
}

ZV_TEST_MAIN(tst_ZVMeaManualCountTableUI)
#include "tst_zvmeamanualcounttableui.moc"
