#ifndef ZVIMGDRAWFRAME_H
#define ZVIMGDRAWFRAME_H

#include "easelhost_export.h"

#include <QFrame>
#include <QPointF>
#include <QSize>
#include <QString>

class ZVImgDrawView;
class ZVImgMgr;

// The frame of one image view: it owns the image's per-image manager (and with it the model and
// the measurement manager) and shows the image in its drawing view. Its image key names the
// image in the strip of opened images; -1 until one is given.
class EASELHOST_EXPORT ZVImgDrawFrame : public QFrame
{
    Q_OBJECT

public:
    // Creates the view of the file @p path with the display image @p image (a QImage*, owned
    // from now on; may be null). With an empty @p path, @p source is the cv::Mat* of the image's
    // pixels, read here and not kept (it may be the working image); otherwise it is not read.
    ZVImgDrawFrame(const QString& path, void* image, void* source, QWidget* parent = nullptr);
    // Deletes the per-image manager, then the view.
    ~ZVImgDrawFrame() override;

    // Returns the drawing view.
    ZVImgDrawView* GetImgDrawView() const;
    // Returns the per-image manager.
    ZVImgMgr* GetImageManager() const;
    // Returns the image key, -1 when none was given.
    int GetImageKey() const;
    // Sets the image key to @p key.
    void SetImageKey(int key);

    // Shows the whole image within @p size (the display scale follows, image event 21 is sent).
    void setImageAdaptiveWindow(const QSize& size);
    // Multiplies the view's display scale by @p factor (the model's scale is left as it is).
    void SetViewScale(double factor);
    // Shows the image at the display scale @p scale; the model takes it and sends image event 21.
    void SetShowScaling(float scale);
    // Centres the view on the image point @p point.
    void SetSliderPosition(const QPointF& point);
    // Scrolls the view by @p offset, in image pixels.
    void MoveImage(const QPointF& offset);

private:
    ZVImgMgr* m_pImgMgr;
    ZVImgDrawView* m_pImgDrawView;
    int m_iImageKey;
};

#endif // ZVIMGDRAWFRAME_H
