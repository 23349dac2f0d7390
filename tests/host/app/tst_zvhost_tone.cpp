/*
 * Drives the tone panel's sliders, number boxes, group boxes and buttons, found by object name,
 * and compares the active view's pixels exactly with what the model's own ZVImageAdjust functions
 * or OpenCV's threshold and channel operations make of the pixels the view opened with. The host
 * is started once, the sample folder opened, the save dialog replaced by a stub that answers with
 * m_savePath, and the tone dock raised; before each test the answer and the message log are reset,
 * and after it any compare is ended and every view closed, so each test opens a fresh view. After
 * Apply, ZVImgCore::s_bakImg is checked as the committed image and m_bModified as the view's
 * changed mark.
 */
#include "ZVHostAdjustUI.h"
#include "ZVHostDyeUI.h"
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailList.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <opencv2/imgproc.hpp>

namespace
{
// The pixels the model's adjustment @p name makes of @p image with the slider value @p value.
cv::Mat adjusted(const QString& name, int value, const cv::Mat& image)
{
    // Works on a copy, so the caller's Mat stays as it was whatever the adjustment does to its
    // source.
    cv::Mat source = image.clone();
    cv::Mat out;
    // Brightness and contrast both go through LightEx with the other value at 0; gamma's slider
    // counts hundredths, so 150 becomes 1.5f; any other name, "Sharpen" included, falls to
    // SharpenEx.
    if (name == QLatin1String("Brightness"))
        ZVImageAdjust::LightEx(value, 0, source, out);
    else if (name == QLatin1String("Contrast"))
        ZVImageAdjust::LightEx(0, value, source, out);
    else if (name == QLatin1String("Gamma"))
        ZVImageAdjust::GammaEx(float(value) / 100.0f, source, out);
    else if (name == QLatin1String("Saturation"))
        ZVImageAdjust::SaturateEx(value, source, out);
    else
        ZVImageAdjust::SharpenEx(value, source, out);
    return out;
}

// The model's threshold of @p image: its grey thresholded, shown in three channels.
cv::Mat thresholded(const cv::Mat& image, double threshold, double maximum, int type, double* used = nullptr)
{
    // The threshold works on one channel, so the image goes to grey first and comes back as three
    // equal channels to compare with a colour view.
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    // cv::threshold returns the threshold it used, which with THRESH_OTSU is the one it computed
    // rather than the one passed.
    const double at = cv::threshold(grey, grey, threshold, maximum, type);
    if (used)
        *used = at;
    cv::Mat out;
    cv::cvtColor(grey, out, cv::COLOR_GRAY2BGR);
    return out;
}
} // namespace

// The tone panel of the host: brightness, contrast, gamma, saturation and sharpening, the
// threshold and the colour channels, each previewed on the active view, applied or cancelled;
// its previews share one record per image with the dye panel's.
class tst_ZVHostTone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void controlsTakeTheParameterBlock();
    void adjustmentPreviewCancelApply_data();
    void adjustmentPreviewCancelApply();
    void kindsStackAsTheModelStacksThem();
    void cancelLeavesTheViewAsChangedAsItWas_data();
    void cancelLeavesTheViewAsChangedAsItWas();
    void cancelKeepsAChangeMadeElsewhere_data();
    void cancelKeepsAChangeMadeElsewhere();
    void cancelAfterASave_data();
    void cancelAfterASave();
    void turnOrMirrorEndsThePreview_data();
    void turnOrMirrorEndsThePreview();
    void thresholdPreviewCancelApply();
    void channelsPreviewApply_data();
    void channelsPreviewApply();
    void channelsNeedAColourImage();
    void oneKindOfOperationAtATime();
    void eachViewKeepsItsPreview();

private:
    QSlider* slider(const QString& name) const;
    QGroupBox* group(const QString& name) const;
    void click(const QString& button) const;
    // Opens the sample file @p name as the active view and returns its pixels.
    cv::Mat open(const QString& name);
    ZVImgCore* activeCore() const;

    ZVHostFixture m_host;
    // Taken from the window in initTestCase and used by every test.
    ZVHostAdjustUI* m_pPanel = nullptr;
    QString m_savePath; // what the save dialog answers; empty: cancelled
};

void tst_ZVHostTone::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
    m_pPanel = m_host.window()->GetAdjustUI();
    QVERIFY(m_pPanel);
    // The stub reads m_savePath at each call, so a test chooses the answer just before the save is
    // triggered.
    ZVImgStackedWidget::s_fnGetSaveFileName = [this](QWidget*, const QString&, const QString&, const QString&,
                                                     QString*) { return m_savePath; };
    // The panel is in a dock that may be tabbed behind another, so it is raised and the test waits
    // until it is shown.
    m_host.window()->GetDock(QStringLiteral("dockTone"))->raise();
    QTRY_VERIFY(m_pPanel->isVisible());
}

