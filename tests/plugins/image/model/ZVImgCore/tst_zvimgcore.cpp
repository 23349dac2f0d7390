/*
 * Checks ZVImgCore, the image model. All models share one working image and backup,
 * ZVImgCore::s_curImg and s_bakImg, so a model must load into them with BeforeDealing before
 * editing. When another model takes them over, the model parks its pixels in a numbered pair of
 * temporary TIFF files, or holds them in memory while the pair cannot be written. m_nTempState
 * records where the image is: 0 not loaded, 1 loaded in the working pair, 2 parked by
 * ActivateTempImage(1), 3 waiting to be loaded by BeforeDealing. The tests also cover display
 * images, saving and its error reasons, and the order in which the static observer list is
 * notified while it changes.
 */
#include "zvfileopens.h"
#include "zvpicmodelfixture.h"
#include "zvtest.h"
#include "zvwritefailure.h"

#include "ZVCameraCfgName.h"
#include "ZVGlobalClass.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVObserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <functional>
#include <memory>

namespace
{

// Records every code it receives into a shared log, then runs an optional action.
class CoreRecorder final : public ZVObserver
{
public:
    // log is shared by every recorder in a test, so it shows the order in which different
    // observers were called.
    CoreRecorder(const QString& name, QStringList* log)
        : m_name(name)
        , m_log(log)
    {
    }

    // Each call appends "name:code". payloads keeps the raw pointers, which are only compared,
    // never read after the call.
    void UpdateObserver(int code, void* data) override
    {
        m_log->append(m_name + QLatin1Char(':') + QString::number(code));
        payloads.append(data);
        // On the destruction notice the payload is a QString path, copied at once while it is
        // still alive.
        if (code == ZVIMG_NOTIFY_IMAGE_DESTROYED && data)
            destroyedPaths.append(*static_cast<QString*>(data));
        // The optional action lets a test change the observer list from inside a broadcast.
        if (action)
            action(code, data);
    }

    QList<void*> payloads;
    QStringList destroyedPaths;
    std::function<void(int, void*)> action;

private:
    QString m_name;
    QStringList* m_log;
};

// A smooth 16-bit gradient whose high byte runs over the whole 8-bit range.
cv::Mat gradient16(int rows, int cols, int channels)
{
    cv::Mat m(rows, cols, CV_MAKETYPE(CV_16U, channels));
    for (int y = 0; y < rows; ++y) {
        ushort* p = m.ptr<ushort>(y);
        for (int x = 0; x < cols; ++x) {
            for (int c = 0; c < channels; ++c)
                p[x * channels + c] = static_cast<ushort>((x * 65535 / (cols - 1) + c * 4096 + y * 64) % 65536);
        }
    }
    return m;
}

cv::Mat image(int type, unsigned seed)
{
    // 16-bit images use the gradient so that their high bytes cover the whole 8-bit range, and the
    // seed is not used. Both branches give 24 rows by 32 columns, which matches the 32 × 24
    // display images the tests create.
    if (CV_MAT_DEPTH(type) == CV_16U)
        return gradient16(24, 32, CV_MAT_CN(type));
    return ZVTest::texture(24, 32, type, seed);
}

cv::Mat highByte(const cv::Mat& m)
{
    cv::Mat out;
    // Converts to 8 bits with the same number of channels. This is the expected result when a
    // 16-bit image goes to a format that stores only 8 bits, or when a display image is built from
    // it.
    ZVImageConvert::ConvertColorMode(m, out, CV_MAKETYPE(CV_8U, m.channels()));
    return out;
}

cv::Mat readBack(const QString& path)
{
    cv::Mat m;
    // The result of ReadImage is ignored. m starts empty, so a read that fills nothing gives an
    // empty matrix, which getCurMatPath checks for the backup file that was never written.
    ZVImageConvert::ReadImage(path, m);
    return m;
}

// The edits the panels make, by name, each one from the backup into the working image.
const QList<QPair<QString, std::function<void(ZVImgCore&)>>>& panelEdits()
{
    // Built once, so the indices stored in the backupSharedUntilFirstEdit rows always name the
    // same edit. Every edit uses fixed arguments.
    static const QList<QPair<QString, std::function<void(ZVImgCore&)>>> edits = {
        {"brightness", [](ZVImgCore& m) { m.Bright(60); }},
        {"contrast", [](ZVImgCore& m) { m.Contrast(40); }},
        {"gamma", [](ZVImgCore& m) { m.Gamma(1.6f); }},
        {"saturation", [](ZVImgCore& m) { m.Saturate(90); }},
        {"sharpening", [](ZVImgCore& m) { m.Sharpen(20); }},
        {"dye", [](ZVImgCore& m) { m.Dye(255, 120, 0, false, false); }},
        {"levels", [](ZVImgCore& m) { m.AdjustLevels(0, 30, 200); }},
        {"smoothing", [](ZVImgCore& m) { m.Smooth(1, 2); }},
        {"threshold", [](ZVImgCore& m) { m.Threshold(100, 255, 0); }},
        {"colour channels", [](ZVImgCore& m) { m.ColorDecomposition(2, 0); }},
    };
    return edits;
}

QString tempFolder()
{
    return ZVPicModelFixture::tempFolder();
}

QString pairFile(int n, const char* kind)
{
    // Pair n is the two files "<n>Cur.tif" and "<n>Bak.tif" in the temporary folder. For example,
    // pairFile(1, "Bak") is the folder path followed by "1Bak.tif".
    return tempFolder() + QString::number(n) + QLatin1String(kind) + QStringLiteral(".tif");
}

QStringList tempFiles()
{
    // Sorted by name, which is why expected lists put "0Bak.tif" before "0Cur.tif".
    return QDir(tempFolder()).entryList(QDir::Files, QDir::Name);
}

// Puts a plain file where the temporary folder belongs, so that no pair can be written there
// (permissions would not stop a test run as root).
bool blockTempFolder()
{
    // chopped(1) drops the folder path's trailing separator and names the folder itself. The block
    // succeeds only if nothing exists at that path yet and a non-empty file could be written
    // there.
    QFile blocker(tempFolder().chopped(1));
    return !QFileInfo::exists(blocker.fileName()) && blocker.open(QIODevice::WriteOnly) && blocker.write("blocked") > 0;
}

bool unblockTempFolder()
{
    // Removes the blocking file, so later writes can create the folder again.
    return QFile::remove(tempFolder().chopped(1));
}

} // namespace

class tst_ZVImgCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void cameraConfigurationNames();

    void loadFromFile_data();
    void loadFromFile();
    void loadMissingFile();
    void displayImage_data();
    void displayImage();
    void displayKeepsSamplesReadOnly();
    void openedFileLoadsFromItsDisplay_data();
    void openedFileLoadsFromItsDisplay();
    void backupSharedUntilFirstEdit_data();
    void backupSharedUntilFirstEdit();
    void pixelsGivenLoadWithoutReadingPair_data();
    void pixelsGivenLoadWithoutReadingPair();
    void twoModelsTakeTurns();
    void newImagePairs();
    void firstPairNumber_data();
    void firstPairNumber();
    void setImageWithoutPixels();
    void setImageReplacesDisplayImage();
    void setImageReplacesPair();
    void activateLoaded_data();
    void activateLoaded();
    void parkEmptyWorkingPair();
    void pixelsSurviveUnwritablePair_data();
    void pixelsSurviveUnwritablePair();
    void getCurMatPath();
    void getCurMatPathUnwritable();
    void saveImage_data();
    void saveImage();
    void saveFallsBackToDisplayImage();
    void saveToUnknownFormat();
    void saveReportsWhatWasWritten_data();
    void saveReportsWhatWasWritten();
    void saveSaysWhy_data();
    void saveSaysWhy();
    void saveFailedWriteKeepsFile_data();
    void saveFailedWriteKeepsFile();
    void saveNeverReplacesUnreadableOwnFile();
    void resetCurImage();
    void destructor();

    void broadcastOrderAndPayload();
    void duplicateRegistration();
    void attachAndDetachLeaveChannel();
    void observerRemovesItself();
    void observerRemovesOthers();
    void observerAppendedDuringBroadcast();
    void destructorWithObserverRemovingOthers();

private:
    QString writeFile(const QString& name, const cv::Mat& pixels);
    std::unique_ptr<ZVImgCore> loadedModel(const QString& name, const cv::Mat& pixels);

    // A fresh temporary directory for each test, holding the source files and save targets written
    // by the test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Reset before the first test and before and after every test, and each reset must succeed.
    ZVPicModelFixture m_picmodel;
};

