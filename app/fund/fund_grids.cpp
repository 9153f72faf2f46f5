/*
 * Two helpers that the fund pages share for grids over a QueryModel whose last column is a row id:
 * one loads a result and hides that column, the other reads it back for the current row.
 */
#include "app/fund/fund_grids.h"

#include "app/widgets/column_widths.h"

namespace durafin::app {

void show_query(QTableView& grid, QueryModel& model, const tables::QueryResult& result,
                const std::vector<std::string>& titles) {
    model.set_result(result, titles);
    // Only the last column is hidden, whatever its name, so callers must put the row id last.
    if (model.columnCount() > 0) grid.setColumnHidden(model.columnCount() - 1, true);
    fit_columns(grid);  // each column as wide as the widest value it can show
}

std::int64_t current_row_id(const QTableView& grid, const QueryModel& model) {
    const QModelIndex at = grid.currentIndex();
    if (!at.isValid() || model.columnCount() == 0) return 0;
    const tables::QueryResult& r = model.result();
    // The row id is read by the name of the result's last column at the model's source row, so the
    // mapping still holds when the view order differs.
    return static_cast<std::int64_t>(r.number(model.source_row(at.row()), r.columns.back()));
}

}  // namespace durafin::app
