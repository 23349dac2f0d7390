#include "ZVImgCore.h"

#include "ZVBusyGuard.h"
#include "ZVImageConvert.h"
#include "picmodel_temp_p.h"

#include <QImage>
#include <opencv2/core.hpp>

#include <algorithm>
#include <exception>
#include <vector>

namespace
{

// The display zoom ladder: 0.125, then 0.25 to 5.0 in steps of 0.25.
constexpr float kLadder[] = {0.125f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 2.5f,
                             2.75f, 3.0f, 3.25f, 3.5f, 3.75f, 4.0f, 4.25f, 4.5f, 4.75f, 5.0f};
constexpr float kSmallest = 0.125f;
constexpr float kLargest = 5.0f;

float zoomedIn(float z)
{
    for (float step : kLadder) {
        if (step > kSmallest && step > z)
            return step;
    }
    return kLargest;
}

float zoomedOut(float z)
{
    if (z <= 0.25f)
        return kSmallest;
    if (z > kLargest)
        return kLargest;
    float result = kSmallest;
    for (float step : kLadder) {
        if (step < z)
            result = step;
    }
    return result;
}

} // namespace

void ZVImgCore::RotateImage(int mode)
{
    m_bModified = true;
    // The turned or mirrored image is made once, by OpenCV, into a new buffer; its copy goes
    // into the buffer of the backup it replaces where nothing else holds that buffer, which
    // costs no new memory: no more than three images are held at a time. A failure leaves the
    // pair as it was.
    const int state = m_nTempState;
    try {
        cv::Mat bak;
        if (mode == 0 || mode == 1 || mode == 2) {
            const uchar* replaced = s_bakImg.data;
            {
                const cv::Mat source = mode == 0 ? s_bakImg : s_curImg;
                auto turn = [&] {
                    if (mode == 0)
                        cv::rotate(source, bak, cv::ROTATE_90_CLOCKWISE);
                    else
                        cv::flip(source, bak, mode == 1 ? 1 : 0);
                };
                // A large image is turned aside, the window repainting meanwhile; the turn reads
                // its own headers of the pair and writes only its new image.
                ZVBusyGuard::RunLong(mode == 0 ? tr("Turning...") : tr("Mirroring..."), qint64(source.total()), turn,
                                     ZVBusyGuard::TurnAsidePixels);
            }
            if (m_nTempState != state && s_bakImg.data != replaced) {
                // Meanwhile this image was parked and another one loaded: the turned image goes
                // into this image's own pair, read when its view is active again.
                picmodel_p::parkPixels(*this, bak.clone(), bak);
                m_matAdjust.release();
                return;
            }
        } else {
            bak = s_bakImg;
        }
        cv::Mat cur = bak.data == s_bakImg.data ? cv::Mat() : picmodel_p::bufferOf(s_bakImg, bak.size(), bak.type());
        // New memory, where it is needed, is taken here (not from the arena of the thread aside);
        // the copy of a large image fills it aside. The backup's former buffer is the copy's
        // alone from here on.
        if (cur.empty())
            cur.create(bak.size(), bak.type());
        s_bakImg = bak;
        ZVBusyGuard::RunLong(mode == 1 || mode == 2 ? tr("Mirroring...") : tr("Turning..."), qint64(bak.total()),
                             [&bak, &cur] { bak.copyTo(cur); });
        s_curImg = cur;
        // Parked meanwhile, with the working pair still its own: the pair's files take the turn.
        if (m_nTempState != state && (m_nTempState == 2 || m_nTempState == 3))
            picmodel_p::parkPixels(*this, s_curImg, s_bakImg);
    } catch (const std::exception&) {
    }
    // A base kept from before would undo the turn or mirror at the next adjustment of the same
    // kind, whatever the image's size; without one the next adjustment takes the turned image.
    m_matAdjust.release();
}

bool ZVImgCore::SetShowScaling(int direction)
{
    const float z = m_fShowScaling;
    if (direction > 0 && z > kLargest)
        return false;
    if (direction < 0 && z < kSmallest)
        return false;
    m_fShowScaling = direction > 0 ? zoomedIn(z) : zoomedOut(z);
    Notify(ZVIMG_NOTIFY_ZOOM_CHANGED, nullptr);
    return true;
}

