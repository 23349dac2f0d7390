#ifndef ZVIMGCORE_H
#define ZVIMGCORE_H

#include "picmodel_export.h"
#include "ZVObserver.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <opencv2/core.hpp>

class QBrush;
class QImage;

// File information of an image; kept with the model, filled by no one.
struct _tagZVIMG_INFO
{
    qint64 llFileSize = 0;
    QString strFileName;
    QDateTime dtCreated;
    QDateTime dtModified;
    QDateTime dtRead;
};

// Fluorescence settings of an image; kept with the model, filled by no one.
struct tagZVIMG_PARAMFLUO
{
    int nExcitation = 0;
    int nEmission = 0;
    QString strDyeName;
    QColor color;
};

// Eight reserved bytes handed out by ZVImgCore::GetImageStructure.
struct _tagZVIMG_STRUCTURE
{
    qint64 llReserved = 0;
};

// One adjustable value with its range, default and step.
struct _tagZVPARAM_RANGE
{
    bool bEnable;
    int nMin;
    int nMax;
    int nValue;
    int nDefault;
    int nStep;
};

// The adjustment parameters of an image; the value fields hold the last values applied.
struct _tagZVIMG_PARAM
{
    _tagZVPARAM_RANGE tHue{true, 0, 360, 0, 0, 1};
    _tagZVPARAM_RANGE tSaturation{true, -180, 180, 0, 0, 1};
    _tagZVPARAM_RANGE tBrightness{true, -255, 255, 0, 0, 1};
    _tagZVPARAM_RANGE tGamma{true, 1, 200, 100, 100, 100}; // value x 100
    _tagZVPARAM_RANGE tContrast{true, -80, 80, 0, 0, 1};
    _tagZVPARAM_RANGE tSharpen{true, 0, 30, 0, 0, 1};
};

// The model of one open image. Every model shares one working and one backup image; the
// pixels of the image of the active view are there, every other loaded image is parked in a
// pair of temporary files. All members are public: the workspace reads and writes some directly.
class PICMODEL_EXPORT ZVImgCore : public QObject, public ZVSubject
{
    Q_OBJECT

public:
    // Creates a model without an image, in temporary state 0.
    ZVImgCore();
    // Announces the destruction to the image channel and removes the temporary pair.
    ~ZVImgCore() override;

    // Does nothing: the image channel is joined through s_ObserverList.
    void Attach(ZVObserver* observer) override;
    // Removes the last occurrence of @p observer from this model's own list.
    void Detach(ZVObserver* observer) override;
    // Broadcasts @p code with @p data on the image channel.
    void Notify(int code, void* data) override;

    // Removes the last occurrence of @p observer from the image channel.
    static void DeleteObserver(ZVObserver* observer);
    // Broadcasts @p code with @p data on the image channel, last registered observer first.
    static void sNotify(int code, void* data);

