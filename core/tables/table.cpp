/*
 * The Table cursor keeps the row ids read for its order and filter, a position in that list, and
 * an optional copy of the row at that position. Each move sets the position and reads just that
 * row; reload posts any pending change and then re-reads the id list. Edits and appends are held
 * in the row buffer until post writes them, and every navigation call posts first. The state field
 * decides whether post updates the row, inserts it, or does nothing.
 */
#include "core/tables/table.h"

#include <algorithm>
#include <stdexcept>

#include "core/tables/filter.h"

namespace durafin::tables {

Table::Table(Database& db, std::string_view name, std::string_view order)
    : db_(db), def_(table_def(name)), order_(def_.order(order).name) {
    // reload must fill ids_ before first() reads the row at position 0.
    reload();
    first();
}

void Table::set_order(std::string_view order) {
    order_ = def_.order(order).name;
    reload();
    first();
}

void Table::set_filter(std::string_view expression) {
    filter_ = parse_filter(def_, expression);
    reload();
    first();
}

void Table::refresh() {
    // The id is taken before reload, which posts and replaces ids_; if that id is no longer in the
    // new list, the cursor falls back to the first row.
    std::int64_t was = row_id();
    reload();
    if (!go_to(was)) first();
}

void Table::reload() {
    // Posting first means a pending edit or insert is already stored when the ids are selected
    // again.
    post();
    ids_ = db_.select_ids(def_, order_, filter_);
}

void Table::load_current() {
    row_.reset();
    if (ids_.empty()) return;
    // A read that yields no row means the row has gone from the database. Its id is dropped and
    // the row now at the same position is tried, or the one before it when the last row went. For
    // example, with ids {4,7,9} at position 2 and row 9 deleted, the list becomes {4,7}, the
    // position becomes 1 and row 7 loads. This repeats until a row loads or the list is empty.
    row_ = db_.read(def_, ids_[pos_]);
    if (!row_) {  // deleted behind the cursor's back
        ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(pos_));
        // The pos_ > 0 test keeps an emptied list at position 0; the recursive call then returns
        // at the empty check.
        if (pos_ >= ids_.size() && pos_ > 0) --pos_;
        load_current();
    }
}

void Table::first() {
    post();
    pos_ = 0;
    bof_ = true;
    // On an empty list both bof and eof end up true.
    eof_ = ids_.empty();
    load_current();
}

void Table::last() {
    post();
    // The empty check keeps size() - 1 from wrapping around.
    pos_ = ids_.empty() ? 0 : ids_.size() - 1;
    eof_ = true;
    bof_ = ids_.empty();
    load_current();
}

void Table::next() {
    if (state_ != State::Browse) post();
    bof_ = false;
    // At the last row, next only sets eof and the current row stays loaded; on an empty list pos_
    // + 1 >= 0 sends it here as well.
    if (pos_ + 1 >= ids_.size()) {
        eof_ = true;
        return;
    }
    ++pos_;
    eof_ = false;
    load_current();
}

void Table::prior() {
    if (state_ != State::Browse) post();
    eof_ = false;
    // At position 0, prior only sets bof and the row stays loaded.
    if (pos_ == 0) {
        bof_ = true;
        return;
    }
    --pos_;
    bof_ = false;
    load_current();
}

std::int64_t Table::row_id() const { return row_ ? row_->row_id() : 0; }

const Record& Table::current() const {
    if (!row_) throw std::logic_error("表" + def_.file + "没有当前记录");
    return *row_;
}

bool Table::go_to(std::int64_t id) {
    post();
    // This is a linear search of the id list; a missing id returns false without moving, although
    // any pending change has already been posted.
    auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) return false;
    pos_ = static_cast<size_t>(it - ids_.begin());
    eof_ = bof_ = false;
    load_current();
    return true;
}

std::unordered_map<std::int64_t, Cell> Table::values_by_row(std::string_view field) const {
    const FieldDef& f = def_.field(field);
    std::unordered_map<std::int64_t, Cell> values;
    // Every row of the table is read here, whatever filter_ holds, and each cell is converted by
    // the field's type.
    SQLite::Statement& st = db_.statement("SELECT rowid, " + sql_name(f.name) + " FROM " + sql_name(def_.name));
    while (st.executeStep()) values.emplace(st.getColumn(0).getInt64(), Database::column(st.getColumn(1), f.type));
    return values;
}

