/*
 * Tests the measurement style panel ZVMeaPropertyUI. It checks the panel's layout and rows, and
 * how each edit writes the style of new graphics, which lives in static members of ZVMeaGraphItem
 * and ZVMeaGraphInfo. It also checks what each edit saves, which graphics it restyles, what it
 * notifies and which views it repaints. Each test builds views with ZVTest::MeaViews, draws lines
 * with drawLine and hosts the panel through Panel, then drives the rows with ZVTest helpers that
 * click, choose entries or type as a user would. Because that style state is shared across tests,
 * init resets it before every test and data row, and cleanup fails a test that leaves the panel
 * state unfinished.
 */
#include "ZVGlobalClass.h"
#include "ZVMeaPropertyUI.h"

#include "zvcontrolrow.h"
#include "zvpropertypanetest.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using DrawChange = std::function<void(_tagZVGRAPH_DRAW_PROP&, _tagZVDATAINFO_DRAW_PROP&)>;
// Registers DrawChange with Qt's meta-type system so QTest::addColumn<DrawChange> and QFETCH can
// carry the expected-edit lambdas through the drawEdits data rows.
Q_DECLARE_METATYPE(DrawChange)

namespace
{
// An observer that records the codes of the measurement channel.
class CodeRecorder : public ZVObserver
{
public:
    // Appends each code in arrival order and ignores the payload pointer, so a test can compare
    // the whole sequence of notifications at once.
    void UpdateObserver(int code, void*) override { m_lstCodes.append(code); }
    // Empty until the first notification after AttachObserver; tests compare it against exact
    // lists, so a duplicate or extra code fails them.
    QList<int> m_lstCodes;
};

// Returns whether the label styles @p a and @p b agree in every field.
bool sameInfo(const _tagZVDATAINFO_DRAW_PROP& a, const _tagZVDATAINFO_DRAW_PROP& b)
{
    // QPen, QBrush and QFont equality is used, so changing only the colour inside the border pen
    // or background brush already makes two styles differ.
    return a.penBorder == b.penBorder && a.brushBackground == b.brushBackground && a.fontText == b.fontText
           && a.bNoBackground == b.bNoBackground;
}

// Returns whether the graphics styles @p a and @p b agree in every field.
bool sameGraph(const _tagZVGRAPH_DRAW_PROP& a, const _tagZVGRAPH_DRAW_PROP& b)
{
    // The aux pen, brush and values are compared too, even though the panel shows no rows for
    // them, so an edit that disturbed them would fail the comparison.
    return a.penLine == b.penLine && a.brushLine == b.brushLine && a.penAux == b.penAux && a.brushAux == b.brushAux
           && a.iAux == b.iAux && a.usAux == b.usAux;
}

// A style of new graphics and labels unlike the defaults in every field the panel shows.
void setUnusualStyle()
{
    // Width 4 and DotLine map to width entry 3 and style entry 2, as refreshNeverWritesBack checks
    // after a refresh.
    QPen line(QColor(10, 200, 30), 4, Qt::DotLine);
    // The whole pen is replaced, so width, style and colour change together.
    ZVMeaGraphItem::s_tCurGrpDrawProp.penLine = line;
    // setColor on the existing pen and brush keeps their other settings and changes only the
    // colour.
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp.penBorder.setColor(QColor(250, 240, 0));
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp.brushBackground.setColor(QColor(0, 0, 90, 128));
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp.fontText = QFont(QStringLiteral("Serif"), 15);
    // Defaults are compared field by field against this, so the flag is set as well as the
    // colours.
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp.bNoBackground = true;
    // Precision 5 shows as precision entry 5, since that list holds 0 to 6 decimals in order.
    ZVMeaGraphItem::s_uiPrecision = 5;
}


// Makes a complete line on @p mgr's view, the manager's current graphics.
ZVMeaGraphItem* drawLine(ZVMeaPluginsMgr* mgr, const QPointF& from, const QPointF& to)
{
    // The plugin choice is a static setting, so it is made before every creation rather than once
    // per manager.
    ZVMeaPluginsMgr::SetGraphicsPlugin(_tagZVGRAPH_TYPE(1));
    // The two points are passed as the point list of an automatic measurement.
    mgr->CreateAutoMeasureGraphics({from, to});
    // Returns the graphics the manager now treats as current; tests clear pCurGrpItem afterwards
    // when they need it drawn but not selected.
    return mgr->m_tGrpOperate.pCurGrpItem;
}
} // namespace

using Panel = ZVTest::HostedPanel<ZVMeaPropertyUI>;

// Each private slot is a test function run by QTest; slots ending in _data supply the rows for the
// slot of the same name.
class tst_ZVMeaPropertyUI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plugin();
    void layout();
    void drawEdits_data();
    void drawEdits();
    void precision();
    void showName();
    void showNameStartsFromTheStoredFlag();
    void renameRefusedThenSelection();
    void renameSelected();
    void emptyNameWithNothingSelected();
    void applyToAll();
    void defaultButton_data();
    void defaultButton();
    void refreshNeverWritesBack();
    void disabledRefreshChangesNothing();
    void storedValuesMapToRows_data();
    void storedValuesMapToRows();
    void withoutLiveManager_data();
    void withoutLiveManager();
    void destroyedPanelLeavesEveryList();
    void refreshAndDefaultReuseEditors();
    void looks_data();
    void looks();
};

void tst_ZVMeaPropertyUI::initTestCase()
{
    // Loaded once for the whole run, because drawLine needs the graphics plugins in every test.
    ZVMeaPluginsMgr::loadGraphicsPlugins();
    QVERIFY(ZVMeaPluginsMgr::m_bLoadGrpPlugins);
}

void tst_ZVMeaPropertyUI::init()
{
    // Runs before every test function and every data row, so static style values set by one test
    // do not leak into the next.
    ZVTest::resetPropertyPanelState();
}

void tst_ZVMeaPropertyUI::cleanup()
{
    // Runs after each test function or row and fails it when finishPropertyPanelTest returns
    // false.
    QVERIFY(ZVTest::finishPropertyPanelTest());
}

