/*
 * Tests the colour-composite panel as an observer of ZVImgCore's notifications. init writes two
 * solid-colour 60x80 TIFFs to the temp folder and builds three managers: one loaded from memory,
 * two from those files. It shows the panel in a layout, activates it on the first manager, and
 * registers it in s_ObserverList ahead of a Recorder that logs every notification with its code,
 * flag and any image. Message boxes run in test mode, and their calls are read back from the log.
 * Data rows give a Context with the panel and managers to a setup and an action step, then compare
 * the events, messages, checkbox, OK button, preview pixmap and offset spin boxes. Other tests
 * cover preview size, activation during Apply, wheel focus, dead managers, deregistration on
 * delete and a grab.
 */
#include "ZVImgFluorescenceUI.h"

#include "ZVGlobalClass.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVMessageBox.h"

#include "zvcontrolrow.h"
#include "zvimgpanelfixture.h"
#include "zvpicmodelfixture.h"
#include "zvrender.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <memory>
#include <vector>

using namespace ZVImgPanelFixture;

namespace
{
// Compared verbatim with the logged message text, so these must match the panel's strings
// character for character.
const QString kStart = QStringLiteral("Please select multiple images of the same size and different dye colors for fluorecence synthesis.");
const QString kSize = QStringLiteral("Image size doesn't match.");

// One expected event: its code and, for codes 18 and 19, its bool.
struct Ev
{
    int code;
    // -1 marks an event that carries no bool; otherwise 0 or 1.
    int flag;
};

// Only code and flag are filled in; every other Event field keeps its default.
QList<Event> expect(std::initializer_list<Ev> list)
{
    QList<Event> events;
    for (const Ev& e : list) {
        Event event;
        event.code = e.code;
        event.flag = e.flag;
        events.append(event);
    }
    return events;
}

// Events become text such as "26, 18(false)" for {{26, -1}, {18, 0}}, so a mismatch prints a
// readable list and only codes and flags are compared, never images.
QString describe(const QList<Event>& events)
{
    QStringList parts;
    for (const Event& e : events)
        parts.append(e.flag < 0 ? QString::number(e.code) : QStringLiteral("%1(%2)").arg(e.code).arg(e.flag ? "true" : "false"));
    return parts.join(QLatin1String(", "));
}

// One "title: text" entry per logged message box call, in call order.
QStringList messages()
{
    QStringList texts;
    for (const _tagZVMESSAGE_CALL& call : ZVMessageBox::GetTestLog())
        texts.append(call.title + QStringLiteral(": ") + call.text);
    return texts;
}

// Declared ahead so the step type can be registered as a metatype before Context is defined.
struct Context;
using FluorescenceStep = std::function<void(Context&)>;
} // namespace

Q_DECLARE_METATYPE(FluorescenceStep)
Q_DECLARE_METATYPE(QList<ZVImgPanelFixture::Event>)

namespace
{
// What the steps of a case work on.
struct Context
{
    ZVImgFluorescenceUI* panel;
    // Not owned; points at the test's vector, so steps reach managers by their position in the
    // strip.
    std::vector<std::unique_ptr<ZVImgMgr>>* managers;

    QCheckBox* start() const { return panel->findChild<QCheckBox*>(QStringLiteral("checkBoxStart")); }
    QSpinBox* x() const { return panel->findChild<QSpinBox*>(QStringLiteral("spinBoxX")); }
    QSpinBox* y() const { return panel->findChild<QSpinBox*>(QStringLiteral("spinBoxY")); }
    void click(const char* name) const { QTest::mouseClick(panel->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton); }
    // at() throws on an index past the three managers.
    ZVImgMgr* mgr(int i) const { return managers->at(size_t(i)).get(); }
};
} // namespace

class tst_ZVImgFluorescenceUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void construction();
    void plugInRow();
    void edgeCases_data();
    void edgeCases();
    void previewWidthFollowsDpi();
    void applyPreviewsAgainInsideItsCall();
    void wheelOnUnfocusedSpinBox();
    void noOrDeadManager();
    void destroyedPanelLeavesTheChannel();
    void rendered();

