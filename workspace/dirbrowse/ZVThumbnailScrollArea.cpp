#include "ZVThumbnailScrollArea.h"

#include "ZVImageControl.h"
#include "ZVLoadFolder.h"
#include "ZVScrollAreaWidgetContents.h"
#include "ZVThumbnail.h"
#include "ZVTileGridLayout_p.h"

#include "ZVBusyGuard.h"
#include "ZVGlobalClass.h"
#include "ZVMessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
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
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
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

// Returns the key of the tile of @p path of tile type @p type: a folder named like a picture has
// a folder tile and an image tile.
QString tileKey(const QString& path, int type)
{
    return (type == ZVThumbnail::FolderThumbnail ? QLatin1Char('d') : QLatin1Char('f')) + path;
}

// The grid takes the loader's entries for at most this long before the event loop runs again.
constexpr int c_sliceMilliseconds = 12;
// Tiles out of sight join the grid together at most this long after they are made.
constexpr int c_holdMilliseconds = 250;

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
    m_pGridLayout = new ZVTileGridLayout;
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

    m_pSliceTimer = new QTimer(this);
    m_pSliceTimer->setSingleShot(true);
    m_pSliceTimer->setInterval(0);
    connect(m_pSliceTimer, &QTimer::timeout, this, [this] { processSlice(); });
    // A file is left alone this long before it counts as written.
    m_pRecheckTimer = new QTimer(this);
    m_pRecheckTimer->setSingleShot(true);
    m_pRecheckTimer->setInterval(1000);
    connect(m_pRecheckTimer, &QTimer::timeout, this, [this] { recheckFiles(); });
    m_pHoldTimer = new QTimer(this);
    m_pHoldTimer->setSingleShot(true);
    connect(m_pHoldTimer, &QTimer::timeout, this, [this] {
        placeHeldTiles();
        refreshIfPending();
    });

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
    // from stopped loaders, so they are dropped, and each notice deletes its loader.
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
    return !m_pLoadFolder
           || (m_bLoaderDone && m_iIncomingNext >= m_vecIncoming.size() && m_hashPictures.isEmpty()
               && m_iInLayout == m_lstThumbnail.size());
}

void ZVThumbnailScrollArea::stopLoader()
{
    // What the grid took from the loader and has not put into tiles yet is dropped with it: a
    // load of the same folder lists those files again.
    m_vecIncoming.clear();
    m_iIncomingNext = 0;
    m_hashPictures.clear();
    m_lstListed.clear();
    m_setListed.clear();
    m_bLoaderDone = false;
    m_bReloading = false;
    if (!m_pLoadFolder)
        return;
    // The loader stops at its next entry; the grid does not wait for the picture it is making.
    // Its thread and the loader are deleted once the thread has ended and the grid has received
    // everything the loader sent before it (loaderThreadFinished).
    m_pLoadFolder->SetRunning(false);
    m_pLoadThread->quit();
    m_lstStoppingLoaders.append({m_pLoadThread, m_pLoadFolder});
    m_pLoadThread = nullptr;
    m_pLoadFolder = nullptr;
}

