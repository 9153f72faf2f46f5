/*
 * Turns a table view's selection into tab-separated text and binds it to the copy shortcut.
 * selected_cells_text gathers the selected cells, or the current cell when nothing is selected.
 * shown_sections reduces their rows and columns to the shown ones in screen order. The result is a
 * rectangle over those rows and columns in which unselected cells are empty.
 */
#include "app/widgets/grid_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QStringList>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace durafin::app {

namespace {

// The rows or columns among `sections` that the grid shows, once each, in the order it shows them.
std::vector<int> shown_sections(const QHeaderView& header, std::vector<int> sections) {
    // Each selected cell adds its row or column, so sorting and then unique leaves each number
    // once. The last sort follows the header's visual order, where sections may have been moved.
    std::sort(sections.begin(), sections.end());
    sections.erase(std::unique(sections.begin(), sections.end()), sections.end());
    std::erase_if(sections, [&](int section) { return header.isSectionHidden(section); });
    std::sort(sections.begin(), sections.end(),
              [&](int a, int b) { return header.visualIndex(a) < header.visualIndex(b); });
    return sections;
}

// A cell's shown text on one line of one cell: tabs and line breaks become blanks.
QString one_cell(const QModelIndex& index) {
    QString text = index.data(Qt::DisplayRole).toString();
    // Without this, a tab or line break inside a cell would split it into extra columns or lines
    // of the copied text.
    for (QChar& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

QString selected_cells_text(const QTableView& grid) {
    const QAbstractItemModel* model = grid.model();
    const QItemSelectionModel* selection = grid.selectionModel();
    if (!model || !selection) return {};
    QModelIndexList cells = selection->selectedIndexes();
    const bool only_current = cells.isEmpty();
    if (only_current && grid.currentIndex().isValid()) cells << grid.currentIndex();
    if (cells.isEmpty()) return {};

    std::vector<int> row_numbers, column_numbers;
    for (const QModelIndex& cell : cells) row_numbers.push_back(cell.row());
    const std::vector<int> rows = shown_sections(*grid.verticalHeader(), row_numbers);
    if (rows.empty()) return {};
    // Rows count as whole only when every shown row is fully selected; then all model columns are
    // copied and the titles lead.
    const bool whole_rows =
        !only_current && std::all_of(rows.begin(), rows.end(), [&](int r) { return selection->isRowSelected(r); });
    if (whole_rows) {
        for (int c = 0; c < model->columnCount(); ++c) column_numbers.push_back(c);
    } else {
        for (const QModelIndex& cell : cells) column_numbers.push_back(cell.column());
    }
    const std::vector<int> columns = shown_sections(*grid.horizontalHeader(), column_numbers);
    auto copied = [&](const QModelIndex& cell) {
        // Cells inside the rectangle but outside the selection still take their place as empty
        // texts, which keeps the columns aligned. For example, cells (0,0)=a and (1,1)=d give
        // "a\t" and "\td".
        return whole_rows || (only_current ? cell == grid.currentIndex() : selection->isSelected(cell));
    };

    QStringList lines;
    if (whole_rows) {
        QStringList titles;
        for (int c : columns) titles << model->headerData(c, Qt::Horizontal).toString();
        lines << titles.join('\t');
    }
    for (int r : rows) {
        QStringList line;
        for (int c : columns) {
            const QModelIndex cell = model->index(r, c);
            line << (copied(cell) ? one_cell(cell) : QString());
        }
        lines << line.join('\t');
    }
    return lines.join('\n');
}

void copy_on_ctrl_c(QTableView* grid) {
    auto* copy = new QShortcut(QKeySequence::Copy, grid);
    // The shortcut fires while the grid or one of its children has focus, and not from other
    // widgets in the window.
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(copy, &QShortcut::activated, grid, [grid] {
        const QString text = selected_cells_text(*grid);
        // An empty text leaves the clipboard as it was.
        if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
    });
}

}  // namespace durafin::app
