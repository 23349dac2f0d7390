#include "ZVAtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A temporary file of a write that ended without removing it (the process was killed) is taken
// for abandoned after this time; a write under way keeps its file's modification time fresh.
const time_t c_staleSeconds = 10 * 60;
const char c_temporaryPrefix[] = ".zvsave-";
const int c_temporaryLength = 14; // the prefix and six characters

QString errorText(int error)
{
    return qt_error_string(error);
}

QString translated(const char* text)
{
    return QCoreApplication::translate("ZVAtomicFile", text);
}

QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Sets *@p file to the file that writing @p path replaces, found as the kernel finds it: the
// folder through realpath, then a link's target read and taken from the link's own real folder,
// through any chain of links; the link itself stays a link. Without @p follow a link at the name
// is the name itself. Returns 0 or the system's error.
int resolveTarget(const QByteArray& path, QByteArray* file, bool follow = true)
{
    QByteArray current = path;
    for (int hops = 0; hops <= 40; ++hops) {
        char* real = ::realpath(folderOf(current).constData(), nullptr);
        if (!real)
            return errno;
        const QByteArray folder(real);
        std::free(real);
        const QByteArray candidate = joined(folder, current.mid(current.lastIndexOf('/') + 1));
        struct stat status = {};
        if (!follow || ::lstat(candidate.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            *file = candidate;
            return 0;
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(candidate.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return errno;
        target.truncate(int(length));
        current = target.startsWith('/') ? target : joined(folder, target);
    }
    return ELOOP;
}

// Removes the temporary files of the user's earlier writes in @p folder that were abandoned.
void removeStaleTemporaries(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, c_temporaryPrefix, sizeof(c_temporaryPrefix) - 1) != 0
            || std::strlen(entry->d_name) != size_t(c_temporaryLength))
            continue;
        struct stat status = {};
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && status.st_uid == ::geteuid() && now - status.st_mtime >= c_staleSeconds)
            (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Returns a path that opens the file behind @p fd.
QString descriptorPath(int fd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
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

int reserveSpace(int fd, qint64 size)
{
    // The file-size limit of the process refuses the write as a full disk would.
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur)
        return EFBIG;
    if (size <= 0)
        return 0;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // Without reservations the file is lengthened with allocated zeros beyond its end, and cut back
    // to its earlier size when that fails: its content stays as it was either way.
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return errno;
    if (size <= status.st_size)
        return 0;
    const int error = ::posix_fallocate(fd, status.st_size, off_t(size) - status.st_size);
    if (error != 0) {
        struct stat now = {};
        if (::fstat(fd, &now) == 0 && now.st_size != status.st_size)
            (void)::ftruncate(fd, status.st_size);
    }
    return error;
}

bool readWhole(int fd, char* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        data += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

bool writeWhole(int fd, const char* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
        offset += written;
    }
    return true;
}
} // namespace

int (*ZVAtomicFile::s_pfnReserve)(int fd, qint64 size) = reserveSpace;

ZVAtomicFile::ZVAtomicFile(const QString& path, bool followLinks)
    : m_strPath(path)
    , m_iFd(-1)
    , m_bFailed(false)
    , m_bFollowLinks(followLinks)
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
    m_bAnonymous = false;
    m_strReason.clear();
    m_tEarlier = Earlier();
    if (m_strPath.isEmpty())
        return fail(ENOENT);
    QByteArray target;
    if (const int error = resolveTarget(QFile::encodeName(m_strPath), &target, m_bFollowLinks))
        return fail(error);
    m_strTarget = QFile::decodeName(target);
    m_tEarlier.mode = newFileMode();
    struct stat existing = {};
    // A link that is not followed is replaced by the new file as a free name is.
    const bool replacedLink = !m_bFollowLinks && ::lstat(target.constData(), &existing) == 0 && S_ISLNK(existing.st_mode);
    if (!replacedLink && ::stat(target.constData(), &existing) == 0) {
        // A device, FIFO or folder at that name is never replaced by a file.
        if (!S_ISREG(existing.st_mode)) {
            m_bFailed = true;
            m_strReason = translated("not a regular file");
            return false;
        }
        // A file the user may not write is not replaced behind its back by a rename.
        if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
            return fail(errno);
        m_tEarlier.exists = true;
        m_tEarlier.owner = existing.st_uid;
        m_tEarlier.group = existing.st_gid;
        m_tEarlier.mode = existing.st_mode & 07777;
    } else if (!replacedLink && errno != ENOENT) {
        return fail(errno);
    }
    const QByteArray folder = folderOf(target);
    removeStaleTemporaries(folder);
    if (openTemporary(folder))
        return true;
    // A folder that takes no new file may still hold a file the user may write.
    if ((errno == EACCES || errno == EPERM) && m_tEarlier.exists)
        return openInPlace();
    return fail(errno);
}

