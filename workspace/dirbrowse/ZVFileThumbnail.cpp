/*
 * Ties a path line, Favorites and Cd Up buttons, a tile-size combo box and a Merge button to a
 * ZVThumbnailScrollArea grid. Folder changes from the host, Cd Up or the path line go through
 * slotOpenFileDirectory, which shows the path, loads it in the grid and emits sglFolderOpened. A
 * folder the grid opens on its own arrives through sglSetCurrentDirectory and only updates the
 * path line and the signal. The path line's text is the state that Cd Up and Favorites read.
 */
#include "ZVFileThumbnail.h"
#include "ui_ZVFileThumbnail.h"

#include "ZVThumbnailScrollArea.h"

#include "ZVBusyGuard.h"
#include "ZVMessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

ZVFileThumbnail::ZVFileThumbnail(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::ZVFileThumbnail)
{
    ui->setupUi(this);
    m_pThumbnailScrollArea = new ZVThumbnailScrollArea(this);
    // Inserted at index 1 of the form's vertical layout, after its first item.
    ui->verticalLayout->insertWidget(1, m_pThumbnailScrollArea);
    // The first item selects itself, which sets the size type Small through the combo box's slot.
    ui->comboBox->addItem(QIcon(QStringLiteral(":/iconEx/fileSystem/small.png")), tr("Small"));
    ui->comboBox->addItem(QIcon(QStringLiteral(":/iconEx/fileSystem/medium.png")), tr("Medium"));
    ui->comboBox->addItem(QIcon(QStringLiteral(":/iconEx/fileSystem/large.png")), tr("Large"));
    // The grid has already loaded this folder, so the slot only updates the path line and emits,
    // without a second load.
    connect(m_pThumbnailScrollArea, SIGNAL(sglSetCurrentDirectory(QString)), this, SLOT(slotSetCurrentDirectory(QString)));
    // Stays hidden until slotSetMergeButtonVisible(true).
    ui->pushButtonMerge->hide();
}

ZVFileThumbnail::~ZVFileThumbnail()
{
    delete ui;
}

void ZVFileThumbnail::ConnectWithThumbnailList(QWidget* list)
{
    if (!list)
        return;
    // Wired once however often the host calls this, so that an image is never opened twice.
    connect(m_pThumbnailScrollArea, SIGNAL(sglAddToThumbnailList(QString)), list, SLOT(slotAddToThumbnailList(QString)),
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
}

void ZVFileThumbnail::showPath(const QString& path)
{
    ui->lineEdit->setText(path);
    ui->lineEdit->setToolTip(QDir::toNativeSeparators(path));
    // A path longer than the line shows its end: the folder's own name.
    ui->lineEdit->setCursorPosition(path.size());
}

void ZVFileThumbnail::slotOpenFileDirectory(const QString& path)
{
    // A reload that a timer or a posted call asks for while work runs aside waits for its end.
    if (ZVBusyGuard::PostponeWhileAside(this, [this, path] { slotOpenFileDirectory(path); }))
        return;
    // The path is shown before the grid starts loading.
    showPath(path);
    m_pThumbnailScrollArea->LoadFolder(path);
    emit sglFolderOpened(path);
}

void ZVFileThumbnail::slotSetCurrentDirectory(const QString& path)
{
    showPath(path);
    emit sglFolderOpened(path);
}

void ZVFileThumbnail::slotMergeFinished()
{
    ui->pushButtonMerge->setEnabled(true);
}

void ZVFileThumbnail::slotSetMergeButtonVisible(bool visible)
{
    ui->pushButtonMerge->setVisible(visible);
}

void ZVFileThumbnail::on_pushButtonFavorites_clicked()
{
    const QString text = ui->lineEdit->text();
    // An empty line, the texts "Favorites" and "Desktop", and the first desktop location are never
    // emitted as favourites.
    if (text.isEmpty() || text == QLatin1String("Favorites") || text == QLatin1String("Desktop"))
        return;
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    if (!desktops.isEmpty() && text == desktops.first())
        return;
    emit sglAddFavoritesItem(text);
}

void ZVFileThumbnail::on_pushButtonDirCdUp_clicked()
{
    QDir dir(ui->lineEdit->text());
    // cdUp fails at the root or when the parent cannot be entered; then the shown folder stays.
    // For "/home/user" it opens "/home".
    if (!dir.cdUp())
        return;
    slotOpenFileDirectory(dir.absolutePath());
}

void ZVFileThumbnail::on_lineEdit_returnPressed()
{
    const QString typed = ui->lineEdit->text().trimmed();
    QString path = QDir::fromNativeSeparators(typed);
    // Only "~" and "~/..." expand; "~/pics" becomes the home path followed by "/pics", while
    // "~other" stays relative.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, QDir::homePath());
    // A relative path is taken from the folder shown.
    const QString current = m_pThumbnailScrollArea->GetCurrentFolder();
    // For example, "sub" typed while "/data" is shown becomes "/data/sub".
    if (!path.isEmpty() && QDir::isRelativePath(path) && !current.isEmpty())
        path = QDir(current).filePath(path);
    const QFileInfo info(path);
    // A folder that is not executable cannot be entered and falls through to the warning.
    if (!path.isEmpty() && info.isDir() && info.isExecutable()) {
        slotOpenFileDirectory(QDir::cleanPath(info.absoluteFilePath()));
        return;
    }
    if (!typed.isEmpty())
        ZVMessageBox::about(this, tr("Warning"), tr("The folder cannot be opened.") + QLatin1Char('\n') + typed);
    // A failed or empty entry puts the line back to the folder the grid shows.
    showPath(current);
}

void ZVFileThumbnail::on_comboBox_currentIndexChanged(int index)
{
    // The index passes straight through, so the combo box order Small, Medium, Large gives size
    // types 0, 1 and 2.
    m_pThumbnailScrollArea->SetThumbnailSizeType(index);
}

void ZVFileThumbnail::on_pushButtonMerge_clicked()
{
    // Disabled until slotMergeFinished, so a second merge cannot start while one runs.
    ui->pushButtonMerge->setEnabled(false);
    QList<QString> paths;
    m_pThumbnailScrollArea->GetImagePathList(paths);
    emit sglMergeImages(paths);
}

#include "moc_ZVFileThumbnail.cpp"
