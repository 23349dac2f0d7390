#include "ZVImgCore.h"

// The camera-configuration names are built before the statics below.
#include "ZVCameraCfgName.h"

#include "ZVAtomicFile.h"
#include "ZVBusyGuard.h"
#include "ZVGlobalClass.h"
#include "ZVImageConvert.h"
#include "picmodel_temp_p.h"

#include <QBrush>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include <climits>
#include <cstring>
#include <exception>
#include <vector>

cv::Mat ZVImgCore::s_curImg;
cv::Mat ZVImgCore::s_bakImg;
int ZVImgCore::s_count = 0;
QList<ZVObserver*> ZVImgCore::s_ObserverList;
QString ZVImgCore::s_szCurDir;

namespace
{

// The list is copied first and an entry is called only while it is still registered, so an
// observer that removes others (or itself) during its call can neither make the broadcast read
// past the list nor reach an observer that has left.
void broadcast(int code, void* data)
{
    const QList<ZVObserver*> snapshot = ZVImgCore::s_ObserverList;
    for (int i = snapshot.size() - 1; i >= 0; --i) {
        ZVObserver* observer = snapshot.at(i);
        if (ZVImgCore::s_ObserverList.contains(observer))
            observer->UpdateObserver(code, data);
    }
}

// An observer registered twice leaves one registration at a time, the latest first.
void removeLast(QList<ZVObserver*>& list, ZVObserver* observer)
{
    const int i = list.lastIndexOf(observer);
    if (i >= 0)
        list.removeAt(i);
}

// A broken symbolic link counts as taken: writing through it would land elsewhere.
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

enum class Reservation { Reserved, Taken, Impossible };

// Creates @p path only when it does not exist yet (O_EXCL), so that two processes never share a file.
Reservation reserve(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Reservation::Reserved;
    return isTaken(path) ? Reservation::Taken : Reservation::Impossible;
}

bool lacksSixteenBitSamples(const QString& path)
{
    static const QStringList eightBitOnly = {
        QStringLiteral("bmp"), QStringLiteral("dib"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("jpe"), QStringLiteral("webp"), QStringLiteral("ras"), QStringLiteral("sr")};
    return eightBitOnly.contains(QFileInfo(path).suffix().toLower());
}

// OpenCV would saturate every 16-bit sample to 255 for formats without 16-bit samples: a
// white picture. Such images keep their high byte.
cv::Mat samplesFor(const QString& path, const cv::Mat& image)
{
    cv::Mat out = image;
    if (image.depth() == CV_16U && lacksSixteenBitSamples(path))
        ZVImageConvert::ConvertColorMode(image, out, CV_MAKETYPE(CV_8U, image.channels()));
    return out;
}

// Returns whether @p a and @p b name the same file (after links, when both exist).
bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

// A file whose write failed may hold part of an image or older pixels; emptied, it reads as
// nothing but stays reserved.
void emptyFile(const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::resize(path, 0);
}

bool hasHeldPixels(const ZVImgCore& core)
{
    return !core.m_matHeldCur.empty() && !core.m_matHeldBak.empty();
}

void releaseHeldPixels(ZVImgCore& core)
{
    core.m_matHeldCur.release();
    core.m_matHeldBak.release();
}

// Writes the pixels @p core holds in memory into its temporary pair; returns whether the pair
// now holds this image's parked pixels.
bool flushHeldPixels(ZVImgCore& core)
{
    if (!hasHeldPixels(core))
        return true;
    if (!picmodel_p::writePair(core, core.m_matHeldCur, core.m_matHeldBak))
        return false;
    releaseHeldPixels(core);
    return true;
}

// Reads the temporary pair of @p core into @p cur and @p bak (each empty when unreadable); a
// large pair is decoded aside, the window repainting meanwhile.
void readPair(const ZVImgCore& core, cv::Mat& cur, cv::Mat& bak)
{
    const QString curPath = core.m_strTempCurPath;
    const QString bakPath = core.m_strTempBakPath;
    cv::Mat readCur;
    cv::Mat readBak;
    auto read = [&] {
        ZVImageConvert::ReadImage(curPath, readCur);
        ZVImageConvert::ReadImage(bakPath, readBak);
    };
    const QSize size = core.GetImageSize();
    ZVBusyGuard::RunLong(QCoreApplication::translate("ZVImgCore", "Loading the image..."),
                         qint64(size.width()) * size.height(), read);
    cur = readCur;
    bak = readBak;
}

bool ownsWholeBuffer(const cv::Mat& pixels)
{
    return pixels.u && pixels.isContinuous() && pixels.data == pixels.datastart && pixels.dataend == pixels.datalimit;
}

// Whether both files of the temporary pair of @p core hold pixels (a failed write empties them).
bool pairWritten(const ZVImgCore& core)
{
    return !core.m_strTempCurPath.isEmpty() && QFileInfo(core.m_strTempCurPath).size() > 0
        && QFileInfo(core.m_strTempBakPath).size() > 0;
}

bool bothRead(const QString& curPath, const QString& bakPath, cv::Mat& cur, cv::Mat& bak)
{
    if (curPath.isEmpty() || bakPath.isEmpty() || !QFileInfo::exists(curPath) || !QFileInfo::exists(bakPath))
        return false;
    return ZVImageConvert::ReadImage(curPath, cur) && ZVImageConvert::ReadImage(bakPath, bak);
}

} // namespace

QString picmodel_p::tempFolder()
{
    return ZVGlobalClass::GetStandardPathFolder(QStandardPaths::AppConfigLocation, QStringLiteral("/TempImage/"));
}

void picmodel_p::removePair(ZVImgCore& core)
{
    if (!core.m_strTempCurPath.isEmpty())
        QFile::remove(core.m_strTempCurPath);
    if (!core.m_strTempBakPath.isEmpty())
        QFile::remove(core.m_strTempBakPath);
    core.m_strTempCurPath = QLatin1String("");
    core.m_strTempBakPath = QLatin1String("");
}

void picmodel_p::nameNewPair(ZVImgCore& core)
{
    removePair(core);

    const QString folder = tempFolder();
    int n = ZVImgCore::s_count;
    QString cur;
    QString bak;
    for (;;) {
        cur = folder + QString::number(n) + QStringLiteral("Cur.tif");
        bak = folder + QString::number(n) + QStringLiteral("Bak.tif");
        if (n == INT_MAX)
            break;
        if (isTaken(cur) || isTaken(bak)) {
            ++n;
            continue;
        }
        const Reservation curReserved = reserve(cur);
        if (curReserved == Reservation::Impossible)
            break; // the folder takes no files; the later writes fail and report it as missing pixels
        if (curReserved == Reservation::Taken) {
            ++n;
            continue;
        }
        const Reservation bakReserved = reserve(bak);
        if (bakReserved == Reservation::Reserved)
            break;
        QFile::remove(cur);
        if (bakReserved == Reservation::Impossible)
            break;
        ++n;
    }
    core.m_strTempCurPath = cur;
    core.m_strTempBakPath = bak;
    ZVImgCore::s_count = n == INT_MAX ? n : n + 1;
}

void picmodel_p::ensurePair(ZVImgCore& core)
{
    // Files that vanished, or were never made because the folder took none, are no longer
    // reserved: writing to their names could overwrite another instance's pixels.
    if (core.m_strTempCurPath.isEmpty() || !isTaken(core.m_strTempCurPath) || !isTaken(core.m_strTempBakPath))
        nameNewPair(core);
}

bool picmodel_p::writePair(ZVImgCore& core, const cv::Mat& cur, const cv::Mat& bak)
{
    ensurePair(core);
    // Headers of their own: @p cur and @p bak may be the working pair's, and the pixels written
    // must stay those given while a large pair is encoded aside.
    const cv::Mat curPixels = cur;
    const cv::Mat bakPixels = bak;
    const QString curPath = core.m_strTempCurPath;
    const QString bakPath = core.m_strTempBakPath;
    bool written = false;
    auto write = [&] { written = writeImage(curPath, curPixels) && writeImage(bakPath, bakPixels); };
    ZVBusyGuard::RunLong(QCoreApplication::translate("ZVImgCore", "Storing the image..."), qint64(curPixels.total()),
                         write);
    if (written)
        return true;
    emptyFile(core.m_strTempCurPath);
    emptyFile(core.m_strTempBakPath);
    return false;
}

void picmodel_p::parkPixels(ZVImgCore& core, const cv::Mat& cur, const cv::Mat& bak)
{
    if (writePair(core, cur, bak)) {
        releaseHeldPixels(core);
        return;
    }
    // Copies of their own: the working pair is overwritten by the next image loaded. Both are
    // made before either replaces what the model held.
    cv::Mat heldCur = cur.clone();
    cv::Mat heldBak = bak.clone();
    core.m_matHeldCur = heldCur;
    core.m_matHeldBak = heldBak;
}

bool picmodel_p::writeImage(const QString& path, const cv::Mat& image)
{
    if (image.empty() || path.isEmpty())
        return false;
    try {
        const cv::Mat out = samplesFor(path, image);
        if (out.empty())
            return false;
        return cv::imwrite(path.toLocal8Bit().toStdString(), out);
    } catch (const std::exception&) {
        return false;
    }
}

bool picmodel_p::saveImageFile(const QString& path, const cv::Mat& image, QString* reason)
{
    const QString suffix = QFileInfo(path).suffix();
    *reason = QString();
    if (image.empty())
        return false;
    try {
        // A name whose suffix OpenCV writes no format for fails before anything is written.
        if (suffix.isEmpty() || !cv::haveImageWriter("." + suffix.toLocal8Bit().toStdString())) {
            *reason = ZVAtomicFile::UnknownFormatReason(suffix);
            return false;
        }
        const cv::Mat out = samplesFor(path, image);
        std::vector<uchar> bytes;
        if (out.empty() || !cv::imencode("." + suffix.toLocal8Bit().toStdString(), out, bytes) || bytes.empty())
            return false;
        return ZVAtomicFile::WriteBytes(path, reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()), reason);
    } catch (const std::exception&) {
        return false;
    }
}

