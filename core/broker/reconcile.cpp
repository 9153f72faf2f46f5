#include "core/broker/reconcile.h"

#include <cmath>
#include <map>
#include <tuple>

#include "core/broker/text_table.h"
#include "core/tables/rows.h"

namespace durafin::broker {

using tables::Tr2Row;

namespace {

// What trades are grouped by: date, code, direction and price in thousandths.
using TradeKey = std::tuple<Date, std::string, bool, std::int64_t>;

TradeKey key_of(const Date& date, const std::string& code, bool buy, double price) {
    return {date, code, buy, std::llround(price * 1000)};
}

// The date of a closed sell row: its closing mark is "P" and the trade date as yyyymmddhh.
std::optional<Date> mark_date(const std::string& wth) {
    if (wth.size() < 9 || wth[0] != 'P') return std::nullopt;
    try {
        return Date::parse(wth.substr(1, 4) + "-" + wth.substr(5, 2) + "-" + wth.substr(7, 2));
    } catch (const DateError&) {
        return std::nullopt;
    }
}

bool is_pending(const Tr2Row& r) { return !r.wth.empty() && r.wth[0] != 'P'; }

struct Book {
    std::map<TradeKey, double> trades;  // quantity of each group, within the record's dates
    std::map<std::string, double> open;
    double cash = 0;
};

Book read_book(tables::Database& db, const FundAccountKey& a, const Date& first, const Date& last) {
    Book book;
    const tables::Condition c{"\"QSDM\" = ? AND \"ZJZH\" = ?", {tables::Cell(a.qsdm), tables::Cell(a.zjzh)}};
    // Rows are taken one at a time: an account of many closed lots is never held whole.
    db.each(Tr2Row::def(), tables::kNaturalOrder, c, [&](const tables::Record& rec) {
        const Tr2Row r = Tr2Row::from_record(rec);
        if (r.code == "xj") {
            if (r.wth.empty()) book.cash += r.amt;
            return;
        }
        if (r.bs != 1 || is_pending(r)) return;
        if (r.wth.empty()) book.open[r.code] += r.amt;
        // A bought lot, open or closed, keeps its purchase date and price; a sale's own row
        // is closed with a negative quantity and its trade date in the closing mark.
        std::optional<Date> day = r.amt > 0 ? std::optional<Date>(r.date1) : mark_date(r.wth);
        if (r.cj_dh.empty() || !day || *day < first || last < *day) return;
        const bool buy = r.amt > 0;
        book.trades[key_of(*day, r.code, buy, buy ? r.price1 : r.price2)] += std::fabs(r.amt);
    });
    return book;
}

// The rows whose share balance is the holding of their code: trades, bonus shares, and rows
// of an unknown action (a merger of fund units writes the new holding).
bool moves_shares(ActionKind k) {
    return k == ActionKind::Buy || k == ActionKind::Sell || k == ActionKind::BonusShares || k == ActionKind::Unknown;
}

bool is_trade(const TradeRow& r) {
    return (r.kind == ActionKind::Buy || r.kind == ActionKind::Sell) && r.quantity && *r.quantity != 0 && r.price;
}

// The trades of the record against the book's, group by group: each record row takes its
// quantity from the book's group while it lasts; what the book has left over is missing from
// the record.
void compare_trades(const TradeFile& file, Book& book, Reconciliation& out) {
    for (const TradeRow& r : file.rows) {
        if (!is_trade(r)) continue;
        const bool buy = r.kind == ActionKind::Buy;
        const double q = std::fabs(*r.quantity);
        auto it = book.trades.find(key_of(r.date, r.code, buy, *r.price));
        if (it != book.trades.end() && it->second >= q - 1e-6) {
            it->second -= q;
            continue;
        }
        out.missing_in_book.push_back({r.line, r.date, r.code, buy, q, *r.price});
    }
    for (const auto& [key, left] : book.trades)
        if (left > 1e-6) {
            const auto& [date, code, buy, price] = key;
            out.missing_in_file.push_back({std::nullopt, date, code, buy, left, static_cast<double>(price) / 1000});
        }
}

// The last value of a balance column in the record's order, per code for shares; a column
// that is 0 on every row is no balance at all.
template <class Key>
void last_balances(const std::vector<TradeRow>& rows, std::optional<double> TradeRow::*balance, Key key,
                   std::map<std::string, double>& out) {
    bool any = false;
    for (const TradeRow& r : rows) any = any || (r.*balance && *(r.*balance) != 0);
    if (!any) return;
    for (const TradeRow& r : rows)
        if (r.*balance) out[key(r)] = *(r.*balance);
}

}  // namespace

bool PositionCheck::agrees() const { return !file || std::fabs(*file - book) < 1e-6; }

bool Reconciliation::agrees() const {
    bool positions_agree = true;
    for (const PositionCheck& p : positions) positions_agree = positions_agree && p.agrees();
    return missing_in_book.empty() && missing_in_file.empty() && balance_breaks.empty() &&
           money_agrees(file_cash, book_cash) && positions_agree;
}

Reconciliation reconcile(tables::Database& db, const FundAccountKey& account, const TradeFile& file) {
    Reconciliation out;
    if (file.rows.empty()) return out;
    Date first = file.rows.front().date, last = first;
    for (const TradeRow& r : file.rows) first = std::min(first, r.date), last = std::max(last, r.date);
    Book book = read_book(db, account, first, last);
    compare_trades(file, book, out);
    out.balance_breaks = balance_breaks(file.rows);
    std::map<std::string, double> cash, shares;
    last_balances(
        file.rows, &TradeRow::cash_balance, [](const TradeRow&) { return std::string(); }, cash);
    if (!cash.empty()) out.file_cash = cash.begin()->second;
    out.book_cash = book.cash;
    std::vector<TradeRow> share_rows;
    for (const TradeRow& r : file.rows)
        if (!r.code.empty() && moves_shares(r.kind)) share_rows.push_back(r);
    last_balances(
        share_rows, &TradeRow::share_balance, [](const TradeRow& r) { return r.code; }, shares);
    std::map<std::string, PositionCheck> positions;
    for (const auto& [code, q] : shares) positions[code] = {code, q, 0};
    for (const auto& [code, q] : book.open)
        if (std::fabs(q) > 1e-9 || positions.count(code)) positions[code].code = code, positions[code].book = q;
    for (auto& [code, p] : positions) out.positions.push_back(p);
    return out;
}

bool StatementReconciliation::agrees() const {
    bool positions_agree = true;
    for (const PositionCheck& p : positions) positions_agree = positions_agree && p.agrees();
    return balance.holds && money_agrees(file_equity, book_equity) && positions_agree;
}

StatementReconciliation reconcile(tables::Database& db, const FundAccountKey& account, const Statement& statement) {
    StatementReconciliation out;
    out.balance = statement_balance(statement);
    out.file_closing = statement.summary.closing;
    out.file_equity = statement.summary.equity;
    std::map<std::string, PositionCheck> positions;
    for (const StatementPosition& p : statement.positions)
        positions[p.contract] = {p.contract, p.long_lots - p.short_lots, 0};
    const tables::Condition c{"\"QSDM\" = ? AND \"ZJZH\" = ? AND \"WTH\" = ''",
                              {tables::Cell(account.qsdm), tables::Cell(account.zjzh)}};
    db.each(Tr2Row::def(), tables::kNaturalOrder, c, [&](const tables::Record& rec) {
        const Tr2Row r = Tr2Row::from_record(rec);
        if (r.code == "xj") {
            out.book_cash += r.amt;
            return;
        }
        out.book_equity += r.cost2;
        PositionCheck& p = positions[r.code];
        p.code = r.code;
        p.book += r.bs * r.amt;
    });
    out.book_equity += out.book_cash;
    for (auto& [code, p] : positions) {
        if (!p.file) p.file = 0;  // the statement lists every open contract: one it lacks holds none
        out.positions.push_back(p);
    }
    return out;
}

bool looks_like_statement(const std::string& path) {
    const std::string bytes = file_bytes(path, "结算单文件");
    return bytes.find("资金状况") != std::string::npos ||
           bytes.find("\xd7\xca\xbd\xf0\xd7\xb4\xbf\xf6") != std::string::npos;
}

}  // namespace durafin::broker
