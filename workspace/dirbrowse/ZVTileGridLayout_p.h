#ifndef ZVTILEGRIDLAYOUT_P_H
#define ZVTILEGRIDLAYOUT_P_H

#include <QGridLayout>
#include <QVector>

#include <climits>

// The grid layout of the folder browser's tiles: a QGridLayout whose cells all have the width of
// the widest tile and each row the height of its tallest, as QGridLayout gives tiles of fixed
// sizes, but which measures and places only the rows from the first one that changed. Tiles are
// added in grid order (row by row), and every tile counts, shown or not yet shown. The grid tells
// it which row changed (MarkDirty); tiles added after the last are found by their count.
class ZVTileGridLayout : public QGridLayout
{
public:
    using QGridLayout::QGridLayout;

    // Measures and places the rows from @p row on again at the next layout.
    void MarkDirty(int row);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* takeAt(int index) override;

private:
    void measure() const;

    mutable QVector<int> m_vecRowHeight;
    mutable QVector<int> m_vecRowTop;
    mutable int m_iDirtyRow = 0;          // the first row to measure again
    mutable int m_iPlaceRow = 0;          // the first row to place again
    mutable int m_iMeasured = 0;          // the tiles measured
    mutable int m_iCellWidth = 0;
    mutable int m_iColumns = 0;
    mutable QSize m_size;
    QRect m_placed;                       // the rectangle the rows were placed in
};

#endif // ZVTILEGRIDLAYOUT_P_H
