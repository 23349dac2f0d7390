#ifndef ZVTHUMBNAIL_H
#define ZVTHUMBNAIL_H

#include "dirbrowse_export.h"

#include <QFrame>
#include <QString>

class QFontMetricsF;
class QImage;
class QPoint;

namespace Ui
{
class ZVThumbnail;
}

// One tile of the folder browser: a picture (an image control, or a button for a folder) above
// the entry's name. The tile's tool tip is the entry's full path.
class DIRBROWSE_EXPORT ZVThumbnail : public QFrame
{
    Q_OBJECT

public:
    // The kinds of entry a tile shows, as the folder loader's signal carries them.
    enum ZVThumbnailType
    {
        FolderThumbnail = 0,
        ImageThumbnail = 1, // also DICOM files
        VideoThumbnail = 2
    };

    enum StyleSheetType
    {
        StyleHover = 0,
        StyleSelected = 1,
        StyleNormal = 2
    };

    // Builds the tile of @p path; for image and video tiles the picture is copied from @p image
    // (a null pointer or a null image leaves the control's white default), no pointer is kept.
    ZVThumbnail(const QString& path, QImage* image, int type, QWidget* parent = nullptr);
    ~ZVThumbnail() override;

    // Returns the entry's full path (the tool tip).
    QString GetPath() const { return toolTip(); }
    // Returns the tile type the tile was built with.
    int GetType() const { return m_iType; }
    // Returns the picture widget: the folder button or the image control.
    QWidget* GetPictureWidget() const { return m_pPictureWidget; }
    // Shows an empty frame in place of the picture of an image or video tile until SetPicture.
    void SetPictureWaiting();
    // Returns true while the tile waits for its picture.
    bool IsPictureWaiting() const;
    // Shows a copy of @p image and ends the wait; a null pointer or a null image leaves the
    // white default of an unreadable file. Folder tiles ignore it. The picture is painted with the
    // next update when @p paint is true; a tile out of sight needs none.
    void SetPicture(const QImage* image, bool paint = true);

    // Stores @p select and applies the selected or the normal style.
    void SetThumbnailSelect(bool select);
    // Returns whether the tile is selected.
    bool IsThumbnailSelected() const { return m_bSelected; }
    // Applies the style @p type; hover and normal leave a selected tile as it is.
    void setThumbnailStyleSheet(StyleSheetType type);

    // Returns the text view's current height.
    int GetTextHeight() const;
    // Fixes the text view's height to @p h.
    void SetTextHeight(int h);
    // Returns the tile's height without its text: margins, picture height and spacing.
    int GetHeightExceptText() const;
    // Fixes the picture's height to the picture height of the current tile width, then sets
    // the icon sizes.
    void ResizeImageHeight();
    // Sets the folder and video icon sizes of the current tile width on the picture widget.
    void setFolderIconSize();

    // Returns the picture height of the current tile width: the integer part of 0.75 times it.
    static int PictureHeight();
    // Returns @p name laid out in lines no wider than @p width for @p metrics: whole on one line
    // when it fits, otherwise broken after blanks, '_' and '-', before a '.' where a word is
    // still too wide, and between letters only where a part is wider than a line, never inside
    // a number (one wider than a line is elided in its middle).
    static QString WrapName(const QString& name, const QFontMetricsF& metrics, qreal width);

    // The tile width in pixels that all tiles and the grid use.
    static int thumbnailWidth;

signals:
    void sglDoubleClickThumbnail(QObject* object, const QString& path);
    void sglShowMenu(const QPoint& pt);
    void sglThumbnailClicked(QObject* object, const QPoint& pt);
    void sglResizeAll();

public slots:
    // Grows the text view by @p max so the whole name shows, then emits sglResizeAll().
    void slotTextEditVerticalScrollBarRangeChanged(int min, int max);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initUI();
    void press(Qt::MouseButton button, const QPoint& pos);
    // Lays the name out again for the text view's width.
    void layoutName();
    void centreText();

    Ui::ZVThumbnail* ui;
    QWidget* m_pPictureWidget = nullptr;
    bool m_bSelected = false;
    int m_iType = FolderThumbnail;
    QString m_strName;     // the file name shown
    int m_iNameWidth = -1; // the width the name was last laid out for
};

#endif // ZVTHUMBNAIL_H
