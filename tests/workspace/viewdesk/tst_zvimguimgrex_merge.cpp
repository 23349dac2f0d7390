#include "ZVImageConvert.h"
#include "ZVImageStitching.h"
#include "ZVImgCore.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVMultiImageProcess.h"
#include "zvbadfiles.h"
#include "zvreadprobe.h"
#include "zvtest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
// A smooth textured scene with corners enough to register overlapping tiles.
cv::Mat scene(int rows, int cols, unsigned seed)
{
    cv::Mat blurred;
    cv::GaussianBlur(ZVTest::texture(rows, cols, CV_8UC3, seed), blurred, cv::Size(0, 0), 2.0);
    cv::Mat out;
    cv::normalize(blurred, out, 1, 255, cv::NORM_MINMAX);
    return out;
}

// The host's side of a merge: the manager's signals and the image events, in order, as texts;
// it owns every result of event 23, as the host's observer does.
class MergeHost : public QObject, public ZVObserver
{
    Q_OBJECT

public:
    explicit MergeHost(ZVImgUIMgrEx* mgr)
    {
        connect(mgr, SIGNAL(sglRaiseImageView()), this, SLOT(onRaise()));
        connect(mgr, SIGNAL(sglMergeFinished()), this, SLOT(onFinished()));
        ZVImgCore::s_ObserverList.append(static_cast<ZVObserver*>(this));
    }
    ~MergeHost() override { ZVImgCore::DeleteObserver(this); }

    void UpdateObserver(int code, void* data) override
    {
        if (code != ZVIMG_NOTIFY_MERGE_RESULT)
            return;
        log << QStringLiteral("event 23");
        results.emplace_back(static_cast<cv::Mat*>(data));
    }

    QStringList log;
    std::vector<std::unique_ptr<cv::Mat>> results;

public slots:
    void onRaise() { log << QStringLiteral("raise"); }
    void onFinished() { log << QStringLiteral("finished"); }
};

QStringList fades()
{
    QStringList texts;
    const QList<_tagZVMESSAGE_CALL> calls = ZVMessageBox::GetTestLog();
    for (const _tagZVMESSAGE_CALL& call : calls) {
        if (call.kind == ZVMessageBox::Fade && call.seconds == 2.0 && call.parent == ZVImgGetImageStack())
            texts << call.text;
    }
    return texts;
}

QStringList abouts()
{
    QStringList texts;
    const QList<_tagZVMESSAGE_CALL> calls = ZVMessageBox::GetTestLog();
    for (const _tagZVMESSAGE_CALL& call : calls) {
        if (call.kind == ZVMessageBox::About)
            texts << call.title + QStringLiteral(" / ") + call.text;
    }
    return texts;
}
} // namespace

class tst_ZVImgUIMgrExMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mergeJob_data();
    void mergeJob();
    void secondRequestWhileRunning();
    void refusedJob_data();
    void refusedJob();
    void imagesLeftOut_data();
    void imagesLeftOut();
    void stopJobs_data();
    void stopJobs();

private:
    QList<QString> writeSeries(const QString& kind);
    // Runs @p paths in @p mode through the manager until sglMergeFinished.
    bool runThroughManager(int mode, const QList<QString>& paths);

    ZVImgUIMgrEx* m_mgr = nullptr;
    QPointer<QObject> m_pWorker;
    QPointer<QThread> m_pThread;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MergeHost> m_host;
};

void tst_ZVImgUIMgrExMerge::initTestCase()
{
    QVERIFY(ZVMessageBox::IsTestMode());
    m_mgr = ZVImgUIMgrEx::GetInstance();
}

void tst_ZVImgUIMgrExMerge::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_host = std::make_unique<MergeHost>(m_mgr);
    ZVMessageBox::ClearTestLog();
}

void tst_ZVImgUIMgrExMerge::cleanup()
{
    // A job a failed test left behind goes before the next test.
    ZVReadProbe::Hold(false);
    m_mgr->StopJobs();
    ZVMultiImageProcess::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;
    ZVImageStitching::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;
    m_host.reset();
    m_dir.reset();
}

