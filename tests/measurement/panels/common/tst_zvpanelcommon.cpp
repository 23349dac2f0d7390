/*
 * Checks the shared panel helpers one at a time through Qt Test's data-driven slots, where each
 * *_data slot fills the table that its namesake fetches one row at a time. Pure string helpers
 * (export name, file-name check, fixed-width field, filter suffix) are called directly. The save
 * dialog is answered by a handler queued before the call, and the write-failure report is read
 * back from the message box test log. Number reading is run under a temporarily changed default
 * locale, which is put back before the result is compared.
 */
#include "ZVPanelCommon.h"
#include "ZVMessageBox.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// Qt Test runs these private slots in declaration order and pairs each slot with its *_data table.
class tst_ZVPanelCommon : public QObject
{
    Q_OBJECT

private slots:
    void defaultExportName();
    void validFileName_data();
    void validFileName();
    void fixedWidthField_data();
    void fixedWidthField();
    void filterSuffix_data();
    void filterSuffix();
    void saveDialogAppendsSelectedSuffix_data();
    void saveDialogAppendsSelectedSuffix();
    void readPositiveNumber_data();
    void readPositiveNumber();
    void reportWriteFailure_data();
    void reportWriteFailure();
};

void tst_ZVPanelCommon::defaultExportName()
{
    // The expected name is the first desktop location, a slash, the prefix as given, and exactly
    // fourteen digits at the end.
    const QString name = ZVPanelCommon::DefaultExportName(QStringLiteral("Measurement_Data_"));
    const QString desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
    // value(0) gives an empty string when no desktop location exists, so this stops the pattern
    // from collapsing to an anchor on the prefix alone.
    QVERIFY(!desktop.isEmpty());
    // The desktop path is escaped so that any regex characters in it match literally; the name is
    // printed when the match fails.
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(desktop)
                                + QStringLiteral("/Measurement_Data_\\d{14}$"))
                 .match(name)
                 .hasMatch(),
             qPrintable(name));
}

void tst_ZVPanelCommon::validFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    // Only the names "", "." and ".." and any name holding a slash or backslash are rejected;
    // "...", a lone blank and a leading dot are accepted.
    QTest::newRow("plain") << "MetricsFlow" << true;
    QTest::newRow("with dots") << "v1.2" << true;
    QTest::newRow("leading dot") << ".hidden" << true;
    QTest::newRow("three dots") << "..." << true;
    QTest::newRow("blank") << " " << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("leading slash") << "/etc" << false;
    QTest::newRow("up and out") << "../x" << false;
    QTest::newRow("backslash") << "a\\b" << false;
}

void tst_ZVPanelCommon::validFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(ZVPanelCommon::IsValidFileName(name), valid);
}

void tst_ZVPanelCommon::fixedWidthField_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("blanks");
    // Blanks are width minus length, but never below zero: 22 in 24 gives 2, 23 in 23 gives 0, and
    // 30 in 23 gives 0 with the text left uncut.
    QTest::newRow("22 in 23") << 22 << 23 << 1;
    QTest::newRow("23 in 23") << 23 << 23 << 0;
    QTest::newRow("30 in 23") << 30 << 23 << 0;
    QTest::newRow("empty in 23") << 0 << 23 << 23;
    QTest::newRow("22 in 24") << 22 << 24 << 2;
    QTest::newRow("23 in 24") << 23 << 24 << 1;
    QTest::newRow("30 in 24") << 30 << 24 << 0;
    QTest::newRow("empty in 24") << 0 << 24 << 24;
}

void tst_ZVPanelCommon::fixedWidthField()
{
    QFETCH(int, length);
    QFETCH(int, width);
    QFETCH(int, blanks);
    const QString text(length, QLatin1Char('x'));
    // The returned field and the appended field must agree, and the append must keep the "ab"
    // already in the line ahead of the padding.
    QCOMPARE(ZVPanelCommon::FixedWidthField(text, width), QString(blanks, QLatin1Char(' ')) + text);
    QString line = QStringLiteral("ab");
    ZVPanelCommon::AppendFixedWidthField(line, text, width);
    QCOMPARE(line, QStringLiteral("ab") + QString(blanks, QLatin1Char(' ')) + text);
}

void tst_ZVPanelCommon::filterSuffix_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    // The suffix is taken from the first "*." pattern only, so "INI File(*.ini);;All(*)" gives
    // "ini", and a filter without one gives an empty string.
    QTest::newRow("xlsx") << "Excel(*.xlsx)" << "xlsx";
    QTest::newRow("text") << "txtfile(*.txt)" << "txt";
    QTest::newRow("first of two") << "INI File(*.ini);;All(*)" << "ini";
    QTest::newRow("no pattern") << "All files" << "";
}

void tst_ZVPanelCommon::filterSuffix()
{
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QCOMPARE(ZVPanelCommon::FilterSuffix(filter), suffix);
}

