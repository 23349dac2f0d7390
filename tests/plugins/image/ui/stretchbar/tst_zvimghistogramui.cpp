/*
 * Qt Test cases for the levels panel ZVImgHistogramUI and the histogram widget inside it. Before
 * each test, init builds a parent widget holding a fresh panel and a manager loaded with a
 * textured 8-bit colour backup. It also records a copy of the shared working image each time the
 * manager reports a redraw. The data-driven edgeCases test runs a setup step and an action step,
 * both kept as std::function values in the table rows. It then compares the recorded redraws with
 * levelled copies of the backup and checks the histogram shown, the checked channel button, the
 * spin boxes, the markers and the signal counts. The other tests cover 16-bit images, a reset
 * after opening that makes no copy, a missing image, a refresh before initialisation, slots run
 * with no manager or a destroyed one, and the painted result.
 */
#include "ZVImgHistogramUI.h"

#include "ZVHistogramDrawUI.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"

#include "zvcontrolrow.h"
#include "zvimgpanelfixture.h"
#include "zvlevels.h"
#include "zvpicmodelfixture.h"
#include "zvrender.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <memory>
#include <vector>

using namespace ZVImgPanelFixture;

namespace
{
// The histogram that the model counts from the display image of @p core on @p channel.
QVector<int> countedHistogram(ZVImgCore* core, int channel)
{
    // The bins start at zero and there must be 256 of them, because calcHistogram writes through a
    // raw pointer.
    QVector<int> bins(256, 0);
    core->calcHistogram(channel, bins.data());
    return bins;
}

QVector<int> drawnHistogram(ZVHistogramDrawUI* w)
{
    // Copies the widget's 256 bins into a vector so QCOMPARE can diff them. This assumes the
    // buffer from GetHistogramData holds at least 256 ints.
    return QVector<int>(w->GetHistogramData(), w->GetHistogramData() + 256);
}

void sendMouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons)
{
    // Events go to the vertical middle of the widget. sendEvent delivers them at once, so the
    // widget's handlers and any redraws finish before this returns.
    const QPoint pos(x, w->height() / 2);
    // A move reports no triggering button; press and release report the left one. The buttons held
    // during the gesture come from @p buttons.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The first x whose column holds @p value or a larger one (bar i covers the i-th 256th).
int xOfValue(ZVHistogramDrawUI* w, int value)
{
    const QRect r = w->GetHistogramRect();
    int x = r.left();
    // Integer division maps a pixel column to a value. With a 512-pixel rect and value 200, the
    // loop stops at offset 400 (400*256/512 = 200). The walk stops at r.right() if the value is
    // never reached.
    while (x < r.right() && (x - r.left()) * 256 / r.width() < value)
        ++x;
    return x;
}

// Drags the marker at @p from to @p to.
void dragMarker(ZVHistogramDrawUI* w, int from, int to)
{
    sendMouse(w, QEvent::MouseButtonPress, xOfValue(w, from), Qt::LeftButton);
    // The halfway move produces one intermediate update. Dragging 255 to 200 passes (255+200)/2 =
    // 227, which is why the drag rows expect two redraws and two signals.
    sendMouse(w, QEvent::MouseMove, xOfValue(w, (from + to) / 2), Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, xOfValue(w, to), Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, xOfValue(w, to), Qt::NoButton);
}

// One redraw as the test expects it: levels on a channel, or the backup ("reset").
struct Draw
{
    // Channel index as the buttons order it (0 RGB, 1 B, 2 G, 3 R), or -1 for the backup drawn
    // unchanged.
    int channel;
    int low;
    int high;
};

using HistogramStep = std::function<void(ZVImgHistogramUI*)>;
} // namespace

// These declarations let QTest::addColumn and QFETCH store the std::function steps and the
// expected redraw lists in table rows.
Q_DECLARE_METATYPE(HistogramStep)
Q_DECLARE_METATYPE(std::vector<Draw>)

class tst_ZVImgHistogramUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void construction();
    void plugInRow();
    void edgeCases_data();
    void edgeCases();
    void refreshKeepsSixteenBits_data();
    void refreshKeepsSixteenBits();
    void resetAfterOpenCopiesNothing_data();
    void resetAfterOpenCopiesNothing();
    void autoWithoutImage();
    void refreshBeforeInitialised();
    void noOrDeadManager();
    void rendered();

