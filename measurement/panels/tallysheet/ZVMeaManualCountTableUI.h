#ifndef ZVMEAMANUALCOUNTTABLEUI_H
#define ZVMEAMANUALCOUNTTABLEUI_H

#include "ZVMeaPane.h"

class Ui_ZVMeaManualCountTableUI;

// The class count table panel: the count table of the active view's class counting (name,
// count and percentage per class), the number of classes and the total count, refreshed after
// every count point; exports the manager's own table to an xlsx workbook. Without a view the
// refresh and the export do nothing.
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
    // Shows the class count, the total count and the count table of the active view.
    void UpdateControlUI() override;
    // Refreshes on ZVMEA_NOTIFY_COUNT_POINT.
    void UpdateObserver(int code, void* data) override;

private slots:
    void on_pushButtonExportToExcel_clicked();

private:
    Ui_ZVMeaManualCountTableUI* ui;
};

#endif // ZVMEAMANUALCOUNTTABLEUI_H
