#include "ZVBusyGuard.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QStringList>
#include <QThread>

#include <exception>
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
} // namespace

ZVBusyGuard::ZVBusyGuard(const QString& text, bool show)
    : m_bShown(show && qobject_cast<QApplication*>(QCoreApplication::instance()))
{
    if (!m_bShown)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    shownTexts().append(text);
    showStatus(text);
}

ZVBusyGuard::~ZVBusyGuard()
{
    if (!m_bShown)
        return;
    QStringList& texts = shownTexts();
    if (!texts.isEmpty())
        texts.removeLast();
    showStatus(texts.isEmpty() ? QString() : texts.last());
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

void ZVBusyGuard::RunAside(const std::function<void()>& work)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::exception_ptr error;
    QEventLoop loop;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            // Queued: it reaches the loop also when the work ends before the loop runs.
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (error)
        std::rethrow_exception(error);
}
