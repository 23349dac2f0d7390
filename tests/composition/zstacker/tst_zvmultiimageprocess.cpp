#include "ZVEDFAlgorithm.h"
#include "ZVImageConvert.h"
#include "ZVMultiImageProcess.h"
#include "tiedframes.h"
#include "zvreadprobe.h"
#include "zvtest.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstring>
#include <vector>

namespace
{

enum class Job { EDF, HDR };

// A camera record over a pixel buffer of its own, with recognisable producer bytes.
struct RecordFixture
{
    std::vector<uint8_t> pixels;
    _tagZVIMG record;

    explicit RecordFixture(const cv::Mat& image, int padding = 0)
    {
        std::memset(&record, 0xA5, sizeof(record));
        const int bytesPerSample = image.depth() == CV_16U ? 2 : 1;
        const size_t rowBytes = image.cols * image.elemSize();
        record.usWidth = uint16_t(image.cols);
        record.usHeight = uint16_t(image.rows);
        record.uiLineBytes = uint32_t(rowBytes + size_t(padding));
        record.ucFormat = 7;
        record.ucChannels = uint8_t(image.channels());
        record.ucBytesPerSample = uint8_t(bytesPerSample);
        record.uiDataSize = record.uiLineBytes * record.usHeight;
        pixels.assign(record.uiDataSize, 0xEE);
        for (int y = 0; y < image.rows; ++y)
            std::memcpy(pixels.data() + size_t(y) * record.uiLineBytes, image.ptr(y), rowBytes);
        record.pData = pixels.data();
    }
    RecordFixture(const RecordFixture&) = delete;

    cv::Mat view(int type) const
    {
        return cv::Mat(record.usHeight, record.usWidth, type, const_cast<uint8_t*>(pixels.data()), record.uiLineBytes);
    }
};

// A 16-bit image whose high bytes are @p high and whose low bytes are noise.
cv::Mat wideImage(const cv::Mat& high, unsigned seed)
{
    cv::Mat wide, low;
    high.convertTo(wide, CV_MAKETYPE(CV_16U, high.channels()), 256.0);
    ZVTest::texture(high.rows, high.cols, high.type(), seed).convertTo(low, wide.type());
    return wide + low;
}

int fusePair(const cv::Mat& src1, const cv::Mat& src2, cv::Mat& dst, int levels)
{
    double unusedValue = 0.0;
    cv::Mat unused1, unused2;
    return ZVEDFAlgorithm::cvFunFuse_V10_CPU(src1, src2, dst, unusedValue, unused1, unused2, levels, 1000, 2, 255);
}

cv::Rect centre(int cols, int rows, int levels)
{
    const int n = 1 << levels;
    const int hc = (cols % n) / 2;
    const int hr = (rows % n) / 2;
    return cv::Rect(hc, hr, cols - 2 * hc, rows - 2 * hr);
}

cv::Mat grey(int rows, int cols, int value)
{
    return cv::Mat(rows, cols, CV_8UC3, cv::Scalar::all(value));
}

} // namespace

// Lives on the test's thread and takes the worker's signals queued, as the workspace does.
class WorkerRelay : public QObject
{
    Q_OBJECT

signals:
    void status(const QString& text);
    void finished(void* dst);
};

class tst_ZVMultiImageProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cutToFourMultiplier_data();
    void cutToFourMultiplier();
    void edfJob_data();
    void edfJob();
    void edfJobFoldsInOrder_data();
    void edfJobFoldsInOrder();
    void hdrJob_data();
    void hdrJob();
    void jobRefused_data();
    void jobRefused();
    void damagedFrameLeftOut_data();
    void damagedFrameLeftOut();
    void jobOnThread();
    void stopRequest_data();
    void stopRequest();
    void edfRecordReduction_data();
    void edfRecordReduction();
    void edfRecordEightBit_data();
    void edfRecordEightBit();
    void edfRecordRefused_data();
    void edfRecordRefused();

