#include "ZVHistogramDrawUI.h"
#include "ZVHostDyeUI.h"
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgDrawView.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace
{
const char* const c_smooth = "CTRL_PLUGIN_IMG_SMOOTH";
const QString c_question = QStringLiteral("Warning / Do you want to save the changes?");

cv::Mat median5(const cv::Mat& image)
{
    cv::Mat out;
    cv::medianBlur(image, out, 5);
    return out;
}
} // namespace

// Adjusting an image through the image panels and keeping or dropping the change: the save
// question when a view or the window closes, saving, and the new views that image operations
// make.
class tst_ZVHostAdjust : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void smoothApplyThenClose_data();
    void smoothApplyThenClose();
    void savedViewNoLongerAsks();
    void operationsOpenNewViews_data();
    void operationsOpenNewViews();
    void dyePreviewApplyAndCancel();
    void histogramAutoAndApplyOnAnImage();
    void fluorescenceCompositeOfCheckedImages();
    void closingTheWindowAsksOncePerView();
    void dyeLeavesTheImageAsItWas();
    void closeAllAsksAboutViewsWithoutFile_data();
    void closeAllAsksAboutViewsWithoutFile();
    void closeAllSurvivesViewsClosedMeanwhile();

private:
    // Smooths the active image with the median filter of radius 2 and applies it, as a user
    // does on the smoothing panel.
    void smoothAndApply();

    ZVHostFixture m_host;
    QString m_savePath;
    int m_iSaveDialogs = 0;
};

void tst_ZVHostAdjust::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
    ZVImgStackedWidget::s_fnGetSaveFileName = [this](QWidget*, const QString& caption, const QString&, const QString&,
                                                     QString*) {
        ++m_iSaveDialogs;
        Q_UNUSED(caption)
        return m_savePath;
    };
}

void tst_ZVHostAdjust::init()
{
    m_savePath.clear();
    m_iSaveDialogs = 0;
    ZVHostFixture::clearMessages();
}

void tst_ZVHostAdjust::cleanup()
{
    ZVGetThumbnailList()->closeAllImage();
}

void tst_ZVHostAdjust::cleanupTestCase()
{
    m_host.stop();
    QCOMPARE(ZVHostFixture::tempImageFiles(), QStringList());
}

void tst_ZVHostAdjust::smoothAndApply()
{
    QWidget* panel = m_host.imagePanel(QString::fromLatin1(c_smooth));
    QVERIFY(panel && panel->isEnabled());
    ZV_FIND_CHILD(start, QCheckBox, panel, "checkBox");
    ZV_FIND_CHILD(method, QComboBox, panel, "comboBox");
    ZV_FIND_CHILD(apply, QPushButton, panel, "pushButtonApply");
    method->setCurrentIndex(2);
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(start->isChecked());
    QVERIFY(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
}

void tst_ZVHostAdjust::smoothApplyThenClose_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<bool>("written");
    QTest::newRow("save") << 1 << true << true;
    QTest::newRow("do not save") << 0 << true << false;
    // The user asked to save: a cancelled dialog keeps the view and its edits.
    QTest::newRow("save, dialog cancelled") << 1 << false << false;
}

void tst_ZVHostAdjust::smoothApplyThenClose()
{
    QFETCH(int, answer);
    QFETCH(bool, chooseFile);
    QFETCH(bool, written);
    QString why;
    const QString source = m_host.samplePath(QStringLiteral("stitch_tile_04.png"));
    QVERIFY2(m_host.openView(QStringLiteral("stitch_tile_04.png"), &why), qPrintable(why));
    const cv::Mat original = ZVHostFixture::readImage(source);
    smoothAndApply();
    const cv::Mat smoothed = median5(original);
    ZV_COMPARE_MAT(m_host.activePixels(), smoothed, 0);
    QVERIFY(m_host.activeManager()->m_pImgCore->m_bModified);

    const QString target = QDir(m_host.scratch(QStringLiteral("saved"))).filePath(QStringLiteral("%1.png").arg(answer));
    QFile::remove(target);
    m_savePath = chooseFile ? target : QString();
    ZVMessageBox::QueueTestAnswer(answer);
    QVERIFY(m_host.trigger(QStringLiteral("actionCloseView")));

    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), QStringList{c_question});
    QCOMPARE(m_iSaveDialogs, answer == 1 ? 1 : 0);
    if (answer == 1 && !chooseFile) {
        QVERIFY(m_host.frameOf(source));
        QVERIFY(m_host.stripTile(source));
        QVERIFY(m_host.activeManager()->m_pImgCore->m_bModified);
        ZV_COMPARE_MAT(m_host.activePixels(), smoothed, 0);
        return;
    }
    // Otherwise the view is gone with its strip tile.
    QVERIFY(!m_host.frameOf(source));
    QVERIFY(!m_host.frameOf(target));
    QVERIFY(!m_host.stripTile(source));
    QCOMPARE(QFileInfo::exists(target), written);
    if (written)
        ZV_COMPARE_MAT(ZVHostFixture::readImage(target), smoothed, 0);
    // The user's file itself is never touched.
    ZV_COMPARE_MAT(ZVHostFixture::readImage(source), original, 0);
}

