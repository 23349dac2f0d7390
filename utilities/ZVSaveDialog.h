#ifndef ZVSAVEDIALOG_H
#define ZVSAVEDIALOG_H

#include "bedrock_export.h"

#include <QString>

class QWidget;

// The save dialog of the libraries: a name typed without suffix takes the suffix of the filter
// selected when the dialog is accepted, before the dialog asks whether to replace an existing
// file, so that its question covers the name that will be written.
class BEDROCK_EXPORT ZVSaveDialog
{
public:
    // Asks for a file to save under @p caption, starting at @p start (a folder, or a file to
    // propose), with the filter list @p filter and the filter *@p selected chosen (when given
    // and not empty). Returns the chosen path with its suffix, or a null string when cancelled
    // or when @p parent went away meanwhile; *@p selected receives the filter chosen.
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                                   const QString& filter, QString* selected = nullptr);

    // Returns the suffix of the first pattern of @p filter ("Excel(*.xlsx)" gives "xlsx"), or empty.
    static QString FilterSuffix(const QString& filter);
};

#endif // ZVSAVEDIALOG_H
