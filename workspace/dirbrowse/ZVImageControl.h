#ifndef ZVIMAGECONTROL_H
#define ZVIMAGECONTROL_H

#include "dirbrowse_export.h"

#include <QBrush>
#include <QFrame>
#include <QPixmap>

class QImage;

// The picture of an image or video tile: a pixmap drawn on a background brush at a scale or
// fitted into the widget.
class DIRBROWSE_EXPORT ZVImageControl : public QFrame
{
    Q_OBJECT

public:
    enum ZVShowMode
    {
        ShowTopLeft = 0,   // drawn at the top left at the scale
        ShowCentred = 1,   // centred at the scale
        ShowFitted = 2,    // fitted into the widget keeping the aspect ratio, centred
        ShowFixedSize = 3  // as ShowTopLeft, the widget fixed to the pixmap size times the scale
    };

    // Constructs a control showing a white 80 x 50 pixmap fitted, at scale 1, on white.
    explicit ZVImageControl(QWidget* parent = nullptr);

    // Sets the show mode to @p mode; ShowFixedSize fixes the widget's size, any other mode frees it.
    void SetMode(ZVShowMode mode);
    // Returns the show mode.
    ZVShowMode GetMode() const { return m_eShowMode; }
    // Returns the scale, always within [0.01, 100].
    double GetScale() const { return m_dScale; }
    // Returns the pixmap shown.
    const QPixmap& GetPixmap() const { return m_pixmap; }
    // Returns the background brush.
    QBrush GetBackground() const { return m_brush; }
    // Shows an empty frame in place of the pixmap while @p waiting is true: the picture is still
    // being made. setImage ends it.
    void SetWaiting(bool waiting);
    // Returns true while the empty frame is shown.
    bool IsWaiting() const { return m_bWaiting; }
    // Ends the wait and shows @p image at scale 1 (a null image keeps the pixmap), as setImage
    // does, but paints it only when @p paint is true; a picture out of sight needs no painting,
    // and the next one that brings it into sight paints it.
    void SetPicture(const QImage& image, bool paint);

public slots:
    // Shows @p image at @p scale (clamped to [0.01, 100]) and returns true; a null image changes
    // nothing and returns false.
    bool setImage(QImage& image, double scale = 1.0);
    // Sets the background brush to @p brush.
    void setBackground(QBrush brush);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fixSizeToPixmap();

    QPixmap m_pixmap;
    double m_dScale = 1.0;
    ZVShowMode m_eShowMode = ShowFitted;
    QBrush m_brush;
    bool m_bWaiting = false;
};

#endif // ZVIMAGECONTROL_H
