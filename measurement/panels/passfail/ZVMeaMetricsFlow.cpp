/*
 * Runs the metrics-flow panel. In build mode it lists the manager's measurement records in a table
 * whose tolerance and data type can be edited, and saves them as an ini template. In apply mode it
 * loads a template, activates each row's tool in turn, judges each measured value against standard
 * and tolerance, and shows a summary once every row is measured. updateMetricsFlowTableWidget
 * fills the table either from the manager's records or from rows read by readTemplate. m_iBusy,
 * counted by BusyScope, marks the panel's own fills and resets so that observer calls and cell
 * slots do not act on them; results can be exported as PDF or Excel.
 */
#include "ZVMeaMetricsFlow.h"

#include "ui_ZVMeaMetricsFlow.h"

#include "ZVAtomicFile.h"
#include "ZVGlobalClass.h"
#include "ZVMeaGraphItem.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMessageBox.h"
#include "ZVPanelCommon.h"

#include <QBuffer>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QPdfWriter>
#include <QSettings>
#include <QStandardPaths>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Column order of the table; ColumnCount is the number of columns and bounds every column loop.
enum Column
{
    ColumnType,
    ColumnDataType,
    ColumnTolerance,
    ColumnStandard,
    ColumnActual,
    ColumnPass,
    ColumnCount
};

// A template larger than this, or with more rows, is not read: it cannot be one the panel wrote
// for a real inspection, and reading it would hold the interface.
constexpr qint64 kMaxTemplateBytes = 4 * 1024 * 1024;
constexpr qlonglong kMaxTemplateRows = 10000;

// Height of one PDF row in printer pixels at the 300 dpi resolution set for the writer.
constexpr int kPdfRowHeight = 90;

// Only Unreadable makes loadMetricsFlowData report failure; Missing and Read both let the table be
// filled.
enum class TemplateStatus
{
    Read,
    Missing,
    Unreadable
};

// One template row: its record (owned here, not by a graphic) and its data-type text.
struct TemplateRow
{
    ZVMEAMetricsFlowData record;
    QString dataType;
};

// Shorthand for the group names, object names and status tips built from integers.
QString number(int i)
{
    return QString::number(i);
}

// Reads the template file @p path into @p rows. A missing file or one without "Number" gives no
// rows; a file that is no regular readable file, is too large, is no ini file or whose "Number"
// is not a whole number from 0 to kMaxTemplateRows gives none and Unreadable. Rows without any of
// their keys are dropped.
TemplateStatus readTemplate(const QString& path, std::vector<TemplateRow>& rows)
{
    const QFileInfo info(path);
    if (!info.exists())
        return TemplateStatus::Missing;
    // A FIFO or device is refused before anything opens it, so that reading never blocks.
    if (!info.isFile() || !info.isReadable() || info.size() > kMaxTemplateBytes)
        return TemplateStatus::Unreadable;
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return TemplateStatus::Unreadable;
    const QVariant count = settings.value(QStringLiteral("Number"));
    if (!count.isValid())
        return TemplateStatus::Read;
    bool ok = false;
    // Number is read as text and trimmed, so " 3 " counts as 3 while "3.5" or "-1" makes the file
    // Unreadable.
    const qlonglong n = count.toString().trimmed().toLongLong(&ok);
    if (!ok || n < 0 || n > kMaxTemplateRows)
        return TemplateStatus::Unreadable;
    // n is already bounded by kMaxTemplateRows, so the reservation stays at most 10000 rows.
    rows.reserve(size_t(n));
    // Groups are Number0 to Number(n-1), the names saveMetricsFlowData writes.
    for (int i = 0; i < int(n); ++i) {
        settings.beginGroup(QStringLiteral("Number") + number(i));
        const QVariant type = settings.value(QStringLiteral("Type"));
        const QVariant typeNo = settings.value(QStringLiteral("TypeNo"));
        const QVariant dataType = settings.value(QStringLiteral("DataType"));
        const QVariant tolerance = settings.value(QStringLiteral("Tolerance"));
        const QVariant standard = settings.value(QStringLiteral("Standard"));
        settings.endGroup();
        // A row without any of its keys is no row of the file.
        if (!type.isValid() && !typeNo.isValid() && !dataType.isValid() && !tolerance.isValid() && !standard.isValid())
            continue;
        TemplateRow row;
        // No graphic is attached to a template row, and its record is owned by the vector.
        row.record.pGrpItem = nullptr;
        row.record.strType = type.toString();
        row.record.iTypeNo = typeNo.toInt();
        // Every template record is marked ZVGRAPH_DATA_TEMPLATE; the row's own data-type text is
        // kept beside it in dataType.
        row.record.eDataType = ZVGRAPH_DATA_TEMPLATE;
        row.record.strValue = standard.toString();
        row.record.dTolerance = tolerance.toDouble();
        row.dataType = dataType.toString();
        rows.push_back(std::move(row));
    }
    return TemplateStatus::Read;
}

