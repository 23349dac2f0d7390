#ifndef ZVIMAGERENAMEDLG_H
#define ZVIMAGERENAMEDLG_H

#include "stripdeck_export.h"

#include "ZVDialog.h"

#include <QString>

namespace Ui
{
class ZVImageRenameDlg;
}

// Asks for the new base name of an image file, under the caption "Rename".
class STRIPDECK_EXPORT ZVImageRenameDlg : public ZVDialog
{
    Q_OBJECT

public:
    // Builds the dialog with @p oldName in its name field.
    explicit ZVImageRenameDlg(const QString& oldName, QWidget* parent = nullptr);
    ~ZVImageRenameDlg() override;

    // Returns the name field's text as typed.
    QString GetNewName() const;

private slots:
    void on_pushButton_2_clicked();

private:
    Ui::ZVImageRenameDlg* ui;
};

#endif // ZVIMAGERENAMEDLG_H
