/*
 * Builds a property browser with the Global, Graphics and Text groups, fills it from the shared
 * style of new graphics and the shared precision, and turns each user edit into a change of that
 * shared state. m_bSyncProperty gates valueChanged: every programmatic fill clears it and then
 * restores it, so writing a row is not taken for an edit. Draw edits change the local copies
 * m_tGrpDrawProp and m_tDataInfoDrawProp, which commitDrawProperty hands on both as the style of
 * new graphics and to the current graphics of the panel's view. Precision, name visibility and
 * renaming act on their own and never pass through the copies. A selection or change notification
 * re-enables the Name row and refreshes the panel.
 */
#include "ZVMeaPropertyUI.h"

#include "ZVMessageBox.h"
#include "ui_ZVMeaPropertyUI.h"

#include <QFont>
#include <QPointer>

namespace
{
constexpr int c_iPanelType = 9;
constexpr int c_iBrowserHeight = 280;
} // namespace

ZVMeaPropertyUI::ZVMeaPropertyUI(QWidget* parent)
    : ZVMeaPropertyPane(parent)
    , ui(new Ui_ZVMeaPropertyUI)
{
    ui->setupUi(this);
    m_iControlUIType = c_iPanelType;
    initUI();
    // Places the browser that CreatePropertyBrowser made in initUI, so this call has to come after
    // initUI.
    PlacePropertyBrowser(ui->verticalLayout, 0, QStringLiteral("Property"), c_iBrowserHeight);
    // The names flag is stored with the style of new graphics; the row shows it from the start
    // (the refresh leaves the row alone) and the setting is no edit.
    const bool sync = m_bSyncProperty;
    m_bSyncProperty = false;
    SetPropertyValue(QStringLiteral("ShowName"), ZVMeaGraphInfo::s_graphNameVisible);
    m_bSyncProperty = sync;
}

ZVMeaPropertyUI::~ZVMeaPropertyUI()
{
    delete ui;
}

void ZVMeaPropertyUI::initUI()
{
    // The browser exists before any group is added to it, and ConnectPropertyManager runs only
    // after every row has been made.
    CreatePropertyBrowser();
    initGlobalProperty();
    initGraphicsProperty();
    initDataInfoProperty();
    ConnectPropertyManager();
}

void ZVMeaPropertyUI::initGlobalProperty()
{
    QtProperty* group = AddGroup(tr("Global"));
    AddRow(group, QVariant::String, tr("Name"), QStringLiteral("GrpName"));
    AddRow(group, QVariant::Bool, tr("Show Name"), QStringLiteral("ShowName"));
    QStringList decimals;
    // Entry i reads i, so the enum index that UpdateControlUI writes and valueChanged reads is the
    // number of decimals itself. For example, a kMaxPrecision of 6 gives seven entries, "0" to
    // "6".
    for (uint i = 0; i <= ZVMeaGraphItem::kMaxPrecision; ++i)
        decimals.append(QString::number(i));
    AddRow(group, QtVariantPropertyManager::enumTypeId(), tr("Precision"), QStringLiteral("precision"), decimals);
    m_pPropertyBrowser->addProperty(group);
}

void ZVMeaPropertyUI::initGraphicsProperty()
{
    QtProperty* group = AddGroup(tr("Graphics"));
    AddRow(group, QtVariantPropertyManager::enumTypeId(), tr("Line Width"), QStringLiteral("GrpLWidth"), LineWidthNames());
    // Entry 1 is what the row shows until a refresh finds a stored width that has an entry of its
    // own.
    SetPropertyValue(QStringLiteral("GrpLWidth"), 1);
    AddRow(group, QtVariantPropertyManager::enumTypeId(), tr("Line Style"), QStringLiteral("GrpLStyle"),
           LineStyleNames());
    AddRow(group, QVariant::Color, tr("Graphics Color"), QStringLiteral("GrpColor"));
    m_pPropertyBrowser->addProperty(group);
}

void ZVMeaPropertyUI::initDataInfoProperty()
{
    QtProperty* group = AddGroup(tr("Text"));
    AddRow(group, QVariant::Font, tr("Font"), QStringLiteral("MeaFontProp"));
    AddRow(group, QVariant::Color, tr("Font Color"), QStringLiteral("MeaBDColor"));
    AddRow(group, QVariant::Bool, tr("No Background"), QStringLiteral("NoBackground"));
    AddRow(group, QVariant::Color, tr("Background Color"), QStringLiteral("MeaBGColor"));
    // Only the Text group is expanded here; the other two groups keep the browser's default state.
    m_pPropertyBrowser->setExpanded(m_pPropertyBrowser->addProperty(group), true);
}

