// Ctrl+C in a grid copies the selected cells as tab-separated text, as every desktop user
// expects: one line per row, the texts the grid shows, in the order it shows them; when
// whole rows are selected, the column titles come first. A cell being edited keeps its own
// Ctrl+C (its text box takes the key first).
#pragma once

#include <QString>

class QTableView;

namespace durafin::app {

// Makes Ctrl+C in `grid` copy its selection to the clipboard.
void copy_on_ctrl_c(QTableView* grid);

// The text Ctrl+C puts on the clipboard: the selected cells, or the current cell when
// nothing is selected; empty when the grid has neither.
QString selected_cells_text(const QTableView& grid);

}  // namespace durafin::app
