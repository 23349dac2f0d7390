/*
 * Shows the process-wide calibration list of ZVMeaPluginsMgr::calibrationMgr as a read-only table,
 * one row per entry, and ticks the row whose name matches the applied
 * ZVMeaGraphItem::s_tCalibration. UpdateControlUI rebuilds the rows from the list, then sets the
 * tick, then resets the name field and the Edit button, so a table row is a list index. Dialogs
 * and message boxes run event loops, so row indices are checked again with isListedRow and the
 * panel's survival with QPointer. Row 0 is never edited or deleted, and the applied row is never
 * deleted. A row click copies the row's texts and exact values into members, so that an edit
 * leaving a field unchanged keeps the stored number rather than its rounded text.
 */
#include "ZVMeaCalibrationTableUI.h"

#include "ui_ZVMeaCalibrationTableUI.h"

#include "ZVGlobalClass.h"
#include "ZVMeaGraphItem.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVAtomicFile.h"
#include "ZVMessageBox.h"
#include "ZVPanelCommon.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTableWidgetItem>

namespace
{
// The file filter of both the load and the save dialog.
const char* const kFileFilter = "INI File(*.ini)";

// The order matches the seven header labels set in initUI.
enum Column
{
    ColumnCurrent = 0,
    ColumnName = 1,
    ColumnLength = 2,
    ColumnPixels = 3,
    ColumnUnit = 4,
    ColumnLengthPerPixel = 5,
    ColumnImageSize = 6,
    ColumnCount = 7
};

QList<_tagZVCALIBRATION*>& calibrationList()
{
    // The live list, not a copy, so each call sees the changes made meanwhile.
    return ZVMeaPluginsMgr::calibrationMgr.m_lstCalibration;
}

QString numberText(double value)
{
    // Decimals follow the global precision. At 3, for example, 0.5 reads "0.500", which is why a
    // precision notification rebuilds the table.
    return QString::number(value, 'f', ZVMeaGraphItem::GetPrecision());
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}
} // namespace

ZVMeaCalibrationTableUI::ZVMeaCalibrationTableUI(QWidget* parent)
    : ZVMeaPane(parent)
    , ui(new Ui_ZVMeaCalibrationTableUI)
{
    ui->setupUi(this);
    m_iControlUIType = 10;
    initUI();
    newMenu();
    ui->tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(ui->tableWidget, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(slotTableWidgetPopupMenu(QPoint)));
    connect(ui->tableWidget, SIGNAL(cellClicked(int, int)), this, SLOT(slotTableWidgetCellClicked(int, int)));
    // The button is hidden, although its slot still sends the tool notification.
    ui->pushButtonCalibration->hide();
    ui->comboBoxUnit->installEventFilter(this);
    ui->gridLayout_3->setContentsMargins(0, 0, 0, 0);
    reportBrokenDefaultList();
}

ZVMeaCalibrationTableUI::~ZVMeaCalibrationTableUI()
{
    delete ui;
}

void ZVMeaCalibrationTableUI::reportBrokenDefaultList()
{
    // The start-up load leaves a default list it cannot read as it is, without a word; the table
    // panel, made once at start-up, says so. A list not written yet is no fault.
    const QString path = ZVMeaCalibrationMgr::DefaultListPath();
    if (!QFileInfo::exists(path))
        return;
    // A separate manager, so that probing the file leaves the live list untouched.
    ZVMeaCalibrationMgr probe;
    if (!probe.LoadCalibrationList(path))
        ZVMessageBox::about(this, tr("Calibration"), tr("The calibration table could not be loaded."));
}

