#ifndef ZVMEATOOLUI_H
#define ZVMEATOOLUI_H

#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMeaRecords.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QPushButton;
class Ui_ZVMeaToolUI;
class ZVGrpInterface;

// The measurement tool box: one checkable button per drawing tool, the Select, Delete,
// Undelete, Clear All and Combined buttons, and the data types of the armed tool. It arms tools
// and modes on every view and answers the requests of other panels on the measurement channel
// (a pick, a redraw, a Draw button, a tool by name, the end of a run, a right press). While an
// item is being drawn it keeps the armed tool.
class ZVMeaToolUI : public ZVMeaPane
{
    Q_OBJECT

public:
    // Creates the panel with one tool button per loaded graphics plug-in.
    explicit ZVMeaToolUI(QWidget* parent = nullptr);
    // Deletes the tool grid and the form.
    ~ZVMeaToolUI() override;

    // Answers codes 0, 4, 5, 6, 10 and 11 of the measurement channel, also while disabled.
    void UpdateObserver(int code, void* data) override;

private slots:
    void on_pushButtonSelect_clicked(bool checked);
    void on_pushButtonUndelete_clicked();
    void on_pushButtonDeleteMea_clicked(bool checked);
    void on_pushButtonClearAll_clicked();
    void on_pushButtonScale_clicked(bool checked);
    void on_pushButtonRuler_clicked(bool checked);
    void on_pushButtonGrid_clicked(bool checked);
    void on_pushButtonCombined_clicked(bool checked);
    void slotMeasureToolClicked(bool checked);
    void slotSetDataTypeVisible(bool checked);

private:
    void layoutTool();
    void activateGraphicsPlugin(QPushButton* button);
    void AddDataTypeUI(ZVGrpInterface* plugin);
    void setSelectButtonChecked(bool on);
    void setSelectButtonName(bool on);
    void setCurGraphButtonNonChecked();
    void clearDataTypeList();
    void keepCurrentTool();
    void enterSelectMode();
    void answerToolButton(QPushButton* button);
    void answerReleaseTool();
    void answerSelectMode();
    void activateToolNamed(const QString& name);

    Ui_ZVMeaToolUI* ui;
    QPointer<QGridLayout> m_pToolLayout;   // the tool grid; the frame's holder widget carries it
    QGridLayout* m_pDataTypeLayout = nullptr;
    QPointer<QPushButton> m_pCurGraphButton; // the button of the tool armed last; may be another panel's
    QList<QPushButton*> m_lstGraphButtons;   // in the order of the loaded graphics plug-ins
    QList<QCheckBox*> m_lstDataTypeBoxes;
    QHash<QCheckBox*, _tagZVGRAPH_DATA_TYPE> m_mapBoxDataType; // each box's own data type
    QGroupBox* m_pDataTypeBox = nullptr;
};

#endif // ZVMEATOOLUI_H