bool ZVAtomicFile::openTemporary(const QByteArray& folder)
{
    // The temporary file lies in the destination folder, so that the rename replaces the file in
    // one step. Where the file system allows, it has no name until it is complete, so a write
    // that never ends (a killed process) leaves nothing behind.
    static const bool s_bDescriptorPaths = ::access("/proc/self/fd", X_OK) == 0;
    if (s_bDescriptorPaths) {
        const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_iFd = fd;
            m_bAnonymous = true;
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return false;
    }
    // Otherwise it has a hidden name, short and not growing with the chosen one, so every name the
    // folder takes has a temporary name too.
    QByteArray pattern = joined(folder, QByteArrayLiteral(".zvsave-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    m_iFd = fd;
    m_strTemporary = QFile::decodeName(pattern);
    return true;
}

bool ZVAtomicFile::openInPlace()
{
    const int target = ::open(QFile::encodeName(m_strTarget).constData(), O_WRONLY | O_CLOEXEC);
    if (target < 0)
        return fail(errno);
    // The new content is gathered in memory: the file is not touched before it is complete.
    const int memory = ::memfd_create("zvsave", MFD_CLOEXEC);
    if (memory < 0) {
        const int error = errno;
        ::close(target);
        return fail(error);
    }
    m_iTargetFd = target;
    m_iFd = memory;
    m_bInPlace = true;
    return true;
}

bool ZVAtomicFile::Write(const char* data, qint64 size)
{
    if (m_bFailed)
        return false;
    if (m_iFd < 0)
        return fail(EBADF);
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
    if (m_iFd >= 0 && (m_bInPlace || m_bAnonymous))
        return descriptorPath(m_iFd);
    return m_strTemporary;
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
    if (m_bInPlace) {
        const bool written = commitInPlace();
        discard();
        return written;
    }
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
    const QByteArray folder = folderOf(QFile::encodeName(m_strTarget));
    if (m_bAnonymous && !nameTemporary(folder)) {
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
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        (void)::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

bool ZVAtomicFile::nameTemporary(const QByteArray& folder)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray source = QFile::encodeName(descriptorPath(m_iFd));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name(c_temporaryPrefix);
        for (int i = int(name.size()); i < c_temporaryLength; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))];
        const QByteArray path = joined(folder, name);
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_strTemporary = QFile::decodeName(path);
            m_bAnonymous = false;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool ZVAtomicFile::commitInPlace()
{
    struct stat gathered = {};
    if (::fstat(m_iFd, &gathered) != 0)
        return fail(errno);
    const qint64 size = gathered.st_size;
    // Nothing is overwritten before the new content's space is certain: a refusal leaves the
    // file byte for byte as it was.
    if (const int error = s_pfnReserve(m_iTargetFd, size))
        return fail(error);
    int error = 0;
    if (size > 0) {
        void* mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, m_iFd, 0);
        if (mapped == MAP_FAILED) {
            // A write that cannot even be read back leaves the file untouched.
            QByteArray chunk(1 << 20, Qt::Uninitialized);
            for (qint64 offset = 0; offset < size && !error; offset += chunk.size()) {
                const size_t part = size_t(qMin<qint64>(chunk.size(), size - offset));
                if (!readWhole(m_iFd, chunk.data(), part, off_t(offset))) {
                    if (offset == 0)
                        return fail(errno);
                    error = errno;
                } else if (!writeWhole(m_iTargetFd, chunk.constData(), part, off_t(offset))) {
                    error = errno;
                }
            }
        } else {
            if (!writeWhole(m_iTargetFd, static_cast<const char*>(mapped), size_t(size), 0))
                error = errno;
            ::munmap(mapped, size_t(size));
        }
    }
    if (!error && ::ftruncate(m_iTargetFd, off_t(size)) != 0)
        error = errno;
    if (!error && ::fsync(m_iTargetFd) != 0)
        error = errno;
    const int target = m_iTargetFd;
    m_iTargetFd = -1;
    if (::close(target) != 0 && !error)
        error = errno;
    if (!error)
        return true;
    m_bFailed = true;
    m_strReason = translated("%1; the earlier file has been changed").arg(errorText(error));
    return false;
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
        // The scratch file lies beside the ini file, so that a full disk it names is the ini's own;
        // only a folder that takes no new file (the ini is then written in place) sends it to
        // the temporary folder.
        QByteArray target;
        if (const int error = resolveTarget(QFile::encodeName(path), &target)) {
            if (reason)
                *reason = errorText(error);
            return false;
        }
        const QByteArray folder = folderOf(target);
        const bool besideFile = ::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) == 0;
        const QString scratchFolder = besideFile ? QFile::decodeName(folder) : QDir::tempPath();
        QTemporaryFile scratch(scratchFolder + QStringLiteral("/.zvsave-XXXXXX"));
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

bool ZVAtomicFile::UpdateSettings(const QString& path, const std::function<void(QSettings&)>& fill, QString* reason)
{
    // A configuration file's folder is made as QSettings makes it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QList<QPair<QString, QVariant>> kept;
    // Only a regular file is read: reading a FIFO would block.
    if (QFileInfo(path).isFile()) {
        QSettings earlier(path, QSettings::IniFormat);
        const QStringList keys = earlier.allKeys();
        if (earlier.status() == QSettings::NoError) {
            for (const QString& key : keys)
                kept.append({key, earlier.value(key)});
        }
    }
    return WriteSettings(path, [&kept, &fill](QSettings& settings) {
        for (const auto& key : qAsConst(kept))
            settings.setValue(key.first, key.second);
        fill(settings);
    }, reason);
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
    if (m_iTargetFd >= 0) {
        ::close(m_iTargetFd);
        m_iTargetFd = -1;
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