void ZVMeaCalibrationTableUI::initUI()
{
    QTableWidget* table = ui->tableWidget;
    // Cells are never edited in place; changes go through the fields below.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels({tr("Current"), tr("Name"), tr("Length"), tr("TotalPixel"), tr("Unit"),
                                      tr("Unit/Pixel"), tr("Resolution")});
    // One width per column, each scaled by GetDpiTransfer.
    const int widths[ColumnCount] = {100, 120, 100, 100, 100, 100, 100};
    for (int column = 0; column < ColumnCount; ++column)
        table->setColumnWidth(column, ZVGlobalClass::GetDpiTransfer(widths[column]));
    m_pValidator = ZVPanelCommon::SetUpCalibrationFields(this, ui->comboBoxUnit, ui->lineEditName, ui->lineEditLength,
                                                         ui->lineEditPixels);
}

void ZVMeaCalibrationTableUI::newMenu()
{
    m_pPopupMenu = new QMenu(this);
    // Kept as a member so the popup can enable or disable it for each row.
    m_pDeleteAction = m_pPopupMenu->addAction(QIcon(QStringLiteral(":/iconEx/otherMenu/delete.png")), tr("Delete"));
    m_pDeleteAction->setObjectName(QStringLiteral("actionDelete"));
    connect(m_pDeleteAction, SIGNAL(triggered()), this, SLOT(slotDeleteCalibration()));
    QAction* load = m_pPopupMenu->addAction(QIcon(QStringLiteral(":/iconEx/otherMenu/Load.png")), tr("Load"));
    load->setObjectName(QStringLiteral("actionLoad"));
    connect(load, SIGNAL(triggered()), this, SLOT(slotLoadCalibrationTable()));
    QAction* save = m_pPopupMenu->addAction(QIcon(QStringLiteral(":/iconEx/otherMenu/SaveCalibration.png")),
                                            tr("Save As..."));
    save->setObjectName(QStringLiteral("actionSaveAs"));
    connect(save, SIGNAL(triggered()), this, SLOT(slotSaveCalibrationTableAs()));
}

void ZVMeaCalibrationTableUI::UpdateControlUI()
{
    UpdateCalibrationTable();
    // Comes after the rebuild, which creates every row unticked.
    UpdateCurrentCalibration();
    // Proposes a name from the row count; 3 rows give "Calibration3". Add checks it for
    // duplicates.
    ui->lineEditName->setText(tr("Calibration") + QString::number(ui->tableWidget->rowCount()));
    // Edit waits for a row click to enable it again.
    ui->pushButtonEdit->setEnabled(false);
}

void ZVMeaCalibrationTableUI::UpdateObserver(int code, void* data)
{
    Q_UNUSED(data)
    if (code == ZVMEA_NOTIFY_CALIBRATION_ADDED || code == ZVMEA_NOTIFY_PRECISION_CHANGED)
        UpdateControlUI();
}

void ZVMeaCalibrationTableUI::UpdateCalibrationTable()
{
    QTableWidget* table = ui->tableWidget;
    const QList<_tagZVCALIBRATION*>& list = calibrationList();
    const bool updates = table->updatesEnabled();
    // Painting is suspended during the rebuild and afterwards restored to its earlier state, not
    // forced on.
    table->setUpdatesEnabled(false);
    table->clearContents();
    table->setRowCount(list.size());
    for (int row = 0; row < list.size(); ++row) {
        const _tagZVCALIBRATION& c = *list.at(row);
        auto* check = new QTableWidgetItem;
        // The tick follows the applied calibration only; a click on it applies the row instead.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        check->setCheckState(Qt::Unchecked);
        table->setItem(row, ColumnCurrent, check);
        table->setItem(row, ColumnName, new QTableWidgetItem(c.strName));
        table->setItem(row, ColumnLength, new QTableWidgetItem(numberText(c.dLength)));
        table->setItem(row, ColumnPixels, new QTableWidgetItem(numberText(c.dPixels)));
        table->setItem(row, ColumnUnit, new QTableWidgetItem(c.strUnit));
        table->setItem(row, ColumnLengthPerPixel, new QTableWidgetItem(numberText(c.dLengthPerPixel)));
        table->setItem(row, ColumnImageSize, new QTableWidgetItem(c.strImageSize));
    }
    table->setUpdatesEnabled(updates);
}

