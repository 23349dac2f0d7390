/*
 * Tests the scale-bar property panel ZVMeaScaleUI against the shared static record
 * ZVMeaScale::m_tDrawProp, whose saves are counted in ZVMeaScale::s_iSaveCount. Each test builds
 * measurement views with ZVTest::MeaViews and watches their repaints. It hosts a panel on one
 * view's manager, or on none, then edits rows, refreshes with UpdateControlUI or clicks buttons.
 * It then checks the record, the save count and the redraws. Several checks go through shared
 * ZVTest helpers fed by scaleStyle(), which return an empty string when they find no difference.
 * init resets panel state before each test, and cleanup requires the shared finish check to pass
 * after it.
 */
#include "ZVGlobalClass.h"
#include "ZVMeaScaleUI.h"

#include "zvcontrolrow.h"
#include "zvpropertypanetest.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using ScaleChange = std::function<void(_tagZVMEA_SCALE_DRAWPROP&)>;
// Registering the function type lets it serve as a QTest data column and be read back with QFETCH
// in edits().
Q_DECLARE_METATYPE(ScaleChange)

namespace
{
using ZVTest::sameColor;

// Compares all ten fields that unusualScale() sets; colours go through sameColor rather than
// operator==.
bool sameScale(const _tagZVMEA_SCALE_DRAWPROP& a, const _tagZVMEA_SCALE_DRAWPROP& b)
{
    return sameColor(a.colorText, b.colorText) && sameColor(a.colorBackground, b.colorBackground)
           && a.bNoBackground == b.bNoBackground && sameColor(a.colorScale, b.colorScale)
           && a.iScaleWidth == b.iScaleWidth && a.iBorderWidth == b.iBorderWidth
           && sameColor(a.colorBorder, b.colorBorder) && a.strName == b.strName && a.fontText == b.fontText
           && a.iLength == b.iLength;
}

// Bundles the live record, the save counter, the settings path, the loader and the comparer, so
// the shared overlay helpers can read, reload and compare the scale style.
ZVTest::OverlayStyle<_tagZVMEA_SCALE_DRAWPROP> scaleStyle()
{
    return {ZVMeaScale::m_tDrawProp, ZVMeaScale::s_iSaveCount, ZVMeaScale::GetSettingsPath(),
            &ZVMeaScale::LoadScaleDrawProperty, &sameScale};
}

// A scale-bar style unlike the default in every field.
_tagZVMEA_SCALE_DRAWPROP unusualScale()
{
    _tagZVMEA_SCALE_DRAWPROP prop;
    prop.colorText = QColor(250, 250, 0);
    prop.colorBackground = QColor(0, 0, 80, 200);
    prop.bNoBackground = true;
    prop.colorScale = QColor(0, 220, 0);
    prop.iScaleWidth = 15;
    prop.iBorderWidth = 4;
    prop.colorBorder = QColor(255, 0, 255);
    prop.strName = QStringLiteral("50 µm");
    prop.fontText = QFont(QStringLiteral("Serif"), 13);
    prop.iLength = 50;
    return prop;
}

} // namespace

using ScalePanel = ZVTest::HostedPanel<ZVMeaScaleUI>;

class tst_ZVMeaScaleUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plugin();
    void layout();
    void edits_data();
    void edits();
    void length_data();
    void length();
    void refreshInStepSavesNothing();
    void refreshOfChangedRows_data();
    void refreshOfChangedRows();
    void storedWidthsMapToRows_data();
    void storedWidthsMapToRows();
    void invalidColourStoredOnlyWhenChanged();
    void defaultButton();
    void showScale();
    void disabledPanelRefreshedAfterItsManagerDied();
    void refreshAndDefaultReuseEditors();
    void looks();
};

void tst_ZVMeaScaleUI::init()
{
    ZVTest::resetPropertyPanelState();
}

void tst_ZVMeaScaleUI::cleanup()
{
    QVERIFY(ZVTest::finishPropertyPanelTest());
}

