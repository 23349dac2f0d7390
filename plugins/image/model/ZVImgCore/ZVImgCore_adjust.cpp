#include "ZVImgCore.h"

#include "ZVBusyGuard.h"
#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"
#include "ZVImageDye.h"
#include "picmodel_numeric_p.h"
#include "picmodel_temp_p.h"

#include <QCoreApplication>
#include <QImage>

#include <exception>

namespace
{

enum AdjustKind
{
    KindBright = 1,
    KindContrast = 2,
    KindGamma = 3,
    KindSaturate = 4,
    KindSharpen = 5
};

// Brightness and contrast are two settings of one table: a run of either shares one base, so
// that neither value is ever applied twice.
bool isLightKind(int kind)
{
    return kind == KindBright || kind == KindContrast;
}

// Returns 100 x @p gamma, the product in single precision, truncated toward zero.
int storedGamma(float gamma)
{
    return picmodel_p::truncToInt(100.0f * gamma);
}

// Returns whether the kernels can read the base and write the working image: a base that could
// not be taken is never run, so that a neutral value cannot replace the working image by it.
bool baseMatchesWorkingImage(const cv::Mat& base)
{
    const cv::Mat& cur = ZVImgCore::s_curImg;
    return !base.empty() && base.size() == cur.size() && base.type() == cur.type();
}

// The sharpening kernel takes 8-bit samples only: a 16-bit base keeps its high bytes, a grey
// one is spread over three channels, and the working image becomes a fresh 8-bit colour image.
void reduceSixteenBitBase(cv::Mat& base)
{
    if (base.empty() || base.depth() != CV_16U || (base.channels() != 1 && base.channels() != 3))
        return;
    try {
        cv::Mat reduced;
        ZVImageConvert::ConvertColorMode(base, reduced, CV_8UC3);
        if (reduced.empty())
            return;
        base = reduced;
        ZVImgCore::s_curImg.release();
        ZVImgCore::s_curImg = cv::Mat(base.size(), CV_8UC3, cv::Scalar::all(0));
    } catch (const std::exception&) {
    }
}

// Rebuilds the display image where the working pair holds this image, then announces the change.
// The old display image is handed to the converter, which replaces it and may refill its buffer:
// allocating a fresh image of a large frame on every slider step costs more than converting it.
void finishAdjustment(ZVImgCore& core)
{
    if (core.m_nTempState != 0 && core.m_nTempState != 3)
        core.m_pImage = ZVImgCore::DisplayImage(ZVImgCore::s_curImg, core.m_pImage);
    core.Notify(ZVIMG_NOTIFY_IMAGE_CHANGED, nullptr);
}

// The course every adjustment takes: record the kind, refuse an unchanged value, store the new
// one in @p param, take or keep the base and run @p kernel from it into the working image. The
// kernel of a large image runs aside, on header copies of the base and the working image, whose
// samples it writes in place: the view shows the preview's rows as they are made.
template <typename Kernel>
bool runAdjustment(ZVImgCore& core, int kind, _tagZVPARAM_RANGE& param, int stored, bool unchanged, Kernel kernel)
{
    core.m_nCurAdjustMode = kind;
    if (unchanged)
        return false;
    core.m_bModified = true;
    param.nValue = stored;
    core.CalculateAdjustMat();
    if (kind == KindBright)
        core.m_nRunBrightness = stored;
    else if (kind == KindContrast)
        core.m_nRunContrast = stored;
    else if (kind == KindSharpen)
        reduceSixteenBitBase(core.m_matAdjust);
    if (baseMatchesWorkingImage(core.m_matAdjust)) {
        // The kernels write into the working image's own memory.
        picmodel_p::separateWorkingImage();
        cv::Mat base = core.m_matAdjust;
        cv::Mat made = ZVImgCore::s_curImg;
        ZVBusyGuard::RunLong(QCoreApplication::translate("ZVImgCore", "Adjusting..."), qint64(base.total()),
                             [&base, &made, &kernel] { kernel(base, made); });
        if (made.data != ZVImgCore::s_curImg.data)
            ZVImgCore::s_curImg = made;
    }
    finishAdjustment(core);
    return true;
}

// The values of the parameter block at their defaults, and no base kept for the next adjustment.
void resetValues(ZVImgCore& core)
{
    _tagZVIMG_PARAM& param = core.m_tImgParam;
    param.tBrightness.nValue = 0;
    param.tContrast.nValue = 0;
    param.tSaturation.nValue = 0;
    param.tSharpen.nValue = 0;
    param.tGamma.nValue = 100;
    core.m_nLastAdjustMode = 0;
}

} // namespace

