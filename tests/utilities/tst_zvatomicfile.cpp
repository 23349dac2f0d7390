#include "ZVAtomicFile.h"
#include "zvtest.h"
#include "zvwritefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// The writing of a file for the user: a complete file replaces the earlier one in one step, a
// failed write leaves it whole, removes its temporary file and says why.
class tst_ZVAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void replacesWhole();
    void keepsModeAndLink();
    void failedWriteKeepsFile_data();
    void failedWriteKeepsFile();
    void refused_data();
    void refused();
    void writeProtectedFile();
    void writerByName();
    void failureText();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

namespace
{
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
} // namespace

void tst_ZVAtomicFile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_ZVAtomicFile::replacesWhole()
{
    const QString path = m_dir->filePath(QStringLiteral("table.txt"));
    QString reason = QStringLiteral("stale");
    QVERIFY(ZVAtomicFile::WriteBytes(path, QByteArray(5000, 'a'), &reason));
    QVERIFY(reason.isEmpty());
    QVERIFY(ZVAtomicFile::WriteBytes(path, "short", &reason));
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("short"));
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("table.txt")}), QStringList());
    // A new file gets the permissions of any file the process makes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat made = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &made), 0);
    QCOMPARE(made.st_mode & 0777, 0666 & ~mask);
}

void tst_ZVAtomicFile::keepsModeAndLink()
{
    const QString path = m_dir->filePath(QStringLiteral("kept.txt"));
    const QString link = m_dir->filePath(QStringLiteral("link.txt"));
    QVERIFY(writeFile(path, "earlier"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QVERIFY(QFile::link(path, link));
    QVERIFY(ZVAtomicFile::WriteBytes(link, "later"));
    // The file the link names is replaced; the link stays a link.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("later"));
    struct stat made = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &made), 0);
    QCOMPARE(made.st_mode & 0777, mode_t(0640));
}

void tst_ZVAtomicFile::failedWriteKeepsFile_data()
{
    ZVTest::addWriteFailureRows();
}

void tst_ZVAtomicFile::failedWriteKeepsFile()
{
    QFETCH(ZVTest::WriteFailure, failure);
    const QString path = m_dir->filePath(QStringLiteral("data.txt"));
    const QByteArray earlier(3000, 'e');
    QVERIFY(writeFile(path, earlier));
    QString reason;
    bool written = true;
    {
        ZV_WRITE_FAILURE(scope, failure, m_dir->path(), 2048);
        written = ZVAtomicFile::WriteBytes(path, QByteArray(4096, 'n'), &reason);
        scope.end();
        QCOMPARE(reason, scope.reason());
    }
    QVERIFY(!written);
    QCOMPARE(ZVTest::fileBytes(path), earlier);
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("data.txt")}), QStringList());
}

void tst_ZVAtomicFile::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // A link to a device: the device is never replaced, and writing it would say nothing.
    QTest::newRow("link to /dev/full") << "full" << "not a regular file";
    QTest::newRow("a folder") << "folder" << "not a regular file";
    QTest::newRow("missing folder") << "absent/data.txt" << "No such file or directory";
    QTest::newRow("no name") << "" << "No such file or directory";
}

void tst_ZVAtomicFile::refused()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), m_dir->filePath(QStringLiteral("full"))));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QString why;
    QVERIFY(!ZVAtomicFile::WriteBytes(name.isEmpty() ? QString() : m_dir->filePath(name), "bytes", &why));
    QCOMPARE(why, reason);
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("full"))).isSymLink());
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("full"), QStringLiteral("folder")}), QStringList());
}

// A file the user may not write is not replaced through its folder.
void tst_ZVAtomicFile::writeProtectedFile()
{
    if (::geteuid() == 0)
        QSKIP("permissions do not hold the superuser");
    const QString path = m_dir->filePath(QStringLiteral("kept.txt"));
    QVERIFY(writeFile(path, "earlier"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    QString reason;
    QVERIFY(!ZVAtomicFile::WriteBytes(path, "later", &reason));
    QCOMPARE(reason, QStringLiteral("Permission denied"));
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("earlier"));
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("kept.txt")}), QStringList());
}

// A writer that writes by name (a workbook, say) writes the temporary file; its own failure
// keeps the earlier file.
void tst_ZVAtomicFile::writerByName()
{
    const QString path = m_dir->filePath(QStringLiteral("book.bin"));
    QVERIFY(writeFile(path, "earlier"));
    {
        ZVAtomicFile file(path);
        QVERIFY(file.Open());
        QVERIFY(QFileInfo(file.TemporaryPath()).absolutePath() == m_dir->path());
        QVERIFY(writeFile(file.TemporaryPath(), "half"));
        file.Fail(QStringLiteral("the writer gave up"));
        QVERIFY(!file.Commit());
        QCOMPARE(file.Reason(), QStringLiteral("the writer gave up"));
    }
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("earlier"));
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("book.bin")}), QStringList());
    {
        ZVAtomicFile file(path);
        QVERIFY(file.Open());
        QVERIFY(writeFile(file.TemporaryPath(), "whole"));
        QVERIFY(file.Commit());
    }
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("whole"));
    // Given up without a commit: nothing is left.
    {
        ZVAtomicFile file(path);
        QVERIFY(file.Open());
        QVERIFY(file.Write("abandoned"));
    }
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("whole"));
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("book.bin")}), QStringList());
}

void tst_ZVAtomicFile::failureText()
{
    QCOMPARE(ZVAtomicFile::FailureText(QStringLiteral("Save image failed."), QStringLiteral("/data/scan.tif"),
                                       QStringLiteral("No space left on device")),
             QStringLiteral("Save image failed.\n/data/scan.tif (No space left on device)"));
    QCOMPARE(ZVAtomicFile::FailureText(QStringLiteral("Save failed."), QStringLiteral("/data/a.ini"), QString()),
             QStringLiteral("Save failed.\n/data/a.ini"));
    QCOMPARE(ZVAtomicFile::UnknownFormatReason(QStringLiteral("v2")), QStringLiteral(".v2 is not a format this program writes"));
}

ZV_TEST_MAIN(tst_ZVAtomicFile)
#include "tst_zvatomicfile.moc"
