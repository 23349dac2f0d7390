/*
 * Tests the smoothing panel through its widgets against a loaded image manager, and names every
 * redraw by comparing the working image with OpenCV's own blur of the backup. init loads a 48x64
 * textured image into a new manager and activates a fresh panel on it. It then hooks the manager's
 * drawn signal, so each redraw is logged in m_draws as "method:radius", "backup" or "other".
 * Data-driven edge cases run a setup step, clear that log and run an action, then check the draws,
 * the slider, the label, the checkbox and that nothing was applied. The remaining tests cover
 * exact equality across image types, Cancel, Apply, a missing image, an unactivated or dead
 * manager, and a screen grab.
 */
#include "ZVImgSmoothUI.h"

#include "ZVGlobalClass.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"

#include "zvcontrolrow.h"
#include "zvimgpanelfixture.h"
#include "zvpicmodelfixture.h"
#include "zvrender.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <memory>

using namespace ZVImgPanelFixture;

namespace
{
// The smoothing of the backup with (method, radius), as OpenCV 4.6 gives it.
cv::Mat smoothed(const cv::Mat& backup, int method, int radius)
{
    // Odd kernel side from the radius: radius 2 gives 5x5, radius 15 gives 31x31, and medianBlur
    // accepts only odd sizes.
    const int k = 2 * radius + 1;
    cv::Mat out;
    if (method == 1) {
        cv::blur(backup, out, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    } else if (method == 2) {
        cv::Mat work;
        // The median is taken on an 8-bit three-channel copy and then turned back to the backup's
        // type, so 16-bit and grey backups get a result of their own type.
        ZVImageConvert::ConvertColorMode(backup, work, CV_8UC3);
        cv::medianBlur(work, out, k);
        ZVImageConvert::ConvertColorMode(out, out, backup.type());
    } else {
        // Method 0 and any other value land here; sigma 0 makes OpenCV derive sigma from the
        // kernel size.
        cv::GaussianBlur(backup, out, cv::Size(k, k), 0, 0, cv::BORDER_REFLECT_101);
    }
    return out;
}

using SmoothStep = std::function<void(ZVImgSmoothUI*)>;
} // namespace

// Registering the function type lets the data table carry setup and action lambdas as columns.
Q_DECLARE_METATYPE(SmoothStep)

class tst_ZVImgSmoothUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void construction();
    void plugInRow();
    void edgeCases_data();
    void edgeCases();
    void resultsEqualOpenCv_data();
    void resultsEqualOpenCv();
    void cancelResetsAndGoesIdle();
    void applyCommitsAndKeepsPreviewing();
    void noImageToWorkOn();
    void noOrDeadManager();
    void rendered();

private:
    // Records each redraw as "method:radius" (or "backup") from the working image it shows.
    void recordDraws();

    ZVPicModelFixture m_picmodel;
    // The image the manager was loaded with; every edge case compares s_bakImg with it to prove
    // the backup stays untouched.
    cv::Mat m_backup;
    // Owns the panel, which is created with it as parent.
    std::unique_ptr<QWidget> m_parent;
    ZVImgSmoothUI* m_panel = nullptr;
    std::unique_ptr<ZVImgMgr> m_mgr;
    QStringList m_draws;
};

// Order matters: the manager must exist before the panel is activated on it and before recordDraws
// connects to its signal.
void tst_ZVImgSmoothUI::init()
{
    QVERIFY(m_picmodel.reset());
    m_backup = ZVTest::texture(48, 64, CV_8UC3, 7);
    m_mgr = loadedManager(m_backup);
    m_parent = std::make_unique<QWidget>();
    m_panel = new ZVImgSmoothUI(m_parent.get());
    m_panel->ActivateControlUI(m_mgr.get());
    m_draws.clear();
    recordDraws();
}

// The panel goes with its parent first, so it never outlives the manager it was activated with.
void tst_ZVImgSmoothUI::cleanup()
{
    m_parent.reset();
    m_mgr.reset();
}

