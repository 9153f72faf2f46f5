// The fund ledger Fund2.DB: the journal of investors' payments and of the account's market
// gains, with the running total value, the unit price and the units of every payment. The
// unit price moves only at market rows; a payment buys or redeems units at the price of
// the row before it. Rows are always walked in the ledger's key order (DT, PYCODE, Num,
// CZXH, XABC, B1, row id); a cursor is a row id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/ledger/holdings.h"
#include "core/tables/rows.h"

namespace durafin::fund {

inline constexpr const char* kMarketCode = "***";
inline constexpr const char* kManagerCode = "@@@";
inline constexpr const char* kBadDate = "错的日期，请修改!";
inline constexpr const char* kFutureRow = "记录日期超过今天，需修改后再运行！";
inline constexpr const char* kOutOfRange = "数值超出范围，请修改!";

class FundLedger {
public:
    FundLedger(tables::Database& db, ledger::Holdings& holdings, Prompter& prompter, Clock& clock);

    // The ledger in key order, read afresh.
    std::vector<tables::Fund2Row> rows();

    // When the ledger is opened: the manager row when there is none, then a recalculation
    // from it. A stop of that recalculation has shown its message; opening goes on.
    void open();

    // Recalculates from the cursor to the end: the total value, the unit price and the
    // units of every row after the base row (the cursor, or the nearest row above it with
    // a price). Gives the number of rows recomputed. Numbers the payments afterwards.
    // A date out of range or a value that no whole number holds stops with its message;
    // the rows before it stay saved and nothing is numbered.
    int up_calc(std::int64_t from);

    // Today's market row: the gain of the account's discounted total value since the last
    // day, after today's payments, written as a new row or over today's market row.
    void get_cost3_total();

    // "重算基金价格": from the cursor, today's market row, then again from where the cursor
    // was, and always over at least the last 15 rows. One command.
    void recalculate(std::int64_t cursor);

    // Numbers the payment rows from about 20 rows before the cursor; gives the last number.
    int fillnum(std::int64_t from);

    // The last row with a date (0 for an empty ledger).
    std::int64_t up();

    // The name of the first row with this code ("" when none has it).
    std::string pycode_to_name(const std::string& code);

    // The last row (0 for an empty ledger).
    std::int64_t last_row();

private:
    int recompute(std::vector<tables::Fund2Row>& rows, size_t from);
    int fill_numbers(std::vector<tables::Fund2Row>& rows, size_t from);

    tables::Database& db_;
    ledger::Holdings& holdings_;
    Prompter& prompter_;
    Clock& clock_;
};

// Position of a row id in the rows, the last row when it is not there.
size_t position_of(const std::vector<tables::Fund2Row>& rows, std::int64_t row_id);

}  // namespace durafin::fund