void ZVMeaPropertyUI::readDrawProperty()
{
    // Runs before each refresh, so the rows, and any later edits, start from the shared style
    // rather than from whatever the panel held before.
    m_tGrpDrawProp = ZVMeaGraphItem::GetCurrentGraphicsDrawProperty();
    m_tDataInfoDrawProp = ZVMeaGraphInfo::s_tCurDataInfoDrawProp;
}

void ZVMeaPropertyUI::UpdateControlUI()
{
    // The local copies also stay as they were, and those copies are what Apply All sends.
    if (!isEnabled())
        return;
    readDrawProperty();
    const bool sync = m_bSyncProperty;
    // Without this, each SetPropertyValue below would come back as an edit. Writing GrpName, for
    // example, would rename the current graphics.
    m_bSyncProperty = false;
    // An entry that no list holds leaves the row's previous choice.
    const int widthEntry = EntryOfLineWidth(m_tGrpDrawProp.penLine.width());
    if (widthEntry >= 0)
        SetPropertyValue(QStringLiteral("GrpLWidth"), widthEntry);
    // Qt::NoPen (0) gives -1 and has no entry; Qt::SolidLine (1) is entry 0 and Qt::DashLine (2)
    // is entry 1. valueChanged adds the one back.
    const int styleEntry = int(m_tGrpDrawProp.penLine.style()) - 1;
    if (styleEntry >= 0)
        SetPropertyValue(QStringLiteral("GrpLStyle"), styleEntry);
    SetPropertyValue(QStringLiteral("GrpColor"), m_tGrpDrawProp.penLine.color());
    SetPropertyValue(QStringLiteral("MeaBDColor"), m_tDataInfoDrawProp.penBorder.color());
    SetPropertyValue(QStringLiteral("MeaBGColor"), m_tDataInfoDrawProp.brushBackground.color());
    SetPropertyValue(QStringLiteral("MeaFontProp"), m_tDataInfoDrawProp.fontText);
    SetPropertyValue(QStringLiteral("NoBackground"), m_tDataInfoDrawProp.bNoBackground);
    if (ZVMeaGraphItem::s_uiPrecision <= ZVMeaGraphItem::kMaxPrecision)
        SetPropertyValue(QStringLiteral("precision"), int(ZVMeaGraphItem::s_uiPrecision));
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    // Without a manager the Name row is emptied rather than left showing a name from an earlier
    // view.
    SetPropertyValue(QStringLiteral("GrpName"), mgr ? mgr->GetCurrentGraphicsName() : QStringLiteral(""));
    // The saved value is restored rather than true, so a caller that had syncing off keeps it off.
    m_bSyncProperty = sync;
}

void ZVMeaPropertyUI::UpdateObserver(int code, void* data)
{
    Q_UNUSED(data)
    if (code != ZVMEA_NOTIFY_GRAPHICS_SELECTED && code != ZVMEA_NOTIFY_GRAPHICS_CHANGED)
        return;
    // Undoes the disabling that renameCurrentGraphics leaves after a refused rename.
    SetPropertyEnabled(QStringLiteral("GrpName"), true);
    UpdateControlUI();
}

