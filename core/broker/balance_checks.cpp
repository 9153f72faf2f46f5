/*
 * Checks a trade file's running balances against its own rows. Cash breaks compare each row's cash
 * balance with the previous cash balance plus the row's signed net cash. Share breaks do the same
 * for each security code, using buy, sell and bonus quantities. A balance column that is entirely
 * absent or zero is skipped. Breaks of both kinds are merged and stably sorted by line.
 */
#include "core/broker/balance_checks.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/common/numbers.h"

namespace durafin::broker {

namespace {

bool moves_cash_out(ActionKind kind) {
    return kind == ActionKind::Buy || kind == ActionKind::CashOut || kind == ActionKind::DividendTax;
}

// Also true for an empty list; an absent balance counts as zero.
bool all_zero(const std::vector<TradeRow>& rows, std::optional<double> TradeRow::*balance) {
    return std::all_of(rows.begin(), rows.end(),
                       [&](const TradeRow& r) { return !(r.*balance) || *(r.*balance) == 0; });
}

void cash_breaks(const std::vector<TradeRow>& rows, std::vector<BalanceBreak>& out) {
    const bool is_signed = net_cash_is_signed(rows);
    std::optional<double> previous;
    for (const TradeRow& r : rows) {
        // A row without a cash balance is neither checked nor carried forward, so the next check
        // compares against the last row that had one.
        if (!r.cash_balance) continue;
        const double change = signed_net_cash(r, is_signed).value_or(0);
        // Example: a previous balance of 1000.00 with a row moving -250.50 agrees with a written
        // 749.50; a written 749.49 breaks, with expected 749.50.
        if (previous && !same_money(*previous + change, *r.cash_balance))
            out.push_back({BalanceBreak::Kind::Cash, r.line, "", *previous, change, to_decimals(*previous + change, 2),
                           *r.cash_balance});
        previous = r.cash_balance;
    }
}

std::optional<double> share_change(const TradeRow& r) {
    const double quantity = r.quantity.value_or(0);
    switch (r.kind) {
        case ActionKind::Buy:
        case ActionKind::BonusShares: return quantity;
        case ActionKind::Sell: return -quantity;
        default: return std::nullopt;
    }
}

void share_breaks(const std::vector<TradeRow>& rows, std::vector<BalanceBreak>& out) {
    std::map<std::string, double> previous;
    for (const TradeRow& r : rows) {
        if (!r.share_balance || r.code.empty()) continue;
        const std::optional<double> change = share_change(r);
        // Unknown-action rows pass this test and reset the code's balance unchecked; other kinds
        // with no share change are skipped entirely.
        if (!change && r.kind != ActionKind::Unknown) continue;
        auto before = previous.find(r.code);
        // Shares compare with a 1e-6 tolerance, not to the cent.
        if (change && before != previous.end() && std::fabs(before->second + *change - *r.share_balance) > 1e-6)
            out.push_back({BalanceBreak::Kind::Shares, r.line, r.code, before->second, *change,
                           before->second + *change, *r.share_balance});
        previous[r.code] = *r.share_balance;
    }
}

}  // namespace

bool same_money(double a, double b) { return std::fabs(a - b) < 0.005; }

bool money_agrees(const std::optional<double>& file, double book) { return !file || same_money(*file, book); }

bool net_cash_is_signed(const std::vector<TradeRow>& rows) {
    bool positive = false;
    for (const TradeRow& r : rows) {
        if (r.kind != ActionKind::Buy || !r.net_cash) continue;
        // A single negative buy settles the file as signed at once.
        if (*r.net_cash < 0) return true;
        positive = positive || *r.net_cash > 0;
    }
    // A file with no buy net cash at all also counts as signed.
    return !positive;
}

std::optional<double> signed_net_cash(const TradeRow& row, bool file_is_signed) {
    if (!row.net_cash || file_is_signed || !moves_cash_out(row.kind)) return row.net_cash;
    return -std::fabs(*row.net_cash);
}

std::vector<BalanceBreak> balance_breaks(const std::vector<TradeRow>& rows) {
    std::vector<BalanceBreak> out;
    if (!all_zero(rows, &TradeRow::cash_balance)) cash_breaks(rows, out);
    if (!all_zero(rows, &TradeRow::share_balance)) share_breaks(rows, out);
    // The stable sort keeps a line's cash break ahead of its share break.
    std::stable_sort(out.begin(), out.end(),
                     [](const BalanceBreak& a, const BalanceBreak& b) { return a.line < b.line; });
    return out;
}

}  // namespace durafin::broker
