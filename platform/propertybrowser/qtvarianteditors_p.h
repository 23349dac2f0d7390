#ifndef QTVARIANTEDITORS_P_H
#define QTVARIANTEDITORS_P_H

#include <QColor>
#include <QWidget>

class QLabel;
class QToolButton;

// The editor of colour and font rows: a swatch (colours only), the value as text and a
// button that asks for a new value.
class QtValueButtonEditor : public QWidget
{
    Q_OBJECT
public:
    QtValueButtonEditor(bool showSwatch, QWidget* parent);

    // Shows @p text and, with a swatch, @p color.
    void showValue(const QString& text, const QColor& color);
    // Returns the button that opens the dialog.
    QToolButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect swatchRect() const;

    bool m_showSwatch;
    QColor m_color;
    QLabel* m_text;
    QToolButton* m_button;
};

#endif // QTVARIANTEDITORS_P_H
