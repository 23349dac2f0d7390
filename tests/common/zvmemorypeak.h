#ifndef ZVMEMORYPEAK_H
#define ZVMEMORYPEAK_H

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstring>

namespace ZVTest
{
// Whether a sanitizer runs, whose shadow of the memory touched counts in the resident memory, so
// that no peak measured means what it means without it.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerShadow = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kSanitizerShadow = true;
#else
constexpr bool kSanitizerShadow = false;
#endif
#else
constexpr bool kSanitizerShadow = false;
#endif

// Returns the field @p name ("VmRSS:", "VmHWM:") of this process's status in bytes, or -1.
inline qint64 memoryField(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(int(std::strlen(name))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Starts a new peak of the resident memory; returns false where the system keeps no such peak.
inline bool resetMemoryPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && memoryField("VmHWM:") > 0;
}
}

#endif // ZVMEMORYPEAK_H
