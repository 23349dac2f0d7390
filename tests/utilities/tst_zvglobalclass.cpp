/*
 * Exercises the ZVGlobalClass helpers through Qt Test: process-wide state and memory queries,
 * configuration and standard paths, workbook export, style-sheet loading, nine-piece background
 * painting, panel layouts, and file and folder copying. init() gives each test function a fresh
 * temporary folder. cleanup() restores the XDG_CONFIG_HOME and XDG_DATA_HOME variables and resets
 * s_globalDirectory, so no test's changes reach the next. The helpers in the anonymous namespace
 * build and inspect fixtures: snapshot() captures a folder tree so a test can prove an operation
 * changed nothing, or exactly one entry, and writePiece() and colourTrack() make and read the
 * coloured images of the painting tests. Write-failure tests wrap the call under test in a
 * ZV_WRITE_FAILURE scope and expect the earlier file back unchanged.
 */
#include "ZVGlobalClass.h"
#include "zvtest.h"
#include "zvwritefailure.h"
#include "zvxlsxread.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/stat.h>

namespace
{
using Tree = QMap<QString, QByteArray>;

// Returns every entry below @p root by relative path: files with their content, folders with
// a trailing slash and no content; hidden entries included.
Tree snapshot(const QString& root)
{
    Tree tree;
    // Hidden and System are included so dot-files and links show up in the comparison, which the
    // copy tests rely on to detect stray or unexpected entries. FollowSymlinks is not set, so a
    // link to a folder is listed but not descended into.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // A folder's key ends in '/', so it never collides with a file of the same name, and an
        // empty folder still takes part in a comparison.
        if (it.fileInfo().isDir()) {
            tree.insert(relative + QLatin1Char('/'), QByteArray());
        } else {
            QFile file(path);
            // The open result is not checked: a file that can't be read is stored with empty
            // content. A link to a file is read through to its target's bytes.
            file.open(QIODevice::ReadOnly);
            tree.insert(relative, file.readAll());
        }
    }
    return tree;
}

bool writeTestFile(const QString& path, const QByteArray& content)
{
    // Every missing parent folder is created first, so a test can write a nested path such as
    // source/sub/deeper/d.txt in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure as well as a failed open.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unopenable file yields an empty array, so a comparison with real content fails instead of
    // aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes an image of one colour and @p size into @p folder and returns its path.
QString writePiece(const QString& folder, const QString& name, QColor colour, QSize size = QSize(10, 10))
{
    // RGB32 with a single fill keeps each pixel exactly the given colour, which the pixel-by-pixel
    // comparisons need.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

// A widget that paints its background from nine pieces.
class FramedWidget : public QWidget
{
public:
    // Piece paths in row order, top-left to bottom-right; read on every paint, so paths appended
    // after a grab take effect on the next grab.
    QStringList images;

protected:
    void paintEvent(QPaintEvent*) override { ZVGlobalClass::PaintBackground(this, images); }
};

// Returns one letter per pixel along row @p y (or column @p x when @p y is negative) of
// @p image: R red, B blue, W white, ? anything else.
QString colourTrack(const QImage& image, int x, int y)
{
    QString track;
    // A negative y selects the column at x; when y is zero or more, x is ignored.
    const int length = y >= 0 ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        const QRgb pixel = y >= 0 ? image.pixel(i, y) : image.pixel(x, i);
        // Comparison is exact, so a blended or scaled pixel between two colours reads '?'.
        track += pixel == qRgb(255, 0, 0) ? QLatin1Char('R') : pixel == qRgb(0, 0, 255) ? QLatin1Char('B') : pixel == qRgb(255, 255, 255) ? QLatin1Char('W') : QLatin1Char('?');
    }
    return track;
}
} // namespace

// Each private slot is run by Qt Test as a test function, and each slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class tst_ZVGlobalClass : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void processState();

    void configureTxtPath();
    void standardPathFolder_data();
    void standardPathFolder();
    void globalDirectory_data();
    void globalDirectory();

    void saveToExcel();
    void saveToExcelEmptyList();
    void saveToExcelFailedSave_data();
    void saveToExcelFailedSave();
    void saveToExcelFailedWrite_data();
    void saveToExcelFailedWrite();

    void loadStyleSheet();
    void loadAllStyleSheet();
    void pushButtonStyleSheet();

    void paintRowAndColumn_data();
    void paintRowAndColumn();
    void paintBackground_data();
    void paintBackground();
    void paintBackgroundIncomplete_data();
    void paintBackgroundIncomplete();

    void panelVerticalLayout();
    void panelVerticalLayoutAgain();

    void copyFileTo_data();
    void copyFileTo();
    void copyFileToBackslashes();
    void copyDirectoryFiles();
    void copyDirectoryFilesStopsAtFailure_data();
    void copyDirectoryFilesStopsAtFailure();
    void copyDirectoryFilesRefused_data();
    void copyDirectoryFilesRefused();
    void copyDirectoryFilesLinkLoop_data();
    void copyDirectoryFilesLinkLoop();
    void copyFailedWrite_data();
    void copyFailedWrite();
    void copyReplacesLinkAtTarget_data();
    void copyReplacesLinkAtTarget();

private:
    // Recreated by init() for each test function; reset() in cleanup() deletes the folder with
    // everything inside it.
    QScopedPointer<QTemporaryDir> m_dir;
    // The XDG variables as they were before the test, saved because several tests point them into
    // the temporary folder.
    QByteArray m_configHome;
    QByteArray m_dataHome;
};

void tst_ZVGlobalClass::init()
{
    m_dir.reset(new QTemporaryDir);
    // A failure here stops the current test function before its body runs.
    QVERIFY(m_dir->isValid());
    m_configHome = qgetenv("XDG_CONFIG_HOME");
    m_dataHome = qgetenv("XDG_DATA_HOME");
}

