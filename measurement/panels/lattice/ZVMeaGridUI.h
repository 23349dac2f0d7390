#ifndef ZVMEAGRIDUI_H
#define ZVMEAGRIDUI_H

#include "ZVMeaPropertyPane.h"

class Ui_ZVMeaGridUI;

// The grid panel: shows or hides the grid of every view and edits the one grid setting all
// views draw with (rows and columns, or a line interval; line style and colour). An accepted
// edit is saved at once and every view redrawn; a count or interval out of range brings the
// stored value back.
class ZVMeaGridUI : public ZVMeaPropertyPane
{
    Q_OBJECT

public:
    // Creates the panel with its rows; they are filled by the first refresh.
    explicit ZVMeaGridUI(QWidget* parent = nullptr);
    ~ZVMeaGridUI() override;

    // Shows the stored grid setting, also while the panel is disabled: enables the rows of its
    // type, then sets the values; each row that changes commits its value again.
    void UpdateControlUI() override;

private slots:
    void on_checkBoxShowGrid_clicked(bool checked);
    void valueChanged(QtProperty* property, const QVariant& value);
    void on_pushButtonDefault_clicked();

private:
    void initUI();
    void enableTypeRows(int type);

    Ui_ZVMeaGridUI* ui;
};

#endif // ZVMEAGRIDUI_H
