/*
 * Builds a grid of checkable tool buttons, one per loaded graphics plug-in except the calibration
 * one, plus the fixed mode buttons and a box of data-type check boxes for the armed tool. Clicks
 * and channel requests arm a plug-in through the static state of ZVMeaPluginsMgr. Each button is
 * matched to its plug-in by its tooltip, which holds the plug-in name. For the tool and mode
 * answers, isDrawing decides: while an item is being drawn, the armed button is checked again and
 * the new choice is undone. m_pCurGraphButton is the state shared by arming, releasing and the
 * data-type boxes.
 */
#include "ZVMeaToolUI.h"

#include "ui_ZVMeaToolUI.h"

#include "ZVMeaPluginsMgr.h"
#include "ZVMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

namespace
{
// The largest grid row or column a tool button may take: a plug-in's cell is clamped to it, so
// that a wild number cannot make the grid allocate without bound.
const int kMaxToolCell = 63;

// Reads the hit mode that all graph items share through a static member; true only in drawing
// mode.
bool isDrawing()
{
    return ZVMeaGraphItem::s_tGrpHitInfo.iHitMode == ZVMEA_HIT_DRAWING;
}

// Returns the index of the graphics plug-in named @p name, the last loaded one of that name, or -1.
int graphicsPluginIndex(const QString& name)
{
    const QList<ZVGrpInterface*>& plugins = ZVMeaPluginsMgr::m_lstGrpPlugins;
    for (int i = plugins.size() - 1; i >= 0; --i) {
        ZVGrpInterface* plugin = plugins.at(i);
        if (plugin && plugin->GetPluginInfo().strName == name)
            return i;
    }
    return -1;
}

// The graph type number names the icon file, so type 7 loads :/iconEx/measure/7.png; the selector
// matches the object name that every tool button gets.
QString toolStyleSheet(int graphType)
{
    return QStringLiteral("QPushButton#pushButtonGraph{width: 30px;height: 30px;border: 0px;icon-size: 25px 25px;"
                          "qproperty-icon: url(:/iconEx/measure/%1.png);}")
        .arg(graphType);
}
} // namespace

ZVMeaToolUI::ZVMeaToolUI(QWidget* parent)
    : ZVMeaPane(parent)
    , ui(new Ui_ZVMeaToolUI)
{
    ui->setupUi(this);
    m_iControlUIType = 1;
    // layoutTool places the form's Select, Delete, Undelete, Clear All and Combined buttons, so it
    // runs after setupUi.
    layoutTool();
    ui->pushButtonScale->hide();
    ui->pushButtonRuler->hide();
    ui->pushButtonGrid->hide();
}

ZVMeaToolUI::~ZVMeaToolUI()
{
    // The QPointer yields null when the layout is already gone with the widget that carries it,
    // and deleting null does nothing.
    delete m_pToolLayout.data();
    delete ui;
}

