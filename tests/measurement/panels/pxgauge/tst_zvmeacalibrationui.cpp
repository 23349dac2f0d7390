/*
 * Tests the calibration panel against a live measurement view and the notification codes passed
 * among observers. init builds a fresh view set, a tool panel, a recorder of codes and a
 * calibration panel for each test. Tests draw calibration lines through the panel's Draw button
 * and two clicks. They check how codes 1 and 3 fill the form and set the remembered line, how code
 * 7 and deletions elsewhere make the panel forget it, and what Apply adds, which message it shows
 * and in what order. Message boxes stay in test mode, so messages are only logged, except where a
 * test turns that off to drive a real modal box.
 */
#include "ZVMeaCalibrationUI.h"
#include "ZVMeaToolUI.h"
#include "zvcalibrationfixture.h"
#include "zvcontrolrow.h"
#include "zvmeapanelfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWheelEvent>

#include <memory>

namespace
{
// Tells whether an item is still on any layer of the manager by comparing pointers only, so it
// never touches an item that may already be deleted.
bool layerHolds(ZVMeaPluginsMgr* mgr, const ZVMeaGraphItem* item)
{
    for (const CZVGraphicsLayer* layer : qAsConst(mgr->m_lstLayers)) {
        // The const_cast exists only because the layer lists hold non-const item pointers.
        if (layer->m_lstGrpItems.contains(const_cast<ZVMeaGraphItem*>(item)))
            return true;
    }
    return false;
}
} // namespace

class tst_ZVMeaCalibrationUI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plugin();
    void form();
    void unitListIgnoresTheWheelWithoutFocus();
    void proposedName_data();
    void proposedName();
    void pixelsEvent_data();
    void pixelsEvent();
    void drawnLineFillsTheForm();
    void apply_data();
    void apply();
    void applyOrder();
    void panelClosedWhileItsMessageIsOpen();
    void drawDeletesTheLineBeforeCode5();
    void codeThreeTwice();
    void redo();
    void lineDestroyedElsewhere_data();
    void lineDestroyedElsewhere();
    void codes_data();
    void codes();
    void destroyedPanelIsSafe();
    void looks();

private:
    void makePanel();
    ZVGrpInterface* tool(_tagZVGRAPH_TYPE type) const;
    // Draws a calibration line from @p a to @p b as a user does: Draw (left pressed in), two clicks.
    ZVMeaGraphItem* drawLine(const QPointF& a, const QPointF& b);
    // A finished line of the line tool on the current layer (no calibration events).
    ZVMeaGraphItem* otherItem(const QPointF& a, const QPointF& b);

    // The graphics plugins loaded once in initTestCase, put back before every test.
    QList<ZVGrpInterface*> m_lstTools;
    // The default locale at start, restored in cleanup after apply changes it.
    QLocale m_tLocale;
    std::unique_ptr<MeaViewSet> m_pSet;
    // Becomes null if the panel is deleted elsewhere, so the delete in cleanup and in makePanel
    // then does nothing.
    QPointer<ZVMeaCalibrationUI> m_pPanel;
    QPointer<ZVMeaToolUI> m_pToolPanel; // answers the Draw button
    CodeRecorder m_tRecorder;
    QList<QPushButton*> m_lstToolButtons; // the payloads of code 5
    // Run by the recorder each time code 5 arrives, after the payload is stored.
    std::function<void()> m_fnAtToolButton;
};

void tst_ZVMeaCalibrationUI::initTestCase()
{
    // Test mode logs each message box instead of showing it, so Apply does not block.
    ZVMessageBox::SetTestMode(true);
    m_tLocale = QLocale();
    ZVMeaPluginsMgr::loadGraphicsPlugins();
    m_lstTools = ZVMeaPluginsMgr::m_lstGrpPlugins;
    QVERIFY(tool(ZVGRAPH_TYPE_CALIBRATION));
    QVERIFY(tool(ZVGRAPH_TYPE_LINE));
    QCOMPARE(tool(ZVGRAPH_TYPE_CALIBRATION)->GetPluginInfo().strName, QStringLiteral("Calibration"));
}

void tst_ZVMeaCalibrationUI::init()
{
    PanelTest::reset();
    ZVMeaPluginsMgr::m_lstGrpPlugins = m_lstTools;
    ZVMeaPluginsMgr::m_bLoadGrpPlugins = true;
    // Precision 3 is the default for the form's numbers, so a 500-pixel line shows as "500.000".
    ZVMeaGraphItem::s_uiPrecision = 3;
    CalibrationTest::clear();
    m_lstToolButtons.clear();
    m_fnAtToolButton = nullptr;
    m_tRecorder = CodeRecorder();
    // The recorder answers only code 5, keeping each payload (the button pressed) and running the
    // optional hook.
    m_tRecorder.m_fnAnswer = [this](int code, void* data) {
        if (code != ZVMEA_NOTIFY_TOOL_BUTTON)
            return;
        m_lstToolButtons.append(static_cast<QPushButton*>(data));
        if (m_fnAtToolButton)
            m_fnAtToolButton();
    };
    // The fractional scene size shows up in the stored image size as "800x600".
    m_pSet.reset(new MeaViewSet(QRectF(0, 0, 800.6, 600.2)));
    QVERIFY(ZVTest::showAndWait(m_pSet->m_pView));
    m_pToolPanel = new ZVMeaToolUI;
    ZVMeaPluginsMgr::AttachObserver(m_pToolPanel);
    m_pToolPanel->ActivateControlUI(m_pSet->m_pMgr);
    // Registered after the tool panel, so heard first: code 5 is seen before the tool panel answers.
    ZVMeaPluginsMgr::AttachObserver(&m_tRecorder);
    // The calibration panel is attached last, after the tool panel and the recorder.
    makePanel();
}

