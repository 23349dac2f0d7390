#ifndef ZVIMGSTACKEDWIDGET_H
#define ZVIMGSTACKEDWIDGET_H

#include "viewdesk_export.h"

#include <QImage>
#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class ZVImgCompareFrame;
class ZVImgDrawFrame;
class ZVImgMgr;

// The stack of image views: one view frame per open image and, during a side-by-side compare,
// one compare frame. It keeps one view active (the models share one pair of working images:
// the previous view's model is parked before the new one's is activated) and tells the panels
// through sglActivateControlUI. Views are named by their image key; a request that makes a
// view for the strip takes its key from the dynamic property "pendingImageKey" (reset to -1
// once a frame has taken it). Check marks, renames and sglActivateThumbnail go by image key.
class VIEWDESK_EXPORT ZVImgStackedWidget : public QStackedWidget
{
    Q_OBJECT

public:
    // Asks for a file name to save to: (parent, caption, start path, filters, selected filter in
    // and out); a null result means cancelled.
    using SaveFileDialog = std::function<QString(QWidget*, const QString&, const QString&, const QString&, QString*)>;
    // The save dialog of saveImage, whose result is written as returned (suffix included);
    // ZVSaveDialog::GetSaveFileName unless replaced.
    static SaveFileDialog s_fnGetSaveFileName;

    // Creates an empty stack with its hidden tool buttons and empty zoom label.
    explicit ZVImgStackedWidget(QWidget* parent = nullptr);
    ~ZVImgStackedWidget() override;

    // Makes a new active view of the cv::Mat at @p mat (image event 2; read only during the call).
    void CreateImageView(void* mat);
    // Makes @p frame the active view (parking the previous one's model), or none for null.
    void ActivateControlUI(ZVImgDrawFrame* frame);
    // Activates @p frame, appends it as the current page and fits it to the stack.
    void ActivateImageView(ZVImgDrawFrame* frame);
    // Returns the page index of the view frame with image key @p key, -1 when none (or -1).
    int GetClickedFrameIndex(int key);
    // Shows (true) or hides the save and crop buttons; hiding also empties the zoom label.
    void SetToolBarEnabled(bool enabled);
    // Relays image events 18 and 19 to the strip and refreshes the zoom label on 21.
    void UpdateObserver(int code, void* data);
    // Zooms the active view: 0 in, 1 out, 2 to 100 %, 3 to fit; nothing during a compare.
    void SetZoomType(int type);
    // Turns or mirrors the active view's image and fits it; nothing during a compare.
    void RotateImage(int value);
    // Takes the view frame with image key @p key out of the stack and returns it (the caller
    // owns it), or null.
    ZVImgDrawFrame* RemoveImageFrame(int key);
    // Returns a new active view frame of @p path and @p image (a QImage*), outside the stack.
    ZVImgDrawFrame* RemoveImageFrame(const QString& path, void* image);
    // Appends @p frame as a page and returns its index (-1 for null).
    int AddImageFrame(QWidget* frame);

    // Starts a compare of the current view with the view of image key @p key (or alone).
    void Compare(int key);
    // Starts a compare of the current view with a new active view of @p path and @p image.
    void Compare(const QString& path, void* image);
    // Appends a new compare frame as the current page and returns it.
    ZVImgCompareFrame* newCompareFrame();
    // Ends the compare: its views return to the end of the stack, the left one active.
    void ExitCompare();
    // Puts the view of image key @p key into the compare's active side.
    void ReplaceCompareImageFrame(int key);
    // Puts a new active view of @p path and @p image into the compare's active side.
    void ReplaceCompareImageFrame(const QString& path, void* image);
    // Writes the compare's two images joined side by side to @p path; nothing without both.
    void SaveCompareImage(const QString& path);
    // Writes the compare as SaveCompareImage above; returns false, with *@p reason set to why,
    // when nothing was written (no compare shown: an empty reason).
    bool SaveCompareImage(const QString& path, QString* reason);
    // Writes @p image joined with the measured image of the view frame @p frame to @p path;
    // nothing for a null image or a frame that is not one of this stack's views.
    void SaveCompareImage(const QString& path, const QImage& image, QWidget* frame);
    // Asks for a file and saves @p mgr's image there; returns true when the file was written.
    bool saveImage(ZVImgMgr* mgr);
    // Asks once, with @p parent as the questions' parent, for each view whose image is changed
    // or exists nowhere on disk whether to save it ("yes" saves through the save dialog), views
    // that arrive meanwhile included; returns false when a question was cancelled or a save after
    // "yes" was cancelled or failed. Closes nothing.
    Q_INVOKABLE bool ConfirmCloseAll(QWidget* parent);

    // Returns the image manager of the active view, or null.
    ZVImgMgr* GetCurImgMgr() const;
    // Returns the compare frame while a compare is shown, else null.
    ZVImgCompareFrame* GetCompareFrame() const;
    // Returns the view frame with image key @p key among the pages and the compare's sides, or null.
    ZVImgDrawFrame* FindImageFrame(int key) const;

signals:
    void sglAddThumbnail(QImage image);
    void sglActivateControlUI(ZVImgMgr* imgMgr);
    void sglRaiseImageView();
    void sglActivateThumbnail(int);
    void sglCloseThumbnail();
    void sglSetSelectButtonHiddenFlag(bool hide);
    void sglSetAllThumbnailChecked(bool checked);
    void sglSetCompareMenuState(bool enabled, bool checked);

public slots:
    // Shows the view of image key @p key and makes it active; during a compare only raises.
    void slotSetCurrentView(int);
    // Closes the view of image key @p key, asking first to save an image that is changed or
    // exists nowhere on disk; a cancelled question, or a cancelled or failed save after "yes",
    // keeps the view.
    void slotCloseImage(int);
    // Closes every view (and a compare) without asking.
    void slotCloseAllImage();
    // Saves the active view's image under a name the user chooses.
    void slotSaveImageAs();
    // Sets the checked flag of the image with key @p index to @p checked.
    void slotSetThumbnailChecked(int index, bool checked);
    // Sets the checked flag of every open image to @p checked.
    void slotSetAllThumbnailChecked(bool checked);
    // Makes a view of the file @p path with the display image @p img (a QImage*, taken over); a
    // null or empty image makes no view and is freed.
    void slotNewImageView(const QString& path, void* img);
    // Gives the image with key @p index the file path @p path.
    void slotRename(int index, const QString& path);
    // Does nothing.
    void slotCurrentImageChanged(int);
    // Ends the compare and tells the strip ("Compare" enabled and unchecked).
    void slotCloseCompareFrame();
    // Turns the crop mode of the views on.
    void slotImageCrop();
    // Makes @p frame the active view.
    void slotActivateControlUI(ZVImgDrawFrame* frame);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum SaveResult { Saved, Cancelled, Failed };

    SaveResult saveImageResult(ZVImgMgr* mgr);
    QList<ZVImgDrawFrame*> unsavedViews() const;
    ZVImgDrawFrame* frameAt(int index) const;
    ZVImgDrawFrame* makeFrame(const QString& path, void* image, void* third);
    int takePendingKey();
    int currentKey() const;
    void refreshZoomLabel();
    void showToolButtons();
    void parkActive();
    void leaveNoView();

    QPointer<ZVImgMgr> m_pCurImgMgr;
    ZVImgCompareFrame* m_pCompareFrame;
    QLabel* m_pZoomLabel;
    QPushButton* m_pSaveButton;
    QPushButton* m_pCropButton;
    QPushButton* m_pCloseCompareButton;
};

#endif // ZVIMGSTACKEDWIDGET_H