void ZVMeaCalibrationTableUI::UpdateCurrentCalibration()
{
    // A copy of the applied calibration; only its name is compared.
    const _tagZVCALIBRATION applied = ZVMeaGraphItem::s_tCalibration;
    QTableWidget* table = ui->tableWidget;
    bool ticked = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* check = table->item(row, ColumnCurrent);
        const QTableWidgetItem* name = table->item(row, ColumnName);
        if (!check)
            continue;
        // Only the first row of the applied name is ticked; a tick left from before is cleared.
        const bool tick = !ticked && name && name->text() == applied.strName;
        check->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
        ticked = ticked || tick;
    }
}

bool ZVMeaCalibrationTableUI::isListedRow(int row) const
{
    // A row index from a table that lags the list only counts while the row still shows its entry.
    const QList<_tagZVCALIBRATION*>& list = calibrationList();
    if (row < 0 || row >= list.size())
        return false;
    const QTableWidgetItem* name = ui->tableWidget->item(row, ColumnName);
    // Compares names, so after the list changes, a row at the same index showing another name
    // fails the check.
    return name && name->text() == list.at(row)->strName;
}

bool ZVMeaCalibrationTableUI::isAppliedRow(int row) const
{
    const QTableWidgetItem* name = ui->tableWidget->item(row, ColumnName);
    // Goes by name alone. A row that does not exist has no item and gives false.
    return name && name->text() == ZVMeaGraphItem::s_tCalibration.strName;
}

void ZVMeaCalibrationTableUI::setCurrentCalibration(int row)
{
    if (!isListedRow(row))
        return;
    // Applies the list's own entry, not the table's rounded texts, and then redraws every view.
    ZVMeaPluginsMgr::SetCalibration(*calibrationList().at(row));
    ZVMeaPluginsMgr::UpdateAllGraphicsViews();
}

void ZVMeaCalibrationTableUI::slotTableWidgetPopupMenu(const QPoint& pos)
{
    QTableWidget* table = ui->tableWidget;
    // A right-click away from any item shows no menu.
    if (!table->itemAt(pos))
        return;
    const int row = table->currentRow();
    // Decided by the current row, not by the item under the pointer. Row 0 and the applied row
    // grey out Delete, while Load and Save stay available.
    m_pDeleteAction->setEnabled(row >= 1 && isListedRow(row) && !isAppliedRow(row));
    ZVPanelCommon::s_execMenu(m_pPopupMenu, QCursor::pos());
}

void ZVMeaCalibrationTableUI::on_pushButtonAdd_clicked()
{
    // Checked against the whole list before anything is built.
    if (ZVMeaPluginsMgr::calibrationMgr.IsCalibrationNameExist(ui->lineEditName->text())) {
        ZVMessageBox::about(this, tr("Calibration"), tr("Name already exists, please re-fill in a name!"));
        return;
    }
    QPointer<ZVMeaCalibrationTableUI> self(this);
    // For an add, the row index plays no part; the manager places the new entry.
    setItem(ui->tableWidget->rowCount(), OPERATE_ADD);
    // A refusal shows a message, in whose event loop the panel may have gone with its parent.
    if (!self)
        return;
    ui->lineEditName->setText(tr("Calibration") + QString::number(ui->tableWidget->rowCount()));
    ui->pushButtonEdit->setEnabled(false);
    UpdateControlUI();
}