void tst_ZVMeaPropertyUI::plugin()
{
    // The registration row expected in the stylepanel plugin file under measure/ui;
    // ZV_CHECK_CONTROL_ROW compares it field by field.
    const ZVControlRow row{"ZVMeaPropertyPlugin", "CTRL_PLUGIN_MEA_PROP_GRAPHICS", 4, 0, "ZVMeaPropertyPlugin",
                           "ZVMeaPropertyUI", 9, QStringLiteral("Property")};
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "stylepanel"), row);
}

void tst_ZVMeaPropertyUI::layout()
{
    // Built with no manager and no host, so every check below sees the panel as construction
    // leaves it.
    ZVMeaPropertyUI pane;
    QCOMPARE(pane.objectName(), QStringLiteral("ZVMeaPropertyUI"));
    QCOMPARE(pane.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(pane.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(pane.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    ZV_FIND_CHILD(layout, QVBoxLayout, &pane, "verticalLayout");
    QCOMPARE(layout->spacing(), 3);
    QCOMPARE(layout->contentsMargins(), QMargins());
    QCOMPARE(layout->indexOf(pane.GetPropertyBrowser()), 0);
    // Height and maximum height are both the DPI-scaled 280, so the tree cannot grow with its
    // rows; looks relies on this when a larger font scrolls the last row.
    QCOMPARE(pane.GetPropertyBrowser()->height(), ZVGlobalClass::GetDpiTransfer(280));
    QCOMPARE(pane.GetPropertyBrowser()->maximumHeight(), ZVGlobalClass::GetDpiTransfer(280));
    ZV_FIND_CHILD(applyAll, QPushButton, &pane, "pushButtonApplyAll");
    ZV_FIND_CHILD(defaults, QPushButton, &pane, "pushButtonDefault");
    QCOMPARE(applyAll->text(), QStringLiteral("Apply To All"));
    QCOMPARE(defaults->text(), QStringLiteral("Default"));

    // Rows are listed per top-level group as key=label, in display order, so a renamed, moved or
    // extra row changes this list.
    QCOMPARE(ZVTest::shownRows(&pane), QStringList({"Global: GrpName=Name, ShowName=Show Name, precision=Precision",
                                 "Graphics: GrpLWidth=Line Width, GrpLStyle=Line Style, GrpColor=Graphics Color",
                                 "Text: MeaFontProp=Font, MeaBDColor=Font Color, NoBackground=No Background, "
                                 "MeaBGColor=Background Color"}));
    // Only the last group, Text, is checked for being expanded.
    QVERIFY(pane.GetPropertyBrowser()->isExpanded(pane.GetPropertyBrowser()->topLevelItems().last()));
    // Width entries 0 to 6 stand for widths 1, 2, 3, 4, 5, 10 and 15, so entry 5 is width 10 and
    // entry 6 is width 15, as drawEdits and storedValuesMapToRows use.
    QCOMPARE(pane.GetProperty(QStringLiteral("GrpLWidth"))->attributeValue(QStringLiteral("enumNames")).toStringList(),
             QStringList({"1", "2", "3", "4", "5", "10", "15"}));
    // A style entry equals the Qt::PenStyle value minus 1, e.g. Qt::DashLine (2) is entry 1;
    // defaultButton relies on this mapping.
    QCOMPARE(pane.GetProperty(QStringLiteral("GrpLStyle"))->attributeValue(QStringLiteral("enumNames")).toStringList(),
             QStringList({"Solid Line", "Dash Line", "Dot Line", "DashDot Line", "DashDotDot Line"}));
    // A precision entry equals its number of decimals, from 0 to 6.
    QCOMPARE(pane.GetProperty(QStringLiteral("precision"))->attributeValue(QStringLiteral("enumNames")).toStringList(),
             QStringList({"0", "1", "2", "3", "4", "5", "6"}));
    // Values at construction, before any refresh.
    QCOMPARE(pane.GetProperty(QStringLiteral("GrpLWidth"))->value().toInt(), 1);
    // These entry values are the ones held at construction; hosting and refreshing the panel later
    // replace them with the stored style.
    QCOMPARE(pane.GetProperty(QStringLiteral("GrpLStyle"))->value().toInt(), 0);
    QCOMPARE(pane.GetProperty(QStringLiteral("precision"))->value().toInt(), 0);
    QCOMPARE(pane.GetProperty(QStringLiteral("GrpName"))->value().toString(), QString());
    QCOMPARE(pane.GetProperty(QStringLiteral("ShowName"))->value().toBool(), false);
    // Colour and font rows have no sub-rows before any refresh.
    for (const char* key : {"GrpColor", "MeaFontProp", "MeaBDColor", "MeaBGColor"})
        QVERIFY2(pane.GetProperty(QLatin1String(key))->subProperties().isEmpty(), key);
}

// Each of the ten edits below becomes two rows, with graphics selected and with nothing selected,
// 20 rows in all.
void tst_ZVMeaPropertyUI::drawEdits_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<DrawChange>("change");
    using Change = DrawChange;
    // Italic and 14 pt make this font differ from the current font, so the edit is seen.
    QFont font(QStringLiteral("Serif"), 14);
    font.setItalic(true);
    // input is an entry index for the width and style rows, a value for the colour and font rows,
    // and unused for NoBackground, which is toggled by a click; change applies the expected result
    // to copies of the current style.
    const struct
    {
        const char* name;
        const char* key;
        QVariant input;
        Change change;
    } rows[] = {
        {"width entry 3", "GrpLWidth", 2, [](auto& g, auto&) { g.penLine.setWidth(3); }},
        {"width entry 10", "GrpLWidth", 5, [](auto& g, auto&) { g.penLine.setWidth(10); }},
        {"width entry 15", "GrpLWidth", 6, [](auto& g, auto&) { g.penLine.setWidth(15); }},
        {"Dash Line", "GrpLStyle", 1, [](auto& g, auto&) { g.penLine.setStyle(Qt::DashLine); }},
        {"DashDotDot Line", "GrpLStyle", 4, [](auto& g, auto&) { g.penLine.setStyle(Qt::DashDotDotLine); }},
        {"graphics colour", "GrpColor", QColor(200, 0, 0), [](auto& g, auto&) { g.penLine.setColor(QColor(200, 0, 0)); }},
        {"font", "MeaFontProp", font, [font](auto&, auto& i) { i.fontText = font; }},
        {"font colour", "MeaBDColor", QColor(0, 0, 255, 200), [](auto&, auto& i) { i.penBorder.setColor(QColor(0, 0, 255, 200)); }},
        {"background colour", "MeaBGColor", QColor(0, 90, 0), [](auto&, auto& i) { i.brushBackground.setColor(QColor(0, 90, 0)); }},
        {"no background", "NoBackground", true, [](auto&, auto& i) { i.bNoBackground = !i.bNoBackground; }},
    };
    // The row name joins the edit name and the selection case, e.g. "font, nothing selected".
    for (const auto& row : rows) {
        for (bool selected : {true, false}) {
            QTest::addRow("%s, %s", row.name, selected ? "graphics selected" : "nothing selected")
                << QString::fromLatin1(row.key) << row.input << selected << row.change;
        }
    }
}

// Checks that one edit changes the style of new graphics, saves it exactly once, and restyles and
// repaints only the selected graphics.
void tst_ZVMeaPropertyUI::drawEdits()
{
    QFETCH(QString, key);
    QFETCH(QVariant, input);
    QFETCH(bool, selected);
    QFETCH(DrawChange, change);

    // Two views: other and item are drawn on view 0 and elsewhere on view 1, so edits can be shown
    // to reach only the selected graphics.
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    // Drawn before item, so after the next call item, not other, is view 0's current graphics.
    ZVMeaGraphItem* other = drawLine(views.mgr(0), QPointF(5, 5), QPointF(50, 5));
    ZVMeaGraphItem* item = drawLine(views.mgr(0), QPointF(20, 20), QPointF(200, 120));
    ZVMeaGraphItem* elsewhere = drawLine(views.mgr(1), QPointF(20, 20), QPointF(200, 120));
    // Leaves item drawn on view 0 but not selected, which is the case where the edit must change
    // only the style of new graphics.
    if (!selected)
        views.mgr(0)->m_tGrpOperate.pCurGrpItem = nullptr;
    // Taken before the panel exists; other and elsewhere were drawn with the same current style,
    // so this snapshot is also their expected style.
    const _tagZVGRAPH_DRAW_PROP itemBefore = item->m_tGrpDrawProp;
    const _tagZVDATAINFO_DRAW_PROP labelBefore = item->m_pGraphInfo->GetDataInfoDrawProperty();
    Panel panel(views.mgr(0));
    QVERIFY(ZVTest::showAndWait(panel.get()));

    // The expected style is the current style with the row's change applied, computed before the
    // click so the panel cannot affect it.
    _tagZVGRAPH_DRAW_PROP graph = ZVMeaGraphItem::s_tCurGrpDrawProp;
    _tagZVDATAINFO_DRAW_PROP info = ZVMeaGraphInfo::s_tCurDataInfoDrawProp;
    change(graph, info);
    const int saves = ZVMeaGraphItem::s_iSaveCount;
    repaints.restart();
    // The NoBackground row is clicked, int inputs choose an entry, and colours and fonts are
    // picked as values.
    if (key == QLatin1String("NoBackground"))
        QVERIFY(ZVTest::clickCheck(panel.get(), key));
    else if (input.userType() == QMetaType::Int)
        QVERIFY(ZVTest::chooseEntry(panel.get(), key, input.toInt()));
    else
        QVERIFY(ZVTest::pickValue(panel.get(), key, input));

    // New graphics get the style, saved once.
    QVERIFY(sameGraph(ZVMeaGraphItem::s_tCurGrpDrawProp, graph));
    QVERIFY(sameInfo(ZVMeaGraphInfo::s_tCurDataInfoDrawProp, info));
    // Exactly one save per edit, whether or not graphics are selected.
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, saves + 1);
    // The selected graphics is restyled and its view redrawn; nothing else changes.
    QVERIFY(sameGraph(item->m_tGrpDrawProp, selected ? graph : itemBefore));
    QVERIFY(sameInfo(item->m_pGraphInfo->GetDataInfoDrawProperty(), selected ? info : labelBefore));
    // Graphics other than the selected one keep the style they were drawn with, on the same view
    // and on the other.
    QVERIFY(sameGraph(other->m_tGrpDrawProp, itemBefore));
    QVERIFY(sameGraph(elsewhere->m_tGrpDrawProp, itemBefore));
    // Only view 0 repaints when item is selected, and no view repaints when nothing is selected.
    QCOMPARE(repaints.repainted(), selected ? 1 : 0);
    QCOMPARE(repaints.repainted(views.view(0)), selected);
}

// Checks that choosing a precision updates it, notifies once and repaints every view, not only the
// panel's.
void tst_ZVMeaPropertyUI::precision()
{
    ZVTest::MeaViews views(3);
    ZVTest::RepaintWatch repaints(views.all());
    // Set before the panel is built, so the row starts at entry 1.
    ZVMeaGraphItem::s_uiPrecision = 1;
    CodeRecorder codes;
    ZVMeaPluginsMgr::AttachObserver(&codes);
    // The panel is hosted on the middle of three views; the repaint count below includes the other
    // two.
    Panel panel(views.mgr(1));
    QCOMPARE(panel->GetProperty(QStringLiteral("precision"))->value().toInt(), 1);
    const _tagZVGRAPH_DRAW_PROP graph = ZVMeaGraphItem::s_tCurGrpDrawProp;
    const int saves = ZVMeaGraphItem::s_iSaveCount;
    repaints.restart();

    // Entry 3 stands for 3 decimals.
    QVERIFY(ZVTest::chooseEntry(panel.get(), QStringLiteral("precision"), 3));
    QCOMPARE(ZVMeaGraphItem::s_uiPrecision, 3u);
    // Exactly one code, the precision change, and no graphics-changed code.
    QCOMPARE(codes.m_lstCodes, QList<int>({ZVMEA_NOTIFY_PRECISION_CHANGED}));
    QCOMPARE(repaints.repainted(), 3);
    // Only the precision is saved; the draw properties are not saved again.
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, saves + 1);
    QVERIFY(sameGraph(ZVMeaGraphItem::s_tCurGrpDrawProp, graph));
    ZVMeaPluginsMgr::DetachObserver(&codes);
}