void ZVImgCore::NewView()
{
    // The source's parking and the new view are one step for the user: one busy state names it.
    const ZVBusyGuard busy(tr("Making the new view..."), qint64(s_curImg.total()) >= ZVBusyGuard::CopyAsidePixels);
    // Without pixels there is nothing to keep or to offer, and the display image must not be
    // replaced by an empty one.
    if (!s_bakImg.empty()) {
        // A parked image falls back to its backup wherever its pixels are kept; a loaded one
        // keeps them in the working pair whatever the write gives.
        try {
            if (m_nTempState == 2 || m_nTempState == 3)
                picmodel_p::parkPixels(*this, s_bakImg, s_bakImg);
            else
                picmodel_p::writePair(*this, s_bakImg, s_bakImg);
        } catch (const std::exception&) {
        }
        m_pImage = DisplayImage(s_bakImg, m_pImage);
    }
    if (!s_curImg.empty())
        Notify(ZVIMG_NOTIFY_NEW_VIEW, &s_curImg);
}

void ZVImgCore::NotifyCreateNewView(QString name, void* image, bool prefix)
{
    Q_UNUSED(name);
    Q_UNUSED(prefix);
    const cv::Mat* mat = static_cast<const cv::Mat*>(image);
    if (!mat || mat->empty())
        return;
    Notify(ZVIMG_NOTIFY_NEW_VIEW, image);
}

void ZVImgCore::CropImage(int x, int y, int width, int height)
{
    if (s_curImg.empty() || s_curImg.dims != 2)
        return;
    // 64-bit arithmetic: a large width added to a large x must not wrap into the image.
    const qint64 cols = s_curImg.cols;
    const qint64 rows = s_curImg.rows;
    const qint64 left = std::max(x, 0);
    const qint64 top = std::max(y, 0);
    qint64 w = qint64(width) + std::min(x, 0);
    qint64 h = qint64(height) + std::min(y, 0);
    if (left + w > cols)
        w = cols - left;
    if (top + h > rows)
        h = rows - top;
    if (w <= 0 || h <= 0)
        return;
    cv::Mat view;
    try {
        view = s_curImg(cv::Rect(int(left), int(top), int(w), int(h)));
    } catch (const std::exception&) {
        return;
    }
    Notify(ZVIMG_NOTIFY_NEW_VIEW, &view);
}

void ZVImgCore::ConvertColorMode(int mode)
{
    // A large image is converted aside, from a header copy of the working image, into a matrix
    // of the conversion's own; the new view is made from it afterwards, here.
    const cv::Mat source = s_curImg;
    cv::Mat converted;
    ZVBusyGuard::RunLong(tr("Making the new view..."), qint64(source.total()),
                         [&] { ZVImageConvert::ConvertColorMode(source, converted, mode); });
    NotifyCreateNewView(QStringLiteral("Convert"), &converted, true);
    // The new view keeps copies of its own: a large conversion is unmapped aside.
    ZVBusyGuard::RunLong(tr("Making the new view..."), qint64(converted.total()), [&converted] { converted.release(); },
                         ZVBusyGuard::TurnAsidePixels);
}

void ZVImgCore::SplitNewView(QStringList names, cv::Mat& image, int first, int second, int third, int single)
{
    std::vector<cv::Mat> planes;
    try {
        if (!image.empty()) {
            // The planes are copies: the new views may park and replace the image they come from.
            const cv::Mat source = image;
            ZVBusyGuard::RunLong(tr("Splitting channels..."), qint64(source.total()),
                                 [&] { cv::split(source, planes); });
        }
    } catch (const std::exception&) {
        return;
    }
    const int count = std::min(static_cast<int>(planes.size()), names.size());
    auto offer = [&](int index) {
        if (index >= 0 && index < count)
            NotifyCreateNewView(names.at(index), &planes[static_cast<size_t>(index)], true);
    };
    if (single < 3) {
        offer(single);
        return;
    }
    offer(first);
    offer(second);
    offer(third);
}

void ZVImgCore::SetOffsetPoint(QPoint point)
{
    m_ptOffset = point;
    Notify(ZVIMG_NOTIFY_OFFSET_CHANGED, nullptr);
}

void ZVImgCore::SetCurrentImage(QString name)
{
    Notify(ZVIMG_NOTIFY_CURRENT_IMAGE, &name);
}

bool ZVImgCore::IsImageSingleChannel()
{
    // A released matrix keeps its former type, so emptiness is asked first.
    return s_curImg.empty() || s_curImg.channels() == 1;
}

void ZVImgCore::AutoMeasureDetectAllShape()
{
}

bool ZVImgCore::AutoMeasureDetectNearestShape(int type, const QVector<QPointF>& points, QVector<QPointF>& result)
{
    Q_UNUSED(type);
    Q_UNUSED(points);
    Q_UNUSED(result);
    return true;
}
