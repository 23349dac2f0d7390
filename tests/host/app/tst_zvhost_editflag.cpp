#include "ZVHostAdjustUI.h"
#include "ZVHostDyeUI.h"
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailList.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// The changed mark of an image whose dye preview ends: Cancel and "Apply As A New Image" give
// the image back its earlier mark only when nothing was committed or saved meanwhile, in either
// panel's preview; a turn or mirror first ends the preview of the image it turns; the copy
// "Apply As A New Image" makes is what the view shows, or the view dyed with the colour shown.
class tst_ZVHostEditFlag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void dyeEndingKeepsWhatHappenedMeanwhile_data();
    void dyeEndingKeepsWhatHappenedMeanwhile();
    void turnOrMirrorEndsTheDyePreview_data();
    void turnOrMirrorEndsTheDyePreview();
    void applyDyesTheCopy_data();
    void applyDyesTheCopy();
    void applyBeforeAnyColourDyesWhite();

private:
    // Writes a grey version of the sample @p name into the scratch folder, opens it as the
    // active view and returns its pixels.
    cv::Mat openGrey(const QString& name);
    void clickDye(const QString& button);

    ZVHostFixture m_host;
    ZVHostDyeUI* m_pDye = nullptr;
    QString m_savePath;
};

void tst_ZVHostEditFlag::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
    ZVImgStackedWidget::s_fnGetSaveFileName = [this](QWidget*, const QString&, const QString&, const QString&,
                                                     QString*) { return m_savePath; };
    m_pDye = m_host.window()->GetDyeUI();
    QVERIFY(m_pDye);
}

void tst_ZVHostEditFlag::init()
{
    m_savePath.clear();
    ZVHostFixture::clearMessages();
    // Without a view the panel's Cancel only forgets its colour: the next pick is reported.
    clickDye(QStringLiteral("pushButtonCancel"));
}

void tst_ZVHostEditFlag::cleanup()
{
    ZVGetThumbnailList()->closeAllImage();
}

void tst_ZVHostEditFlag::cleanupTestCase()
{
    m_host.stop();
    QCOMPARE(ZVHostFixture::tempImageFiles(), QStringList());
}

cv::Mat tst_ZVHostEditFlag::openGrey(const QString& name)
{
    const QString path = QDir(m_host.scratch(QStringLiteral("grey"))).filePath(name);
    cv::Mat grey;
    cv::cvtColor(ZVHostFixture::readImage(m_host.samplePath(name)), grey, cv::COLOR_BGR2GRAY);
    if (!cv::imwrite(path.toStdString(), grey) || m_host.window()->OpenImages({path}) != 1)
        return cv::Mat();
    return grey;
}

void tst_ZVHostEditFlag::clickDye(const QString& button)
{
    auto* push = m_pDye->findChild<QPushButton*>(button);
    QVERIFY2(push, qPrintable(button));
    QTest::mouseClick(push, Qt::LeftButton);
}

void tst_ZVHostEditFlag::dyeEndingKeepsWhatHappenedMeanwhile_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("changed");
    QTest::newRow("nothing, cancel") << "" << "pushButtonCancel" << false;
    QTest::newRow("nothing, apply as a new image") << "" << "pushButtonApply" << false;
    QTest::newRow("turned, cancel") << "actionRotate" << "pushButtonCancel" << true;
    QTest::newRow("tone applied, cancel") << "tone" << "pushButtonCancel" << true;
    QTest::newRow("tone applied, apply as a new image") << "tone" << "pushButtonApply" << true;
    QTest::newRow("smoothed and applied, cancel") << "smooth" << "pushButtonCancel" << true;
    QTest::newRow("saved, cancel") << "save" << "pushButtonCancel" << true;
    QTest::newRow("saved, apply as a new image") << "save" << "pushButtonApply" << true;
    // A colour mode makes a new view and leaves this image as it was.
    QTest::newRow("colour mode, cancel") << "actionColorMono8" << "pushButtonCancel" << false;
    QTest::newRow("tone previewed and cancelled, cancel") << "tone cancelled" << "pushButtonCancel" << false;
    // One record for both panels: the save during the dye preview counts for the tone preview
    // that follows it.
    QTest::newRow("saved over its own file, tone previewed, tone cancel") << "save own, tone" << "tone cancel" << true;
    // A file system that keeps times coarsely: the save leaves the file's time as it was.
    QTest::newRow("saved over its own file at the same time of writing, cancel") << "save own, same time"
                                                                                 << "pushButtonCancel" << true;
}