private:
    ZVPicModelFixture m_picmodel;
    std::unique_ptr<QWidget> m_parent;
    ZVImgFluorescenceUI* m_panel = nullptr;
    // Index 0 is the active image; indices 1 and 2 load dye1.tif and dye2.tif.
    std::vector<std::unique_ptr<ZVImgMgr>> m_mgrs;
    // Holds every notification sent after init, in order.
    std::unique_ptr<Recorder> m_recorder;
};

void tst_ZVImgFluorescenceUI::init()
{
    QVERIFY(m_picmodel.reset());
    ZVMessageBox::SetTestMode(true);
    ZVMessageBox::ClearTestLog();
    // Three images in the strip; the first is the active one.
    const cv::Scalar colours[] = {cv::Scalar(200, 0, 10), cv::Scalar(0, 120, 10), cv::Scalar(100, 0, 250)};
    // Writes dye2.tif with colours[2] and dye1.tif with colours[1]; writeImage returns an empty
    // path on failure.
    for (int i = 2; i >= 1; --i) {
        const QString path = writeImage(QDir::temp().filePath(QStringLiteral("dye%1.tif").arg(i)),
                                        cv::Mat(60, 80, CV_8UC3, colours[i]));
        QVERIFY(!path.isEmpty());
    }
    m_mgrs.push_back(loadedManager(cv::Mat(60, 80, CV_8UC3, colours[0]), QStringLiteral("first")));
    m_mgrs.push_back(fileManager(QDir::temp().filePath(QStringLiteral("dye1.tif")), QStringLiteral("second")));
    m_mgrs.push_back(fileManager(QDir::temp().filePath(QStringLiteral("dye2.tif")), QStringLiteral("third")));
    m_parent = std::make_unique<QWidget>();
    m_panel = new ZVImgFluorescenceUI(m_parent.get());
    auto* layout = new QVBoxLayout(m_parent.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    // Shown before activation, so the preview label already has its real layout.
    QVERIFY(ZVTest::showAndWait(m_parent.get()));
    m_panel->ActivateControlUI(m_mgrs[0].get());
    // Registered as the host registers it; the recorder after it, so that it sees each event
    // (and each preview picture) before the panel, which owns the pictures.
    ZVImgCore::s_ObserverList.append(m_panel);
    m_recorder = std::make_unique<Recorder>(false);
    m_recorder->attach();
}

void tst_ZVImgFluorescenceUI::cleanup()
{
    // The recorder goes first and the panel with its parent next, before the managers; the
    // observer list is emptied last, so no pointer from this test stays registered for the next
    // one.
    m_recorder.reset();
    m_parent.reset();
    m_mgrs.clear();
    ZVImgCore::s_ObserverList.clear();
}

void tst_ZVImgFluorescenceUI::construction()
{
    QCOMPARE(m_panel->objectName(), QStringLiteral("ZVImgFluorescenceUI"));
    QCOMPARE(m_panel->GetControlUIType(), 13);
    QCOMPARE(m_panel->GetFrameTitle(), QStringLiteral(""));
    Context c{m_panel, &m_mgrs};
    QCOMPARE(c.start()->text(), QStringLiteral("Start Color Composite"));
    QVERIFY(!c.start()->isChecked());
    QVERIFY(!m_panel->findChild<QPushButton*>(QStringLiteral("pushButtonOK"))->isEnabled());
    // The offset range is -200 to 200 on both axes.
    QCOMPARE(c.x()->minimum(), -200);
    QCOMPARE(c.x()->maximum(), 200);
    QCOMPARE(c.y()->minimum(), -200);
    QCOMPARE(c.y()->maximum(), 200);
    QCOMPARE(m_panel->findChild<QPushButton*>(QStringLiteral("pushButtonOrigin"))->text(), QStringLiteral("0,0"));
    // The panel does not register itself.
    ZVImgFluorescenceUI other(m_parent.get());
    QVERIFY(!ZVImgCore::s_ObserverList.contains(&other));
}

void tst_ZVImgFluorescenceUI::plugInRow()
{
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("image/ui", "glowmerge"),
                         (ZVControlRow{"ZVImgFluorescencePlugin", "CTRL_PLUGIN_IMG_FLUORESCENCE", 2, 0, "ZVImgAdjustPlugin",
                                       "ZVImgFluorescenceUI", 13, QLatin1String("")}));
}