// Checks that each click on Show Name flips the shared flag, repaints both views and writes the
// choice to the settings file.
void tst_ZVMeaPropertyUI::showName()
{
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    Panel panel(views.mgr(0));
    // The first click is expected to give true, so the row starts unticked after init.
    for (bool visible : {true, false}) {
        repaints.restart();
        QVERIFY(ZVTest::clickCheck(panel.get(), QStringLiteral("ShowName")));
        QCOMPARE(ZVMeaGraphInfo::s_graphNameVisible, visible);
        // Both views repaint, including the one without the panel.
        QCOMPARE(repaints.repainted(), 2);
        // Stored with the style of new graphics, so that the choice survives a restart.
        QSettings stored(ZVMeaGraphItem::GetSettingsPath(), QSettings::IniFormat);
        // The settings file holds the flag as the text true or false under Label/ShowName.
        QCOMPARE(stored.value(QStringLiteral("Label/ShowName")).toString(), visible ? "true" : "false");
    }
    // A refresh leaves the row to the user.
    ZVMeaGraphInfo::s_graphNameVisible = true;
    // The flag was set to true directly, but a refresh leaves the row at the user's last click,
    // false.
    panel->UpdateControlUI();
    QCOMPARE(panel->GetProperty(QStringLiteral("ShowName"))->value().toBool(), false);
}