QList<QString> tst_ZVImgUIMgrExMerge::writeSeries(const QString& kind)
{
    QList<QString> paths;
    auto write = [&](const cv::Mat& image) {
        const QString path = m_dir->filePath(QStringLiteral("%1-%2.png").arg(kind).arg(paths.size()));
        cv::imwrite(path.toStdString(), image);
        paths << path;
    };
    if (kind == QLatin1String("stitching")) {
        const cv::Mat world = scene(400, 520, 17);
        for (const cv::Point& origin : {cv::Point(100, 100), cv::Point(160, 100), cv::Point(160, 144), cv::Point(100, 144)})
            write(world(cv::Rect(origin, cv::Size(200, 150))).clone());
    } else if (kind == QLatin1String("edf")) {
        // A focus series: the same scene, sharp in a band that moves down frame by frame.
        const cv::Mat sharp = scene(96, 128, 5);
        cv::Mat soft;
        cv::GaussianBlur(sharp, soft, cv::Size(0, 0), 3.0);
        for (int i = 0; i < 8; ++i) {
            cv::Mat frame = soft.clone();
            sharp(cv::Rect(0, i * 12, 128, 12)).copyTo(frame(cv::Rect(0, i * 12, 128, 12)));
            write(frame);
        }
    } else {
        for (unsigned i = 0; i < 3; ++i)
            write(scene(64, 96, 20 + i));
    }
    return paths;
}

bool tst_ZVImgUIMgrExMerge::runThroughManager(int mode, const QList<QString>& paths)
{
    ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_MODE, &mode);
    QSignalSpy finished(m_mgr, SIGNAL(sglMergeFinished()));
    m_mgr->slotMergeImages(paths);
    m_pWorker = m_mgr->GetMergeWorker();
    m_pThread = m_mgr->GetMergeThread();
    return finished.count() == 1 || finished.wait(120000);
}

void tst_ZVImgUIMgrExMerge::mergeJob_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("stitching, 4 tiles") << 16 << "stitching" << "Image Stitching ";
    QTest::newRow("EDF, 8 frames") << 15 << "edf" << "EDF ";
    QTest::newRow("HDR, 3 frames") << 14 << "hdr" << "HDR ";
}

void tst_ZVImgUIMgrExMerge::mergeJob()
{
    QFETCH(int, mode);
    QFETCH(QString, kind);
    QFETCH(QString, prefix);
    const QList<QString> paths = writeSeries(kind);

    // The worker's own result, on this thread.
    cv::Mat expected;
    if (mode == 16) {
        ZVImageStitching worker;
        worker.m_listImagePath = paths;
        worker.slotStartStitching();
        expected = worker.m_matResult.clone();
    } else {
        ZVMultiImageProcess worker;
        worker.m_listImagePath = paths;
        mode == 15 ? worker.slotStartEDF() : worker.slotStartHDR();
        expected = worker.m_matResult.clone();
    }
    QVERIFY(!expected.empty());

    QVERIFY(runThroughManager(mode, paths));
    QCOMPARE(m_host->log, (QStringList{"raise", "event 23", "finished"}));
    QCOMPARE(m_host->results.size(), size_t(1));
    // The copy outlives the worker, deleted by now, and equals its result.
    ZV_COMPARE_MAT(*m_host->results.front(), expected, 0);
    QStringList texts;
    for (int k = 1; k <= paths.size(); ++k)
        texts << prefix + QStringLiteral("%1/%2").arg(k).arg(paths.size());
    QCOMPARE(fades(), texts);
    QVERIFY(abouts().isEmpty());
    // Worker and thread are gone: the thread ended before either was deleted.
    QVERIFY(!m_mgr->IsMerging());
    QVERIFY(m_pWorker.isNull() && m_pThread.isNull());
    QVERIFY(!m_mgr->GetMergeWorker() && !m_mgr->GetMergeThread());
}

void tst_ZVImgUIMgrExMerge::secondRequestWhileRunning()
{
    const QList<QString> paths = writeSeries(QStringLiteral("edf"));
    int mode = 15;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_MODE, &mode);
    QSignalSpy finished(m_mgr, SIGNAL(sglMergeFinished()));
    m_mgr->slotMergeImages(paths);
    QVERIFY(m_mgr->IsMerging());
    QPointer<QObject> worker = m_mgr->GetMergeWorker();
    QPointer<QThread> thread = m_mgr->GetMergeThread();
    QVERIFY(worker && thread && thread->isRunning());
    QCOMPARE(worker->thread(), thread.data());
    m_mgr->slotMergeImages(paths);
    // A request of fewer than two paths still answers while the job runs.
    m_mgr->slotMergeImages(QList<QString>{paths.first()});
    QCOMPARE(finished.count(), 1);
    QCOMPARE(abouts(), QStringList{"Warning / Please Choose Two Or More Than Two Images."});
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 120000);
    QCOMPARE(m_host->results.size(), size_t(1));
    QVERIFY(!m_mgr->IsMerging());
    QVERIFY(worker.isNull() && thread.isNull());
}

