// Typed rows of the tables the domain code walks most: the holdings, the fund ledger and
// the account list. Each mirrors its table's fields in table order and converts to and
// from a catalogue Record, so the setters' widths and cuts apply when it is saved.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/dates.h"
#include "core/tables/database.h"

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

// Whether the fund ledger's recalculation has priced row `r` after `before`: it has a price
// and its running total is the total before it plus its own payment, to half a cent. A row
// written or changed since the last recalculation is not. For any row type with the fields
// PRICE, FUND and INPUT (the whole row, or the few fields a recalculation keeps).
template <class Row>
bool computed_after(const Row& r, const Row& before) {
    return r.price != 0 && std::fabs(r.fund - (before.fund + r.input)) < 0.005;
}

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

    // tables::computed_after of this row.
    bool computed_after(const Fund2Row& before) const { return tables::computed_after(*this, before); }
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

// A stored number as a typed row reads it: an infinity or NaN (written by another program)
// is refused naming the table, the row and the field, never used.
double checked_number(const TableDef& t, size_t field, std::int64_t row_id, double v);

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
