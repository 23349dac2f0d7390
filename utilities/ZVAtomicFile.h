#ifndef ZVATOMICFILE_H
#define ZVATOMICFILE_H

#include "bedrock_export.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QSettings;

// A file the system writes for the user: the bytes go into a temporary file in the destination
// folder (nameless until it is complete where the file system allows), every write and the
// closing are checked, and only a complete file is renamed over the chosen name, with the earlier
// file's owner, group and permissions where the process may set them. On any failure the earlier
// file stays as it was, the temporary file is removed and Reason() says why in the system's words
// ("No space left on device", "Permission denied"). A writable file in a folder that takes no new
// file is written in place: the new content is gathered in memory and overwrites the file only
// once its space is reserved; a failure after that says the earlier file has been changed.
class BEDROCK_EXPORT ZVAtomicFile
{
public:
    // Reserves @p size bytes for the open file @p fd without changing its content or size;
    // returns 0, or the system's error when the space cannot be had. Replaceable.
    static int (*s_pfnReserve)(int fd, qint64 size);

    // Prepares a write of @p path; nothing is touched before Open(). A symbolic link at the name
    // is followed to the file it names, or, without @p followLinks, replaced by the new file.
    explicit ZVAtomicFile(const QString& path, bool followLinks = true);
    // Removes the temporary file unless Commit() succeeded.
    ~ZVAtomicFile();
    ZVAtomicFile(const ZVAtomicFile&) = delete;
    ZVAtomicFile& operator=(const ZVAtomicFile&) = delete;

    // Creates the temporary file beside the chosen name, or opens the file itself when its folder
    // takes no new file; returns false (see Reason()) when the name is no regular file, the file
    // may not be written, or it does not exist and its folder takes no new file.
    bool Open();
    // Appends @p size bytes at @p data; returns false (see Reason()) when not all were written.
    bool Write(const char* data, qint64 size);
    // Appends @p bytes; returns false (see Reason()) when not all were written.
    bool Write(const QByteArray& bytes);
    // Returns a path at which the temporary file can be written by name (an open file is needed
    // first), for writers that write a file by name; such a writer's own failure is reported
    // through Fail().
    QString TemporaryPath() const;
    // Returns whether the open file is written in place rather than through a temporary file.
    bool IsInPlace() const { return m_bInPlace; }
    // Marks the write as failed with @p reason, or the system's last error when it is empty.
    void Fail(const QString& reason = QString());
    // Flushes the temporary file to the disk, closes it and renames it over the chosen name (or
    // writes it over the file in place); returns false (see Reason()) with the temporary removed.
    bool Commit();
    // Returns why the write failed, or an empty string.
    QString Reason() const;

    // Writes @p bytes to @p path as a whole; returns false and sets *@p reason on failure.
    static bool WriteBytes(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
    // Writes the @p size bytes at @p data to @p path as a whole (sizes beyond a QByteArray's
    // included); returns false and sets *@p reason on failure.
    static bool WriteBytes(const QString& path, const char* data, qint64 size, QString* reason = nullptr);
    // Writes the ini file @p path anew with the keys that @p fill sets (text codec @p codec, Qt's
    // default when null): a broken or foreign earlier file neither stops the write nor leaves
    // keys in it. Returns false, the earlier file whole, and sets *@p reason when it cannot.
    static bool WriteSettings(const QString& path, const std::function<void(QSettings&)>& fill,
                              QString* reason = nullptr, const char* codec = nullptr);
    // Writes the configuration file @p path (ini format, its folder made when missing) anew with
    // the keys of the earlier file, when it parses, and then those that @p fill sets: a file
    // QSettings cannot parse is replaced rather than stopping the write. Returns false, the
    // earlier file whole, and sets *@p reason when it cannot.
    static bool UpdateSettings(const QString& path, const std::function<void(QSettings&)>& fill,
                               QString* reason = nullptr);
    // Returns the message of a failed write: @p text, a newline, @p path (native separators) and
    // @p reason in brackets when there is one.
    static QString FailureText(const QString& text, const QString& path, const QString& reason);
    // Returns the reason given for a name whose suffix @p suffix names no format that can be
    // written (an empty suffix: a name without any).
    static QString UnknownFormatReason(const QString& suffix);

private:
    void discard();
    bool fail(int error);
    bool openTemporary(const QByteArray& folder);
    bool openInPlace();
    bool commitInPlace();
    bool nameTemporary(const QByteArray& folder);

    // What the earlier file had, given to the file that replaces it.
    struct Earlier
    {
        bool exists = false;
        uint owner = 0;
        uint group = 0;
        uint mode = 0; // permission bits, or those of a new file when there is none
    };

    QString m_strPath;
    QString m_strTarget;
    QString m_strTemporary;
    QString m_strReason;
    Earlier m_tEarlier;
    int m_iFd;                 // the file written: the temporary, or an in-place write's memory
    int m_iTargetFd = -1;      // the file itself when it is written in place
    bool m_bFailed;
    bool m_bFollowLinks;
    bool m_bInPlace = false;
    bool m_bAnonymous = false; // the temporary has no name yet
};

#endif // ZVATOMICFILE_H