void tst_ZVHostEditFlag::dyeEndingKeepsWhatHappenedMeanwhile()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, ending);
    QFETCH(bool, changed);
    const cv::Mat grey = openGrey(QStringLiteral("edf_focus_01.png"));
    QVERIFY(!grey.empty());
    ZVImgMgr* source = m_host.activeManager();
    ZVImgCore* core = source->m_pImgCore;
    const QString path = core->m_strFilePath;
    QVERIFY(!core->m_bModified);
    clickDye(QStringLiteral("pushButtonGreen"));
    QCOMPARE(m_host.activePixels().channels(), 3);

    ZVHostAdjustUI* tone = m_host.window()->GetAdjustUI();
    auto* brightness = tone->findChild<QSlider*>(QStringLiteral("sliderBrightness"));
    QVERIFY(brightness);
    if (meanwhile.startsWith(QLatin1String("tone"))) {
        brightness->setValue(40);
        const bool apply = meanwhile == QLatin1String("tone");
        auto* button = tone->findChild<QPushButton*>(apply ? QStringLiteral("pushButtonApply") : QStringLiteral("pushButtonCancel"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (meanwhile == QLatin1String("smooth")) {
        QWidget* smooth = m_host.imagePanel(QStringLiteral("CTRL_PLUGIN_IMG_SMOOTH"));
        ZV_FIND_CHILD(start, QCheckBox, smooth, "checkBox");
        ZV_FIND_CHILD(apply, QPushButton, smooth, "pushButtonApply");
        m_host.window()->GetDock(QStringLiteral("dockImage"))->raise();
        QTRY_VERIFY(start->isVisible());
        ZVTest::clickCheckBox(start);
        QTest::mouseClick(apply, Qt::LeftButton);
        ZVTest::clickCheckBox(start);
        QCOMPARE(source->m_iApplyCount, 1);
    } else if (meanwhile == QLatin1String("save")) {
        m_savePath = QDir(m_host.scratch(QStringLiteral("saved"))).filePath(QStringLiteral("dyed.tif"));
        QFile::remove(m_savePath);
        QVERIFY(m_host.trigger(QStringLiteral("actionSaveImageAs")));
        QVERIFY(QFileInfo::exists(m_savePath));
        QVERIFY(!core->m_bModified);
    } else if (meanwhile.startsWith(QLatin1String("save own"))) {
        m_savePath = path;
        const QDateTime written = QFileInfo(path).lastModified();
        QVERIFY(m_host.trigger(QStringLiteral("actionSaveImageAs")));
        ZV_COMPARE_MAT(ZVHostFixture::readImage(path), ZVHostFixture::dyed(grey, 0, 255, 0), 0);
        QVERIFY(!core->m_bModified);
        if (meanwhile.endsWith(QLatin1String("same time"))) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(written, QFileDevice::FileModificationTime));
        } else {
            brightness->setValue(40);
        }
    } else if (!meanwhile.isEmpty()) {
        const int views = m_host.window()->GetImageFrames().size();
        QVERIFY(m_host.trigger(meanwhile));
        if (meanwhile.startsWith(QLatin1String("actionColor"))) {
            // The copy is a view of its own; the dyed image comes back to the front.
            QCOMPARE(m_host.window()->GetImageFrames().size(), views + 1);
            QVERIFY(m_host.clickStripTile(path));
        }
    }
    QCOMPARE(m_host.activeManager(), source);

    const int views = m_host.window()->GetImageFrames().size();
    if (ending == QLatin1String("tone cancel")) {
        auto* cancel = tone->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"));
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        ZV_COMPARE_MAT(m_host.activePixels(), grey, 0);
    } else {
        clickDye(ending);
    }
    if (ending == QLatin1String("pushButtonApply"))
        QCOMPARE(m_host.window()->GetImageFrames().size(), views + 1);
    QCOMPARE(core->m_bModified, changed);
    if (!changed) {
        // After "Apply As A New Image" the source is parked, shown again it is grey.
        if (m_host.activeManager() != source)
            QVERIFY(m_host.clickStripTile(path));
        ZV_COMPARE_MAT(m_host.activePixels(), grey, 0);
    }
}