void tst_ZVImgCore::initTestCase()
{
    // The temporary pairs go below the configuration folder: never the user's own when run by hand.
    QVERIFY(m_picmodel.reset());
    // The temporary folder must lie below XDG_CONFIG_HOME, and it must be the same folder the
    // program itself computes for "/TempImage/".
    QVERIFY(tempFolder().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    QCOMPARE(tempFolder(), ZVGlobalClass::GetStandardPathFolder(QStandardPaths::AppConfigLocation, QStringLiteral("/TempImage/")));
}

void tst_ZVImgCore::init()
{
    QVERIFY(m_picmodel.reset());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ZVImgCore::cleanup()
{
    QVERIFY(m_picmodel.reset());
    m_dir.reset();
}

QString tst_ZVImgCore::writeFile(const QString& name, const cv::Mat& pixels)
{
    const QString path = m_dir->filePath(name);
    // The result of imwrite is ignored. Tests that depend on the file find out when they load it.
    cv::imwrite(path.toStdString(), pixels);
    return path;
}

std::unique_ptr<ZVImgCore> tst_ZVImgCore::loadedModel(const QString& name, const cv::Mat& pixels)
{
    auto model = std::make_unique<ZVImgCore>();
    const QString path = writeFile(name, pixels);
    // The display image is made from the same pixels and handed to the model, which owns it from
    // then on. const_cast is there because the converter takes a non-const matrix. A model that
    // fails to load gives nullptr, which every caller checks.
    model->SetImage(path, ZVImageConvert::ConvertCvToQImage(const_cast<cv::Mat&>(pixels), nullptr, nullptr), nullptr);
    if (!model->BeforeDealing())
        return nullptr;
    return model;
}

void tst_ZVImgCore::construction()
{
    ZVImgCore model;
    // A new model is in state 0, with the current pair path empty but not null and no display
    // image, file name or dye colour.
    QCOMPARE(model.m_nTempState, 0);
    QVERIFY(model.m_strTempCurPath.isEmpty() && !model.m_strTempCurPath.isNull());
    QVERIFY(model.m_strTempBakPath.isEmpty());
    QVERIFY(model.m_strFilePath.isNull());
    QVERIFY(model.m_strOrgName.isNull());
    QVERIFY(model.m_pImage == nullptr);
    QVERIFY(model.m_pBrush != nullptr);
    QVERIFY(!model.m_bModified);
    QVERIFY(!model.m_colorDye.isValid());
    QCOMPARE(model.m_fShowScaling, 1.0f);
    QCOMPARE(model.m_ptOffset, QPoint(0, 0));
    QCOMPARE(model.m_nLastAdjustMode, 0);
    QVERIFY(!model.GetImageSize().isValid());
    QCOMPARE(model.GetImageStructure(), &model.m_tImgStructure);
    QVERIFY(!model.IsImageValid());

    // The ranges are listed as hue, saturation, brightness, gamma, contrast and sharpening. Gamma
    // alone uses a step and default of 100.
    const _tagZVIMG_PARAM p = model.GetImageParameter();
    const _tagZVPARAM_RANGE expected[] = {{true, 0, 360, 0, 0, 1},  {true, -180, 180, 0, 0, 1}, {true, -255, 255, 0, 0, 1},
                                          {true, 1, 200, 100, 100, 100}, {true, -80, 80, 0, 0, 1}, {true, 0, 30, 0, 0, 1}};
    const _tagZVPARAM_RANGE actual[] = {p.tHue, p.tSaturation, p.tBrightness, p.tGamma, p.tContrast, p.tSharpen};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(actual[i].bEnable, expected[i].bEnable);
        QCOMPARE(actual[i].nMin, expected[i].nMin);
        QCOMPARE(actual[i].nMax, expected[i].nMax);
        QCOMPARE(actual[i].nValue, expected[i].nValue);
        QCOMPARE(actual[i].nDefault, expected[i].nDefault);
        QCOMPARE(actual[i].nStep, expected[i].nStep);
    }
    // Constructing a model writes no temporary files.
    QVERIFY(tempFiles().isEmpty());
}

void tst_ZVImgCore::cameraConfigurationNames()
{
    const QStringList names = {c_cfgCam, c_cfgBB, c_cfgUsed, c_cfgGroup, c_cfgCurrent, c_cfgBBGroup,
                               c_cfgDefault, c_cfgBDefault, c_modRS, c_modFS, c_modTL, c_modVR,
                               c_modStitch, c_modEDF, c_modShift, c_modDark, c_modBBlance, c_modTemp};
    const QStringList expected = {"/CameraCfg.ini", "/BBlanceCfg.ini", "HasUsed", "CamGroup", "CurGroup", "BBGroup",
                                  "DftGroup", "Default", "ModeResolution", "ModeFileSave", "ModeTimeLapse",
                                  "ModeVideoRecodrd", "ModeStitch", "ModeEDF", "ModeShift", "ModeDrakField",
                                  "ModeBBlance", "ModeTemperature"};
    // Pins every configuration constant to its exact text, so a change to any of them is caught.
    QCOMPARE(names, expected);
}

void tst_ZVImgCore::loadFromFile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("suffix");
    QTest::addRow("8-bit grey, png") << int(CV_8UC1) << "png";
    QTest::addRow("8-bit colour, tif") << int(CV_8UC3) << "tif";
    QTest::addRow("16-bit grey, png") << int(CV_16UC1) << "png";
    QTest::addRow("16-bit colour, tif") << int(CV_16UC3) << "tif";
}

void tst_ZVImgCore::loadFromFile()
{
    QFETCH(int, type);
    QFETCH(QString, suffix);
    const cv::Mat pixels = image(type, 7);
    const QString path = writeFile(QStringLiteral("source.") + suffix, pixels);

    ZVImgCore model;
    // SetImage only records the file and takes the 32 × 24 display image; it loads no pixels, so
    // the state stays 0. Before loading, GetCurMatPath returns the source file itself, and
    // ConvertCvToQImage fails.
    QVERIFY(model.SetImage(path, new QImage(32, 24, QImage::Format_RGB888), nullptr));
    QCOMPARE(model.m_nTempState, 0);
    QCOMPARE(model.m_strFilePath, path);
    QCOMPARE(model.m_strOrgName, path);
    QCOMPARE(model.GetImageFileName(), QStringLiteral("source.") + suffix);
    QCOMPARE(model.GetImageSize(), QSize(32, 24));
    QCOMPARE(model.GetCurMatPath(), path);
    QVERIFY(!model.ConvertCvToQImage());

    // BeforeDealing decodes the file into the working pair and moves the model to state 1.
    QVERIFY(model.BeforeDealing());
    QCOMPARE(model.m_nTempState, 1);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixels, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, pixels, 0);
    // The backup shares the working image's pixels until the first edit.
    QCOMPARE(ZVImgCore::s_curImg.data, ZVImgCore::s_bakImg.data);
    QVERIFY(model.IsImageValid());
    QVERIFY(model.ConvertCvToQImage());
    // 8-bit images are shown through their own samples, 16-bit grey by its high bytes; either
    // shows what the converter's 24-bit picture shows.
    const QImage::Format shown = CV_MAT_DEPTH(type) == CV_8U
                                     ? (CV_MAT_CN(type) == 1 ? QImage::Format_Grayscale8 : QImage::Format_BGR888)
                                     : (CV_MAT_CN(type) == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    QCOMPARE(model.m_pImage->format(), shown);
    const std::unique_ptr<QImage> converted(ZVImageConvert::ConvertCvToQImage(ZVImgCore::s_curImg, nullptr, nullptr));
    QCOMPARE(model.m_pImage->convertToFormat(QImage::Format_RGB888), *converted);

    // A second call while loaded reads nothing.
    ZVImgCore::s_curImg.setTo(cv::Scalar::all(3));
    QVERIFY(model.BeforeDealing());
    QCOMPARE(cv::norm(ZVImgCore::s_curImg, cv::NORM_INF), 3.0);
    QVERIFY(tempFiles().isEmpty());
}

