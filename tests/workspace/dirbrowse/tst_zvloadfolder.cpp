#include "ZVImageControl.h"
#include "ZVLoadFolder.h"
#include "ZVThumbnail.h"
#include "ZVScrollAreaWidgetContents.h"
#include "ZVThumbnailScrollArea.h"
#include "dirbrowsefixtures.h"
#include "ZVGlobalClass.h"
#include "ZVImageConvert.h"
#include "zvbadfiles.h"
#include "zvreadprobe.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPointer>
#include <QScrollBar>
#include <QDir>
#include <QImage>
#include <QScopedPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DirBrowseFixtures;

namespace
{
// One entry as the loader sent it.
struct Entry
{
    QString path;
    int type = -1;
    bool hasImage = false;
    QSize size;
};

// Runs the loader of @p folder on this thread and returns what it sent; @p stopAfter, when not
// negative, clears the running flag from the receiver after that many entries.
QList<Entry> runLoader(const QString& folder, int stopAfter = -1)
{
    QList<Entry> entries;
    ZVLoadFolder loader(folder);
    QObject::connect(&loader, &ZVLoadFolder::sglAddThumbnail, &loader,
                     [&](const QString& path, QImage* image, int type) {
                         entries.append({path, type, image != nullptr, image ? image->size() : QSize()});
                         delete image;
                         if (entries.size() == stopAfter)
                             loader.SetRunning(false);
                     },
                     Qt::DirectConnection);
    if (stopAfter == 0)
        loader.SetRunning(false);
    loader.slotLoadThumbnails();
    return entries;
}

// Loads @p folder into @p area and waits until every tile has its picture and every loader has
// ended, with what they sent received.
bool loadSettled(ZVThumbnailScrollArea& area, const QString& folder)
{
    area.LoadFolder(folder);
    const bool settled = QTest::qWaitFor(
        [&] { return area.IsLoadFinished() && area.GetWaitingTileCount() == 0 && area.GetStoppingLoaderCount() == 0; }, 10000);
    QCoreApplication::sendPostedEvents(&area, QEvent::MetaCall);
    return settled;
}

// A picture maker that stays inside until released, counting the pictures made at once.
namespace Blocking
{
std::mutex mutex;
std::condition_variable changed;
int inside = 0;
int most = 0;
bool released = false;

QImage make(const QString&)
{
    std::unique_lock<std::mutex> lock(mutex);
    most = std::max(most, ++inside);
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(20), [] { return released; });
    --inside;
    QImage picture(100, 75, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    return picture;
}

int insideNow()
{
    std::lock_guard<std::mutex> lock(mutex);
    return inside;
}

int mostNow()
{
    std::lock_guard<std::mutex> lock(mutex);
    return most;
}

void reset(bool release)
{
    std::lock_guard<std::mutex> lock(mutex);
    released = release;
    if (!release)
        inside = most = 0;
    changed.notify_all();
}
} // namespace Blocking

// A picture maker that takes 300 ms a picture and tells how many it is making.
// A picture maker that stays inside until the test lets it go (or ten seconds pass), so that a
// second loader is seen inside beside the first however slowly the machine starts threads.
namespace Slow
{
std::atomic_int inside{0};
std::atomic_bool released{false};

QImage make(const QString& path)
{
    inside.fetch_add(1);
    QDeadlineTimer deadline(10000);
    while (!released.load() && !deadline.hasExpired())
        QThread::msleep(5);
    QImage picture = ZVLoadFolder::MakeImagePicture(path);
    inside.fetch_sub(1);
    return picture;
}
} // namespace Slow

// A picture maker that counts the pictures it makes, by file name.
namespace Counting
{
std::mutex mutex;
QStringList made;

QImage make(const QString& path)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        made << QFileInfo(path).fileName();
    }
    return ZVLoadFolder::MakeImagePicture(path);
}

QStringList take()
{
    std::lock_guard<std::mutex> lock(mutex);
    const QStringList list = made;
    made.clear();
    return list;
}
} // namespace Counting

// A picture maker that holds the decode of one file in the read probe until the probe lets it
// go on; every other file is made at once.
namespace Held
{
QString path;

QImage make(const QString& file)
{
    if (file == path)
        ZVReadProbe::Read(file, cv::IMREAD_REDUCED_GRAYSCALE_8, nullptr);
    return ZVLoadFolder::MakeImagePicture(file);
}
} // namespace Held

// Lets every read held by the probe go on when it leaves its scope, so that a grid destroyed
// after a failed check does not wait for a read that is held for ever.
struct ReleaseReads
{
    ~ReleaseReads() { ZVReadProbe::Reset(0); }
};

QStringList names(const QList<Entry>& entries)
{
    QStringList list;
    for (const Entry& e : entries)
        list.append(QFileInfo(e.path).fileName());
    return list;
}

// A picture maker that reads nothing: one small picture for every file, at once.
QImage flatPicture(const QString&)
{
    QImage picture(100, 75, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    return picture;
}

// Counts the layout requests that reach a widget.
class LayoutCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

QStringList tileNames(const ZVThumbnailScrollArea& area)
{
    QStringList list;
    for (const ZVThumbnail* tile : area.GetThumbnailList())
        list.append(QFileInfo(tile->GetPath()).fileName());
    return list;
}
} // namespace

class tst_ZVLoadFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void passesInOrder();
    void pictureMatchesScaledToWidth_data();
    void pictureMatchesScaledToWidth();
    void pictureSameAsColourDecode_data();
    void pictureSameAsColourDecode();
    void exifOrientationIgnored();
    void pictureKeepsAlpha_data();
    void pictureKeepsAlpha();
    void unreadableGivesEmptyPicture_data();
    void unreadableGivesEmptyPicture();
    void hostileCorpus();
    void unlistableFolder_data();
    void unlistableFolder();
    void stopsWhenFlagCleared_data();
    void stopsWhenFlagCleared();
    void namesWithSpecialCharacters();

    void threadedOpen_data();
    void threadedOpen();
    void replacedLoaderAddsNothing_data();
    void replacedLoaderAddsNothing();
    void destroyedWhileLoading();
    void abandonedLoadersDecodeOneAtATime();
    void stopLoadersJoinsEveryLoader();
    void everyTileShownWhileAPictureIsHeld();
    void largeFilesComeLast();
    void reloadKeepsUnchangedPictures();
    void reloadTellsReplacedFile_data();
    void reloadTellsReplacedFile();
    void fillCostPerTileDoesNotGrow();
    void reloadKeepsOtherTiles_data();
    void reloadKeepsOtherTiles();
    void refreshWaitsForTheLoad();