private:
    QString write(const QString& name, const cv::Mat& image);
    QList<QString> writeSeries(const QList<cv::Mat>& images);
    // Writes @p image as the PNG @p name with its pixel data damaged: the header still gives the
    // size, so a job's size check passes and the read fails.
    QString writeDamaged(const QString& name, const cv::Mat& image);
    // Returns @p worker's record as "<index in its list> <refused|unreadable|size>".
    static QStringList skipped(const ZVMultiImageProcess& worker);

    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_ZVMultiImageProcess::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_ZVMultiImageProcess::cleanup()
{
    ZVMultiImageProcess::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;
}

QString tst_ZVMultiImageProcess::write(const QString& name, const cv::Mat& image)
{
    const QString path = m_dir->filePath(name);
    if (!cv::imwrite(path.toLocal8Bit().toStdString(), image))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QList<QString> tst_ZVMultiImageProcess::writeSeries(const QList<cv::Mat>& images)
{
    QList<QString> paths;
    for (int i = 0; i < images.size(); ++i)
        paths << write(QStringLiteral("frame%1.png").arg(i, 3, 10, QLatin1Char('0')), images.at(i));
    return paths;
}

void tst_ZVMultiImageProcess::cutToFourMultiplier_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");
    QTest::addRow("801x603") << QSize(801, 603) << QSize(800, 600);
    QTest::addRow("multiples of 4") << QSize(640, 480) << QSize(640, 480);
    QTest::addRow("rows only") << QSize(64, 30) << QSize(64, 28);
    QTest::addRow("narrower than 4: nothing left") << QSize(3, 7) << QSize(0, 0);
}

void tst_ZVMultiImageProcess::cutToFourMultiplier()
{
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    const cv::Mat image = ZVTest::texture(size.height(), size.width(), CV_8UC3, 1);
    cv::Mat cut = image;
    ZVMultiImageProcess worker;
    worker.cutImageToFourMultiplier(&cut);
    QCOMPARE(QSize(cut.cols, cut.rows), expected);
    if (expected.isEmpty())
        return;
    QCOMPARE(cut.data, image.data);
    ZV_COMPARE_MAT(cut, image(cv::Rect(0, 0, expected.width(), expected.height())), 0);
}

void tst_ZVMultiImageProcess::edfJob_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("kept");
    QTest::addRow("801x603: rows 12 to 587 of the cut") << QSize(801, 603) << QRect(0, 12, 800, 576);
    QTest::addRow("640x482: top rows") << QSize(640, 482) << QRect(0, 0, 640, 480);
    QTest::addRow("multiples of 32: no crop") << QSize(96, 64) << QRect(0, 0, 96, 64);
    QTest::addRow("101x70: centre of the cut") << QSize(101, 70) << QRect(2, 2, 96, 64);
}

void tst_ZVMultiImageProcess::edfJob()
{
    QFETCH(QSize, size);
    QFETCH(QRect, kept);
    // Identical frames fuse to themselves, so the result shows exactly which pixels are kept.
    const cv::Mat image = ZVTest::texture(size.height(), size.width(), CV_8UC3, 7);
    ZVMultiImageProcess worker;
    worker.m_listImagePath = writeSeries({image, image, image});
    QSignalSpy status(&worker, SIGNAL(sglMultiImageProcessStatus(QString)));
    QSignalSpy finished(&worker, SIGNAL(sglMultiImageProcessFinished(void*)));
    QVERIFY(status.isValid());
    QVERIFY(finished.isValid());

    worker.slotStartEDF();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<void*>(), static_cast<void*>(&worker.m_matResult));
    QStringList texts;
    for (const QList<QVariant>& args : status)
        texts << args.at(0).toString();
    QCOMPARE(texts, QStringList({"EDF 1/3", "EDF 2/3", "EDF 3/3"}));
    ZV_COMPARE_MAT(worker.m_matResult, image(cv::Rect(kept.x(), kept.y(), kept.width(), kept.height())), 0);
}

