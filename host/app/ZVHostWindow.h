#ifndef ZVHOSTWINDOW_H
#define ZVHOSTWINDOW_H

#include "host_export.h"

#include "ZVObserver.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QActionGroup;
class QDockWidget;
class ZVFolderWatch;
class QLabel;
class QScrollArea;
class QTabWidget;
class QTimer;
class ZVControlInterface;
class ZVCtrlUIMgr;
class ZVFileThumbnail;
class ZVHostAdjustUI;
class ZVHostCentralWidget;
class ZVHostDyeUI;
class ZVHostPreviews;
class ZVImgDrawFrame;
class ZVImgMgr;
class ZVThumbnailFrame;

// The host's main window. Its constructor wires the system as a hosting application does at
// start-up: the workspace manager (which loads the image panels), the central widget with the
// view stack and the camera stack, the folder browser and the strip of opened images with their
// connections, the measurement environment and panels, the fluorescence panel on the image
// channel, the tone panel, and a dock for the dye panel (made when the dock is first shown). The
// window then offers the system's functions through its menus, tool bar and docks; it adds no
// image operation of its own. One window per process: the workspace, the strip and the measurement
// panels are process-wide.
class HOST_EXPORT ZVHostWindow : public QMainWindow, public ZVObserver
{
    Q_OBJECT

public:
    // Asks for a folder: (parent, caption, start folder); an empty result means cancelled.
    using FolderDialog = std::function<QString(QWidget*, const QString&, const QString&)>;
    // Asks for files to open: (parent, caption, start folder, filter); empty means cancelled.
    using OpenFilesDialog = std::function<QStringList(QWidget*, const QString&, const QString&, const QString&)>;
    // The folder dialog of "Open Folder..."; Qt's QFileDialog::getExistingDirectory unless replaced.
    static FolderDialog s_fnGetExistingDirectory;
    // The file dialog of "Open Images..."; Qt's QFileDialog::getOpenFileNames unless replaced.
    static OpenFilesDialog s_fnGetOpenFileNames;

    // Builds and wires the whole workspace in the start-up order of the hosting application.
    explicit ZVHostWindow(QWidget* parent = nullptr);
    // Leaves the image channel and hands the process-wide widgets back to their owners.
    ~ZVHostWindow() override;

    // Opens the merge results (image event 23) as new views; the host owns each result. Frees
    // the composite previews (image event 10) when no fluorescence panel was loaded to take them.
    void UpdateObserver(int code, void* data) override;

    // Shows the folder @p path in the folder browser and makes it the save dialogs' folder.
    void OpenFolder(const QString& path);
    // Brings the image files @p paths into the strip and opens each as a view; returns how many
    // views were opened.
    int OpenImages(const QStringList& paths);
    // Sends the merge mode @p mode (14 HDR, 15 EDF, 16 stitching, 17 off) to the workspace.
    void SetMergeMode(int mode);
    // Returns the merge mode the window last sent.
    int GetMergeMode() const { return m_iMergeMode; }
    // Asks once for each view that is changed or exists nowhere on disk whether to save it;
    // returns false when the user kept a view by cancelling its save dialog or the save failed.
    bool ConfirmCloseAll();

    // Returns every open view: the pages of the stack and the sides of a compare.
    QList<ZVImgDrawFrame*> GetImageFrames() const;
    // Returns the view shown in front, or null.
    ZVImgDrawFrame* GetCurrentFrame() const;
    // Returns the folder browser.
    ZVFileThumbnail* GetFileThumbnail() const { return m_pFileThumbnail; }
    // Returns the central widget.
    ZVHostCentralWidget* GetCentralWidget() const { return m_pCentralWidget; }
    // Returns the dye panel, made on first use (at the latest when its dock is first shown).
    ZVHostDyeUI* GetDyeUI();
    // Returns the tone panel (adjustments, threshold, colour channels).
    ZVHostAdjustUI* GetAdjustUI() const { return m_pAdjustUI; }
    // Returns the loaded measurement plug-ins, in the order of their panels.
    QList<ZVControlInterface*> GetMeasurePlugins() const;
    // Returns the dock named @p name ("dockFolder", "dockOpened", "dockImage", "dockTone",
    // "dockDye", "dockMeasure", "dockData"), or null.
    QDockWidget* GetDock(const QString& name) const;
    // Returns the action named @p name (for example "actionMergeStitching"), or null.
    QAction* GetAction(const QString& name) const;