Condition Table::conditions_for(std::string_view fields, const std::vector<std::string>& values) const {
    // Starting from the filter means locate finds only rows the cursor can show. Each name adds an
    // equality clause joined with AND and one bound value: fields "A;B" with values {"x","y"}
    // append " AND A = ? AND B = ?" (names passed through sql_name) and two cells.
    Condition c = filter_;
    size_t start = 0, i = 0;
    // The last name runs to the end of the string, and the loop ends once start passes it. Extra
    // values are ignored, while too few throw.
    while (start <= fields.size()) {
        size_t end = fields.find(';', start);
        if (end == std::string_view::npos) end = fields.size();
        std::string_view name = fields.substr(start, end - start);
        if (i >= values.size()) throw std::invalid_argument("查找的值少于字段数");
        // The text goes into a blank Record so that set_text converts it to the field's type; the
        // cell bound is that converted value.
        Record probe(def_);
        probe.set_text(name, values[i]);
        c.sql += (c.sql.empty() ? "" : " AND ") + sql_name(def_.field(name).name) + " = ?";
        c.values.push_back(probe.cell(static_cast<size_t>(def_.field_index(name))));
        ++i;
        start = end + 1;
    }
    return c;
}

bool Table::locate(std::string_view fields, const std::vector<std::string>& values) {
    Condition c = conditions_for(fields, values);
    // Hits come in the cursor's order. Each is tried with go_to, because a hit may be missing from
    // ids_ when the list was read before that row existed.
    std::vector<std::int64_t> hits = db_.select_ids(def_, order_, c);
    for (std::int64_t id : hits)
        if (go_to(id)) return true;
    return false;
}

bool Table::find_key(const std::vector<std::string>& values) {
    const OrderDef& o = def_.order(order_);
    // Between one value and as many values as the order has key fields are accepted. The values
    // match the leading keys, joined with ';' for locate: keys {CODE, DATE} with one value search
    // on "CODE" alone.
    if (values.empty() || values.size() > o.keys.size())
        throw std::invalid_argument("索引" + o.name + "的关键字段数不符");
    std::string fields;
    for (size_t i = 0; i < values.size(); ++i) fields += (i ? ";" : "") + o.keys[i];
    return locate(fields, values);
}

void Table::edit(const Record* as_seen) {
    // Calling edit while editing or inserting does nothing. A stale as_seen throws before the
    // state changes, so the cursor stays in Browse.
    if (state_ != State::Browse) return;
    before_ = current();
    if (as_seen && !same_values(*as_seen, *before_)) throw StaleRecord(kStaleRecord);
    state_ = State::Edit;
}

void Table::append() {
    if (state_ != State::Browse) post();
    // pos_ is left unchanged, so cancel can reload the row the cursor was on.
    row_ = Record(def_);
    state_ = State::Insert;
}

void Table::insert() { append(); }

Record& Table::buffer() {
    if (state_ == State::Browse) throw std::logic_error("表" + def_.file + "不在编辑状态");
    return *row_;
}

void Table::set(std::string_view field, std::string_view text) {
    // Setting a field while browsing starts an edit of the current row; with no current row,
    // current() throws.
    if (state_ == State::Browse) edit();
    buffer().set_typed(field, text);
}

void Table::post() {
    if (state_ == State::Browse) return;
    if (state_ == State::Edit) {
        // The state returns to Browse before the write. A StaleRecord reloads the stored row,
        // which drops the edit, and is rethrown. Any other exception leaves row_ holding the
        // edited values.
        state_ = State::Browse;
        try {
            db_.update_if_unchanged(*row_, *before_);
        } catch (const StaleRecord&) {
            load_current();  // the stored row, as the other command left it
            throw;
        }
        return;
    }
    // The state becomes Browse only once the insert succeeds, so a failed insert stays in Insert.
    // The ids are then re-read so that go_to can find the new row.
    std::int64_t id = db_.insert(*row_);
    state_ = State::Browse;
    ids_ = db_.select_ids(def_, order_, filter_);
    if (!go_to(id)) first();  // a new row outside the filter is not shown
}

void Table::cancel() {
    if (state_ == State::Browse) return;
    state_ = State::Browse;
    // Cancelling re-reads the row at pos_ from the database, which discards the buffer; with no
    // ids there is no row to show.
    if (ids_.empty()) row_.reset();
    else load_current();
}

void Table::remove() {
    // A row still being appended is only cancelled. An edit in progress is dropped by the switch
    // to Browse before the delete.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    state_ = State::Browse;
    if (ids_.empty()) return;
    db_.remove(def_, ids_[pos_]);
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(pos_));
    // When the deleted row was the last, the cursor moves to the new last row and sets eof;
    // otherwise the next row slides into pos_.
    if (pos_ >= ids_.size()) {
        pos_ = ids_.empty() ? 0 : ids_.size() - 1;
        eof_ = true;
    }
    load_current();
}

void Table::empty() {
    cancel();  // a pending edit of a row about to be deleted is dropped
    db_.empty(def_);
    // The list is cleared without re-reading it, and first() then sets both bof and eof.
    ids_.clear();
    first();
}

}  // namespace durafin::tables
