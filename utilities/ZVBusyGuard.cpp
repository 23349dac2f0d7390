#include "ZVBusyGuard.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimerEvent>
#include <QWidget>

#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

std::function<void(const QString&)> ZVBusyGuard::s_fnShowStatus;

namespace
{
// The texts of the guards that show now, the innermost last (interface thread only).
QStringList& shownTexts()
{
    static QStringList texts;
    return texts;
}

void showStatus(const QString& text)
{
    if (ZVBusyGuard::s_fnShowStatus)
        ZVBusyGuard::s_fnShowStatus(text);
}

// How many RunAside calls wait on the interface thread now, one inside the other.
int s_asideDepth = 0;

// A request held back while work runs aside: a close, a deferred delete or a quit caught on its
// way, or a request a caller postponed.
struct HeldRequest
{
    enum Kind
    {
        Close,
        Delete,
        Quit,
        Timer,
        Call
    };
    Kind kind;
    QPointer<QObject> target;
    std::function<void()> call;
    int timerId;
};

QList<HeldRequest>& heldRequests()
{
    static QList<HeldRequest> held;
    return held;
}

bool s_handOutPosted = false;

// Whether the hold took a timer's event during the last pass of the wait (interface thread only).
bool s_timerHeld = false;

// Hands the held requests out in the order they came, each when its object still exists. A
// request that starts work aside again holds what comes meanwhile; what is left is handed out
// when that work ends.
void handOut()
{
    s_handOutPosted = false;
    while (s_asideDepth == 0 && !heldRequests().isEmpty()) {
        const HeldRequest held = heldRequests().takeFirst();
        if (!held.target)
            continue;
        switch (held.kind) {
        case HeldRequest::Close:
            if (auto* widget = qobject_cast<QWidget*>(held.target.data()))
                widget->close();
            break;
        case HeldRequest::Delete:
            held.target->deleteLater();
            break;
        case HeldRequest::Quit: {
            // The event itself, not quit(): the application closes its windows first, each asking
            // what it asks, and ends the event loop only when every one has closed.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(held.target, &quit);
            break;
        }
        case HeldRequest::Timer: {
            // A timer stopped or started anew meanwhile has another id, and its object ignores
            // the event.
            QTimerEvent timer(held.timerId);
            QCoreApplication::sendEvent(held.target, &timer);
            break;
        }
        case HeldRequest::Call:
            held.call();
            break;
        }
    }
}

void postHandOut()
{
    if (s_handOutPosted || heldRequests().isEmpty())
        return;
    s_handOutPosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &handOut, Qt::QueuedConnection);
}

void hold(HeldRequest::Kind kind, QObject* target, int timerId = 0)
{
    // A second close or delete of the same object asks nothing new, and a timer that fires again
    // meanwhile (a repeating one, a slider's auto-repeat) is one request.
    for (const HeldRequest& held : qAsConst(heldRequests())) {
        if (held.kind == kind && held.target == target && held.timerId == timerId)
            return;
    }
    heldRequests().append({kind, target, {}, timerId});
}

// Whether @p object is a widget or belongs to one: its timers drive the interface's entries (a
// slider's auto-repeat, a window's timers that reload or act on an image).
bool inWidgetTree(const QObject* object)
{
    for (; object; object = object->parent()) {
        if (object->isWidgetType())
            return true;
    }
    return false;
}

// Catches, on the interface thread, what would act on the objects under work: a close of a
// widget (the window's, a view's, one a logout asks for), a deferred delete, the application's
// quit and the timers of widgets and their objects. A close is refused for now, which its sender
// sees as any refused close. User input is dropped.
class AsideHold : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            if (!watched->isWidgetType())
                return false;
            event->ignore();
            hold(HeldRequest::Close, watched);
            return true;
        case QEvent::DeferredDelete:
            hold(HeldRequest::Delete, watched);
            return true;
        case QEvent::Quit:
            hold(HeldRequest::Quit, QCoreApplication::instance());
            return true;
        case QEvent::Timer:
            if (!inWidgetTree(watched))
                return false;
            hold(HeldRequest::Timer, watched, static_cast<QTimerEvent*>(event)->timerId());
            s_timerHeld = true;
            return true;
        // Input made while the busy cursor shows is dropped, as a modal progress drops it: a
        // click made because nothing seemed to happen must not act seconds later as a new
        // command. Releases go through: they end a press made before the work (a slider's drag)
        // without acting, and a release without its press does nothing.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
        }
    }
};

