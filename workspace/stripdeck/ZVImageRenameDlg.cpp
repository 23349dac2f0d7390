#include "ZVImageRenameDlg.h"
#include "ui_ZVImageRenameDlg.h"

ZVImageRenameDlg::ZVImageRenameDlg(const QString& oldName, QWidget* parent)
    : ZVDialog(parent)
    , ui(new Ui::ZVImageRenameDlg)
{
    ui->setupUi(this);
    ui->lineEdit->setText(oldName);
    SetFrameLayout(ui->gridLayout, tr("Rename"));
    // The form's size is designed for 96 DPI; larger text widens the dialog to what it needs.
    resize(size().expandedTo(sizeHint()));
}

ZVImageRenameDlg::~ZVImageRenameDlg()
{
    delete ui;
}

QString ZVImageRenameDlg::GetNewName() const
{
    return ui->lineEdit->text();
}

void ZVImageRenameDlg::on_pushButton_2_clicked()
{
    done(1);
}

#include "moc_ZVImageRenameDlg.cpp"