void tst_ZVMeaCalibrationUI::cleanup()
{
    delete m_pPanel;
    delete m_pToolPanel;
    m_pSet.reset();
    // The recorder is a member reused by the next test, so it is detached here.
    ZVMeaPluginsMgr::DetachObserver(&m_tRecorder);
    // Once the view set is gone, no manager may stay registered.
    QVERIFY(ZVMeaPluginsMgr::m_tMeaMgrList.isEmpty());
    // Turned back on because some tests switch to real message boxes.
    ZVMessageBox::SetTestMode(true);
    QLocale::setDefault(m_tLocale);
}

void tst_ZVMeaCalibrationUI::makePanel()
{
    delete m_pPanel;
    m_pPanel = new ZVMeaCalibrationUI;
    // 300 by 130 is the size the looks test expects every field to fit in.
    m_pPanel->resize(300, 130);
    ZVMeaPluginsMgr::AttachObserver(m_pPanel);
    // Activation needs a manager, so a panel made without a view set stays unattached to any.
    if (m_pSet)
        m_pPanel->ActivateControlUI(m_pSet->m_pMgr);
}

ZVGrpInterface* tst_ZVMeaCalibrationUI::tool(_tagZVGRAPH_TYPE type) const
{
    // Linear search by graph type; null when no loaded plugin has that type.
    for (ZVGrpInterface* plugin : m_lstTools) {
        if (plugin->GetPluginInfo().eGraphType == type)
            return plugin;
    }
    return nullptr;
}

ZVMeaGraphItem* tst_ZVMeaCalibrationUI::drawLine(const QPointF& a, const QPointF& b)
{
    auto* draw = m_pPanel->findChild<QPushButton*>(QStringLiteral("pushButtonCalibration"));
    // Draw is pressed only when it is not already in, since releasing it deletes the panel's line.
    if (!draw->isChecked())
        QTest::mouseClick(draw, Qt::LeftButton);
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, a);
    MeaTest::click(m_pSet->m_pView, Qt::LeftButton, b);
    // The panel's remembered line, or null if the clicks made none.
    return m_pPanel->GetCalibrationLine();
}

ZVMeaGraphItem* tst_ZVMeaCalibrationUI::otherItem(const QPointF& a, const QPointF& b)
{
    ZVMeaPluginsMgr* mgr = m_pSet->m_pMgr;
    ZVGrpInterface* before = _tagZVGRAPH_OPERATE::pCurGrpPlugin;
    // Switches the current plugin to the line tool only for this call, so the new item is an
    // ordinary line and sends no calibration codes; the previous plugin is then put back.
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = tool(ZVGRAPH_TYPE_LINE);
    mgr->CreateAutoMeasureGraphics({a, b});
    _tagZVGRAPH_OPERATE::pCurGrpPlugin = before;
    // The last item of the current layer; on an empty layer the index is -1 and value() gives
    // null.
    return mgr->GetCurrentLayer()->m_lstGrpItems.value(mgr->GetCurrentLayer()->m_lstGrpItems.size() - 1);
}

void tst_ZVMeaCalibrationUI::plugin()
{
    const ZVControlRow row{QStringLiteral("ZVMeaCalibrationPlugin"), QStringLiteral("CTRL_PLUGIN_CALIBRATION"), 1, 0,
                           QStringLiteral("ZVMeaCalibrationPlugin"), QStringLiteral("ZVMeaCalibrationUI"), 7,
                           QStringLiteral("")};
    // The control type 7 in the row matches GetControlUIType in form.
    ZV_CHECK_CONTROL_ROW(QStringLiteral(PXGAUGE_FILE), row);
}