private:
    QString fill(const QString& folder, int images, const QString& stem);

    QScopedPointer<QTemporaryDir> m_dir;
    QString m_cwd;
};

void tst_ZVLoadFolder::initTestCase()
{
    qRegisterMetaType<QImage*>("QImage*");
    m_cwd = QDir::currentPath();
}

void tst_ZVLoadFolder::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_ZVLoadFolder::cleanup()
{
    ZVLoadFolder::s_pfnMakeImagePicture = &ZVLoadFolder::MakeImagePicture;
    QDir::setCurrent(m_cwd);
    m_dir.reset();
}

QString tst_ZVLoadFolder::fill(const QString& folder, int images, const QString& stem)
{
    makeFolder(folder);
    for (int i = 0; i < images; ++i)
        writeImage(folder + QStringLiteral("/%1%2.jpg").arg(stem).arg(i, 3, 10, QLatin1Char('0')), 640, 480);
    return folder;
}

void tst_ZVLoadFolder::passesInOrder()
{
    const QString root = m_dir->path();
    for (const char* folder : {"B", "a", "x.lnk", "x.png", ".hidden"})
        QVERIFY(!makeFolder(root + QLatin1Char('/') + QLatin1String(folder)).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/z.PNG"), 333, 101).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/b.jpg"), 640, 480).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/e.tiff"), 120, 90).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/g.bmp"), 75, 50).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/.hidden.png"), 40, 40).isEmpty());
    QVERIFY(!writeVideo(root + QStringLiteral("/c.avi"), 64, 48).isEmpty());
    QVERIFY(!writeDicom(root + QStringLiteral("/d.dcm"), ZVTest::texture(30, 40, CV_16UC1, 3u)).isEmpty());
    QVERIFY(!writeBytes(root + QStringLiteral("/corrupt.jpg"), QByteArray(3000, '\x5a')).isEmpty());
    QVERIFY(!writeBytes(root + QStringLiteral("/empty.bmp"), QByteArray()).isEmpty());
    QVERIFY(!writeBytes(root + QStringLiteral("/readme.txt"), "not an image").isEmpty());
    const QByteArray jpeg = ZVBadFiles::jpeg(ZVTest::texture(64, 64, CV_8UC3, 5u), false);
    QVERIFY(!writeBytes(root + QStringLiteral("/cut.jpg"), jpeg.left(jpeg.size() / 2)).isEmpty());

    struct Expected
    {
        const char* name;
        int type;
        QSize picture; // 0 x 0: a null picture; -1 x -1: no image at all
    };
    const QSize none(-1, -1);
    const Expected expected[] = {
        {"a", 0, none},
        {"B", 0, none},
        {"x.png", 0, none},
        {"b.jpg", 1, pictureSize(QSize(640, 480))},
        {"corrupt.jpg", 1, QSize(0, 0)},
        {"cut.jpg", 1, QSize(0, 0)},
        {"e.tiff", 1, pictureSize(QSize(120, 90))},
        {"empty.bmp", 1, QSize(0, 0)},
        {"g.bmp", 1, pictureSize(QSize(75, 50))},
        {"x.png", 1, QSize(0, 0)},
        {"z.PNG", 1, pictureSize(QSize(333, 101))},
        {"c.avi", 2, pictureSize(QSize(64, 48))},
        {"d.dcm", 1, pictureSize(QSize(40, 30))},
    };

    const QList<Entry> entries = runLoader(root);
    QStringList expectedNames;
    for (const Expected& e : expected)
        expectedNames.append(QLatin1String(e.name));
    QCOMPARE(names(entries), expectedNames);
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries.at(i);
        const Expected& e = expected[i];
        QCOMPARE(entry.path, QDir::cleanPath(root + QLatin1Char('/') + QLatin1String(e.name)));
        QCOMPARE(entry.type, e.type);
        QCOMPARE(entry.hasImage, e.picture != none);
        if (entry.hasImage)
            QVERIFY2(entry.size == e.picture, qPrintable(QStringLiteral("%1: %2x%3").arg(e.name).arg(entry.size.width()).arg(entry.size.height())));
    }
}

void tst_ZVLoadFolder::pictureMatchesScaledToWidth_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QSize>("size");

    const QSize sizes[] = {{2448, 2048}, {2449, 2047}, {1601, 803}, {800, 100}, {401, 57}, {100, 30}, {99, 37}, {50, 20}, {7, 300}, {1000, 3}};
    for (const char* suffix : {"jpg", "png", "bmp", "tif"}) {
        for (const QSize& s : sizes)
            QTest::addRow("%s %dx%d", suffix, s.width(), s.height()) << QString::fromLatin1(suffix) << s;
    }
}

void tst_ZVLoadFolder::pictureMatchesScaledToWidth()
{
    QFETCH(QString, suffix);
    QFETCH(QSize, size);
    const cv::Scalar colour(40, 140, 220);
    const QString file = writeImage(m_dir->filePath(QStringLiteral("p.") + suffix), size.width(), size.height(), colour);
    QVERIFY(!file.isEmpty());

    const QImage picture = ZVLoadFolder::MakeImagePicture(file);
    const QSize expected = pictureSize(size);
    QCOMPARE(picture.size(), expected);
    if (picture.isNull())
        return;
    // The picture shows the image as it is stored: its colour below the white top-left mark.
    const QRgb centre = picture.pixel(picture.width() * 3 / 4, picture.height() * 3 / 4);
    QVERIFY2(qAbs(qRed(centre) - 220) <= 12 && qAbs(qGreen(centre) - 140) <= 12 && qAbs(qBlue(centre) - 40) <= 12,
             qPrintable(QColor(centre).name()));
    if (picture.width() >= 8 && picture.height() >= 8)
        QVERIFY(qGray(picture.pixel(0, 0)) > 200);
}

