#ifndef ZVDYETYPEADDDLG_H
#define ZVDYETYPEADDDLG_H

#include "tintpanel_export.h"

#include "ZVDialog.h"

#include <QColor>
#include <QMap>
#include <QString>

class Ui_ZVDyeTypeAddDlg;

// Asks for the name of a new custom dye type; refuses an empty name and a name that exists.
class TINTPANEL_EXPORT ZVDyeTypeAddDlg : public ZVDialog
{
    Q_OBJECT

public:
    // Creates the dialog titled @p title, keeping a copy of @p customMap (the names that exist).
    ZVDyeTypeAddDlg(QMap<QString, QColor>& customMap, const QString& title, QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVDyeTypeAddDlg() override;

    // Returns the name as typed.
    QString GetCustomDyeTypeName();

private slots:
    void on_pushButtonAdd_clicked();

private:
    Ui_ZVDyeTypeAddDlg* ui;
    QMap<QString, QColor> m_mapCustom;
};

#endif // ZVDYETYPEADDDLG_H
