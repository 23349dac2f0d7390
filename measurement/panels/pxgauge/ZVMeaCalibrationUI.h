#ifndef ZVMEACALIBRATIONUI_H
#define ZVMEACALIBRATIONUI_H

#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"

class QDoubleValidator;
class Ui_ZVMeaCalibrationUI;
class ZVMeaGraphItem;

// The calibration panel: turns a line of known length, drawn with the calibration tool, into a
// new calibration of the process-wide list and applies it. Its Draw button asks the tool panel
// to arm the calibration tool; the calibration line reports itself and its length on the
// measurement channel.
class ZVMeaCalibrationUI : public ZVMeaPane
{
    Q_OBJECT

public:
    // Creates the panel with its form, units and validator.
    explicit ZVMeaCalibrationUI(QWidget* parent = nullptr);
    // Forgets the calibration line (it stays the manager's) and deletes the form.
    ~ZVMeaCalibrationUI() override;

    // Proposes the name of the next calibration.
    void UpdateControlUI() override;
    // Answers the calibration line's events: its creation, its length and its deletion.
    void UpdateObserver(int code, void* data) override;

    // Returns the calibration line drawn last, or null when there is none or it was destroyed.
    ZVMeaGraphItem* GetCalibrationLine() const { return m_pCalibrationLine; }

private slots:
    void on_pushButtonCalibration_clicked(bool checked);
    void on_pushButtonApply_clicked();
    void on_pushButtonRedo_clicked();

private:
    class LineWatch;

    void initUI();
    QString proposedName() const;
    void rememberLine(ZVMeaGraphItem* line);
    void forgetLine();
    void deleteLine();

    Ui_ZVMeaCalibrationUI* ui;
    ZVMeaGraphItem* m_pCalibrationLine = nullptr; // the manager's item; the panel only deletes it through the manager
    LineWatch* m_pLineWatch = nullptr;            // child item of the line, gone with it
    QDoubleValidator* m_pValidator = nullptr;
};

#endif // ZVMEACALIBRATIONUI_H
