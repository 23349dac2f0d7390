/*
 * Shows the model's image in a graphics view by painting it as the scene background, with the
 * scene rect kept equal to the image's pixel rect so that scene units are image pixels. Mouse
 * input goes first to crop mode (a rubber band), then to measurement through the plugins manager
 * and the scene, and otherwise to left-button panning. Zoom steps come from the model's show
 * scaling and are applied to the transform as ratios; pans and zooms are also emitted as signals.
 */
#include "ZVImgDrawView.h"

#include "CZVGraphicsScene.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVMeaClassCntMgr.h"
#include "ZVMeaPluginsMgr.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace
{
// The neutral grey around the image: dark captions and light overlays both stay readable.
const QColor c_colorBackground(0xc9, 0xcc, 0xd1);

// Returns the image rect at the scene origin, or an empty rect when there is no manager, model or
// image. Both the scene rect and the crop clipping use it.
QRectF imageRect(const ZVImgMgr* mgr)
{
    const ZVImgCore* core = mgr ? mgr->GetImgCore() : nullptr;
    if (!core || !core->m_pImage || core->m_pImage->isNull())
        return QRectF();
    return QRectF(QPointF(0.0, 0.0), QSizeF(core->m_pImage->size()));
}
} // namespace

ZVImgDrawView::ZVImgDrawView(ZVImgMgr* imgMgr, QWidget* parent)
    : QGraphicsView(parent)
    , m_pImgMgr(imgMgr)
    , m_pScene(new CZVGraphicsScene(imageRect(imgMgr), this))
    , m_bPanning(false)
    , m_pCropBand(nullptr)
{
    setObjectName(QStringLiteral("ZVImgDrawView"));
    setScene(m_pScene);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(c_colorBackground);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setFocusPolicy(Qt::ClickFocus);
    // The manager builds its measurement plugins on this scene only if it has none yet; each
    // sglImageDrawn then resizes the scene and repaints.
    if (imgMgr) {
        imgMgr->CreateMeaPluginsMgr(m_pScene);
        connect(imgMgr, SIGNAL(sglImageDrawn()), this, SLOT(slotImageDrawn()));
    }
}

ZVImgDrawView::~ZVImgDrawView() = default;

ZVImgMgr* ZVImgDrawView::GetImageManager() const
{
    return m_pImgMgr.data();
}

CZVGraphicsScene* ZVImgDrawView::GetScene() const
{
    return m_pScene;
}

double ZVImgDrawView::GetDisplayScale() const
{
    // Both setters scale x and y alike, so m11 is read as the zoom.
    return transform().m11();
}

void ZVImgDrawView::SetDisplayScale(double scale)
{
    // The negated test also rejects NaN; zero, negative and infinite scales leave the transform
    // unchanged.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return;
    setTransform(QTransform::fromScale(scale, scale));
}

void ZVImgDrawView::ScaleView(double factor)
{
    if (!(factor > 0.0) || !std::isfinite(factor))
        return;
    scale(factor, factor);
}

void ZVImgDrawView::StepZoom(int direction)
{
    if (!m_pImgMgr)
        return;
    // The model owns the zoom steps and the view is scaled by the ratio: a step from 1.0 to 1.25
    // multiplies the transform by 1.25. If the manager is gone after the step, the ratio is 1.
    const double oldScale = double(m_pImgMgr->GetShowScaling());
    m_pImgMgr->SetShowScaling(direction);
    const double newScale = m_pImgMgr ? double(m_pImgMgr->GetShowScaling()) : oldScale;
    if (oldScale > 0.0)
        ScaleView(newScale / oldScale);
}

void ZVImgDrawView::CenterOnImage(const QPointF& point)
{
    centerOn(point);
}

void ZVImgDrawView::MoveImage(const QPointF& offset)
{
    // The offset is in image pixels and scroll values are in viewport pixels: at scale 2, an
    // offset of (5, -3) scrolls by (10, -6).
    const double s = GetDisplayScale();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(offset.x() * s));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(offset.y() * s));
}

void ZVImgDrawView::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, c_colorBackground);
    const ZVImgCore* core = m_pImgMgr ? m_pImgMgr->GetImgCore() : nullptr;
    if (!core || !core->m_pImage || core->m_pImage->isNull())
        return;
    // Only the exposed part of the display image is drawn, straight from the model's image.
    const QRectF exposed = rect.intersected(QRectF(QPointF(0.0, 0.0), QSizeF(core->m_pImage->size())));
    if (exposed.isEmpty())
        return;
    // Smoothing is on only below 100%, so enlarged pixels are drawn as plain blocks.
    const bool reduced = GetDisplayScale() < 1.0;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, reduced);
    // Scene units are image pixels, so the same rect serves as both target and source.
    painter->drawImage(exposed, *core->m_pImage, exposed);
}

void ZVImgDrawView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0 || !m_pImgMgr) {
        event->ignore();
        return;
    }
    const int step = delta > 0 ? 1 : -1;
    const QPointF at = event->position();
    const QPointF point = mapToScene(at.toPoint());
    StepZoom(step);
    // The image point under the cursor stays under it.
    const QPointF drift = QPointF(mapFromScene(point)) - at;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(drift.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(drift.y()));
    event->accept();
    // The signal carries the step's direction and the image point under the cursor, not the new
    // scale.
    emit sglCompareScale(step, point);
}

bool ZVImgDrawView::isMeasuring() const
{
    return ZVMeaClassCntMgr::s_bStartCount || ZVMeaPluginsMgr::IsMeasuring();
}