void tst_ZVMultiImageProcess::edfJobFoldsInOrder_data()
{
    QTest::addColumn<QList<cv::Mat>>("frames");
    QTest::addColumn<int>("winner");
    auto noise = [](int rows, int cols, unsigned seed) {
        cv::Mat m(rows, cols, CV_8UC3);
        cv::RNG rng(seed);
        rng.fill(m, cv::RNG::UNIFORM, 0, 256);
        return m;
    };
    QTest::addRow("three frames of noise, 101x70") << QList<cv::Mat>{noise(70, 101, 1), noise(70, 101, 2),
                                                                     noise(70, 101, 3)}
                                                   << -1;
    QTest::addRow("four textured frames, 96x64")
        << QList<cv::Mat>{ZVTest::texture(64, 96, CV_8UC3, 4), ZVTest::texture(64, 96, CV_8UC3, 5),
                          ZVTest::texture(64, 96, CV_8UC3, 6), ZVTest::texture(64, 96, CV_8UC3, 7)}
        << -1;
    const auto [first, second] = tiedFrames();
    QTest::addRow("ties: the first frame wins") << QList<cv::Mat>{first, second} << 0;
    QTest::addRow("ties: the other first frame wins") << QList<cv::Mat>{second, first} << 0;
    QTest::addRow("ties over three frames") << QList<cv::Mat>{first, second, second} << 0;
}

void tst_ZVMultiImageProcess::edfJobFoldsInOrder()
{
    QFETCH(QList<cv::Mat>, frames);
    QFETCH(int, winner);
    // The job folds the frames in list order, the accumulated image first: it wins ties.
    auto fold = [](const QList<cv::Mat>& series) {
        auto cut = [](const cv::Mat& m) { return m(cv::Rect(0, 0, m.cols - m.cols % 4, m.rows - m.rows % 4)); };
        cv::Mat accumulated = cut(series.first()).clone();
        for (int i = 1; i < series.size(); ++i)
            fusePair(accumulated, cut(series.at(i)), accumulated, 5);
        return accumulated;
    };
    const cv::Mat expected = fold(frames);
    QList<cv::Mat> reversed(frames.rbegin(), frames.rend());
    if (winner >= 0) {
        ZV_COMPARE_MAT(expected, frames.at(winner), 0);
    } else {
        // The order matters for these frames, so a job that folded them otherwise would show.
        const cv::Mat other = fold(reversed);
        QVERIFY(cv::norm(expected, other, cv::NORM_INF) > 0);
    }

    ZVMultiImageProcess worker;
    worker.m_listImagePath = writeSeries(frames);
    QSignalSpy finished(&worker, SIGNAL(sglMultiImageProcessFinished(void*)));
    worker.slotStartEDF();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<void*>(), static_cast<void*>(&worker.m_matResult));
    ZV_COMPARE_MAT(worker.m_matResult, expected, 0);
}