void tst_ZVHostAdjust::savedViewNoLongerAsks()
{
    QString why;
    const QString source = m_host.samplePath(QStringLiteral("edf_focus_01.png"));
    QVERIFY2(m_host.openView(QStringLiteral("edf_focus_01.png"), &why), qPrintable(why));
    smoothAndApply();
    const cv::Mat smoothed = median5(ZVHostFixture::readImage(source));

    m_savePath = QDir(m_host.scratch(QStringLiteral("saved"))).filePath(QStringLiteral("focus.tif"));
    QFile::remove(m_savePath);
    QVERIFY(m_host.trigger(QStringLiteral("actionSaveImageAs")));
    QCOMPARE(m_iSaveDialogs, 1);
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About), QStringList{QStringLiteral("Save / Save image success.")});
    ZV_COMPARE_MAT(ZVHostFixture::readImage(m_savePath), smoothed, 0);
    QVERIFY(!m_host.activeManager()->m_pImgCore->m_bModified);
    QCOMPARE(m_host.activeManager()->m_pImgCore->m_strFilePath, m_savePath);

    // Closing asks nothing now, and the saved file opens with the saved pixels.
    QVERIFY(m_host.trigger(QStringLiteral("actionCloseView")));
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), QStringList());
    QCOMPARE(m_iSaveDialogs, 1);
    QVERIFY(m_host.window()->GetImageFrames().isEmpty());
    QCOMPARE(m_host.window()->OpenImages({m_savePath}), 1);
    ZV_COMPARE_MAT(m_host.activePixels(), smoothed, 0);
}

void tst_ZVHostAdjust::operationsOpenNewViews_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("views");
    QTest::newRow("colour mode: mono 8-bit") << "actionColorMono8" << 1;
    QTest::newRow("colour mode: colour 16-bit") << "actionColorColor16" << 1;
    QTest::newRow("split channels") << "actionSplitChannels" << 3;
    QTest::newRow("crop") << "crop" << 1;
}