void tst_ZVMeaScaleUI::plugin()
{
    const ZVControlRow row{"ZVMeaScalePlugin", "CTRL_PLUGIN_MEA_PROP_SCALE", 5, 0, "ZVMeaScalePlugin", "ZVMeaScaleUI", 5,
                           QLatin1String("")};
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "yardstick"), row);
}

void tst_ZVMeaScaleUI::layout()
{
    ZVMeaScaleUI pane;
    const QString difference = ZVTest::overlayFormDifference(&pane, QStringLiteral("ZVMeaScaleUI"),
                                                             QStringLiteral("checkBoxShowScale"), QStringLiteral("Show Scale"), 260);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Four rows sit under Scale and six under Shape, ten in all; defaultButton and
    // refreshOfChangedRows both count on those ten rows.
    QCOMPARE(ZVTest::shownRows(&pane),
             QStringList({"Scale: Name=Name, Length=Length, ScaleColor=Color, ScaleWidth=Width",
                          "Shape: TextColor=Text Color, TextFont=Text Font, BorderColor=Border Color, "
                          "BorderWidth=Border Width, NoBackground=No Background, BackgroundColor=Background Color"}));
    // Width rows hold an entry index, not the width: ScaleWidth entries 0 to 6 stand for widths 1,
    // 2, 3, 4, 5, 10 and 15, and BorderWidth entries 0 to 4 stand for 1 to 5.
    QCOMPARE(pane.GetProperty(QStringLiteral("ScaleWidth"))->attributeValue(QStringLiteral("enumNames")).toStringList(),
             QStringList({"1", "2", "3", "4", "5", "10", "15"}));
    QCOMPARE(pane.GetProperty(QStringLiteral("BorderWidth"))->attributeValue(QStringLiteral("enumNames")).toStringList(),
             QStringList({"1", "2", "3", "4", "5"}));
    // A pane with no manager shows entry 1 in both width rows, which is width 2, and an empty
    // Length.
    QCOMPARE(pane.GetProperty(QStringLiteral("ScaleWidth"))->value().toInt(), 1);
    QCOMPARE(pane.GetProperty(QStringLiteral("BorderWidth"))->value().toInt(), 1);
    QCOMPARE(pane.GetProperty(QStringLiteral("Length"))->value().toString(), QString());
}

void tst_ZVMeaScaleUI::edits_data()
{
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<ScaleChange>("change");
    const QFont font(QStringLiteral("Serif"), 21);
    // Each row gives the key, the value put into the row's editor and the change that value must
    // make to the record. Width inputs are entry indexes: ScaleWidth entry 5 stores width 10 and
    // BorderWidth entry 3 stores width 4. NoBackground flips whatever the record holds.
    const struct
    {
        const char* key;
        QVariant input;
        ScaleChange change;
    } rows[] = {
        {"Name", QStringLiteral("A"), [](auto& p) { p.strName = QStringLiteral("A"); }},
        {"Length", QStringLiteral("7"), [](auto& p) { p.iLength = 7; }},
        {"ScaleColor", QColor(255, 0, 0), [](auto& p) { p.colorScale = QColor(255, 0, 0); }},
        {"ScaleWidth", 5, [](auto& p) { p.iScaleWidth = 10; }},
        {"TextColor", QColor(0, 0, 255, 128), [](auto& p) { p.colorText = QColor(0, 0, 255, 128); }},
        {"TextFont", font, [font](auto& p) { p.fontText = font; }},
        {"BorderColor", QColor(1, 2, 3), [](auto& p) { p.colorBorder = QColor(1, 2, 3); }},
        {"BorderWidth", 3, [](auto& p) { p.iBorderWidth = 4; }},
        {"NoBackground", true, [](auto& p) { p.bNoBackground = !p.bNoBackground; }},
        {"BackgroundColor", QColor(9, 9, 9), [](auto& p) { p.colorBackground = QColor(9, 9, 9); }},
    };
    // Every row runs twice, hosted on a manager and without one, the second with a " before
    // initialisation" suffix, giving 20 cases.
    for (bool initialised : {true, false}) {
        for (const auto& row : rows)
            QTest::addRow("%s%s", row.key, initialised ? "" : " before initialisation")
                << initialised << QString::fromLatin1(row.key) << row.input << row.change;
    }
}