// The row shows the names flag stored with the style from the start; showing it is no edit.
void tst_ZVMeaPropertyUI::showNameStartsFromTheStoredFlag()
{
    // For each value: save it, overwrite it in memory, then reload, so the flag comes from the
    // settings file rather than from memory.
    for (bool stored : {true, false}) {
        ZVMeaGraphInfo::s_graphNameVisible = stored;
        ZVMeaGraphItem::SaveCurrentDrawProperty();
        ZVMeaGraphInfo::s_graphNameVisible = !stored;
        ZVMeaGraphItem::InitStaticProperty();
        QCOMPARE(ZVMeaGraphInfo::s_graphNameVisible, stored);
        // Snapshot of the settings file, so the checks below can prove that building and showing
        // the panel writes nothing.
        const QByteArray file = ZVTest::fileBytes(ZVMeaGraphItem::GetSettingsPath());

        ZVTest::MeaViews views(1);
        Panel panel(views.mgr(0));
        // The row starts at the reloaded flag, and showing it does not flip the flag or touch the
        // file.
        QCOMPARE(panel->GetProperty(QStringLiteral("ShowName"))->value().toBool(), stored);
        QCOMPARE(ZVMeaGraphInfo::s_graphNameVisible, stored);
        QCOMPARE(ZVTest::fileBytes(ZVMeaGraphItem::GetSettingsPath()), file);
        QVERIFY(ZVTest::showAndWait(panel.get()));
        auto* box = ZVTest::rowEditorAs<QCheckBox>(panel.get(), QStringLiteral("ShowName"));
        QVERIFY(box);
        QCOMPARE(box->isChecked(), stored);

        // A real click still flips the flag, so the row is live and not just displaying.
        QVERIFY(ZVTest::clickCheck(panel.get(), QStringLiteral("ShowName")));
        QCOMPARE(ZVMeaGraphInfo::s_graphNameVisible, !stored);
    }
}

// Checks that typing a name with nothing selected is refused once, disables the row, and that a
// later selection notification re-enables it with the graphics' name.
void tst_ZVMeaPropertyUI::renameRefusedThenSelection()
{
    ZVTest::MeaViews views(1);
    ZVMeaGraphItem* item = drawLine(views.mgr(0), QPointF(20, 20), QPointF(200, 120));
    // item stays drawn but is no longer current, so the rename has no target.
    views.mgr(0)->m_tGrpOperate.pCurGrpItem = nullptr;
    Panel panel(views.mgr(0));
    CodeRecorder codes;
    ZVMeaPluginsMgr::AttachObserver(&codes);
    QVERIFY(ZVTest::showAndWait(panel.get()));
    // Kept to prove the refused typing leaves the name unchanged.
    const QString name = item->m_strName;

    // Seven keystrokes are typed, yet the checks below expect a single message, because the row is
    // disabled after the first.
    QVERIFY(ZVTest::typeInto(panel.get(), QStringLiteral("GrpName"), QStringLiteral("Nucleus")));
    // The first keystroke is refused: one message, then the row is emptied and disabled and
    // takes no more keys.
    const QList<_tagZVMESSAGE_CALL> log = ZVMessageBox::GetTestLog();
    // The message log is read rather than a dialog shown, so the test needs no user input.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().kind, int(ZVMessageBox::About));
    QCOMPARE(log.first().parent, static_cast<QWidget*>(panel.get()));
    QCOMPARE(log.first().title, QStringLiteral("Graphics Name"));
    QCOMPARE(log.first().text, QStringLiteral("No graphics has been selected. The Graphics name can't be edited."));
    QtVariantProperty* row = panel->GetProperty(QStringLiteral("GrpName"));
    QCOMPARE(row->value().toString(), QString());
    QVERIFY(!row->isEnabled());
    auto* edit = ZVTest::rowEditorAs<QLineEdit>(panel.get(), QStringLiteral("GrpName"));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QString());
    QVERIFY(!edit->isEnabled());
    // The refusal still sends exactly one graphics-changed code.
    QCOMPARE(codes.m_lstCodes, QList<int>({ZVMEA_NOTIFY_GRAPHICS_CHANGED}));
    QCOMPARE(item->m_strName, name);

    // Selecting a graphics enables the row and shows its name.
    views.mgr(0)->SetCurrentGraphics(item);
    QVERIFY(!row->isEnabled());
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_SELECTED, nullptr);
    QVERIFY(row->isEnabled());
    QVERIFY(edit->isEnabled());
    QCOMPARE(row->value().toString(), name);
    QCOMPARE(edit->text(), name);
    // Re-enabling the row shows no further message.
    QCOMPARE(ZVMessageBox::GetTestLog().size(), 1);
    ZVMeaPluginsMgr::DetachObserver(&codes);
}