// The cell keeps its other default flags but cannot be edited.
QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}
} // namespace

class ZVMeaMetricsFlow::BusyScope
{
public:
    explicit BusyScope(ZVMeaMetricsFlow* panel)
        : m_pPanel(panel)
    {
        // Incremented here and decremented in the destructor, so nested scopes add up and m_iBusy
        // returns to its earlier value.
        ++m_pPanel->m_iBusy;
    }
    // A message shown inside the scope may outlive the panel.
    ~BusyScope()
    {
        if (m_pPanel)
            --m_pPanel->m_iBusy;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QPointer<ZVMeaMetricsFlow> m_pPanel;
};

ZVMeaMetricsFlow::ZVMeaMetricsFlow(QWidget* parent)
    : ZVMeaPane(parent)
    , ui(new Ui_ZVMeaMetricsFlow)
{
    ui->setupUi(this);
    m_iControlUIType = 8;
    initUI();
    SetFrameLayout(ui->verticalLayout, QStringLiteral("Metrics Flow"));
    ui->comboBoxName->installEventFilter(this);
}

ZVMeaMetricsFlow::~ZVMeaMetricsFlow()
{
    delete ui;
}

bool ZVMeaMetricsFlow::IsPass(double actual, double standard, double tolerance)
{
    const double diff = std::fabs(actual - standard);
    // A NaN or infinite difference or tolerance never passes.
    if (!std::isfinite(diff) || !std::isfinite(tolerance))
        return false;
    // A difference equal to the tolerance passes: |1.1 - 1.0| is 0.10000000000000009 in
    // doubles. The allowance is a few units in the last place of the numbers compared, far below
    // any decimal the panel shows.
    const double scale = std::max({std::fabs(actual), std::fabs(standard), std::fabs(tolerance)});
    // Example: actual 1.1, standard 1.0, tolerance 0.1 give scale 1.1 and an allowance of about
    // 2e-15, so 0.10000000000000009 <= 0.1000000000000020 passes.
    return diff <= tolerance + 8.0 * std::numeric_limits<double>::epsilon() * scale;
}

QString ZVMeaMetricsFlow::TemplatePath(const QString& name)
{
    // The name is appended to "metricsFlow/" and resolved by GetConfigureTxtPath; save, load and
    // delete all take their path from here.
    return ZVGlobalClass::GetConfigureTxtPath(QStringLiteral("metricsFlow/") + name);
}

QString ZVMeaMetricsFlow::TemplateFolder()
{
    // Only the first AppConfigLocation is used; with none, the folder is empty and no template is
    // listed.
    const QString base = QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation).value(0);
    return base.isEmpty() ? QString() : base + QStringLiteral("/metricsFlow");
}

void ZVMeaMetricsFlow::initUI()
{
    QTableWidget* table = ui->tableWidget;
    const QStringList headers{tr("Type"), tr("DataType"), tr("Tolerance"), tr("Standard"), tr("Actual"), tr("Pass")};
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels(headers);
    const QFontMetrics metrics(font());
    // Each column starts as wide as its header text plus a DPI-scaled margin.
    for (int column = 0; column < ColumnCount; ++column)
        table->setColumnWidth(column, metrics.horizontalAdvance(headers.at(column)) + ZVGlobalClass::GetDpiTransfer(15));
    fixTableHeight();
    ui->lineEditName->setText(tr("MetricsFlow"));
    listMetricsFlowFileName();
    // Both modes start off, with their controls disabled until one of the mode check boxes is
    // clicked.
    setBuildMetricsFlowUIEnabled(false);
    setApplyMetricsFlowUIEnabled(false);
    connect(table, SIGNAL(cellChanged(int,int)), this, SLOT(slotTableWidgetCellChanged(int,int)));
}