void tst_ZVGlobalClass::cleanup()
{
    qputenv("XDG_CONFIG_HOME", m_configHome);
    qputenv("XDG_DATA_HOME", m_dataHome);
    // Set to an empty but non-null string: processState expects exactly that, and globalDirectory
    // may leave the value null.
    ZVGlobalClass::s_globalDirectory = QStringLiteral("");
    m_dir.reset();
}

void tst_ZVGlobalClass::processState()
{
    // The literal and the QLocale enum are both checked, so the two must agree.
    QCOMPARE(ZVGlobalClass::s_curLang, 225);
    QCOMPARE(ZVGlobalClass::s_curLang, int(QLocale::UnitedStates));
    QVERIFY(ZVGlobalClass::s_globalDirectory.isEmpty());
    QVERIFY(!ZVGlobalClass::s_globalDirectory.isNull());
    QCOMPARE(ZVGlobalClass::s_bCtrlKeyPressed, false);
    QCOMPARE(ZVGlobalClass::s_bShiftKeyPressed, false);

    // The sentinel values show GetSystemMemorySize leaves both outputs untouched here.
    qint64 total = 123;
    qint64 available = -7;
    ZVGlobalClass::GetSystemMemorySize(total, available);
    QCOMPARE(total, qint64(123));
    QCOMPARE(available, qint64(-7));
    // Even a request of 1e30 is reported as enough, and the usage is a fixed 10.
    QVERIFY(ZVGlobalClass::IsSystemMemoryEnough(1e30f));
    QCOMPARE(ZVGlobalClass::GetSystemMemoryUsage(), 10);
}

void tst_ZVGlobalClass::configureTxtPath()
{
    // The configuration home points at a folder that doesn't exist yet, so the call under test has
    // to create it.
    const QString home = m_dir->path() + QStringLiteral("/missing/config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
    const QString folder = home + QStringLiteral("/ZVTest/tst_ZVGlobalClass");
    // Checked first, so a wrong application config location shows up as a setup error rather than
    // in the calls below.
    QCOMPARE(QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation).value(0), folder);

    // The folder and the name are joined with a double slash and ".ini" is appended; the folder
    // itself now exists.
    QCOMPARE(ZVGlobalClass::GetConfigureTxtPath(QStringLiteral("CustomDyeType")), folder + QStringLiteral("//CustomDyeType.ini"));
    QVERIFY(QFileInfo(folder).isDir());

    // A name holding a slash gives a nested path, but only the base folder is created, not
    // metricsFlow below it.
    const QString templatePath = ZVGlobalClass::GetConfigureTxtPath(QStringLiteral("metricsFlow/cells"));
    QCOMPARE(templatePath, folder + QStringLiteral("//metricsFlow/cells.ini"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/metricsFlow")));
}

void tst_ZVGlobalClass::standardPathFolder_data()
{
    // The location is stored as an int and cast back, so the enum needs no metatype registration.
    QTest::addColumn<int>("location");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("relative");

    QTest::addRow("temporary images below a missing configuration folder")
        << int(QStandardPaths::AppConfigLocation) << QByteArray("XDG_CONFIG_HOME") << QStringLiteral("/TempImage/")
        << QStringLiteral("/ZVTest/tst_ZVGlobalClass/TempImage/");
    QTest::addRow("two levels below a missing data folder")
        << int(QStandardPaths::AppDataLocation) << QByteArray("XDG_DATA_HOME") << QStringLiteral("/first/second")
        << QStringLiteral("/ZVTest/tst_ZVGlobalClass/first/second");
    // GenericDataLocation is XDG_DATA_HOME itself, and a null sub-folder adds nothing, so the
    // expected path is the home alone.
    QTest::addRow("generic location, no sub-folder")
        << int(QStandardPaths::GenericDataLocation) << QByteArray("XDG_DATA_HOME") << QString() << QString();
}

void tst_ZVGlobalClass::standardPathFolder()
{
    QFETCH(int, location);
    QFETCH(QByteArray, variable);
    QFETCH(QString, sub);
    QFETCH(QString, relative);

    // Two levels of the home are missing, so the call must create the whole chain.
    const QString home = m_dir->path() + QStringLiteral("/absent/home");
    qputenv(variable.constData(), QFile::encodeName(home));
    const QString path = ZVGlobalClass::GetStandardPathFolder(QStandardPaths::StandardLocation(location), sub);
    QCOMPARE(path, home + relative);
    QVERIFY(QFileInfo(path).isDir());
    // A second call, on a folder that now exists, returns the same path.
    QCOMPARE(ZVGlobalClass::GetStandardPathFolder(QStandardPaths::StandardLocation(location), sub), path);
}

void tst_ZVGlobalClass::globalDirectory_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("kept");

    // Only an existing folder is kept; an empty value, a file or a missing path fall back to the
    // desktop location.
    QTest::addRow("empty") << QString() << false;
    QTest::addRow("existing folder") << QStringLiteral("folder") << true;
    QTest::addRow("existing file") << QStringLiteral("file.txt") << false;
    QTest::addRow("missing folder") << QStringLiteral("absent") << false;
}

void tst_ZVGlobalClass::globalDirectory()
{
    QFETCH(QString, directory);
    QFETCH(bool, kept);

    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeTestFile(m_dir->filePath(QStringLiteral("file.txt")), "x"));
    // The empty row leaves the value null rather than a path into the temporary folder.
    ZVGlobalClass::s_globalDirectory = directory.isEmpty() ? QString() : m_dir->filePath(directory);

    const QString desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
    QVERIFY(!desktop.isEmpty());
    QCOMPARE(ZVGlobalClass::GetGlobalDirectory(), kept ? ZVGlobalClass::s_globalDirectory : desktop);
}

