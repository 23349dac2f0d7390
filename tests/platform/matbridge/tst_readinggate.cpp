#include "ZVImageConvert.h"
#include "ZVImageDye.h"
#include "ZVImageStitching.h"
#include "ZVImgCore.h"
#include "ZVMultiImageProcess.h"

#include "zvbadfiles.h"
#include "zvtest.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

Q_DECLARE_METATYPE(cv::Mat)

namespace
{

// Every exported function that reads an image file.
enum class Entry {
    Gate,
    ReadImage,
    SizeMatched,
    DicomMat,
    DicomImage,
    VideoFrame,
    ModelLoad,
    Composite,
    DyeTypes,
    Stitching,
    Edf,
    Hdr,
};

const struct
{
    Entry entry;
    const char* name;
} kEntries[] = {
    {Entry::Gate, "ReadImageFile"},
    {Entry::ReadImage, "ReadImage"},
    {Entry::SizeMatched, "IsImageSizeMatched"},
    {Entry::DicomMat, "GetDicomImage to a matrix"},
    {Entry::DicomImage, "GetDicomImage to an image"},
    {Entry::VideoFrame, "GetVideoFrame"},
    {Entry::ModelLoad, "model load"},
    {Entry::Composite, "composite of paths"},
    {Entry::DyeTypes, "custom dye types"},
    {Entry::Stitching, "stitching job"},
    {Entry::Edf, "EDF job"},
    {Entry::Hdr, "HDR job"},
};

const int kGateFlags[] = {cv::IMREAD_UNCHANGED, cv::IMREAD_COLOR, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION,
                          cv::IMREAD_GRAYSCALE, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR};

void quietSizeMessage(const QString&, const QString&)
{
}

// What a merge job reported: how often it finished and whether with a result.
struct JobEnd
{
    int finished = 0;
    bool withResult = false;
    cv::Size size;
};

template <typename Worker>
JobEnd runJob(const QList<QString>& paths, void (Worker::*start)())
{
    Worker worker;
    worker.m_listImagePath = paths;
    QSignalSpy finished(&worker, SIGNAL(sglMultiImageProcessFinished(void*)));
    (worker.*start)();
    JobEnd end;
    end.finished = finished.count();
    if (end.finished == 1 && finished.at(0).at(0).value<void*>()) {
        end.withResult = true;
        end.size = static_cast<cv::Mat*>(finished.at(0).at(0).value<void*>())->size();
    }
    return end;
}

// Runs @p work on a thread of its own and returns whether it ended within @p ms. A run still
// blocked on one of the corpus FIFOs afterwards is let go on, so that its thread can be joined.
bool endsWithin(int ms, const std::function<void()>& work, const QList<ZVBadFiles::File>& corpus)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread([&] {
        work();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    const bool inTime = ended.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done; });
    while (!done) {
        lock.unlock();
        ZVBadFiles::releaseFifos(corpus);
        lock.lock();
        ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; });
    }
    lock.unlock();
    thread.join();
    return inTime;
}

// A grey picture spanning the full range of its depth, so that the DICOM grey stretch leaves it
// as it is.
cv::Mat fullRange(int depth, unsigned seed)
{
    cv::Mat m = ZVTest::texture(64, 64, CV_MAKETYPE(depth, 1), seed);
    if (depth == CV_16U) {
        m.at<ushort>(0, 0) = 0;
        m.at<ushort>(63, 63) = 65535;
    } else {
        m.at<uchar>(0, 0) = 0;
        m.at<uchar>(63, 63) = 255;
    }
    return m;
}

// The type conversion cv::imread applies for @p flags, on an image as stored.
cv::Mat asReadWith(const cv::Mat& stored, int flags)
{
    if (flags == cv::IMREAD_UNCHANGED)
        return stored;
    cv::Mat out = stored;
    if (!(flags & cv::IMREAD_ANYDEPTH) && out.depth() == CV_16U) {
        cv::Mat high(out.size(), CV_MAKETYPE(CV_8U, out.channels()));
        for (int y = 0; y < out.rows; ++y)
            for (int x = 0; x < out.cols * out.channels(); ++x)
                high.ptr(y)[x] = uchar(out.ptr<ushort>(y)[x] >> 8);
        out = high;
    }
    const bool colour = (flags & cv::IMREAD_COLOR) || ((flags & cv::IMREAD_ANYCOLOR) && out.channels() > 1);
    if (colour && out.channels() == 1)
        cv::cvtColor(out, out, cv::COLOR_GRAY2BGR);
    else if (!colour && out.channels() == 3)
        cv::cvtColor(out, out, cv::COLOR_BGR2GRAY);
    return out;
}

} // namespace

