#include "ZVImgCore.h"

#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"
#include "ZVImageDye.h"

#include <QImage>

#include <climits>
#include <cmath>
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

// Returns 100 x @p gamma in single precision, truncated toward zero; values beyond int saturate
// and a value that is not a number stores 0, since converting those would be undefined.
int storedGamma(float gamma)
{
    const float scaled = 100.0f * gamma;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 2147483648.0f)
        return INT_MAX;
    if (scaled <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(scaled);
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
        core.m_pImage = ZVImageConvert::ConvertCvToQImage(ZVImgCore::s_curImg, core.m_pImage, core.m_pBrush);
    core.Notify(ZVIMG_NOTIFY_IMAGE_CHANGED, nullptr);
}

} // namespace

bool ZVImgCore::Bright(int value)
{
    m_nCurAdjustMode = KindBright;
    if (value == m_tImgParam.tBrightness.nValue)
        return false;
    m_bModified = true;
    m_tImgParam.tBrightness.nValue = value;
    CalculateAdjustMat();
    m_nRunBrightness = value;
    if (baseMatchesWorkingImage(m_matAdjust))
        ZVImageAdjust::LightEx(m_nRunBrightness, m_nRunContrast, m_matAdjust, s_curImg);
    finishAdjustment(*this);
    return true;
}

bool ZVImgCore::Contrast(int value)
{
    m_nCurAdjustMode = KindContrast;
    if (value == m_tImgParam.tContrast.nValue)
        return false;
    m_bModified = true;
    m_tImgParam.tContrast.nValue = value;
    CalculateAdjustMat();
    m_nRunContrast = value;
    if (baseMatchesWorkingImage(m_matAdjust))
        ZVImageAdjust::LightEx(m_nRunBrightness, m_nRunContrast, m_matAdjust, s_curImg);
    finishAdjustment(*this);
    return true;
}

bool ZVImgCore::Gamma(float value)
{
    m_nCurAdjustMode = KindGamma;
    if (m_tImgParam.tGamma.nValue / 100.0 == static_cast<double>(value))
        return false;
    m_bModified = true;
    m_tImgParam.tGamma.nValue = storedGamma(value);
    CalculateAdjustMat();
    if (baseMatchesWorkingImage(m_matAdjust))
        ZVImageAdjust::GammaEx(value, m_matAdjust, s_curImg);
    finishAdjustment(*this);
    return true;
}

bool ZVImgCore::Saturate(int value)
{
    m_nCurAdjustMode = KindSaturate;
    if (value == m_tImgParam.tSaturation.nValue)
        return false;
    m_bModified = true;
    m_tImgParam.tSaturation.nValue = value;
    CalculateAdjustMat();
    if (baseMatchesWorkingImage(m_matAdjust))
        ZVImageAdjust::SaturateEx(value, m_matAdjust, s_curImg);
    finishAdjustment(*this);
    return true;
}

bool ZVImgCore::Sharpen(int value)
{
    m_nCurAdjustMode = KindSharpen;
    if (value == m_tImgParam.tSharpen.nValue)
        return false;
    m_bModified = true;
    m_tImgParam.tSharpen.nValue = value;
    CalculateAdjustMat();
    reduceSixteenBitBase(m_matAdjust);
    if (baseMatchesWorkingImage(m_matAdjust))
        ZVImageAdjust::SharpenEx(value, m_matAdjust, s_curImg);
    finishAdjustment(*this);
    return true;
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
        m_matAdjust = s_curImg.clone();
    } catch (const std::exception&) {
        m_matAdjust.release();
        m_nLastAdjustMode = 0;
    }
}

void ZVImgCore::MatCurCloneToBak()
{
    try {
        s_bakImg = s_curImg.clone();
    } catch (const std::exception&) {
    }
    m_nLastAdjustMode = 0;
}

void ZVImgCore::MatBakCloneToCur()
{
    m_tImgParam.tBrightness.nValue = 0;
    m_tImgParam.tContrast.nValue = 0;
    m_tImgParam.tSaturation.nValue = 0;
    m_tImgParam.tSharpen.nValue = 0;
    m_tImgParam.tGamma.nValue = 100;
    try {
        s_curImg = s_bakImg.clone();
    } catch (const std::exception&) {
    }
    m_nLastAdjustMode = 0;
}

void ZVImgCore::Dye(int r, int g, int b, bool optimize, bool brightestAsGrey)
{
    m_bModified = true;
    m_bDyed = true;
    m_colorDye.setRgb(r, g, b);
    try {
        ZVImageDye::Dye(s_bakImg, s_curImg, r, g, b, optimize, brightestAsGrey);
    } catch (const std::exception&) {
    }
    m_bDyeOptimize = optimize;
    Notify(ZVIMG_NOTIFY_IMAGE_CHANGED, nullptr);
}
