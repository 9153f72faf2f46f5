#include "app/models/table_model.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <unordered_map>

#include "app/gui_prompter.h"
#include "app/widgets/column_widths.h"
#include "core/common/display.h"
#include "core/common/numbers.h"
#include "core/tables/holdings_codes.h"

namespace durafin::app {

using tables::Record;
using tables::Table;

namespace {

constexpr size_t kBlockRows = 128;  // rows read together for the grid
constexpr size_t kKeptBlocks = 16;  // blocks kept: a screenful many times over

bool is_cash_or_total(const Record& r) {
    const std::string code = r.text("CODE");
    return code == tables::kCashCode || tables::is_total_code(code);
}

constexpr const char* kYes = "是";
constexpr const char* kNo = "否";

// The widest texts a field can show: a text field its width in digits or in Chinese
// characters (two bytes each), a number the widest of its kind.
QStringList widest_texts(const tables::FieldDef& f, Figure kind) {
    switch (f.type) {
        case tables::FieldType::Text: return {QString(f.width, '0'), QString(f.width / 2, QChar(0x56FD))};
        case tables::FieldType::Date: return {"0000-00-00"};
        case tables::FieldType::SmallInt: return {"-32768"};
        case tables::FieldType::Integer: return {"-2147483648"};
        case tables::FieldType::Boolean: return {kNo};
        case tables::FieldType::Float: break;
    }
    return {QString::fromStdString(widest_figure(kind))};
}

// A field's value as the grid shows it: yes/no fields as 是/否, anything else as stored.
QString shown_text(const Record& r, const std::string& field) {
    if (r.def().field(field).type == tables::FieldType::Boolean) return r.integer(field) != 0 ? kYes : kNo;
    return QString::fromStdString(r.text(field));
}

// The editors of a grid over a table: a box that stops at the field's width, a choice of
// 是 and 否 for a yes/no field.
class FieldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const auto* model = qobject_cast<const TableModel*>(index.model());
        if (model && model->yes_no(index.column())) {
            auto* choice = new QComboBox(parent);
            choice->addItems({kYes, kNo});
            return choice;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = qobject_cast<QLineEdit*>(editor);
        if (model && box && model->text_width(index.column()) > 0) box->setMaxLength(model->text_width(index.column()));
        return editor;
    }
};

}  // namespace

TableModel::TableModel(Table& table, tables::Database& db, Prompter& prompter, std::vector<Column> columns,
                       QObject* parent)
    : QAbstractTableModel(parent), table_(table), db_(db), prompter_(prompter), columns_(std::move(columns)) {
    if (columns_.empty())
        for (const auto& f : table_.def().fields) columns_.push_back({f.name, QString::fromStdString(f.name)});
    ids_ = table_.ids();
}

// The cursor's rows are read again; the grid shows them in the cursor's order.
void TableModel::reload() {
    commit();
    table_.refresh();
    beginResetModel();
    ids_ = table_.ids();
    blocks_.clear();
    endResetModel();
}

int TableModel::row_of(std::int64_t id) const {
    auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
}

// The row's values: the pending edit, or the row in its block, read with the rows around it
// when the block is not kept. A row gone from the table meanwhile shows empty.
const Record& TableModel::shown(int row) const {
    if (row == editing_row_ && edited_) return *edited_;
    const size_t at = static_cast<size_t>(row);
    const size_t number = at / kBlockRows;
    auto block = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.number == number; });
    if (block != blocks_.end()) {
        blocks_.splice(blocks_.begin(), blocks_, block);
    } else {
        Block b{number, {}};
        for (size_t i = number * kBlockRows; i < std::min(ids_.size(), (number + 1) * kBlockRows); ++i) {
            std::optional<Record> r;
            try {
                r = db_.read(table_.def(), ids_[i]);
            } catch (const std::exception&) {  // painting goes on; the next command reports the engine's error
            }
            if (!r) {
                r.emplace(table_.def());
                r->set_row_id(ids_[i]);
            }
            b.rows.push_back(std::move(*r));
        }
        blocks_.push_front(std::move(b));
        if (blocks_.size() > kKeptBlocks) blocks_.pop_back();
    }
    return blocks_.front().rows.at(at % kBlockRows);
}

void TableModel::store(int row, const Record& values) {
    const size_t at = static_cast<size_t>(row);
    for (Block& b : blocks_)
        if (b.number == at / kBlockRows && at % kBlockRows < b.rows.size()) b.rows[at % kBlockRows] = values;
}

