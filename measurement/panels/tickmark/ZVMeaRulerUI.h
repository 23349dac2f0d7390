#ifndef ZVMEARULERUI_H
#define ZVMEARULERUI_H

#include "ZVMeaPropertyPane.h"

class Ui_ZVMeaRulerUI;

// The ruler panel: shows or hides the ruler of every view and edits the one ruler style all
// views draw with; each edit is saved at once and every view redrawn.
class ZVMeaRulerUI : public ZVMeaPropertyPane
{
    Q_OBJECT

public:
    // Creates the panel with its rows; they are filled by the first refresh.
    explicit ZVMeaRulerUI(QWidget* parent = nullptr);
    ~ZVMeaRulerUI() override;

    // Shows the stored ruler style; each row that changes commits its value again.
    void UpdateControlUI() override;

private slots:
    void valueChanged(QtProperty* property, const QVariant& value);
    void on_checkBoxShowRuler_clicked(bool checked);
    void on_pushButtonDefault_clicked();

private:
    void initUI();

    Ui_ZVMeaRulerUI* ui;
};

#endif // ZVMEARULERUI_H
