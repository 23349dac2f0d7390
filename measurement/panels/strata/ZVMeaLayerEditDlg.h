#ifndef ZVMEALAYEREDITDLG_H
#define ZVMEALAYEREDITDLG_H

#include "ZVDialog.h"

#include <QPointer>

class Ui_ZVMeaLayerEditDlg;
class ZVMeaPluginsMgr;

// The dialog that names a new layer or renames one. OK refuses a name that any layer already
// has (exactly, letter case counts) and keeps the dialog open; otherwise it creates or renames
// the layer and closes.
class ZVMeaLayerEditDlg : public ZVDialog
{
    Q_OBJECT

public:
    // Creates the dialog for layer @p index of @p mgr (-1: a new layer) under @p title, with the
    // proposed or current name in its line edit.
    ZVMeaLayerEditDlg(ZVMeaPluginsMgr* mgr, int index, const QString& title, QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVMeaLayerEditDlg() override;

private slots:
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();

private:
    void initUI();

    Ui_ZVMeaLayerEditDlg* ui;
    QPointer<ZVMeaPluginsMgr> m_pMeaPluginsMgr; // not owned; null once its view closed
    int m_iLayerIndex;                          // -1 for a new layer
};

#endif // ZVMEALAYEREDITDLG_H
