#ifndef ZVIMGSMOOTHUI_H
#define ZVIMGSMOOTHUI_H

#include "ZVImgPane.h"

class Ui_ZVImgSmoothUI;

// The smoothing panel: previews a Gaussian, box or median filter of the active image while it
// is switched on, with the radius from a slider, and commits (Apply) or discards (Cancel) it.
class ZVImgSmoothUI : public ZVImgPane
{
    Q_OBJECT

public:
    // Creates the idle panel: smoothing off, radius controls and buttons disabled.
    explicit ZVImgSmoothUI(QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVImgSmoothUI() override;

    // Returns to the idle state without resetting the image.
    void UpdateControlUI() override;
    // Ignores every image event.
    void UpdateObserver(int code, void* data) override;
    // Consumes key presses and wheel turns over the radius slider.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enables or disables the slider and the Default, Apply and Cancel buttons together.
    void enabledUI(bool on);

private slots:
    void on_checkBox_clicked(bool checked);
    void on_horizontalSlider_valueChanged(int value);
    void on_pushButtonDefault_clicked();
    void on_pushButtonApply_clicked();
    void on_horizontalSlider_sliderReleased();
    void on_comboBox_currentIndexChanged(int index);
    void on_horizontalSlider_sliderPressed();
    void on_pushButtonCancel_clicked();

private:
    void smoothNow(int method, int radius);

    Ui_ZVImgSmoothUI* ui;
    int m_nLastRadius; // the slider value seen by the previous value change
};

#endif // ZVIMGSMOOTHUI_H
