#include "ZVHostEditFlag.h"

#include "ZVImgCore.h"

#include <opencv2/core/utility.hpp>

#include <array>
#include <cstring>

namespace
{
constexpr quint64 c_uOffset = 1469598103934665603ULL;
constexpr quint64 c_uPrime = 1099511628211ULL;

// Mixes @p count bytes into @p hash eight at a time: a multiply for each word, the high half
// folded back so that every byte of the word reaches the low bits of the next step.
quint64 mix(quint64 hash, const uchar* bytes, size_t count)
{
    size_t i = 0;
    for (; i + sizeof(quint64) <= count; i += sizeof(quint64)) {
        quint64 word;
        std::memcpy(&word, bytes + i, sizeof(word));
        hash = (hash ^ word) * c_uPrime;
        hash ^= hash >> 29;
    }
    for (; i < count; ++i)
        hash = (hash ^ bytes[i]) * c_uPrime;
    return hash;
}

// A digest of @p image's type, size and samples: two images with the same digest are taken to
// be the same. It reads the whole image (432 MB for a 12000 x 12000 colour one), on the interface
// thread: the rows are digested in a fixed number of bands in parallel, and the bands' digests
// mixed in order, so the same pixels give the same digest whatever the number of threads.
quint64 digest(const cv::Mat& image)
{
    const int header[3] = {image.type(), image.rows, image.cols};
    quint64 hash = mix(c_uOffset, reinterpret_cast<const uchar*>(header), sizeof(header));
    const size_t row = image.cols * image.elemSize();
    constexpr int bands = 64;
    std::array<quint64, bands> partial{};
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            quint64 h = c_uOffset;
            const int end = int(qint64(image.rows) * (band + 1) / bands);
            for (int y = int(qint64(image.rows) * band / bands); y < end; ++y)
                h = mix(h, image.ptr(y), row);
            partial[size_t(band)] = h;
        }
    });
    return mix(hash, reinterpret_cast<const uchar*>(partial.data()), sizeof(partial));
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