void ZVMeaMetricsFlow::fixTableHeight()
{
    QTableWidget* table = ui->tableWidget;
    const int rows = table->rowCount();
    // An empty table gets a fixed DPI-scaled height; otherwise it gets room for the rows plus two
    // more row heights, so 3 rows of height 30 give 150.
    table->setFixedHeight(rows == 0 ? ZVGlobalClass::GetDpiTransfer(50) : table->rowHeight(0) * (rows + 2));
}

void ZVMeaMetricsFlow::clearTable()
{
    // Cell widgets leave through deleteLater: a combo box whose own signal led here lives on
    // until its emission is over.
    ui->tableWidget->clearContents();
    // clearContents only empties the cells; setting the row count to 0 removes the rows
    // themselves.
    ui->tableWidget->setRowCount(0);
    fixTableHeight();
}

void ZVMeaMetricsFlow::clearAllGraphics()
{
    BusyScope busy(this);
    if (ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr())
        mgr->DeleteAllLayers();
    clearTable();
    // Editing is turned back on here because loading a template sets NoEditTriggers.
    ui->tableWidget->setEditTriggers(QAbstractItemView::AllEditTriggers);
}

void ZVMeaMetricsFlow::setBuildMetricsFlowUIEnabled(bool on)
{
    // Export is disabled whenever either mode's controls change; in this panel only finishRun
    // enables it.
    ui->pushButtonExport->setEnabled(false);
    ui->lineEditName->setEnabled(on);
    ui->pushButtonSave->setEnabled(on);
}

void ZVMeaMetricsFlow::setApplyMetricsFlowUIEnabled(bool on)
{
    ui->pushButtonExport->setEnabled(false);
    ui->comboBoxName->setEnabled(on);
    ui->pushButtonApply->setEnabled(on);
    ui->pushButtonDelete->setEnabled(on);
    if (!on)
        ui->checkBoxStartApply->setText(tr("Start Applying A Metrics Flow"));
}

void ZVMeaMetricsFlow::listMetricsFlowFileName()
{
    ui->comboBoxName->clear();
    const QString folder = TemplateFolder();
    if (folder.isEmpty())
        return;
    // Case-sensitive, so that every name listed is one whose "<name>.ini" exists; hidden files
    // too, so that a name beginning with a dot is listed.
    const QFileInfoList files = QDir(folder).entryInfoList(QStringList{QStringLiteral("*.ini")},
        QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name | QDir::IgnoreCase);
    // The combo shows names without the last suffix, so "a.b.ini" is listed as "a.b".
    for (const QFileInfo& file : files)
        ui->comboBoxName->addItem(file.completeBaseName());
}