void tst_ZVHostTone::init()
{
    // An empty answer means the save dialog is cancelled unless a test sets a path.
    m_savePath.clear();
    ZVHostFixture::clearMessages();
}

void tst_ZVHostTone::cleanup()
{
    // actionCompare toggles, so it is triggered only while comparing, to end the compare a test
    // left on.
    if (ZVImgIsComparing())
        m_host.trigger(QStringLiteral("actionCompare"));
    // Closing every view makes the next test's open give a new view with the panel at its
    // defaults.
    ZVGetThumbnailList()->closeAllImage();
}

void tst_ZVHostTone::cleanupTestCase()
{
    m_host.stop();
    // After the host stops, no test may have left a temporary image file behind.
    QCOMPARE(ZVHostFixture::tempImageFiles(), QStringList());
}

QSlider* tst_ZVHostTone::slider(const QString& name) const
{
    // Object names are a prefix plus the adjustment's name, e.g. "sliderGamma" or
    // "groupBoxThreshold".
    return m_pPanel->findChild<QSlider*>(QStringLiteral("slider") + name);
}

QGroupBox* tst_ZVHostTone::group(const QString& name) const
{
    return m_pPanel->findChild<QGroupBox*>(QStringLiteral("groupBox") + name);
}

void tst_ZVHostTone::click(const QString& button) const
{
    auto* push = m_pPanel->findChild<QPushButton*>(button);
    // QVERIFY2 returns from this helper only; the calling test carries on after a failed click.
    QVERIFY2(push && push->isEnabled(), qPrintable(button));
    QTest::mouseClick(push, Qt::LeftButton);
}

cv::Mat tst_ZVHostTone::open(const QString& name)
{
    QString why;
    // On failure the reason is logged and an empty Mat returned, which every caller checks.
    if (!m_host.openView(name, &why)) {
        qWarning("%s", qPrintable(why));
        return cv::Mat();
    }
    return m_host.activePixels();
}

ZVImgCore* tst_ZVHostTone::activeCore() const
{
    ZVImgMgr* mgr = m_host.activeManager();
    // Null when no view is active.
    return mgr ? mgr->m_pImgCore : nullptr;
}

void tst_ZVHostTone::controlsTakeTheParameterBlock()
{
    // Nothing to act on before a view is active.
    QVERIFY(!m_pPanel->isEnabled());
    QVERIFY(!open(QStringLiteral("stitch_tile_01.png")).empty());
    QVERIFY(m_pPanel->isEnabled());

    // Each slider and number box must take its range, step and start from the core's parameter
    // block, looked up by the same names.
    const _tagZVIMG_PARAM param = activeCore()->GetImageParameter();
    const QList<QPair<QString, _tagZVPARAM_RANGE>> records{{"Brightness", param.tBrightness},
                                                           {"Contrast", param.tContrast},
                                                           {"Gamma", param.tGamma},
                                                           {"Saturation", param.tSaturation},
                                                           {"Sharpen", param.tSharpen}};
    for (const auto& record : records) {
        QSlider* s = slider(record.first);
        QVERIFY2(s, qPrintable(record.first));
        QCOMPARE(s->minimum(), record.second.nMin);
        QCOMPARE(s->maximum(), record.second.nMax);
        QCOMPARE(s->value(), record.second.nDefault);
        auto* box = m_pPanel->findChild<QAbstractSpinBox*>(QStringLiteral("spinBox") + record.first);
        QVERIFY(box);
        // Every adjustment but gamma has an integer box; gamma's is a double box and is checked in
        // the other branch.
        if (auto* number = qobject_cast<QSpinBox*>(box)) {
            QCOMPARE(number->minimum(), record.second.nMin);
            QCOMPARE(number->maximum(), record.second.nMax);
            QCOMPARE(number->singleStep(), record.second.nStep);
            QCOMPARE(number->value(), record.second.nDefault);
        } else {
            // Gamma counts hundredths: the box shows 1.00 for 100 and steps by 0.01.
            auto* gamma = qobject_cast<QDoubleSpinBox*>(box);
            QVERIFY(gamma);
            QCOMPARE(gamma->minimum(), record.second.nMin / 100.0);
            QCOMPARE(gamma->maximum(), record.second.nMax / 100.0);
            QCOMPARE(gamma->singleStep(), 0.01);
            QCOMPARE(gamma->value(), 1.0);
        }
    }
    // The number box moves its slider, which previews.
    auto* brightness = m_pPanel->findChild<QSpinBox*>(QStringLiteral("spinBoxBrightness"));
    // Setting the number box moves the slider and sets the core's brightness value, which starts a
    // preview.
    brightness->setValue(25);
    QCOMPARE(slider(QStringLiteral("Brightness"))->value(), 25);
    QCOMPARE(activeCore()->GetImageParameter().tBrightness.nValue, 25);
    click(QStringLiteral("pushButtonCancel"));
    // Cancel puts the box back at brightness's neutral value of 0.
    QCOMPARE(brightness->value(), 0);
}