// Checks that typing with a graphics selected renames it on every keystroke and repaints only its
// view.
void tst_ZVMeaPropertyUI::renameSelected()
{
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    ZVMeaGraphItem* item = drawLine(views.mgr(0), QPointF(20, 20), QPointF(200, 120));
    Panel panel(views.mgr(0));
    CodeRecorder codes;
    ZVMeaPluginsMgr::AttachObserver(&codes);
    QVERIFY(ZVTest::showAndWait(panel.get()));
    repaints.restart();
    // "Cell" is four keystrokes, so four renames and four graphics-changed codes follow.
    QVERIFY(ZVTest::typeInto(panel.get(), QStringLiteral("GrpName"), QStringLiteral("Cell")));
    QCOMPARE(item->m_strName, QStringLiteral("Cell"));
    // One rename and one code 13 per keystroke; this view redrawn.
    QCOMPARE(codes.m_lstCodes, QVector<int>(4, ZVMEA_NOTIFY_GRAPHICS_CHANGED).toList());
    // Only view 0, which holds the renamed line, repaints.
    QCOMPARE(repaints.repainted(), 1);
    QVERIFY(repaints.repainted(views.view(0)));
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
    QCOMPARE(ZVTest::rowEditorAs<QLineEdit>(panel.get(), QStringLiteral("GrpName"))->text(), QStringLiteral("Cell"));
    QVERIFY(panel->GetProperty(QStringLiteral("GrpName"))->isEnabled());
    ZVMeaPluginsMgr::DetachObserver(&codes);
}

// Checks that clearing the name row with nothing selected is accepted without a message and leaves
// the row enabled.
void tst_ZVMeaPropertyUI::emptyNameWithNothingSelected()
{
    ZVTest::MeaViews views(1);
    // Built without a manager and activated afterwards, the other path by which the panel gets its
    // manager.
    Panel panel(nullptr);
    CodeRecorder codes;
    ZVMeaPluginsMgr::AttachObserver(&codes);
    panel->ActivateControlUI(views.mgr(0));
    // The row still shows the name of a graphics that is no longer selected.
    panel->SetUIInitialized(false);
    panel->GetProperty(QStringLiteral("GrpName"))->setValue(QStringLiteral("Line3"));
    panel->SetUIInitialized(true);
    QVERIFY(ZVTest::showAndWait(panel.get()));
    QVERIFY(ZVTest::typeInto(panel.get(), QStringLiteral("GrpName"), QString()));
    // Unlike a non-empty name with nothing selected, an empty one brings no message and one
    // graphics-changed code.
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
    QCOMPARE(codes.m_lstCodes, QList<int>({ZVMEA_NOTIFY_GRAPHICS_CHANGED}));
    QVERIFY(panel->GetProperty(QStringLiteral("GrpName"))->isEnabled());
    ZVMeaPluginsMgr::DetachObserver(&codes);
}

// Checks that Apply To All gives the panel's shown style to every graphics on every view, selected
// or not, without saving.
void tst_ZVMeaPropertyUI::applyToAll()
{
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    // Two lines on view 0 and one on view 1; only the last one is current on its view.
    QList<ZVMeaGraphItem*> items = {drawLine(views.mgr(0), QPointF(1, 1), QPointF(90, 1)),
                                    drawLine(views.mgr(0), QPointF(1, 9), QPointF(90, 9)),
                                    drawLine(views.mgr(1), QPointF(1, 1), QPointF(90, 1))};
    // No graphics is selected on view 0, yet the button must still restyle both of its lines.
    views.mgr(0)->m_tGrpOperate.pCurGrpItem = nullptr;
    Panel panel(views.mgr(1));
    QVERIFY(ZVTest::showAndWait(panel.get()));
    // Style entry 3 is Qt::DashDotLine (4 minus 1).
    QVERIFY(ZVTest::chooseEntry(panel.get(), QStringLiteral("GrpLStyle"), 3));
    QVERIFY(ZVTest::pickValue(panel.get(), QStringLiteral("MeaBGColor"), QColor(80, 0, 80)));
    const _tagZVGRAPH_DRAW_PROP graph = ZVMeaGraphItem::s_tCurGrpDrawProp;
    const _tagZVDATAINFO_DRAW_PROP info = ZVMeaGraphInfo::s_tCurDataInfoDrawProp;
    // A change behind the panel's back is neither shown nor applied by the button.
    ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.setWidth(9);
    const int saves = ZVMeaGraphItem::s_iSaveCount;
    repaints.restart();

    ZV_FIND_CHILD(applyAll, QPushButton, panel.get(), "pushButtonApplyAll");
    QTest::mouseClick(applyAll, Qt::LeftButton);
    for (ZVMeaGraphItem* item : items) {
        QCOMPARE(item->m_tGrpDrawProp.penLine.style(), Qt::DashDotLine);
        QVERIFY(sameGraph(item->m_tGrpDrawProp, graph));
        QVERIFY(sameInfo(item->m_pGraphInfo->GetDataInfoDrawProperty(), info));
    }
    // Apply To All saves nothing.
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, saves);
    // Each of the two views repaints.
    QCOMPARE(repaints.repainted(), 2);
    // The width row still shows entry 1, not the width set behind the panel's back.
    QCOMPARE(panel->GetProperty(QStringLiteral("GrpLWidth"))->value().toInt(), 1);
}

