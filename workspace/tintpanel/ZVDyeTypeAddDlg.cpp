/*
 * A dialog that asks for a new custom dye type's name. It checks the name against its own copy of
 * the existing names, and accepts with result 1 only once the name passes.
 */
#include "ZVDyeTypeAddDlg.h"

#include "ui_ZVDyeTypeAddDlg.h"

#include "ZVMessageBox.h"

ZVDyeTypeAddDlg::ZVDyeTypeAddDlg(QMap<QString, QColor>& customMap, const QString& title, QWidget* parent)
    : ZVDialog(parent)
    , ui(new Ui_ZVDyeTypeAddDlg)
    , m_mapCustom(customMap)
{
    ui->setupUi(this);
    SetFrameLayout(ui->horizontalLayout, title);
    // The design size leaves the name field a sliver between the form's wide margins.
    resize(size().expandedTo(sizeHint()));
}

ZVDyeTypeAddDlg::~ZVDyeTypeAddDlg()
{
    delete ui;
}

QString ZVDyeTypeAddDlg::GetCustomDyeTypeName()
{
    return ui->lineEdit->text();
}

void ZVDyeTypeAddDlg::on_pushButtonAdd_clicked()
{
    const QString name = ui->lineEdit->text();
    if (name.isEmpty()) {
        ZVMessageBox::about(this, tr("Warning"), tr("Please enter a type Name."));
        return;
    }
    // The lookup uses the copy taken at construction, so a name added elsewhere while the dialog
    // is open is not seen here.
    if (m_mapCustom.contains(name)) {
        ZVMessageBox::about(this, tr("Warning"), tr("Name already exists."));
        return;
    }
    // Callers test the result of exec() against 1 to know the name was accepted.
    done(1);
    close();
}

#include "moc_ZVDyeTypeAddDlg.cpp"
