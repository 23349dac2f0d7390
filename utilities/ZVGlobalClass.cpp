#include "ZVGlobalClass.h"

#include "ZVAtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <limits>

int ZVGlobalClass::s_curLang = 225;
QString ZVGlobalClass::s_globalDirectory = QStringLiteral("");
bool ZVGlobalClass::s_bCtrlKeyPressed = false;
bool ZVGlobalClass::s_bShiftKeyPressed = false;

namespace
{
// Creates @p path with every missing level; a folder that cannot be created is left to the
// caller's later file operation to report.
void makeFolder(const QString& path)
{
    if (!path.isEmpty() && !QDir(path).exists())
        QDir().mkpath(path);
}

// Returns the text of a style-sheet file read as Latin-1 up to its first NUL byte, or a null
// string when the file does not open.
QString readStyleSheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    file.close();
    return QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

// Returns the canonical form of @p path; for a path that does not exist yet, the canonical form
// of its nearest existing ancestor followed by the missing levels.
QString resolvedPath(const QString& path)
{
    QString rest;
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(current)) {
        const int slash = current.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        rest.prepend(current.mid(slash));
        current.truncate(slash);
    }
    return QDir::cleanPath(QFileInfo(current).canonicalFilePath() + rest);
}

// Returns true when @p a and @p b name the same existing file or folder.
bool isSameEntry(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Returns true when @p source can be copied at all, so that a target is never removed for a
// copy that is bound to fail.
bool isCopyableFile(const QString& source)
{
    const QFileInfo info(source);
    return info.isFile() && info.isReadable();
}

// Copies the file @p source to @p target through ZVAtomicFile, so that a copy that fails (a full
// disk) leaves an earlier target whole; without @p overwrite an existing target fails the copy,
// as QFile::copy does. A link at the target is replaced, never written through, and the copy gets
// the source's permissions, as removing the target and QFile::copy would leave them.
bool copyFile(const QString& source, const QString& target, bool overwrite)
{
    const QFileInfo existing(target);
    if (!overwrite && (existing.exists() || existing.isSymLink()))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    ZVAtomicFile out(target, false);
    if (!out.Open())
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(chunk.data(), chunk.size());
        if (got < 0)
            out.Fail(in.errorString());
        if (got <= 0 || !out.Write(chunk.constData(), got))
            break;
    }
    if (!out.Commit())
        return false;
    QFile::setPermissions(target, in.permissions());
    return true;
}

// Copies the folder tree @p fromFolder into @p toFolder. @p chain holds the canonical paths of
// the folders being copied on the way down, so that a link back to one of them ends the copy.
bool copyTree(const QString& fromFolder, const QString& toFolder, bool overwrite, QStringList& chain)
{
    if (!QFileInfo(fromFolder).isDir())
        return false;
    // Copying a folder onto itself, into one of its own sub-folders or into a folder that a link
    // leads back to would remove or endlessly nest the files being copied.
    const QString from = resolvedPath(fromFolder);
    const QString to = resolvedPath(toFolder);
    if (chain.contains(from) || from == to || to.startsWith(from.endsWith(QLatin1Char('/')) ? from : from + QLatin1Char('/')))
        return false;

    QDir target(toFolder);
    if (!target.exists() && !QDir().mkdir(target.absolutePath()))
        return false;

    chain.append(from);
    const QFileInfoList entries = QDir(fromFolder).entryInfoList();
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString targetPath = target.filePath(name);
        if (entry.isDir()) {
            if (!copyTree(entry.filePath(), targetPath, overwrite, chain))
                return false;
        } else {
            if (!isCopyableFile(entry.filePath()) || !copyFile(entry.filePath(), targetPath, overwrite))
                return false;
        }
    }
    chain.removeLast();
    return true;
}
} // namespace

ZVGlobalClass::ZVGlobalClass()
{
}