// Nothing ticked is paired only with nothing selected; the two selected cases differ in whether
// Show Name was ticked first.
void tst_ZVMeaPropertyUI::defaultButton_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("namesTicked");
    QTest::newRow("graphics selected, names ticked") << true << true;
    QTest::newRow("graphics selected, names not ticked") << true << false;
    QTest::newRow("nothing selected") << false << false;
}

// Checks that Default resets the style of new graphics, precision and Show Name, restyles the
// selected graphics only, and updates the rows.
void tst_ZVMeaPropertyUI::defaultButton()
{
    QFETCH(bool, selected);
    QFETCH(bool, namesTicked);
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    // Set before drawing, so item carries the unusual style and a reset to defaults is visible on
    // it.
    setUnusualStyle();
    ZVMeaGraphItem* item = drawLine(views.mgr(0), QPointF(20, 20), QPointF(200, 120));
    const _tagZVGRAPH_DRAW_PROP itemBefore = item->m_tGrpDrawProp;
    if (!selected)
        views.mgr(0)->m_tGrpOperate.pCurGrpItem = nullptr;
    Panel panel(views.mgr(0));
    QVERIFY(ZVTest::showAndWait(panel.get()));
    if (namesTicked)
        QVERIFY(ZVTest::clickCheck(panel.get(), QStringLiteral("ShowName")));
    // Forced to true in every case, so the Default button must clear it whatever the row showed.
    ZVMeaGraphInfo::s_graphNameVisible = true;
    repaints.restart();

    ZV_FIND_CHILD(defaults, QPushButton, panel.get(), "pushButtonDefault");
    QTest::mouseClick(defaults, Qt::LeftButton);
    // The default precision is 3 decimals.
    QCOMPARE(ZVMeaGraphItem::s_uiPrecision, 3u);
    QCOMPARE(ZVMeaGraphInfo::s_graphNameVisible, false);
    QVERIFY(sameGraph(ZVMeaGraphItem::s_tCurGrpDrawProp, ZVMeaGraphItem::DefaultDrawProperty()));
    QVERIFY(sameInfo(ZVMeaGraphInfo::s_tCurDataInfoDrawProp, ZVMeaGraphInfo::DefaultDataInfoDrawProperty()));
    // With nothing selected, the drawn graphics keeps its unusual style.
    QVERIFY(sameGraph(item->m_tGrpDrawProp, selected ? ZVMeaGraphItem::DefaultDrawProperty() : itemBefore));
    // Every view shows the hidden names and the new decimals.
    QCOMPARE(repaints.repainted(), 2);
    // The rows show the defaults.
    const QPen line = ZVMeaGraphItem::DefaultDrawProperty().penLine;
    QCOMPARE(panel->GetProperty(QStringLiteral("ShowName"))->value().toBool(), false);
    QCOMPARE(panel->GetProperty(QStringLiteral("precision"))->value().toInt(), 3);
    // EntryOfLineWidth converts the default width to its entry in the width list.
    QCOMPARE(panel->GetProperty(QStringLiteral("GrpLWidth"))->value().toInt(), ZVMeaPropertyPane::EntryOfLineWidth(line.width()));
    // A style entry is the pen style minus 1, as in layout.
    QCOMPARE(panel->GetProperty(QStringLiteral("GrpLStyle"))->value().toInt(), int(line.style()) - 1);
    QCOMPARE(panel->GetProperty(QStringLiteral("GrpColor"))->value().value<QColor>(), line.color());
    QCOMPARE(panel->GetProperty(QStringLiteral("NoBackground"))->value().toBool(),
             ZVMeaGraphInfo::DefaultDataInfoDrawProperty().bNoBackground);
}

// Checks that a refresh copies the stored style, precision and selected name into the rows without
// saving, notifying, repainting or restyling anything.
void tst_ZVMeaPropertyUI::refreshNeverWritesBack()
{
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    ZVMeaGraphItem* item = drawLine(views.mgr(0), QPointF(20, 20), QPointF(200, 120));
    Panel panel(views.mgr(0));
    CodeRecorder codes;
    ZVMeaPluginsMgr::AttachObserver(&codes);
    // Changed after the panel was built, so only the refresh below can bring these values into the
    // rows.
    setUnusualStyle();
    item->SetGraphicsName(QStringLiteral("Axon"), -1);
    const _tagZVGRAPH_DRAW_PROP itemBefore = item->m_tGrpDrawProp;
    const int saves = ZVMeaGraphItem::s_iSaveCount;
    repaints.restart();

    panel->UpdateControlUI();
    // Width 4 is entry 3 and Qt::DotLine (3) is entry 2.
    QCOMPARE(panel->GetProperty(QStringLiteral("GrpLWidth"))->value().toInt(), 3);
    QCOMPARE(panel->GetProperty(QStringLiteral("GrpLStyle"))->value().toInt(), 2);
    QCOMPARE(panel->GetProperty(QStringLiteral("GrpColor"))->value().value<QColor>(), QColor(10, 200, 30));
    QCOMPARE(panel->GetProperty(QStringLiteral("MeaBDColor"))->value().value<QColor>(), QColor(250, 240, 0));
    QCOMPARE(panel->GetProperty(QStringLiteral("MeaBGColor"))->value().value<QColor>(), QColor(0, 0, 90, 128));
    QCOMPARE(panel->GetProperty(QStringLiteral("MeaFontProp"))->value().value<QFont>(), QFont(QStringLiteral("Serif"), 15));
    QCOMPARE(panel->GetProperty(QStringLiteral("NoBackground"))->value().toBool(), true);
    QCOMPARE(panel->GetProperty(QStringLiteral("precision"))->value().toInt(), 5);
    // The name row follows the selected graphics' new name.
    QCOMPARE(panel->GetProperty(QStringLiteral("GrpName"))->value().toString(), QStringLiteral("Axon"));
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, saves);
    QCOMPARE(repaints.repainted(), 0);
    QVERIFY(codes.m_lstCodes.isEmpty());
    QVERIFY(sameGraph(item->m_tGrpDrawProp, itemBefore));
    ZVMeaPluginsMgr::DetachObserver(&codes);
}

