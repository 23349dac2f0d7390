#include "ZVImageConvert.h"
#include "ZVImageDye.h"
#include "ZVImageStitching.h"
#include "ZVImgCore.h"
#include "ZVMultiImageProcess.h"

#include "readfailure.h"
#include "zvbadfiles.h"
#include "zvmemorypeak.h"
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
#include <vector>

#include <sys/stat.h>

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

// Far above what any crafted file takes, far below what a walk or decode gone quadratic or byte by
// byte takes: the guard catches hangs, it does not time the gate.
const int kGuardMs = 2000;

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

QByteArray le(quint64 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// Returns @p png with @p chunks right after its header chunk.
QByteArray withPngChunks(const QByteArray& png, const QByteArray& chunks)
{
    return png.left(33) + chunks + png.mid(33);
}

// One JPEG marker segment of @p code holding @p data.
QByteArray jpegSegment(uchar code, const QByteArray& data)
{
    const int length = data.size() + 2;
    return QByteArray(1, char(0xFF)) + char(code) + char(length >> 8) + char(length & 0xff) + data;
}

// @p segment repeated @p count times.
QByteArray repeated(const QByteArray& segment, int count)
{
    QByteArray out;
    out.reserve(segment.size() * count);
    for (int i = 0; i < count; ++i)
        out += segment;
    return out;
}

// A zlib stream (as PNG text chunks and TIFF deflate strips hold it) of @p raw.
QByteArray zlib(const QByteArray& raw)
{
    return qCompress(raw, 9).mid(4);
}

// The bytes this process has read through read calls so far, or -1.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// The bytes a file takes on disk (its holes take none).
qint64 allocatedBytes(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_blocks) * 512 : -1;
}

cv::Mat decoded(const QByteArray& bytes)
{
    return cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), cv::IMREAD_UNCHANGED);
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
    void craftedFile_data();
    void craftedFile();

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
    // Segments and chunks the decoder is spared: the pixels stay those cv::imread gives, also where
    // the EXIF orientation turns them and the file's gamma weighs colour into grey.
    QByteArray segments = ZVBadFiles::withExifOrientation(ZVBadFiles::jpeg(rotated, false), 6);
    const QByteArray profile = QByteArray("ICC_PROFILE\0\1\1", 14) + QByteArray(128, 'p');
    segments.insert(segments.indexOf("\xFF\xDB"), jpegSegment(0xFE, "a comment") + jpegSegment(0xE2, profile)
                        + jpegSegment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>") + jpegSegment(0xED, "Photoshop 3.0"));
    const QString jpegSegments = ZVBadFiles::write(m_dir.filePath(QStringLiteral("segments.jpg")), segments);
    // A gamma of 0.45455 (so that libpng converts colour to grey in linear light) among text chunks.
    const QByteArray gammaText = ZVBadFiles::pngChunk("gAMA", QByteArray("\0\0\xB1\x8F", 4))
        + ZVBadFiles::pngChunk("tEXt", QByteArray("Title\0crafted", 13))
        + ZVBadFiles::pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zlib(QByteArray(1000, 'c')))
        + ZVBadFiles::pngChunk("tIME", QByteArray(7, '\1'));
    const QByteArray chunks = withPngChunks(ZVBadFiles::encoded(".png", colour), gammaText);
    const QString pngChunks = ZVBadFiles::write(m_dir.filePath(QStringLiteral("chunks.png")), chunks);
    QByteArray between = ZVBadFiles::jpeg(colour, true);
    const int secondScan = between.indexOf("\xFF\xDA", between.indexOf("\xFF\xDA") + 2);
    between.insert(secondScan, jpegSegment(0xFE, "between scans") + jpegSegment(0xE1, "second"));
    const QString jpegBetween = ZVBadFiles::write(m_dir.filePath(QStringLiteral("between.jpg")), between);
    QTest::addRow("jpeg with comments and application segments") << jpegSegments;
    QTest::addRow("jpeg progressive, segments between its scans") << jpegBetween;
    QTest::addRow("png with gamma and text chunks") << pngChunks;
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