QString tst_ZVMultiImageProcess::writeDamaged(const QString& name, const cv::Mat& image)
{
    const QString path = write(name, image);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return QString();
    QByteArray bytes = file.readAll();
    const int data = bytes.indexOf("IDAT") + 4;
    if (data <= 4)
        return QString();
    bytes.replace(data, 16, QByteArray(16, '\xff'));
    if (!file.seek(0) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QStringList tst_ZVMultiImageProcess::skipped(const ZVMultiImageProcess& worker)
{
    static const char* const reasons[] = {"refused", "unreadable", "size"};
    QStringList lines;
    for (const ZVMergeSkip& skip : worker.GetSkippedImages())
        lines << QStringLiteral("%1 %2")
                     .arg(worker.m_listImagePath.indexOf(skip.path))
                     .arg(QLatin1String(reasons[skip.reason]));
    return lines;
}

void tst_ZVMultiImageProcess::hdrJob_data()
{
    QTest::addColumn<QList<cv::Mat>>("frames");
    QTest::addColumn<cv::Mat>("expected");

    const cv::Mat image = ZVTest::texture(6, 10, CV_8UC3, 9);
    cv::Mat yuv, roundTrip;
    cv::cvtColor(image, yuv, cv::COLOR_BGR2YUV);
    cv::cvtColor(yuv, roundTrip, cv::COLOR_YUV2BGR);
    QTest::addRow("two identical frames") << QList<cv::Mat>{image, image} << roundTrip;
    QTest::addRow("three frames of one grey") << QList<cv::Mat>{grey(4, 6, 100), grey(4, 6, 100), grey(4, 6, 100)}
                                              << grey(4, 6, 100);
    QTest::addRow("three frames of value 2") << QList<cv::Mat>{grey(4, 6, 2), grey(4, 6, 2), grey(4, 6, 2)}
                                             << grey(4, 6, 2);
    QTest::addRow("mean of 10 and 11 rounds up") << QList<cv::Mat>{grey(4, 6, 10), grey(4, 6, 11)} << grey(4, 6, 11);
    QTest::addRow("mean of 10, 10 and 11 rounds down") << QList<cv::Mat>{grey(4, 6, 10), grey(4, 6, 10), grey(4, 6, 11)}
                                                       << grey(4, 6, 10);
    QList<cv::Mat> many;
    for (int i = 0; i < 258; ++i)
        many << grey(2, 2, i % 2 == 0 ? 255 : 0);
    many.last() = grey(2, 2, 254);
    // 129 x 255 + 128 x 0 + 254 = 33149, over 258 frames 128.48.
    QTest::addRow("258 frames beyond a 16-bit sum") << many << grey(2, 2, 128);
}

void tst_ZVMultiImageProcess::hdrJob()
{
    QFETCH(QList<cv::Mat>, frames);
    QFETCH(cv::Mat, expected);
    ZVMultiImageProcess worker;
    worker.m_listImagePath = writeSeries(frames);
    QSignalSpy status(&worker, SIGNAL(sglMultiImageProcessStatus(QString)));
    QSignalSpy finished(&worker, SIGNAL(sglMultiImageProcessFinished(void*)));
    QVERIFY(status.isValid());
    QVERIFY(finished.isValid());

    worker.slotStartHDR();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<void*>(), static_cast<void*>(&worker.m_matResult));
    ZV_COMPARE_MAT(worker.m_matResult, expected, 0);
    const int n = frames.size();
    QCOMPARE(status.count(), n);
    for (int k = 1; k <= n; ++k)
        QCOMPARE(status.at(k - 1).at(0).toString(), QStringLiteral("HDR %1/%2").arg(k).arg(n));
}

void tst_ZVMultiImageProcess::jobRefused_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("texts");
    QTest::addColumn<QStringList>("skips");
    for (Job job : {Job::EDF, Job::HDR}) {
        const char* name = job == Job::EDF ? "EDF" : "HDR";
        QTest::addRow("%s, no path", name) << int(job) << "none" << 0 << QStringList();
        QTest::addRow("%s, one path", name) << int(job) << "one" << 0 << QStringList();
        QTest::addRow("%s, sizes differ", name) << int(job) << "sizes" << 0 << QStringList{"1 size"};
        QTest::addRow("%s, missing file", name) << int(job) << "missing" << 0 << QStringList{"1 unreadable"};
        QTest::addRow("%s, truncated second file", name) << int(job) << "truncated" << 0 << QStringList{"1 unreadable"};
        QTest::addRow("%s, damaged first file", name) << int(job) << "damaged" << 0 << QStringList{"0 unreadable"};
        QTest::addRow("%s, too small to fuse", name) << int(job) << "small" << (job == Job::EDF ? 1 : -1)
                                                     << QStringList();
    }
}

void tst_ZVMultiImageProcess::jobRefused()
{
    QFETCH(int, job);
    QFETCH(QString, fault);
    QFETCH(int, texts);
    QFETCH(QStringList, skips);
    const cv::Mat image = ZVTest::texture(64, 64, CV_8UC3, 4);
    const QString good = write("good.png", image);
    ZVMultiImageProcess worker;
    if (fault == "one") {
        worker.m_listImagePath = {good};
    } else if (fault == "sizes") {
        worker.m_listImagePath = {good, write("wide.png", ZVTest::texture(64, 96, CV_8UC3, 5))};
    } else if (fault == "missing") {
        worker.m_listImagePath = {good, m_dir->filePath("absent.png")};
    } else if (fault == "truncated") {
        // The reading gate sees the missing end, so the size check already fails.
        const QString path = write("cut.png", image);
        QFile file(path);
        QVERIFY(file.resize(200));
        worker.m_listImagePath = {good, path};
    } else if (fault == "damaged") {
        const QString path = writeDamaged("damaged.png", image);
        QVERIFY(!path.isEmpty());
        worker.m_listImagePath = {path, good};
    } else if (fault == "small") {
        const cv::Mat tiny = ZVTest::texture(16, 16, CV_8UC3, 6);
        worker.m_listImagePath = {write("tiny1.png", tiny), write("tiny2.png", tiny)};
    }
    QSignalSpy status(&worker, SIGNAL(sglMultiImageProcessStatus(QString)));
    QSignalSpy finished(&worker, SIGNAL(sglMultiImageProcessFinished(void*)));
    QVERIFY(status.isValid());
    QVERIFY(finished.isValid());

    if (Job(job) == Job::EDF)
        worker.slotStartEDF();
    else
        worker.slotStartHDR();

    if (texts < 0) {
        QCOMPARE(finished.count(), 1);
        QVERIFY(finished.at(0).at(0).value<void*>() != nullptr);
        return;
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<void*>(), nullptr);
    QCOMPARE(status.count(), texts);
    QVERIFY(worker.m_matResult.empty());
    // What made the job fail is on record for the workspace's message.
    QCOMPARE(skipped(worker), skips);
}