void tst_ZVImgFluorescenceUI::edgeCases_data()
{
    QTest::addColumn<FluorescenceStep>("setup");
    QTest::addColumn<FluorescenceStep>("action");
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("composing");
    QTest::addColumn<bool>("preview"); // whether the label shows a picture afterwards
    QTest::addColumn<QPoint>("spinBoxes");

    const FluorescenceStep tick = [](Context& c) { QTest::mouseClick(c.start(), Qt::LeftButton); };
    const FluorescenceStep nothing = [](Context&) {};
    // Composing with the first two images ticked and a preview shown.
    const FluorescenceStep composing = [](Context& c) {
        QTest::mouseClick(c.start(), Qt::LeftButton);
        // The ticks are set directly on the managers, and the notification makes the panel read
        // them again.
        c.mgr(0)->m_bChecked = true;
        c.mgr(1)->m_bChecked = true;
        ZVImgCore::sNotify(ZVIMG_NOTIFY_THUMBNAIL_CHECKED, nullptr);
    };
    // Builds a step that sends one code with null data.
    auto send = [](int code) { return FluorescenceStep([code](Context&) { ZVImgCore::sNotify(code, nullptr); }); };
    const QString title = QStringLiteral("Fluorescence: ");

    // Ticking from idle sends 26 and then 18(false) and shows the start prompt, but no preview
    // yet.
    QTest::newRow("ticking starts composing") << nothing << tick << expect({{26, -1}, {18, 0}}) << QStringList{title + kStart}
                                              << true << false << QPoint();
    // Managers 0 and 2 are both 60x80, so the panel answers event 20 with a preview, event 10.
    QTest::newRow("event 20 with images of one size") << tick << FluorescenceStep([](Context& c) {
        c.mgr(0)->m_bChecked = true;
        c.mgr(2)->m_bChecked = true;
        ZVImgCore::sNotify(ZVIMG_NOTIFY_THUMBNAIL_CHECKED, nullptr);
    }) << expect({{20, -1}, {10, -1}}) << QStringList() << true << true << QPoint();
    // s_curImg is one row taller and the first core's temp state is 1; the panel then reports the
    // size message and sends no preview.
    QTest::newRow("event 20 with images of two sizes")
        << composing << FluorescenceStep([](Context& c) {
               ZVImgCore::s_curImg = cv::Mat(61, 80, CV_8UC3, cv::Scalar::all(9));
               c.mgr(0)->m_pImgCore->m_nTempState = 1;
               ZVImgCore::sNotify(ZVIMG_NOTIFY_THUMBNAIL_CHECKED, nullptr);
           })
        << expect({{20, -1}}) << QStringList{title + kSize} << true << false << QPoint();
    // With only one image ticked the preview goes and no message appears.
    QTest::newRow("one image ticked clears the preview without a message")
        << composing << FluorescenceStep([](Context& c) {
               c.mgr(1)->m_bChecked = false;
               ZVImgCore::sNotify(ZVIMG_NOTIFY_THUMBNAIL_CHECKED, nullptr);
           })
        << expect({{20, -1}}) << QStringList() << true << false << QPoint();
    // Each of these codes makes the composing panel send a fresh preview.
    for (int code : {4, 7, 11, 12, 17}) {
        QTest::addRow("event %d previews", code)
            << composing << send(code) << expect({{code, -1}, {10, -1}}) << QStringList() << true << true << QPoint();
    }
    // Each of these stops composing with the same 26, 18(true), 19(false) sequence as unticking.
    for (int code : {13, 25}) {
        QTest::addRow("event %d stops composing", code)
            << composing << send(code) << expect({{code, -1}, {26, -1}, {18, 1}, {19, 0}}) << QStringList() << false << false
            << QPoint();
    }
    // The panel neither answers these nor drops the preview it already shows.
    for (int code : {-1, 2, 3, 6, 21, 26, 30}) {
        QTest::addRow("event %d changes nothing while composing", code)
            << composing << send(code) << expect({{code, -1}}) << QStringList() << true << true << QPoint();
    }
    // While idle, even with two images ticked, only the sent codes are recorded.
    QTest::newRow("events while idle change nothing")
        << nothing << FluorescenceStep([](Context& c) {
               c.mgr(0)->m_bChecked = true;
               c.mgr(1)->m_bChecked = true;
               for (int code : {4, 7, 11, 13, 20, 25})
                   ZVImgCore::sNotify(code, nullptr);
           })
        << expect({{4, -1}, {7, -1}, {11, -1}, {13, -1}, {20, -1}, {25, -1}}) << QStringList() << false << false << QPoint();
    // The label stays empty although a picture comes with the event.
    QTest::newRow("event 10 while idle: the picture is deleted, nothing shows")
        << nothing << FluorescenceStep([](Context&) { ZVImgCore::sNotify(ZVIMG_NOTIFY_PREVIEW_IMAGE, new QImage(40, 30, QImage::Format_RGB888)); })
        << expect({{10, -1}}) << QStringList() << false << false << QPoint();
    QTest::newRow("event 10 without a picture is ignored")
        << tick << FluorescenceStep([](Context&) { ZVImgCore::sNotify(ZVIMG_NOTIFY_PREVIEW_IMAGE, nullptr); }) << expect({{10, -1}})
        << QStringList() << true << false << QPoint();
    QTest::newRow("unticking stops composing") << composing << tick << expect({{26, -1}, {18, 1}, {19, 0}}) << QStringList()
                                               << false << false << QPoint();
    // Apply sends 2 and then stops, as unticking does.
    QTest::newRow("Apply creates the composite and stops")
        << composing << FluorescenceStep([](Context& c) { c.click("pushButtonOK"); })
        << expect({{2, -1}, {26, -1}, {18, 1}, {19, 0}}) << QStringList() << false << false << QPoint();
    // With one image ticked no 2 is sent, but the stop sequence still follows.
    QTest::newRow("a failed Apply stops all the same")
        << composing << FluorescenceStep([](Context& c) {
               c.mgr(1)->m_bChecked = false;
               c.click("pushButtonOK");
           })
        << expect({{26, -1}, {18, 1}, {19, 0}}) << QStringList() << false << false << QPoint();
    // Each arrow sends 11 and then a preview, leaving the offset at (1, -1).
    QTest::newRow("the arrows move the offset while composing")
        << composing << FluorescenceStep([](Context& c) {
               c.click("pushButtonXPlus");
               c.click("pushButtonYMinus");
           })
        << expect({{11, -1}, {10, -1}, {11, -1}, {10, -1}}) << QStringList() << true << true << QPoint(1, -1);
    // While idle the spin box is already at 200, so the plus arrow sends nothing and it stays at
    // 200.
    QTest::newRow("x at 200 and the x-plus arrow")
        << FluorescenceStep([](Context& c) { c.x()->setValue(200); }) << FluorescenceStep([](Context& c) { c.click("pushButtonXPlus"); })
        << QList<Event>() << QStringList() << false << false << QPoint(200, 0);
    QTest::newRow("y at -200 and the y-minus arrow")
        << FluorescenceStep([](Context& c) { c.y()->setValue(-200); }) << FluorescenceStep([](Context& c) { c.click("pushButtonYMinus"); })
        << QList<Event>() << QStringList() << false << false << QPoint(0, -200);
    // From (7, -4) Origin sends one 11 for each spin box it resets; the setup's own events were
    // cleared.
    QTest::newRow("0,0 sets both")
        << FluorescenceStep([](Context& c) {
               c.x()->setValue(7);
               c.y()->setValue(-4);
           })
        << FluorescenceStep([](Context& c) { c.click("pushButtonOrigin"); }) << expect({{11, -1}, {11, -1}}) << QStringList() << false
        << false << QPoint();
    // Activation copies the core's offset into the spin boxes, and each change sends an 11.
    QTest::newRow("activating an image whose offset is (5, -3)")
        << FluorescenceStep([](Context& c) { c.mgr(1)->m_pImgCore->m_ptOffset = QPoint(5, -3); })
        << FluorescenceStep([](Context& c) { c.panel->ActivateControlUI(c.mgr(1)); }) << expect({{11, -1}, {11, -1}}) << QStringList()
        << false << false << QPoint(5, -3);
}