void tst_ZVHostAdjust::operationsOpenNewViews()
{
    QFETCH(QString, operation);
    QFETCH(int, views);
    QString why;
    const QString source = m_host.samplePath(QStringLiteral("hdr_frame_02.png"));
    QVERIFY2(m_host.openView(QStringLiteral("hdr_frame_02.png"), &why), qPrintable(why));
    const cv::Mat original = ZVHostFixture::readImage(source);
    ZVImgDrawFrame* frame = m_host.frameOf(source);

    QList<cv::Mat> expected;
    cv::Point cropOrigin;
    if (operation == QLatin1String("actionSplitChannels")) {
        std::vector<cv::Mat> planes;
        cv::split(original, planes);
        expected = {planes[0], planes[1], planes[2]};
        QVERIFY(m_host.trigger(operation));
    } else if (operation == QLatin1String("crop")) {
        // The crop button, then a drag over the view, as a user crops.
        ZV_FIND_CHILD(crop, QPushButton, ZVImgGetImageStack(), "pushButtonImageCrop");
        QTest::mouseClick(crop, Qt::LeftButton);
        QVERIFY(ZVImgMgr::s_bCrop);
        ZVImgDrawView* view = frame->GetImgDrawView();
        const QPoint from = view->mapFromScene(QPointF(100, 60));
        const QPoint to = view->mapFromScene(QPointF(300, 210));
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view->viewport(), to);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        const QRectF chosen(view->mapToScene(from), view->mapToScene(to));
        cropOrigin = cv::Point(qRound(chosen.left()), qRound(chosen.top()));
        expected = {original(cv::Rect(cropOrigin.x, cropOrigin.y, qRound(chosen.width()), qRound(chosen.height())))};
    } else {
        cv::Mat converted;
        ZVImageConvert::ConvertColorMode(original, converted, m_host.window()->GetAction(operation)->data().toInt());
        expected = {converted};
        QVERIFY(m_host.trigger(operation));
    }

    // Each new image is a view of its own with its strip tile, the last one in front.
    const QList<ZVImgDrawFrame*> frames = m_host.window()->GetImageFrames();
    QCOMPARE(frames.size(), 1 + views);
    QCOMPARE(ZVGetThumbnailList()->GetOpenedThumbnails().size(), 1 + views);
    QCOMPARE(m_host.window()->GetCurrentFrame(), frames.last());
    for (int i = 0; i < views; ++i) {
        ZVImgCore* core = frames.at(1 + i)->GetImageManager()->m_pImgCore;
        const cv::Mat pixels = core->GetMat();
        QVERIFY(core->m_strFilePath.isEmpty());
        if (operation == QLatin1String("crop")) {
            // The drag lands on whole pixels at the view's scale: the cut agrees within one
            // pixel in place and size, and holds the source's pixels there.
            QVERIFY(std::abs(pixels.cols - expected.at(i).cols) <= 1 && std::abs(pixels.rows - expected.at(i).rows) <= 1);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const cv::Rect at(cropOrigin.x + dx, cropOrigin.y + dy, pixels.cols, pixels.rows);
                    found = (at & cv::Rect(0, 0, original.cols, original.rows)) == at
                        && cv::norm(pixels, original(at), cv::NORM_INF) == 0;
                }
            }
            QVERIFY(found);
            continue;
        }
        ZV_COMPARE_MAT(pixels, expected.at(i), 0);
    }
    // The source view keeps its image.
    ZV_COMPARE_MAT(frame->GetImageManager()->m_pImgCore->GetMat(), original, 0);
    ZVImgMgr::s_bCrop = false;
}

void tst_ZVHostAdjust::dyePreviewApplyAndCancel()
{
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("edf_focus_04.png"), &why), qPrintable(why));
    // A grey image to dye, made by the workspace itself.
    QVERIFY(m_host.trigger(QStringLiteral("actionColorMono8")));
    ZVImgMgr* grey = m_host.activeManager();
    const cv::Mat original = m_host.activePixels();
    QCOMPARE(original.channels(), 1);

    ZVHostDyeUI* dye = m_host.window()->GetDyeUI();
    ZV_FIND_CHILD(green, QPushButton, dye, "pushButtonGreen");
    ZV_FIND_CHILD(apply, QPushButton, dye, "pushButtonApply");
    ZV_FIND_CHILD(cancel, QPushButton, dye, "pushButtonCancel");
    QTest::mouseClick(green, Qt::LeftButton);
    const cv::Mat dyed = m_host.activePixels();
    QCOMPARE(dyed.channels(), 3);
    // Green: the blue and red planes stay dark, the green plane carries the picture.
    std::vector<cv::Mat> planes;
    cv::split(dyed, planes);
    QCOMPARE(cv::countNonZero(planes[0]), 0);
    QCOMPARE(cv::countNonZero(planes[2]), 0);
    QVERIFY(cv::countNonZero(planes[1]) > 0);

    // Cancel brings the grey image back.
    QTest::mouseClick(cancel, Qt::LeftButton);
    ZV_COMPARE_MAT(m_host.activePixels(), original, 0);

    // Apply offers the dyed image as a new view; the grey one keeps its pixels.
    const int before = m_host.window()->GetImageFrames().size();
    QTest::mouseClick(green, Qt::LeftButton);
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(m_host.window()->GetImageFrames().size(), before + 1);
    QVERIFY(m_host.activeManager() != grey);
    ZV_COMPARE_MAT(m_host.activePixels(), dyed, 0);
    ZV_COMPARE_MAT(grey->m_pImgCore->GetMat(), original, 0);
}