void tst_ZVMeaCalibrationUI::form()
{
    ZVMeaCalibrationUI panel;
    QCOMPARE(panel.objectName(), QStringLiteral("ZVMeaCalibrationUI"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.GetControlUIType(), 7);
    QCOMPARE(panel.GetFrameTitle(), QStringLiteral(""));
    QVERIFY(panel.GetCalibrationLine() == nullptr);

    const QString why = CalibrationTest::checkFields(&panel);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    ZV_FIND_CHILD(draw, QPushButton, &panel, "pushButtonCalibration");
    QVERIFY(!draw->isHidden());
    ZV_FIND_CHILD(apply, QPushButton, &panel, "pushButtonApply");
    QCOMPARE(apply->text(), QStringLiteral("Apply"));
    ZV_FIND_CHILD(redo, QPushButton, &panel, "pushButtonRedo");
    QCOMPARE(redo->text(), QStringLiteral("Redo"));
    // Redo is hidden; redo calls its slot by name for this reason.
    QVERIFY(redo->isHidden());
    ZV_FIND_CHILD(name, QLineEdit, &panel, "lineEditName");
    QCOMPARE(name->text(), QString());
    ZV_FIND_CHILD(pixels, QLineEdit, &panel, "lineEditPixels");
    // The pixel field cannot be typed in, but code 1 fills it.
    QVERIFY(!pixels->isEnabled());
    ZV_FIND_CHILD(length, QLineEdit, &panel, "lineEditLength");
    // Length starts at 100, the value the form also resets to on code 1.
    QCOMPARE(length->text(), QStringLiteral("100"));
    ZV_FIND_CHILD(carrier, QWidget, &panel, "layoutWidget");
    QVERIFY(carrier->isAncestorOf(draw));
}

void tst_ZVMeaCalibrationUI::unitListIgnoresTheWheelWithoutFocus()
{
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    ZV_FIND_CHILD(units, QComboBox, m_pPanel, "comboBoxUnit");
    units->setCurrentIndex(2);
    QWheelEvent wheel(QPointF(5, 5), units->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(units, &wheel);
    // A wheel sent to the unfocused unit list leaves its choice at 2.
    QCOMPARE(units->currentIndex(), 2);
}

void tst_ZVMeaCalibrationUI::proposedName_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("proposed");
    // Entry 0 always exists, so the proposal is "Calibration" plus the entry count: no added
    // entries gives 1, three added gives 4.
    QTest::newRow("entry 0 only") << QStringList() << true << "Calibration1";
    QTest::newRow("four entries") << QStringList{"a", "b", "c"} << true << "Calibration4";
    // A disabled panel still updates its proposal.
    QTest::newRow("four entries, disabled") << QStringList{"a", "b", "c"} << false << "Calibration4";
}

void tst_ZVMeaCalibrationUI::proposedName()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, enabled);
    QFETCH(QString, proposed);
    for (const QString& entry : entries)
        QVERIFY(CalibrationTest::add(entry));
    m_pPanel->setEnabled(enabled);
    m_pPanel->UpdateControlUI();
    QCOMPARE(m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditName"))->text(), proposed);
}

void tst_ZVMeaCalibrationUI::pixelsEvent_data()
{
    QTest::addColumn<uint>("precision");
    QTest::addColumn<double>("pixels");
    QTest::addColumn<QString>("lengthText");
    QTest::addColumn<QString>("pixelsText");
    QTest::newRow("512.25 at precision 2") << 2u << 512.25 << "100.00" << "512.25";
    QTest::newRow("512.25 at precision 3") << 3u << 512.25 << "100.000" << "512.250";
    QTest::newRow("512.25 at precision 0") << 0u << 512.25 << "100" << "512";
    // Precision is capped at six decimals, so 40 still shows 1.500000.
    QTest::newRow("precision beyond 6 shows 6") << 40u << 1.5 << "100.000000" << "1.500000";
}

void tst_ZVMeaCalibrationUI::pixelsEvent()
{
    QFETCH(uint, precision);
    QFETCH(double, pixels);
    QFETCH(QString, lengthText);
    QFETCH(QString, pixelsText);
    QVERIFY(CalibrationTest::add(QStringLiteral("a")));
    ZVMeaGraphItem::s_uiPrecision = precision;
    auto* name = m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditName"));
    auto* length = m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditLength"));
    auto* pixelsEdit = m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditPixels"));
    name->setText(QStringLiteral("typed"));
    length->setText(QStringLiteral("7"));

    // Code 1 carries a pointer to the pixel count as a double; the panel then resets length to
    // 100, shows both at the current precision and proposes a name again (entry 0 plus "a" gives
    // Calibration2).
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_PIXELS, &pixels);
    QCOMPARE(length->text(), lengthText);
    QCOMPARE(pixelsEdit->text(), pixelsText);
    QCOMPARE(name->text(), QStringLiteral("Calibration2"));

    // A code 1 without its number changes nothing.
    name->setText(QStringLiteral("typed"));
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_PIXELS, nullptr);
    QCOMPARE(name->text(), QStringLiteral("typed"));
    QCOMPARE(pixelsEdit->text(), pixelsText);
}

