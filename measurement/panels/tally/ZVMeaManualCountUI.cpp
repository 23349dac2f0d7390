/*
 * Rebuilds the table of the active view's counting classes as a whole from
 * ZVMeaClassCntMgr::m_lstClass after every change; rows are never patched in place.
 * IsUIInitialized gates the cellChanged slot. A rebuild sets it false while it writes items, so
 * they are not taken for renames, and leaves it false when there are no rows. A click in the
 * Current column chooses m_iCurClass, a click in the Color column opens a colour dialog, and an
 * edit in the Name column renames the class unless another class already has that name. The check
 * box drives the static s_bStartCount and the two class buttons, and choosing a tool turns both
 * off.
 */
#include "ZVMeaManualCountUI.h"

#include "ui_ZVMeaManualCountUI.h"

#include "ZVGlobalClass.h"
#include "ZVMeaClassCntMgr.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMessageBox.h"
#include "ZVPanelCommon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace
{
// The order matches the header labels set in initUI, and ColumnCount, placed last, gives the
// column count of 3.
enum Column
{
    ColumnCurrent,
    ColumnName,
    ColumnColor,
    ColumnCount
};
} // namespace

ZVMeaManualCountUI::ZVMeaManualCountUI(QWidget* parent)
    : ZVMeaPane(parent)
    , ui(new Ui_ZVMeaManualCountUI)
{
    ui->setupUi(this);
    initUI();
    m_iControlUIType = 18;
    SetFrameLayout(ui->verticalLayout, QString(QLatin1String("")));
    // The class buttons stay off until the check box is ticked.
    setUIEnabled(false);
    ui->gridLayout->removeWidget(ui->pushButtonClearAllCnt);
    // The Clear All button moves to row 2, column 0 of the grid, whichever cell the form gave it.
    ui->gridLayout->addWidget(ui->pushButtonClearAllCnt, 2, 0);
}

ZVMeaManualCountUI::~ZVMeaManualCountUI()
{
    delete ui;
}

void ZVMeaManualCountUI::initUI()
{
    QTableWidget* table = ui->tableWidget;
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels({tr("Current"), tr("Name"), tr("Color")});
    table->setColumnWidth(ColumnCurrent, ZVGlobalClass::GetDpiTransfer(65));
    table->setColumnWidth(ColumnName, ZVGlobalClass::GetDpiTransfer(120));
    table->setColumnWidth(ColumnColor, ZVGlobalClass::GetDpiTransfer(65));
    connect(table, SIGNAL(cellClicked(int,int)), this, SLOT(slotTableWidgetCellClicked(int,int)));
    connect(table, SIGNAL(cellChanged(int,int)), this, SLOT(slotTableWidgetCellChanged(int,int)));
}

void ZVMeaManualCountUI::setUIEnabled(bool enabled)
{
    ui->pushButtonAddClass->setEnabled(enabled);
    ui->pushButtonDeleteClass->setEnabled(enabled);
}

ZVMeaClassCntMgr* ZVMeaManualCountUI::classCntMgr() const
{
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    return mgr ? mgr->GetClassCntMgr() : nullptr;
}

QString ZVMeaManualCountUI::SwatchStyleSheet(const QColor& color)
{
    // Alpha is dropped; QColor(255, 0, 0, 128), for example, gives "background: rgb(255, 0, 0); ".
    return QString::asprintf("border: 1px solid black; border-radius: 5px; background: rgb(%d, %d, %d); ", color.red(),
                             color.green(), color.blue());
}

QWidget* ZVMeaManualCountUI::makeSwatch(const QColor& color) const
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("frameColor"));
    // A press on the swatch is a press on its cell: the table sees it and reports the click.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frame owns the layout and the label; the table takes the frame when setCellWidget is
    // called.
    auto* layout = new QHBoxLayout(frame);
    auto* swatch = new QLabel(frame);
    swatch->setObjectName(QStringLiteral("labelColor"));
    swatch->setFixedSize(10, 10);
    swatch->setStyleSheet(SwatchStyleSheet(color));
    layout->addWidget(swatch);
    return frame;
}

void ZVMeaManualCountUI::UpdateControlUI()
{
    QTableWidget* table = ui->tableWidget;
    const ZVMeaClassCntMgr* classes = classCntMgr();
    // Cleared before any item is written, so the cellChanged signals raised by the new items are
    // ignored.
    SetUIInitialized(false);
    table->clearContents();
    // Without a manager n is 0, and the table is emptied.
    const int n = classes ? classes->m_lstClass.size() : 0;
    table->setRowCount(n);
    for (int row = 0; row < n; ++row) {
        const _tagZVCLASS_CNT& cls = classes->m_lstClass.at(row);
        auto* current = new QTableWidgetItem;
        // Not editable. A click ticks the box, but cellClicked then rebuilds the table with the
        // tick taken from m_iCurClass.
        current->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        current->setCheckState(Qt::Unchecked);
        current->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, ColumnCurrent, current);
        // Name items keep the default flags, so they are editable and their edits raise
        // cellChanged.
        table->setItem(row, ColumnName, new QTableWidgetItem(cls.strName));
        table->setCellWidget(row, ColumnColor, makeSwatch(cls.color));
    }
    if (n == 0) {
        // The table gets a fixed height of 50 scaled units, and the UI is left uninitialised.
        table->setFixedHeight(ZVGlobalClass::GetDpiTransfer(50));
        return;
    }
    // An out-of-range m_iCurClass, such as -1, leaves every row unticked.
    if (classes->m_iCurClass >= 0 && classes->m_iCurClass < n)
        table->item(classes->m_iCurClass, ColumnCurrent)->setCheckState(Qt::Checked);
    // Room for n rows plus two more row heights. For example, 3 rows of 30 pixels give 150.
    table->setFixedHeight(table->rowHeight(0) * (n + 2));
    SetUIInitialized(true);
}

