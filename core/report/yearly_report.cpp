#include "core/report/yearly_report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/broker/layout.h"
#include "core/common/numbers.h"
#include "core/common/prompter.h"
#include "core/fund/cash_in_out.h"
#include "core/ledger/valued_at.h"

namespace durafin::report {

namespace {

using Key = std::pair<std::string, std::string>;  // broker code, fund account
using Values = std::map<Key, ledger::AccountValue>;

// The closing day of a closed row, from its mark "P" + yyyymmddhh.
constexpr const char* kClosedDay =
    "substr(\"WTH\", 2, 4) || '-' || substr(\"WTH\", 6, 2) || '-' || substr(\"WTH\", 8, 2)";
constexpr const char* kClosed = "\"WTH\" >= 'P' AND \"WTH\" < 'PA'";

// The lots closed in the period (the sale's own rows carry a negative quantity): proceeds −
// cost before fees, which for a margin type is the price change on the whole quantity, the
// same gain the settlement brought to the cash.
const std::string kLotsSql = std::string("SELECT \"QSDM\", \"ZJZH\", \"CODE\", \"AMT\", \"DATE1\", day, ") +
                             "\"BS\" * \"AMT\" * (\"PRICE2\" - \"PRICE1\") FROM (SELECT *, " + kClosedDay +
                             " AS day FROM wsp.tr2 WHERE " + kClosed +
                             " AND \"AMT\" > 0) WHERE day > ? AND day <= ? ORDER BY \"QSDM\", \"ZJZH\", day, \"CODE\", "
                             "\"DATE1\"";

// The fees of the buys settled in the period are on their lots (open or closed, a split lot's
// parts each with their share); those of the sales on the sale's closed row, as negative numbers.
const std::string kBuyFeesSql = std::string("SELECT \"QSDM\", \"ZJZH\", sum(\"SXF\" + \"YHS\"), 0 FROM wsp.tr2 ") +
                                "WHERE \"AMT\" > 0 AND \"CODE\" <> 'xj' AND \"QSDM\" NOT IN ('zzc', 'zzz') AND " +
                                "(\"WTH\" = '' OR (" + kClosed +
                                ")) AND \"DATE1\" > ? AND \"DATE1\" <= ? GROUP BY \"QSDM\", \"ZJZH\"";
const std::string kSaleFeesSql = std::string("SELECT \"QSDM\", \"ZJZH\", -sum(\"SXF\" + \"YHS\"), 0 FROM (SELECT *, ") +
                                 kClosedDay + " AS day FROM wsp.tr2 WHERE " + kClosed +
                                 " AND \"AMT\" < 0) WHERE day > ? AND day <= ? GROUP BY \"QSDM\", \"ZJZH\"";

// Money in and out through the fund ledger: investors' payments booked to an account and the
// two rows of a transfer between accounts ("$" + the other account), not the market rows.
constexpr const char* kLedgerPaymentsSql =
    "SELECT \"DT\", \"QSDM\", \"ZJZH\", \"PYCODE\", \"INPUT\" FROM wsp.fund2 WHERE \"DT\" > ? AND \"DT\" <= ? AND "
    "\"INPUT\" <> 0 AND \"PYCODE\" <> '***' AND \"ZJZH\" <> '' ORDER BY \"DT\"";

// Each account's currency ratio, from its cash row.
constexpr const char* kCashRatiosSql =
    "SELECT \"QSDM\", \"ZJZH\", \"BIRATE\" FROM wsp.tr2 WHERE \"CODE\" = 'xj' AND \"WTH\" = '' AND \"BIRATE\" > 0";

constexpr const char* kBrokerRowsSql =
    "SELECT day, qsdm, zjzh, action, amount FROM wsp.broker_rows WHERE day > ? AND day <= ? AND amount IS NOT NULL "
    "ORDER BY day";

constexpr const char* kDividendsSql =
    "SELECT qsdm, zjzh, sum(gross), sum(tax) FROM wsp.dividend_credits WHERE day > ? AND day <= ? GROUP BY qsdm, zjzh";
constexpr const char* kDividendTaxSql =
    "SELECT qsdm, zjzh, sum(tax), 0 FROM wsp.dividend_tax WHERE day > ? AND day <= ? GROUP BY qsdm, zjzh";

// Every valuation kept: the history, and the holdings as they stand when nothing changed since
// they were last valued.
std::map<std::string, Values> valuations(tables::Database& db) {
    std::map<std::string, Values> out;
    for (ledger::AccountValue& v : ledger::account_value_history(db)) out[v.day][{v.qsdm, v.zjzh}] = v;
    const std::optional<ledger::ValuedAt> stored = ledger::read_valued_at(db);
    if (stored && stored->counts == db.change_counts()) {
        Values& now = out[stored->day];
        now.clear();
        for (ledger::AccountValue& v : ledger::account_values_now(db, stored->day)) now[{v.qsdm, v.zjzh}] = v;
    }
    return out;
}

// A payment of the period; `transfer_from` names the other account of a transfer row.
struct Payment {
    Key key;
    Flow flow;
    std::string transfer_from;
};

class YearlyReport {
public:
    YearlyReport(tables::Database& db, Prompter& prompter, int year, const AccountFilter& filter)
        : db_(db), prompter_(prompter), filter_(filter) {
        r_.year = year;
    }