void tst_ZVMultiImageProcess::damagedFrameLeftOut_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<cv::Mat>("expected");
    // 10 and 20 without the damaged frame between them: a mean of 15, not 10.
    QTest::addRow("EDF") << int(Job::EDF) << grey(64, 64, 10);
    QTest::addRow("HDR") << int(Job::HDR) << grey(64, 64, 15);
}

void tst_ZVMultiImageProcess::damagedFrameLeftOut()
{
    QFETCH(int, job);
    QFETCH(cv::Mat, expected);
    // A frame that does not decode although its header passed the size check is left out; the
    // job goes on, with every progress text, and the frame is on record.
    const cv::Mat second = Job(job) == Job::EDF ? grey(64, 64, 10) : grey(64, 64, 20);
    ZVMultiImageProcess worker;
    const cv::Mat damaged = ZVTest::texture(64, 64, CV_8UC3, 7);
    worker.m_listImagePath = {write("first.png", grey(64, 64, 10)), writeDamaged("damaged.png", damaged),
                              write("second.png", second)};
    QSignalSpy status(&worker, SIGNAL(sglMultiImageProcessStatus(QString)));
    QSignalSpy finished(&worker, SIGNAL(sglMultiImageProcessFinished(void*)));
    QVERIFY(status.isValid());
    QVERIFY(finished.isValid());

    Job(job) == Job::EDF ? worker.slotStartEDF() : worker.slotStartHDR();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<void*>(), static_cast<void*>(&worker.m_matResult));
    ZV_COMPARE_MAT(worker.m_matResult, expected, 0);
    QCOMPARE(status.count(), 3);
    QCOMPARE(skipped(worker), QStringList{"1 unreadable"});
}

void tst_ZVMultiImageProcess::jobOnThread()
{
    const cv::Mat image = ZVTest::texture(64, 96, CV_8UC3, 8);
    QThread thread;
    auto* worker = new ZVMultiImageProcess;
    worker->m_listImagePath = writeSeries({image, image});
    // A damaged frame: the record written on the job's thread is read on this one.
    worker->m_listImagePath.insert(1, writeDamaged("damaged.png", image));
    WorkerRelay relay;
    QSignalSpy status(&relay, SIGNAL(status(QString)));
    QSignalSpy finished(&relay, SIGNAL(finished(void*)));
    QVERIFY(status.isValid());
    QVERIFY(finished.isValid());
    QVERIFY(connect(&thread, SIGNAL(started()), worker, SLOT(slotStartEDF())));
    QVERIFY(connect(worker, SIGNAL(sglMultiImageProcessStatus(QString)), &relay, SIGNAL(status(QString))));
    QVERIFY(connect(worker, SIGNAL(sglMultiImageProcessFinished(void*)), &relay, SIGNAL(finished(void*))));
    // The job thread's end is also handed over through an atomic flag set on that thread:
    // ThreadSanitizer does not see the hand-over inside Qt's own locks, which QThread::wait uses.
    std::atomic<bool> threadEnded{false};
    QVERIFY(connect(
        &thread, &QThread::finished, &thread, [&threadEnded] { threadEnded.store(true, std::memory_order_release); },
        Qt::DirectConnection));
    worker->moveToThread(&thread);
    thread.start();
    QVERIFY(finished.wait());
    QCOMPARE(finished.at(0).at(0).value<void*>(), static_cast<void*>(&worker->m_matResult));
    QCOMPARE(skipped(*worker), QStringList{"1 unreadable"});
    QCOMPARE(status.count(), 3);
    QCOMPARE(status.at(2).at(0).toString(), QStringLiteral("EDF 3/3"));
    thread.quit();
    QVERIFY(thread.wait());
    QVERIFY(threadEnded.load(std::memory_order_acquire));
    ZV_COMPARE_MAT(worker->m_matResult, image, 0);
    delete worker;
}

