#include "core/fund/in_out_form.h"

#include <algorithm>
#include <stdexcept>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/fund/cash_in_out.h"
#include "core/fund/investment_types.h"
#include "core/fund/management.h"
#include "core/fund/transfers.h"
#include "core/fund/valuation.h"
#include "core/tables/local_sql.h"
#include "core/tables/rows.h"

namespace durafin::fund {

namespace {

using tables::QueryResult;

// The investor's record: the row asked for, else the newest row of the code; an empty row
// for a new investor.
tables::Fund2Row record_of(tables::Database& db, const std::string& pycode, std::int64_t row_id) {
    if (row_id == 0) {
        const QueryResult r = tables::run_query(
            db,
            "select rowid as id from \"fund2.DB\" where PYCODE = :code order by DT desc, Num desc, CZXH desc, "
            "rowid desc limit 1",
            {{"code", pycode}});
        if (r.rows.empty()) return {};
        row_id = static_cast<std::int64_t>(r.number(0, "id"));
    }
    const std::optional<tables::Record> found = db.read(tables::Fund2Row::def(), row_id);
    if (!found) throw std::invalid_argument("基金文件中没有行" + std::to_string(row_id));
    tables::Fund2Row r = tables::Fund2Row::from_record(*found);
    if (trim(r.pycode) != pycode)
        throw std::invalid_argument("行" + std::to_string(row_id) + "不是投资人" + pycode + "的记录");
    return r;
}

// The holdings are read by SQL for the few values the form needs, not row by row: a book
// may hold 100,000 lots. Whether a broker code has holdings rows; the broker of the first
// row written; a broker's account numbers, each once, in the order their first rows were
// written. Codes are compared trimmed of blanks, tabs, CR and LF, as trim() does; a code
// whose trimmed form is the broker's either begins with it, followed by nothing or by
// blanks (all below "!"), or begins with a blank, so SQLite reads only those two ranges of
// the index in holdings order (which leads with the broker code), not every row.
const std::string kBrokerRange = "((qsdm >= :qsdm and qsdm < :qsdm || '!') or qsdm < '!')";
const std::string kBrokerHeldSql =
    "select 1 as held from \"tr2.dbf\" where " + kBrokerRange + " and trim(qsdm, char(32, 9, 13, 10)) = :qsdm limit 1";
constexpr const char* kFirstBrokerSql = "select qsdm from \"tr2.dbf\" order by rowid limit 1";
const std::string kBrokerAccountsSql = "select trim(zjzh, char(32, 9, 13, 10)) as zjzh from \"tr2.dbf\" where " +
                                       kBrokerRange +
                                       " and trim(qsdm, char(32, 9, 13, 10)) = :qsdm group by 1 order by min(rowid)";
// The broker list: each (broker code, fund account) that has a row with an order number
// below "P" (a holding, its cash row, an order not yet closed). The list as written,
// "select distinct wth,qsdm, qs,zjzh from tr2.dbf where wth<'P' or wth='' and lx='xj'",
// walks the index in holdings order, looks every row up and keeps every order number; this
// one groups the same index entries by broker and account in that same order, reading
// nothing else, and gives the same pairs in the same order (an empty number is below "P").
constexpr const char* kBrokerListSql =
    "select qsdm, zjzh from \"tr2.dbf\" where wth < 'P' group by qsdm, zjzh order by qsdm, zjzh";

Date parse_date(const std::string& text) {
    const Date d = Date::parse(trim(text));
    if (d.empty()) throw DateError("日期不能为空");
    return d;
}

}  // namespace

InOutForm::InOutForm(tables::Database& db, Prompter& prompter, Clock& clock, FundLedger& ledger, std::string code,
                     std::int64_t record)
    : pycode(trim(code)), db_(db), prompter_(prompter), clock_(clock), ledger_(ledger) {
    // The window is opened from the fund window, which has opened the ledger: a new fund
    // gets its manager row, and with it the first unit price of 1.
    ledger_.open();
    calc(db_, prompter_);
    record_ = record_of(db_, pycode, record);
    name = trim(record_.name), xabc = trim(record_.xabc);
    // The record's broker when the holdings list it, else the broker of the first holdings row.
    const std::string lower = to_lower_ascii(trim(record_.qsdm));
    const bool listed = !lower.empty() && !tables::run_query(db_, kBrokerHeldSql, {{"qsdm", lower}}).rows.empty();
    if (listed) {
        set_broker(lower);
    } else {
        const QueryResult first = tables::run_query(db_, kFirstBrokerSql);
        if (!first.rows.empty()) set_broker(trim(first.text(0, "qsdm")));
    }
    date = clock_.today().iso();
    available = kNoDate;
    if (record_.input > 0) {
        // The record's own date plus its lock days, never before today.
        const Date from = record_.dt.plus_days(xabc_to_days(db_, xabc));
        available = std::max(from, clock_.today()).iso();
    }
    choose(Withdraw::One);
    open_figures();
}

std::vector<std::pair<std::string, std::string>> InOutForm::brokers() {
    const QueryResult r = tables::run_query(db_, kBrokerListSql);
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < r.rows.size(); ++i) {
        std::pair<std::string, std::string> b{trim(r.text(i, "qsdm")), trim(r.text(i, "zjzh"))};
        if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
    }
    return out;
}