void tst_ZVGlobalClass::saveToExcel()
{
    // Non-ASCII characters and a space in the name check that the path reaches the file system
    // intact; the existing file must be replaced.
    const QString path = m_dir->filePath(QStringLiteral("Größe µm.xlsx"));
    QVERIFY(writeTestFile(path, "an older file"));
    // The empty second row and the null first cell of row 4 produce no cells, yet they keep their
    // positions: row 2 has no entry and the other cells of row 4 stay in B and C.
    const QList<QStringList> rows = {
        {QStringLiteral("a"), QStringLiteral("b")},
        {},
        {QStringLiteral("c")},
        {QString(), QStringLiteral(" 12.5 µm² "), QStringLiteral("<&>")},
    };
    ZVGlobalClass::SaveToExcel(path, rows);

    int sheets = 0;
    // Cells come back keyed by reference, such as A1; sheets receives the number of worksheets.
    const QMap<QString, QString> cells = ZVTest::readSheet(path, &sheets);
    QCOMPARE(sheets, 1);
    const QMap<QString, QString> expected = {
        {QStringLiteral("A1"), QStringLiteral("a")},
        {QStringLiteral("B1"), QStringLiteral("b")},
        {QStringLiteral("A3"), QStringLiteral("c")},
        {QStringLiteral("B4"), QStringLiteral(" 12.5 µm² ")},
        {QStringLiteral("C4"), QStringLiteral("<&>")},
    };
    QCOMPARE(cells, expected);
}

void tst_ZVGlobalClass::saveToExcelEmptyList()
{
    const QString path = m_dir->filePath(QStringLiteral("empty.xlsx"));
    // An empty list writes nothing: no file appears, and on the second call an existing file keeps
    // its content.
    ZVGlobalClass::SaveToExcel(path, {});
    QVERIFY(!QFileInfo::exists(path));

    QVERIFY(writeTestFile(path, "kept"));
    ZVGlobalClass::SaveToExcel(path, {});
    QCOMPARE(readFile(path), QByteArray("kept"));
}

void tst_ZVGlobalClass::saveToExcelFailedSave_data()
{
    QTest::addColumn<QString>("relative");

    QTest::addRow("missing folder") << QStringLiteral("absent/table.xlsx");
    QTest::addRow("path names a folder") << QStringLiteral("folder");
    QTest::addRow("empty path") << QString();
}

