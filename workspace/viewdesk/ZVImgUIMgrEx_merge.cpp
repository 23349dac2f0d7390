#include "ZVImgUIMgrEx.h"

#include "ZVBusyGuard.h"
#include "ZVImageConvert.h"
#include "ZVImageStitching.h"
#include "ZVImgCore.h"
#include "ZVImgStackedWidget.h"
#include "ZVMessageBox.h"
#include "ZVMultiImageProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <opencv2/core.hpp>

#include <atomic>
#include <exception>

namespace
{
QList<QString> workerPaths(QObject* worker)
{
    if (auto* stitching = qobject_cast<ZVImageStitching*>(worker))
        return stitching->m_listImagePath;
    if (auto* process = qobject_cast<ZVMultiImageProcess*>(worker))
        return process->m_listImagePath;
    return QList<QString>();
}

void requestStop(QObject* worker)
{
    if (auto* stitching = qobject_cast<ZVImageStitching*>(worker))
        stitching->RequestStop();
    else if (auto* process = qobject_cast<ZVMultiImageProcess*>(worker))
        process->RequestStop();
}

ZVMergeSkipList workerSkips(QObject* worker)
{
    if (auto* stitching = qobject_cast<ZVImageStitching*>(worker))
        return stitching->GetSkippedImages();
    if (auto* process = qobject_cast<ZVMultiImageProcess*>(worker))
        return process->GetSkippedImages();
    return ZVMergeSkipList();
}

// Returns the file name of @p path with the reading gate's reason, where it knows one.
QString describeUnreadable(const QString& path)
{
    // The gate's checks read no pixels, so this stays cheap on the interface's thread.
    return ZVImageConvert::DescribeReadFailure(path, ZVImageConvert::CheckImageFile(path));
}

// Returns the message naming the images of @p skipped and why each was left out, headed by the
// failure of the whole merge when @p failed.
QString skippedMessage(const ZVMergeSkipList& skipped, bool failed)
{
    QStringList lines;
    lines.append(failed ? ZVImgUIMgrEx::tr("Image merge failed: no other image could be joined to the first one.")
                        : ZVImgUIMgrEx::tr("The merge left out %n image(s):", nullptr, skipped.size()));
    for (const ZVMergeSkip& skip : skipped) {
        QString why;
        switch (skip.reason) {
        case ZVMergeSkip::Refused:
            why = ZVImgUIMgrEx::tr("no overlap found with the images placed before it");
            break;
        case ZVMergeSkip::Unreadable: {
            const QString reason =
                ZVImageConvert::ReadFailureText(ZVImageConvert::CheckImageFile(skip.path));
            why = reason.isEmpty() ? ZVImgUIMgrEx::tr("cannot be read") : ZVImgUIMgrEx::tr("cannot be read (%1)").arg(reason);
            break;
        }
        case ZVMergeSkip::WrongSize:
            why = ZVImgUIMgrEx::tr("not the size of the first image");
            break;
        }
        lines.append(QFileInfo(skip.path).fileName() + QStringLiteral(": ") + why);
    }
    return lines.join(QLatin1Char('\n'));
}

// Returns why a merge gave no result, from the worker's record @p skipped.
QString mergeFailure(const ZVMergeSkipList& skipped)
{
    // The worker's record says why; no pixels are read here, on the interface's thread.
    QStringList unreadable;
    bool wrongSize = false;
    for (const ZVMergeSkip& skip : skipped) {
        if (skip.reason == ZVMergeSkip::Unreadable)
            unreadable.append(describeUnreadable(skip.path));
        wrongSize = wrongSize || skip.reason == ZVMergeSkip::WrongSize;
    }
    if (!unreadable.isEmpty())
        return ZVImgUIMgrEx::tr("Image open failed.") + QLatin1Char('\n') + unreadable.join(QLatin1Char('\n'));
    if (wrongSize)
        return ZVImgUIMgrEx::tr("Image size mismatch. Please reselect the same size image.");
    return ZVImgUIMgrEx::tr("Image merge failed.");
}

// The merge job's thread. The job runs in its started() signal; the thread marks the end of its
// event loop, the last point at which it may touch the worker, with a flag that Join() reads once
// QThread::wait has returned. The real hand-over is inside Qt's own locks, which
// ThreadSanitizer does not see; without the flag it would take the worker's last reads for a
// race with its deletion, for a finished job as for a stopped one.
class MergeThread : public QThread
{
public:
    // Ends the event loop and returns once the thread has finished with its worker.
    void Join()
    {
        quit();
        wait();
        m_bEnded.load(std::memory_order_acquire);
    }

protected:
    void run() override
    {
        QThread::run();
        m_bEnded.store(true, std::memory_order_release);
    }

private:
    std::atomic_bool m_bEnded{false};
};

bool ownsWholeBuffer(const cv::Mat& image)
{
    return image.u && image.isContinuous() && image.data == image.u->data
           && image.u->size == image.total() * image.elemSize();
}
} // namespace