int ZVGlobalClass::GetDpiTransfer(const int& px)
{
    // Without a GUI application there is no screen to scale to.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return px;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return px;
    const double factor = screen->logicalDotsPerInch() / 96.0;
    const double scaled = double(px) * factor;
    if (!std::isfinite(scaled))
        return px;
    if (scaled >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (scaled <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(scaled);
}

QString ZVGlobalClass::GetConfigureTxtPath(const QString& name)
{
    const QString folder = QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation).value(0);
    makeFolder(folder);
    return folder + QStringLiteral("//") + name + QStringLiteral(".ini");
}

QString ZVGlobalClass::GetStandardPathFolder(QStandardPaths::StandardLocation location, const QString& sub)
{
    const QString base = QStandardPaths::standardLocations(location).value(0);
    const QString path = base + sub;
    // Without a standard location the path would be relative to the working folder.
    if (!base.isEmpty())
        makeFolder(path);
    return path;
}

QString ZVGlobalClass::GetGlobalDirectory()
{
    if (QFileInfo(s_globalDirectory).isDir())
        return s_globalDirectory;
    return QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
}

void ZVGlobalClass::SaveToExcel(const QString& path, const QList<QStringList>& rows)
{
    SaveToExcel(path, rows, nullptr);
}

bool ZVGlobalClass::SaveToExcel(const QString& path, const QList<QStringList>& rows, QString* reason)
{
    if (reason)
        reason->clear();
    if (rows.isEmpty())
        return true;
    ZVAtomicFile file(path);
    if (!file.Open()) {
        if (reason)
            *reason = file.Reason();
        return false;
    }
    // The workbook's parts are assembled in temporary files; they go where Qt's do.
    QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options = {};
    options.tmpdir = tmpdir.data();
    // The workbook is written under the temporary name and takes the chosen name only when whole.
    const QByteArray fileName = QFile::encodeName(file.TemporaryPath());
    errno = 0;
    lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook) {
        file.Fail(errno ? qt_error_string(errno) : QStringLiteral("out of memory"));
    } else {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr);
        if (worksheet) {
            for (int i = 0; i < rows.size() && lxw_row_t(i) < LXW_ROW_MAX; ++i) {
                const QStringList& texts = rows.at(i);
                for (int j = 0; j < texts.size() && lxw_col_t(j) < LXW_COL_MAX; ++j) {
                    const QByteArray text = texts.at(j).toUtf8();
                    worksheet_write_string(worksheet, lxw_row_t(i), lxw_col_t(j), text.constData(), nullptr);
                }
            }
        }
        errno = 0;
        const lxw_error closed = workbook_close(workbook);
        // libxlsxwriter names its own error; the system's, where one was set, says more.
        const int error = errno;
        if (closed != LXW_NO_ERROR)
            file.Fail(error ? qt_error_string(error) : QString::fromUtf8(lxw_strerror(closed)));
    }
    const bool written = file.Commit();
    if (reason)
        *reason = file.Reason();
    return written;
}

void ZVGlobalClass::GetSystemMemorySize(qint64& total, qint64& available)
{
}

bool ZVGlobalClass::IsSystemMemoryEnough(float)
{
    return true;
}

int ZVGlobalClass::GetSystemMemoryUsage()
{
    return 10;
}

void ZVGlobalClass::LoadStyleSheet(QWidget* widget, const QString& path)
{
    if (!widget)
        return;
    const QString text = readStyleSheet(path);
    if (text.isNull())
        return;
    widget->setStyleSheet(widget->styleSheet() + text);
}

void ZVGlobalClass::LoadAllStyleSheet(QWidget* widget, const QString& folder)
{
    if (!widget)
        return;
    QString sheet = widget->styleSheet();
    const QFileInfoList entries = QDir(folder).entryInfoList();
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile())
            continue;
        sheet += readStyleSheet(entry.filePath());
    }
    widget->setStyleSheet(sheet);
}

QString ZVGlobalClass::GetPushButtonStyleSheet(const QString& name)
{
    return QStringLiteral("QPushButton{background: transparent;icon-size: 25px 25px;qproperty-icon: url(icon/") + name
        + QStringLiteral(".png);}") + QStringLiteral("QPushButton:hover{ border-image:url(icon/ribbonbar/2.png);}")
        + QStringLiteral("QPushButton:checked{ border-image:url(icon/ribbonbar/3.png);}")
        + QStringLiteral("QPushButton:pressed{ border-image:url(icon/ribbonbar/3.png);}");
}

