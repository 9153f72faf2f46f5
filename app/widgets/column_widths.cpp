/*
 * Computes column widths from the model's header data. Each column gets the larger of two widths:
 * its widest kWidestTextRole text in the grid's font plus kCellMargin, or its title in the
 * header's font plus kTitleMargin.
 */
#include "app/widgets/column_widths.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

#include <algorithm>

namespace durafin::app {

namespace {

// Room for the cell's frame and margins and for the sort arrow of a title.
constexpr int kCellMargin = 12;
constexpr int kTitleMargin = 24;

}  // namespace

int needed_width(const QTableView& grid, int column) {
    const QAbstractItemModel* model = grid.model();
    if (!model) return 0;
    const QFontMetrics cells(grid.font());
    int width = 0;
    for (const QString& text : model->headerData(column, Qt::Horizontal, kWidestTextRole).toStringList())
        width = std::max(width, cells.horizontalAdvance(text) + kCellMargin);
    const QFontMetrics titles(grid.horizontalHeader()->font());
    const QString title = model->headerData(column, Qt::Horizontal).toString();
    // For example, texts 80 and 95 pixels wide and a 60-pixel title give max(95 + 12, 60 + 24) =
    // 107.
    return std::max(width, titles.horizontalAdvance(title) + kTitleMargin);
}

void fit_columns(QTableView& grid) {
    if (!grid.model()) return;
    for (int c = 0; c < grid.model()->columnCount(); ++c) grid.setColumnWidth(c, needed_width(grid, c));
}

void widen_columns(QTableView& grid) {
    if (!grid.model()) return;
    // Columns already wider than needed, such as ones the user dragged wider, keep their width.
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        grid.setColumnWidth(c, std::max(grid.columnWidth(c), needed_width(grid, c)));
}

}  // namespace durafin::app