// Puts the cursor on a row, reading the cursor again when the row came after its last reading.
bool TableModel::cursor_on(std::int64_t id) {
    if (table_.go_to(id)) return true;
    table_.refresh();
    return table_.go_to(id);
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
    edited_.reset();
    bool written = run_command(prompter_, [&] { db_.command([&] { table_.post(); }); });
    if (!written) {
        table_.cancel();
        if (appending) {
            editing_row_ = row;
            drop_appended_row();
        } else {
            store(row, table_.current());  // back to the stored values
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
        return false;
    }
    if (appending) {
        // The cursor stands on the new row, or on its first row when the filter hides it.
        const int listed = table_.is_empty() ? -1 : row_of(table_.row_id());
        if (table_.is_empty() || (listed >= 0 && listed != row)) {
            editing_row_ = row;
            drop_appended_row();
            return true;
        }
        ids_[static_cast<size_t>(row)] = table_.row_id();
    }
    store(row, table_.current());
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

void TableModel::drop_appended_row() {
    int row = editing_row_;
    editing_row_ = -1;
    modified_ = false;
    edited_.reset();
    beginRemoveRows({}, row, row);
    ids_.erase(ids_.begin() + row);
    blocks_.clear();
    endRemoveRows();
}

int TableModel::append_row() {
    reload();
    table_.last();
    table_.append();
    int row = rowCount();
    beginInsertRows({}, row, row);
    ids_.push_back(0);
    edited_ = table_.current();
    editing_row_ = row;
    modified_ = false;
    endInsertRows();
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
        edited_.reset();
    }
    if (!commit()) return;
    std::int64_t id = ids_[static_cast<size_t>(row)];
    bool removed = run_command(prompter_, [&] {
        db_.command([&] {
            if (cursor_on(id)) table_.remove();
        });
    });
    if (!removed) return;
    beginRemoveRows({}, row, row);
    ids_.erase(ids_.begin() + row);
    blocks_.clear();
    endRemoveRows();
}

void TableModel::current_row_changed(const QModelIndex& current, const QModelIndex&) {
    if (editing_row_ >= 0 && current.row() != editing_row_) commit();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Record& r = shown(index.row());
    const Column& column = columns_[static_cast<size_t>(index.column())];
    const std::string& field = column.field;
    if (role == Qt::DisplayRole && r.def().field(field).type == tables::FieldType::Float) {
        if (column.decimals >= 0) return QString::fromStdString(grouped(r.number(field), column.decimals));
        if (column.money_on_cash_rows && is_cash_or_total(r))
            return QString::fromStdString(show_money(r.number(field)));
        return QString::fromStdString(show_figure(figure(column), r.number(field)));
    }
    if (role == Qt::EditRole) return QString::fromStdString(typed_text(r, field));
    if (role == Qt::DisplayRole) return shown_text(r, field);
    if (role == Qt::TextAlignmentRole) {
        bool text = r.def().field(field).type == tables::FieldType::Text;
        return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
    }
    return {};
}

Figure TableModel::figure(const Column& column) const {
    return column.decimals >= 0 ? Figure::Money : figure_of(column.field, table_.def().name);
}

// A number as typed (a 32-bit value without its binary tail), anything else as stored.
std::string TableModel::typed_text(const Record& r, const std::string& field) const {
    return r.def().field(field).type == tables::FieldType::Float ? typed_figure(r.number(field))
                                                                 : shown_text(r, field).toStdString();
}

int TableModel::text_width(int column) const {
    const tables::FieldDef& f = table_.def().field(columns_.at(static_cast<size_t>(column)).field);
    return f.type == tables::FieldType::Text ? f.width : 0;
}

bool TableModel::yes_no(int column) const {
    return table_.def().field(columns_.at(static_cast<size_t>(column)).field).type == tables::FieldType::Boolean;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != kWidestTextRole) return {};
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount()) return {};
    const Column& column = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) return column.title;
    const Figure kind = column.money_on_cash_rows ? Figure::Money : figure(column);
    return widest_texts(table_.def().field(column.field), kind);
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
    if (text == shown(row).text(field) || text == typed_text(shown(row), field)) return true;  // nothing typed
    if (editing_row_ >= 0 && editing_row_ != row && !commit()) return false;
    if (row >= rowCount()) return false;  // the row was an empty appended row, now dropped
    bool starting = editing_row_ != row;
    bool typed = run_command(prompter_, [&] {
        if (starting) {
            const Record as_shown = shown(row);
            if (!cursor_on(as_shown.row_id())) throw std::runtime_error("该行已不在表" + table_.def().file + "中");
            table_.edit(&as_shown);  // refused when another command changed the row since it was shown
        }
        table_.set(field, text);
    });
    if (!typed) {
        if (starting) table_.cancel();
        if (starting && table_.row_id() == ids_[static_cast<size_t>(row)]) {
            store(row, table_.current());  // the values stored now
            emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
        }
        return false;
    }
    editing_row_ = row;
    modified_ = true;
    edited_ = table_.current();
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
}

// Sorts the row ids by the column's values, read for the whole table in one statement.
void TableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount() || !commit()) return;
    const std::string& field = columns_[static_cast<size_t>(column)].field;
    std::unordered_map<std::int64_t, tables::Cell> values;
    bool read = run_command(prompter_, [&] { values = table_.values_by_row(field); });
    if (!read) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    const std::vector<std::int64_t> ids_before = ids_;
    std::stable_sort(ids_.begin(), ids_.end(), [&](std::int64_t a, std::int64_t b) {
        return order == Qt::AscendingOrder ? values[a] < values[b] : values[b] < values[a];
    });
    blocks_.clear();
    std::unordered_map<std::int64_t, int> rows;
    for (size_t r = 0; r < ids_.size(); ++r) rows.emplace(ids_[r], static_cast<int>(r));
    QModelIndexList to;  // the current and selected rows stay on the same records
    for (const QModelIndex& i : from) to << index(rows[ids_before[static_cast<size_t>(i.row())]], i.column());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void bind_grid(QTableView& grid, TableModel& model) {
    grid.setModel(&model);
    grid.setItemDelegate(new FieldDelegate(&grid));
    QObject::connect(grid.selectionModel(), &QItemSelectionModel::currentRowChanged, &model,
                     &TableModel::current_row_changed);
}

void stop_at_width(QLineEdit& box, const tables::TableDef& table, std::string_view field) {
    const tables::FieldDef& f = table.field(field);
    if (f.type == tables::FieldType::Text) box.setMaxLength(f.width);
}

void append_and_edit(QTableView& grid, TableModel& model) {
    QModelIndex cell = model.index(model.append_row(), 0);
    grid.setCurrentIndex(cell);
    grid.scrollTo(cell);
    grid.setFocus();
    grid.edit(cell);
}

}  // namespace durafin::app
