#ifndef ZVMEAMANUALCOUNTUI_H
#define ZVMEAMANUALCOUNTUI_H

#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"

class QWidget;
class Ui_ZVMeaManualCountUI;
class ZVMeaClassCntMgr;

// The manual class count panel: the process-wide counting switch and the classes of the active
// view's class counting, one row each (current, name edited in place, colour swatch). Adds,
// deletes, renames and recolours classes and chooses the current one; choosing a drawing tool
// switches counting off. Without a view only the switch works.
class ZVMeaManualCountUI : public ZVMeaPane
{
    Q_OBJECT

public:
    // Creates the panel with counting off and the class buttons disabled.
    explicit ZVMeaManualCountUI(QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVMeaManualCountUI() override;

    // Sets up the table's columns and connects its signals.
    void initUI();
    // Enables or disables "Add New Class" and "Delete Class" together.
    void setUIEnabled(bool enabled);
    // Rebuilds the table from the class list; names written meanwhile are not renames.
    void UpdateControlUI() override;
    // Switches counting off on ZVMEA_NOTIFY_TOOL_CHOSEN while it is on.
    void UpdateObserver(int code, void* data) override;

    // Returns the style sheet of a swatch of @p color.
    static QString SwatchStyleSheet(const QColor& color);

private slots:
    void on_checkBox_clicked(bool checked);
    void on_pushButtonAddClass_clicked();
    void on_pushButtonDeleteClass_clicked();
    void slotTableWidgetCellClicked(int row, int column);
    void slotTableWidgetCellChanged(int row, int column);
    void on_pushButtonClearAllCnt_clicked();

private:
    ZVMeaClassCntMgr* classCntMgr() const;
    QWidget* makeSwatch(const QColor& color) const;

    Ui_ZVMeaManualCountUI* ui;
};

#endif // ZVMEAMANUALCOUNTUI_H
