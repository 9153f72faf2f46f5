// Typed rows of the tables the domain code walks most: the holdings, the fund ledger and
// the account list. Each mirrors its table's fields in table order and converts to and
// from a catalogue Record, so the setters' widths and cuts apply when it is saved.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/dates.h"
#include "core/tables/database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace durafin::tables {

struct Tr2Row {
    std::int64_t row_id = 0;
    std::string wth, qsdm, qs, gddm, zjzh, code, name;
    double amt = 0, price1 = 0;
    Date date1;
    double price2 = 0;
    Date date2;
    double cost1 = 0, cost2 = 0, income = 0, inc = 0, per = 0;
    std::string note;
    double sxf = 0, yhs = 0;
    std::string cj_dh;
    double zk_rate = 1;
    std::string lxm;
    int bs = 0;
    double birate = 1;
    std::string lx;

    static const TableDef& def();
    static Tr2Row from_record(const Record& r);
    Record to_record() const;
    bool operator==(const Tr2Row&) const = default;
    // The row id, then every field in table order.
    static const std::string& columns();
};

// New value fields of a holdings row, as a recalculation writes them.
struct Tr2Values {
    std::int64_t row_id = 0;
    double price1 = 0, price2 = 0, cost1 = 0, cost2 = 0, income = 0, inc = 0, per = 0, sxf = 0, yhs = 0;
    double zk_rate = 0, birate = 0;
    int bs = 0;
    bool operator==(const Tr2Values&) const = default;

    // The fields named by kValueFieldNames, in that order, but for BS, the last.
    std::array<double, 11> numbers() const {
        return {price1, price2, cost1, cost2, income, inc, per, sxf, yhs, zk_rate, birate};
    }
};

// The holdings fields of Tr2Values, in its order.
inline constexpr const char* kValueFieldNames[] = {"PRICE1", "PRICE2", "COST1", "COST2",   "INCOME", "INC",
                                                   "PER",    "SXF",    "YHS",   "ZK_RATE", "BIRATE", "BS"};

// What the recalculation reads of every open holdings row: the value fields, the amount,
// the fund account, the type and the texts it may fill in. The texts are views into
// SQLite's buffers, valid while the row is handed over.
struct Tr2Brief {
    Tr2Values values;
    double amt = 0;
    std::string_view qsdm, qs, gddm, zjzh, code, name, date1, lxm, lx;
};

// Hands each holdings row that `where` selects (an SQL condition without parameters) to
// `row`, in row-id order, straight from SQLite, with the number checks of from_record: the
// walk over every open row, where a whole typed row per row would cost more than the work
// done on it. What `row` throws ends the walk and is thrown again.
void each_brief(Database& db, const std::string& where, const std::function<void(const Tr2Brief&)>& row);

// A set of the value fields of Tr2Values: bit k for kValueFieldNames[k].
using ValueFields = std::uint16_t;
inline constexpr ValueFields kAllValueFields = 0xfff;

// The value fields whose stored bits differ between two rows (0.0 and -0.0 differ).
ValueFields differing_fields(const Tr2Values& a, const Tr2Values& b);

// Writes `fields` of many holdings rows, given in ascending row-id order, in one set-based
// UPDATE that walks the table once, so that SQLite does the row work in one statement. The
// values are written as given: the caller has checked them.
void write_values(Database& db, const std::vector<const Tr2Values*>& rows, ValueFields fields);

struct Fund2Row {
    std::int64_t row_id = 0;
    Date dt;
    std::string zjzh, pycode, name;
    double input = 0;
    std::string xabc;
    double unit = 0, inc = 0, price = 0, fund = 0, per = 0, l_price = 0, dmoney = 0, sz = 0, shz = 0;
    std::string note, b1;
    int czxh = 0, num = 0;
    std::string qsdm;

    static const TableDef& def();
    static Fund2Row from_record(const Record& r);
    Record to_record() const;
    bool operator==(const Fund2Row&) const = default;
};

// A managed account of the account list z.db.
struct AccountRow {
    std::int64_t row_id = 0;
    std::string user_name, user_password, subdir;
    bool now = false;

    static const TableDef& def();
    static AccountRow from_record(const Record& r);
    Record to_record() const;
};

// Rows of a typed table in one of its named orders.
template <class Row>
std::vector<Row> load_rows(Database& db, std::string_view order = "", const Condition& where = {}) {
    std::vector<Row> out;
    for (const Record& r : db.select(Row::def(), order, where)) out.push_back(Row::from_record(r));
    return out;
}

// Writes a row at once: an update by row id, or an insert that gives the row its id. The
// row is given back as stored (text cut to its field widths).
template <class Row>
void save_row(Database& db, Row& row) {
    Record r = row.to_record();
    if (row.row_id != 0) db.update(r);
    else db.insert(r);
    row = Row::from_record(r);
}

template <class Row>
void delete_row(Database& db, const Row& row) {
    db.remove(Row::def(), row.row_id);
}

}  // namespace durafin::tables