void ZVThumbnailScrollArea::loaderThreadFinished(QThread* thread)
{
    // Queued from the loader's thread after everything the loader emitted, so no result of it is
    // still on its way and its address cannot be mistaken for a later loader's.
    for (int i = 0; i < m_lstStoppingLoaders.size(); ++i) {
        const Loader l = m_lstStoppingLoaders.at(i);
        if (l.thread != thread)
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
    const bool same = !m_strCleanFolder.isEmpty() && cleanFolder(path) == m_strCleanFolder;
    m_strCurrentFolder = path;
    m_strCleanFolder = cleanFolder(path);
    stopLoader();
    m_bRefreshPending = false;
    if (!same)
        deleteAllTiles();
    // The folder shown, loaded again (after a change in it, say), keeps the tiles of the files
    // that have not changed since their pictures were made; its new tiles are placed once the
    // listing is complete, so that they take their places in the grid order.
    m_bReloading = same && !m_lstThumbnail.isEmpty();

    qRegisterMetaType<QImage*>("QImage*");
    qRegisterMetaType<ZVFileStamp>();
    auto* thread = new QThread;
    auto* loader = new ZVLoadFolder(path);
    m_pLoadThread = thread;
    m_pLoadFolder = loader;
    loader->SetKnownFiles(m_hashMade);
    // Entries are taken in batches, the notice queued for the grid with its loader known, so the
    // grid never asks who sent it (a search through every connection to it, one per tile).
    connect(loader, &ZVLoadFolder::sglEntriesReady, this, [this, loader] { receiveEntries(loader); });
    connect(thread, SIGNAL(started()), loader, SLOT(slotLoadThumbnails()));
    connect(thread, &QThread::finished, this, [this, thread] { loaderThreadFinished(thread); });
    loader->moveToThread(thread);
    thread->start(QThread::InheritPriority);
}

void ZVThumbnailScrollArea::RefreshFolder()
{
    // A change seen while work runs aside is looked at once the work has ended.
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { RefreshFolder(); }))
        return;
    if (m_strCurrentFolder.isEmpty())
        return;
    if (IsLoadFinished())
        LoadFolder(m_strCurrentFolder);
    else
        m_bRefreshPending = true;
}

void ZVThumbnailScrollArea::receiveEntries(ZVLoadFolder* loader)
{
    // A replaced loader may still signal, also for the folder that is open again: it is
    // recognised by its loader, not by its folder.
    if (loader != m_pLoadFolder)
        return;
    if (m_iIncomingNext >= m_vecIncoming.size()) {
        m_vecIncoming.clear();
        m_iIncomingNext = 0;
    }
    const QVector<ZVLoadFolder::Entry> entries = loader->TakeEntries();
    for (const ZVLoadFolder::Entry& entry : entries) {
        if (entry.kind == ZVLoadFolder::Entry::Picture)
            m_hashPictures.insert(entry.path, entry);
        else
            m_vecIncoming.append(entry);
    }
    if (!m_pSliceTimer->isActive())
        m_pSliceTimer->start();
}

void ZVThumbnailScrollArea::processSlice()
{
    // The grid takes entries for a bounded time and then lets the event loop paint and answer
    // the user: first the pictures of the tiles in sight, then new tiles in grid order, then the
    // other pictures.
    QElapsedTimer clock;
    clock.start();
    takePicturesInSight();
    while (m_iIncomingNext < m_vecIncoming.size() && clock.elapsed() < c_sliceMilliseconds) {
        const ZVLoadFolder::Entry& entry = m_vecIncoming.at(m_iIncomingNext++);
        switch (entry.kind) {
        case ZVLoadFolder::Entry::Listed:
            takeListed(entry);
            break;
        case ZVLoadFolder::Entry::ListEnd:
            if (m_bReloading)
                finishReload();
            break;
        case ZVLoadFolder::Entry::Picture:
            break;
        case ZVLoadFolder::Entry::Done:
            m_bLoaderDone = true;
            break;
        }
    }
    if (m_iIncomingNext >= m_vecIncoming.size()) {
        m_vecIncoming.clear();
        m_iIncomingNext = 0;
        // Every tile of the load is made: a picture without its tile is of a file gone since.
        while (!m_hashPictures.isEmpty() && clock.elapsed() < c_sliceMilliseconds) {
            const auto next = m_hashPictures.begin();
            takePicture(next.value());
            m_hashPictures.erase(next);
        }
    }
    if (m_iIncomingNext < m_vecIncoming.size() || !m_hashPictures.isEmpty()) {
        m_pSliceTimer->start();
        return;
    }
    placeHeldTiles();
    refreshIfPending();
}

void ZVThumbnailScrollArea::refreshIfPending()
{
    if (m_bRefreshPending && IsLoadFinished()) {
        m_bRefreshPending = false;
        RefreshFolder();
    }
}

