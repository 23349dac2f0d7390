#include "ZVHostEditFlag.h"

#include "ZVImgCore.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 kPrime3 = 0x165667B19E3779F9ULL;

// Takes @p word into the lane @p lane: a multiply, a rotation and a multiply, so that every bit
// of the word reaches the whole lane.
quint64 mixed(quint64 lane, quint64 word)
{
    lane += word * kPrime2;
    lane = (lane << 31) | (lane >> 33);
    return lane * kPrime1;
}

quint64 merged(quint64 digest, quint64 value)
{
    return (digest ^ mixed(0, value)) * kPrime1 + kPrime3;
}

// A digest of rows @p first to @p last of @p image: eight bytes at a time in four interleaved
// lanes, which do not wait on each other's multiplies.
quint64 rowsDigest(const cv::Mat& image, int first, int last)
{
    const size_t bytes = image.cols * image.elemSize();
    quint64 lanes[4] = {kPrime1, kPrime2, kPrime3, ~kPrime1};
    const auto word = [](const uchar* p) {
        quint64 w;
        std::memcpy(&w, p, sizeof(w));
        return w;
    };
    for (int y = first; y < last; ++y) {
        const uchar* p = image.ptr(y);
        size_t i = 0;
        for (; i + 32 <= bytes; i += 32) {
            for (int k = 0; k < 4; ++k)
                lanes[k] = mixed(lanes[k], word(p + i + 8 * k));
        }
        for (; i + 8 <= bytes; i += 8)
            lanes[0] = mixed(lanes[0], word(p + i));
        if (i < bytes) {
            quint64 tail = 0;
            std::memcpy(&tail, p + i, bytes - i);
            lanes[1] = mixed(lanes[1], tail);
        }
    }
    quint64 result = kPrime3;
    for (const quint64 lane : lanes)
        result = merged(result, lane);
    return result;
}

// A digest of @p image's type, size and samples: two images with the same digest are taken to
// be the same. Bands of about a megabyte are digested on OpenCV's threads and their digests
// combined in order, so the same pixels give the same digest however the bands were shared out.
quint64 digest(const cv::Mat& image)
{
    quint64 result = merged(merged(merged(kPrime1, quint64(image.type())), quint64(image.rows)), quint64(image.cols));
    const size_t bytes = image.cols * image.elemSize();
    if (image.empty() || bytes == 0)
        return result;
    const int bandRows = int(std::max<size_t>(1, (size_t(1) << 20) / bytes));
    const int bands = (image.rows + bandRows - 1) / bandRows;
    std::vector<quint64> banded(size_t(bands), 0);
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b)
            banded[size_t(b)] = rowsDigest(image, b * bandRows, std::min(image.rows, (b + 1) * bandRows));
    });
    for (const quint64 band : banded)
        result = merged(result, band);
    return result;
}

// A digest of the committed pixels of @p core while the working pair holds them, otherwise 0:
// loading a parked image here would take the working pair from the view that holds it.
quint64 backupOf(const ZVImgCore* core)
{
    return core->m_nTempState == 1 ? digest(ZVImgCore::s_bakImg) : 0;
}
} // namespace

quint64 ZVHostEditFlag::WorkingDigest(const ZVImgCore* core)
{
    return core && core->m_nTempState == 1 ? digest(ZVImgCore::s_curImg) : 0;
}

void ZVHostEditFlag::Begin(ZVImgCore* core)
{
    if (!core || m_pCore == core)
        return;
    m_pCore = core;
    m_bModified = core->m_bModified;
    m_uBackup = backupOf(core);
    m_strFilePath = core->m_strFilePath;
    m_tFile = ZVFileStamp::Of(m_strFilePath);
}

