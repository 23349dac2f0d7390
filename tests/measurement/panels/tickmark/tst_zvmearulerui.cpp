/*
 * Qt Test cases for the ruler property pane ZVMeaRulerUI, which edits the static
 * ZVMeaRuler::m_tDrawProp record. rulerStyle bundles that record, its save counter, its settings
 * path, its reload function and sameRuler for the shared overlay helpers. Those helpers check
 * edits, refreshes and repaints across several views. init resets the property panel state and
 * cleanup requires the helpers to finish cleanly. The cases build records with ruler() and compare
 * them field by field.
 */
#include "ZVGlobalClass.h"
#include "ZVMeaRulerUI.h"

#include "zvcontrolrow.h"
#include "zvpropertypanetest.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using RulerChange = std::function<void(_tagZVMEA_RULER_DRAWPROP&)>;
// Registering these types lets the change function and the draw record be used as QFETCH columns.
Q_DECLARE_METATYPE(RulerChange)
Q_DECLARE_METATYPE(_tagZVMEA_RULER_DRAWPROP)

namespace
{
using ZVTest::sameColor;

// Compares only the three fields the pane shows, with colours compared through sameColor.
bool sameRuler(const _tagZVMEA_RULER_DRAWPROP& a, const _tagZVMEA_RULER_DRAWPROP& b)
{
    return sameColor(a.colorRuler, b.colorRuler) && sameColor(a.colorBackground, b.colorBackground)
           && a.bNoBackground == b.bNoBackground;
}

// The fields follow the order the OverlayStyle aggregate expects: record, save counter, settings
// path, reload function and comparator.
ZVTest::OverlayStyle<_tagZVMEA_RULER_DRAWPROP> rulerStyle()
{
    return {ZVMeaRuler::m_tDrawProp, ZVMeaRuler::s_iSaveCount, ZVMeaRuler::GetSettingsPath(),
            &ZVMeaRuler::InitRulerDrawProperty, &sameRuler};
}

_tagZVMEA_RULER_DRAWPROP ruler(const QColor& ticks, const QColor& band, bool noBand)
{
    _tagZVMEA_RULER_DRAWPROP prop;
    prop.colorRuler = ticks;
    prop.colorBackground = band;
    prop.bNoBackground = noBand;
    return prop;
}

} // namespace

using RulerPanel = ZVTest::HostedPanel<ZVMeaRulerUI>;

class tst_ZVMeaRulerUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plugin();
    void layout();
    void edits_data();
    void edits();
    void refresh_data();
    void refresh();
    void defaultButton_data();
    void defaultButton();
    void showRuler();
    void disabledPanelRefreshedAfterItsManagerDied();
    void refreshAndDefaultReuseEditors();
    void looks();
};

void tst_ZVMeaRulerUI::init()
{
    ZVTest::resetPropertyPanelState();
}

void tst_ZVMeaRulerUI::cleanup()
{
    QVERIFY(ZVTest::finishPropertyPanelTest());
}

void tst_ZVMeaRulerUI::plugin()
{
    const ZVControlRow row{"ZVMeaRulerPlugin", "CTRL_PLUGIN_MEA_PROP_RULER", 6, 0, "ZVMeaRulerPlugin", "ZVMeaRulerUI", 4,
                           QLatin1String("")};
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "tickmark"), row);
}

void tst_ZVMeaRulerUI::layout()
{
    ZVMeaRulerUI pane;
    const QString difference = ZVTest::overlayFormDifference(&pane, QStringLiteral("ZVMeaRulerUI"),
                                                             QStringLiteral("checkBoxShowRuler"), QStringLiteral("Show Ruler"), 90);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(ZVTest::shownRows(&pane),
             QStringList({"RulerColor=Ruler Color", "NoBackground=No Background", "BackgroundColor=Background Color"}));
}

void tst_ZVMeaRulerUI::edits_data()
{
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<RulerChange>("change");
    const struct
    {
        const char* key;
        QVariant input;
        RulerChange change;
    } rows[] = {
        {"RulerColor", QColor(255, 0, 0), [](auto& p) { p.colorRuler = QColor(255, 0, 0); }},
        {"NoBackground", QVariant(), [](auto& p) { p.bNoBackground = !p.bNoBackground; }},
        {"BackgroundColor", QColor(0, 0, 64, 100), [](auto& p) { p.colorBackground = QColor(0, 0, 64, 100); }},
    };
    // Each key runs twice: with a manager, and with a null manager under the " before
    // initialisation" suffix.
    for (bool initialised : {true, false}) {
        for (const auto& row : rows)
            QTest::addRow("%s%s", row.key, initialised ? "" : " before initialisation")
                << initialised << QString::fromLatin1(row.key) << row.input << row.change;
    }
}