void ZVMeaCalibrationTableUI::slotTableWidgetCellClicked(int row, int column)
{
    // A row that lags the list rebuilds the table and stops here.
    if (!isListedRow(row)) {
        UpdateControlUI();
        return;
    }
    QTableWidget* table = ui->tableWidget;
    // A click in the Current column applies the row at once.
    if (column == ColumnCurrent) {
        ZVMeaPluginsMgr::SetCalibration(*calibrationList().at(row));
        UpdateControlUI();
        ZVMeaPluginsMgr::UpdateAllGraphicsViews();
        m_bCurrentApplied = true;
    }
    // Selects the row again, since the rebuild above may have dropped the selection.
    table->selectRow(row);
    ui->lineEditName->setText(table->item(row, ColumnName)->text());
    ui->lineEditLength->setText(table->item(row, ColumnLength)->text());
    ui->lineEditPixels->setText(table->item(row, ColumnPixels)->text());
    ui->comboBoxUnit->setCurrentText(table->item(row, ColumnUnit)->text());
    // These texts and exact values let setItem keep the stored numbers when a field is left
    // unchanged.
    m_strClickedLength = ui->lineEditLength->text();
    m_strClickedPixels = ui->lineEditPixels->text();
    m_dClickedLength = calibrationList().at(row)->dLength;
    m_dClickedPixels = calibrationList().at(row)->dPixels;
    // Row 0 can be selected and applied but never edited.
    ui->pushButtonEdit->setEnabled(row != 0);
    // Decides whether a later edit also re-applies the row.
    m_bCurrentApplied = isAppliedRow(row);
}

void ZVMeaCalibrationTableUI::on_pushButtonEdit_clicked()
{
    QTableWidget* table = ui->tableWidget;
    const int current = table->currentRow();
    if (current < 1 || !isListedRow(current)) {
        UpdateControlUI();
        return;
    }
    const QString name = ui->lineEditName->text();
    const QList<_tagZVCALIBRATION*>& list = calibrationList();
    // The name has to be unique among the other rows; keeping the row's own name is allowed.
    for (int row = 0; row < list.size(); ++row) {
        if (row != current && list.at(row)->strName == name) {
            ZVMessageBox::about(this, tr("Calibration"), tr("Name already exists, please re-fill in a name!"));
            return;
        }
    }
    QPointer<ZVMeaCalibrationTableUI> self(this);
    if (!setItem(current, OPERATE_EDIT)) {
        // Reselects only if the panel outlived the refusal message.
        if (self)
            table->selectRow(current);
        return;
    }
    // If the edited row was the applied one, its new values are applied and the tick follows its
    // new name.
    if (m_bCurrentApplied) {
        setCurrentCalibration(current);
        UpdateCurrentCalibration();
    }
    // Reselects the row after the rebuild that a successful setItem ran.
    table->selectRow(current);
}

bool ZVMeaCalibrationTableUI::setItem(int row, OPERATE_TYPE type)
{
    const QString lengthText = ui->lineEditLength->text();
    const QString pixelsText = ui->lineEditPixels->text();
    // Whatever ReadPositiveNumber gives, a result of zero is refused below.
    double length = ZVPanelCommon::ReadPositiveNumber(lengthText);
    double pixels = ZVPanelCommon::ReadPositiveNumber(pixelsText);
    if (type == OPERATE_EDIT) {
        // The fields show the stored values rounded; unchanged texts keep the stored values.
        if (lengthText == m_strClickedLength)
            length = m_dClickedLength;
        if (pixelsText == m_strClickedPixels)
            pixels = m_dClickedPixels;
    }
    // Zero length or pixels are refused without a word.
    if (length == 0.0 || pixels == 0.0)
        return true;
    // Length per pixel is derived here; 10 over 200 pixels, for example, gives 0.05.
    return setItem(row, ui->lineEditName->text(), length, pixels, ui->comboBoxUnit->currentText(), length / pixels,
                   type);
}

bool ZVMeaCalibrationTableUI::setItem(int row, const QString& name, double length, double pixels, const QString& unit,
                                      double lengthPerPixel, OPERATE_TYPE type)
{
    _tagZVCALIBRATION calibration;
    calibration.strName = name;
    calibration.strUnit = unit;
    calibration.dLength = length;
    calibration.dPixels = pixels;
    calibration.dLengthPerPixel = lengthPerPixel;
    bool taken = false;
    if (type == OPERATE_ADD) {
        // The list takes the record over, also when it refuses it (an empty name or unit, a full
        // list).
        taken = ZVMeaPluginsMgr::calibrationMgr.AddCalibration(new _tagZVCALIBRATION(calibration));
    } else {
        // Row 0 and out-of-range rows are refused here too, with no message.
        if (row < 1 || row >= calibrationList().size())
            return false;
        // The image size stays: it is what the calibration was drawn on, and what scales it.
        calibration.strImageSize = calibrationList().at(row)->strImageSize;
        taken = ZVMeaPluginsMgr::calibrationMgr.EditCalibration(row, calibration);
    }
    if (!taken) {
        // The same message is shown for a failed add and a failed edit.
        ZVMessageBox::about(this, tr("Calibration"), tr("The calibration could not be added."));
        return false;
    }
    UpdateControlUI();
    return true;
}