void tst_ZVMeaScaleUI::edits()
{
    QFETCH(bool, initialised);
    QFETCH(QString, key);
    QFETCH(QVariant, input);
    QFETCH(ScaleChange, change);
    // Three views; when initialised is set, the panel is hosted on the third view's manager,
    // otherwise on none.
    ZVTest::MeaViews views(3);
    ZVTest::RepaintWatch repaints(views.all());
    // Saved before the panel is built, so the stored settings begin equal to the in-memory record.
    ZVMeaScale::SaveScaleDrawProperty();
    ScalePanel panel(initialised ? views.mgr(2) : nullptr);
    QVERIFY(ZVTest::showAndWait(panel.get()));
    const QString difference =
        ZVTest::overlayEditDifference(scaleStyle(), panel.get(), key, input, initialised, change, repaints);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ZVMeaScaleUI::length_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    // Text that is not a whole integer stores 0: "abc", "12.5" and the empty text all end as 0,
    // while "-40" keeps its sign.
    QTest::newRow("120") << "120" << 120;
    QTest::newRow("abc") << "abc" << 0;
    QTest::newRow("12.5") << "12.5" << 0;
    QTest::newRow("-40") << "-40" << -40;
    QTest::newRow("empty") << "" << 0;
}

void tst_ZVMeaScaleUI::length()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    ScalePanel panel(views.mgr(0));
    QVERIFY(ZVTest::showAndWait(panel.get()));
    // Baseline taken after the panel is shown, so only the typing is counted.
    const int saves = ZVMeaScale::s_iSaveCount;
    repaints.restart();
    QVERIFY(ZVTest::typeInto(panel.get(), QStringLiteral("Length"), text));
    QCOMPARE(ZVMeaScale::m_tDrawProp.iLength, length);
    // Each keystroke commits: saved and every view redrawn.
    const int keys = qMax(1, text.size());
    // Typing "120" commits three times and so saves three times; the empty text still counts one
    // commit, hence qMax.
    QCOMPARE(ZVMeaScale::s_iSaveCount, saves + keys);
    // With two views the watch reports 2.
    QCOMPARE(repaints.repainted(), 2);
    // The editor keeps the raw typed text, such as "12.5", even though the record holds 0.
    QCOMPARE(ZVTest::rowEditorAs<QLineEdit>(panel.get(), QStringLiteral("Length"))->text(), text);
    // The next refresh shows the stored number.
    panel->UpdateControlUI();
    // After the refresh the row shows the parsed number instead, so "12.5" becomes "0", and the
    // record keeps its value.
    QCOMPARE(panel->GetProperty(QStringLiteral("Length"))->value().toString(), QString::number(length));
    QCOMPARE(ZVMeaScale::m_tDrawProp.iLength, length);
}

