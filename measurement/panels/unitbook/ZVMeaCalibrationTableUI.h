#ifndef ZVMEACALIBRATIONTABLEUI_H
#define ZVMEACALIBRATIONTABLEUI_H

#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"

#include <QPoint>
#include <QString>

class QAction;
class QDoubleValidator;
class QMenu;
class Ui_ZVMeaCalibrationTableUI;

// The calibration table panel: shows the process-wide calibration list, adds, edits and deletes
// calibrations typed by hand, applies one to every view with a click in its check column, and
// loads or saves the whole list as an ini file.
class ZVMeaCalibrationTableUI : public ZVMeaPane
{
    Q_OBJECT

public:
    // What the row writer does with the form's values.
    enum OPERATE_TYPE
    {
        OPERATE_ADD = 1,
        OPERATE_EDIT = 2
    };

    // Creates the panel with its form, table columns, units, validator and context menu; says so
    // when the default calibration list exists but cannot be loaded.
    explicit ZVMeaCalibrationTableUI(QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVMeaCalibrationTableUI() override;

    // Rebuilds the table from the calibration list, ticks the applied calibration, proposes the
    // next name and disables Edit.
    void UpdateControlUI() override;
    // Refreshes on ZVMEA_NOTIFY_CALIBRATION_ADDED and ZVMEA_NOTIFY_PRECISION_CHANGED.
    void UpdateObserver(int code, void* data) override;

private slots:
    void slotTableWidgetPopupMenu(const QPoint& pos);
    void on_pushButtonAdd_clicked();
    void slotTableWidgetCellClicked(int row, int column);
    void on_pushButtonEdit_clicked();
    void slotApplyToImage();
    void slotDeleteCalibration();
    void slotLoadCalibrationTable();
    void slotSaveCalibrationTableAs();
    void on_pushButtonCalibration_clicked(bool checked);

private:
    void initUI();
    void newMenu();
    void reportBrokenDefaultList();
    void UpdateCalibrationTable();
    void UpdateCurrentCalibration();
    void setCurrentCalibration(int row);
    bool setItem(int row, OPERATE_TYPE type);
    bool setItem(int row, const QString& name, double length, double pixels, const QString& unit,
                 double lengthPerPixel, OPERATE_TYPE type);
    bool isListedRow(int row) const;
    bool isAppliedRow(int row) const;

    Ui_ZVMeaCalibrationTableUI* ui;
    bool m_bCurrentApplied = false;  // the row clicked last holds the applied calibration
    QMenu* m_pPopupMenu = nullptr;
    QAction* m_pDeleteAction = nullptr;
    QDoubleValidator* m_pValidator = nullptr;
    // The texts a click put into Length and Pixels and the stored values behind them: an edit
    // that leaves a rounded text unchanged keeps the stored value.
    QString m_strClickedLength;
    QString m_strClickedPixels;
    double m_dClickedLength = 0.0;
    double m_dClickedPixels = 0.0;
};

#endif // ZVMEACALIBRATIONTABLEUI_H