void ZVMeaMetricsFlow::updateMetricsFlowTableWidget(const QList<ZVMEAMetricsFlowData*>& list, bool editable,
                                                    const QStringList& dataTypes)
{
    BusyScope busy(this);
    QTableWidget* table = ui->tableWidget;
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    // During a build fill, m_lstFilling holds the manager's records, so each cellChanged caused by
    // setItem in the tolerance column reaches the row's graphic instead of the manager. Template
    // fills leave it empty.
    m_lstFilling = editable ? list : QList<ZVMEAMetricsFlowData*>();
    table->clearContents();
    table->setRowCount(list.size());
    const int precision = ZVMeaGraphItem::GetPrecision();
    // Each tool's data-type list is requested from the manager once per fill, however many rows
    // use that tool.
    QHash<QString, QStringList> toolDataTypes;
    for (int row = 0; row < list.size(); ++row) {
        const ZVMEAMetricsFlowData* record = list.at(row);
        auto* type = readOnlyItem(QString());
        type->setIcon(toolIcon(record->iTypeNo));
        type->setToolTip(record->strType);
        type->setStatusTip(number(record->iTypeNo));
        table->setItem(row, ColumnType, type);

        const QString dataTypeName = ZVMeaGraphItem::s_mapDataTypeString.value(_tagZVGRAPH_DATA_TYPE(record->eDataType));
        if (editable) {
            auto it = toolDataTypes.constFind(record->strType);
            if (it == toolDataTypes.constEnd())
                it = toolDataTypes.insert(record->strType, mgr ? mgr->GetDataTypeStringList(record->strType) : QStringList());
            auto* combo = new QComboBox;
            // The row number is kept in the object name; slotDataTypeStringChange reads it back
            // through sender().
            combo->setObjectName(number(row));
            combo->addItems(*it);
            // The current text is set before the signal is connected, so showing the record's type
            // does not call slotDataTypeStringChange.
            combo->setCurrentText(dataTypeName);
            connect(combo, SIGNAL(currentTextChanged(QString)), this, SLOT(slotDataTypeStringChange(QString)));
            table->setCellWidget(row, ColumnDataType, combo);
        } else {
            // A template row shows its own data-type text, not the name of its record's type.
            table->setItem(row, ColumnDataType, readOnlyItem(row < dataTypes.size() ? dataTypes.at(row) : dataTypeName));
        }

        // Tolerance shows three decimals and is the one editable column in build mode.
        auto* tolerance = new QTableWidgetItem(QString::number(record->dTolerance, 'f', 3));
        if (!editable)
            tolerance->setFlags(tolerance->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, ColumnTolerance, tolerance);
        // Standard is stored as text and reformatted to the current precision; text that is not a
        // number shows as 0.
        table->setItem(row, ColumnStandard, readOnlyItem(QString::number(record->strValue.toDouble(), 'f', precision)));
    }
    // Cleared once the fill ends, so later tolerance edits go to the manager by row.
    m_lstFilling.clear();
    fixTableHeight();
}

QIcon ZVMeaMetricsFlow::toolIcon(int typeNo)
{
    // Icons are shared: a refill looks no icon file up again.
    auto it = m_mapIcons.constFind(typeNo);
    if (it == m_mapIcons.constEnd())
        it = m_mapIcons.insert(typeNo, QIcon(QStringLiteral(":/iconEx/measure/") + number(typeNo) + QStringLiteral(".png")));
    return *it;
}

void ZVMeaMetricsFlow::UpdateControlUI()
{
    // Only build mode lists the manager's records; in any other state the table is left as it is.
    if (!ui->checkBoxStartBuild->isChecked())
        return;
    QList<ZVMEAMetricsFlowData*> list;
    if (ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr())
        mgr->GetAllMetricsFlowData(list);
    updateMetricsFlowTableWidget(list, true);
}

void ZVMeaMetricsFlow::UpdateObserver(int code, void* data)
{
    Q_UNUSED(data)
    if (code != ZVMEA_NOTIFY_PRECISION_CHANGED && code != ZVMEA_NOTIFY_GRAPHICS_CHANGED)
        return;
    // The panel's own resets, fills and steps send these codes too (DeleteAllLayers sends 13);
    // answering them would rebuild the table under the code that is filling it.
    if (!isEnabled() || m_iBusy > 0)
        return;
    // Build mode relists the records; a running apply with template rows judges the new
    // measurement.
    if (ui->checkBoxStartBuild->isChecked())
        UpdateControlUI();
    else if (ui->checkBoxStartApply->isChecked() && ui->pushButtonApply->isChecked() && ui->tableWidget->rowCount() > 0)
        updateApplyTableWidget();
}

void ZVMeaMetricsFlow::slotTableWidgetCellChanged(int row, int column)
{
    // Only tolerance edits are acted on, and none while an apply run is on.
    if (!IsUIInitialized() || column != ColumnTolerance || ui->pushButtonApply->isChecked())
        return;
    const QTableWidgetItem* item = ui->tableWidget->item(row, column);
    if (!item)
        return;
    // Text that is not a number becomes a tolerance of 0.
    const double tolerance = item->text().toDouble();
    if (row < m_lstFilling.size()) {
        // A fill hands each graphic the tolerance its row shows, as a change of the cell would;
        // the records of the fill are the manager's own, in its order.
        if (ZVMeaGraphItem* graph = m_lstFilling.at(row)->pGrpItem)
            graph->m_dTolerance = tolerance;
        return;
    }
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    // Outside a fill, changes made during the panel's own busy work are not forwarded.
    if (!mgr || m_iBusy > 0)
        return;
    // The table may lag behind the view (another view was activated, a graphic went without an
    // event): a row the manager no longer has is left alone.
    QList<ZVMEAMetricsFlowData*> list;
    mgr->GetAllMetricsFlowData(list);
    if (row < 0 || row >= list.size())
        return;
    // The row is the record's position in the manager's list, the same order the build fill used.
    mgr->SetGraphicsTolerance(row, tolerance);
}

