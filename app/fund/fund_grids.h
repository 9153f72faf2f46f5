// Read-only grids over query results on the fund pages: titled columns and a trailing row
// id column that stays hidden.
#pragma once

#include <QTableView>

#include <string>
#include <vector>

#include "app/models/query_model.h"

namespace durafin::app {

// Shows a result whose last column is a row id: the first columns titled, the row id hidden,
// every column wide enough for its values.
void show_query(QTableView& grid, QueryModel& model, const tables::QueryResult& result,
                const std::vector<std::string>& titles);

// The row id (last column) of the grid's current row; 0 when there is none.
std::int64_t current_row_id(const QTableView& grid, const QueryModel& model);

}  // namespace durafin::app
