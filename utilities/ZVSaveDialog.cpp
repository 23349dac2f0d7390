#include "ZVSaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

namespace
{
// Qt's save dialog, which would add the default suffix only to a typed text without any '.'
// (folders included) and ask about replacing the name before its suffix was settled: this one
// settles the name first and asks about exactly that file.
class SaveFileDialog : public QFileDialog
{
public:
    SaveFileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
        : QFileDialog(parent, caption, start, filter)
    {
    }

    QString m_strChosen;

    // Returns whether the user agreed to replace @p name. The question is a child of this dialog,
    // which goes with its owner: it lives on the heap, so that whoever deletes it first, the
    // question's own end or the owner's, deletes it once; a dialog gone meanwhile answers no.
    bool askReplace(const QString& name)
    {
        const QPointer<SaveFileDialog> self(this);
        QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                                    QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(name),
                                                    QMessageBox::Yes | QMessageBox::No, this);
        box->setDefaultButton(QMessageBox::No);
        const int answer = box->exec();
        delete box.data();
        return self && answer == QMessageBox::Yes;
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // Qt's own handling covers an empty name, "..", and a folder to open.
        if (files.isEmpty() || QFileInfo(files.first()).isDir()) {
            QFileDialog::accept();
            return;
        }
        const QString chosen = ZVSaveDialog::FinalName(files.first(), selectedNameFilter());
        const QFileInfo info(chosen);
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            return;
        }
        if (info.exists() && !askReplace(info.fileName()))
            return;
        m_strChosen = chosen;
        // The question has been asked; Qt's accept closes the dialog without asking again.
        QFileDialog::accept();
    }
};
} // namespace

QString ZVSaveDialog::GetSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter, QString* selected)
{
    QPointer<QWidget> owner = parent;
    QPointer<SaveFileDialog> dialog = new SaveFileDialog(parent, caption, start, filter);
    dialog->setObjectName(QStringLiteral("ZVSaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A desktop's dialog would ask about the name as typed and then another file would be written.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (selected && !selected->isEmpty())
        dialog->selectNameFilter(*selected);
    const int result = dialog->exec();
    // A dialog whose parent was destroyed while it ran went with it.
    if (!dialog || (parent && !owner)) {
        delete dialog.data();
        return QString();
    }
    QString path;
    if (result == QDialog::Accepted && !dialog->m_strChosen.isEmpty()) {
        path = dialog->m_strChosen;
        if (selected)
            *selected = dialog->selectedNameFilter();
    }
    delete dialog.data();
    return path;
}

QString ZVSaveDialog::FinalName(const QString& path, const QString& filter)
{
    const QString suffix = FilterSuffix(filter);
    const QString name = QFileInfo(path).fileName();
    if (suffix.isEmpty() || name.isEmpty())
        return path;
    if (name.endsWith(QLatin1Char('.')))
        return path + suffix;
    if (!name.contains(QLatin1Char('.')))
        return path + QLatin1Char('.') + suffix;
    return path;
}

QString ZVSaveDialog::FilterSuffix(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}