void tst_ZVImgCore::displayImage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("shared");
    QTest::addRow("8-bit grey") << int(CV_8UC1) << int(QImage::Format_Grayscale8) << true;
    QTest::addRow("8-bit colour") << int(CV_8UC3) << int(QImage::Format_BGR888) << true;
    QTest::addRow("8-bit colour with alpha") << int(CV_8UC4) << int(QImage::Format_ARGB32) << true;
    QTest::addRow("16-bit grey") << int(CV_16UC1) << int(QImage::Format_Grayscale8) << false;
    QTest::addRow("16-bit colour") << int(CV_16UC3) << int(QImage::Format_RGB888) << false;
}

// The display image shows what the converter's picture shows; 8-bit images through their own
// samples, which live as long as the display image, also after the image it was made of is gone.
void tst_ZVImgCore::displayImage()
{
    QFETCH(int, type);
    QFETCH(int, format);
    QFETCH(bool, shared);
    // An odd width: rows that are not a multiple of four bytes long.
    cv::Mat pixels = CV_MAT_DEPTH(type) == CV_16U ? gradient16(23, 37, CV_MAT_CN(type)) : ZVTest::texture(23, 37, type, 5);
    const cv::Mat copy = pixels.clone();
    const std::unique_ptr<QImage> expected(ZVImageConvert::ConvertCvToQImage(pixels, nullptr, nullptr));
    QVERIFY(expected && !expected->isNull());

    std::unique_ptr<QImage> display(ZVImgCore::DisplayImage(pixels, nullptr));
    QVERIFY(display && !display->isNull());
    QCOMPARE(int(display->format()), format);
    // 8-bit display images use the matrix's own buffer, while 16-bit display images are converted
    // copies.
    QCOMPARE(display->constBits() == pixels.data, shared);
    const QImage::Format compared = expected->format();
    QCOMPARE(display->convertToFormat(compared), *expected);

    // Asked again for the same image, the display image is kept (refilled where it is a copy).
    QImage* again = ZVImgCore::DisplayImage(pixels, display.get());
    QCOMPARE(again, display.get());
    display.release();
    display.reset(again);

    // The matrix it was made of goes; the samples stay with the display image.
    pixels.release();
    QCOMPARE(display->convertToFormat(compared), *expected);
    Q_UNUSED(copy);
}

// A change made to the display image through Qt never reaches the samples it shows.
void tst_ZVImgCore::displayKeepsSamplesReadOnly()
{
    cv::Mat pixels = ZVTest::texture(16, 20, CV_8UC1, 3);
    const cv::Mat before = pixels.clone();
    std::unique_ptr<QImage> display(ZVImgCore::DisplayImage(pixels, nullptr));
    QVERIFY(display && display->constBits() == pixels.data);
    // The display image shares pixels' buffer, yet writing to it through Qt must not change the
    // matrix.
    display->setPixelColor(0, 0, Qt::white);
    display->fill(0);
    ZV_COMPARE_MAT(pixels, before, 0);
}

void tst_ZVImgCore::openedFileLoadsFromItsDisplay_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withoutFile");
    // 16-bit grey is shown through its high bytes, so its display image does not hold the decoded
    // samples. That model must decode the file again, which fails once the file is removed.
    QTest::addRow("8-bit grey") << int(CV_8UC1) << true;
    QTest::addRow("8-bit colour") << int(CV_8UC3) << true;
    QTest::addRow("16-bit grey") << int(CV_16UC1) << false;
}

// A file opened with a display image that shows its decoded samples is loaded from them, not
// decoded again: the working image is those samples, and the backup shares them.
void tst_ZVImgCore::openedFileLoadsFromItsDisplay()
{
    QFETCH(int, type);
    QFETCH(bool, withoutFile);
    const cv::Mat pixels = image(type, 9);
    const QString path = writeFile(QStringLiteral("opened.png"), pixels);
    cv::Mat decoded;
    QVERIFY(ZVImageConvert::ReadImage(path, decoded));

    ZVImgCore model;
    // The model takes ownership of a display image that shows the decoded samples, and the local
    // matrix is then dropped.
    QVERIFY(model.SetImage(path, ZVImgCore::DisplayImage(decoded, nullptr), nullptr));
    decoded.release();
    QCOMPARE(model.m_nTempState, 0);
    // The file is gone: only a model that does not decode it again can load the image.
    QVERIFY(QFile::remove(path));

    QCOMPARE(model.BeforeDealing(), withoutFile);
    if (!withoutFile)
        return;
    QCOMPARE(model.m_nTempState, 1);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixels, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, pixels, 0);
    QCOMPARE(ZVImgCore::s_curImg.data, ZVImgCore::s_bakImg.data);
    // After the load the display image and the working image share one buffer, and no separate
    // copy of the file's samples is kept.
    QCOMPARE(model.m_pImage->constBits(), ZVImgCore::s_curImg.data);
    QVERIFY(model.m_matFileSamples.empty());

    // The turned image goes through the pair and comes back exactly.
    model.RotateImage(0);
    QVERIFY(model.ConvertCvToQImage());
    model.ActivateTempImage(1);
    QCOMPARE(model.m_nTempState, 2);
    // With the working pair emptied, only the parked pair files can give the turned image back.
    ZVImgCore::s_curImg.release();
    ZVImgCore::s_bakImg.release();
    model.ActivateTempImage(0);
    QVERIFY(model.BeforeDealing());
    cv::Mat turned;
    cv::rotate(pixels, turned, cv::ROTATE_90_CLOCKWISE);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, turned, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, turned, 0);
}

void tst_ZVImgCore::loadMissingFile()

{
    ZVImgCore::s_curImg = image(CV_8UC3, 1);
    ZVImgCore::s_bakImg = image(CV_8UC3, 2);
    ZVImgCore model;
    model.SetImage(m_dir->filePath(QStringLiteral("missing.png")), nullptr, nullptr);
    QVERIFY(!model.BeforeDealing());
    QCOMPARE(model.m_nTempState, 0);
    QVERIFY(ZVImgCore::s_curImg.empty());
    QVERIFY(ZVImgCore::s_bakImg.empty());
    QVERIFY(!model.IsImageValid());
}

void tst_ZVImgCore::backupSharedUntilFirstEdit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("edit");
    const QList<QPair<int, const char*>> types = {
        {CV_8UC1, "8-bit grey"}, {CV_8UC3, "8-bit colour"}, {CV_16UC1, "16-bit grey"}, {CV_16UC3, "16-bit colour"}};
    for (const auto& type : types) {
        // Four types times ten edits give 40 rows.
        for (int i = 0; i < panelEdits().size(); ++i)
            QTest::addRow("%s, %s", type.second, qPrintable(panelEdits().at(i).first)) << type.first << i;
    }
}

// After an open the backup and the working image share one buffer; the first edit gives the
// working image memory of its own and leaves the backup's pixels as they were, and Cancel and a
// reset restore exactly the backup, as often as they are repeated.
void tst_ZVImgCore::backupSharedUntilFirstEdit()
{
    QFETCH(int, type);
    QFETCH(int, edit);
    const cv::Mat pixels = image(type, 11);
    const QString path = writeFile(QStringLiteral("edited.png"), pixels);
    // The expectation is what the file decodes to, not the pixels that were written.
    const cv::Mat original = readBack(path);
    QVERIFY(!original.empty());

    ZVImgCore model;
    QVERIFY(model.SetImage(path, new QImage(32, 24, QImage::Format_RGB888), nullptr));
    QVERIFY(model.BeforeDealing());
    QCOMPARE(ZVImgCore::s_curImg.data, ZVImgCore::s_bakImg.data);
    QVERIFY(model.ConvertCvToQImage());

    const std::function<void(ZVImgCore&)>& run = panelEdits().at(edit).second;
    // Each edit runs twice: once undone by MatBakCloneToCur and once by ResetCurImage. Both must
    // return exactly the backup, and the edit must never write into the backup's buffer.
    for (int round = 0; round < 2; ++round) {
        run(model);
        QVERIFY(!ZVImgCore::s_curImg.empty());
        QVERIFY(ZVImgCore::s_curImg.data != ZVImgCore::s_bakImg.data);
        ZV_COMPARE_MAT(ZVImgCore::s_bakImg, original, 0);
        // Refreshes the display image from the edited working image before it is undone.
        model.ConvertCvToQImage();
        if (round == 0)
            model.MatBakCloneToCur();
        else
            model.ResetCurImage();
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, original, 0);
        ZV_COMPARE_MAT(ZVImgCore::s_bakImg, original, 0);
    }
    // A Cancel with nothing changed since copies nothing.
    ZVImgCore::s_curImg = ZVImgCore::s_bakImg;
    const uchar* shared = ZVImgCore::s_bakImg.data;
    model.MatBakCloneToCur();
    model.ResetCurImage();
    model.MatCurCloneToBak();
    QCOMPARE(ZVImgCore::s_curImg.data, shared);
    QCOMPARE(ZVImgCore::s_bakImg.data, shared);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, original, 0);
}