// The calibration tool reports the line it starts (code 3) and its length (code 1).
void tst_ZVMeaCalibrationUI::drawnLineFillsTheForm()
{
    ZVMeaGraphItem* line = drawLine(QPointF(100, 100), QPointF(400, 500));
    QVERIFY(line);
    QVERIFY(layerHolds(m_pSet->m_pMgr, line));
    QCOMPARE(line->GetGraphicsNumber(), int(ZVGRAPH_TYPE_CALIBRATION));
    // From (100,100) to (400,500) the sides are 300 and 400, so the line is 500 pixels.
    QCOMPARE(m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditPixels"))->text(), QStringLiteral("500.000"));
    QCOMPARE(m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditLength"))->text(), QStringLiteral("100.000"));
    QCOMPARE(m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditName"))->text(), QStringLiteral("Calibration1"));
    // Pressing Draw sent code 5 once.
    QCOMPARE(m_lstToolButtons.size(), 1);
    // The tool stays armed for another try.
    QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bTool);
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_TOOL));
}

void tst_ZVMeaCalibrationUI::apply_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("pixels"); // "line": as the drawn line left it
    QTest::addColumn<QLocale::Language>("language");
    QTest::addColumn<bool>("withView");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("storedLength"); // 0: nothing added
    QTest::addColumn<double>("storedPixels");
    QTest::addColumn<bool>("lineDeleted");

    // Language C reads only a dot as the decimal sign; German reads a comma.
    const QLocale::Language c = QLocale::C;
    const QString success = QStringLiteral("Apply success!");
    const QString zero = QStringLiteral("The length or pixels of calibration can't be zero.");
    const QString duplicate = QStringLiteral("Name already exists, please re-fill in a name!");
    // Each row names an existing entry, the typed name, length, pixels, locale, whether a view is
    // attached, the expected message, the stored values and whether the line is gone.
    QTest::newRow("0.5 over 250") << "" << "10x" << "0.5" << "250" << c << true << success << 0.5 << 250.0 << true;
    QTest::newRow("100 over the drawn 500") << "" << "10x" << "100" << "line" << c << true << success << 100.0 << 500.0 << true;
    QTest::newRow("no view: no image size") << "" << "10x" << "0.5" << "250" << c << false << success << 0.5 << 250.0 << false;
    QTest::newRow("Pixels empty") << "" << "10x" << "100" << "" << c << true << zero << 0.0 << 0.0 << true;
    QTest::newRow("Length empty") << "" << "10x" << "" << "250" << c << true << zero << 0.0 << 0.0 << true;
    QTest::newRow("Length 0") << "" << "10x" << "0" << "250" << c << true << zero << 0.0 << 0.0 << true;
    QTest::newRow("Length -5") << "" << "10x" << "-5" << "250" << c << true << zero << 0.0 << 0.0 << true;
    QTest::newRow("Pixels -250") << "" << "10x" << "0.5" << "-250" << c << true << zero << 0.0 << 0.0 << true;
    // 1e999 does not fit in a double and is refused with the zero message, like zero, negative and
    // empty values.
    QTest::newRow("Length 1e999") << "" << "10x" << "1e999" << "250" << c << true << zero << 0.0 << 0.0 << true;
    // In C the comma is not a decimal sign, so "0,5" is refused; the German row accepts it as 0.5.
    QTest::newRow("Length 0,5 in C") << "" << "10x" << "0,5" << "250" << c << true << zero << 0.0 << 0.0 << true;
    QTest::newRow("Length 0,5 in German") << "" << "10x" << "0,5" << "250" << QLocale::German << true << success << 0.5
                                          << 250.0 << true;
    // Names are compared with letter case, so "10x" is allowed beside "10X".
    QTest::newRow("name in another letter case") << "10X" << "10x" << "0.5" << "250" << c << true << success << 0.5
                                                 << 250.0 << true;
    // A duplicate name keeps the line so the user can rename and apply again.
    QTest::newRow("name exists") << "10x" << "10x" << "0.5" << "250" << c << true << duplicate << 0.0 << 0.0 << false;
    QTest::newRow("name of entry 0") << "" << "Pixel" << "0.5" << "250" << c << true << duplicate << 0.0 << 0.0 << false;
    // An empty name keeps the line too, with its own message.
    QTest::newRow("empty name") << "" << "" << "0.5" << "250" << c << true << "The calibration could not be added."
                                << 0.0 << 0.0 << false;
}