void tst_ZVImgSmoothUI::recordDraws()
{
    // Backup is tested first, then the 90 smoothings in order (method 0 before 1 and 2, smaller
    // radius first), and the first match wins. A draw that matches none is logged as "other",
    // which no expected list contains, so any unexpected image fails the comparison.
    connect(m_mgr.get(), &ZVImgMgr::sglImageDrawn, this, [this]() {
        // Read at the moment of the signal, so each entry describes the image the redraw actually
        // showed.
        const cv::Mat& shown = ZVImgCore::s_curImg;
        if (sameImage(shown, ZVImgCore::s_bakImg)) {
            m_draws.append(QStringLiteral("backup"));
            return;
        }
        for (int method = 0; method < 3; ++method) {
            for (int radius = 1; radius <= 30; ++radius) {
                if (sameImage(shown, smoothed(ZVImgCore::s_bakImg, method, radius))) {
                    m_draws.append(QStringLiteral("%1:%2").arg(method).arg(radius));
                    return;
                }
            }
        }
        m_draws.append(QStringLiteral("other"));
    });
}

void tst_ZVImgSmoothUI::construction()
{
    QCOMPARE(m_panel->objectName(), QStringLiteral("ZVImgSmoothUI"));
    QCOMPARE(m_panel->windowTitle(), QStringLiteral("Form"));
    // The control type must match the 41 in the plugin row checked in plugInRow.
    QCOMPARE(m_panel->GetControlUIType(), 41);
    QCOMPARE(m_panel->GetFrameTitle(), QStringLiteral(""));
    ZV_FIND_CHILD(check, QCheckBox, m_panel, "checkBox");
    ZV_FIND_CHILD(combo, QComboBox, m_panel, "comboBox");
    ZV_FIND_CHILD(slider, QSlider, m_panel, "horizontalSlider");
    ZV_FIND_CHILD(label, QLabel, m_panel, "labelThreshold");
    QCOMPARE(check->text(), QStringLiteral("Start Smooth"));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("Gaussian Blur"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Box Filter"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Median Blur"));
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 30);
    QCOMPARE(slider->value(), 1);
    QCOMPARE(slider->pageStep(), 10);
    // Before any preview the label shows "0" even though the slider sits at 1.
    QCOMPARE(label->text(), QStringLiteral("0"));
    QVERIFY(check->isEnabled());
    QVERIFY(combo->isEnabled());
    QVERIFY(!slider->isEnabled());
    // VERIFY2 reports the name of whichever button is missing or enabled.
    for (const char* name : {"pushButtonDefault", "pushButtonApply", "pushButtonCancel"}) {
        auto* button = m_panel->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(button && !button->isEnabled(), name);
    }
    // Neither construction nor activation may redraw.
    QVERIFY(m_draws.isEmpty());
}

void tst_ZVImgSmoothUI::plugInRow()
{
    // The plugin file's control row must match these fields exactly, including the class name and
    // type used by the panel.
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("image/ui", "blurpanel"),
                         (ZVControlRow{"ZVImgSmoothPlugin", "CTRL_PLUGIN_IMG_SMOOTH", 6, 0, "ZVImgAdjustPlugin",
                                       "ZVImgSmoothUI", 41, QLatin1String("")}));
}

