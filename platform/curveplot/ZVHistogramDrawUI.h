#ifndef ZVHISTOGRAMDRAWUI_H
#define ZVHISTOGRAMDRAWUI_H

#include "curveplot_export.h"

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QWidget>

// Draws a 256-bin histogram as bars over a grey ramp, with a shadow (left) and a highlight
// (right) marker that the user drags; the area outside the two markers is shaded.
class CURVEPLOT_EXPORT ZVHistogramDrawUI : public QWidget
{
    Q_OBJECT
public:
    // Creates an empty histogram (all bins 0, black) with the markers at 0 and 255.
    explicit ZVHistogramDrawUI(QWidget* parent = nullptr);
    ~ZVHistogramDrawUI() override;

    // Copies the 256 values of @p histogram (null: all 0) and draws them in @p color; 1000 is
    // full height, values outside 0 to 1000 are drawn clamped.
    void SetHistogramData(int* histogram, QColor color);
    // Moves the shadow marker to @p value (clamped to 0..255) without emitting anything.
    void SetLeftVal(int value);
    // Moves the highlight marker to @p value (clamped to 0..255) without emitting anything.
    void SetRightVal(int value);

    // Returns the shadow marker's value.
    int GetLeftVal() const;
    // Returns the highlight marker's value.
    int GetRightVal() const;
    // Returns the 256 values drawn.
    const int* GetHistogramData() const;
    // Returns the colour of the bars.
    QColor GetHistogramColor() const;
    // Returns the rectangle the 256 bars share, bar i covering the i-th 256th of its width.
    QRect GetHistogramRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Emitted while the user drags the shadow marker, with the value under the cursor.
    void sglSetLeftValue(int value);
    // Emitted while the user drags the highlight marker, with the value under the cursor.
    void sglSetRightValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Undecided, Left, Right };

    int handleSize() const;
    int valueAt(int x) const;
    int xOf(int value) const;
    void moveDragged(int value);
    void rebuildPath();

    int m_data[256];
    QColor m_color;
    int m_left = 0;
    int m_right = 255;
    Drag m_drag = Drag::None;
    int m_pressValue = 0;
    QPainterPath m_bars;
    bool m_barsDirty = true;
    QBrush m_barBrush;
    QPixmap m_ramp;
    QPen m_framePen;
    QPen m_markerPen;
    QBrush m_leftHandle;
    QBrush m_rightHandle;
};

#endif // ZVHISTOGRAMDRAWUI_H
