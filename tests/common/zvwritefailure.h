#ifndef ZVWRITEFAILURE_H
#define ZVWRITEFAILURE_H

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

namespace ZVTest
{
// The ways the writers' tests make a write fail, each of which must leave an earlier file whole.
enum class WriteFailure
{
    // The process may write files of at most a few bytes (RLIMIT_FSIZE, SIGXFSZ ignored), as on a
    // disk that fills up: the file is cut short and the system answers "File too large".
    FileSizeLimit,
    // The destination folder takes no new file and its files are read-only ("Permission
    // denied"); the superuser is held by permissions meanwhile (PermissionsHold).
    ReadOnlyFolder,
    // The destination folder takes no new file but its files stay writable, so an earlier file
    // is written in place, and the disk is full (the file-size limit): the write is refused
    // before the earlier file is touched ("File too large").
    InPlaceDiskFull,
};

// Holds the calling thread to permission bits while it lives, also when it runs as the
// superuser (whose capabilities that pass them are lowered and then given back).
class PermissionsHold
{
public:
    PermissionsHold();
    ~PermissionsHold();
    PermissionsHold(const PermissionsHold&) = delete;
    PermissionsHold& operator=(const PermissionsHold&) = delete;

    // Gives the capabilities back now (the destructor does it otherwise).
    void end();
    // Returns whether permissions hold for this thread.
    bool holds() const { return m_bHolds; }

private:
    bool m_bHolds = false;
    bool m_bLowered = false;
    quint32 m_aEffective[2] = {};
};

// Returns every WriteFailure with the name of its table row.
QList<QPair<QString, WriteFailure>> writeFailures();

// Adds the column "failure" and one row per WriteFailure to the current _data table.
void addWriteFailureRows();

// Makes writes fail as @p failure says while it lives: the file-size limit of the process is
// @p limit bytes, or @p folder (and with ReadOnlyFolder the files in it) is read-only, or both.
// Everything is put back by its destructor.
class WriteFailureScope
{
public:
    WriteFailureScope(WriteFailure failure, const QString& folder, rlim_t limit = 2048);
    ~WriteFailureScope();
    WriteFailureScope(const WriteFailureScope&) = delete;
    WriteFailureScope& operator=(const WriteFailureScope&) = delete;

    // Puts everything back now (the destructor does it otherwise).
    void end();
    // Returns why this failure cannot be made here, or empty.
    QString skipReason() const { return m_strSkip; }
    // Returns the reason the system gives for the failure.
    QString reason() const;

private:
    WriteFailure m_eFailure;
    QString m_strFolder;
    QString m_strSkip;
    bool m_bActive = false;
    bool m_bLimited = false;
    PermissionsHold* m_pHold = nullptr;
    QList<QPair<QString, uint>> m_lstFileModes; // the folder's files made read-only, with their modes
    struct rlimit m_tLimit = {};
    void (*m_pfnSignal)(int) = nullptr;
};

// Returns the bytes of the file at @p path (empty when it cannot be read).
QByteArray fileBytes(const QString& path);

// Returns the entries of @p folder, hidden ones included, that are not in @p expected: what a
// write left behind.
QStringList strayFiles(const QString& folder, const QStringList& expected);
}

Q_DECLARE_METATYPE(ZVTest::WriteFailure)

// Declares a WriteFailureScope @p var for the row's failure on @p folder (limit @p limit), skipping
// the row where that failure cannot be made.
#define ZV_WRITE_FAILURE(var, failure, folder, limit)                                           \
    ZVTest::WriteFailureScope var((failure), (folder), (limit));                                \
    if (!var.skipReason().isEmpty())                                                            \
        QSKIP(qPrintable(var.skipReason()))

#endif // ZVWRITEFAILURE_H
