/*
 * Moves view frames between the stack's pages and a compare frame. Starting a compare takes the
 * current view, and a keyed or newly made view, out of the pages and hands them to a new compare
 * frame, which becomes the current page. Ending it puts the compare's views back at the end of the
 * pages and activates the last one. Replacing a side returns the compare's active frame to the
 * pages before the new frame goes in. The save functions leave the join either to the compare
 * frame or to the shared join helpers.
 */
#include "ZVImgStackedWidget.h"

#include "ZVImgCompareFrame.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "viewdesk_save_p.h"

#include <QImage>
#include <QPushButton>

void ZVImgStackedWidget::Compare(int key)
{
    // Only one compare runs at a time: a second call leaves the running one as it is.
    if (m_pCompareFrame)
        return;
    QList<ZVImgDrawFrame*> frames;
    if (count() > 0) {
        ZVImgDrawFrame* current = qobject_cast<ZVImgDrawFrame*>(currentWidget());
        // The keyed frame is looked up before the current one leaves the stack, because removing a
        // page shifts the indices after it.
        const int page = GetClickedFrameIndex(key);
        ZVImgDrawFrame* keyed = page >= 0 ? frameAt(page) : nullptr;
        if (current) {
            removeWidget(current);
            // The stack keeps pages that are not current hidden, so each frame is shown before it
            // goes to the compare.
            current->show();
            frames.append(current);
        }
        // When the key names the current view, or no view at all, the compare starts with that one
        // frame.
        if (keyed && keyed != current) {
            removeWidget(keyed);
            keyed->show();
            frames.append(keyed);
        }
    }
    // With no pages, the compare frame starts empty.
    newCompareFrame()->AddFrameList(frames);
}

void ZVImgStackedWidget::Compare(const QString& path, void* image)
{
    if (m_pCompareFrame) {
        // No frame takes the image: it is freed here.
        delete static_cast<QImage*>(image);
        return;
    }
    QList<ZVImgDrawFrame*> frames;
    if (ZVImgDrawFrame* current = qobject_cast<ZVImgDrawFrame*>(currentWidget())) {
        removeWidget(current);
        current->show();
        frames.append(current);
    }
    ZVImgDrawFrame* frame = makeFrame(path, image, this);
    // The new frame takes the key left in pendingImageKey by the request; takePendingKey resets it
    // to -1.
    frame->SetImageKey(takePendingKey());
    // Activating parks the previous view's model before this frame's model takes the shared
    // working images.
    ActivateControlUI(frame);
    frames.append(frame);
    newCompareFrame()->AddFrameList(frames);
}

ZVImgCompareFrame* ZVImgStackedWidget::newCompareFrame()
{
    m_pCompareFrame = new ZVImgCompareFrame(this);
    m_pCompareFrame->setObjectName(QStringLiteral("CompareFrame"));
    // addWidget returns the new page's index, so making that index current shows the compare in
    // place of any view left in the stack.
    setCurrentIndex(addWidget(m_pCompareFrame));
    m_pCloseCompareButton->show();
    // Raising keeps the close button above the compare page just added.
    m_pCloseCompareButton->raise();
    return m_pCompareFrame;
}

void ZVImgStackedWidget::ExitCompare()
{
    if (!m_pCompareFrame)
        return;
    const QList<ZVImgDrawFrame*> frames = m_pCompareFrame->GetImgFrameList();
    // The frames are added from last to first, so the first (left) one ends up last: [left, right]
    // gives pages … right, left, and left is activated below.
    for (int i = frames.size() - 1; i >= 0; --i)
        addWidget(frames.at(i));
    removeWidget(m_pCompareFrame);
    // The views were added back first, so the stack owns them and deleting the compare frame does
    // not take them with it.
    delete m_pCompareFrame;
    m_pCompareFrame = nullptr;
    if (count() == 0) {
        leaveNoView();
        return;
    }
    ZVImgDrawFrame* last = frameAt(count() - 1);
    setCurrentIndex(count() - 1);
    ActivateControlUI(last);
    // frameAt gives null when the last page is not a view frame.
    if (last)
        last->setImageAdaptiveWindow(size());
    showToolButtons();
    m_pCloseCompareButton->hide();
}

void ZVImgStackedWidget::slotCloseCompareFrame()
{
    ExitCompare();
    // The strip gets "Compare" enabled and unchecked even when no compare was running.
    emit sglSetCompareMenuState(true, false);
}

void ZVImgStackedWidget::ReplaceCompareImageFrame(int key)
{
    if (!m_pCompareFrame)
        return;
    const int page = GetClickedFrameIndex(key);
    // A key without a page, such as -1 or a view already inside the compare, changes nothing.
    if (page < 0)
        return;
    ZVImgDrawFrame* keyed = frameAt(page);
    removeWidget(keyed);
    keyed->show();
    // The active side's previous frame goes back to the end of the pages; when there is no active
    // frame, nothing goes back.
    if (ZVImgDrawFrame* replaced = m_pCompareFrame->RemoveActiveFrame())
        addWidget(replaced);
    m_pCompareFrame->AddFrame(keyed, 0);
}

void ZVImgStackedWidget::ReplaceCompareImageFrame(const QString& path, void* image)
{
    if (!m_pCompareFrame) {
        // With no compare to take it, the image is freed here.
        delete static_cast<QImage*>(image);
        return;
    }
    ZVImgDrawFrame* frame = makeFrame(path, image, nullptr);
    frame->SetImageKey(takePendingKey());
    ActivateControlUI(frame);
    if (ZVImgDrawFrame* replaced = m_pCompareFrame->RemoveActiveFrame())
        addWidget(replaced);
    m_pCompareFrame->AddFrame(frame, 0);
}

void ZVImgStackedWidget::SaveCompareImage(const QString& path)
{
    SaveCompareImage(path, nullptr);
}

bool ZVImgStackedWidget::SaveCompareImage(const QString& path, QString* reason)
{
    // The reason is cleared first, so with no compare shown the caller gets false and an empty
    // reason.
    if (reason)
        reason->clear();
    return m_pCompareFrame && m_pCompareFrame->SaveCompare(path, reason);
}

void ZVImgStackedWidget::SaveCompareImage(const QString& path, const QImage& image, QWidget* frame)
{
    ZVImgDrawFrame* view = qobject_cast<ZVImgDrawFrame*>(frame);
    // Only a view of this stack, a page or a compare side, is read.
    if (!view || image.isNull())
        return;
    const bool page = indexOf(view) >= 0;
    const bool side = m_pCompareFrame && m_pCompareFrame->GetImgFrameList().contains(view);
    if (!page && !side)
        return;
    // The given image is the left side; the right side is the measured image of the view's
    // manager.
    viewdesk_p::JoinSide left;
    left.image = image;
    viewdesk_p::saveJoined(path, left, viewdesk_p::measuredSide(view->GetImageManager()));
}