void tst_ZVHostTone::adjustmentPreviewCancelApply_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::newRow("brightness") << "Brightness" << 60;
    QTest::newRow("contrast") << "Contrast" << -40;
    QTest::newRow("gamma") << "Gamma" << 150;
    QTest::newRow("saturation") << "Saturation" << 90;
    QTest::newRow("sharpening") << "Sharpen" << 12;
}

void tst_ZVHostTone::adjustmentPreviewCancelApply()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    const cv::Mat original = open(QStringLiteral("stitch_tile_02.png"));
    QVERIFY(!original.empty());
    ZVImgMgr* mgr = m_host.activeManager();
    ZVImgCore* core = mgr->m_pImgCore;
    QVERIFY(!core->m_bModified);
    QSlider* s = slider(name);
    // The slider's starting value is its default, where both Cancel and Apply must leave it.
    const int neutral = s->value();

    // A slider step previews on the view at once.
    const int draws = mgr->m_iDrawCount;
    s->setValue(value);
    // The expected preview is the model's adjustment applied to the pixels the view opened with.
    const cv::Mat preview = adjusted(name, value, original);
    ZV_COMPARE_MAT(m_host.activePixels(), preview, 0);
    QVERIFY(mgr->m_iDrawCount > draws);
    QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::Adjustment);

    // Cancel: the image as it was, unchanged, the slider at its default.
    click(QStringLiteral("pushButtonCancel"));
    ZV_COMPARE_MAT(m_host.activePixels(), original, 0);
    QVERIFY(!core->m_bModified);
    QCOMPARE(s->value(), neutral);
    QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::NoOperation);

    // Apply commits the preview: the image is changed, the next step starts from it.
    s->setValue(value);
    click(QStringLiteral("pushButtonApply"));
    ZV_COMPARE_MAT(m_host.activePixels(), preview, 0);
    // After Apply the committed image, s_bakImg, holds the preview as well.
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, preview, 0);
    QVERIFY(core->m_bModified);
    QCOMPARE(s->value(), neutral);
    QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::NoOperation);
    s->setValue(value);
    // A second preview starts from the applied image, e.g. brightness 60 on top of the image
    // already brightened by 60.
    ZV_COMPARE_MAT(m_host.activePixels(), adjusted(name, value, preview), 0);
    // A cancel now goes back to the applied image, which stays changed.
    click(QStringLiteral("pushButtonCancel"));
    ZV_COMPARE_MAT(m_host.activePixels(), preview, 0);
    QVERIFY(core->m_bModified);
}

void tst_ZVHostTone::kindsStackAsTheModelStacksThem()
{
    const cv::Mat original = open(QStringLiteral("hdr_frame_01.png"));
    QVERIFY(!original.empty());
    // Gamma after brightness works on the brightened image; brightness again replaces nothing
    // of the gamma.
    slider(QStringLiteral("Brightness"))->setValue(40);
    slider(QStringLiteral("Gamma"))->setValue(150);
    const cv::Mat both = adjusted(QStringLiteral("Gamma"), 150, adjusted(QStringLiteral("Brightness"), 40, original));
    ZV_COMPARE_MAT(m_host.activePixels(), both, 0);
    QCOMPARE(slider(QStringLiteral("Brightness"))->value(), 40);
    click(QStringLiteral("pushButtonCancel"));
    ZV_COMPARE_MAT(m_host.activePixels(), original, 0);
    // After Cancel, every slider is back at its default: brightness 0, gamma 100.
    for (const char* name : {"Brightness", "Gamma"})
        QCOMPARE(slider(QString::fromLatin1(name))->value(), name == QByteArray("Gamma") ? 100 : 0);
}

void tst_ZVHostTone::cancelLeavesTheViewAsChangedAsItWas_data()
{
    QTest::addColumn<bool>("changedBefore");
    QTest::addColumn<QString>("ending");
    QTest::newRow("unchanged view, cancel") << false << "cancel";
    QTest::newRow("changed view, cancel") << true << "cancel";
    QTest::newRow("unchanged view, apply of a preview back at neutral") << false << "apply";
    QTest::newRow("changed view, apply of a preview back at neutral") << true << "apply";
    QTest::newRow("unchanged view, threshold unticked") << false << "untick";
}

