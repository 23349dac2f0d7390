#ifndef ZVIMGDRAWVIEW_H
#define ZVIMGDRAWVIEW_H

#include "easel_export.h"

#include <QGraphicsView>
#include <QPoint>
#include <QPointF>
#include <QPointer>

class CZVGraphicsScene;
class QRubberBand;
class ZVImgMgr;

// The drawing view of one image: a graphics view on the image's measurement scene (the scene
// rectangle is the image) that paints the model's display image under the measurement
// graphics. A wheel step zooms one step of the model's ladder at the cursor, a drag pans, and in
// crop mode a drag selects the rectangle offered as a new view. Presses that neither a
// measurement tool, class counting nor the crop takes go on to the parent widget.
class EASEL_EXPORT ZVImgDrawView : public QGraphicsView
{
    Q_OBJECT

public:
    // Creates the view of @p imgMgr's image, its scene of the display image's size, and the
    // manager's measurement manager on that scene.
    explicit ZVImgDrawView(ZVImgMgr* imgMgr, QWidget* parent = nullptr);
    ~ZVImgDrawView() override;

    // Returns the per-image manager of the view, or null once it is destroyed.
    ZVImgMgr* GetImageManager() const;
    // Returns the view's scene.
    CZVGraphicsScene* GetScene() const;
    // Returns the display scale the view shows the image at.
    double GetDisplayScale() const;
    // Shows the image at the display scale @p scale.
    void SetDisplayScale(double scale);
    // Multiplies the display scale by @p factor, keeping the centre of the view.
    void ScaleView(double factor);
    // Steps the model's display scale one step of its ladder in (@p direction above 0) or out and
    // scales the view by as much, keeping the centre of the view.
    void StepZoom(int direction);
    // Centres the view on the image point @p point.
    void CenterOnImage(const QPointF& point);
    // Scrolls the view by @p offset, in image pixels.
    void MoveImage(const QPointF& offset);

signals:
    // The user zoomed one step (@p delta above 0 in, below 0 out) at the image point @p point.
    void sglCompareScale(int delta, const QPointF& point);
    // The user panned the view by @p point, in image pixels.
    void sglCompareMove(const QPointF& point);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void slotImageDrawn();

private:
    bool isMeasuring() const;
    void finishCrop(const QPoint& end);
    void cancelCrop();

    QPointer<ZVImgMgr> m_pImgMgr;
    CZVGraphicsScene* m_pScene;
    bool m_bPanning;
    QPoint m_ptPanLast;
    QRubberBand* m_pCropBand;
    QPoint m_ptCropStart;
};

#endif // ZVIMGDRAWVIEW_H