void ZVMeaToolUI::layoutTool()
{
    m_pToolLayout = new QGridLayout;
    m_pToolLayout->setObjectName(QStringLiteral("gridLayoutTool"));
    m_pToolLayout->setVerticalSpacing(3);
    // Holds the highest 1-based row of any tool, so the rows below the tools start at grid row
    // lastRow.
    int lastRow = 0;
    for (ZVGrpInterface* plugin : qAsConst(ZVMeaPluginsMgr::m_lstGrpPlugins)) {
        if (!plugin)
            continue;
        const _tagZVGRAPH_PLUGIN_INFO info = plugin->GetPluginInfo();
        if (info.eGraphType == ZVGRAPH_TYPE_CALIBRATION)
            continue;
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("pushButtonGraph"));
        button->setCheckable(true);
        button->setToolTip(info.strName);
        button->setStyleSheet(toolStyleSheet(int(info.eGraphType)));
        m_lstGraphButtons.append(button);
        connect(button, SIGNAL(clicked(bool)), this, SLOT(slotMeasureToolClicked(bool)));
        // Plug-in rows count from 1: iRow 3 goes to grid row 2, iRow 0 or below to row 0, and iRow
        // 100 to row 63; columns count from 0 and are clamped to 0..63.
        const int row = qBound(1, info.iRow, kMaxToolCell + 1);
        m_pToolLayout->addWidget(button, row - 1, qBound(0, info.iColumn, kMaxToolCell));
        lastRow = qMax(lastRow, row);
    }

    // With tools in rows 1 to 3 (grid rows 0 to 2), the divider takes grid row 3, the mode buttons
    // row 4 and the data-type box rows 5 and 6; without tools the divider takes row 0.
    auto* divider = new QPushButton(this);
    divider->setObjectName(QStringLiteral("MeasureToolDivideLine"));
    divider->setFocusPolicy(Qt::NoFocus);
    m_pToolLayout->addWidget(divider, lastRow, 0, 1, qMax(1, m_pToolLayout->columnCount()));

    m_pToolLayout->addWidget(ui->pushButtonSelect, lastRow + 1, 0);
    m_pToolLayout->addWidget(ui->pushButtonDeleteMea, lastRow + 1, 1);
    m_pToolLayout->addWidget(ui->pushButtonUndelete, lastRow + 1, 2);
    m_pToolLayout->addWidget(ui->pushButtonClearAll, lastRow + 1, 3);
    m_pToolLayout->addWidget(ui->pushButtonCombined, lastRow + 1, 4);

    m_pDataTypeBox = new QGroupBox(tr("Data Type"), this);
    m_pDataTypeBox->setObjectName(QStringLiteral("groupBoxDataType"));
    // Stays hidden until AddDataTypeUI fills it for an armed tool.
    m_pDataTypeBox->hide();
    m_pToolLayout->addWidget(m_pDataTypeBox, lastRow + 2, 0, 2, qMax(1, m_pToolLayout->columnCount()));
    m_pDataTypeLayout = new QGridLayout(m_pDataTypeBox);
    m_pDataTypeLayout->setObjectName(QStringLiteral("gridLayoutDataType"));

    SetFrameLayout(m_pToolLayout, QStringLiteral("Measure Tool"));
}

void ZVMeaToolUI::clearDataTypeList()
{
    // Each box leaves the map before it is deleted, so the map never holds a deleted box that
    // slotSetDataTypeVisible could find.
    while (!m_lstDataTypeBoxes.isEmpty()) {
        QCheckBox* box = m_lstDataTypeBoxes.takeLast();
        m_mapBoxDataType.remove(box);
        delete box;
    }
}

void ZVMeaToolUI::setCurGraphButtonNonChecked()
{
    // Without an armed button the data-type boxes are left as they are.
    if (!m_pCurGraphButton)
        return;
    m_pCurGraphButton->setChecked(false);
    clearDataTypeList();
}

void ZVMeaToolUI::keepCurrentTool()
{
    if (m_pCurGraphButton)
        m_pCurGraphButton->setChecked(true);
}

void ZVMeaToolUI::enterSelectMode()
{
    setSelectButtonChecked(true);
    ZVMeaPluginsMgr::SetGraphicsSelectState(true);
}

void ZVMeaToolUI::setSelectButtonName(bool on)
{
    ui->pushButtonSelect->setObjectName(on ? QStringLiteral("pushButtonNonSelect") : QStringLiteral("pushButtonSelect"));
    // An empty own style sheet makes the widget take the rules for its new name.
    ui->pushButtonSelect->setStyleSheet(QString());
}

void ZVMeaToolUI::setSelectButtonChecked(bool on)
{
    ui->pushButtonSelect->setChecked(on);
    setSelectButtonName(on);
    if (on)
        m_pDataTypeBox->hide();
}

void ZVMeaToolUI::activateGraphicsPlugin(QPushButton* button)
{
    // Unchecks the previously armed button, possibly another panel's, and clears its boxes before
    // the new one is recorded.
    setCurGraphButtonNonChecked();
    m_pCurGraphButton = button;
    button->setChecked(true);
    const int i = graphicsPluginIndex(button->toolTip());
    if (i < 0)
        return;
    ZVGrpInterface* plugin = ZVMeaPluginsMgr::m_lstGrpPlugins.at(i);
    // The current plug-in is set before the tool state is turned on; Select and Delete are then
    // released so that only the tool mode remains.
    ZVMeaPluginsMgr::SetCurrentGraphicsPlugin(i);
    ZVMeaPluginsMgr::SetGraphicsToolState(true);
    setSelectButtonChecked(false);
    ui->pushButtonDeleteMea->setChecked(false);
    AddDataTypeUI(plugin);
}