void tst_ZVMeaScaleUI::refreshInStepSavesNothing()
{
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    // Set before the panel exists; the check below shows that building the panel left the record
    // as it was.
    ZVMeaScale::m_tDrawProp = unusualScale();
    ScalePanel panel(views.mgr(0));
    QVERIFY(sameScale(ZVMeaScale::m_tDrawProp, unusualScale()));
    // Zero changed rows are expected, because the rows already show what the record holds.
    const QString difference = ZVTest::overlayRefreshDifference(scaleStyle(), panel.get(), 0, repaints);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ZVMeaScaleUI::refreshOfChangedRows_data()
{
    QTest::addColumn<int>("changed");
    QTest::newRow("one row") << 1;
    QTest::newRow("three rows") << 3;
    QTest::newRow("all ten rows") << 10;
}

void tst_ZVMeaScaleUI::refreshOfChangedRows()
{
    QFETCH(int, changed);
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    ScalePanel panel(views.mgr(0));
    const _tagZVMEA_SCALE_DRAWPROP target = unusualScale();
    // Fields in the order of the rows' refresh.
    const std::function<void(_tagZVMEA_SCALE_DRAWPROP&)> fields[] = {
        [&](auto& p) { p.strName = target.strName; },          [&](auto& p) { p.iLength = target.iLength; },
        [&](auto& p) { p.colorScale = target.colorScale; },    [&](auto& p) { p.iScaleWidth = target.iScaleWidth; },
        [&](auto& p) { p.colorText = target.colorText; },      [&](auto& p) { p.fontText = target.fontText; },
        [&](auto& p) { p.colorBorder = target.colorBorder; },  [&](auto& p) { p.iBorderWidth = target.iBorderWidth; },
        [&](auto& p) { p.colorBackground = target.colorBackground; }, [&](auto& p) { p.bNoBackground = target.bNoBackground; },
    };
    // The record is changed directly, without the panel, in the first `changed` fields of row
    // order. With 3, the name, length and scale colour differ, so exactly three rows lag the
    // record.
    _tagZVMEA_SCALE_DRAWPROP stored = ZVMeaScale::m_tDrawProp;
    for (int i = 0; i < changed; ++i)
        fields[i](stored);
    ZVMeaScale::m_tDrawProp = stored;
    // Each changed row commits the value it shows: the record stays, saved once per row.
    const QString difference = ZVTest::overlayRefreshDifference(scaleStyle(), panel.get(), changed, repaints);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ZVMeaScaleUI::storedWidthsMapToRows_data()
{
    QTest::addColumn<int>("scaleWidth");
    QTest::addColumn<int>("borderWidth");
    QTest::addColumn<int>("scaleEntry");
    QTest::addColumn<int>("borderEntry");
    // The rows first show scale width 4 (entry 3) and border width 3 (entry 2).
    QTest::newRow("1 and 1") << 1 << 1 << 0 << 0;
    // Listed widths map to their entry: scale width 5 is entry 4, 10 is entry 5 and 15 is entry 6.
    QTest::newRow("5 and 5") << 5 << 5 << 4 << 4;
    QTest::newRow("10") << 10 << 2 << 5 << 1;
    QTest::newRow("15") << 15 << 2 << 6 << 1;
    // Widths 6 and 0 are in neither list, so the scale row keeps entry 3, which it showed for the
    // starting width 4; the border rows below likewise keep entry 2 for width 3.
    QTest::newRow("scale width 6 keeps the entry") << 6 << 2 << 3 << 1;
    QTest::newRow("scale width 0 keeps the entry") << 0 << 2 << 3 << 1;
    QTest::newRow("border width 0 keeps the entry") << 2 << 0 << 1 << 2;
    QTest::newRow("border width 6 keeps the entry") << 2 << 6 << 1 << 2;
}

void tst_ZVMeaScaleUI::storedWidthsMapToRows()
{
    QFETCH(int, scaleWidth);
    QFETCH(int, borderWidth);
    ZVTest::MeaViews views(1);
    // The panel is built after these starting widths are set, so its rows begin at entries 3 and
    // 2, the baseline that unlisted widths leave in place.
    ZVMeaScale::m_tDrawProp.iScaleWidth = 4;
    ZVMeaScale::m_tDrawProp.iBorderWidth = 3;
    ScalePanel panel(views.mgr(0));
    ZVMeaScale::m_tDrawProp.iScaleWidth = scaleWidth;
    ZVMeaScale::m_tDrawProp.iBorderWidth = borderWidth;
    panel->UpdateControlUI();
    QTEST(panel->GetProperty(QStringLiteral("ScaleWidth"))->value().toInt(), "scaleEntry");
    QTEST(panel->GetProperty(QStringLiteral("BorderWidth"))->value().toInt(), "borderEntry");
    // A width no entry shows is left as stored.
    QCOMPARE(ZVMeaScale::m_tDrawProp.iScaleWidth, scaleWidth);
    QCOMPARE(ZVMeaScale::m_tDrawProp.iBorderWidth, borderWidth);
}

void tst_ZVMeaScaleUI::invalidColourStoredOnlyWhenChanged()
{
    ZVTest::MeaViews views(1);
    ScalePanel panel(views.mgr(0));
    // An invalid QColor is written straight into the record after the panel was built.
    ZVMeaScale::m_tDrawProp.colorText = QColor();
    int saves = ZVMeaScale::s_iSaveCount;
    panel->UpdateControlUI();
    QVERIFY(!panel->GetProperty(QStringLiteral("TextColor"))->value().value<QColor>().isValid());
    QVERIFY(!ZVMeaScale::m_tDrawProp.colorText.isValid());
    // The first refresh finds the row out of step, shows the invalid colour, commits it and saves
    // once; the record stays invalid.
    QCOMPARE(ZVMeaScale::s_iSaveCount, saves + 1);
    saves = ZVMeaScale::s_iSaveCount;
    panel->UpdateControlUI();
    // The second refresh finds row and record equal and saves nothing, so an invalid colour does
    // not count as changed each time.
    QCOMPARE(ZVMeaScale::s_iSaveCount, saves);
}

void tst_ZVMeaScaleUI::defaultButton()
{
    ZVTest::MeaViews views(3);
    ZVTest::RepaintWatch repaints(views.all());
    // Every field differs from the defaults, so the press changes all ten rows.
    ZVMeaScale::m_tDrawProp = unusualScale();
    ScalePanel panel(views.mgr(1));
    ZV_FIND_CHILD(defaults, QPushButton, panel.get(), "pushButtonDefault");
    int saves = ZVMeaScale::s_iSaveCount;
    repaints.restart();
    QTest::mouseClick(defaults, Qt::LeftButton);
    QVERIFY(sameScale(ZVMeaScale::m_tDrawProp, ZVMeaScale::initScaleDrawProperty()));
    // Reloading from the settings still gives the defaults, so the press reached storage as well
    // as memory.
    ZVMeaScale::LoadScaleDrawProperty();
    QVERIFY(sameScale(ZVMeaScale::m_tDrawProp, ZVMeaScale::initScaleDrawProperty()));
    // The rows show the defaults; their echo redraws every view.
    QCOMPARE(panel->GetProperty(QStringLiteral("Length"))->value().toString(),
             QString::number(ZVMeaScale::initScaleDrawProperty().iLength));
    // One save for the press plus one for each of the ten rows committing its new value.
    QCOMPARE(ZVMeaScale::s_iSaveCount, saves + 1 + 10);
    QCOMPARE(repaints.repainted(), 3);
    // Pressed again it saves once and redraws nothing.
    saves = ZVMeaScale::s_iSaveCount;
    repaints.restart();
    QTest::mouseClick(defaults, Qt::LeftButton);
    // The single save comes from the button; no row differs from the defaults, so none commits.
    QCOMPARE(ZVMeaScale::s_iSaveCount, saves + 1);
    QCOMPARE(repaints.repainted(), 0);
}

void tst_ZVMeaScaleUI::showScale()
{
    // Views of 1296 by 972 against a 2592 by 1944 calibration; the factor 2.0 checked below equals
    // 2592/1296 and 1944/972.
    ZVTest::MeaViews views(3, QRectF(0, 0, 1296, 972));
    ZVTest::RepaintWatch repaints(views.all());
    ZVMeaGraphItem::s_tCalibration = ZVTest::calibrationOf(QStringLiteral("2592x1944"));
    // The tool state is set to shown beforehand, yet the first click still checks the box, so the
    // loop's first pass expects true.
    ZVMeaPluginsMgr::m_tMeaToolState.bShowScale = true;
    ScalePanel panel(views.mgr(0));
    ZV_FIND_CHILD(show, QCheckBox, panel.get(), "checkBoxShowScale");
    // The box is not set from the tool state.
    QVERIFY(!show->isChecked());
    for (bool shown : {true, false}) {
        repaints.restart();
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(show->isChecked(), shown);
        QCOMPARE(ZVMeaPluginsMgr::m_tMeaToolState.bShowScale, shown);
        // Each click reaches all three managers, not only the panel's own: every scale bar follows
        // the box and carries the factor.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(views.mgr(i)->m_pScale->isVisible(), shown);
            QCOMPARE(views.mgr(i)->m_fScaleFactor, 2.0f);
            QCOMPARE(views.mgr(i)->m_pScale->GetScaleFactor(), 2.0f);
        }
        QCOMPARE(repaints.repainted(), 3);
    }
    // The calibration is static, so it is reset here for later tests.
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
}

void tst_ZVMeaScaleUI::disabledPanelRefreshedAfterItsManagerDied()
{
    // A second, separate set of views outlives the panel's own, so its repaints show what the
    // refresh still reaches.
    ZVTest::MeaViews other(1);
    ZVTest::RepaintWatch repaints(other.all());
    std::unique_ptr<ZVTest::MeaViews> views(new ZVTest::MeaViews(1));
    ScalePanel panel(views->mgr(0));
    // The last view of this panel closes: the panel is disabled, then its manager goes.
    panel->setEnabled(false);
    views.reset();
    // The manager pointer reads back null once its views are gone.
    QVERIFY(!panel->GetMeaPluginsMgr());
    ZVMeaScale::m_tDrawProp = unusualScale();
    repaints.restart();
    panel->UpdateControlUI();
    // The refresh with no manager still shows the record in the rows and leaves the record
    // unchanged.
    QVERIFY(sameScale(ZVMeaScale::m_tDrawProp, unusualScale()));
    QCOMPARE(panel->GetProperty(QStringLiteral("Name"))->value().toString(), unusualScale().strName);
    // The echo redraws the views that are left.
    QCOMPARE(repaints.repainted(), 1);
    ZV_FIND_CHILD(show, QCheckBox, panel.get(), "checkBoxShowScale");
    panel->setEnabled(true);
    // Re-enabled, the box still reaches the views that remain, here the only view of other.
    QTest::mouseClick(show, Qt::LeftButton);
    QVERIFY(other.mgr(0)->m_pScale->isVisible());
}

void tst_ZVMeaScaleUI::refreshAndDefaultReuseEditors()
{
    ZVTest::MeaViews views(1);
    ScalePanel panel(views.mgr(0));
    const QString difference =
        ZVTest::defaultCyclesDifference(panel.get(), [] { ZVMeaScale::m_tDrawProp = unusualScale(); });
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ZVMeaScaleUI::looks()
{
    // A fixed 9-point application font is held for the whole test while the panel is grabbed.
    const ZVTest::ApplicationFontSize desktopFont(9);
    ZVTest::MeaViews views(1);
    ZVMeaScale::m_tDrawProp = unusualScale();
    ScalePanel panel(views.mgr(0));
    const QImage shot = ZVTest::grabPanel(panel.get(), QStringLiteral("yardstick-"));
    QVERIFY(!shot.isNull());
    // The ScaleColor swatch must be drawn in unusualScale's scale colour, (0, 220, 0).
    QCOMPARE(ZVTest::swatchColor(panel.get(), shot, QStringLiteral("ScaleColor")), QColor(0, 220, 0));
    // BackgroundColor, the last row of the Shape group, must fit within the tree.
    QVERIFY(ZVTest::rowFitsTree(panel.get(), QStringLiteral("BackgroundColor")));
}

ZV_TEST_MAIN(tst_ZVMeaScaleUI)
#include "tst_zvmeascaleui.moc"
