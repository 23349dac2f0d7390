#include "ZVImgDrawFrame.h"

#include "ZVImgCore.h"
#include "ZVImgDrawView.h"
#include "ZVImgMgr.h"

#include <QImage>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ZVImgDrawFrame::ZVImgDrawFrame(const QString& path, void* image, void* source, QWidget* parent)
    : QFrame(parent)
    , m_pImgMgr(nullptr)
    , m_pImgDrawView(nullptr)
    , m_iImageKey(-1)
{
    setObjectName(QStringLiteral("ZVImgDrawFrame"));
    auto* core = new ZVImgCore();
    core->SetImage(path, image, path.isEmpty() ? source : nullptr);
    // The pixels now lie in the model's own temporary pair, as a parked image's do: when the view
    // becomes active, the first operation loads them (the model keeps the pixels given for that
    // load), not also the activation.
    if (path.isEmpty() && core->m_nTempState == 3)
        core->m_nTempState = 2;
    m_pImgMgr = new ZVImgMgr(core);
    m_pImgDrawView = new ZVImgDrawView(m_pImgMgr, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pImgDrawView);
}

ZVImgDrawFrame::~ZVImgDrawFrame()
{
    // The measurement manager leaves the scene while the view, and with it the scene, still exists.
    delete m_pImgMgr;
    m_pImgMgr = nullptr;
}

ZVImgDrawView* ZVImgDrawFrame::GetImgDrawView() const
{
    return m_pImgDrawView;
}

ZVImgMgr* ZVImgDrawFrame::GetImageManager() const
{
    return m_pImgMgr;
}

int ZVImgDrawFrame::GetImageKey() const
{
    return m_iImageKey;
}

void ZVImgDrawFrame::SetImageKey(int key)
{
    m_iImageKey = key;
}

void ZVImgDrawFrame::setImageAdaptiveWindow(const QSize& size)
{
    const QSize image = m_pImgMgr->GetImageSize();
    if (image.isEmpty() || size.isEmpty())
        return;
    float scale = std::min(float(size.width()) / float(image.width()), float(size.height()) / float(image.height()));
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return;
    // Rounded up by a hair, the fitted image would be a fraction wider than the window and call
    // for a scroll bar.
    while (double(scale) * image.width() > size.width() || double(scale) * image.height() > size.height())
        scale = std::nextafter(scale, 0.0f);
    SetShowScaling(scale);
}

void ZVImgDrawFrame::SetViewScale(double factor)
{
    m_pImgDrawView->ScaleView(factor);
}

void ZVImgDrawFrame::SetShowScaling(float scale)
{
    ZVImgCore* core = m_pImgMgr->GetImgCore();
    if (!core || !(scale > 0.0f) || !std::isfinite(scale))
        return;
    core->m_fShowScaling = scale;
    m_pImgDrawView->SetDisplayScale(double(scale));
    core->Notify(ZVIMG_NOTIFY_ZOOM_CHANGED, nullptr);
}

void ZVImgDrawFrame::SetSliderPosition(const QPointF& point)
{
    m_pImgDrawView->CenterOnImage(point);
}

void ZVImgDrawFrame::MoveImage(const QPointF& offset)
{
    m_pImgDrawView->MoveImage(offset);
}

#include "moc_ZVImgDrawFrame.cpp"
