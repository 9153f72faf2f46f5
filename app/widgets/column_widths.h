// Columns wide enough for what they can hold. A grid's model tells, through the header's
// kWidestTextRole, the widest texts a column can show (from its field's width and kind, not
// from the rows loaded); each column is made wide enough for them and for its title.
#pragma once

#include <Qt>

class QTableView;

namespace durafin::app {

// Header data of a column (horizontal): a QStringList of the widest texts it can show.
inline constexpr int kWidestTextRole = Qt::UserRole + 1;

// The width a column needs: its widest texts and its title, with the cell margins.
int needed_width(const QTableView& grid, int column);

// Sets every column to the width it needs.
void fit_columns(QTableView& grid);

// Widens the columns narrower than they need (a remembered layout may be older and narrower).
void widen_columns(QTableView& grid);

}  // namespace durafin::app