bool picmodel_p::saveDisplayFile(const QString& path, const QImage& image, QString* reason)
{
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    *reason = QString();
    if (image.isNull())
        return false;
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        *reason = ZVAtomicFile::UnknownFormatReason(QFileInfo(path).suffix());
        return false;
    }
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QImageWriter writer(&bytes, format);
    if (!writer.write(image)) {
        *reason = writer.errorString();
        return false;
    }
    return ZVAtomicFile::WriteBytes(path, bytes.data(), reason);
}

cv::Mat picmodel_p::bufferOf(const cv::Mat& buffer, cv::Size size, int type)
{
    const size_t bytes = size_t(size.area()) * CV_ELEM_SIZE(type);
    if (!buffer.u || buffer.u->refcount != 1 || !buffer.isContinuous() || buffer.dims != 2 || bytes == 0
        || buffer.depth() != CV_MAT_DEPTH(type) || buffer.total() * buffer.elemSize() != bytes)
        return cv::Mat();
    return buffer.reshape(CV_MAT_CN(type), size.height);
}

void picmodel_p::assignMade(cv::Mat& target, const cv::Mat& source, int type,
                            const std::function<void(const cv::Mat& from, cv::Mat& to)>& fill)
{
    const cv::Mat from = source;
    cv::Mat made = bufferOf(target, from.size(), type);
    if (made.empty())
        made.create(from.size(), type);
    // The target's memory is the made image's alone from here on: whatever reads the target
    // while the image is made aside finds whole pixels.
    target = from;
    ZVBusyGuard::RunLong(QCoreApplication::translate("ZVImgCore", "Copying the image..."), qint64(from.total()),
                         [&] { fill(from, made); });
    target = made;
}