void tst_ZVHostTone::cancelLeavesTheViewAsChangedAsItWas()
{
    QFETCH(bool, changedBefore);
    QFETCH(QString, ending);
    const cv::Mat original = open(QStringLiteral("edf_focus_02.png"));
    QVERIFY(!original.empty());
    ZVImgCore* core = activeCore();
    // Before the preview the view is either as opened or, in the changed rows, carrying an applied
    // contrast of 30.
    cv::Mat before = original;
    if (changedBefore) {
        slider(QStringLiteral("Contrast"))->setValue(30);
        click(QStringLiteral("pushButtonApply"));
        QVERIFY(core->m_bModified);
        before = m_host.activePixels();
    }
    // Ticking the threshold starts a preview; unticking must end it as Cancel does.
    if (ending == QLatin1String("untick")) {
        group(QStringLiteral("Threshold"))->setChecked(true);
        // The preview must differ from the image before it, or the later equality would prove
        // nothing.
        QVERIFY(cv::norm(m_host.activePixels(), before, cv::NORM_INF) > 0);
        group(QStringLiteral("Threshold"))->setChecked(false);
    } else {
        slider(QStringLiteral("Brightness"))->setValue(70);
        QVERIFY(cv::norm(m_host.activePixels(), before, cv::NORM_INF) > 0);
        // The slider goes back to 0 before Apply, so the Apply commits a preview that changes
        // nothing and must not set the changed mark.
        if (ending == QLatin1String("apply"))
            slider(QStringLiteral("Brightness"))->setValue(0);
        click(ending == QLatin1String("apply") ? QStringLiteral("pushButtonApply") : QStringLiteral("pushButtonCancel"));
    }
    ZV_COMPARE_MAT(m_host.activePixels(), before, 0);
    QCOMPARE(core->m_bModified, changedBefore);

    // An unchanged view closes without a question.
    ZVMessageBox::QueueTestAnswer(0);
    QVERIFY(m_host.trigger(QStringLiteral("actionCloseView")));
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question).size(), changedBefore ? 1 : 0);
    ZVHostFixture::clearMessages();
}

void tst_ZVHostTone::cancelKeepsAChangeMadeElsewhere_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("turned during the preview") << "actionRotate";
    QTest::newRow("smoothed and applied during the preview") << "smooth";
}

void tst_ZVHostTone::cancelKeepsAChangeMadeElsewhere()
{
    QFETCH(QString, change);
    const cv::Mat original = open(QStringLiteral("stitch_tile_01.png"));
    QVERIFY(!original.empty());
    ZVImgCore* core = activeCore();
    // A brightness preview at 40 is open while the other change is made.
    slider(QStringLiteral("Brightness"))->setValue(40);
    cv::Mat changed;
    if (change == QLatin1String("smooth")) {
        QWidget* smooth = m_host.imagePanel(QStringLiteral("CTRL_PLUGIN_IMG_SMOOTH"));
        ZV_FIND_CHILD(start, QCheckBox, smooth, "checkBox");
        ZV_FIND_CHILD(apply, QPushButton, smooth, "pushButtonApply");
        // The smoothing panel is on the image dock, which is raised so its checkbox is visible,
        // and the tone dock raised again afterwards.
        m_host.window()->GetDock(QStringLiteral("dockImage"))->raise();
        QTRY_VERIFY(start->isVisible());
        ZVTest::clickCheckBox(start);
        QTest::mouseClick(apply, Qt::LeftButton);
        // The committed image right after the smoothing Apply is what the cancel must keep.
        changed = ZVImgCore::s_bakImg.clone();
        m_host.window()->GetDock(QStringLiteral("dockTone"))->raise();
    } else {
        QVERIFY(m_host.trigger(change));
        cv::rotate(original, changed, cv::ROTATE_90_CLOCKWISE);
    }
    QVERIFY(core->m_bModified);

    // The preview goes; the change made meanwhile stays, and the view stays changed.
    click(QStringLiteral("pushButtonCancel"));
    // For the turn only the size is checked: a quarter turn swaps rows and columns, so a matching
    // size shows the turn survived the cancel.
    QCOMPARE(m_host.activePixels().size(), changed.size());
    if (change == QLatin1String("smooth"))
        ZV_COMPARE_MAT(m_host.activePixels(), changed, 0);
    QVERIFY(core->m_bModified);
}

