/*
 * Times how long the scale-bar panel takes to refresh after its shared style changes, with the
 * panel attached to the first of eight views. The comparison shows the same ten values in plain
 * widgets and commits them ten times through ZVMeaPluginsMgr. Both benchmarks alternate between
 * two styles that differ in every field, so each iteration changes every row. BenchRatio::run gets
 * the pair with a ratio of 1.5.
 */
#include "ZVMeaScaleUI.h"
#include "zvbench_panels.h"
#include "zvbench_ratio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace
{
// Two scale-bar styles that differ in every field.
_tagZVMEA_SCALE_DRAWPROP style(bool second)
{
    // Each field takes one of two values, so switching styles changes all ten values shown.
    _tagZVMEA_SCALE_DRAWPROP prop;
    prop.colorText = second ? QColor(250, 250, 0) : QColor(255, 255, 255);
    prop.colorBackground = second ? QColor(0, 0, 80, 200) : QColor(0, 0, 0, 150);
    prop.bNoBackground = second;
    prop.colorScale = second ? QColor(0, 220, 0) : QColor(255, 255, 255);
    prop.iScaleWidth = second ? 15 : 3;
    prop.iBorderWidth = second ? 4 : 1;
    prop.colorBorder = second ? QColor(255, 0, 255) : QColor(200, 200, 200);
    prop.strName = second ? QStringLiteral("50 um") : QStringLiteral("100 um");
    prop.fontText = QFont(QStringLiteral("Sans Serif"), second ? 13 : 10);
    prop.iLength = second ? 50 : 100;
    return prop;
}

// The ten values of @p prop shown in plain widgets, as a panel without the property tree would.
struct PlainWidgets
{
    PlainWidgets()
    {
        widthCombo.addItems({"1", "2", "3", "4", "5", "10", "15"});
        borderCombo.addItems({"1", "2", "3", "4", "5"});
    }
    void show(const _tagZVMEA_SCALE_DRAWPROP& prop)
    {
        name.setText(prop.strName);
        length.setText(QString::number(prop.iLength));
        scaleColor.setText(prop.colorScale.name(QColor::HexArgb));
        // Maps a width onto the list built in the constructor: widths 1 to 5 give indices 0 to 4,
        // 10 gives 5 and 15 gives 6.
        widthCombo.setCurrentIndex(prop.iScaleWidth == 15 ? 6 : prop.iScaleWidth == 10 ? 5 : prop.iScaleWidth - 1);
        textColor.setText(prop.colorText.name(QColor::HexArgb));
        font.setFont(prop.fontText);
        font.setText(prop.fontText.family());
        borderColor.setText(prop.colorBorder.name(QColor::HexArgb));
        // Border widths 1 to 5 sit at indices 0 to 4, so a width of 4 gives index 3.
        borderCombo.setCurrentIndex(prop.iBorderWidth - 1);
        backgroundColor.setText(prop.colorBackground.name(QColor::HexArgb));
        noBackground.setChecked(prop.bNoBackground);
    }

    QLineEdit name, length;
    QLabel scaleColor, textColor, font, borderColor, backgroundColor;
    QComboBox widthCombo, borderCombo;
    QCheckBox noBackground;
};
} // namespace

int main(int argc, char** argv)
{
    const auto config = BenchPanels::privateConfig();
    QApplication app(argc, argv);
    BenchPanels::Views views(8);
    ZVMeaScaleUI panel;
    panel.ActivateControlUI(views.mgr(0));
    const _tagZVMEA_SCALE_DRAWPROP styles[2] = {style(false), style(true)};
    PlainWidgets plain;
    const std::string label = "10 rows, 8 views";

    // Both benchmarks share this counter, and ++turn & 1 flips on each call: turn 0 becomes 1 and
    // picks styles[1], then 2 picks styles[0].
    int turn = 0;
    BenchRatio::add("ScalePanel_refresh_10_changed_rows", label, [&]() {
        ZVMeaScale::m_tDrawProp = styles[++turn & 1];
        panel.UpdateControlUI();
    }, benchmark::kMicrosecond);
    BenchRatio::add("PlainWidgets_and_10_commits", label, [&]() {
        const _tagZVMEA_SCALE_DRAWPROP& prop = styles[++turn & 1];
        plain.show(prop);
        // One commit per shown value, each setting the whole style and updating every graphics
        // view.
        for (int i = 0; i < 10; ++i) {
            ZVMeaPluginsMgr::SetScaleDrawProperty(prop);
            ZVMeaPluginsMgr::UpdateAllGraphicsViews();
        }
    }, benchmark::kMicrosecond);
    return BenchRatio::run(argc, argv, {{"ScalePanel_refresh_10_changed_rows", "PlainWidgets_and_10_commits", 1.5}});
}
