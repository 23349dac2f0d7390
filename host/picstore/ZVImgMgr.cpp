#include "ZVImgMgr.h"

#include "CZVGraphicsScene.h"
#include "ZVImgCore.h"
#include "ZVMeaPluginsMgr.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QTransform>

namespace
{
QList<ZVImgMgr*>& liveManagers()
{
    static QList<ZVImgMgr*> managers;
    return managers;
}

bool hasVisibleItems(const QGraphicsScene* scene)
{
    const QList<QGraphicsItem*> items = scene->items();
    for (const QGraphicsItem* item : items) {
        if (item->isVisible())
            return true;
    }
    return false;
}

// Returns the map of image points that the model's turn (0) or mirror (1, 2) of an image of
// @p size applies to its pixels; the identity for other modes.
QTransform orientationMap(int mode, const QSize& size)
{
    switch (mode) {
    case 0: // a quarter turn clockwise: (x, y) -> (height - y, x)
        return QTransform(0, 1, -1, 0, size.height(), 0);
    case 1:
        return QTransform(-1, 0, 0, 1, size.width(), 0);
    case 2:
        return QTransform(1, 0, 0, -1, 0, size.height());
    default:
        return QTransform();
    }
}
} // namespace

bool ZVImgMgr::s_bCrop = false;

ZVImgMgr::ZVImgMgr(ZVImgCore* imgCore, QObject* parent)
    : QObject(parent)
    , m_pImgCore(imgCore)
    , m_pMeaPluginsMgr(nullptr)
    , m_bChecked(false)
    , m_iDrawCount(0)
    , m_iApplyCount(0)
{
    liveManagers().append(this);
}

ZVImgMgr::~ZVImgMgr()
{
    liveManagers().removeAll(this);
    delete m_pMeaPluginsMgr;
    delete m_pImgCore;
}

ZVMeaPluginsMgr* ZVImgMgr::CreateMeaPluginsMgr(CZVGraphicsScene* scene)
{
    if (!m_pMeaPluginsMgr && scene)
        m_pMeaPluginsMgr = new ZVMeaPluginsMgr(scene, nullptr);
    return m_pMeaPluginsMgr;
}

float ZVImgMgr::GetShowScaling() const
{
    return m_pImgCore ? m_pImgCore->m_fShowScaling : 1.0f;
}

bool ZVImgMgr::SetShowScaling(int direction)
{
    return m_pImgCore && m_pImgCore->SetShowScaling(direction);
}

void ZVImgMgr::RotateImage(int mode)
{
    if (!m_pImgCore || !m_pImgCore->BeforeDealing())
        return;
    const QSize size = GetImageSize();
    // The model replaces its working image only when the turn or mirror succeeds.
    const uchar* before = ZVImgCore::s_curImg.data;
    m_pImgCore->RotateImage(mode);
    // Count points mark things on the image: they turn and mirror with it, so that each dot stays
    // on what it counted and none is left outside the turned scene.
    ZVMeaClassCntMgr* counting = m_pMeaPluginsMgr ? m_pMeaPluginsMgr->GetClassCntMgr() : nullptr;
    const QTransform map = orientationMap(mode, size);
    if (counting && ZVImgCore::s_curImg.data != before && !size.isEmpty() && !map.isIdentity())
        counting->TransformPoints(map);
    DrawImage();
}

QSize ZVImgMgr::GetImageSize() const
{
    return m_pImgCore ? m_pImgCore->GetImageSize() : QSize();
}

QImage ZVImgMgr::GetMeasuredImage() const
{
    if (!m_pImgCore || !m_pImgCore->m_pImage || m_pImgCore->m_pImage->isNull())
        return QImage();
    const QImage& image = *m_pImgCore->m_pImage;
    const CZVGraphicsScene* scene = m_pMeaPluginsMgr ? m_pMeaPluginsMgr->m_pScene : nullptr;
    // Without a scene to draw, the display image itself is the measured image (shared, not copied).
    if (!scene || !hasVisibleItems(scene))
        return image;
    QImage measured = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (measured.isNull())
        return QImage();
    QPainter painter(&measured);
    DrawMeasurement(&painter, QRectF(measured.rect()));
    return measured;
}

void ZVImgMgr::DrawMeasurement(QPainter* painter, const QRectF& target) const
{
    CZVGraphicsScene* scene = m_pMeaPluginsMgr ? m_pMeaPluginsMgr->m_pScene : nullptr;
    const QSize size = GetImageSize();
    if (!painter || !scene || size.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    scene->render(painter, target, QRectF(QPointF(0.0, 0.0), QSizeF(size)), Qt::IgnoreAspectRatio);
    painter->restore();
}

void ZVImgMgr::SetAllImageChecked(bool checked)
{
    for (ZVImgMgr* manager : liveManagers())
        manager->m_bChecked = checked;
}

bool ZVImgMgr::SaveImage(const QString& path)
{
    return SaveImage(path, nullptr);
}

bool ZVImgMgr::SaveImage(const QString& path, QString* reason)
{
    if (reason)
        reason->clear();
    if (!m_pImgCore || !m_pImgCore->SaveImageEx(path, reason))
        return false;
    m_pImgCore->m_bModified = false;
    return true;
}

QList<ZVImgMgr*> ZVImgMgr::LiveManagers()
{
    return liveManagers();
}

#include "moc_ZVImgMgr.cpp"