void tst_ZVHostTone::cancelAfterASave_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<bool>("dyeAfter"); // a dye preview follows the save and is cancelled
    QTest::newRow("saved through the menu") << "actionSaveImageAs" << true << "Brightness" << false;
    QTest::newRow("saved through the view's save button") << "pushButtonSaveImage" << true << "Brightness" << false;
    QTest::newRow("save dialog cancelled") << "actionSaveImageAs" << false << "Brightness" << false;
    // One record for both panels: the save during the threshold preview counts for the dye
    // preview that follows it.
    QTest::newRow("threshold saved over its own file, then dyed and the dye cancelled")
        << "actionSaveImageAs" << true << "Threshold" << true;
}

void tst_ZVHostTone::cancelAfterASave()
{
    QFETCH(QString, control);
    QFETCH(bool, chooseFile);
    QFETCH(QString, preview);
    QFETCH(bool, dyeAfter);
    ZVHostDyeUI* dye = m_host.window()->GetDyeUI();
    QVERIFY(dye);
    // An own copy of the file when the save goes over it.
    QString own;
    cv::Mat original;
    if (dyeAfter) {
        // QFile::copy does not overwrite, so an earlier copy is removed first.
        own = QDir(m_host.scratch(QStringLiteral("own"))).filePath(QStringLiteral("h.png"));
        QFile::remove(own);
        QVERIFY(QFile::copy(m_host.samplePath(QStringLiteral("hdr_frame_03.png")), own));
        QCOMPARE(m_host.window()->OpenImages({own}), 1);
        original = m_host.activePixels();
    } else {
        original = open(QStringLiteral("hdr_frame_03.png"));
    }
    QVERIFY(!original.empty());
    ZVImgCore* core = activeCore();
    QVERIFY(!core->m_bModified);
    cv::Mat bright;
    if (preview == QLatin1String("Threshold")) {
        group(QStringLiteral("Threshold"))->setChecked(true);
        // Ticking the threshold previews with its shown values of 128 and 255, binary.
        bright = thresholded(original, 128, 255, cv::THRESH_BINARY);
    } else {
        slider(QStringLiteral("Brightness"))->setValue(90);
        bright = adjusted(QStringLiteral("Brightness"), 90, original);
    }

    // The save goes over the copied file in the dye row and to a fresh b.tif otherwise, removed
    // first so the existence check reflects this save only.
    const QString target = dyeAfter ? own : QDir(m_host.scratch(QStringLiteral("saved"))).filePath(QStringLiteral("b.tif"));
    if (!dyeAfter)
        QFile::remove(target);
    // No path chosen means the save dialog answers as cancelled.
    m_savePath = chooseFile ? target : QString();
    if (control.startsWith(QLatin1String("action"))) {
        QVERIFY(m_host.trigger(control));
    } else {
        // The view's save button belongs to the image stack, not to the panel.
        ZV_FIND_CHILD(save, QPushButton, ZVImgGetImageStack(), "pushButtonSaveImage");
        QTest::mouseClick(save, Qt::LeftButton);
    }
    // A file exists only when one was chosen.
    QCOMPARE(QFileInfo::exists(target), chooseFile);
    if (chooseFile) {
        // The file holds the preview's pixels, and the core's file path now names the saved file.
        ZV_COMPARE_MAT(ZVHostFixture::readImage(target), bright, 0);
        QCOMPARE(core->m_strFilePath, target);
    }

    // Cancel shows the image as last applied, which differs from the file written: the view
    // stays changed. Without a save it is as unchanged as before.
    if (dyeAfter) {
        // The dye preview takes the threshold preview's place; its Cancel ends the last preview.
        ZV_FIND_CHILD(green, QPushButton, dye, "pushButtonGreen");
        ZV_FIND_CHILD(dyeCancel, QPushButton, dye, "pushButtonCancel");
        QTest::mouseClick(green, Qt::LeftButton);
        // The dye preview shows in three channels.
        QCOMPARE(m_host.activePixels().channels(), 3);
        // The dye preview has ended the panel's threshold preview.
        QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::NoOperation);
        QTest::mouseClick(dyeCancel, Qt::LeftButton);
        // The dye's Cancel leaves the saved file as written.
        ZV_COMPARE_MAT(ZVHostFixture::readImage(target), bright, 0);
    } else {
        click(QStringLiteral("pushButtonCancel"));
    }
    // Every row ends with the view showing the image as opened, since no preview was ever applied.
    ZV_COMPARE_MAT(m_host.activePixels(), original, 0);
    // The view counts as changed exactly when a file was written, because it now differs from the
    // file it names.
    QCOMPARE(core->m_bModified, chooseFile);
    ZVHostFixture::clearMessages();
    ZVMessageBox::QueueTestAnswer(0);
    QVERIFY(m_host.trigger(QStringLiteral("actionCloseView")));
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question).size(), chooseFile ? 1 : 0);
    ZVHostFixture::clearMessages();
}