void tst_ZVMeaCalibrationUI::apply()
{
    QFETCH(QString, existing);
    QFETCH(QString, name);
    QFETCH(QString, length);
    QFETCH(QString, pixels);
    QFETCH(QLocale::Language, language);
    QFETCH(bool, withView);
    QFETCH(QString, message);
    QFETCH(double, storedLength);
    QFETCH(double, storedPixels);
    QFETCH(bool, lineDeleted);

    if (!existing.isEmpty())
        QVERIFY(CalibrationTest::add(existing));
    // The locale is set before the panel is made, so its fields read numbers in that language.
    QLocale::setDefault(QLocale(language));
    makePanel();
    ZVMeaGraphItem* line = drawLine(QPointF(100, 100), QPointF(400, 500));
    QVERIFY(line);
    // The replacement panel is never activated on a manager; code 3 alone gives it the drawn line.
    if (!withView) {
        // The panel never saw a view; the line stays where it is.
        delete m_pPanel;
        m_pPanel = new ZVMeaCalibrationUI;
        ZVMeaPluginsMgr::AttachObserver(m_pPanel);
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_LINE, line);
    }
    const QStringList before = CalibrationTest::names();
    // The calibration in force before Apply, to check that a rejected Apply leaves it as it was.
    const _tagZVCALIBRATION applied = ZVMeaGraphItem::s_tCalibration;

    auto* nameEdit = m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditName"));
    auto* lengthEdit = m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditLength"));
    auto* pixelsEdit = m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditPixels"));
    nameEdit->setText(name);
    // "line" keeps the 500 pixels the drawn line left in the field.
    if (pixels != QLatin1String("line"))
        pixelsEdit->setText(pixels);
    // Typed as a person types: what the validator of the user's locale lets through.
    lengthEdit->clear();
    QTest::keyClicks(lengthEdit, length);
    // The field holds the whole text, so the validator let every key through.
    QCOMPARE(lengthEdit->text(), length);
    // Unit entry 1 is stored as "μm".
    m_pPanel->findChild<QComboBox*>(QStringLiteral("comboBoxUnit"))->setCurrentIndex(1);
    m_tRecorder.m_lstCodes.clear();
    ZVMessageBox::ClearTestLog();

    QTest::mouseClick(m_pPanel->findChild<QPushButton*>(QStringLiteral("pushButtonApply")), Qt::LeftButton);

    // Exactly one message, prefixed with the panel's name.
    QCOMPARE(PanelTest::messages(), QStringList{QStringLiteral("Calibration: ") + message});
    // The message box is parented to the panel.
    QCOMPARE(ZVMessageBox::GetTestLog().first().parent, static_cast<QWidget*>(m_pPanel.data()));
    QCOMPARE(layerHolds(m_pSet->m_pMgr, line), !lineDeleted);
    QCOMPARE(m_pPanel->GetCalibrationLine() == nullptr, lineDeleted);
    // A stored length of 0 marks a refused Apply: no new entry, no code 8 and the same calibration
    // in force.
    if (storedLength == 0.0) {
        QCOMPARE(CalibrationTest::names(), before);
        QVERIFY(!m_tRecorder.m_lstCodes.contains(ZVMEA_NOTIFY_CALIBRATION_ADDED));
        QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, applied.strName);
        return;
    }
    QCOMPARE(CalibrationTest::names(), before + QStringList{name});
    const _tagZVCALIBRATION& added = *ZVMeaPluginsMgr::calibrationMgr.m_lstCalibration.last();
    QCOMPARE(added.strUnit, QStringLiteral("μm"));
    QCOMPARE(added.dLength, storedLength);
    QCOMPARE(added.dPixels, storedPixels);
    // For example 0.5 over 250 pixels stores 0.002 per pixel.
    QCOMPARE(added.dLengthPerPixel, storedLength / storedPixels);
    // The image size comes from the view's scene, so it is empty without a view.
    QCOMPARE(added.strImageSize, withView ? QStringLiteral("800x600") : QString());
    // Applied through the calibration list: no code 2, no rescaled view.
    const _tagZVCALIBRATION& now = ZVMeaGraphItem::s_tCalibration;
    QCOMPARE(now.strName, name);
    QCOMPARE(now.dLengthPerPixel, added.dLengthPerPixel);
    QCOMPARE(now.strImageSize, added.strImageSize);
    QCOMPARE(m_tRecorder.m_lstCodes, QList<int>{ZVMEA_NOTIFY_CALIBRATION_ADDED});
    // The view's scale factor stays at 1.
    QCOMPARE(m_pSet->m_pMgr->m_fScaleFactor, 1.0f);
}

// Code 8 goes out before "Apply success!" shows, and the line goes once the message is closed.
void tst_ZVMeaCalibrationUI::applyOrder()
{
    // From (10,10) to (260,10) the line is 250 pixels, so a length of 0.5 gives 0.002 per pixel.
    ZVMeaGraphItem* line = drawLine(QPointF(10, 10), QPointF(260, 10));
    QVERIFY(line);
    m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditLength"))->setText(QStringLiteral("0.5"));
    // A real message box, so the handler below runs while it is open.
    ZVMessageBox::SetTestMode(false);
    QStringList events;
    m_tRecorder.m_fnAnswer = [&](int code, void*) {
        if (code == ZVMEA_NOTIFY_CALIBRATION_ADDED)
            events.append(QStringLiteral("code 8, line %1").arg(layerHolds(m_pSet->m_pMgr, line) ? "there" : "gone"));
    };
    // Runs when the next modal widget opens: records the text and whether the line is still there,
    // then presses OK.
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        events.append(box->text() + QStringLiteral(", line ") + (layerHolds(m_pSet->m_pMgr, line) ? "there" : "gone"));
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(m_pPanel->findChild<QPushButton*>(QStringLiteral("pushButtonApply")), Qt::LeftButton);
    // The handler ran, so the box really opened.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    events.append(QStringLiteral("after, line ") + (layerHolds(m_pSet->m_pMgr, line) ? "there" : "gone"));
    QCOMPARE(events, (QStringList{"code 8, line there", "Apply success!, line there", "after, line gone"}));
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.dLengthPerPixel, 0.002);
}

