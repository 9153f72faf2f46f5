// The levels of the two comparison indices kept in the newest fund ledger row (SZ, SHZ).
// The codes are those of the performance chart: the PARA of the parameter row after
// "s1name" and after "s2name". The settings window takes the levels from the stock list,
// the quote updates from the quote program's day files; a level of 0 or of the quote
// readers' "unknown" (-999999) never overwrites the one kept.
#pragma once

#include <string>

#include "core/reference/stock_list.h"

namespace durafin::reference {

// A price the quote readers give for a file they could not read.
inline constexpr double kUnknownPrice = -999999;

struct IndexCodes {
    std::string first = "代码", second = "699001";
};

class IndexLevels {
public:
    IndexLevels(tables::Database& db, StockList& stocks) : db_(db), stocks_(stocks) {}

    IndexCodes codes();

    // Writes the levels into the last Fund2.DB row in ledger order, inside the caller's
    // command or in one of its own; an empty ledger or two unknown levels write nothing.
    // Gives whether the row was written.
    bool write(double sz, double shz);
    // The whole part of each index's stock-list price.
    bool write_from_stock_list();

private:
    tables::Database& db_;
    StockList& stocks_;
};

}  // namespace durafin::reference
