#include "ZVLoadFolder.h"

#include "ZVImageConvert.h"
#include "ZVImageFileReader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMetaMethod>
#include <QPair>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

QImage (*ZVLoadFolder::s_pfnMakeImagePicture)(const QString& path) = &ZVLoadFolder::MakeImagePicture;

namespace
{
// Every picture is this wide, whatever the tile size, so that no tile holds a full-size image.
constexpr int c_pictureWidth = 100;

// The pictures of all loaders of the process are made at most two at a time. A replaced loader
// finishes only the picture it is making, so quick switching through folders of large images
// holds the current loader's decode and at most one other, never one per abandoned loader.
class PictureSlots
{
public:
    // Waits for a free slot and takes it; gives up (false) once @p running is cleared.
    bool take(const std::atomic_bool& running)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_free > 0 || !running.load(); });
        if (!running.load())
            return false;
        --m_free;
        return true;
    }
    void give()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_free;
        }
        m_changed.notify_all();
    }
    // Wakes the waiting loaders, so that a stopped one gives up.
    void wake()
    {
        // Taking the lock orders the cleared flag before a waiter's next look at it.
        { std::lock_guard<std::mutex> lock(m_mutex); }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_free = 2;
};

PictureSlots& pictureSlots()
{
    static PictureSlots instance;
    return instance;
}

// One slot of PictureSlots, held while it lives.
class PictureSlot
{
public:
    explicit PictureSlot(const std::atomic_bool& running)
        : m_bTaken(pictureSlots().take(running))
    {
    }
    ~PictureSlot()
    {
        if (m_bTaken)
            pictureSlots().give();
    }
    PictureSlot(const PictureSlot&) = delete;
    PictureSlot& operator=(const PictureSlot&) = delete;
    bool isTaken() const { return m_bTaken; }

private:
    const bool m_bTaken;
};

// Returns the size that QImage::scaledToWidth(c_pictureWidth, Qt::FastTransformation) gives an
// image of @p size; empty where it gives a null image.
QSize pictureSize(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QSize();
    const qreal factor = qreal(c_pictureWidth) / size.width();
    const int height = qRound(factor * size.height());
    return height > 0 ? QSize(c_pictureWidth, height) : QSize();
}

// Returns the largest reduction of the decoder (1, 2, 4 or 8) that keeps @p size at least as
// large as @p target, so that the picture is only ever made smaller from what is decoded.
int reduction(const QSize& size, const QSize& target)
{
    for (int d : {8, 4, 2}) {
        if (size.width() / d >= target.width() && size.height() / d >= target.height())
            return d;
    }
    return 1;
}

int reducedFlags(int d)
{
    const int flags = d == 8 ? cv::IMREAD_REDUCED_GRAYSCALE_8 : d == 4 ? cv::IMREAD_REDUCED_GRAYSCALE_4 : d == 2 ? cv::IMREAD_REDUCED_GRAYSCALE_2 : cv::IMREAD_GRAYSCALE;
    // A grey file is decoded and reduced in its one channel (a third of the memory and of the
    // work of colour) and becomes the same picture; a colour file is decoded in colour.
    return flags | cv::IMREAD_ANYCOLOR | cv::IMREAD_IGNORE_ORIENTATION;
}

// Returns the decoded @p image as a display image; four channels keep their alpha.
QImage displayImage(cv::Mat& image)
{
    if (image.channels() == 2) {
        // Grey with alpha: the grey becomes the colour channels.
        cv::Mat parts[2];
        cv::split(image, parts);
        const std::vector<cv::Mat> bgra{parts[0], parts[0], parts[0], parts[1]};
        cv::merge(bgra, image);
    }
    const std::unique_ptr<QImage> converted(ZVImageConvert::ConvertCvToQImage(image, nullptr, nullptr));
    return converted ? *converted : QImage();
}

// Returns @p image (the converter's, deleted here) scaled to the picture width; null for null.
QImage scaledPicture(QImage* image)
{
    QImage picture;
    if (image && !image->isNull())
        picture = image->scaledToWidth(c_pictureWidth, Qt::FastTransformation);
    delete image;
    return picture;
}
} // namespace

ZVLoadFolder::ZVLoadFolder(const QString& path)
    : QObject(nullptr)
    , m_strFolderPath(path)
{
}

void ZVLoadFolder::SetRunning(bool running)
{
    m_bRunning.store(running);
    if (!running)
        pictureSlots().wake();
}

bool ZVLoadFolder::IsRunning() const
{
    return m_bRunning.load();
}

bool ZVLoadFolder::IsFinished() const
{
    return m_bFinished.load(std::memory_order_acquire);
}