void tst_ZVLoadFolder::pictureSameAsColourDecode_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("size");

    // Decoded whole, at a half, a quarter and an eighth.
    const QSize sizes[] = {{150, 101}, {250, 181}, {450, 301}, {1603, 1201}};
    for (const char* suffix : {"jpg", "png", "bmp", "tif"}) {
        for (const int type : {int(CV_8UC1), int(CV_8UC3)}) {
            for (const QSize& s : sizes)
                QTest::addRow("%s %s %dx%d", suffix, type == CV_8UC1 ? "grey" : "colour", s.width(), s.height())
                    << QString::fromLatin1(suffix) << type << s;
        }
    }
}

// A grey file is decoded in its one channel; its picture is the one a colour decode gives, pixel
// for pixel, as for a colour file.
void tst_ZVLoadFolder::pictureSameAsColourDecode()
{
    QFETCH(QString, suffix);
    QFETCH(int, type);
    QFETCH(QSize, size);
    const QString file = m_dir->filePath(QStringLiteral("p.") + suffix);
    QVERIFY(cv::imwrite(file.toStdString(), ZVTest::texture(size.height(), size.width(), type, 11u)));

    const QSize target = pictureSize(size);
    int flags = cv::IMREAD_COLOR;
    for (const auto& reduced : {std::make_pair(8, cv::IMREAD_REDUCED_COLOR_8), std::make_pair(4, cv::IMREAD_REDUCED_COLOR_4),
                                std::make_pair(2, cv::IMREAD_REDUCED_COLOR_2)}) {
        if (size.width() / reduced.first >= target.width() && size.height() / reduced.first >= target.height()) {
            flags = reduced.second;
            break;
        }
    }
    cv::Mat bgr = ZVImageConvert::ReadImageFile(file, flags | cv::IMREAD_IGNORE_ORIENTATION);
    QVERIFY(!bgr.empty());
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    QImage expected = QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
    if (expected.size() != target)
        expected = expected.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    const QImage picture = ZVLoadFolder::MakeImagePicture(file);
    QCOMPARE(picture.size(), target);
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB888), expected);
}

void tst_ZVLoadFolder::exifOrientationIgnored()
{
    // The picture shows the pixels as stored, as every image the system reads.
    const QByteArray jpeg = ZVBadFiles::jpeg(cv::Mat(480, 640, CV_8UC3, cv::Scalar(40, 140, 220)), false);
    const QString file = writeBytes(m_dir->filePath(QStringLiteral("turned.jpg")), ZVBadFiles::withExifOrientation(jpeg, 6));
    QVERIFY(!file.isEmpty());
    QCOMPARE(ZVLoadFolder::MakeImagePicture(file).size(), pictureSize(QSize(640, 480)));
}

void tst_ZVLoadFolder::pictureKeepsAlpha_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("depth");

    QTest::newRow("png, 8-bit") << "png" << int(CV_8U);
    QTest::newRow("png, 16-bit") << "png" << int(CV_16U);
    QTest::newRow("tiff, 8-bit") << "tif" << int(CV_8U);
    QTest::newRow("webp") << "webp" << int(CV_8U);
}

// Where the picture is transparent, the tile shows its own background, not the stored colour.
void tst_ZVLoadFolder::pictureKeepsAlpha()
{
    QFETCH(QString, suffix);
    QFETCH(int, depth);

    // Opaque red on the left half, transparent black on the right half.
    const double full = depth == CV_16U ? 65535.0 : 255.0;
    cv::Mat bgra(120, 160, CV_MAKETYPE(depth, 4), cv::Scalar(0, 0, 0, 0));
    bgra(cv::Rect(0, 0, 80, 120)).setTo(cv::Scalar(0, 0, full, full));
    const QString file = m_dir->filePath(QStringLiteral("clear.") + suffix);
    const std::vector<int> lossless = suffix == QLatin1String("webp") ? std::vector<int>{cv::IMWRITE_WEBP_QUALITY, 101} : std::vector<int>{};
    QVERIFY(cv::imwrite(file.toStdString(), bgra, lossless));

    QImage picture = ZVLoadFolder::MakeImagePicture(file);
    QCOMPARE(picture.size(), pictureSize(QSize(160, 120)));
    QVERIFY(picture.hasAlphaChannel());
    QCOMPARE(qAlpha(picture.pixel(80, 30)), 0);
    QCOMPARE(picture.pixel(10, 30), qRgb(255, 0, 0));

    ZVImageControl control;
    control.resize(picture.size());
    QVERIFY(control.setImage(picture));
    const QImage shown = control.grab().toImage();
    QCOMPARE(shown.pixel(90, 30), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(10, 30), qRgb(255, 0, 0));
}

void tst_ZVLoadFolder::unreadableGivesEmptyPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");

    const QByteArray jpeg = ZVBadFiles::jpeg(ZVTest::texture(48, 64, CV_8UC3, 7u), false);
    const QByteArray progressive = ZVBadFiles::jpeg(ZVTest::texture(48, 64, CV_8UC3, 8u), true);
    ZVBadFiles::DicomOptions compressed;
    compressed.garbageFragments = true;

    QTest::newRow("zero-byte jpg") << "a.jpg" << QByteArray() << 1;
    QTest::newRow("text named png") << "a.png" << QByteArray("just some words, no picture") << 1;
    QTest::newRow("noise named bmp") << "a.bmp" << QByteArray(5000, '\x13') << 1;
    QTest::newRow("jpeg cut at 50%") << "a.jpg" << jpeg.left(jpeg.size() / 2) << 1;
    QTest::newRow("progressive jpeg cut at 90%") << "a.jpeg" << progressive.left(progressive.size() * 9 / 10) << 1;
    QTest::newRow("header of 40000 x 40000") << "a.jpg" << ZVBadFiles::withJpegSize(jpeg, 40000, 40000) << 1;
    QTest::newRow("header of 65000 x 16600") << "a.jpg" << ZVBadFiles::withJpegSize(jpeg, 65000, 16600) << 1;
    QTest::newRow("zero-byte avi") << "a.avi" << QByteArray() << 2;
    QTest::newRow("text named avi") << "a.avi" << QByteArray(4096, 'x') << 2;
    QTest::newRow("zero-byte dcm") << "a.dcm" << QByteArray() << 1;
    QTest::newRow("compressed dicom") << "a.dcm" << ZVBadFiles::dicom(ZVTest::texture(32, 32, CV_8UC1, 9u), compressed) << 1;
    const QByteArray dicom = ZVBadFiles::dicom(ZVTest::texture(32, 32, CV_8UC1, 10u));
    QTest::newRow("dicom cut in its pixels") << "a.dcm" << dicom.left(dicom.size() - 100) << 1;
}