void ZVMeaToolUI::AddDataTypeUI(ZVGrpInterface* plugin)
{
    clearDataTypeList();
    // A null plug-in, or one without a data-type map, hides the box, which the clear above has
    // already emptied.
    const QMap<_tagZVGRAPH_DATA_TYPE, bool>* types = plugin ? plugin->GetDataTypeMap() : nullptr;
    if (!types) {
        m_pDataTypeBox->hide();
        return;
    }
    // Two boxes per row in the map's key order: the fourth type (k = 3) lands in row 1, column 1.
    int k = 0;
    for (auto it = types->cbegin(); it != types->cend(); ++it, ++k) {
        auto* box = new QCheckBox(ZVMeaGraphItem::s_mapDataTypeString.value(it.key()), m_pDataTypeBox);
        box->setChecked(it.value());
        connect(box, SIGNAL(clicked(bool)), this, SLOT(slotSetDataTypeVisible(bool)));
        m_lstDataTypeBoxes.append(box);
        m_mapBoxDataType.insert(box, it.key());
        m_pDataTypeLayout->addWidget(box, k / 2, k % 2);
    }
    m_pDataTypeBox->show();
}

void ZVMeaToolUI::on_pushButtonSelect_clicked(bool checked)
{
    // The name follows the click before the drawing check; setSelectButtonChecked(false) then
    // resets both the check and the name.
    setSelectButtonName(checked);
    if (isDrawing()) {
        setSelectButtonChecked(false);
        return;
    }
    // Entering or leaving select mode releases the armed tool and its data types, and Delete is
    // released so that only one mode is on.
    setCurGraphButtonNonChecked();
    ZVMeaPluginsMgr::SetGraphicsSelectState(checked);
    if (ui->pushButtonDeleteMea->isChecked())
        ui->pushButtonDeleteMea->setChecked(false);
    if (checked)
        m_pDataTypeBox->hide();
}

void ZVMeaToolUI::on_pushButtonDeleteMea_clicked(bool checked)
{
    // While drawing, the click is undone and no state changes.
    if (isDrawing()) {
        ui->pushButtonDeleteMea->setChecked(false);
        return;
    }
    // Delete mode likewise releases the armed tool, and it releases the Select button with its
    // name.
    setCurGraphButtonNonChecked();
    ZVMeaPluginsMgr::SetGraphicsDeleteState(checked);
    if (ui->pushButtonSelect->isChecked())
        setSelectButtonChecked(false);
    if (checked)
        m_pDataTypeBox->hide();
}

void ZVMeaToolUI::on_pushButtonUndelete_clicked()
{
    if (ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr())
        mgr->UnDeleteGraphics();
}

void ZVMeaToolUI::on_pushButtonClearAll_clicked()
{
    // Without a manager no question is asked and nothing is deleted.
    if (!GetMeaPluginsMgr())
        return;
    const int answer = ZVMessageBox::information(this, tr("Clean Measurement"), tr("Are you sure to delete all measurements?"));
    // The view may have closed while the question was open: the manager is read afterwards.
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    if (answer == 1 && mgr)
        mgr->DeleteAllLayers();
}

void ZVMeaToolUI::on_pushButtonScale_clicked(bool checked)
{
    ZVMeaPluginsMgr::ShowMeasureScale(checked);
}

void ZVMeaToolUI::on_pushButtonRuler_clicked(bool checked)
{
    ZVMeaPluginsMgr::ShowMeasureRuler(checked);
}

void ZVMeaToolUI::on_pushButtonGrid_clicked(bool checked)
{
    ZVMeaPluginsMgr::ShowMeasureGrid(checked);
}

void ZVMeaToolUI::on_pushButtonCombined_clicked(bool checked)
{
    // Writes the flag in the static tool state; nothing is redrawn here.
    ZVMeaPluginsMgr::m_tMeaToolState.bCombined = checked;
}

