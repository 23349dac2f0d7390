#ifndef ZVFOLDERWATCH_H
#define ZVFOLDERWATCH_H

#include "dirbrowse_export.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

// Follows one folder and tells when it changed: a file created, closed after writing, moved in or
// out, removed or given other times, or an entry of the folder changed. A burst of changes is told
// once, a short quiet moment after its last change and never later than MaxDelay after its first.
// On Linux the folder is watched through inotify; elsewhere, or when inotify refuses the folder,
// through QFileSystemWatcher, which sees the folder's entries only, and a change is also told every
// PollInterval so that the receiver compares the files' stamps.
class DIRBROWSE_EXPORT ZVFolderWatch : public QObject
{
    Q_OBJECT

public:
    // Constructs a watch of no folder.
    explicit ZVFolderWatch(QObject* parent = nullptr);
    ~ZVFolderWatch() override;

    // Watches the folder @p path in place of the one watched before; a change still waiting to be
    // told is dropped. A path that is not a folder watches nothing.
    void SetFolder(const QString& path);
    // Returns the folder watched, or an empty string.
    QString GetFolder() const { return m_strFolder; }
    // Returns true while the folder is watched through inotify, which sees files written in place.
    bool IsWatchingWrites() const { return m_iWatch >= 0; }

    // The quiet moment after a change before it is told, in milliseconds.
    static constexpr int QuietDelay = 100;
    // The longest time from the first change of a burst until it is told, in milliseconds.
    static constexpr int MaxDelay = 500;
    // How often a change is told without inotify, in milliseconds.
    static constexpr int PollInterval = 2000;

signals:
    // The folder watched changed.
    void sglFolderChanged();

private:
    void unwatch();
    void noteChange();
    void readNotices();
    void tell();

    QString m_strFolder;
    int m_iNotify = -1; // the inotify descriptor, or -1
    int m_iWatch = -1;  // the folder's inotify watch, or -1
    QSocketNotifier* m_pNotifier = nullptr;
    QFileSystemWatcher* m_pWatcher = nullptr;
    QTimer* m_pDelay = nullptr;
    QTimer* m_pPoll = nullptr;
    QElapsedTimer m_burst; // since the first change not told yet
};

#endif // ZVFOLDERWATCH_H