void tst_ZVGlobalClass::saveToExcelFailedSave()
{
    QFETCH(QString, relative);

    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    // Comparing the whole tree before and after proves a failed save leaves no file anywhere,
    // partial or temporary.
    const Tree before = snapshot(m_dir->path());
    // The empty row maps to a null path instead of the temporary folder itself.
    ZVGlobalClass::SaveToExcel(relative.isEmpty() ? QString() : m_dir->filePath(relative), {{QStringLiteral("a")}});
    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_ZVGlobalClass::saveToExcelFailedWrite_data()
{
    // Rows come from the shared write-failure list, one per kind of failure, in the column named
    // failure.
    ZVTest::addWriteFailureRows();
}

// A workbook that cannot be written whole leaves the earlier one as it was and says why.
void tst_ZVGlobalClass::saveToExcelFailedWrite()
{
    QFETCH(ZVTest::WriteFailure, failure);
    const QString path = m_dir->filePath(QStringLiteral("data.xlsx"));
    QList<QStringList> rows;
    // Forty rows of three cells make the workbook larger than 2048 bytes, which the check below
    // confirms, so the 2048-byte threshold falls inside the write.
    for (int i = 0; i < 40; ++i)
        rows.append({QStringLiteral("Line%1").arg(i), QString::number(i * 1.25, 'f', 3), QStringLiteral("mm")});
    // A stale reason checks that a successful save clears it.
    QString reason = QStringLiteral("stale");
    QVERIFY(ZVGlobalClass::SaveToExcel(path, rows, &reason));
    QVERIFY(reason.isEmpty());
    const QByteArray earlier = readFile(path);
    QVERIFY(earlier.size() > 2048);

    // One more row makes the new workbook differ from the earlier one.
    rows.append({QStringLiteral("one more")});
    bool written = true;
    {
        // Within this block, writes under the temporary folder fail as the row's failure
        // describes, with 2048 bytes as its threshold.
        ZV_WRITE_FAILURE(scope, failure, m_dir->path(), 2048);
        written = ZVGlobalClass::SaveToExcel(path, rows, &reason);
        // The reason is compared after end(), against the text the scope reports for its failure.
        scope.end();
        QCOMPARE(reason, scope.reason());
    }
    QVERIFY(!written);
    QCOMPARE(readFile(path), earlier);
    // Only data.xlsx remains: nothing temporary or partial is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("data.xlsx")});
}

void tst_ZVGlobalClass::loadStyleSheet()
{
    const QString path = m_dir->filePath(QStringLiteral("panel.qss"));
    QVERIFY(writeTestFile(path, "QLabel{color: red;}"));
    const QString cut = m_dir->filePath(QStringLiteral("cut.qss"));
    // The explicit length keeps the bytes after the embedded NUL in the file; the expected sheet
    // below shows only the text before the NUL is appended.
    QVERIFY(writeTestFile(cut, QByteArray("QLabel{color: blue;}\0QLabel{color: green;}", 43)));

    QWidget widget;
    widget.setStyleSheet(QStringLiteral("QWidget{margin: 1px;}"));
    // Loading the same file twice appends it twice, after the sheet the widget already had.
    ZVGlobalClass::LoadStyleSheet(&widget, path);
    ZVGlobalClass::LoadStyleSheet(&widget, path);
    QCOMPARE(widget.styleSheet(), QStringLiteral("QWidget{margin: 1px;}QLabel{color: red;}QLabel{color: red;}"));

    // A missing file leaves the sheet as it was.
    ZVGlobalClass::LoadStyleSheet(&widget, m_dir->filePath(QStringLiteral("absent.qss")));
    ZVGlobalClass::LoadStyleSheet(&widget, cut);
    QCOMPARE(widget.styleSheet(), QStringLiteral("QWidget{margin: 1px;}QLabel{color: red;}QLabel{color: red;}QLabel{color: blue;}"));

    // A null widget must be accepted without a crash.
    ZVGlobalClass::LoadStyleSheet(nullptr, path);
}

void tst_ZVGlobalClass::loadAllStyleSheet()
{
    const QString folder = m_dir->filePath(QStringLiteral("styles"));
    // Files are written out of name order, one with a capital, to check the order in which they
    // are appended.
    QVERIFY(writeTestFile(folder + QStringLiteral("/b.qss"), "B{}"));
    QVERIFY(writeTestFile(folder + QStringLiteral("/A.qss"), "A{}"));
    QVERIFY(writeTestFile(folder + QStringLiteral("/c.qss"), QByteArray("C{}\0tail", 8)));
    QVERIFY(writeTestFile(folder + QStringLiteral("/.hidden.qss"), "H{}"));
    QVERIFY(writeTestFile(folder + QStringLiteral("/a.qss.d/inner.qss"), "D{}"));

    QWidget widget;
    widget.setStyleSheet(QStringLiteral("W{}"));
    ZVGlobalClass::LoadAllStyleSheet(&widget, folder);
    // The sheets are appended in name order A, B, C. The hidden file and the a.qss.d folder with
    // its content are skipped, and c.qss stops at its NUL.
    QCOMPARE(widget.styleSheet(), QStringLiteral("W{}A{}B{}C{}"));

    // A missing folder changes nothing.
    ZVGlobalClass::LoadAllStyleSheet(&widget, m_dir->filePath(QStringLiteral("absent")));
    QCOMPARE(widget.styleSheet(), QStringLiteral("W{}A{}B{}C{}"));
}

void tst_ZVGlobalClass::pushButtonStyleSheet()
{
    // The name fills only the icon url; the hover, checked and pressed states use fixed ribbon-bar
    // images.
    QCOMPARE(ZVGlobalClass::GetPushButtonStyleSheet(QStringLiteral("save")),
             QStringLiteral("QPushButton{background: transparent;icon-size: 25px 25px;qproperty-icon: url(icon/save.png);}"
                            "QPushButton:hover{ border-image:url(icon/ribbonbar/2.png);}"
                            "QPushButton:checked{ border-image:url(icon/ribbonbar/3.png);}"
                            "QPushButton:pressed{ border-image:url(icon/ribbonbar/3.png);}"));
}

void tst_ZVGlobalClass::paintRowAndColumn_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("nullPixmap");
    QTest::addColumn<QString>("track");

    // The tile is 10 pixels long, red in its first half and blue in its second; the canvas is 30
    // long. A dot stands for a pixel of a narrowed tile that may take either colour.
    QTest::addRow("span no longer than one tile") << 2 << 12 << false << QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    // 22 - 2 - 10 gives 10 pixels: one whole tile at 2 to 11.
    QTest::addRow("span of two tiles") << 2 << 22 << false << QStringLiteral("WWRRRRRBBBBBWWWWWWWWWWWWWWWWWW");
    // 27 - 2 - 10 gives 15 pixels: a whole tile at 2 to 11, then a tile narrowed to 5 pixels at 12
    // to 16, whose ends stay red and blue.
    QTest::addRow("span of two and a half tiles") << 2 << 27 << false << QStringLiteral("WWRRRRRBBBBBR...BWWWWWWWWWWWWW");
    // 31 - 0 - 10 gives 21 pixels: whole tiles at 0 to 19 and one narrowed pixel at 20.
    QTest::addRow("span of three tiles and one pixel") << 0 << 31 << false << QStringLiteral("RRRRRBBBBBRRRRRBBBBB.WWWWWWWWW");
    // A null pixmap paints nothing at all.
    QTest::addRow("null pixmap") << 0 << 30 << true << QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
}

void tst_ZVGlobalClass::paintRowAndColumn()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, nullPixmap);
    QFETCH(QString, track);

    // The tile is 10 x 4, red in its left half and blue in its right.
    QImage rowTile(10, 4, QImage::Format_RGB32);
    rowTile.fill(Qt::blue);
    QPainter(&rowTile).fillRect(0, 0, 5, 4, Qt::red);
    const QPixmap rowPixmap = nullPixmap ? QPixmap() : QPixmap::fromImage(rowTile);
    QImage rowCanvas(30, 8, QImage::Format_RGB32);
    rowCanvas.fill(Qt::white);
    {
        QPainter painter(&rowCanvas);
        ZVGlobalClass::paintRow(rowPixmap, painter, start, 2, end, 3);
    }
    // Each dot becomes [RB] and the pattern is anchored, so every other pixel must match its
    // letter exactly.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString(track).replace(QLatin1Char('.'), QStringLiteral("[RB]"))));
    // On failure the message shows the track actually painted.
    QVERIFY2(pattern.match(colourTrack(rowCanvas, 0, 3)).hasMatch(), qPrintable(colourTrack(rowCanvas, 0, 3)));
    // Rows 1 and 5 stay white, so the painting stays inside its band.
    QCOMPARE(colourTrack(rowCanvas, 0, 1), QString(30, QLatin1Char('W')));
    QCOMPARE(colourTrack(rowCanvas, 0, 5), QString(30, QLatin1Char('W')));
    // Where start is painted red, the column there shows rows 2 to 4 painted: the band is three
    // rows high from y = 2, although the tile is four.
    if (track.at(start) == QLatin1Char('R'))
        QCOMPARE(colourTrack(rowCanvas, start, -1), QStringLiteral("WWRRRWWW"));

    // Rotating by 90 moves the red left half to the top, so the column track reads the same
    // letters from top to bottom as the row track did from left to right.
    const QImage columnTile = rowTile.transformed(QTransform().rotate(90));
    const QPixmap columnPixmap = nullPixmap ? QPixmap() : QPixmap::fromImage(columnTile);
    QImage columnCanvas(8, 30, QImage::Format_RGB32);
    columnCanvas.fill(Qt::white);
    {
        QPainter painter(&columnCanvas);
        // The column call mirrors the row call with x and y swapped, so the same track and pattern
        // apply.
        ZVGlobalClass::paintColumn(columnPixmap, painter, 2, start, 3, end);
    }
    QVERIFY2(pattern.match(colourTrack(columnCanvas, 3, -1)).hasMatch(), qPrintable(colourTrack(columnCanvas, 3, -1)));
    QCOMPARE(colourTrack(columnCanvas, 1, -1), QString(30, QLatin1Char('W')));
    QCOMPARE(colourTrack(columnCanvas, 5, -1), QString(30, QLatin1Char('W')));
}

