/*
 * Shows the active view's layers in a three-column table and turns clicks and buttons into manager
 * calls. A click in the first column makes that layer current, and a click in the second toggles
 * its visibility. New and Rename run the edit dialog modally and refresh only if the panel still
 * exists. Delete passes the selected row to the manager and shows a message for two of its result
 * codes. Each action first checks the row against the manager's layer count, since the table may
 * lag behind a change of view.
 */
#include "ZVMeaLayerUI.h"

#include "ui_ZVMeaLayerUI.h"

#include "ZVGlobalClass.h"
#include "ZVMeaLayerEditDlg.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMessageBox.h"

#include <QPointer>

namespace
{
// A box that only shows the manager's state: a click goes to the panel, which asks the manager
// and refreshes, rather than to the box itself.
QTableWidgetItem* checkItem(bool checked)
{
    auto* item = new QTableWidgetItem;
    item->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
    // Without the checkable flag, Qt does not toggle the box on a click, so the shown state
    // changes only through a refresh.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    return item;
}
} // namespace

ZVMeaLayerUI::ZVMeaLayerUI(QWidget* parent)
    : ZVMeaPane(parent)
    , ui(new Ui_ZVMeaLayerUI)
{
    ui->setupUi(this);
    m_iControlUIType = 2;
    initUI();
    SetFrameLayout(ui->verticalLayout, QStringLiteral("Layer"));
    ui->tableWidget->setFixedHeight(ZVGlobalClass::GetDpiTransfer(200));
}

ZVMeaLayerUI::~ZVMeaLayerUI()
{
    delete ui;
}

void ZVMeaLayerUI::initUI()
{
    QTableWidget* table = ui->tableWidget;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnCount(3);
    table->setRowCount(0);
    table->setColumnWidth(0, ZVGlobalClass::GetDpiTransfer(65));
    table->setColumnWidth(1, ZVGlobalClass::GetDpiTransfer(65));
    table->setColumnWidth(2, ZVGlobalClass::GetDpiTransfer(120));
    table->setHorizontalHeaderLabels({tr("Current"), tr("Visible"), tr("Name")});
    connect(table, SIGNAL(cellClicked(int, int)), this, SLOT(slotTableWidgetCellClicked(int,int)));
}

void ZVMeaLayerUI::UpdateControlUI()
{
    if (!isEnabled())
        return;
    QList<_tagZVMEA_LAYER_PROP> layers;
    if (ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr())
        mgr->GetAllLayerProperty(layers);
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(layers.size());
    // clearContents deletes every old item but keeps the row count just set, so each row gets
    // three new items.
    table->clearContents();
    for (int i = 0; i < layers.size(); ++i) {
        const _tagZVMEA_LAYER_PROP& layer = layers.at(i);
        table->setItem(i, 2, new QTableWidgetItem(layer.strName));
        table->setItem(i, 0, checkItem(layer.bCurrent));
        table->setItem(i, 1, checkItem(layer.bVisible));
    }
    // The height fits all rows plus two more row heights. For example, four layers with 25-pixel
    // rows give 150 pixels. With no rows, the height stays as it was.
    if (table->rowCount() > 0)
        table->setFixedHeight(table->rowHeight(0) * (table->rowCount() + 2));
}

void ZVMeaLayerUI::UpdateObserver(int code, void* data)
{
    Q_UNUSED(data)
    if (code == ZVMEA_NOTIFY_GRAPHICS_SELECTED || code == ZVMEA_NOTIFY_GRAPHICS_CHANGED)
        UpdateControlUI();
}

void ZVMeaLayerUI::slotTableWidgetCellClicked(int row, int column)
{
    if (column != 0 && column != 1)
        return;
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    // A table that lags its manager (another view became active before a refresh) may name a
    // row the manager no longer has: that click only refreshes.
    if (mgr && row >= 0 && row < mgr->GetLayerCount()) {
        if (column == 1) {
            _tagZVMEA_LAYER_PROP layer;
            // Visibility is toggled from the manager's own property, not from the shown box. When
            // the property can't be read, the views are still updated.
            if (mgr->GetLayerProperty(row, layer))
                mgr->SetLayerVisible(row, !layer.bVisible);
            mgr->UpdateGraphicsViews();
        } else {
            mgr->SetCurrentLayer(row);
        }
    }
    UpdateControlUI();
    // Making the clicked cell current again after the rebuild lets Delete and Rename act on the
    // row that was clicked.
    ui->tableWidget->setCurrentCell(row, column);
}

void ZVMeaLayerUI::runEditDialog(int index, const QString& title)
{
    QPointer<ZVMeaLayerUI> self(this);
    // New and Rename both check for a manager before they get here, and the dialog itself copes
    // with a manager that goes away while it is open.
    QPointer<ZVMeaLayerEditDlg> dialog = new ZVMeaLayerEditDlg(GetMeaPluginsMgr(), index, title, this);
    dialog->exec();
    // The dialog goes with the panel if the panel is destroyed while it runs.
    delete dialog.data();
    if (self)
        UpdateControlUI();
}

void ZVMeaLayerUI::on_pushButtonNew_clicked()
{
    if (!GetMeaPluginsMgr())
        return;
    runEditDialog(-1, tr("New Layer"));
}

void ZVMeaLayerUI::on_pushButtonDelete_clicked()
{
    const int row = ui->tableWidget->currentRow();
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    if (row < 0 || !mgr)
        return;
    // A selected row past the manager's count means the table lags behind, so the click only
    // refreshes.
    if (row >= mgr->GetLayerCount()) {
        UpdateControlUI();
        return;
    }
    // Only result codes 0 and 1 bring up a message; any other result leads only to the refresh.
    switch (mgr->DeleteLayer(row)) {
    case 0:
        ZVMessageBox::about(this, tr("Attention"), tr("The graphics on background layer has been deleted."));
        break;
    case 1:
        ZVMessageBox::about(this, tr("Attention"), tr("Sorry. The current layer can't be deleted."));
        break;
    default:
        break;
    }
    UpdateControlUI();
}

void ZVMeaLayerUI::on_pushButtonRename_clicked()
{
    const int row = ui->tableWidget->currentRow();
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    // Row 0 can't be renamed, and nothing can be renamed while no row is selected.
    if (row <= 0 || !mgr)
        return;
    if (row >= mgr->GetLayerCount()) {
        UpdateControlUI();
        return;
    }
    runEditDialog(row, tr("Rename Layer"));
}

#include "moc_ZVMeaLayerUI.cpp"
