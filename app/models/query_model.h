// A read-only grid model over the result of a query: one row per result row, the result's
// column names as titles (the leading ones may be replaced), numbers right-aligned and shown
// by the kind of figure their column holds (money, rate, price...; see core/common/display.h),
// every cell's whole text as its tooltip. A click
// on a column title sorts the rows in the view only: row numbers of the result stay as they
// were (source rows), and a new result comes in its own order.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/common/display.h"
#include "core/tables/local_sql.h"

namespace durafin::app {

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows a new result; `titles` replace the titles of the first columns.
    void set_result(const tables::QueryResult& result, std::vector<std::string> titles = {});
    const tables::QueryResult& result() const { return result_; }

    // Numbers of this column show as this kind of figure; a column not set here shows the
    // kind its name gives (figure_of).
    void set_figure(const std::string& column, Figure kind);
    // These number columns are aligned to the left.
    void set_left_aligned(std::set<std::string> columns);

    // The result row shown at a grid row, and the grid row of a result row.
    size_t source_row(int view_row) const { return order_.at(static_cast<size_t>(view_row)); }
    int view_row(size_t source_row) const;

    // Sorts the view by a column (text, or number); a column below 0 restores the result's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString display_text(int row, int column) const;
    Figure figure(int column) const;
    bool amount_column(int column) const;
    bool cash_or_total_row(int row) const;
    QStringList widest_texts(int column) const;

    const tables::Cell& cell(int view_row, int column) const;

    tables::QueryResult result_;
    std::vector<size_t> order_;  // result row of each grid row
    std::vector<std::string> titles_;
    std::map<std::string, Figure> figures_;
    std::set<std::string> left_aligned_;
};

}  // namespace durafin::app