void tst_ZVGlobalClass::paintBackground_data()
{
    QTest::addColumn<QSize>("topSize");
    QTest::addColumn<QSize>("centreSize");
    QTest::addColumn<QRect>("topCover");
    QTest::addColumn<QRect>("centreCover");

    // The widget is 100 x 60; every other piece is 10 x 10.
    QTest::addRow("nine pieces of one size") << QSize(10, 10) << QSize(10, 10) << QRect(10, 0, 80, 10) << QRect(10, 10, 80, 40);
    // The top edge runs from 20 to 100 - 20 in three tiles; the centre from 15 to 100 - 15 with a
    // last tile 10 wide, in bands from 14 to 60 - 14 of 14, 14 and 4 rows.
    QTest::addRow("edge and centre of their own sizes") << QSize(20, 10) << QSize(15, 14) << QRect(20, 0, 60, 10) << QRect(15, 14, 70, 32);
}

void tst_ZVGlobalClass::paintBackground()
{
    QFETCH(QSize, topSize);
    QFETCH(QSize, centreSize);
    QFETCH(QRect, topCover);
    QFETCH(QRect, centreCover);

    const QStringList names = {QStringLiteral("topleft"), QStringLiteral("top"), QStringLiteral("topright"),
                               QStringLiteral("left"), QStringLiteral("centre"), QStringLiteral("right"),
                               QStringLiteral("bottomleft"), QStringLiteral("bottom"), QStringLiteral("bottomright")};
    QList<QRgb> colours;
    FramedWidget widget;
    widget.resize(100, 60);
    // Grabbed before any pieces are added, so it records what the widget shows where nothing is
    // painted.
    const QImage bare = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 9; ++i) {
        // Each piece gets its own colour, so a pixel tells which piece painted it.
        colours.append(qRgb(20 * i + 10, 255 - 20 * i, 100 + i));
        // Only the top edge (index 1) and the centre (index 4) take the row's sizes; the other
        // pieces are 10 x 10.
        const QSize size = i == 1 ? topSize : i == 4 ? centreSize : QSize(10, 10);
        widget.images.append(writePiece(m_dir->path(), names.at(i), QColor(colours.last()), size));
    }
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(100, 60));

    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Columns 0 to 9, 10 to 89 and 90 to 99, and rows 0 to 9, 10 to 49 and 50 to 59, map
            // each pixel to its piece, numbered 3 * row + column.
            const int column = x < 10 ? 0 : x < 90 ? 1 : 2;
            const int row = y < 10 ? 0 : y < 50 ? 1 : 2;
            const int piece = 3 * row + column;
            // Corners and the left, right and bottom edges fill their whole region; the top and
            // centre fill only their cover rectangle, and the rest must show the bare background.
            const bool painted = piece == 1 ? topCover.contains(x, y) : piece == 4 ? centreCover.contains(x, y) : true;
            const QRgb expected = painted ? colours.at(piece) : bare.pixel(x, y);
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is not as %3 leaves it").arg(x).arg(y).arg(names.at(piece))));
        }
    }
}

void tst_ZVGlobalClass::paintBackgroundIncomplete_data()
{
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("count");
    QTest::addColumn<QRect>("unpainted");

    // A missing first image or only eight paths leave the widget wholly unpainted; a missing top
    // or centre leaves just its region bare, with the other eight pieces drawn.
    QTest::addRow("first image missing") << 0 << 9 << QRect(0, 0, 100, 60);
    QTest::addRow("eight paths") << -1 << 8 << QRect(0, 0, 100, 60);
    QTest::addRow("top edge missing") << 1 << 9 << QRect(10, 0, 80, 10);
    QTest::addRow("centre missing") << 4 << 9 << QRect(10, 10, 80, 40);
}

void tst_ZVGlobalClass::paintBackgroundIncomplete()
{
    QFETCH(int, missing);
    QFETCH(int, count);
    QFETCH(QRect, unpainted);

    FramedWidget widget;
    widget.resize(100, 60);
    const QImage bare = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("piece%1").arg(i);
        // The absent path is never written, so loading that piece fails.
        widget.images.append(i == missing ? m_dir->filePath(QStringLiteral("absent.png")) : writePiece(m_dir->path(), name, Qt::red));
    }
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);

    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QRgb expected = unpainted.contains(x, y) ? bare.pixel(x, y) : qRgb(255, 0, 0);
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
        }
    }
}