void tst_ReadingGate::craftedFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ZVImageConvert::ReadFailure>("failure");
    QTest::addColumn<cv::Mat>("expected");

    const qint64 sparseSize = qint64(4000) << 20;
    const cv::Mat colour = ZVTest::texture(48, 64, CV_8UC3, 51u);
    const QByteArray jpeg = ZVBadFiles::jpeg(colour, false);
    const QByteArray good = ZVBadFiles::jpeg(ZVTest::texture(512, 512, CV_8UC3, 52u), false);
    const QByteArray png = ZVBadFiles::encoded(".png", colour);
    auto file = [this](const char* name, const QByteArray& bytes) {
        return ZVBadFiles::write(m_dir.filePath(QString::fromLatin1(name)), bytes);
    };
    // The headers of a JPEG up to its first scan's entropy-coded data.
    auto headers = [](const QByteArray& j) {
        int p = 2;
        while (p + 4 <= j.size() && uchar(j[p + 1]) != 0xDA)
            p += 2 + (uchar(j[p + 2]) << 8 | uchar(j[p + 3]));
        return j.left(p + 2 + (uchar(j[p + 2]) << 8 | uchar(j[p + 3])));
    };

    // Marker floods: the decoder keeps a list of the APP1 segments it is given, walked to its end
    // for each one added.
    QTest::addRow("jpeg, 65,000 empty APP1 segments")
        << file("app1_65000.jpg", jpeg.left(2) + repeated(jpegSegment(0xE1, {}), 65000) + jpeg.mid(2))
        << ZVImageConvert::ReadSucceeded << decoded(jpeg);
    QTest::addRow("jpeg, 100,000 empty APP1 segments")
        << file("app1_100000.jpg", jpeg.left(2) + repeated(jpegSegment(0xE1, {}), 100000) + jpeg.mid(2))
        << ZVImageConvert::ReadDamaged << cv::Mat();
    QTest::addRow("jpeg, 1,000,000 comments")
        << file("comments.jpg", jpeg.left(2) + repeated(jpegSegment(0xFE, {}), 1000000) + jpeg.mid(2))
        << ZVImageConvert::ReadDamaged << cv::Mat();

    // Text chunks the decoder would inflate (each to just under its 8 MB limit) and keep.
    const QByteArray text = ZVBadFiles::pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zlib(QByteArray(7900000, 'a')));
    QTest::addRow("png, 50 zTXt chunks of 7.9 MB each") << file("ztxt.png", withPngChunks(png, repeated(text, 50)))
                                                        << ZVImageConvert::ReadSucceeded << decoded(png);

    // The decoder reads the structure the walk checked. Bytes between segments, which libjpeg
    // skips with a warning, are damage: once the segment before them is left out they could be
    // read as a marker (here a quantisation table the frame then uses, or an end marker), and a
    // segment one byte too long takes the first byte of the next marker.
    const int dqt = jpeg.indexOf("\xFF\xDB");
    const int sof = jpeg.indexOf("\xFF\xC0");
    const QByteArray app2 = jpegSegment(0xE2, QByteArray(16, 'i'));
    const QByteArray junkTable = QByteArray("\xDB\x00\x43\x00", 4) + QByteArray(64, '\x01');
    QByteArray longApp = app2;
    longApp[3] = char(uchar(longApp[3]) + 1);
    QTest::addRow("jpeg, junk like a quantisation table after an APP segment")
        << file("junk_table.jpg", jpeg.left(sof) + app2 + junkTable + jpeg.mid(sof)) << ZVImageConvert::ReadDamaged << cv::Mat();
    QTest::addRow("jpeg, a junk byte D9 after an APP segment")
        << file("junk_d9.jpg", jpeg.left(dqt) + app2 + "\xD9" + jpeg.mid(dqt)) << ZVImageConvert::ReadDamaged << cv::Mat();
    QTest::addRow("jpeg, an APP segment one byte too long")
        << file("long_app.jpg", jpeg.left(dqt) + longApp + jpeg.mid(dqt)) << ZVImageConvert::ReadDamaged << cv::Mat();
    // Zeros some writers leave between the last scan and the end marker hold no pixel.
    const QByteArray padded = jpeg.left(jpeg.size() - 2) + QByteArray(4, '\0') + jpeg.right(2);
    QTest::addRow("jpeg, four zero bytes before its end marker")
        << file("padded.jpg", padded) << ZVImageConvert::ReadSucceeded << decoded(padded);
    // A scan repeated thousands of times: each one walks every coefficient.
    {
        const QByteArray progressive = ZVBadFiles::jpeg(colour, true);
        const int lastScan = progressive.lastIndexOf("\xFF\xDA");
        const QByteArray scan = progressive.mid(lastScan, progressive.size() - 2 - lastScan);
        QTest::addRow("progressive jpeg, its last scan repeated 5,000 times")
            << file("scans.jpg", progressive.left(progressive.size() - 2) + repeated(scan, 5000) + progressive.right(2))
            << ZVImageConvert::ReadDamaged << cv::Mat();
        // Fewer scans than the limit, each one refining coefficients that the scan before it
        // already refined to the last bit, or coding again what the first scan coded: refused
        // by the walk of the scan headers, before any decode.
        QTest::addRow("progressive jpeg, its last refinement scan twice")
            << file("refined_twice.jpg", progressive.left(progressive.size() - 2) + scan + progressive.right(2))
            << ZVImageConvert::ReadDamaged << cv::Mat();
        const int firstScan = progressive.indexOf("\xFF\xDA");
        const int secondScan = progressive.indexOf("\xFF\xDA", firstScan + 2);
        QByteArray first = progressive;
        first.insert(secondScan, progressive.mid(firstScan, secondScan - firstScan));
        QTest::addRow("progressive jpeg, its first scan twice") << file("first_twice.jpg", first) << ZVImageConvert::ReadDamaged << cv::Mat();
        // The last scan refines from bit 1 to bit 0; read as refining from bit 2, it refines past
        // what was coded.
        QByteArray past = progressive;
        const int successive = lastScan + 4 + 1 + 2 * uchar(progressive[lastScan + 4]) + 2;
        QCOMPARE(uchar(past[successive]), uchar(0x10));
        past[successive] = char(0x21);
        QTest::addRow("progressive jpeg, a scan refining past the bits coded") << file("past.jpg", past) << ZVImageConvert::ReadDamaged << cv::Mat();
    }
    // BMP headers of 36 to 39 bytes, which OpenCV reads as it reads the longer ones: a 32000 x
    // 32000 palette picture holding 4 bytes of its rows.
    for (const int dib : {36, 37, 38, 39}) {
        const QByteArray info = le(quint64(dib), 4) + le(32000, 4) + le(32000, 4) + le(1, 2) + le(8, 2) + QByteArray(dib - 16, '\0');
        const QByteArray palette(1024, '\x10');
        const int offset = 14 + dib + palette.size();
        QTest::addRow("bmp, a %d-byte header, 32000 x 32000 in 4 bytes", dib)
            << file(qPrintable(QStringLiteral("dib%1.bmp").arg(dib)), "BM" + le(quint64(offset + 4), 4) + le(0, 4)
                                                                            + le(quint64(offset), 4) + info + palette + le(0, 4))
            << ZVImageConvert::ReadTruncated << cv::Mat();
    }

    // Bytes after the first end marker are not the image's.
    QTest::addRow("jpeg declaring 2048 x 2048, a good jpeg appended")
        << file("appended.jpg", ZVBadFiles::withJpegSize(jpeg, 2048, 2048) + good) << ZVImageConvert::ReadTruncated << cv::Mat();

    // A 512 x 512 colour progressive JPEG in arithmetic coding, of a few hundred bytes: its
    // coding takes so little for flat content that its size bounds nothing; it reads as the
    // reference reads it.
    const QByteArray components = QByteArray("\1\x11\0\2\x11\0\3\x11\0", 9);
    const QByteArray arithmetic = QByteArray("\xFF\xD8", 2) + jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'))
        + jpegSegment(0xCA, QByteArray("\x08\x02\x00\x02\x00\x03", 6) + components)
        + jpegSegment(0xDA, QByteArray("\x03\1\0\2\0\3\0\0\0\0", 10)) + QByteArray(300, '\0') + QByteArray("\xFF\xD9", 2);
    QTest::addRow("jpeg, arithmetic progressive 512 x 512 colour in 400 bytes")
        << file("arithmetic.jpg", arithmetic) << ZVImageConvert::ReadSucceeded << decoded(arithmetic);

    // A flat grey deflate TIFF in 16 strips of 64 rows, one of them cut to 30 % (its byte count
    // with it): the others hold more than the whole picture needs.
    {
        const QByteArray strip = zlib(QByteArray(1024 * 64, char(0x80)));
        const int cut = strip.size() * 3 / 10;
        QByteArray data;
        std::vector<quint32> offsets, counts;
        for (int i = 0; i < 16; ++i) {
            offsets.push_back(quint32(8 + data.size()));
            counts.push_back(quint32(i == 7 ? cut : strip.size()));
            data += i == 7 ? strip.left(cut) : strip;
        }
        const std::vector<ZVBadFiles::TiffEntry> entries = {{256, 4, {1024}}, {257, 4, {1024}}, {258, 3, {8}},  {259, 3, {8}},
                                                {262, 3, {1}},    {273, 4, offsets}, {277, 3, {1}}, {278, 4, {64}},
                                                {279, 4, counts}};
        QTest::addRow("tiff, a deflate strip cut to 30 %%")
            << file("cutstrip.tif", ZVBadFiles::tiffFile(entries, data)) << ZVImageConvert::ReadTruncated << cv::Mat();
    }
    // Strips and tiles whose buffer in the decoder holds far more than the picture.
    QTest::addRow("16 x 16 tiff, one 16384 x 16368 tile")
        << file("bigtile.tif", ZVBadFiles::tiffFile({{256, 4, {16}}, {257, 4, {16}}, {258, 3, {16}}, {259, 3, {8}}, {262, 3, {1}},
                                                     {277, 3, {1}}, {322, 4, {16384}}, {323, 4, {16368}}, {324, 4, {8}},
                                                     {325, 4, {4096}}},
                                                    QByteArray(4096, '\x55')))
        << ZVImageConvert::ReadDamaged << cv::Mat();
    // More rows a strip than the image has: one strip of all its rows, as TIFF allows.
    for (const quint32 rows : {quint32(17), quint32(1000000), quint32(0x80000000u), quint32(0xFFFFFFFFu)}) {
        const QByteArray oneStrip = ZVBadFiles::tiffFile({{256, 4, {16}}, {257, 4, {16}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}},
                                                          {273, 4, {8}}, {277, 3, {1}}, {278, 4, {rows}}, {279, 4, {256}}},
                                                         QByteArray(256, '\x55'));
        QTest::addRow("16 x 16 tiff, %u rows a strip", rows)
            << file(qPrintable(QStringLiteral("strip_%1.tif").arg(rows)), oneStrip) << ZVImageConvert::ReadSucceeded << decoded(oneStrip);
    }

    // The decoder reads as many values of the strip tables as the image has strips, and copies
    // uncompressed strips that share bytes without a warning: both are sound.
    {
        cv::Mat grey = ZVTest::texture(16, 16, CV_8UC1, 56u);
        const QByteArray pixels(reinterpret_cast<const char*>(grey.data), 256);
        const std::vector<ZVBadFiles::TiffEntry> twoStrips = {{256, 4, {16}}, {257, 4, {16}}, {258, 3, {8}}, {259, 3, {1}},
                                                              {262, 3, {1}},  {273, 4, {8, 136}}, {277, 3, {1}}, {278, 4, {8}},
                                                              {279, 4, {128, 128}}};
        QByteArray longTables = ZVBadFiles::tiffFile(twoStrips, pixels);
        // Entries 5 (offsets) and 8 (byte counts): their counts far above the two strips.
        const int directory = 8 + pixels.size() + 2;
        longTables.replace(directory + 5 * 12 + 4, 4, le(1000, 4));
        longTables.replace(directory + 8 * 12 + 4, 4, le(0xFFFFFFFFu, 4));
        QTest::addRow("tiff, strip tables counting more values than the image has strips")
            << file("longtables.tif", longTables) << ZVImageConvert::ReadSucceeded << decoded(longTables);
        // 16-bit RGB of one sample a pixel: the decoder fills a colour picture from strips of one
        // sample, or a grey one, as its three bits-per-sample values say.
        std::vector<ZVBadFiles::TiffEntry> rgbOfOne = twoStrips;
        rgbOfOne[2].values = {16};
        rgbOfOne[4].values = {2};
        rgbOfOne[5].values = {8, 264};
        rgbOfOne[8].values = {256, 256};
        QTest::addRow("tiff, 16-bit RGB of one sample a pixel")
            << file("rgb1.tif", ZVBadFiles::tiffFile(rgbOfOne, pixels + pixels)) << ZVImageConvert::ReadDamaged << cv::Mat();
        std::vector<ZVBadFiles::TiffEntry> shared = twoStrips;
        shared[5].values = {8, 8 + 64};
        const QByteArray sharing = ZVBadFiles::tiffFile(shared, pixels.left(192));
        QTest::addRow("uncompressed tiff, two strips sharing half their bytes")
            << file("sharedstrips.tif", sharing) << ZVImageConvert::ReadSucceeded << decoded(sharing);
    }

    // Sparse files of 4000 MB holding a few KB: the check reads the bytes present.
    QTest::addRow("sparse jpeg declaring 16384 x 16384, its scan a hole, a good jpeg at the end")
        << ZVBadFiles::writeSparse(m_dir.filePath(QStringLiteral("sparse.jpg")), headers(ZVBadFiles::withJpegSize(jpeg, 16384, 16384)),
                                   sparseSize, good)
        << ZVImageConvert::ReadTruncated << cv::Mat();
    QTest::addRow("sparse png, a hole between its header and end chunks")
        << ZVBadFiles::writeSparse(m_dir.filePath(QStringLiteral("sparse.png")), png.left(33), sparseSize,
                                   ZVBadFiles::pngChunk("IEND", {}))
        << ZVImageConvert::ReadDamaged << cv::Mat();
    // A 53 x 37 picture whose scan runs into 3 GiB of zeros before its end marker: far more than
    // its blocks can take.
    const QByteArray small = ZVBadFiles::jpeg(ZVTest::texture(37, 53, CV_8UC3, 54u), false);
    QTest::addRow("sparse jpeg of 53 x 37, 3 GiB of zeros before its end marker")
        << ZVBadFiles::writeSparse(m_dir.filePath(QStringLiteral("sparse_small.jpg")), small.left(small.size() - 2), qint64(3) << 30,
                                   small.right(2))
        << ZVImageConvert::ReadDamaged << cv::Mat();
    // A DICOM of 20 x 16 frames filling 3 GiB, all but the first a hole: the first frame is read.
    {
        cv::Mat frame = ZVTest::texture(16, 20, CV_8UC1, 55u);
        frame.at<uchar>(0, 0) = 0;
        frame.at<uchar>(15, 19) = 255;
        const quint64 frames = (quint64(3) << 30) / 320;
        ZVBadFiles::DicomOptions many;
        many.rows = 16;
        many.frames = int(frames);
        QByteArray head = ZVBadFiles::dicom(frame, many);
        const int pixelData = head.indexOf(QByteArray("\xE0\x7F\x10\x00", 4));
        QVERIFY(pixelData > 0 && head.size() == pixelData + 12 + 320);
        head.replace(pixelData + 8, 4, le(frames * 320, 4));
        QTest::addRow("sparse dicom of 3 GiB, 20 x 16 frames")
            << ZVBadFiles::writeSparse(m_dir.filePath(QStringLiteral("sparse_frames.dcm")), head, qint64(pixelData + 12 + frames * 320))
            << ZVImageConvert::ReadSucceeded << frame;
    }
    const quint64 entries = quint64(sparseSize - 16 - 8 - 8) / 20;
    QTest::addRow("sparse bigtiff, a directory of 200 million entries in a hole")
        << ZVBadFiles::writeSparse(m_dir.filePath(QStringLiteral("sparse.tif")),
                                   QByteArray("II+\0\x08\0\0\0", 8) + le(16, 8) + le(entries, 8), sparseSize)
        << ZVImageConvert::ReadDamaged << cv::Mat();
}

