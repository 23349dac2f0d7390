/*
 * Builds the scale-bar panel as a property browser with a Scale group and a Shape group, fills the
 * rows from the one stored scale-bar style on each refresh, and turns each row edit into a store
 * of the whole style followed by a redraw of every view. The rows are created and given their
 * first values before ConnectPropertyManager runs. Every edit reads the stored record afresh,
 * changes the one field named by the row's key, and writes the whole record back through
 * ZVMeaPluginsMgr. The Default button resets the stored record and then refreshes the rows.
 */
#include "ZVMeaScaleUI.h"

#include "ui_ZVMeaScaleUI.h"

#include <QFont>

namespace
{
// The same value the scale-bar plug-in passes to its base, kept here as this panel's control type.
constexpr int c_iPanelType = 5;
constexpr int c_iBrowserHeight = 260;
// Border widths run from 1 to this count. Row entry i shows width i + 1, so width 3 appears as
// entry 2 and entry 4 stores width 5.
constexpr int c_iBorderWidthCount = 5;
} // namespace

ZVMeaScaleUI::ZVMeaScaleUI(QWidget* parent)
    : ZVMeaPropertyPane(parent)
    , ui(new Ui_ZVMeaScaleUI)
{
    ui->setupUi(this);
    m_iControlUIType = c_iPanelType;
    initUI();
    PlacePropertyBrowser(ui->verticalLayout, 1, QStringLiteral(""), c_iBrowserHeight);
}

ZVMeaScaleUI::~ZVMeaScaleUI()
{
    delete ui;
}

void ZVMeaScaleUI::initUI()
{
    CreatePropertyBrowser();
    initScaleProperty();
    initTextProperty();
    ConnectPropertyManager();
}

void ZVMeaScaleUI::initScaleProperty()
{
    QtProperty* group = AddGroup(tr("Scale"));
    AddRow(group, QVariant::String, tr("Name"), QStringLiteral("Name"));
    AddRow(group, QVariant::String, tr("Length"), QStringLiteral("Length"));
    AddRow(group, QVariant::Color, tr("Color"), QStringLiteral("ScaleColor"));
    AddRow(group, QtVariantPropertyManager::enumTypeId(), tr("Width"), QStringLiteral("ScaleWidth"), LineWidthNames());
    // The width row starts on entry 1 until the first refresh shows the stored width.
    SetPropertyValue(QStringLiteral("ScaleWidth"), 1);
    m_pPropertyBrowser->addProperty(group);
}

void ZVMeaScaleUI::initTextProperty()
{
    QtProperty* group = AddGroup(tr("Shape"));
    AddRow(group, QVariant::Color, tr("Text Color"), QStringLiteral("TextColor"));
    AddRow(group, QVariant::Font, tr("Text Font"), QStringLiteral("TextFont"));
    AddRow(group, QVariant::Color, tr("Border Color"), QStringLiteral("BorderColor"));
    QStringList borderWidths;
    for (int i = 1; i <= c_iBorderWidthCount; ++i)
        borderWidths.append(QString::number(i));
    AddRow(group, QtVariantPropertyManager::enumTypeId(), tr("Border Width"), QStringLiteral("BorderWidth"), borderWidths);
    SetPropertyValue(QStringLiteral("BorderWidth"), 1);
    AddRow(group, QVariant::Bool, tr("No Background"), QStringLiteral("NoBackground"));
    AddRow(group, QVariant::Color, tr("Background Color"), QStringLiteral("BackgroundColor"));
    m_pPropertyBrowser->addProperty(group);
}

void ZVMeaScaleUI::UpdateControlUI()
{
    const _tagZVMEA_SCALE_DRAWPROP prop = ZVMeaScale::GetScaleDrawProperty();
    SetPropertyValue(QStringLiteral("Name"), prop.strName);
    SetPropertyValue(QStringLiteral("Length"), prop.iLength);
    SetPropertyValue(QStringLiteral("ScaleColor"), prop.colorScale);
    // A width that no entry shows leaves the row's previous choice.
    const int widthEntry = EntryOfLineWidth(prop.iScaleWidth);
    if (widthEntry >= 0)
        SetPropertyValue(QStringLiteral("ScaleWidth"), widthEntry);
    SetPropertyValue(QStringLiteral("TextColor"), prop.colorText);
    SetPropertyValue(QStringLiteral("TextFont"), prop.fontText);
    SetPropertyValue(QStringLiteral("BorderColor"), prop.colorBorder);
    // A stored border width outside 1 to 5, such as 0 or 6, has no entry and leaves the row's
    // previous choice.
    if (prop.iBorderWidth >= 1 && prop.iBorderWidth <= c_iBorderWidthCount)
        SetPropertyValue(QStringLiteral("BorderWidth"), prop.iBorderWidth - 1);
    SetPropertyValue(QStringLiteral("BackgroundColor"), prop.colorBackground);
    SetPropertyValue(QStringLiteral("NoBackground"), prop.bNoBackground);
}

void ZVMeaScaleUI::valueChanged(QtProperty* property, const QVariant& value)
{
    if (!IsUIInitialized())
        return;
    const QString key = GetPropertyKey(property);
    if (key.isEmpty())
        return;
    // Read afresh: a nested call may have stored the record since this call began.
    _tagZVMEA_SCALE_DRAWPROP prop = ZVMeaScale::GetScaleDrawProperty();
    if (key == QLatin1String("Name")) {
        prop.strName = value.toString();
    } else if (key == QLatin1String("Length")) {
        // The Length row holds text, which is turned into the integer the record keeps.
        prop.iLength = TextToInt(value);
    } else if (key == QLatin1String("ScaleWidth")) {
        // An entry that maps to no positive width stores nothing and redraws nothing.
        const int width = LineWidthOfEntry(value.toInt());
        if (width <= 0)
            return;
        prop.iScaleWidth = width;
    } else if (key == QLatin1String("ScaleColor")) {
        prop.colorScale = ToColor(value);
    } else if (key == QLatin1String("TextColor")) {
        prop.colorText = ToColor(value);
    } else if (key == QLatin1String("BorderColor")) {
        prop.colorBorder = ToColor(value);
    } else if (key == QLatin1String("BackgroundColor")) {
        prop.colorBackground = ToColor(value);
    } else if (key == QLatin1String("TextFont")) {
        prop.fontText = value.value<QFont>();
    } else if (key == QLatin1String("BorderWidth")) {
        prop.iBorderWidth = value.toInt() + 1;
    } else if (key == QLatin1String("NoBackground")) {
        prop.bNoBackground = value.toBool();
    } else {
        // Keys this panel does not own end the call without a store or a redraw.
        return;
    }
    // The whole record is stored before any view is redrawn, so each redraw uses the new value.
    ZVMeaPluginsMgr::SetScaleDrawProperty(prop);
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
}

void ZVMeaScaleUI::on_checkBoxShowScale_clicked(bool checked)
{
    // Showing or hiding applies to the scale bar of every view at once.
    ZVMeaPluginsMgr::ShowMeasureScale(checked);
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
}

void ZVMeaScaleUI::on_pushButtonDefault_clicked()
{
    // The refresh that follows makes each row that changes commit its value again through
    // valueChanged, storing and redrawing once per changed row.
    ZVMeaScale::SetDefaultScaleDrawProperty();
    UpdateControlUI();
}

#include "moc_ZVMeaScaleUI.cpp"