void ZVImgUIMgrEx::slotMergeImages(const QList<QString>& pathList)
{
    if (m_iMergeMode == MergeNone)
        return;
    if (pathList.size() < 2) {
        ZVMessageBox::about(m_pImgStackedWidget, tr("Warning"), tr("Please Choose Two Or More Than Two Images."));
        emit sglMergeFinished();
        return;
    }
    if (m_pMergeWorker)
        return;
    if (m_iMergeMode != MergeHDR && m_iMergeMode != MergeEDF && m_iMergeMode != MergeStitching) {
        emit sglMergeFinished();
        return;
    }

    m_pMergeThread = new MergeThread();
    if (m_iMergeMode == MergeStitching) {
        auto* worker = new ZVImageStitching();
        worker->m_listImagePath = pathList;
        m_pMergeWorker = worker;
        connect(m_pMergeThread, SIGNAL(started()), worker, SLOT(slotStartStitching()));
        connect(worker, SIGNAL(sglSystemMemoryNotEnough()), this, SLOT(slotSystemMemoryNotEnough()));
    } else {
        auto* worker = new ZVMultiImageProcess();
        worker->m_listImagePath = pathList;
        m_pMergeWorker = worker;
        if (m_iMergeMode == MergeHDR)
            connect(m_pMergeThread, SIGNAL(started()), worker, SLOT(slotStartHDR()));
        else
            connect(m_pMergeThread, SIGNAL(started()), worker, SLOT(slotStartEDF()));
    }
    connect(m_pMergeWorker, SIGNAL(sglMultiImageProcessStatus(QString)), this,
            SLOT(slotMultiImageProcessStatus(QString)));
    connect(m_pMergeWorker, SIGNAL(sglMultiImageProcessFinished(void*)), this,
            SLOT(slotMultiImageProcessFinished(void*)));
    m_pMergeWorker->moveToThread(m_pMergeThread);
    m_pMergeThread->start(QThread::InheritPriority);
}

void ZVImgUIMgrEx::slotMultiImageProcessStatus(const QString& text)
{
    // The texts of a stopped job that were still on their way are not shown.
    if (sender() && sender() != m_pMergeWorker)
        return;
    ZVMessageBox::fade(m_pImgStackedWidget, text, 2.0);
}

void ZVImgUIMgrEx::slotSystemMemoryNotEnough()
{
    ZVMessageBox::about(m_pImgStackedWidget, tr("Warning"), tr("Out of memory. Image stitching stop."));
}

void ZVImgUIMgrEx::slotMultiImageProcessFinished(void* dst)
{
    // Only the running job's worker ends the job.
    if (!m_pMergeWorker || sender() != m_pMergeWorker)
        return;
    // A result that arrives while work runs aside waits for its end: its new view would load into
    // the working pair under work. It is dropped when the job was stopped meanwhile.
    const QPointer<QObject> worker = m_pMergeWorker;
    if (ZVBusyGuard::PostponeWhileAside(this, [this, worker, dst] {
            if (worker && worker == m_pMergeWorker)
                takeMergeResult(dst);
        }))
        return;
    takeMergeResult(dst);
}

void ZVImgUIMgrEx::takeMergeResult(void* dst)
{
    const cv::Mat* result = static_cast<const cv::Mat*>(dst);
    // The record is read before the worker goes; a result that is the first image alone joined
    // nothing and is no merge.
    const ZVMergeSkipList skipped = workerSkips(m_pMergeWorker);
    const int total = workerPaths(m_pMergeWorker).size();
    const bool firstOnly = result && !result->empty() && total > 1 && skipped.size() >= total - 1;
    if (firstOnly) {
        ZVMessageBox::about(m_pImgStackedWidget, tr("Warning"), skippedMessage(skipped, true));
    } else if (result && !result->empty()) {
        emit sglRaiseImageView();
        // The copy belongs to the one observer that takes event 23 (the host's); nothing in the
        // system keeps or deletes it.
        cv::Mat* copy = nullptr;
        try {
            // A result that is a whole buffer of its own changes hands without copying its
            // pixels: the worker, deleted below before anything else runs, never touches them
            // again. A view into a larger buffer is copied, so that it does not keep that alive.
            copy = ownsWholeBuffer(*result) ? new cv::Mat(*result) : new cv::Mat(result->clone());
        } catch (const std::exception&) {
            delete copy;
            copy = nullptr;
        }
        if (copy) {
            ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_RESULT, copy);
            if (!skipped.isEmpty())
                ZVMessageBox::about(m_pImgStackedWidget, tr("Warning"), skippedMessage(skipped, false));
        } else {
            ZVMessageBox::about(m_pImgStackedWidget, tr("Warning"), tr("Image merge failed."));
        }
    } else {
        ZVMessageBox::about(m_pImgStackedWidget, tr("Warning"), mergeFailure(skipped));
    }
    endMergeJob();
}

void ZVImgUIMgrEx::endMergeJob()
{
    static_cast<MergeThread*>(m_pMergeThread)->Join();
    delete m_pMergeWorker;
    delete m_pMergeThread;
    m_pMergeWorker = nullptr;
    m_pMergeThread = nullptr;
    emit sglMergeFinished();
}

void ZVImgUIMgrEx::StopJobs()
{
    if (!m_pMergeWorker)
        return;
    QObject* worker = m_pMergeWorker;
    QThread* thread = m_pMergeThread;
    m_pMergeWorker = nullptr;
    m_pMergeThread = nullptr;
    requestStop(worker);
    static_cast<MergeThread*>(thread)->Join();
    // What the job sent before it stopped is still queued for the manager. It is delivered now,
    // while the worker exists and is no longer the running one, so that its texts and its result
    // are dropped and a later worker at the same address is never taken for it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete worker;
    delete thread;
    emit sglMergeFinished();
}
