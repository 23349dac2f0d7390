#ifndef LEVELS_H
#define LEVELS_H

#include "picmodel_export.h"

#include <opencv2/core.hpp>

namespace cv
{

// Levels of one channel: input black and white points, a midtone exponent divisor and output
// black and white points.
class PICMODEL_EXPORT Level
{
public:
    // Creates a level that maps every value to itself.
    Level();
    // Destroys the level.
    virtual ~Level();

    // Puts every field back to its default.
    void clear();
    // Maps the 256 entries of @p table in place; returns false, with the table untouched,
    // when the settings are refused.
    bool createColorTable(unsigned char* table);

    int shadow;
    float midtones;
    int highlight;
    int outShadow;
    int outHighlight;
};

// Levels of an 8-bit image: one level per colour channel and a composite level on top.
class PICMODEL_EXPORT Levels
{
public:
    // Creates four levels at their defaults.
    Levels();
    // Destroys the levels.
    virtual ~Levels();

    // Builds the tables of channels 0 (blue), 1 (green) and 2 (red); returns the composite's verdict.
    bool createColorTables(unsigned char (*tables)[256]);
    // Maps the channels of the 8-bit image @p src through the tables into @p dst (channels
    // beyond the third are copied). Returns 0 when done, 1 when the tables are refused and -1
    // for an empty source, a depth other than 8 bits or a destination fixed to another size or
    // type; @p dst is not touched unless 0 is returned.
    int adjust(cv::InputArray src, cv::OutputArray dst);

    Level composite;
    Level red;
    Level green;
    Level blue;
};

} // namespace cv

#endif // LEVELS_H
