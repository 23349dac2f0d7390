#include "ZVAtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString errorText(int error)
{
    return qt_error_string(error);
}

QString translated(const char* text)
{
    return QCoreApplication::translate("ZVAtomicFile", text);
}

// Returns the file that writing @p path replaces: a link is followed to the file it names, so that
// the link stays a link.
QString replacedFile(const QString& path)
{
    QString file = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40 && QFileInfo(file).isSymLink(); ++hops)
        file = QFileInfo(file).symLinkTarget();
    return QDir::cleanPath(file);
}

// Returns the permission bits a new file gets under the process's mask. The mask is read from
// /proc, since setting it to learn it would race with files other threads create meanwhile.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(0666 & ~mask);
        }
    }
    return 0644;
}
} // namespace

ZVAtomicFile::ZVAtomicFile(const QString& path)
    : m_strPath(path)
    , m_iFd(-1)
    , m_bFailed(false)
{
}

ZVAtomicFile::~ZVAtomicFile()
{
    discard();
}

bool ZVAtomicFile::Open()
{
    discard();
    m_bFailed = false;
    m_bInPlace = false;
    m_bEmptied = false;
    m_strReason.clear();
    m_tEarlier = Earlier();
    if (m_strPath.isEmpty())
        return fail(ENOENT);
    m_strTarget = replacedFile(m_strPath);
    const QByteArray target = QFile::encodeName(m_strTarget);
    m_tEarlier.mode = newFileMode();
    struct stat existing = {};
    if (::stat(target.constData(), &existing) == 0) {
        // A device, FIFO or folder at that name is never replaced by a file.
        if (!S_ISREG(existing.st_mode)) {
            m_bFailed = true;
            m_strReason = translated("not a regular file");
            return false;
        }
        // A file the user may not write is not replaced behind its back by a rename.
        if (::access(target.constData(), W_OK) != 0)
            return fail(errno);
        m_tEarlier.exists = true;
        m_tEarlier.owner = existing.st_uid;
        m_tEarlier.group = existing.st_gid;
        m_tEarlier.mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    // The temporary file lies in the destination folder, so that the rename replaces the file in
    // one step; its leading dot keeps it out of the folder views meanwhile. Its name is short and
    // does not grow with the chosen one, so every name the folder takes has a temporary name too.
    QByteArray pattern = QFile::encodeName(QFileInfo(m_strTarget).absolutePath() + QStringLiteral("/.zvsave-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder that takes no new file may still hold a file the user may write.
        if ((errno == EACCES || errno == EPERM) && m_tEarlier.exists)
            return openInPlace();
        return fail(errno);
    }
    m_iFd = fd;
    m_strTemporary = QFile::decodeName(pattern);
    return true;
}

bool ZVAtomicFile::openInPlace()
{
    // Not emptied yet: a writer that fails before its first byte leaves the file as it was.
    const int fd = ::open(QFile::encodeName(m_strTarget).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    m_iFd = fd;
    m_bInPlace = true;
    return true;
}

bool ZVAtomicFile::Write(const char* data, qint64 size)
{
    if (m_bFailed)
        return false;
    if (m_iFd < 0)
        return fail(EBADF);
    if (m_bInPlace && !m_bEmptied) {
        if (::ftruncate(m_iFd, 0) != 0)
            return fail(errno);
        m_bEmptied = true;
    }
    while (size > 0) {
        const ssize_t written = ::write(m_iFd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += written;
        size -= written;
    }
    return true;
}

bool ZVAtomicFile::Write(const QByteArray& bytes)
{
    return Write(bytes.constData(), bytes.size());
}

QString ZVAtomicFile::TemporaryPath() const
{
    return m_bInPlace ? m_strTarget : m_strTemporary;
}

void ZVAtomicFile::Fail(const QString& reason)
{
    const int error = errno;
    m_bFailed = true;
    if (m_strReason.isEmpty())
        m_strReason = reason.isEmpty() && error ? errorText(error) : reason;
}

bool ZVAtomicFile::Commit()
{
    if (m_bFailed || m_iFd < 0) {
        if (!m_bFailed)
            fail(EBADF);
        discard();
        return false;
    }
    if (m_bInPlace)
        return commitInPlace();
    // A writer that wrote by name may have left another file there, or none.
    struct stat written = {};
    if (::fstat(m_iFd, &written) != 0) {
        fail(errno);
        discard();
        return false;
    }
    // The earlier file's owner and group, where the process may give them (the superuser, or
    // a group the user belongs to); then its permissions, which a change of owner may clear.
    if (m_tEarlier.exists && (written.st_uid != m_tEarlier.owner || written.st_gid != m_tEarlier.group)
        && ::fchown(m_iFd, m_tEarlier.owner, m_tEarlier.group) != 0)
        (void)::fchown(m_iFd, uid_t(-1), m_tEarlier.group);
    // File systems without permission bits refuse this; the file keeps what it was given then.
    (void)::fchmod(m_iFd, m_tEarlier.mode);
    if (::fsync(m_iFd) != 0) {
        fail(errno);
        discard();
        return false;
    }
    const int fd = m_iFd;
    m_iFd = -1;
    if (::close(fd) != 0) {
        fail(errno);
        discard();
        return false;
    }
    const QByteArray temporary = QFile::encodeName(m_strTemporary);
    struct stat named = {};
    if (::stat(temporary.constData(), &named) != 0 || named.st_ino != written.st_ino || named.st_dev != written.st_dev) {
        m_bFailed = true;
        m_strReason = translated("the file was replaced while it was written");
        discard();
        return false;
    }
    if (::rename(temporary.constData(), QFile::encodeName(m_strTarget).constData()) != 0) {
        fail(errno);
        discard();
        return false;
    }
    m_strTemporary.clear();
    // The new name is made durable too; a folder that cannot be synced changes nothing written.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_strTarget).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool ZVAtomicFile::commitInPlace()
{
    struct stat written = {};
    const bool synced = ::fstat(m_iFd, &written) == 0 && ::fsync(m_iFd) == 0;
    const int error = errno;
    const int fd = m_iFd;
    m_iFd = -1;
    if (!synced) {
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0)
        return fail(errno);
    // A writer that wrote by name may have put another file at the name.
    struct stat named = {};
    if (::stat(QFile::encodeName(m_strTarget).constData(), &named) != 0 || named.st_ino != written.st_ino
        || named.st_dev != written.st_dev) {
        m_bFailed = true;
        m_strReason = translated("the file was replaced while it was written");
        return false;
    }
    return true;
}

QString ZVAtomicFile::Reason() const
{
    return m_strReason;
}

bool ZVAtomicFile::WriteBytes(const QString& path, const QByteArray& bytes, QString* reason)
{
    return WriteBytes(path, bytes.constData(), bytes.size(), reason);
}

bool ZVAtomicFile::WriteBytes(const QString& path, const char* data, qint64 size, QString* reason)
{
    ZVAtomicFile file(path);
    const bool written = file.Open() && file.Write(data, size) && file.Commit();
    if (reason)
        *reason = written ? QString() : file.Reason();
    return written;
}

bool ZVAtomicFile::WriteSettings(const QString& path, const std::function<void(QSettings&)>& fill, QString* reason,
                                 const char* codec)
{
    // QSettings merges into the file it finds and keeps reporting the error of one it could not
    // parse: the keys go into a fresh scratch file, whose bytes then replace the file in one step.
    QByteArray bytes;
    {
        QTemporaryFile scratch;
        if (!scratch.open()) {
            if (reason)
                *reason = scratch.errorString();
            return false;
        }
        scratch.close();
        QSettings settings(scratch.fileName(), QSettings::IniFormat);
        if (codec)
            settings.setIniCodec(codec);
        fill(settings);
        errno = 0;
        settings.sync();
        // QSettings names no reason; the system's last error is the write's.
        const int error = errno;
        if (settings.status() != QSettings::NoError) {
            if (reason)
                *reason = error ? errorText(error) : translated("the settings could not be written");
            return false;
        }
        QFile written(scratch.fileName());
        if (!written.open(QIODevice::ReadOnly)) {
            if (reason)
                *reason = written.errorString();
            return false;
        }
        bytes = written.readAll();
    }
    return WriteBytes(path, bytes, reason);
}

QString ZVAtomicFile::FailureText(const QString& text, const QString& path, const QString& reason)
{
    QString message = text + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        message += QStringLiteral(" (") + reason + QLatin1Char(')');
    return message;
}

QString ZVAtomicFile::UnknownFormatReason(const QString& suffix)
{
    if (suffix.isEmpty())
        return translated("a name without suffix names no format");
    return translated("%1 is not a format this program writes").arg(QLatin1Char('.') + suffix);
}

void ZVAtomicFile::discard()
{
    if (m_iFd >= 0) {
        ::close(m_iFd);
        m_iFd = -1;
    }
    if (!m_strTemporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_strTemporary).constData());
        m_strTemporary.clear();
    }
}

bool ZVAtomicFile::fail(int error)
{
    m_bFailed = true;
    if (m_strReason.isEmpty())
        m_strReason = errorText(error);
    return false;
}