// Checks that refreshing a disabled panel leaves every row as it was.
void tst_ZVMeaPropertyUI::disabledRefreshChangesNothing()
{
    ZVTest::MeaViews views(1);
    Panel panel(views.mgr(0));
    QList<QVariant> before;
    const QStringList keys = {"GrpName", "ShowName", "precision", "GrpLWidth", "GrpLStyle", "GrpColor",
                              "MeaFontProp", "MeaBDColor", "NoBackground", "MeaBGColor"};
    // Every row's value is recorded before the style changes, in the order of keys.
    for (const QString& key : keys)
        before.append(panel->GetProperty(key)->value());
    panel->setEnabled(false);
    setUnusualStyle();
    // The style changed behind the panel, but the panel is disabled, so every row must keep its
    // recorded value.
    panel->UpdateControlUI();
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(panel->GetProperty(keys.at(i))->value(), before.at(i));
}

// Width, style and precision with no entry of their own leave the row at its previous entry.
void tst_ZVMeaPropertyUI::storedValuesMapToRows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("style");
    QTest::addColumn<uint>("precision");
    QTest::addColumn<int>("widthEntry");
    QTest::addColumn<int>("styleEntry");
    QTest::addColumn<int>("precisionEntry");
    // The rows first show width 4 (entry 3), dash-dot (entry 3) and 4 decimals.
    QTest::newRow("width 1, solid, 0 decimals") << 1 << int(Qt::SolidLine) << 0u << 0 << 0 << 0;
    QTest::newRow("width 5, dash-dot-dot, 6 decimals") << 5 << int(Qt::DashDotDotLine) << 6u << 4 << 4 << 6;
    QTest::newRow("width 10") << 10 << int(Qt::DashLine) << 2u << 5 << 1 << 2;
    QTest::newRow("width 15") << 15 << int(Qt::DotLine) << 1u << 6 << 2 << 1;
    // Widths 6, 0 and 20 are not in the list 1, 2, 3, 4, 5, 10, 15, so the row stays at entry 3
    // (width 4).
    QTest::newRow("width 6 keeps the entry") << 6 << int(Qt::DashLine) << 2u << 3 << 1 << 2;
    QTest::newRow("width 0 keeps the entry") << 0 << int(Qt::DashLine) << 2u << 3 << 1 << 2;
    QTest::newRow("width 20 keeps the entry") << 20 << int(Qt::DashLine) << 2u << 3 << 1 << 2;
    // Qt::NoPen and Qt::CustomDashLine have no style entry, so the row stays at entry 3
    // (dash-dot).
    QTest::newRow("no pen keeps the style") << 2 << int(Qt::NoPen) << 2u << 1 << 3 << 2;
    QTest::newRow("custom dash keeps the style") << 2 << int(Qt::CustomDashLine) << 2u << 1 << 3 << 2;
    // Any precision above 6, up to the largest unsigned value, keeps entry 4.
    QTest::newRow("7 decimals keep the entry") << 2 << int(Qt::DashLine) << 7u << 1 << 1 << 4;
    QTest::newRow("huge precision keeps the entry") << 2 << int(Qt::DashLine) << 4294967295u << 1 << 1 << 4;
}

// Checks the mapping from stored width, style and precision to row entries, and for widths 10 and
// 15 the mapping back.
void tst_ZVMeaPropertyUI::storedValuesMapToRows()
{
    QFETCH(int, width);
    QFETCH(int, style);
    QFETCH(uint, precision);
    ZVTest::MeaViews views(1);
    // A known start is set before the panel is built, so the rows first hold entries 3, 3 and 4.
    ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.setWidth(4);
    ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.setStyle(Qt::DashDotLine);
    ZVMeaGraphItem::s_uiPrecision = 4;
    Panel panel(views.mgr(0));
    // The stored values are changed only after construction, so the refresh below is what maps
    // them.
    ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.setWidth(width);
    ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.setStyle(Qt::PenStyle(style));
    ZVMeaGraphItem::s_uiPrecision = precision;
    panel->UpdateControlUI();
    QTEST(panel->GetProperty(QStringLiteral("GrpLWidth"))->value().toInt(), "widthEntry");
    QTEST(panel->GetProperty(QStringLiteral("GrpLStyle"))->value().toInt(), "styleEntry");
    QTEST(panel->GetProperty(QStringLiteral("precision"))->value().toInt(), "precisionEntry");

    // Choosing an entry stores the width it shows, and back.
    if (width == 10 || width == 15) {
        QVERIFY(ZVTest::chooseEntry(panel.get(), QStringLiteral("GrpLWidth"), 0));
        QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.width(), 1);
        QVERIFY(ZVTest::chooseEntry(panel.get(), QStringLiteral("GrpLWidth"), width == 10 ? 5 : 6));
        QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.width(), width);
    }
}

// Covers both ways a panel can be left without a manager: never activated, and activated on views
// that were later closed.
void tst_ZVMeaPropertyUI::withoutLiveManager_data()
{
    QTest::addColumn<bool>("managerDied");
    QTest::newRow("initialised before any activation") << false;
    QTest::newRow("after the last view closed") << true;
}

