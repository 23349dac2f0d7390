#ifndef ZVREADPROBE_H
#define ZVREADPROBE_H

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>

// A slow image reader for the readers' seams of the merge workers and the folder loader: each
// file takes at least the set delay, and the probe records which files it began to decode and
// how many decodes are running, so that a test finds a job mid-decode and sees when it ends.
namespace ZVReadProbe
{
struct State
{
    std::atomic_int delayMs{0};
    std::atomic_int running{0};
    // A standard mutex, which ThreadSanitizer sees, unlike Qt's own locks.
    std::mutex mutex;
    std::condition_variable opened;
    bool held = false;
    QStringList begun;
};

inline State& state()
{
    static State instance;
    return instance;
}

// Forgets what was recorded, sets the time each decode takes at least to @p delayMs and lets
// every read go on.
inline void Reset(int delayMs)
{
    State& s = state();
    s.delayMs.store(delayMs);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.begun.clear();
    s.held = false;
    s.opened.notify_all();
}

// Holds every read that begins from now on while @p held is true; false lets them go on.
inline void Hold(bool held)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.held = held;
    s.opened.notify_all();
}

// Returns the number of decodes running now.
inline int Running()
{
    return state().running.load();
}

// Returns the files whose decode began, in that order.
inline QStringList Begun()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.begun;
}

// Reads @p path as cv::imread with @p flags does, after the delay; the allocator is not used.
inline cv::Mat Read(const QString& path, int flags, cv::MatAllocator*)
{
    State& s = state();
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.begun << path;
        s.opened.wait(lock, [&s] { return !s.held; });
    }
    s.running.fetch_add(1);
    QThread::msleep(static_cast<unsigned long>(s.delayMs.load()));
    cv::Mat image = cv::imread(path.toLocal8Bit().toStdString(), flags);
    s.running.fetch_sub(1);
    return image;
}

// What a merge job announced until it ended: its progress texts, the results of its finished
// signals, and the decodes still running when it announced its end.
struct JobRecord
{
    QStringList texts;
    QList<void*> results;
    int runningAtEnd = -1;
};

// Records into @p record what @p worker announces, on the job's own thread, and requests the
// job's stop as the text @p stopText is sent: the job is then between two images and its reads
// ahead are decoding.
template <class Worker>
void Watch(Worker& worker, QObject* context, JobRecord& record, const QString& stopText)
{
    QObject::connect(
        &worker, &Worker::sglMultiImageProcessStatus, context,
        [&worker, &record, stopText](const QString& text) {
            record.texts << text;
            if (text == stopText)
                worker.RequestStop();
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &Worker::sglMultiImageProcessFinished, context,
        [&record](void* dst) {
            record.results << dst;
            record.runningAtEnd = Running();
        },
        Qt::DirectConnection);
}
} // namespace ZVReadProbe

#endif // ZVREADPROBE_H
