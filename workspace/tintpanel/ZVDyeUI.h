#ifndef ZVDYEUI_H
#define ZVDYEUI_H

#include "tintpanel_export.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>

class QGridLayout;
class Ui_ZVDyeUI;

// The dye panel: the user picks the colour that dyes a grey image (preset buttons, the built-in
// fluorophores, a colour dialog or the user's own named dye types) and applies or cancels it.
// The panel dyes nothing itself: it reports every choice through its hooks, which the host's
// subclass overrides. All panels share the custom dye types, kept in an ini file.
class TINTPANEL_EXPORT ZVDyeUI : public QFrame
{
    Q_OBJECT

public:
    // Creates the panel with the current colour (0, 0, 0), joins dyeUIList and loads the custom
    // dye types from customDyeTypeFilePath.
    explicit ZVDyeUI(QWidget* parent = nullptr);
    // Leaves dyeUIList and deletes the form.
    ~ZVDyeUI() override;

    // Sets the hidden optimize box to @p optimize (no click) and makes (@p r, @p g, @p b) current.
    void UpdateUI(int r, int g, int b, bool optimize);
    // Sets the text of the apply button to @p text.
    void SetApplyText(const QString& text);
    // Makes (@p r, @p g, @p b) the current colour when it differs, shows it, selects the
    // fluorophore @p name when the list holds it and reports the colour through DyedTarget.
    void changeDyeColor(int r, int g, int b, QString name);
    // Saves the custom dye types and rebuilds this panel's list of them, ending on the empty item.
    // A failed save says so ("Save dye types failed.", the file and the reason) and every panel
    // then lists what the file holds.
    void updateComboBoxCustomDyeType();
    // Saves the custom dye types and rebuilds the list of every panel (as above on a failure).
    static void updateAllComboBoxCustomDyeType();
    // Returns an icon of a 20 x 20 square of @p color.
    QIcon getColorIcon(const QColor& color);

    // Every panel alive, in construction order.
    static QList<ZVDyeUI*> dyeUIList;
    // The custom dye types by name, shared by all panels.
    static QMap<QString, QColor> customDyeTypeMap;
    // The ini file of the custom dye types, fixed when the library is loaded.
    static QString customDyeTypeFilePath;

protected:
    // Called when the chosen colour changed or the optimize box was clicked; does nothing here.
    virtual void DyedTarget(int r, int g, int b, bool optimize);
    // Called when the apply button was pressed; does nothing here.
    virtual void DyeApply();
    // Called when the cancel button was pressed; does nothing here.
    virtual void DyeCancel();

    // Consumes wheel turns over the two dye lists; keeps the swatches square and the panel
    // around its box of controls; passes every event but those wheel turns on.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Fills the lists and sizes the buttons.
    void initUI();
    // Connects the buttons, lists and the optimize box to their slots.
    void bindConnections();

public slots:
    void slotPushButtonRedClicked();
    void slotPushButtonGreenClicked();
    void slotPushButtonBlueClicked();
    void slotPushButtonYellowClicked();
    void slotPushButtonRoyalblueClicked();
    void slotPushButtonMagentaClicked();
    void slotPushButtonWhiteClicked();
    void slotPushButtonRGBClicked();
    void slotComboBoxDyeTypeTextChanged(const QString& text);
    void slotComboBoxCustomDyeTypeTextChanged(const QString& text);
    void slotCheckBoxOptimizeClicked(bool checked);
    void slotPushButtonApplyClicked();
    void slotPushButtonCancelClicked();
    void slotAddDyeTypeToCustom();
    void slotDeleteDyeTypeToCustom();

private:
    // The side of a swatch, in pixels, and the swatches: the current colour, the presets and
    // the RGB button.
    static int swatchSide();
    QList<QWidget*> swatches() const;
    // Gives the panel at least the room its box of controls takes, with the form's margin.
    void fitToBox();
    void loadCustomDyeTypes();
    // Saves the custom dye types; on a failure tells it above @p parent, reloads them from the
    // file and returns false.
    static bool saveCustomDyeTypes(QWidget* parent);
    // Saves the custom dye types (a failure told above @p parent) and rebuilds every list.
    static void updateAllCustomLists(QWidget* parent);
    static void fillAllCustomLists();
    void fillCustomList();

    QGridLayout* m_pGridLayout;
    Ui_ZVDyeUI* ui;
    int m_nRed;
    int m_nGreen;
    int m_nBlue;
};

#endif // ZVDYEUI_H
