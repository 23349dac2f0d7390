/*
 * Drives ZVImgStackedWidget, the page stack of image views, through a shared ZVStackFixture. The
 * fixture opens images written to a temporary directory, records what the stack reports in
 * m_rec->log and stands in for the thumbnail strip. init() starts the fixture before each test and
 * cleanup() stops it after. In between, a test may replace the static save-dialog hook
 * s_fnGetSaveFileName, or turn ZVMessageBox test mode off and answer real modals through
 * ZVTest::onNextModal. The checks cover closing with and without save questions, compare mode,
 * zoom and layout, save-as paths and failures, cropping, rotation, and key bookkeeping against the
 * stack's pendingImageKey property.
 */
#include "ZVGlobalClass.h"
#include "ZVImgCompareFrame.h"
#include "ZVImgDrawView.h"
#include "ZVMessageBox.h"
#include "zvtest.h"
#include "zvviewdesktest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"

#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>

using ZVViewdeskTest::coreOf;
using ZVViewdeskTest::frameAt;

namespace
{
// Log line that ZVViewdeskTest::messages() yields for the unsaved-changes question asked when one
// view closes. ConfirmCloseAll names the image in its questions, so its tests spell out their own
// text.
const QString c_question = QStringLiteral("4 Warning / Do you want to save the changes?");
} // namespace

// Qt Test class: each private slot is a test function, and each *_data slot supplies the rows that
// its test reads with QFETCH.
class tst_ZVImgStackedWidget : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test; init() and cleanup() run around each row of each test.
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void closeView_data();
    void closeView();
    void parkBeforeActivate();
    void closeAll_data();
    void closeAll();
    void reactivationEmitsNothing();
    void zoom_data();
    void zoom();
    void layoutAtWidth1000();
    void toolsDrawn();
    void newViewDuringCompare();
    void closeActiveViewDuringCompare();
    void saveAs_data();
    void saveAs();
    void saveFailedWriteKeepsFile_data();
    void saveFailedWriteKeepsFile();
    void saveAsThroughDialog_data();
    void saveAsThroughDialog();
    void saveAsAsksBeforeReplacing_data();
    void saveAsAsksBeforeReplacing();
    void closeViewWithoutFile_data();
    void closeViewWithoutFile();
    void closeViewBackedOut_data();
    void closeViewBackedOut();
    void confirmCloseAll_data();
    void confirmCloseAll();
    void confirmCloseAllAsksAboutNewViews_data();
    void confirmCloseAllAsksAboutNewViews();
    void closeSurvivesModalSteps_data();
    void closeSurvivesModalSteps();
    void rotate();
    void cropByDrag();
    void relayedEvents();
    void pendingKeyTaken_data();
    void pendingKeyTaken();
    void droppedRequestKeepsKey();
    void emptyImageMakesNoView_data();
    void emptyImageMakesNoView();
    void eventTwoViewKeyedByStrip();
    void keysAfterCompare();
    void newViewFallsBackToBackup();

private:
    // Thin forwarders to the fixture; seed picks which generated pixels are written, so different
    // seeds give images that compare as different.
    QString writeImage(const QString& name, unsigned seed) { return m_fix.writeImage(name, seed); }
    int open(const QString& label, unsigned seed) { return m_fix.open(label, seed); }
    // Looks a view up by the key the fake strip assigned. It yields null when no page carries the
    // key, and keysAfterCompare shows it also finds views held inside a compare.
    ZVImgDrawFrame* frameOfKey(int key) { return m_stack->FindImageFrame(key); }
    // Calls FindImageFrame twice and yields null instead of dereferencing when the key names no
    // view.
    ZVImgMgr* mgrOfKey(int key) { return frameOfKey(key) ? frameOfKey(key)->GetImageManager() : nullptr; }

    // Declared before the references below so that it is constructed before they bind to its
    // members. Because they alias the unique_ptrs themselves, they follow every start() and stop()
    // without being rebound.
    ZVStackFixture m_fix;
    std::unique_ptr<QTemporaryDir>& m_dir = m_fix.dir;
    std::unique_ptr<ZVImgStackedWidget>& m_stack = m_fix.stack;
    std::unique_ptr<ZVStackRecorder>& m_rec = m_fix.rec;
    std::unique_ptr<ZVFakeStrip>& m_strip = m_fix.strip;
    // Pixels written for each opened image, keyed by file name such as "A.tif", and used as the
    // reference in every pixel comparison.
    QHash<QString, cv::Mat>& m_pixels = m_fix.pixels;
    // The hook as it was before any test ran. Each test's replacement lambda captures that test's
    // locals by reference, so cleanup() puts this back before those locals are gone.
    ZVImgStackedWidget::SaveFileDialog m_qtDialog;
};

void tst_ZVImgStackedWidget::initTestCase()
{
    m_qtDialog = ZVImgStackedWidget::s_fnGetSaveFileName;
    // Later tests that switch test mode off for a real box switch it back on before their checks,
    // so it holds at the start of every test.
    QVERIFY(ZVMessageBox::IsTestMode());
}

void tst_ZVImgStackedWidget::init()
{
    // start() gives a fresh directory, stack, recorder and strip. The global directory is then
    // pointed at that directory, and the message log and queued answers left by the previous test
    // are dropped.
    QVERIFY(m_fix.start());
    ZVGlobalClass::s_globalDirectory = m_dir->path();
    ZVMessageBox::ClearTestLog();
    ZVMessageBox::ClearTestAnswers();
    // Crop mode is a static that construction() and the crop tests turn on, so it would otherwise
    // leak into the next test.
    ZVImgMgr::s_bCrop = false;
}

void tst_ZVImgStackedWidget::cleanup()
{
    // Restored before stop() so no later code can call a lambda that refers to this test's
    // finished locals.
    ZVImgStackedWidget::s_fnGetSaveFileName = m_qtDialog;
    QVERIFY(m_fix.stop());
}

void tst_ZVImgStackedWidget::construction()
{
    ZV_FIND_CHILD(label, QLabel, m_stack, "zoomNumDisplayLabel");
    ZV_FIND_CHILD(save, QPushButton, m_stack, "pushButtonSaveImage");
    ZV_FIND_CHILD(crop, QPushButton, m_stack, "pushButtonImageCrop");
    ZV_FIND_CHILD(closeCompare, QPushButton, m_stack, "pushButtonCloseCompare");
    QVERIFY(label->text().isEmpty());
    // Both tool buttons are fixed 30 x 30 icon buttons; they have a tooltip but no text.
    QCOMPARE(save->size(), QSize(30, 30));
    QCOMPARE(crop->size(), QSize(30, 30));
    QCOMPARE(save->toolTip(), QStringLiteral("Save Image As..."));
    QCOMPARE(crop->toolTip(), QStringLiteral("Image Crop"));
    QVERIFY(save->text().isEmpty() && crop->text().isEmpty());
    // With no views, none of the tools are shown and there is no current image manager.
    QVERIFY(save->isHidden() && crop->isHidden() && closeCompare->isHidden());
    QCOMPARE(m_stack->count(), 0);
    QVERIFY(!m_stack->GetCurImgMgr());

    // The crop button turns the views' crop mode on.
    crop->click();
    QVERIFY(ZVImgMgr::s_bCrop);
}

