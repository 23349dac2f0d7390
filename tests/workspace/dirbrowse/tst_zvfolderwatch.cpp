/*
 * Checks a folder watcher that emits sglFolderChanged when the files of its folder change, and the
 * thumbnail grid refreshed from that signal. The signal tests make each kind of change and time
 * the signal against ZVFolderWatch::MaxDelay, expecting one signal per change and none for reads
 * or other folders. The grid tests connect the signal to RefreshFolder as a host would, then write
 * files while polling which picture each tile shows. File times are read and set with POSIX stat
 * and utimensat.
 */
#include "ZVFolderWatch.h"
#include "ZVImageControl.h"
#include "ZVThumbnail.h"
#include "ZVThumbnailScrollArea.h"
#include "dirbrowsefixtures.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace DirBrowseFixtures;

namespace
{
QByteArray encoded(const char* suffix, const cv::Mat& image)
{
    // Encodes in memory in the format the suffix names; an empty array means encoding failed.
    std::vector<uchar> bytes;
    if (!cv::imencode(suffix, image, bytes))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

// Writes @p bytes into the file @p path as it stands (not renamed into place).
bool writeInPlace(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate)
{
    QFile file(path);
    // True only when the file opens and every byte is written. The default mode truncates;
    // ReadWrite keeps the length, so writing the same number of bytes overwrites the content and
    // keeps the size, e.g. "again" over "first".
    return file.open(mode) && file.write(bytes) == bytes.size();
}

const ZVThumbnail* tileOf(const ZVThumbnailScrollArea& area, const QString& name)
{
    // Matches on file name alone and returns the first such tile in grid order.
    for (const ZVThumbnail* tile : area.GetThumbnailList()) {
        if (QFileInfo(tile->GetPath()).fileName() == name)
            return tile;
    }
    return nullptr;
}

// Returns the picture a tile shows, null while it waits or when there is no such tile.
QImage shownPicture(const ZVThumbnailScrollArea& area, const QString& name)
{
    const ZVThumbnail* tile = tileOf(area, name);
    // qobject_cast gives null when the picture widget is not a ZVImageControl, so such tiles count
    // as showing nothing.
    const auto* control = tile ? qobject_cast<const ZVImageControl*>(tile->GetPictureWidget()) : nullptr;
    if (!control || tile->IsPictureWaiting())
        return QImage();
    return control->GetPixmap().toImage();
}

QColor centreOf(const QImage& picture)
{
    // A null picture gives an invalid QColor, which never equals a real colour, so a missing
    // picture fails every colour check.
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}
} // namespace

class tst_ZVFolderWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changeIsTold_data();
    void changeIsTold();
    void burstIsToldWithinTheLongestWait();
    void newFilesArriveWithinASecond();
    void fileRewrittenInPlaceGetsItsNewPicture();
    void fileWrittenInTwoHalvesEndsWhole();

private:
    // Shows the grid of the watched folder, wired as the host wires it.
    bool follow(ZVThumbnailScrollArea& area, ZVFolderWatch& watch);

    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_ZVFolderWatch::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_ZVFolderWatch::cleanup()
{
    m_dir.reset();
}

bool tst_ZVFolderWatch::follow(ZVThumbnailScrollArea& area, ZVFolderWatch& watch)
{
    area.resize(600, 500);
    if (!ZVTest::showAndWait(&area))
        return false;
    // The grid reloads on each signal; the connection is made before the folder is loaded and
    // watched.
    QObject::connect(&watch, &ZVFolderWatch::sglFolderChanged, &area, &ZVThumbnailScrollArea::RefreshFolder);
    area.LoadFolder(m_dir->path());
    watch.SetFolder(m_dir->path());
    // False when the area fails to show, or when the first load and all its pictures have not
    // finished within 10 s.
    return QTest::qWaitFor([&] { return area.IsLoadFinished() && area.GetWaitingTileCount() == 0; }, 10000);
}

void tst_ZVFolderWatch::changeIsTold_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("told");
    QTest::newRow("a file created") << "create" << true;
    QTest::newRow("a file written in place") << "write" << true;
    QTest::newRow("a file moved in") << "move in" << true;
    QTest::newRow("a file moved out") << "move out" << true;
    QTest::newRow("a file removed") << "remove" << true;
    QTest::newRow("a file's times put back") << "times" << true;
    QTest::newRow("a file read") << "read" << false;
    QTest::newRow("a file written in another folder") << "elsewhere" << false;
}