void ZVMeaPropertyUI::valueChanged(QtProperty* property, const QVariant& value)
{
    // A false m_bSyncProperty means the change comes from the panel's own fill, not from the user.
    if (!IsUIInitialized() || !m_bSyncProperty)
        return;
    const QString key = GetPropertyKey(property);
    if (key.isEmpty())
        return;

    if (key == QLatin1String("GrpLWidth")) {
        const int width = LineWidthOfEntry(value.toInt());
        // An entry with no width behind it commits nothing, and the pen keeps its width.
        if (width <= 0)
            return;
        m_tGrpDrawProp.penLine.setWidth(width);
    } else if (key == QLatin1String("GrpLStyle")) {
        // The inverse of the minus one in UpdateControlUI: entry 0 becomes Qt::SolidLine.
        m_tGrpDrawProp.penLine.setStyle(Qt::PenStyle(value.toInt() + 1));
    } else if (key == QLatin1String("GrpColor")) {
        m_tGrpDrawProp.penLine.setColor(ToColor(value));
    } else if (key == QLatin1String("MeaBDColor")) {
        m_tDataInfoDrawProp.penBorder.setColor(ToColor(value));
    } else if (key == QLatin1String("MeaBGColor")) {
        m_tDataInfoDrawProp.brushBackground.setColor(ToColor(value));
    } else if (key == QLatin1String("MeaFontProp")) {
        m_tDataInfoDrawProp.fontText = value.value<QFont>();
    } else if (key == QLatin1String("NoBackground")) {
        m_tDataInfoDrawProp.bNoBackground = value.toBool();
    } else if (key == QLatin1String("precision")) {
        ZVMeaPluginsMgr::SetPrecision(value.toInt());
        // Precision is process-wide, so every view is redrawn; the return skips the draw commit.
        ZVMeaPluginsMgr::UpdateAllGraphicsViews();
        return;
    } else if (key == QLatin1String("ShowName")) {
        ZVMeaGraphInfo::s_graphNameVisible = value.toBool();
        // Saved with the style of new graphics, so that the choice survives a restart.
        ZVMeaGraphItem::SaveCurrentDrawProperty();
        ZVMeaPluginsMgr::UpdateAllGraphicsViews();
        return;
    } else if (key == QLatin1String("GrpName")) {
        // A rename is not a style change, so it commits no draw property.
        renameCurrentGraphics(value.toString());
        return;
    } else {
        return;
    }
    // Only the seven draw keys reach this point.
    commitDrawProperty();
}

void ZVMeaPropertyUI::commitDrawProperty()
{
    ZVMeaPluginsMgr::SetCurrentDrawProperty(m_tGrpDrawProp, m_tDataInfoDrawProp);
    if (ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr())
        mgr->SetCurrentGraphicsDrawProperty(m_tGrpDrawProp, m_tDataInfoDrawProp);
}

void ZVMeaPropertyUI::renameCurrentGraphics(const QString& name)
{
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    // Only a non-empty name without a current graphics is refused; a missing manager counts as no
    // current graphics. An empty name always passes.
    if (!(mgr && mgr->m_tGrpOperate.pCurGrpItem) && !name.isEmpty()) {
        const QPointer<ZVMeaPropertyUI> alive(this);
        ZVMessageBox::about(this, tr("Graphics Name"),
                            tr("No graphics has been selected. The Graphics name can't be edited."));
        // The message runs an event loop, in which the panel may have gone with its parent.
        if (!alive)
            return;
        // Emptying the row comes back here as a rename to nothing, which re-enables the row
        // through the broadcast; the row is disabled after it, so this call has the last word.
        SetPropertyValue(QStringLiteral("GrpName"), QStringLiteral(""));
        SetPropertyEnabled(QStringLiteral("GrpName"), false);
        return;
    }
    // With no manager, only an empty name gets here, and it renames nothing; the broadcast still
    // goes out.
    if (mgr) {
        mgr->SetCurrentGraphicsName(name);
        mgr->UpdateGraphicsViews();
    }
    // Observers answer GRAPHICS_CHANGED by enabling their Name row and refreshing.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
}

void ZVMeaPropertyUI::on_pushButtonApplyAll_clicked()
{
    // Sends the local copies as they stand: what the last refresh read, plus the edits made since.
    ZVMeaPluginsMgr::SetAllMgrDrawProperty(m_tGrpDrawProp, m_tDataInfoDrawProp);
}

void ZVMeaPropertyUI::on_pushButtonDefault_clicked()
{
    // The row is set first. The flag is cleared directly below as well, so it ends up false
    // whether or not this row change comes back through valueChanged.
    SetPropertyValue(QStringLiteral("ShowName"), false);
    // The Precision row shows the new value of 3 after the refresh below.
    ZVMeaPluginsMgr::SetPrecision(3);
    ZVMeaGraphInfo::s_graphNameVisible = false;
    ZVMeaGraphItem::SetDefaultDrawProperty();
    // Reads the freshly reset defaults into the copies, which then restyle the current graphics of
    // this view, if it has one.
    readDrawProperty();
    if (ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr())
        mgr->SetCurrentGraphicsDrawProperty(m_tGrpDrawProp, m_tDataInfoDrawProp);
    // Like every refresh, this does nothing while the panel is disabled.
    UpdateControlUI();
    // Precision and name visibility changed behind every label: they are drawn anew.
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
}

#include "moc_ZVMeaPropertyUI.cpp"