bool picmodel_p::workingIsBackup()
{
    const cv::Mat& cur = ZVImgCore::s_curImg;
    const cv::Mat& bak = ZVImgCore::s_bakImg;
    return !cur.empty() && cur.u && cur.u == bak.u && cur.data == bak.data && cur.size == bak.size
        && cur.type() == bak.type() && cur.step == bak.step;
}

void picmodel_p::separateWorkingImage()
{
    cv::Mat& cur = ZVImgCore::s_curImg;
    if (cur.empty() || !cur.u || cur.u != ZVImgCore::s_bakImg.u)
        return;
    // The copy goes into new memory: bufferOf refuses memory that two headers hold.
    assignCopy(cur, ZVImgCore::s_bakImg);
}

void picmodel_p::assignCopy(cv::Mat& target, const cv::Mat& source)
{
    assignMade(target, source, source.type(), [](const cv::Mat& from, cv::Mat& to) {
        if (from.dims != 2 || qint64(from.total()) < ZVBusyGuard::CopyAsidePixels) {
            from.copyTo(to);
            return;
        }
        // The rows of a copy made aside are copied on OpenCV's threads: the page faults of new
        // memory, most of the time a large copy takes, are then taken on several cores at once.
        const size_t bytes = from.cols * from.elemSize();
        cv::parallel_for_(cv::Range(0, from.rows), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y)
                std::memcpy(to.ptr(y), from.ptr(y), bytes);
        });
    });
}