// Every kind of change of the folder's files is told once, within the longest wait; reading a
// file, or a change in another folder, is not a change.
void tst_ZVFolderWatch::changeIsTold()
{
    QFETCH(QString, change);
    QFETCH(bool, told);
    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("watched")));
    const QString other = makeFolder(m_dir->filePath(QStringLiteral("other")));
    const QString file = folder + QStringLiteral("/a.png");
    // Both files exist before the watch is made, so their creation is not among the changes
    // counted.
    QVERIFY(writeInPlace(file, QByteArray("first")));
    QVERIFY(writeInPlace(other + QStringLiteral("/b.png"), QByteArray("outside")));
    ZVFolderWatch watch;
    watch.SetFolder(folder);
    QCOMPARE(watch.GetFolder(), folder);
#ifdef Q_OS_LINUX
    // Only on Linux must the watch report that it sees writes within a file; elsewhere the check
    // is skipped.
    QVERIFY(watch.IsWatchingWrites());
#endif
    QSignalSpy spy(&watch, SIGNAL(sglFolderChanged()));
    QVERIFY(spy.isValid());

    QElapsedTimer clock;
    // The clock starts before the change, so the elapsed time below includes the change itself.
    clock.start();
    if (change == QLatin1String("create")) {
        QVERIFY(writeInPlace(folder + QStringLiteral("/c.png"), QByteArray("new")));
    } else if (change == QLatin1String("write")) {
        // ReadWrite overwrites the five bytes in place, so the size stays and only the content and
        // modification time change.
        QVERIFY(writeInPlace(file, QByteArray("again"), QIODevice::ReadWrite));
    } else if (change == QLatin1String("move in")) {
        QVERIFY(QFile::rename(other + QStringLiteral("/b.png"), folder + QStringLiteral("/b.png")));
    } else if (change == QLatin1String("move out")) {
        QVERIFY(QFile::rename(file, other + QStringLiteral("/a.png")));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(file));
    } else if (change == QLatin1String("times")) {
        // Access and modification times are both set to one fixed time; flag 0 follows a symbolic
        // link.
        const struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    } else if (change == QLatin1String("read")) {
        QFile read(file);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("first"));
    } else {
        QVERIFY(writeInPlace(other + QStringLiteral("/b.png"), QByteArray("again")));
    }
    if (!told) {
        // For the untold rows nothing may come within MaxDelay plus 500 ms.
        QVERIFY(!spy.wait(ZVFolderWatch::MaxDelay + 500));
        return;
    }
    QVERIFY(spy.wait(5000));
    QVERIFY2(clock.elapsed() <= ZVFolderWatch::MaxDelay + 500, qPrintable(QString::number(clock.elapsed())));
    // Told once: nothing follows.
    QVERIFY(!spy.wait(ZVFolderWatch::MaxDelay + 200));
    QCOMPARE(spy.size(), 1);
}

