// The record of the broker rows booked into the book (table broker_rows of the account's
// file): each booked trade and cash row once, with the order number it was booked under, so
// that a record imported again, or a record whose dates overlap an earlier one, books each
// row once.
#pragma once

#include <string>

#include "core/broker/trade_row.h"
#include "core/tables/database.h"

namespace durafin::broker {

// The fund account a record is booked into.
struct FundAccountKey {
    std::string qsdm, zjzh;
};

// Whether the row was booked before into this fund account. A trade is the same when it has
// the same trade number (成交编号), date and code; without a trade number, the same contract
// number, date, code, action, quantity and price. A cash row is the same when it has the same
// date, action, amount and balance after it.
bool booked_before(tables::Database& db, const FundAccountKey& account, const TradeRow& row);

// Records the row as booked under order number `wth` ("" for a cash row), at time `now`.
void record_booked(tables::Database& db, const FundAccountKey& account, const TradeRow& row, const std::string& wth,
                   const std::string& now);

}  // namespace durafin::broker
