#ifndef ZVTHUMBNAILLIST_H
#define ZVTHUMBNAILLIST_H

#include "stripdeck_export.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <opencv2/core.hpp>

#include <memory>
#include <optional>

class QAction;
class ZVBusyGuard;
class QMenu;
class QVBoxLayout;
class ZVThumbnailFrame;

// The strip of opened images: a vertical list of tiles, one per image, capture group and video
// brought into the workspace. A click on an image tile opens the image as a view of the image
// view stack the first time and shows that view afterwards; the context menu selects, renames,
// closes, deletes and compares. The strip and the stack name an opened image by its image key;
// before each request that makes a view the strip writes the key into the stack's dynamic
// property "pendingImageKey", and a request whose key is still there afterwards was dropped.
class STRIPDECK_EXPORT ZVThumbnailList : public QScrollArea
{
    Q_OBJECT

public:
    // Reads an image file as ZVImageConvert::ReadImageFile does.
    using ReadImageFileFunction = cv::Mat (*)(const QString& path, int flags, cv::MatAllocator* allocator);
    // The reader of image files (not videos or DICOM files); ZVImageConvert::ReadImageFile
    // unless replaced.
    static ReadImageFileFunction s_pfnReadImageFile;

    // Returns the process's strip, made without parent on the first call.
    static ZVThumbnailList* GetInstance();

    // Builds an empty strip with its menu.
    explicit ZVThumbnailList(QWidget* parent = nullptr);
    ~ZVThumbnailList() override;

    // Adds a tile for the file @p path: a video for the suffix "avi", a capture group labelled
    // @p count when it is above 0, else an unopened image. An unreadable file adds nothing.
    void AddThumbnail(const QString& path, int count);
    // Adds a tile of type @p type showing @p image for @p path; a null image adds nothing.
    void AddThumbnail(QImage image, const QString& path, int count, int type);
    // Returns a new image of the file @p path owned by the caller, or null after telling the
    // user why (nothing is said for the suffix "mov").
    QImage* loadQImage(const QString& path);
    // Reads the file @p path into @p mat as stored; returns false after telling the user.
    bool loadImage(const QString& path, cv::Mat& mat);
    // Tells the user that there was not enough memory to open an image.
    void outOfMemory();
    // Marks every opened tile unopened and has the stack close every view; the tiles stay.
    void CloseOpenedImages();
    // Runs the context menu at the global position @p pos.
    void showMenu(const QPoint& pos);
    // Closes the tile @p tile: its view when it is opened (the stack answers), else the tile.
    void closeThumbnail(QObject* tile);
    // Removes every tile and has the stack close every view.
    void closeAllImage();
    // Removes the tile at @p index of @p list from the strip.
    void RemoveThumbnail(QList<ZVThumbnailFrame*>& list, int index);
    // Enables the menu entries for the compare state.
    void enabledMenuAction();
    // Sets the check button of every image tile to @p checked, in strip order.
    void setAllThumbnailChecked(bool checked);
    // Scales every tile's picture to @p width.
    void resizeThumbnail(int width);

    // Wires the strip with the image view stack @p stack.
    void ConnectWithImgStackedWidget(QWidget* stack);
    // Wires the strip's compare requests with the host's central widget @p w.
    void ConnectWithCentralWidget(QWidget* w);
    // Wires the compare state of the host's camera view @p w with the strip.
    void ConnectWithCamStackedWidget(QWidget* w);
    // Wires the strip's folder requests with the host's main window @p w.
    void ConnectWithMainWindow(QWidget* w);

