#ifndef ZVMEAPROPERTYUI_H
#define ZVMEAPROPERTYUI_H

#include "ZVMeaPropertyPane.h"
#include "ZVMeaRecords.h"

class Ui_ZVMeaPropertyUI;

// The draw-property panel: line width, style and colour of new graphics, font, text colour and
// background of their labels, the name of the current graphics, whether names are drawn and the
// decimals of shown values. A draw edit becomes the style of new graphics (saved) and restyles
// the current graphics of the panel's view.
class ZVMeaPropertyUI : public ZVMeaPropertyPane
{
    Q_OBJECT

public:
    // Creates the panel with its rows; they are filled by the first refresh.
    explicit ZVMeaPropertyUI(QWidget* parent = nullptr);
    ~ZVMeaPropertyUI() override;

    // Shows the style of new graphics, the precision and the current graphics' name; does
    // nothing while the panel is disabled and writes nothing back.
    void UpdateControlUI() override;
    // Enables the Name row and refreshes on a selection or a change of the graphics.
    void UpdateObserver(int code, void* data) override;

private slots:
    void valueChanged(QtProperty* property, const QVariant& value);
    void on_pushButtonApplyAll_clicked();
    void on_pushButtonDefault_clicked();

private:
    void initUI();
    void initGlobalProperty();
    void initGraphicsProperty();
    void initDataInfoProperty();
    void readDrawProperty();
    void commitDrawProperty();
    void renameCurrentGraphics(const QString& name);

    Ui_ZVMeaPropertyUI* ui;
    _tagZVGRAPH_DRAW_PROP m_tGrpDrawProp;
    _tagZVDATAINFO_DRAW_PROP m_tDataInfoDrawProp;
    bool m_bSyncProperty = true;
};

#endif // ZVMEAPROPERTYUI_H
