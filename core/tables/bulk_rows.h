// The holdings recalculation's bulk access to the holdings table: every open row read in
// one statement straight from SQLite's buffers, and the changed value fields of many rows
// written in one set-based UPDATE. The plain typed row Tr2Row stays the way every other
// walk reads and writes a row.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tables/database.h"
#include "core/tables/rows.h"

namespace durafin::tables {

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
// The same over the rows among `ids` (ascending row ids) that `where` selects, and maybe a few
// rows between them: a listed row far from the one before it is looked up by its id, so that
// a book of mostly closed rows is read without walking its closed rows.
void each_brief(Database& db, const std::string& where, const std::vector<std::int64_t>& ids,
                const std::function<void(const Tr2Brief&)>& row);

// A set of the value fields of Tr2Values: bit k for kValueFieldNames[k].
using ValueFields = std::uint16_t;
inline constexpr ValueFields kAllValueFields = 0xfff;

// The value fields whose stored bits differ between two rows (0.0 and -0.0 differ).
ValueFields differing_fields(const Tr2Values& a, const Tr2Values& b);

// Writes `fields` of many holdings rows, given in ascending row-id order, in one set-based
// UPDATE that walks the table once, so that SQLite does the row work in one statement. The
// values are written as given: the caller has checked them.
void write_values(Database& db, const std::vector<const Tr2Values*>& rows, ValueFields fields);

// Rewrites the value fields of holdings rows in one UPDATE that walks the table in row-id
// order (over the listed rows as each_brief with `ids` reads them) and computes each row's
// new values as it goes, so that nothing is kept of the rows in between. The rows are those
// that `where` (an SQL condition without parameters) selects among `ids` (ascending row
// ids). `revalue` gets each such row as stored (of the texts only QSDM, ZJZH and LX are set)
// with its index in `ids`, and returns whether the row is to be written, with its new values
// in `out`, of which `fields` are written: the caller knows that no other field changes.
// What `revalue` throws ends the walk, and is thrown again with the statement's writes undone.
using Revalue = std::function<bool(size_t place, const Tr2Brief& stored, Tr2Values& out)>;
void revalue_rows(Database& db, const std::string& where, const std::vector<std::int64_t>& ids, ValueFields fields,
                  const Revalue& revalue);

}  // namespace durafin::tables