void tst_ZVImgStackedWidget::closeView_data()
{
    // views is how many images are open (A, then B) and current is the index into them made
    // current. closed is the index of the one closed, and modified is its changed flag. answer is
    // the queued reply to the save question, and dialog is how the save dialog hook behaves.
    // expected is the recorder log, empty when the view must survive, and messages is the message
    // log.
    QTest::addColumn<int>("views");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("closed");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("messages");

    // Closing A while B is also open makes B current, and the strip is told key 2, which is B's
    // key.
    const QStringList closeA{"close", "activate B", "raise", "thumbnail 2", "event 12"};
    QTest::newRow("A current") << 2 << 0 << 0 << false << 0 << "" << closeA << QStringList();
    // Closing B leaves A current, so there is no "activate" entry and the strip is told key 1,
    // which is A's key.
    QTest::newRow("B while A is current") << 2 << 0 << 1 << false << 0 << ""
                                          << QStringList{"close", "raise", "thumbnail 1", "event 12"} << QStringList();
    // Closing the last view activates nothing, which the recorder logs as "activate null".
    QTest::newRow("only view") << 1 << 0 << 0 << false << 0 << "" << QStringList{"close", "activate null", "event 13"}
                               << QStringList();
    // Answering "no" closes exactly as an unchanged view does; only the logged question differs.
    QTest::newRow("modified, no") << 2 << 0 << 0 << true << 0 << "" << closeA << QStringList{c_question};
    // The hook would save here, so an existing saved.tif afterwards would show that Cancel still
    // reached the dialog.
    QTest::newRow("modified, cancel") << 2 << 0 << 0 << true << -1 << "save" << QStringList() << QStringList{c_question};
    // The user asked to keep the edits: a cancelled dialog keeps the view.
    QTest::newRow("modified, yes, dialog cancelled") << 2 << 0 << 0 << true << 1 << "cancel" << QStringList()
                                                     << QStringList{c_question};
    // The dialog returns a path inside a folder that does not exist, so the write fails, the
    // failure is reported and the view stays.
    QTest::newRow("modified, yes, save failed") << 2 << 0 << 0 << true << 1 << "fail" << QStringList()
                                                << QStringList{c_question, "1 Warning / Save image failed.\n{dir}/missing/saved.tif (No such file or directory)"};
    QTest::newRow("modified, yes, saved") << 2 << 0 << 0 << true << 1 << "save" << closeA << QStringList{c_question};
}

void tst_ZVImgStackedWidget::closeView()
{
    QFETCH(int, views);
    QFETCH(int, current);
    QFETCH(int, closed);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(QString, dialog);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, messages);

    // Keys come from the fake strip in opening order, which is why rows refer to views by index
    // instead of by key.
    QList<int> keys{open(QStringLiteral("A"), 1)};
    if (views > 1)
        keys << open(QStringLiteral("B"), 2);
    m_stack->slotSetCurrentView(keys.at(current));
    // A QPointer turns null when the frame is deleted, which is how the test sees whether the
    // close really destroyed it.
    QPointer<ZVImgDrawFrame> target = frameOfKey(keys.at(closed));
    ZVImgCore* core = coreOf(target);
    core->m_bModified = modified;
    const QString savedPath = m_dir->filePath(QStringLiteral("saved.tif"));
    // "fail" returns a path in a folder that does not exist, "save" returns saved.tif, and
    // anything else returns an empty string, which is how a cancelled dialog is reported.
    ZVImgStackedWidget::s_fnGetSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
        if (dialog == QLatin1String("fail"))
            return m_dir->filePath(QStringLiteral("missing/saved.tif"));
        if (dialog == QLatin1String("save"))
            return m_dir->filePath(QStringLiteral("saved.tif"));
        return QString();
    };
    ZVMessageBox::QueueTestAnswer(answer);
    // Cleared after setup so that only what the close itself reports is compared.
    m_rec->log.clear();

    m_stack->slotCloseImage(keys.at(closed));
    QCOMPARE(m_rec->log, expected);
    QCOMPARE(ZVViewdeskTest::messages(), messages.replaceInStrings(QStringLiteral("{dir}"), m_dir->path()));
    // Rows with an empty expected log are exactly the rows where the view must remain.
    const bool gone = !expected.isEmpty();
    QCOMPARE(target.isNull(), gone);
    QCOMPARE(m_stack->count(), gone ? views - 1 : views);
    if (!gone) {
        // The edits are kept and the view stays active.
        QVERIFY(core->m_bModified);
        QCOMPARE(m_rec->name(m_stack->GetCurImgMgr()), QStringLiteral("A"));
    }
    // A file appears only for "yes" with a working dialog. The "modified, cancel" row has a
    // working dialog but must not reach it.
    QCOMPARE(QFileInfo::exists(savedPath), dialog == QLatin1String("save") && answer == 1);
    if (QFileInfo::exists(savedPath))
        ZV_COMPARE_MAT(cv::imread(savedPath.toStdString(), cv::IMREAD_UNCHANGED), m_pixels.value("A.tif"), 0);
    // After the last view closes, the zoom label is blanked and the save button is hidden again.
    if (m_stack->count() == 0) {
        ZV_FIND_CHILD(label, QLabel, m_stack, "zoomNumDisplayLabel");
        ZV_FIND_CHILD(save, QPushButton, m_stack, "pushButtonSaveImage");
        QVERIFY(label->text().isEmpty());
        QVERIFY(save->isHidden());
        QVERIFY(!m_stack->GetCurImgMgr());
    }
}

void tst_ZVImgStackedWidget::parkBeforeActivate()
{
    const int a = open(QStringLiteral("A"), 1);
    const int b = open(QStringLiteral("B"), 2);
    ZVImgCore* coreA = coreOf(frameOfKey(a));
    ZVImgCore* coreB = coreOf(frameOfKey(b));

    // B becomes "reload pending" (state 3) while A holds the working pair with an edit.
    m_stack->slotSetCurrentView(a);
    // BeforeDealing loads A into the shared working pair s_curImg and s_bakImg.
    QVERIFY(coreA->BeforeDealing());
    m_stack->slotSetCurrentView(b);
    // Right after its first activation and before any BeforeDealing, B's m_nTempState is 0.
    QCOMPARE(coreB->m_nTempState, 0);
    QVERIFY(coreB->BeforeDealing());
    // Toggling A, B, A after B has dealt leaves B in the state the comment above describes.
    m_stack->slotSetCurrentView(a);
    m_stack->slotSetCurrentView(b);
    m_stack->slotSetCurrentView(a);
    QCOMPARE(coreB->m_nTempState, 3);
    QVERIFY(coreA->BeforeDealing());
    // Same 48 x 64 size as A's image, but different pixels, so the comparisons below can tell the
    // two apart.
    const cv::Mat edited = ZVTest::texture(48, 64, CV_8UC3, 77);
    ZVImgCore::s_curImg = edited.clone();

    // Switching to B: A's edit is parked before B's pixels are read into the working pair.
    m_stack->slotSetCurrentView(b);
    // A's edit now lives in A's own image, while the working pair holds B's file pixels.
    ZV_COMPARE_MAT(coreA->GetMat(), edited, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, m_pixels.value("B.tif"), 0);
    m_stack->slotSetCurrentView(a);
    QVERIFY(coreA->BeforeDealing());
    // Back on A, the working image is A's parked edit and the backup is A's pixels as written to
    // disk.
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, edited, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, m_pixels.value("A.tif"), 0);
}

void tst_ZVImgStackedWidget::closeAll_data()
{
    // comparing starts a compare of two views before everything closes; expected is the recorder
    // log of the close-all.
    QTest::addColumn<bool>("comparing");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("three views") << false << QStringList{"activate null", "event 13"};
    QTest::newRow("three views, two compared")
        << true << QStringList{"activate null", "event 13", "compare menu 1 0"};
}