void tst_ZVHostTone::turnOrMirrorEndsThePreview_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<int>("flip"); // cv::flip code, or 2 for a quarter turn clockwise
    QTest::addColumn<bool>("comparing");
    // Each command pairs with the code the expected image is made with, and each is run during
    // both a brightness and a threshold preview.
    const struct
    {
        const char* action;
        int flip;
    } commands[] = {{"actionRotate", 2}, {"actionMirrorHorizontal", 1}, {"actionMirrorVertical", 0}};
    for (const auto& command : commands) {
        for (const char* preview : {"Brightness", "Threshold"})
            QTest::addRow("%s during a %s preview", command.action, preview)
                << command.action << preview << command.flip << false;
    }
    // A compare refuses the turn: the preview stays as it was.
    QTest::newRow("actionRotate refused during a compare") << "actionRotate" << "Brightness" << 2 << true;
}

void tst_ZVHostTone::turnOrMirrorEndsThePreview()
{
    QFETCH(QString, action);
    QFETCH(QString, preview);
    QFETCH(int, flip);
    QFETCH(bool, comparing);
    const cv::Mat original = open(QStringLiteral("stitch_tile_02.png"));
    QVERIFY(!original.empty());
    ZVImgCore* core = activeCore();
    if (preview == QLatin1String("Threshold"))
        group(QStringLiteral("Threshold"))->setChecked(true);
    else
        slider(preview)->setValue(80);
    // The preview must visibly differ from the original before the command is given.
    QVERIFY(cv::norm(m_host.activePixels(), original, cv::NORM_INF) > 0);
    if (comparing) {
        const cv::Mat previewed = m_host.activePixels();
        QVERIFY(m_host.trigger(QStringLiteral("actionCompare")));
        QVERIFY(ZVImgIsComparing());
        // During a compare the command is refused: same core, the preview still shown, the
        // committed image still the original, the slider still at 80.
        QVERIFY(m_host.trigger(action));
        QCOMPARE(activeCore(), core);
        ZV_COMPARE_MAT(m_host.activePixels(), previewed, 0);
        ZV_COMPARE_MAT(ZVImgCore::s_bakImg, original, 0);
        QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::Adjustment);
        QCOMPARE(slider(preview)->value(), 80);
        // The second trigger ends the compare.
        QVERIFY(m_host.trigger(QStringLiteral("actionCompare")));
        QVERIFY(!ZVImgIsComparing());
        // Its Cancel still brings the image back as it was, unchanged.
        click(QStringLiteral("pushButtonCancel"));
        ZV_COMPARE_MAT(m_host.activePixels(), original, 0);
        QVERIFY(!core->m_bModified);
        return;
    }

    // The preview ends as Cancel ends it, then the committed image turns or mirrors.
    QVERIFY(m_host.trigger(action));
    cv::Mat expected;
    // Code 2 stands for a quarter turn; otherwise cv::flip with 1 mirrors left to right and 0 top
    // to bottom.
    if (flip == 2)
        cv::rotate(original, expected, cv::ROTATE_90_CLOCKWISE);
    else
        cv::flip(original, expected, flip);
    ZV_COMPARE_MAT(m_host.activePixels(), expected, 0);
    // The turn or mirror is committed too, so s_bakImg matches the view.
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, expected, 0);
    QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::NoOperation);
    // The preview's values are reset in both the slider and the core's parameter block.
    QCOMPARE(slider(QStringLiteral("Brightness"))->value(), 0);
    QVERIFY(!group(QStringLiteral("Threshold"))->isChecked());
    QCOMPARE(activeCore()->GetImageParameter().tBrightness.nValue, 0);
    QVERIFY(core->m_bModified);

    // A Cancel now has nothing to take back; the turn or mirror stays, and so does its mark.
    click(QStringLiteral("pushButtonCancel"));
    ZV_COMPARE_MAT(m_host.activePixels(), expected, 0);
    QVERIFY(core->m_bModified);
}

