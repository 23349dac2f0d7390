#include "ZVMeaDataUI.h"

#include "ui_ZVMeaDataUI.h"

#include "ZVAtomicFile.h"
#include "ZVGlobalClass.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMessageBox.h"
#include "ZVPanelCommon.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLocale>
#include <QTextCodec>
#include <QUrl>

#include <climits>

namespace
{
// Field widths of the text file and of the clipboard text.
const int kFileFieldWidth = 23;
const int kClipboardFieldWidth = 24;
// Characters of the text file encoded and written at a time.
const int kFileChunkChars = 16384;
// A row whose first cell is no type number would add an icon per distinct text: the cache is
// dropped when it grows past this.
const int kMaxTypeIcons = 256;

const QChar kGreekMu(0x03BC);
const QChar kMicroSign(0x00B5);
} // namespace

ZVMeaDataUI::ZVMeaDataUI(QWidget* parent)
    : ZVMeaPane(parent)
    , ui(new Ui_ZVMeaDataUI)
{
    ui->setupUi(this);
    m_iControlUIType = 6;
    setHorizontalHeaderLabels();
    ui->tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->gridLayout->setContentsMargins(0, 0, 0, 0);
    ui->gridLayout->setHorizontalSpacing(0);
    ui->gridLayout->setVerticalSpacing(0);
}

ZVMeaDataUI::~ZVMeaDataUI()
{
    delete ui;
}

void ZVMeaDataUI::setHorizontalHeaderLabels()
{
    const QStringList labels = ZVMeaGraphItem::GetDataTypeHeaderLabels();
    QTableWidget* table = ui->tableWidget;
    table->setColumnCount(labels.size());
    const QFontMetrics metrics = fontMetrics();
    for (int i = 0; i < labels.size(); ++i)
        table->setColumnWidth(i, metrics.horizontalAdvance(labels.at(i)) + 30);
    table->setHorizontalHeaderLabels(labels);
}

QList<QStringList> ZVMeaDataUI::managerRows() const
{
    QList<QStringList> rows;
    if (ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr())
        mgr->GetAllGraphicsDataInfo(rows);
    return rows;
}

const QIcon& ZVMeaDataUI::typeIcon(const QString& number)
{
    auto it = m_hashTypeIcons.find(number);
    if (it == m_hashTypeIcons.end()) {
        if (m_hashTypeIcons.size() >= kMaxTypeIcons)
            m_hashTypeIcons.clear();
        it = m_hashTypeIcons.insert(number, QIcon(QStringLiteral(":/iconEx/measure/") + number + QStringLiteral(".png")));
    }
    return it.value();
}

void ZVMeaDataUI::UpdateControlUI()
{
    if (!isEnabled())
        return;
    const QList<QStringList> rows = managerRows();
    QTableWidget* table = ui->tableWidget;
    const bool updates = table->updatesEnabled();
    table->setUpdatesEnabled(false);
    // A refresh comes with every rename keystroke and precision step: the rows that stay keep
    // their items and take only the texts that changed, so such a refresh touches few cells.
    table->setRowCount(rows.size());
    const int columns = table->columnCount();
    const int n = rows.size();
    for (int i = n; i >= 1; --i) {
        const QStringList& row = rows.at(i - 1);
        const int r = n - i;
        setTypeCell(r, row.value(0));
        for (int j = 1; j < columns; ++j)
            setTextCell(r, j, row.value(j));
    }
    table->setUpdatesEnabled(updates);
}

void ZVMeaDataUI::setTypeCell(int row, const QString& number)
{
    const QIcon& icon = typeIcon(number);
    QTableWidgetItem* item = ui->tableWidget->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        item->setIcon(icon);
        ui->tableWidget->setItem(row, 0, item);
    } else if (item->icon().cacheKey() != icon.cacheKey()) {
        item->setIcon(icon);
    }
}

void ZVMeaDataUI::setTextCell(int row, int column, const QString& text)
{
    QTableWidgetItem* item = ui->tableWidget->item(row, column);
    if (!item)
        ui->tableWidget->setItem(row, column, new QTableWidgetItem(text));
    else if (item->text() != text)
        item->setText(text);
}

void ZVMeaDataUI::UpdateObserver(int code, void* data)
{
    Q_UNUSED(data)
    switch (code) {
    case ZVMEA_NOTIFY_CALIBRATION_CHANGED:
    // The calibration panel puts a calibration it adds in force at once: the units follow it.
    case ZVMEA_NOTIFY_CALIBRATION_ADDED:
        setHorizontalHeaderLabels();
        // The rows follow the new unit too, once the views' scale factors are set, which happens
        // after this broadcast.
        if (!m_bRowsQueued) {
            m_bRowsQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this]() {
                    m_bRowsQueued = false;
                    UpdateControlUI();
                },
                Qt::QueuedConnection);
        }
        break;
    case ZVMEA_NOTIFY_PRECISION_CHANGED:
    case ZVMEA_NOTIFY_GRAPHICS_CHANGED:
        UpdateControlUI();
        break;
    default:
        break;
    }
}