void tst_ZVImgSmoothUI::edgeCases_data()
{
    QTest::addColumn<SmoothStep>("setup");
    QTest::addColumn<SmoothStep>("action");
    QTest::addColumn<QStringList>("draws");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("previewing");

    // Children are looked up by object name on each call, so a step works on whatever panel it is
    // given.
    auto box = [](ZVImgSmoothUI* p) { return p->findChild<QCheckBox*>(QStringLiteral("checkBox")); };
    auto slider = [](ZVImgSmoothUI* p) { return p->findChild<QSlider*>(QStringLiteral("horizontalSlider")); };
    // Each click toggles the preview, on or off.
    auto tick = [box](ZVImgSmoothUI* p) { QTest::mouseClick(box(p), Qt::LeftButton); };
    auto nothing = [](ZVImgSmoothUI*) {};

    // Setup ticks, moves the slider to 20 and cancels. Ticking again then brings the slider back
    // to 2 and draws a Gaussian radius-2 image twice.
    QTest::newRow("ticking with the slider at 20: the jump to 2, then Default")
        << SmoothStep([=](ZVImgSmoothUI* p) {
               tick(p);
               slider(p)->setValue(20);
               QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("pushButtonCancel")), Qt::LeftButton);
           })
        << SmoothStep(tick) << QStringList{"0:2", "0:2"} << 2 << QString("2") << true;
    // The press draws at the current value 10, the values 11 to 14 set while the slider is down
    // draw nothing, and the release draws at 14.
    QTest::newRow("a slow drag 10 to 14 smooths on press and release only")
        << SmoothStep([=](ZVImgSmoothUI* p) {
               tick(p);
               slider(p)->setValue(10);
           })
        << SmoothStep([=](ZVImgSmoothUI* p) {
               slider(p)->setSliderDown(true);
               for (int v = 11; v <= 14; ++v)
                   slider(p)->setValue(v);
               slider(p)->setSliderDown(false);
           })
        << QStringList{"0:10", "0:14"} << 14 << QString("14") << true;
    // A page step of 10 moves the slider from 5 to 15 and gives a single draw at 15.
    QTest::newRow("a page step from 5 to 15 smooths once at once")
        << SmoothStep([=](ZVImgSmoothUI* p) {
               tick(p);
               slider(p)->setValue(5);
           })
        << SmoothStep([=](ZVImgSmoothUI* p) { slider(p)->triggerAction(QAbstractSlider::SliderPageStepAdd); })
        << QStringList{"0:15"} << 15 << QString("15") << true;
    QTest::newRow("keys and wheel turns leave the slider alone")
        << SmoothStep(tick)
        << SmoothStep([=](ZVImgSmoothUI* p) {
               QSlider* s = slider(p);
               s->setFocus();
               // Right, Up, PageUp and End are pressed on the focused slider; the wheel event that
               // follows is one notch, a vertical angle delta of 120.
               for (Qt::Key key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_End})
                   QTest::keyClick(s, key);
               QWheelEvent wheel(QPointF(5, 5), s->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                                 Qt::NoModifier, Qt::NoScrollPhase, false);
               QApplication::sendEvent(s, &wheel);
           })
        << QStringList() << 2 << QString("2") << true;
    // UpdateControlUI unticks the box and disables the slider without a draw, so the smoothed
    // radius-10 image stays on screen.
    QTest::newRow("a refresh while previewing goes idle and keeps the image")
        << SmoothStep([=](ZVImgSmoothUI* p) {
               tick(p);
               slider(p)->setValue(10);
           })
        << SmoothStep([](ZVImgSmoothUI* p) { p->UpdateControlUI(); }) << QStringList() << 10 << QString("10") << false;
    // Switching to index 1 while previewing redraws at once with the box filter at the current
    // radius 2.
    QTest::newRow("a method change while previewing")
        << SmoothStep(tick)
        << SmoothStep([](ZVImgSmoothUI* p) { p->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(1); })
        << QStringList{"1:2"} << 2 << QString("2") << true;
    // While idle the combo change draws nothing, and the slider and label keep their initial 1 and
    // "0".
    QTest::newRow("a method change while idle does nothing")
        << SmoothStep(nothing)
        << SmoothStep([](ZVImgSmoothUI* p) { p->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(2); })
        << QStringList() << 1 << QString("0") << false;
    // The slider moves to 25, but the label stays "0" and nothing is drawn.
    QTest::newRow("slider changes while idle do nothing")
        << SmoothStep(nothing) << SmoothStep([=](ZVImgSmoothUI* p) { slider(p)->setValue(25); }) << QStringList() << 25 << QString("0")
        << false;
    // Unticking draws the backup once; the slider keeps 12 but is disabled.
    QTest::newRow("unticking resets the image")
        << SmoothStep([=](ZVImgSmoothUI* p) {
               tick(p);
               slider(p)->setValue(12);
           })
        << SmoothStep(tick) << QStringList{"backup"} << 12 << QString("12") << false;
    // With the median chosen and the slider at 9, Default returns the slider to 2 and draws the
    // median radius-2 image twice.
    QTest::newRow("Default from 9 with the median")
        << SmoothStep([=](ZVImgSmoothUI* p) {
               p->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(2);
               tick(p);
               slider(p)->setValue(9);
           })
        << SmoothStep([](ZVImgSmoothUI* p) {
               QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("pushButtonDefault")), Qt::LeftButton);
           })
        << QStringList{"2:2", "2:2"} << 2 << QString("2") << true;
    // From 2 the slider goes to 5 (a step of 3), which draws nothing, then to 9 (a step of 4),
    // which draws Gaussian radius 9 once.
    QTest::newRow("a step of 3 does not smooth, a step of 4 does")
        << SmoothStep(tick)
        << SmoothStep([=](ZVImgSmoothUI* p) {
               slider(p)->setValue(5);
               slider(p)->setValue(9);
           })
        << QStringList{"0:9"} << 9 << QString("9") << true;
}

