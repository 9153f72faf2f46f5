// An editable grid model over a table cursor: one row per row of the cursor's order and
// filter, one column per chosen field. A typed value goes into the cursor's edit buffer at
// once (a value that does not fit its field shows its message and is refused); the edited
// row is written when the grid's current row moves to another row, as a grid over a table
// does. Until the next reload a written row keeps its place, even when its key changed.
//
// The model holds the row ids of the order, not the rows: a row's values are read when the
// grid shows it, a block of rows at a time, and only the blocks shown last are kept. So a
// grid over a table of 100,000 rows opens at once and holds a few hundred rows.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "core/common/display.h"
#include "core/common/prompter.h"
#include "core/tables/table.h"

class QLineEdit;
class QTableView;

namespace durafin::app {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        std::string field;
        QString title;
        int decimals = -1;                // a number field shown with this many decimals (money: 2); -1 by its kind
        bool money_on_cash_rows = false;  // a quantity that is money on cash and total rows ("xj", "zzc", "zzz")
    };

    // Shows `columns` of the table (every field under its own name when empty).
    TableModel(tables::Table& table, tables::Database& db, Prompter& prompter, std::vector<Column> columns = {},
               QObject* parent = nullptr);

    // Writes a pending edit, then reads the rows of the cursor again.
    void reload();
    // Writes the edited or appended row; gives false when writing failed (its message has
    // been shown and the edit is dropped).
    bool commit();
    bool editing() const { return editing_row_ >= 0; }

    // Appends an empty row at the end for typing; gives its row number.
    int append_row();
    // Deletes a row (writing a pending edit of another row first).
    void remove_row(int row);

    // The values of a row as the grid shows them, and its row id (0 for a row being appended).
    tables::Record record(int row) const { return shown(row); }
    std::int64_t row_id(int row) const { return ids_.at(static_cast<size_t>(row)); }
    // The grid row of a row id; -1 when the model does not list it.
    int row_of(std::int64_t id) const;

    // The width of a text column's field in GBK bytes (0 for other columns), where its editor stops.
    int text_width(int column) const;
    // Whether a column is a yes/no field, shown and typed as "是"/"否".
    bool yes_no(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // A click on a column title sorts the rows shown (a pending edit is written first); the
    // table's own order comes back with the next reading.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

public slots:
    // The grid's current row has moved: a row left with pending edits is written.
    void current_row_changed(const QModelIndex& current, const QModelIndex& previous);

private:
    struct Block {
        size_t number;
        std::vector<tables::Record> rows;
    };

    const tables::Record& shown(int row) const;
    Figure figure(const Column& column) const;  // the kind of figure a number column shows
    std::string typed_text(const tables::Record& r, const std::string& field) const;
    void store(int row, const tables::Record& values);  // the values of a row written or read again
    bool cursor_on(std::int64_t id);
    void drop_appended_row();

    tables::Table& table_;
    tables::Database& db_;
    Prompter& prompter_;
    std::vector<Column> columns_;
    std::vector<std::int64_t> ids_;         // the rows in the cursor's order
    mutable std::list<Block> blocks_;       // rows read for the grid, the most recently shown first
    std::optional<tables::Record> edited_;  // the values of the row being edited or appended
    int editing_row_ = -1;                  // the row whose edit or append is pending
    bool modified_ = false;                 // something was typed into it
};

// Binds a grid to the model so that leaving a row writes its edits; a cell's editor stops at
// its field's width, and a yes/no field is edited by choosing 是 or 否.
void bind_grid(QTableView& grid, TableModel& model);

// Makes a box stop at the width of the field it edits.
void stop_at_width(QLineEdit& box, const tables::TableDef& table, std::string_view field);

// Appends an empty row to the grid's table and opens its first cell for typing.
void append_and_edit(QTableView& grid, TableModel& model);

}  // namespace durafin::app
