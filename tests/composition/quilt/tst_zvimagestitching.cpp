/*
 * Exercises ZVImageStitching in three ways: merge jobs over image files run on a worker thread, a
 * live panorama fed frame by frame through Stitching, and the spare-panorama helpers. Every tile
 * or frame is cut from one synthetic scene, so each result can be rebuilt from the same scene and
 * compared pixel for pixel. runJob moves a fresh worker onto a QThread, and Receiver collects its
 * progress texts and finished pointer on the test's thread. liveCall wraps one Stitching call and
 * tells whether the frame was placed. skipped turns the worker's skip record into short lines that
 * the tests compare.
 */
#include "ZVImageConvert.h"
#include "ZVImageStitching.h"
#include "ZVStitchingAlgorithm.h"
#include "quilt_state_p.h"
#include "zvreadprobe.h"
#include "zvstitchscene.h"
#include "zvtest.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
// A BGR scene with no 0 byte, rich enough in corners to register tiles.
cv::Mat scene(int rows, int cols, unsigned seed)
{
    // Always 8-bit three-channel, the only format that frameRecord and verifyHeader describe.
    return ZVStitchScene::scene(rows, cols, CV_8UC3, seed);
}

// A camera record over @p bgr's pixels, its producer's bytes filled with a recognisable pattern.
_tagZVIMG frameRecord(cv::Mat& bgr)
{
    // Every byte of the record is first filled with i * 7 + 3 (mod 256), so byte 11 holds 80 and
    // byte 56 holds 139. verifyHeader can then tell whether a returned record carries this
    // producer's bytes.
    _tagZVIMG r;
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    for (size_t i = 0; i < sizeof(r); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    r.usWidth = static_cast<uint16_t>(bgr.cols);
    r.usHeight = static_cast<uint16_t>(bgr.rows);
    // Taken from the Mat's stride, so a padded Mat is described truthfully; a continuous
    // 200-column BGR frame gives 600.
    r.uiLineBytes = uint32_t(bgr.step[0]);
    r.ucFormat = 0;
    r.ucChannels = 3;
    r.ucBytesPerSample = 1;
    // Line bytes times height, for example 600 * 150 = 90000.
    r.uiDataSize = r.uiLineBytes * r.usHeight;
    // The record borrows bgr's pixels and copies none of them, so it is usable only while bgr
    // lives.
    r.pData = bgr.data;
    return r;
}

// Checks that @p header describes @p image as an 8-bit BGR record copied from @p source.
void verifyHeader(const _tagZVIMG* header, const _tagZVIMG& source, const cv::Mat& image)
{
    QVERIFY(header);
    QCOMPARE(int(header->usWidth), image.cols);
    QCOMPARE(int(header->usHeight), image.rows);
    // Rows must be tightly packed: 200 columns give 600 line bytes and 600 * 150 = 90000 data
    // bytes, so a padded image fails here.
    QCOMPARE(header->uiLineBytes, uint32_t(image.cols * 3));
    QCOMPARE(header->uiDataSize, uint32_t(image.cols * 3 * image.rows));
    QCOMPARE(int(header->ucFormat), 0);
    QCOMPARE(int(header->ucChannels), 3);
    QCOMPARE(int(header->ucBytesPerSample), 1);
    // The record must point at the object's own Mat, not at a copy of it.
    QCOMPARE(static_cast<const void*>(header->pData), static_cast<const void*>(image.data));
    const auto* a = reinterpret_cast<const unsigned char*>(header);
    const auto* b = reinterpret_cast<const unsigned char*>(&source);
    // Spot checks at these offsets, plus bytes 56 through 1023 compared as a block below, must
    // equal the source record, so the returned record keeps the producer's bytes outside the
    // fields checked above.
    for (size_t i : {size_t(0), size_t(11), size_t(21), size_t(24), size_t(31), size_t(36), size_t(47), size_t(56),
                     size_t(1023)})
        QCOMPARE(int(a[i]), int(b[i]));
    QCOMPARE(std::memcmp(a + 56, b + 56, 968), 0);
}

// Collects a worker's texts and result on the test's thread, as the workspace does.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Progress texts in the order they arrived.
    QStringList texts;
    // Each pointer delivered by the finished signal; a job is expected to deliver exactly one.
    QList<void*> results;

public slots:
    // The worker emits from its own thread, so these auto connections are queued and run here only
    // while the test spins the event loop, as qWaitFor does.
    void onStatus(const QString& text) { texts << text; }
    void onFinished(void* dst) { results << dst; }
};
}

// All test functions share one temporary directory and one scene; QtTest runs initTestCase before
// the other private slots.
class tst_ZVImageStitching : public QObject
{
    Q_OBJECT

private slots:
    // Creates m_scene and checks that the temporary directory exists.
    void initTestCase();
    void newObject();
    // Each _data slot fills the rows that its namesake fetches with QFETCH.
    void mergeJob_data();
    void mergeJob();
    void mergeJobRefused_data();
    void mergeJobRefused();
    void unreadableImageLeftOut();
    void stopRequest_data();
    void stopRequest();
    void liveFrames_data();
    void liveFrames();
    void liveStillness_data();
    void liveStillness();
    void liveAfterCutEdge_data();
    void liveAfterCutEdge();
    void liveSweepHoldsOnePanorama_data();
    void liveSweepHoldsOnePanorama();
    void liveFirstFrameRecord();
    void liveWithoutPanorama();
    void liveRefusesForeignFrames();
    void saveResult_data();
    void saveResult();
    void spareInitAndCut();
    void spareExtend();

private:
    // Hands the frame of @p world at @p origin (scaled by @p divisor) to @p s's live panorama in
    // check mode @p checkMode; returns whether the frame was placed.
    bool liveCall(ZVImageStitching& s, const cv::Mat& world, cv::Point origin, int divisor, int checkMode);
    // Runs a merge job over @p paths on a worker thread; returns the worker after its finished
    // signal. @p atFinish, when given, runs on the worker's thread as the signal is emitted.
    ZVImageStitching* runJob(const QList<QString>& paths, Receiver& receiver,
                             const std::function<void(ZVImageStitching*)>& atFinish = {});
    // Writes @p tile into the temporary directory, choosing the format by the name's suffix;
    // returns an empty string when writing fails.
    QString writeTile(const cv::Mat& tile, const QString& name);
    // Writes @p tile as a PNG whose chunks and header are whole but whose compressed pixels are
    // garbled: the size check and the reading gate's walk pass it, the decoder refuses it.
    QString writeGarbledPng(const cv::Mat& tile, const QString& name);
    // Returns the worker's record as "<index in paths> <refused|unreadable|size>".
    static QStringList skipped(const ZVImageStitching* worker, const QList<QString>& paths);