void tst_ZVImgFluorescenceUI::edgeCases()
{
    QFETCH(FluorescenceStep, setup);
    QFETCH(FluorescenceStep, action);
    QFETCH(QList<Event>, events);
    QFETCH(QStringList, messages);
    QFETCH(bool, composing);
    QFETCH(bool, preview);
    QFETCH(QPoint, spinBoxes);

    Context c{m_panel, &m_mgrs};
    setup(c);
    // Events and the message log are cleared after setup, so only what the action caused is
    // compared.
    m_recorder->events.clear();
    ZVMessageBox::ClearTestLog();

    action(c);

    QCOMPARE(describe(m_recorder->events), describe(events));
    QCOMPARE(::messages(), messages);
    QCOMPARE(c.start()->isChecked(), composing);
    QCOMPARE(c.start()->text(), composing ? QStringLiteral("Stop Color Composite") : QStringLiteral("Start Color Composite"));
    QCOMPARE(m_panel->findChild<QPushButton*>(QStringLiteral("pushButtonOK"))->isEnabled(), composing);
    const QPixmap shown = m_panel->findChild<QLabel*>(QStringLiteral("labelImage"))->pixmap(Qt::ReturnByValue);
    QCOMPARE(!shown.isNull(), preview);
    QCOMPARE(QPoint(c.x()->value(), c.y()->value()), spinBoxes);
    // In every row the active core's offset must match the spin boxes.
    ZVImgMgr* active = m_panel->GetImgMgr();
    QCOMPARE(active->m_pImgCore->m_ptOffset, spinBoxes);
}