QStringList ZVMeaDataUI::headerTexts() const
{
    QStringList texts;
    const QTableWidget* table = ui->tableWidget;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->horizontalHeaderItem(c);
        texts.append(item ? item->text() : QString());
    }
    return texts;
}

bool ZVMeaDataUI::writeFixedWidthText(int width, int chunkChars, const std::function<bool(QString&)>& take) const
{
    // The table's size is taken first; the rows come afresh from the manager, at most as many
    // as the table shows.
    const int rowCount = ui->tableWidget->rowCount();
    const QStringList header = headerTexts();
    const int columns = header.size();
    const QList<QStringList> rows = managerRows();
    const int lines = qMin(rowCount, rows.size());

    const qint64 lineChars = qint64(columns) * width + 2;
    const qint64 wanted = qMin(qint64(lines + 1) * lineChars, qint64(chunkChars) + lineChars);
    QString text;
    text.reserve(int(qMin<qint64>(wanted, INT_MAX / 4)));
    for (const QString& label : header)
        ZVPanelCommon::AppendFixedWidthField(text, label, width);
    text.append(QLatin1String("\r\n"));
    for (int r = 0; r < lines; ++r) {
        const QStringList& row = rows.at(r);
        for (int c = 0; c < columns; ++c)
            ZVPanelCommon::AppendFixedWidthField(text, c < row.size() ? row.at(c) : QString(), width);
        text.append(QLatin1String("\r\n"));
        if (text.size() >= chunkChars) {
            if (!take(text))
                return false;
            text.truncate(0);
        }
    }
    return text.isEmpty() || take(text);
}

QTextCodec* ZVMeaDataUI::TextExportCodec(int language)
{
    const char* name = "UTF-8";
    if (language == QLocale::France || language == QLocale::Italy)
        name = "Windows -1252";
    else if (language == QLocale::Poland)
        name = "Windows -1250";
    QTextCodec* codec = QTextCodec::codecForName(name);
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

bool ZVMeaDataUI::writeTextFile(ZVAtomicFile& file, QTextCodec* codec) const
{
    // "μm" is written with the Greek letter; the Windows code pages hold only the micro sign,
    // which is what a reader of the file expects to see rather than "?".
    const bool micro = !codec->canEncode(kGreekMu) && codec->canEncode(kMicroSign);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    // The text is encoded and written a piece at a time, as a text stream would.
    return writeFixedWidthText(kFileFieldWidth, kFileChunkChars, [&](QString& piece) {
        if (micro)
            piece.replace(kGreekMu, kMicroSign);
        const QByteArray bytes = codec->fromUnicode(piece.constData(), piece.size(), &state);
        return file.Write(bytes);
    });
}

QString ZVMeaDataUI::askSavePath(const QString& filter)
{
    return ZVPanelCommon::s_getSaveFileName(this, tr("Save"), ZVPanelCommon::DefaultExportName(tr("Measurement_Data_")),
                                            filter, nullptr);
}

void ZVMeaDataUI::on_pushButtonExportToExcel_clicked()
{
    const QString path = askSavePath(QStringLiteral("Excel(*.xlsx)"));
    if (path.isEmpty())
        return;
    QList<QStringList> rows;
    rows.append(headerTexts());
    rows.append(managerRows());
    QString reason;
    if (!ZVGlobalClass::SaveToExcel(path, rows, &reason))
        ZVPanelCommon::ReportWriteFailure(this, path, reason);
}

void ZVMeaDataUI::on_pushButtonExportToTXT_clicked()
{
    const QString path = askSavePath(QStringLiteral("txtfile(*.txt)"));
    if (path.isEmpty())
        return;
    // A full disk or a lost device leaves the earlier file as it was, and nothing is opened.
    ZVAtomicFile file(path);
    if (!file.Open() || !writeTextFile(file, TextExportCodec(ZVGlobalClass::s_curLang)) || !file.Commit()) {
        ZVPanelCommon::ReportWriteFailure(this, path, file.Reason());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ZVMeaDataUI::on_pushButtonCopy_clicked()
{
    QString text;
    writeFixedWidthText(kClipboardFieldWidth, INT_MAX, [&text](QString& all) {
        text.swap(all);
        return true;
    });
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

#include "moc_ZVMeaDataUI.cpp"
