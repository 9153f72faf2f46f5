#include "app/models/table_model.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

#include "app/gui_prompter.h"
#include "core/common/numbers.h"

namespace durafin::app {

using tables::Record;
using tables::Table;

namespace {

bool is_cash_or_total(const Record& r) {
    const std::string code = r.text("CODE");
    return code == "xj" || code == "zzc" || code == "zzz";
}

}  // namespace

TableModel::TableModel(Table& table, tables::Database& db, Prompter& prompter, std::vector<Column> columns,
                       QObject* parent)
    : QAbstractTableModel(parent), table_(table), db_(db), prompter_(prompter), columns_(std::move(columns)) {
    if (columns_.empty())
        for (const auto& f : table_.def().fields) columns_.push_back({f.name, QString::fromStdString(f.name)});
    rows_ = read_rows();
}

std::vector<Record> TableModel::read_rows() {
    table_.refresh();
    std::vector<Record> rows;
    for (table_.first(); !table_.eof(); table_.next()) rows.push_back(table_.current());
    return rows;
}

void TableModel::reload() {
    commit();
    std::vector<Record> rows = read_rows();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

bool TableModel::commit() {
    if (editing_row_ < 0) return true;
    bool appending = table_.state() == Table::State::Insert;
    if (appending && !modified_) {  // an appended row left empty is dropped, not written
        table_.cancel();
        drop_appended_row();
        return true;
    }
    int row = editing_row_;
    editing_row_ = -1;
    modified_ = false;
    bool written = run_command(prompter_, [&] { db_.command([&] { table_.post(); }); });
    if (!written) {
        table_.cancel();
        if (appending) {
            editing_row_ = row;
            drop_appended_row();
        } else {
            rows_[static_cast<size_t>(row)] = table_.current();  // back to the stored values
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
        return false;
    }
    if (appending) {
        // The cursor stands on the new row, or on its first row when the filter hides it.
        bool hidden = table_.is_empty();
        for (size_t i = 0; !hidden && i < rows_.size(); ++i)
            hidden = static_cast<int>(i) != row && rows_[i].row_id() == table_.row_id();
        if (hidden) {
            editing_row_ = row;
            drop_appended_row();
            return true;
        }
    }
    rows_[static_cast<size_t>(row)] = table_.current();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

void TableModel::drop_appended_row() {
    int row = editing_row_;
    editing_row_ = -1;
    modified_ = false;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

int TableModel::append_row() {
    reload();
    table_.last();
    table_.append();
    int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.push_back(table_.current());
    endInsertRows();
    editing_row_ = row;
    modified_ = false;
    return row;
}

void TableModel::remove_row(int row) {
    if (row < 0 || row >= rowCount()) return;
    if (editing_row_ == row) {  // its pending edit goes with it
        bool appending = table_.state() == Table::State::Insert;
        table_.cancel();
        if (appending) {
            drop_appended_row();
            return;
        }
        editing_row_ = -1;
        modified_ = false;
    }
    if (!commit()) return;
    std::int64_t id = rows_[static_cast<size_t>(row)].row_id();
    bool removed = run_command(prompter_, [&] {
        db_.command([&] {
            if (table_.go_to(id)) table_.remove();
        });
    });
    if (!removed) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void TableModel::current_row_changed(const QModelIndex& current, const QModelIndex&) {
    if (editing_row_ >= 0 && current.row() != editing_row_) commit();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Record& r = rows_[static_cast<size_t>(index.row())];
    const Column& column = columns_[static_cast<size_t>(index.column())];
    const std::string& field = column.field;
    if (role == Qt::DisplayRole && r.def().field(field).type == tables::FieldType::Float) {
        if (column.decimals >= 0) return QString::fromStdString(grouped(r.number(field), column.decimals));
        if (column.money_on_cash_rows && is_cash_or_total(r)) return QString::fromStdString(grouped(r.number(field), 2));
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) return QString::fromStdString(r.text(field));
    if (role == Qt::TextAlignmentRole) {
        bool text = r.def().field(field).type == tables::FieldType::Text;
        return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
    }
    return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    return columns_[static_cast<size_t>(section)].title;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) return false;
    int row = index.row();
    const Column& column = columns_[static_cast<size_t>(index.column())];
    const std::string& field = column.field;
    std::string text = value.toString().toStdString();
    if (column.decimals >= 0 || column.money_on_cash_rows) std::erase(text, ',');  // typed as shown: "1,000"
    if (text == rows_[static_cast<size_t>(row)].text(field)) return true;  // a closed editor, nothing typed
    if (editing_row_ >= 0 && editing_row_ != row && !commit()) return false;
    if (row >= rowCount()) return false;  // the row was an empty appended row, now dropped
    bool starting = editing_row_ != row;
    bool typed = run_command(prompter_, [&] {
        if (starting) {
            const Record& shown = rows_[static_cast<size_t>(row)];
            if (!table_.go_to(shown.row_id())) throw std::runtime_error("该行已不在表" + table_.def().file + "中");
            table_.edit(&shown);  // refused when another command changed the row since it was shown
        }
        table_.set(field, text);
    });
    if (!typed) {
        if (starting) table_.cancel();
        if (starting && table_.row_id() == rows_[static_cast<size_t>(row)].row_id()) {
            rows_[static_cast<size_t>(row)] = table_.current();  // the values stored now
            emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
        }
        return false;
    }
    editing_row_ = row;
    modified_ = true;
    rows_[static_cast<size_t>(row)] = table_.current();
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
}

void TableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount() || !commit()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<std::int64_t> ids_before;
    for (const Record& r : rows_) ids_before.push_back(r.row_id());
    const size_t field = static_cast<size_t>(table_.def().field_index(columns_[static_cast<size_t>(column)].field));
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Record& a, const Record& b) {
        return order == Qt::AscendingOrder ? a.cell(field) < b.cell(field) : b.cell(field) < a.cell(field);
    });
    QModelIndexList to;  // the current and selected rows stay on the same records
    for (const QModelIndex& i : from) {
        const std::int64_t id = ids_before[static_cast<size_t>(i.row())];
        int row = 0;
        while (row < rowCount() && rows_[static_cast<size_t>(row)].row_id() != id) ++row;
        to << index(row, i.column());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void bind_grid(QTableView& grid, TableModel& model) {
    grid.setModel(&model);
    QObject::connect(grid.selectionModel(), &QItemSelectionModel::currentRowChanged, &model,
                     &TableModel::current_row_changed);
}

void append_and_edit(QTableView& grid, TableModel& model) {
    QModelIndex cell = model.index(model.append_row(), 0);
    grid.setCurrentIndex(cell);
    grid.scrollTo(cell);
    grid.setFocus();
    grid.edit(cell);
}

}  // namespace durafin::app