void ZVMeaMetricsFlow::slotDataTypeStringChange(const QString& text)
{
    const QObject* combo = sender();
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    // Combo changes during a fill or reset are ignored.
    if (!combo || !mgr || m_iBusy > 0)
        return;
    bool ok = false;
    const int row = combo->objectName().toInt(&ok);
    QList<ZVMEAMetricsFlowData*> list;
    mgr->GetAllMetricsFlowData(list);
    // An object name that is not a number, or a row beyond the list, changes nothing, but the
    // table is still refilled.
    if (ok && row >= 0 && row < list.size())
        mgr->SetGraphicsDataType(row, text);
    // The refill shows the data type each graphic now has.
    UpdateControlUI();
}

void ZVMeaMetricsFlow::on_checkBoxStartBuild_clicked(bool checked)
{
    if (checked) {
        // Starting a build removes every layer and empties the table before apply mode is switched
        // off.
        clearAllGraphics();
        ui->checkBoxStartBuild->setText(tr("Stop Building A Metrics Flow"));
        ui->checkBoxStartApply->setChecked(false);
        ui->pushButtonApply->setChecked(false);
        setBuildMetricsFlowUIEnabled(true);
        setApplyMetricsFlowUIEnabled(false);
    } else {
        ui->checkBoxStartBuild->setText(tr("Start Building A Metrics Flow"));
        setBuildMetricsFlowUIEnabled(false);
    }
}

void ZVMeaMetricsFlow::on_pushButtonSave_clicked()
{
    // Each message runs an event loop in which the panel may be destroyed.
    const QPointer<ZVMeaMetricsFlow> self(this);
    const QString name = ui->lineEditName->text();
    // The name becomes a file name in the templates folder.
    if (!ZVPanelCommon::IsValidFileName(name)) {
        ZVMessageBox::about(this, tr("Metrics Flow"), tr("The template name is not valid."));
        return;
    }
    // The question is asked only for a name already listed with the same case; an answer of 0
    // cancels the save.
    if (ui->comboBoxName->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0
        && ZVMessageBox::information(this, tr("Metrics Flow"), tr("The name already exists. Still Save?")) == 0)
        return;
    // self is checked both before and after the save, since saveMetricsFlowData shows a message of
    // its own.
    if (!self || !saveMetricsFlowData() || !self)
        return;
    // setChecked does not emit clicked, so the handler is called directly to leave build mode.
    ui->checkBoxStartBuild->setChecked(false);
    on_checkBoxStartBuild_clicked(false);
}

bool ZVMeaMetricsFlow::saveMetricsFlowData()
{
    const QTableWidget* table = ui->tableWidget;
    const int rows = table->rowCount();
    const QString path = TemplatePath(ui->lineEditName->text());
    QString reason;
    const auto fill = [&](QSettings& settings) {
        // Number holds the row count and each row goes to group NumberN, the layout readTemplate
        // reads back.
        settings.setValue(QStringLiteral("Number"), rows);
        for (int row = 0; row < rows; ++row) {
            const QTableWidgetItem* type = table->item(row, ColumnType);
            settings.beginGroup(QStringLiteral("Number") + number(row));
            // Type and TypeNo come from the type cell's tool tip and status tip, where the fill
            // put the tool name and number.
            settings.setValue(QStringLiteral("Type"), type ? type->toolTip() : QString());
            settings.setValue(QStringLiteral("TypeNo"), type ? type->statusTip() : QString());
            settings.setValue(QStringLiteral("DataType"), cellText(row, ColumnDataType));
            settings.setValue(QStringLiteral("Tolerance"), cellText(row, ColumnTolerance));
            settings.setValue(QStringLiteral("Standard"), cellText(row, ColumnStandard));
            settings.endGroup();
        }
    };
    // A folder that cannot be made is reported by the write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The whole ini is written through ZVAtomicFile with fill as its content; on failure reason
    // tells why.
    const bool written = ZVAtomicFile::WriteSettings(path, fill, &reason);
    if (!written) {
        ZVMessageBox::about(this, tr("Save"), ZVAtomicFile::FailureText(tr("Save failed."), QDir::cleanPath(path), reason));
        return false;
    }
    const QPointer<ZVMeaMetricsFlow> self(this);
    ZVMessageBox::about(this, tr("Save"), tr("Save Success."));
    // The list is refreshed only if the panel outlived the message.
    if (self)
        listMetricsFlowFileName();
    return true;
}

