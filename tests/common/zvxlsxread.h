#ifndef ZVXLSXREAD_H
#define ZVXLSXREAD_H

#include <QByteArray>
#include <QMap>
#include <QString>

namespace ZVTest
{
// Returns the members of the zip archive at @p path by name, read through its central
// directory (stored and deflated members); empty when the archive cannot be read.
QMap<QString, QByteArray> readZip(const QString& path);

// Returns the text cells of the first sheet of the xlsx workbook at @p path by cell name
// ("A1"), resolving shared strings; also sets @p sheets to the number of sheets.
QMap<QString, QString> readSheet(const QString& path, int* sheets);
}

#endif // ZVXLSXREAD_H