ZVImgCore::ZVImgCore()
    : QObject(nullptr)
    , m_pBrush(new QBrush())
    , m_pImage(nullptr)
    , m_fShowScaling(1.0f)
    , m_bDyed(false)
    , m_bDyeOptimize(false)
    , m_ptOffset(0, 0)
    , m_nLastAdjustMode(0)
    , m_nCurAdjustMode(0)
    , m_bModified(false)
    , m_strTempCurPath(QLatin1String(""))
    , m_strTempBakPath(QLatin1String(""))
    , m_nTempState(0)
{
}

ZVImgCore::~ZVImgCore()
{
    broadcast(ZVIMG_NOTIFY_IMAGE_DESTROYED, &m_strFilePath);
    delete m_pBrush;
    delete m_pImage;
    picmodel_p::removePair(*this);
    qDebug("ZVImgCore::~ZVImgCore()");
}

void ZVImgCore::Attach(ZVObserver* observer)
{
}

void ZVImgCore::Detach(ZVObserver* observer)
{
    removeLast(m_lstObserver, observer);
}

void ZVImgCore::Notify(int code, void* data)
{
    broadcast(code, data);
}

void ZVImgCore::DeleteObserver(ZVObserver* observer)
{
    removeLast(s_ObserverList, observer);
}

void ZVImgCore::sNotify(int code, void* data)
{
    broadcast(code, data);
}

bool ZVImgCore::SetImage(const QString& path, void* qimage, void* mat)
{
    QImage* image = static_cast<QImage*>(qimage);
    if (m_pImage != image)
        delete m_pImage;
    m_pImage = image;
    m_strOrgName = path;
    m_strFilePath = path;
    m_nTempState = 0;
    releaseHeldPixels(*this);
    m_matFileSamples.release();
    if (!path.isEmpty()) {
        // A display image that shows the decoded file through its samples serves the first load.
        m_matFileSamples = picmodel_p::sharedSamples(image);
        return true;
    }

    // Without pixels there is nothing to park: the model stays an image without a file.
    const cv::Mat* pixels = static_cast<const cv::Mat*>(mat);
    if (!pixels || pixels->empty())
        return true;
    try {
        // Always a new pair, named by the write.
        picmodel_p::removePair(*this);
        picmodel_p::parkPixels(*this, *pixels, *pixels);
        m_nTempState = 3;
        // The first load takes the given pixels themselves, shared, rather than reading the pair
        // back: a merge result or a new view is decoded nowhere. Pixels of the working pair, or
        // a part of a larger buffer, which would keep the whole buffer, are not kept.
        if (!hasHeldPixels(*this) && ownsWholeBuffer(*pixels) && pixels->u != s_curImg.u && pixels->u != s_bakImg.u) {
            m_matHeldCur = *pixels;
            m_matHeldBak = *pixels;
        }
    } catch (const std::exception&) {
    }
    return true;
}

