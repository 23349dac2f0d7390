/*
 * Reads checked values from the measurement ini files and writes those files anew. Each reader
 * converts the stored text itself, trimmed, and returns the caller's fallback for a missing,
 * malformed or out-of-range value. Writing goes through ZVAtomicFile with UTF-8 text.
 */
#include "ZVMeaSettings.h"

#include "ZVAtomicFile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace ZVMeaSettings
{

QString ConfigFilePath(const QString& fileName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The folder is created before the path is returned, so that a first write into a fresh
    // configuration folder can succeed; a failure to create it is not reported here.
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

QString ColorText(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

QColor ReadColor(const QSettings& settings, const QString& key, const QColor& fallback)
{
    const QString text = settings.value(key).toString().trimmed();
    // Only the two hex forms pass; other texts that QColor would accept, such as colour names or
    // "#RGB", give the fallback.
    if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9))
        return fallback;
    const QColor color(text);
    return color.isValid() ? color : fallback;
}

int ReadInt(const QSettings& settings, const QString& key, int low, int high, int fallback)
{
    bool ok = false;
    const int value = settings.value(key).toString().trimmed().toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

double ReadDouble(const QSettings& settings, const QString& key, double low, double high, double fallback)
{
    bool ok = false;
    const double value = settings.value(key).toString().trimmed().toDouble(&ok);
    // A stored "nan" or "inf" is refused even when the range test alone would not catch it.
    return ok && std::isfinite(value) && value >= low && value <= high ? value : fallback;
}

bool ReadBool(const QSettings& settings, const QString& key, bool fallback)
{
    const QString text = settings.value(key).toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

bool WriteIni(const QString& path, const std::function<void(QSettings&)>& fill)
{
    return WriteIni(path, fill, nullptr);
}

bool WriteIni(const QString& path, const std::function<void(QSettings&)>& fill, QString* reason)
{
    return ZVAtomicFile::WriteSettings(path, fill, reason, "UTF-8");
}

} // namespace ZVMeaSettings