class tst_ReadingGate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void damagedFile_data();
    void damagedFile();

    void ordinaryFile_data();
    void ordinaryFile();
    void dicomFile_data();
    void dicomFile();
    void readableFileEntryPoints_data();
    void readableFileEntryPoints();

private:
    QString partner(const cv::Size& size);
    QString writeImage(const QString& name, const cv::Mat& image, const std::vector<int>& params = {});

    QTemporaryDir m_dir;
    QList<ZVBadFiles::File> m_corpus;
    QMap<QString, QString> m_partners;
};

void tst_ReadingGate::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ZVImageDye::s_pfnSizeMessage = quietSizeMessage;
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("corpus")));
    m_corpus = ZVBadFiles::writeCorpus(m_dir.filePath(QStringLiteral("corpus")));
    for (const ZVBadFiles::File& file : m_corpus)
        QVERIFY2(!file.path.isEmpty(), qPrintable(file.name));
}

void tst_ReadingGate::init()
{
    ZVImgCore::s_curImg.release();
    ZVImgCore::s_bakImg.release();
    ZVImgCore::s_ObserverList.clear();
}

QString tst_ReadingGate::writeImage(const QString& name, const cv::Mat& image, const std::vector<int>& params)
{
    const QString path = m_dir.filePath(name);
    return cv::imwrite(path.toStdString(), image, params) ? path : QString();
}

// A good colour picture of @p size, the other file of a series with a damaged one.
QString tst_ReadingGate::partner(const cv::Size& size)
{
    const QString name = QStringLiteral("partner_%1x%2.png").arg(size.width).arg(size.height);
    if (!m_partners.contains(name))
        m_partners[name] = writeImage(name, ZVTest::texture(size.height, size.width, CV_8UC3, 3u));
    return m_partners[name];
}

void tst_ReadingGate::damagedFile_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("good");

    for (const auto& e : kEntries) {
        for (const ZVBadFiles::File& file : m_corpus)
            QTest::addRow("%s: %s", e.name, qPrintable(file.name)) << int(e.entry) << file.path << partner(file.picture);
    }
}

// Every reading entry point gives its failure result for a damaged or hostile file within a
// second, and the process lives on.
void tst_ReadingGate::damagedFile()
{
    QFETCH(int, entry);
    QFETCH(QString, path);
    QFETCH(QString, good);

    bool failed = false;
    QString detail;
    auto work = [&] {
        const QList<QString> pair{good, path};
        switch (Entry(entry)) {
        case Entry::Gate: {
            failed = true;
            for (int flags : kGateFlags)
                failed = failed && ZVImageConvert::ReadImageFile(path, flags).empty();
            break;
        }
        case Entry::ReadImage: {
            cv::Mat out = cv::Mat::ones(2, 2, CV_8UC1);
            failed = !ZVImageConvert::ReadImage(path, out) && out.empty();
            break;
        }
        case Entry::SizeMatched:
            failed = !ZVImageConvert::IsImageSizeMatched(pair) && !ZVImageConvert::IsImageSizeMatched({path});
            break;
        case Entry::DicomMat: {
            cv::Mat out = cv::Mat::ones(2, 2, CV_8UC1);
            failed = !ZVImageConvert::GetDicomImage(path, out) && out.empty();
            break;
        }
        case Entry::DicomImage: {
            std::unique_ptr<QImage> image(ZVImageConvert::GetDicomImage(path));
            failed = !image;
            break;
        }
        case Entry::VideoFrame: {
            std::unique_ptr<QImage> frame(ZVImageConvert::GetVideoFrame(path));
            failed = !frame;
            break;
        }
        case Entry::ModelLoad: {
            ZVImgCore model;
            model.SetImage(path, nullptr, nullptr);
            failed = !model.BeforeDealing() && ZVImgCore::s_curImg.empty();
            break;
        }
        case Entry::Composite: {
            QList<QString> paths = pair;
            QList<QPoint> offsets{QPoint(0, 0), QPoint(0, 0)};
            std::unique_ptr<cv::Mat> first(ZVImageDye::Composite(&paths, &offsets));
            paths = {path, good};
            std::unique_ptr<cv::Mat> second(ZVImageDye::Composite(&paths, &offsets));
            failed = !first && !second;
            break;
        }
        case Entry::DyeTypes: {
            QMap<QString, QColor> map{{QStringLiteral("kept"), QColor(Qt::red)}};
            ZVImageDye::LoadCustomDyeType(map, path);
            failed = map.isEmpty();
            break;
        }
        case Entry::Stitching: {
            const JobEnd end = runJob(pair, &ZVImageStitching::slotStartStitching);
            failed = end.finished == 1 && !end.withResult;
            detail = QStringLiteral("finished %1 times, with result: %2").arg(end.finished).arg(end.withResult);
            break;
        }
        case Entry::Edf:
        case Entry::Hdr: {
            const JobEnd end = runJob(pair, Entry(entry) == Entry::Edf ? &ZVMultiImageProcess::slotStartEDF
                                                                       : &ZVMultiImageProcess::slotStartHDR);
            failed = end.finished == 1 && !end.withResult;
            detail = QStringLiteral("finished %1 times, with result: %2").arg(end.finished).arg(end.withResult);
            break;
        }
        }
    };
    QVERIFY2(endsWithin(1000, work, m_corpus), "did not end within a second");
    QVERIFY2(failed, qPrintable(QStringLiteral("read as a good image ") + detail));
}