void ZVMeaMetricsFlow::on_pushButtonDelete_clicked()
{
    const QPointer<ZVMeaMetricsFlow> self(this);
    const int answer =
        ZVMessageBox::information(this, tr("Metrics Flow"), tr("Are you sure to delete the metrics flow template?"));
    if (!self)
        return;
    // Any answer other than 0 deletes the template, and only a regular file is removed; the list
    // is refreshed in both cases.
    if (answer != 0) {
        const QString path = TemplatePath(ui->comboBoxName->currentText());
        if (QFileInfo(path).isFile())
            QFile::remove(path);
    }
    listMetricsFlowFileName();
}

void ZVMeaMetricsFlow::on_checkBoxStartApply_clicked(bool checked)
{
    setApplyMetricsFlowUIEnabled(checked);
    if (checked) {
        ui->checkBoxStartApply->setText(tr("Stop Applying A Metrics Flow"));
        ui->checkBoxStartBuild->setChecked(false);
        ui->checkBoxStartBuild->setText(tr("Start Building A Metrics Flow"));
        setBuildMetricsFlowUIEnabled(false);
    } else {
        ui->checkBoxStartApply->setText(tr("Start Applying A Metrics Flow"));
    }
}

void ZVMeaMetricsFlow::on_pushButtonApply_clicked(bool checked)
{
    // Every toggle of Apply starts from no graphics and an empty table.
    clearAllGraphics();
    if (!checked) {
        ui->pushButtonExport->setEnabled(false);
        return;
    }
    // Without a chosen template the button is released again.
    if (ui->comboBoxName->currentText().isEmpty()) {
        ui->pushButtonApply->setChecked(false);
        return;
    }
    // An unreadable template fills no rows, so after the message the row-count check ends the
    // attempt.
    if (!loadMetricsFlowData()) {
        const QPointer<ZVMeaMetricsFlow> self(this);
        ZVMessageBox::about(this, tr("Metrics Flow"), tr("The metrics flow template cannot be read."));
        if (!self)
            return;
    }
    if (ui->tableWidget->rowCount() == 0)
        return;
    BusyScope busy(this);
    // The receivers read the name during the broadcast only; the copy lives through it.
    QString tool = ui->tableWidget->item(0, ColumnType)->toolTip();
    // Activates the first row's tool; observer calls caused by the broadcast return early while
    // the busy scope lives.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_ACTIVATE_TOOL, &tool);
    ui->tableWidget->selectRow(0);
    ui->pushButtonExport->setEnabled(false);
}

bool ZVMeaMetricsFlow::loadMetricsFlowData()
{
    BusyScope busy(this);
    QTableWidget* table = ui->tableWidget;
    // Template tables cannot be edited; clearAllGraphics turns editing back on.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    std::vector<TemplateRow> rows;
    TemplateStatus status = TemplateStatus::Missing;
    // Without a manager no file is read, and the table is emptied.
    if (GetMeaPluginsMgr())
        status = readTemplate(TemplatePath(ui->comboBoxName->currentText()), rows);
    QList<ZVMEAMetricsFlowData*> records;
    QStringList dataTypes;
    records.reserve(int(rows.size()));
    dataTypes.reserve(int(rows.size()));
    for (TemplateRow& row : rows) {
        // The records point into rows only for the fill; the table keeps texts, so nothing refers
        // to them once this returns.
        records.append(&row.record);
        dataTypes.append(row.dataType);
    }
    updateMetricsFlowTableWidget(records, false, dataTypes);
    return status != TemplateStatus::Unreadable;
}

