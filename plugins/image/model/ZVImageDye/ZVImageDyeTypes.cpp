#include "ZVImageDye.h"
#include "ZVFluoTable_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

namespace
{
// A corrupt or hostile file must not make the load loop run for billions of groups.
constexpr int kMaxDyeTypes = 10000;

QString fixedName(const char (&name)[ZVFluoTable::kNameBytes])
{
    return QString::fromLatin1(name, int(strnlen(name, ZVFluoTable::kNameBytes)));
}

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
    for (int i = 0; i < ZVFluoTable::kCount; ++i)
        g_mapFluo[fixedName(ZVFluoTable::s_szNames[i])] = ZVFluoTable::s_tRecords[i];
    for (int i = 0; i < ZVFluoTable::kHueCount; ++i)
        m_vecSldFluo.append(fixedName(ZVFluoTable::s_szHueList[i]));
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
    // The new content is written in full beside the file first and then replaces it in one step,
    // so a failed write keeps the old file and a shorter list never keeps stale groups.
    const QFileInfo target(path);
    if (path.isEmpty() || !QDir().mkpath(target.absolutePath()))
        return;
    QByteArray content;
    {
        QTemporaryFile scratch(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
        if (!scratch.open())
            return;
        scratch.close();
        {
            QSettings settings(scratch.fileName(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Number"), map.size());
            int i = 1;
            for (auto it = map.constBegin(); it != map.constEnd(); ++it, ++i) {
                settings.setValue(groupKey(i, "Name"), it.key());
                settings.setValue(groupKey(i, "Color"), it.value());
            }
            settings.sync();
            if (settings.status() != QSettings::NoError)
                return;
        }
        QFile written(scratch.fileName());
        if (!written.open(QIODevice::ReadOnly))
            return;
        content = written.readAll();
    }
    QSaveFile out(target.absoluteFilePath());
    if (!out.open(QIODevice::WriteOnly))
        return;
    if (out.write(content) != content.size()) {
        out.cancelWriting();
        return;
    }
    out.commit();
}
