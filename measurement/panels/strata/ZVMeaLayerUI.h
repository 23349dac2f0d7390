#ifndef ZVMEALAYERUI_H
#define ZVMEALAYERUI_H

#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"

class Ui_ZVMeaLayerUI;

// The layer panel: a table of the active view's layers (current, visible, name) with New,
// Delete and Rename. It keeps no layer state: every refresh rebuilds the table from the manager,
// and every action goes to the manager and ends with a refresh.
class ZVMeaLayerUI : public ZVMeaPane
{
    Q_OBJECT

public:
    // Creates the panel with an empty table.
    explicit ZVMeaLayerUI(QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVMeaLayerUI() override;

    // Rebuilds the table from the manager's layers; nothing while disabled, no rows without manager.
    void UpdateControlUI() override;
    // Refreshes on codes 12 and 13 of the measurement channel.
    void UpdateObserver(int code, void* data) override;

private slots:
    void on_pushButtonNew_clicked();
    void on_pushButtonDelete_clicked();
    void on_pushButtonRename_clicked();
    void slotTableWidgetCellClicked(int row, int column);

private:
    void initUI();
    void runEditDialog(int index, const QString& title);

    Ui_ZVMeaLayerUI* ui;
};

#endif // ZVMEALAYERUI_H