    YearReport run() {
        choose_period();
        from_ = r_.opening_day.iso(), to_ = r_.closing_day.iso();
        for (const auto* values : {&open_, &close_})
            for (const auto& [key, v] : *values) figures(key);
        read_lots();
        add_sums(kBuyFeesSql, [](YearFigures& f, double x, double) { f.fees += x; });
        add_sums(kSaleFeesSql, [](YearFigures& f, double x, double) { f.fees += x; });
        add_sums(kDividendsSql, [](YearFigures& f, double gross, double tax) {
            f.dividends += gross;
            f.dividend_tax += tax;
        });
        add_sums(kDividendTaxSql, [](YearFigures& f, double tax, double) { f.dividend_tax += tax; });
        read_ledger_payments();
        read_broker_rows();
        for (auto& [key, f] : accounts_) {
            value(f, key);
            r_.accounts.push_back(std::move(f));
        }
        make_total();
        return std::move(r_);
    }

private:
    void choose_period() {
        const std::map<std::string, Values> all = valuations(db_);
        const std::string before = std::to_string(r_.year - 1) + "-12-31", end = std::to_string(r_.year) + "-12-31";
        auto opening = all.upper_bound(before);
        if (opening != all.begin()) --opening;  // the last valuation before the year
        else if (opening == all.end() || opening->first > end) stop_with(prompter_, kNoValuation);
        auto closing = std::prev(all.upper_bound(end));
        r_.opening_day = Date::parse(opening->first), r_.closing_day = Date::parse(closing->first);
        open_ = opening->second, close_ = closing->second;
    }

    bool wanted(const Key& key) const {
        return (filter_.qsdm.empty() || key.first == filter_.qsdm) &&
               (filter_.zjzh.empty() || key.second == filter_.zjzh);
    }

    // The account's figures, made on first use; null for an account the filter leaves out.
    YearFigures* figures(const Key& key) {
        if (!wanted(key)) return nullptr;
        auto [it, added] = accounts_.try_emplace(key);
        if (added) it->second.qsdm = key.first, it->second.zjzh = key.second;
        return &it->second;
    }

    SQLite::Statement& period_query(const std::string& sql) {
        SQLite::Statement& st = db_.statement(sql);
        st.bind(1, from_);
        st.bind(2, to_);
        return st;
    }

    void read_lots() {
        SQLite::Statement& st = period_query(kLotsSql);
        while (st.executeStep())
            if (YearFigures* f = figures({st.getColumn(0).getString(), st.getColumn(1).getString()})) {
                ClosedLot lot{st.getColumn(2).getString(), st.getColumn(3).getDouble(),
                              Date::parse(st.getColumn(4).getString()), Date::parse(st.getColumn(5).getString()),
                              to_decimals(st.getColumn(6).getDouble(), 2)};
                f->realised += lot.gain;
                f->lots.push_back(std::move(lot));
            }
        st.reset();
    }

    template <typename Add>
    void add_sums(const std::string& sql, Add add) {
        SQLite::Statement& st = period_query(sql);
        while (st.executeStep())
            if (YearFigures* f = figures({st.getColumn(0).getString(), st.getColumn(1).getString()}))
                add(*f, st.getColumn(2).getDouble(), st.getColumn(3).getDouble());
        st.reset();
    }

    void pay(const Key& key, const std::string& day, double into_account, const std::string& transfer_from = {}) {
        if (!figures(key)) return;
        payments_.push_back({key, {Date::parse(day), -to_decimals(into_account, 2)}, transfer_from});
    }