void ZVGlobalClass::PaintBackground(QWidget* widget, const QStringList& images)
{
    if (!widget || images.size() < 9)
        return;
    QPixmap pixmap;
    if (!pixmap.load(images.at(0)))
        return;
    QPainter painter(widget);
    const int W = widget->width();
    const int H = widget->height();
    const qint64 bottom = H;
    painter.drawPixmap(0, 0, pixmap);

    if (pixmap.load(images.at(2)))
        painter.drawPixmap(W - pixmap.width(), 0, pixmap);
    if (pixmap.load(images.at(6)))
        painter.drawPixmap(0, H - pixmap.height(), pixmap);
    if (pixmap.load(images.at(8)))
        painter.drawPixmap(W - pixmap.width(), H - pixmap.height(), pixmap);

    if (pixmap.load(images.at(1)))
        paintRow(pixmap, painter, pixmap.width(), 0, W, pixmap.height());
    if (pixmap.load(images.at(7)))
        paintRow(pixmap, painter, pixmap.width(), H - pixmap.height(), W, pixmap.height());
    if (pixmap.load(images.at(3)))
        paintColumn(pixmap, painter, 0, pixmap.height(), pixmap.width(), H);
    if (pixmap.load(images.at(5)))
        paintColumn(pixmap, painter, W - pixmap.width(), pixmap.height(), pixmap.width(), H);

    if (pixmap.load(images.at(4))) {
        const qint64 w = pixmap.width();
        const qint64 h = pixmap.height();
        // A piece without width or height would never advance the tiles or the bands.
        if (w <= 0 || h <= 0)
            return;
        for (qint64 y = h; y < bottom - h; y += h) {
            const qint64 band = h < bottom - y - h ? h : bottom - y - h;
            paintRow(pixmap, painter, int(w), int(y), W, int(band));
        }
    }
}

void ZVGlobalClass::paintRow(const QPixmap& pixmap, QPainter& painter, int x, int y, int right, int height)
{
    const qint64 pw = pixmap.width();
    // A piece without width would never advance along the row.
    if (pw <= 0)
        return;
    for (qint64 left = x; left < right - pw; left += pw) {
        const qint64 w = pw < right - left - pw ? pw : right - left - pw;
        painter.drawPixmap(QRectF(qreal(left), qreal(y), qreal(w), qreal(height)), pixmap, QRectF());
    }
}

void ZVGlobalClass::paintColumn(const QPixmap& pixmap, QPainter& painter, int x, int y, int width, int bottom)
{
    const qint64 ph = pixmap.height();
    // A piece without height would never advance down the column.
    if (ph <= 0)
        return;
    for (qint64 top = y; top < bottom - ph; top += ph) {
        const qint64 h = ph < bottom - top - ph ? ph : bottom - top - ph;
        painter.drawPixmap(QRectF(qreal(x), qreal(top), qreal(width), qreal(h)), pixmap, QRectF());
    }
}

void ZVGlobalClass::SetPanelVerticalLayout(QScrollArea* area, const QList<QWidget*>& panels)
{
    if (!area)
        return;
    QWidget* contents = new QWidget();
    contents->setGeometry(0, 0, 398, 1000);
    contents->setObjectName(QStringLiteral("LeftPanelScrollAreaWidgetContents"));

    // Setting a new widget would destroy the replaced one at once, together with any panel
    // that is passed again; it is destroyed only once those panels have moved.
    QWidget* previous = area->takeWidget();

    area->setObjectName(QStringLiteral("LeftPanelScrollArea"));
    area->verticalScrollBar()->setObjectName(QStringLiteral("LeftPanelScrollBar"));
    area->setWidgetResizable(true);
    area->setWidget(contents);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QVBoxLayout* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    for (QWidget* panel : panels) {
        if (panel)
            layout->addWidget(panel, 0, Qt::Alignment());
    }
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    delete previous;
}

bool ZVGlobalClass::CopyFileTo(QString& source, QString& target, bool overwrite)
{
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFile::exists(source))
        return false;
    // Writing the target would destroy the only copy when both name the same file.
    if (isSameEntry(source, target) || !isCopyableFile(source))
        return false;
    return copyFile(source, target, overwrite);
}

bool ZVGlobalClass::CopyDirectoryFiles(const QString& fromFolder, const QString& toFolder, bool overwrite)
{
    QStringList chain;
    return copyTree(fromFolder, toFolder, overwrite, chain);
}