    // Removed together with its files when the test object is destroyed.
    QTemporaryDir m_dir;
    // 400 rows by 520 columns, made once and only read afterwards.
    cv::Mat m_scene;
};

void tst_ZVImageStitching::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_scene = scene(400, 520, 17);
}

QString tst_ZVImageStitching::writeTile(const cv::Mat& tile, const QString& name)
{
    const QString path = m_dir.filePath(name);
    // imwrite takes a narrow path, hence the local 8-bit conversion.
    if (!cv::imwrite(path.toLocal8Bit().toStdString(), tile))
        return QString();
    return path;
}

ZVImageStitching* tst_ZVImageStitching::runJob(const QList<QString>& paths, Receiver& receiver,
                                               const std::function<void(ZVImageStitching*)>& atFinish)
{
    // The thread is deleted here once it has stopped; the worker is returned, and the caller
    // deletes it.
    auto* thread = new QThread;
    auto* worker = new ZVImageStitching;
    // Set before the move and the start, so the worker thread never races with this write.
    worker->m_listImagePath = paths;
    // A direct connection runs the hook on the worker's thread inside the emit, before the queued
    // copy reaches the receiver, so it sees the worker exactly as it hands over its result.
    if (atFinish)
        QObject::connect(worker, &ZVImageStitching::sglMultiImageProcessFinished, worker,
                         [worker, atFinish](void*) { atFinish(worker); }, Qt::DirectConnection);
    // started is emitted on the new thread, and the worker already lives there by then, so
    // slotStartStitching runs on the worker thread.
    QObject::connect(thread, SIGNAL(started()), worker, SLOT(slotStartStitching()));
    QObject::connect(worker, SIGNAL(sglMultiImageProcessStatus(QString)), &receiver, SLOT(onStatus(QString)));
    QObject::connect(worker, SIGNAL(sglMultiImageProcessFinished(void*)), &receiver, SLOT(onFinished(void*)));
    // This has to happen before start, or the job would run in the test's thread.
    worker->moveToThread(thread);
    thread->start();
    // Spins the event loop for up to 60 s so that the queued signals are delivered; a timeout only
    // warns, and the caller's checks then fail on the empty results.
    if (!QTest::qWaitFor([&]() { return !receiver.results.isEmpty(); }, 60000))
        qWarning("the merge job did not finish");
    // quit ends the thread's event loop and wait joins it; only then may the thread object be
    // deleted.
    thread->quit();
    thread->wait();
    delete thread;
    // Back on the test's thread, so that the test may delete it.
    return worker;
}

void tst_ZVImageStitching::newObject()
{
    // A default object has its algorithm, spare sizes of 10000, zero corners, no record and no
    // images.
    ZVImageStitching s;
    QVERIFY(s.m_pStitchingAlgorithm);
    QCOMPARE(s.m_nSpareRows, 10000);
    QCOMPARE(s.m_nSpareCols, 10000);
    QCOMPARE(s.m_ptTopLeft, cv::Point(0, 0));
    QCOMPARE(s.m_ptBottomRight, cv::Point(0, 0));
    QVERIFY(!s.m_pImgHeader);
    QVERIFY(s.m_matResult.empty() && s.m_matPanorama.empty() && s.m_listImagePath.isEmpty());
    // A spy is valid only if the signal exists with this signature, which the string-based
    // connections in runJob rely on.
    QVERIFY(QSignalSpy(&s, SIGNAL(sglMultiImageProcessStatus(const QString&))).isValid());
    QVERIFY(QSignalSpy(&s, SIGNAL(sglMultiImageProcessFinished(void*))).isValid());
    QVERIFY(QSignalSpy(&s, SIGNAL(sglSystemMemoryNotEnough())).isValid());
    // runJob connects to this slot by name.
    QVERIFY(s.metaObject()->indexOfSlot("slotStartStitching()") >= 0);
}

void tst_ZVImageStitching::mergeJob_data()
{
    // Top-left corner of each tile within m_scene, in list order.
    QTest::addColumn<std::vector<cv::Point>>("origins");
    // Indexes of tiles painted a uniform grey, which has no corners to register.
    QTest::addColumn<QList<int>>("blank");
    // Bounding box of the placed tiles in scene coordinates.
    QTest::addColumn<QRect>("expected");
    // Tiles of 200 x 150; 60 columns and 44 rows are 30 % of a tile.
    QTest::newRow("row of three") << std::vector<cv::Point>{{0, 0}, {60, 0}, {120, 0}} << QList<int>()
                                  << QRect(0, 0, 320, 150);
    // x runs from 100 to 160 + 200 = 360 and y from 100 to 144 + 150 = 294, giving 260 x 194.
    QTest::newRow("snake of four") << std::vector<cv::Point>{{100, 100}, {160, 100}, {160, 144}, {100, 144}}
                                   << QList<int>() << QRect(100, 100, 260, 194);
    // x runs from 140 to 400 and y from 156 to 350, giving 260 x 194 with the corner at (140,
    // 156).
    QTest::newRow("leftwards and up") << std::vector<cv::Point>{{200, 200}, {140, 200}, {140, 156}} << QList<int>()
                                      << QRect(140, 156, 260, 194);
    // The third tile covers the second one's place with real content, so the box still spans 0 to
    // 260.
    QTest::newRow("blank second tile refused") << std::vector<cv::Point>{{0, 0}, {60, 0}, {60, 0}} << QList<int>{1}
                                               << QRect(0, 0, 260, 150);
    // Every later tile refused: the result is the first tile, its 0 bytes raised to 2.
    QTest::newRow("every later tile refused") << std::vector<cv::Point>{{0, 0}, {60, 0}, {120, 0}, {120, 44}}
                                              << QList<int>{1, 2, 3} << QRect(0, 0, 200, 150);
}

