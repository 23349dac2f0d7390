/*
 * Builds the grid panel's property rows and keeps them in step with the shared grid record
 * ZVMeaGrid::s_property. initUI creates the browser and six rows keyed by fixed strings.
 * UpdateControlUI fills those rows from the record, and valueChanged maps an edited row back into
 * it. Each accepted edit copies the record, changes one field, stores it, saves it and redraws
 * every view; a refused count or interval is answered by writing the stored value back into its
 * row. The Default button resets the record, refreshes the rows and redraws.
 */
#include "ZVMeaGridUI.h"

#include "ui_ZVMeaGridUI.h"

namespace
{
// Given to the pane base through m_iControlUIType.
constexpr int c_iPanelType = 3;
constexpr int c_iBrowserHeight = 145;
// Upper bound for rows and columns: counts from 1 to 500 are accepted, so text "0" or "501" is
// refused.
constexpr int c_iMaxLines = 500;
} // namespace

ZVMeaGridUI::ZVMeaGridUI(QWidget* parent)
    : ZVMeaPropertyPane(parent)
    , ui(new Ui_ZVMeaGridUI)
{
    // PlacePropertyBrowser comes last because the browser it places is created inside initUI.
    ui->setupUi(this);
    m_iControlUIType = c_iPanelType;
    initUI();
    PlacePropertyBrowser(ui->verticalLayout, 1, QStringLiteral(""), c_iBrowserHeight);
}

ZVMeaGridUI::~ZVMeaGridUI()
{
    delete ui;
}

void ZVMeaGridUI::initUI()
{
    CreatePropertyBrowser();
    QtProperty* group = AddGroup(tr("Grid"));
    // Type and LineStyle are enum rows whose choices come from the name list given to AddRow, so
    // Type 0 is Line Number and 1 is Line Interval.
    const int enumType = QtVariantPropertyManager::enumTypeId();
    m_pPropertyBrowser->addProperty(
        AddRow(group, enumType, tr("Type"), QStringLiteral("Type"), {tr("Line Number"), tr("Line Interval")}));
    // Counts and the interval are String rows, so valueChanged converts them with TextToInt and
    // checks the range itself.
    m_pPropertyBrowser->addProperty(AddRow(group, QVariant::String, tr("Row"), QStringLiteral("Row")));
    m_pPropertyBrowser->addProperty(AddRow(group, QVariant::String, tr("Column"), QStringLiteral("Column")));
    m_pPropertyBrowser->addProperty(AddRow(group, QVariant::String,
                                           tr("Line Interval") + QStringLiteral("(") + tr("pixels") + QStringLiteral(")"),
                                           QStringLiteral("LineInterval")));
    m_pPropertyBrowser->addProperty(
        AddRow(group, enumType, tr("Line Style"), QStringLiteral("LineStyle"), LineStyleNames()));
    m_pPropertyBrowser->addProperty(AddRow(group, QVariant::Color, tr("Line Color"), QStringLiteral("LineColor")));
    ConnectPropertyManager();
}

void ZVMeaGridUI::enableTypeRows(int type)
{
    // Type 0 enables Row and Column and disables LineInterval; any other type does the reverse.
    const bool byNumber = type == 0;
    SetPropertyEnabled(QStringLiteral("Row"), byNumber);
    SetPropertyEnabled(QStringLiteral("Column"), byNumber);
    SetPropertyEnabled(QStringLiteral("LineInterval"), !byNumber);
}

void ZVMeaGridUI::UpdateControlUI()
{
    // A copy taken once, so every row shows the record as it was when the refresh began, even if a
    // SetPropertyValue re-enters valueChanged and stores it.
    const _tagZVMEA_GRID_PROP prop = ZVMeaGrid::s_property;
    enableTypeRows(prop.iType);
    SetPropertyValue(QStringLiteral("Type"), prop.iType);
    SetPropertyValue(QStringLiteral("Row"), prop.iRows);
    SetPropertyValue(QStringLiteral("Column"), prop.iColumns);
    SetPropertyValue(QStringLiteral("LineInterval"), prop.iInterval);
    SetPropertyValue(QStringLiteral("LineStyle"), prop.iLineStyle);
    SetPropertyValue(QStringLiteral("LineColor"), prop.colorLine);
}

void ZVMeaGridUI::valueChanged(QtProperty* property, const QVariant& value)
{
    const QString key = GetPropertyKey(property);
    // Nothing is stored for a row without a key or for a change that arrives before
    // IsUIInitialized reports true.
    if (key.isEmpty() || !IsUIInitialized())
        return;
    // Read afresh: a nested call may have stored the record since this call began.
    _tagZVMEA_GRID_PROP prop = ZVMeaGrid::s_property;
    if (key == QLatin1String("Type")) {
        // Any nonzero index is stored as 1, so the type stays 0 or 1.
        prop.iType = value.toInt() != 0 ? 1 : 0;
        enableTypeRows(prop.iType);
    } else if (key == QLatin1String("Row") || key == QLatin1String("Column")) {
        const bool row = key == QLatin1String("Row");
        const int count = TextToInt(value);
        if (count < 1 || count > c_iMaxLines) {
            // Setting the row back runs this slot once more with the stored value; a stored
            // value the row already shows changes nothing, so the echo ends there.
            SetPropertyValue(key, row ? prop.iRows : prop.iColumns);
            return;
        }
        (row ? prop.iRows : prop.iColumns) = count;
    } else if (key == QLatin1String("LineInterval")) {
        const int interval = TextToInt(value);
        // The interval has only a lower bound: any value of 1 pixel or more is accepted.
        if (interval < 1) {
            SetPropertyValue(key, prop.iInterval);
            return;
        }
        prop.iInterval = interval;
    } else if (key == QLatin1String("LineStyle")) {
        prop.iLineStyle = value.toInt();
    } else if (key == QLatin1String("LineColor")) {
        prop.colorLine = ToColor(value);
    } else {
        // A key that names no grid field leaves the record, the saved setting and the views
        // untouched.
        return;
    }
    // The record is stored before the redraw, because the views draw with s_property.
    ZVMeaGrid::s_property = prop;
    ZVMeaGrid::SaveGridProperty();
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
}

void ZVMeaGridUI::on_checkBoxShowGrid_clicked(bool checked)
{
    ZVMeaPluginsMgr::ShowMeasureGrid(checked);
}

void ZVMeaGridUI::on_pushButtonDefault_clicked()
{
    // Refreshing the rows from the reset record makes each changed row re-enter valueChanged,
    // which stores and saves the same values again.
    ZVMeaGrid::SetDefaultGridProperty();
    UpdateControlUI();
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
}

#include "moc_ZVMeaGridUI.cpp"
