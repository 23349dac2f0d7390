/*
 * Reads the file's state with one stat call and fills a stamp with its device, inode, size and
 * modification and change times in nanoseconds; equality compares every field.
 */
#include "ZVFileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace
{
qint64 nanoseconds(const struct timespec& time)
{
    // For example, 2 seconds and 500 nanoseconds give 2000000500.
    return qint64(time.tv_sec) * 1000000000LL + time.tv_nsec;
}
} // namespace

ZVFileStamp ZVFileStamp::Of(const QString& path)
{
    ZVFileStamp stamp;
    struct stat info;
    // An empty path or a failed stat leaves the default stamp, which does not exist and has all
    // fields zero.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modified = nanoseconds(info.st_mtim);
    stamp.changed = nanoseconds(info.st_ctim);
    return stamp;
}

bool ZVFileStamp::operator==(const ZVFileStamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modified == other.modified && changed == other.changed;
}
