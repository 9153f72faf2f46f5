// A cursor over one catalogue table, for the grids and the CLI's table commands: a named
// order, an optional filter, navigation, field access by name, find and locate, and
// append/edit/post/delete written to the database at once.
//
// The cursor keeps the row ids of its order as they were when the order, the filter or a
// refresh last read them; an edited key moves its row at the next refresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/tables/database.h"

namespace durafin::tables {

class Table {
public:
    enum class State { Browse, Edit, Insert };

    Table(Database& db, std::string_view name, std::string_view order = "");

    const TableDef& def() const { return def_; }
    const std::string& order() const { return order_; }

    void set_order(std::string_view order);        // re-reads, moves to the first row
    void set_filter(std::string_view expression);  // "" clears it; re-reads, moves to the first row
    void refresh();                                // re-reads, staying on the current row if it is still there

    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int count() const { return static_cast<int>(ids_.size()); }
    const std::vector<std::int64_t>& ids() const { return ids_; }  // the rows in order, as last read
    bool is_empty() const { return ids_.empty(); }
    std::int64_t row_id() const;  // of the current row (0 when the table is empty)

    // Field access on the current row (or on the row being edited or appended).
    const Record& current() const;
    std::string text(std::string_view field) const { return current().text(field); }
    double number(std::string_view field) const { return current().number(field); }
    std::int64_t integer(std::string_view field) const { return current().integer(field); }
    Date date(std::string_view field) const { return current().date(field); }
    bool boolean(std::string_view field) const { return current().boolean(field); }

    // Exact match on the leading fields of the current order; moves there when found.
    bool find_key(const std::vector<std::string>& values);
    // First row in the current order whose fields ("A;B") equal the values; a failed
    // locate leaves the cursor where it was.
    bool locate(std::string_view fields, const std::vector<std::string>& values);
    bool go_to(std::int64_t row_id);

    // One field of every row of the table, filter or not, by row id: what a grid sorts by.
    std::unordered_map<std::int64_t, Cell> values_by_row(std::string_view field) const;

    // Starts an edit of the current row. Posting it writes only the fields that changed,
    // and only while the stored row still holds the values it had when the edit began
    // (`as_seen`, when given, is the row as the user saw it and must still match too);
    // otherwise the edit is dropped and StaleRecord is thrown.
    void edit(const Record* as_seen = nullptr);
    void append();     // a new row at the end of the table
    void insert();     // a new row (the order places it; same as append for these tables)
    Record& buffer();  // the row being edited or appended
    void set(std::string_view field, std::string_view text);  // starts an edit when browsing
    void post();                                              // writes the row at once
    void cancel();
    void remove();  // deletes the current row; the cursor moves to the next one
    void empty();   // deletes every row

    State state() const { return state_; }

private:
    void reload();
    void load_current();
    Condition conditions_for(std::string_view fields, const std::vector<std::string>& values) const;

    Database& db_;
    const TableDef& def_;
    std::string order_;
    Condition filter_;
    std::vector<std::int64_t> ids_;
    size_t pos_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    std::optional<Record> row_;
    std::optional<Record> before_;  // the row as it was when the edit began
    State state_ = State::Browse;
};

}  // namespace durafin::tables
