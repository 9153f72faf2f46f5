/*
 * Keeps the dividend-lot, credit and tax tables behind holding-period dividend tax. Purchases add
 * a lot row with no dividend yet; corporate actions update every lot of a code dated on or before
 * the registration date; a sale consumes its holder's lots oldest first, then shrinks or deletes
 * them. Charged taxes are recorded and can later be matched, each only once, against a broker's
 * tax rows. Every statement comes from db.statement and is reset after use so that the next call
 * can bind it again.
 */
#include "core/ledger/dividend_tax.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/common/numbers.h"

namespace durafin::ledger {

namespace {

// Shares below this are what is left of a float working value, not shares.
constexpr double kNoShares = 1e-4;

// per_share starts at 0. A purchase dated on a registration date still receives that action,
// because the updates below match day <= registered.
constexpr const char* kInsertLotSql =
    "INSERT INTO dividend_lots (qsdm, zjzh, gddm, code, day, shares, per_share) VALUES (?, ?, ?, ?, ?, ?, 0)";
// Lots are found by broker, shareholder code and code, not by fund account. Ordering by day, then
// id, gives first in, first out, with same-day purchases taken in insertion order.
constexpr const char* kHeldSql =
    "SELECT id, day, shares, per_share FROM dividend_lots WHERE qsdm = ? AND gddm = ? AND code = ? ORDER BY day, id";
constexpr const char* kSetSharesSql = "UPDATE dividend_lots SET shares = ? WHERE id = ?";
constexpr const char* kDeleteLotSql = "DELETE FROM dividend_lots WHERE id = ?";
constexpr const char* kCreditSql = "UPDATE dividend_lots SET per_share = per_share + ? WHERE code = ? AND day <= ?";
// Shares times per_share, a lot's total dividend, is kept. For example, 100 shares at 0.5 with
// ratio 0.3 become 130 shares at about 0.3846, still 50 in all.
constexpr const char* kBonusSql =
    "UPDATE dividend_lots SET shares = shares * (1 + ?), per_share = per_share / (1 + ?) WHERE code = ? AND day <= ?";
constexpr const char* kInsertCreditSql =
    "INSERT INTO dividend_credits (day, qsdm, zjzh, gddm, code, shares, per_share, gross, tax, net) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertTaxSql =
    "INSERT INTO dividend_tax (day, qsdm, zjzh, gddm, code, wth, shares, tax, source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The BETWEEN works on ISO date text, which sorts in date order. Rows already matched are left
// out.
constexpr const char* kChargedSql =
    "SELECT id, day, tax FROM dividend_tax WHERE zjzh = ? AND code = ? AND day BETWEEN ? AND ? "
    "AND id NOT IN (SELECT tax_id FROM dividend_tax_matched) ORDER BY day, id";
constexpr const char* kSetTaxSql = "UPDATE dividend_tax SET tax = ? WHERE id = ?";
constexpr const char* kMatchedSql = "INSERT INTO dividend_tax_matched (tax_id) VALUES (?)";

// month is 1 to 12, as plus_months produces it.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Runs a write with its values bound in order.
template <class... Values>
void execute(tables::Database& db, const char* sql, const Values&... values) {
    SQLite::Statement& st = db.statement(sql);
    int i = 0;
    (st.bind(++i, values), ...);
    st.exec();
    st.reset();
}

}  // namespace

Date plus_months(const Date& day, int months) {
    // Counts months from year 0. For 2025-11-30 plus 3, the index is 24313, giving year 2026 and
    // month 2. The day becomes min(30, 28), so the result is 2026-02-28.
    const int index = day.year() * 12 + day.month() - 1 + months;
    const int year = index / 12, month = index % 12 + 1;
    return Date(year, month, std::min(day.day(), days_in_month(year, month)));
}

double dividend_tax_rate(const Date& bought, const Date& sold) {
    // A purchase on 2025-01-10 sold on 2025-02-11 was last held 2025-02-10, which is within one
    // month, so the rate is 0.2. Sold on 2025-02-12, it is 0.1.
    const Date last_day_held = sold.plus_days(-1);
    if (last_day_held <= plus_months(bought, 1)) return 0.2;
    if (last_day_held <= plus_months(bought, 12)) return 0.1;
    return 0;
}

void record_purchase(tables::Database& db, const Holder& h, const Date& day, double shares) {
    if (shares > kNoShares) execute(db, kInsertLotSql, h.qsdm, h.zjzh, h.gddm, h.code, day.iso(), shares);
}

double take_sold_shares(tables::Database& db, const Holder& holder, const Date& sold, double shares) {
    struct Taken {
        std::int64_t id;
        double left;
    };
    std::vector<Taken> taken;
    double tax = 0, left = shares;
    SQLite::Statement& st = db.statement(kHeldSql);
    st.bind(1, holder.qsdm);
    st.bind(2, holder.gddm);
    st.bind(3, holder.code);
    // Stops once the sale is covered. When the lots run out first, the shares still left carry no
    // tax.
    while (left > kNoShares && st.executeStep()) {
        const double held = st.getColumn(2).getDouble();
        const double take = std::min(left, held);
        // Each share taken is taxed on its lot's accumulated dividend, at the rate for that lot's
        // purchase date.
        tax += take * st.getColumn(3).getDouble() * dividend_tax_rate(Date::parse(st.getColumn(1).getString()), sold);
        taken.push_back({st.getColumn(0).getInt64(), held - take});
        left -= take;
    }
    // Lots are changed only after the query is reset, so no row is written while the select still
    // steps through them.
    st.reset();
    for (const Taken& t : taken) {
        // A remainder below kNoShares counts as none, and the lot is deleted.
        if (t.left > kNoShares) execute(db, kSetSharesSql, t.left, t.id);
        else execute(db, kDeleteLotSql, t.id);
    }
    return to_decimals(tax, 2);
}

void credit_dividend_per_share(tables::Database& db, const std::string& code, const Date& registered,
                               double per_share) {
    execute(db, kCreditSql, per_share, code, registered.iso());
}

void add_bonus_shares(tables::Database& db, const std::string& code, const Date& registered, double ratio) {
    // ratio is bound twice, once for each placeholder.
    execute(db, kBonusSql, ratio, ratio, code, registered.iso());
}

void record_credit(tables::Database& db, const DividendCredit& c) {
    const Holder& h = c.holder;
    execute(db, kInsertCreditSql, c.day.iso(), h.qsdm, h.zjzh, h.gddm, h.code, c.shares, c.per_share, c.gross, c.tax,
            c.net);
}

std::int64_t record_tax(tables::Database& db, const DividendTax& t) {
    const Holder& h = t.holder;
    execute(db, kInsertTaxSql, t.day.iso(), h.qsdm, h.zjzh, h.gddm, h.code, t.wth, t.shares, t.tax, t.source);
    // This reads the connection's last insert, so it must directly follow the insert above.
    return db.sql().getLastInsertRowid();
}

std::optional<ChargedTax> match_charged_tax(tables::Database& db, const std::string& zjzh, const std::string& code,
                                            const Date& day, double amount) {
    struct Candidate {
        ChargedTax tax;
        int distance;
        bool same;
    };
    std::vector<Candidate> found;
    SQLite::Statement& st = db.statement(kChargedSql);
    st.bind(1, zjzh);
    st.bind(2, code);
    // The window is inclusive, kTaxMatchDays either side of the broker's date.
    st.bind(3, day.plus_days(-kTaxMatchDays).iso());
    st.bind(4, day.plus_days(kTaxMatchDays).iso());
    while (st.executeStep()) {
        const double tax = st.getColumn(2).getDouble();
        const int distance = std::abs(day.days_since(Date::parse(st.getColumn(1).getString())));
        // Amounts within half a cent count as the same.
        found.push_back({{st.getColumn(0).getInt64(), tax}, distance, std::fabs(tax - amount) < 0.005});
    }
    st.reset();
    if (found.empty()) return std::nullopt;
    // The same amount before a different one, then the nearest date, then the first charged.
    const Candidate& best = *std::min_element(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        // min_element keeps the first of equal candidates. The rows come by day, then id, so ties
        // go to the earliest charged.
        if (a.same != b.same) return a.same;
        return a.distance < b.distance;
    });
    // Marking the row keeps it from matching another broker row.
    mark_tax_matched(db, best.tax.id);
    return best.tax;
}

void correct_charged_tax(tables::Database& db, std::int64_t id, double tax) { execute(db, kSetTaxSql, tax, id); }

void mark_tax_matched(tables::Database& db, std::int64_t id) { execute(db, kMatchedSql, id); }

std::string dividend_tax_sentence(double tax) {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", tax);
    return std::string(kDividendTaxSentenceStart) + amount + "元。";
}

}  // namespace durafin::ledger