    // Gives the model its file @p path and display image @p qimage (owned from now on); with an
    // empty path, parks the cv::Mat at @p mat in a new temporary pair. Returns true.
    bool SetImage(const QString& path, void* qimage, void* mat);
    // Loads this image into the working pair when it is not there; returns whether both hold pixels.
    bool BeforeDealing();
    // Parks the working pair in the temporary pair (@p park non-zero) or makes this image active (0).
    void ActivateTempImage(int park);
    // Returns the path of a file holding this image's working pixels, or an empty path when no
    // such file can be written.
    QString GetCurMatPath();
    // Writes this image to @p path; the suffix chooses the format. Takes @p path as the
    // model's path whether or not it was written.
    void SaveImage(const QString& path);
    // Writes this image to @p path (the suffix chooses the format) through a temporary file
    // renamed into place, and takes @p path as the model's path. Returns false, with the path
    // and any file at @p path unchanged, when nothing was written.
    bool SaveImageEx(const QString& path);
    // Writes this image as SaveImageEx above; on failure sets *@p reason to why (the system's
    // words, or a suffix that names no format it writes), else empties it.
    bool SaveImageEx(const QString& path, QString* reason);
    // Sets the working image back to the backup and broadcasts ZVIMG_NOTIFY_IMAGE_RESET.
    void ResetCurImage();
    // Returns this image's pixels read back from its temporary or its own file, or the parked
    // pixels it holds in memory while its temporary pair cannot be written.
    cv::Mat GetMat();
    // Returns the file-name part of m_strFilePath.
    QString GetImageFileName();
    // Returns whether both working images hold pixels.
    bool IsImageValid();
    // Returns the size of the display image, or an empty size without one.
    QSize GetImageSize() const;
    // Returns the address of m_tImgStructure.
    _tagZVIMG_STRUCTURE* GetImageStructure();
    // Returns a copy of the adjustment parameters.
    _tagZVIMG_PARAM GetImageParameter() const;
    // Rebuilds the display image from the working image; returns whether one was made.
    bool ConvertCvToQImage();
    // Returns the display image of @p pixels (@p old is reused or freed), or null when it cannot
    // be shown: 8-bit grey, BGR and BGRA images are shown through their own samples, without a
    // copy, which the image keeps alive; 16-bit grey by an 8-bit copy of its high bytes; other
    // types as ZVImageConvert::ConvertCvToQImage shows them.
    static QImage* DisplayImage(const cv::Mat& pixels, QImage* old);
    // Returns the display image of the decoded file @p decoded, as DisplayImage shows it, that
    // also keeps the decoded samples for the first load of a model given this display image:
    // 16-bit grey and colour images are shown by an 8-bit copy of their high bytes and keep
    // their own samples beside it. Returns null when it cannot be shown.
    static QImage* FileDisplayImage(const cv::Mat& decoded);
    // Does nothing.
    void mouseMoveEvent(QPoint point);

    // Sets the brightness to @p value from the adjustment base; returns false when unchanged.
    bool Bright(int value);
    // Sets the contrast to @p value from the adjustment base; returns false when unchanged.
    bool Contrast(int value);
    // Applies gamma @p value to the adjustment base; returns false when unchanged.
    bool Gamma(float value);
    // Sets the saturation to @p value from the adjustment base; returns false when unchanged.
    bool Saturate(int value);
    // Sharpens the adjustment base with strength @p value; returns false when unchanged.
    bool Sharpen(int value);
    // Takes or keeps the adjustment base for the running adjustment.
    void CalculateAdjustMat();
    // Commits the working image into the backup.
    void MatCurCloneToBak();
    // Cancels: the working image becomes the backup and the values their defaults.
    void MatBakCloneToCur();
    // Applies: the working image is committed into the backup and the values go back to their
    // defaults, as MatCurCloneToBak and then MatBakCloneToCur leave them, with one copy.
    void ApplyAdjustment();
    // Dyes the backup into the working image with the colour (@p r, @p g, @p b).
    void Dye(int r, int g, int b, bool optimize, bool brightestAsGrey);

    // Turns (0) or mirrors (1 left to right, 2 top to bottom) both working images.
    void RotateImage(int mode);
    // Steps the display zoom in (@p direction above 0) or out; returns false when nothing was done.
    bool SetShowScaling(int direction);
    // Offers the working image as a new view; this image falls back to its backup.
    void NewView();
    // Broadcasts ZVIMG_NOTIFY_NEW_VIEW with the cv::Mat at @p image.
    void NotifyCreateNewView(QString name, void* image, bool prefix);
    // Offers the clipped rectangle of the working image as a new view.
    void CropImage(int x, int y, int width, int height);
    // Offers the working image converted to the OpenCV type @p mode as a new view.
    void ConvertColorMode(int mode);
    // Offers planes of @p image as new views.
    void SplitNewView(QStringList names, cv::Mat& image, int first, int second, int third, int single);
    // Stores @p point as the composite offset and broadcasts ZVIMG_NOTIFY_OFFSET_CHANGED.
    void SetOffsetPoint(QPoint point);
    // Broadcasts ZVIMG_NOTIFY_CURRENT_IMAGE with @p name.
    void SetCurrentImage(QString name);
    // Returns whether the working image has one channel.
    bool IsImageSingleChannel();
    // Does nothing.
    void AutoMeasureDetectAllShape();
    // Returns true and leaves @p result untouched.
    bool AutoMeasureDetectNearestShape(int type, const QVector<QPointF>& points, QVector<QPointF>& result);

