#include "ZVAtomicFile.h"
#include "zvtest.h"
#include "zvwritefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <ctime>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    void hardLinkInPlace();
    void inPlaceReservation_data();
    void inPlaceReservation();
    void inPlaceFullTmpfs();
    void linksAsTheKernelResolves_data();
    void linksAsTheKernelResolves();
    void killedWriteLeavesNothing();
    void staleTemporariesRemoved();
    void settingsScratchBesideFile();
    void failureText();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

// Holds the reservation of in-place writes replaced while it lives.
class ReserveSeam
{
public:
    explicit ReserveSeam(int (*reserve)(int, qint64))
        : m_pfnSaved(ZVAtomicFile::s_pfnReserve)
    {
        ZVAtomicFile::s_pfnReserve = reserve;
    }
    ~ReserveSeam() { ZVAtomicFile::s_pfnReserve = m_pfnSaved; }

private:
    int (*m_pfnSaved)(int, qint64);
};

namespace
{
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

// Returns @p size bytes that no pattern repeats in, as an image file's are.
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = char(seed >> 24);
    }
    return bytes;
}

// Runs @p body in a child process and returns what it answered: empty when all went as expected,
// "skip: ..." when it could not be tried, else what went wrong. The child has its own mounts
// and capabilities, and whatever it mounts goes with it, even when it dies.
QString inChild(const std::function<QString()>& body)
{
    int answer[2] = {-1, -1};
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        const QByteArray text = body().toUtf8();
        (void)::write(answer[1], text.constData(), size_t(text.size()));
        ::_exit(0);
    }
    ::close(answer[1]);
    QByteArray text;
    char chunk[512];
    for (ssize_t got; (got = ::read(answer[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        text.append(chunk, int(got));
    }
    ::close(answer[0]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child < 0 || !WIFEXITED(status))
        return QStringLiteral("the child process failed");
    return QString::fromUtf8(text);
}

void setModified(const QString& path, time_t when)
{
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

int refuseSpace(int, qint64)
{
    return ENOSPC;
}

// A reservation that is granted but holds nothing, as on a file system whose space goes to
// another writer meanwhile.
int grantNothing(int, qint64)
{
    return 0;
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
    ZVTest::PermissionsHold hold;
    if (!hold.holds())
        QSKIP("permissions cannot be made to hold the superuser");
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
        QVERIFY(writeFile(file.TemporaryPath(), "half"));
        // Nameless until it is complete, where the file system allows.
        QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("book.bin")}), QStringList());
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
    // Written in place only once its space is certain: refused, the file stays as it was.
    QTest::newRow("writable file, no space") << true << false << rlim_t(2048) << QByteArray(5000, 'e')
                                             << QStringLiteral("File too large");
    QTest::newRow("writable file, writer by name, no space") << true << true << rlim_t(2048) << QByteArray(5000, 'e')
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
    ZVTest::PermissionsHold hold;
    if (!hold.holds())
        QSKIP("permissions cannot be made to hold the superuser");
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
                // Gathered elsewhere: the file is not touched before the content is complete.
                QVERIFY(file.TemporaryPath() != path);
                if (!writeFile(file.TemporaryPath(), QByteArray(3000, 'l')))
                    file.Fail();
                QCOMPARE(ZVTest::fileBytes(path), QByteArray(5000, 'e'));
            } else {
                file.Write(QByteArray(3000, 'l'));
            }
            written = file.Commit();
        }
        why = file.Reason();
    }
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
    hold.end();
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

// Written in place, the file itself gets the new content: every hard link of it shows it.
void tst_ZVAtomicFile::hardLinkInPlace()
{
    ZVTest::PermissionsHold hold;
    if (!hold.holds())
        QSKIP("permissions cannot be made to hold the superuser");
    const QString path = m_dir->filePath(QStringLiteral("named.txt"));
    const QString other = m_dir->filePath(QStringLiteral("other.txt"));
    QVERIFY(writeFile(path, "earlier"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0555), 0);
    QString reason;
    const bool written = ZVAtomicFile::WriteBytes(path, "later", &reason);
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
    QVERIFY2(written, qPrintable(reason));
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("later"));
    QCOMPARE(ZVTest::fileBytes(other), QByteArray("later"));
}

