#ifndef ZVTHUMBNAILSCROLLAREA_H
#define ZVTHUMBNAILSCROLLAREA_H

#include "dirbrowse_export.h"
#include "ZVLoadFolder.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVector>
#include <QString>

class QAction;
class QImage;
class QMenu;
class QThread;
class QTimer;
class ZVScrollAreaWidgetContents;
class ZVThumbnail;
class ZVTileGridLayout;

// The grid of the folder browser: the tiles of one folder, loaded on a thread of their own,
// with selection by clicks, Ctrl- and Shift-clicks and a rubber band, and a context menu.
class DIRBROWSE_EXPORT ZVThumbnailScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    // Constructs an empty grid with its content widget, layouts and menu.
    explicit ZVThumbnailScrollArea(QWidget* parent = nullptr);
    // Stops every loader of the grid and deletes the images still on their way to it.
    ~ZVThumbnailScrollArea() override;

    // Opens the folder @p path: stops the running loader, removes the tiles and starts a new
    // loader. Returns without waiting for the old loader's current picture. The folder shown,
    // opened again, keeps the tiles of its unchanged files (their widgets, pictures, selection
    // and the scroll position); only new, changed and removed files change the grid.
    void LoadFolder(const QString& path);
    // Opens the folder shown again as LoadFolder does, once its current load has ended and no
    // work runs aside; nothing when no folder is shown.
    void RefreshFolder();
    // Sets the tile size type (0 Small, 1 Medium, 2 Large; others keep the width) and lays the
    // tiles out again.
    void SetThumbnailSizeType(int type);
    // Appends to @p list the paths of the selected tiles in selection order, leaving out
    // folders and files whose suffix is exactly "avi".
    void GetImagePathList(QList<QString>& list);
    // Gives every row of tiles the height of its tallest tile.
    void resizeThumbnailHeight();
    // Applies a Shift-click on @p object: the anchor and the run of tiles towards it.
    void thumbnailClickedWhenShiftKeyPressed(QObject* object);
    // Applies a Ctrl-click on @p object: deselects it when selected, else adds it.
    void thumbnailClickedWhenCtrlKeyPressed(QObject* object);
    // Stores and returns the column count for the grid width @p width, at least 1.
    int calculateColumnCount(int width);
    // Places all tiles in list order and recomputes the row heights.
    void layoutThumbnail();
    // Empties the selection and deletes every tile but the pending one.
    void removeAllThumbnail();
    // Deselects every selected tile.
    void removeAllSelectedThumbnail();

    // Returns the folder as LoadFolder received it.
    QString GetCurrentFolder() const { return m_strCurrentFolder; }
    // Returns all tiles in grid order.
    const QList<ZVThumbnail*>& GetThumbnailList() const { return m_lstThumbnail; }
    // Returns the selected tiles in selection order.
    const QList<ZVThumbnail*>& GetSelectedThumbnailList() const { return m_lstSelectedThumbnail; }
    // Returns the folder tile whose double-click opened the current folder, or null.
    ZVThumbnail* GetPendingThumbnail() const;
    // Returns the column count.
    int GetColumnCount() const { return m_iColumnCount; }
    // Returns the content widget that draws the rubber band.
    ZVScrollAreaWidgetContents* GetContentWidget() const { return m_pContents; }
    // Returns the context menu.
    QMenu* GetMenu() const { return m_pMenu; }
    // Returns true when the current folder's loader has sent its last entry and the grid has taken
    // every entry into its tiles (or there is no loader).
    bool IsLoadFinished() const;
    // Returns the number of tiles that wait for their pictures.
    int GetWaitingTileCount() const { return m_iWaiting; }
    // Returns the number of replaced loaders that have not ended yet.
    int GetStoppingLoaderCount() const { return m_lstStoppingLoaders.size(); }
    // Returns whether a file whose tile has its picture, or waits for it, is no longer the file it
    // was listed as (written again, replaced or removed): its picture may not show it.
    bool HasChangedFiles() const;
    // Stops the current loader and every replaced one and waits for their threads; what they
    // sent is received (the pictures of replaced loaders deleted) and the loaders are deleted.
    // The tiles stay. Called when the window's close is confirmed.
    void StopLoaders();

signals:
    void sglSetCurrentDirectory(const QString& path);
    void sglAddToThumbnailList(const QString& path);