void tst_ZVLoadFolder::unreadableGivesEmptyPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QVERIFY(!writeBytes(m_dir->filePath(name), bytes).isEmpty());

    const QList<Entry> entries = runLoader(m_dir->path());
    QCOMPARE(entries.size(), 1);
    QCOMPARE(QFileInfo(entries.first().path).fileName(), name);
    QCOMPARE(entries.first().type, type);
    QVERIFY(entries.first().hasImage);
    QCOMPARE(entries.first().size, QSize(0, 0));
}

void tst_ZVLoadFolder::hostileCorpus()
{
    const QList<ZVBadFiles::File> corpus = ZVBadFiles::writeCorpus(m_dir->path());
    QVERIFY(!corpus.isEmpty());
    QList<Entry> entries = runLoader(m_dir->path());
    QSet<QString> seen;
    for (const Entry& e : qAsConst(entries)) {
        if (e.type == 0)
            continue;
        seen.insert(e.path);
        QVERIFY2(e.hasImage && e.size == QSize(0, 0), qPrintable(e.path));
    }
    // Regular files and folders named like images get a tile; a FIFO is not listed, links to
    // one or to a device may be, and then have an empty picture like every file here.
    for (const ZVBadFiles::File& f : corpus) {
        const QFileInfo info(f.path);
        if ((info.isFile() || info.isDir()) && QStringList({"bmp", "jpg", "jpeg", "png", "tif", "tiff", "avi", "dcm"}).contains(info.suffix().toLower()))
            QVERIFY2(seen.contains(QDir::cleanPath(f.path)), qPrintable(f.name));
    }
}

void tst_ZVLoadFolder::unlistableFolder_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file") << "file";
    QTest::newRow("empty path") << "empty";
    if (::geteuid() != 0)
        QTest::newRow("folder without permissions") << "locked";
}

void tst_ZVLoadFolder::unlistableFolder()
{
    QFETCH(QString, which);
    const QString file = writeImage(m_dir->filePath(QStringLiteral("b.jpg")), 64, 48);
    QString folder;
    if (which == QLatin1String("missing")) {
        folder = m_dir->filePath(QStringLiteral("missing"));
    } else if (which == QLatin1String("file")) {
        folder = file;
    } else if (which == QLatin1String("locked")) {
        folder = makeFolder(m_dir->filePath(QStringLiteral("locked")));
        writeImage(folder + QStringLiteral("/c.jpg"), 64, 48);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
    }
    // An empty path would otherwise list the working folder, which holds an image here.
    QDir::setCurrent(m_dir->path());
    QCOMPARE(runLoader(folder).size(), 0);
    if (which == QLatin1String("locked"))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void tst_ZVLoadFolder::stopsWhenFlagCleared_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::newRow("cleared before the start") << 0;
    QTest::newRow("cleared after the first folder") << 1;
    QTest::newRow("cleared after the last folder") << 2;
    QTest::newRow("cleared after the first image") << 3;
    QTest::newRow("cleared after the video") << 5;
    QTest::newRow("cleared after the first DICOM file") << 6;
}

void tst_ZVLoadFolder::stopsWhenFlagCleared()
{
    QFETCH(int, stopAfter);
    const QString root = m_dir->path();
    makeFolder(root + QStringLiteral("/f1"));
    makeFolder(root + QStringLiteral("/f2"));
    writeImage(root + QStringLiteral("/i1.png"), 64, 48);
    writeImage(root + QStringLiteral("/i2.png"), 64, 48);
    QVERIFY(!writeVideo(root + QStringLiteral("/v.avi"), 32, 24).isEmpty());
    QVERIFY(!writeDicom(root + QStringLiteral("/d1.dcm"), ZVTest::texture(16, 16, CV_8UC1, 1u)).isEmpty());
    QVERIFY(!writeDicom(root + QStringLiteral("/d2.dcm"), ZVTest::texture(16, 16, CV_8UC1, 2u)).isEmpty());
    QCOMPARE(runLoader(root).size(), 7);

    // Pictures made after the flag was cleared are deleted, not sent (the leak check sees them).
    QCOMPARE(runLoader(root, stopAfter).size(), stopAfter);
}

void tst_ZVLoadFolder::namesWithSpecialCharacters()
{
    const QString root = m_dir->path();
    const QStringList files = {QStringLiteral("ß #1 %20.png"), QStringLiteral("Zürich 50%.jpg"), QStringLiteral("日本 #.avi")};
    QVERIFY(!writeImage(root + QLatin1Char('/') + files.at(0), 120, 60).isEmpty());
    QVERIFY(!writeImage(root + QLatin1Char('/') + files.at(1), 60, 120).isEmpty());
    QVERIFY(!writeVideo(root + QLatin1Char('/') + files.at(2), 32, 24).isEmpty());

    // Name order compares letters by their code, ignoring case: "Z" before "ß".
    const QList<Entry> entries = runLoader(root);
    QCOMPARE(names(entries), QStringList({files.at(1), files.at(0), files.at(2)}));
    QCOMPARE(entries.at(0).size, pictureSize(QSize(60, 120)));
    QCOMPARE(entries.at(1).size, pictureSize(QSize(120, 60)));
    QCOMPARE(entries.at(2).size, pictureSize(QSize(32, 24)));
}

void tst_ZVLoadFolder::threadedOpen_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("as it is") << "plain";
    QTest::newRow("trailing slash") << "slash";
    QTest::newRow("doubled slash") << "double";
    QTest::newRow("relative") << "relative";
    QTest::newRow("with dot segments") << "dots";
}

