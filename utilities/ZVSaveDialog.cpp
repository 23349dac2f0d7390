#include "ZVSaveDialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QRegularExpression>

QString ZVSaveDialog::GetSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter, QString* selected)
{
    QPointer<QWidget> owner = parent;
    QPointer<QFileDialog> dialog = new QFileDialog(parent, caption, start, filter);
    dialog->setObjectName(QStringLiteral("ZVSaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog adds the default suffix before its overwrite question; a desktop's dialog
    // would ask about the name as typed and then write another file.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (selected && !selected->isEmpty())
        dialog->selectNameFilter(*selected);
    dialog->setDefaultSuffix(FilterSuffix(dialog->selectedNameFilter()));
    QObject::connect(dialog.data(), &QFileDialog::filterSelected, dialog.data(),
                     [d = dialog.data()](const QString& chosen) { d->setDefaultSuffix(FilterSuffix(chosen)); });
    const int result = dialog->exec();
    // A dialog whose parent was destroyed while it ran went with it.
    if (!dialog || (parent && !owner)) {
        delete dialog.data();
        return QString();
    }
    QString path;
    if (result == QDialog::Accepted) {
        path = dialog->selectedFiles().value(0);
        if (selected)
            *selected = dialog->selectedNameFilter();
    }
    delete dialog.data();
    return path;
}

QString ZVSaveDialog::FilterSuffix(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}
