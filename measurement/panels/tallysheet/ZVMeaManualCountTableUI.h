#ifndef ZVMEAMANUALCOUNTTABLEUI_H
#define ZVMEAMANUALCOUNTTABLEUI_H

#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"

#include <QList>
#include <QStringList>

class QTableWidget;
class Ui_ZVMeaManualCountTableUI;

// The class count table panel: the count table of the active view's class counting (name,
// count and percentage per class), the number of classes and the total count, refreshed after
// every count point; exports the manager's own table to an xlsx workbook. Without a view it
// shows no counts and exports nothing.
class ZVMeaManualCountTableUI : public ZVMeaPane
{
    Q_OBJECT

public:
    // Creates the panel with an empty, read-only table and empty value labels.
    explicit ZVMeaManualCountTableUI(QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVMeaManualCountTableUI() override;

    // Sets the column count, widths and headers.
    void initUI();
    // Shows the class count, the total count and the count table of the active view; without a
    // view, empty labels and no rows.
    void UpdateControlUI() override;
    // Refreshes on ZVMEA_NOTIFY_COUNT_POINT.
    void UpdateObserver(int code, void* data) override;

    // Replaces the contents of @p table by the rows of @p rows after the first (a header): one
    // text item per cell, cells beyond the table's columns dropped.
    static void FillTable(QTableWidget* table, const QList<QStringList>& rows);

private slots:
    void on_pushButtonExportToExcel_clicked();

private:
    Ui_ZVMeaManualCountTableUI* ui;
};

#endif // ZVMEAMANUALCOUNTTABLEUI_H
