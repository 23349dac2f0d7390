#include "ZVFileThumbnail.h"
#include "ui_ZVFileThumbnail.h"

#include "ZVThumbnailScrollArea.h"

#include <QDir>
#include <QIcon>
#include <QStandardPaths>

ZVFileThumbnail::ZVFileThumbnail(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::ZVFileThumbnail)
{
    ui->setupUi(this);
    m_pThumbnailScrollArea = new ZVThumbnailScrollArea(this);
    ui->verticalLayout->insertWidget(1, m_pThumbnailScrollArea);
    // The first item selects itself, which sets the size type Small through the combo box's slot.
    ui->comboBox->addItem(QIcon(QStringLiteral(":/iconEx/fileSystem/small.png")), tr("Small"));
    ui->comboBox->addItem(QIcon(QStringLiteral(":/iconEx/fileSystem/medium.png")), tr("Medium"));
    ui->comboBox->addItem(QIcon(QStringLiteral(":/iconEx/fileSystem/large.png")), tr("Large"));
    connect(m_pThumbnailScrollArea, SIGNAL(sglSetCurrentDirectory(QString)), this, SLOT(slotSetCurrentDirectory(QString)));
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

void ZVFileThumbnail::slotOpenFileDirectory(const QString& path)
{
    ui->lineEdit->setText(path);
    m_pThumbnailScrollArea->LoadFolder(path);
}

void ZVFileThumbnail::slotSetCurrentDirectory(const QString& path)
{
    ui->lineEdit->setText(path);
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
    if (!dir.cdUp())
        return;
    const QString path = dir.absolutePath();
    ui->lineEdit->setText(path);
    m_pThumbnailScrollArea->LoadFolder(path);
}

void ZVFileThumbnail::on_comboBox_currentIndexChanged(int index)
{
    m_pThumbnailScrollArea->SetThumbnailSizeType(index);
}

void ZVFileThumbnail::on_pushButtonMerge_clicked()
{
    ui->pushButtonMerge->setEnabled(false);
    QList<QString> paths;
    m_pThumbnailScrollArea->GetImagePathList(paths);
    emit sglMergeImages(paths);
}