void tst_ZVMeaCalibrationUI::panelClosedWhileItsMessageIsOpen()
{
    ZVMeaGraphItem* line = drawLine(QPointF(10, 10), QPointF(260, 10));
    QVERIFY(line);
    ZVMessageBox::SetTestMode(false);
    // The panel is deleted while its own success message is open.
    ZVTest::onNextModal([this](QWidget*) { delete m_pPanel; });
    QTest::mouseClick(m_pPanel->findChild<QPushButton*>(QStringLiteral("pushButtonApply")), Qt::LeftButton);
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    // The QPointer is null once the panel is gone.
    QVERIFY(!m_pPanel);
    // The panel went with its line still remembered; the line stays the manager's.
    QVERIFY(layerHolds(m_pSet->m_pMgr, line));
    // Entry 0 plus the new one: the calibration was added before the message opened.
    QCOMPARE(CalibrationTest::names().size(), 2);
    // Removes the line the deleted panel left on the layer.
    m_pSet->m_pMgr->DeleteAllLayers();
}

void tst_ZVMeaCalibrationUI::drawDeletesTheLineBeforeCode5()
{
    ZVMeaGraphItem* line = drawLine(QPointF(100, 100), QPointF(300, 100));
    QVERIFY(line);
    auto* draw = m_pPanel->findChild<QPushButton*>(QStringLiteral("pushButtonCalibration"));
    QList<bool> lineThereAtCode5;
    // Records at each code 5 whether the line is still on a layer.
    m_fnAtToolButton = [&]() { lineThereAtCode5.append(layerHolds(m_pSet->m_pMgr, line)); };
    m_lstToolButtons.clear();

    // Released with the line there: the line goes first, then code 5 and the tool panel's select mode.
    QTest::mouseClick(draw, Qt::LeftButton);
    QVERIFY(!draw->isChecked());
    QCOMPARE(lineThereAtCode5, QList<bool>{false});
    QVERIFY(m_pPanel->GetCalibrationLine() == nullptr);
    // The tool panel answered code 5 by switching to select mode.
    QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bSelect);

    // Pressed in without a line: code 5 all the same, and the calibration tool armed.
    QTest::mouseClick(draw, Qt::LeftButton);
    QVERIFY(draw->isChecked());
    // Both presses sent code 5 with the Draw button as payload.
    QCOMPARE(m_lstToolButtons, (QList<QPushButton*>{draw, draw}));
    QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bTool);
    QCOMPARE(ZVMeaGraphItem::s_tGrpHitInfo.iHitMode, int(ZVMEA_HIT_TOOL));
    QVERIFY(PanelTest::messages().isEmpty());
}

void tst_ZVMeaCalibrationUI::codeThreeTwice()
{
    ZVMeaGraphItem* first = drawLine(QPointF(100, 100), QPointF(300, 100));
    ZVMeaGraphItem* second = otherItem(QPointF(100, 200), QPointF(300, 200));
    QVERIFY(first && second && first != second);
    // A second code 3 makes the other item the remembered line without deleting the first.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_LINE, second);
    QCOMPARE(m_pPanel->GetCalibrationLine(), second);
    QVERIFY(layerHolds(m_pSet->m_pMgr, first));

    // Releasing Draw deletes only the remembered line.
    QTest::mouseClick(m_pPanel->findChild<QPushButton*>(QStringLiteral("pushButtonCalibration")), Qt::LeftButton);
    QVERIFY(layerHolds(m_pSet->m_pMgr, first));
    QVERIFY(!layerHolds(m_pSet->m_pMgr, second));
    // The first line is no longer the panel's: a later Clear All touches the panel no more.
    m_pSet->m_pMgr->DeleteAllLayers();
    QVERIFY(m_pPanel->GetCalibrationLine() == nullptr);
}

void tst_ZVMeaCalibrationUI::redo()
{
    ZVMeaGraphItem* line = drawLine(QPointF(100, 100), QPointF(300, 100));
    QVERIFY(line);
    // Invoked by name because the Redo button is hidden; it deletes the line and forgets it.
    QVERIFY(QMetaObject::invokeMethod(m_pPanel, "on_pushButtonRedo_clicked"));
    QVERIFY(!layerHolds(m_pSet->m_pMgr, line));
    QVERIFY(m_pPanel->GetCalibrationLine() == nullptr);
    // A second Redo with no line must still run.
    QVERIFY(QMetaObject::invokeMethod(m_pPanel, "on_pushButtonRedo_clicked"));
}