void ZVHostEditFlag::Restore(ZVImgCore* core)
{
    if (!core || m_pCore != core)
        return;
    // A save takes the path after writing the file, or writes the file at the same path; it
    // wrote the preview, which the image no longer shows.
    const bool saved = core->m_strFilePath != m_strFilePath || ZVFileStamp::Of(m_strFilePath) != m_tFile;
    const quint64 backup = backupOf(core);
    if (saved)
        core->m_bModified = true;
    else if (backup != 0 && backup == m_uBackup)
        core->m_bModified = m_bModified;
    m_pCore = nullptr;
}

void ZVHostEditFlag::Keep(ZVImgCore* core)
{
    if (core && m_pCore == core)
        m_pCore = nullptr;
}

bool ZVHostEditFlag::IsOpen(const ZVImgCore* core) const
{
    return core && m_pCore == core;
}

ZVHostPreviews::ZVHostPreviews(QObject* parent)
    : QObject(parent)
{
}

ZVHostPreviews::~ZVHostPreviews()
{
    qDeleteAll(m_lstRecords);
}

ZVHostPreviews::Record* ZVHostPreviews::recordOf(const ZVImgCore* core)
{
    // The records of closed images go.
    for (int i = m_lstRecords.size() - 1; i >= 0; --i) {
        if (!m_lstRecords.at(i)->core)
            delete m_lstRecords.takeAt(i);
    }
    for (Record* record : qAsConst(m_lstRecords)) {
        if (core && record->core == core)
            return record;
    }
    return nullptr;
}

const ZVHostPreviews::Record* ZVHostPreviews::recordOf(const ZVImgCore* core) const
{
    for (const Record* record : m_lstRecords) {
        if (core && record->core == core)
            return record;
    }
    return nullptr;
}

void ZVHostPreviews::Open(ZVImgCore* core, Panel panel)
{
    if (!core)
        return;
    Record* record = recordOf(core);
    if (!record) {
        record = new Record;
        record->core = core;
        record->flag.Begin(core);
        m_lstRecords.append(record);
    }
    record->panels |= panel;
    // The other panel's preview would be replaced in the working image without its panel
    // knowing: it ends first, as its Cancel ends it. The record stays open with this preview.
    for (const Panel other : {Tone, Dye}) {
        if (other != panel && IsOpen(core, other))
            emit sglEndPreview(core, other);
    }
}

void ZVHostPreviews::close(ZVImgCore* core, Panel panel, bool keep)
{
    Record* record = recordOf(core);
    if (!record || !(record->panels & panel))
        return;
    record->panels &= ~panel;
    record->shown.remove(panel);
    // With another preview still open the record stays: a change committed now no longer
    // matches the backup remembered, so the last preview's end keeps its mark.
    if (record->panels != 0)
        return;
    if (keep)
        record->flag.Keep(core);
    else
        record->flag.Restore(core);
    m_lstRecords.removeOne(record);
    delete record;
}

void ZVHostPreviews::Restore(ZVImgCore* core, Panel panel)
{
    close(core, panel, false);
}

void ZVHostPreviews::Keep(ZVImgCore* core, Panel panel)
{
    close(core, panel, true);
}

bool ZVHostPreviews::IsOpen(const ZVImgCore* core, Panel panel) const
{
    const Record* record = recordOf(core);
    return record && (record->panels & panel);
}

void ZVHostPreviews::SetShown(ZVImgCore* core, Panel panel)
{
    Record* record = recordOf(core);
    if (record && (record->panels & panel))
        record->shown.insert(panel, ZVHostEditFlag::WorkingDigest(core));
}

bool ZVHostPreviews::IsShown(const ZVImgCore* core, Panel panel) const
{
    const Record* record = recordOf(core);
    if (!record || !(record->panels & panel) || !record->shown.contains(panel))
        return false;
    const quint64 working = ZVHostEditFlag::WorkingDigest(core);
    return working != 0 && working == record->shown.value(panel);
}

void ZVHostPreviews::EndAll(ZVImgCore* core)
{
    for (const Panel panel : {Tone, Dye}) {
        if (IsOpen(core, panel))
            emit sglEndPreview(core, panel);
    }
}

#include "moc_ZVHostEditFlag.cpp"