void tst_ZVImgStackedWidget::closeAll()
{
    QFETCH(bool, comparing);
    QFETCH(QStringList, expected);
    QList<QPointer<ZVImgDrawFrame>> frames;
    for (const QString& label : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        // Seeds 1, 2 and 3 give three distinct images A, B and C.
        const int key = open(label, uint(frames.size() + 1));
        frames << frameOfKey(key);
        // Every view is changed, yet no message is expected below: closing all asks no save
        // questions.
        coreOf(frames.last())->m_bModified = true;
    }
    if (comparing) {
        // Starts a compare, after which the compare frame exists until the close-all removes it.
        m_stack->Compare(1);
        QVERIFY(m_stack->GetCompareFrame());
    }
    m_rec->log.clear();

    m_stack->slotCloseAllImage();
    QCOMPARE(m_rec->log, expected);
    QVERIFY(ZVViewdeskTest::messages().isEmpty());
    QCOMPARE(m_stack->count(), 0);
    // The compare frame goes along with the views, and its close button is hidden again.
    QVERIFY(!m_stack->GetCompareFrame());
    for (const QPointer<ZVImgDrawFrame>& frame : qAsConst(frames))
        QVERIFY(frame.isNull());
    ZV_FIND_CHILD(closeCompare, QPushButton, m_stack, "pushButtonCloseCompare");
    QVERIFY(closeCompare->isHidden());
}

void tst_ZVImgStackedWidget::reactivationEmitsNothing()
{
    open(QStringLiteral("A"), 1);
    const int b = open(QStringLiteral("B"), 2);
    m_rec->log.clear();
    // B is already current after opening, so activating its controls again reports nothing.
    m_stack->ActivateControlUI(frameOfKey(b));
    QVERIFY(m_rec->log.isEmpty());
    m_stack->slotSetCurrentView(b);
    // Selecting the already-current view still raises the stack, and nothing else is reported.
    QCOMPARE(m_rec->log, QStringList{"raise"});
    // A key no page carries only raises the view too.
    m_rec->log.clear();
    m_stack->slotSetCurrentView(99);
    QCOMPARE(m_rec->log, QStringList{"raise"});
    QCOMPARE(m_rec->name(m_stack->GetCurImgMgr()), QStringLiteral("B"));
}

void tst_ZVImgStackedWidget::zoom_data()
{
    // comparing runs the zoom with a compare started; type is passed to SetZoomType, from is the
    // scale before, and expected and label are the scale and label text afterwards.
    QTest::addColumn<bool>("comparing");
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("from");
    QTest::addColumn<float>("expected");
    QTest::addColumn<QString>("label");
    for (bool comparing : {false, true}) {
        const char* mode = comparing ? "during a compare" : "one view";
        // Zooming in or out moves the scale by 0.25 from 1.0; addRow takes a printf format, so the
        // 100 % row writes %%.
        QTest::addRow("0, in, %s", mode) << comparing << 0 << 1.0f << 1.25f << "125.00 %";
        QTest::addRow("1, out, %s", mode) << comparing << 1 << 1.0f << 0.75f << "75.00 %";
        QTest::addRow("2, 100 %%, %s", mode) << comparing << 2 << 0.5f << 1.0f << "100.00 %";
        // 64 x 48 in 800 x 600.
        QTest::addRow("3, fit, %s", mode) << comparing << 3 << 1.0f << 12.5f << "1250.00 %";
        // An unhandled type leaves the scale at 1.0, and the label still shows it.
        QTest::addRow("7, nothing, %s", mode) << comparing << 7 << 1.0f << 1.0f << "100.00 %";
    }
}

void tst_ZVImgStackedWidget::zoom()
{
    QFETCH(bool, comparing);
    QFETCH(int, type);
    QFETCH(float, from);
    QFETCH(float, expected);
    QFETCH(QString, label);
    const int a = open(QStringLiteral("A"), 1);
    ZVImgDrawFrame* frame = frameOfKey(a);
    ZVImgMgr* mgr = frame->GetImageManager();
    // Sets the starting scale through the frame so that both the manager and the view begin at
    // from.
    frame->SetShowScaling(from);
    if (comparing)
        m_stack->Compare(-1);
    const float before = mgr->GetShowScaling();
    const double viewBefore = frame->GetImgDrawView()->GetDisplayScale();

    m_stack->SetZoomType(type);
    ZV_FIND_CHILD(zoomLabel, QLabel, m_stack, "zoomNumDisplayLabel");
    // During a compare the zoom touches neither the manager nor the view. The test returns before
    // the label check, so that check applies only outside a compare.
    if (comparing) {
        QCOMPARE(mgr->GetShowScaling(), before);
        QCOMPARE(frame->GetImgDrawView()->GetDisplayScale(), viewBefore);
        return;
    }
    QCOMPARE(mgr->GetShowScaling(), expected);
    QCOMPARE(frame->GetImgDrawView()->GetDisplayScale(), double(expected));
    QCOMPARE(zoomLabel->text(), label);
}

void tst_ZVImgStackedWidget::layoutAtWidth1000()
{
    open(QStringLiteral("A"), 1);
    QVERIFY(ZVTest::showAndWait(m_stack.get()));
    m_stack->resize(1000, 700);
    // Waits until the resize has been applied before reading the tools' geometry.
    QTRY_COMPARE(m_stack->width(), 1000);
    ZV_FIND_CHILD(label, QLabel, m_stack, "zoomNumDisplayLabel");
    ZV_FIND_CHILD(save, QPushButton, m_stack, "pushButtonSaveImage");
    ZV_FIND_CHILD(crop, QPushButton, m_stack, "pushButtonImageCrop");
    ZV_FIND_CHILD(closeCompare, QPushButton, m_stack, "pushButtonCloseCompare");
    // The label is right-aligned: 850 + 150 = 1000. The save button sits at 950, so its right edge
    // at 980 leaves 20 px to the stack's edge.
    QCOMPARE(label->geometry(), QRect(850, 0, 150, 40));
    QCOMPARE(save->geometry(), QRect(950, 10, 30, 30));
    // The compare close button takes the save button's place; only one of them is visible at a
    // time.
    QCOMPARE(closeCompare->geometry(), QRect(950, 10, 30, 30));
    QCOMPARE(crop->geometry(), QRect(950, 40, 30, 30));
    QVERIFY(save->isVisible() && crop->isVisible() && !closeCompare->isVisible());
    // The current view is fitted to the new size: 64 x 48 in 1000 x 700.
    QCOMPARE(m_stack->GetCurImgMgr()->GetShowScaling(), 700.0f / 48.0f);
}

void tst_ZVImgStackedWidget::toolsDrawn()
{
    // The first two arguments of specimen are height and width, so A is 900 wide and 600 tall, and
    // B, opened last, is 640 wide and 480 tall.
    m_fix.open(QStringLiteral("A"), ZVViewdeskTest::specimen(600, 900, 3));
    m_fix.open(QStringLiteral("B"), ZVViewdeskTest::specimen(480, 640, 4));
    m_stack->resize(900, 600);
    // Shown at 900 x 600, B (the current view) is fitted: 640 x 480 at 125 %.
    QVERIFY(ZVTest::showAndWait(m_stack.get()));
    const QImage shot = m_stack->grab().toImage();
    // Setting ZV_GRAB_DIR saves the grabbed picture as stack.png for inspection by eye; the checks
    // below do not depend on it.
    if (qEnvironmentVariableIsSet("ZV_GRAB_DIR"))
        shot.save(qEnvironmentVariable("ZV_GRAB_DIR") + QStringLiteral("/stack.png"));

    ZV_FIND_CHILD(label, QLabel, m_stack, "zoomNumDisplayLabel");
    ZV_FIND_CHILD(crop, QPushButton, m_stack, "pushButtonImageCrop");
    // Fitting 640 x 480 into 900 x 600 takes min(900 / 640 ≈ 1.41, 600 / 480 = 1.25) = 1.25, which
    // the label shows as 125.00 %.
    QCOMPARE(label->text(), QStringLiteral("125.00 %"));
    // The label's text and the crop glyph are drawn over the image.
    auto dark = [&shot](const QRect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += shot.pixelColor(x, y).lightness() < 80 ? 1 : 0;
        return n;
    };
    // Leaves out the rightmost 60 px of the label, where the save and crop buttons overlap it.
    QVERIFY(dark(label->geometry().adjusted(0, 0, -60, 0)) > 20);
    // The light text itself.
    int light = 0;
    // Rows 10 to 39 over the first 80 px of the label hold the light glyphs of its text.
    for (int y = 10; y < 40; ++y)
        for (int x = label->x(); x < label->x() + 80; ++x)
            light += shot.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    QVERIFY(light > 20);
    // Inset by 6 px on each side, so the count covers the crop icon and not the button's border.
    QVERIFY(dark(crop->geometry().adjusted(6, 6, -6, -6)) > 10);
}