void ZVMeaCalibrationTableUI::slotDeleteCalibration()
{
    QPointer<ZVMeaCalibrationTableUI> self(this);
    // An answer of 0 cancels; the panel's survival is checked first.
    const int answer = ZVMessageBox::information(this, tr("Calibration"), tr("Are you sure to delete the calibration?"));
    if (!self || answer == 0)
        return;
    const int row = ui->tableWidget->currentRow();
    // Checked again after the dialog, by the same rule as the popup. The table is rebuilt even
    // when nothing was deleted.
    if (row >= 1 && isListedRow(row) && !isAppliedRow(row))
        ZVMeaPluginsMgr::calibrationMgr.DeleteCalibration(row);
    UpdateControlUI();
    ui->pushButtonEdit->setEnabled(false);
}

void ZVMeaCalibrationTableUI::slotLoadCalibrationTable()
{
    QPointer<ZVMeaCalibrationTableUI> self(this);
    QString filter = QString::fromLatin1(kFileFilter);
    // Starts at Calibration.ini on the desktop.
    const QString start = QFileInfo(QDir(desktopFolder()), QStringLiteral("Calibration.ini")).absoluteFilePath();
    const QString path =
        ZVPanelCommon::s_getOpenFileName(this, tr("Load Calibration Table"), start, QString::fromLatin1(kFileFilter), &filter);
    if (!self || path.isEmpty())
        return;
    if (!ZVMeaPluginsMgr::calibrationMgr.LoadCalibrationList(path)) {
        ZVMessageBox::about(this, tr("Calibration"), tr("The calibration table could not be loaded."));
        if (!self)
            return;
    }
    // Rebuilt after a failed load as well as after a successful one.
    UpdateControlUI();
}

void ZVMeaCalibrationTableUI::slotSaveCalibrationTableAs()
{
    QPointer<ZVMeaCalibrationTableUI> self(this);
    QString filter = QString::fromLatin1(kFileFilter);
    // The suggested name has no extension; the filter names *.ini.
    const QString start = desktopFolder() + QStringLiteral("/Calibration");
    const QString path =
        ZVPanelCommon::s_getSaveFileName(this, tr("Save Calibration Table"), start, QString::fromLatin1(kFileFilter), &filter);
    if (!self || path.isEmpty())
        return;
    QString reason;
    // On failure, reason is filled and FailureText combines it with the path.
    if (!ZVMeaPluginsMgr::calibrationMgr.SaveCalibrationList(path, &reason))
        ZVMessageBox::about(this, tr("Calibration"),
                            ZVAtomicFile::FailureText(tr("The calibration table could not be saved."), path, reason));
}

void ZVMeaCalibrationTableUI::slotApplyToImage()
{
    const int row = ui->tableWidget->currentRow();
    if (!isListedRow(row)) {
        UpdateControlUI();
        return;
    }
    // Applies the current row, moves the tick and marks the row as applied before confirming.
    setCurrentCalibration(row);
    UpdateCurrentCalibration();
    m_bCurrentApplied = true;
    ZVMessageBox::about(this, tr("Calibration"), tr("Apply OK!"));
}

void ZVMeaCalibrationTableUI::on_pushButtonCalibration_clicked(bool checked)
{
    Q_UNUSED(checked)
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_TOOL_BUTTON, ui->pushButtonCalibration);
}

#include "moc_ZVMeaCalibrationTableUI.cpp"
