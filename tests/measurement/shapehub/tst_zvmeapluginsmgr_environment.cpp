/*
 * Checks that ZVMeaPluginsMgr::InitEnvironment opens the graphics tool library first, then the
 * calibration list, then each overlay settings file, in that order. The test writes a minimal
 * settings file at every settings path. It watches the plugin folder and the shared settings
 * folder for open events with inotify and runs InitEnvironment once. It then drops every opened
 * name that is not an expected step and compares what is left with the step list. It also requires
 * that plugin loading ends enabled with exactly one tool registered.
 */
#include "ZVMeaPluginsMgr.h"
#include "zvtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// Watches folders for files being opened, in the order the system reports them.
class OpenWatcher
{
public:
    OpenWatcher()
        : m_iFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
    }
    ~OpenWatcher()
    {
        if (m_iFd >= 0)
            close(m_iFd);
    }
    bool isValid() const { return m_iFd >= 0; }
    bool watch(const QString& folder)
    {
        return inotify_add_watch(m_iFd, QFile::encodeName(folder).constData(), IN_OPEN) >= 0;
    }
    // Returns the names of the files opened since the last call, each once, first opening first.
    QStringList openedFiles()
    {
        QStringList names;
        // Aligned for inotify_event because the records are read in place through a cast.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = read(m_iFd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (const char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // A zero length means the event concerns the watched folder itself, which carries
                // no name.
                if (event->len) {
                    const QString name = QFile::decodeName(event->name);
                    if (!names.contains(name))
                        names.append(name);
                }
                // Each record is a fixed header followed by len name bytes, so the next record
                // starts right after them.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    // Opened non-blocking, so read fails instead of waiting once no events are queued; a negative
    // value marks a failed init and is what isValid checks.
    int m_iFd;
};

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
}

class tst_ZVMeaPluginsMgrEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void initEnvironmentLoadsInOrder();
};

void tst_ZVMeaPluginsMgrEnvironment::initEnvironmentLoadsInOrder()
{
    // One file per step, each present so that its loader opens it.
    const QString plugins = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/measure/graphics");
    const QStringList steps{QStringLiteral("libtstgrptool.so"), QFileInfo(ZVMeaCalibrationMgr::DefaultListPath()).fileName(),
                            QFileInfo(ZVMeaGraphItem::GetSettingsPath()).fileName(),
                            QFileInfo(ZVMeaRuler::GetSettingsPath()).fileName(),
                            QFileInfo(ZVMeaScale::GetSettingsPath()).fileName(),
                            QFileInfo(ZVMeaGrid::GetSettingsPath()).fileName()};
    QVERIFY(QFile::exists(plugins + QLatin1Char('/') + steps.first()));
    // All settings files must share one folder so that a single watch sees them all; the loop
    // below enforces that.
    const QString config = QFileInfo(ZVMeaGraphItem::GetSettingsPath()).absolutePath();
    for (const QString& path : {ZVMeaCalibrationMgr::DefaultListPath(), ZVMeaGraphItem::GetSettingsPath(),
                                ZVMeaRuler::GetSettingsPath(), ZVMeaScale::GetSettingsPath(), ZVMeaGrid::GetSettingsPath()}) {
        QCOMPARE(QFileInfo(path).absolutePath(), config);
        QVERIFY(writeFile(path, "[General]\n"));
    }
    OpenWatcher watcher;
    if (!watcher.isValid())
        QSKIP("no inotify here");
    QVERIFY(watcher.watch(plugins));
    QVERIFY(watcher.watch(config));

    ZVMeaPluginsMgr::InitEnvironment();
    QStringList opened = watcher.openedFiles();
    for (auto it = opened.begin(); it != opened.end();) {
        if (steps.contains(*it))
            ++it;
        else
            it = opened.erase(it);
    }
    QCOMPARE(opened, steps);
    QVERIFY(ZVMeaPluginsMgr::m_bLoadGrpPlugins);
    QCOMPARE(ZVMeaPluginsMgr::m_lstGrpPlugins.size(), 1);
}

ZV_TEST_MAIN(tst_ZVMeaPluginsMgrEnvironment)
#include "tst_zvmeapluginsmgr_environment.moc"
