#ifndef ZVSTARTWIDGET_H
#define ZVSTARTWIDGET_H

#include <QFrame>
#include <QPoint>
#include <QSize>

// The frameless start window: plays the animated start picture in the middle of the desktop.
class ZVStartWidget : public QFrame
{
    Q_OBJECT

public:
    // Builds the window with its picture, starts the animation, shows the window and centres it
    // on the whole desktop.
    explicit ZVStartWidget(QWidget* parent = nullptr);

    // Returns the top left corner that centres a window of size @p window on a desktop of size
    // @p desktop (integer halves, truncated toward zero).
    static QPoint centredPosition(const QSize& desktop, const QSize& window);
};

#endif // ZVSTARTWIDGET_H