void tst_ZVImageStitching::mergeJob()
{
    QFETCH(std::vector<cv::Point>, origins);
    QFETCH(QList<int>, blank);
    QFETCH(QRect, expected);
    const cv::Size tile(200, 150);
    QList<QString> paths;
    std::vector<cv::Mat> tiles;
    for (size_t i = 0; i < origins.size(); ++i) {
        // A clone, so that painting the tile leaves m_scene untouched.
        cv::Mat img = m_scene(cv::Rect(origins[i], tile)).clone();
        if (blank.contains(int(i)))
            img.setTo(cv::Scalar(128, 128, 128));
        // 0 bytes where nothing is placed over the first tile.
        if (i == 0 && blank.size() == int(origins.size()) - 1)
            img(cv::Rect(10, 20, 3, 2)).setTo(cv::Scalar(0, 40, 0));
        // The file keeps the raw 0 bytes; the replacement below only changes the expected tile.
        paths << writeTile(img, QString("%1-%2.png").arg(QTest::currentDataTag()).arg(i));
        // Viewed as one channel, so that each 0 byte becomes 2 on its own, matching what the
        // result holds wherever a tile was placed.
        img.reshape(1).setTo(2, img.reshape(1) == 0);
        tiles.push_back(img);
    }
    // What the worker holds as it hands over its result.
    bool prevTileHeld = true, workspaceHeld = true, resultInPanorama = false;
    Receiver receiver;
    ZVImageStitching* worker = runJob(paths, receiver, [&](ZVImageStitching* w) {
        prevTileHeld = !w->m_matPrevTile.empty();
        workspaceHeld = quilt_p::AlgorithmState::holdsWorkspace(*w->m_pStitchingAlgorithm);
        // Sharing the allocation (u) means the result is a view into the panorama, not a copy.
        resultInPanorama = !w->m_matResult.empty() && w->m_matResult.u == w->m_matPanorama.u;
    });
    QStringList texts;
    const int n = int(origins.size());
    // One text for each path, refused tiles included, for example "Image Stitching 3/4".
    for (int k = 1; k <= n; ++k)
        texts << QString("Image Stitching %1/%2").arg(k).arg(n);
    QCOMPARE(receiver.texts, texts);
    QCOMPARE(receiver.results.size(), 1);
    // The finished signal carries the address of m_matResult.
    QCOMPARE(receiver.results.first(), static_cast<void*>(&worker->m_matResult));
    const cv::Mat& result = worker->m_matResult;
    const cv::Rect box(expected.x(), expected.y(), expected.width(), expected.height());
    QCOMPARE(result.cols, box.width);
    QCOMPARE(result.rows, box.height);
    // Identical content fuses to itself, so the result is the scene where a tile was placed and
    // uncovered (0) elsewhere.
    cv::Mat layout = cv::Mat::zeros(box.size(), CV_8UC3);
    for (size_t i = 0; i < origins.size(); ++i) {
        if (!blank.contains(int(i)))
            tiles[i].copyTo(layout(cv::Rect(origins[i] - box.tl(), tile)));
    }
    ZV_COMPARE_MAT(result, layout, 0);
    // Reports the size of the placed area, here the expected box.
    QCOMPARE(worker->GetCurSize(), cv::Size(box.width, box.height));
    // The result is a region of the panorama, and nothing else of the job is held any longer.
    QVERIFY(resultInPanorama);
    QVERIFY(!prevTileHeld);
    QVERIFY(!workspaceHeld);
    // The refused tiles are on record, in list order.
    QStringList refused;
    // blank is ascending in every row, which is the order the record is expected to have.
    for (int i : blank)
        refused << QStringLiteral("%1 refused").arg(i);
    QCOMPARE(skipped(worker, paths), refused);
    // runJob hands the worker over to the caller.
    delete worker;
}

void tst_ZVImageStitching::mergeJobRefused_data()
{
    // Chooses which files accompany the first tile.
    QTest::addColumn<QString>("kind");
    // Every row expects 0: the job fails before it announces any image.
    QTest::addColumn<int>("texts");
    QTest::addColumn<QStringList>("skips");
    // The second tile is 190 columns wide, against 200 for the first.
    QTest::newRow("size mismatch") << "mismatch" << 0 << QStringList{"1 size"};
    QTest::newRow("unreadable file") << "broken" << 0 << QStringList{"1 unreadable"};
    QTest::newRow("missing file") << "missing" << 0 << QStringList{"1 unreadable"};
    // A single path, and no path at all, both fail without leaving a record.
    QTest::newRow("one path") << "one" << 0 << QStringList();
    QTest::newRow("no path") << "none" << 0 << QStringList();
    QTest::newRow("first sized but not decodable") << "undecodable first" << 0 << QStringList{"0 unreadable"};
}

void tst_ZVImageStitching::mergeJobRefused()
{
    QFETCH(QString, kind);
    QFETCH(int, texts);
    QFETCH(QStringList, skips);
    const QString tag = QTest::currentDataTag();
    QList<QString> paths;
    // Written in every row but added to the list only when kind is not "none".
    const QString first = writeTile(m_scene(cv::Rect(0, 0, 200, 150)), tag + "-0.png");
    if (kind != "none")
        paths << first;
    if (kind == "mismatch") {
        paths << writeTile(m_scene(cv::Rect(60, 0, 190, 150)), tag + "-1.png");
    } else if (kind == "broken") {
        const QString path = m_dir.filePath(tag + "-1.png");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file too short and too wrong to decode as an image.
        f.write("\x89PNG not really an image");
        f.close();
        paths << path;
    } else if (kind == "missing") {
        paths << m_dir.filePath("no such file.png");
    } else if (kind == "undecodable first") {
        const QString path = writeGarbledPng(m_scene(cv::Rect(0, 0, 200, 150)), tag + "-garbled.png");
        QVERIFY(!path.isEmpty());
        // Prepending makes the garbled file index 0 and the good tile index 1, which leaves the
        // job one usable image.
        paths.prepend(path);
    }
    Receiver receiver;
    ZVImageStitching* worker = runJob(paths, receiver);
    QCOMPARE(receiver.results.size(), 1);
    // A failed job still signals once, with a null pointer.
    QCOMPARE(receiver.results.first(), static_cast<void*>(nullptr));
    QCOMPARE(receiver.texts.size(), texts);
    // What made the job fail is on record for the workspace's message.
    QCOMPARE(skipped(worker, paths), skips);
    delete worker;
}

void tst_ZVImageStitching::unreadableImageLeftOut()
{
    // A file whose header gives the common size but which does not decode sits between two
    // overlapping tiles: it is left out and the job goes on.
    const QString tag = QTest::currentTestFunction();
    // Sits between tiles at x 0 and x 60, so leaving it out still leaves an overlapping pair.
    const QString garbled = writeGarbledPng(m_scene(cv::Rect(30, 0, 200, 150)), tag + "-1.png");
    QVERIFY(!garbled.isEmpty());
    const QList<QString> paths{writeTile(m_scene(cv::Rect(0, 0, 200, 150)), tag + "-0.png"), garbled,
                               writeTile(m_scene(cv::Rect(60, 0, 200, 150)), tag + "-2.png")};
    Receiver receiver;
    ZVImageStitching* worker = runJob(paths, receiver);
    // The skipped file still gets its own progress text.
    QCOMPARE(receiver.texts, (QStringList{"Image Stitching 1/3", "Image Stitching 2/3", "Image Stitching 3/3"}));
    QCOMPARE(receiver.results, QList<void*>{&worker->m_matResult});
    // The two readable tiles span x 0 to 260, and 0 bytes become 2 as in mergeJob.
    cv::Mat expected = m_scene(cv::Rect(0, 0, 260, 150)).clone();
    expected.reshape(1).setTo(2, expected.reshape(1) == 0);
    ZV_COMPARE_MAT(worker->m_matResult, expected, 0);
    QCOMPARE(skipped(worker, paths), QStringList{"1 unreadable"});
    delete worker;
}