void tst_ZVAtomicFile::inPlaceReservation_data()
{
    QTest::addColumn<int>("reservation"); // 0: refused, 1: granted without holding anything, 2: real
    QTest::addColumn<int>("later");
    QTest::addColumn<rlim_t>("limit");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("reason");
    const rlim_t none = RLIM_INFINITY;
    QTest::newRow("no space for a longer file") << 0 << 130000 << none << true << QStringLiteral("No space left on device");
    QTest::newRow("no space for a shorter file") << 0 << 60000 << none << true << QStringLiteral("No space left on device");
    QTest::newRow("over the file-size limit") << 2 << 130000 << rlim_t(122880) << true << QStringLiteral("File too large");
    // The space went while the file was written: the message says the file was changed.
    QTest::newRow("space gone midway") << 1 << 130000 << rlim_t(122880) << false
                                       << QStringLiteral("File too large; the earlier file has been changed");
}

// A writable file in a folder that takes no new file is overwritten only once the space of the
// new content is reserved; refused, it stays byte for byte as it was.
void tst_ZVAtomicFile::inPlaceReservation()
{
    QFETCH(int, reservation);
    QFETCH(int, later);
    QFETCH(rlim_t, limit);
    QFETCH(bool, kept);
    QFETCH(QString, reason);
    ZVTest::PermissionsHold hold;
    if (!hold.holds())
        QSKIP("permissions cannot be made to hold the superuser");
    const QString path = m_dir->filePath(QStringLiteral("target2.png"));
    const QByteArray earlier = noise(119583, 7);
    QVERIFY(writeFile(path, earlier));
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0555), 0);
    QString why;
    bool written = true;
    {
        ZVAtomicFile file(path);
        if (file.Open() && file.IsInPlace() && file.Write(noise(later, 8))) {
            int (*const reservations[])(int, qint64) = {refuseSpace, grantNothing, ZVAtomicFile::s_pfnReserve};
            ReserveSeam seam(reservations[reservation]);
            std::unique_ptr<ZVTest::WriteFailureScope> cut;
            if (limit != RLIM_INFINITY)
                cut = std::make_unique<ZVTest::WriteFailureScope>(ZVTest::WriteFailure::FileSizeLimit, m_dir->path(), limit);
            written = file.Commit();
        }
        why = file.Reason();
    }
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
    hold.end();
    QVERIFY(!written);
    QCOMPARE(why, reason);
    const QByteArray after = ZVTest::fileBytes(path);
    if (kept) {
        QVERIFY(after == earlier);
        struct stat now = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &now), 0);
        QCOMPARE(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    } else {
        QVERIFY(after != earlier);
    }
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("target2.png")}), QStringList());
}

