#ifndef ZVIMGFLUORESCENCEUI_H
#define ZVIMGFLUORESCENCEUI_H

#include "ZVImgPane.h"

#include "ZVObserver.h"

class Ui_ZVImgFluorescenceUI;

// The fluorescence composite panel: while composing, it previews the composite of the images
// ticked in the strip, shifts the active image by an offset, and creates the composite as a new
// image. It talks to the workspace over the image channel once something registers it there.
class ZVImgFluorescenceUI : public ZVImgPane
{
    Q_OBJECT

public:
    // Creates the idle panel (Apply disabled); it does not register itself on the image channel.
    explicit ZVImgFluorescenceUI(QWidget* parent = nullptr);
    // Deletes the form; the pane base takes the panel off the image channel.
    ~ZVImgFluorescenceUI() override;

    // Shows the active image's offset (and hands it back to the model).
    void UpdateControlUI() override;
    // Handles the image events: new previews, the preview picture (event 10, whose image this
    // panel deletes, composing or not) and the end of composing.
    void UpdateObserver(int code, void* data) override;
    // Reacts to a result of the composite: the size message for -9, a cleared preview for any failure.
    void showMessageBox(ZVIMG_RETURN_VALUE result);
    // Hands the two spin-box values to the active model as its offset.
    void setOffset();

private slots:
    void on_checkBoxStart_clicked(bool checked);
    void on_pushButtonYMinus_clicked();
    void on_pushButtonYPlus_clicked();
    void on_spinBoxX_valueChanged(int value);
    void on_spinBoxY_valueChanged(int value);
    void on_pushButtonXMinus_clicked();
    void on_pushButtonXPlus_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButtonOrigin_clicked();

private:
    void startOrStop(bool checked);
    void stopByProgram();
    void clearPreview();

    Ui_ZVImgFluorescenceUI* ui;
};

#endif // ZVIMGFLUORESCENCEUI_H