void tst_ZVImgCore::pixelsGivenLoadWithoutReadingPair_data()
{
    QTest::addColumn<bool>("parkedFirst");
    QTest::newRow("loaded at once") << false;
    QTest::newRow("parked before its load") << true;
}

// An image given as pixels (a merge result, a new view) is written into its pair, and its first
// load takes the pixels themselves, shared by the working image and the backup, without reading
// the pair back; parked before that load, it leaves them to the pair and is read from there.
void tst_ZVImgCore::pixelsGivenLoadWithoutReadingPair()
{
    QFETCH(bool, parkedFirst);
    const cv::Mat pixels = image(CV_8UC3, 4);
    ZVImgCore model;
    // An empty path with pixels writes both pair files at once and leaves the model in state 3
    // until it is loaded.
    QVERIFY(model.SetImage(QString(), new QImage(32, 24, QImage::Format_RGB888), const_cast<cv::Mat*>(&pixels)));
    QCOMPARE(model.m_nTempState, 3);
    ZV_COMPARE_MAT(readBack(model.m_strTempCurPath), pixels, 0);
    ZV_COMPARE_MAT(readBack(model.m_strTempBakPath), pixels, 0);
    // The open counts are compared with 0 or 1 below: the pair files are read only when the model
    // was parked before its first load.
    ZVFileOpens curOpens(model.m_strTempCurPath);
    ZVFileOpens bakOpens(model.m_strTempBakPath);
    QVERIFY(curOpens.isValid() && bakOpens.isValid());

    if (parkedFirst) {
        // Parking in state 3 leaves the state unchanged and gives up the held pixels, so the later
        // load must read the pair.
        model.ActivateTempImage(1);
        QCOMPARE(model.m_nTempState, 3);
        QVERIFY(model.m_matHeldCur.empty() && model.m_matHeldBak.empty());
    }
    QVERIFY(model.BeforeDealing());
    QCOMPARE(model.m_nTempState, 1);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixels, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, pixels, 0);
    QCOMPARE(curOpens.take(), parkedFirst ? 1 : 0);
    QCOMPARE(bakOpens.take(), parkedFirst ? 1 : 0);
    // Without parking, the working image and the backup use the given matrix's buffer itself.
    QCOMPARE(ZVImgCore::s_curImg.data == pixels.data, !parkedFirst);
    QCOMPARE(ZVImgCore::s_bakImg.data == pixels.data, !parkedFirst);
    QVERIFY(model.m_matHeldCur.empty() && model.m_matHeldBak.empty());
}

void tst_ZVImgCore::twoModelsTakeTurns()
{
    const cv::Mat pixelsA = image(CV_8UC3, 11);
    const cv::Mat pixelsB = image(CV_16UC1, 0);
    auto a = loadedModel(QStringLiteral("a.tif"), pixelsA);
    QVERIFY(a);
    cv::Mat editedA = pixelsA.clone();
    editedA.row(3).setTo(cv::Scalar::all(200));
    // Stands in for an edit by replacing the working image, so the pair's Cur file must differ
    // from its Bak file.
    ZVImgCore::s_curImg = editedA.clone();

    // Leaving A parks it in pair 0.
    a->ActivateTempImage(1);
    QCOMPARE(a->m_nTempState, 2);
    QCOMPARE(a->m_strTempCurPath, pairFile(0, "Cur"));
    QCOMPARE(a->m_strTempBakPath, pairFile(0, "Bak"));
    ZV_COMPARE_MAT(readBack(pairFile(0, "Cur")), editedA, 0);
    ZV_COMPARE_MAT(readBack(pairFile(0, "Bak")), pixelsA, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, editedA, 0);

    // B becomes active and loads over the working pair.
    auto b = std::make_unique<ZVImgCore>();
    b->SetImage(writeFile(QStringLiteral("b.png"), pixelsB), nullptr, nullptr);
    // Activating a model that was never loaded leaves it in state 0; BeforeDealing then decodes
    // its file.
    b->ActivateTempImage(0);
    QCOMPARE(b->m_nTempState, 0);
    QVERIFY(b->BeforeDealing());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixelsB, 0);

    // Back to A: B is parked in pair 1, A is only marked for reloading.
    b->ActivateTempImage(1);
    QCOMPARE(b->m_nTempState, 2);
    QCOMPARE(b->m_strTempCurPath, pairFile(1, "Cur"));
    // Activating a parked model only marks it as state 3; the working pair still holds B until A
    // is loaded.
    a->ActivateTempImage(0);
    QCOMPARE(a->m_nTempState, 3);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixelsB, 0);
    QVERIFY(!a->ConvertCvToQImage());

    // Saving while the reload is pending writes A's parked pixels, not the working pair.
    const QString saved = m_dir->filePath(QStringLiteral("a-saved.tif"));
    // While the load is pending, the save writes A's parked edit rather than the working pair. The
    // state stays 3, but the model's file path becomes the save target.
    a->SaveImage(saved);
    QCOMPARE(a->m_strFilePath, saved);
    ZV_COMPARE_MAT(readBack(saved), editedA, 0);
    QCOMPARE(a->m_nTempState, 3);

    QVERIFY(a->BeforeDealing());
    QCOMPARE(a->m_nTempState, 1);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, editedA, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, pixelsA, 0);
    QVERIFY(a->ConvertCvToQImage());

    // Another round keeps each pair.
    a->ActivateTempImage(1);
    b->ActivateTempImage(0);
    QCOMPARE(b->m_nTempState, 3);
    QVERIFY(b->BeforeDealing());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixelsB, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, pixelsB, 0);
    ZV_COMPARE_MAT(b->GetMat(), pixelsB, 0);
    QCOMPARE(a->m_strTempCurPath, pairFile(0, "Cur"));
    QCOMPARE(tempFiles(), QStringList({"0Bak.tif", "0Cur.tif", "1Bak.tif", "1Cur.tif"}));

    // A parked model's second park writes the working pair again.
    b->ActivateTempImage(1);
    b->ActivateTempImage(1);
    QCOMPARE(b->m_nTempState, 2);
    ZV_COMPARE_MAT(readBack(pairFile(1, "Cur")), pixelsB, 0);
}

void tst_ZVImgCore::newImagePairs()
{
    const cv::Mat first = image(CV_8UC3, 21);
    const cv::Mat second = image(CV_16UC3, 0);
    ZVImgCore a;
    ZVImgCore b;
    QVERIFY(a.SetImage(QString(), new QImage(32, 24, QImage::Format_RGB888), const_cast<cv::Mat*>(&first)));
    // Each model given pixels takes the next free pair number, and s_count counts the pairs handed
    // out. A display image is optional.
    QVERIFY(b.SetImage(QString(), nullptr, const_cast<cv::Mat*>(&second)));
    QCOMPARE(a.m_nTempState, 3);
    QCOMPARE(b.m_nTempState, 3);
    QCOMPARE(a.m_strTempCurPath, pairFile(0, "Cur"));
    QCOMPARE(b.m_strTempCurPath, pairFile(1, "Cur"));
    QCOMPARE(b.m_strTempBakPath, pairFile(1, "Bak"));
    QCOMPARE(ZVImgCore::s_count, 2);
    QVERIFY(a.m_strFilePath.isEmpty());
    // With no file, GetCurMatPath returns the pair's Cur file.
    QCOMPARE(a.GetCurMatPath(), a.m_strTempCurPath);

    QVERIFY(a.BeforeDealing());
    QCOMPARE(a.m_nTempState, 1);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, first, 0);
    QVERIFY(b.BeforeDealing());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, second, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, second, 0);
}

void tst_ZVImgCore::firstPairNumber_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("expected");
    // The first pair number is the lowest n for which neither nCur.tif nor nBak.tif exists, and
    // s_count becomes n + 1. For example, with 0Cur, 1Bak and 3Cur present the number is 2. Files
    // with another suffix do not count.
    QTest::addRow("clean folder") << QStringList() << 0;
    QTest::addRow("pair 0 of another instance") << QStringList({"0Cur.tif", "0Bak.tif"}) << 1;
    QTest::addRow("only a backup file") << QStringList({"0Bak.tif"}) << 1;
    QTest::addRow("gap after 0") << QStringList({"0Cur.tif", "1Bak.tif", "3Cur.tif"}) << 2;
    QTest::addRow("unrelated file") << QStringList({"0Cur.png"}) << 0;
}