void tst_ZVImgSmoothUI::edgeCases()
{
    QFETCH(SmoothStep, setup);
    QFETCH(SmoothStep, action);
    QFETCH(QStringList, draws);
    QFETCH(int, slider);
    QFETCH(QString, label);
    QFETCH(bool, previewing);

    // The parent is shown first, so the steps' mouse clicks and key presses go to visible widgets.
    QVERIFY(ZVTest::showAndWait(m_parent.get()));
    setup(m_panel);
    // Snapshot taken after setup, so rows that expect no draw can prove that the action left the
    // working image alone.
    const cv::Mat before = ZVImgCore::s_curImg.clone();
    m_draws.clear();
    action(m_panel);

    QCOMPARE(m_draws, draws);
    ZV_FIND_CHILD(s, QSlider, m_panel, "horizontalSlider");
    ZV_FIND_CHILD(l, QLabel, m_panel, "labelThreshold");
    ZV_FIND_CHILD(box, QCheckBox, m_panel, "checkBox");
    QCOMPARE(s->value(), slider);
    QCOMPARE(l->text(), label);
    QCOMPARE(box->isChecked(), previewing);
    // In every row the slider and Apply follow the checkbox state.
    QCOMPARE(s->isEnabled(), previewing);
    QCOMPARE(m_panel->findChild<QPushButton*>(QStringLiteral("pushButtonApply"))->isEnabled(), previewing);
    if (draws.isEmpty())
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, before, 0);
    // No row may alter the backup or reach the manager's apply.
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, m_backup, 0);
    QCOMPARE(m_mgr->m_iApplyCount, 0);
}

void tst_ZVImgSmoothUI::resultsEqualOpenCv_data()
{
    // Three types, three methods and two radii give 18 rows.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("radius");
    const struct
    {
        int type;
        const char* name;
    } types[] = {{CV_8UC3, "8-bit colour"}, {CV_16UC3, "16-bit colour"}, {CV_8UC1, "8-bit grey"}};
    const char* methods[] = {"Gaussian", "box", "median"};
    for (const auto& t : types) {
        for (int method = 0; method < 3; ++method) {
            for (int radius : {2, 15})
                QTest::addRow("%s, %s, radius %d", t.name, methods[method], radius) << t.type << method << radius;
        }
    }
}