private:
    // Reset in every init so each test starts from the same picture model.
    ZVPicModelFixture m_picmodel;
    cv::Mat m_backup;
    // Owns the panel through Qt parenting; m_panel and m_curve only point into that tree.
    std::unique_ptr<QWidget> m_parent;
    ZVImgHistogramUI* m_panel = nullptr;
    ZVHistogramDrawUI* m_curve = nullptr;
    std::unique_ptr<ZVImgMgr> m_mgr;
    // Snapshots of ZVImgCore::s_curImg, one per sglImageDrawn, in emission order.
    std::vector<cv::Mat> m_drawn;
};

void tst_ZVImgHistogramUI::init()
{
    QVERIFY(m_picmodel.reset());
    m_backup = ZVTest::texture(48, 64, CV_8UC3, 5);
    m_mgr = loadedManager(m_backup);
    m_parent = std::make_unique<QWidget>();
    m_panel = new ZVImgHistogramUI(m_parent.get());
    m_curve = m_panel->findChild<ZVHistogramDrawUI*>(QStringLiteral("histogramDrawUI"));
    QVERIFY(m_curve);
    m_drawn.clear();
    // cv::Mat copies share pixels, so each frame is cloned to keep the image as it was at that
    // redraw.
    connect(m_mgr.get(), &ZVImgMgr::sglImageDrawn, this, [this]() { m_drawn.push_back(ZVImgCore::s_curImg.clone()); });
}

void tst_ZVImgHistogramUI::cleanup()
{
    // The parent goes first, which deletes the panel while the manager it was activated with still
    // exists.
    m_parent.reset();
    m_mgr.reset();
}

void tst_ZVImgHistogramUI::construction()
{
    QCOMPARE(m_panel->objectName(), QStringLiteral("ZVImgHistogramUI"));
    QCOMPARE(m_panel->GetControlUIType(), 37);
    QCOMPARE(m_panel->GetFrameTitle(), QStringLiteral(""));
    QVERIFY(!m_panel->IsUIInitialized());
    ZV_FIND_CHILD(left, QSpinBox, m_panel, "spinBoxLeft");
    ZV_FIND_CHILD(right, QSpinBox, m_panel, "spinBoxRight");
    // Before any activation both levels read 0; activation is what sets the right one to 255.
    QCOMPARE(left->value(), 0);
    QCOMPARE(right->value(), 0);
    QCOMPARE(left->maximum(), 255);
    QCOMPARE(right->maximum(), 255);
    QVERIFY(m_panel->isAncestorOf(m_curve));
    ZV_FIND_CHILD(rgb, QPushButton, m_panel, "pushButtonRGB");
    QVERIFY(rgb->isChecked());
    QCOMPARE(m_panel->findChild<QPushButton*>(QStringLiteral("pushButtonOK"))->text(), QStringLiteral("Apply"));
    // The histogram widget sits on top of the levels.
    QVERIFY(m_curve->mapTo(m_panel, QPoint(0, 0)).y() < left->mapTo(m_panel, QPoint(0, 0)).y());
}

void tst_ZVImgHistogramUI::plugInRow()
{
    // The stretchbar plugin description must list this panel under the histogram plugin with the
    // same UI type as GetControlUIType.
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("image/ui", "stretchbar"),
                         (ZVControlRow{"ZVImgHistogramPlugin", "CTRL_PLUGIN_IMG_HISTOGRAM", 4, 0, "ZVImgAdjustPlugin",
                                       "ZVImgHistogramUI", 37, QLatin1String("")}));
}