void tst_ZVImgStackedWidget::newViewDuringCompare()
{
    const int a = open(QStringLiteral("A"), 1);
    open(QStringLiteral("B"), 2);
    m_stack->Compare(a);
    ZVImgCompareFrame* compare = m_stack->GetCompareFrame();
    QVERIFY(compare);
    // Starting a compare makes the compare frame the current page.
    QCOMPARE(m_stack->currentWidget(), compare);
    m_rec->log.clear();

    // Image event 2: a new active view in front of the compare.
    cv::Mat made = ZVTest::texture(30, 40, CV_8UC3, 9);
    m_stack->CreateImageView(&made);
    ZVImgDrawFrame* made1 = frameAt(m_stack.get(), m_stack->currentIndex());
    QVERIFY(made1);
    // A and B took keys 1 and 2 from the strip, so the view made from pixels gets key 3.
    QCOMPARE(made1->GetImageKey(), 3);
    QCOMPARE(m_stack->GetCurImgMgr(), made1->GetImageManager());
    QCOMPARE(m_rec->log, (QStringList{"activate ?", "add"}));
    // The texture has 30 rows and 40 columns, so its thumbnail is 40 x 30.
    QCOMPARE(m_rec->lastThumbnail.size(), QSize(40, 30));
    // The new view is placed after the compare, which stays at index 0.
    QCOMPARE(m_stack->indexOf(compare), 0);

    // A view opened from the strip during a compare only joins the pages.
    m_rec->log.clear();
    // C lands at index 2, after the compare and the new view; nothing is reported and the current
    // view stays where it was.
    const int c = open(QStringLiteral("C"), 3);
    QCOMPARE(m_stack->currentWidget(), made1);
    QCOMPARE(m_stack->indexOf(frameOfKey(c)), 2);
    QVERIFY(m_rec->log.isEmpty());
    QCOMPARE(m_stack->GetCurImgMgr(), made1->GetImageManager());
}

void tst_ZVImgStackedWidget::closeActiveViewDuringCompare()
{
    const int a = open(QStringLiteral("A"), 1);
    open(QStringLiteral("B"), 2);
    m_stack->Compare(a);
    cv::Mat made = ZVTest::texture(30, 40, CV_8UC3, 9);
    m_stack->CreateImageView(&made);
    QPointer<ZVImgDrawFrame> active = frameAt(m_stack.get(), m_stack->currentIndex());
    // Gives the new view a name in the recorder so that the check below can identify the current
    // manager.
    m_rec->names.insert(active->GetImageManager(), QStringLiteral("N"));
    QCOMPARE(m_rec->name(m_stack->GetCurImgMgr()), QStringLiteral("N"));
    m_rec->log.clear();

    // The compare's active side (A, on the right) is what the strip highlights.
    m_stack->slotCloseImage(active->GetImageKey());
    QVERIFY(active.isNull());
    // After the close, the strip is told key a, the side of the compare it highlights, and no view
    // is active.
    QCOMPARE(m_rec->log, (QStringList{"close", "activate null", "raise", QStringLiteral("thumbnail %1").arg(a), "event 12"}));
    QVERIFY(!m_stack->GetCurImgMgr());
    // The compare becomes the shown page again, and its close button is visible.
    QCOMPARE(m_stack->currentWidget(), m_stack->GetCompareFrame());
    ZV_FIND_CHILD(closeCompare, QPushButton, m_stack, "pushButtonCloseCompare");
    QVERIFY(!closeCompare->isHidden());
}

void tst_ZVImgStackedWidget::saveAs_data()
{
    // answer is the name the dialog hook returns, relative to the directory; a null string stands
    // for a cancelled dialog. chosenFilter, when set, is written back as the selected filter.
    // written is the file expected on disk, empty when nothing may be written.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("chosenFilter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("messages");
    const QStringList success{"1 Save / Save image success."};
    QTest::newRow("TIFF filter") << "out.tif" << QString() << "out.tif" << success;
    QTest::newRow("PNG filter") << "out.png" << "PNG Files(*.png)" << "out.png" << success;
    QTest::newRow("JPEG filter") << "out.jpg" << "JPEG Files(*.jpg *.jpeg)" << "out.jpg" << success;
    // A typed .bmp suffix wins over the PNG filter that was chosen.
    QTest::newRow("suffix typed") << "out.bmp" << "PNG Files(*.png)" << "out.bmp" << success;
    // The name returned is the name written: the stack adds no suffix of its own, so a name the
    // dialog never asked about is never written.
    QTest::newRow("no suffix returned") << "out" << QString() << QString()
                                        << QStringList{"1 Warning / Save image failed.\n{dir}/out (a name without suffix names no format)"};
    // Kept as typed, a suffix that names no image format fails before anything is written.
    QTest::newRow("scan.v2") << "scan.v2" << QString() << QString()
                             << QStringList{"1 Warning / Save image failed.\n{dir}/scan.v2 (.v2 is not a format this program writes)"};
    // Cancelling writes nothing and reports nothing.
    QTest::newRow("cancelled") << QString() << QString() << QString() << QStringList();
    QTest::newRow("write fails") << "missing/out.tif" << QString() << QString()
                                 << QStringList{"1 Warning / Save image failed.\n{dir}/missing/out.tif (No such file or directory)"};
}

void tst_ZVImgStackedWidget::saveAs()
{
    QFETCH(QString, answer);
    QFETCH(QString, chosenFilter);
    QFETCH(QString, written);
    QFETCH(QStringList, messages);
    const int a = open(QStringLiteral("A"), 1);
    ZVImgCore* core = coreOf(frameOfKey(a));
    core->m_bModified = true;
    const QString original = core->m_strFilePath;
    QStringList asked;
    ZVImgStackedWidget::s_fnGetSaveFileName = [&](QWidget* parent, const QString& caption, const QString& start,
                                                   const QString& filters, QString* selected) {
        // Records every argument: whether the parent is null, as "1" or "0", then the caption, the
        // start path, the filter list and the preselected filter.
        asked << QString::number(parent == nullptr) << caption << start << filters << *selected;
        if (!chosenFilter.isEmpty())
            *selected = chosenFilter;
        // A null answer becomes an empty string, which the stack treats as a cancelled dialog.
        return answer.isNull() ? QString() : m_dir->filePath(answer);
    };

    ZV_FIND_CHILD(save, QPushButton, m_stack, "pushButtonSaveImage");
    save->click();
    // The dialog starts in the global directory at the view's file name, joined with a double
    // slash, with TIFF preselected.
    QCOMPARE(asked, (QStringList{"1", "Save image", m_dir->path() + "//A.tif",
                                 "BMP Files(*.bmp);; JPEG Files(*.jpg *.jpeg);; TIFF Files(*.tif *.tiff);; PNG Files(*.png)",
                                 "TIFF Files(*.tif *.tiff)"}));
    QCOMPARE(ZVViewdeskTest::messages(), messages.replaceInStrings(QStringLiteral("{dir}"), m_dir->path()));
    // When nothing is written, the view keeps its path and its changed flag, and the directory
    // still holds only A.tif.
    if (written.isEmpty()) {
        QCOMPARE(core->m_strFilePath, original);
        QVERIFY(core->m_bModified);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"A.tif"});
        return;
    }
    const QString path = m_dir->filePath(written);
    // A successful save points the view at the new file and clears its changed flag.
    QCOMPARE(core->m_strFilePath, path);
    QVERIFY(!core->m_bModified);
    const cv::Mat back = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
    const cv::Mat& pixels = m_pixels["A.tif"];
    // JPEG is lossy, so only the size and the mean of channel 1, within 4 levels, are compared.
    if (written.endsWith(QLatin1String(".jpg"))) {
        // Lossy: the size and the mean of the picture.
        QCOMPARE(back.size(), pixels.size());
        QVERIFY(std::abs(cv::mean(back)[1] - cv::mean(pixels)[1]) < 4.0);
        return;
    }
    ZV_COMPARE_MAT(back, pixels, 0);
}