void tst_ZVImgFluorescenceUI::previewWidthFollowsDpi()
{
    Context c{m_panel, &m_mgrs};
    QTest::mouseClick(c.start(), Qt::LeftButton);
    c.mgr(0)->m_bChecked = true;
    c.mgr(1)->m_bChecked = true;
    c.mgr(2)->m_bChecked = true;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_THUMBNAIL_CHECKED, nullptr);

    const QPixmap shown = m_panel->findChild<QLabel*>(QStringLiteral("labelImage"))->pixmap(Qt::ReturnByValue);
    // The test requires this to equal 350 * dpi / 96: at 96 dpi the preview is 350 wide and, for
    // the 60x80 images, within one pixel of 262.5 tall.
    const int width = ZVGlobalClass::GetDpiTransfer(350);
    QCOMPARE(width, 350 * m_panel->logicalDpiX() / 96);
    QCOMPARE(shown.width(), width);
    QVERIFY(qAbs(shown.height() - width * 60.0 / 80.0) <= 1.0);
    // The saturated sum of the three colours.
    QCOMPARE(shown.toImage().pixelColor(5, 5), QColor(255, 120, 255));
}

void tst_ZVImgFluorescenceUI::applyPreviewsAgainInsideItsCall()
{
    Context c{m_panel, &m_mgrs};
    // The offset is set before composing starts.
    c.x()->setValue(4);
    c.y()->setValue(2);
    QTest::mouseClick(c.start(), Qt::LeftButton);
    c.mgr(0)->m_bChecked = true;
    c.mgr(1)->m_bChecked = true;
    std::unique_ptr<ZVImgMgr> shown;
    // The workspace's part: the composite becomes a new active view, and the panel is activated
    // with it while the composite's event is still being sent.
    m_recorder->onEvent = [&](int code, void* data) {
        if (code != ZVIMG_NOTIFY_NEW_VIEW)
            return;
        // The first core's temp image is switched before the composite is wrapped in a new manager
        // and made active.
        c.mgr(0)->m_pImgCore->ActivateTempImage(1);
        shown = loadedManager(*static_cast<cv::Mat*>(data), QStringLiteral("composite"));
        m_panel->ActivateControlUI(shown.get());
    };
    m_recorder->events.clear();

    c.click("pushButtonOK");

    m_recorder->onEvent = nullptr;
    // After 2, activating on the composite sends 11 and a preview once for each spin box, and then
    // the stop follows.
    QCOMPARE(describe(m_recorder->events), describe(expect({{2, -1}, {11, -1}, {10, -1}, {11, -1}, {10, -1}, {26, -1}, {18, 1}, {19, 0}})));
    QVERIFY(shown);
    QCOMPARE(m_panel->GetImgMgr(), shown.get());
    // The image recorded with event 2 is the composite.
    const cv::Mat composite = m_recorder->events.front().image;
    // An offset of (4, 2) crops 80x60 down to 76x58.
    QCOMPARE(composite.size(), cv::Size(76, 58));
    // Only images 0 and 1 are ticked: (200, 0, 10) + (0, 120, 10) = (200, 120, 20).
    QCOMPARE(composite.at<cv::Vec3b>(10, 10), cv::Vec3b(200, 120, 20));
    QVERIFY(!c.start()->isChecked());
}

