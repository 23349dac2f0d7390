#ifndef ZVFILESTAMP_H
#define ZVFILESTAMP_H

#include "bedrock_export.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// What tells one state of a file from another: a save renames a new file into place (another
// file number) or writes it again (other times); a file replaced by another of the same size
// with its modification time put back still differs in its number or its change time, which
// nobody can set. Times are kept to the nanosecond, so that writes within one millisecond, or
// on a file system that keeps times coarsely, still differ in one of the fields.
struct BEDROCK_EXPORT ZVFileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;  // nanoseconds since the epoch

    // Returns the stamp of the file at @p path (a link is followed); a stamp that does not exist
    // when there is no such file.
    static ZVFileStamp Of(const QString& path);

    bool operator==(const ZVFileStamp& other) const;
    bool operator!=(const ZVFileStamp& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(ZVFileStamp)

#endif // ZVFILESTAMP_H
