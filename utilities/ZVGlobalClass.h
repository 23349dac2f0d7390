#ifndef ZVGLOBALCLASS_H
#define ZVGLOBALCLASS_H

#include "bedrock_export.h"

#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

class QPainter;
class QPixmap;
class QScrollArea;
class QWidget;

// Static services shared by the libraries: DPI scaling, configuration and standard folders,
// xlsx export, style sheets, painted backgrounds, the left-panel layout, copying, and the
// process-wide state that the hosting application sets.
class BEDROCK_EXPORT ZVGlobalClass
{
public:
    // Constructs nothing; every member is static.
    ZVGlobalClass();

    // Returns @p px scaled from 96 DPI to the primary screen's logical DPI, truncated toward
    // zero; without a screen or a GUI application returns @p px unchanged.
    static int GetDpiTransfer(const int& px);

    // Returns the path of the ini file @p name in the application's configuration folder,
    // creating that folder (every missing level) when it does not exist.
    static QString GetConfigureTxtPath(const QString& name);

    // Returns the first folder of @p location with @p sub appended unchanged, creating every
    // missing level of it.
    static QString GetStandardPathFolder(QStandardPaths::StandardLocation location, const QString& sub);

    // Returns s_globalDirectory when it names an existing folder, else the desktop folder.
    static QString GetGlobalDirectory();

    // Writes @p rows as text cells into a new one-sheet xlsx workbook at @p path (row i, text j
    // in cell (i + 1, j + 1), both counted from 1); writes nothing for an empty list.
    static void SaveToExcel(const QString& path, const QList<QStringList>& rows);

    // Writes @p rows as SaveToExcel above, through a temporary file renamed over @p path only when
    // the workbook is whole. Returns false, with any earlier file at @p path untouched, and sets
    // *@p reason (the system's words) when it cannot; an empty list writes nothing and succeeds.
    static bool SaveToExcel(const QString& path, const QList<QStringList>& rows, QString* reason);

    // Does nothing: @p total and @p available keep the values they hold.
    static void GetSystemMemorySize(qint64& total, qint64& available);

    // Returns true.
    static bool IsSystemMemoryEnough(float);

    // Returns 10.
    static int GetSystemMemoryUsage();

    // Appends the style-sheet file at @p path (Latin-1, up to its first NUL byte) to the style
    // sheet of @p widget; a file that does not open changes nothing.
    static void LoadStyleSheet(QWidget* widget, const QString& path);

    // Appends every file of @p folder, in name order ignoring case, to the style sheet of
    // @p widget; sub-folders and files that do not open are skipped.
    static void LoadAllStyleSheet(QWidget* widget, const QString& folder);

    // Returns the style sheet of a ribbon push button showing the icon icon/@p name.png.
    static QString GetPushButtonStyleSheet(const QString& name);

    // Paints the background of @p widget from nine images (corners, edges and centre, the
    // edges and centre tiled); called from the widget's paint event.
    static void PaintBackground(QWidget* widget, const QStringList& images);

    // Tiles @p pixmap along a row from @p x, stopping one pixmap width before @p right; the
    // last tile is narrowed by scaling.
    static void paintRow(const QPixmap& pixmap, QPainter& painter, int x, int y, int right, int height);

    // Tiles @p pixmap down a column from @p y, stopping one pixmap height before @p bottom; the
    // last tile is shortened by scaling.
    static void paintColumn(const QPixmap& pixmap, QPainter& painter, int x, int y, int width, int bottom);

    // Sets up @p area as the left panel column with @p panels stacked vertically at its top.
    static void SetPanelVerticalLayout(QScrollArea* area, const QList<QWidget*>& panels);

    // Copies the file @p source to @p target, replacing an existing target when @p overwrite
    // is set; turns backslashes into slashes in both strings; returns true when copied.
    static bool CopyFileTo(QString& source, QString& target, bool overwrite);

    // Copies the folder tree @p fromFolder into @p toFolder (non-hidden entries), replacing
    // existing files when @p overwrite is set; returns true when everything was copied.
    static bool CopyDirectoryFiles(const QString& fromFolder, const QString& toFolder, bool overwrite);

    // User-interface language as a QLocale::Country value.
    static int s_curLang;
    // Folder in which save dialogs start when it names an existing folder.
    static QString s_globalDirectory;
    // True while the Ctrl key is held.
    static bool s_bCtrlKeyPressed;
    // True while the Shift key is held.
    static bool s_bShiftKeyPressed;
};

#endif // ZVGLOBALCLASS_H
