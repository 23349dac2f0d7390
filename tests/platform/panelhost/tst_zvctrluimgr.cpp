/*
 * Tests how ZVCtrlUIMgr saves panel profiles to an INI file. init puts the message box in test
 * mode so messages go to a log rather than on screen, builds a manager with two plug-ins, CTRL_A
 * hidden with major 4 and CTRL_B visible with major 2, and removes any file at the config path;
 * cleanup deletes them and removes the file. saveConfig checks the written values, that sections
 * of plug-ins not loaded survive, and that an unparsable earlier file does not block the save.
 * failedSaveIsTold injects write failures and checks that the earlier bytes stay and that one
 * warning names the path and reason.
 */
#include "ZVControlInterface.h"
#include "ZVCtrlUIMgr.h"
#include "ZVMessageBox.h"
#include "zvtest.h"
#include "zvwritefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

// The panel manager's profiles: written whole or not at all, and a failure said.
class tst_ZVCtrlUIMgr : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saveConfig_data();
    void saveConfig();
    void failedSaveIsTold_data();
    void failedSaveIsTold();

private:
    // Created anew in init and deleted in cleanup for each test.
    ZVCtrlUIMgr* m_pMgr = nullptr;
    QString m_strPath;
};

namespace
{
// A plug-in with the frame's own profile functions.
class ProfilePlugin : public ZVControlInterface
{
public:
    // Sets only the name, major number and visibility, the values the tests read back from the
    // file.
    ProfilePlugin(const QString& name, int major, bool visible)
    {
        m_tControlUIInfo.controlName = name;
        m_tControlUIInfo.majorNumber = major;
        m_tControlUIInfo.visible = visible;
    }
};

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // True only if opening, writing every byte and flushing all succeed; it stops at the first
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

QStringList shownMessages()
{
    QStringList shown;
    for (const _tagZVMESSAGE_CALL& call : ZVMessageBox::GetTestLog())
        shown << call.title + QStringLiteral(": ") + call.text;
    return shown;
}
} // namespace

void tst_ZVCtrlUIMgr::init()
{
    ZVMessageBox::SetTestMode(true);
    ZVMessageBox::ClearTestLog();
    m_pMgr = new ZVCtrlUIMgr;
    m_pMgr->m_strConfigFileName = QStringLiteral("/PanelCfg.ini");
    m_pMgr->m_lstControlPlugins = {new ProfilePlugin(QStringLiteral("CTRL_A"), 4, false),
                                   new ProfilePlugin(QStringLiteral("CTRL_B"), 2, true)};
    m_strPath = m_pMgr->GetConfigFilePath();
    // Each test starts with no profile file at the path.
    QFile::remove(m_strPath);
}

void tst_ZVCtrlUIMgr::cleanup()
{
    // The plug-ins were created by init, so the test deletes them before the manager.
    qDeleteAll(m_pMgr->m_lstControlPlugins);
    delete m_pMgr;
    m_pMgr = nullptr;
    QFile::remove(m_strPath);
}

void tst_ZVCtrlUIMgr::saveConfig_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QString>("keptKey");
    QTest::addColumn<bool>("parses");
    // An empty earlier content means no file is written beforehand.
    QTest::newRow("no file") << QByteArray() << QString() << true;
    QTest::newRow("profiles of plug-ins not loaded kept") << QByteArray("[CTRL_GONE]\nMAJOR_NUMBER=7\n[CTRL_A]\nMAJOR_NUMBER=1\n")
                                                          << QStringLiteral("CTRL_GONE/MAJOR_NUMBER") << true;
    // QSettings would stop at this file and write nothing, at every later save too.
    QTest::newRow("a file that does not parse") << QByteArray("[CTRL_A\nMAJOR_NUMBER=1\n\x01\x02[\n") << QString() << false;
}

void tst_ZVCtrlUIMgr::saveConfig()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QString, keptKey);
    QFETCH(bool, parses);
    if (!earlier.isEmpty())
        QVERIFY(writeFile(m_strPath, earlier));
    // Confirms beforehand whether the earlier file parses, so each row tests the case its name
    // gives.
    QCOMPARE(QSettings(m_strPath, QSettings::IniFormat).status() == QSettings::NoError, parses);
    // Every row must save without any message.
    QVERIFY(m_pMgr->saveConfig());
    QCOMPARE(shownMessages(), QStringList());
    QSettings settings(m_strPath, QSettings::IniFormat);
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value(QStringLiteral("CTRL_A/MAJOR_NUMBER")).toInt(), 4);
    QCOMPARE(settings.value(QStringLiteral("CTRL_A/VISIBLE")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("CTRL_B/MAJOR_NUMBER")).toInt(), 2);
    if (!keptKey.isEmpty())
        QCOMPARE(settings.value(keptKey).toInt(), 7);
    // No temporary or leftover file may remain beside PanelCfg.ini.
    QCOMPARE(ZVTest::strayFiles(QFileInfo(m_strPath).absolutePath(), {QStringLiteral("PanelCfg.ini")}), QStringList());
}

void tst_ZVCtrlUIMgr::failedSaveIsTold_data()
{
    // The failure rows come from the shared write-failure helper.
    ZVTest::addWriteFailureRows();
}

// A save that fails keeps the earlier file and says so with the file and the reason.
void tst_ZVCtrlUIMgr::failedSaveIsTold()
{
    QFETCH(ZVTest::WriteFailure, failure);
    const QByteArray earlier = "[CTRL_A]\nMAJOR_NUMBER=1\nMINOR_NUMBER=-1\nVISIBLE=true\n";
    QVERIFY(writeFile(m_strPath, earlier));
    bool written = true;
    QString reason;
    {
        // The failure is injected only inside this scope; its reason is taken before the save so
        // the expected message can quote it.
        ZV_WRITE_FAILURE(scope, failure, QFileInfo(m_strPath).absolutePath(), 8);
        reason = scope.reason();
        written = m_pMgr->saveConfig();
    }
    QVERIFY(!written);
    // The message names the file with native separators and the reason in parentheses.
    const QString told = QStringLiteral("Warning: Save panel settings failed.\n") + QDir::toNativeSeparators(m_strPath)
        + QStringLiteral(" (") + reason + QLatin1Char(')');
    QCOMPARE(shownMessages(), QStringList{told});
    // The earlier bytes must be untouched.
    QCOMPARE(ZVTest::fileBytes(m_strPath), earlier);
    QCOMPARE(ZVTest::strayFiles(QFileInfo(m_strPath).absolutePath(), {QStringLiteral("PanelCfg.ini")}), QStringList());
}

ZV_TEST_MAIN(tst_ZVCtrlUIMgr)
#include "tst_zvctrluimgr.moc"
