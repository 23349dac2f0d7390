#include "zvwritefailure.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

QList<QPair<QString, ZVTest::WriteFailure>> ZVTest::writeFailures()
{
    return {{QStringLiteral("file size limit"), WriteFailure::FileSizeLimit},
            {QStringLiteral("read-only folder"), WriteFailure::ReadOnlyFolder}};
}

void ZVTest::addWriteFailureRows()
{
    QTest::addColumn<ZVTest::WriteFailure>("failure");
    for (const auto& failure : writeFailures())
        QTest::newRow(qPrintable(failure.first)) << failure.second;
}

ZVTest::WriteFailureScope::WriteFailureScope(WriteFailure failure, const QString& folder, rlim_t limit)
    : m_eFailure(failure)
    , m_strFolder(folder)
{
    if (failure == WriteFailure::ReadOnlyFolder) {
        if (::geteuid() == 0) {
            m_strSkip = QStringLiteral("permissions do not hold the superuser");
            return;
        }
        m_bActive = ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
        // A writable file in a read-only folder is written in place: its files are read-only too.
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo& file : files) {
            struct stat status = {};
            const QByteArray name = QFile::encodeName(file.absoluteFilePath());
            if (::lstat(name.constData(), &status) == 0 && ::chmod(name.constData(), status.st_mode & 07555) == 0)
                m_lstFileModes.append({file.absoluteFilePath(), uint(status.st_mode & 07777)});
        }
        return;
    }
    // The signal would end the process; ignored, the write fails with EFBIG instead.
    m_pfnSignal = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_tLimit);
    struct rlimit small = m_tLimit;
    small.rlim_cur = limit;
    m_bActive = true;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
        m_strSkip = QStringLiteral("the file size limit cannot be set");
}

ZVTest::WriteFailureScope::~WriteFailureScope()
{
    end();
}

void ZVTest::WriteFailureScope::end()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    if (m_eFailure == WriteFailure::FileSizeLimit) {
        ::setrlimit(RLIMIT_FSIZE, &m_tLimit);
        std::signal(SIGXFSZ, m_pfnSignal);
    } else {
        ::chmod(QFile::encodeName(m_strFolder).constData(), 0755);
        for (const auto& file : qAsConst(m_lstFileModes))
            ::chmod(QFile::encodeName(file.first).constData(), file.second);
        m_lstFileModes.clear();
    }
}

QString ZVTest::WriteFailureScope::reason() const
{
    return qt_error_string(m_eFailure == WriteFailure::FileSizeLimit ? EFBIG : EACCES);
}

QByteArray ZVTest::fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList ZVTest::strayFiles(const QString& folder, const QStringList& expected)
{
    QStringList stray = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : expected)
        stray.removeAll(name);
    return stray;
}