void tst_ZVHostEditFlag::turnOrMirrorEndsTheDyePreview_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("flip");
    QTest::addColumn<bool>("otherDyed"); // another view was dyed red before this one came back
    QTest::newRow("quarter turn") << "actionRotate" << 2 << false;
    QTest::newRow("mirror horizontally") << "actionMirrorHorizontal" << 1 << false;
    QTest::newRow("mirror vertically") << "actionMirrorVertical" << 0 << false;
    QTest::newRow("mirror horizontally after another view was dyed") << "actionMirrorHorizontal" << 1 << true;
}

void tst_ZVHostEditFlag::turnOrMirrorEndsTheDyePreview()
{
    QFETCH(QString, action);
    QFETCH(int, flip);
    QFETCH(bool, otherDyed);
    const cv::Mat grey = openGrey(QStringLiteral("edf_focus_03.png"));
    QVERIFY(!grey.empty());
    ZVImgCore* core = m_host.activeManager()->m_pImgCore;
    const QString path = core->m_strFilePath;
    clickDye(QStringLiteral("pushButtonGreen"));
    ZV_COMPARE_MAT(m_host.activePixels(), ZVHostFixture::dyed(grey, 0, 255, 0), 0);
    if (otherDyed) {
        const cv::Mat other = openGrey(QStringLiteral("edf_focus_04.png"));
        QVERIFY(!other.empty());
        clickDye(QStringLiteral("pushButtonRed"));
        QCOMPARE(m_host.activePixels().channels(), 3);
        // Back on the first view, its green preview shows still.
        QVERIFY(m_host.clickStripTile(path));
        ZV_COMPARE_MAT(m_host.activePixels(), ZVHostFixture::dyed(grey, 0, 255, 0), 0);
    }

    // The preview ends as Cancel ends it: the grey image turns or mirrors, undyed.
    QVERIFY(m_host.trigger(action));
    const cv::Mat turned = ZVHostFixture::oriented(grey, flip);
    ZV_COMPARE_MAT(m_host.activePixels(), turned, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, turned, 0);
    QVERIFY(core->m_bModified);

    // The panel forgot its colour as Cancel makes it forget: the same swatch previews again.
    clickDye(QStringLiteral("pushButtonGreen"));
    ZV_COMPARE_MAT(m_host.activePixels(), ZVHostFixture::dyed(turned, 0, 255, 0), 0);
    clickDye(QStringLiteral("pushButtonCancel"));
    ZV_COMPARE_MAT(m_host.activePixels(), turned, 0);
    QVERIFY(core->m_bModified);
}

void tst_ZVHostEditFlag::applyDyesTheCopy_data()
{
    // What happened after Red and then Green were picked on a first view: the copy is of the
    // grey view that is active at the end, dyed green (shown as current), or of the green preview
    // that shows there.
    QTest::addColumn<QString>("before");
    QTest::newRow("the swatch already current, on another image") << "applied, other view";
    QTest::newRow("after a cancelled preview") << "cancelled";
    // The preview of the view shown, not the colour another view was dyed with later.
    QTest::newRow("this view's preview, another view dyed red meanwhile") << "other view red";
    // Another grey view clicked after the dye: it is dyed, never copied grey.
    QTest::newRow("another grey view") << "other view";
    // A tone preview took the dye preview's place, then was cancelled: the view shows grey.
    QTest::newRow("a tone preview after the dye, cancelled") << "tone cancelled";
}

