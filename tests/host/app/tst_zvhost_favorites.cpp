/*
 * Tests that a folder added to the favourites is listed in the Favorites menu only after it has
 * been stored in the settings file. Each test feeds the host a folder through add(), which fills
 * the browser's path line and clicks its favourites button. stored() checks the status bar, the
 * menu and a fresh QSettings read of the file. failedStoreIsTold() makes the save fail and checks
 * the warning, the unchanged menu and the unchanged file bytes. One host is started in
 * initTestCase and stopped in cleanupTestCase, so the window and its menu carry over from row to
 * row.
 */
#include "ZVFileThumbnail.h"
#include "ZVHostWindow.h"
#include "ZVMessageBox.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>

// A folder added to the favourites is listed only once the settings file holds it.
class tst_ZVHostFavorites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stored_data();
    void stored();
    void failedStoreIsTold_data();
    void failedStoreIsTold();

private:
    QStringList listed() const;
    void add(const QString& folder);

    ZVHostFixture m_host;
};

namespace
{
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // The short-circuit stops at the first failing step, so a failed open, a short write or a
    // failed flush each return false.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}
} // namespace

void tst_ZVHostFavorites::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
}

void tst_ZVHostFavorites::cleanupTestCase()
{
    m_host.stop();
}

QStringList tst_ZVHostFavorites::listed() const
{
    QStringList texts;
    // Entries come back in menu order, so value(0) in stored() is the entry at the top of the
    // menu.
    auto* menu = m_host.window()->findChild<QMenu*>(QStringLiteral("menuFavorites"));
    for (QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

// Adds @p folder as a user does: the path line, then the favourites button.
void tst_ZVHostFavorites::add(const QString& folder)
{
    ZVFileThumbnail* browser = m_host.window()->GetFileThumbnail();
    browser->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(folder);
    QTest::mouseClick(browser->findChild<QPushButton*>(QStringLiteral("pushButtonFavorites")), Qt::LeftButton);
}

void tst_ZVHostFavorites::stored_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QString>("keptKey");
    QTest::newRow("other settings kept") << QByteArray("[Host]\nDockSizes=1\n") << QStringLiteral("Host/DockSizes");
    // QSettings would write nothing over this file, at this and every later change.
    QTest::newRow("a file that does not parse") << QByteArray("[Host\nFavorites=x\n\x01[\n") << QString();
}

void tst_ZVHostFavorites::stored()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QString, keptKey);
    // A default QSettings gives the path the host itself reads and writes, so this test prepares
    // exactly that file.
    const QString file = QSettings().fileName();
    // The settings folder may not exist yet on a first run, and writeFile cannot create it.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(writeFile(file, earlier));
    // The data tag goes into the folder name, so each row adds a folder not already listed, such
    // as "kept other settings kept".
    const QString folder = m_host.scratch(QStringLiteral("kept %1").arg(QTest::currentDataTag()));
    ZVHostFixture::clearMessages();
    add(folder);
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About), QStringList());
    QCOMPARE(m_host.window()->statusBar()->currentMessage(), QStringLiteral("Added to favorites: ") + folder);
    // The menu shows native separators, while the stored value read at the end is compared with
    // the folder as it was given.
    QCOMPARE(listed().value(0), QDir::toNativeSeparators(folder));
    // The next start finds it.
    QSettings settings;
    // A fresh reader parses the file again, so NoError also shows that the unparseable row's
    // content was replaced by a readable file.
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value(QStringLiteral("Host/Favorites")).toStringList().value(0), folder);
    // The unparseable row has no earlier key worth keeping, so its empty keptKey skips this check.
    if (!keptKey.isEmpty())
        QCOMPARE(settings.value(keptKey).toInt(), 1);
}

void tst_ZVHostFavorites::failedStoreIsTold_data()
{
    ZVTest::addWriteFailureRows();
}

// A favourite the settings file cannot take is not listed, and the failure is said with the file
// and the reason; the file stays as it was.
void tst_ZVHostFavorites::failedStoreIsTold()
{
    QFETCH(ZVTest::WriteFailure, failure);
    const QString file = QSettings().fileName();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    // An earlier favourite in the file lets the final byte comparison show that a refused save
    // left the file untouched.
    const QByteArray earlier = "[Host]\nFavorites=/data/earlier\n";
    QVERIFY(writeFile(file, earlier));
    // A cleared status bar makes the empty-message check below show that no success notice was
    // posted.
    m_host.window()->statusBar()->clearMessage();
    const QStringList before = listed();
    const QString folder = m_host.scratch(QStringLiteral("refused %1").arg(QTest::currentDataTag()));
    ZVHostFixture::clearMessages();
    QString reason;
    {
        ZV_WRITE_FAILURE(scope, failure, QFileInfo(file).absolutePath(), 8);
        reason = scope.reason();
        // The add runs inside the braces so the save meets the failure, and the reason is read
        // before the scope ends.
        add(folder);
    }
    // The expected text is the title, the text and then the native file path with the reason in
    // parentheses.
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About),
             QStringList{QStringLiteral("Warning / Add to favorites failed.\n") + QDir::toNativeSeparators(file)
                         + QStringLiteral(" (") + reason + QLatin1Char(')')});
    QCOMPARE(m_host.window()->statusBar()->currentMessage(), QString());
    QCOMPARE(listed(), before);
    QCOMPARE(ZVTest::fileBytes(file), earlier);
    const QString settingsFolder = QFileInfo(file).absolutePath();
    const QStringList visible = QDir(settingsFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Every entry left in the settings folder is handed to strayFiles, which must report none.
    QCOMPARE(ZVTest::strayFiles(settingsFolder, visible), QStringList());
}

ZV_TEST_MAIN(tst_ZVHostFavorites)
#include "tst_zvhost_favorites.moc"
