#ifndef PICMODEL_TEMP_P_H
#define PICMODEL_TEMP_P_H

#include <QString>
#include <QtGlobal>

class QImage;
#include <opencv2/core.hpp>

#include <functional>

class ZVImgCore;

// Helpers shared by the source files of the image model; not part of its interface.
namespace picmodel_p
{
// Returns the folder of the temporary pairs, ending in a slash.
QString tempFolder();

// Removes the files of the temporary pair of @p core, which then has none.
void removePair(ZVImgCore& core);

// Gives @p core a new temporary pair whose files it reserves, and removes the files of the
// pair it replaces.
void nameNewPair(ZVImgCore& core);

// Gives @p core a temporary pair when it has none or when the files it reserved are gone.
void ensurePair(ZVImgCore& core);

// Writes @p cur and @p bak into the temporary pair of @p core (named first when needed), aside
// when they are large. When either cannot be written, both files are emptied so that they hold
// no stale pixels. Returns whether the pair holds both images.
bool writePair(ZVImgCore& core, const cv::Mat& cur, const cv::Mat& bak);

// Parks @p cur and @p bak: in the temporary pair, or in copies that @p core holds in memory when
// the pair cannot be written.
void parkPixels(ZVImgCore& core, const cv::Mat& cur, const cv::Mat& bak);

// Writes @p image to @p path (format from the suffix, no encoder parameters); 16-bit samples
// keep their high byte for formats without 16-bit samples. Returns false when nothing was written.
bool writeImage(const QString& path, const cv::Mat& image);

// Encodes @p image in the format of @p path's suffix (as writeImage) and puts it at @p path
// through a temporary file renamed into place. Returns false, leaving @p path as it was and
// setting *@p reason, when the suffix names no format it writes or the file cannot be written.
bool saveImageFile(const QString& path, const cv::Mat& image, QString* reason);

// Returns the samples that the display image @p image shows without a copy (made by
// ZVImgCore::DisplayImage), or an empty matrix.
cv::Mat sharedSamples(const QImage* image);

// Puts the display image @p image at @p path through a temporary file renamed into place.
// Returns false, leaving @p path as it was and setting *@p reason, when its format is unknown or
// it cannot be written.
bool saveDisplayFile(const QString& path, const QImage& image, QString* reason);

// Returns a matrix of @p size and @p type over the memory of @p buffer when nothing but
// @p buffer holds that memory and it has as many bytes in one piece; otherwise an empty matrix.
// Its pages are in place already: a new image of hundreds of megabytes costs more in page
// faults than in copying.
cv::Mat bufferOf(const cv::Mat& buffer, cv::Size size, int type);

// Sets @p target to an image of @p source's size and @p type that @p fill writes from a header
// of @p source, aside when @p source has 2^23 pixels or more. The image is made in @p target's
// own memory where bufferOf allows, else in memory taken here, on the calling thread; meanwhile
// @p target shows @p source itself, never a half-made image. @p fill must give its destination
// the size and type it was handed, without allocating.
void assignMade(cv::Mat& target, const cv::Mat& source, int type,
                const std::function<void(const cv::Mat& from, cv::Mat& to)>& fill);

// Returns whether the working image is the backup's own pixels, shared: restoring or committing
// one into the other then changes nothing.
bool workingIsBackup();

// Gives the working image memory of its own, holding the same pixels, when it shares the
// backup's: the backup shares the working image's pixels until the first edit, and everything
// that writes into the working image's memory calls this first.
void separateWorkingImage();

// Sets @p target to a copy of @p source, as assignMade makes it.
void assignCopy(cv::Mat& target, const cv::Mat& source);
}

#endif // PICMODEL_TEMP_P_H
