#include "ZVImgUIMgrEx.h"

#include "ZVImageConvert.h"
#include "ZVImageStitching.h"
#include "ZVImgCore.h"
#include "ZVImgStackedWidget.h"
#include "ZVMessageBox.h"
#include "ZVMultiImageProcess.h"

#include <QCoreApplication>
#include <QThread>
#include <opencv2/core.hpp>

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

// The message of an image of the merge that could not be opened: the text of its case, the file
// name and the reading gate's reason.
QString openFailure(const QString& path, ZVImageConvert::ReadFailure failure)
{
    const QString text = failure == ZVImageConvert::ReadOutOfMemory
        ? QCoreApplication::translate("ZVImgUIMgrEx", "Out of memory. Image open failed.")
        : QCoreApplication::translate("ZVImgUIMgrEx", "Image open failed.");
    return text + QLatin1Char('\n') + ZVImageConvert::DescribeReadFailure(path, failure);
}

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

    m_pMergeThread = new QThread(nullptr);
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
    const cv::Mat* result = static_cast<const cv::Mat*>(dst);
    if (result && !result->empty()) {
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
        if (copy)
            ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_RESULT, copy);
        else
            ZVMessageBox::about(m_pImgStackedWidget, tr("Warning"), tr("Image merge failed."));
    } else {
        ZVMessageBox::about(m_pImgStackedWidget, tr("Warning"), mergeFailure());
    }
    endMergeJob();
}

QString ZVImgUIMgrEx::mergeFailure() const
{
    const QList<QString> paths = workerPaths(m_pMergeWorker);
    for (const QString& path : paths) {
        if (!ZVImageConvert::IsImageSizeMatched(QList<QString>{path}))
            return openFailure(path, ZVImageConvert::CheckImageFile(path));
    }
    if (!ZVImageConvert::IsImageSizeMatched(paths))
        return tr("Image size mismatch. Please reselect the same size image.");
    // A header that reads is no promise that the pixels do.
    for (const QString& path : paths) {
        cv::Mat pixels;
        if (!ZVImageConvert::ReadImage(path, pixels))
            return openFailure(path, ZVImageConvert::CheckImageFile(path));
    }
    return tr("Image merge failed.");
}

void ZVImgUIMgrEx::endMergeJob()
{
    m_pMergeThread->quit();
    m_pMergeThread->wait();
    delete m_pMergeWorker;
    delete m_pMergeThread;
    m_pMergeWorker = nullptr;
    m_pMergeThread = nullptr;
    emit sglMergeFinished();
}
