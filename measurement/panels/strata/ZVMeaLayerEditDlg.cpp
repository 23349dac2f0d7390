/*
 * Names a new layer or renames one through the manager it is given, held as a guarded pointer:
 * once the manager is gone, the line edit stays empty and OK only closes. The constructor fills
 * the line edit with the layer's current name or a proposed one. OK checks the name against every
 * layer before it creates or renames.
 */
#include "ZVMeaLayerEditDlg.h"

#include "ui_ZVMeaLayerEditDlg.h"

#include "ZVMeaPluginsMgr.h"
#include "ZVMessageBox.h"

ZVMeaLayerEditDlg::ZVMeaLayerEditDlg(ZVMeaPluginsMgr* mgr, int index, const QString& title, QWidget* parent)
    : ZVDialog(parent)
    , ui(new Ui_ZVMeaLayerEditDlg)
    , m_pMeaPluginsMgr(mgr)
    , m_iLayerIndex(index)
{
    ui->setupUi(this);
    SetFrameLayout(ui->verticalLayout, title);
    // The form's size is drawn for 96 DPI: a larger font widens the dialog rather than squeeze the name.
    resize(size().expandedTo(sizeHint()));
    initUI();
}

ZVMeaLayerEditDlg::~ZVMeaLayerEditDlg()
{
    delete ui;
}

void ZVMeaLayerEditDlg::initUI()
{
    ZVMeaPluginsMgr* mgr = m_pMeaPluginsMgr.data();
    if (!mgr)
        return;
    if (m_iLayerIndex >= 0) {
        ui->lineEdit->setText(mgr->GetLayerName(m_iLayerIndex));
        return;
    }
    // The proposal continues the last layer's two-digit tail: "Layer03" gives "Layer04" and a tail
    // of "12" gives "Layer13", while a last layer named Background or with no numeric tail gives
    // "Layer01".
    const QString last = mgr->GetLayerName(mgr->GetLayerCount() - 1);
    int next = 1;
    if (last != tr("Background")) {
        bool ok = false;
        const int number = last.right(2).toInt(&ok);
        next = (ok ? number : 0) + 1;
    }
    const QString digits = next <= 9 ? QStringLiteral("0") + QString::number(next) : QString::number(next);
    ui->lineEdit->setText(tr("Layer") + digits);
}

void ZVMeaLayerEditDlg::on_pushButtonCancel_clicked()
{
    close();
}

void ZVMeaLayerEditDlg::on_pushButtonOK_clicked()
{
    ZVMeaPluginsMgr* mgr = m_pMeaPluginsMgr.data();
    if (!mgr) {
        close();
        return;
    }
    const QString name = ui->lineEdit->text();
    for (int i = mgr->GetLayerCount() - 1; i >= 0; --i) {
        if (name == mgr->GetLayerName(i)) {
            ZVMessageBox::about(this, tr("Attention"), tr("Sorry, the layer name has been used."));
            return;
        }
    }
    // An index of -1 from the constructor means a new layer.
    if (m_iLayerIndex < 0)
        mgr->CreateLayer(name);
    else
        mgr->SetLayerName(m_iLayerIndex, name);
    close();
}

#include "moc_ZVMeaLayerEditDlg.cpp"