// A steady stream of changes is told at least once every longest wait, never held back by the
// changes that follow.
void tst_ZVFolderWatch::burstIsToldWithinTheLongestWait()
{
    ZVFolderWatch watch;
    watch.SetFolder(m_dir->path());
    QVector<qint64> told;
    QElapsedTimer clock;
    // Signals are recorded in arrival order, so told stays sorted as lower_bound below needs.
    connect(&watch, &ZVFolderWatch::sglFolderChanged, this, [&] { told.append(clock.elapsed()); });
    QVector<qint64> written;
    QTimer writer;
    writer.setInterval(50);
    connect(&writer, &QTimer::timeout, this, [&] {
        written.append(clock.elapsed());
        // written.size() is read after the append, so the files are f1.png to f40.png, each new.
        writeInPlace(m_dir->filePath(QStringLiteral("f%1.png").arg(written.size())), QByteArray("x"));
        if (written.size() == 40)
            writer.stop();
    });
    clock.start();
    writer.start();
    QTRY_VERIFY_WITH_TIMEOUT(!writer.isActive(), 20000);
    // Waits for a signal later than the last write, so every write has one to match against.
    QTRY_VERIFY(!told.isEmpty() && told.last() > written.last());
    // Every write is told within the longest wait and the event loop's grain.
    for (const qint64 w : qAsConst(written)) {
        // lower_bound finds the first signal at or after the write; e.g. a write at 1200 ms with
        // signals at 1310 ms and 1600 ms is matched to 1310 ms.
        const auto after = std::lower_bound(told.cbegin(), told.cend(), w);
        QVERIFY(after != told.cend());
        QVERIFY2(*after - w <= ZVFolderWatch::MaxDelay + 250, qPrintable(QStringLiteral("written at %1 ms, told at %2 ms").arg(w).arg(*after)));
    }
}

// A camera writing a picture every 50 ms for 3 s into the folder shown: every picture has its tile
// with its picture within a second of its write.
void tst_ZVFolderWatch::newFilesArriveWithinASecond()
{
    for (int i = 0; i < 20; ++i)
        QVERIFY(!writeImage(m_dir->filePath(QStringLiteral("a%1.png").arg(i, 3, 10, QLatin1Char('0'))), 64, 48).isEmpty());
    ZVThumbnailScrollArea area;
    ZVFolderWatch watch;
    QVERIFY(follow(area, watch));
    QCOMPARE(area.GetThumbnailList().size(), 20);

    // One green picture is encoded once and written under each new name; (0, 200, 0) is the same
    // green in OpenCV's BGR order and Qt's RGB.
    const QByteArray bytes = encoded(".png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 200, 0)));
    QElapsedTimer clock;
    QHash<QString, qint64> written;
    QHash<QString, qint64> shown;
    QTimer writer;
    writer.setInterval(50);
    connect(&writer, &QTimer::timeout, this, [&] {
        const QString name = QStringLiteral("c%1.png").arg(written.size(), 3, 10, QLatin1Char('0'));
        QVERIFY(writeInPlace(m_dir->filePath(name), bytes));
        written.insert(name, clock.elapsed());
        // The writer stops once 3 s have passed, about 60 files at 50 ms apart; at least 50 are
        // required below.
        if (clock.elapsed() >= 3000)
            writer.stop();
    });
    QTimer look;
    look.setInterval(5);
    // Every 5 ms the first moment each written file's tile shows a green centre is recorded as its
    // arrival.
    connect(&look, &QTimer::timeout, this, [&] {
        for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
            if (!shown.contains(it.key()) && centreOf(shownPicture(area, it.key())) == QColor(0, 200, 0))
                shown.insert(it.key(), clock.elapsed());
        }
    });
    clock.start();
    writer.start();
    look.start();
    QTRY_VERIFY_WITH_TIMEOUT(!writer.isActive() && shown.size() == written.size(), 20000);
    QVERIFY(written.size() >= 50);
    qint64 worst = 0;
    for (auto it = written.constBegin(); it != written.constEnd(); ++it)
        worst = std::max(worst, shown.value(it.key()) - it.value());
    qInfo("%d files, the longest from a write to its picture: %lld ms", int(written.size()), worst);
    QVERIFY2(worst <= 1000, qPrintable(QString::number(worst)));
    // Each new file adds exactly one tile to the twenty existing ones.
    QCOMPARE(area.GetThumbnailList().size(), 20 + written.size());
}