void tst_ReadingGate::ordinaryFile_data()
{
    QTest::addColumn<QString>("path");

    const cv::Mat colour = ZVTest::texture(64, 64, CV_8UC3, 21u);
    cv::Mat rotated = ZVTest::texture(48, 64, CV_8UC3, 22u);
    const QString exif = m_dir.filePath(QStringLiteral("exif.jpg"));
    QVERIFY(!ZVBadFiles::write(exif, ZVBadFiles::withExifOrientation(ZVBadFiles::jpeg(rotated, false), 6)).isEmpty());
    QString jpegTail = m_dir.filePath(QStringLiteral("tail.jpg"));
    QVERIFY(!ZVBadFiles::write(jpegTail, ZVBadFiles::jpeg(colour, false) + QByteArray(300, '\0')).isEmpty());

    QTest::addRow("png 8-bit grey") << writeImage(QStringLiteral("grey.png"), ZVTest::texture(64, 64, CV_8UC1, 23u));
    QTest::addRow("png 16-bit colour") << writeImage(QStringLiteral("colour16.png"), ZVTest::texture(64, 64, CV_16UC3, 24u));
    QTest::addRow("png 8-bit with alpha") << writeImage(QStringLiteral("alpha.png"), ZVTest::texture(64, 64, CV_8UC4, 25u));
    QTest::addRow("jpeg baseline") << writeImage(QStringLiteral("baseline.jpg"), colour);
    QTest::addRow("jpeg progressive") << writeImage(QStringLiteral("progressive.jpg"), colour, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    QTest::addRow("jpeg grey") << writeImage(QStringLiteral("grey.jpg"), ZVTest::texture(64, 64, CV_8UC1, 26u));
    QTest::addRow("jpeg turned by its exif block") << exif;
    QTest::addRow("jpeg with bytes after its end") << jpegTail;
    QTest::addRow("tiff 8-bit colour") << writeImage(QStringLiteral("colour.tif"), colour);
    QTest::addRow("tiff 16-bit grey") << writeImage(QStringLiteral("grey16.tif"), ZVTest::texture(64, 64, CV_16UC1, 27u));
    QTest::addRow("bmp") << writeImage(QStringLiteral("colour.bmp"), colour);
    QTest::addRow("webp") << writeImage(QStringLiteral("colour.webp"), colour);
}

// The gate reads ordinary files exactly as cv::imread does, whatever the flags.
void tst_ReadingGate::ordinaryFile()
{
    QFETCH(QString, path);
    QVERIFY(!path.isEmpty());

    const std::string name = path.toStdString();
    for (int flags : kGateFlags) {
        const cv::Mat expected = cv::imread(name, flags);
        QVERIFY(!expected.empty());
        ZV_COMPARE_MAT(ZVImageConvert::ReadImageFile(path, flags), expected, 0);
    }
    QVERIFY(ZVImageConvert::IsReadableImageFile(path));

    cv::Mat stored = cv::imread(name, cv::IMREAD_UNCHANGED);
    if (stored.channels() == 4)
        cv::cvtColor(stored, stored, cv::COLOR_BGRA2BGR);
    cv::Mat out;
    QVERIFY(ZVImageConvert::ReadImage(path, out));
    ZV_COMPARE_MAT(out, stored, 0);
}

void tst_ReadingGate::dicomFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<cv::Mat>("image");

    const cv::Mat grey = fullRange(CV_8U, 31u);
    const cv::Mat grey16 = fullRange(CV_16U, 32u);
    const cv::Mat colour = ZVTest::texture(64, 64, CV_8UC3, 33u);
    ZVBadFiles::DicomOptions implicitVr;
    implicitVr.implicitVr = true;
    ZVBadFiles::DicomOptions nested;
    nested.nesting = 16;
    ZVBadFiles::DicomOptions nestedImplicit = nested;
    nestedImplicit.implicitVr = true;

    QTest::addRow("8-bit grey") << ZVBadFiles::dicom(grey) << grey;
    QTest::addRow("16-bit grey") << ZVBadFiles::dicom(grey16) << grey16;
    QTest::addRow("8-bit colour") << ZVBadFiles::dicom(colour) << colour;
    QTest::addRow("implicit VR") << ZVBadFiles::dicom(grey16, implicitVr) << grey16;
    QTest::addRow("sequences nested 16 deep") << ZVBadFiles::dicom(grey, nested) << grey;
    QTest::addRow("sequences nested 16 deep, implicit VR") << ZVBadFiles::dicom(grey, nestedImplicit) << grey;
}

