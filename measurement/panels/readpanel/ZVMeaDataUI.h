#ifndef ZVMEADATAUI_H
#define ZVMEADATAUI_H

#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <functional>

class ZVAtomicFile;
class QTextCodec;
class Ui_ZVMeaDataUI;

// The measurement data panel: a read-only table of the data rows of every complete measurement
// of the active view, the last at the top, with the type icon in the first column; exports the
// same rows, in the manager's order, to an xlsx workbook, a fixed-width text file in the code
// page of the user-interface language, and the clipboard.
class ZVMeaDataUI : public ZVMeaPane
{
    Q_OBJECT

public:
    // Creates the panel with the column headers and no rows.
    explicit ZVMeaDataUI(QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVMeaDataUI() override;

    // Reads the column headers again and sizes the columns to them.
    void setHorizontalHeaderLabels();
    // Refills the rows from the manager; nothing while disabled, no rows without manager.
    void UpdateControlUI() override;
    // Redoes the headers on codes 2 and 8 (and the rows once the event loop runs again), and the
    // rows on codes 9 and 13.
    void UpdateObserver(int code, void* data) override;

    // Returns the text codec of the text export under the user-interface language @p language
    // (a QLocale country): Windows-1252 for 74 and 106, Windows-1250 for 172, else UTF-8.
    static QTextCodec* TextExportCodec(int language);

private slots:
    void on_pushButtonExportToExcel_clicked();
    void on_pushButtonExportToTXT_clicked();
    void on_pushButtonCopy_clicked();

private:
    QList<QStringList> managerRows() const;
    QStringList headerTexts() const;
    bool writeFixedWidthText(int width, int chunkChars, const std::function<bool(QString&)>& take) const;
    bool writeTextFile(ZVAtomicFile& file, QTextCodec* codec) const;
    QString askSavePath(const QString& filter);
    const QIcon& typeIcon(const QString& number);
    void setTypeCell(int row, const QString& number);
    void setTextCell(int row, int column, const QString& text);

    Ui_ZVMeaDataUI* ui;
    QHash<QString, QIcon> m_hashTypeIcons; // one icon per type number
    bool m_bRowsQueued = false;            // a refresh of the rows waits in the event loop
};

#endif // ZVMEADATAUI_H