    // Fills @p histogram (256 bins scaled to 0..1000) from the display image's @p channel.
    void calcHistogram(int channel, int* histogram);
    // Stretches the working image in place between its 1 % grey percentiles.
    void EqualizeHistogram();
    // Sets @p dst to @p src stretched between two grey percentiles; writes nothing for a
    // percentage below 0 or not a number, and copies @p src when no range is left to stretch.
    void BrightnessAndContrastAuto(const cv::Mat& src, cv::Mat& dst, float clipHistPercent);
    // Sets the working image to the levels of the backup on @p channel between @p low and @p high;
    // levels that change no value give the backup itself, shared until the next edit.
    void AdjustLevels(int channel, int low, int high);
    // Sets the working image to the thresholded grey of the backup; returns the threshold used,
    // or 0 with the working image unchanged when the backup is empty or the arguments are refused.
    double Threshold(double threshold, double maxValue, int type);
    // Sets the working image to the Gaussian blur of the backup with radius @p radius.
    void GaussianBlur(int radius);
    // Sets the working image to the box (1), median (2) or Gaussian blur of the backup.
    void Smooth(int method, int radius);
    // Sets the working image to the backup with colour planes cleared or inverted.
    void ColorDecomposition(int mode, int channel);
    // Returns "Mono 8bpp", "Mono 16bpp", "Color 8bpp" or "Color 16bpp" for the working image.
    QString GetImageType();

    _tagZVIMG_INFO m_tImgInfo;
    _tagZVIMG_PARAM m_tImgParam;
    _tagZVIMG_STRUCTURE m_tImgStructure;
    QBrush* m_pBrush;                 // owned; handed to every display conversion
    QImage* m_pImage;                 // display image of the working pixels; owned
    float m_fShowScaling;             // display zoom
    QColor m_colorDye;                // colour of the last dye
    bool m_bDyed;
    bool m_bDyeOptimize;
    QPoint m_ptOffset;                // offset in a fluorescence composite
    tagZVIMG_PARAMFLUO m_tParamFluo;
    cv::Mat m_matAdjust;              // base image of the running adjustment
    int m_nLastAdjustMode;            // kind the base was taken for; 0 for none
    int m_nCurAdjustMode;             // kind of the running adjustment
    QList<ZVObserver*> m_lstObserver; // touched only by Detach
    QString m_strFilePath;            // file path; empty for an image never saved
    QString m_strOrgName;             // the path SetImage received
    bool m_bModified;                 // changed since it was opened
    QString m_strTempCurPath;         // temporary file of the working pixels; empty until named
    QString m_strTempBakPath;         // temporary file of the backup pixels
    int m_nTempState;                 // 0 file only, 1 loaded, 2 parked, 3 reload pending
    cv::Mat m_matHeldCur;             // parked working pixels while the temporary pair cannot be written
    cv::Mat m_matHeldBak;             // parked backup pixels likewise; both empty while the pair holds them
    cv::Mat m_matFileSamples;         // the decoded file the display image shows, while only the file is loaded (state 0)
    int m_nRunBrightness = 0;         // brightness set since the shared brightness and contrast base was taken
    int m_nRunContrast = 0;           // contrast set since that base was taken

    static cv::Mat s_curImg;                  // working image shared by every model
    static cv::Mat s_bakImg;                  // backup image shared by every model
    static int s_count;                       // first number tried for the next temporary pair
    static QList<ZVObserver*> s_ObserverList; // receivers of the image channel
    static QString s_szCurDir;
};

#endif // ZVIMGCORE_H