    // Returns the image tiles in the order they were added.
    const QList<ZVThumbnailFrame*>& GetImageThumbnails() const { return m_lstImageThumbnails; }
    // Returns the opened image tiles in opening order.
    const QList<ZVThumbnailFrame*>& GetOpenedThumbnails() const { return m_lstOpenedThumbnails; }
    // Returns the capture-group and video tiles in the order they were added.
    const QList<ZVThumbnailFrame*>& GetOtherThumbnails() const { return m_lstOtherThumbnails; }
    // Returns the current tile, the target of the menu, or null.
    ZVThumbnailFrame* GetCurThumbnail() const { return m_pCurThumbnail; }
    // Returns the scrolled content widget.
    QWidget* GetContentWidget() const { return m_pContentWidget; }
    // Returns the context menu.
    QMenu* GetMenu() const { return m_pMenu; }
    // Returns the width of the tiles' pictures.
    int GetThumbnailWidth() const { return m_iThumbnailWidth; }
    // Returns the stack the strip is wired with, or null.
    QWidget* GetImgStackedWidget() const { return m_pStack.data(); }

signals:
    void sglSetCurrentView(int key);
    void sglCloseThumbnail(int key);
    void sglCloseAllThumbnail();
    void sglSetThumbnailChecked(int index, bool checked);
    void sglSetAllThumbnailChecked(bool checked);
    void sglShowFileThumbnail(const QString& path);
    void sglNewImageView(const QString& path, void* img);
    void sglRename(int index, const QString& path);
    void sglExitCompare();
    void sglCompare(int key);
    void sglCompare(const QString& path, void* img, int key);
    void sglReplaceCompareImageFrame(int key);
    void sglReplaceCompareImageFrame(const QString& path, void* img);
    void sglSaveCompare();

public slots:
    // Opens the image of the tile @p tile (or puts it into the compare) and shows its view.
    void slotSetCurrentView(QObject* tile);
    // Passes on a capture group's folder @p path.
    void slotShowFileThumbnail(const QString& path);
    // Runs the menu at @p pos for the tile @p tile.
    void slotShowMenu(const QPoint& pos, QObject* tile);
    // "Close ": closes the current tile.
    void slotCloseThumbnail();
    // "Delete": removes the current tile's file after a question, then closes it.
    void slotDeleteThumbnail();
    // Removes the current tile after the stack closed its view.
    void slotCloseImageThumbnail();
    // "Rename": renames the current tile's file through the rename dialog.
    void slotRename();
    // "Close All": asks, then has the stack ask about each unsaved view, then removes every tile.
    void slotCloseAllThumbnail();
    // "Compare": starts or ends a compare.
    void slotCompare();
    // "Save Compare": asks the host to save the compare.
    void slotSaveCompare();
    // Adds an opened image tile for a view the stack made itself and gives the stack its key.
    void slotAddThumbnail(QImage image);
    // Makes the opened tile of image key @p key the highlighted current tile.
    void slotActivateThumbnail(int key);
    // Reports the check mark of the tile @p tile to the stack by its image key.
    void slotSelectButtonChecked(QObject* tile, bool checked);
    // "Select All": checks every image tile.
    void slotSelectAll();
    // "Deselect All": unchecks every image tile.
    void slotDeselectAll();
    // Hides (true) or shows the check buttons of the image tiles.
    void slotSetSelectButtonHiddenFlag(bool hide);
    // Sets the check button of every image tile to @p checked.
    void slotSetAllThumbnailChecked(bool checked);
    // Adds a tile for the file @p path (from the folder browser).
    void slotAddToThumbnailList(const QString& path);
    // Sets the "Compare" entry to @p enabled and @p checked.
    void slotSetCompareMenuState(bool enabled, bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum ViewRequest
    {
        NewView,
        CompareView,
        ReplaceView
    };

    ZVThumbnailFrame* addTile(const QImage& image, const QString& path, int count, int type);
    bool requestView(ViewRequest request, const QString& path, QImage* image, int key);
    QImage* loadFile(const QString& path, std::optional<ZVBusyGuard>& busy);
    void keepDecode(const QString& path, const QImage& image);
    QImage takeKeptDecode(const QString& path);
    void dropKeptDecode(const QString& path = QString());
    void openForView(ZVThumbnailFrame* tile);
    void leaveStrip(ZVThumbnailFrame* tile);
    void releaseTile(ZVThumbnailFrame* tile);
    void readFailed(const QString& path, bool noMemory);
    bool isCompareChecked() const;
    ZVThumbnailFrame* openedTile(int key) const;
    ZVThumbnailFrame* stripTile(QObject* object) const;
    QAction* addMenuAction(const QString& text, const QString& icon, const char* slot);

    QWidget* m_pContentWidget;
    QVBoxLayout* m_pThumbnailLayout;
    QList<ZVThumbnailFrame*> m_lstImageThumbnails;
    QList<ZVThumbnailFrame*> m_lstOpenedThumbnails;
    QList<ZVThumbnailFrame*> m_lstOtherThumbnails;
    ZVThumbnailFrame* m_pCurThumbnail = nullptr;
    QMenu* m_pMenu;
    QAction* m_pActSelectAll;
    QAction* m_pActDeselectAll;
    QAction* m_pActCompare;
    QAction* m_pActSaveCompare;
    QAction* m_pActRename;
    QAction* m_pActClose;
    QAction* m_pActCloseAll;
    QAction* m_pActDelete;
    int m_iThumbnailWidth = 0;
    int m_iLastHeight = 0;
    int m_iSameHeightCount = 0;
    QPointer<QWidget> m_pStack;
    ZVThumbnailFrame* m_pClosingThumbnail = nullptr;
    // The display image of the file decoded last for a new tile, kept for that tile's open.
    struct KeptDecode;
    std::unique_ptr<KeptDecode> m_pKeptDecode;

    static ZVThumbnailList* m_pInstance;
};

// Returns the strip, made on the first call; the host places it.
STRIPDECK_EXPORT ZVThumbnailList* ZVGetThumbnailList();
// Wires the strip with the image view stack @p stack.
STRIPDECK_EXPORT void ZVConnectWithImgStackedWidget(QWidget* stack);
// Wires the strip with the host's central widget @p w.
STRIPDECK_EXPORT void ZVConnectWithCentralWidget(QWidget* w);
// Wires the strip with the host's camera view @p w.
STRIPDECK_EXPORT void ZVConnectWithCamStackedWidget(QWidget* w);
// Wires the strip with the host's main window @p w.
STRIPDECK_EXPORT void ZVConnectWithMainWindow(QWidget* w);
// Adds a tile for the file @p path; @p count above 0 makes a capture group.
STRIPDECK_EXPORT void ZVAddThumbnail(const QString& path, int count);
// Adds an unopened image tile without a path showing @p image.
STRIPDECK_EXPORT void ZVAddThumbnail(QImage image);
// Marks every opened tile unopened and has the stack close every view.
STRIPDECK_EXPORT void ZVCloseOpenedImages();

#endif // ZVTHUMBNAILLIST_H