int ZVLoadFolder::GetSentCount() const
{
    return m_iSentCount.load(std::memory_order_acquire);
}

QImage ZVLoadFolder::MakeImagePicture(const QString& path)
{
    try {
        ZVImageFileReader reader(path);
        if (reader.GetFailure() != ZVImageConvert::ReadSucceeded)
            return QImage();
        const QSize size = reader.GetDeclaredSize();
        QSize target;
        int flags = cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION;
        if (reader.MayHaveAlpha()) {
            // Read as stored, so that the tile shows its background where the picture is clear.
            flags = cv::IMREAD_UNCHANGED;
        } else if (size.isValid()) {
            target = pictureSize(size);
            if (target.isEmpty())
                return QImage();
            // The decoder skips what the picture does not need, as a scaled read would.
            flags = reducedFlags(reduction(size, target));
        }
        cv::Mat image = reader.Read(flags);
        if (image.empty())
            return QImage();
        if (!target.isValid()) {
            target = pictureSize(QSize(image.cols, image.rows));
            if (target.isEmpty())
                return QImage();
        }
        const QImage decoded = displayImage(image);
        if (decoded.isNull() || decoded.size() == target)
            return decoded;
        return decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } catch (const std::exception&) {
        return QImage();
    }
}

void ZVLoadFolder::slotLoadThumbnails()
{
    loadFolderThumbnail();
    if (m_bRunning)
        loadImageThumbnail();
    if (m_bRunning)
        loadVideoThumbnail();
    if (m_bRunning)
        loadDicomThumbnail();
    if (m_bRunning) {
        Entry end;
        end.kind = Entry::ListEnd;
        queue(end);
        sendPictures();
    }
    if (m_bRunning) {
        Entry done;
        done.kind = Entry::Done;
        queue(done);
    }
    m_lstFiles.clear();
    m_hashKnown.clear();
    m_bFinished.store(true, std::memory_order_release);
}

QVector<ZVLoadFolder::Entry> ZVLoadFolder::TakeEntries()
{
    QVector<Entry> entries;
    std::lock_guard<std::mutex> lock(m_outboxMutex);
    entries.swap(m_vecOutbox);
    m_bSignalled = false;
    return entries;
}

void ZVLoadFolder::queue(Entry entry)
{
    bool signal = false;
    {
        std::lock_guard<std::mutex> lock(m_outboxMutex);
        m_vecOutbox.append(std::move(entry));
        signal = !m_bSignalled;
        m_bSignalled = true;
    }
    if (signal)
        emit sglEntriesReady();
}

namespace
{
// Lists the folder @p path as every pass does (name order ignoring case, no hidden entries);
// an empty path lists nothing, as a folder that cannot be listed.
QFileInfoList listFolder(const QString& path, const QStringList& patterns)
{
    if (path.isEmpty())
        return QFileInfoList();
    QDir dir(path);
    if (!patterns.isEmpty()) {
        dir.setFilter(QDir::Dirs | QDir::Files);
        dir.setNameFilters(patterns);
    }
    return dir.entryInfoList();
}

// Returns the pixels the header of the image @p path declares, or for a file whose header
// declares no size (DICOM, refused files) its bytes.
qint64 decodeCost(const QString& path)
{
    try {
        const ZVImageFileReader reader(path);
        const QSize size = reader.GetDeclaredSize();
        if (size.isValid())
            return qint64(size.width()) * size.height();
    } catch (const std::exception&) {
    }
    return QFileInfo(path).size();
}

// Returns what making the picture of the file @p path of tile type @p type costs, as decodeCost;
// 0 for a video, which gives its first frame only, whatever its length.
qint64 pictureCost(const QString& path, int type)
{
    return type == 1 ? decodeCost(path) : 0;
}
} // namespace

bool ZVLoadFolder::IsLargeFile(const QString& path, int type)
{
    return pictureCost(path, type) > LargePixels;
}

int ZVLoadFolder::GetAnnouncedCount() const
{
    return m_iAnnouncedCount.load(std::memory_order_acquire);
}

void ZVLoadFolder::loadFolderThumbnail()
{
    for (const QFileInfo& info : listFolder(m_strFolderPath, QStringList())) {
        if (!m_bRunning)
            return;
        const QString name = info.fileName();
        if (!info.isDir() || name == QLatin1String(".") || name == QLatin1String("..") || info.suffix() == QLatin1String("lnk"))
            continue;
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        Entry entry;
        entry.path = path;
        entry.type = 0;
        queue(entry);
        m_iSentCount.fetch_add(1, std::memory_order_release);
        emit sglAddThumbnail(path, nullptr, 0);
    }
}