// A valid DICOM file goes through DCMTK and comes out in the type the flags ask for.
void tst_ReadingGate::dicomFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(cv::Mat, image);

    const QString path = ZVBadFiles::write(m_dir.filePath(QStringLiteral("%1.dcm").arg(QTest::currentDataTag())), bytes);
    QVERIFY(!path.isEmpty());
    for (int flags : kGateFlags)
        ZV_COMPARE_MAT(ZVImageConvert::ReadImageFile(path, flags), asReadWith(image, flags), 0);
    QVERIFY(ZVImageConvert::IsReadableImageFile(path));
    cv::Mat out;
    QVERIFY(ZVImageConvert::ReadImage(path, out));
    ZV_COMPARE_MAT(out, image, 0);
    QVERIFY(ZVImageConvert::GetDicomImage(path, out));
    ZV_COMPARE_MAT(out, image, 0);
}

void tst_ReadingGate::readableFileEntryPoints_data()
{
    QTest::addColumn<QString>("path");

    QTest::addRow("png") << writeImage(QStringLiteral("entry.png"), ZVTest::texture(64, 64, CV_16UC1, 41u));
    QTest::addRow("jpeg") << writeImage(QStringLiteral("entry.jpg"), ZVTest::texture(64, 64, CV_8UC3, 42u));
    QTest::addRow("tiff") << writeImage(QStringLiteral("entry.tif"), ZVTest::texture(64, 64, CV_8UC3, 43u));
    QTest::addRow("bmp") << writeImage(QStringLiteral("entry.bmp"), ZVTest::texture(64, 64, CV_8UC3, 44u));
    QTest::addRow("dicom") << ZVBadFiles::write(m_dir.filePath(QStringLiteral("entry.dcm")), ZVBadFiles::dicom(fullRange(CV_16U, 45u)));
}

// The model, the composite and the merge jobs read good files through the gate as before.
void tst_ReadingGate::readableFileEntryPoints()
{
    QFETCH(QString, path);
    QVERIFY(!path.isEmpty());

    cv::Mat stored;
    QVERIFY(ZVImageConvert::ReadImage(path, stored));
    QVERIFY(ZVImageConvert::IsImageSizeMatched({path, path}));

    {
        ZVImgCore model;
        model.SetImage(path, nullptr, nullptr);
        QVERIFY(model.BeforeDealing());
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, stored, 0);
        ZV_COMPARE_MAT(ZVImgCore::s_bakImg, stored, 0);
    }

    const cv::Mat colour = ZVImageConvert::ReadImageFile(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    QCOMPARE(colour.type(), CV_8UC3);
    QList<QString> paths{path, path};
    QList<QPoint> offsets{QPoint(0, 0), QPoint(0, 0)};
    std::unique_ptr<cv::Mat> composite(ZVImageDye::Composite(&paths, &offsets));
    QVERIFY(composite);
    cv::Mat sum;
    cv::add(colour, colour, sum);
    ZV_COMPARE_MAT(*composite, sum, 0);

    for (auto start : {&ZVMultiImageProcess::slotStartEDF, &ZVMultiImageProcess::slotStartHDR}) {
        const JobEnd end = runJob(paths, start);
        QCOMPARE(end.finished, 1);
        QVERIFY(end.withResult);
        QCOMPARE(end.size, colour.size());
    }
}

ZV_TEST_MAIN(tst_ReadingGate)

#include "tst_readinggate.moc"