void tst_ZVLoadFolder::threadedOpen()
{
    QFETCH(QString, spelling);
    const QString folder = fill(m_dir->filePath(QStringLiteral("pics")), 4, QStringLiteral("p"));
    makeFolder(folder + QStringLiteral("/sub"));
    QString path = folder;
    if (spelling == QLatin1String("slash")) {
        path = folder + QLatin1Char('/');
    } else if (spelling == QLatin1String("double")) {
        path = m_dir->path() + QStringLiteral("//pics");
    } else if (spelling == QLatin1String("relative")) {
        QDir::setCurrent(m_dir->path());
        path = QStringLiteral("pics");
    } else if (spelling == QLatin1String("dots")) {
        path = folder + QStringLiteral("/sub/../.");
    }

    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    area.LoadFolder(path);
    QCOMPARE(area.GetCurrentFolder(), path);
    QTRY_COMPARE(area.GetThumbnailList().size(), 5);
    QCOMPARE(tileNames(area), QStringList({"sub", "p000.jpg", "p001.jpg", "p002.jpg", "p003.jpg"}));
    for (const ZVThumbnail* tile : area.GetThumbnailList())
        QCOMPARE(QFileInfo(tile->GetPath()).absolutePath(), folder);
}

void tst_ZVLoadFolder::replacedLoaderAddsNothing_data()
{
    QTest::addColumn<bool>("sameFolder");
    QTest::newRow("A, then B") << false;
    QTest::newRow("A, then A again") << true;
}

void tst_ZVLoadFolder::replacedLoaderAddsNothing()
{
    QFETCH(bool, sameFolder);
    const QString a = fill(m_dir->filePath(QStringLiteral("A")), 40, QStringLiteral("a"));
    const QString b = sameFolder ? a : fill(m_dir->filePath(QStringLiteral("B")), 3, QStringLiteral("b"));

    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    area.LoadFolder(a);
    // Results of the first loader pile up in the queue while the GUI thread is busy.
    QThread::msleep(150);
    area.LoadFolder(b);
    const int expected = sameFolder ? 40 : 3;
    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetStoppingLoaderCount(), 0);
    QCoreApplication::sendPostedEvents(&area, QEvent::MetaCall);

    const QStringList shown = tileNames(area);
    QCOMPARE(shown.size(), expected);
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), expected);
    for (const ZVThumbnail* tile : area.GetThumbnailList())
        QCOMPARE(QFileInfo(tile->GetPath()).absolutePath(), b);
}

void tst_ZVLoadFolder::destroyedWhileLoading()
{
    const QString a = fill(m_dir->filePath(QStringLiteral("A")), 40, QStringLiteral("a"));
    const QString b = fill(m_dir->filePath(QStringLiteral("B")), 40, QStringLiteral("b"));
    QPointer<ZVThumbnail> some;
    {
        ZVThumbnailScrollArea area;
        area.LoadFolder(a);
        QThread::msleep(50);
        area.LoadFolder(b);
        QTRY_VERIFY(!area.GetThumbnailList().isEmpty());
        some = area.GetThumbnailList().first();
        QThread::msleep(100);
    }
    // The tiles went with the grid; the images still queued for it were deleted (leak check).
    QVERIFY(some.isNull());
}

// Switching through ten folders while pictures are being made: the replaced loaders finish the
// picture they are making, but never more than two pictures are made at once, and the loader
// of the folder now open makes its pictures once the others are done.
void tst_ZVLoadFolder::abandonedLoadersDecodeOneAtATime()
{
    QStringList folders;
    for (int i = 0; i < 10; ++i)
        folders.append(fill(m_dir->filePath(QStringLiteral("F%1").arg(i)), 3, QStringLiteral("f")));
    Blocking::reset(false);
    ZVLoadFolder::s_pfnMakeImagePicture = &Blocking::make;

    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    for (int i = 0; i < folders.size(); ++i) {
        area.LoadFolder(folders.at(i));
        if (i < 2)
            QTRY_COMPARE(Blocking::insideNow(), i + 1);
        else
            QThread::msleep(30);
    }
    QCOMPARE(Blocking::insideNow(), 2);
    Blocking::reset(true);

    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetStoppingLoaderCount(), 0);
    QCoreApplication::sendPostedEvents(&area, QEvent::MetaCall);
    QCOMPARE(tileNames(area), QStringList({"f000.jpg", "f001.jpg", "f002.jpg"}));
    QCOMPARE(Blocking::mostNow(), 2);
}

// Stopping the grid's loaders, as the window's close does, with the current loader and a
// replaced one both making a picture: when the call returns no picture is being made and every
// loader is gone, nothing they sent arrives later, and the grid loads a folder again afterwards.
void tst_ZVLoadFolder::stopLoadersJoinsEveryLoader()
{
    const QString a = fill(m_dir->filePath(QStringLiteral("A")), 40, QStringLiteral("a"));
    const QString b = fill(m_dir->filePath(QStringLiteral("B")), 40, QStringLiteral("b"));
    ZVLoadFolder::s_pfnMakeImagePicture = &Slow::make;
    Slow::released = false;

    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    area.LoadFolder(a);
    QTRY_COMPARE(Slow::inside.load(), 1);
    area.LoadFolder(b);
    QTRY_COMPARE(Slow::inside.load(), 2);
    QCOMPARE(area.GetStoppingLoaderCount(), 1);

    // Both loaders are inside a picture when the stop comes: it must wait for them to leave.
    std::thread releaser([] {
        QThread::msleep(200);
        Slow::released = true;
    });
    area.StopLoaders();
    releaser.join();

    QCOMPARE(Slow::inside.load(), 0);
    QVERIFY(area.IsLoadFinished());
    QCOMPARE(area.GetStoppingLoaderCount(), 0);
    // The stop left pictures of B unmade: the tiles that arrived wait for them.
    const QStringList shown = tileNames(area);
    const int waiting = area.GetWaitingTileCount();
    QVERIFY(shown.size() <= 40);
    QVERIFY(shown.size() - waiting < 40);
    for (const QString& name : shown)
        QVERIFY2(name.startsWith(QLatin1Char('b')), qPrintable(name));
    QCoreApplication::processEvents();
    QCOMPARE(tileNames(area), shown);
    QCOMPARE(area.GetWaitingTileCount(), waiting);
    QCOMPARE(area.GetCurrentFolder(), b);

    ZVLoadFolder::s_pfnMakeImagePicture = &ZVLoadFolder::MakeImagePicture;
    area.LoadFolder(b);
    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetStoppingLoaderCount(), 0);
    QCoreApplication::sendPostedEvents(&area, QEvent::MetaCall);
    QCOMPARE(tileNames(area).size(), 40);
}