void ZVLoadFolder::announceFiles(const QStringList& patterns, int type, QImage (*makePicture)(const QString&))
{
    const bool announce = isSignalConnected(QMetaMethod::fromSignal(&ZVLoadFolder::sglAddPlaceholder))
                          || isSignalConnected(QMetaMethod::fromSignal(&ZVLoadFolder::sglAddPlaceholderStamp));
    for (const QFileInfo& info : listFolder(m_strFolderPath, patterns)) {
        if (!m_bRunning)
            return;
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        // Taken before the file's decode, so that a file changed meanwhile is not taken as known
        // at the next load.
        const ZVFileStamp stamp = ZVFileStamp::Of(path);
        Entry entry;
        entry.path = path;
        entry.type = type;
        entry.stamp = stamp;
        // Only the same file is taken as known: one replaced by another of the same size, its
        // modification time put back, differs in its number or its change time.
        const auto known = m_hashKnown.constFind(path);
        entry.unchanged = known != m_hashKnown.constEnd() && stamp.exists && *known == stamp;
        if (!entry.unchanged)
            m_lstFiles.append({path, type, makePicture, stamp});
        queue(entry);
        // Counted before it is sent: a receiver that reads the count is ordered after the path.
        m_iAnnouncedCount.fetch_add(1, std::memory_order_release);
        if (announce) {
            emit sglAddPlaceholder(path, type, info.size(), info.lastModified().toMSecsSinceEpoch());
            emit sglAddPlaceholderStamp(path, type, stamp);
        }
    }
}

void ZVLoadFolder::sendPictures()
{
    // The pictures of ordinary files come in grid order; a large file's decode would hold them
    // all back, so the large ones wait until the others are sent, and go smallest first.
    QList<QPair<qint64, int>> large;
    for (int i = 0; i < m_lstFiles.size(); ++i) {
        if (!m_bRunning)
            return;
        const File& file = m_lstFiles.at(i);
        const qint64 cost = pictureCost(file.path, file.type);
        if (cost > LargePixels)
            large.append({cost, i});
        else if (!sendPicture(file))
            return;
    }
    std::stable_sort(large.begin(), large.end(), [](const QPair<qint64, int>& a, const QPair<qint64, int>& b) { return a.first < b.first; });
    for (const auto& l : qAsConst(large)) {
        if (!sendPicture(m_lstFiles.at(l.second)))
            return;
    }
}

bool ZVLoadFolder::sendPicture(const File& file)
{
    // Read before each decode, so that a stop request waits for one picture at most.
    if (!m_bRunning)
        return false;
    Entry entry;
    entry.kind = Entry::Picture;
    entry.path = file.path;
    entry.type = file.type;
    {
        const PictureSlot slot(m_bRunning);
        if (!slot.isTaken())
            return false;
        entry.picture = file.makePicture(file.path);
    }
    if (!m_bRunning)
        return false;
    // A file written meanwhile may have been read half old, half new: its picture is not kept,
    // and the grid reads it again. One that cannot be read and was written just now may still be
    // being written.
    entry.stamp = ZVFileStamp::Of(file.path);
    if (entry.stamp != file.stamp) {
        entry.picture = QImage();
        entry.incomplete = true;
    } else if (entry.picture.isNull()) {
        const qint64 age = QDateTime::currentMSecsSinceEpoch() - entry.stamp.modified / 1000000;
        entry.incomplete = entry.stamp.exists && age < 1000;
    }
    // Counted before it is sent: a receiver that reads the count is ordered after the picture.
    m_iSentCount.fetch_add(1, std::memory_order_release);
    if (isSignalConnected(QMetaMethod::fromSignal(&ZVLoadFolder::sglAddThumbnail)))
        emit sglAddThumbnail(file.path, new QImage(entry.picture), file.type);
    queue(std::move(entry));
    return true;
}

void ZVLoadFolder::loadImageThumbnail()
{
    announceFiles({QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                   QStringLiteral("*.tif"), QStringLiteral("*.tiff")},
                  1, [](const QString& path) { return s_pfnMakeImagePicture(path); });
}

void ZVLoadFolder::loadVideoThumbnail()
{
    announceFiles({QStringLiteral("*.avi")}, 2, [](const QString& path) { return scaledPicture(ZVImageConvert::GetVideoFrame(path)); });
}

void ZVLoadFolder::loadDicomThumbnail()
{
    announceFiles({QStringLiteral("*.dcm")}, 1, [](const QString& path) { return scaledPicture(ZVImageConvert::GetDicomImage(path)); });
}

#include "moc_ZVLoadFolder.cpp"