// The time the outermost RunAside waits: the hold is in place, and the held requests are
// handed out once it ends, exception or not.
class AsideScope
{
public:
    AsideScope()
        : m_bOutermost(s_asideDepth == 0)
    {
        if (m_bOutermost)
            QCoreApplication::instance()->installEventFilter(&m_hold);
        ++s_asideDepth;
    }
    ~AsideScope()
    {
        --s_asideDepth;
        if (!m_bOutermost)
            return;
        QCoreApplication::instance()->removeEventFilter(&m_hold);
        postHandOut();
    }
    AsideScope(const AsideScope&) = delete;
    AsideScope& operator=(const AsideScope&) = delete;

private:
    const bool m_bOutermost;
    AsideHold m_hold;
};
} // namespace

ZVBusyGuard::ZVBusyGuard(const QString& text, bool show)
    : m_bShown(show && qobject_cast<QApplication*>(QCoreApplication::instance()))
{
    if (!m_bShown)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A step inside another of the same name shows nothing new.
    const bool shown = CurrentText() == text && IsBusy();
    shownTexts().append(text);
    if (!shown)
        showStatus(text);
}

ZVBusyGuard::~ZVBusyGuard()
{
    if (!m_bShown)
        return;
    QStringList& texts = shownTexts();
    const QString ended = texts.isEmpty() ? QString() : texts.takeLast();
    const QString back = texts.isEmpty() ? QString() : texts.last();
    if (back != ended || texts.isEmpty())
        showStatus(back);
    QApplication::restoreOverrideCursor();
}

bool ZVBusyGuard::IsBusy()
{
    return !shownTexts().isEmpty();
}

QString ZVBusyGuard::CurrentText()
{
    return shownTexts().isEmpty() ? QString() : shownTexts().last();
}

void ZVBusyGuard::runAside(const QString& text, const std::function<void()>& work)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    // A step around this one that shows its text names the work already.
    const ZVBusyGuard busy(text, !IsBusy());
    std::exception_ptr error;
    std::atomic_bool finished{false};
    // Posted to when the work ends: it wakes the interface thread where it waits for events. The
    // event is made here, on the thread that reads it (the hold's filter looks at every event):
    // the worker only posts it, so the reading is ordered after the making without relying on
    // Qt's hand-over, which ThreadSanitizer does not see.
    QObject waker;
    std::unique_ptr<QEvent> wake(new QEvent(QEvent::User));
    std::thread worker;
    try {
        worker = std::thread([&, posted = wake.get()] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            finished.store(true, std::memory_order_release);
            QCoreApplication::postEvent(&waker, posted);
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    // The event belongs to the event queue once the worker runs.
    wake.release();
    {
        const AsideScope scope;
        // Not an event loop of its own: a quit or exit called meanwhile ends the loops around
        // it, after the work, and never this wait before the work has ended. User input is read
        // and dropped by the hold, not left waiting to act after the work.
        while (!finished.load(std::memory_order_acquire)) {
            s_timerHeld = false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // A held timer stays due (a zero timer at every pass): without a pause the wait would
            // turn into a busy loop beside the work.
            if (s_timerHeld && !finished.load(std::memory_order_acquire))
                QThread::msleep(2);
        }
    }
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

void ZVBusyGuard::RunAsideFrom(qint64 pixels, qint64 threshold, const std::function<void()>& work)
{
    if (pixels >= threshold)
        RunAside(work);
    else
        work();
}

void ZVBusyGuard::RunLong(const QString& text, qint64 pixels, const std::function<void()>& work, qint64 threshold)
{
    if (pixels < threshold) {
        work();
        return;
    }
    runAside(text, work);
}

void ZVBusyGuard::RunAside(const std::function<void()>& work)
{
    runAside(QCoreApplication::translate("ZVBusyGuard", "Working..."), work);
}

bool ZVBusyGuard::IsWorkingAside()
{
    return s_asideDepth > 0;
}

bool ZVBusyGuard::PostponeWhileAside(QObject* context, const std::function<void()>& request)
{
    if (s_asideDepth == 0)
        return false;
    heldRequests().append({HeldRequest::Call, context, request, 0});
    return true;
}