void tst_ZVHostEditFlag::applyDyesTheCopy()
{
    QFETCH(QString, before);
    const cv::Mat first = openGrey(QStringLiteral("hdr_frame_01.png"));
    QVERIFY(!first.empty());
    const QString firstPath = m_host.activeManager()->m_pImgCore->m_strFilePath;
    clickDye(QStringLiteral("pushButtonRed"));
    clickDye(QStringLiteral("pushButtonGreen"));
    bool previewShown = false;
    if (before == QLatin1String("cancelled")) {
        clickDye(QStringLiteral("pushButtonCancel"));
    } else if (before == QLatin1String("applied, other view")) {
        clickDye(QStringLiteral("pushButtonApply"));
        // The next image: its green swatch is the current colour already and reports nothing.
        QVERIFY(!openGrey(QStringLiteral("hdr_frame_02.png")).empty());
        clickDye(QStringLiteral("pushButtonGreen"));
    } else if (before == QLatin1String("other view red")) {
        QVERIFY(!openGrey(QStringLiteral("hdr_frame_02.png")).empty());
        clickDye(QStringLiteral("pushButtonRed"));
        QVERIFY(m_host.clickStripTile(firstPath));
        previewShown = true;
    } else if (before == QLatin1String("other view")) {
        QVERIFY(!openGrey(QStringLiteral("hdr_frame_02.png")).empty());
    } else if (before == QLatin1String("tone cancelled")) {
        ZVHostAdjustUI* tone = m_host.window()->GetAdjustUI();
        auto* threshold = tone->findChild<QGroupBox*>(QStringLiteral("groupBoxThreshold"));
        auto* cancel = tone->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"));
        QVERIFY(threshold && cancel);
        threshold->setChecked(true);
        QTest::mouseClick(cancel, Qt::LeftButton);
    }
    ZVImgMgr* source = m_host.activeManager();
    ZVImgCore* core = source->m_pImgCore;
    const cv::Mat shown = m_host.activePixels();
    const cv::Mat grey = core->m_strFilePath == firstPath ? first : ZVHostFixture::readImage(core->m_strFilePath);
    ZV_COMPARE_MAT(shown, previewShown ? ZVHostFixture::dyed(grey, 0, 255, 0) : grey, 0);
    QCOMPARE(core->m_bModified, previewShown);

    // The copy carries the colour shown; the source stays grey and unchanged.
    const int views = m_host.window()->GetImageFrames().size();
    clickDye(QStringLiteral("pushButtonApply"));
    QCOMPARE(m_host.window()->GetImageFrames().size(), views + 1);
    QVERIFY(m_host.activeManager() != source);
    ZV_COMPARE_MAT(m_host.activePixels(), ZVHostFixture::dyed(grey, 0, 255, 0), 0);
    ZV_COMPARE_MAT(core->GetMat(), grey, 0);
    QVERIFY(!core->m_bModified);
}

void tst_ZVHostEditFlag::applyBeforeAnyColourDyesWhite()
{
    const cv::Mat grey = openGrey(QStringLiteral("hdr_frame_03.png"));
    QVERIFY(!grey.empty());
    ZVImgMgr* source = m_host.activeManager();
    // A panel that has reported no colour yet: it shows white as current.
    ZVHostDyeUI fresh;
    ZV_FIND_CHILD(apply, QPushButton, &fresh, "pushButtonApply");
    ZV_FIND_CHILD(current, QLabel, &fresh, "labelCurColor");
    QCOMPARE(current->text(), QStringLiteral("RGB(255, 255, 255)"));
    const int views = m_host.window()->GetImageFrames().size();
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(m_host.window()->GetImageFrames().size(), views + 1);
    QVERIFY(m_host.activeManager() != source);
    ZV_COMPARE_MAT(m_host.activePixels(), ZVHostFixture::dyed(grey, 255, 255, 255), 0);
    ZV_COMPARE_MAT(source->m_pImgCore->GetMat(), grey, 0);
    QVERIFY(!source->m_pImgCore->m_bModified);
}

ZV_TEST_MAIN(tst_ZVHostEditFlag)
#include "tst_zvhost_editflag.moc"