void tst_ZVMeaRulerUI::edits()
{
    QFETCH(bool, initialised);
    QFETCH(QString, key);
    QFETCH(QVariant, input);
    QFETCH(RulerChange, change);
    ZVTest::MeaViews views(3);
    ZVTest::RepaintWatch repaints(views.all());
    // A known record is stored and saved before the pane exists, so the helper can measure changes
    // against it.
    ZVMeaRuler::m_tDrawProp = ruler(QColor(20, 20, 20), QColor(230, 230, 230), false);
    ZVMeaRuler::SaveRulerDrawProperty();
    // An uninitialised row builds the pane with a null manager.
    RulerPanel panel(initialised ? views.mgr(0) : nullptr);
    QVERIFY(ZVTest::showAndWait(panel.get()));
    const QString difference =
        ZVTest::overlayEditDifference(rulerStyle(), panel.get(), key, input, initialised, change, repaints);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ZVMeaRulerUI::refresh_data()
{
    QTest::addColumn<_tagZVMEA_RULER_DRAWPROP>("stored");
    QTest::addColumn<int>("changedRows");
    // The rows first show black ticks on a white band, no band drawn.
    QTest::newRow("in step") << ruler(Qt::black, Qt::white, true) << 0;
    QTest::newRow("ticks") << ruler(Qt::red, Qt::white, true) << 1;
    QTest::newRow("band drawn") << ruler(Qt::black, Qt::white, false) << 1;
    QTest::newRow("all three") << ruler(Qt::red, Qt::blue, false) << 3;
    // An invalid tick colour still counts as one changed row.
    QTest::newRow("invalid tick colour") << ruler(QColor(), Qt::white, true) << 1;
}

void tst_ZVMeaRulerUI::refresh()
{
    QFETCH(_tagZVMEA_RULER_DRAWPROP, stored);
    QFETCH(int, changedRows);
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    // The pane is built with black ticks, a white band and no band drawn. The record is then
    // replaced, so that the refresh finds changedRows differing fields.
    ZVMeaRuler::m_tDrawProp = ruler(Qt::black, Qt::white, true);
    RulerPanel panel(views.mgr(0));
    ZVMeaRuler::m_tDrawProp = stored;
    // Each changed row commits the value it shows: the record stays, saved once per row; once
    // shown, a refresh saves and redraws nothing.
    const QString difference = ZVTest::overlayRefreshDifference(rulerStyle(), panel.get(), changedRows, repaints);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // After the refresh, each row shows the stored value.
    QVERIFY(sameColor(panel->GetProperty(QStringLiteral("RulerColor"))->value().value<QColor>(), stored.colorRuler));
    QVERIFY(sameColor(panel->GetProperty(QStringLiteral("BackgroundColor"))->value().value<QColor>(), stored.colorBackground));
    QCOMPARE(panel->GetProperty(QStringLiteral("NoBackground"))->value().toBool(), stored.bNoBackground);
}

void tst_ZVMeaRulerUI::defaultButton_data()
{
    QTest::addColumn<_tagZVMEA_RULER_DRAWPROP>("stored");
    QTest::addColumn<int>("changedRows");
    QTest::newRow("after edits") << ruler(Qt::red, Qt::blue, false) << 3;
    QTest::newRow("already the defaults") << ruler(Qt::black, Qt::white, true) << 0;
}

void tst_ZVMeaRulerUI::defaultButton()
{
    QFETCH(_tagZVMEA_RULER_DRAWPROP, stored);
    QFETCH(int, changedRows);
    ZVTest::MeaViews views(3);
    ZVTest::RepaintWatch repaints(views.all());
    ZVMeaRuler::m_tDrawProp = stored;
    RulerPanel panel(views.mgr(2));
    const int saves = ZVMeaRuler::s_iSaveCount;
    repaints.restart();
    ZV_FIND_CHILD(defaults, QPushButton, panel.get(), "pushButtonDefault");
    QTest::mouseClick(defaults, Qt::LeftButton);
    // The defaults are black ticks, a white band and no band drawn, all fully opaque.
    const _tagZVMEA_RULER_DRAWPROP expected = ruler(QColor(0, 0, 0, 255), QColor(255, 255, 255, 255), true);
    QVERIFY(sameRuler(ZVMeaRuler::m_tDrawProp, expected));
    // Reloading from settings gives the same record, so the button saved the defaults and did not
    // only set them in memory.
    ZVMeaRuler::InitRulerDrawProperty();
    QVERIFY(sameRuler(ZVMeaRuler::m_tDrawProp, expected));
    QCOMPARE(panel->GetProperty(QStringLiteral("RulerColor"))->value().value<QColor>(), QColor(Qt::black));
    QCOMPARE(panel->GetProperty(QStringLiteral("BackgroundColor"))->value().value<QColor>(), QColor(Qt::white));
    QCOMPARE(panel->GetProperty(QStringLiteral("NoBackground"))->value().toBool(), true);
    // Saved by the button and by each changed row; every view redrawn also when nothing changed.
    QCOMPARE(ZVMeaRuler::s_iSaveCount, saves + 1 + changedRows);
    // All three views are redrawn, not only the one whose manager the pane holds.
    QCOMPARE(repaints.repainted(), 3);
}

void tst_ZVMeaRulerUI::showRuler()
{
    ZVTest::MeaViews views(3, QRectF(0, 0, 1296, 972));
    ZVMeaGraphItem::s_tCalibration = ZVTest::calibrationOf(QStringLiteral("2592x1944"));
    ZVMeaPluginsMgr::m_tMeaToolState.bShowRuler = true;
    RulerPanel panel(views.mgr(1));
    ZV_FIND_CHILD(show, QCheckBox, panel.get(), "checkBoxShowRuler");
    // The box starts unchecked even though bShowRuler is true, so the first click sets it to true.
    QVERIFY(!show->isChecked());
    for (bool shown : {true, false}) {
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(ZVMeaPluginsMgr::m_tMeaToolState.bShowRuler, shown);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(views.mgr(i)->m_pRuler->isVisible(), shown);
            // Every view gets scale factor 2.0, which equals 2592/1296 and 1944/972 for this
            // calibration and these views.
            QCOMPARE(views.mgr(i)->m_fScaleFactor, 2.0f);
            QCOMPARE(views.mgr(i)->m_pRuler->GetScaleFactor(), 2.0f);
        }
    }
    // Restores the default calibration so later tests do not inherit this one.
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
}