void tst_ZVImgHistogramUI::edgeCases_data()
{
    QTest::addColumn<HistogramStep>("setup");
    QTest::addColumn<HistogramStep>("action");
    QTest::addColumn<std::vector<Draw>>("draws"); // channel -1: the backup after a reset
    QTest::addColumn<int>("channel");             // the channel drawn and on
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("recounted");          // whether the histogram was drawn again
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("leftSignals");
    QTest::addColumn<int>("rightSignals");

    // click and spin build steps that act on a named child, so a row can describe its setup and
    // action without a live panel.
    auto click = [](const char* name) {
        return [name](ZVImgHistogramUI* p) { QTest::mouseClick(p->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton); };
    };
    auto spin = [](const char* name, int v) {
        return [name, v](ZVImgHistogramUI* p) { p->findChild<QSpinBox*>(QLatin1String(name))->setValue(v); };
    };
    auto curve = [](ZVImgHistogramUI* p) { return p->findChild<ZVHistogramDrawUI*>(QStringLiteral("histogramDrawUI")); };
    const HistogramStep nothing = [](ZVImgHistogramUI*) {};

    // No level moves, so nothing is redrawn. Each click recounts the histogram, and the last one
    // leaves R (index 3) checked in red.
    QTest::newRow("G, then R") << nothing << HistogramStep([=](ZVImgHistogramUI* p) {
        click("pushButtonG")(p);
        click("pushButtonR")(p);
    }) << std::vector<Draw>{} << 3 << QColor(Qt::red) << true << 0 << 255 << 0 << 0;
    // The B button stays checked and the histogram is recounted in blue, with no redraw.
    QTest::newRow("a click on the button already on keeps it on")
        << HistogramStep(click("pushButtonB")) << HistogramStep(click("pushButtonB")) << std::vector<Draw>{} << 1 << QColor(Qt::blue) << true << 0
        << 255 << 0 << 0;
    // One redraw with levels 40..255 on all channels. The sentinel histogram stays, because a
    // level change does not recount.
    QTest::newRow("left to 40 on all channels") << nothing << HistogramStep(spin("spinBoxLeft", 40)) << std::vector<Draw>{{0, 40, 255}}
                                                << 0 << QColor(Qt::black) << false << 40 << 255 << 0 << 0;
    // Switching to G recounts in green but redraws nothing; the spin box keeps 40.
    QTest::newRow("a channel change does not apply the levels again")
        << HistogramStep(spin("spinBoxLeft", 40)) << HistogramStep(click("pushButtonG")) << std::vector<Draw>{} << 2 << QColor(Qt::green) << true
        << 40 << 255 << 0 << 0;
    QTest::newRow("levels on the green channel") << HistogramStep(click("pushButtonG")) << HistogramStep(spin("spinBoxRight", 180))
                                                 << std::vector<Draw>{{2, 0, 180}} << 2 << QColor(Qt::green) << false << 0 << 180
                                                 << 0 << 0;
    // Right-marker drag: the redraws follow the drag through 227 to 200, and the right signal
    // fires once per move.
    QTest::newRow("dragging the right marker to 200")
        << nothing << HistogramStep([=](ZVImgHistogramUI* p) { dragMarker(curve(p), 255, 200); })
        << std::vector<Draw>{{0, 0, 227}, {0, 0, 200}} << 0 << QColor(Qt::black) << false << 0 << 200 << 0 << 2;
    QTest::newRow("dragging the left marker to 30")
        << nothing << HistogramStep([=](ZVImgHistogramUI* p) { dragMarker(curve(p), 0, 30); })
        << std::vector<Draw>{{0, 15, 255}, {0, 30, 255}} << 0 << QColor(Qt::black) << false << 30 << 255 << 2 << 0;
    // Cancel first moves the levels back one at a time (0..200, then 0..255) and then draws the
    // backup itself. The histogram is recounted and the boxes read 0 and 255.
    QTest::newRow("Cancel at 40 and 200")
        << HistogramStep([=](ZVImgHistogramUI* p) {
               spin("spinBoxLeft", 40)(p);
               spin("spinBoxRight", 200)(p);
           })
        << HistogramStep(click("pushButtonCancel")) << std::vector<Draw>{{0, 0, 200}, {0, 0, 255}, {-1, 0, 0}} << 0 << QColor(Qt::black)
        << true << 0 << 255 << 0 << 0;
    // No swap or clamp is made: both spin boxes and both markers end at 150 and 100, and one
    // redraw follows.
    QTest::newRow("a left value above the right one goes to the model")
        << HistogramStep(spin("spinBoxRight", 100)) << HistogramStep(spin("spinBoxLeft", 150)) << std::vector<Draw>{{0, 0, 100}} << 0
        << QColor(Qt::black)
        << false << 150 << 100 << 0 << 0;
}

