#ifndef ZVHOSTSAMPLE_H
#define ZVHOSTSAMPLE_H

#include "host_export.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

// The sample folder that a newcomer opens first, made in code: a stained-tissue scene cut into
// six overlapping tiles (to stitch), a focus series (to fuse) and a noisy frame series (to
// average), every image an 8-bit colour PNG.
class HOST_EXPORT ZVHostSample
{
public:
    // Returns the scene the tiles are cut from (1280 x 608 pixels).
    static cv::Mat Scene();
    // Returns the rectangles of the tiles in the scene, in the order of their files: each one
    // overlaps the one before it.
    static QList<QRect> TileRects();
    // Returns the sharp original of the focus series.
    static cv::Mat FocusOriginal();
    // Returns the noiseless original of the frame series.
    static cv::Mat FramesOriginal();
    // Returns the files of the sample folder, in file-name order, as names without a folder.
    static QStringList FileNames();
    // Returns the names of the tiles, the focus series or the frame series (@p series "tile",
    // "focus" or "frame").
    static QStringList SeriesNames(const QString& series);
    // Returns whether @p folder holds every file of the sample.
    static bool IsComplete(const QString& folder);
    // Writes the sample into @p folder (made with its missing parents); files already there are
    // left alone. Returns false, with @p error set, when a file could not be written.
    static bool Write(const QString& folder, QString* error = nullptr);
};

#endif // ZVHOSTSAMPLE_H