void tst_ZVGlobalClass::panelVerticalLayout()
{
    QScrollArea area;
    // Created without a parent; the call reparents both into the contents widget the area holds.
    QWidget* first = new QWidget;
    QWidget* second = new QWidget;
    ZVGlobalClass::SetPanelVerticalLayout(&area, {first, second});

    QCOMPARE(area.objectName(), QStringLiteral("LeftPanelScrollArea"));
    QCOMPARE(area.verticalScrollBar()->objectName(), QStringLiteral("LeftPanelScrollBar"));
    QVERIFY(area.widgetResizable());
    QCOMPARE(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QWidget* contents = area.widget();
    QVERIFY(contents);
    QCOMPARE(contents->objectName(), QStringLiteral("LeftPanelScrollAreaWidgetContents"));
    QCOMPARE(first->parentWidget(), contents);
    QCOMPARE(second->parentWidget(), contents);

    QVBoxLayout* layout = qobject_cast<QVBoxLayout*>(contents->layout());
    QVERIFY(layout);
    // The layout has margins of 10 on all sides and a spacing of 10.
    QCOMPARE(layout->contentsMargins(), QMargins(10, 10, 10, 10));
    QCOMPARE(layout->spacing(), 10);
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->itemAt(0)->widget(), first);
    QCOMPARE(layout->itemAt(1)->widget(), second);
    QCOMPARE(layout->stretch(0), 0);
    QCOMPARE(layout->stretch(1), 0);
    QCOMPARE(layout->itemAt(0)->alignment(), Qt::Alignment());
    // The last item is a spacer that expands vertically, pushing the panels to the top.
    QSpacerItem* spacer = layout->itemAt(2)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(20, 40));
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    // With fixed heights 30 and 50, the first panel starts at the margin 10 and the second at 10 +
    // 30 + 10 = 50.
    first->setFixedHeight(30);
    second->setFixedHeight(50);
    area.resize(200, 400);
    // The contents are sized to the viewport by hand and the layout is activated, so geometry is
    // computed without showing the area.
    contents->resize(area.viewport()->size());
    layout->activate();
    QCOMPARE(first->geometry().top(), 10);
    QCOMPARE(second->geometry().top(), 50);
}

void tst_ZVGlobalClass::panelVerticalLayoutAgain()
{
    QScrollArea area;
    // QPointer turns null when its widget is deleted, which the checks below rely on.
    QPointer<QWidget> kept = new QWidget;
    QPointer<QWidget> dropped = new QWidget;
    ZVGlobalClass::SetPanelVerticalLayout(&area, {kept, dropped});
    const QPointer<QWidget> previous = area.widget();

    QWidget* added = new QWidget;
    ZVGlobalClass::SetPanelVerticalLayout(&area, {kept, added});

    // The second call deletes the old contents widget, and with it the panel not passed again. The
    // panel passed both times survives in the new contents.
    QVERIFY(previous.isNull());
    QVERIFY(dropped.isNull());
    QVERIFY(kept);
    QWidget* contents = area.widget();
    QVERIFY(contents);
    QCOMPARE(kept->parentWidget(), contents);
    QCOMPARE(added->parentWidget(), contents);
    QLayout* layout = contents->layout();
    QVERIFY(layout);
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->itemAt(0)->widget(), kept.data());
    QCOMPARE(layout->itemAt(1)->widget(), added);
    QVERIFY(layout->itemAt(2)->spacerItem());
}

void tst_ZVGlobalClass::copyFileTo_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("copied");

    // The folder holds source.txt ("new"), target.txt ("old") and the folder sub/.
    QTest::addRow("new target") << "source.txt" << "fresh.txt" << false << true;
    // Without overwrite an existing target stays as it was and the call returns false.
    QTest::addRow("existing target kept") << "source.txt" << "target.txt" << false << false;
    QTest::addRow("existing target replaced") << "source.txt" << "target.txt" << true << true;
    QTest::addRow("missing source") << "absent.txt" << "target.txt" << true << false;
    // A folder is refused as a source.
    QTest::addRow("folder as source") << "sub" << "target.txt" << true << false;
    // The same file is refused even when overwriting, so it is never copied onto itself, whether
    // spelt the same or not.
    QTest::addRow("onto itself") << "source.txt" << "source.txt" << true << false;
    QTest::addRow("onto itself, spelt another way") << "source.txt" << "sub/../source.txt" << true << false;
    QTest::addRow("onto itself, not replacing") << "source.txt" << "source.txt" << false << false;
}

void tst_ZVGlobalClass::copyFileTo()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, overwrite);
    QFETCH(bool, copied);

    const QDir dir(m_dir->path());
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("source.txt")), "new"));
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("target.txt")), "old"));
    QVERIFY(dir.mkdir(QStringLiteral("sub")));
    // Expected is the tree before the call plus, when the copy should happen, the target's cleaned
    // key holding the source's content.
    Tree expected = snapshot(dir.path());
    if (copied)
        expected.insert(QDir::cleanPath(target), "new");

    QString sourcePath = dir.filePath(source);
    QString targetPath = dir.filePath(target);
    QCOMPARE(ZVGlobalClass::CopyFileTo(sourcePath, targetPath, overwrite), copied);
    // Comparing the whole tree proves nothing else was created, changed or removed.
    QCOMPARE(snapshot(dir.path()), expected);
}

