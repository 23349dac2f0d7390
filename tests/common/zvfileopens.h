#ifndef ZVFILEOPENS_H
#define ZVFILEOPENS_H

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

// Counts the opens of one file by any code of the process, as the kernel reports them: the
// reading gate opens a file once for each read (its header check and its decode, or a check
// alone), so the opens of an image file are the reads of it through the gate.
class ZVFileOpens
{
public:
    // Starts counting the opens of the file at @p path, which must exist.
    explicit ZVFileOpens(const QString& path)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~ZVFileOpens()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ZVFileOpens(const ZVFileOpens&) = delete;
    ZVFileOpens& operator=(const ZVFileOpens&) = delete;

    // Returns whether the opens are counted.
    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }

    // Returns the opens since the start or the last call: the kernel queues each event as the
    // open is made, so every open that has returned is counted. The closes are watched too: the
    // kernel merges an event into an identical one queued just before it, and a close always
    // lies between two opens of one reader after another.
    int take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++opens;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

#endif // ZVFILEOPENS_H
