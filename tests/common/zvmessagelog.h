#ifndef ZVMESSAGELOG_H
#define ZVMESSAGELOG_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace ZVTest
{
// Collects the messages written while it lives; they still reach the handler installed before.
class MessageLog
{
public:
    MessageLog()
        : m_pOuter(current())
    {
        current() = this;
        m_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        current() = m_pOuter;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // Returns every message, oldest first.
    QStringList messages() const
    {
        QStringList all;
        for (const auto& m : m_messages)
            all.append(m.second);
        return all;
    }
    // Returns the warnings and worse that contain @p part.
    QStringList warnings(const QString& part = QString()) const
    {
        QStringList found;
        for (const auto& m : m_messages) {
            if (m.first != QtDebugMsg && m.first != QtInfoMsg && m.second.contains(part))
                found.append(m.second);
        }
        return found;
    }

    // Returns Qt's layout complaints (QLayout::..., QWidget::setLayout: ...).
    QStringList layoutWarnings() const { return warnings(QStringLiteral("ayout")); }

private:
    static MessageLog*& current()
    {
        static MessageLog* s_current = nullptr;
        return s_current;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        MessageLog* log = current();
        if (!log)
            return;
        log->m_messages.append(qMakePair(type, message));
        if (log->m_previous)
            log->m_previous(type, context, message);
    }

    MessageLog* m_pOuter;
    QtMessageHandler m_previous = nullptr;
    QList<QPair<QtMsgType, QString>> m_messages;
};
} // namespace ZVTest

#endif // ZVMESSAGELOG_H