    // The ledger keeps payments in the settlement currency; an account's cash moved by them in
    // its own currency, through its currency ratio.
    void read_ledger_payments() {
        std::map<Key, double> ratios;
        SQLite::Statement& rates = db_.statement(kCashRatiosSql);
        while (rates.executeStep())
            ratios.try_emplace({rates.getColumn(0).getString(), rates.getColumn(1).getString()},
                               rates.getColumn(2).getDouble());
        rates.reset();
        SQLite::Statement& st = period_query(kLedgerPaymentsSql);
        while (st.executeStep()) {
            const Key key{st.getColumn(1).getString(), st.getColumn(2).getString()};
            const std::string code = st.getColumn(3).getString();
            const auto ratio = ratios.find(key);
            const double input = st.getColumn(4).getDouble();
            pay(key, st.getColumn(0).getString(),
                ratio == ratios.end() ? input : fund::in_account_currency(input, ratio->second),
                code.starts_with('$') ? code.substr(1) : std::string());
        }
        st.reset();
    }

    // Imported rows: money from or to the bank, and interest.
    void read_broker_rows() {
        SQLite::Statement& st = period_query(kBrokerRowsSql);
        while (st.executeStep()) {
            const Key key{st.getColumn(1).getString(), st.getColumn(2).getString()};
            const double amount = st.getColumn(4).getDouble();
            const broker::ActionKind kind = broker::action_kind(st.getColumn(3).getString());
            if (kind == broker::ActionKind::CashIn) pay(key, st.getColumn(0).getString(), std::fabs(amount));
            if (kind == broker::ActionKind::CashOut) pay(key, st.getColumn(0).getString(), -std::fabs(amount));
            if (kind == broker::ActionKind::Interest)
                if (YearFigures* f = figures(key)) f->interest += amount;
        }
        st.reset();
    }

    void value(YearFigures& f, const Key& key) {
        const ledger::AccountValue none;
        const auto at = [&](const Values& v) {
            auto it = v.find(key);
            return it == v.end() ? none : it->second;
        };
        const ledger::AccountValue o = at(open_), c = at(close_);
        f.opening = to_decimals(o.cash + o.market, 2);
        f.closing = to_decimals(c.cash + c.market, 2);
        f.unrealised = to_decimals((c.market - c.cost) - (o.market - o.cost), 2);
        for (const Payment& p : payments_)
            if (p.key == key) f.payments.push_back(p.flow);
        settle(f);
    }

    // Rounds the figures to the cent, sums the payments and leaves the rest unexplained.
    static void settle(YearFigures& f) {
        f.money_in = f.money_out = 0;
        for (const Flow& p : f.payments) (p.amount < 0 ? f.money_in : f.money_out) += std::fabs(p.amount);
        for (double* x : {&f.money_in, &f.money_out, &f.realised, &f.dividends, &f.dividend_tax, &f.interest, &f.fees})
            *x = to_decimals(*x, 2);
        f.other = to_decimals(f.closing - (f.opening + f.money_in - f.money_out + f.realised + f.unrealised +
                                           f.dividends - f.dividend_tax + f.interest - f.fees),
                              2);
    }

    // The total over the accounts reported; a transfer between two of them is no money in or out.
    void make_total() {
        YearFigures& t = r_.total;
        std::set<std::string> reported;
        for (const YearFigures& f : r_.accounts) {
            reported.insert(f.zjzh);
            t.opening += f.opening, t.closing += f.closing, t.realised += f.realised, t.unrealised += f.unrealised;
            t.dividends += f.dividends, t.dividend_tax += f.dividend_tax, t.interest += f.interest, t.fees += f.fees;
        }
        for (const Payment& p : payments_)
            if (p.transfer_from.empty() || !reported.contains(p.transfer_from)) t.payments.push_back(p.flow);
        std::stable_sort(t.payments.begin(), t.payments.end(),
                         [](const Flow& a, const Flow& b) { return a.date < b.date; });
        t.opening = to_decimals(t.opening, 2), t.closing = to_decimals(t.closing, 2);
        t.unrealised = to_decimals(t.unrealised, 2);
        settle(t);
    }

    tables::Database& db_;
    Prompter& prompter_;
    AccountFilter filter_;
    YearReport r_;
    std::string from_, to_;
    Values open_, close_;
    std::map<Key, YearFigures> accounts_;
    std::vector<Payment> payments_;
};

}  // namespace

YearReport yearly_report(tables::Database& db, Prompter& prompter, int year, const AccountFilter& filter) {
    YearReport r = YearlyReport(db, prompter, year, filter).run();
    for (YearFigures& f : r.accounts) f.irr = money_weighted_return(money_weighted_flows(r, f));
    r.total.irr = money_weighted_return(money_weighted_flows(r, r.total));
    return r;
}

std::vector<Flow> money_weighted_flows(const YearReport& report, const YearFigures& figures) {
    std::vector<Flow> out{{report.opening_day, -figures.opening}};
    out.insert(out.end(), figures.payments.begin(), figures.payments.end());
    out.push_back({report.closing_day, figures.closing});
    return out;
}

}  // namespace durafin::report