// Checks that with no live manager, draw edits still set and save the style of new graphics,
// global actions reach every view, and renames are refused.
void tst_ZVMeaPropertyUI::withoutLiveManager()
{
    QFETCH(bool, managerDied);
    ZVTest::MeaViews views(2);
    ZVTest::RepaintWatch repaints(views.all());
    ZVMeaGraphItem* line = drawLine(views.mgr(1), QPointF(1, 1), QPointF(90, 1));
    // The extra views exist only in the managerDied case, so their manager can be destroyed while
    // the panel still refers to it.
    std::unique_ptr<ZVTest::MeaViews> doomed(managerDied ? new ZVTest::MeaViews(1) : nullptr);
    Panel panel(doomed ? doomed->mgr(0) : nullptr);
    // Destroying the views must clear the panel's manager; in the other case the panel is only
    // marked initialised, never activated.
    if (doomed)
        doomed.reset();
    else
        panel->SetUIInitialized(true);
    QVERIFY(!panel->GetMeaPluginsMgr());
    QVERIFY(ZVTest::showAndWait(panel.get()));

    // Draw edits still set and save the style of new graphics.
    const int saves = ZVMeaGraphItem::s_iSaveCount;
    // Style entry 2 is Qt::DotLine.
    QVERIFY(ZVTest::chooseEntry(panel.get(), QStringLiteral("GrpLStyle"), 2));
    QCOMPARE(ZVMeaGraphItem::s_tCurGrpDrawProp.penLine.style(), Qt::DotLine);
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, saves + 1);
    // Precision, Show Name and Apply To All act on every view without a manager of their own.
    repaints.restart();
    QVERIFY(ZVTest::chooseEntry(panel.get(), QStringLiteral("precision"), 6));
    QCOMPARE(ZVMeaGraphItem::s_uiPrecision, 6u);
    QCOMPARE(repaints.repainted(), 2);
    repaints.restart();
    QVERIFY(ZVTest::clickCheck(panel.get(), QStringLiteral("ShowName")));
    QVERIFY(ZVMeaGraphInfo::s_graphNameVisible);
    QCOMPARE(repaints.repainted(), 2);
    ZV_FIND_CHILD(applyAll, QPushButton, panel.get(), "pushButtonApplyAll");
    // The line on view 1 takes the new style although the panel was never bound to that view's
    // manager.
    QTest::mouseClick(applyAll, Qt::LeftButton);
    QCOMPARE(line->m_tGrpDrawProp.penLine.style(), Qt::DotLine);
    // A rename is refused as with nothing selected.
    QVERIFY(ZVTest::typeInto(panel.get(), QStringLiteral("GrpName"), QStringLiteral("x")));
    QCOMPARE(ZVMessageBox::GetTestLog().size(), 1);
    QVERIFY(!panel->GetProperty(QStringLiteral("GrpName"))->isEnabled());
    // Default and a refresh show an empty name.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    ZV_FIND_CHILD(defaults, QPushButton, panel.get(), "pushButtonDefault");
    QTest::mouseClick(defaults, Qt::LeftButton);
    QCOMPARE(ZVMeaGraphItem::s_uiPrecision, 3u);
    QCOMPARE(panel->GetProperty(QStringLiteral("GrpName"))->value().toString(), QString());
}

// Checks that deleting an attached panel removes it from the observer lists of graphics, scale and
// ruler, so later notifications cannot reach it.
void tst_ZVMeaPropertyUI::destroyedPanelLeavesEveryList()
{
    auto* pane = new ZVMeaPropertyUI;
    // One attach puts the panel on all three observer lists.
    ZVMeaPluginsMgr::AttachObserver(pane);
    ZVObserver* observer = pane;
    QVERIFY(ZVMeaGraphItem::s_lstObserver.contains(observer));
    QVERIFY(ZVMeaScale::s_lstObserver.contains(observer));
    QVERIFY(ZVMeaRuler::s_lstObserver.contains(observer));
    {
        ZVTest::MeaViews views(1);
        pane->ActivateControlUI(views.mgr(0));
        // Deleted while still activated on a live manager, whose own destruction at the end of
        // this block broadcasts a notification.
        delete pane;
        QVERIFY(!ZVMeaGraphItem::s_lstObserver.contains(observer));
        QVERIFY(!ZVMeaScale::s_lstObserver.contains(observer));
        QVERIFY(!ZVMeaRuler::s_lstObserver.contains(observer));
        // The manager's destructor broadcasts 13, which must not reach the freed panel.
    }
    // A notification after the panel is gone; the test passes when this reaches no observer that
    // was deleted.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_SELECTED, nullptr);
}

// Runs refresh and Default cycles through a helper that reports differences in the row editors; an
// empty report passes.
void tst_ZVMeaPropertyUI::refreshAndDefaultReuseEditors()
{
    ZVTest::MeaViews views(1);
    drawLine(views.mgr(0), QPointF(20, 20), QPointF(200, 120));
    Panel panel(views.mgr(0));
    int i = 0;
    // Before each cycle the style is made unusual again and the border colour changes, so every
    // refresh has new values to show.
    const QString difference = ZVTest::defaultCyclesDifference(panel.get(), [&i] {
        setUnusualStyle();
        // i % 256 keeps the red component within 0 to 255 however many cycles run.
        ZVMeaGraphInfo::s_tCurDataInfoDrawProp.penBorder.setColor(QColor(i++ % 256, 0, 0));
    });
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ZVMeaPropertyUI::looks_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("desktop font, 9 pt") << 9;
    QTest::newRow("Qt's default font") << 0;
}

// Grabs an image of the panel under two application font sizes and checks the colour swatch and,
// for the desktop font, that the last row fits.
void tst_ZVMeaPropertyUI::looks()
{
    QFETCH(int, pointSize);
    // Sets the application font size for this scope; 0 stands for Qt's default font, as the data
    // row names say.
    const ZVTest::ApplicationFontSize font(pointSize);
    ZVTest::MeaViews views(1);
    setUnusualStyle();
    drawLine(views.mgr(0), QPointF(20, 20), QPointF(200, 120));
    Panel panel(views.mgr(0));
    // The image name includes the point size actually in use, so the two data rows write separate
    // files.
    const QImage shot = ZVTest::grabPanel(panel.get(), QStringLiteral("stylepanel-%1pt-").arg(QApplication::font().pointSize()));
    QVERIFY(!shot.isNull());
    // The swatch shows the graphics colour from setUnusualStyle.
    QCOMPARE(ZVTest::swatchColor(panel.get(), shot, QStringLiteral("GrpColor")), QColor(10, 200, 30));
    // With a desktop font every row fits the tree's fixed height; Qt's larger default font
    // scrolls the last row.
    if (pointSize > 0)
        QVERIFY(ZVTest::rowFitsTree(panel.get(), QStringLiteral("MeaBGColor")));
}

// Supplies main for the test class; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
ZV_TEST_MAIN(tst_ZVMeaPropertyUI)
#include "tst_zvmeapropertyui.moc"
