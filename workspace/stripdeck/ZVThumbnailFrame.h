#ifndef ZVTHUMBNAILFRAME_H
#define ZVTHUMBNAILFRAME_H

#include "stripdeck_export.h"

#include <QFrame>
#include <QPixmap>
#include <QString>

class QPushButton;

// One tile of the strip of opened images: a frame whose background is the thumbnail picture,
// with a check button (image), a count button (capture group) or a play button (video). Its
// parent is the background frame that the strip makes for it and that shows its state.
class STRIPDECK_EXPORT ZVThumbnailFrame : public QFrame
{
    Q_OBJECT

public:
    // The kinds of tile, as the strip numbers them.
    enum ZVThumbnailType
    {
        ImageThumbnail = 0,
        CaptureThumbnail = 1,
        VideoThumbnail = 2
    };

    // Builds the tile of @p path showing @p pixmap; @p count labels a capture group. The new tile
    // becomes the highlighted one.
    ZVThumbnailFrame(const QString& path, const QPixmap& pixmap, int type, int count, QWidget* parent);
    ~ZVThumbnailFrame() override;

    // Makes @p pixmap the tile's background and its size.
    void setBackgroundImage(const QPixmap& pixmap);
    // Builds the buttons of the tile's type.
    void initUI();
    // Builds the check button of an image tile.
    void initImageUI();
    // Builds the count button of a capture-group tile.
    void initContinueCaptureImageUI();
    // Builds the play button of a video tile.
    void initVideoUI();
    // Makes this tile the highlighted one and the previous one plain.
    void activateThumbnail();
    // Gives up the highlight when this tile holds it; its background frame turns plain.
    void deactivateThumbnail();
    // Sets the opened state; opening gives the tile the next image key.
    void SetImageOpenedState(bool opened);
    // Gives the tile's file the base name @p name (folder and suffix kept); returns false, and
    // touches nothing, for a refused name or a rename the file system refuses.
    bool RenameImage(QString name);
    // Sets the check button to @p checked, then acts as a click on it.
    void SetSelectButtonChecked(bool checked);

    // Returns the file path (empty for a tile made from a picture only).
    QString GetImagePath() const { return m_strImagePath; }
    // Returns the tile type.
    int GetThumbnailType() const { return m_iThumbnailType; }
    // Returns the number of captured files of a capture group, else 0.
    int GetCaptureCount() const { return m_iCaptureCount; }
    // Returns whether the image is open as a view.
    bool IsImageOpened() const { return m_bOpened; }
    // Returns the image key, -1 before the first opening.
    int GetImageKey() const { return m_iImageKey; }
    // Returns the width of the current background picture.
    int GetPixmapWidth() const { return m_iPixmapWidth; }
    // Returns the picture the tile was made with.
    const QPixmap& GetSrcPixmap() const { return *m_pSrcPixmap; }
    // Returns the check button of an image tile, else null.
    QPushButton* GetSelectButton() const { return m_pSelectButton; }

    // The highlighted tile of the process, or null.
    static ZVThumbnailFrame* s_pActiveThumbnail;
    // The number of image openings so far: the source of image keys.
    static int s_openedImgNum;
    // Whether the check buttons of image tiles are hidden.
    static bool s_selectButtonHide;

signals:
    void sglSetCurrentView(QObject* tile);
    void sglShowFileThumbnail(const QString& path);
    void sglShowMenu(const QPoint& pos, QObject* tile);
    void sglSelectButtonChecked(QObject* tile, bool checked);

public slots:
    // Acts on a click of the check button: opens or shows the image, then reports the mark.
    void slotSetThumbnailChecked(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void redraw();
    void styleBackgroundFrame(const char* styleSheet);
    QPushButton* makeOverlayButton(const QString& name, const QString& text);

    QPixmap* m_pSrcPixmap;
    QPushButton* m_pSelectButton = nullptr;
    int m_iThumbnailType;
    int m_iCaptureCount;
    QString m_strImagePath;
    int m_iPixmapWidth = 0;
    bool m_bOpened = true;
    int m_iImageKey = -1;
};

#endif // ZVTHUMBNAILFRAME_H