public slots:
    // Receives one result; @p image belongs to the grid from here on. The tile of a file
    // announced before gets its picture; any other result gets a new tile at the end.
    void slotAddThumbnail(const QString& path, QImage* image, int type);
    // Receives a file that the loader announced with its size and modification time: its tile is
    // added at once, with an empty frame until its picture arrives. Its picture is made anew at
    // the next load, since no stamp tells that the file stayed the same.
    void slotAddPlaceholder(const QString& path, int type, qint64 size, qint64 modified);
    // Receives a file that the loader announced with its stamp when it was listed: its tile is
    // added at once, with an empty frame until its picture arrives; a load of the folder again
    // keeps its picture while the file keeps that stamp.
    void slotAddPlaceholderStamp(const QString& path, int type, const ZVFileStamp& stamp);
    // Opens a double-clicked folder, a video in the desktop's application, else the image in
    // the strip of opened images.
    void slotDoubleClickThumbnail(QObject* object, const QString& path);
    // Runs the context menu at the global position @p pt.
    void slotShowMenu(const QPoint& pt);
    // Applies a tile click under the Ctrl and Shift flags.
    void slotThumbnailClicked(QObject* object, const QPoint& pt);
    // Recomputes the row heights: the sending tile's row, or every row.
    void slotResizeAll();
    // Selects every tile that is not a folder.
    void slotSelectAll();
    // Deselects every tile.
    void slotDeselectAll();
    // Sends the selected images to the strip of opened images.
    void slotOpen();
    // Asks, then removes the selected files and their tiles; files that cannot be removed
    // keep their tiles and are reported.
    void slotDelete();
    void slotSetIconSmall();
    void slotSetIconMedium();
    void slotSetIconLarge();
    // Selects the tiles whose geometry intersects @p rect, in tile order.
    void slotSelectArea(const QRect& rect);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Loader
    {
        QThread* thread;
        ZVLoadFolder* loader;
    };
    // The picture state of an image or video tile.
    struct FileTile
    {
        ZVThumbnail* tile = nullptr;
        ZVFileStamp stamp; // the file its picture was made from, or as listed while it waits
        bool made = false; // the tile shows the picture of that file
    };
    // A file whose picture could not be kept: read again, or settled as unreadable, once quiet.
    struct Recheck
    {
        ZVFileStamp stamp;    // the file as it was read
        bool changed = false; // it changed while it was read
    };

    void stopLoader();
    void loaderThreadFinished(QThread* thread);
    void receiveEntries(ZVLoadFolder* loader);
    void processSlice();
    void refreshIfPending();
    void takeListed(const ZVLoadFolder::Entry& entry);
    void finishReload();
    void takePicturesInSight();
    void takePicture(const ZVLoadFolder::Entry& entry);
    void takeArrivedPicture(const ZVLoadFolder::Entry& listed);
    void recheckFiles();
    bool acceptsResult(const QString& path) const;
    ZVThumbnail* makeTile(const QString& path, QImage* image, int type);
    ZVThumbnail* addTile(const QString& path, QImage* image, int type);
    void appendTile(ZVThumbnail* tile);
    void placeHeldTiles();
    bool isRowInSight(int row) const;
    void setWaiting(const QString& path, ZVThumbnail* tile, const ZVFileStamp& stamp);
    void setMade(const QString& path, FileTile& file, const ZVFileStamp& stamp, const QImage* picture);
    void forgetTile(const ZVThumbnail* tile);
    void removeTiles(const QList<ZVThumbnail*>& tiles);
    void deleteAllTiles();
    void placeAllTiles();
    void resizeRow(int row);
    void tileTextResized(ZVThumbnail* tile);
    int indexOf(const ZVThumbnail* tile) const;
    bool isInSight(const ZVThumbnail* tile) const;
    int gridWidth() const;
    int tileWidth() const;
    void setSelection(const QList<ZVThumbnail*>& tiles);

    QList<ZVThumbnail*> m_lstThumbnail;
    QList<ZVThumbnail*> m_lstSelectedThumbnail;
    QHash<QString, ZVThumbnail*> m_hashTiles;        // every tile, by its type and path
    QHash<const ZVThumbnail*, int> m_hashIndex;      // every tile's position in the tile list
    QHash<QString, FileTile> m_hashFiles;            // image and video tiles, by path
    QHash<QString, ZVFileStamp> m_hashMade;          // the files whose pictures show, by path
    int m_iWaiting = 0;                              // image and video tiles without their picture
    QVector<ZVLoadFolder::Entry> m_vecIncoming;      // taken from the loader, not yet into tiles
    int m_iIncomingNext = 0;
    QHash<QString, ZVLoadFolder::Entry> m_hashPictures; // pictures taken from the loader, by path
    bool m_bLoaderDone = false;                      // the current loader's last entry arrived
    bool m_bReloading = false;                       // the current load lists the folder shown
    QList<ZVThumbnail*> m_lstListed;                 // a reload's tiles in the new order
    QSet<const ZVThumbnail*> m_setListed;
    bool m_bRefreshPending = false;
    QHash<QString, Recheck> m_hashRecheck;
    QTimer* m_pSliceTimer = nullptr;
    QTimer* m_pRecheckTimer = nullptr;
    QTimer* m_pHoldTimer = nullptr;
    int m_iInLayout = 0; // the tiles from the first on that are in the grid layout
    QPointer<ZVThumbnail> m_pPendingThumbnail;
    ZVScrollAreaWidgetContents* m_pContents = nullptr;
    ZVTileGridLayout* m_pGridLayout = nullptr; // a QGridLayout that places only the rows that changed
    int m_iColumnCount = 1;
    QMenu* m_pMenu = nullptr;
    QAction* m_pActionSelectAll = nullptr;
    QAction* m_pActionDeselectAll = nullptr;
    QAction* m_pActionOpen = nullptr;
    QThread* m_pLoadThread = nullptr;
    ZVLoadFolder* m_pLoadFolder = nullptr;
    QList<Loader> m_lstStoppingLoaders;
    QString m_strCurrentFolder;
    QString m_strCleanFolder;
};

#endif // ZVTHUMBNAILSCROLLAREA_H
