#include "ZVImageDye.h"
#include "tintkit_fluotable_p.h"

#include "ZVAtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace
{
// A corrupt or hostile file must not make the load loop run for billions of groups.
constexpr int kMaxDyeTypes = 10000;

QString groupKey(int index, const char* key)
{
    return QStringLiteral("DyeType%1/%2").arg(index).arg(QLatin1String(key));
}
}

void ZVImageDye::InitFluoDyeType()
{
    if (bFluoDyeTypeInit)
        return;
    bFluoDyeTypeInit = true;
    for (const tintkit_p::FluoEntry& entry : tintkit_p::s_fluorophores)
        g_mapFluo[QString::fromLatin1(entry.name)] = entry.record;
    for (const char* name : tintkit_p::s_hueList)
        m_vecSldFluo.append(QString::fromLatin1(name));
}

void ZVImageDye::LoadCustomDyeType(QMap<QString, QColor>& map, const QString& path)
{
    // QSettings would block on a FIFO and read a device without end: only a regular file is read.
    if (!QFileInfo(path).isFile()) {
        map.clear();
        return;
    }
    QSettings settings(path, QSettings::IniFormat);
    bool ok = false;
    int count = settings.value(QStringLiteral("Number")).toInt(&ok);
    if (!ok)
        count = 0;
    count = std::min(count, kMaxDyeTypes);
    map.clear();
    for (int i = 1; i <= count; ++i) {
        const QString name = settings.value(groupKey(i, "Name")).toString();
        const QColor color = settings.value(groupKey(i, "Color")).value<QColor>();
        map[name] = color;
    }
}

void ZVImageDye::SaveCustomDyeType(QMap<QString, QColor>& map, const QString& path)
{
    SaveCustomDyeType(map, path, nullptr);
}

bool ZVImageDye::SaveCustomDyeType(const QMap<QString, QColor>& map, const QString& path, QString* reason)
{
    // Written in full beside the file and then put in its place: a failed write keeps the old
    // file, and a shorter list never keeps stale groups.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ZVAtomicFile::WriteSettings(path, [&map](QSettings& settings) {
        settings.setValue(QStringLiteral("Number"), map.size());
        int i = 1;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it, ++i) {
            settings.setValue(groupKey(i, "Name"), it.key());
            settings.setValue(groupKey(i, "Color"), it.value());
        }
    }, reason);
}
