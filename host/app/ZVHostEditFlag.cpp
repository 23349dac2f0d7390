#include "ZVHostEditFlag.h"

#include "ZVImgCore.h"

#include <QFileInfo>

namespace
{
// A digest of @p image's type, size and samples: two images with the same digest are taken to
// be the same.
quint64 digest(const cv::Mat& image)
{
    quint64 hash = 1469598103934665603ULL;
    const auto mix = [&hash](const uchar* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ULL;
        }
    };
    const int header[3] = {image.type(), image.rows, image.cols};
    mix(reinterpret_cast<const uchar*>(header), sizeof(header));
    const size_t row = image.cols * image.elemSize();
    for (int y = 0; y < image.rows; ++y)
        mix(image.ptr(y), row);
    return hash;
}

// A digest of the committed pixels of @p core while the working pair holds them, otherwise 0:
// loading a parked image here would take the working pair from the view that holds it.
quint64 backupOf(const ZVImgCore* core)
{
    return core->m_nTempState == 1 ? digest(ZVImgCore::s_bakImg) : 0;
}

QDateTime writtenAt(const QString& path)
{
    if (path.isEmpty())
        return QDateTime();
    const QFileInfo file(path);
    return file.exists() ? file.lastModified() : QDateTime();
}
} // namespace

void ZVHostEditFlag::Begin(ZVImgCore* core)
{
    if (!core || m_pCore == core)
        return;
    m_pCore = core;
    m_bModified = core->m_bModified;
    m_uBackup = backupOf(core);
    m_strFilePath = core->m_strFilePath;
    m_dtFileWritten = writtenAt(m_strFilePath);
}

void ZVHostEditFlag::Restore(ZVImgCore* core)
{
    if (!core || m_pCore != core)
        return;
    // A save takes the path after writing the file, or writes the file at the same path; it
    // wrote the preview, which the image no longer shows.
    const bool saved = core->m_strFilePath != m_strFilePath || writtenAt(m_strFilePath) != m_dtFileWritten;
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