void tst_ZVImgHistogramUI::edgeCases()
{
    QFETCH(HistogramStep, setup);
    QFETCH(HistogramStep, action);
    QFETCH(std::vector<Draw>, draws);
    QFETCH(int, channel);
    QFETCH(QColor, colour);
    QFETCH(bool, recounted);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, leftSignals);
    QFETCH(int, rightSignals);

    // Wide enough that every value has a column of its own to drag to.
    auto* layout = new QVBoxLayout(m_parent.get());
    layout->addWidget(m_panel);
    m_parent->resize(700, 300);
    QVERIFY(ZVTest::showAndWait(m_parent.get()));
    QVERIFY(m_curve->GetHistogramRect().width() >= 256);
    m_panel->ActivateControlUI(m_mgr.get());
    setup(m_panel);
    const cv::Mat before = ZVImgCore::s_curImg.clone();
    // Only redraws caused by the action are counted, not those from activation or setup.
    m_drawn.clear();
    // A histogram that no channel gives: shows whether the action drew one.
    int marker[256];
    std::fill(std::begin(marker), std::end(marker), 7);
    m_curve->SetHistogramData(marker, Qt::magenta);
    // The spies are made after setup, so they count only the action's marker signals.
    QSignalSpy leftSpy(m_curve, SIGNAL(sglSetLeftValue(int)));
    QSignalSpy rightSpy(m_curve, SIGNAL(sglSetRightValue(int)));
    QVERIFY(leftSpy.isValid() && rightSpy.isValid());

    action(m_panel);

    QCOMPARE(int(m_drawn.size()), int(draws.size()));
    for (size_t i = 0; i < draws.size(); ++i) {
        const Draw& d = draws[i];
        // A negative channel means the backup unchanged; any other expects ZVTest::levelled of the
        // backup with that row's levels.
        const cv::Mat expected = d.channel < 0 ? m_backup : ZVTest::levelled(m_backup, d.channel, d.low, d.high);
        QVERIFY2(sameImage(m_drawn[i], expected), qPrintable(QStringLiteral("redraw %1").arg(i)));
    }
    // With no redraw expected, the working image must equal its snapshot taken before the action.
    if (draws.empty())
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, before, 0);
    // The backup is never changed, whatever the row does.
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, m_backup, 0);
    // A recount must match the model's own count on the expected channel and colour. Otherwise the
    // sentinel 7s must still be there.
    if (recounted) {
        QCOMPARE(drawnHistogram(m_curve), countedHistogram(m_mgr->m_pImgCore, channel));
        QCOMPARE(m_curve->GetHistogramColor(), colour);
    } else {
        QCOMPARE(drawnHistogram(m_curve), QVector<int>(256, 7));
    }
    // The index in this array is the channel number, and exactly the row's channel button must be
    // checked.
    const char* buttons[] = {"pushButtonRGB", "pushButtonB", "pushButtonG", "pushButtonR"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(m_panel->findChild<QPushButton*>(QLatin1String(buttons[c]))->isChecked(), c == channel);
    QCOMPARE(m_panel->findChild<QSpinBox*>(QStringLiteral("spinBoxLeft"))->value(), left);
    QCOMPARE(m_panel->findChild<QSpinBox*>(QStringLiteral("spinBoxRight"))->value(), right);
    QCOMPARE(m_curve->GetLeftVal(), left);
    QCOMPARE(m_curve->GetRightVal(), right);
    QCOMPARE(leftSpy.count(), leftSignals);
    QCOMPARE(rightSpy.count(), rightSignals);
    // None of these rows, Cancel included, may apply the levels.
    QCOMPARE(m_mgr->m_iApplyCount, 0);
}

void tst_ZVImgHistogramUI::refreshKeepsSixteenBits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("firstActivation");
    QTest::addRow("16-bit colour, first activation") << int(CV_16UC3) << true;
    QTest::addRow("16-bit colour, after levels 40..200") << int(CV_16UC3) << false;
    QTest::addRow("16-bit grey, first activation") << int(CV_16UC1) << true;
    QTest::addRow("16-bit grey, after levels 40..200") << int(CV_16UC1) << false;
}

void tst_ZVImgHistogramUI::refreshKeepsSixteenBits()
{
    QFETCH(int, type);
    QFETCH(bool, firstActivation);

    // A 16-bit backup served by a second manager, separate from the 8-bit fixture manager.
    const cv::Mat backup = ZVTest::texture(30, 41, type, 9);
    auto mgr = loadedManager(backup);
    // In the later-activation rows the panel is first left at levels 40..200 on the fixture's
    // manager. The shared images are then replaced, so the next activation has to reset the levels
    // on the new image.
    if (!firstActivation) {
        m_panel->ActivateControlUI(m_mgr.get());
        m_panel->findChild<QSpinBox*>(QStringLiteral("spinBoxLeft"))->setValue(40);
        m_panel->findChild<QSpinBox*>(QStringLiteral("spinBoxRight"))->setValue(200);
        ZVImgCore::s_curImg = backup.clone();
        ZVImgCore::s_bakImg = backup.clone();
    }

    m_panel->ActivateControlUI(mgr.get());

    QVERIFY(mgr->m_iDrawCount > 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, backup, 0);
    // The reset to 0..255 changes no value: the working image is the backup itself.
    QCOMPARE(ZVImgCore::s_curImg.data, ZVImgCore::s_bakImg.data);
    const QString path = QDir::temp().filePath(QStringLiteral("refreshed.tif"));
    // Saving and reading back with IMREAD_UNCHANGED keeps depth and channel count. Equality then
    // shows the working image kept every 16-bit sample.
    QVERIFY(mgr->SaveImage(path));
    const cv::Mat readBack = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
    ZV_COMPARE_MAT(readBack, backup, 0);
}

