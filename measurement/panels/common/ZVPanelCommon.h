#ifndef ZVPANELCOMMON_H
#define ZVPANELCOMMON_H

#include <QColor>
#include <QColorDialog>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QDoubleValidator;
class QLineEdit;
class QMenu;
class QWidget;

// Helpers shared by the measurement panels: the export file names, the fixed-width text field,
// and one replaceable seam per modal Qt dialog, so that tests can answer them without a window.
class ZVPanelCommon
{
public:
    // Returns the first desktop folder (else the home folder) + "/" + @p stem + the local time
    // as "yyyyMMddhhmmss".
    static QString DefaultExportName(const QString& stem);
    // Returns whether @p name may become a file name in a folder of the panels: not empty, not
    // "." or "..", without '/' or '\\'.
    static bool IsValidFileName(const QString& name);
    // Returns @p text preceded by blanks up to @p width characters; a longer text stays whole.
    static QString FixedWidthField(const QString& text, int width);
    // Appends FixedWidthField(@p text, @p width) to @p out without a temporary string.
    static void AppendFixedWidthField(QString& out, const QString& text, int width);
    // Returns the suffix of the first pattern of @p filter ("Excel(*.xlsx)" gives "xlsx"), or empty.
    static QString FilterSuffix(const QString& filter);
    // Shows "Warning" / "Can't open file for writting!" over @p parent, followed on the next line
    // by @p path and, in brackets, @p reason: why the file could not be written.
    static void ReportWriteFailure(QWidget* parent, const QString& path, const QString& reason);
    // Returns the number that @p text gives in the user's locale (without group separators), else
    // in the C locale, when it is finite and above 0; returns 0 for any other text.
    static double ReadPositiveNumber(const QString& text);
    // Sets up the fields of a calibration form: the seven units in @p units, one double
    // validator owned by @p owner on @p length and @p pixels, and room for a name and a number
    // at any resolution in all three fields. Returns the validator.
    static QDoubleValidator* SetUpCalibrationFields(QWidget* owner, QComboBox* units, QLineEdit* name, QLineEdit* length,
                                                    QLineEdit* pixels);

    // Asks for a file to save: (parent, caption, start path, filter, selected filter in and
    // out). Returns a null string when cancelled.
    using SaveFileSeam = std::function<QString(QWidget*, const QString&, const QString&, const QString&, QString*)>;
    // Asks for a file to open, with the arguments of SaveFileSeam.
    using OpenFileSeam = SaveFileSeam;
    // Runs @p menu at the global point and returns the action chosen, or null.
    using MenuSeam = std::function<QAction*(QMenu*, const QPoint&)>;
    // Asks for a colour: (initial, parent, title, options). Returns an invalid colour when cancelled.
    using ColorSeam = std::function<QColor(const QColor&, QWidget*, const QString&, QColorDialog::ColorDialogOptions)>;

    // Save dialog; the default is bedrock's, which gives a name without suffix the suffix of the
    // selected filter before it asks whether to replace an existing file.
    static SaveFileSeam s_getSaveFileName;
    // Open dialog; the default is Qt's.
    static OpenFileSeam s_getOpenFileName;
    // Popup menu; the default is QMenu::exec.
    static MenuSeam s_execMenu;
    // Colour dialog; the default is QColorDialog::getColor.
    static ColorSeam s_getColor;

    // Puts every seam back to Qt's dialog.
    static void ResetSeams();
};

#endif // ZVPANELCOMMON_H