void tst_ZVImgSmoothUI::resultsEqualOpenCv()
{
    QFETCH(int, type);
    QFETCH(int, method);
    QFETCH(int, radius);

    // Each row gets its own 40x52 image and manager, and the panel is reactivated on it while
    // init's manager stays alive.
    const cv::Mat backup = ZVTest::texture(40, 52, type, 11);
    auto mgr = loadedManager(backup);
    m_panel->ActivateControlUI(mgr.get());
    ZV_FIND_CHILD(box, QCheckBox, m_panel, "checkBox");
    ZV_FIND_CHILD(combo, QComboBox, m_panel, "comboBox");
    ZV_FIND_CHILD(slider, QSlider, m_panel, "horizontalSlider");
    combo->setCurrentIndex(method);
    QTest::mouseClick(box, Qt::LeftButton);
    slider->setValue(radius);
    // Ticking has already moved the slider to 2, so for radius 2 setValue changes nothing; the
    // press and release force the smoothing at the set radius.
    slider->setSliderDown(true);
    slider->setSliderDown(false);

    // Tolerance 0: the panel's result must equal OpenCV's bit for bit.
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, smoothed(backup, method, radius), 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, backup, 0);
    QVERIFY(mgr->m_iDrawCount > 0);
    // The display follows the working image.
    std::unique_ptr<QImage> display(ZVImageConvert::ConvertCvToQImage(ZVImgCore::s_curImg, nullptr, nullptr));
    QCOMPARE(mgr->m_pImgCore->m_pImage->convertToFormat(display->format()), *display);
}

void tst_ZVImgSmoothUI::cancelResetsAndGoesIdle()
{
    ZV_FIND_CHILD(box, QCheckBox, m_panel, "checkBox");
    ZV_FIND_CHILD(slider, QSlider, m_panel, "horizontalSlider");
    ZV_FIND_CHILD(cancel, QPushButton, m_panel, "pushButtonCancel");
    QTest::mouseClick(box, Qt::LeftButton);
    slider->setValue(9);
    // The spy proves that Cancel unticks the box programmatically, without emitting clicked.
    QSignalSpy clicked(box, SIGNAL(clicked(bool)));
    QVERIFY(clicked.isValid());
    m_draws.clear();

    QTest::mouseClick(cancel, Qt::LeftButton);

    // Cancel redraws once, with the backup.
    QCOMPARE(m_draws, QStringList{"backup"});
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, m_backup, 0);
    QVERIFY(!box->isChecked());
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!slider->isEnabled());
    QVERIFY(!cancel->isEnabled());
    QCOMPARE(m_mgr->m_iApplyCount, 0);
}

void tst_ZVImgSmoothUI::applyCommitsAndKeepsPreviewing()
{
    ZV_FIND_CHILD(box, QCheckBox, m_panel, "checkBox");
    ZV_FIND_CHILD(slider, QSlider, m_panel, "horizontalSlider");
    QTest::mouseClick(box, Qt::LeftButton);
    slider->setValue(9);
    // Computed from the untouched backup before Apply replaces it.
    const cv::Mat expected = smoothed(m_backup, 0, 9);
    QVERIFY(!m_mgr->m_pImgCore->m_bModified);

    QTest::mouseClick(m_panel->findChild<QPushButton*>(QStringLiteral("pushButtonApply")), Qt::LeftButton);

    // Apply runs once, marks the core modified and makes the smoothed image the new backup, while
    // the preview stays on at radius 9.
    QCOMPARE(m_mgr->m_iApplyCount, 1);
    QVERIFY(m_mgr->m_pImgCore->m_bModified);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, expected, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
    QVERIFY(box->isChecked());
    QVERIFY(slider->isEnabled());
    QCOMPARE(slider->value(), 9);
}

