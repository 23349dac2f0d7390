#include "ZVThumbnailScrollArea.h"

#include "ZVImageControl.h"
#include "ZVLoadFolder.h"
#include "ZVScrollAreaWidgetContents.h"
#include "ZVThumbnail.h"

#include "ZVGlobalClass.h"
#include "ZVMessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QSpacerItem>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace
{
// Folders are compared as cleaned absolute paths, so that "/data/pics/", "/data//pics" and a
// relative spelling name the same folder; the browser still keeps the string it was given.
QString cleanFolder(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(path).absolutePath());
}

QString parentFolder(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).absolutePath();
}

bool isFolder(const ZVThumbnail* tile)
{
    return QFileInfo(tile->GetPath()).isDir();
}
} // namespace

ZVThumbnailScrollArea::ZVThumbnailScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ZVThumbnailScrollArea"));
    verticalScrollBar()->setObjectName(QStringLiteral("ZVThumbnailListSrollBar"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);

    m_pContents = new ZVScrollAreaWidgetContents;
    m_pContents->setObjectName(QStringLiteral("ThumbnailScrollAreaWidgetContents"));
    auto* column = new QVBoxLayout(m_pContents);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    m_pGridLayout = new QGridLayout;
    m_pGridLayout->setContentsMargins(0, 0, 0, 0);
    m_pGridLayout->setSpacing(5);
    row->addLayout(m_pGridLayout);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(row);
    column->addItem(new QSpacerItem(40, 80, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setWidget(m_pContents);
    connect(m_pContents, SIGNAL(sglShowMenu(QPoint)), this, SLOT(slotShowMenu(QPoint)));
    connect(m_pContents, SIGNAL(sglSelectRect(QRect)), this, SLOT(slotSelectArea(QRect)));

    m_pMenu = new QMenu(this);
    m_pActionSelectAll = m_pMenu->addAction(QIcon(QStringLiteral(":/iconEx/otherMenu/SelectAll.png")), tr("Select All"));
    m_pActionSelectAll->setObjectName(QStringLiteral("actionSelectAll"));
    m_pActionDeselectAll = m_pMenu->addAction(QIcon(QStringLiteral(":/iconEx/otherMenu/DeselectAll.png")), tr("Deselect All"));
    m_pActionDeselectAll->setObjectName(QStringLiteral("actionDeselectAll"));
    m_pActionOpen = m_pMenu->addAction(QIcon(QStringLiteral(":/iconEx/fileSystem/Open.png")), tr("Open"));
    m_pActionOpen->setObjectName(QStringLiteral("actionOpen"));
    connect(m_pActionSelectAll, SIGNAL(triggered()), this, SLOT(slotSelectAll()));
    connect(m_pActionDeselectAll, SIGNAL(triggered()), this, SLOT(slotDeselectAll()));
    connect(m_pActionOpen, SIGNAL(triggered()), this, SLOT(slotOpen()));

    calculateColumnCount(gridWidth());
}

ZVThumbnailScrollArea::~ZVThumbnailScrollArea()
{
    StopLoaders();
}

void ZVThumbnailScrollArea::StopLoaders()
{
    stopLoader();
    for (const Loader& l : qAsConst(m_lstStoppingLoaders))
        l.thread->wait();
    // Results and end notices still queued for the grid are delivered now: the results come
    // from stopped loaders, so their images are deleted, and each notice deletes its loader.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    const QList<Loader> ended = m_lstStoppingLoaders;
    m_lstStoppingLoaders.clear();
    for (const Loader& l : ended) {
        l.loader->IsFinished();
        delete l.loader;
        delete l.thread;
    }
}

ZVThumbnail* ZVThumbnailScrollArea::GetPendingThumbnail() const
{
    return m_pPendingThumbnail;
}

bool ZVThumbnailScrollArea::IsLoadFinished() const
{
    return !m_pLoadFolder || m_pLoadFolder->IsFinished();
}

void ZVThumbnailScrollArea::stopLoader()
{
    if (!m_pLoadFolder)
        return;
    // The loader stops at its next entry; the grid does not wait for the picture it is making.
    // Its thread and the loader are deleted once the thread has ended and the grid has received
    // everything the loader sent before it (slotLoaderThreadFinished).
    m_pLoadFolder->SetRunning(false);
    m_pLoadThread->quit();
    m_lstStoppingLoaders.append({m_pLoadThread, m_pLoadFolder});
    m_pLoadThread = nullptr;
    m_pLoadFolder = nullptr;
}

ZVLoadFolder* ZVThumbnailScrollArea::loaderOf(const QObject* object) const
{
    if (!object)
        return nullptr;
    if (object == m_pLoadFolder)
        return m_pLoadFolder;
    for (const Loader& l : m_lstStoppingLoaders) {
        if (l.loader == object)
            return l.loader;
    }
    return nullptr;
}

void ZVThumbnailScrollArea::slotLoaderThreadFinished()
{
    // Queued from the loader's thread after everything the loader emitted, so no result of it is
    // still on its way and its address cannot be mistaken for a later loader's.
    for (int i = 0; i < m_lstStoppingLoaders.size(); ++i) {
        const Loader l = m_lstStoppingLoaders.at(i);
        if (l.thread != sender())
            continue;
        m_lstStoppingLoaders.removeAt(i);
        l.thread->wait();
        // The thread sanitizer does not see Qt's hand-over between the threads; reading the
        // loader's own flag orders its deletion after everything the loader did.
        l.loader->IsFinished();
        delete l.loader;
        delete l.thread;
        return;
    }
}

void ZVThumbnailScrollArea::LoadFolder(const QString& path)
{
    // The folder shown loaded again (after a change in it, say) keeps the pictures of the files
    // that have not changed since they were listed.
    QHash<QString, ZVLoadFolder::KnownPicture> known;
    if (!m_strCleanFolder.isEmpty() && cleanFolder(path) == m_strCleanFolder)
        known = knownPictures();
    m_strCurrentFolder = path;
    m_strCleanFolder = cleanFolder(path);
    stopLoader();

    deleteAllTiles();

    qRegisterMetaType<QImage*>("QImage*");
    qRegisterMetaType<ZVFileStamp>();
    m_pLoadThread = new QThread;
    m_pLoadFolder = new ZVLoadFolder(path);
    m_pLoadFolder->SetKnownPictures(known);
    connect(m_pLoadFolder, SIGNAL(sglAddThumbnail(QString,QImage*,int)), this, SLOT(slotAddThumbnail(QString,QImage*,int)));
    connect(m_pLoadFolder, &ZVLoadFolder::sglAddPlaceholderStamp, this, &ZVThumbnailScrollArea::slotAddPlaceholderStamp);
    connect(m_pLoadThread, SIGNAL(started()), m_pLoadFolder, SLOT(slotLoadThumbnails()));
    connect(m_pLoadThread, SIGNAL(finished()), this, SLOT(slotLoaderThreadFinished()));
    m_pLoadFolder->moveToThread(m_pLoadThread);
    m_pLoadThread->start(QThread::InheritPriority);
}

void ZVThumbnailScrollArea::removeTiles(const QList<ZVThumbnail*>& tiles)
{
    for (int i = tiles.size() - 1; i >= 0; --i) {
        ZVThumbnail* tile = tiles.at(i);
        m_lstThumbnail.removeOne(tile);
        m_lstSelectedThumbnail.removeOne(tile);
        forgetTile(tile);
        if (tile != m_pPendingThumbnail)
            delete tile;
    }
}

void ZVThumbnailScrollArea::forgetTile(const ZVThumbnail* tile)
{
    if (tile->GetType() == ZVThumbnail::FolderThumbnail)
        return;
    const auto waiting = m_hashWaitingTiles.find(tile->GetPath());
    if (waiting != m_hashWaitingTiles.end() && waiting->tile == tile)
        m_hashWaitingTiles.erase(waiting);
    m_hashMadePictures.remove(tile->GetPath());
}

void ZVThumbnailScrollArea::deleteAllTiles()
{
    const QList<ZVThumbnail*> tiles = m_lstThumbnail;
    m_lstThumbnail.clear();
    m_lstSelectedThumbnail.clear();
    m_hashWaitingTiles.clear();
    m_hashMadePictures.clear();
    // Emptied first, so that each deleted tile finds no layout item left to remove.
    while (m_pGridLayout->count() > 0)
        delete m_pGridLayout->takeAt(m_pGridLayout->count() - 1);
    for (int i = tiles.size() - 1; i >= 0; --i) {
        if (tiles.at(i) != m_pPendingThumbnail)
            delete tiles.at(i);
    }
}

bool ZVThumbnailScrollArea::acceptsResult(const QString& path)
{
    ZVLoadFolder* from = loaderOf(sender());
    // Reading the loader's counts orders this thread after the loader's work on what it sent for
    // the thread sanitizer, which does not see the hand-over inside Qt's event queue.
    if (from) {
        from->GetSentCount();
        from->GetAnnouncedCount();
    }
    // A loader that was replaced may still deliver results, also for the folder that is open
    // again: they are recognised by their sender, not by their folder.
    if (from && from != m_pLoadFolder)
        return false;
    return !m_strCleanFolder.isEmpty() && parentFolder(path) == m_strCleanFolder;
}

ZVThumbnail* ZVThumbnailScrollArea::addTile(const QString& path, QImage* image, int type)
{
    auto* tile = new ZVThumbnail(path, image, type, nullptr);
    tile->setFixedWidth(tileWidth());
    m_lstThumbnail.append(tile);
    connect(tile, SIGNAL(sglDoubleClickThumbnail(QObject*,QString)), this, SLOT(slotDoubleClickThumbnail(QObject*,QString)));
    connect(tile, SIGNAL(sglShowMenu(QPoint)), this, SLOT(slotShowMenu(QPoint)));
    connect(tile, SIGNAL(sglThumbnailClicked(QObject*,QPoint)), this, SLOT(slotThumbnailClicked(QObject*,QPoint)));
    connect(tile, SIGNAL(sglResizeAll()), this, SLOT(slotResizeAll()));

    // Only the new tile is placed and only its row measured, so a folder fills in linear time.
    const int index = m_lstThumbnail.size() - 1;
    m_pGridLayout->addWidget(tile, index / m_iColumnCount, index % m_iColumnCount);
    resizeRow(index / m_iColumnCount);
    return tile;
}

void ZVThumbnailScrollArea::slotAddThumbnail(const QString& path, QImage* image, int type)
{
    std::unique_ptr<QImage> owned(image);
    if (!acceptsResult(path))
        return;
    if (type != ZVThumbnail::FolderThumbnail) {
        const auto waiting = m_hashWaitingTiles.find(path);
        if (waiting != m_hashWaitingTiles.end() && waiting->tile->GetType() == type) {
            ZVThumbnail* tile = waiting->tile;
            m_hashMadePictures.insert(path, {waiting->stamp, image && !image->isNull()});
            m_hashWaitingTiles.erase(waiting);
            tile->SetPicture(image);
            return;
        }
    }
    addTile(path, image, type);
}

void ZVThumbnailScrollArea::slotAddPlaceholder(const QString& path, int type, qint64 size, qint64 modified)
{
    ZVFileStamp stamp;
    stamp.size = size;
    stamp.modified = modified * 1000000;
    slotAddPlaceholderStamp(path, type, stamp);
}

void ZVThumbnailScrollArea::slotAddPlaceholderStamp(const QString& path, int type, const ZVFileStamp& stamp)
{
    if ((type != ZVThumbnail::ImageThumbnail && type != ZVThumbnail::VideoThumbnail) || !acceptsResult(path)
        || m_hashWaitingTiles.contains(path))
        return;
    ZVThumbnail* tile = addTile(path, nullptr, type);
    tile->SetPictureWaiting();
    m_hashWaitingTiles.insert(path, {tile, stamp});
}

bool ZVThumbnailScrollArea::HasChangedFiles() const
{
    for (auto it = m_hashMadePictures.constBegin(); it != m_hashMadePictures.constEnd(); ++it) {
        if (ZVFileStamp::Of(it.key()) != it->stamp)
            return true;
    }
    for (auto it = m_hashWaitingTiles.constBegin(); it != m_hashWaitingTiles.constEnd(); ++it) {
        if (ZVFileStamp::Of(it.key()) != it->stamp)
            return true;
    }
    return false;
}

QHash<QString, ZVLoadFolder::KnownPicture> ZVThumbnailScrollArea::knownPictures() const
{
    QHash<QString, ZVLoadFolder::KnownPicture> known;
    for (const ZVThumbnail* tile : m_lstThumbnail) {
        const auto made = m_hashMadePictures.constFind(tile->GetPath());
        const auto* control = qobject_cast<const ZVImageControl*>(tile->GetPictureWidget());
        if (made == m_hashMadePictures.constEnd() || !control || tile->IsPictureWaiting())
            continue;
        // The pixmap holds the picture as it is drawn.
        known.insert(tile->GetPath(), {made->stamp.size, made->stamp.modified / 1000000,
                                       made->readable ? control->GetPixmap().toImage() : QImage(), made->stamp});
    }
    return known;
}

void ZVThumbnailScrollArea::slotDoubleClickThumbnail(QObject* object, const QString& path)
{
    if (QFileInfo(path).isDir()) {
        auto* tile = qobject_cast<ZVThumbnail*>(object);
        if (m_pPendingThumbnail && m_pPendingThumbnail != tile)
            delete m_pPendingThumbnail;
        m_pPendingThumbnail = tile;
        if (tile)
            tile->hide();
        LoadFolder(path);
        emit sglSetCurrentDirectory(path);
    } else if (QFileInfo(path).suffix() == QLatin1String("avi")) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } else {
        emit sglAddToThumbnailList(path);
    }
}

int ZVThumbnailScrollArea::calculateColumnCount(int width)
{
    m_iColumnCount = std::max(1, width / (ZVThumbnail::thumbnailWidth + m_pGridLayout->spacing()));
    return m_iColumnCount;
}

int ZVThumbnailScrollArea::gridWidth() const
{
    // The tiles are seen in the viewport, beside the vertical scroll bar when it shows.
    return viewport()->width();
}

int ZVThumbnailScrollArea::tileWidth() const
{
    return std::max(0, gridWidth() / m_iColumnCount - m_pGridLayout->spacing());
}

void ZVThumbnailScrollArea::placeAllTiles()
{
    // Items are taken out and put back without reparenting, which would search every layout
    // of the content widget for each tile.
    while (m_pGridLayout->count() > 0)
        delete m_pGridLayout->takeAt(m_pGridLayout->count() - 1);
    for (int i = 0; i < m_lstThumbnail.size(); ++i)
        m_pGridLayout->addItem(new QWidgetItem(m_lstThumbnail.at(i)), i / m_iColumnCount, i % m_iColumnCount);
}

void ZVThumbnailScrollArea::resizeRow(int row)
{
    const int first = row * m_iColumnCount;
    const int end = std::min(m_lstThumbnail.size(), first + m_iColumnCount);
    if (first < 0 || first >= end)
        return;
    int text = 0;
    for (int i = first; i < end; ++i)
        text = std::max(text, m_lstThumbnail.at(i)->GetTextHeight());
    const int height = m_lstThumbnail.at(first)->GetHeightExceptText() + text;
    for (int i = first; i < end; ++i)
        m_lstThumbnail.at(i)->setFixedHeight(height);
}

void ZVThumbnailScrollArea::resizeThumbnailHeight()
{
    const int rows = (m_lstThumbnail.size() + m_iColumnCount - 1) / m_iColumnCount;
    for (int row = 0; row < rows; ++row)
        resizeRow(row);
}

void ZVThumbnailScrollArea::layoutThumbnail()
{
    placeAllTiles();
    resizeThumbnailHeight();
}

void ZVThumbnailScrollArea::slotResizeAll()
{
    const int index = m_lstThumbnail.lastIndexOf(qobject_cast<ZVThumbnail*>(sender()));
    if (index >= 0)
        resizeRow(index / m_iColumnCount);
    else
        resizeThumbnailHeight();
}

void ZVThumbnailScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The viewport's resizes arrive here too, narrower by the frame and by a scroll bar that
    // comes or goes. Columns and tile widths follow the viewport, so that the last column is
    // never cut by the scroll bar; a tile that changes width measures its name again.
    calculateColumnCount(gridWidth());
    const int w = tileWidth();
    for (ZVThumbnail* tile : qAsConst(m_lstThumbnail)) {
        if (tile->maximumWidth() == w && tile->minimumWidth() == w)
            continue;
        tile->setFixedWidth(w);
        tile->SetTextHeight(5);
    }
    layoutThumbnail();
}