// While one file's picture is being made (its decode held), every file of the folder has its
// tile, the held one with an empty frame, and the pictures of the others are made meanwhile.
void tst_ZVLoadFolder::everyTileShownWhileAPictureIsHeld()
{
    const QString root = m_dir->path();
    QVERIFY(!makeFolder(root + QStringLiteral("/sub")).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/a.jpg"), 640, 480).isEmpty());
    // Large enough to count as large: its picture comes after the others'.
    Held::path = writeImage(root + QStringLiteral("/big.jpg"), 6000, 6000);
    QVERIFY(!Held::path.isEmpty());
    QVERIFY(ZVLoadFolder::IsLargeFile(Held::path, 1));
    QVERIFY(!writeImage(root + QStringLiteral("/c.png"), 333, 101).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/d.tif"), 120, 90).isEmpty());
    QVERIFY(!writeDicom(root + QStringLiteral("/e.dcm"), ZVTest::texture(30, 40, CV_16UC1, 3u)).isEmpty());
    const QStringList all = {"sub", "a.jpg", "big.jpg", "c.png", "d.tif", "e.dcm"};

    ZVReadProbe::Reset(0);
    ZVReadProbe::Hold(true);
    ZVLoadFolder::s_pfnMakeImagePicture = &Held::make;
    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    const ReleaseReads release;
    area.LoadFolder(root);

    QTRY_VERIFY(ZVReadProbe::Begun().contains(Held::path));
    QTRY_COMPARE(tileNames(area), all);
    QTRY_COMPARE(area.GetWaitingTileCount(), 1);
    QVERIFY(!area.IsLoadFinished());
    for (const ZVThumbnail* tile : area.GetThumbnailList()) {
        const QString name = QFileInfo(tile->GetPath()).fileName();
        QCOMPARE(tile->IsPictureWaiting(), name == QLatin1String("big.jpg"));
        if (const auto* control = qobject_cast<const ZVImageControl*>(tile->GetPictureWidget())) {
            if (!tile->IsPictureWaiting())
                QVERIFY2(control->GetPixmap().width() == 100, qPrintable(name));
        }
    }

    ZVReadProbe::Hold(false);
    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetWaitingTileCount(), 0);
    const ZVThumbnail* big = area.GetThumbnailList().at(2);
    QCOMPARE(qobject_cast<const ZVImageControl*>(big->GetPictureWidget())->GetPixmap().size(), pictureSize(QSize(6000, 6000)));
    QCOMPARE(tileNames(area), all);
}

// The pictures of large files are made after all others, smallest first; the tiles keep the
// grid order.
void tst_ZVLoadFolder::largeFilesComeLast()
{
    const QString root = m_dir->path();
    QVERIFY(!writeImage(root + QStringLiteral("/a.jpg"), 6000, 6000).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/b.png"), 64, 48).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/c.jpg"), 5100, 5000).isEmpty());
    QVERIFY(!writeImage(root + QStringLiteral("/d.bmp"), 75, 50).isEmpty());

    QStringList announced;
    QList<Entry> entries;
    {
        ZVLoadFolder loader(root);
        QObject::connect(&loader, &ZVLoadFolder::sglAddPlaceholder, &loader,
                         [&](const QString& path, int) {
                             announced.append(QFileInfo(path).fileName());
                             // Every file is announced before the first picture.
                             QVERIFY(entries.isEmpty());
                         },
                         Qt::DirectConnection);
        QObject::connect(&loader, &ZVLoadFolder::sglAddThumbnail, &loader,
                         [&](const QString& path, QImage* image, int type) {
                             entries.append({path, type, image != nullptr, image ? image->size() : QSize()});
                             delete image;
                         },
                         Qt::DirectConnection);
        loader.slotLoadThumbnails();
    }
    QCOMPARE(announced, QStringList({"a.jpg", "b.png", "c.jpg", "d.bmp"}));
    QCOMPARE(names(entries), QStringList({"b.png", "d.bmp", "c.jpg", "a.jpg"}));
    QCOMPARE(entries.at(3).size, pictureSize(QSize(6000, 6000)));

    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    area.LoadFolder(root);
    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetWaitingTileCount(), 0);
    QCOMPARE(tileNames(area), announced);
}

// The folder shown, loaded again (as after a change in it), keeps the pictures of the files that
// did not change and makes only the others; another folder in between forgets them.
void tst_ZVLoadFolder::reloadKeepsUnchangedPictures()
{
    const QString a = makeFolder(m_dir->filePath(QStringLiteral("A")));
    const QString b = fill(m_dir->filePath(QStringLiteral("B")), 1, QStringLiteral("b"));
    QVERIFY(!writeImage(a + QStringLiteral("/p.png"), 640, 480).isEmpty());
    QVERIFY(!writeImage(a + QStringLiteral("/q.jpg"), 300, 200).isEmpty());
    QVERIFY(!writeBytes(a + QStringLiteral("/r.jpg"), "not a picture").isEmpty());
    ZVLoadFolder::s_pfnMakeImagePicture = &Counting::make;
    Counting::take();

    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    auto load = [&](const QString& folder) { QVERIFY(loadSettled(area, folder)); };
    auto pictures = [&] {
        QList<QImage> list;
        for (const ZVThumbnail* tile : area.GetThumbnailList())
            list << qobject_cast<const ZVImageControl*>(tile->GetPictureWidget())->GetPixmap().toImage();
        return list;
    };

    load(a);
    QCOMPARE(Counting::take(), QStringList({"p.png", "q.jpg", "r.jpg"}));
    const QList<QImage> first = pictures();

    // Spelt another way, the same folder.
    load(a + QLatin1Char('/'));
    QCOMPARE(Counting::take(), QStringList());
    QCOMPARE(tileNames(area), QStringList({"p.png", "q.jpg", "r.jpg"}));
    QCOMPARE(pictures(), first);

    // A file rewritten (another size, so that the change shows whatever the clock's grain).
    QVERIFY(!writeImage(a + QStringLiteral("/q.jpg"), 300, 100).isEmpty());
    load(a);
    QCOMPARE(Counting::take(), QStringList({"q.jpg"}));
    const ZVThumbnail* q = area.GetThumbnailList().at(1);
    QCOMPARE(qobject_cast<const ZVImageControl*>(q->GetPictureWidget())->GetPixmap().size(), pictureSize(QSize(300, 100)));

    load(b);
    Counting::take();
    load(a);
    QCOMPARE(Counting::take(), QStringList({"p.png", "q.jpg", "r.jpg"}));
}