void tst_ZVGlobalClass::copyFileToBackslashes()
{
    const QDir dir(m_dir->path());
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("in/source.txt")), "content"));
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    // The source has backslashes throughout; the target has one only in its last part.
    QString source = dir.filePath(QStringLiteral("in/source.txt")).replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString target = dir.filePath(QStringLiteral("out\\copy.txt"));

    QVERIFY(ZVGlobalClass::CopyFileTo(source, target, false));
    // Both strings are taken by reference, and their backslashes are turned into forward slashes
    // in place.
    QCOMPARE(source, dir.filePath(QStringLiteral("in/source.txt")));
    QCOMPARE(target, dir.filePath(QStringLiteral("out/copy.txt")));
    QCOMPARE(readFile(target), QByteArray("content"));

    QString missing = QStringLiteral("in\\absent.txt");
    // The conversion happens even when the copy fails, and the earlier copy stays as it was.
    QVERIFY(!ZVGlobalClass::CopyFileTo(missing, target, true));
    QCOMPARE(missing, QStringLiteral("in/absent.txt"));
    QCOMPARE(readFile(target), QByteArray("content"));
}

void tst_ZVGlobalClass::copyDirectoryFiles()
{
    const QDir dir(m_dir->path());
    const QString source = dir.filePath(QStringLiteral("source"));
    QVERIFY(writeTestFile(source + QStringLiteral("/a.txt"), "a"));
    QVERIFY(writeTestFile(source + QStringLiteral("/B.txt"), "B"));
    QVERIFY(writeTestFile(source + QStringLiteral("/sub/c.txt"), "c"));
    QVERIFY(writeTestFile(source + QStringLiteral("/sub/deeper/d.txt"), "d"));
    // An empty folder must be reproduced in the copy too.
    QVERIFY(dir.mkpath(QStringLiteral("source/empty")));
    QVERIFY(writeTestFile(source + QStringLiteral("/.hidden"), "h"));
    QVERIFY(writeTestFile(source + QStringLiteral("/.hiddenfolder/e.txt"), "e"));

    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(ZVGlobalClass::CopyDirectoryFiles(source, target, false));
    // The copy must equal the source tree without its hidden file and hidden folder; the empty
    // folder is kept.
    Tree expected = snapshot(source);
    expected.remove(QStringLiteral(".hidden"));
    expected.remove(QStringLiteral(".hiddenfolder/"));
    expected.remove(QStringLiteral(".hiddenfolder/e.txt"));
    QCOMPARE(snapshot(target), expected);

    QVERIFY(writeTestFile(source + QStringLiteral("/sub/c.txt"), "changed"));
    // Without overwrite the second copy fails on the files already there; with overwrite it
    // replaces the changed file.
    QVERIFY(!ZVGlobalClass::CopyDirectoryFiles(source, target, false));
    QVERIFY(ZVGlobalClass::CopyDirectoryFiles(source, target, true));
    QCOMPARE(readFile(target + QStringLiteral("/sub/c.txt")), QByteArray("changed"));

    QVERIFY(dir.mkdir(QStringLiteral("void")));
    // An empty source gives an empty target folder, and the call succeeds.
    QVERIFY(ZVGlobalClass::CopyDirectoryFiles(dir.filePath(QStringLiteral("void")), dir.filePath(QStringLiteral("void copy")), false));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("void copy"))).isDir());
    QVERIFY(QDir(dir.filePath(QStringLiteral("void copy"))).isEmpty());
}

void tst_ZVGlobalClass::copyDirectoryFilesStopsAtFailure_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QStringList>("copiedFiles");

    // Files go in name order and the copy stops at the first existing target: a and b are copied,
    // c stays old and d is never reached.
    QTest::addRow("not replacing stops at the existing file") << false << false << QStringList{"a.txt", "b.txt"};
    QTest::addRow("replacing copies everything") << true << true << QStringList{"a.txt", "b.txt", "c.txt", "d.txt"};
}

void tst_ZVGlobalClass::copyDirectoryFilesStopsAtFailure()
{
    QFETCH(bool, overwrite);
    QFETCH(bool, copied);
    QFETCH(QStringList, copiedFiles);

    const QDir dir(m_dir->path());
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        QVERIFY(writeTestFile(dir.filePath(QStringLiteral("source/") + QLatin1String(name)), QByteArray("new ") + name));
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("target/c.txt")), "old"));

    QCOMPARE(ZVGlobalClass::CopyDirectoryFiles(dir.filePath(QStringLiteral("source")), dir.filePath(QStringLiteral("target")), overwrite), copied);
    Tree expected{{QStringLiteral("c.txt"), "old"}};
    for (const QString& name : copiedFiles)
        expected.insert(name, "new " + name.toLatin1());
    QCOMPARE(snapshot(dir.filePath(QStringLiteral("target"))), expected);
}

void tst_ZVGlobalClass::copyDirectoryFilesRefused_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("overwrite");

    // The folder holds source/ with a.txt and sub/b.txt, and the symbolic link alias -> source.
    QTest::addRow("missing source") << "absent" << "copy" << false;
    QTest::addRow("source is a file") << "source/a.txt" << "copy" << false;
    // A missing parent folder is not created; the copy is refused.
    QTest::addRow("target parent missing") << "source" << "missing/copy" << false;
    QTest::addRow("same folder") << "source" << "source" << true;
    // Paths are compared after cleaning, so source/sub/.. and source/ are the same folder.
    QTest::addRow("same folder, spelt another way") << "source/sub/.." << "source/" << true;
    // The link is resolved, so alias and source count as one folder.
    QTest::addRow("same folder through a link") << "alias" << "source" << true;
    // A target inside the source would be copied into itself, so any depth of nesting is refused.
    QTest::addRow("target inside the source") << "source" << "source/copy" << false;
    QTest::addRow("target two levels inside the source") << "source" << "source/sub/copy" << true;
    QTest::addRow("target inside the source through a link") << "source" << "alias/copy" << false;
}

