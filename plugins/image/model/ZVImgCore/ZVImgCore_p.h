#ifndef ZVIMGCORE_P_H
#define ZVIMGCORE_P_H

#include <QString>
#include <opencv2/core.hpp>

class ZVImgCore;

// Helpers shared by the source files of the image model; not part of its interface.
namespace ZVImgCorePrivate
{
// Returns the folder of the temporary pairs, ending in a slash.
QString tempFolder();

// Gives @p core a new temporary pair whose files it reserves, and removes the files of the
// pair it replaces.
void nameNewPair(ZVImgCore& core);

// Gives @p core a temporary pair when it has none.
void ensurePair(ZVImgCore& core);

// Writes @p image to @p path (format from the suffix, no encoder parameters); 16-bit samples
// keep their high byte for formats without 16-bit samples. Returns false when nothing was written.
bool writeImage(const QString& path, const cv::Mat& image);
}

#endif // ZVIMGCORE_P_H
