#ifndef ZVMEASETTINGS_H
#define ZVMEASETTINGS_H

#include "shapekit_export.h"

#include <QColor>
#include <QString>

#include <functional>

class QSettings;

// Reading and writing of the measurement libraries' ini files: every reader checks its value and
// answers the fallback for a missing, malformed or out-of-range one.
namespace ZVMeaSettings
{
// Returns the path of @p fileName in the application's configuration folder, which it creates.
SHAPEKIT_EXPORT QString ConfigFilePath(const QString& fileName);
// Returns @p color as "#AARRGGBB".
SHAPEKIT_EXPORT QString ColorText(const QColor& color);
// Returns the colour stored as "#RRGGBB" or "#AARRGGBB" under @p key, else @p fallback.
SHAPEKIT_EXPORT QColor ReadColor(const QSettings& settings, const QString& key, const QColor& fallback);
// Returns the whole number under @p key when it lies in [@p low, @p high], else @p fallback.
SHAPEKIT_EXPORT int ReadInt(const QSettings& settings, const QString& key, int low, int high, int fallback);
// Returns the finite number under @p key when it lies in [@p low, @p high], else @p fallback.
SHAPEKIT_EXPORT double ReadDouble(const QSettings& settings, const QString& key, double low, double high, double fallback);
// Returns the truth value ("true", "false", "1", "0") under @p key, else @p fallback.
SHAPEKIT_EXPORT bool ReadBool(const QSettings& settings, const QString& key, bool fallback);
// Writes the ini file @p path anew, atomically, with the keys that @p fill sets (UTF-8); returns
// false and leaves an existing file whole when it cannot. A broken old file does not stop it.
SHAPEKIT_EXPORT bool WriteIni(const QString& path, const std::function<void(QSettings&)>& fill);
// Writes as WriteIni above and sets *@p reason (the system's words) when it cannot.
SHAPEKIT_EXPORT bool WriteIni(const QString& path, const std::function<void(QSettings&)>& fill, QString* reason);
}

#endif // ZVMEASETTINGS_H