void tst_ZVImgCore::firstPairNumber()
{
    QFETCH(QStringList, existing);
    QFETCH(int, expected);
    QDir().mkpath(tempFolder());
    for (const QString& name : existing) {
        QFile f(tempFolder() + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("other instance");
    }

    const cv::Mat pixels = image(CV_8UC1, 5);
    ZVImgCore model;
    model.SetImage(QString(), nullptr, const_cast<cv::Mat*>(&pixels));
    QCOMPARE(model.m_strTempCurPath, pairFile(expected, "Cur"));
    QCOMPARE(model.m_strTempBakPath, pairFile(expected, "Bak"));
    QCOMPARE(ZVImgCore::s_count, expected + 1);
    ZV_COMPARE_MAT(readBack(model.m_strTempBakPath), pixels, 0);
    // Files belonging to another instance must be left untouched.
    for (const QString& name : existing) {
        QFile f(tempFolder() + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("other instance"));
    }
}

void tst_ZVImgCore::setImageWithoutPixels()
{
    const cv::Mat empty;
    ZVImgCore model;
    QVERIFY(model.SetImage(QString(), nullptr, nullptr));
    QCOMPARE(model.m_nTempState, 0);
    // An empty matrix is treated like no pixels at all: no pair, no files, and nothing to load.
    QVERIFY(model.SetImage(QString(), nullptr, const_cast<cv::Mat*>(&empty)));
    QCOMPARE(model.m_nTempState, 0);
    QVERIFY(model.m_strTempCurPath.isEmpty());
    QCOMPARE(ZVImgCore::s_count, 0);
    QVERIFY(tempFiles().isEmpty());
    QVERIFY(!model.BeforeDealing());
}

void tst_ZVImgCore::setImageReplacesDisplayImage()
{
    const QImage original(8, 8, QImage::Format_RGB888);
    // The copy shares its data with original, so original stays not detached for as long as that
    // copy exists. The test uses this to tell when the model deletes the image.
    auto* first = new QImage(original);
    QVERIFY(!original.isDetached());

    ZVImgCore model;
    model.SetImage(QStringLiteral("a.png"), first, nullptr);
    model.SetImage(QStringLiteral("a.png"), first, nullptr); // the same image again is kept
    QCOMPARE(model.m_pImage, first);
    QCOMPARE(model.m_pImage->size(), QSize(8, 8));
    QVERIFY(!original.isDetached());

    // Setting a different display image deletes the old one, which leaves original as the sole
    // owner of its data.
    model.SetImage(QStringLiteral("b.png"), new QImage(4, 4, QImage::Format_RGB888), nullptr);
    QVERIFY(original.isDetached()); // the replaced image was deleted
    QCOMPARE(model.GetImageSize(), QSize(4, 4));
    QCOMPARE(model.m_strOrgName, QStringLiteral("b.png"));
}

void tst_ZVImgCore::setImageReplacesPair()
{
    const cv::Mat first = image(CV_8UC3, 1);
    const cv::Mat second = image(CV_8UC3, 2);
    ZVImgCore model;
    model.SetImage(QString(), nullptr, const_cast<cv::Mat*>(&first));
    QCOMPARE(tempFiles(), QStringList({"0Bak.tif", "0Cur.tif"}));
    // New pixels take a new pair, number 1 because pair 0 still exists at that moment, and the old
    // pair's files are then removed.
    model.SetImage(QString(), nullptr, const_cast<cv::Mat*>(&second));
    QCOMPARE(model.m_strTempCurPath, pairFile(1, "Cur"));
    QCOMPARE(tempFiles(), QStringList({"1Bak.tif", "1Cur.tif"}));
    QVERIFY(model.BeforeDealing());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, second, 0);

    // A path keeps the pair, which the next park reuses.
    const QString path = writeFile(QStringLiteral("c.tif"), first);
    // Setting a file path keeps the pair number, and the next park writes into it.
    model.SetImage(path, nullptr, nullptr);
    QCOMPARE(model.m_nTempState, 0);
    QVERIFY(model.BeforeDealing());
    model.ActivateTempImage(1);
    QCOMPARE(model.m_strTempCurPath, pairFile(1, "Cur"));
    ZV_COMPARE_MAT(readBack(pairFile(1, "Cur")), first, 0);
}

void tst_ZVImgCore::activateLoaded_data()
{
    QTest::addColumn<QString>("pair");
    QTest::addColumn<bool>("readsPair");
    // ActivateTempImage(0) on a loaded model reads the pair back only when both of its files were
    // written by a park. A Cur file alone, or a pair whose Bak file was removed, leaves the
    // working image as it is.
    QTest::addRow("no pair") << "none" << false;
    QTest::addRow("pair with only the current file written") << "current" << false;
    QTest::addRow("pair with a missing backup file") << "missing" << false;
    QTest::addRow("complete pair") << "complete" << true;
}

void tst_ZVImgCore::activateLoaded()
{
    QFETCH(QString, pair);
    QFETCH(bool, readsPair);
    const cv::Mat pixels = image(CV_8UC3, 31);
    auto model = loadedModel(QStringLiteral("a.tif"), pixels);
    QVERIFY(model);
    if (pair == QLatin1String("current") || pair == QLatin1String("missing"))
        model->GetCurMatPath();
    if (pair == QLatin1String("missing"))
        QVERIFY(QFile::remove(model->m_strTempBakPath));
    if (pair == QLatin1String("complete")) {
        // A park, an activation and a load leave a complete pair behind, and the model in state 1
        // again.
        model->ActivateTempImage(1);
        model->ActivateTempImage(0);
        QVERIFY(model->BeforeDealing());
    }
    QCOMPARE(model->m_nTempState, 1);

    cv::Mat edited = pixels.clone();
    edited.setTo(cv::Scalar(1, 2, 3));
    ZVImgCore::s_curImg = edited.clone();
    model->ActivateTempImage(0);
    QCOMPARE(model->m_nTempState, 1);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, readsPair ? pixels : edited, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, pixels, 0);
}

void tst_ZVImgCore::parkEmptyWorkingPair()
{
    auto model = loadedModel(QStringLiteral("a.png"), image(CV_8UC1, 3));
    QVERIFY(model);
    // With the backup emptied there is nothing to park, so the model stays in state 1 and writes
    // no files.
    ZVImgCore::s_bakImg.release();
    model->ActivateTempImage(1);
    QCOMPARE(model->m_nTempState, 1);
    QVERIFY(tempFiles().isEmpty());

    // States 0 and 3 are not parked either.
    ZVImgCore fresh;
    fresh.ActivateTempImage(1);
    QCOMPARE(fresh.m_nTempState, 0);
    QVERIFY(tempFiles().isEmpty());

    // A parked image parked again once the working pair was emptied keeps its parked pixels.
    const cv::Mat pixels = image(CV_8UC3, 5);
    auto parked = loadedModel(QStringLiteral("b.png"), pixels);
    QVERIFY(parked);
    parked->ActivateTempImage(1);
    QCOMPARE(parked->m_nTempState, 2);
    // With the working pair emptied, the second park leaves the pair as written by the first park,
    // so the later load still gets the image.
    ZVImgCore::s_curImg.release();
    ZVImgCore::s_bakImg.release();
    parked->ActivateTempImage(1);
    QCOMPARE(parked->m_nTempState, 2);
    parked->ActivateTempImage(0);
    QVERIFY(parked->BeforeDealing());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixels, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, pixels, 0);
}

void tst_ZVImgCore::pixelsSurviveUnwritablePair_data()
{
    QTest::addColumn<bool>("newView");
    QTest::addColumn<int>("type");
    QTest::addRow("parked, 8-bit colour") << false << int(CV_8UC3);
    QTest::addRow("parked, 16-bit grey") << false << int(CV_16UC1);
    QTest::addRow("new view, 8-bit colour") << true << int(CV_8UC3);
    QTest::addRow("new view, 16-bit colour") << true << int(CV_16UC3);
}

