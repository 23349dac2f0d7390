#include "ZVImgCompareChildFrame.h"

#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgDrawView.h"
#include "ZVImgMgr.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QVBoxLayout>

ZVImgCompareChildFrame::ZVImgCompareChildFrame(QWidget* parent)
    : QWidget(parent)
    , m_pChildLayout(new QVBoxLayout(this))
    , m_pImgDrawFrame(nullptr)
    , m_pCaptionCheckBox(new QCheckBox(this))
{
    setObjectName(QStringLiteral("ZVImgCompareChildFrame"));
    m_pChildLayout->setContentsMargins(0, 0, 0, 0);
    m_pCaptionCheckBox->setObjectName(QStringLiteral("checkBoxCaption"));
    m_pCaptionCheckBox->setGeometry(20, 5, 1000, 50);
    m_pCaptionCheckBox->setEnabled(false);
    SetChecked(false);
    // An empty side shows no caption.
    m_pCaptionCheckBox->hide();
}

ZVImgCompareChildFrame::~ZVImgCompareChildFrame() = default;

void ZVImgCompareChildFrame::SetImgDrawFrame(ZVImgDrawFrame* frame)
{
    m_pImgDrawFrame = frame;
    if (!frame)
        return;
    frame->setImageAdaptiveWindow(size());
    m_pChildLayout->addWidget(frame);
    const ZVImgMgr* mgr = frame->GetImageManager();
    ZVImgCore* core = mgr ? mgr->GetImgCore() : nullptr;
    const QSize image = mgr ? mgr->GetImageSize() : QSize();
    const QString name = core ? core->GetImageFileName() : QString();
    m_pCaptionCheckBox->setText(name + QLatin1Char(' ') + QString::number(image.width()) + QLatin1Char('x')
                                + QString::number(image.height()));
    m_pCaptionCheckBox->show();
    m_pCaptionCheckBox->raise();
    SetChecked(true);
}

ZVImgDrawFrame* ZVImgCompareChildFrame::RemoveImgDrawFrame()
{
    ZVImgDrawFrame* frame = m_pImgDrawFrame;
    m_pImgDrawFrame = nullptr;
    return frame;
}

ZVImgDrawFrame* ZVImgCompareChildFrame::GetImgDrawFrame() const
{
    return m_pImgDrawFrame;
}

void ZVImgCompareChildFrame::SetChecked(bool checked)
{
    m_pCaptionCheckBox->setChecked(checked);
    m_pCaptionCheckBox->setStyleSheet(checked ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
}

void ZVImgCompareChildFrame::SetImageAdaptiveWindow()
{
    if (m_pImgDrawFrame)
        m_pImgDrawFrame->setImageAdaptiveWindow(size());
}

void ZVImgCompareChildFrame::CompareScale(int delta, const QPointF& point)
{
    if (!m_pImgDrawFrame || !m_pImgDrawFrame->GetImageManager())
        return;
    m_pImgDrawFrame->GetImgDrawView()->StepZoom(delta);
    m_pImgDrawFrame->SetSliderPosition(point);
}

void ZVImgCompareChildFrame::mousePressEvent(QMouseEvent* event)
{
    emit sglFramePressed(this);
    SetChecked(true);
    event->accept();
}

#include "moc_ZVImgCompareChildFrame.cpp"