void ZVThumbnailScrollArea::SetThumbnailSizeType(int type)
{
    static const int widths[] = {80, 120, 150};
    if (type >= 0 && type <= 2)
        ZVThumbnail::thumbnailWidth = ZVGlobalClass::GetDpiTransfer(widths[type]);
    calculateColumnCount(gridWidth());
    const int w = tileWidth();
    for (ZVThumbnail* tile : qAsConst(m_lstThumbnail)) {
        tile->setFixedWidth(w);
        tile->SetTextHeight(5);
        tile->ResizeImageHeight();
    }
    layoutThumbnail();
}

void ZVThumbnailScrollArea::slotSetIconSmall()
{
    SetThumbnailSizeType(0);
}

void ZVThumbnailScrollArea::slotSetIconMedium()
{
    SetThumbnailSizeType(1);
}

void ZVThumbnailScrollArea::slotSetIconLarge()
{
    SetThumbnailSizeType(2);
}

void ZVThumbnailScrollArea::setSelection(const QList<ZVThumbnail*>& tiles)
{
    // Only tiles whose state changes are styled again: restyling is what a rubber band over
    // many tiles costs.
    const QSet<ZVThumbnail*> keep(tiles.begin(), tiles.end());
    for (ZVThumbnail* tile : qAsConst(m_lstSelectedThumbnail)) {
        if (!keep.contains(tile))
            tile->SetThumbnailSelect(false);
    }
    for (ZVThumbnail* tile : tiles)
        tile->SetThumbnailSelect(true);
    m_lstSelectedThumbnail = tiles;
}

