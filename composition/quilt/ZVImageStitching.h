#ifndef ZVIMAGESTITCHING_H
#define ZVIMAGESTITCHING_H

#include "quilt_export.h"
#include "ZVImgRecord.h"
#include "ZVMergeSkip.h"

#include <QList>
#include <QObject>
#include <QString>
#include <opencv2/core.hpp>

#include <atomic>

class ZVStitchingAlgorithm;

// Stitching worker: builds a panorama from a list of overlapping image files on a thread of its
// own, or live from camera records handed in one per call.
class QUILT_EXPORT ZVImageStitching : public QObject
{
    Q_OBJECT

public:
    // Creates an idle worker with its algorithm object, an empty list and an empty result.
    ZVImageStitching();
    // Deletes the header record and the algorithm object and releases every image.
    ~ZVImageStitching() override;

    // Stitches one camera frame into the live panorama; returns the header record, or null for a null or unusable frame.
    _tagZVIMG* Stitching(_tagZVIMG* frame, int checkMode, int scaleDivisor, int cornerParam);
    // Cuts the panorama to its content box into the result; returns false when there is nothing to cut.
    bool CutEdge();
    // Cuts as CutEdge() and returns the header record describing the result, or @p src when nothing was cut.
    _tagZVIMG* CutEdge(_tagZVIMG* src);
    // Returns the header record describing the result (a byte copy of @p src otherwise), or null without a result.
    _tagZVIMG* GetImageStitching(_tagZVIMG* src);
    // Writes the result to @p path in the format of its suffix; returns false when nothing could be written.
    bool SaveImageStitching(const QString& path);
    // Paints the uncovered pixels of the result in (c0, c1, c2); returns false when there is no result.
    bool ChangeStitchingBackground(int c0, int c1, int c2);
    // Returns the content box's width x height x 3, saturated to the int range.
    int GetCurImageSize();
    // Returns the content box's width and height.
    cv::Size GetCurSize();
    // Returns true when the last registration had more than 10 consensus pairs.
    bool IsOffsetPointValid();
    // Returns the last registration's offset when it had at least 11 consensus pairs, else (0, 0).
    cv::Point GetOffsetPosition();
    // Returns the top-left corner of the last placed image in the panorama.
    cv::Point GetCurrentPosition();
    // Returns the images the last merge job left out, in list order, and why; when the job failed
    // before its first step, the images that made it fail. Read it after the finished signal.
    ZVMergeSkipList GetSkippedImages() const;
    // Asks the merge job to stop: it stops at its next image, its read ahead decodes nothing
    // more, and it ends with the finished signal carrying null. Thread-safe; also before the
    // job starts.
    void RequestStop();
    // Returns whether RequestStop() was called. Thread-safe.
    bool IsStopRequested() const;

    using ReadImageFileFunction = cv::Mat (*)(const QString& path, int flags, cv::MatAllocator* allocator);
    // The reader of the job's image files, called on the job's thread and its reads ahead;
    // ZVImageConvert::ReadImageFile unless replaced.
    static ReadImageFileFunction s_pfnReadImageFile;
    // Starts the spare panorama: twice @p img's size with @p img centred.
    void initResultMat(cv::Mat* img);
    // Grows the spare panorama by one recorded image size where the next image would reach an edge.
    void extendResultMat(cv::Mat* img);
    // Takes @p img at the spare position into the spare content box and records it as the cut box.
    void findCutPoint(cv::Mat* img);

    ZVStitchingAlgorithm* m_pStitchingAlgorithm;
    int m_nSpareRows;
    int m_nSpareCols;
    cv::Point m_ptSparePos;
    int m_nSpareImageRows;
    int m_nSpareImageCols;
    cv::Point m_ptSpareOffset;
    cv::Point m_ptSpareCutTopLeft;
    cv::Point m_ptSpareCutBottomRight;
    cv::Point m_ptSpareTopLeft;
    cv::Point m_ptSpareBottomRight;
    cv::Mat m_matResult;
    cv::Mat m_matPanoramaSpare;
    int m_nStitchIndex;
    cv::Mat m_matPrevTile;
    _tagZVIMG* m_pImgHeader;
    QList<QString> m_listImagePath;
    cv::Point m_ptTopLeft;
    cv::Point m_ptBottomRight;
    cv::Mat m_matPanorama;
    float m_fMinOverlap;
    float m_fMaxOverlap;

signals:
    // Reports the progress of a merge job.
    void sglMultiImageProcessStatus(const QString& text);
    // Hands over the address of m_matResult, or null when the job was refused.
    void sglMultiImageProcessFinished(void* dst);
    // Declared for the workspace's connection; never emitted.
    void sglSystemMemoryNotEnough();

public slots:
    // Runs the whole merge job over m_listImagePath and ends with the finished signal.
    void slotStartStitching();

private:
    bool runStitching();
    // Registers @p img against the reference tile and blends it in when the step is accepted;
    // returns whether it was placed.
    bool stitchStep(cv::Mat& img);
    bool isAccepted(int frameRows, int frameCols) const;
    void describe(_tagZVIMG* src, const cv::Mat& image);

    // Size of the first frame of a live panorama; later frames must match it.
    cv::Size m_sizeLiveFrame;
    // The images the merge job left out; written by the job's thread before its finished signal.
    ZVMergeSkipList m_listSkipped;
    std::atomic_bool m_bStopRequested{false};
};

#endif // ZVIMAGESTITCHING_H