QString ZVMeaMetricsFlow::cellText(int row, int column) const
{
    const QTableWidget* table = ui->tableWidget;
    // A combo in the cell wins over an item, so build-mode data types are read from the combo.
    if (const auto* combo = qobject_cast<const QComboBox*>(table->cellWidget(row, column)))
        return combo->currentText();
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

void ZVMeaMetricsFlow::judgeRow(int row, const QString& actual)
{
    QTableWidget* table = ui->tableWidget;
    table->setItem(row, ColumnActual, readOnlyItem(actual));
    // Empty or non-numeric cells count as 0.
    const bool pass = IsPass(actual.toDouble(), cellText(row, ColumnStandard).toDouble(),
                             cellText(row, ColumnTolerance).toDouble());
    auto* result = readOnlyItem(pass ? tr("Yes") : tr("No"));
    // A pass shows a blue Yes and a fail a red No; finishRun counts the Yes texts.
    result->setForeground(pass ? Qt::blue : Qt::red);
    table->setItem(row, ColumnPass, result);
}

void ZVMeaMetricsFlow::updateApplyTableWidget()
{
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    if (!mgr)
        return;
    BusyScope busy(this);
    QList<ZVMEAMetricsFlowData*> list;
    mgr->GetAllMetricsFlowData(list);
    int n = list.size();
    qDebug("void ZVMeaMetricsFlow::updateApplyTableWidget() s %d ", n);
    // No graphic left (n is 0) steps back to the first row, as any deleted graphic steps back.
    if (n > ui->tableWidget->rowCount())
        return;
    // Reloading the template refills every row, which also clears earlier Actual and Pass cells
    // before they are judged again.
    loadMetricsFlowData();
    const int rows = ui->tableWidget->rowCount();
    // A template that lost its rows meanwhile has nothing to step to nor to sum up.
    if (rows == 0)
        return;
    // The newest graphic, number n, gets its row's data type; the records are fetched again
    // because that change may alter their values.
    if (n > 0 && n <= rows) {
        mgr->SetGraphicsDataType(n - 1, cellText(n - 1, ColumnDataType));
        list.clear();
        mgr->GetAllMetricsFlowData(list);
        n = list.size();
    }
    // Only rows that have a graphic are judged: 2 graphics in a 5-row template judge rows 0 and 1
    // and then activate row 2's tool.
    const int measured = std::min(n, rows);
    for (int row = 0; row < measured; ++row)
        judgeRow(row, list.at(row)->strValue);
    if (!ui->pushButtonApply->isChecked())
        return;
    if (n < rows) {
        QString tool = ui->tableWidget->item(n, ColumnType)->toolTip();
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_ACTIVATE_TOOL, &tool);
        ui->tableWidget->selectRow(n);
    } else if (n == rows) {
        // With as many graphics as rows, the run ends.
        finishRun();
    }
}

void ZVMeaMetricsFlow::finishRun()
{
    // The active tool is released before the summary.
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_RELEASE_TOOL, nullptr);
    const QTableWidget* table = ui->tableWidget;
    const int rows = table->rowCount();
    int passed = 0;
    for (int row = 0; row < rows; ++row) {
        if (cellText(row, ColumnPass) == tr("Yes"))
            ++passed;
    }
    // Unchecking Apply ends the run, and export is offered now that every row has a result.
    ui->pushButtonApply->setChecked(false);
    ui->pushButtonExport->setEnabled(true);
    // rows is above 0 here, because updateApplyTableWidget returns on an empty table; 3 of 4
    // passed gives "3 / 4  75.00" followed by the "% Pass." text.
    const QString summary = number(passed) + QStringLiteral(" / ") + number(rows) + QStringLiteral("  ")
        + QString::number(100.0 * passed / rows, 'f', 2) + tr("% Pass.");
    ZVMessageBox::about(this, tr("Metrics Flow"), summary);
    qDebug("void ZVMeaMetricsFlow::updateApplyTableWidget()");
}