void ZVThumbnailScrollArea::takePicturesInSight()
{
    if (m_hashPictures.isEmpty() || m_lstThumbnail.isEmpty())
        return;
    // Rows are of about one height: the first tile's gives the rows in sight.
    const int rowHeight = std::max(1, m_lstThumbnail.first()->height() + m_pGridLayout->spacing());
    const int top = std::max(0, -m_pContents->y());
    const int first = top / rowHeight * m_iColumnCount;
    const int end = std::min(m_lstThumbnail.size(), (top + viewport()->height()) / rowHeight * m_iColumnCount + 2 * m_iColumnCount);
    for (int i = std::max(0, first - m_iColumnCount); i < end && !m_hashPictures.isEmpty(); ++i) {
        const ZVThumbnail* tile = m_lstThumbnail.at(i);
        // A reload's tile gets its new picture once the reload has listed it.
        if (m_bReloading && !m_setListed.contains(tile))
            continue;
        const auto picture = m_hashPictures.find(tile->GetPath());
        if (picture == m_hashPictures.end() || picture->type != tile->GetType())
            continue;
        takePicture(picture.value());
        m_hashPictures.erase(picture);
    }
}

void ZVThumbnailScrollArea::takeListed(const ZVLoadFolder::Entry& entry)
{
    const bool file = entry.type != ZVThumbnail::FolderThumbnail;
    ZVThumbnail* tile = m_hashTiles.value(tileKey(entry.path, entry.type));
    if (!m_bReloading) {
        if (tile)
            return;
        tile = addTile(entry.path, nullptr, entry.type);
        if (file)
            setWaiting(entry.path, tile, entry.stamp);
        takeArrivedPicture(entry);
        return;
    }
    if (!tile) {
        tile = makeTile(entry.path, nullptr, entry.type);
        if (file)
            setWaiting(entry.path, tile, entry.stamp);
    } else if (file && !entry.unchanged) {
        // A changed file shows the empty frame until its new picture arrives.
        setWaiting(entry.path, tile, entry.stamp);
    }
    if (!m_setListed.contains(tile)) {
        m_setListed.insert(tile);
        m_lstListed.append(tile);
    }
    takeArrivedPicture(entry);
}

void ZVThumbnailScrollArea::takeArrivedPicture(const ZVLoadFolder::Entry& listed)
{
    if (listed.type == ZVThumbnail::FolderThumbnail)
        return;
    const auto picture = m_hashPictures.find(listed.path);
    if (picture == m_hashPictures.end())
        return;
    takePicture(picture.value());
    m_hashPictures.erase(picture);
}

void ZVThumbnailScrollArea::finishReload()
{
    m_bReloading = false;
    QList<ZVThumbnail*> removed;
    for (ZVThumbnail* tile : qAsConst(m_lstThumbnail)) {
        if (!m_setListed.contains(tile))
            removed.append(tile);
    }
    const QList<ZVThumbnail*> listed = m_lstListed;
    m_lstListed.clear();
    m_setListed.clear();
    const bool appended = removed.isEmpty() && listed.size() >= m_lstThumbnail.size()
                          && std::equal(m_lstThumbnail.cbegin(), m_lstThumbnail.cend(), listed.cbegin());
    if (appended) {
        // New files after the last shown (a camera's next images): only they are placed.
        for (int i = m_lstThumbnail.size(); i < listed.size(); ++i)
            appendTile(listed.at(i));
        return;
    }
    // Taken out of the grid first, so that each deleted tile finds no layout item left to remove.
    while (m_pGridLayout->count() > 0)
        delete m_pGridLayout->takeAt(m_pGridLayout->count() - 1);
    for (ZVThumbnail* tile : qAsConst(removed)) {
        m_lstSelectedThumbnail.removeOne(tile);
        forgetTile(tile);
        if (tile != m_pPendingThumbnail)
            delete tile;
    }
    m_lstThumbnail = listed;
    const int w = tileWidth();
    for (ZVThumbnail* tile : qAsConst(m_lstThumbnail)) {
        if (tile->minimumWidth() != w || tile->maximumWidth() != w)
            tile->setFixedWidth(w);
    }
    layoutThumbnail();
}