void tst_ZVLoadFolder::reloadTellsReplacedFile_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("another file renamed into place") << true;
    QTest::newRow("written again in place") << false;
}

// A file replaced by another of the same size, its modification time put back to the
// nanosecond, is still told apart at the next load (by its file number or its change time):
// its picture is made anew and shows the new file.
void tst_ZVLoadFolder::reloadTellsReplacedFile()
{
    QFETCH(bool, renamed);
    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("F")));
    const QString path = folder + QStringLiteral("/s.bmp");
    const cv::Mat grey(48, 64, CV_8UC3, cv::Scalar(128, 128, 128));
    const cv::Mat green(48, 64, CV_8UC3, cv::Scalar(0, 200, 0));
    QVERIFY(cv::imwrite(path.toStdString(), grey));
    QVERIFY(cv::imwrite((folder + QStringLiteral("/t.bmp")).toStdString(), grey));
    ZVLoadFolder::s_pfnMakeImagePicture = &Counting::make;
    Counting::take();
    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    auto load = [&] { QVERIFY(loadSettled(area, folder)); };
    auto centre = [&] {
        const QImage picture = qobject_cast<const ZVImageControl*>(area.GetThumbnailList().at(0)->GetPictureWidget())->GetPixmap().toImage();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    };
    load();
    QCOMPARE(Counting::take(), QStringList({"s.bmp", "t.bmp"}));
    QCOMPARE(centre(), QColor(128, 128, 128));
    QVERIFY(!area.HasChangedFiles());

    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    // The change time moves with the clock's grain (a few milliseconds at most).
    QThread::msleep(20);
    const QString written = renamed ? folder + QStringLiteral("/.s.new") : path;
    {
        std::vector<uchar> bytes;
        QVERIFY(cv::imencode(".bmp", green, bytes));
        QFile file(written);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())), qint64(bytes.size()));
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(written).constData(), times, 0), 0);
    if (renamed)
        QCOMPARE(::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()), 0);
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QVERIFY(area.HasChangedFiles());

    load();
    QCOMPARE(Counting::take(), QStringList{"s.bmp"});
    QCOMPARE(centre(), QColor(0, 200, 0));
    QVERIFY(!area.HasChangedFiles());
}

// The grid's work per tile does not grow with the folder: filling a grid with eight times the
// tiles takes about eight times as long, and lays the grid out about as often per tile. The files
// are empty and their pictures made at once, so that the time is the grid's own.
void tst_ZVLoadFolder::fillCostPerTileDoesNotGrow()
{
    ZVLoadFolder::s_pfnMakeImagePicture = &flatPicture;
    struct Fill
    {
        double msPerTile;
        double layoutsPerTile;
    };
    const auto fillOnce = [this](int count) {
        const QString folder = m_dir->filePath(QStringLiteral("n%1").arg(count));
        if (!QFileInfo::exists(folder)) {
            makeFolder(folder);
            for (int i = 0; i < count; ++i)
                writeBytes(folder + QStringLiteral("/f%1.png").arg(i, 5, 10, QLatin1Char('0')), QByteArray());
        }
        ZVThumbnailScrollArea area;
        area.resize(500, 400);
        if (!ZVTest::showAndWait(&area))
            return Fill{-1, -1};
        LayoutCounter layouts;
        area.GetContentWidget()->installEventFilter(&layouts);
        QElapsedTimer clock;
        clock.start();
        area.LoadFolder(folder);
        const bool loaded = QTest::qWaitFor(
            [&] { return area.IsLoadFinished() && area.GetThumbnailList().size() == count && area.GetWaitingTileCount() == 0; }, 120000);
        const qint64 ms = clock.elapsed();
        if (!loaded)
            return Fill{-1, -1};
        return Fill{double(ms) / count, double(layouts.count) / count};
    };
    // The faster of two fills stands for each size: the least disturbed by other work.
    const auto fill = [&](int count) {
        const Fill first = fillOnce(count);
        const Fill second = fillOnce(count);
        return first.msPerTile > 0 && first.msPerTile < second.msPerTile ? first : second;
    };
    const Fill small = fill(150);
    const Fill large = fill(1200);
    QVERIFY(small.msPerTile > 0 && large.msPerTile > 0);
    qInfo("per tile: %.3f ms and %.3f layouts at 150 tiles, %.3f ms and %.3f layouts at 1200 tiles", small.msPerTile,
          small.layoutsPerTile, large.msPerTile, large.layoutsPerTile);
    QVERIFY2(large.msPerTile < 3 * small.msPerTile, "the time per tile grows with the folder");
    QVERIFY2(large.layoutsPerTile <= small.layoutsPerTile * 1.5 + 0.02, "the layouts per tile grow with the folder");
    // Tiles are laid out in batches, not one by one.
    QVERIFY2(large.layoutsPerTile < 0.25, "a layout per tile");
}

void tst_ZVLoadFolder::reloadKeepsOtherTiles_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a file written again") << "rewrite";
    QTest::newRow("a file added in the middle") << "add";
    QTest::newRow("a file added at the end") << "append";
    QTest::newRow("a file removed") << "remove";
}

