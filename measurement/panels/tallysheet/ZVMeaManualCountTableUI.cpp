/*
 * Shows the counts of the active view's ZVMeaClassCntMgr in a read-only table: UpdateControlUI
 * pulls the class number, the total and the table strings, and FillTable writes the strings after
 * the header. It refreshes on every count-point notification, and export asks for an xlsx path and
 * leaves the writing to the manager.
 */
#include "ZVMeaManualCountTableUI.h"

#include "ui_ZVMeaManualCountTableUI.h"

#include "ZVGlobalClass.h"
#include "ZVMeaClassCntMgr.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVPanelCommon.h"

#include <algorithm>

namespace
{
// Three columns, matching the three header labels.
constexpr int kColumnCount = 3;
} // namespace

ZVMeaManualCountTableUI::ZVMeaManualCountTableUI(QWidget* parent)
    : ZVMeaPane(parent)
    , ui(new Ui_ZVMeaManualCountTableUI)
{
    ui->setupUi(this);
    m_iControlUIType = 19;
    initUI();
    // Read-only: the table is only ever written by FillTable.
    ui->tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->horizontalLayout->setContentsMargins(0, 0, 0, 0);
}

ZVMeaManualCountTableUI::~ZVMeaManualCountTableUI()
{
    delete ui;
}

void ZVMeaManualCountTableUI::initUI()
{
    QTableWidget* table = ui->tableWidget;
    table->setColumnCount(kColumnCount);
    table->setHorizontalHeaderLabels({tr("Name"), tr("Count"), tr("Percentage")});
    for (int column = 0; column < kColumnCount; ++column)
        table->setColumnWidth(column, ZVGlobalClass::GetDpiTransfer(120));
}

void ZVMeaManualCountTableUI::UpdateControlUI()
{
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    ZVMeaClassCntMgr* classes = mgr ? mgr->GetClassCntMgr() : nullptr;
    if (!classes) {
        // No view, no counts: nothing of a view that is gone stays on show.
        ui->labelTotalClass->clear();
        ui->labelTotalCount->clear();
        // An empty list gives zero rows.
        FillTable(ui->tableWidget, {});
        return;
    }
    ui->labelTotalClass->setText(QString::number(classes->m_lstClass.size()));
    ui->labelTotalCount->setText(QString::number(classes->GetTotalCount()));
    QList<QStringList> rows;
    // The first string list is a header, which FillTable skips.
    classes->GetClassCountTableString(rows);
    FillTable(ui->tableWidget, rows);
}

void ZVMeaManualCountTableUI::FillTable(QTableWidget* table, const QList<QStringList>& rows)
{
    table->clearContents();
    // Four lists give three rows. For an empty list, max keeps the count at 0 instead of -1.
    table->setRowCount(std::max(0, rows.size() - 1));
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList& cells = rows.at(i);
        // An item set beyond the last column would be kept by nobody.
        const int columns = std::min(cells.size(), table->columnCount());
        for (int j = 0; j < columns; ++j)
            table->setItem(i - 1, j, new QTableWidgetItem(cells.at(j)));
    }
}

void ZVMeaManualCountTableUI::UpdateObserver(int code, void* data)
{
    Q_UNUSED(data)
    if (code == ZVMEA_NOTIFY_COUNT_POINT)
        UpdateControlUI();
}

void ZVMeaManualCountTableUI::on_pushButtonExportToExcel_clicked()
{
    // Without a view, no dialog opens.
    if (!GetMeaPluginsMgr())
        return;
    const QString path = ZVPanelCommon::s_getSaveFileName(this, tr("Save"), ZVPanelCommon::DefaultExportName(tr("ClassCount_")),
                                                          QStringLiteral("Excel(*.xlsx)"), nullptr);
    // The dialog runs an event loop: the view may have gone meanwhile.
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    if (path.isEmpty() || !mgr || !mgr->GetClassCntMgr())
        return;
    QString reason;
    // On failure the manager fills reason, which is shown together with the path.
    if (!mgr->GetClassCntMgr()->SaveToExcel(path, &reason))
        ZVPanelCommon::ReportWriteFailure(this, path, reason);
}

#include "moc_ZVMeaManualCountTableUI.cpp"