bool ZVImgCore::BeforeDealing()
{
    try {
        if (m_nTempState == 3 && hasHeldPixels(*this)) {
            s_curImg = m_matHeldCur;
            s_bakImg = m_matHeldBak;
        } else if (m_nTempState == 3) {
            readPair(*this, s_curImg, s_bakImg);
        } else if (m_nTempState == 0) {
            s_curImg.release();
            s_bakImg.release();
            // The file was decoded once when it was opened, and the display shows those samples:
            // they become the working image, without a second decode.
            if (!m_matFileSamples.empty())
                s_curImg = m_matFileSamples;
            else
                ZVImageConvert::ReadImage(m_strFilePath, s_curImg);
            // The backup shares the working image's pixels until the first edit, which gives the
            // working image memory of its own (separateWorkingImage): opening copies nothing.
            s_bakImg = s_curImg;
            m_matFileSamples.release();
        }
        if (!s_curImg.empty() && !s_bakImg.empty()) {
            // The working pair holds this image now; the copies are needed no longer.
            releaseHeldPixels(*this);
            m_nTempState = 1;
            return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

void ZVImgCore::ActivateTempImage(int park)
{
    try {
        if (park != 0) {
            if (m_nTempState == 1) {
                // The pair is named only when there is something to park, so that an empty
                // working pair leaves no files behind.
                if (!s_curImg.empty() && !s_bakImg.empty()) {
                    picmodel_p::parkPixels(*this, s_curImg, s_bakImg);
                    m_nTempState = 2;
                }
            } else if (m_nTempState == 3 && hasHeldPixels(*this) && pairWritten(*this)) {
                // Pixels kept for a first load that did not come: the pair holds them, and only
                // the active image occupies memory as pixels.
                releaseHeldPixels(*this);
            } else if (m_nTempState == 2 && !s_curImg.empty() && !s_bakImg.empty()) {
                // An emptied working pair (the views that held it were closed) holds nothing of
                // this image: the pixels parked before stay.
                picmodel_p::parkPixels(*this, s_curImg, s_bakImg);
            }
            return;
        }

        if (m_nTempState == 2) {
            m_nTempState = 3;
        } else if (m_nTempState == 1) {
            // The working pair already holds this image; a pair that cannot be read back in
            // full must not replace its edits.
            cv::Mat cur;
            cv::Mat bak;
            if (bothRead(m_strTempCurPath, m_strTempBakPath, cur, bak)) {
                s_curImg = cur;
                s_bakImg = bak;
            }
        } else if (m_nTempState == 3) {
            s_curImg.release();
            s_bakImg.release();
            if (hasHeldPixels(*this)) {
                // Copies: the model keeps its own until the pair is loaded for good.
                s_curImg = m_matHeldCur.clone();
                s_bakImg = m_matHeldBak.clone();
            } else {
                readPair(*this, s_curImg, s_bakImg);
            }
        }
    } catch (const std::exception&) {
    }
}

QString ZVImgCore::GetCurMatPath()
{
    if (m_nTempState == 0)
        return m_strFilePath;
    try {
        if (m_nTempState == 1) {
            picmodel_p::ensurePair(*this);
            if (!picmodel_p::writeImage(m_strTempCurPath, s_curImg)) {
                emptyFile(m_strTempCurPath);
                return QString();
            }
        } else if (!flushHeldPixels(*this)) {
            return QString();
        }
    } catch (const std::exception&) {
        return QString();
    }
    return m_strTempCurPath;
}

void ZVImgCore::SaveImage(const QString& path)
{
    SaveImageEx(path);
    m_strFilePath = path;
}

bool ZVImgCore::SaveImageEx(const QString& path)
{
    return SaveImageEx(path, nullptr);
}

bool ZVImgCore::SaveImageEx(const QString& path, QString* reason)
{
    QString why;
    bool saved = false;
    // What the save reads is taken here, on the interface thread: headers of the pixels and of
    // the display image, which nothing writes into while the save runs aside.
    const int state = m_nTempState;
    const bool held = hasHeldPixels(*this);
    const cv::Mat current = state == 1 ? s_curImg : held ? m_matHeldCur : cv::Mat();
    const QString file = m_strFilePath;
    const QString temp = m_strTempCurPath;
    const QImage display = m_pImage ? *m_pImage : QImage();
    auto save = [&] {
        try {
            if (state == 1) {
                saved = picmodel_p::saveImageFile(path, current, &why);
                return;
            }
            // An image that was never loaded is its file: saving its pixels keeps their depth
            // and channels, which the 8-bit display image has lost.
            cv::Mat pixels;
            if (state == 0)
                ZVImageConvert::ReadImage(file, pixels);
            else if (held)
                pixels = current;
            else if (!temp.isEmpty())
                ZVImageConvert::ReadImage(temp, pixels);
            if (!pixels.empty()) {
                saved = picmodel_p::saveImageFile(path, pixels, &why);
            } else if (!display.isNull() && !(state == 0 && sameFile(path, file))) {
                // The display image of a file that can no longer be read may be a partial decode
                // (grey where the file was cut): it never replaces that file.
                saved = picmodel_p::saveDisplayFile(path, display, &why);
            }
        } catch (const std::exception&) {
            saved = false;
        }
    };
    // A large image is read and encoded aside, the window repainting meanwhile.
    ZVBusyGuard::RunLong(tr("Saving %1...").arg(QFileInfo(path).fileName()), qint64(display.width()) * display.height(),
                         save);
    if (saved)
        m_strFilePath = path;
    if (reason)
        *reason = why;
    return saved;
}

void ZVImgCore::ResetCurImage()
{
    try {
        if (!picmodel_p::workingIsBackup())
            picmodel_p::assignCopy(s_curImg, s_bakImg);
    } catch (const std::exception&) {
    }
    Notify(ZVIMG_NOTIFY_IMAGE_RESET, nullptr);
}

cv::Mat ZVImgCore::GetMat()
{
    cv::Mat pixels;
    if (hasHeldPixels(*this)) {
        try {
            m_matHeldCur.copyTo(pixels);
        } catch (const std::exception&) {
        }
        return pixels;
    }
    ZVImageConvert::ReadImage(m_strTempCurPath.isEmpty() ? m_strFilePath : m_strTempCurPath, pixels);
    return pixels;
}

QString ZVImgCore::GetImageFileName()
{
    return QFileInfo(m_strFilePath).fileName();
}

bool ZVImgCore::IsImageValid()
{
    return !s_curImg.empty() && !s_bakImg.empty();
}

QSize ZVImgCore::GetImageSize() const
{
    return m_pImage ? m_pImage->size() : QSize();
}

_tagZVIMG_STRUCTURE* ZVImgCore::GetImageStructure()
{
    return &m_tImgStructure;
}

_tagZVIMG_PARAM ZVImgCore::GetImageParameter() const
{
    return m_tImgParam;
}

bool ZVImgCore::ConvertCvToQImage()
{
    if (m_nTempState == 0 || m_nTempState == 3)
        return false;
    // 8-bit images are shown through the working image's own samples; the old display image is
    // kept when it shows them already, and refilled by the converter when the size and format
    // stay: a redraw after each slider step would otherwise allocate a whole frame.
    QImage* old = m_pImage;
    m_pImage = nullptr;
    m_pImage = DisplayImage(s_curImg, old);
    return m_pImage != nullptr;
}

void ZVImgCore::mouseMoveEvent(QPoint point)
{
}

#include "moc_ZVImgCore.cpp"