void tst_ZVHostAdjust::histogramAutoAndApplyOnAnImage()
{
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("edf_focus_02.png"), &why), qPrintable(why));
    m_host.window()->GetDock(QStringLiteral("dockImage"))->raise();
    ZVImgMgr* mgr = m_host.activeManager();
    ZVImgCore* core = mgr->m_pImgCore;
    const cv::Mat original = m_host.activePixels();
    QWidget* panel = m_host.imagePanel(QStringLiteral("CTRL_PLUGIN_IMG_HISTOGRAM"));
    QVERIFY(panel && panel->isEnabled());
    ZV_FIND_CHILD(histogram, ZVHistogramDrawUI, panel, "histogramDrawUI");
    ZV_FIND_CHILD(autoButton, QPushButton, panel, "pushButtonAuto");
    ZV_FIND_CHILD(apply, QPushButton, panel, "pushButtonOK");
    ZV_FIND_CHILD(cancel, QPushButton, panel, "pushButtonCancel");
    QTRY_VERIFY(histogram->isVisible());
    const std::vector<int> before(histogram->GetHistogramData(), histogram->GetHistogramData() + 256);
    const QImage drawnBefore = histogram->grab().toImage();

    // Auto stretches the image shown: the view redraws it, the histogram is counted and drawn anew.
    const int draws = mgr->m_iDrawCount;
    QTest::mouseClick(autoButton, Qt::LeftButton);
    cv::Mat stretched;
    core->BrightnessAndContrastAuto(original, stretched, 1.0f);
    ZV_COMPARE_MAT(m_host.activePixels(), stretched, 0);
    QVERIFY(cv::norm(stretched, original, cv::NORM_INF) > 0);
    QVERIFY(mgr->m_iDrawCount > draws);
    int counted[256] = {};
    core->calcHistogram(0, counted);
    const std::vector<int> after(histogram->GetHistogramData(), histogram->GetHistogramData() + 256);
    QCOMPARE(after, std::vector<int>(counted, counted + 256));
    QVERIFY(after != before);
    QVERIFY(histogram->grab().toImage() != drawnBefore);

    // Apply commits it: the backup holds the stretched image, a cancel keeps it, the view is changed.
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(mgr->m_iApplyCount, 1);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, stretched, 0);
    QVERIFY(core->m_bModified);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ZV_COMPARE_MAT(m_host.activePixels(), stretched, 0);
}

void tst_ZVHostAdjust::fluorescenceCompositeOfCheckedImages()
{
    QString why;
    const QStringList names{"edf_focus_01.png", "edf_focus_05.png"};
    for (const QString& name : names)
        QVERIFY2(m_host.openView(name, &why), qPrintable(why));
    m_host.window()->GetDock(QStringLiteral("dockImage"))->raise();
    QWidget* panel = m_host.imagePanel(QStringLiteral("CTRL_PLUGIN_IMG_FLUORESCENCE"));
    QVERIFY(panel && panel->isEnabled());
    ZV_FIND_CHILD(start, QCheckBox, panel, "checkBoxStart");
    ZV_FIND_CHILD(preview, QLabel, panel, "labelImage");
    ZV_FIND_CHILD(apply, QPushButton, panel, "pushButtonOK");

    // Starting the composite shows the strip's check buttons, through the image channel.
    QTRY_VERIFY(start->isVisible());
    const QPoint box(6, start->height() / 2);
    QTest::mouseClick(start, Qt::LeftButton, Qt::NoModifier, box);
    QVERIFY(start->isChecked());
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About).size(), 1);
    QList<QPushButton*> checks;
    for (const QString& name : names) {
        ZVThumbnailFrame* tile = m_host.stripTile(m_host.samplePath(name));
        QVERIFY(tile && tile->GetSelectButton());
        QTRY_VERIFY(tile->GetSelectButton()->isVisible());
        checks << tile->GetSelectButton();
    }
    // Checking both images composes a preview into the panel.
    for (QPushButton* check : checks)
        QTest::mouseClick(check, Qt::LeftButton);
    QTRY_VERIFY(!preview->pixmap(Qt::ReturnByValue).isNull());

    // Apply makes the composite a new view of the images' size and ends the composite, which
    // hides the check buttons again.
    const int before = m_host.window()->GetImageFrames().size();
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(m_host.window()->GetImageFrames().size(), before + 1);
    const cv::Mat composite = m_host.activePixels();
    QCOMPARE(composite.cols, 640);
    QCOMPARE(composite.rows, 480);
    QCOMPARE(composite.channels(), 3);
    QVERIFY(!start->isChecked());
    QTRY_VERIFY(!checks.first()->isVisible());
}