void tst_ZVImageStitching::stopRequest_data()
{
    QTest::addColumn<int>("stopAt"); // the progress text after which the stop comes; 0: before the start

    QTest::addRow("stopped before the start") << 0;
    QTest::addRow("stopped after image 1") << 1;
    QTest::addRow("stopped after image 4") << 4;
}

void tst_ZVImageStitching::stopRequest()
{
    QFETCH(int, stopAt);
    // The row's number is part of the tag, so each row writes its own files.
    const QString tag = QTest::currentTestFunction() + QString::number(stopAt);
    // Tiles at x 0, 40, …, 280 are 200 wide and end at 480, inside the 520-column scene.
    const int n = 8;
    ZVImageStitching worker;
    for (int i = 0; i < n; ++i)
        worker.m_listImagePath << writeTile(m_scene(cv::Rect(40 * i, 0, 200, 150)), tag + QStringLiteral("-%1.png").arg(i));
    ZVReadProbe::Reset(5);
    // The worker decodes files through this static function pointer; pointing it at the probe lets
    // the test see which files began to decode.
    ZVImageStitching::s_pfnReadImageFile = &ZVReadProbe::Read;

    ZVReadProbe::JobRecord record;
    // The probe is armed with the text after which the stop comes; for stopAt 0 the text "Image
    // Stitching 0/8" is never among the expected texts, so the stop is requested directly below
    // instead.
    ZVReadProbe::Watch(worker, this, record, QStringLiteral("Image Stitching %1/%2").arg(stopAt).arg(n));
    if (stopAt == 0)
        worker.RequestStop();

    // Runs the job synchronously on the test's thread, since this worker was never moved to
    // another one.
    worker.slotStartStitching();
    // Restored at once because it is static and would otherwise reach the tests that follow.
    ZVImageStitching::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;

    // The stop flag stays set after the job ends.
    QVERIFY(worker.IsStopRequested());
    QStringList expectedTexts;
    // Texts 1 to stopAt; with stopAt 4 there are four, and the fourth is the one that led to the
    // stop.
    for (int k = 1; k <= stopAt; ++k)
        expectedTexts << QStringLiteral("Image Stitching %1/%2").arg(k).arg(n);
    QCOMPARE(record.texts, expectedTexts);
    // A stopped job finishes once, with a null pointer.
    QCOMPARE(record.results, QList<void*>{nullptr});
    // An image not read because of the stop is not taken for an unreadable one.
    QVERIFY(!skipped(&worker, worker.m_listImagePath).join(QLatin1Char(',')).contains(QLatin1String("unreadable")));
    // The read ahead had ended when the job announced its end, and no file after the one it was
    // reading when the stop came was decoded.
    QCOMPARE(record.runningAtEnd, 0);
    // Highest list index plus one whose decoding may have begun: stopAt 4 allows indexes 0 to 4
    // and stopAt 0 allows none.
    const int allowed = stopAt == 0 ? 0 : stopAt + 1;
    for (const QString& path : ZVReadProbe::Begun())
        QVERIFY2(worker.m_listImagePath.indexOf(path) < allowed, qPrintable(path));
}