void tst_ZVImgFluorescenceUI::wheelOnUnfocusedSpinBox()
{
    Context c{m_panel, &m_mgrs};
    for (QSpinBox* box : {c.x(), c.y()}) {
        // A one-notch wheel on a spin box without focus leaves it at 0.
        QWheelEvent wheel(QPointF(4, 4), box->mapToGlobal(QPoint(4, 4)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        QCOMPARE(box->value(), 0);
    }
    m_recorder->events.clear();
    m_parent->activateWindow();
    // The window must be active for the spin box to take focus.
    QVERIFY(QTest::qWaitForWindowActive(m_parent.get()));
    c.x()->setFocus();
    QTRY_VERIFY(c.x()->hasFocus());
    QWheelEvent wheel(QPointF(4, 4), c.x()->mapToGlobal(QPoint(4, 4)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(c.x(), &wheel);
    QCOMPARE(c.x()->value(), 1);
    // With focus the same notch moves x to 1 and sends exactly one offset change.
    QCOMPARE(m_recorder->codes(), QList<int>{ZVIMG_NOTIFY_OFFSET_CHANGED});
}

void tst_ZVImgFluorescenceUI::noOrDeadManager()
{
    // Every control and code on a registered, composing panel, first never activated, then
    // after its manager died: no composite, no offset, but start and stop still send their events.
    static const char* names[] = {"on_pushButtonYMinus_clicked", "on_pushButtonYPlus_clicked", "on_pushButtonXMinus_clicked",
                                  "on_pushButtonXPlus_clicked",  "on_pushButtonOrigin_clicked", "on_pushButtonOK_clicked"};
    for (int round = 0; round < 2; ++round) {
        auto* panel = new ZVImgFluorescenceUI(m_parent.get());
        ZVImgCore::s_ObserverList.append(panel);
        // Detach and attach again to keep the recorder after the new panel in the list.
        m_recorder->detach();
        m_recorder->attach();
        m_mgrs[0]->m_bChecked = true;
        m_mgrs[1]->m_bChecked = true;
        if (round == 1) {
            // The manager dies at the end of the if block, before any control is used.
            auto mgr = loadedManager(cv::Mat(60, 80, CV_8UC3, cv::Scalar::all(1)));
            mgr->m_bChecked = true;
            panel->ActivateControlUI(mgr.get());
        }
        QVERIFY(!panel->GetImgCore());
        m_recorder->events.clear();
        // click() starts composing, which records 26 and 18(false).
        panel->findChild<QCheckBox*>(QStringLiteral("checkBoxStart"))->click();
        for (const char* slot : names) {
            QVERIFY2(QMetaObject::invokeMethod(panel, slot), slot);
            // The box is checked again after each slot, so the next slot, and finally the
            // all-views-closed code, meet a composing panel; setChecked emits no clicked and sends
            // no events itself.
            QMetaObject::invokeMethod(panel->findChild<QCheckBox*>(QStringLiteral("checkBoxStart")), "setChecked", Q_ARG(bool, true));
        }
        QVERIFY(QMetaObject::invokeMethod(panel, "on_spinBoxX_valueChanged", Q_ARG(int, 3)));
        QVERIFY(QMetaObject::invokeMethod(panel, "on_spinBoxY_valueChanged", Q_ARG(int, 3)));
        panel->setOffset();
        panel->UpdateControlUI();
        for (int code : {4, 7, 11, 12, 17, 20})
            panel->UpdateObserver(code, nullptr);
        panel->UpdateObserver(ZVIMG_NOTIFY_ALL_VIEWS_CLOSED, nullptr);

        // Start, then Apply's stop (no composite), then the stop of event 13.
        QCOMPARE(describe(m_recorder->events),
                 describe(expect({{26, -1}, {18, 0}, {26, -1}, {18, 1}, {19, 0}, {26, -1}, {18, 1}, {19, 0}})));
        // Deregistered before deletion.
        ZVImgCore::DeleteObserver(panel);
        delete panel;
    }
}

void tst_ZVImgFluorescenceUI::destroyedPanelLeavesTheChannel()
{
    Context c{m_panel, &m_mgrs};
    QTest::mouseClick(c.start(), Qt::LeftButton);
    // Registered twice, as a careless host might.
    ZVImgCore::s_ObserverList.append(m_panel);
    ZVObserver* observer = m_panel;
    delete m_panel;
    m_panel = nullptr;
    // Deleting the panel removes both of its entries.
    QVERIFY(!ZVImgCore::s_ObserverList.contains(observer));

    m_recorder->events.clear();
    m_mgrs.front().reset(); // ~ZVImgCore sends event 6
    ZVImgCore::sNotify(ZVIMG_NOTIFY_ALL_VIEWS_CLOSED, nullptr);
    ZVImgCore::sNotify(ZVIMG_NOTIFY_PREVIEW_IMAGE, nullptr);
    // Later notifications reach only the recorder; the deleted panel is no longer called.
    QCOMPARE(m_recorder->codes(), (QList<int>{ZVIMG_NOTIFY_IMAGE_DESTROYED, ZVIMG_NOTIFY_ALL_VIEWS_CLOSED, ZVIMG_NOTIFY_PREVIEW_IMAGE}));
}

void tst_ZVImgFluorescenceUI::rendered()
{
    Context c{m_panel, &m_mgrs};
    // Three stained channels of one field: nuclei in blue, two kinds of spots in red and green.
    cv::Mat nuclei(60, 80, CV_8UC3, cv::Scalar::all(0));
    cv::Mat red = nuclei.clone();
    cv::Mat green = nuclei.clone();
    for (int i = 0; i < 6; ++i) {
        const cv::Point centre(12 + (i % 3) * 27, 16 + (i / 3) * 28);
        cv::circle(nuclei, centre, 9, cv::Scalar(230, 60, 0), cv::FILLED, cv::LINE_AA);
        cv::circle(red, centre + cv::Point(6, -5), 3, cv::Scalar(0, 0, 240), cv::FILLED, cv::LINE_AA);
        cv::circle(green, centre + cv::Point(-5, 6), 4, cv::Scalar(0, 220, 40), cv::FILLED, cv::LINE_AA);
    }
    // The working image becomes the nuclei picture, and the two files are overwritten with the
    // spots.
    ZVImgCore::s_curImg = nuclei;
    QVERIFY(!writeImage(QDir::temp().filePath(QStringLiteral("dye1.tif")), red).isEmpty());
    QVERIFY(!writeImage(QDir::temp().filePath(QStringLiteral("dye2.tif")), green).isEmpty());
    QTest::mouseClick(c.start(), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        c.mgr(i)->m_bChecked = true;
    // With all three images ticked, the arrow shifts the offset to (1, 0) and brings up a preview.
    c.click("pushButtonXPlus");
    // The host's panel column follows the panel's size hint once its layouts have caught up.
    for (QWidget* w = m_panel->findChild<QLabel*>(QStringLiteral("labelImage")); w; w = w->parentWidget()) {
        if (w->layout())
            w->layout()->activate();
    }
    m_parent->resize(m_parent->sizeHint());

    const QImage picture = ZVTest::saveGrab(m_panel, QStringLiteral("fluorescencepanel"));
    QVERIFY(!picture.isNull());
    auto* label = m_panel->findChild<QLabel*>(QStringLiteral("labelImage"));
    QVERIFY(label->isVisible());
    // The shown preview keeps the DPI-scaled width of 350.
    QCOMPARE(label->pixmap(Qt::ReturnByValue).width(), ZVGlobalClass::GetDpiTransfer(350));
    QCOMPARE(ZVTest::childCutOff(m_panel), QString());
}

ZV_TEST_MAIN(tst_ZVImgFluorescenceUI)
#include "tst_zvimgfluorescenceui.moc"