void tst_ZVMultiImageProcess::stopRequest_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<int>("stopAt"); // the progress text after which the stop comes; 0: before the start
    QTest::addColumn<int>("readsAhead");

    QTest::addRow("EDF, stopped before the start") << int(Job::EDF) << 0 << 0;
    QTest::addRow("EDF, stopped after image 3") << int(Job::EDF) << 3 << 0;
    QTest::addRow("HDR, stopped before the start") << int(Job::HDR) << 0 << 2;
    QTest::addRow("HDR, stopped after image 1") << int(Job::HDR) << 1 << 2;
    QTest::addRow("HDR, stopped after image 3") << int(Job::HDR) << 3 << 2;
}

void tst_ZVMultiImageProcess::stopRequest()
{
    QFETCH(int, job);
    QFETCH(int, stopAt);
    QFETCH(int, readsAhead);
    const int n = 12;
    QList<cv::Mat> frames;
    for (int i = 0; i < n; ++i)
        frames << ZVTest::texture(64, 96, CV_8UC3, 30 + unsigned(i));
    ZVMultiImageProcess worker;
    worker.m_listImagePath = writeSeries(frames);
    ZVReadProbe::Reset(5);
    ZVMultiImageProcess::s_pfnReadImageFile = &ZVReadProbe::Read;

    const QString prefix = job == int(Job::EDF) ? QStringLiteral("EDF ") : QStringLiteral("HDR ");
    ZVReadProbe::JobRecord record;
    ZVReadProbe::Watch(worker, this, record, prefix + QStringLiteral("%1/%2").arg(stopAt).arg(n));
    if (stopAt == 0)
        worker.RequestStop();
    QVERIFY(worker.IsStopRequested() == (stopAt == 0));

    job == int(Job::EDF) ? worker.slotStartEDF() : worker.slotStartHDR();

    QVERIFY(worker.IsStopRequested());
    // No image after the stop's: no further text, no result, and nothing left out.
    QStringList expectedTexts;
    for (int k = 1; k <= stopAt; ++k)
        expectedTexts << prefix + QStringLiteral("%1/%2").arg(k).arg(n);
    QCOMPARE(record.texts, expectedTexts);
    QCOMPARE(record.results, QList<void*>{nullptr});
    QVERIFY(worker.m_matResult.empty());
    QCOMPARE(skipped(worker), QStringList());
    // Every decode had ended when the job announced its end, and none began after the reads
    // that were already under way when the stop came.
    QCOMPARE(record.runningAtEnd, 0);
    const QStringList begun = ZVReadProbe::Begun();
    const int allowed = stopAt == 0 ? 0 : stopAt + readsAhead;
    for (const QString& path : begun)
        QVERIFY2(worker.m_listImagePath.indexOf(path) < allowed, qPrintable(path));
}

void tst_ZVMultiImageProcess::edfRecordReduction_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("padding");
    QTest::addRow("64x32: whole frame") << QSize(64, 32) << 0;
    QTest::addRow("70x40: centre, border of high bytes") << QSize(70, 40) << 0;
    QTest::addRow("64x32, lines padded by 10 bytes") << QSize(64, 32) << 10;
}