void ZVMeaManualCountUI::UpdateObserver(int code, void* data)
{
    Q_UNUSED(data)
    if (code != ZVMEA_NOTIFY_TOOL_CHOSEN || !ui->checkBox->isChecked())
        return;
    ui->checkBox->setChecked(false);
    setUIEnabled(false);
    // The switch is static, so it is shared by every view.
    ZVMeaClassCntMgr::s_bStartCount = false;
}

void ZVMeaManualCountUI::on_checkBox_clicked(bool checked)
{
    setUIEnabled(checked);
    ZVMeaClassCntMgr::s_bStartCount = checked;
    ZVMeaClassCntMgr* classes = classCntMgr();
    // Ticking the box with no classes creates one, so a row shows at once.
    if (checked && classes && classes->m_lstClass.isEmpty()) {
        classes->NewClassType();
        UpdateControlUI();
    }
}

void ZVMeaManualCountUI::on_pushButtonAddClass_clicked()
{
    ZVMeaClassCntMgr* classes = classCntMgr();
    if (!classes)
        return;
    classes->NewClassType();
    UpdateControlUI();
}

void ZVMeaManualCountUI::on_pushButtonDeleteClass_clicked()
{
    ZVMeaClassCntMgr* classes = classCntMgr();
    const int row = ui->tableWidget->currentRow();
    // currentRow is -1 when no row is current. Since the table is rebuilt from the list in order,
    // a table row is a list index.
    if (!classes || row < 0)
        return;
    classes->DeleteClass(row);
    UpdateControlUI();
}

void ZVMeaManualCountUI::on_pushButtonClearAllCnt_clicked()
{
    ZVMeaClassCntMgr* classes = classCntMgr();
    if (!classes)
        return;
    classes->DeleteAll();
    UpdateControlUI();
}

void ZVMeaManualCountUI::slotTableWidgetCellClicked(int row, int column)
{
    ZVMeaClassCntMgr* classes = classCntMgr();
    // The index is checked against the list, because the table may lag behind it.
    if (!classes || row < 0 || row >= classes->m_lstClass.size())
        return;
    if (column == ColumnCurrent) {
        // The rebuild moves the tick to this row.
        classes->m_iCurClass = row;
        UpdateControlUI();
    } else if (column == ColumnColor) {
        const QColor chosen = ZVPanelCommon::s_getColor(classes->m_lstClass.at(row).color, this, QString(),
                                                        QColorDialog::ShowAlphaChannel);
        // The dialog runs an event loop: the view may have changed meanwhile.
        classes = classCntMgr();
        // An invalid colour leaves the class as it was.
        if (!chosen.isValid() || !classes)
            return;
        // Alpha is forced to 255, even though the dialog offers an alpha channel.
        classes->SetClassColor(row, QColor(chosen.red(), chosen.green(), chosen.blue(), 255));
        UpdateControlUI();
    }
}

void ZVMeaManualCountUI::slotTableWidgetCellChanged(int row, int column)
{
    // Ignores the changes raised by a rebuild and by every column except Name.
    if (column != ColumnName || !IsUIInitialized())
        return;
    ZVMeaClassCntMgr* classes = classCntMgr();
    const QTableWidgetItem* item = ui->tableWidget->item(row, column);
    if (!classes || !item || row < 0 || row >= classes->m_lstClass.size())
        return;
    const QString name = item->text();
    // The class's own row counts as free. For example, keeping row 2's name gives an owner of 2
    // and passes.
    const int owner = classes->IsClassNameExist(name);
    if (owner < 0 || owner == row) {
        classes->m_lstClass[row].strName = name;
        UpdateControlUI();
        return;
    }
    ZVMessageBox::about(this, tr("Warning"), tr("The class name already exists."));
    // The message runs an event loop: the cell is looked up again. Its new text raises this
    // slot once more, which finds the class's own name and rebuilds; nothing here touches the
    // table after that.
    classes = classCntMgr();
    QTableWidgetItem* cell = ui->tableWidget->item(row, column);
    // If the manager, the cell or the row has gone, the table is rebuilt instead.
    if (!classes || !cell || row >= classes->m_lstClass.size()) {
        UpdateControlUI();
        return;
    }
    cell->setText(classes->m_lstClass.at(row).strName);
}

#include "moc_ZVMeaManualCountUI.cpp"
