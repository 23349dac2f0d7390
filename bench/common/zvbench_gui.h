#ifndef ZVBENCH_GUI_H
#define ZVBENCH_GUI_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

#include <malloc.h>
#include <unistd.h>

// What the benchmark programs of widgets and scenes share: the platform they run on and the
// heap they measure.
namespace BenchGui
{
// Selects the offscreen platform unless one is chosen; call it before the application starts.
inline void useOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Returns the bytes the heap has handed out in its arenas and not taken back.
inline long long heapInUse()
{
    return static_cast<long long>(mallinfo2().uordblks);
}

// Returns the bytes of the heap in use in its arenas and in blocks mapped on their own.
inline long long heapWithMappedBlocks()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Returns the resident size of the process in bytes.
inline double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) : 0.0;
}

// Returns the figure @p key of /proc/self/status ("VmRSS:", "VmHWM:") in bytes, 0 when unknown.
inline double statusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() * 1024.0;
    }
    return 0.0;
}

// Runs @p work and returns how far the resident size rose above its level at the start, at its
// highest (the kernel's high-water mark is reset first).
template <typename Work>
double peakResidentGrowth(Work work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    // Freed memory still resident would hide the growth of what comes next.
    malloc_trim(0);
    const double start = residentBytes();
    work();
    return qMax(0.0, statusBytes("VmHWM:") - start);
}
} // namespace BenchGui

#endif // ZVBENCH_GUI_H