void ZVThumbnailScrollArea::takePicture(const ZVLoadFolder::Entry& entry)
{
    const auto file = m_hashFiles.find(entry.path);
    if (file == m_hashFiles.end() || file->tile->GetType() != entry.type || file->made)
        return;
    if (entry.incomplete) {
        // The file is still being written, or was written while it was read: it keeps its empty
        // frame, and is read again or settled once it has been left alone for a moment.
        m_hashRecheck.insert(entry.path, {entry.stamp, entry.stamp != file->stamp});
        file->stamp = entry.stamp;
        if (!m_pRecheckTimer->isActive())
            m_pRecheckTimer->start();
        return;
    }
    setMade(entry.path, *file, entry.stamp, &entry.picture);
}

void ZVThumbnailScrollArea::recheckFiles()
{
    bool reread = false;
    const QHash<QString, Recheck> files = m_hashRecheck;
    m_hashRecheck.clear();
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const auto file = m_hashFiles.find(it.key());
        if (file == m_hashFiles.end() || file->made)
            continue;
        if (it->changed || ZVFileStamp::Of(it.key()) != it->stamp)
            reread = true;
        else
            setMade(it.key(), *file, it->stamp, nullptr); // left alone and still unreadable
    }
    if (reread)
        RefreshFolder();
}

bool ZVThumbnailScrollArea::acceptsResult(const QString& path) const
{
    return !m_strCleanFolder.isEmpty() && parentFolder(path) == m_strCleanFolder;
}

ZVThumbnail* ZVThumbnailScrollArea::makeTile(const QString& path, QImage* image, int type)
{
    auto* tile = new ZVThumbnail(path, image, type, nullptr);
    tile->setFixedWidth(tileWidth());
    m_hashTiles.insert(tileKey(path, type), tile);
    connect(tile, SIGNAL(sglDoubleClickThumbnail(QObject*,QString)), this, SLOT(slotDoubleClickThumbnail(QObject*,QString)));
    connect(tile, SIGNAL(sglShowMenu(QPoint)), this, SLOT(slotShowMenu(QPoint)));
    connect(tile, SIGNAL(sglThumbnailClicked(QObject*,QPoint)), this, SLOT(slotThumbnailClicked(QObject*,QPoint)));
    // The tile is known to the connection: only its own row is measured again.
    connect(tile, &ZVThumbnail::sglResizeAll, this, [this, tile] { tileTextResized(tile); });
    return tile;
}

ZVThumbnail* ZVThumbnailScrollArea::addTile(const QString& path, QImage* image, int type)
{
    ZVThumbnail* tile = makeTile(path, image, type);
    appendTile(tile);
    return tile;
}

void ZVThumbnailScrollArea::appendTile(ZVThumbnail* tile)
{
    const int index = m_lstThumbnail.size();
    m_lstThumbnail.append(tile);
    m_hashIndex.insert(tile, index);
    // A tile in sight is placed at once; the others join the grid together a little later, since
    // every layout of the grid still visits every tile (QLayout's activation).
    if (m_iInLayout == index && isRowInSight(index / m_iColumnCount)) {
        placeHeldTiles();
    } else if (!m_pHoldTimer->isActive()) {
        m_pHoldTimer->start(c_holdMilliseconds);
    }
}

