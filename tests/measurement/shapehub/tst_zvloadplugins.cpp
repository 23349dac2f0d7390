/*
 * Checks how ZVLoadPlugins<ZVGrpInterface>::LoadPluginsEx scans a folder given relative to the
 * application folder: which files become plug-ins, in what order, what it logs and how its loaded
 * flag gates later calls. Each test builds a temporary folder from a real graphics plug-in, a Qt
 * image-format plug-in, plain text or half a plug-in. It then compares the resulting list with the
 * root objects QPluginLoader holds for the expected files. A message handler installed in init()
 * and removed in cleanup() collects the qDebug lines so the log can be compared line for line.
 */
#include "ZVGrpInterface.h"
#include "ZVLoadPlugins.h"
#include "zvtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QTemporaryDir>

namespace
{
// Debug messages seen since the last init(); tests clear it again before a second call so that
// only that call's lines are compared.
QStringList g_debugLines;
// Handler that was active before init(); cleanup() restores it, and every non-debug message is
// passed on to it so warnings still reach the test log.
QtMessageHandler g_previousHandler = nullptr;

void recordDebug(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only QtDebugMsg is kept, since the loader's per-file results are expected on that level;
    // anything else goes to the earlier handler if there was one.
    if (type == QtDebugMsg)
        g_debugLines.append(message);
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Kinds of file a folder holds: a graphics plug-in, a Qt image-format plug-in, plain text, the
// first half of a graphics plug-in.
enum FileKind { Tool, ImagePlugin, Text, Truncated };

// Path of Qt's own ICO image-format plug-in: a real, loadable plug-in whose root object is not a
// ZVGrpInterface, so the loader has to reject it. The ".so" name ties this to platforms using that
// suffix.
QString imagePluginFile()
{
    return QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqico.so");
}

bool makeFile(const QString& path, FileKind kind)
{
    // QFile::copy does not overwrite, so an older file at the path is removed first.
    QFile::remove(path);
    switch (kind) {
    case Tool:
        return QFile::copy(QStringLiteral(TSTGRPTOOL_FILE), path);
    case ImagePlugin:
        return QFile::copy(imagePluginFile(), path);
    case Text: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("not a plug-in\n") > 0;
    }
    // Keeps only the first half of the tool's bytes, giving a file that starts like the plug-in
    // but cannot be loaded.
    case Truncated: {
        QFile source(QStringLiteral(TSTGRPTOOL_FILE));
        QFile file(path);
        if (!source.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
            return false;
        return file.write(source.read(source.size() / 2)) > 0;
    }
    }
    return false;
}

// Returns the interface of the plug-in file @p path as the loader keeps it (the same root object).
ZVGrpInterface* toolOf(const QString& path)
{
    return qobject_cast<ZVGrpInterface*>(QPluginLoader(path).instance());
}
}

using Files = QList<QPair<QString, int>>;

class tst_ZVLoadPlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsFolder_data();
    void loadsFolder();
    void secondCallChangesNothing();
    void folderWithoutPluginsIsTriedAgain();

private:
    // Returns @p dir as the loader's sub-folder: relative to the application folder, through "..".
    static QString subFolderOf(const QString& dir);
};

void tst_ZVLoadPlugins::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(TSTGRPTOOL_FILE)), TSTGRPTOOL_FILE);
    QVERIFY2(QFile::exists(imagePluginFile()), qPrintable(imagePluginFile()));
}

void tst_ZVLoadPlugins::init()
{
    g_debugLines.clear();
    g_previousHandler = qInstallMessageHandler(recordDebug);
}

void tst_ZVLoadPlugins::cleanup()
{
    qInstallMessageHandler(g_previousHandler);
}

QString tst_ZVLoadPlugins::subFolderOf(const QString& dir)
{
    return QDir(QCoreApplication::applicationDirPath()).relativeFilePath(dir);
}

void tst_ZVLoadPlugins::loadsFolder_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("expectedTools");
    QTest::addColumn<QStringList>("expectedLog");

    // The expected order ".d", "A", "b" is by name without regard to case, with the leading dot
    // sorting first; the text file and the image plug-in are logged with different endings ("."
    // versus "!") and are not added.
    QTest::newRow("names ignoring case, hidden file, text and foreign plug-in")
        << true << Files{{"b", Tool}, {"A", Tool}, {".d", Tool}, {"c", Text}, {"qico", ImagePlugin}}
        << QStringList{".d", "A", "b"}
        << QStringList{".d load successfully !", "A load successfully !", "b load successfully !", "c load failed .",
                       "qico load failed !"};
    QTest::newRow("truncated plug-in skipped")
        << true << Files{{"half", Truncated}, {"tool", Tool}} << QStringList{"tool"}
        << QStringList{"half load failed .", "tool load successfully !"};
    QTest::newRow("only foreign and text files") << true << Files{{"c", Text}, {"qico", ImagePlugin}} << QStringList()
                                                 << QStringList{"c load failed .", "qico load failed !"};
    QTest::newRow("empty folder") << true << Files() << QStringList() << QStringList();
    // create is false, so the folder is never made and the relative path names nothing; the empty
    // log shows the loader does not fall back to scanning the application folder itself.
    QTest::newRow("missing folder: nothing of the application folder tried")
        << false << Files() << QStringList() << QStringList();
}