// A pair that cannot be written (full disk, no folder) must not cost the image its pixels: the
// model keeps them in memory, claims no file, and writes them once the folder takes files again.
void tst_ZVImgCore::pixelsSurviveUnwritablePair()
{
    QFETCH(bool, newView);
    QFETCH(int, type);
    const cv::Mat original = image(type, 61);
    cv::Mat edited = original.clone();
    edited.row(2).setTo(cv::Scalar::all(CV_MAT_DEPTH(type) == CV_16U ? 40000 : 200));
    const cv::Mat other = image(CV_8UC3, 62);
    // B is loaded before the block so that it can take the working pair later.
    auto b = loadedModel(QStringLiteral("b.png"), other);
    QVERIFY(b);

    QVERIFY(blockTempFolder());
    auto a = std::make_unique<ZVImgCore>();
    if (newView) {
        // A new view has had no edit, so its expected working image is the original.
        edited = original;
        QVERIFY(a->SetImage(QString(), new QImage(32, 24, QImage::Format_RGB888), const_cast<cv::Mat*>(&original)));
        QCOMPARE(a->m_nTempState, 3);
    } else {
        a->SetImage(writeFile(QStringLiteral("a.tif"), original), nullptr, nullptr);
        QVERIFY(a->BeforeDealing());
        ZVImgCore::s_curImg = edited.clone();
        a->ActivateTempImage(1);
        QCOMPARE(a->m_nTempState, 2);
    }
    // While the folder is blocked the model claims no file: GetCurMatPath is empty and nothing
    // exists at the pair path. GetMat and SaveImage still reach the held pixels.
    QVERIFY(a->GetCurMatPath().isEmpty());
    QVERIFY(!QFileInfo::exists(a->m_strTempCurPath));
    ZV_COMPARE_MAT(a->GetMat(), edited, 0);
    const QString saved = m_dir->filePath(QStringLiteral("saved.tif"));
    a->SaveImage(saved);
    ZV_COMPARE_MAT(readBack(saved), edited, 0);

    // Another image takes the working pair; coming back restores this one from memory.
    b->SetImage(b->m_strFilePath, nullptr, nullptr);
    QVERIFY(b->BeforeDealing());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, other, 0);
    a->ActivateTempImage(0);
    QCOMPARE(a->m_nTempState, 3);
    QVERIFY(a->BeforeDealing());
    QCOMPARE(a->m_nTempState, 1);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, edited, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, original, 0);
    // The working image and the backup come back from memory as separate buffers.
    QVERIFY(ZVImgCore::s_curImg.data != ZVImgCore::s_bakImg.data);

    // Parked again while the folder is still blocked, and then once it takes files.
    a->ActivateTempImage(1);
    QCOMPARE(a->m_nTempState, 2);
    QVERIFY(a->GetCurMatPath().isEmpty());
    QVERIFY(unblockTempFolder());
    // Once the folder takes files again, GetCurMatPath writes both pair files from the held
    // pixels.
    const QString path = a->GetCurMatPath();
    QVERIFY(!path.isEmpty());
    QCOMPARE(path, a->m_strTempCurPath);
    ZV_COMPARE_MAT(readBack(path), edited, 0);
    ZV_COMPARE_MAT(readBack(a->m_strTempBakPath), original, 0);
    a->ActivateTempImage(0);
    QVERIFY(a->BeforeDealing());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, edited, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, original, 0);
    // Destroying the model removes its pair files.
    a.reset();
    QVERIFY(tempFiles().isEmpty());
}

void tst_ZVImgCore::getCurMatPath()
{
    const cv::Mat pixels = image(CV_16UC3, 0);
    auto model = loadedModel(QStringLiteral("a.tif"), pixels);
    QVERIFY(model);
    // GetCurMatPath writes the current working image into the Cur file only; the Bak file stays
    // unwritten.
    ZVImgCore::s_curImg.setTo(cv::Scalar::all(1000));
    const QString path = model->GetCurMatPath();
    QCOMPARE(path, pairFile(0, "Cur"));
    QCOMPARE(model->m_nTempState, 1);
    ZV_COMPARE_MAT(readBack(path), ZVImgCore::s_curImg, 0);
    QVERIFY(readBack(model->m_strTempBakPath).empty());
    ZV_COMPARE_MAT(model->GetMat(), ZVImgCore::s_curImg, 0);

    // Later edits reach the file only with the next call.
    ZVImgCore::s_curImg.setTo(cv::Scalar::all(2000));
    // GetMat still shows the value of the last write (1000) until GetCurMatPath writes the file
    // again.
    QCOMPARE(cv::norm(model->GetMat(), cv::NORM_INF), 1000.0);
    QCOMPARE(model->GetCurMatPath(), path);
    QCOMPARE(cv::norm(model->GetMat(), cv::NORM_INF), 2000.0);
}

void tst_ZVImgCore::getCurMatPathUnwritable()
{
    const cv::Mat pixels = image(CV_8UC3, 71);
    auto model = loadedModel(QStringLiteral("a.tif"), pixels);
    QVERIFY(model);
    QVERIFY(blockTempFolder());
    QVERIFY(model->GetCurMatPath().isEmpty());
    QCOMPARE(model->m_nTempState, 1);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixels, 0);

    QVERIFY(unblockTempFolder());
    const QString path = model->GetCurMatPath();
    QVERIFY(!path.isEmpty());
    ZV_COMPARE_MAT(readBack(path), pixels, 0);
}

void tst_ZVImgCore::saveImage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("keepsDepth");
    const struct {
        int type;
        const char* name;
    } types[] = {{CV_8UC1, "8-bit grey"}, {CV_8UC3, "8-bit colour"}, {CV_16UC1, "16-bit grey"}, {CV_16UC3, "16-bit colour"}};
    const struct {
        const char* suffix;
        bool sixteen;
    } formats[] = {{"tif", true}, {"png", true}, {"jpg", false}, {"bmp", false}};
    for (const auto& t : types) {
        for (int state : {0, 1, 2, 3}) {
            for (const auto& f : formats) {
                // 8-bit types skip jpg and keep tif, png and bmp, while 16-bit types use all four
                // formats. That gives 2 × 4 × 3 + 2 × 4 × 4 = 56 rows.
                if (CV_MAT_DEPTH(t.type) == CV_8U && !f.sixteen && f.suffix != QLatin1String("bmp"))
                    continue;
                QTest::addRow("%s, state %d, %s", t.name, state, f.suffix) << t.type << state << f.suffix << f.sixteen;
            }
        }
    }
}

void tst_ZVImgCore::saveImage()
{
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(QString, suffix);
    QFETCH(bool, keepsDepth);
    const cv::Mat pixels = image(type, 41);
    const QString source = writeFile(QStringLiteral("source.tif"), pixels);

    ZVImgCore model;
    // The display image is made from the high bytes, as a 16-bit file would be shown.
    cv::Mat display8 = highByte(pixels);
    model.SetImage(source, ZVImageConvert::ConvertCvToQImage(display8, nullptr, nullptr), nullptr);
    if (state != 0) {
        QVERIFY(model.BeforeDealing());
        if (state >= 2) {
            model.ActivateTempImage(1);
            if (state == 3)
                model.ActivateTempImage(0);
            // In states 2 and 3 another image replaces the working pair, so the save must take
            // this model's own parked pixels.
            ZVImgCore::s_curImg = image(CV_8UC3, 99); // another image took the working pair
        }
    }
    QCOMPARE(model.m_nTempState, state);

    const QString target = m_dir->filePath(QStringLiteral("saved.") + suffix);
    model.SaveImage(target);
    QCOMPARE(model.m_strFilePath, target);
    QCOMPARE(model.m_nTempState, state);
    QVERIFY(!model.m_bModified);

    const cv::Mat saved = readBack(target);
    const bool sixteen = CV_MAT_DEPTH(type) == CV_16U;
    // tif and png keep 16 bits, while jpg and bmp receive the high bytes.
    const cv::Mat expected = sixteen && !keepsDepth ? highByte(pixels) : pixels;
    QCOMPARE(saved.channels(), pixels.channels());
    if (suffix == QLatin1String("jpg")) {
        // Lossy: compared on the mean and within a loose bound; a white picture would fail both.
        QCOMPARE(saved.depth(), CV_8U);
        const cv::Scalar meanSaved = cv::mean(saved);
        const cv::Scalar meanExpected = cv::mean(expected);
        QVERIFY2(std::abs(meanSaved[0] - meanExpected[0]) < 4.0, qPrintable(QString::number(meanSaved[0])));
        QVERIFY(meanSaved[0] < 200.0);
        return;
    }
    ZV_COMPARE_MAT(saved, expected, 0);
}

