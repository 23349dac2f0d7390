#include "ZVImgCompareFrame.h"

#include "ZVGlobalClass.h"
#include "ZVImgCompareChildFrame.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgDrawView.h"
#include "ZVImgMgr.h"
#include "viewdesk_save_p.h"

#include <QHBoxLayout>

ZVImgCompareFrame::ZVImgCompareFrame(QWidget* parent)
    : QFrame(parent)
    , m_pLeftChildFrame(new ZVImgCompareChildFrame(nullptr))
    , m_pRightChildFrame(new ZVImgCompareChildFrame(nullptr))
    , m_iActiveIndex(0)
    , m_iFrameCount(0)
{
    m_pLeftChildFrame->setObjectName(QStringLiteral("leftChildFrame"));
    m_pRightChildFrame->setObjectName(QStringLiteral("rightChildFrame"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_pLeftChildFrame, 1);
    layout->addWidget(m_pRightChildFrame, 1);
    setStyleSheet(QStringLiteral("ZVImgCompareFrame{ background:white; }"));
    connect(m_pLeftChildFrame, SIGNAL(sglFramePressed(QObject*)), this, SLOT(slotFramePressed(QObject*)));
    connect(m_pRightChildFrame, SIGNAL(sglFramePressed(QObject*)), this, SLOT(slotFramePressed(QObject*)));
    m_lstChildFrames << m_pLeftChildFrame << m_pRightChildFrame;
}

ZVImgCompareFrame::~ZVImgCompareFrame()
{
    delete m_pLeftChildFrame;
    delete m_pRightChildFrame;
}

void ZVImgCompareFrame::AddFrame(ZVImgDrawFrame* frame, int)
{
    if (!frame)
        return;
    if (m_iFrameCount == 1) {
        m_iActiveIndex = 1;
        m_pLeftChildFrame->SetChecked(false);
    }
    ++m_iFrameCount;
    m_lstChildFrames.at(m_iActiveIndex)->SetImgDrawFrame(frame);
    ZVImgDrawView* view = frame->GetImgDrawView();
    connect(view, SIGNAL(sglCompareScale(int,QPointF)), this, SLOT(slotCompareScale(int,QPointF)));
    connect(view, SIGNAL(sglCompareMove(QPointF)), this, SLOT(slotCompareMove(QPointF)));
    setImageAdaptiveWindow();
}

void ZVImgCompareFrame::AddFrameList(const QList<ZVImgDrawFrame*>& frames)
{
    for (ZVImgDrawFrame* frame : frames)
        AddFrame(frame, 0);
}

ZVImgDrawFrame* ZVImgCompareFrame::RemoveActiveFrame()
{
    if (!m_pRightChildFrame->GetImgDrawFrame())
        return nullptr;
    ZVImgCompareChildFrame* side = m_lstChildFrames.at(m_iActiveIndex);
    ZVImgDrawFrame* frame = side->GetImgDrawFrame();
    if (!frame)
        return nullptr;
    ZVImgDrawView* view = frame->GetImgDrawView();
    disconnect(view, SIGNAL(sglCompareScale(int,QPointF)), this, SLOT(slotCompareScale(int,QPointF)));
    disconnect(view, SIGNAL(sglCompareMove(QPointF)), this, SLOT(slotCompareMove(QPointF)));
    return side->RemoveImgDrawFrame();
}

ZVImgDrawFrame* ZVImgCompareFrame::GetActiveFrame()
{
    return m_lstChildFrames.at(m_iActiveIndex)->GetImgDrawFrame();
}

ZVImgDrawFrame* ZVImgCompareFrame::GetNonActiveFrame()
{
    return m_lstChildFrames.at(1 - m_iActiveIndex)->GetImgDrawFrame();
}

QList<ZVImgDrawFrame*> ZVImgCompareFrame::GetImgFrameList()
{
    QList<ZVImgDrawFrame*> frames;
    for (const ZVImgCompareChildFrame* side : qAsConst(m_lstChildFrames)) {
        if (ZVImgDrawFrame* frame = side->GetImgDrawFrame())
            frames.append(frame);
    }
    return frames;
}

int ZVImgCompareFrame::GetActiveIndex() const
{
    return m_iActiveIndex;
}

void ZVImgCompareFrame::setImageAdaptiveWindow()
{
    for (ZVImgCompareChildFrame* side : qAsConst(m_lstChildFrames))
        side->SetImageAdaptiveWindow();
}

void ZVImgCompareFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    setImageAdaptiveWindow();
}

void ZVImgCompareFrame::slotFramePressed(QObject* side)
{
    int index = -1;
    for (int i = 0; i < m_lstChildFrames.size(); ++i) {
        if (static_cast<QObject*>(m_lstChildFrames.at(i)) == side)
            index = i;
    }
    if (index < 0)
        return;
    m_iActiveIndex = index;
    m_lstChildFrames.at(1 - index)->SetChecked(false);
    emit sglActivateControlUI(m_lstChildFrames.at(index)->GetImgDrawFrame());
}

int ZVImgCompareFrame::sideOfView(const QObject* view) const
{
    for (int i = 0; i < m_lstChildFrames.size(); ++i) {
        const ZVImgDrawFrame* frame = m_lstChildFrames.at(i)->GetImgDrawFrame();
        if (frame && view && frame->GetImgDrawView() == view)
            return i;
    }
    return -1;
}

void ZVImgCompareFrame::CompareScale(QObject* view, int delta, const QPointF& point)
{
    if (ZVGlobalClass::s_bCtrlKeyPressed)
        return;
    const int side = sideOfView(view);
    if (side >= 0)
        m_lstChildFrames.at(1 - side)->CompareScale(delta, point);
}

void ZVImgCompareFrame::CompareMove(const QPointF& point)
{
    if (ZVGlobalClass::s_bCtrlKeyPressed)
        return;
    if (ZVImgDrawFrame* other = GetNonActiveFrame())
        other->MoveImage(point);
}

void ZVImgCompareFrame::slotCompareScale(int delta, const QPointF& point)
{
    CompareScale(sender(), delta, point);
}

void ZVImgCompareFrame::slotCompareMove(const QPointF& point)
{
    if (ZVGlobalClass::s_bCtrlKeyPressed)
        return;
    // The side that did not pan follows; a press on a side makes it active first, so this is
    // the non-active side.
    const int side = sideOfView(sender());
    const int other = side >= 0 ? 1 - side : 1 - m_iActiveIndex;
    if (ZVImgDrawFrame* frame = m_lstChildFrames.at(other)->GetImgDrawFrame())
        frame->MoveImage(point);
}

void ZVImgCompareFrame::SaveCompare(const QString& path)
{
    SaveCompare(path, nullptr);
}

bool ZVImgCompareFrame::SaveCompare(const QString& path, QString* reason)
{
    ZVImgDrawFrame* left = m_pLeftChildFrame->GetImgDrawFrame();
    ZVImgDrawFrame* right = m_pRightChildFrame->GetImgDrawFrame();
    const ZVImgMgr* leftMgr = left ? left->GetImageManager() : nullptr;
    const ZVImgMgr* rightMgr = right ? right->GetImageManager() : nullptr;
    if (!leftMgr || !rightMgr)
        return false;
    return viewdesk_p::saveJoined(path, viewdesk_p::measuredSide(leftMgr), viewdesk_p::measuredSide(rightMgr), reason);
}

#include "moc_ZVImgCompareFrame.cpp"