void tst_ZVHostAdjust::closingTheWindowAsksOncePerView()
{
    QString why;
    const QStringList names{"stitch_tile_01.png", "stitch_tile_02.png", "stitch_tile_03.png"};
    for (const QString& name : names)
        QVERIFY2(m_host.openView(name, &why), qPrintable(why));
    // The first two are smoothed and applied, then left for the third: both are parked.
    QMap<QString, cv::Mat> smoothed;
    for (int i = 0; i < 2; ++i) {
        const QString path = m_host.samplePath(names.at(i));
        QVERIFY(m_host.clickStripTile(path));
        smoothAndApply();
        smoothed.insert(path, median5(ZVHostFixture::readImage(path)));
    }
    QVERIFY(m_host.clickStripTile(m_host.samplePath(names.at(2))));
    QVERIFY(!ZVHostFixture::tempImageFiles().isEmpty());

    // Yes to the first question and a cancelled save dialog: nothing is lost, the window stays.
    ZVMessageBox::QueueTestAnswer(1);
    m_savePath.clear();
    QVERIFY(!m_host.window()->close());
    QVERIFY(m_host.window()->isVisible());
    QCOMPARE(m_host.window()->GetImageFrames().size(), 3);
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question).size(), 1);

    // Now: save the first, discard the second; the unchanged third asks nothing.
    ZVHostFixture::clearMessages();
    ZVMessageBox::QueueTestAnswer(1);
    ZVMessageBox::QueueTestAnswer(0);
    m_savePath = QDir(m_host.scratch(QStringLiteral("saved"))).filePath(QStringLiteral("quit.png"));
    QFile::remove(m_savePath);
    m_iSaveDialogs = 0;
    QVERIFY(m_host.window()->close());
    const QStringList asked = ZVHostFixture::messages(ZVMessageBox::Question);
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked.at(0).contains(names.at(0)));
    QVERIFY(asked.at(1).contains(names.at(1)));
    QCOMPARE(m_iSaveDialogs, 1);
    // The parked image was saved with its adjusted pixels, and nothing is left behind.
    ZV_COMPARE_MAT(ZVHostFixture::readImage(m_savePath), smoothed[m_host.samplePath(names.at(0))], 0);
    QVERIFY(m_host.window()->GetImageFrames().isEmpty());
    QCOMPARE(ZVHostFixture::tempImageFiles(), QStringList());
}

void tst_ZVHostAdjust::dyeLeavesTheImageAsItWas()
{
    // A grey picture of the user's own, unchanged.
    const QString path = QDir(m_host.scratch(QStringLiteral("dye"))).filePath(QStringLiteral("grey.png"));
    cv::Mat grey;
    cv::cvtColor(ZVHostFixture::readImage(m_host.samplePath(QStringLiteral("edf_focus_02.png"))), grey, cv::COLOR_BGR2GRAY);
    QVERIFY(cv::imwrite(path.toStdString(), grey));
    QCOMPARE(m_host.window()->OpenImages({path}), 1);
    ZVImgMgr* source = m_host.activeManager();
    QVERIFY(!source->m_pImgCore->m_bModified);

    ZVHostDyeUI* dye = m_host.window()->GetDyeUI();
    ZV_FIND_CHILD(green, QPushButton, dye, "pushButtonGreen");
    ZV_FIND_CHILD(red, QPushButton, dye, "pushButtonRed");
    ZV_FIND_CHILD(apply, QPushButton, dye, "pushButtonApply");
    ZV_FIND_CHILD(cancel, QPushButton, dye, "pushButtonCancel");
    // A preview shows a change; Cancel takes it back, and with it the mark of a change.
    QTest::mouseClick(green, Qt::LeftButton);
    QTest::mouseClick(red, Qt::LeftButton);
    QVERIFY(source->m_pImgCore->m_bModified);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ZV_COMPARE_MAT(m_host.activePixels(), grey, 0);
    QVERIFY(!source->m_pImgCore->m_bModified);

    // "Apply As A New Image" leaves the source as it was; the new view exists nowhere on disk.
    QTest::mouseClick(green, Qt::LeftButton);
    QTest::mouseClick(apply, Qt::LeftButton);
    ZVImgMgr* dyed = m_host.activeManager();
    QVERIFY(dyed != source);
    QVERIFY(!source->m_pImgCore->m_bModified);
    ZV_COMPARE_MAT(source->m_pImgCore->GetMat(), grey, 0);

    // Closing the source asks nothing; closing the dyed view asks.
    QVERIFY(m_host.clickStripTile(path));
    QCOMPARE(m_host.activeManager(), source);
    QVERIFY(m_host.trigger(QStringLiteral("actionCloseView")));
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), QStringList());
    QVERIFY(!m_host.frameOf(path));
    QCOMPARE(m_host.activeManager(), dyed);
    QVERIFY(m_host.trigger(QStringLiteral("actionCloseView")));
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), QStringList{c_question});
    QVERIFY(m_host.window()->GetImageFrames().isEmpty());
}