void tst_ZVHostTone::thresholdPreviewCancelApply()
{
    const cv::Mat original = open(QStringLiteral("stitch_tile_03.png"));
    QVERIFY(!original.empty());
    ZVImgCore* core = activeCore();
    QGroupBox* threshold = group(QStringLiteral("Threshold"));
    // The threshold starts unticked, and its type box stays disabled until it is ticked.
    QVERIFY(threshold && !threshold->isChecked());
    ZV_FIND_CHILD(type, QComboBox, m_pPanel, "comboBoxThresholdType");
    QVERIFY(!type->isEnabled());

    // Ticking the box previews the threshold with the values shown.
    threshold->setChecked(true);
    QVERIFY(type->isEnabled());
    QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::Thresholding);
    // The first preview uses the default values of 128 and 255 with a binary threshold.
    ZV_COMPARE_MAT(m_host.activePixels(), thresholded(original, 128, 255, cv::THRESH_BINARY), 0);
    slider(QStringLiteral("Threshold"))->setValue(90);
    slider(QStringLiteral("Maximum"))->setValue(200);
    // The type box's items carry the OpenCV type as data, so the item is found with findData.
    type->setCurrentIndex(type->findData(int(cv::THRESH_TOZERO_INV)));
    ZV_COMPARE_MAT(m_host.activePixels(), thresholded(original, 90, 200, cv::THRESH_TOZERO_INV), 0);

    // Otsu's method finds the threshold: the box shows the one it used.
    type->setCurrentIndex(type->findData(int(cv::THRESH_BINARY | cv::THRESH_OTSU)));
    double used = 0;
    // With THRESH_OTSU, OpenCV ignores the 90 passed and returns the threshold it computed in
    // used.
    const cv::Mat otsu = thresholded(original, 90, 200, cv::THRESH_BINARY | cv::THRESH_OTSU, &used);
    ZV_COMPARE_MAT(m_host.activePixels(), otsu, 0);
    // The slider and number box show the computed threshold, compared after truncation to int.
    QCOMPARE(slider(QStringLiteral("Threshold"))->value(), int(used));
    QCOMPARE(m_pPanel->findChild<QSpinBox*>(QStringLiteral("spinBoxThreshold"))->value(), int(used));

    click(QStringLiteral("pushButtonCancel"));
    ZV_COMPARE_MAT(m_host.activePixels(), original, 0);
    QVERIFY(!threshold->isChecked());
    QVERIFY(!core->m_bModified);

    // Cancel unticked the box but kept its settings: ticking again and applying gives the Otsu
    // image.
    threshold->setChecked(true);
    click(QStringLiteral("pushButtonApply"));
    ZV_COMPARE_MAT(m_host.activePixels(), otsu, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, otsu, 0);
    QVERIFY(!threshold->isChecked());
    QVERIFY(core->m_bModified);
}

void tst_ZVHostTone::channelsPreviewApply_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("channel");
    // From the rows and the expected image: mode 0 clears the chosen channel, 1 keeps only it, 2
    // inverts all; channels follow OpenCV's blue, green, red order, so 2 is red.
    QTest::newRow("keep red only") << 1 << 2;
    QTest::newRow("clear green") << 0 << 1;
    QTest::newRow("invert") << 2 << 0;
}

void tst_ZVHostTone::channelsPreviewApply()
{
    QFETCH(int, mode);
    QFETCH(int, channel);
    const cv::Mat original = open(QStringLiteral("stitch_tile_04.png"));
    QVERIFY(!original.empty());
    ZV_FIND_CHILD(modes, QComboBox, m_pPanel, "comboBoxChannelMode");
    ZV_FIND_CHILD(channels, QComboBox, m_pPanel, "comboBoxChannel");
    group(QStringLiteral("Channels"))->setChecked(true);
    modes->setCurrentIndex(modes->findData(mode));
    // Inverting takes every plane: no channel to choose.
    QCOMPARE(channels->isEnabled(), mode != 2);
    if (mode != 2)
        channels->setCurrentIndex(channels->findData(channel));

    std::vector<cv::Mat> planes;
    cv::split(original, planes);
    // Mode 0 zeroes only the chosen plane, mode 1 every other plane; for "keep red only" (1, 2)
    // planes 0 and 1 are zeroed.
    for (int i = 0; i < 3; ++i) {
        if (mode == 2)
            planes[i] = 255 - planes[i];
        else if ((mode == 0) == (i == channel))
            planes[i].setTo(0);
    }
    cv::Mat expected;
    cv::merge(planes, expected);
    ZV_COMPARE_MAT(m_host.activePixels(), expected, 0);
    QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::Channels);

    click(QStringLiteral("pushButtonApply"));
    ZV_COMPARE_MAT(m_host.activePixels(), expected, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, expected, 0);
    QVERIFY(activeCore()->m_bModified);
    QVERIFY(!group(QStringLiteral("Channels"))->isChecked());
}