// A file written again in place with its size and modification time put back, as a camera
// rewriting its preview does, gets its new picture.
void tst_ZVFolderWatch::fileRewrittenInPlaceGetsItsNewPicture()
{
    const QString path = m_dir->filePath(QStringLiteral("s.bmp"));
    // BMP is uncompressed, so two 64x48 pictures encode to the same number of bytes, which lets
    // the rewrite keep the size.
    QVERIFY(writeInPlace(path, encoded(".bmp", cv::Mat(48, 64, CV_8UC3, cv::Scalar(128, 128, 128)))));
    QVERIFY(!writeImage(m_dir->filePath(QStringLiteral("t.png")), 64, 48).isEmpty());
    ZVThumbnailScrollArea area;
    ZVFolderWatch watch;
    QVERIFY(follow(area, watch));
    QCOMPARE(centreOf(shownPicture(area, QStringLiteral("s.bmp"))), QColor(128, 128, 128));
    // Kept to check below that the refresh leaves this tile as the same object.
    const ZVThumbnail* other = tileOf(area, QStringLiteral("t.png"));

    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    // The pause gives the rewrite a modification time different from the first write, which
    // utimensat then puts back.
    QThread::msleep(20);
    QVERIFY(writeInPlace(path, encoded(".bmp", cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 200, 0))), QIODevice::ReadWrite));
    // With size and modification time as they were, only the content tells of the change.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    QTRY_COMPARE_WITH_TIMEOUT(centreOf(shownPicture(area, QStringLiteral("s.bmp"))), QColor(0, 200, 0), 5000);
    QCOMPARE(tileOf(area, QStringLiteral("t.png")), other);
}

// A file written in two halves a second apart never shows half a picture, and ends with its
// whole picture.
void tst_ZVFolderWatch::fileWrittenInTwoHalvesEndsWhole()
{
    QVERIFY(!writeImage(m_dir->filePath(QStringLiteral("a.png")), 64, 48).isEmpty());
    ZVThumbnailScrollArea area;
    ZVFolderWatch watch;
    QVERIFY(follow(area, watch));

    cv::Mat image(240, 320, CV_8UC3);
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(255));
    // A random picture with a green 80x60 block at its centre, which the final check samples.
    image(cv::Rect(120, 90, 80, 60)).setTo(cv::Scalar(0, 200, 0));
    for (const char* suffix : {".png", ".jpg", ".bmp"}) {
        const QString name = QStringLiteral("half") + QLatin1String(suffix);
        const QByteArray bytes = encoded(suffix, image);
        QVERIFY(!bytes.isEmpty());
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the first half is written and flushed; the file stays open for the rest.
        QVERIFY(file.write(bytes.left(bytes.size() / 2)) == bytes.size() / 2);
        QVERIFY(file.flush());
        // The half file has its tile, and never a picture.
        QElapsedTimer clock;
        clock.start();
        bool tiled = false;
        // For a full second the half file is polled every 10 ms: its tile must appear, and the
        // shown picture must never reach the width of the finished one.
        while (clock.elapsed() < 1000) {
            QTest::qWait(10);
            tiled = tiled || tileOf(area, name);
            QVERIFY2(shownPicture(area, name).width() != 100, suffix);
        }
        QVERIFY2(tiled, suffix);
        // size - size / 2 covers an odd length, e.g. 1001 bytes as 500 then 501.
        QVERIFY(file.write(bytes.mid(bytes.size() / 2)) == bytes.size() - bytes.size() / 2);
        file.close();
        // Closing completes the file; the full picture must then appear within 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(shownPicture(area, name).width() == 100, 5000);
        const QImage picture = shownPicture(area, name);
        QCOMPARE(picture.size(), pictureSize(QSize(320, 240)));
        const QColor centre = centreOf(picture);
        // Each channel may be off by up to 29, so JPEG's lossy encoding still passes.
        QVERIFY2(std::abs(centre.red()) < 30 && std::abs(centre.green() - 200) < 30 && std::abs(centre.blue()) < 30, suffix);
    }
}

ZV_TEST_MAIN(tst_ZVFolderWatch)
#include "tst_zvfolderwatch.moc"
