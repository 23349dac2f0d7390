#include "ZVAtomicFile.h"
#include "zvtest.h"
#include "zvwritefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <sys/resource.h>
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
    void longNames_data();
    void longNames();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void keepsOwner_data();
    void keepsOwner();
    void hardLinkKeepsEarlierContent();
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

void tst_ZVAtomicFile::longNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("reason");
    const auto named = [](int bytes) { return QString(bytes - 4, QLatin1Char('n')) + QStringLiteral(".txt"); };
    QTest::newRow("248 bytes") << named(248) << false << QString();
    QTest::newRow("252 bytes over an earlier file") << named(252) << true << QString();
    QTest::newRow("255 bytes") << named(255) << false << QString();
    QTest::newRow("255 bytes over an earlier file") << named(255) << true << QString();
    // 254 bytes in 127 letters: the limit counts bytes.
    QTest::newRow("254 bytes of two-byte letters") << QString(127, QChar(0x00e9)) << false << QString();
    // Longer than any name the folder takes: refused as a plain write is.
    QTest::newRow("256 bytes") << named(256) << false << QStringLiteral("File name too long");
}

// The temporary name never makes a name too long that the folder takes as it stands.
void tst_ZVAtomicFile::longNames()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath(name);
    if (existing)
        QVERIFY(writeFile(path, "earlier"));
    QString why;
    QCOMPARE(ZVAtomicFile::WriteBytes(path, "later", &why), reason.isEmpty());
    QCOMPARE(why, reason);
    QCOMPARE(ZVTest::fileBytes(path), reason.isEmpty() ? QByteArray("later") : QByteArray());
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), reason.isEmpty() ? QStringList{name} : QStringList()), QStringList());
}

void tst_ZVAtomicFile::readOnlyFolder_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<rlim_t>("limit");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("reason");
    const QByteArray later(3000, 'l');
    QTest::newRow("writable file") << true << false << rlim_t(RLIM_INFINITY) << later << QString();
    QTest::newRow("writable file, writer by name") << true << true << rlim_t(RLIM_INFINITY) << later << QString();
    QTest::newRow("no file") << false << false << rlim_t(RLIM_INFINITY) << QByteArray() << QStringLiteral("Permission denied");
    // Written in place, a failed write leaves the file changed: cut at the limit.
    QTest::newRow("writable file, write cut short") << true << false << rlim_t(2048) << QByteArray(2048, 'l')
                                                    << QStringLiteral("File too large");
}

// A folder that takes no new file: a file in it that the user may write is written in place,
// with every check of a write through a temporary file.
void tst_ZVAtomicFile::readOnlyFolder()
{
    QFETCH(bool, existing);
    QFETCH(bool, byName);
    QFETCH(rlim_t, limit);
    QFETCH(QByteArray, expected);
    QFETCH(QString, reason);
    if (::geteuid() == 0)
        QSKIP("permissions do not hold the superuser");
    const QString path = m_dir->filePath(QStringLiteral("table.txt"));
    struct stat before = {};
    if (existing) {
        QVERIFY(writeFile(path, QByteArray(5000, 'e')));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0555), 0);
    bool written = false;
    QString why;
    {
        std::unique_ptr<ZVTest::WriteFailureScope> cut;
        if (limit != RLIM_INFINITY)
            cut = std::make_unique<ZVTest::WriteFailureScope>(ZVTest::WriteFailure::FileSizeLimit, m_dir->path(), limit);
        ZVAtomicFile file(path);
        if (file.Open()) {
            QCOMPARE(file.IsInPlace(), existing);
            if (byName) {
                QCOMPARE(file.TemporaryPath(), path);
                QVERIFY(writeFile(file.TemporaryPath(), QByteArray(3000, 'l')));
            } else {
                file.Write(QByteArray(3000, 'l'));
            }
            written = file.Commit();
        }
        why = file.Reason();
    }
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
    QCOMPARE(written, reason.isEmpty());
    QCOMPARE(why, reason);
    QCOMPARE(ZVTest::fileBytes(path), expected);
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), existing ? QStringList{QStringLiteral("table.txt")} : QStringList()), QStringList());
    if (existing) {
        // The same file, its permissions as they were.
        struct stat after = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
    }
}

void tst_ZVAtomicFile::keepsOwner_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<uint>("mode");
    QTest::newRow("own file") << uint(::geteuid()) << uint(::getegid()) << 0600u;
    QTest::newRow("another user's file") << 1234u << 5678u << 0640u;
    // Giving a file away clears its set-group-id bit; the mode is set after the owner.
    QTest::newRow("another user's set-group-id file") << 1234u << 5678u << 02750u;
}

// Saving over a file keeps its owner, group and permissions where the process may give them:
// the superuser saving over another user's file leaves it that user's.
void tst_ZVAtomicFile::keepsOwner()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(uint, mode);
    if (owner != ::geteuid() && ::geteuid() != 0)
        QSKIP("only the superuser may give a file to another user");
    const QString path = m_dir->filePath(QStringLiteral("owned.txt"));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(writeFile(path, "earlier"));
    QCOMPARE(::chown(name.constData(), owner, group), 0);
    QCOMPARE(::chmod(name.constData(), mode), 0);
    QString reason;
    QVERIFY2(ZVAtomicFile::WriteBytes(path, "later", &reason), qPrintable(reason));
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("later"));
    struct stat made = {};
    QCOMPARE(::stat(name.constData(), &made), 0);
    QCOMPARE(uint(made.st_uid), owner);
    QCOMPARE(uint(made.st_gid), group);
    QCOMPARE(uint(made.st_mode & 07777), mode);
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("owned.txt")}), QStringList());
}

// A name with other hard links gets the new file; the other links keep the earlier content.
void tst_ZVAtomicFile::hardLinkKeepsEarlierContent()
{
    const QString path = m_dir->filePath(QStringLiteral("named.txt"));
    const QString other = m_dir->filePath(QStringLiteral("other.txt"));
    QVERIFY(writeFile(path, "earlier"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QVERIFY(ZVAtomicFile::WriteBytes(path, "later"));
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("later"));
    QCOMPARE(ZVTest::fileBytes(other), QByteArray("earlier"));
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