QString tst_ZVImageStitching::writeGarbledPng(const cv::Mat& tile, const QString& name)
{
    std::vector<uchar> png;
    // Encoded in memory so that the bytes can be altered before anything reaches the disk.
    if (!cv::imencode(".png", tile, png))
        return QString();
    QByteArray bytes(reinterpret_cast<const char*>(png.data()), int(png.size()));
    // Offset of the first IDAT chunk's type field; its data starts 4 bytes further on.
    const int idat = bytes.indexOf("IDAT");
    // The data bytes overwritten below must lie inside the encoded buffer.
    if (idat < 0 || idat + 4 + 64 > bytes.size())
        return QString();
    // Overwrites the 62 bytes at idat + 6 through idat + 67 and leaves the chunk's length and type
    // as they were.
    for (int i = idat + 4 + 2; i < idat + 4 + 64; ++i)  // past the zlib header
        bytes[i] = char(0xFF);
    QFile file(m_dir.filePath(name));
    // Returns an empty string when the file cannot be opened or is written only in part.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

QStringList tst_ZVImageStitching::skipped(const ZVImageStitching* worker, const QList<QString>& paths)
{
    // The skip's reason is used as an index: 0 is refused, 1 unreadable, 2 size.
    static const char* const reasons[] = {"refused", "unreadable", "size"};
    QStringList lines;
    for (const ZVMergeSkip& skip : worker->GetSkippedImages())
        lines << QStringLiteral("%1 %2").arg(paths.indexOf(skip.path)).arg(QLatin1String(reasons[skip.reason]));
    return lines;
}

void tst_ZVImageStitching::liveFrames_data()
{
    // The scale divisor given to the first Stitching call; frames are that many times larger.
    QTest::addColumn<int>("divisor");
    QTest::newRow("full size") << 1;
    QTest::newRow("divisor 2") << 2;
    QTest::newRow("divisor 3") << 3;
}

void tst_ZVImageStitching::liveFrames()
{
    QFETCH(int, divisor);
    // Frames of 200 x 150 in working scale: right, a blank frame that is refused, down, then right
    // past the panorama's edge, which grows it by one frame width.
    const cv::Size frameSize(200 * divisor, 150 * divisor);
    // For a divisor other than 1, a larger scene is generated so that scaled frame positions stay
    // inside it.
    const cv::Mat world = divisor == 1 ? m_scene : scene(400 * divisor, 520 * divisor, 17);
    struct Step
    {
        cv::Point origin;
        bool blank;
        cv::Size panorama;
    };
    // Each origin is relative to (100, 100) in working scale. The last frame starts at x 220, ends
    // at 420 past the 400-wide panorama, and the width becomes 600.
    const std::vector<Step> steps{{{0, 0}, false, {400, 300}},
                                  {{60, 0}, false, {400, 300}},
                                  {{60, 0}, true, {400, 300}},
                                  {{60, 44}, false, {400, 300}},
                                  {{120, 44}, false, {600, 300}}};
    ZVImageStitching s;
    // Registration is exact at full size; from reduced frames it may miss by up to 2 pixels.
    const int tolerance = divisor == 1 ? 0 : 2;
    cv::Rect box(cv::Point(100, 75), cv::Size(200, 150));
    int placed = 1;
    cv::Point lastPos(100, 75);
    for (size_t i = 0; i < steps.size(); ++i) {
        // The (100, 100) shift keeps frames inside the scene, and the whole rectangle is scaled by
        // the divisor.
        cv::Mat frame = world(cv::Rect((steps[i].origin + cv::Point(100, 100)) * divisor, frameSize)).clone();
        if (steps[i].blank)
            frame.setTo(cv::Scalar(90, 90, 90));
        _tagZVIMG rec = frameRecord(frame);
        // Later calls ignore their parameters.
        _tagZVIMG* header = i == 0 ? s.Stitching(&rec, 0, divisor, 8) : s.Stitching(&rec, 5, 9, -8);
        QVERIFY(header);
        QCOMPARE(header, s.m_pImgHeader);
        // The divisor, and the strictness checked on the next line, stay as the first call set
        // them even though later calls pass other values.
        QCOMPARE(s.m_pStitchingAlgorithm->m_nScaleDivisor, divisor);
        QCOMPARE(s.m_pStitchingAlgorithm->m_nStrict, 1);
        if (i == 0) {
            // After the first frame the record describes m_matResult, and with nothing merged yet
            // there is nothing to cut.
            verifyHeader(header, rec, s.m_matResult);
            ZV_COMPARE_MAT(s.m_matResult, frame, 0);
            QVERIFY(!s.CutEdge());
            continue;
        }
        // Once a second frame has been handed over, the record describes the whole panorama.
        verifyHeader(header, rec, s.m_matPanorama);
        QVERIFY(s.m_matPanorama.isContinuous());
        QCOMPARE(s.m_matPanorama.size(), steps[i].panorama);
        const cv::Point pos = s.GetCurrentPosition();
        // A refused frame leaves the count and the position unchanged.
        if (steps[i].blank) {
            QCOMPARE(s.m_pStitchingAlgorithm->m_tStitchFlags.nOverlapOk, 0);
            QCOMPARE(s.m_nStitchIndex, placed);
            QCOMPARE(pos, lastPos);
            continue;
        }
        ++placed;
        QVERIFY2(s.IsOffsetPointValid(), qPrintable(QString("frame %1").arg(i)));
        QCOMPARE(s.GetOffsetPosition(), cv::Point(0, 0));
        QCOMPARE(s.m_nStitchIndex, placed);
        // Expected position is the first frame's (100, 75) plus the step's origin; step (60, 44)
        // gives (160, 119).
        const cv::Point error = pos - (cv::Point(100, 75) + steps[i].origin);
        QVERIFY2(std::abs(error.x) <= tolerance && std::abs(error.y) <= tolerance,
                 qPrintable(QString("frame %1 at (%2, %3)").arg(i).arg(pos.x).arg(pos.y)));
        // At full size the box grows from (100, 75) to (420, 269), which is 320 x 194.
        box |= cv::Rect(pos, cv::Size(200, 150));
        lastPos = pos;
    }
    QCOMPARE(s.GetCurSize(), box.size());
    // Three bytes per pixel: 320 * 194 * 3 = 186240 at full size.
    QCOMPARE(s.GetCurImageSize(), box.area() * 3);
    if (divisor == 1)
        QCOMPARE(box.size(), cv::Size(320, 194));

    // A 4 x 4 record supplies the producer's bytes for the cut's record; its own size and data are
    // replaced.
    cv::Mat spare = ZVTest::texture(4, 4, CV_8UC3, 1);
    _tagZVIMG src = frameRecord(spare);
    _tagZVIMG* cut = s.CutEdge(&src);
    QCOMPARE(cut, s.m_pImgHeader);
    QCOMPARE(s.m_matResult.size(), box.size());
    verifyHeader(cut, src, s.m_matResult);
    cv::Mat uncovered;
    // A pixel is marked only when all three channels are 0.
    cv::inRange(s.m_matResult, cv::Scalar::all(0), cv::Scalar::all(0), uncovered);
    if (divisor == 1) {
        // The first two frames make a 260 x 150 strip at (0, 0), and the last two a second strip
        // at (60, 44).
        cv::Mat layout = cv::Mat::zeros(194, 320, CV_8UC3);
        m_scene(cv::Rect(100, 100, 260, 150)).copyTo(layout(cv::Rect(0, 0, 260, 150)));
        m_scene(cv::Rect(160, 144, 260, 150)).copyTo(layout(cv::Rect(60, 44, 260, 150)));
        ZV_COMPARE_MAT(s.m_matResult, layout, 0);
        // The two corners no frame reaches, top right and bottom left, are 60 x 44 = 2640 pixels
        // each.
        QCOMPARE(cv::countNonZero(uncovered), 60 * 44 + 60 * 44);
    }
    QVERIFY(cv::countNonZero(uncovered) > 0);

    const QString path = m_dir.filePath(QString("live-%1.png").arg(divisor));
    QVERIFY(s.SaveImageStitching(path));
    // The orientation flag keeps the reread image exactly as written.
    const cv::Mat saved = cv::imread(path.toLocal8Bit().toStdString(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    ZV_COMPARE_MAT(saved, s.m_matResult, 0);

    // Uncovered pixels of the cut become white, covered ones keep their values.
    cv::Mat expected = s.m_matResult.clone();
    expected.setTo(cv::Scalar::all(255), uncovered);
    QVERIFY(s.ChangeStitchingBackground(255, 255, 255));
    ZV_COMPARE_MAT(s.m_matResult, expected, 0);

    _tagZVIMG* again = s.GetImageStitching(&src);
    QCOMPARE(again, s.m_pImgHeader);
    verifyHeader(again, src, s.m_matResult);
    // The host may hand the returned record back.
    QCOMPARE(s.GetImageStitching(again), s.m_pImgHeader);
    verifyHeader(again, src, s.m_matResult);
    QCOMPARE(s.CutEdge(again), s.m_pImgHeader);
    verifyHeader(again, src, s.m_matResult);
}

bool tst_ZVImageStitching::liveCall(ZVImageStitching& s, const cv::Mat& world, cv::Point origin, int divisor,
                                    int checkMode)
{
    // Origin and size are both scaled by the divisor, like the scene they are cut from.
    cv::Mat frame = world(cv::Rect(origin * divisor, cv::Size(200 * divisor, 150 * divisor))).clone();
    _tagZVIMG rec = frameRecord(frame);
    const int placedBefore = s.m_nStitchIndex;
    // Without a record yet, this call starts the panorama.
    const bool first = !s.m_pImgHeader;
    _tagZVIMG* header = s.Stitching(&rec, checkMode, divisor, 8);
    // A null record, or a record other than the object's own, counts as not placed.
    if (!header || header != s.m_pImgHeader)
        return false;
    // The first frame always counts as placed.
    if (first)
        return true;
    // The record describes the whole panorama, placed or not.
    const bool described = int(header->usWidth) == s.m_matPanorama.cols && int(header->usHeight) == s.m_matPanorama.rows
                           && header->pData == s.m_matPanorama.data;
    // Placed means the count grew; a count of 1 would still be the first frame alone.
    return described && s.m_nStitchIndex > placedBefore && s.m_nStitchIndex > 1;
}

void tst_ZVImageStitching::liveStillness_data()
{
    QTest::addColumn<int>("divisor");
    QTest::newRow("full size") << 1;
    QTest::newRow("divisor 2") << 2;
    QTest::newRow("divisor 3") << 3;
}

void tst_ZVImageStitching::liveStillness()
{
    QFETCH(int, divisor);
    // A camera that moves to the next field and stops there: a frame that differs from the one
    // before is refused as motion; the same frame again is still and is placed. A still frame
    // over the last placed one is refused by the overlap bounds.
    struct Step
    {
        cv::Point origin;
        bool still;
        bool placed;
    };
    // Each motion frame is refused, and repeating it then places it; step 5 repeats the frame just
    // placed and is refused.
    const std::vector<Step> steps{{{0, 0}, true, false},   {{60, 0}, false, false}, {{60, 0}, true, true},
                                  {{60, 44}, false, false}, {{60, 44}, true, true},  {{60, 44}, true, false},
                                  {{120, 44}, false, false}, {{120, 44}, true, true}};
    const cv::Mat world = divisor == 1 ? m_scene : scene(400 * divisor, 520 * divisor, 17);
    ZVImageStitching s;
    // Holds the first frame's origin already, so its size matches m_nStitchIndex, which counts the
    // first frame.
    std::vector<cv::Point> placed{steps[0].origin};
    for (size_t i = 0; i < steps.size(); ++i) {
        const cv::Point origin = steps[i].origin + cv::Point(100, 100);
        // Check mode 1 is the stillness check.
        const bool wasPlaced = liveCall(s, world, origin, divisor, 1);
        if (i == 0) {
            QVERIFY(wasPlaced);
            continue;
        }
        QCOMPARE(s.m_pStitchingAlgorithm->m_nCheckMode, 1);
        QCOMPARE(s.m_pStitchingAlgorithm->m_nMotionThreshold, 5);
        QVERIFY2(s.m_pStitchingAlgorithm->m_tStitchFlags.nOverlapOk == (steps[i].still ? 1 : 0),
                 qPrintable(QString("frame %1").arg(i)));
        QVERIFY2(wasPlaced == steps[i].placed, qPrintable(QString("frame %1").arg(i)));
        if (wasPlaced)
            placed.push_back(steps[i].origin);
    }
    QCOMPARE(s.m_nStitchIndex, int(placed.size()));
    // At full size the placed origins (0, 0), (60, 0), (60, 44) and (120, 44) give 320 x 194.
    cv::Rect box(placed[0], cv::Size(200, 150));
    for (const cv::Point& o : placed)
        box |= cv::Rect(o, cv::Size(200, 150));
    const cv::Size size = s.GetCurSize();
    // A tolerance of 2 pixels covers the reduced scales as well.
    QVERIFY2(std::abs(size.width - box.width) <= 2 && std::abs(size.height - box.height) <= 2,
             qPrintable(QString("%1 x %2").arg(size.width).arg(size.height)));
    if (divisor != 1)
        return;
    // At full size the placements are exact: the cut panorama is the scene where frames were placed.
    QVERIFY(s.CutEdge());
    cv::Mat layout = cv::Mat::zeros(box.size(), CV_8UC3);
    // Placed origins are relative to (100, 100) in the scene and to the box's corner in the
    // layout.
    for (const cv::Point& o : placed)
        m_scene(cv::Rect(o + cv::Point(100, 100), cv::Size(200, 150))).copyTo(layout(cv::Rect(o - box.tl(), cv::Size(200, 150))));
    ZV_COMPARE_MAT(s.m_matResult, layout, 0);
}

void tst_ZVImageStitching::liveAfterCutEdge_data()
{
    QTest::addColumn<int>("checkMode");
    QTest::addColumn<int>("divisor");
    QTest::newRow("overlap check, full size") << 0 << 1;
    QTest::newRow("overlap check, divisor 3") << 0 << 3;
    QTest::newRow("stillness check, full size") << 1 << 1;
    QTest::newRow("stillness check, divisor 3") << 1 << 3;
}

void tst_ZVImageStitching::liveAfterCutEdge()
{
    QFETCH(int, checkMode);
    QFETCH(int, divisor);
    // After a cut the previous frame is the cut panorama, of another size than the frames: the
    // stillness check cannot compare them and refuses the next frame; the live panorama goes on.
    const cv::Mat world = divisor == 1 ? m_scene : scene(400 * divisor, 520 * divisor, 17);
    // Any nonzero check mode is treated as the stillness check here.
    const bool still = checkMode != 0;
    ZVImageStitching s;
    QVERIFY(liveCall(s, world, {100, 100}, divisor, checkMode));
    if (still)
        QVERIFY(!liveCall(s, world, {160, 100}, divisor, checkMode));
    QVERIFY(liveCall(s, world, {160, 100}, divisor, checkMode));
    QVERIFY(s.CutEdge());
    const cv::Size cut = s.m_matResult.size();
    // At full size the cut is 260 x 150, unlike a 200 x 150 frame.
    QVERIFY(cut != cv::Size(200, 150));

    if (still) {
        QVERIFY(!liveCall(s, world, {160, 144}, divisor, checkMode));
        QCOMPARE(s.m_pStitchingAlgorithm->m_tStitchFlags.nOverlapOk, 0);
    }
    QVERIFY(liveCall(s, world, {160, 144}, divisor, checkMode));
    // Three placements: two before the cut and one after it.
    QCOMPARE(s.m_nStitchIndex, 3);
    QCOMPARE(s.m_matResult.size(), cv::Size(200 * divisor, 150 * divisor));
    verifyHeader(s.m_pImgHeader, *s.m_pImgHeader, s.m_matPanorama);
    const cv::Size size = s.GetCurSize();
    // Both placements together span 260 x 194 at working scale.
    QVERIFY2(std::abs(size.width - 260) <= 2 && std::abs(size.height - 194) <= 2,
             qPrintable(QString("%1 x %2").arg(size.width).arg(size.height)));
    // Cutting again yields the current size reported above.
    QVERIFY(s.CutEdge());
    QCOMPARE(s.m_matResult.size(), size);
}

void tst_ZVImageStitching::liveSweepHoldsOnePanorama_data()
{
    QTest::addColumn<cv::Size>("tile");
    QTest::addColumn<std::vector<cv::Point>>("origins");
    QTest::addColumn<int>("growths");
    // Frames moved by 30 % of a frame, along one axis or in steps along both; every sweep grows
    // the panorama twice on one side at least.
    auto sweep = [](cv::Point step, int frames) {
        std::vector<cv::Point> origins;
        const cv::Point start(step.x < 0 ? -step.x * (frames - 1) : 0, step.y < 0 ? -step.y * (frames - 1) : 0);
        for (int k = 0; k < frames; ++k)
            origins.push_back(start + step * k);
        return origins;
    };
    QTest::newRow("right") << cv::Size(200, 150) << sweep({60, 0}, 6) << 2;
    QTest::newRow("left") << cv::Size(200, 150) << sweep({-60, 0}, 6) << 2;
    // Seven steps of 44 end at y 264, and with a 150-row frame at 414, inside the 520 rows.
    QTest::newRow("down") << cv::Size(200, 150) << sweep({0, 44}, 7) << 2;
    QTest::newRow("up") << cv::Size(200, 150) << sweep({0, -44}, 7) << 2;
    // Each stair moves 60 right or 44 down, ending at (180, 132), whose frame reaches (380, 282).
    std::vector<cv::Point> stairs{{0, 0}, {60, 0}, {60, 44}, {120, 44}, {120, 88}, {180, 88}, {180, 132}};
    QTest::newRow("stairs down and right") << cv::Size(200, 150) << stairs << 2;
    std::reverse(stairs.begin(), stairs.end());
    QTest::newRow("stairs up and left") << cv::Size(200, 150) << stairs << 2;
}

void tst_ZVImageStitching::liveSweepHoldsOnePanorama()
{
    QFETCH(cv::Size, tile);
    QFETCH(std::vector<cv::Point>, origins);
    QFETCH(int, growths);
    const cv::Mat world = scene(520, 520, 17);
    ZVImageStitching s;
    cv::Size grownFrom;
    int grown = 0;
    for (size_t i = 0; i < origins.size(); ++i) {
        // Frames are taken straight from the scene, without the (100, 100) shift used elsewhere.
        cv::Mat frame = world(cv::Rect(origins[i], tile)).clone();
        _tagZVIMG rec = frameRecord(frame);
        _tagZVIMG* header = s.Stitching(&rec, 0, 1, 8);
        QVERIFY(header);
        if (i == 0)
            continue;
        // Every frame of a sweep must be placed.
        QCOMPARE(s.m_nStitchIndex, int(i) + 1);
        verifyHeader(header, rec, s.m_matPanorama);
        QVERIFY(s.m_matPanorama.isContinuous());
        // The algorithm keeps no panorama buffer besides the one the record describes.
        const cv::Mat& store = quilt_p::AlgorithmState::panoramaStore(*s.m_pStitchingAlgorithm);
        QVERIFY2(store.empty() || store.u == s.m_matPanorama.u, qPrintable(QString("frame %1").arg(i)));
        // At i == 1 there is no earlier size yet, so growth is counted from the third frame on.
        if (i > 1 && s.m_matPanorama.size() != grownFrom)
            ++grown;
        grownFrom = s.m_matPanorama.size();
    }
    QCOMPARE(grown, growths);
}

void tst_ZVImageStitching::liveFirstFrameRecord()
{
    cv::Mat frame = ZVTest::texture(10, 20, CV_8UC3, 9);
    // One pixel of 0 bytes tests the 0 → 2 replacement.
    frame.at<cv::Vec3b>(2, 3) = cv::Vec3b(0, 0, 0);
    const cv::Mat original = frame.clone();
    _tagZVIMG rec = frameRecord(frame);
    ZVImageStitching s;
    _tagZVIMG* header = s.Stitching(&rec, 0, 1, 8);
    verifyHeader(header, rec, s.m_matResult);
    QCOMPARE(int(header->usWidth), 20);
    QCOMPARE(int(header->usHeight), 10);
    // 20 columns * 3 = 60 line bytes, and 60 * 10 rows = 600 data bytes.
    QCOMPARE(header->uiLineBytes, 60u);
    QCOMPARE(header->uiDataSize, 600u);
    cv::Mat expected = original.clone();
    expected.reshape(1).setTo(2, original.reshape(1) == 0);
    ZV_COMPARE_MAT(s.m_matResult, expected, 0);
    // The caller's frame keeps its 0 bytes; only the object's copy changes.
    ZV_COMPARE_MAT(frame, original, 0);
    QCOMPARE(s.m_pStitchingAlgorithm->m_nDetectScale, 2);
    QVERIFY(!s.CutEdge());
    // With nothing to cut, the source record comes back unchanged.
    QCOMPARE(s.CutEdge(&rec), &rec);
    QVERIFY(!s.IsOffsetPointValid());
    QCOMPARE(s.GetOffsetPosition(), cv::Point(0, 0));
}

void tst_ZVImageStitching::liveWithoutPanorama()
{
    ZVImageStitching s;
    cv::Mat frame = ZVTest::texture(10, 20, CV_8UC3, 9);
    _tagZVIMG rec = frameRecord(frame);
    // A null record starts nothing.
    QVERIFY(!s.Stitching(nullptr, 0, 1, 8));
    QVERIFY(!s.m_pImgHeader);
    QVERIFY(!s.CutEdge());
    QCOMPARE(s.CutEdge(&rec), &rec);
    QVERIFY(!s.GetImageStitching(&rec));
    QVERIFY(!s.SaveImageStitching(m_dir.filePath("nothing.png")));
    QVERIFY(!s.ChangeStitchingBackground(0, 0, 0));
    QVERIFY(!QFile::exists(m_dir.filePath("nothing.png")));
    QCOMPARE(s.GetCurSize(), cv::Size(0, 0));
    QCOMPARE(s.GetCurImageSize(), 0);

    // 60000 x 60000 x 3 bytes is about 1.08e10, beyond an int, and is reported as its maximum.
    s.m_ptTopLeft = cv::Point(0, 0);
    s.m_ptBottomRight = cv::Point(60000, 60000);
    QCOMPARE(s.GetCurImageSize(), std::numeric_limits<int>::max());
}

void tst_ZVImageStitching::liveRefusesForeignFrames()
{
    ZVImageStitching s;
    cv::Mat frame = m_scene(cv::Rect(0, 0, 200, 150)).clone();
    _tagZVIMG rec = frameRecord(frame);
    QVERIFY(s.Stitching(&rec, 0, 1, 8));
    // A frame of 190 columns does not match the 200-column first frame.
    cv::Mat other = m_scene(cv::Rect(0, 0, 190, 150)).clone();
    _tagZVIMG otherRec = frameRecord(other);
    QVERIFY(!s.Stitching(&otherRec, 0, 1, 8));
    QVERIFY(s.m_matPanorama.empty());

    // An object that ran a merge job does not start a live panorama.
    ZVImageStitching merged;
    // A non-empty result marks an object that produced a merge result.
    merged.m_matResult = frame.clone();
    QVERIFY(!merged.Stitching(&rec, 0, 1, 8));
    QVERIFY(!merged.m_pImgHeader);
}

void tst_ZVImageStitching::saveResult_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    QTest::newRow("png") << "result.png" << true;
    QTest::newRow("tiff") << "result.tif" << true;
    QTest::newRow("unknown suffix") << "result.xyz" << false;
    QTest::newRow("no suffix") << "result" << false;
    QTest::newRow("empty path") << "" << false;
}

void tst_ZVImageStitching::saveResult()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    ZVImageStitching s;
    s.m_matResult = m_scene(cv::Rect(0, 0, 30, 20)).clone();
    // This 5 x 5 block of 0 bytes is the uncovered area that the background calls recolour.
    s.m_matResult(cv::Rect(0, 0, 5, 5)).setTo(cv::Scalar::all(0));
    const QString path = name.isEmpty() ? QString() : m_dir.filePath(name);
    QCOMPARE(s.SaveImageStitching(path), saved);
    if (!path.isEmpty())
        QCOMPARE(QFile::exists(path), saved);
    if (saved) {
        const cv::Mat back = cv::imread(path.toLocal8Bit().toStdString(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        ZV_COMPARE_MAT(back, s.m_matResult, 0);
    }
    QVERIFY(s.ChangeStitchingBackground(0, 0, 0));
    QCOMPARE(s.m_matResult.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 0));
    // 255 + 256 = 511 is expected to appear as 255.
    QVERIFY(s.ChangeStitchingBackground(255 + 256, 128, 7));
    QCOMPARE(s.m_matResult.at<cv::Vec3b>(1, 1), cv::Vec3b(255, 128, 7));
    // Covered pixels keep the scene's values.
    QCOMPARE(s.m_matResult.at<cv::Vec3b>(10, 10), m_scene.at<cv::Vec3b>(10, 10));
}

void tst_ZVImageStitching::spareInitAndCut()
{
    ZVImageStitching s;
    // 3 rows by 5 columns, single channel.
    cv::Mat img = ZVTest::texture(3, 5, CV_8UC1, 2);
    s.initResultMat(&img);
    QCOMPARE(s.m_matPanoramaSpare.type(), CV_8UC1);
    // The spare is twice the image's size, 10 x 6, with the image at (3, 2) and its far corner at
    // (3 + 5, 2 + 3) = (8, 5).
    QCOMPARE(s.m_matPanoramaSpare.size(), cv::Size(10, 6));
    QCOMPARE(s.m_ptSparePos, cv::Point(3, 2));
    QCOMPARE(s.m_ptSpareTopLeft, cv::Point(3, 2));
    QCOMPARE(s.m_ptSpareBottomRight, cv::Point(8, 5));
    QCOMPARE(s.m_nSpareRows, 6);
    QCOMPARE(s.m_nSpareCols, 10);
    ZV_COMPARE_MAT(s.m_matPanoramaSpare(cv::Rect(3, 2, 5, 3)), img, 0);

    // An image at (5, 1) ends at (10, 4); with the first one, from (3, 2) to (8, 5), the cut spans
    // (3, 1) to (10, 5).
    s.m_ptSparePos = cv::Point(5, 1);
    s.findCutPoint(&img);
    QCOMPARE(s.m_ptSpareCutTopLeft, cv::Point(3, 1));
    QCOMPARE(s.m_ptSpareCutBottomRight, cv::Point(10, 5));
    QCOMPARE(s.m_ptSpareTopLeft, cv::Point(3, 1));
    QCOMPARE(s.m_ptSpareBottomRight, cv::Point(10, 5));
    // A live panorama cannot start on an object with a spare panorama.
    cv::Mat frame = ZVTest::texture(10, 20, CV_8UC3, 9);
    _tagZVIMG rec = frameRecord(frame);
    // The spare panorama keeps a live panorama from starting.
    QVERIFY(!s.Stitching(&rec, 0, 1, 8));
}

void tst_ZVImageStitching::spareExtend()
{
    ZVImageStitching s;
    cv::Mat img = ZVTest::texture(3, 5, CV_8UC3, 2);
    s.initResultMat(&img);
    const cv::Mat before = s.m_matPanoramaSpare.clone();
    // A negative offset on both axes asks for room above and to the left.
    s.m_ptSpareOffset = cv::Point(-4, -3);
    s.extendResultMat(&img);
    // Above and left of the spare panorama: one image size at the top and at the left.
    QCOMPARE(s.m_matPanoramaSpare.size(), cv::Size(15, 9));
    QCOMPARE(s.m_nSpareRows, 9);
    QCOMPARE(s.m_nSpareCols, 15);
    // The position moves by the added (5, 3), from (3, 2) to (8, 5), and the old content now sits
    // at (5, 3).
    QCOMPARE(s.m_ptSparePos, cv::Point(8, 5));
    QCOMPARE(s.m_ptSpareTopLeft, cv::Point(8, 5));
    QCOMPARE(s.m_ptSpareBottomRight, cv::Point(13, 8));
    ZV_COMPARE_MAT(s.m_matPanoramaSpare(cv::Rect(5, 3, 10, 6)), before, 0);

    // Room to the right adds 5 columns and leaves the position where it was.
    s.m_ptSpareOffset = cv::Point(4, 0);
    s.extendResultMat(&img);
    QCOMPARE(s.m_matPanoramaSpare.size(), cv::Size(20, 9));
    QCOMPARE(s.m_ptSparePos, cv::Point(8, 5));
}

ZV_TEST_MAIN(tst_ZVImageStitching)
#include "tst_zvimagestitching.moc"
