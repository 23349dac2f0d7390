#ifndef ZVIMGUIMGREX_H
#define ZVIMGUIMGREX_H

#include "viewdesk_export.h"

#include "ZVCtrlUIMgr.h"
#include "ZVObserver.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class QTabWidget;
class QThread;
class QWidget;
class ZVImgDrawFrame;
class ZVImgMgr;
class ZVImgStackedWidget;

// The workspace manager, one per process: it owns the view stack, loads the image panels of
// "plugins/image/ui" (ordered by major number), hands them, the measurement panels and the
// report panels the active view's managers, observes the image channel and runs one merge job
// (stitching, EDF or HDR) at a time on a thread of its own.
class VIEWDESK_EXPORT ZVImgUIMgrEx : public ZVCtrlUIMgr, public ZVObserver
{
    Q_OBJECT

public:
    enum MergeMode
    {
        MergeHDR = 14,
        MergeEDF = 15,
        MergeStitching = 16,
        MergeNone = 17
    };

    // Returns the manager, constructing it (and loading the image panels) on the first call.
    static ZVImgUIMgrEx* GetInstance();

    // Leaves the image channel and deletes the stack.
    ~ZVImgUIMgrEx() override;

    // Reacts to image events 2 (a new view), 18, 19, 21 (the stack) and 22 (the merge mode).
    void UpdateObserver(int code, void* data) override;
    // Activates the measurement panels for the current view again (none during a compare).
    void ActivateMeasureUI();
    // Connects the stack's and the manager's raise and show signals to the host widget @p w.
    void BindConnections(QWidget* w);
    // Connects the merge request and its end with the folder browser @p f.
    void ConnectWithFileThumbnail(QWidget* f);
    // Connects the stack's activation signal to the manager again.
    void bindConnections();

    // Returns the view stack.
    ZVImgStackedWidget* GetImageStack() const;
    // Returns the merge mode.
    int GetMergeMode() const;
    // Returns whether a merge job is running.
    bool IsMerging() const;
    // Returns the running merge job's worker, or null.
    QObject* GetMergeWorker() const;
    // Returns the running merge job's thread, or null.
    QThread* GetMergeThread() const;
    // Stops the running merge job at its next image and waits for its thread and its reads
    // ahead to end; no result is made of it. Then the merge counts as finished. Called when the
    // window's close is confirmed.
    void StopJobs();

signals:
    void sglShowFileSystem();
    void sglRaiseImageView();
    void sglMergeFinished();
    void sglSetMergeButtonVisible(bool);

public slots:
    // Activates every image panel (the last first), the measurement panels and the report panels
    // for @p imgMgr; null deactivates them.
    void slotActivateControlUI(ZVImgMgr* imgMgr);
    // Ends the merge job: hands a copy of the result out with image event 23 and names the images
    // the job left out, or says why there is none (also for a result of the first image alone).
    void slotMultiImageProcessFinished(void* dst);
    // Shows a merge job's progress @p text as a fading notice.
    void slotMultiImageProcessStatus(const QString& text);
    // Shows the stitching worker's out-of-memory message.
    void slotSystemMemoryNotEnough();
    // Starts a merge job over @p pathList in the current merge mode.
    void slotMergeImages(const QList<QString>& pathList);

private:
    ZVImgUIMgrEx();
    // Hands out the running job's result @p dst and ends the job.
    void takeMergeResult(void* dst);
    void endMergeJob();

    ZVImgStackedWidget* m_pImgStackedWidget;
    int m_iMergeMode;
    QObject* m_pMergeWorker;
    QThread* m_pMergeThread;

    static ZVImgUIMgrEx* m_pInstance;
};

// The workspace's functions for the host; each reaches the one workspace manager.

// Returns the view stack, for the host to place and to hand to the strip.
VIEWDESK_EXPORT ZVImgStackedWidget* ZVImgGetImageStack();
// Returns the widget holding the image panels.
VIEWDESK_EXPORT QWidget* ZVImgGetLeftControlUIPanel();
// Gives the panel manager the bottom tab widget @p tabs.
VIEWDESK_EXPORT void ZVImgSetBottomControlUIPanel(QTabWidget* tabs);
// Returns a new panel configuration widget.
VIEWDESK_EXPORT QWidget* ZVImgGetConfigPanel();
// Zooms the active view: 0 in, 1 out, 2 to 100 %, 3 to fit.
VIEWDESK_EXPORT void ZVImgSetZoomType(int type);
// Connects the raise and show signals to the host widget @p w.
VIEWDESK_EXPORT void ZVImgBindingConnections(QWidget* w);
// Activates the measurement panels for the current view again.
VIEWDESK_EXPORT void ZVImgActivateMeasureUI();
// Turns or mirrors the active view's image.
VIEWDESK_EXPORT void ZVImgRotate(int value);
// Connects the merge request of the folder browser @p f.
VIEWDESK_EXPORT void ZVImgConnectWithFileThumbnail(QWidget* f);
// Takes the view of image key @p key out of the stack; the caller owns it (null: none).
VIEWDESK_EXPORT ZVImgDrawFrame* ZVImgRemoveImageFrame(int key);
// Returns a new active view of @p path and @p image (a QImage*) outside the stack.
VIEWDESK_EXPORT ZVImgDrawFrame* ZVImgRemoveImageFrame(const QString& path, void* image);
// Appends @p frame to the stack and returns its page index.
VIEWDESK_EXPORT int ZVImgAddImageFrame(QWidget* frame);
// Returns whether a compare is shown.
VIEWDESK_EXPORT bool ZVImgIsComparing();
// Ends the compare.
VIEWDESK_EXPORT void ZVImgExitCompare();
// Compares the current view with the view of image key @p key.
VIEWDESK_EXPORT void ZVImgCompare(int key);
// Compares the current view with a new view of @p path and @p image that takes the image key @p key.
VIEWDESK_EXPORT void ZVImgCompare(const QString& path, void* image, int key);
// Puts the view of image key @p key into the compare's active side.
VIEWDESK_EXPORT void ZVImgReplaceCompareImageFrame(int key);
// Puts a new view of @p path and @p image into the compare's active side.
VIEWDESK_EXPORT void ZVImgReplaceCompareImageFrame(const QString& path, void* image);
// Writes the compare's two images joined side by side to @p path.
VIEWDESK_EXPORT void ZVImgSaveCompareImage(const QString& path);
// Writes the compare as above; returns false, with *@p reason set to why, when nothing was written.
VIEWDESK_EXPORT bool ZVImgSaveCompareImage(const QString& path, QString* reason);
// Writes @p image joined with the measured image of the view @p frame to @p path.
VIEWDESK_EXPORT void ZVImgSaveCompareImage(const QString& path, const QImage& image, QWidget* frame);

#endif // ZVIMGUIMGREX_H