void tst_ZVImgUIMgrExMerge::refusedJob_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString mismatch = QStringLiteral("Warning / Image size mismatch. Please reselect the same size image.");
    QTest::newRow("EDF, sizes differ") << 15 << "sizes" << mismatch;
    QTest::newRow("stitching, sizes differ") << 16 << "sizes" << mismatch;
    QTest::newRow("EDF, a file that is no image") << 15 << "broken" << "Warning / Image open failed.\nbroken.png (unknown format)";
    QTest::newRow("stitching, a missing file") << 16 << "missing" << "Warning / Image open failed.\nmissing.png (not found)";
    QTest::newRow("HDR, a cut PNG") << 14 << "cut" << "Warning / Image open failed.\ncut.png (truncated)";
    QTest::newRow("EDF, a PNG declaring 40000 x 40000") << 15 << "huge" << "Warning / Image open failed.\nhuge.png (too large)";
}

void tst_ZVImgUIMgrExMerge::refusedJob()
{
    QFETCH(int, mode);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QList<QString> paths = writeSeries(QStringLiteral("hdr"));
    if (kind == QLatin1String("sizes")) {
        const QString other = m_dir->filePath(QStringLiteral("other.png"));
        cv::imwrite(other.toStdString(), scene(40, 60, 3));
        paths.insert(1, other);
    } else if (kind == QLatin1String("huge")) {
        QFile whole(paths.first());
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QString path = ZVBadFiles::write(m_dir->filePath(QStringLiteral("huge.png")), ZVBadFiles::withPngSize(whole.readAll(), 40000, 40000));
        QVERIFY(!path.isEmpty());
        paths << path;
    } else if (kind == QLatin1String("broken") || kind == QLatin1String("cut")) {
        const QString path = m_dir->filePath(kind + QStringLiteral(".png"));
        QByteArray bytes("\x89PNG not really an image");
        if (kind == QLatin1String("cut")) {
            QFile whole(paths.first());
            QVERIFY(whole.open(QIODevice::ReadOnly));
            bytes = whole.readAll().left(200);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        paths << path;
    } else {
        paths << m_dir->filePath(QStringLiteral("missing.png"));
    }

    QVERIFY(runThroughManager(mode, paths));
    QCOMPARE(abouts(), QStringList{message});
    QCOMPARE(m_host->log, QStringList{"finished"});
    QVERIFY(m_host->results.empty());
    QVERIFY(!m_mgr->IsMerging());
}

void tst_ZVImgUIMgrExMerge::imagesLeftOut_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral(": no overlap found with the images placed before it");
    // "tile" overlaps the one before it, "flat" has nothing to register, "damaged" passes the
    // size check and does not decode.
    QTest::newRow("stitching, one tile refused")
        << 16 << QStringList{"tile", "tile", "flat", "tile"} << true
        << "Warning / The merge left out 1 image(s):\nleft-2.png" + refused;
    QTest::newRow("stitching, a damaged tile") << 16 << QStringList{"tile", "damaged", "tile"} << true
                                               << "Warning / The merge left out 1 image(s):\nleft-1.png: cannot be read";
    QTest::newRow("EDF, a damaged frame") << 15 << QStringList{"tile", "damaged", "tile"} << true
                                          << "Warning / The merge left out 1 image(s):\nleft-1.png: cannot be read";
    QTest::newRow("stitching, nothing joins the first tile")
        << 16 << QStringList{"tile", "flat", "flat"} << false
        << "Warning / Image merge failed: no other image could be joined to the first one.\nleft-1.png" + refused
               + "\nleft-2.png" + refused;
    QTest::newRow("HDR, every other frame damaged")
        << 14 << QStringList{"tile", "damaged", "damaged"} << false
        << "Warning / Image merge failed: no other image could be joined to the first one.\n"
           "left-1.png: cannot be read\nleft-2.png: cannot be read";
}

void tst_ZVImgUIMgrExMerge::imagesLeftOut()
{
    QFETCH(int, mode);
    QFETCH(QStringList, tiles);
    QFETCH(bool, result);
    QFETCH(QString, message);
    // Tiles of 200 x 150 along a row, each 60 columns on from the one placed before it.
    const cv::Mat world = scene(400, 520, 17);
    QList<QString> paths;
    int x = 100;
    for (const QString& kind : tiles) {
        cv::Mat image = world(cv::Rect(x, 100, 200, 150)).clone();
        if (kind == QLatin1String("tile"))
            x += 60;
        else if (kind == QLatin1String("flat"))
            image.setTo(cv::Scalar(128, 128, 128));
        const QString path = m_dir->filePath(QStringLiteral("left-%1.png").arg(paths.size()));
        QVERIFY(cv::imwrite(path.toStdString(), image));
        if (kind == QLatin1String("damaged")) {
            // The header still gives the size; the pixel data does not decode.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const int data = bytes.indexOf("IDAT") + 4;
            QVERIFY(data > 4);
            bytes.replace(data, 16, QByteArray(16, '\xff'));
            QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        }
        paths << path;
    }

    QVERIFY(runThroughManager(mode, paths));
    // One message after the result names every image left out and why; a result of the first
    // image alone is no merge and makes no view.
    QCOMPARE(abouts(), QStringList{message});
    QCOMPARE(m_host->log, result ? (QStringList{"raise", "event 23", "finished"}) : QStringList{"finished"});
    QCOMPARE(m_host->results.size(), size_t(result ? 1 : 0));
    QCOMPARE(fades().size(), paths.size());
    QVERIFY(!m_mgr->IsMerging());
}