void ZVMeaToolUI::slotMeasureToolClicked(bool checked)
{
    // sender() is null or not a button when the slot is called directly, and then the call is
    // ignored.
    auto* clicked = qobject_cast<QPushButton*>(sender());
    if (!clicked)
        return;
    if (checked) {
        // The other observers hear of the choice before this panel arms the tool.
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_TOOL_CHOSEN, nullptr);
        if (isDrawing()) {
            // While drawing, the armed button is checked again and the clicked one unchecked, so
            // the item keeps its tool.
            keepCurrentTool();
            clicked->setChecked(false);
        } else {
            activateGraphicsPlugin(clicked);
        }
    } else if (isDrawing()) {
        // Unchecking the armed button while drawing checks it again; otherwise the panel falls
        // back to select mode.
        keepCurrentTool();
    } else {
        enterSelectMode();
    }
}

void ZVMeaToolUI::slotSetDataTypeVisible(bool checked)
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    // The box must still be in the map and a tool must be armed; a box cleared in between is
    // ignored.
    if (!box || !m_mapBoxDataType.contains(box) || !m_pCurGraphButton)
        return;
    const int i = graphicsPluginIndex(m_pCurGraphButton->toolTip());
    if (i < 0)
        return;
    ZVMeaPluginsMgr::m_lstGrpPlugins.at(i)->SetDataTypeVisible(int(m_mapBoxDataType.value(box)), checked);
    // Every view is redrawn after the change.
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
}

void ZVMeaToolUI::answerToolButton(QPushButton* button)
{
    // The item being drawn keeps its tool: the calibration tool is chosen only when nothing is
    // being drawn, so that the next item is what the checked button shows.
    if (!isDrawing())
        ZVMeaPluginsMgr::SetGraphicsPlugin(ZVGRAPH_TYPE_CALIBRATION);
    if (button->isChecked()) {
        if (!isDrawing()) {
            activateGraphicsPlugin(button);
        } else {
            keepCurrentTool();
            button->setChecked(false);
        }
    } else if (isDrawing()) {
        keepCurrentTool();
    } else {
        enterSelectMode();
    }
}

void ZVMeaToolUI::activateToolNamed(const QString& name)
{
    // The first button whose tooltip equals the name is armed; with no match nothing changes.
    for (QPushButton* button : qAsConst(m_lstGraphButtons)) {
        if (button->toolTip() == name) {
            activateGraphicsPlugin(button);
            return;
        }
    }
}

void ZVMeaToolUI::answerReleaseTool()
{
    if (isDrawing())
        keepCurrentTool();
    else
        enterSelectMode();
    // Unless drawing, running the Select handler with false then releases the armed tool and its
    // boxes and turns the select state off, so neither a tool nor select mode stays on.
    ui->pushButtonSelect->setChecked(false);
    on_pushButtonSelect_clicked(false);
}

void ZVMeaToolUI::answerSelectMode()
{
    // The armed button is unchecked first; the handler with true then releases it fully and turns
    // the select state on, or, while drawing, unchecks Select again.
    if (m_pCurGraphButton)
        m_pCurGraphButton->setChecked(false);
    ui->pushButtonSelect->setChecked(true);
    on_pushButtonSelect_clicked(true);
}

void ZVMeaToolUI::UpdateObserver(int code, void* data)
{
    // The manager may be null; codes that need it are then skipped, while the tool codes are
    // answered without it.
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    switch (code) {
    case ZVMEA_NOTIFY_GRAPHICS_PICKED:
        if (mgr && data)
            mgr->SetCurrentGraphics(data);
        break;
    case ZVMEA_NOTIFY_REDRAW:
        if (mgr)
            mgr->UpdateGraphicsViews();
        break;
    case ZVMEA_NOTIFY_TOOL_BUTTON:
        // data carries a QPushButton for a tool-button request and a QString for a tool name; a
        // null pointer is ignored.
        if (data)
            answerToolButton(static_cast<QPushButton*>(data));
        break;
    case ZVMEA_NOTIFY_ACTIVATE_TOOL:
        if (data)
            activateToolNamed(*static_cast<const QString*>(data));
        break;
    case ZVMEA_NOTIFY_RELEASE_TOOL:
        answerReleaseTool();
        break;
    case ZVMEA_NOTIFY_SELECT_MODE:
        answerSelectMode();
        break;
    default:
        break;
    }
}

#include "moc_ZVMeaToolUI.cpp"