void tst_ZVMultiImageProcess::edfRecordReduction()
{
    QFETCH(QSize, size);
    QFETCH(int, padding);
    const int cols = size.width(), rows = size.height();
    const cv::Mat highDst = ZVTest::texture(rows, cols, CV_8UC3, 31);
    const cv::Mat highSrc = ZVTest::texture(rows, cols, CV_8UC3, 32);
    RecordFixture dst(wideImage(highDst, 33), padding);
    RecordFixture src(wideImage(highSrc, 34));
    const _tagZVIMG before = dst.record;
    const std::vector<uint8_t> pixelsBefore = dst.pixels;
    const size_t reduced = size_t(cols) * rows * 3;

    cv::Mat fused;
    QCOMPARE(fusePair(highDst, highSrc, fused, 5), 0);
    cv::Mat expected = highDst.clone();
    fused.copyTo(expected(centre(cols, rows, 5)));
    ZVMultiImageProcess::EDF(&src.record, &dst.record, 5);

    QCOMPARE(dst.record.ucChannels, uint8_t(3));
    QCOMPARE(dst.record.ucBytesPerSample, uint8_t(1));
    QCOMPARE(dst.record.ucFormat, uint8_t(0));
    QCOMPARE(dst.record.uiLineBytes, uint32_t(cols * 3));
    QCOMPARE(dst.record.uiDataSize, uint32_t(reduced));
    QCOMPARE(dst.record.usWidth, before.usWidth);
    QCOMPARE(dst.record.usHeight, before.usHeight);
    QCOMPARE(dst.record.pData, before.pData);
    QCOMPARE(std::memcmp(dst.record.ucReserved0, before.ucReserved0, sizeof(before.ucReserved0)), 0);
    QCOMPARE(dst.record.ucReserved1, before.ucReserved1);
    QCOMPARE(std::memcmp(dst.record.ucReserved2, before.ucReserved2, sizeof(before.ucReserved2)), 0);
    QCOMPARE(std::memcmp(dst.record.ucReserved3, before.ucReserved3, sizeof(before.ucReserved3)), 0);
    QCOMPARE(std::memcmp(dst.record.ucReserved4, before.ucReserved4, sizeof(before.ucReserved4)), 0);
    ZV_COMPARE_MAT(dst.view(CV_8UC3), expected, 0);
    QVERIFY(std::equal(dst.pixels.begin() + reduced, dst.pixels.end(), pixelsBefore.begin() + reduced));

    // An accumulated frame that is 8-bit already is fused as it is, not reduced again.
    const cv::Mat accumulated = dst.view(CV_8UC3).clone();
    QCOMPARE(fusePair(accumulated, highSrc, fused, 5), 0);
    expected = accumulated.clone();
    fused.copyTo(expected(centre(cols, rows, 5)));
    ZVMultiImageProcess::EDF(&src.record, &dst.record, 5);
    ZV_COMPARE_MAT(dst.view(CV_8UC3), expected, 0);
}

void tst_ZVMultiImageProcess::edfRecordEightBit_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("wideSource");
    QTest::addColumn<int>("levels");
    QTest::addRow("colour 64x64, 5 levels") << QSize(64, 64) << int(CV_8UC3) << false << 5;
    QTest::addRow("colour 50x50, 5 levels: centre") << QSize(50, 50) << int(CV_8UC3) << false << 5;
    QTest::addRow("colour 70x40, 3 levels: centre") << QSize(70, 40) << int(CV_8UC3) << false << 3;
    QTest::addRow("grey 48x40, 4 levels: centre") << QSize(48, 40) << int(CV_8UC1) << false << 4;
    QTest::addRow("16-bit source, colour 66x64") << QSize(66, 64) << int(CV_8UC3) << true << 5;
}

void tst_ZVMultiImageProcess::edfRecordEightBit()
{
    QFETCH(QSize, size);
    QFETCH(int, type);
    QFETCH(bool, wideSource);
    QFETCH(int, levels);
    const cv::Mat dstImage = ZVTest::texture(size.height(), size.width(), type, 41);
    const cv::Mat srcImage = ZVTest::texture(size.height(), size.width(), type, 42);
    RecordFixture dst(dstImage);
    RecordFixture src(wideSource ? wideImage(srcImage, 43) : srcImage);
    const _tagZVIMG before = dst.record;

    cv::Mat fused;
    QCOMPARE(fusePair(dstImage, srcImage, fused, levels), 0);
    ZVMultiImageProcess::EDF(&src.record, &dst.record, levels);

    QCOMPARE(std::memcmp(&dst.record, &before, sizeof(before)), 0);
    const cv::Rect inner = centre(size.width(), size.height(), levels);
    cv::Mat expected = dstImage.clone();
    fused.copyTo(expected(inner));
    ZV_COMPARE_MAT(dst.view(type), expected, 0);
}

