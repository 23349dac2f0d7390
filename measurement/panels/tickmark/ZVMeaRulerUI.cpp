/*
 * Edits the static ZVMeaRuler::m_tDrawProp, which every view draws its ruler with. UpdateControlUI
 * writes its three fields into the rows. valueChanged copies the struct, changes the edited field,
 * writes the three fields back, saves them and redraws all views. There is no sync flag here, so a
 * refresh that changes a row goes through valueChanged again. The check box shows or hides the
 * ruler through ShowMeasureRuler.
 */
#include "ZVMeaRulerUI.h"

#include "ui_ZVMeaRulerUI.h"

namespace
{
constexpr int c_iPanelType = 4;
constexpr int c_iBrowserHeight = 90;
} // namespace

ZVMeaRulerUI::ZVMeaRulerUI(QWidget* parent)
    : ZVMeaPropertyPane(parent)
    , ui(new Ui_ZVMeaRulerUI)
{
    ui->setupUi(this);
    m_iControlUIType = c_iPanelType;
    initUI();
    PlacePropertyBrowser(ui->verticalLayout, 1, QStringLiteral(""), c_iBrowserHeight);
}

ZVMeaRulerUI::~ZVMeaRulerUI()
{
    delete ui;
}

void ZVMeaRulerUI::initUI()
{
    CreatePropertyBrowser();
    QtProperty* group = AddGroup(tr("Graphics"));
    // Each row that AddRow returns is added to the browser itself; the group is not.
    m_pPropertyBrowser->addProperty(AddRow(group, QVariant::Color, tr("Ruler Color"), QStringLiteral("RulerColor")));
    m_pPropertyBrowser->addProperty(AddRow(group, QVariant::Bool, tr("No Background"), QStringLiteral("NoBackground")));
    m_pPropertyBrowser->addProperty(
        AddRow(group, QVariant::Color, tr("Background Color"), QStringLiteral("BackgroundColor")));
    ConnectPropertyManager();
}

void ZVMeaRulerUI::UpdateControlUI()
{
    const _tagZVMEA_RULER_DRAWPROP prop = ZVMeaRuler::m_tDrawProp;
    SetPropertyValue(QStringLiteral("RulerColor"), prop.colorRuler);
    SetPropertyValue(QStringLiteral("BackgroundColor"), prop.colorBackground);
    SetPropertyValue(QStringLiteral("NoBackground"), prop.bNoBackground);
}

void ZVMeaRulerUI::valueChanged(QtProperty* property, const QVariant& value)
{
    // Changes raised before the UI is initialised commit nothing.
    if (!IsUIInitialized())
        return;
    const QString key = GetPropertyKey(property);
    if (key.isEmpty())
        return;
    // Works on a copy, so only the edited field changes; an unknown key returns before anything is
    // written.
    _tagZVMEA_RULER_DRAWPROP prop = ZVMeaRuler::m_tDrawProp;
    if (key == QLatin1String("RulerColor"))
        prop.colorRuler = ToColor(value);
    else if (key == QLatin1String("BackgroundColor"))
        prop.colorBackground = ToColor(value);
    else if (key == QLatin1String("NoBackground"))
        prop.bNoBackground = value.toBool();
    else
        return;
    // Only these three fields are written back; any other field of m_tDrawProp stays as it was.
    ZVMeaRuler::m_tDrawProp.colorRuler = prop.colorRuler;
    ZVMeaRuler::m_tDrawProp.colorBackground = prop.colorBackground;
    ZVMeaRuler::m_tDrawProp.bNoBackground = prop.bNoBackground;
    ZVMeaRuler::SaveRulerDrawProperty();
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
}

void ZVMeaRulerUI::on_checkBoxShowRuler_clicked(bool checked)
{
    ZVMeaPluginsMgr::ShowMeasureRuler(checked);
}

void ZVMeaRulerUI::on_pushButtonDefault_clicked()
{
    // The defaults are an opaque black ruler on white, with the background turned off.
    ZVMeaRuler::m_tDrawProp.colorRuler = QColor(0, 0, 0, 255);
    ZVMeaRuler::m_tDrawProp.colorBackground = QColor(255, 255, 255, 255);
    ZVMeaRuler::m_tDrawProp.bNoBackground = true;
    ZVMeaRuler::SaveRulerDrawProperty();
    // Puts the defaults into the rows; the drawing follows from the redraw below.
    UpdateControlUI();
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
}

#include "moc_ZVMeaRulerUI.cpp"
