#ifndef ZVBUSYGUARD_H
#define ZVBUSYGUARD_H

#include "bedrock_export.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

// Shows, while it lives, that the interface thread is busy with long work: the busy cursor, and
// a status text naming the work. Guards nest: the innermost text shows, and the text of the
// guard around it comes back when it ends (a guard inside one of the same text shows nothing new);
// the last to end restores the cursor and clears the text.
class BEDROCK_EXPORT ZVBusyGuard
{
public:
    // Shows the busy cursor and @p text when @p show is true (the work is long enough to be
    // seen); does nothing otherwise.
    explicit ZVBusyGuard(const QString& text, bool show = true);
    // Ends the busy state this guard started.
    ~ZVBusyGuard();

    ZVBusyGuard(const ZVBusyGuard&) = delete;
    ZVBusyGuard& operator=(const ZVBusyGuard&) = delete;

    // Runs @p work, long work on an image of @p pixels: from @p threshold on aside, as RunAside
    // runs it, with the busy cursor and @p text shown (the text of a step around it, when one
    // shows, stays); below it on the calling thread with nothing shown, where small work costs
    // less than a thread of its own. The one entry for long work: a read decides by the size its
    // header declares, never by the file's bytes.
    static void RunLong(const QString& text, qint64 pixels, const std::function<void()>& work,
                        qint64 threshold = CopyAsidePixels);
    // Runs @p work on a thread of its own, with the busy cursor shown (and "Working..." when no
    // step around it shows a text), while the interface thread goes on repainting (posted
    // events and timers without a widget run too). Meanwhile user input is dropped (presses,
    // moves, keys, wheel, drops), and closes of windows and widgets, deferred deletes, the
    // application's Quit event and the timers of widgets and of the objects they own are held
    // back, and handed out again in order, as the events they were (a timer that fired several
    // times once), once the outermost work has ended and control is back in the event loop; a
    // quit or exit called meanwhile takes effect after the work. Runs it on the calling thread
    // when that is not the interface thread or no thread can be started. An exception of @p work
    // is thrown again here.
    static void RunAside(const std::function<void()>& work);
    // Runs @p work aside, as RunAside does, when @p pixels reaches @p threshold; on the calling
    // thread otherwise, where small work costs less than a thread of its own.
    static void RunAsideFrom(qint64 pixels, qint64 threshold, const std::function<void()>& work);

    // Work on images of this many pixels and more is long enough to run aside and show the busy
    // state: whole-image copies, reads, encodes and pixel-wise passes (about half a second at
    // 2^23 pixels and more on a colour image)...
    static constexpr qint64 CopyAsidePixels = qint64(1) << 23;
    // ...and turns, mirrors and the freeing of the working pair, which cost less a pixel.
    static constexpr qint64 TurnAsidePixels = qint64(1) << 25;
    // Returns whether work runs aside now (the interface thread waits in RunAside).
    static bool IsWorkingAside();
    // While work runs aside: keeps @p request, to be run after the requests held before it once
    // the outermost work has ended and control is back in the event loop, provided @p context
    // still exists then, and returns true. Returns false, keeping nothing, when no work runs
    // aside: the caller goes on at once. Interface thread only, as IsWorkingAside.
    static bool PostponeWhileAside(QObject* context, const std::function<void()>& request);
    // Returns whether a guard shows the busy state now.
    static bool IsBusy();
    // Returns the text shown now, or an empty text.
    static QString CurrentText();

    // Where the text is shown: called with each guard's text when it starts, with the outer text
    // when an inner guard ends, and with an empty text when the last ends. The host shows it in
    // its status bar; without one the text is not shown.
    static std::function<void(const QString&)> s_fnShowStatus;

private:
    static void runAside(const QString& text, const std::function<void()>& work);

    bool m_bShown;
};

#endif // ZVBUSYGUARD_H