// Crafted files meet the gate's bounds: the check reads no more than the bytes the file holds
// (and 1 MB), a refused file costs at most 8 MB, an accepted one its picture and its bytes more,
// each reads in well under the time a hang would take, and an accepted one reads as the clean
// file does.
void tst_ReadingGate::craftedFile()
{
    QFETCH(QString, path);
    QFETCH(ZVImageConvert::ReadFailure, failure);
    QFETCH(cv::Mat, expected);
    QVERIFY(!path.isEmpty());
    const qint64 allocated = allocatedBytes(path);
    QVERIFY(allocated >= 0);

    ZVImageConvert::ReadFailure checked = ZVImageConvert::ReadFailed;
    const qint64 readBefore = bytesRead();
    QVERIFY2(endsWithin(kGuardMs, [&] { checked = ZVImageConvert::CheckImageFile(path); }, m_corpus), "the check took seconds");
    const qint64 read = bytesRead() - readBefore;
    QCOMPARE(checked, failure);
    QVERIFY2(readBefore < 0 || read <= allocated + (qint64(1) << 20),
             qPrintable(QStringLiteral("the check read %1 bytes").arg(read)));

    const bool peakKept = ZVTest::resetMemoryPeak();
    const qint64 before = ZVTest::memoryField("VmRSS:");
    ZVImageConvert::ReadFailure got = ZVImageConvert::ReadFailed;
    cv::Mat image;
    auto readIt = [&] { image = ZVImageConvert::ReadImageFile(path, cv::IMREAD_UNCHANGED, nullptr, &got); };
    QVERIFY2(endsWithin(kGuardMs, readIt, m_corpus), "the read took seconds");
    const qint64 peak = ZVTest::memoryField("VmHWM:");
    QCOMPARE(got, failure);
    const qint64 allowed = (qint64(8) << 20) + qint64(expected.total() * expected.elemSize())
        + (failure == ZVImageConvert::ReadSucceeded ? allocated : 0) + (qint64(64) << 10);
    QVERIFY2(!peakKept || peak - before <= allowed, qPrintable(QStringLiteral("%1 bytes more at the peak").arg(peak - before)));
    if (failure == ZVImageConvert::ReadSucceeded)
        ZV_COMPARE_MAT(image, expected, 0);
}

ZV_TEST_MAIN(tst_ReadingGate)

#include "tst_readinggate.moc"