// The first list is the header; each later list holds the tool name from the type cell's tool tip,
// then the texts of the other five columns.
QList<QStringList> ZVMeaMetricsFlow::getTableContentsStringList() const
{
    const QTableWidget* table = ui->tableWidget;
    QList<QStringList> rows;
    QStringList header;
    for (int column = 0; column < ColumnCount; ++column) {
        const QTableWidgetItem* item = table->horizontalHeaderItem(column);
        header.append(item ? item->text() : QString());
    }
    rows.append(header);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* type = table->item(row, ColumnType);
        QStringList cells{type ? type->toolTip() : QString()};
        for (int column = ColumnDataType; column < ColumnCount; ++column)
            cells.append(cellText(row, column));
        rows.append(cells);
    }
    return rows;
}

void ZVMeaMetricsFlow::on_pushButtonExport_clicked()
{
    const QString start = ZVPanelCommon::DefaultExportName(tr("MetricsFlow_"));
    QString selected;
    const QPointer<ZVMeaMetricsFlow> self(this);
    // The save seam lets tests answer the dialog; self guards against the panel going away while
    // the dialog is open.
    const QString file = ZVPanelCommon::s_getSaveFileName(this, tr("Save"), start,
                                                          QStringLiteral("PDF(*.pdf);; Excel(*.xlsx)"), &selected);
    if (!self || file.isEmpty())
        return;
    const QList<QStringList> rows = getTableContentsStringList();
    QString reason;
    // A "pdf" suffix in any case gives a PDF, and every other name goes to SaveToExcel, so
    // "run.PDF" becomes a PDF and "run.txt" an Excel file.
    const bool written = QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
        ? saveTableContentsToPDF(rows, file, &reason)
        : ZVGlobalClass::SaveToExcel(file, rows, &reason);
    if (!written)
        ZVPanelCommon::ReportWriteFailure(this, file, reason);
}

bool ZVMeaMetricsFlow::saveTableContentsToPDF(const QList<QStringList>& rows, const QString& file, QString* reason)
{
    // The document is made in memory and written as a whole, so that a failed write keeps an
    // earlier file and says why.
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    {
        QPdfWriter printer(&document);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setResolution(300);
        printer.setPageMargins(QMarginsF(50, 50, 50, 50));
        QPainter painter(&printer);
        if (!painter.isActive()) {
            *reason = tr("The PDF document could not be made.");
            return false;
        }
        // The page width is split into ColumnCount + 1 equal columns, one for the row number and
        // six for the table.
        const int width = printer.width() / (ColumnCount + 1);
        const int pageHeight = printer.height();
        int y = kPdfRowHeight;
        for (int k = 0; k < rows.size(); ++k) {
            // A new page only for a row that follows: the last page is never empty.
            if (k > 0 && y > pageHeight) {
                printer.newPage();
                y = kPdfRowHeight;
            }
            QRectF cell(0, y, width, kPdfRowHeight);
            // Row 0 is the header and is numbered "No."; data row k is numbered k.
            drawTableItem(&painter, cell, k == 0 ? tr("No.") : number(k));
            const QStringList& cells = rows.at(k);
            for (int j = 0; j < cells.size(); ++j) {
                QRectF rect((j + 1) * width, y, width, kPdfRowHeight);
                drawTableItem(&painter, rect, cells.at(j));
            }
            y += kPdfRowHeight;
        }
        if (!painter.end()) {
            *reason = tr("The PDF document could not be made.");
            return false;
        }
    }
    // Only a finished document is written; WriteBytes fills reason when the write fails.
    return ZVAtomicFile::WriteBytes(file, document.data(), reason);
}

void ZVMeaMetricsFlow::drawTableItem(QPainter* painter, QRectF& cell, const QString& text)
{
    // After the frame, the rect itself is moved 5 right and its top placed half a font height
    // above the middle, so the text sits vertically centred; the caller's rect is changed in
    // place.
    painter->drawRect(cell);
    const int halfFont = painter->fontMetrics().height() / 2;
    cell.setLeft(cell.left() + 5);
    cell.setTop(cell.top() + cell.height() / 2 - halfFont);
    painter->drawText(cell, text, QTextOption());
}

#include "moc_ZVMeaMetricsFlow.cpp"
