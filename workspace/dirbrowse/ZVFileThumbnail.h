#ifndef ZVFILETHUMBNAIL_H
#define ZVFILETHUMBNAIL_H

#include "dirbrowse_export.h"

#include <QFrame>
#include <QList>
#include <QString>

class ZVThumbnailScrollArea;

namespace Ui
{
class ZVFileThumbnail;
}

// The folder browser panel: a path line with favourite and up buttons, a tile-size choice, the
// grid of the current folder's tiles and a Merge button.
class DIRBROWSE_EXPORT ZVFileThumbnail : public QFrame
{
    Q_OBJECT

public:
    // Builds the panel with an empty grid, size type Small and a hidden Merge button.
    explicit ZVFileThumbnail(QWidget* parent = nullptr);
    ~ZVFileThumbnail() override;

    // Connects the grid's requests to open an image to slotAddToThumbnailList(QString) of
    // @p list, the strip of opened images; a null list is ignored.
    void ConnectWithThumbnailList(QWidget* list);
    // Returns the grid.
    ZVThumbnailScrollArea* GetThumbnailScrollArea() const { return m_pThumbnailScrollArea; }

signals:
    void sglAddFavoritesItem(const QString& path);
    void sglMergeImages(const QList<QString>& pathList);
    // The grid opened the folder @p path (from the host, a folder tile, Cd Up or the path line).
    void sglFolderOpened(const QString& path);

public slots:
    // Shows @p path in the path line and opens it in the grid.
    void slotOpenFileDirectory(const QString& path);
    // Shows @p path in the path line.
    void slotSetCurrentDirectory(const QString& path);
    // Enables the Merge button again.
    void slotMergeFinished();
    // Shows or hides the Merge button.
    void slotSetMergeButtonVisible(bool visible);

private slots:
    void on_pushButtonFavorites_clicked();
    void on_pushButtonDirCdUp_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void on_pushButtonMerge_clicked();
    void on_lineEdit_returnPressed();

private:
    // Shows @p path in the path line, with the whole path as its tool tip.
    void showPath(const QString& path);

    Ui::ZVFileThumbnail* ui;
    ZVThumbnailScrollArea* m_pThumbnailScrollArea = nullptr;
};

#endif // ZVFILETHUMBNAIL_H