void tst_ZVImgStackedWidget::saveFailedWriteKeepsFile_data()
{
    ZVTest::addWriteFailureRows();
}

// A save over an earlier file that cannot be written whole keeps that file, keeps the view
// changed and names the file and why.
void tst_ZVImgStackedWidget::saveFailedWriteKeepsFile()
{
    QFETCH(ZVTest::WriteFailure, failure);
    // Opens A with explicit dimensions, 48 and 64, matching the size used elsewhere.
    const int a = m_fix.open(QStringLiteral("A"), 1, 48, 64);
    ZVImgCore* core = coreOf(frameOfKey(a));
    const QString path = m_dir->filePath(QStringLiteral("out.tif"));
    ZVImgStackedWidget::s_fnGetSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return path; };
    ZV_FIND_CHILD(save, QPushButton, m_stack, "pushButtonSaveImage");
    // The first save succeeds and writes the earlier out.tif that the failed save must leave
    // alone.
    save->click();
    const QByteArray earlier = ZVTest::fileBytes(path);
    // The earlier file must be larger than the 2048 passed to ZV_WRITE_FAILURE below.
    QVERIFY(earlier.size() > 2048);
    // The successful save cleared the flag, so it is set again to show that a failed save keeps
    // it.
    core->m_bModified = true;
    // Drops the success message of the first save, so only the failure is compared.
    ZVMessageBox::ClearTestLog();
    QString reason;
    {
        ZV_WRITE_FAILURE(scope, failure, m_dir->path(), 2048);
        save->click();
        // The failure scope is ended before its reason is read, and before the file checks below.
        scope.end();
        reason = scope.reason();
    }
    QCOMPARE(ZVTest::fileBytes(path), earlier);
    QVERIFY(core->m_bModified);
    // No temporary or partial file may be left beside A.tif and out.tif.
    QCOMPARE(ZVTest::strayFiles(m_dir->path(), {"A.tif", "out.tif"}), QStringList());
    QCOMPARE(ZVViewdeskTest::messages(), QStringList{QStringLiteral("1 Warning / Save image failed.\n%1 (%2)").arg(path, reason)});
}

void tst_ZVImgStackedWidget::saveAsThroughDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // With the TIFF filter selected, a name without a usable suffix gets .tif. A trailing dot
    // counts as no suffix, and a dot in a folder name is not taken as one.
    QTest::newRow("no suffix") << "typed" << "typed.tif";
    QTest::newRow("ending in a dot") << "plain." << "plain.tif";
    QTest::newRow("dot in a folder") << "run.3/scan" << "run.3/scan.tif";
}

void tst_ZVImgStackedWidget::saveAsThroughDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    // The run.3 folder has to exist for the dialog to accept a path inside it.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("run.3")));
    open(QStringLiteral("A"), 1);
    QString title;
    QString filter;
    // Runs inside the real QFileDialog's event loop: it records the title and filter, types the
    // full path and accepts.
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        filter = dialog->selectedNameFilter();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(m_dir->filePath(typed));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    m_stack->slotSaveImageAs();
    // Zero pending actions shows that the handler actually ran against the dialog.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    QCOMPARE(title, QStringLiteral("Save image"));
    QCOMPARE(filter, QStringLiteral("TIFF Files(*.tif *.tiff)"));
    QVERIFY(QFileInfo::exists(m_dir->filePath(written)));
    // Only A is open, so page 0 is A's view, now pointing at the written file.
    QCOMPARE(coreOf(frameAt(m_stack.get(), 0))->m_strFilePath, m_dir->filePath(written));
    QCOMPARE(ZVViewdeskTest::messages(), QStringList{"1 Save / Save image success."});
}

void tst_ZVImgStackedWidget::saveAsAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("asked");
    // The TIFF rows are asked because typed becomes typed.tif. When PNG is chosen the name becomes
    // typed.png, so an existing typed.tif is not what would be replaced.
    QTest::newRow("TIFF, typed.tif exists") << QString() << "typed.tif" << true;
    QTest::newRow("PNG chosen, typed.png exists") << "PNG Files(*.png)" << "typed.png" << true;
    QTest::newRow("PNG chosen, only typed.tif exists") << "PNG Files(*.png)" << "typed.tif" << false;
}

void tst_ZVImgStackedWidget::saveAsAsksBeforeReplacing()
{
    QFETCH(QString, filter);
    QFETCH(QString, existing);
    QFETCH(bool, asked);
    open(QStringLiteral("A"), 1);
    const QString old = m_dir->filePath(existing);
    // Stands for a user's file that must survive whatever the dialog does.
    QFile file(old);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("the user's own file");
    file.close();

    // "typed" without a suffix in the real dialog: its question names the file that would be
    // replaced; "No" leaves the dialog open, which is then cancelled.
    QString question;
    bool stillOpen = false;
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        if (!filter.isEmpty()) {
            // As a user switches the filter: from the keyboard, which reports the choice.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            // Bounded by the number of entries, it presses Down until the combo shows the wanted
            // filter.
            for (int i = 0; i < types->count() && types->currentText() != filter; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(dialog->selectedNameFilter(), filter);
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(m_dir->filePath(QStringLiteral("typed")));
        // Answers the replace question, if one appears within 500 ms, with a reject, which leaves
        // the file dialog open.
        ZVTest::onNextModal([&](QWidget* box) {
            question = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
            QMetaObject::invokeMethod(box, "reject");
        }, 500);
        QMetaObject::invokeMethod(dialog, "accept");
        // The dialog is still visible after accept only when the replace question was asked and
        // refused.
        stillOpen = dialog->isVisible();
        if (stillOpen)
            QMetaObject::invokeMethod(dialog, "reject");
    });
    m_stack->slotSaveImageAs();
    // Waits for both the dialog action and the question action to finish.
    QTRY_COMPARE(ZVTest::pendingModalActions(), 0);
    QCOMPARE(stillOpen, asked);
    if (asked) {
        // The question names the file that would be replaced, typed.tif or typed.png.
        QVERIFY2(question.startsWith(existing), qPrintable(question));
        QCOMPARE(ZVViewdeskTest::messages(), QStringList());
    }
    file.open(QIODevice::ReadOnly);
    // Whatever happened, the user's file keeps its bytes.
    QCOMPARE(file.readAll(), QByteArray("the user's own file"));
}

void tst_ZVImgStackedWidget::closeViewWithoutFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("closed");
    // The same answers as closeView, for a view with no file. A failing or cancelled save keeps it
    // just as it would keep a file-backed one.
    QTest::newRow("no") << 0 << "" << true;
    QTest::newRow("cancel") << -1 << "save" << false;
    QTest::newRow("yes, dialog cancelled") << 1 << "cancel" << false;
    QTest::newRow("yes, save failed") << 1 << "fail" << false;
    QTest::newRow("yes, saved") << 1 << "save" << true;
}

