#ifndef ZVIMGHISTOGRAMUI_H
#define ZVIMGHISTOGRAMUI_H

#include "ZVImgPane.h"

class Ui_ZVImgHistogramUI;
class ZVHistogramDrawUI;

// The histogram panel: draws the histogram of the active image for all channels or one, sets
// levels by a shadow and a highlight value (spin boxes or markers on the histogram), offers the
// automatic brightness and contrast, and commits (Apply) or discards (Cancel) the result.
class ZVImgHistogramUI : public ZVImgPane
{
    Q_OBJECT

public:
    // Creates the panel with its histogram widget, both levels at 0 and channel 0.
    explicit ZVImgHistogramUI(QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVImgHistogramUI() override;

    // Sets the levels back to 0 and 255 and redraws the histogram.
    void UpdateControlUI() override;
    // Ignores every image event.
    void UpdateObserver(int code, void* data) override;

    // Creates the histogram widget on top of the levels and connects its markers.
    void initUI();
    // Draws the histogram of the current channel of the active image's display.
    void doHistogram();
    // Turns every channel button off and the current channel's on.
    void setButtonChecked();

private slots:
    void on_pushButtonRGB_clicked();
    void on_pushButtonR_clicked();
    void on_pushButtonG_clicked();
    void on_pushButtonB_clicked();
    void on_pushButtonAuto_clicked();
    void slotSetLeftValue(int value);
    void slotSetRightValue(int value);
    void on_spinBoxLeft_valueChanged(int value);
    void on_spinBoxRight_valueChanged(int value);
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void selectChannel(int channel);
    void applyLevels();

    Ui_ZVImgHistogramUI* ui;
    ZVHistogramDrawUI* m_pHistogramDrawUI; // named "histogramDrawUI"
    int m_nChannel;                        // 0 all channels, 1 blue, 2 green, 3 red
};

#endif // ZVIMGHISTOGRAMUI_H
