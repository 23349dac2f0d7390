#include "ZVImgMgr.h"

#include "ZVImageConvert.h"
#include "ZVImageDye.h"
#include "ZVImgCore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <exception>
#include <vector>

namespace
{
// No preview picture is wider than this; the panel shows it some 350 pixels wide.
constexpr int kPreviewMaxWidth = 1024;

// Where a model's pixels come from when it does not hold the working pair, and whether they
// changed since a preview copy was made of them.
struct Stamp
{
    const ZVImgCore* core = nullptr;
    int state = -1;
    QString path;
    qint64 fileSize = -1;
    QDateTime modified;
    const uchar* held = nullptr;

    bool operator==(const Stamp& other) const
    {
        return core == other.core && state == other.state && path == other.path && fileSize == other.fileSize
               && modified == other.modified && held == other.held;
    }
};

// A preview-size copy of one manager's image, kept between previews.
struct PreviewCopy
{
    Stamp stamp;
    cv::Size fullSize;
    cv::Mat pixels; // 8-bit colour, the full image reduced by the preview factor
};

QHash<const ZVImgMgr*, PreviewCopy>& previewCopies()
{
    // Never destroyed: a manager that outlives the statics still finds it from its destructor.
    static auto* copies = new QHash<const ZVImgMgr*, PreviewCopy>();
    return *copies;
}

// The working pair is this model's while it is loaded; other models hold their pixels parked
// (in memory or in their temporary pair) or in their own file.
bool holdsWorkingPair(const ZVImgCore& core)
{
    return core.m_nTempState == 1;
}

Stamp stampOf(const ZVImgCore& core)
{
    Stamp stamp;
    stamp.core = &core;
    stamp.state = core.m_nTempState;
    stamp.held = core.m_matHeldCur.empty() ? nullptr : core.m_matHeldCur.data;
    stamp.path = core.m_strTempCurPath.isEmpty() ? core.m_strFilePath : core.m_strTempCurPath;
    const QFileInfo info(stamp.path);
    if (info.isFile()) {
        stamp.fileSize = info.size();
        stamp.modified = info.lastModified();
    }
    return stamp;
}

// Returns the model's current pixels (a header on the working image while the model holds it),
// or an empty matrix when they cannot be read.
cv::Mat currentPixels(ZVImgCore& core)
{
    if (holdsWorkingPair(core))
        return ZVImgCore::s_curImg;
    return core.GetMat();
}

// Returns the preview factor of an image of width @p width: the smallest whole divisor that
// brings it to the preview width at most.
int previewFactor(int width)
{
    return std::max(1, (width + kPreviewMaxWidth - 1) / kPreviewMaxWidth);
}

// Returns @p full reduced by @p factor as 8-bit colour.
cv::Mat reduced(const cv::Mat& full, int factor)
{
    const int width = std::max(1, full.cols / factor);
    const int height = std::max(1, full.rows / factor);
    cv::Mat source = full;
    // A whole multiple of the factor takes OpenCV's fast area average.
    if (width * factor <= full.cols && height * factor <= full.rows)
        source = full(cv::Rect(0, 0, width * factor, height * factor));
    cv::Mat small;
    if (factor == 1)
        small = source;
    else
        cv::resize(source, small, cv::Size(width, height), 0.0, 0.0, cv::INTER_AREA);
    cv::Mat colour;
    ZVImageConvert::ConvertColorMode(small, colour, CV_8UC3);
    if (!colour.empty() && colour.data == full.data)
        colour = colour.clone();
    return colour;
}

// Fills @p copy with the preview of @p mgr's image, reading the image only when the copy kept
// from an earlier preview no longer matches it. Returns false when the image cannot be read.
bool previewOf(const ZVImgMgr* mgr, ZVImgCore& core, PreviewCopy& copy)
{
    if (holdsWorkingPair(core)) {
        // The working image changes in place without a sign the manager sees: reduced anew.
        const cv::Mat& full = ZVImgCore::s_curImg;
        if (full.empty())
            return false;
        copy.stamp = Stamp();
        copy.fullSize = full.size();
        copy.pixels = reduced(full, previewFactor(full.cols));
        return !copy.pixels.empty();
    }

    QHash<const ZVImgMgr*, PreviewCopy>& copies = previewCopies();
    const Stamp stamp = stampOf(core);
    const auto it = copies.constFind(mgr);
    if (it != copies.constEnd() && it->stamp == stamp && !it->pixels.empty()) {
        copy = *it;
        return true;
    }
    const cv::Mat full = currentPixels(core);
    if (full.empty())
        return false;
    copy.stamp = stamp;
    copy.fullSize = full.size();
    copy.pixels = reduced(full, previewFactor(full.cols));
    if (copy.pixels.empty())
        return false;
    if (!copies.contains(mgr)) {
        // Keyed by address: the entry goes with its manager, before the address can be reused.
        QObject::connect(mgr, &QObject::destroyed, [mgr]() { previewCopies().remove(mgr); });
    }
    copies.insert(mgr, copy);
    return true;
}

// Returns whether images of @p size moved by @p offsets still share a region.
bool shareRegion(const cv::Size& size, const QList<QPoint>& offsets)
{
    qint64 minX = offsets.first().x(), maxX = minX;
    qint64 minY = offsets.first().y(), maxY = minY;
    for (const QPoint& p : offsets) {
        minX = std::min<qint64>(minX, p.x());
        maxX = std::max<qint64>(maxX, p.x());
        minY = std::min<qint64>(minY, p.y());
        maxY = std::max<qint64>(maxY, p.y());
    }
    return qint64(size.width) - (maxX - minX) > 0 && qint64(size.height) - (maxY - minY) > 0;
}

// Returns @p composite (8-bit colour) as a new display picture, or null.
QImage* toPicture(const cv::Mat& composite)
{
    auto* picture = new QImage(composite.cols, composite.rows, QImage::Format_RGB888);
    if (picture->isNull()) {
        delete picture;
        return nullptr;
    }
    cv::Mat view(composite.rows, composite.cols, CV_8UC3, picture->bits(), static_cast<size_t>(picture->bytesPerLine()));
    cv::cvtColor(composite, view, cv::COLOR_BGR2RGB);
    return picture;
}

// Gives the composite's failures one result; sizes that differ are reported before this.
int preview(const QList<ZVImgMgr*>& managers, const QList<QPoint>& offsets)
{
    std::vector<PreviewCopy> copies(static_cast<size_t>(managers.size()));
    for (int i = 0; i < managers.size(); ++i) {
        if (!previewOf(managers.at(i), *managers.at(i)->m_pImgCore, copies[static_cast<size_t>(i)]))
            return ZVIMG_RETURN_FAILED;
    }
    const cv::Size size = copies.front().fullSize;
    for (const PreviewCopy& copy : copies) {
        if (copy.fullSize != size)
            return ZVIMG_RETURN_SIZE_MISMATCH;
    }
    if (!shareRegion(size, offsets))
        return ZVIMG_RETURN_FAILED;

    // The preview lays the reduced images over each other with the offsets reduced alike.
    const int factor = previewFactor(size.width);
    QList<cv::Mat> small;
    QList<cv::Mat*> images;
    QList<QPoint> smallOffsets;
    for (size_t i = 0; i < copies.size(); ++i) {
        small.append(copies[i].pixels);
        const QPoint& p = offsets.at(static_cast<int>(i));
        smallOffsets.append(QPoint(qRound(double(p.x()) / factor), qRound(double(p.y()) / factor)));
    }
    for (cv::Mat& m : small)
        images.append(&m);
    cv::Mat* composite = ZVImageDye::Composite(&images, &smallOffsets);
    if (!composite)
        return ZVIMG_RETURN_FAILED;
    QImage* picture = toPicture(*composite);
    delete composite;
    if (!picture)
        return ZVIMG_RETURN_FAILED;
    // The picture passes to the receiver of event 10, the composite panel, which deletes it.
    ZVImgCore::sNotify(ZVIMG_NOTIFY_PREVIEW_IMAGE, picture);
    return ZVIMG_RETURN_OK;
}

int fullComposite(const QList<ZVImgMgr*>& managers, QList<QPoint> offsets)
{
    QList<cv::Mat> full;
    for (ZVImgMgr* mgr : managers) {
        const cv::Mat pixels = currentPixels(*mgr->m_pImgCore);
        if (pixels.empty())
            return ZVIMG_RETURN_FAILED;
        full.append(pixels);
    }
    for (const cv::Mat& m : full) {
        if (m.size() != full.first().size())
            return ZVIMG_RETURN_SIZE_MISMATCH;
    }
    if (!shareRegion(full.first().size(), offsets))
        return ZVIMG_RETURN_FAILED;
    // The composite may leave its images converted to three channels: it gets headers of its own,
    // never the working image itself.
    QList<cv::Mat*> images;
    for (cv::Mat& m : full)
        images.append(&m);
    cv::Mat* composite = ZVImageDye::Composite(&images, &offsets);
    if (!composite)
        return ZVIMG_RETURN_FAILED;
    full.clear();
    // Event 2's image stays the sender's: the receivers copy it into their new view.
    ZVImgCore::sNotify(ZVIMG_NOTIFY_NEW_VIEW, composite);
    delete composite;
    return ZVIMG_RETURN_OK;
}
} // namespace

int ZVImgMgr::Fluorescence(bool apply)
{
    // Everything the composite needs is gathered before the one event it sends: a receiver may
    // open a view (a new manager) or ask for another preview inside that event.
    QList<ZVImgMgr*> managers;
    QList<QPoint> offsets;
    for (ZVImgMgr* mgr : LiveManagers()) {
        if (!mgr->m_bChecked)
            continue;
        if (!mgr->m_pImgCore)
            return ZVIMG_RETURN_FAILED;
        managers.append(mgr);
        offsets.append(mgr->m_pImgCore->m_ptOffset);
    }
    if (managers.size() < 2)
        return ZVIMG_RETURN_FAILED;
    try {
        return apply ? fullComposite(managers, offsets) : preview(managers, offsets);
    } catch (const std::exception&) {
        return ZVIMG_RETURN_FAILED;
    }
}
