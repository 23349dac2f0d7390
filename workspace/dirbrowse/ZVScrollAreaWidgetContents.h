#ifndef ZVSCROLLAREAWIDGETCONTENTS_H
#define ZVSCROLLAREAWIDGETCONTENTS_H

#include "dirbrowse_export.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

class QFrame;

// The content widget of the folder browser's grid: a press on its background opens the context
// menu (right button) or starts a rubber band, shown by the mask frame "ZVMaskFrame".
class DIRBROWSE_EXPORT ZVScrollAreaWidgetContents : public QWidget
{
    Q_OBJECT

public:
    // Constructs the content widget with a hidden mask of 200 x 100 at the origin.
    explicit ZVScrollAreaWidgetContents(QWidget* parent = nullptr);

    // Returns the press flag: set by a press on the background, cleared by a tile click.
    bool IsPressed() const { return m_bPressed; }
    // Sets the press flag to @p pressed.
    void SetPressed(bool pressed) { m_bPressed = pressed; }
    // Returns the mask frame.
    QFrame* GetMaskFrame() const { return m_pMaskFrame; }

signals:
    void sglShowMenu(const QPoint& pt);
    void sglSelectRect(const QRect& rect);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Applies the rectangle of the start and current points to the mask and emits sglSelectRect.
    void setMaskGeometry();

private:
    QFrame* m_pMaskFrame = nullptr;
    bool m_bPressed = false;
    QPoint m_ptStart;
    QPoint m_ptCurrent;
};

#endif // ZVSCROLLAREAWIDGETCONTENTS_H
