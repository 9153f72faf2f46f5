// One row of a catalogue table, held as typed cells. Setters apply the catalogue's rules:
// text is trimmed and cut to the field's width in GBK bytes, small integers are checked,
// values typed as text (grids, the CLI) are parsed with a message naming the field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/common/dates.h"
#include "core/tables/catalogue.h"

namespace durafin::tables {

// Text and dates as text ("yyyy-mm-dd" or ""), floats as double, the integer kinds and
// booleans as 64-bit integers.
using Cell = std::variant<std::string, double, std::int64_t>;

class FieldValueError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class Record {
public:
    explicit Record(const TableDef& def);  // every field at its default

    const TableDef& def() const { return *def_; }
    std::int64_t row_id() const { return row_id_; }
    void set_row_id(std::int64_t id) { row_id_ = id; }

    const Cell& cell(size_t i) const { return cells_[i]; }
    void set_cell(size_t i, Cell value);  // normalised as the setters below
    // A cell as the database holds it: normalised when it was written, so taken as it is.
    void set_stored_cell(size_t i, Cell value) { cells_[i] = std::move(value); }
    Cell& stored_cell(size_t i) { return cells_[i]; }

    std::string text(std::string_view field) const;  // any field shown as text
    double number(std::string_view field) const;
    std::int64_t integer(std::string_view field) const;
    Date date(std::string_view field) const;
    bool boolean(std::string_view field) const;

    void set_text(std::string_view field, std::string_view value);  // parsed for non-text fields
    // A value typed by the user (a grid, the CLI): as set_text, but text longer than its
    // field is refused (FieldValueError naming the field and its width), never cut, and so
    // is a holdings row that check_holding_values refuses; a refused value is not set.
    void set_typed(std::string_view field, std::string_view value);
    void set_number(std::string_view field, double value);
    void set_integer(std::string_view field, std::int64_t value);
    void set_date(std::string_view field, const Date& value);
    void set_boolean(std::string_view field, bool value);

private:
    size_t index(std::string_view field) const;
    Cell parse(const FieldDef& f, std::string_view text) const;

    const TableDef* def_;
    std::int64_t row_id_ = 0;
    std::vector<Cell> cells_;
};

// Whether two rows of one table hold the same values in every field.
inline bool same_values(const Record& a, const Record& b) {
    if (&a.def() != &b.def()) return false;
    for (size_t i = 0; i < a.def().fields.size(); ++i)
        if (a.cell(i) != b.cell(i)) return false;
    return true;
}

// Refuses (FieldValueError naming table, row and fields) a holdings row whose quantity
// times its buying or current price is no number in 32 bits. Rows of other tables pass.
void check_holding_values(const Record& r);

// Refuses typed text wider than a text field of the table, in GBK bytes.
void check_fits(const TableDef& t, std::string_view field, std::string_view text);

// The display text of a cell of the given field ("" for an empty date, general format for
// floats, the 32-bit shortest form for fields of 32-bit values, "1"/"0" for booleans).
std::string cell_text(const FieldDef& f, const Cell& c);

// A float of a field as shown: for a field of 32-bit values, the number its 32-bit
// shortest form reads as (3 for an SXF stored as 3.00000002607703).
double shown_number(const FieldDef& f, double x);

}  // namespace durafin::tables
