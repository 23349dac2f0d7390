#ifndef ZVSAVEDIALOG_H
#define ZVSAVEDIALOG_H

#include "bedrock_export.h"

#include <QString>

class QWidget;

// The save dialog of the libraries: a file name typed without suffix, or ending in '.', takes the
// suffix of the filter selected when the dialog is accepted (dots in folder names do not count),
// and the dialog asks whether to replace an existing file about that final name; the name it
// returns is the name to write.
class BEDROCK_EXPORT ZVSaveDialog
{
public:
    // Asks for a file to save under @p caption, starting at @p start (a folder, or a file to
    // propose), with the filter list @p filter and the filter *@p selected chosen (when given
    // and not empty). Returns the path to write (see FinalName), or a null string when cancelled
    // or when @p parent went away meanwhile; *@p selected receives the filter chosen.
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                                   const QString& filter, QString* selected = nullptr);

    // Returns @p path with the suffix of @p filter added when its file name has none or ends in
    // '.'; any other name, and any name for a filter without suffix, is returned unchanged.
    static QString FinalName(const QString& path, const QString& filter);

    // Returns the suffix of the first pattern of @p filter ("Excel(*.xlsx)" gives "xlsx"), or empty.
    static QString FilterSuffix(const QString& filter);
};

#endif // ZVSAVEDIALOG_H