void ZVThumbnailScrollArea::placeHeldTiles()
{
    m_pHoldTimer->stop();
    const int first = m_iInLayout;
    if (first >= m_lstThumbnail.size())
        return;
    // Showing a tile (polishing its widgets) is most of its cost: the tiles are shown here, for a
    // bounded time, rather than all together in the layout's deferred show.
    QElapsedTimer clock;
    clock.start();
    const bool shown = m_pContents->isVisible();
    while (m_iInLayout < m_lstThumbnail.size() && (m_iInLayout == first || clock.elapsed() < c_sliceMilliseconds)) {
        ZVThumbnail* tile = m_lstThumbnail.at(m_iInLayout);
        m_pGridLayout->addWidget(tile, m_iInLayout / m_iColumnCount, m_iInLayout % m_iColumnCount);
        if (shown)
            tile->show();
        ++m_iInLayout;
    }
    // Only the new tiles' rows are measured, so a folder fills in linear time.
    for (int row = first / m_iColumnCount; row <= (m_iInLayout - 1) / m_iColumnCount; ++row)
        resizeRow(row);
    if (m_iInLayout < m_lstThumbnail.size())
        m_pHoldTimer->start(0);
}

bool ZVThumbnailScrollArea::isRowInSight(int row) const
{
    if (m_iInLayout == 0)
        return true;
    const int rowHeight = std::max(1, m_lstThumbnail.first()->height() + m_pGridLayout->spacing());
    return row * rowHeight < -m_pContents->y() + viewport()->height() + rowHeight;
}

void ZVThumbnailScrollArea::setWaiting(const QString& path, ZVThumbnail* tile, const ZVFileStamp& stamp)
{
    FileTile& file = m_hashFiles[path];
    if (file.tile != tile || file.made) {
        ++m_iWaiting;
        m_hashMade.remove(path);
    }
    file.tile = tile;
    file.stamp = stamp;
    file.made = false;
    tile->SetPictureWaiting();
}

void ZVThumbnailScrollArea::setMade(const QString& path, FileTile& file, const ZVFileStamp& stamp, const QImage* picture)
{
    if (!file.made)
        --m_iWaiting;
    file.made = true;
    file.stamp = stamp;
    m_hashMade.insert(path, stamp);
    // A picture out of sight is not painted: painting thousands of tiles that nobody sees would
    // hold the interface thread for as long as it takes the repaint to visit them.
    file.tile->SetPicture(picture, isInSight(file.tile));
}

void ZVThumbnailScrollArea::forgetTile(const ZVThumbnail* tile)
{
    m_hashIndex.remove(tile);
    const QString path = tile->GetPath();
    const auto key = m_hashTiles.find(tileKey(path, tile->GetType()));
    if (key != m_hashTiles.end() && key.value() == tile)
        m_hashTiles.erase(key);
    if (tile->GetType() == ZVThumbnail::FolderThumbnail)
        return;
    const auto file = m_hashFiles.find(path);
    if (file != m_hashFiles.end() && file->tile == tile) {
        if (!file->made)
            --m_iWaiting;
        m_hashFiles.erase(file);
        m_hashMade.remove(path);
        m_hashRecheck.remove(path);
    }
}

void ZVThumbnailScrollArea::removeTiles(const QList<ZVThumbnail*>& tiles)
{
    // Taken out of the grid first, so that each deleted tile finds no layout item left to remove.
    while (m_pGridLayout->count() > 0)
        delete m_pGridLayout->takeAt(m_pGridLayout->count() - 1);
    const QSet<ZVThumbnail*> gone(tiles.begin(), tiles.end());
    QList<ZVThumbnail*> kept;
    for (ZVThumbnail* tile : qAsConst(m_lstThumbnail)) {
        if (!gone.contains(tile))
            kept.append(tile);
    }
    m_lstThumbnail = kept;
    for (int i = tiles.size() - 1; i >= 0; --i) {
        ZVThumbnail* tile = tiles.at(i);
        m_lstSelectedThumbnail.removeOne(tile);
        forgetTile(tile);
        if (tile != m_pPendingThumbnail)
            delete tile;
    }
    placeAllTiles();
}

