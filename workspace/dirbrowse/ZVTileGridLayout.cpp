/*
 * Measures and places the folder browser's tiles in a grid of equal-width cells, and redoes only
 * the rows from the first one that changed. measure() runs lazily from the three size queries and
 * from setGeometry. It turns the dirty row and the tile count into the first tile to measure, then
 * caches the row heights, the row tops and the total size. setGeometry then places the rows from
 * m_iPlaceRow on. Removing an item through takeAt sends both of these back to the first row.
 */
#include "ZVTileGridLayout_p.h"

#include <QWidget>

#include <algorithm>

namespace
{
// Returns the size of the tile @p item, shown or not yet shown: a tile not yet shown still takes
// its place, so that showing it moves nothing.
QSize tileSize(QLayoutItem* item)
{
    // The widget is asked directly, not the layout item, because the item reports an empty hint
    // for a hidden widget. A fixed-size tile gives its fixed size; any other tile gives its hint
    // clamped to its own minimum and maximum.
    const QWidget* widget = item->widget();
    if (!widget)
        return item->sizeHint();
    if (widget->minimumSize() == widget->maximumSize())
        return widget->minimumSize();
    return widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
}
} // namespace

void ZVTileGridLayout::MarkDirty(int row)
{
    m_iDirtyRow = std::min(m_iDirtyRow, std::max(0, row));
}

QLayoutItem* ZVTileGridLayout::takeAt(int index)
{
    // A removal shifts the index of every later tile, so all rows are measured again and the
    // measured count restarts at zero.
    MarkDirty(0);
    m_iMeasured = 0;
    return QGridLayout::takeAt(index);
}

void ZVTileGridLayout::measure() const
{
    const int n = count();
    // Fewer tiles than were measured, without takeAt, leaves no row known to be intact. More tiles
    // make the first new tile's row dirty: with 10 tiles measured in 4 columns, tile 10 lies in
    // row 2.
    if (n < m_iMeasured) {
        m_iDirtyRow = 0;
    } else if (n > m_iMeasured) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        getItemPosition(m_iMeasured, &row, &column, &rowSpan, &columnSpan);
        m_iDirtyRow = std::min(m_iDirtyRow, row);
    }
    if (m_iDirtyRow == INT_MAX)
        return;
    // The tiles are in grid order: the first tile of a row is found from the row's full width,
    // and checked; anything else is measured from the start. A row past the last tile has
    // nothing to measure.
    int first = int(std::min<qint64>(INT_MAX, qint64(m_iDirtyRow) * std::max(1, m_iColumns)));
    if (m_iDirtyRow > 0 && first >= n && n == m_iMeasured) {
        m_iDirtyRow = INT_MAX;
        return;
    }
    if (m_iDirtyRow > 0 && first < n) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        getItemPosition(first, &row, &column, &rowSpan, &columnSpan);
        // If the tile found is not at the dirty row's column 0, the grid order or the column count
        // has changed, so every row is measured again.
        if (row != m_iDirtyRow || column != 0)
            m_iDirtyRow = 0;
    } else if (first >= n) {
        m_iDirtyRow = 0;
    }
    // A full measure restarts the cell width and the column count from zero, since they are maxima
    // over all tiles. A partial measure keeps them, so they can only grow until the next full
    // measure.
    if (m_iDirtyRow == 0) {
        first = 0;
        m_iCellWidth = 0;
        m_iColumns = 0;
    }
    const int rows = rowCount();
    m_vecRowHeight.resize(rows);
    m_vecRowTop.resize(rows);
    std::fill(m_vecRowHeight.begin() + std::min(m_iDirtyRow, rows), m_vecRowHeight.end(), 0);
    // rowCount() can include rows past the last tile, so the height counts only rows that hold a
    // tile.
    int usedRows = m_iDirtyRow;
    for (int i = first; i < n; ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        const QSize hint = tileSize(itemAt(i));
        m_vecRowHeight[row] = std::max(m_vecRowHeight[row], hint.height());
        m_iCellWidth = std::max(m_iCellWidth, hint.width());
        m_iColumns = std::max(m_iColumns, column + 1);
        usedRows = std::max(usedRows, row + 1);
    }
    for (int r = std::min(m_iDirtyRow, rows); r < rows; ++r)
        m_vecRowTop[r] = r == 0 ? 0 : m_vecRowTop[r - 1] + m_vecRowHeight[r - 1] + spacing();
    const int height = usedRows > 0 ? m_vecRowTop[usedRows - 1] + m_vecRowHeight[usedRows - 1] : 0;
    // For example, 4 columns of width 150 with spacing 6 give a width of 618.
    const int width = m_iColumns > 0 ? m_iColumns * m_iCellWidth + (m_iColumns - 1) * spacing() : 0;
    const QMargins margins = contentsMargins();
    m_size = QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
    // Rows that were measured again must also be placed again.
    m_iPlaceRow = std::min(m_iPlaceRow, m_iDirtyRow);
    m_iMeasured = n;
    m_iDirtyRow = INT_MAX;
}

QSize ZVTileGridLayout::sizeHint() const
{
    measure();
    return m_size;
}

QSize ZVTileGridLayout::minimumSize() const
{
    // The minimum and maximum equal the hint, so the parent gives the layout exactly its measured
    // size and never stretches it.
    measure();
    return m_size;
}

QSize ZVTileGridLayout::maximumSize() const
{
    measure();
    return m_size;
}

Qt::Orientations ZVTileGridLayout::expandingDirections() const
{
    return {};
}

bool ZVTileGridLayout::hasHeightForWidth() const
{
    return false;
}

void ZVTileGridLayout::setGeometry(const QRect& rect)
{
    // The cell width is saved before measure() because measuring can widen it, and a wider cell
    // shifts every column.
    QLayout::setGeometry(rect);
    const int cellWidth = m_iCellWidth;
    measure();
    const QRect inner = contentsRect();
    // A moved origin or a changed cell width moves the x of every cell, so all rows are placed
    // again.
    if (inner.topLeft() != m_placed.topLeft() || cellWidth != m_iCellWidth)
        m_iPlaceRow = 0;
    m_placed = inner;
    const int n = count();
    const int first = int(std::min<qint64>(n, qint64(m_iPlaceRow) * std::max(1, m_iColumns)));
    for (int i = first; i < n; ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QLayoutItem* item = itemAt(i);
        const QRect cell(inner.x() + column * (m_iCellWidth + spacing()), inner.y() + m_vecRowTop[row], m_iCellWidth,
                         m_vecRowHeight[row]);
        // A widget keeps its own size at the cell's top-left, cut to the cell; any other item
        // fills the cell.
        if (QWidget* widget = item->widget())
            widget->setGeometry(QRect(cell.topLeft(), tileSize(item).boundedTo(cell.size())));
        else
            item->setGeometry(cell);
    }
    // Nothing is left to place until measure() lowers this again.
    m_iPlaceRow = INT_MAX;
}
