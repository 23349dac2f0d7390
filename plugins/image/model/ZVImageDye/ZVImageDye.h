#ifndef ZVIMAGEDYE_H
#define ZVIMAGEDYE_H

#include "tintkit_export.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QVector>
#include <opencv2/core.hpp>

// Low and high levels of the three byte positions of a 3-byte pixel (B, G, R).
struct tagZV_LEVELS
{
    ushort usLowB = 0;
    ushort usLowG = 0;
    ushort usLowR = 0;
    ushort usHighB = 255;
    ushort usHighG = 255;
    ushort usHighR = 255;
};

// One fluorophore: excitation and emission wavelengths in nm and its display colour.
struct tagZV_FLUO_TYPE
{
    qint32 nExcitation;
    qint32 nEmission;
    qint32 nRed;
    qint32 nGreen;
    qint32 nBlue;
};

// Pseudo-colouring, the fluorophore tables, the custom dye types and the fluorescence composite.
class TINTKIT_EXPORT ZVImageDye
{
public:
    // Constructs nothing: every member is static.
    ZVImageDye();

    // Replaces @p dst by @p src dyed with the colour (@p r, @p g, @p b), optionally after
    // automatic levels (@p optimize, 8-bit only) and with the brightest channel as grey.
    static void Dye(cv::Mat& src, cv::Mat& dst, int r, int g, int b, bool optimize, bool brightestAsGrey);

    // Fills g_mapFluo and m_vecSldFluo from the built-in tables on the first call.
    static void InitFluoDyeType();

    // Replaces the content of @p map by the custom dye types stored in the ini file @p path.
    static void LoadCustomDyeType(QMap<QString, QColor>& map, const QString& path);

    // Rewrites the ini file @p path from @p map; the old file stays when the new one cannot be written.
    static void SaveCustomDyeType(QMap<QString, QColor>& map, const QString& path);
    // Rewrites the ini file @p path from @p map as above; returns false, the old file whole, and
    // sets *@p reason (the system's words) when it cannot.
    static bool SaveCustomDyeType(const QMap<QString, QColor>& map, const QString& path, QString* reason);

    // Returns a new image owned by the caller holding the saturated sum of @p images, each shifted
    // by its offset, over their common region; null on bad counts, sizes, depths, channels or
    // regions. Images of another type are left as three-channel images by a composite that is
    // made, and untouched by one that is refused.
    static cv::Mat* Composite(QList<cv::Mat*>* images, QList<QPoint>* offsets);

    // Returns the composite of the colour images read from @p paths, or null (see above).
    static cv::Mat* Composite(QList<QString>* paths, QList<QPoint>* offsets);

    // Shows the size-mismatch message of the composite; tests replace it to stay headless.
    static void (*s_pfnSizeMessage)(const QString& title, const QString& text);

    static QMap<QString, tagZV_FLUO_TYPE> g_mapFluo;
    static QVector<QString> m_vecSldFluo;
    static bool bFluoDyeTypeInit;
};

// Sets @p low and @p high to the first and last used grey levels of @p data (widened when closer
// than 2); returns false for null data.
TINTKIT_EXPORT bool AutoCountHistoGray(uchar* data, int width, int height, ushort* low, ushort* high);

// Stretches the grey levels @p low..@p high of @p data to 0..255 in place; returns false for null data.
TINTKIT_EXPORT bool StretchLevelsGray(ushort low, ushort high, uchar* data, int width, int height);

// Sets @p levels to the used range of each byte position of the 3-byte pixels of @p data;
// returns false for null data.
TINTKIT_EXPORT bool AutoCountHistoRGB24(uchar* data, int width, int height, tagZV_LEVELS& levels);

// Stretches each byte position of the 3-byte pixels of @p data by @p levels in place; returns
// false for null data.
TINTKIT_EXPORT bool StretchLevelsRGB24(tagZV_LEVELS levels, uchar* data, int width, int height);

#endif // ZVIMAGEDYE_H