void tst_ZVGlobalClass::copyDirectoryFilesRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, overwrite);

    const QDir dir(m_dir->path());
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("source/a.txt")), "a"));
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("source/sub/b.txt")), "b"));
    // Makes alias a symbolic link to source.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("source")), dir.filePath(QStringLiteral("alias"))));
    const Tree before = snapshot(dir.path());

    QVERIFY(!ZVGlobalClass::CopyDirectoryFiles(dir.filePath(from), dir.filePath(to), overwrite));
    // Nothing is created by any refused copy, not even the target folder.
    QCOMPARE(snapshot(dir.path()), before);
}

void tst_ZVGlobalClass::copyDirectoryFilesLinkLoop_data()
{
    QTest::addColumn<QString>("linkTarget");

    QTest::addRow("link back to the source") << "source";
    QTest::addRow("link to the target") << "target";
}

void tst_ZVGlobalClass::copyDirectoryFilesLinkLoop()
{
    QFETCH(QString, linkTarget);

    const QDir dir(m_dir->path());
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("source/a.txt")), "a"));
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("source/sub/c.txt")), "c"));
    QVERIFY(dir.mkdir(QStringLiteral("target")));
    // source/loop links back to the source or to the target, so following it would reach the tree
    // being copied.
    QVERIFY(QFile::link(dir.filePath(linkTarget), dir.filePath(QStringLiteral("source/loop"))));

    // The copy fails, but a.txt, which comes before loop in name order, has already been copied,
    // while sub and its file are never reached.
    QVERIFY(!ZVGlobalClass::CopyDirectoryFiles(dir.filePath(QStringLiteral("source")), dir.filePath(QStringLiteral("target")), false));
    const Tree copied{{QStringLiteral("a.txt"), "a"}};
    QCOMPARE(snapshot(dir.filePath(QStringLiteral("target"))), copied);
}

void tst_ZVGlobalClass::copyFailedWrite_data()
{
    QTest::addColumn<ZVTest::WriteFailure>("failure");
    QTest::addColumn<bool>("tree");
    // Each kind of failure gives two rows: one copying the single file, one copying the folder.
    for (const auto& failure : ZVTest::writeFailures()) {
        QTest::addRow("file, %s", qPrintable(failure.first)) << failure.second << false;
        QTest::addRow("tree, %s", qPrintable(failure.first)) << failure.second << true;
    }
}

// A copy over an existing file that cannot be written whole leaves that file as it was.
void tst_ZVGlobalClass::copyFailedWrite()
{
    QFETCH(ZVTest::WriteFailure, failure);
    QFETCH(bool, tree);
    const QDir dir(m_dir->path());
    // Both sizes exceed the 2048-byte threshold, and the lengths differ, so a partial write would
    // match neither file.
    const QByteArray later(4096, 'n');
    const QByteArray earlier(3000, 'o');
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("source/a.tif")), later));
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("target/a.tif")), earlier));
    QString source = dir.filePath(QStringLiteral("source/a.tif"));
    QString target = dir.filePath(QStringLiteral("target/a.tif"));
    const auto copy = [&]() {
        return tree ? ZVGlobalClass::CopyDirectoryFiles(dir.filePath(QStringLiteral("source")), dir.filePath(QStringLiteral("target")), true)
                    : ZVGlobalClass::CopyFileTo(source, target, true);
    };
    bool copied = true;
    {
        // The failure is limited to writes under the target folder.
        ZV_WRITE_FAILURE(scope, failure, dir.filePath(QStringLiteral("target")), 2048);
        copied = copy();
    }
    QVERIFY(!copied);
    QCOMPARE(readFile(target), earlier);
    // Nothing but a.tif may remain in target, such as a temporary copy.
    QCOMPARE(ZVTest::strayFiles(dir.filePath(QStringLiteral("target")), {QStringLiteral("a.tif")}), QStringList());
    // Without the failure the copy replaces it, with the source's permissions.
    QCOMPARE(::chmod(QFile::encodeName(source).constData(), 0640), 0);
    QVERIFY(copy());
    QCOMPARE(readFile(target), later);
    QCOMPARE(QFile::permissions(target), QFile::permissions(source));
}

void tst_ZVGlobalClass::copyReplacesLinkAtTarget_data()
{
    QTest::addColumn<bool>("tree");
    QTest::addRow("file") << false;
    QTest::addRow("tree") << true;
}

// A link at the target is replaced by the copy, as removing it first did: the file it names,
// perhaps outside the target folder, is never written through it.
void tst_ZVGlobalClass::copyReplacesLinkAtTarget()
{
    QFETCH(bool, tree);
    const QDir dir(m_dir->path());
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("source/a.tif")), "new"));
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("elsewhere/kept.tif")), "kept"));
    QVERIFY(dir.mkdir(QStringLiteral("target")));
    // target/a.tif is a link to a file outside the target folder.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere/kept.tif")), dir.filePath(QStringLiteral("target/a.tif"))));
    QString source = dir.filePath(QStringLiteral("source/a.tif"));
    QString target = dir.filePath(QStringLiteral("target/a.tif"));
    QVERIFY(tree ? ZVGlobalClass::CopyDirectoryFiles(dir.filePath(QStringLiteral("source")), dir.filePath(QStringLiteral("target")), true)
                 : ZVGlobalClass::CopyFileTo(source, target, true));
    // The link itself is replaced by a regular file, and the file it named keeps its content.
    QVERIFY(!QFileInfo(target).isSymLink());
    QCOMPARE(readFile(target), QByteArray("new"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("elsewhere/kept.tif"))), QByteArray("kept"));
    QCOMPARE(ZVTest::strayFiles(dir.filePath(QStringLiteral("target")), {QStringLiteral("a.tif")}), QStringList());
}

ZV_TEST_MAIN(tst_ZVGlobalClass)
#include "tst_zvglobalclass.moc"