void tst_ZVImgSmoothUI::noImageToWorkOn()
{
    // A model whose file is gone: nothing to load, so nothing is smoothed or drawn, but the
    // controls follow the user.
    auto mgr = fileManager(QDir::temp().filePath(QStringLiteral("missing.png")));
    // Both statics are emptied, so no earlier image is left for the panel to smooth.
    ZVImgCore::s_curImg.release();
    ZVImgCore::s_bakImg.release();
    m_panel->ActivateControlUI(mgr.get());
    ZV_FIND_CHILD(box, QCheckBox, m_panel, "checkBox");
    ZV_FIND_CHILD(slider, QSlider, m_panel, "horizontalSlider");
    ZV_FIND_CHILD(label, QLabel, m_panel, "labelThreshold");

    QTest::mouseClick(box, Qt::LeftButton);
    slider->setValue(20);
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    m_panel->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(1);

    // No draw and an empty working image, yet the label follows the slider to 20 and the slider
    // stays enabled.
    QCOMPARE(mgr->m_iDrawCount, 0);
    QVERIFY(ZVImgCore::s_curImg.empty());
    QCOMPARE(label->text(), QStringLiteral("20"));
    QVERIFY(slider->isEnabled());
}

void tst_ZVImgSmoothUI::noOrDeadManager()
{
    // Every control and every code, first on a panel never activated, then after the manager
    // that it was given died; under AddressSanitizer a freed model would show.
    static const char* names[] = {"on_pushButtonDefault_clicked", "on_pushButtonApply_clicked",
                                  "on_horizontalSlider_sliderReleased", "on_horizontalSlider_sliderPressed",
                                  "on_pushButtonCancel_clicked"};
    // Round 0 never activates the panel. In round 1 the manager is destroyed at the end of the if
    // block, before any slot runs, so the panel is left holding a dead manager.
    for (int round = 0; round < 2; ++round) {
        auto* panel = new ZVImgSmoothUI(m_parent.get());
        if (round == 1) {
            auto mgr = loadedManager(m_backup);
            panel->ActivateControlUI(mgr.get());
        }
        const cv::Mat before = ZVImgCore::s_curImg.clone();
        // In both rounds the panel reports no image core.
        QVERIFY(!panel->GetImgCore());
        // Slots are invoked by name through the meta-object; invokeMethod returns false for an
        // unknown name, so a renamed slot fails here.
        QVERIFY(QMetaObject::invokeMethod(panel, "on_checkBox_clicked", Q_ARG(bool, true)));
        for (const char* slot : names)
            QVERIFY2(QMetaObject::invokeMethod(panel, slot), slot);
        QVERIFY(QMetaObject::invokeMethod(panel, "on_horizontalSlider_valueChanged", Q_ARG(int, 25)));
        QVERIFY(QMetaObject::invokeMethod(panel, "on_comboBox_currentIndexChanged", Q_ARG(int, 2)));
        QVERIFY(QMetaObject::invokeMethod(panel, "on_checkBox_clicked", Q_ARG(bool, false)));
        // Every code from -1 to 30 is sent with null data.
        for (int code = -1; code <= 30; ++code)
            panel->UpdateObserver(code, nullptr);
        panel->UpdateControlUI();
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, before, 0);
        // Deleted explicitly, so the next round starts with a fresh panel.
        delete panel;
    }
}

void tst_ZVImgSmoothUI::rendered()
{
    // The size the form was designed for.
    auto* layout = new QVBoxLayout(m_parent.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    // The parent gets 304x175, or its size hint where that is larger in either direction.
    m_parent->resize(QSize(304, 175).expandedTo(m_parent->sizeHint()));
    QVERIFY(ZVTest::showAndWait(m_parent.get()));
    QTest::mouseClick(m_panel->findChild<QCheckBox*>(QStringLiteral("checkBox")), Qt::LeftButton);
    // The box is ticked first, so the grab shows the enabled previewing controls.
    const QImage picture = ZVTest::saveGrab(m_panel, QStringLiteral("smoothpanel"));
    QVERIFY(!picture.isNull());
    // Every control shows inside the panel.
    QCOMPARE(ZVTest::childCutOff(m_panel), QString());
}

ZV_TEST_MAIN(tst_ZVImgSmoothUI)
#include "tst_zvimgsmoothui.moc"