bool ZVImgCore::Bright(int value)
{
    return runAdjustment(*this, KindBright, m_tImgParam.tBrightness, value, value == m_tImgParam.tBrightness.nValue,
                         [this](cv::Mat& base, cv::Mat& made) {
                             ZVImageAdjust::LightEx(m_nRunBrightness, m_nRunContrast, base, made);
                         });
}

bool ZVImgCore::Contrast(int value)
{
    return runAdjustment(*this, KindContrast, m_tImgParam.tContrast, value, value == m_tImgParam.tContrast.nValue,
                         [this](cv::Mat& base, cv::Mat& made) {
                             ZVImageAdjust::LightEx(m_nRunBrightness, m_nRunContrast, base, made);
                         });
}

bool ZVImgCore::Gamma(float value)
{
    return runAdjustment(*this, KindGamma, m_tImgParam.tGamma, storedGamma(value),
                         m_tImgParam.tGamma.nValue / 100.0 == static_cast<double>(value),
                         [value](cv::Mat& base, cv::Mat& made) { ZVImageAdjust::GammaEx(value, base, made); });
}

bool ZVImgCore::Saturate(int value)
{
    return runAdjustment(*this, KindSaturate, m_tImgParam.tSaturation, value, value == m_tImgParam.tSaturation.nValue,
                         [value](cv::Mat& base, cv::Mat& made) { ZVImageAdjust::SaturateEx(value, base, made); });
}

bool ZVImgCore::Sharpen(int value)
{
    return runAdjustment(*this, KindSharpen, m_tImgParam.tSharpen, value, value == m_tImgParam.tSharpen.nValue,
                         [value](cv::Mat& base, cv::Mat& made) { ZVImageAdjust::SharpenEx(value, base, made); });
}

void ZVImgCore::CalculateAdjustMat()
{
    const bool sameRun = m_nLastAdjustMode != 0
        && (m_nLastAdjustMode == m_nCurAdjustMode || (isLightKind(m_nLastAdjustMode) && isLightKind(m_nCurAdjustMode)));
    m_nLastAdjustMode = m_nCurAdjustMode;
    // The size counts as much as the type: after a quarter turn a base of the old size would
    // put the unturned picture back.
    if (sameRun && m_matAdjust.type() == s_curImg.type() && m_matAdjust.size() == s_curImg.size())
        return;
    m_nRunBrightness = 0;
    m_nRunContrast = 0;
    try {
        // The base of the last run is refilled where it fits: the first preview of a large
        // image would otherwise wait for the page faults of a new one.
        picmodel_p::assignCopy(m_matAdjust, s_curImg);
    } catch (const std::exception&) {
        m_matAdjust.release();
        m_nLastAdjustMode = 0;
    }
}

void ZVImgCore::MatCurCloneToBak()
{
    try {
        // Into the memory of the backup it replaces, where nothing else holds it; a working
        // image that shares the backup's pixels is the backup already.
        if (!picmodel_p::workingIsBackup())
            picmodel_p::assignCopy(s_bakImg, s_curImg);
    } catch (const std::exception&) {
    }
    m_nLastAdjustMode = 0;
}

void ZVImgCore::MatBakCloneToCur()
{
    resetValues(*this);
    try {
        if (!picmodel_p::workingIsBackup())
            picmodel_p::assignCopy(s_curImg, s_bakImg);
    } catch (const std::exception&) {
    }
}

void ZVImgCore::ApplyAdjustment()
{
    MatCurCloneToBak();
    // The working image holds the backup's pixels already: a copy back would change nothing.
    resetValues(*this);
}

void ZVImgCore::Dye(int r, int g, int b, bool optimize, bool brightestAsGrey)
{
    m_bModified = true;
    m_bDyed = true;
    m_colorDye.setRgb(r, g, b);
    try {
        // The dye gives three channels of the source's depth, for 8- and 16-bit grey and colour;
        // other sources give no image, as the kernel leaves them.
        const int depth = s_bakImg.depth();
        const int channels = s_bakImg.channels();
        if ((depth == CV_8U || depth == CV_16U) && (channels == 1 || channels == 3)) {
            picmodel_p::assignMade(s_curImg, s_bakImg, CV_MAKETYPE(depth, 3), [&](const cv::Mat& from, cv::Mat& to) {
                cv::Mat source = from;
                ZVImageDye::Dye(source, to, r, g, b, optimize, brightestAsGrey);
            });
        } else {
            picmodel_p::separateWorkingImage();
            ZVImageDye::Dye(s_bakImg, s_curImg, r, g, b, optimize, brightestAsGrey);
        }
    } catch (const std::exception&) {
    }
    m_bDyeOptimize = optimize;
    Notify(ZVIMG_NOTIFY_IMAGE_CHANGED, nullptr);
}
