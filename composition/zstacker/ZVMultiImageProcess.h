#ifndef ZVMULTIIMAGEPROCESS_H
#define ZVMULTIIMAGEPROCESS_H

#include "zstacker_export.h"
#include "ZVImgRecord.h"
#include "ZVMergeSkip.h"

#include <QList>
#include <QObject>
#include <QString>
#include <opencv2/core.hpp>

#include <atomic>

// Merge worker that fuses a focus series into one sharp image (EDF) or averages a series (HDR).
// It runs one job on the thread it was moved to and reports through its two signals.
class ZSTACKER_EXPORT ZVMultiImageProcess : public QObject
{
    Q_OBJECT

public:
    // Constructs an idle worker without parent, with an empty list and an empty result.
    ZVMultiImageProcess();
    // Releases the list and the result.
    ~ZVMultiImageProcess() override;

    // Replaces *@p img by its top-left view whose rows and columns are multiples of 4.
    void cutImageToFourMultiplier(cv::Mat* img);

    // Fuses the frame @p src into the accumulated frame @p dst over @p levels levels; unfusable records stay untouched.
    static void EDF(_tagZVIMG* src, _tagZVIMG* dst, int levels);

    // Returns the images the last job left out, in list order, and why; when the job failed
    // before its first step, the images that made it fail. Read it after the finished signal.
    ZVMergeSkipList GetSkippedImages() const;
    // Asks the job to stop: it stops at its next image, its reads ahead decode nothing more, and
    // it ends with the finished signal carrying null. Thread-safe; also before the job starts.
    void RequestStop();
    // Returns whether RequestStop() was called. Thread-safe.
    bool IsStopRequested() const;

    using ReadImageFileFunction = cv::Mat (*)(const QString& path, int flags, cv::MatAllocator* allocator);
    // The reader of the job's image files, called on the job's thread and its reads ahead;
    // ZVImageConvert::ReadImageFile unless replaced.
    static ReadImageFileFunction s_pfnReadImageFile;

    QList<QString> m_listImagePath;
    cv::Mat m_matResult;

signals:
    // Reports the progress of the running job.
    void sglMultiImageProcessStatus(const QString& text);
    // Reports the end of the job with the address of m_matResult, or null when it failed.
    void sglMultiImageProcessFinished(void* dst);

public slots:
    // Fuses the listed images into one image with extended depth of field.
    void slotStartEDF();
    // Averages the listed images in YUV.
    void slotStartHDR();

private:
    // The images the job left out; written by the job's thread before its finished signal.
    ZVMergeSkipList m_listSkipped;
    std::atomic_bool m_bStopRequested{false};
};

#endif // ZVMULTIIMAGEPROCESS_H
