#include "ZVThumbnailList.h"

#include "ZVBusyGuard.h"
#include "ZVImageRenameDlg.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailFrame.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace
{
// Returns true when something is still at @p path (a dangling link included).
bool stillThere(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
} // namespace

void ZVThumbnailList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        showMenu(QCursor::pos());
}

void ZVThumbnailList::slotShowMenu(const QPoint& pos, QObject* tile)
{
    m_pCurThumbnail = stripTile(tile);
    showMenu(pos);
}

void ZVThumbnailList::showMenu(const QPoint& pos)
{
    const QList<QAction*> actions = m_pMenu->actions();
    if (ZVThumbnailFrame::s_selectButtonHide) {
        m_pMenu->removeAction(m_pActSelectAll);
        m_pMenu->removeAction(m_pActDeselectAll);
    } else if (!actions.contains(m_pActSelectAll) && !actions.contains(m_pActDeselectAll)) {
        m_pMenu->insertAction(actions.value(0), m_pActDeselectAll);
        m_pMenu->insertAction(m_pActDeselectAll, m_pActSelectAll);
    }
    m_pMenu->exec(pos);
}

void ZVThumbnailList::enabledMenuAction()
{
    const bool comparing = m_pActCompare->isChecked();
    const bool editable = !comparing && m_pActCompare->isEnabled();
    m_pActRename->setEnabled(editable);
    m_pActClose->setEnabled(editable);
    m_pActCloseAll->setEnabled(editable);
    m_pActDelete->setEnabled(editable);
    m_pActSaveCompare->setEnabled(comparing);
}

void ZVThumbnailList::slotSetCompareMenuState(bool enabled, bool checked)
{
    m_pActCompare->setChecked(checked);
    m_pActCompare->setEnabled(enabled);
    enabledMenuAction();
}

void ZVThumbnailList::leaveStrip(ZVThumbnailFrame* tile)
{
    m_lstImageThumbnails.removeAll(tile);
    m_lstOpenedThumbnails.removeAll(tile);
    m_lstOtherThumbnails.removeAll(tile);
    if (ZVThumbnailFrame::s_pActiveThumbnail)
        ZVThumbnailFrame::s_pActiveThumbnail->deactivateThumbnail();
    if (m_pCurThumbnail == tile)
        m_pCurThumbnail = nullptr;
    releaseTile(tile);
}

void ZVThumbnailList::releaseTile(ZVThumbnailFrame* tile)
{
    // A tile that leaves the strip is never opened: the decode kept for it goes.
    dropKeptDecode(tile->GetImagePath());
    // Close and Delete run inside the tile's own mouse handler (through its menu), so the tile
    // goes with its background frame once control is back in the event loop.
    QWidget* frame = tile->parentWidget() ? tile->parentWidget() : tile;
    frame->hide();
    frame->deleteLater();
}

void ZVThumbnailList::closeThumbnail(QObject* object)
{
    auto* tile = qobject_cast<ZVThumbnailFrame*>(object);
    if (!tile)
        return;
    // Closes that do not come from the user (posted calls, timers) wait for the work run aside.
    const QPointer<ZVThumbnailFrame> guarded = tile;
    if (ZVBusyGuard::PostponeWhileAside(this, [this, guarded] { closeThumbnail(guarded.data()); }))
        return;
    if (m_lstOpenedThumbnails.contains(tile)) {
        // The stack answers within the emit: sglCloseThumbnail() once the view is gone, then
        // sglActivateThumbnail with the key of the view now current. A view it keeps keeps its tile.
        ZVThumbnailFrame* outer = m_pClosingThumbnail;
        m_pClosingThumbnail = tile;
        emit sglCloseThumbnail(tile->GetImageKey());
        m_pClosingThumbnail = outer;
        return;
    }
    if (m_lstImageThumbnails.contains(tile) || m_lstOtherThumbnails.contains(tile))
        leaveStrip(tile);
}

void ZVThumbnailList::slotCloseImageThumbnail()
{
    ZVThumbnailFrame* tile = m_pClosingThumbnail ? m_pClosingThumbnail : m_pCurThumbnail;
    if (!tile)
        return;
    if (m_lstImageThumbnails.contains(tile) || m_lstOpenedThumbnails.contains(tile))
        leaveStrip(tile);
}

void ZVThumbnailList::slotCloseThumbnail()
{
    if (!m_pCurThumbnail)
        return;
    closeThumbnail(m_pCurThumbnail);
    m_iSameHeightCount = 0;
    m_iThumbnailWidth = m_pContentWidget->width() - 20;
}

void ZVThumbnailList::slotDeleteThumbnail()
{
    if (!m_pCurThumbnail)
        return;
    const QPointer<ZVThumbnailFrame> tile = m_pCurThumbnail;
    if (ZVMessageBox::information(this, tr("Warning"), tr("Are you sure to delete?")) != 1)
        return;
    // The question's event loop may have changed the current tile.
    if (!tile || tile != m_pCurThumbnail)
        return;
    const QString path = tile->GetImagePath();
    // A tile made from a picture alone has no file; it is closed as it is.
    if (!path.isEmpty() && !QFile::remove(path) && stillThere(path)) {
        ZVMessageBox::about(this, tr("Warning"), tr("Delete failed.") + QLatin1Char('\n') + QFileInfo(path).fileName());
        return;
    }
    slotCloseThumbnail();
}

