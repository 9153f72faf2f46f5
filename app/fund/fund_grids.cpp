#include "app/fund/fund_grids.h"

#include <QHeaderView>

namespace durafin::app {

QTableView* query_grid(QueryModel& model, const char* name) {
    auto* grid = new QTableView;
    grid->setObjectName(name);
    grid->setModel(&model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    return grid;
}

void show_query(QTableView& grid, QueryModel& model, const tables::QueryResult& result,
                const std::vector<std::string>& titles) {
    model.set_result(result, titles);
    if (model.columnCount() > 0) grid.setColumnHidden(model.columnCount() - 1, true);
}

std::int64_t current_row_id(const QTableView& grid, const QueryModel& model) {
    const QModelIndex at = grid.currentIndex();
    if (!at.isValid() || model.columnCount() == 0) return 0;
    const tables::QueryResult& r = model.result();
    return static_cast<std::int64_t>(r.number(model.source_row(at.row()), r.columns.back()));
}

}  // namespace durafin::app
