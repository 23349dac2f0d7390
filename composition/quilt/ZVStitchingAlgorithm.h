#ifndef ZVSTITCHINGALGORITHM_H
#define ZVSTITCHINGALGORITHM_H

#include "quilt_export.h"

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace quilt_p
{
struct AlgorithmState;
struct Workspace;
}

// The per-step record that registration, checks and placement pass on to one another.
struct stitchflags
{
    int nMatchCount;  // pairs in the consensus of the last registration
    int nOffsetX;     // x of the new image's origin in the reference tile's coordinates
    int nOffsetY;     // y of the same
    int nPosX;        // x of the top-left corner of the last placed image in the panorama
    int nPosY;        // y of the same
    int nOverlapOk;   // 1 when the current step's check accepted the image, else 0
};

// Stitching parameters, acceptance limits and the per-step record, with every stage of the
// panorama: corners, descriptors, matching, registration, checks, fusion and placement.
class QUILT_EXPORT ZVStitchingAlgorithm
{
public:
    // Sets the default parameters, the lenient limits in use and an all-zero record.
    ZVStitchingAlgorithm();
    // Copies the parameters, limits and record of @p other; working buffers and spare panorama room are not shared.
    ZVStitchingAlgorithm(const ZVStitchingAlgorithm& other);
    // Copies the parameters, limits and record of @p other; working buffers and spare panorama room are not shared.
    ZVStitchingAlgorithm& operator=(const ZVStitchingAlgorithm& other);
    // Releases the panorama buffer and the working buffers.
    ~ZVStitchingAlgorithm();

    // Stores the scale divisor, corner parameter, check mode and strictness, and derives the detection scale.
    void SetParameter(int scaleDivisor, int cornerParam, int checkMode, int strict);

    // Appends a budget of well-spread Harris corners of @p gray to @p corners; returns 1.
    int FindHarrisCornerCoordianteFun(cv::Mat gray, std::vector<cv::Point>& corners);

    // Replaces @p descriptors with one 200-bin orientation histogram row (CV_16U) per corner.
    void NoRotaFeatureDescriber(cv::Mat gray, std::vector<cv::Point> corners, cv::Mat& descriptors);

    // Appends (second index, first index) pairs that pass the nearest-neighbour ratio test.
    void CalacDistanceIndexFun(cv::Mat first, cv::Mat second, std::vector<cv::Point>& pairs);

    // Appends the corner pairs named by @p pairs to @p pointsFirst and @p pointsSecond.
    void RoughMatchPoint(std::vector<cv::Point> cornersFirst, std::vector<cv::Point> cornersSecond,
                         std::vector<cv::Point> pairs, std::vector<cv::Point>& pointsFirst,
                         std::vector<cv::Point>& pointsSecond);

    // Appends the pairs supporting the best translation and writes it to @p dx and @p dy.
    void RansacMatchPointArrayFun(std::vector<cv::Point> pointsFirst, std::vector<cv::Point> pointsSecond,
                                  std::vector<cv::Point>& inliersFirst, std::vector<cv::Point>& inliersSecond,
                                  float& dx, float& dy);

    // Registers @p second against @p first, writing its origin in @p first and the consensus size; returns 0.
    int ImageOrvaneFun(cv::Mat first, cv::Mat second, int& offsetX, int& offsetY, int& count);

    // Copies the overlap of two separate images at the given offset into the two outputs.
    void TakeOutOverLapImage(cv::Point position, int offsetX, int offsetY, cv::Mat first, cv::Mat second,
                             cv::Mat& firstOverlap, cv::Mat& secondOverlap);

    // Copies the overlap of the last placed panorama region and the new image into the two outputs.
    void TakeOutOverLapImageFromOrvaneImage(cv::Point position, int offsetX, int offsetY, cv::Mat panorama,
                                            cv::Mat image, cv::Mat& panoramaOverlap, cv::Mat& imageOverlap);

    // Sets @p flag to 1 when the offset fits the image and brightness and sharpness agree within the limits in use, else 0.
    void CalacOverLapImageFlages(int offsetX, int offsetY, int imageRows, int imageCols, cv::Mat panoramaOverlap,
                                 cv::Mat imageOverlap, int& flag);

    // Writes the mean absolute difference of the smoothed half-size gray overlaps to @p diff.
    void CalacOverLapImageBright(cv::Mat first, cv::Mat second, float& diff);