void tst_ZVImgCore::saveFallsBackToDisplayImage()
{
    const QString source = writeFile(QStringLiteral("gone.tif"), image(CV_16UC1, 0));
    QImage display(6, 4, QImage::Format_RGB888);
    display.fill(QColor(10, 20, 30));
    ZVImgCore model;
    model.SetImage(source, new QImage(display), nullptr);
    // The source file is removed, so the only picture left to save is the display image.
    QVERIFY(QFile::remove(source));

    const QString target = m_dir->filePath(QStringLiteral("display.png"));
    model.SaveImage(target);
    QCOMPARE(QImage(target).convertToFormat(QImage::Format_RGB888), display);

    // Without a file and without a display image nothing is written.
    ZVImgCore empty;
    const QString nothing = m_dir->filePath(QStringLiteral("nothing.png"));
    empty.SaveImage(nothing);
    QVERIFY(!QFileInfo::exists(nothing));
    // The target path is recorded even though nothing was written.
    QCOMPARE(empty.m_strFilePath, nothing);
}

void tst_ZVImgCore::saveToUnknownFormat()
{
    auto model = loadedModel(QStringLiteral("a.tif"), image(CV_8UC3, 4));
    QVERIFY(model);
    const QString target = m_dir->filePath(QStringLiteral("saved.unknownformat"));
    model->SaveImage(target);
    QVERIFY(!QFileInfo::exists(target));
    // An empty working image also writes nothing.
    ZVImgCore::s_curImg.release();
    model->SaveImage(m_dir->filePath(QStringLiteral("empty.png")));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("empty.png"))));
}

void tst_ZVImgCore::saveReportsWhatWasWritten_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("written");
    QTest::newRow("png") << QStringLiteral("saved.png") << true;
    QTest::newRow("tif over an existing file") << QStringLiteral("existing.tif") << true;
    QTest::newRow("no suffix") << QStringLiteral("saved") << false;
    QTest::newRow("unknown format") << QStringLiteral("saved.unknownformat") << false;
    QTest::newRow("missing folder") << QStringLiteral("missing/saved.png") << false;
    QTest::newRow("a folder at the target") << QStringLiteral("folder.png") << false;
}

void tst_ZVImgCore::saveReportsWhatWasWritten()
{
    QFETCH(QString, target);
    QFETCH(bool, written);
    const cv::Mat pixels = image(CV_8UC3, 12);
    auto model = loadedModel(QStringLiteral("a.tif"), pixels);
    QVERIFY(model);
    const QString ownPath = model->m_strFilePath;
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.png")));
    const QByteArray before("old bytes");
    QFile existing(m_dir->filePath(QStringLiteral("existing.tif")));
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write(before) == before.size());
    existing.close();

    const QString path = m_dir->filePath(target);
    // SaveImageEx returns true only when the file was written, and only then does the model take
    // on the new path.
    QCOMPARE(model->SaveImageEx(path), written);
    QCOMPARE(model->m_strFilePath, written ? path : ownPath);
    if (written)
        ZV_COMPARE_MAT(readBack(path), pixels, 0);
    else
        QVERIFY(!QFileInfo(path).isFile());
    // No temporary file of the write is left beside the target.
    const QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList expected{QStringLiteral("a.tif"), QStringLiteral("existing.tif")};
    if (written && target != QLatin1String("existing.tif"))
        expected.append(target);
    expected.sort();
    QCOMPARE(left, expected);
}

void tst_ZVImgCore::saveSaysWhy_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("written") << "saved.png" << "";
    // Kept as typed by the dialog: a suffix that names no image format fails before any write.
    QTest::newRow("scan.v2") << "scan.v2" << ".v2 is not a format this program writes";
    QTest::newRow("no suffix") << "scan" << "a name without suffix names no format";
    QTest::newRow("missing folder") << "missing/saved.png" << "No such file or directory";
    QTest::newRow("a folder at the target") << "folder.png" << "not a regular file";
}

void tst_ZVImgCore::saveSaysWhy()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    auto model = loadedModel(QStringLiteral("a.tif"), image(CV_8UC3, 12));
    QVERIFY(model);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.png")));
    // A "stale" starting value checks that a successful save clears the reason.
    QString why = QStringLiteral("stale");
    QCOMPARE(model->SaveImageEx(m_dir->filePath(target), &why), reason.isEmpty());
    QCOMPARE(why, reason);
    // A successful save may leave only the target itself beside the two prepared entries.
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {"a.tif", "folder.png", reason.isEmpty() ? target : QString()}), QStringList());
}

void tst_ZVImgCore::saveFailedWriteKeepsFile_data()
{
    ZVTest::addWriteFailureRows();
}

// A save over an earlier file that cannot be written whole keeps that file and says why.
void tst_ZVImgCore::saveFailedWriteKeepsFile()
{
    QFETCH(ZVTest::WriteFailure, failure);
    auto model = loadedModel(QStringLiteral("a.tif"), ZVTest::texture(48, 64, CV_8UC3, 3));
    QVERIFY(model);
    const QString path = m_dir->filePath(QStringLiteral("saved.tif"));
    // The first save leaves a file whose bytes must survive the failed save that follows.
    QVERIFY(model->SaveImageEx(path));
    const QByteArray earlier = ZVTest::fileBytes(path);
    QVERIFY(earlier.size() > 2048);
    auto other = loadedModel(QStringLiteral("b.tif"), ZVTest::texture(48, 64, CV_8UC3, 4));
    QVERIFY(other);
    QString reason;
    bool written = true;
    {
        ZV_WRITE_FAILURE(scope, failure, m_dir->path(), 2048);
        written = other->SaveImageEx(path, &reason);
        // Ends the induced failure before its reason is compared with the one the save reported.
        scope.end();
        QCOMPARE(reason, scope.reason());
    }
    QVERIFY(!written);
    QCOMPARE(other->m_strFilePath, m_dir->filePath(QStringLiteral("b.tif")));
    // The earlier file keeps every byte, no stray file is left, and the failing model keeps its
    // own path.
    QCOMPARE(ZVTest::fileBytes(path), earlier);
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {"a.tif", "b.tif", "saved.tif"}), QStringList());
}

void tst_ZVImgCore::saveNeverReplacesUnreadableOwnFile()
{
    // A JPEG cut short: the reading gate refuses it, and its display image (decoded earlier)
    // may be partly grey.
    const QString path = writeFile(QStringLiteral("cut.jpg"), image(CV_8UC3, 5));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    // Cuts the file to half its length.
    QVERIFY(file.resize(whole.size() / 2));
    file.close();
    const QByteArray cut = whole.left(whole.size() / 2);
    QImage display(32, 24, QImage::Format_RGB888);
    display.fill(Qt::gray);

    ZVImgCore model;
    model.SetImage(path, new QImage(display), nullptr);
    // Neither save call may overwrite the model's own file while it cannot be read; its bytes stay
    // the cut ones.
    QVERIFY(!model.SaveImageEx(path));
    model.SaveImage(path);
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), cut);

    // Saved anywhere else, the display image is what there is.
    const QString elsewhere = m_dir->filePath(QStringLiteral("display.png"));
    QVERIFY(model.SaveImageEx(elsewhere));
    QCOMPARE(QImage(elsewhere).convertToFormat(QImage::Format_RGB888), display);
}

void tst_ZVImgCore::resetCurImage()
{
    QStringList log;
    CoreRecorder observer(QStringLiteral("o"), &log);
    // Registered directly in the shared static list, which is the one every broadcast walks.
    ZVImgCore::s_ObserverList.append(&observer);
    ZVImgCore::s_bakImg = image(CV_8UC3, 8);
    ZVImgCore::s_curImg = image(CV_8UC3, 9);

    ZVImgCore model;
    model.ResetCurImage();
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, ZVImgCore::s_bakImg, 0);
    // The backup is copied into a buffer of the working image's own, and code 17 is sent with a
    // null payload.
    QVERIFY(ZVImgCore::s_curImg.data != ZVImgCore::s_bakImg.data);
    QCOMPARE(log, QStringList({"o:17"}));
    QCOMPARE(observer.payloads, QList<void*>({nullptr}));
}