void tst_ZVMultiImageProcess::edfRecordRefused_data()
{
    QTest::addColumn<int>("srcType");
    QTest::addColumn<QSize>("srcSize");
    QTest::addColumn<int>("dstType");
    QTest::addColumn<QSize>("dstSize");
    QTest::addColumn<int>("levels");
    QTest::addColumn<QString>("damage");

    const QSize s64(64, 64);
    QTest::addRow("smaller than 2^levels") << int(CV_8UC3) << QSize(16, 16) << int(CV_8UC3) << QSize(16, 16) << 5 << "";
    QTest::addRow("negative levels") << int(CV_8UC3) << s64 << int(CV_8UC3) << s64 << -1 << "";
    QTest::addRow("16-bit one-channel destination") << int(CV_16UC1) << s64 << int(CV_16UC1) << s64 << 5 << "";
    QTest::addRow("8-bit source, 16-bit destination") << int(CV_8UC3) << s64 << int(CV_16UC3) << s64 << 5 << "";
    QTest::addRow("channel counts differ") << int(CV_8UC1) << s64 << int(CV_8UC3) << s64 << 5 << "";
    QTest::addRow("sizes differ") << int(CV_8UC3) << QSize(96, 64) << int(CV_8UC3) << s64 << 5 << "";
    QTest::addRow("odd remainder") << int(CV_8UC3) << QSize(65, 64) << int(CV_8UC3) << QSize(65, 64) << 5 << "";
    QTest::addRow("null source pixels") << int(CV_8UC3) << s64 << int(CV_16UC3) << s64 << 5 << "srcData";
    QTest::addRow("null destination pixels") << int(CV_16UC3) << s64 << int(CV_16UC3) << s64 << 5 << "dstData";
    QTest::addRow("destination buffer too short") << int(CV_16UC3) << s64 << int(CV_16UC3) << s64 << 5 << "dstSize";
    QTest::addRow("line shorter than a row") << int(CV_16UC3) << s64 << int(CV_16UC3) << s64 << 5 << "dstLine";
    QTest::addRow("null source") << int(CV_8UC3) << s64 << int(CV_8UC3) << s64 << 5 << "srcNull";
    QTest::addRow("null destination") << int(CV_8UC3) << s64 << int(CV_8UC3) << s64 << 5 << "dstNull";
}

void tst_ZVMultiImageProcess::edfRecordRefused()
{
    QFETCH(int, srcType);
    QFETCH(QSize, srcSize);
    QFETCH(int, dstType);
    QFETCH(QSize, dstSize);
    QFETCH(int, levels);
    QFETCH(QString, damage);
    RecordFixture src(ZVTest::texture(srcSize.height(), srcSize.width(), srcType, 51));
    RecordFixture dst(ZVTest::texture(dstSize.height(), dstSize.width(), dstType, 52));
    if (damage == "srcData")
        src.record.pData = nullptr;
    else if (damage == "dstData")
        dst.record.pData = nullptr;
    else if (damage == "dstSize")
        dst.record.uiDataSize -= 1;
    else if (damage == "dstLine")
        dst.record.uiLineBytes -= 2;
    const _tagZVIMG srcBefore = src.record, dstBefore = dst.record;
    const std::vector<uint8_t> srcPixels = src.pixels, dstPixels = dst.pixels;

    ZVMultiImageProcess::EDF(damage == "srcNull" ? nullptr : &src.record, damage == "dstNull" ? nullptr : &dst.record,
                             levels);

    QCOMPARE(std::memcmp(&src.record, &srcBefore, sizeof(srcBefore)), 0);
    QCOMPARE(std::memcmp(&dst.record, &dstBefore, sizeof(dstBefore)), 0);
    QVERIFY(src.pixels == srcPixels);
    QVERIFY(dst.pixels == dstPixels);
}

ZV_TEST_MAIN(tst_ZVMultiImageProcess)
#include "tst_zvmultiimageprocess.moc"
