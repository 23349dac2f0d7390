#ifndef ZVMEASCALEUI_H
#define ZVMEASCALEUI_H

#include "ZVMeaPropertyPane.h"

class Ui_ZVMeaScaleUI;

// The scale-bar panel: shows or hides the scale bar of every view and edits the one scale-bar
// style all views draw with; each edit is saved at once and every view redrawn.
class ZVMeaScaleUI : public ZVMeaPropertyPane
{
    Q_OBJECT

public:
    // Creates the panel with its rows; they are filled by the first refresh.
    explicit ZVMeaScaleUI(QWidget* parent = nullptr);
    ~ZVMeaScaleUI() override;

    // Shows the stored scale-bar style; each row that changes commits its value again.
    void UpdateControlUI() override;

private slots:
    void valueChanged(QtProperty* property, const QVariant& value);
    void on_checkBoxShowScale_clicked(bool checked);
    void on_pushButtonDefault_clicked();

private:
    void initUI();
    void initScaleProperty();
    void initTextProperty();

    Ui_ZVMeaScaleUI* ui;
};

#endif // ZVMEASCALEUI_H