void tst_ZVMeaCalibrationUI::lineDestroyedElsewhere_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("action");
    // Four causes times three actions give twelve rows.
    for (const char* cause : {"Clear All", "its layer deleted", "its view closed", "picked in delete mode"}) {
        for (const char* action : {"Draw", "Apply", "code 7"})
            QTest::addRow("%s, a new item, %s", cause, action) << cause << action;
    }
}

// Whoever destroys the line, the panel forgets it: a new item that may sit at the freed address
// survives Draw, Apply and code 7.
void tst_ZVMeaCalibrationUI::lineDestroyedElsewhere()
{
    QFETCH(QString, cause);
    QFETCH(QString, action);
    ZVMeaGraphItem* line = drawLine(QPointF(100, 100), QPointF(300, 100));
    QVERIFY(line);
    QCOMPARE(m_pPanel->GetCalibrationLine(), line);

    if (cause == QLatin1String("Clear All")) {
        m_pSet->m_pMgr->DeleteAllLayers();
    } else if (cause == QLatin1String("its layer deleted")) {
        // A second layer is added before one is deleted.
        m_pSet->m_pMgr->CreateLayer(QStringLiteral("Layer02"));
        QCOMPARE(m_pSet->m_pMgr->DeleteLayer(1), 2);
    } else if (cause == QLatin1String("its view closed")) {
        // Destroying the view set leaves the panel with no manager; a new set is made and both
        // panels are activated on it.
        m_pSet.reset();
        QVERIFY(m_pPanel->GetMeaPluginsMgr() == nullptr);
        m_pSet.reset(new MeaViewSet(QRectF(0, 0, 640, 480)));
        m_pPanel->ActivateControlUI(m_pSet->m_pMgr);
        m_pToolPanel->ActivateControlUI(m_pSet->m_pMgr);
        m_pSet->m_pMgr->CreateLayer(QStringLiteral("Layer01"));
    } else {
        // The item leaves for the undo list and tells the panel (code 7); the undo list is then emptied.
        ZVMeaPluginsMgr::SetGraphicsDeleteState(true);
        m_pSet->m_pMgr->SetCurrentGraphics(line);
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_LINE_DELETE, nullptr);
        QCOMPARE(m_pSet->m_pMgr->m_tGrpOperate.lstDelGrpItems, QList<ZVMeaGraphItem*>{line});
        QVERIFY(m_pPanel->GetCalibrationLine() == nullptr);
        m_pSet->m_pMgr->DeleteAllLayers();
    }
    QVERIFY(m_pPanel->GetCalibrationLine() == nullptr);

    ZVMeaGraphItem* item = otherItem(QPointF(100, 100), QPointF(300, 100));
    QVERIFY(item);
    if (action == QLatin1String("Draw")) {
        QTest::mouseClick(m_pPanel->findChild<QPushButton*>(QStringLiteral("pushButtonCalibration")), Qt::LeftButton);
    } else if (action == QLatin1String("Apply")) {
        // With 250 pixels and the default length Apply succeeds, so the entry count goes from 1 to
        // 2.
        m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditPixels"))->setText(QStringLiteral("250"));
        QTest::mouseClick(m_pPanel->findChild<QPushButton*>(QStringLiteral("pushButtonApply")), Qt::LeftButton);
        QCOMPARE(CalibrationTest::names().size(), 2);
    } else {
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_LINE_DELETE, nullptr);
    }
    // The new item survives whatever the panel did.
    QVERIFY(layerHolds(m_pSet->m_pMgr, item));
}

void tst_ZVMeaCalibrationUI::codes_data()
{
    CalibrationTest::addCodeRows();
}

