#include "ZVImgMgr.h"

#include "ZVImgCore.h"
#include "ZVMeaPluginsMgr.h"

#include <QPainter>

namespace
{
QList<ZVImgMgr*>& liveManagers()
{
    static QList<ZVImgMgr*> managers;
    return managers;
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
    m_pImgCore->RotateImage(mode);
    DrawImage();
}

QSize ZVImgMgr::GetImageSize() const
{
    return m_pImgCore ? m_pImgCore->GetImageSize() : QSize();
}

QImage ZVImgMgr::GetMeasuredImage() const
{
    return (m_pImgCore && m_pImgCore->m_pImage) ? m_pImgCore->m_pImage->copy() : QImage();
}

void ZVImgMgr::SetAllImageChecked(bool checked)
{
    for (ZVImgMgr* manager : liveManagers())
        manager->m_bChecked = checked;
}

bool ZVImgMgr::SaveImage(const QString& path)
{
    if (!m_pImgCore)
        return false;
    m_pImgCore->SaveImage(path);
    m_pImgCore->m_bModified = false;
    return true;
}

QList<ZVImgMgr*> ZVImgMgr::LiveManagers()
{
    return liveManagers();
}