void tst_ZVImgStackedWidget::closeViewWithoutFile()
{
    QFETCH(int, answer);
    QFETCH(QString, dialog);
    QFETCH(bool, closed);
    // A merge result, a crop or a conversion exists nowhere on disk and is not marked changed.
    open(QStringLiteral("A"), 1);
    cv::Mat made = ZVTest::texture(30, 40, CV_8UC3, 9);
    m_stack->CreateImageView(&made);
    QPointer<ZVImgDrawFrame> frame = frameAt(m_stack.get(), m_stack->currentIndex());
    // A view made from pixels has no path and is not flagged as changed, yet it is asked about
    // below.
    QVERIFY(coreOf(frame)->m_strFilePath.isEmpty());
    QVERIFY(!coreOf(frame)->m_bModified);
    ZVImgStackedWidget::s_fnGetSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
        if (dialog == QLatin1String("fail"))
            return m_dir->filePath(QStringLiteral("missing/made.png"));
        if (dialog == QLatin1String("save"))
            return m_dir->filePath(QStringLiteral("made.png"));
        return QString();
    };
    ZVMessageBox::QueueTestAnswer(answer);

    m_stack->slotCloseImage(frame->GetImageKey());
    QCOMPARE(ZVViewdeskTest::messages().value(0), c_question);
    QCOMPARE(frame.isNull(), closed);
    // Open are A and the made view, so a close leaves 1 page and a refusal leaves 2.
    QCOMPARE(m_stack->count(), closed ? 1 : 2);
    QCOMPARE(QFileInfo::exists(m_dir->filePath(QStringLiteral("made.png"))), dialog == QLatin1String("save") && answer == 1);
    if (dialog == QLatin1String("save") && answer == 1)
        ZV_COMPARE_MAT(cv::imread(m_dir->filePath(QStringLiteral("made.png")).toStdString()), made, 0);
}

void tst_ZVImgStackedWidget::closeViewBackedOut_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("box closed") << "close";
}

void tst_ZVImgStackedWidget::closeViewBackedOut()
{
    QFETCH(QString, how);
    const int a = open(QStringLiteral("A"), 1);
    open(QStringLiteral("B"), 2);
    m_stack->slotSetCurrentView(a);
    QPointer<ZVImgDrawFrame> frame = frameOfKey(a);
    coreOf(frame)->m_bModified = true;
    // Counts save dialog calls; backing out of the question must never reach the dialog.
    int dialogs = 0;
    ZVImgStackedWidget::s_fnGetSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
        ++dialogs;
        return m_dir->filePath(QStringLiteral("saved.tif"));
    };
    // The real question box, as the user sees it.
    ZVMessageBox::SetTestMode(false);
    QString text;
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = box->windowTitle() + QStringLiteral(" / ") + box->text();
        // Falls back to closing the box if it has no Cancel button.
        if (how == QLatin1String("cancel") && box->button(QMessageBox::Cancel))
            box->button(QMessageBox::Cancel)->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    m_rec->log.clear();
    m_stack->slotCloseImage(a);
    // Test mode is switched back on before any check, because a failing check returns early and
    // would leave it off for later tests.
    ZVMessageBox::SetTestMode(true);
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    QCOMPARE(text, QStringLiteral("Warning / Do you want to save the changes?"));
    // The view stays as it was: open, active, changed, and nothing saved.
    QVERIFY(!frame.isNull());
    QCOMPARE(m_stack->count(), 2);
    QVERIFY(m_rec->log.isEmpty());
    QCOMPARE(m_stack->GetCurImgMgr(), frame->GetImageManager());
    QVERIFY(coreOf(frame)->m_bModified);
    QCOMPARE(dialogs, 0);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("saved.tif"))));
}

void tst_ZVImgStackedWidget::confirmCloseAll_data()
{
    // answers are queued in order, one for each question asked. dialog is how the save hook
    // behaves, and confirmed is what ConfirmCloseAll returns.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("no to both") << QList<int>{0, 0} << "" << true;
    QTest::newRow("cancel") << QList<int>{-1} << "save" << false;
    QTest::newRow("no, then cancel") << QList<int>{0, -1} << "save" << false;
    QTest::newRow("yes, saved") << QList<int>{1, 1} << "save" << true;
    QTest::newRow("yes, dialog cancelled") << QList<int>{1} << "cancel" << false;
    QTest::newRow("yes, save failed") << QList<int>{1} << "fail" << false;
}

void tst_ZVImgStackedWidget::confirmCloseAll()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, dialog);
    QFETCH(bool, confirmed);
    // A changed, B unchanged, and a view made from pixels.
    const int a = open(QStringLiteral("A"), 1);
    open(QStringLiteral("B"), 2);
    coreOf(frameOfKey(a))->m_bModified = true;
    cv::Mat made = ZVTest::texture(30, 40, CV_8UC3, 9);
    m_stack->CreateImageView(&made);
    int saves = 0;
    // With "save", the counter names the files saved1.png, saved2.png and so on, so the saves do
    // not overwrite each other.
    ZVImgStackedWidget::s_fnGetSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
        ++saves;
        if (dialog == QLatin1String("fail"))
            return m_dir->filePath(QStringLiteral("missing/x.png"));
        if (dialog == QLatin1String("save"))
            return m_dir->filePath(QStringLiteral("saved%1.png").arg(saves));
        return QString();
    };
    for (int answer : answers)
        ZVMessageBox::QueueTestAnswer(answer);
    QWidget parent;

    QCOMPARE(m_stack->ConfirmCloseAll(&parent), confirmed);
    // B is unchanged, so only A and the view made from pixels are asked about.
    QStringList expected{"4 Warning / Do you want to save the changes to A.tif?",
                         "4 Warning / Do you want to save the changes to an untitled image?"};
    // A failed save of A stops the round before the second question is asked.
    if (dialog == QLatin1String("fail"))
        expected = QStringList{expected.first(), "1 Warning / Save image failed.\n" + m_dir->filePath("missing/x.png")
                                                     + " (No such file or directory)"};
    else if (!confirmed)
        expected = expected.mid(0, answers.size());
    QCOMPARE(ZVViewdeskTest::messages(), expected);
    QCOMPARE(ZVMessageBox::GetTestLog().first().parent, &parent);
    // It only asks: every view is still there.
    QCOMPARE(m_stack->count(), 3);
    // A cancelled question saves nothing, not even after an earlier "no".
    if (answers.contains(-1)) {
        QCOMPARE(saves, 0);
        QVERIFY(coreOf(frameOfKey(a))->m_bModified);
    }
    // After both views were saved, another round finds nothing to ask about and confirms at once.
    if (dialog == QLatin1String("save") && !answers.contains(-1)) {
        QVERIFY(!coreOf(frameOfKey(a))->m_bModified);
        // Saved views are asked about no more.
        ZVMessageBox::ClearTestLog();
        QVERIFY(m_stack->ConfirmCloseAll(&parent));
        QCOMPARE(ZVViewdeskTest::messages(), QStringList());
    }
}

void tst_ZVImgStackedWidget::confirmCloseAllAsksAboutNewViews_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("no to the new view") << "no" << true;
    QTest::newRow("Escape on the new view") << "escape" << false;
}

void tst_ZVImgStackedWidget::confirmCloseAllAsksAboutNewViews()
{
    QFETCH(QString, second);
    QFETCH(bool, confirmed);
    const int a = open(QStringLiteral("A"), 1);
    coreOf(frameOfKey(a))->m_bModified = true;
    int dialogs = 0;
    // The hook counts calls and cancels; every answer here is No or Escape, so it must never be
    // called.
    ZVImgStackedWidget::s_fnGetSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
        ++dialogs;
        return QString();
    };
    // A merge result arrives while the question about A is open; then it is asked about too, and
    // A, answered already, is not asked again.
    ZVMessageBox::SetTestMode(false);
    cv::Mat merged = ZVTest::texture(30, 40, CV_8UC3, 5);
    QStringList questions;
    // The first question creates the merged view before answering No. Later questions get No or
    // Escape, depending on the row.
    auto answer = [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        questions << box->text();
        if (questions.size() == 1) {
            m_stack->CreateImageView(&merged);
            box->button(QMessageBox::No)->click();
        } else if (second == QLatin1String("no")) {
            box->button(QMessageBox::No)->click();
        } else {
            QTest::keyClick(box, Qt::Key_Escape);
        }
    };
    // One action per question, whichever finds which; a third question would find the last.
    for (int i = 0; i < 3; ++i)
        ZVTest::onNextModal(answer, 2000);
    QWidget parent;
    const bool result = m_stack->ConfirmCloseAll(&parent);
    // Restored before the checks, as in closeViewBackedOut.
    ZVMessageBox::SetTestMode(true);
    QTRY_COMPARE(ZVTest::pendingModalActions(), 0);
    QCOMPARE(result, confirmed);
    QCOMPARE(questions, (QStringList{"Do you want to save the changes to A.tif?",
                                     "Do you want to save the changes to an untitled image?"}));
    QCOMPARE(dialogs, 0);
    // Open are A and the merged view; ConfirmCloseAll closes none of them.
    QCOMPARE(m_stack->count(), 2);
}

