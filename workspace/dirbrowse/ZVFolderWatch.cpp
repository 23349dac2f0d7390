/*
 * Follows one folder and turns its change notices into a single sglFolderChanged per burst. The
 * inotify descriptor is made once in the constructor and gets one watch per SetFolder; its socket
 * notifier drains notices in readNotices. When inotify is missing or refuses the folder, a
 * QFileSystemWatcher and a poll timer take over. Every source calls noteChange, which arms the
 * delay timer whose timeout calls tell. SetFolder always unwatches first, which drops a pending
 * change.
 */
#include "ZVFolderWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

ZVFolderWatch::ZVFolderWatch(QObject* parent)
    : QObject(parent)
{
    m_pDelay = new QTimer(this);
    m_pDelay->setSingleShot(true);
    connect(m_pDelay, &QTimer::timeout, this, &ZVFolderWatch::tell);
    m_pPoll = new QTimer(this);
    m_pPoll->setInterval(PollInterval);
    connect(m_pPoll, &QTimer::timeout, this, &ZVFolderWatch::noteChange);
#ifdef Q_OS_LINUX
    // Non-blocking, so the read loop in readNotices ends on an empty queue instead of blocking. On
    // failure m_iNotify stays -1 and every folder uses the fallback.
    m_iNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_iNotify >= 0) {
        m_pNotifier = new QSocketNotifier(m_iNotify, QSocketNotifier::Read, this);
        connect(m_pNotifier, &QSocketNotifier::activated, this, &ZVFolderWatch::readNotices);
    }
#endif
}

ZVFolderWatch::~ZVFolderWatch()
{
    // Unwatches while the descriptor is still open, so inotify_rm_watch gets a valid descriptor.
    unwatch();
#ifdef Q_OS_LINUX
    if (m_iNotify >= 0) {
        // The notifier goes before the descriptor it watches is closed.
        delete m_pNotifier;
        ::close(m_iNotify);
    }
#endif
}

void ZVFolderWatch::unwatch()
{
    m_pDelay->stop();
    m_pPoll->stop();
    m_burst.invalidate();
#ifdef Q_OS_LINUX
    if (m_iWatch >= 0)
        inotify_rm_watch(m_iNotify, m_iWatch);
#endif
    m_iWatch = -1;
    delete m_pWatcher;
    m_pWatcher = nullptr;
    m_strFolder.clear();
}

void ZVFolderWatch::SetFolder(const QString& path)
{
    unwatch();
    const QFileInfo info(path);
    // A path that is not a folder leaves nothing watched and GetFolder empty.
    if (path.isEmpty() || !info.isDir())
        return;
    m_strFolder = info.absoluteFilePath();
#ifdef Q_OS_LINUX
    if (m_iNotify >= 0) {
        // Files closed after writing and files moved in are what a camera and a save make; Qt's
        // own watcher reports neither.
        const uint32_t mask = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB
                              | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        m_iWatch = inotify_add_watch(m_iNotify, QFile::encodeName(m_strFolder).constData(), mask);
        // With an inotify watch neither the fallback watcher nor the poll timer runs.
        if (m_iWatch >= 0)
            return;
    }
#endif
    m_pWatcher = new QFileSystemWatcher(this);
    m_pWatcher->addPath(m_strFolder);
    connect(m_pWatcher, &QFileSystemWatcher::directoryChanged, this, &ZVFolderWatch::noteChange);
    // Without inotify a change is noted every PollInterval even when none happened, so
    // sglFolderChanged comes about every 2.1 s.
    m_pPoll->start();
}

void ZVFolderWatch::readNotices()
{
#ifdef Q_OS_LINUX
    // Only whether something happened matters: the receiver compares the folder with its tiles.
    alignas(struct inotify_event) char buffer[16384];
    bool changed = false;
    for (;;) {
        // Reads until the queue is empty, so the notifier fires again only for new notices.
        const ssize_t got = ::read(m_iNotify, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* notice = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // An overflowed queue lost notices of this folder too.
            if (notice->wd == m_iWatch || (notice->mask & IN_Q_OVERFLOW))
                changed = true;
            // Each notice is its header followed by a name of len bytes.
            at += ssize_t(sizeof(struct inotify_event) + notice->len);
        }
    }
    if (changed && !m_strFolder.isEmpty())
        noteChange();
#endif
}

void ZVFolderWatch::noteChange()
{
    if (!m_burst.isValid())
        m_burst.start();
    // Each change waits for a quiet moment, but never past the burst's longest wait.
    const qint64 left = MaxDelay - m_burst.elapsed();
    // Example: the first change at 0 ms sets 100 ms. A change at 450 ms leaves 50 ms, so it fires
    // at 500 ms. Past 500 ms the wait is 0.
    m_pDelay->start(int(std::max<qint64>(0, std::min<qint64>(QuietDelay, left))));
}

void ZVFolderWatch::tell()
{
    // The next change after telling starts a new burst.
    m_burst.invalidate();
    emit sglFolderChanged();
}

#include "moc_ZVFolderWatch.cpp"