void tst_ZVPanelCommon::saveDialogAppendsSelectedSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // A bare name gets the suffix of the selected filter, while a name with its own suffix keeps
    // it as typed, in upper case too.
    QTest::newRow("no suffix") << "report" << "report.xlsx";
    QTest::newRow("own suffix") << "report.PDF" << "report.PDF";
}

// Qt's own file dialog (the offscreen platform has no native one) is answered by typing a name.
void tst_ZVPanelCommon::saveDialogAppendsSelectedSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Resetting the seams makes the call below open the real dialog that the queued handler
    // answers.
    ZVPanelCommon::ResetSeams();
    // The handler has to be queued before the call because the modal dialog blocks until it is
    // accepted.
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit);
        // The whole path is typed so that the chosen file lands in the temporary folder.
        nameEdit->setText(dir.filePath(typed));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QString selected;
    const QString path = ZVPanelCommon::s_getSaveFileName(nullptr, QStringLiteral("Save"), dir.path(),
                                                          QStringLiteral("Excel(*.xlsx)"), &selected);
    // A count of zero shows that the handler ran, so a dialog really came up and was answered.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    QCOMPARE(path, dir.filePath(expected));
}

void tst_ZVPanelCommon::reportWriteFailure_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("with a reason") << "No space left on device"
                                   << "Can't open file for writting!\n%1 (No space left on device)";
    // When the reason is empty, the parenthesised part is left out entirely rather than shown
    // empty.
    QTest::newRow("without a reason") << "" << "Can't open file for writting!\n%1";
}

// The failed export names the file as chosen and the system's reason under the panels' text.
void tst_ZVPanelCommon::reportWriteFailure()
{
    QFETCH(QString, reason);
    QFETCH(QString, text);
    // The path is only quoted in the message; nothing is written to it.
    const QString path = QStringLiteral("/data/out.xlsx");
    QWidget parent;
    // The log is cleared first so that exactly the one call below is counted.
    ZVMessageBox::ClearTestLog();
    ZVPanelCommon::ReportWriteFailure(&parent, path, reason);
    const QList<_tagZVMESSAGE_CALL> log = ZVMessageBox::GetTestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().parent, &parent);
    QCOMPARE(log.first().title, QStringLiteral("Warning"));
    QCOMPARE(log.first().text, text.arg(path));
}

ZV_TEST_MAIN(tst_ZVPanelCommon)
void tst_ZVPanelCommon::readPositiveNumber_data()
{
    QTest::addColumn<QLocale::Language>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    const QLocale::Language c = QLocale::C;
    const QLocale::Language german = QLocale::German;
    const QLocale::Language english = QLocale::English;
    // In C only the dot is a decimal point; a comma makes the whole text no number, and zero,
    // negatives, overflow, inf and nan all read as 0.
    QTest::newRow("C: 0.5") << c << "0.5" << 0.5;
    QTest::newRow("C: 100.00") << c << "100.00" << 100.0;
    QTest::newRow("C: 1e3") << c << "1e3" << 1000.0;
    QTest::newRow("C: 0,5 is no number") << c << "0,5" << 0.0;
    QTest::newRow("C: 1,234 is no number") << c << "1,234" << 0.0;
    QTest::newRow("C: empty") << c << "" << 0.0;
    QTest::newRow("C: text") << c << "abc" << 0.0;
    QTest::newRow("C: 0") << c << "0" << 0.0;
    QTest::newRow("C: -5") << c << "-5" << 0.0;
    QTest::newRow("C: 1e999") << c << "1e999" << 0.0;
    QTest::newRow("C: inf") << c << "inf" << 0.0;
    QTest::newRow("C: nan") << c << "nan" << 0.0;
    // Under German the comma works and the C form is also taken, with the dot always read as a
    // decimal point: "1.234" gives 1.234, not 1234.
    QTest::newRow("German: 0,5") << german << "0,5" << 0.5;
    QTest::newRow("German: 0.5 in C") << german << "0.5" << 0.5;
    QTest::newRow("German: 1.234 is C, not 1234") << german << "1.234" << 1.234;
    QTest::newRow("German: 512.25 is C") << german << "512.25" << 512.25;
    QTest::newRow("German: -0,5") << german << "-0,5" << 0.0;
    // The English group separator is refused as well, so "1,234" reads as 0.
    QTest::newRow("English: 1,234 is no number") << english << "1,234" << 0.0;
    QTest::newRow("English: 2.5") << english << "2.5" << 2.5;
}

void tst_ZVPanelCommon::readPositiveNumber()
{
    QFETCH(QLocale::Language, language);
    QFETCH(QString, text);
    QFETCH(double, value);
    // The earlier default is captured and restored before QCOMPARE, because a failing compare
    // returns at once and would leave the next rows running under this row's locale.
    const QLocale before;
    QLocale::setDefault(QLocale(language));
    const double read = ZVPanelCommon::ReadPositiveNumber(text);
    QLocale::setDefault(before);
    QCOMPARE(read, value);
}

#include "tst_zvpanelcommon.moc"