void ZVThumbnailScrollArea::slotThumbnailClicked(QObject* object, const QPoint& pt)
{
    Q_UNUSED(pt);
    m_pContents->SetPressed(false);
    auto* tile = qobject_cast<ZVThumbnail*>(object);
    if (!tile)
        return;
    if (ZVGlobalClass::s_bCtrlKeyPressed) {
        thumbnailClickedWhenCtrlKeyPressed(object);
    } else if (ZVGlobalClass::s_bShiftKeyPressed) {
        thumbnailClickedWhenShiftKeyPressed(object);
    } else {
        removeAllSelectedThumbnail();
        m_lstSelectedThumbnail.append(tile);
        tile->SetThumbnailSelect(true);
    }
}

void ZVThumbnailScrollArea::thumbnailClickedWhenCtrlKeyPressed(QObject* object)
{
    auto* tile = qobject_cast<ZVThumbnail*>(object);
    if (!tile)
        return;
    if (m_lstSelectedThumbnail.removeOne(tile)) {
        tile->SetThumbnailSelect(false);
    } else {
        m_lstSelectedThumbnail.append(tile);
        tile->SetThumbnailSelect(true);
    }
}

void ZVThumbnailScrollArea::thumbnailClickedWhenShiftKeyPressed(QObject* object)
{
    auto* tile = qobject_cast<ZVThumbnail*>(object);
    if (!tile)
        return;
    if (m_lstSelectedThumbnail.isEmpty()) {
        m_lstSelectedThumbnail.append(tile);
        tile->SetThumbnailSelect(true);
        return;
    }
    while (m_lstSelectedThumbnail.size() > 1)
        m_lstSelectedThumbnail.takeLast()->SetThumbnailSelect(false);
    const int a = m_lstThumbnail.indexOf(m_lstSelectedThumbnail.first());
    const int b = m_lstThumbnail.indexOf(tile);
    if (a < 0 || b < 0 || a == b)
        return;
    const int step = b < a ? -1 : 1;
    for (int i = a + step; i != b + step; i += step) {
        ZVThumbnail* run = m_lstThumbnail.at(i);
        run->SetThumbnailSelect(true);
        m_lstSelectedThumbnail.append(run);
    }
}

