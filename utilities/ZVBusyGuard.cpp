#include "ZVBusyGuard.h"

#include <QApplication>
#include <QCursor>
#include <QStringList>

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
