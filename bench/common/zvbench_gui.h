#ifndef ZVBENCH_GUI_H
#define ZVBENCH_GUI_H

#include <QtGlobal>

#include <malloc.h>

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
} // namespace BenchGui

#endif // ZVBENCH_GUI_H