void ZVThumbnailScrollArea::slotSelectArea(const QRect& rect)
{
    QList<ZVThumbnail*> hit;
    for (ZVThumbnail* tile : qAsConst(m_lstThumbnail)) {
        if (tile->geometry().intersects(rect))
            hit.append(tile);
    }
    setSelection(hit);
}

void ZVThumbnailScrollArea::slotSelectAll()
{
    QList<ZVThumbnail*> files;
    for (ZVThumbnail* tile : qAsConst(m_lstThumbnail)) {
        if (!isFolder(tile))
            files.append(tile);
    }
    setSelection(files);
}

void ZVThumbnailScrollArea::slotDeselectAll()
{
    setSelection(QList<ZVThumbnail*>());
}

void ZVThumbnailScrollArea::removeAllSelectedThumbnail()
{
    slotDeselectAll();
}

void ZVThumbnailScrollArea::removeAllThumbnail()
{
    deleteAllTiles();
}

void ZVThumbnailScrollArea::slotShowMenu(const QPoint& pt)
{
    m_pMenu->exec(pt);
}

void ZVThumbnailScrollArea::GetImagePathList(QList<QString>& list)
{
    for (const ZVThumbnail* tile : qAsConst(m_lstSelectedThumbnail)) {
        const QFileInfo info(tile->GetPath());
        if (!info.isDir() && info.suffix() != QLatin1String("avi"))
            list.append(tile->GetPath());
    }
}

void ZVThumbnailScrollArea::slotOpen()
{
    QList<QString> paths;
    GetImagePathList(paths);
    for (const QString& path : qAsConst(paths))
        emit sglAddToThumbnailList(path);
}

void ZVThumbnailScrollArea::slotDelete()
{
    if (ZVMessageBox::information(this, tr("Warning"), tr("Are you sure to delete?")) == 0)
        return;

    QList<ZVThumbnail*> removed;
    QStringList failed;
    for (ZVThumbnail* tile : qAsConst(m_lstSelectedThumbnail)) {
        if (isFolder(tile))
            continue;
        const QString path = tile->GetPath();
        // A file that is gone already counts as removed; one that stays keeps its tile.
        if (QFile::remove(path) || !QFileInfo::exists(path))
            removed.append(tile);
        else
            failed.append(QFileInfo(path).fileName());
    }
    removeTiles(removed);
    layoutThumbnail();
    if (!failed.isEmpty())
        ZVMessageBox::about(this, tr("Warning"), tr("Delete failed.") + QLatin1Char('\n') + failed.join(QLatin1Char('\n')));
}

#include "moc_ZVThumbnailScrollArea.cpp"