void ZVThumbnailList::slotCloseAllThumbnail()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { slotCloseAllThumbnail(); }))
        return;
    if (m_lstImageThumbnails.isEmpty() && m_lstOtherThumbnails.isEmpty())
        return;
    if (ZVMessageBox::information(this, tr("Warning"), tr("Are you sure to close all image?")) == 0)
        return;
    // Each changed view, and each that exists nowhere on disk, is asked about before any tile
    // goes; "yes" and a cancelled or failed save keep everything. A stack without the question
    // closes at once.
    bool confirmed = true;
    if (m_pStack && m_pStack->metaObject()->indexOfMethod("ConfirmCloseAll(QWidget*)") >= 0
        && QMetaObject::invokeMethod(m_pStack, "ConfirmCloseAll", Qt::DirectConnection, Q_RETURN_ARG(bool, confirmed),
                                     Q_ARG(QWidget*, this))
        && !confirmed)
        return;
    closeAllImage();
}

void ZVThumbnailList::closeAllImage()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { closeAllImage(); }))
        return;
    m_pCurThumbnail = nullptr;
    m_lstOpenedThumbnails.clear();
    while (!m_lstImageThumbnails.isEmpty())
        releaseTile(m_lstImageThumbnails.takeLast());
    emit sglCloseAllThumbnail();
    while (!m_lstOtherThumbnails.isEmpty())
        releaseTile(m_lstOtherThumbnails.takeLast());
    if (ZVThumbnailFrame::s_pActiveThumbnail)
        ZVThumbnailFrame::s_pActiveThumbnail->deactivateThumbnail();
}

void ZVThumbnailList::CloseOpenedImages()
{
    for (int i = m_lstOpenedThumbnails.size() - 1; i >= 0; --i)
        m_lstOpenedThumbnails.at(i)->SetImageOpenedState(false);
    m_lstOpenedThumbnails.clear();
    emit sglCloseAllThumbnail();
}

void ZVThumbnailList::RemoveThumbnail(QList<ZVThumbnailFrame*>& list, int index)
{
    if (index < 0 || index >= list.size())
        return;
    ZVThumbnailFrame* tile = list.takeAt(index);
    leaveStrip(tile);
}

void ZVThumbnailList::slotRename()
{
    if (!m_pCurThumbnail)
        return;
    const QPointer<ZVThumbnailFrame> tile = m_pCurThumbnail;
    // The complete base name: "scan.001.tif" offers "scan.001", and only the last suffix stays.
    const QPointer<ZVImageRenameDlg> dialog = new ZVImageRenameDlg(QFileInfo(tile->GetImagePath()).completeBaseName(), this);
    const int result = dialog->exec();
    const QString name = dialog ? dialog->GetNewName() : QString();
    delete dialog.data();
    if (result != 1 || !tile)
        return;
    if (!tile->RenameImage(name)) {
        ZVMessageBox::about(this, tr("Warning"), tr("Rename Failed."));
        return;
    }
    if (m_lstOpenedThumbnails.contains(tile))
        emit sglRename(tile->GetImageKey(), tile->GetImagePath());
}

void ZVThumbnailList::slotCompare()
{
    // A compare shows the view under work and may park its pair: it waits for the work.
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { slotCompare(); }))
        return;
    enabledMenuAction();
    if (!isCompareChecked()) {
        emit sglExitCompare();
        return;
    }
    ZVThumbnailFrame* tile = m_pCurThumbnail;
    if (tile && m_lstOpenedThumbnails.contains(tile)) {
        emit sglCompare(tile->GetImageKey());
        return;
    }
    if (tile && m_lstImageThumbnails.contains(tile) && !tile->GetImagePath().isEmpty()) {
        const QString path = tile->GetImagePath();
        // The load's message may run an event loop, in which a closed tile goes.
        const QPointer<ZVThumbnailFrame> kept = tile;
        QImage* image = loadQImage(path);
        if (!image) {
            // Nothing to compare: the entry goes back to its unchecked state.
            m_pActCompare->setChecked(false);
            enabledMenuAction();
            return;
        }
        if (!kept || !m_lstImageThumbnails.contains(tile) || tile->IsImageOpened()) {
            delete image;
            return;
        }
        tile->SetImageOpenedState(true);
        if (requestView(CompareView, path, image, tile->GetImageKey()))
            m_lstOpenedThumbnails.append(tile);
        else
            tile->SetImageOpenedState(false);
        return;
    }
    emit sglCompare(-1);
}

void ZVThumbnailList::slotSaveCompare()
{
    emit sglSaveCompare();
}

void ZVThumbnailList::slotSelectAll()
{
    emit sglSetAllThumbnailChecked(true);
    setAllThumbnailChecked(true);
}

void ZVThumbnailList::slotDeselectAll()
{
    emit sglSetAllThumbnailChecked(false);
    setAllThumbnailChecked(false);
}