// Only codes 1, 3 and 7 reach the panel, enabled or not; every other code changes nothing.
void tst_ZVMeaCalibrationUI::codes()
{
    QFETCH(int, code);
    QFETCH(bool, enabled);
    ZVMeaGraphItem* line = drawLine(QPointF(100, 100), QPointF(300, 100));
    ZVMeaGraphItem* other = otherItem(QPointF(100, 200), QPointF(300, 200));
    QVERIFY(line && other);
    QVERIFY(CalibrationTest::add(QStringLiteral("a")));
    auto* name = m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditName"));
    auto* length = m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditLength"));
    auto* pixels = m_pPanel->findChild<QLineEdit*>(QStringLiteral("lineEditPixels"));
    name->setText(QStringLiteral("typed"));
    length->setText(QStringLiteral("7"));
    pixels->setText(QStringLiteral("9"));
    m_pPanel->setEnabled(enabled);
    ZVMeaGraphItem::s_uiPrecision = 2;
    const QStringList list = CalibrationTest::names();

    // One payload per code, built around the other item, so code 3 hands that item to the panel.
    CalibrationTest::Payloads payloads(other);
    // The recorder stops answering code 5, so no hook or tool-button list is involved.
    m_tRecorder.m_fnAnswer = nullptr;
    ZVMeaGraphItem::sNotify(code, payloads.at(code));

    // Only code 1 fills the form; the expected texts follow the precision of 2 set above.
    const bool filled = code == ZVMEA_NOTIFY_CALIBRATION_PIXELS;
    QCOMPARE(name->text(), filled ? QStringLiteral("Calibration2") : QStringLiteral("typed"));
    QCOMPARE(length->text(), filled ? QStringLiteral("100.00") : QStringLiteral("7"));
    QCOMPARE(pixels->text(), filled ? QStringLiteral("512.25") : QStringLiteral("9"));
    // Code 3 makes the other item the remembered line, code 7 clears it and deletes the drawn
    // line, and every other code leaves the drawn line remembered.
    ZVMeaGraphItem* remembered = code == ZVMEA_NOTIFY_CALIBRATION_LINE ? other
        : code == ZVMEA_NOTIFY_CALIBRATION_LINE_DELETE                 ? nullptr
                                                                        : line;
    QCOMPARE(m_pPanel->GetCalibrationLine(), remembered);
    QCOMPARE(layerHolds(m_pSet->m_pMgr, line), code != ZVMEA_NOTIFY_CALIBRATION_LINE_DELETE);
    QVERIFY(layerHolds(m_pSet->m_pMgr, other));
    QCOMPARE(CalibrationTest::names(), list);
    QVERIFY(PanelTest::messages().isEmpty());
}

void tst_ZVMeaCalibrationUI::destroyedPanelIsSafe()
{
    auto* panel = new ZVMeaCalibrationUI;
    ZVMeaPluginsMgr::AttachObserver(panel);
    panel->ActivateControlUI(m_pSet->m_pMgr);
    ZVMeaGraphItem* line = drawLine(QPointF(100, 100), QPointF(300, 100));
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_LINE, line);
    QCOMPARE(panel->GetCalibrationLine(), line);
    delete panel;
    // Deleting the panel removed it from the observer list.
    QVERIFY(!ZVMeaGraphItem::s_lstObserver.contains(static_cast<ZVObserver*>(panel)));

    CalibrationTest::Payloads payloads(line);
    m_tRecorder.m_fnAnswer = nullptr;
    // Sends every code from 0 to 15 to the remaining observers.
    for (int code = 0; code <= 15; ++code)
        ZVMeaGraphItem::sNotify(code, payloads.at(code));
    // Code 7 had the live panel delete the line; nothing of the destroyed panel was left on it.
    QVERIFY(!layerHolds(m_pSet->m_pMgr, line));
    QVERIFY(m_pPanel->GetCalibrationLine() == nullptr);
}

// The form as the user sees it, at the test's resolution: every field inside the panel, nothing
// cut. With ZV_GRAB_DIR set the picture is written there.
void tst_ZVMeaCalibrationUI::looks()
{
    QVERIFY(CalibrationTest::add(QStringLiteral("10x objective")));
    // A 512.25-pixel line puts long numbers in the fields.
    ZVMeaGraphItem* line = drawLine(QPointF(100, 100), QPointF(612.25, 100));
    QVERIFY(line);
    m_pPanel->findChild<QComboBox*>(QStringLiteral("comboBoxUnit"))->setCurrentIndex(1);
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    const QImage picture = m_pPanel->grab().toImage();
    const QByteArray folder = qgetenv("ZV_GRAB_DIR");
    if (!folder.isEmpty())
        picture.save(QStringLiteral("%1/pxgauge_%2dpi.png").arg(QString::fromLocal8Bit(folder)).arg(m_pPanel->logicalDpiY()));

    for (const char* name : {"lineEditName", "lineEditPixels", "lineEditLength", "comboBoxUnit", "pushButtonCalibration",
                             "pushButtonApply"}) {
        auto* widget = m_pPanel->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(widget && widget->isVisible(), name);
        const QRect box(widget->mapTo(m_pPanel, QPoint(0, 0)), widget->size());
        QVERIFY2(m_pPanel->rect().contains(box), name);
        // No widget is narrower than its minimum size hint.
        QVERIFY2(widget->width() >= widget->minimumSizeHint().width(), name);
    }
    for (const char* name : {"lineEditName", "lineEditPixels", "lineEditLength"}) {
        auto* field = m_pPanel->findChild<QLineEdit*>(QLatin1String(name));
        // Each field's text fits within its content area.
        QVERIFY2(field->contentsRect().width() > field->fontMetrics().horizontalAdvance(field->text()), name);
    }
    auto* units = m_pPanel->findChild<QComboBox*>(QStringLiteral("comboBoxUnit"));
    // The unit list is wide enough for the text "1/100inch".
    QVERIFY(units->width() >= units->fontMetrics().horizontalAdvance(QStringLiteral("1/100inch")));
}

ZV_TEST_MAIN(tst_ZVMeaCalibrationUI)
#include "tst_zvmeacalibrationui.moc"