    // Returns the OpenCV type of the active view's image (loading it), or -1 without one.
    int GetColorMode() const;

    // Returns the host's application style sheet.
    static QString StyleSheet();

public slots:
    // Brings the image views to the front.
    void slotRaiseImageView();
    // Shows the folder browser's dock.
    void slotShowFileSystem();
    // Opens a capture group's folder @p path in the folder browser.
    void slotShowFileThumbnail(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void slotOpenFolder();
    void slotOpenImages();
    void slotSaveImageAs();
    void slotCloseView();
    void slotCloseAllViews();
    void slotZoomIn();
    void slotZoomOut();
    void slotZoomActual();
    void slotZoomFit();
    void slotRotate();
    void slotMirrorHorizontal();
    void slotMirrorVertical();
    void slotCrop();
    void slotColorMode(QAction* action);
    void slotMarkColorMode();
    void slotSplitChannels();
    void slotMergeMode(QAction* action);
    void slotCompare(bool on);
    void slotSaveCompare();
    void slotCompareChanged(bool comparing);
    void slotShowCamera(bool show);
    void slotPanels();
    void slotAbout();
    void slotActiveViewChanged(ZVImgMgr* imgMgr);
    void slotAddFavoritesItem(const QString& path);
    void slotOpenFavorite();
    void slotMergeRequested(const QList<QString>& paths);
    void slotMergeFinished();
    void slotRefreshStatus();
    void slotDyeDockShown(bool visible);
    void slotFolderOpened(const QString& path);
    void slotFolderChanged();
    void slotRestoreDockSizes();
    void slotRecordDockSizes();

private:
    void wireWorkspace();
    void wireMeasurement();
    void createDocks();
    void sizeDocks();
    void fitColumn(QScrollArea* column);
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void rebuildFavorites();
    QAction* makeAction(const QString& name, const QString& text, const QString& icon, const char* slot,
                       const QKeySequence& shortcut = QKeySequence());
    QDockWidget* addDock(const QString& name, const QString& title, QWidget* widget, Qt::DockWidgetArea area);
    ZVImgMgr* activeManager() const;
    ZVThumbnailFrame* openedTileOf(int key) const;
    QAction* stripCompareAction() const;

    ZVHostCentralWidget* m_pCentralWidget = nullptr;
    ZVFileThumbnail* m_pFileThumbnail = nullptr;
    ZVHostDyeUI* m_pDyeUI = nullptr;
    ZVHostAdjustUI* m_pAdjustUI = nullptr;
    ZVHostPreviews* m_pPreviews = nullptr; // the tone and dye previews, one record per image
    QScrollArea* m_pDyeArea = nullptr;
    ZVCtrlUIMgr* m_pMeaPanelMgr = nullptr;
    QTabWidget* m_pTableTabs = nullptr;
    QPointer<QWidget> m_pStrip;
    QPointer<QWidget> m_pImagePanels;
    QMap<QString, QDockWidget*> m_mapDocks;
    QMap<QString, QAction*> m_mapActions;
    QActionGroup* m_pMergeGroup = nullptr;
    QActionGroup* m_pColorGroup = nullptr;
    QMenu* m_pFavoritesMenu = nullptr;
    ZVFolderWatch* m_pFolderWatch = nullptr; // follows the folder the browser shows
    QStringList m_lstFavorites;
    QLabel* m_pStatusImage = nullptr;
    QLabel* m_pStatusZoom = nullptr;
    QLabel* m_pStatusMerge = nullptr;
    int m_iMergeMode = 17;
    bool m_bDocksSized = false;
    QMap<QDockWidget*, int> m_mapDockExtents; // each dock's width (side columns) or height (data) as designed or
                                              // last set by the user
    bool m_bWindowResizing = false;           // the window's own resize is being laid out
    bool m_bOwnsPreviews = true;
};

#endif // ZVHOSTWINDOW_H
