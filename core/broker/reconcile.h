// Compares a broker's trade record with the book without writing: the trades each has that
// the other lacks, the record's own running balances, and its last cash and share balances
// against the fund account's cash and open quantities.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/broker/balance_checks.h"
#include "core/broker/booked_rows.h"
#include "core/broker/statement.h"
#include "core/broker/trade_row.h"
#include "core/tables/database.h"

namespace durafin::broker {

// A trade one side has and the other lacks. Trades are compared by date, code, direction
// and price (to a thousandth); the quantities of each such group are matched row by row.
struct TradeGap {
    std::optional<int> line;  // the record's line; none for a trade of the book
    Date date;
    std::string code;
    bool buy = true;
    double quantity = 0, price = 0;
};

struct PositionCheck {
    std::string code;
    std::optional<double> file;  // the record's last share balance of the code
    double book = 0;             // the open quantity of the book
    // A code the record keeps no balance of (a holding it does not trade) cannot disagree.
    bool agrees() const;
};

struct Reconciliation {
    std::vector<TradeGap> missing_in_book;
    std::vector<TradeGap> missing_in_file;  // confirmed trades of the book within the record's dates
    std::vector<BalanceBreak> balance_breaks;
    std::optional<double> file_cash;       // the record's last cash balance, if it keeps one
    double book_cash = 0;                  // the fund account's cash
    std::vector<PositionCheck> positions;  // every code with a balance on either side, by code
    bool agrees() const;
};

Reconciliation reconcile(tables::Database& db, const FundAccountKey& account, const TradeFile& file);

// A futures statement against the book: its own balance equation, its 期末结存 beside the fund
// account's cash, its 客户权益 against the book's equity (the cash and the open positions at
// their current prices: margin and gain), and the lots of each contract (long less short).
struct StatementReconciliation {
    StatementBalance balance;
    std::optional<double> file_closing;
    double book_cash = 0;
    std::optional<double> file_equity;
    double book_equity = 0;
    std::vector<PositionCheck> positions;
    bool agrees() const;
};

StatementReconciliation reconcile(tables::Database& db, const FundAccountKey& account, const Statement& statement);

// Whether the file is a futures statement (it has a 资金状况 section) rather than a trade record.
bool looks_like_statement(const std::string& path);

}  // namespace durafin::broker
