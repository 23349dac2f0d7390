#ifndef ZVMEACALIBRATION_H
#define ZVMEACALIBRATION_H

#include "ZVMeaRecords.h"

namespace ZVTest
{
// Returns the calibration "10x" of 0.25 μm per pixel (100 μm over 400 pixels) made on an image
// of @p imageSize ("2592x1944"): a view of half that width shows a scale factor of 2.
inline _tagZVCALIBRATION calibrationOf(const QString& imageSize)
{
    _tagZVCALIBRATION calibration;
    calibration.strName = QStringLiteral("10x");
    calibration.strUnit = QStringLiteral("μm");
    calibration.dLength = 100;
    calibration.dPixels = 400;
    calibration.dLengthPerPixel = 0.25;
    calibration.strImageSize = imageSize;
    return calibration;
}
} // namespace ZVTest

#endif // ZVMEACALIBRATION_H
