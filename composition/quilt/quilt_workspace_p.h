#ifndef QUILT_WORKSPACE_P_H
#define QUILT_WORKSPACE_P_H

#include <opencv2/core.hpp>

#include <vector>

namespace quilt_p
{
// Working buffers that an algorithm object keeps from one image to the next, so that a panorama
// of many tiles does not pay for fresh, untouched memory at every step. Nothing in them outlives
// the operation that fills them, so the images of the registration and the distance maps of the
// fusion, which a step uses one after the other, lie in one shared buffer.
struct Workspace
{
    // Buffers of one thread's share of the corner detection: a band of rows with its margin.
    struct Band
    {
        cv::Mat products[3]; // gradient products of the band and four rows on each side
        cv::Mat vertical[3]; // after the vertical smoothing pass
        cv::Mat smoothed[3]; // after both passes
    };

    // Buffers of one corner detection.
    struct Detection
    {
        cv::Mat gray;     // gray version of a registration input
        cv::Mat half;     // the detection image at half size
        cv::Mat response; // Harris response
        std::vector<Band> bands;
    };

    // One set per registration input; the overlap check of a step borrows them before the registration.
    Detection detection[2];
    cv::Mat distanceOld; // storage for the old content's distance map (its covered box only)
    cv::Mat distanceNew; // the new image's distance map when its inside is not all covered
    cv::Mat shared;      // the buffer that the storages above lie in
    cv::Vec3i sharedFor; // tile rows, tile columns and detection scale that the shared buffer is laid out for
};

// Lays out the detection images (gray, half size, response) of two tiles of @p rows x @p cols at
// detection scale @p detectScale, and the fusion's distance maps of such a tile, from the start
// of one shared buffer; nothing changes when it is laid out for these values already.
void shareWorkspace(Workspace& work, int rows, int cols, int detectScale);
}

#endif // QUILT_WORKSPACE_P_H
