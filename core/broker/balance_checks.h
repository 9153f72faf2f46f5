// The trade record's own arithmetic, as pure functions on its rows: the cash each row moved,
// signed one way whatever the file wrote, and the rows where the running balances break.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/broker/trade_row.h"

namespace durafin::broker {

// Balances are kept to the cent: two amounts agree when their cents do.
bool same_money(double a, double b);
// A figure the file does not give cannot disagree with the book.
bool money_agrees(const std::optional<double>& file, double book);

// Whether the file writes the net cash of buys as a negative number. Brokers differ: most
// sign every amount (buys, transfers out and taxes negative), some write every amount as a
// positive number and leave the direction to the action. A file is taken as signed unless
// its buys' net cash is never negative and at least once positive.
bool net_cash_is_signed(const std::vector<TradeRow>& rows);

// The cash the row moved into the account (negative for money out), or nothing when the
// row has no net cash. Signed files give it as written; in unsigned files the amounts of
// buys, cash out and dividend tax are made negative (their absolute value, negated), and
// every other row keeps the file's sign.
std::optional<double> signed_net_cash(const TradeRow& row, bool file_is_signed);

// A row whose balance does not follow from the row before it.
struct BalanceBreak {
    enum class Kind { Cash, Shares };
    Kind kind = Kind::Cash;
    int line = 0;
    std::string code;     // the security, for share breaks
    double previous = 0;  // the balance after the row before
    double change = 0;    // what the row moved (signed cash, or +/- quantity)
    double expected = 0;  // previous + change
    double found = 0;     // the balance the row writes
};

// Every break of the running balances, in file order:
// - cash: each row with a cash balance against the last row before it with one: previous
//   balance + signed net cash (0 when the row has none) = balance, to the cent;
// - shares: each buy, sell or bonus-share row with a share balance against the last row of
//   the same code with one: previous + quantity (buys and bonus shares) or - quantity
//   (sells) = balance. The first row of a code has nothing before it (the holding may be
//   older than the file). Rows of an unknown action that carry a share balance set the
//   balance without being checked (what they do to a holding is not known); cash rows'
//   share cells are not share balances.
// A file whose cash balances are all 0 has no cash balance column in truth (some exports
// fill it with zeros), and likewise for share balances: such a column is not checked.
std::vector<BalanceBreak> balance_breaks(const std::vector<TradeRow>& rows);

}  // namespace durafin::broker
