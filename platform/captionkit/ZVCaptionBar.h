#ifndef ZVCAPTIONBAR_H
#define ZVCAPTIONBAR_H

#include "captionkit_export.h"

#include <QPoint>
#include <QWidget>

class QAbstractButton;

// The title bar of framed dialogs and panels: a title, an optional close button, and dragging
// that moves the window it belongs to. Its sizes follow the font, so it scales with the DPI.
class CAPTIONKIT_EXPORT ZVCaptionBar : public QWidget
{
    Q_OBJECT

public:
    // Creates a caption without title, close button or dragging.
    explicit ZVCaptionBar(QWidget* parent = nullptr);

    // Sets the title shown to @p title (elided when it does not fit).
    void setTitle(const QString& title);
    // Returns the title.
    QString title() const { return m_strTitle; }
    // Shows or hides the close button.
    void setCloseButtonVisible(bool visible);
    // Returns whether the close button is shown.
    bool isCloseButtonVisible() const;
    // Returns the close button (named "captionCloseButton").
    QAbstractButton* closeButton() const { return m_pCloseButton; }
    // Lets a left-button drag on the caption move its window (only when that is a top-level window).
    void setMovable(bool movable) { m_bMovable = movable; }
    // Returns whether dragging moves the window.
    bool isMovable() const { return m_bMovable; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Emitted when the close button is clicked.
    void sglCloseClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeCloseButton();

    QString m_strTitle;
    QAbstractButton* m_pCloseButton = nullptr;
    bool m_bMovable = false;
    bool m_bDragging = false;
    QPoint m_ptDragOffset; // press position relative to the window's top-left corner
};

#endif // ZVCAPTIONBAR_H