void tst_ZVImgUIMgrExMerge::stopJobs_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("resultQueued"); // the worker has sent its result, not yet received
    QTest::newRow("HDR, mid-decode") << 14 << false;
    QTest::newRow("EDF, mid-decode") << 15 << false;
    QTest::newRow("stitching, mid-decode") << 16 << false;
    QTest::newRow("HDR, its result on its way") << 14 << true;
}

void tst_ZVImgUIMgrExMerge::stopJobs()
{
    QFETCH(int, mode);
    QFETCH(bool, resultQueued);
    // Frames of one small size; each read takes 20 ms, so the job is found decoding.
    const int n = resultQueued ? 6 : 30;
    QList<QString> paths;
    for (int i = 0; i < n; ++i) {
        paths << m_dir->filePath(QStringLiteral("stop-%1.png").arg(i));
        QVERIFY(cv::imwrite(paths.last().toStdString(), scene(48, 64, 40 + unsigned(i))));
    }
    ZVReadProbe::Reset(resultQueued ? 2 : 20);
    // A job whose result is to be caught on its way waits in its first read until this thread
    // has connected to it.
    ZVReadProbe::Hold(resultQueued);
    ZVMultiImageProcess::s_pfnReadImageFile = &ZVReadProbe::Read;
    ZVImageStitching::s_pfnReadImageFile = &ZVReadProbe::Read;

    ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_MODE, &mode);
    QSignalSpy finished(m_mgr, SIGNAL(sglMergeFinished()));
    QVERIFY(finished.isValid());
    m_mgr->slotMergeImages(paths);
    QPointer<QObject> worker = m_mgr->GetMergeWorker();
    QPointer<QThread> thread = m_mgr->GetMergeThread();
    QVERIFY(worker && thread);
    if (resultQueued) {
        // Set on the job's thread as the result is sent; this thread takes no event meanwhile,
        // so the result waits in the queue.
        std::atomic_bool sent{false};
        auto* process = qobject_cast<ZVMultiImageProcess*>(worker.data());
        QVERIFY(process);
        QObject::connect(process, &ZVMultiImageProcess::sglMultiImageProcessFinished, process,
                         [&sent](void*) { sent.store(true); }, Qt::DirectConnection);
        ZVReadProbe::Hold(false);
        QDeadlineTimer deadline(60000);
        while (!sent.load() && !deadline.hasExpired())
            QThread::msleep(1);
        QVERIFY(sent.load());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(ZVReadProbe::Running() > 0, 60000);
    }
    const int fadesBefore = fades().size();

    m_mgr->StopJobs();

    // Stopped and joined before the call returned: no decode runs, worker and thread are gone.
    QCOMPARE(ZVReadProbe::Running(), 0);
    QVERIFY(worker.isNull() && thread.isNull());
    QVERIFY(!m_mgr->IsMerging());
    QCOMPARE(finished.count(), 1);
    const QStringList begun = ZVReadProbe::Begun();
    QVERIFY(resultQueued || begun.size() < n);
    // No result is made, no message shown, and no progress of the stopped job arrives later.
    QCoreApplication::processEvents();
    QCOMPARE(m_host->log, QStringList{"finished"});
    QVERIFY(m_host->results.empty());
    QCOMPARE(abouts(), QStringList());
    QCOMPARE(fades().size(), fadesBefore);
    QCOMPARE(ZVReadProbe::Begun(), begun);
    // Nothing is left to stop; the next job runs to its end.
    m_mgr->StopJobs();
    QCOMPARE(finished.count(), 1);
    ZVMultiImageProcess::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;
    ZVImageStitching::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;
    const QString kind = mode == 14 ? QStringLiteral("hdr") : mode == 15 ? QStringLiteral("edf") : QStringLiteral("stitching");
    QVERIFY(runThroughManager(mode, writeSeries(kind)));
    QVERIFY(!m_host->results.empty());
}

ZV_TEST_MAIN(tst_ZVImgUIMgrExMerge)
#include "tst_zvimguimgrex_merge.moc"
