#ifndef ZVLOADPLUGINS_H
#define ZVLOADPLUGINS_H

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPluginLoader>
#include <QString>

// Loads the plug-ins of one folder that implement the interface T (declared to Qt's plug-in
// system with its identifier).
template <class T>
class ZVLoadPlugins
{
public:
    // Loads every plug-in of @p subFolder (relative to the application folder) implementing T
    // into @p plugins, in file-name order ignoring case, and sets @p loaded when one was kept.
    // Does nothing while @p loaded is set. A missing folder holds no plug-ins.
    static void LoadPluginsEx(const QString& subFolder, QList<T*>& plugins, bool& loaded)
    {
        if (loaded)
            return;
        QDir dir(QCoreApplication::applicationDirPath());
        const bool found = dir.cd(subFolder);
        plugins.clear();
        if (found) {
            const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                                            QDir::Name | QDir::IgnoreCase);
            for (const QFileInfo& entry : entries) {
                const QByteArray name = entry.fileName().toLocal8Bit();
                // The loader is left without unload(): kept plug-ins stay usable.
                QPluginLoader loader(entry.absoluteFilePath());
                QObject* root = loader.instance();
                if (!root) {
                    qDebug("%s load failed .", name.constData());
                    continue;
                }
                T* plugin = qobject_cast<T*>(root);
                if (!plugin) {
                    qDebug("%s load failed !", name.constData());
                    continue;
                }
                plugins.append(plugin);
                qDebug("%s load successfully !", name.constData());
            }
        }
        loaded = !plugins.isEmpty();
    }
};

#endif // ZVLOADPLUGINS_H