// The same on a real full disk: a small file system mounted for the test, in a child process
// with a mount table of its own, so that the mount ends with it.
void tst_ZVAtomicFile::inPlaceFullTmpfs()
{
    if (::geteuid() != 0)
        QSKIP("mounting a file system takes the superuser");
    const QString mount = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("disk")));
    const QString answer = inChild([&mount]() -> QString {
        const QByteArray point = QFile::encodeName(mount);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("skip: no mount table of its own: ") + qt_error_string(errno);
        if (::mount("zvtest", point.constData(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            return QStringLiteral("skip: tmpfs cannot be mounted: ") + qt_error_string(errno);
        const QString folder = mount + QStringLiteral("/shots");
        const QString path = folder + QStringLiteral("/target2.png");
        const QByteArray earlier = noise(119583, 7);
        if (!QDir(mount).mkdir(QStringLiteral("shots")) || !writeFile(path, earlier))
            return QStringLiteral("the earlier file could not be made");
        // The disk is filled up.
        QFile filler(mount + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return QStringLiteral("no filler");
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        ZVTest::PermissionsHold hold;
        if (!hold.holds())
            return QStringLiteral("skip: permissions cannot be made to hold the superuser");
        QString reason;
        if (ZVAtomicFile::WriteBytes(path, noise(130000, 8), &reason))
            return QStringLiteral("a longer file was written on a full disk");
        if (reason != qt_error_string(ENOSPC))
            return QStringLiteral("reason: ") + reason;
        if (ZVTest::fileBytes(path) != earlier)
            return QStringLiteral("the earlier file was changed");
        {
            // Granted without reserving: the disk is full midway, and the message says so.
            ReserveSeam seam(grantNothing);
            if (ZVAtomicFile::WriteBytes(path, noise(130000, 8), &reason))
                return QStringLiteral("a longer file was written on a full disk without a reservation");
            if (reason != qt_error_string(ENOSPC) + QStringLiteral("; the earlier file has been changed"))
                return QStringLiteral("reason after the file was changed: ") + reason;
        }
        // A shorter file needs no space the earlier one did not have.
        const QByteArray shorter = noise(60000, 9);
        if (!ZVAtomicFile::WriteBytes(path, shorter, &reason))
            return QStringLiteral("a shorter file was refused: ") + reason;
        if (ZVTest::fileBytes(path) != shorter)
            return QStringLiteral("the shorter file was not written whole");
        const QStringList stray = ZVTest::strayFiles(folder, {QStringLiteral("target2.png")});
        return stray.isEmpty() ? QString() : QStringLiteral("left behind: ") + stray.join(QLatin1Char(' '));
    });
    if (answer.startsWith(QLatin1String("skip: ")))
        QSKIP(qPrintable(answer.mid(6)));
    QVERIFY2(answer.isEmpty(), qPrintable(answer));
    QCOMPARE(ZVTest::strayFiles(mount, {}), QStringList());
}

void tst_ZVAtomicFile::linksAsTheKernelResolves_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("links"); // "name -> target"
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("untouched");
    // Every row also has the files real/shared/f, shared/f, a/f and b/f.
    const QStringList folders{QStringLiteral("real/sub"), QStringLiteral("real/shared"), QStringLiteral("real/x"),
                              QStringLiteral("shared"), QStringLiteral("a"), QStringLiteral("b/c")};
    QTest::newRow("link with .. in a folder reached through a link")
        << folders << QStringList{QStringLiteral("view -> real/sub"), QStringLiteral("real/sub/l -> ../shared/f")}
        << "view/l" << "real/shared/f" << "shared/f";
    QTest::newRow("link through a linked sub-folder and ..")
        << folders << QStringList{QStringLiteral("a/s -> ../b/c"), QStringLiteral("a/l -> s/../f")} << "a/l"
        << "b/f" << "a/f";
    QTest::newRow("folder spelled through a link and ..")
        << folders << QStringList{QStringLiteral("view -> real/sub")} << "view/../x/f" << "real/x/f" << "shared/f";
    QTest::newRow("chain of links in other folders")
        << folders
        << QStringList{QStringLiteral("a/one -> ../view/two"), QStringLiteral("view -> real/sub"),
                       QStringLiteral("real/sub/two -> ../shared/f")}
        << "a/one" << "real/shared/f" << "shared/f";
    QTest::newRow("absolute link to a relative chain")
        << folders << QStringList{QStringLiteral("b/c/abs -> @/view/l"), QStringLiteral("view -> real/sub"),
                                  QStringLiteral("real/sub/l -> ../shared/f")}
        << "b/c/abs" << "real/shared/f" << "b/f";
}

// The file a link names is found from the link's real folder, as the kernel does; the links stay
// links, and a file the spelled path would name by text is not touched.
void tst_ZVAtomicFile::linksAsTheKernelResolves()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, links);
    QFETCH(QString, path);
    QFETCH(QString, written);
    QFETCH(QString, untouched);
    const QDir dir(m_dir->path());
    for (const QString& folder : qAsConst(folders))
        QVERIFY(dir.mkpath(folder));
    for (const QString& file : {QStringLiteral("real/shared/f"), QStringLiteral("shared/f"), QStringLiteral("a/f"),
                                QStringLiteral("b/f"), QStringLiteral("real/x/f")})
        QVERIFY(writeFile(dir.filePath(file), file.toUtf8()));
    for (const QString& link : qAsConst(links)) {
        const QStringList parts = link.split(QStringLiteral(" -> "));
        QString target = parts.at(1);
        target.replace(QLatin1Char('@'), m_dir->path());
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir.filePath(parts.at(0))).constData()), 0);
    }
    QString reason;
    QVERIFY2(ZVAtomicFile::WriteBytes(dir.filePath(path), "new content", &reason), qPrintable(reason));
    QCOMPARE(ZVTest::fileBytes(dir.filePath(written)), QByteArray("new content"));
    QCOMPARE(ZVTest::fileBytes(dir.filePath(untouched)), untouched.toUtf8());
    for (const QString& link : qAsConst(links))
        QVERIFY(QFileInfo(dir.filePath(link.section(QStringLiteral(" -> "), 0, 0))).isSymLink());
}