void ZVImgDrawView::mousePressEvent(QMouseEvent* event)
{
    // Crop mode comes first. A left press starts the band in viewport coordinates; any other
    // button leaves crop mode.
    if (ZVImgMgr::s_bCrop && m_pImgMgr) {
        if (event->button() == Qt::LeftButton) {
            if (!m_pCropBand)
                m_pCropBand = new QRubberBand(QRubberBand::Rectangle, viewport());
            m_ptCropStart = event->pos();
            m_pCropBand->setGeometry(QRect(m_ptCropStart, QSize()));
            m_pCropBand->show();
        } else {
            cancelCrop();
        }
        event->accept();
        return;
    }
    // While counting or measuring, the plugins manager sees the press before the scene's items do.
    if (isMeasuring()) {
        if (ZVMeaPluginsMgr* mea = m_pImgMgr ? m_pImgMgr->GetMeaPluginsMgr() : nullptr)
            mea->mousePressEvent(event);
        QGraphicsView::mousePressEvent(event);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_bPanning = true;
        m_ptPanLast = event->pos();
    }
    // Nothing here takes the press: a compare side behind the view chooses itself with it.
    event->ignore();
}

void ZVImgDrawView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pCropBand && m_pCropBand->isVisible()) {
        m_pCropBand->setGeometry(QRect(m_ptCropStart, event->pos()).normalized());
        event->accept();
        return;
    }
    // A release the view never saw (outside the window) ends the pan.
    if (m_bPanning && !(event->buttons() & Qt::LeftButton))
        m_bPanning = false;
    if (m_bPanning) {
        // The pan step is in viewport pixels and is emitted in image pixels: at scale 0.5, a drag
        // of (10, 4) scrolls by (10, 4) and sends (20, 8).
        const QPoint step = m_ptPanLast - event->pos();
        m_ptPanLast = event->pos();
        if (!step.isNull()) {
            const double s = GetDisplayScale();
            const QPointF offset(step.x() / s, step.y() / s);
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + step.x());
            verticalScrollBar()->setValue(verticalScrollBar()->value() + step.y());
            emit sglCompareMove(offset);
        }
        event->accept();
        return;
    }
    if (isMeasuring()) {
        if (ZVMeaPluginsMgr* mea = m_pImgMgr ? m_pImgMgr->GetMeaPluginsMgr() : nullptr)
            mea->mouseMoveEvent(event);
    }
    QGraphicsView::mouseMoveEvent(event);
}

void ZVImgDrawView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pCropBand && m_pCropBand->isVisible()) {
        // Only a left release crops; releases of other buttons are swallowed while the band shows.
        if (event->button() == Qt::LeftButton)
            finishCrop(event->pos());
        event->accept();
        return;
    }
    if (m_bPanning && event->button() == Qt::LeftButton) {
        m_bPanning = false;
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void ZVImgDrawView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!isMeasuring()) {
        event->ignore();
        return;
    }
    if (ZVMeaPluginsMgr* mea = m_pImgMgr ? m_pImgMgr->GetMeaPluginsMgr() : nullptr)
        mea->mouseDoubleClickEvent(event);
    QGraphicsView::mouseDoubleClickEvent(event);
}

void ZVImgDrawView::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves crop mode only while it is on; otherwise the key goes to the base view.
    if (event->key() == Qt::Key_Escape && ZVImgMgr::s_bCrop) {
        cancelCrop();
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void ZVImgDrawView::finishCrop(const QPoint& end)
{
    m_pCropBand->hide();
    // Crop mode ends on this release whatever the outcome, so a drag that is too small or lies
    // outside the image just leaves crop mode.
    ZVImgMgr::s_bCrop = false;
    // The corners of the drag, each at its nearest pixel edge of the image.
    const QPointF a = mapToScene(m_ptCropStart);
    const QPointF b = mapToScene(end);
    // The right and bottom edges lose one because QRect is inclusive. A drag from (10.4, 20.6) to
    // (50.2, 40.0) gives (10, 21) to (49, 39), which is 40 by 19 pixels. A click without movement
    // gives a width of 0 and no crop.
    const QRect dragged(QPoint(qRound(std::min(a.x(), b.x())), qRound(std::min(a.y(), b.y()))),
                        QPoint(qRound(std::max(a.x(), b.x())) - 1, qRound(std::max(a.y(), b.y())) - 1));
    const QRect area = dragged.intersected(imageRect(m_pImgMgr).toAlignedRect());
    ZVImgCore* core = m_pImgMgr ? m_pImgMgr->GetImgCore() : nullptr;
    if (!core || area.width() <= 0 || area.height() <= 0 || !core->BeforeDealing())
        return;
    // The model offers the rectangle as a new view (image event 2).
    try {
        // An exception from the crop is caught here, so it never leaves the mouse handler.
        core->CropImage(area.x(), area.y(), area.width(), area.height());
    } catch (const std::exception&) {
    }
}

void ZVImgDrawView::cancelCrop()
{
    if (m_pCropBand)
        m_pCropBand->hide();
    ZVImgMgr::s_bCrop = false;
}

void ZVImgDrawView::slotImageDrawn()
{
    const QRectF rect = imageRect(m_pImgMgr);
    // The scene follows size changes such as a crop or a quarter turn. The viewport is repainted
    // in every case, since the image is drawn as background rather than as an item.
    if (!rect.isEmpty() && rect != m_pScene->sceneRect())
        m_pScene->setSceneRect(rect);
    viewport()->update();
}

#include "moc_ZVImgDrawView.cpp"