void tst_ZVImgHistogramUI::resetAfterOpenCopiesNothing_data()
{
    QTest::addColumn<int>("type");
    QTest::addRow("8-bit grey") << int(CV_8UC1);
    QTest::addRow("8-bit colour") << int(CV_8UC3);
    QTest::addRow("16-bit colour") << int(CV_16UC3);
}

// The panel's reset of the levels after an open, as the view of a file decoded by the strip
// gets it: the working image and the backup stay the decoded samples themselves, no copy made.
void tst_ZVImgHistogramUI::resetAfterOpenCopiesNothing()
{
    QFETCH(int, type);
    const cv::Mat pixels = ZVTest::texture(30, 41, type, 5);
    const QString path = writeImage(QDir::temp().filePath(QStringLiteral("opened.png")), pixels);
    QVERIFY(!path.isEmpty());
    cv::Mat decoded;
    QVERIFY(ZVImageConvert::ReadImage(path, decoded));
    auto* core = new ZVImgCore();
    // The core is given the decoded Mat through DisplayImage, as a view built from a file decode
    // would be.
    core->SetImage(path, ZVImgCore::DisplayImage(decoded, nullptr), nullptr);
    auto mgr = std::make_unique<ZVImgMgr>(core);

    m_panel->ActivateControlUI(mgr.get());

    QCOMPARE(core->m_nTempState, 1);
    QVERIFY(mgr->m_iDrawCount > 0);
    QCOMPARE(ZVImgCore::s_curImg.data, ZVImgCore::s_bakImg.data);
    // Only 8-bit types are expected to share the decoded buffer itself. 16-bit rows check the
    // shared working/backup buffer and the values.
    if (CV_MAT_DEPTH(type) == CV_8U)
        QCOMPARE(ZVImgCore::s_curImg.data, decoded.data);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixels, 0);
}

void tst_ZVImgHistogramUI::autoWithoutImage()
{
    // A manager for a file that does not exist. Its QImage is filled with one colour and the
    // shared Mats are emptied, so only the QImage has pixels.
    auto mgr = fileManager(QDir::temp().filePath(QStringLiteral("missing.png")));
    mgr->m_pImgCore->m_pImage->fill(QColor(20, 140, 220));
    ZVImgCore::s_curImg.release();
    ZVImgCore::s_bakImg.release();
    m_panel->ActivateControlUI(mgr.get());
    // Clearing the widget's data shows whether Auto counted a histogram afresh.
    m_curve->SetHistogramData(nullptr, Qt::magenta);

    QTest::mouseClick(m_panel->findChild<QPushButton*>(QStringLiteral("pushButtonAuto")), Qt::LeftButton);

    // Without a Mat, Auto draws nothing and leaves the working image empty.
    QCOMPARE(mgr->m_iDrawCount, 0);
    QVERIFY(ZVImgCore::s_curImg.empty());
    const QVector<int> counted = countedHistogram(mgr->m_pImgCore, 0);
    QCOMPARE(counted[20], 1000); // three samples per pixel, one each at 20, 140 and 220
    QCOMPARE(drawnHistogram(m_curve), counted);
}

void tst_ZVImgHistogramUI::refreshBeforeInitialised()
{
    ZV_FIND_CHILD(left, QSpinBox, m_panel, "spinBoxLeft");
    ZV_FIND_CHILD(right, QSpinBox, m_panel, "spinBoxRight");
    left->setValue(40);
    QCOMPARE(m_curve->GetLeftVal(), 0); // not initialised: the value only shows
    left->setValue(0);
    const cv::Mat before = ZVImgCore::s_curImg.clone();

    // Refreshing before any activation resets the levels to 0..255 on the boxes and the curve.
    // There is nothing to count and nothing is redrawn.
    m_panel->UpdateControlUI();

    QCOMPARE(left->value(), 0);
    QCOMPARE(right->value(), 255);
    QCOMPARE(m_curve->GetRightVal(), 255);
    QCOMPARE(drawnHistogram(m_curve), QVector<int>(256, 0)); // no manager yet: nothing to count
    QVERIFY(m_drawn.empty());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, before, 0);
}