// A write that is killed before it ends leaves no temporary file behind.
void tst_ZVAtomicFile::killedWriteLeavesNothing()
{
    const QString path = m_dir->filePath(QStringLiteral("scan.tif"));
    QVERIFY(writeFile(path, "earlier"));
    const QString answer = inChild([&path]() -> QString {
        ZVAtomicFile file(path);
        if (!file.Open() || !file.Write(QByteArray(1 << 20, 'n')))
            return QStringLiteral("the write did not start: ") + file.Reason();
        ::kill(::getpid(), SIGKILL);
        return QStringLiteral("still alive");
    });
    QCOMPARE(answer, QStringLiteral("the child process failed"));
    QCOMPARE(ZVTest::fileBytes(path), QByteArray("earlier"));
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("scan.tif")}), QStringList());
}

// A temporary file a killed write left under a name (where files cannot be made nameless) is
// removed by the next write into that folder once it is old; a recent one may be a write under
// way, and another user's is not the user's to remove.
void tst_ZVAtomicFile::staleTemporariesRemoved()
{
    const QString old = m_dir->filePath(QStringLiteral(".zvsave-Ab12Cd"));
    const QString recent = m_dir->filePath(QStringLiteral(".zvsave-Ef34Gh"));
    const QString otherName = m_dir->filePath(QStringLiteral(".zvsave-longer-name"));
    const QString others = m_dir->filePath(QStringLiteral(".zvsave-Ij56Kl"));
    for (const QString& file : {old, recent, otherName, others})
        QVERIFY(writeFile(file, QByteArray(4096, 'x')));
    const time_t longAgo = ::time(nullptr) - 20 * 60;
    setModified(old, longAgo);
    setModified(otherName, longAgo);
    setModified(others, longAgo);
    const bool giveAway = ::geteuid() == 0;
    if (giveAway)
        QCOMPARE(::chown(QFile::encodeName(others).constData(), 1234, 1234), 0);
    QVERIFY(ZVAtomicFile::WriteBytes(m_dir->filePath(QStringLiteral("scan.tif")), "content"));
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(QFileInfo::exists(recent));
    QVERIFY(QFileInfo::exists(otherName));
    QCOMPARE(QFileInfo::exists(others), giveAway);
}

// An ini file's scratch file lies beside it: a full temporary folder does not stop the write.
void tst_ZVAtomicFile::settingsScratchBesideFile()
{
    const QString path = m_dir->filePath(QStringLiteral("panel.ini"));
    QTemporaryDir full;
    QVERIFY(full.isValid());
    QCOMPARE(::chmod(QFile::encodeName(full.path()).constData(), 0555), 0);
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(full.path()));
    QString reason;
    bool written = false;
    {
        ZVTest::PermissionsHold hold;
        if (!hold.holds()) {
            qputenv("TMPDIR", savedTemp);
            QSKIP("permissions cannot be made to hold the superuser");
        }
        const auto fill = [](QSettings& settings) { settings.setValue(QStringLiteral("Group/Key"), 5); };
        written = ZVAtomicFile::WriteSettings(path, fill, &reason);
    }
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
    ::chmod(QFile::encodeName(full.path()).constData(), 0755);
    QVERIFY2(written, qPrintable(reason));
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Group/Key")).toInt(), 5);
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {QStringLiteral("panel.ini")}), QStringList());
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