void tst_ZVImgStackedWidget::closeSurvivesModalSteps_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("closed inside the question") << "question";
    QTest::newRow("closed inside the save dialog") << "dialog";
}

void tst_ZVImgStackedWidget::closeSurvivesModalSteps()
{
    QFETCH(QString, step);
    const int a = open(QStringLiteral("A"), 1);
    open(QStringLiteral("B"), 2);
    // Tracks the frame so that the deletions inside the modal loops are seen.
    QPointer<ZVImgDrawFrame> frame = frameOfKey(a);
    coreOf(frame)->m_bModified = true;
    // The real question box and the real save dialog, each running its own event loop, in which
    // the view goes away (as another close of the same view would take it).
    ZVMessageBox::SetTestMode(false);
    // The question and the save dialog run one after the other at the same depth: one action
    // for each, whichever finds which.
    auto answer = [&](QWidget* modal) {
        // Deletes the frame while the question is open in the "question" step, then answers Yes
        // regardless.
        if (auto* question = qobject_cast<QMessageBox*>(modal)) {
            if (step == QLatin1String("question"))
                delete frame.data();
            question->button(QMessageBox::Yes)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            delete frame.data();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(m_dir->filePath("late.tif"));
            QMetaObject::invokeMethod(dialog, "accept");
        }
    };
    ZVTest::onNextModal(answer);
    // The "dialog" step needs a second action for the save dialog that follows the question.
    if (step == QLatin1String("dialog"))
        ZVTest::onNextModal(answer);
    m_stack->slotCloseImage(a);
    ZVMessageBox::SetTestMode(true);
    QTRY_COMPARE(ZVTest::pendingModalActions(), 0);
    QVERIFY(frame.isNull());
    // Only B remains, and no file was written for the vanished view.
    QCOMPARE(m_stack->count(), 1);
    QVERIFY(!QFileInfo::exists(m_dir->filePath("late.tif")));
}

void tst_ZVImgStackedWidget::rotate()
{
    const int a = open(QStringLiteral("A"), 1);
    ZVImgDrawFrame* frame = frameOfKey(a);
    m_stack->RotateImage(0);
    // The 64 x 48 image becomes 48 wide and 64 tall, and the scene follows.
    QCOMPARE(frame->GetImageManager()->GetImageSize(), QSize(48, 64));
    QCOMPARE(frame->GetImgDrawView()->sceneRect(), QRectF(0, 0, 48, 64));
    // Refit into 800 x 600: 800 / 48 ≈ 16.67 and 600 / 64 = 9.375, so the scale is 9.375.
    QCOMPARE(frame->GetImgDrawView()->GetDisplayScale(), double(600.0f / 64.0f));
    QVERIFY(coreOf(frame)->m_bModified);

    // Nothing during a compare.
    m_stack->Compare(-1);
    m_stack->RotateImage(0);
    QCOMPARE(frame->GetImageManager()->GetImageSize(), QSize(48, 64));
}

void tst_ZVImgStackedWidget::cropByDrag()
{
    const int a = open(QStringLiteral("A"), 1);
    ZVImgDrawFrame* frame = frameOfKey(a);
    // Shown first, so that scene-to-viewport mapping uses the real fitted scale.
    QVERIFY(ZVTest::showAndWait(m_stack.get()));
    ZVImgDrawView* view = frame->GetImgDrawView();
    m_stack->slotImageCrop();
    // The drag covers image pixels (8, 4) to (40, 28) at the fitted scale.
    const QPoint from = view->mapFromScene(QPointF(8.0, 4.0));
    const QPoint to = view->mapFromScene(QPointF(40.0, 28.0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // Sent directly so that the move carries the held left button in its buttons state.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);

    // One drag uses up crop mode and produces a second view, which becomes current.
    QVERIFY(!ZVImgMgr::s_bCrop);
    QCOMPARE(m_stack->count(), 2);
    ZVImgDrawFrame* cropped = frameAt(m_stack.get(), 1);
    QCOMPARE(m_stack->GetCurImgMgr(), cropped->GetImageManager());
    QVERIFY(coreOf(cropped)->BeforeDealing());
    // The cut is the dragged rectangle: 40 - 8 = 32 wide and 28 - 4 = 24 tall.
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, m_pixels.value("A.tif")(cv::Rect(8, 4, 32, 24)), 0);
}

void tst_ZVImgStackedWidget::relayedEvents()
{
    bool hide = true;
    bool checked = false;
    m_stack->UpdateObserver(ZVIMG_NOTIFY_SELECT_BUTTON_HIDDEN, &hide);
    m_stack->UpdateObserver(ZVIMG_NOTIFY_ALL_THUMBNAILS_CHECKED, &checked);
    m_stack->UpdateObserver(ZVIMG_NOTIFY_ZOOM_CHANGED, nullptr);
    m_stack->UpdateObserver(ZVIMG_NOTIFY_SELECT_BUTTON_HIDDEN, nullptr);
    // Only the two calls that carry a payload reach the recorder; the null payloads and the zoom
    // change with no views relay nothing.
    QCOMPARE(m_rec->log, (QStringList{"select hidden 1", "all checked 0"}));

    const int a = open(QStringLiteral("A"), 1);
    const int b = open(QStringLiteral("B"), 2);
    // Checks every open view, not just the current one.
    m_stack->slotSetAllThumbnailChecked(true);
    QVERIFY(mgrOfKey(a)->m_bChecked && mgrOfKey(b)->m_bChecked);
    // B is current, so changing its manager's scale updates the shared label.
    frameOfKey(b)->GetImageManager()->SetShowScaling(1);
    ZV_FIND_CHILD(label, QLabel, m_stack, "zoomNumDisplayLabel");
    // The label shows the scale times 100 to two decimals, followed by " %".
    QCOMPARE(label->text(), QString::number(double(mgrOfKey(b)->GetShowScaling()) * 100.0, 'f', 2) + " %");
}

void tst_ZVImgStackedWidget::pendingKeyTaken_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("new view") << "new view";
    QTest::newRow("compare with a new view") << "compare";
    QTest::newRow("replace a compare side with a new view") << "replace";
}

void tst_ZVImgStackedWidget::pendingKeyTaken()
{
    QFETCH(QString, request);
    open(QStringLiteral("A"), 1);
    // Replacing a compare side needs a compare to be running.
    if (request == QLatin1String("replace"))
        m_stack->Compare(-1);
    const QString path = writeImage(QStringLiteral("N.tif"), 5);
    // Acts as if the strip had reserved key 7 for the next image.
    m_stack->setProperty("pendingImageKey", 7);
    if (request == QLatin1String("new view"))
        m_stack->slotNewImageView(path, ZVFakeStrip::loadDisplayImage(path));
    else if (request == QLatin1String("compare"))
        m_stack->Compare(path, ZVFakeStrip::loadDisplayImage(path));
    else
        m_stack->ReplaceCompareImageFrame(path, ZVFakeStrip::loadDisplayImage(path));
    ZVImgDrawFrame* made = m_stack->FindImageFrame(7);
    QVERIFY(made);
    QCOMPARE(coreOf(made)->m_strFilePath, path);
    // The made view carries the reserved key, and the property is reset to -1 once the key is
    // taken.
    QCOMPARE(m_stack->property("pendingImageKey").toInt(), -1);
    QCOMPARE(m_stack->GetCurImgMgr(), made->GetImageManager());
}