void ZVThumbnailScrollArea::deleteAllTiles()
{
    const QList<ZVThumbnail*> tiles = m_lstThumbnail;
    m_lstThumbnail.clear();
    m_lstSelectedThumbnail.clear();
    m_hashTiles.clear();
    m_hashIndex.clear();
    m_hashFiles.clear();
    m_hashMade.clear();
    m_hashRecheck.clear();
    m_iWaiting = 0;
    m_iInLayout = 0;
    // Emptied first, so that each deleted tile finds no layout item left to remove.
    while (m_pGridLayout->count() > 0)
        delete m_pGridLayout->takeAt(m_pGridLayout->count() - 1);
    for (int i = tiles.size() - 1; i >= 0; --i) {
        if (tiles.at(i) != m_pPendingThumbnail)
            delete tiles.at(i);
    }
}

void ZVThumbnailScrollArea::slotAddThumbnail(const QString& path, QImage* image, int type)
{
    std::unique_ptr<QImage> owned(image);
    if (!acceptsResult(path))
        return;
    if (type != ZVThumbnail::FolderThumbnail) {
        const auto file = m_hashFiles.find(path);
        if (file != m_hashFiles.end() && !file->made && file->tile->GetType() == type) {
            setMade(path, *file, file->stamp, image);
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
    if ((type != ZVThumbnail::ImageThumbnail && type != ZVThumbnail::VideoThumbnail) || !acceptsResult(path))
        return;
    const auto file = m_hashFiles.constFind(path);
    if (file != m_hashFiles.constEnd() && !file->made)
        return;
    ZVThumbnail* tile = addTile(path, nullptr, type);
    setWaiting(path, tile, stamp);
}

bool ZVThumbnailScrollArea::HasChangedFiles() const
{
    for (auto it = m_hashFiles.constBegin(); it != m_hashFiles.constEnd(); ++it) {
        if (ZVFileStamp::Of(it.key()) != it->stamp)
            return true;
    }
    return false;
}

int ZVThumbnailScrollArea::indexOf(const ZVThumbnail* tile) const
{
    return m_hashIndex.value(tile, -1);
}

bool ZVThumbnailScrollArea::isInSight(const ZVThumbnail* tile) const
{
    const QRect shown(-m_pContents->pos(), viewport()->size());
    // A tile not laid out yet has no place: it counts as in sight.
    return !tile->testAttribute(Qt::WA_WState_Visible) || tile->geometry().intersects(shown);
}

void ZVThumbnailScrollArea::tileTextResized(ZVThumbnail* tile)
{
    const int index = indexOf(tile);
    if (index >= 0)
        resizeRow(index / m_iColumnCount);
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
    m_hashIndex.clear();
    m_hashIndex.reserve(m_lstThumbnail.size());
    for (int i = 0; i < m_lstThumbnail.size(); ++i) {
        ZVThumbnail* tile = m_lstThumbnail.at(i);
        m_hashIndex.insert(tile, i);
        // A tile new to the grid becomes the content widget's child (and is shown).
        if (tile->parentWidget() == m_pContents)
            m_pGridLayout->addItem(new QWidgetItem(tile), i / m_iColumnCount, i % m_iColumnCount);
        else
            m_pGridLayout->addWidget(tile, i / m_iColumnCount, i % m_iColumnCount);
    }
    m_iInLayout = m_lstThumbnail.size();
    m_pHoldTimer->stop();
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
    bool changed = false;
    for (int i = first; i < end; ++i) {
        ZVThumbnail* tile = m_lstThumbnail.at(i);
        if (tile->minimumHeight() != height || tile->maximumHeight() != height) {
            tile->setFixedHeight(height);
            changed = true;
        }
    }
    if (changed)
        m_pGridLayout->MarkDirty(row);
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
    // Tiles not in the grid yet have no place to be hit at.
    for (int i = 0; i < m_iInLayout; ++i) {
        ZVThumbnail* tile = m_lstThumbnail.at(i);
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
    resizeThumbnailHeight();
    if (!failed.isEmpty())
        ZVMessageBox::about(this, tr("Warning"), tr("Delete failed.") + QLatin1Char('\n') + failed.join(QLatin1Char('\n')));
}

#include "moc_ZVThumbnailScrollArea.cpp"