std::vector<std::string> InOutForm::accounts(const std::string& code) {
    const QueryResult r = tables::run_query(db_, kBrokerAccountsSql, {{"qsdm", trim(code)}});
    std::vector<std::string> out;
    for (size_t i = 0; i < r.rows.size(); ++i) out.push_back(r.text(i, "zjzh"));
    return out;
}

void InOutForm::set_broker(const std::string& code) {
    qsdm = trim(code);
    const std::vector<std::string> all = accounts(qsdm);
    zjzh = all.empty() ? "" : all.back();
}

std::string InOutForm::available_from(const Date& d) { return d.plus_days(xabc_to_days(db_, xabc)).iso(); }

void InOutForm::set_type(const std::string& code) {
    xabc = trim(code);
    leave_date();
}

void InOutForm::leave_date() {
    Date d;
    try {
        d = parse_date(date);
    } catch (const std::invalid_argument&) {
        d = clock_.today();
        date = d.iso();
    }
    available = available_from(d);
}

void InOutForm::reset_date() {
    date = clock_.today().iso();
    available = available_from(clock_.today());
}

void InOutForm::choose(Withdraw w) {
    if (w == Withdraw::One) {
        // A settled record or a withdrawal holds nothing to take out.
        const bool open = record_.czxh == 0 && record_.input > 0;
        const float d = open ? static_cast<float>(record_.dmoney) : 0.0f;
        amount = d > 0 ? general_format(-d) : "0";
        return;
    }
    double dmoney = 0;
    const QueryResult s = investor_summary(db_, Display::Unsettled, pycode);
    for (size_t i = 0; i < s.rows.size(); ++i)
        if (trim(s.text(i, "pycode")) == pycode && type_key(s.text(i, "xabc")) == type_key(xabc))
            dmoney = s.number(i, "dmoney");
    amount = dmoney == 0 ? "0" : general_format(-dmoney);
}

void InOutForm::open_figures() {
    if (pycode == kManagerCode) {
        const QueryResult s = investor_summary(db_, Display::Unsettled);
        double d = 0, a = 0, u = 0;
        for (size_t i = 0; i < s.rows.size(); ++i)
            if (trim(s.text(i, "pycode")) != kManagerCode)
                d += s.number(i, "dmoney"), a += s.number(i, "asset"), u += s.number(i, "unit");
        try {
            ledger_.recalculate(ledger_.last_row());
        } catch (const Stopped&) {
            // Its message has been shown (an empty fund has no total to value); the figures
            // come from the ledger as it stands, and money can still be put in.
        }
        const auto [f, p] = last_fund_and_price(db_);
        figures_.current = static_cast<double>(round_half_even(f - a));
        figures_.maturity = static_cast<double>(round_half_even(f - d));
        figures_.units = p == 0 ? 0 : f / p - u;
        if (figures_.units < kWholeUnits) figures_.units = to_decimals(figures_.units, 2);
        figures_.units_label = "基金经理人所持股数(总股数－投资人持股数):";
        return;
    }
    const QueryResult rows = investor_detail(db_, Display::Unsettled, pycode);
    const Date today = clock_.today();
    const TypeTable types(db_);
    double current = 0, units = 0;
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const double dmoney = rows.number(i, "dmoney");
        figures_.maturity += dmoney;
        const std::string type = rows.text(i, "xabc");
        const bool free = !types.find(type) || !(Date::parse(rows.text(i, "dt")).plus_days(types.days(type)) > today);
        if (free) current += dmoney;
        if (type_key(type) == type_key(xabc)) units += rows.number(i, "unit");
    }
    figures_.current = static_cast<double>(round_half_even(current));
    figures_.units = to_decimals(units, 2);
    figures_.units_label = "所持" + xabc + "类型基金数量(股数):";
}

std::optional<std::int64_t> InOutForm::confirm() {
    CashMove m;
    m.amount = parse_money(trim(amount));
    m.dt = parse_date(date);
    if (m.dt > clock_.today()) stop_with(prompter_, kFutureDate + m.dt.iso());
    m.qsdm = qsdm, m.zjzh = zjzh, m.pycode = pycode, m.name = name, m.xabc = xabc;
    return move_cash(db_, prompter_, m);
}

std::optional<std::int64_t> InOutForm::withdraw(Withdraw w) {
    choose(w);
    if (!(parse_money(amount) < 0)) stop_with(prompter_, kNothingToWithdraw);
    return confirm();
}

}  // namespace durafin::fund