void tst_ZVHostAdjust::closeAllAsksAboutViewsWithoutFile_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("views");
    QTest::newRow("colour mode") << "actionColorMono8" << 1;
    QTest::newRow("split channels") << "actionSplitChannels" << 3;
}

void tst_ZVHostAdjust::closeAllAsksAboutViewsWithoutFile()
{
    QFETCH(QString, operation);
    QFETCH(int, views);
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("hdr_frame_03.png"), &why), qPrintable(why));
    QVERIFY(m_host.trigger(operation));
    QCOMPARE(m_host.window()->GetImageFrames().size(), 1 + views);

    // "Yes" to the first new view and a cancelled save: everything stays.
    ZVMessageBox::QueueTestAnswer(1);
    QVERIFY(m_host.trigger(QStringLiteral("actionCloseAllViews")));
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question),
             QStringList{QStringLiteral("Warning / Do you want to save the changes to an untitled image?")});
    QCOMPARE(m_iSaveDialogs, 1);
    QCOMPARE(m_host.window()->GetImageFrames().size(), 1 + views);

    // "No" to each: one question per new view, none for the unchanged file, then all close.
    ZVHostFixture::clearMessages();
    for (int i = 0; i < views; ++i)
        ZVMessageBox::QueueTestAnswer(0);
    QVERIFY(m_host.trigger(QStringLiteral("actionCloseAllViews")));
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question).size(), views);
    QVERIFY(m_host.window()->GetImageFrames().isEmpty());
    QVERIFY(ZVGetThumbnailList()->GetImageThumbnails().isEmpty());
}

void tst_ZVHostAdjust::closeAllSurvivesViewsClosedMeanwhile()
{
    QString why;
    const QString first = m_host.samplePath(QStringLiteral("stitch_tile_05.png"));
    const QString second = m_host.samplePath(QStringLiteral("stitch_tile_06.png"));
    QVERIFY2(m_host.openView(QStringLiteral("stitch_tile_05.png"), &why), qPrintable(why));
    QVERIFY2(m_host.openView(QStringLiteral("stitch_tile_06.png"), &why), qPrintable(why));
    for (const QString& path : {first, second})
        m_host.frameOf(path)->GetImageManager()->m_pImgCore->m_bModified = true;

    // The real question boxes: while the first asks, the second view is closed from the strip
    // (its own question answered "No"); then "No" to the first.
    ZVMessageBox::SetTestMode(false);
    int boxes = 0;
    ZVTest::onNextModal([&](QWidget* box) {
        ++boxes;
        ZVTest::onNextModal([&](QWidget* inner) {
            ++boxes;
            qobject_cast<QMessageBox*>(inner)->button(QMessageBox::No)->click();
        });
        ZVGetThumbnailList()->closeThumbnail(m_host.stripTile(second));
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    const bool triggered = m_host.trigger(QStringLiteral("actionCloseAllViews"));
    ZVMessageBox::SetTestMode(true);
    QVERIFY(triggered);
    QTRY_COMPARE(ZVTest::pendingModalActions(), 0);
    QCOMPARE(boxes, 2);
    QVERIFY(m_host.window()->GetImageFrames().isEmpty());
}

ZV_TEST_MAIN(tst_ZVHostAdjust)
#include "tst_zvhost_adjust.moc"