void tst_ZVImgStackedWidget::droppedRequestKeepsKey()
{
    const QString path = writeImage(QStringLiteral("N.tif"), 5);
    m_stack->setProperty("pendingImageKey", 11);
    // No compare to replace a side of: the image is freed, the key stays for the next request.
    m_stack->ReplaceCompareImageFrame(path, ZVFakeStrip::loadDisplayImage(path));
    QCOMPARE(m_stack->property("pendingImageKey").toInt(), 11);
    // Nothing was made, and the reserved key stays for the next request.
    QCOMPARE(m_stack->count(), 0);

    m_stack->Compare(-1);
    // Compare(-1) runs with no views, so the compare ends up with no views and the reserved key
    // stays unused.
    m_stack->Compare(path, ZVFakeStrip::loadDisplayImage(path));
    QCOMPARE(m_stack->property("pendingImageKey").toInt(), 11);
    QVERIFY(m_stack->GetCompareFrame()->GetImgFrameList().isEmpty());
}

// An image without pixels would make a view without scene rectangle: none is made, the image is
// freed and the key stays, so that the strip sees the request dropped.
void tst_ZVImgStackedWidget::emptyImageMakesNoView_data()
{
    QTest::addColumn<bool>("null");
    QTest::newRow("null image") << true;
    QTest::newRow("empty image") << false;
}

void tst_ZVImgStackedWidget::emptyImageMakesNoView()
{
    QFETCH(bool, null);
    open(QStringLiteral("A"), 1);
    const int pages = m_stack->count();
    ZVImgMgr* current = m_stack->GetCurImgMgr();
    m_rec->log.clear();
    m_stack->setProperty("pendingImageKey", 12);
    const QString path = writeImage(QStringLiteral("N.tif"), 5);
    // One row passes no image at all and the other an image with no pixels.
    m_stack->slotNewImageView(path, null ? nullptr : new QImage());
    QCOMPARE(m_stack->count(), pages);
    QCOMPARE(m_stack->property("pendingImageKey").toInt(), 12);
    QCOMPARE(m_stack->GetCurImgMgr(), current);
    QVERIFY(!m_stack->FindImageFrame(12));
    // The current view, the page count and the recorder log are all untouched.
    QCOMPARE(m_rec->log, QStringList());
}

void tst_ZVImgStackedWidget::eventTwoViewKeyedByStrip()
{
    open(QStringLiteral("A"), 1);
    open(QStringLiteral("B"), 2);
    cv::Mat made = ZVTest::texture(30, 40, CV_8UC3, 9);
    m_rec->log.clear();
    m_stack->CreateImageView(&made);
    // Keys 1 and 2 belong to A and B, so the strip's next key, 3, names the new view.
    ZVImgDrawFrame* frame = m_stack->FindImageFrame(3);
    QVERIFY(frame);
    QCOMPARE(m_stack->currentWidget(), frame);
    // A view made from pixels also takes the reserved key and resets the property.
    QCOMPARE(m_stack->property("pendingImageKey").toInt(), -1);
    QCOMPARE(m_rec->log, (QStringList{"activate ?", "add"}));
    // The thumbnail is the new view's display image.
    QCOMPARE(m_rec->lastThumbnail, *coreOf(frame)->m_pImage);

    // Without a strip the view has no key.
    m_strip.reset();
    m_stack->CreateImageView(&made);
    QCOMPARE(frameAt(m_stack.get(), m_stack->currentIndex())->GetImageKey(), -1);
    // A page carries -1, but FindImageFrame does not treat -1 as a key.
    QVERIFY(!m_stack->FindImageFrame(-1));

    // Nothing to show: no view.
    cv::Mat empty;
    m_stack->CreateImageView(&empty);
    m_stack->CreateImageView(nullptr);
    // Open are A, B and the two made views; the empty and null images add nothing.
    QCOMPARE(m_stack->count(), 4);
}

void tst_ZVImgStackedWidget::keysAfterCompare()
{
    const int a = open(QStringLiteral("A"), 1);
    const int b = open(QStringLiteral("B"), 2);
    const int c = open(QStringLiteral("C"), 3);
    // C (current) left, A right; then back: pages B, A, C.
    m_stack->Compare(a);
    m_stack->ExitCompare();
    // B was untouched, and A and C come back after the compare in that order.
    QCOMPARE(m_stack->indexOf(frameOfKey(b)), 0);
    QCOMPARE(m_stack->indexOf(frameOfKey(a)), 1);
    QCOMPARE(m_stack->indexOf(frameOfKey(c)), 2);
    m_rec->log.clear();

    const QString renamed = m_dir->filePath(QStringLiteral("renamed.tif"));
    m_stack->slotRename(b, renamed);
    QCOMPARE(coreOf(frameOfKey(b))->m_strFilePath, renamed);
    QCOMPARE(coreOf(frameOfKey(a))->m_strFilePath, m_dir->filePath("A.tif"));
    QCOMPARE(coreOf(frameOfKey(c))->m_strFilePath, m_dir->filePath("C.tif"));
    m_stack->slotSetThumbnailChecked(c, true);
    QVERIFY(mgrOfKey(c)->m_bChecked);
    QVERIFY(!mgrOfKey(a)->m_bChecked && !mgrOfKey(b)->m_bChecked);
    // Keys that name no image change nothing.
    m_stack->slotRename(-1, renamed);
    m_stack->slotSetThumbnailChecked(42, true);
    // The four calls together log exactly these two entries.
    QCOMPARE(m_rec->log, (QStringList{"event 27", "event 20"}));

    // Views inside a compare are found by key too.
    m_stack->Compare(b);
    // B becomes a side of the compare and is still found, and checked, by its key.
    QVERIFY(m_stack->GetCompareFrame()->GetImgFrameList().contains(frameOfKey(b)));
    m_stack->slotSetThumbnailChecked(b, true);
    QVERIFY(mgrOfKey(b)->m_bChecked);

    // After a close the strip is told the key of the view now current.
    m_stack->ExitCompare();
    m_rec->log.clear();
    m_stack->slotCloseImage(c);
    // Exactly one thumbnail line is logged, and it names b.
    QCOMPARE(m_rec->log.filter("thumbnail"), QStringList{QStringLiteral("thumbnail %1").arg(b)});
}

void tst_ZVImgStackedWidget::newViewFallsBackToBackup()
{
    const int a = open(QStringLiteral("A"), 1);
    ZVImgCore* core = coreOf(frameOfKey(a));
    // BeforeDealing loads A's pixels into the working pair before the edit is made.
    QVERIFY(core->BeforeDealing());
    const cv::Mat edited = ZVTest::texture(48, 64, CV_8UC3, 55);
    ZVImgCore::s_curImg = edited.clone();

    // The edited working image becomes a new view; A falls back to its backup.
    core->NewView();
    QCOMPARE(m_stack->count(), 2);
    // The new view is appended as page 1 and becomes current, holding the edit.
    ZVImgDrawFrame* made = frameAt(m_stack.get(), 1);
    QCOMPARE(m_stack->GetCurImgMgr(), made->GetImageManager());
    QVERIFY(coreOf(made)->BeforeDealing());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, edited, 0);
    m_stack->slotSetCurrentView(a);
    QVERIFY(core->BeforeDealing());
    // Back on A, the working image is A's image as written to disk, not the edit.
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, m_pixels.value("A.tif"), 0);
}

// The test class is declared in this .cpp file, so its moc output is included at the end for
// Q_OBJECT to link.
ZV_TEST_MAIN(tst_ZVImgStackedWidget)
#include "tst_zvimgstackedwidget.moc"