// Loading the folder shown again after one file changed keeps every other tile's widget, its
// picture, the selection and the scroll position; only the changed file's tile is made, renewed
// or removed.
void tst_ZVLoadFolder::reloadKeepsOtherTiles()
{
    QFETCH(QString, change);
    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("F")));
    for (int i = 0; i < 40; ++i) {
        const cv::Scalar colour(40 + 4 * i, 90, 200 - 4 * i);
        QVERIFY(cv::imwrite(QStringLiteral("%1/p%2.bmp").arg(folder).arg(i * 2, 3, 10, QLatin1Char('0')).toStdString(),
                            cv::Mat(30, 40, CV_8UC3, colour)));
    }
    ZVLoadFolder::s_pfnMakeImagePicture = &Counting::make;
    ZVThumbnailScrollArea area;
    area.resize(300, 200);
    QVERIFY(ZVTest::showAndWait(&area));
    QVERIFY(loadSettled(area, folder));
    QCOMPARE(area.GetThumbnailList().size(), 40);
    Counting::take();
    const QList<ZVThumbnail*> before = area.GetThumbnailList();
    QList<QPointer<ZVThumbnail>> guarded;
    for (ZVThumbnail* tile : before)
        guarded.append(tile);
    auto pictureOf = [](const ZVThumbnail* tile) {
        return qobject_cast<const ZVImageControl*>(tile->GetPictureWidget())->GetPixmap().toImage();
    };
    QList<QImage> pictures;
    for (const ZVThumbnail* tile : before)
        pictures.append(pictureOf(tile));
    // Two tiles selected, and the grid scrolled half way down.
    area.slotThumbnailClicked(before.at(3), QPoint());
    ZVGlobalClass::s_bCtrlKeyPressed = true;
    area.slotThumbnailClicked(before.at(30), QPoint());
    ZVGlobalClass::s_bCtrlKeyPressed = false;
    QTRY_VERIFY(area.verticalScrollBar()->maximum() > 0);
    const int scrolled = area.verticalScrollBar()->maximum() / 2;
    area.verticalScrollBar()->setValue(scrolled);

    const int changed = 20;
    const QString changedPath = before.at(changed)->GetPath();
    QStringList expected = tileNames(area);
    QString made;
    if (change == QLatin1String("rewrite")) {
        QThread::msleep(20);
        QVERIFY(cv::imwrite(changedPath.toStdString(), cv::Mat(20, 40, CV_8UC3, cv::Scalar(0, 200, 0))));
        made = QFileInfo(changedPath).fileName();
    } else if (change == QLatin1String("add") || change == QLatin1String("append")) {
        made = change == QLatin1String("add") ? QStringLiteral("p041.bmp") : QStringLiteral("z.bmp");
        QVERIFY(cv::imwrite((folder + QLatin1Char('/') + made).toStdString(), cv::Mat(20, 40, CV_8UC3, cv::Scalar(0, 200, 0))));
        expected.insert(change == QLatin1String("add") ? 21 : 40, made);
    } else {
        QVERIFY(QFile::remove(changedPath));
        expected.removeAt(changed);
    }
    QVERIFY(loadSettled(area, folder));

    QCOMPARE(tileNames(area), expected);
    QCOMPARE(Counting::take(), made.isEmpty() ? QStringList() : QStringList{made});
    for (int i = 0; i < before.size(); ++i) {
        if (i == changed && change == QLatin1String("remove")) {
            QVERIFY(guarded.at(i).isNull());
            continue;
        }
        QVERIFY2(guarded.at(i) == before.at(i), qPrintable(QStringLiteral("tile %1 was made again").arg(i)));
        if (i == changed && change == QLatin1String("rewrite"))
            QCOMPARE(pictureOf(before.at(i)).size(), pictureSize(QSize(40, 20)));
        else
            QCOMPARE(pictureOf(before.at(i)), pictures.at(i));
    }
    if (!made.isEmpty()) {
        const ZVThumbnail* fresh = area.GetThumbnailList().at(expected.indexOf(made));
        QVERIFY(!fresh->IsPictureWaiting());
        QTRY_VERIFY(fresh->isVisible());
        QCOMPARE(pictureOf(fresh).pixelColor(50, 10), QColor(0, 200, 0));
    }
    QCOMPARE(area.GetSelectedThumbnailList(), (QList<ZVThumbnail*>{before.at(3), before.at(30)}));
    QVERIFY(before.at(3)->IsThumbnailSelected());
    QCOMPARE(area.verticalScrollBar()->value(), scrolled);
    // Every tile sits where the grid rule puts it.
    for (int i = 0; i < area.GetThumbnailList().size(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        const QGridLayout* grid = area.GetContentWidget()->findChild<QGridLayout*>();
        QVERIFY(grid);
        grid->getItemPosition(grid->indexOf(area.GetThumbnailList().at(i)), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row * area.GetColumnCount() + column, i);
    }
}

// A refresh asked for while the folder loads waits until the load has ended, then shows the file
// written meanwhile; one asked for with no folder shown does nothing.
void tst_ZVLoadFolder::refreshWaitsForTheLoad()
{
    const QString a = fill(m_dir->filePath(QStringLiteral("A")), 3, QStringLiteral("a"));
    ZVLoadFolder::s_pfnMakeImagePicture = &Slow::make;
    Slow::released = false;
    struct Release
    {
        ~Release() { Slow::released = true; }
    } release;
    ZVThumbnailScrollArea area;
    area.resize(500, 400);
    area.RefreshFolder();
    QCOMPARE(area.GetCurrentFolder(), QString());
    QVERIFY(area.IsLoadFinished());

    area.LoadFolder(a);
    QTRY_COMPARE(Slow::inside.load(), 1);
    QVERIFY(!writeImage(a + QStringLiteral("/a100.jpg"), 64, 48).isEmpty());
    area.RefreshFolder();
    QTRY_COMPARE(area.GetThumbnailList().size(), 3);
    QVERIFY(!area.IsLoadFinished());
    QCOMPARE(area.GetStoppingLoaderCount(), 0);

    Slow::released = true;
    QTRY_COMPARE(tileNames(area), QStringList({"a000.jpg", "a001.jpg", "a002.jpg", "a100.jpg"}));
    QTRY_VERIFY(area.IsLoadFinished() && area.GetWaitingTileCount() == 0);
}

ZV_TEST_MAIN(tst_ZVLoadFolder)
#include "tst_zvloadfolder.moc"