void tst_ZVLoadPlugins::loadsFolder()
{
    QFETCH(bool, create);
    QFETCH(Files, files);
    QFETCH(QStringList, expectedTools);
    QFETCH(QStringList, expectedLog);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // A "graphics" sub-folder inside the temporary folder, so the missing-folder row can leave it
    // uncreated while the temporary folder itself exists.
    const QString dir = temp.path() + QStringLiteral("/graphics");
    if (create)
        QVERIFY(QDir().mkpath(dir));
    for (const auto& file : files)
        QVERIFY2(makeFile(dir + QLatin1Char('/') + file.first, FileKind(file.second)), qPrintable(file.first));
    const QString subFolder = subFolderOf(dir);
    // The temporary folder lies outside the application folder, so the relative path must climb
    // with ".."; otherwise the test would not exercise that case.
    QVERIFY2(subFolder.startsWith(QLatin1String("..")), qPrintable(subFolder));

    // A non-null placeholder that is never dereferenced; because plugins must equal expected
    // afterwards, the call has to drop earlier entries rather than append to them.
    ZVGrpInterface* stale = reinterpret_cast<ZVGrpInterface*>(quintptr(0x10));
    QList<ZVGrpInterface*> plugins{stale};
    bool loaded = false;
    ZVLoadPlugins<ZVGrpInterface>::LoadPluginsEx(subFolder, plugins, loaded);

    QList<ZVGrpInterface*> expected;
    for (const QString& name : qAsConst(expectedTools)) {
        // Same path as the loader used, so QPluginLoader returns the root object it already made;
        // pointer equality then proves the list holds those very objects.
        ZVGrpInterface* tool = toolOf(dir + QLatin1Char('/') + name);
        QVERIFY2(tool, qPrintable(name));
        expected.append(tool);
    }
    QCOMPARE(plugins, expected);
    // loaded is true exactly when at least one tool was taken.
    QCOMPARE(loaded, !expectedTools.isEmpty());
    QCOMPARE(g_debugLines, expectedLog);
    // Copies of one plug-in file stay distinct plug-ins.
    for (int i = 1; i < plugins.size(); ++i)
        QVERIFY(plugins.at(i) != plugins.at(i - 1));
}

void tst_ZVLoadPlugins::secondCallChangesNothing()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QVERIFY(makeFile(temp.path() + QStringLiteral("/one"), Tool));
    QList<ZVGrpInterface*> plugins;
    bool loaded = false;
    ZVLoadPlugins<ZVGrpInterface>::LoadPluginsEx(subFolderOf(temp.path()), plugins, loaded);
    QVERIFY(loaded);
    // Snapshot of the first result; the second call below runs with loaded already true.
    const QList<ZVGrpInterface*> first = plugins;
    QCOMPARE(first.size(), 1);

    // A new tool appears in the folder, yet the list must stay as it was and nothing may be
    // logged, so a true loaded flag makes the call skip scanning.
    QVERIFY(makeFile(temp.path() + QStringLiteral("/two"), Tool));
    g_debugLines.clear();
    ZVLoadPlugins<ZVGrpInterface>::LoadPluginsEx(subFolderOf(temp.path()), plugins, loaded);
    QVERIFY(loaded);
    QCOMPARE(plugins, first);
    QCOMPARE(g_debugLines, QStringList());
}

void tst_ZVLoadPlugins::folderWithoutPluginsIsTriedAgain()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // A folder holding only a text file leaves loaded false and the list empty.
    QVERIFY(makeFile(temp.path() + QStringLiteral("/readme"), Text));
    QList<ZVGrpInterface*> plugins;
    bool loaded = false;
    ZVLoadPlugins<ZVGrpInterface>::LoadPluginsEx(subFolderOf(temp.path()), plugins, loaded);
    QVERIFY(!loaded);
    QVERIFY(plugins.isEmpty());

    QVERIFY(makeFile(temp.path() + QStringLiteral("/tool"), Tool));
    g_debugLines.clear();
    // With loaded still false the folder is scanned again from the start: readme is tried and
    // logged a second time, and the new tool is taken.
    ZVLoadPlugins<ZVGrpInterface>::LoadPluginsEx(subFolderOf(temp.path()), plugins, loaded);
    QVERIFY(loaded);
    QCOMPARE(plugins, QList<ZVGrpInterface*>{toolOf(temp.path() + QStringLiteral("/tool"))});
    QCOMPARE(g_debugLines, (QStringList{"readme load failed .", "tool load successfully !"}));
}

ZV_TEST_MAIN(tst_ZVLoadPlugins)
#include "tst_zvloadplugins.moc"