    // Writes the difference of the mean second-derivative responses of the two overlaps to @p diff.
    void CalacOverLapImageDefinition(cv::Mat first, cv::Mat second, float& diff);

    // Returns the mean absolute difference of the two smoothed gray frames.
    int ImageMotionModel(cv::Mat previous, cv::Mat current);

    // Writes the weight of the old content (0..255, CV_8U) from the chamfer distances of both coverages.
    void WeightofTwoAreaFun(cv::Mat oldContent, cv::Mat newImage, cv::Mat& weight);

    // Blends @p oldContent into @p newImage's pixels by the feather weights; @p output refers to them.
    void TwoImageFusion(cv::Mat oldContent, cv::Mat newImage, cv::Mat& output);

    // Runs one step: creates the panorama on step 0, checks the new image, then registers it.
    void StitchingImage_offset(int stitchIndex, cv::Mat referenceTile, cv::Mat previousFrame, cv::Mat image,
                               cv::Point& topLeft, cv::Point& bottomRight, cv::Mat& panorama,
                               stitchflags& flags);

    // Grows the panorama as needed, fuses the new image into it and advances the position and content box.
    void StitchingImage_imageblend(cv::Mat panorama, cv::Mat image, stitchflags flags, cv::Point topLeft,
                                   cv::Point bottomRight, cv::Point position, cv::Point& topLeftOut,
                                   cv::Point& bottomRightOut, cv::Point& positionOut, cv::Mat& panoramaOut,
                                   cv::Mat& tileOut);

    // Adds one image height or width of uncovered border where the new image reaches an edge, shifting position and box.
    void BorderExpand(cv::Mat panorama, int imageRows, int imageCols, int offsetX, int offsetY, int testRows,
                      int testCols, int panoramaCols, int panoramaRows, cv::Point position, cv::Mat& panoramaOut,
                      cv::Point& positionOut, cv::Point topLeft, cv::Point bottomRight, cv::Point& topLeftOut,
                      cv::Point& bottomRightOut);

    // Applies the content-box rule for an image of the given size at @p position.
    void outputImageCoordate(cv::Point topLeft, cv::Point bottomRight, int unused1, int unused2, int imageRows,
                             int imageCols, cv::Point position, cv::Point& topLeftOut, cv::Point& bottomRightOut);

    // Raises every 0 byte of @p image in place (to 1 in one channel, to 2 in three); @p output refers to it.
    void JudgeImageChannel(cv::Mat image, cv::Mat& output);

    int m_nScaleDivisor;            // images are reduced by this divisor before registration and placement
    int m_nDetectScale;             // 2 when corners are found on the half-size image, else 1
    int m_nCornerParam;             // corner parameter of the corner budget
    int m_nImageWidth;              // reference width in working scale, set by the first step
    int m_nImageHeight;             // reference height in working scale, set by the first step
    int m_nMaxWidth;                // not read
    int m_nMaxHeight;               // not read
    int m_nMotionThreshold;         // mean frame difference limit in use
    int m_nStrictMotionThreshold;   // strict mean frame difference limit
    float m_fBrightThreshold;       // brightness difference limit in use
    float m_fSharpThreshold;        // sharpness difference limit in use
    float m_fStrictBrightThreshold; // strict brightness difference limit
    float m_fStrictSharpThreshold;  // strict sharpness difference limit
    int m_nCheckMode;               // 0: overlap similarity check; otherwise the stillness check
    int m_nStrict;                  // non-zero selects the strict limits
    stitchflags m_tStitchFlags;     // the per-step record

private:
    friend class ZVImageStitching;
    friend struct quilt_p::AlgorithmState;

    // Returns the working buffers kept from one image to the next, creating them on first use.
    quilt_p::Workspace& workspace();
    // Lets go of the working buffers; they are made again when next needed.
    void releaseWorkspace();

    // The last panorama handed out by growth: a region of a larger buffer with spare room to grow into.
    cv::Mat m_matPanoramaStore;
    // True when the panorama must stay continuous, so that growth leaves no room beside its rows.
    bool m_bContinuousPanorama;
    std::unique_ptr<quilt_p::Workspace> m_pWorkspace;
};

#endif // ZVSTITCHINGALGORITHM_H