void tst_ZVImgHistogramUI::noOrDeadManager()
{
    // Slots are called by name through the meta-object, so handlers wired by auto-connection are
    // reached without clicking.
    static const char* names[] = {"on_pushButtonRGB_clicked", "on_pushButtonR_clicked", "on_pushButtonG_clicked",
                                  "on_pushButtonB_clicked",   "on_pushButtonAuto_clicked", "on_pushButtonOK_clicked",
                                  "on_pushButtonCancel_clicked"};
    // Round 0 never activates the panel. Round 1 activates it with a manager that is destroyed
    // when the if block ends.
    for (int round = 0; round < 2; ++round) {
        auto* panel = new ZVImgHistogramUI(m_parent.get());
        auto* curve = panel->findChild<ZVHistogramDrawUI*>(QStringLiteral("histogramDrawUI"));
        if (round == 1) {
            auto mgr = loadedManager(m_backup);
            panel->ActivateControlUI(mgr.get());
        }
        // Initialised or not, no level reaches a model.
        panel->SetUIInitialized(true);
        const cv::Mat before = ZVImgCore::s_curImg.clone();
        // In both rounds the panel must report no core.
        QVERIFY(!panel->GetImgCore());
        for (const char* slot : names)
            QVERIFY2(QMetaObject::invokeMethod(panel, slot), slot);
        for (const char* slot : {"slotSetLeftValue", "slotSetRightValue", "on_spinBoxLeft_valueChanged", "on_spinBoxRight_valueChanged"})
            QVERIFY2(QMetaObject::invokeMethod(panel, slot, Q_ARG(int, 77)), slot);
        dragMarker(curve, 255, 120);
        // Codes -1 to 30 are each sent with a null payload; none may reach a model or fill the
        // histogram.
        for (int code = -1; code <= 30; ++code)
            panel->UpdateObserver(code, nullptr);
        panel->UpdateControlUI();
        QCOMPARE(drawnHistogram(curve), QVector<int>(256, 0));
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, before, 0);
        // Deleted here so the next round starts with a fresh panel.
        delete panel;
    }
}

void tst_ZVImgHistogramUI::rendered()
{
    const cv::Mat photo = ZVTest::texture(120, 160, CV_8UC3, 3);
    cv::Mat smooth;
    cv::GaussianBlur(photo, smooth, cv::Size(31, 31), 0);
    // A Gaussian-blurred texture at 160x120, loaded into its own manager.
    auto mgr = loadedManager(smooth);
    auto* layout = new QVBoxLayout(m_parent.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    // Shown with zero margins so the grab reflects the real layout at its natural size.
    QVERIFY(ZVTest::showAndWait(m_parent.get()));
    m_panel->ActivateControlUI(mgr.get());
    m_panel->findChild<QSpinBox*>(QStringLiteral("spinBoxLeft"))->setValue(60);
    m_panel->findChild<QSpinBox*>(QStringLiteral("spinBoxRight"))->setValue(210);
    // The grab must not be null.
    const QImage picture = ZVTest::saveGrab(m_panel, QStringLiteral("histogrampanel"));
    QVERIFY(!picture.isNull());
    // The bars show in the histogram's colour in the widget's lower half.
    const QRect r = m_curve->GetHistogramRect();
    const QImage curve = m_curve->grab().toImage();
    bool bar = false;
    // Scans the row just above the histogram rect's bottom for any black column. Black is the
    // histogram colour on the RGB channel, as the edgeCases rows expect.
    for (int x = r.left(); x <= r.right() && !bar; ++x)
        bar = curve.pixelColor(x, r.bottom() - 1) == QColor(Qt::black);
    QVERIFY(bar);
    // An empty result means ZVTest::childCutOff reports no child of the panel.
    QCOMPARE(ZVTest::childCutOff(m_panel), QString());
}

ZV_TEST_MAIN(tst_ZVImgHistogramUI)
#include "tst_zvimghistogramui.moc"