void tst_ZVMeaRulerUI::disabledPanelRefreshedAfterItsManagerDied()
{
    // The views sit behind a unique_ptr so they can be destroyed while the pane lives on.
    std::unique_ptr<ZVTest::MeaViews> views(new ZVTest::MeaViews(1));
    RulerPanel panel(views->mgr(0));
    panel->setEnabled(false);
    views.reset();
    ZVMeaRuler::m_tDrawProp = ruler(Qt::red, Qt::blue, false);
    // Refreshing a disabled pane whose manager is gone leaves the record untouched.
    panel->UpdateControlUI();
    QVERIFY(sameRuler(ZVMeaRuler::m_tDrawProp, ruler(Qt::red, Qt::blue, false)));
    panel->setEnabled(true);
    ZV_FIND_CHILD(defaults, QPushButton, panel.get(), "pushButtonDefault");
    // Once re-enabled, the pane's default button and show checkbox still work without a manager.
    QTest::mouseClick(defaults, Qt::LeftButton);
    ZV_FIND_CHILD(show, QCheckBox, panel.get(), "checkBoxShowRuler");
    QTest::mouseClick(show, Qt::LeftButton);
    QVERIFY(ZVMeaPluginsMgr::m_tMeaToolState.bShowRuler);
    QCOMPARE(ZVMeaRuler::m_tDrawProp.colorRuler, QColor(Qt::black));
}

void tst_ZVMeaRulerUI::refreshAndDefaultReuseEditors()
{
    ZVTest::MeaViews views(1);
    RulerPanel panel(views.mgr(0));
    const QString difference =
        ZVTest::defaultCyclesDifference(panel.get(), [] { ZVMeaRuler::m_tDrawProp = ruler(Qt::red, Qt::blue, false); });
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ZVMeaRulerUI::looks()
{
    // A fixed font size of 9 keeps the screenshot stable.
    const ZVTest::ApplicationFontSize desktopFont(9);
    ZVTest::MeaViews views(1);
    ZVMeaRuler::m_tDrawProp = ruler(QColor(200, 30, 30), QColor(250, 250, 210), false);
    RulerPanel panel(views.mgr(0));
    const QImage shot = ZVTest::grabPanel(panel.get(), QStringLiteral("tickmark-"));
    QVERIFY(!shot.isNull());
    // The colour swatch drawn in the RulerColor row must match the stored tick colour exactly.
    QCOMPARE(ZVTest::swatchColor(panel.get(), shot, QStringLiteral("RulerColor")), QColor(200, 30, 30));
    QVERIFY(ZVTest::rowFitsTree(panel.get(), QStringLiteral("BackgroundColor")));
}

ZV_TEST_MAIN(tst_ZVMeaRulerUI)
#include "tst_zvmearulerui.moc"
