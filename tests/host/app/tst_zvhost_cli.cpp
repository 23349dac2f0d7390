/*
 * Starts the built zvhost and zvsample programs as child processes with every display variable
 * removed, then checks their exit codes, both output channels and what they leave in a fresh
 * temporary folder. The run helper launches a program from the test executable's own directory,
 * waits up to 30 seconds and packs the exit code, stdout and stderr into a Run. Each data function
 * lists argument rows, and the matching test fetches a row, runs the program inside a new
 * QTemporaryDir and compares the results. Rows of zvsample that expect a written folder are also
 * checked with ZVHostSample::IsComplete.
 */
#include "ZVHostSample.h"
#include "zvtest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace
{
struct Run
{
    // The code stays -1 when the program did not finish in time and becomes -2 when it ended
    // abnormally; otherwise it holds the exit code.
    int code = -1;
    QString out;
    QString err;
};

// Runs the program @p name of the build with @p arguments and no display at all, in @p folder.
Run run(const QString& name, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these removed the child has no display or platform to pick, so usage, version and
    // errors must all come out without one.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(variable));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    // The program is looked up next to the test binary, not on PATH.
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(name), arguments);
    Run result;
    // After 30000 ms the child is killed and waited for, so it does not outlive the test; the
    // returned Run then keeps code -1 and empty output.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash or kill gives -2, which no data row expects, so the comparison of codes fails.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}
} // namespace

// The command lines of zvhost and zvsample: usage, version and errors come without a display,
// and zvsample writes its sample only into a folder it was given.
class tst_ZVHostCli : public QObject
{
    Q_OBJECT

private slots:
    void zvhostWithoutDisplay_data();
    void zvhostWithoutDisplay();
    void zvsampleTakesOneFolder_data();
    void zvsampleTakesOneFolder();
};

void tst_ZVHostCli::zvhostWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: " << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "--no-splash" << "";
    QTest::newRow("--help-all") << QStringList{"--help-all"} << 0 << "-platform <value>" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "zvhost 1." << "";
    // --help still wins when it comes after a path and another option.
    QTest::newRow("help after paths and options") << QStringList{"--no-splash", "somewhere", "--help"} << 0 << "Usage: "
                                                  << "";
    // Rows with code 2 expect nothing on stdout and their message on stderr; the test adds the
    // usage check for them.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << "Unknown option 'bogus'.";
    QTest::newRow("unknown single-dash word") << QStringList{"-bogus"} << 2 << "" << "Unknown option 'bogus'.";
    QTest::newRow("option without its value") << QStringList{"--grab"} << 2 << "" << "Missing value after '--grab'.";
    QTest::newRow("unknown merge mode") << QStringList{"--merge", "blend"} << 2 << "" << "unknown merge mode 'blend'";
    QTest::newRow("size that is no size") << QStringList{"--size", "big"} << 2 << "" << "the size 'big' is not";
}

void tst_ZVHostCli::zvhostWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Run result = run(QStringLiteral("zvhost"), arguments, dir.path());
    QCOMPARE(result.code, code);
    // contains() with an empty expected string always passes, so a row's "" constrains nothing,
    // and only the other channel is checked.
    QVERIFY2(result.out.contains(out), qPrintable(result.out));
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    // An error comes with the usage, on the error channel.
    if (code != 0) {
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.contains(QLatin1String("Usage: ")), qPrintable(result.err));
    }
    // Nothing is written where the program was started.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_ZVHostCli::zvsampleTakesOneFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("written"); // the folder that holds the sample afterwards, or empty

    QTest::newRow("a folder") << QStringList{"sample"} << 0 << "sample";
    // After --, -odd is taken as a folder name, not as an option.
    QTest::newRow("a folder named like an option, after --") << QStringList{"--", "-odd"} << 0 << "-odd";
    QTest::newRow("no folder") << QStringList() << 2 << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "";
    QTest::newRow("an option") << QStringList{"--verbose"} << 2 << "";
    QTest::newRow("two folders") << QStringList{"one", "two"} << 2 << "";
    QTest::newRow("a folder and an option") << QStringList{"sample", "-x"} << 2 << "";
}

void tst_ZVHostCli::zvsampleTakesOneFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Run result = run(QStringLiteral("zvsample"), arguments, dir.path());
    QCOMPARE(result.code, code);
    // Rows that write a folder need no usage text; the others need it on stdout when the code is 0
    // (--help) and on stderr on failure.
    QVERIFY2((code == 0 ? result.out : result.err).contains(QLatin1String("usage: zvsample <folder>")) || !written.isEmpty(),
             qPrintable(result.out + result.err));
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (written.isEmpty()) {
        QCOMPARE(entries, QStringList());
        return;
    }
    // The folder must hold exactly one entry, the row's folder, so no stray files sit beside it.
    QCOMPARE(entries, QStringList{written});
    QVERIFY(ZVHostSample::IsComplete(QDir(dir.path()).filePath(written)));
}

ZV_TEST_MAIN(tst_ZVHostCli)
#include "tst_zvhost_cli.moc"
