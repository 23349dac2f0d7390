#include "zvwritefailure.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// The capabilities that let the superuser pass permission bits.
const int c_passCapabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

bool threadCapabilities(__user_cap_data_struct* data, bool set)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
} // namespace

ZVTest::PermissionsHold::PermissionsHold()
{
    if (::geteuid() != 0) {
        m_bHolds = true;
        return;
    }
    __user_cap_data_struct data[2] = {};
    if (!threadCapabilities(data, false))
        return;
    m_aEffective[0] = data[0].effective;
    m_aEffective[1] = data[1].effective;
    for (const int capability : c_passCapabilities)
        data[capability / 32].effective &= ~(1u << (capability % 32));
    m_bLowered = m_bHolds = threadCapabilities(data, true);
}

ZVTest::PermissionsHold::~PermissionsHold()
{
    end();
}

void ZVTest::PermissionsHold::end()
{
    if (!m_bLowered)
        return;
    m_bLowered = false;
    __user_cap_data_struct data[2] = {};
    if (threadCapabilities(data, false)) {
        data[0].effective = m_aEffective[0];
        data[1].effective = m_aEffective[1];
        threadCapabilities(data, true);
    }
}

QList<QPair<QString, ZVTest::WriteFailure>> ZVTest::writeFailures()
{
    return {{QStringLiteral("file size limit"), WriteFailure::FileSizeLimit},
            {QStringLiteral("read-only folder"), WriteFailure::ReadOnlyFolder},
            {QStringLiteral("full disk, file written in place"), WriteFailure::InPlaceDiskFull}};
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
    m_bActive = true;
    if (failure != WriteFailure::FileSizeLimit) {
        m_pHold = new PermissionsHold;
        if (!m_pHold->holds()) {
            m_strSkip = QStringLiteral("permissions cannot be made to hold the superuser");
            return;
        }
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    }
    if (failure == WriteFailure::ReadOnlyFolder) {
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
    m_bLimited = true;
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
    if (m_bLimited) {
        m_bLimited = false;
        ::setrlimit(RLIMIT_FSIZE, &m_tLimit);
        std::signal(SIGXFSZ, m_pfnSignal);
    }
    if (m_pHold) {
        ::chmod(QFile::encodeName(m_strFolder).constData(), 0755);
        for (const auto& file : qAsConst(m_lstFileModes))
            ::chmod(QFile::encodeName(file.first).constData(), file.second);
        m_lstFileModes.clear();
        delete m_pHold;
        m_pHold = nullptr;
    }
}

QString ZVTest::WriteFailureScope::reason() const
{
    return qt_error_string(m_eFailure == WriteFailure::ReadOnlyFolder ? EACCES : EFBIG);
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