void tst_ZVHostTone::channelsNeedAColourImage()
{
    QVERIFY(!open(QStringLiteral("edf_focus_03.png")).empty());
    // Converting to 8-bit mono leaves the view with one channel.
    QVERIFY(m_host.trigger(QStringLiteral("actionColorMono8")));
    const cv::Mat grey = m_host.activePixels();
    QCOMPARE(grey.channels(), 1);
    group(QStringLiteral("Channels"))->setChecked(true);
    // Ticking channels on a grey image is refused with an About message, the box unticked again
    // and the pixels left as they were.
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About),
             QStringList{QStringLiteral("Colour Channels / The image has no colour channels.")});
    QVERIFY(!group(QStringLiteral("Channels"))->isChecked());
    QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::NoOperation);
    ZV_COMPARE_MAT(m_host.activePixels(), grey, 0);
}

void tst_ZVHostTone::oneKindOfOperationAtATime()
{
    const cv::Mat original = open(QStringLiteral("hdr_frame_04.png"));
    QVERIFY(!original.empty());
    slider(QStringLiteral("Brightness"))->setValue(50);
    // The threshold starts from the image as last applied: the brightness preview goes.
    group(QStringLiteral("Threshold"))->setChecked(true);
    QCOMPARE(slider(QStringLiteral("Brightness"))->value(), 0);
    QCOMPARE(activeCore()->GetImageParameter().tBrightness.nValue, 0);
    // The threshold works on the original, not on the brightened preview.
    ZV_COMPARE_MAT(m_host.activePixels(), thresholded(original, 128, 255, cv::THRESH_BINARY), 0);
    // And an adjustment drops the threshold preview in turn.
    slider(QStringLiteral("Saturation"))->setValue(-60);
    QVERIFY(!group(QStringLiteral("Threshold"))->isChecked());
    // The saturation preview also starts from the original, not from the threshold.
    ZV_COMPARE_MAT(m_host.activePixels(), adjusted(QStringLiteral("Saturation"), -60, original), 0);
    click(QStringLiteral("pushButtonCancel"));
    ZV_COMPARE_MAT(m_host.activePixels(), original, 0);
    QVERIFY(!activeCore()->m_bModified);
}

void tst_ZVHostTone::eachViewKeepsItsPreview()
{
    const QString first = m_host.samplePath(QStringLiteral("stitch_tile_05.png"));
    const QString second = m_host.samplePath(QStringLiteral("stitch_tile_06.png"));
    // The first view gets a brightness preview of 60 before the second is opened.
    const cv::Mat a = open(QStringLiteral("stitch_tile_05.png"));
    ZVImgCore* coreA = activeCore();
    slider(QStringLiteral("Brightness"))->setValue(60);

    const cv::Mat b = open(QStringLiteral("stitch_tile_06.png"));
    ZVImgCore* coreB = activeCore();
    QVERIFY(coreA != coreB);
    // The panel shows the second image's own values.
    QCOMPARE(slider(QStringLiteral("Brightness"))->value(), 0);
    QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::NoOperation);
    group(QStringLiteral("Threshold"))->setChecked(true);

    // Back on the first: its preview and its values, and Cancel brings it back unchanged.
    QVERIFY(m_host.clickStripTile(first));
    QCOMPARE(activeCore(), coreA);
    QCOMPARE(slider(QStringLiteral("Brightness"))->value(), 60);
    // The threshold box shows the first view's state, not the second view's tick.
    QVERIFY(!group(QStringLiteral("Threshold"))->isChecked());
    ZV_COMPARE_MAT(m_host.activePixels(), adjusted(QStringLiteral("Brightness"), 60, a), 0);
    click(QStringLiteral("pushButtonCancel"));
    ZV_COMPARE_MAT(m_host.activePixels(), a, 0);
    QVERIFY(!coreA->m_bModified);

    // The second kept its threshold preview.
    QVERIFY(m_host.clickStripTile(second));
    // Back on the second view, its threshold preview and tick come back as it left them.
    QVERIFY(group(QStringLiteral("Threshold"))->isChecked());
    QCOMPARE(m_pPanel->GetOperation(), ZVHostAdjustUI::Thresholding);
    ZV_COMPARE_MAT(m_host.activePixels(), thresholded(b, 128, 255, cv::THRESH_BINARY), 0);
    click(QStringLiteral("pushButtonCancel"));
    ZV_COMPARE_MAT(m_host.activePixels(), b, 0);
    QVERIFY(!coreB->m_bModified);
}

ZV_TEST_MAIN(tst_ZVHostTone)
#include "tst_zvhost_tone.moc"