void tst_ZVImgCore::destructor()
{
    const cv::Mat pixels = image(CV_8UC3, 51);
    auto model = loadedModel(QStringLiteral("a.tif"), pixels);
    QVERIFY(model);
    model->ActivateTempImage(1);
    QCOMPARE(tempFiles().size(), 2);
    const QString path = model->m_strFilePath;

    QStringList log;
    CoreRecorder first(QStringLiteral("first"), &log);
    CoreRecorder last(QStringLiteral("last"), &log);
    ZVImgCore::s_ObserverList << &first << &last;
    model.reset();
    // Destruction sends code 6 to observers in reverse order of registration, with the file path
    // as payload. The pair files are removed, while the working pair is left as it was.
    QCOMPARE(log, QStringList({"last:6", "first:6"}));
    QCOMPARE(first.destroyedPaths, QStringList({path}));
    QVERIFY(tempFiles().isEmpty());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixels, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, pixels, 0);
}

void tst_ZVImgCore::broadcastOrderAndPayload()
{
    QStringList log;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_IMAGE_CHANGED, nullptr); // an empty list does nothing

    CoreRecorder a(QStringLiteral("A"), &log);
    CoreRecorder b(QStringLiteral("B"), &log);
    CoreRecorder c(QStringLiteral("C"), &log);
    ZVImgCore::s_ObserverList << &a << &b << &c;

    cv::Mat view = image(CV_8UC3, 1);
    ZVImgCore::sNotify(ZVIMG_NOTIFY_NEW_VIEW, &view);
    ZVImgCore model;
    int mode = 16;
    model.Notify(ZVIMG_NOTIFY_MERGE_MODE, &mode);
    // Both the static sNotify and a model's Notify walk the static list from its last entry to its
    // first, passing each payload pointer unchanged.
    QCOMPARE(log, QStringList({"C:2", "B:2", "A:2", "C:22", "B:22", "A:22"}));
    QCOMPARE(a.payloads, QList<void*>({&view, &mode}));
    QCOMPARE(c.payloads, QList<void*>({&view, &mode}));
    QCOMPARE(int(ZVIMG_NOTIFY_PREVIEW_REFRESH), 7);
    QCOMPARE(int(ZVIMG_NOTIFY_COMPOSITE_STOP), 25);
}

void tst_ZVImgCore::duplicateRegistration()
{
    QStringList log;
    CoreRecorder a(QStringLiteral("A"), &log);
    CoreRecorder b(QStringLiteral("B"), &log);
    // A duplicate entry is called once for each time it appears.
    ZVImgCore::s_ObserverList << &a << &b << &a;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_ZOOM_CHANGED, nullptr);
    QCOMPARE(log, QStringList({"A:21", "B:21", "A:21"}));

    // Each call removes one entry: from {a, b, a} the last a goes first. Removing an observer that
    // is not in the list changes nothing.
    ZVImgCore::DeleteObserver(&a);
    QCOMPARE(ZVImgCore::s_ObserverList, QList<ZVObserver*>({&a, &b}));
    ZVImgCore::DeleteObserver(&a);
    QCOMPARE(ZVImgCore::s_ObserverList, QList<ZVObserver*>({&b}));
    ZVImgCore::DeleteObserver(&a);
    QCOMPARE(ZVImgCore::s_ObserverList, QList<ZVObserver*>({&b}));
}

void tst_ZVImgCore::attachAndDetachLeaveChannel()
{
    QStringList log;
    CoreRecorder a(QStringLiteral("A"), &log);
    ZVImgCore model;
    // Attach and Detach work on the model's own m_lstObserver and never touch the static list,
    // which alone receives broadcasts.
    model.Attach(&a);
    QVERIFY(ZVImgCore::s_ObserverList.isEmpty());
    model.Notify(ZVIMG_NOTIFY_IMAGE_CHANGED, nullptr);
    QVERIFY(log.isEmpty());

    ZVImgCore::s_ObserverList << &a;
    model.Detach(&a);
    QCOMPARE(ZVImgCore::s_ObserverList.size(), 1);
    model.m_lstObserver << &a << &a;
    // Detach removes one entry of a duplicated observer per call.
    model.Detach(&a);
    QCOMPARE(model.m_lstObserver.size(), 1);
}

void tst_ZVImgCore::observerRemovesItself()
{
    QStringList log;
    CoreRecorder a(QStringLiteral("A"), &log);
    CoreRecorder b(QStringLiteral("B"), &log);
    CoreRecorder c(QStringLiteral("C"), &log);
    ZVImgCore::s_ObserverList << &a << &b << &c;
    // An observer that removes itself during a broadcast does not stop the entries before it from
    // being reached.
    b.action = [&](int, void*) { ZVImgCore::DeleteObserver(&b); };
    ZVImgCore::sNotify(ZVIMG_NOTIFY_VIEW_CLOSED, nullptr);
    QCOMPARE(log, QStringList({"C:12", "B:12", "A:12"}));
    QCOMPARE(ZVImgCore::s_ObserverList, QList<ZVObserver*>({&a, &c}));
}

void tst_ZVImgCore::observerRemovesOthers()
{
    QStringList log;
    CoreRecorder a(QStringLiteral("A"), &log);
    CoreRecorder b(QStringLiteral("B"), &log);
    CoreRecorder c(QStringLiteral("C"), &log);
    CoreRecorder d(QStringLiteral("D"), &log);
    ZVImgCore::s_ObserverList << &a << &b << &c << &d;
    // D removes everybody, itself included; nobody removed is called afterwards.
    d.action = [&](int, void*) { ZVImgCore::s_ObserverList.clear(); };
    ZVImgCore::sNotify(ZVIMG_NOTIFY_ALL_VIEWS_CLOSED, nullptr);
    QCOMPARE(log, QStringList({"D:13"}));

    log.clear();
    d.action = nullptr;
    ZVImgCore::s_ObserverList << &a << &b << &c;
    // C removes B and A, which it has reached before them.
    c.action = [&](int, void*) {
        ZVImgCore::DeleteObserver(&b);
        ZVImgCore::DeleteObserver(&a);
    };
    ZVImgCore::sNotify(ZVIMG_NOTIFY_THUMBNAIL_CHECKED, nullptr);
    QCOMPARE(log, QStringList({"C:20"}));
    QCOMPARE(ZVImgCore::s_ObserverList, QList<ZVObserver*>({&c}));

    log.clear();
    ZVImgCore::s_ObserverList = {&a, &b, &c};
    // C removes only A, the first registered: B is still called once.
    c.action = [&](int, void*) { ZVImgCore::DeleteObserver(&a); };
    ZVImgCore::sNotify(ZVIMG_NOTIFY_IMAGE_RESET, nullptr);
    QCOMPARE(log, QStringList({"C:17", "B:17"}));
}

void tst_ZVImgCore::observerAppendedDuringBroadcast()
{
    QStringList log;
    CoreRecorder a(QStringLiteral("A"), &log);
    CoreRecorder late(QStringLiteral("late"), &log);
    ZVImgCore::s_ObserverList << &a;
    // An observer added during a broadcast is first called by the next broadcast, where it comes
    // first because the list is walked from the end.
    a.action = [&](int, void*) { ZVImgCore::s_ObserverList.append(&late); };
    ZVImgCore::sNotify(ZVIMG_NOTIFY_OFFSET_CHANGED, nullptr);
    QCOMPARE(log, QStringList({"A:11"}));
    a.action = nullptr;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_OFFSET_CHANGED, nullptr);
    QCOMPARE(log, QStringList({"A:11", "late:11", "A:11"}));
}

void tst_ZVImgCore::destructorWithObserverRemovingOthers()
{
    QStringList log;
    auto a = std::make_unique<CoreRecorder>(QStringLiteral("A"), &log);
    CoreRecorder b(QStringLiteral("B"), &log);
    ZVImgCore::s_ObserverList << a.get() << &b;
    // B removes and destroys A during the destruction notice.
    b.action = [&](int, void*) {
        ZVImgCore::DeleteObserver(a.get());
        a.reset();
    };
    auto model = std::make_unique<ZVImgCore>();
    model->SetImage(QStringLiteral("x.png"), nullptr, nullptr);
    model.reset();
    QCOMPARE(log, QStringList({"B:6"}));
    QCOMPARE(b.destroyedPaths, QStringList({"x.png"}));
}

ZV_TEST_MAIN(tst_ZVImgCore)
#include "tst_zvimgcore.moc"
