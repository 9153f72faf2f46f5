#include "core/fund/management.h"

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::fund {

namespace {

std::string join(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines) out += (out.empty() ? "" : "\n") + std::string(line);
    return out;
}

// Line 6 of the summary and of the detail query, by display choice.
constexpr std::array<const char*, 3> kSummaryLine6 = {"and (czxh<1)", "and (czxh<10)", " "};
constexpr std::array<const char*, 3> kDetailLine6 = {"and (czxh<1)", " ", " "};

constexpr const char* kStxj = "stxj";

// The rows of a query grouped by code that belong to one investor. The conditions are on a
// grouping column, so SQLite applies them to the rows before grouping them. A code whose
// trimmed form is the investor's either begins with it, followed by nothing or by blanks
// (all below "!"), or begins with a blank: two ranges of the index by code, one query each,
// so that only the investor's rows are read.
tables::QueryResult of_investor(tables::Database& db, const std::string& sql, const std::string& pycode) {
    const std::string starts = "(pycode >= :code and pycode < :code || '!')";
    const std::string trimmed = " and trim(pycode, char(32, 9, 13, 10)) = :code";
    return tables::run_query(db,
                             "select * from (" + sql + ") where " + starts + trimmed + " union all select * from (" +
                                 sql + ") where pycode < '!' and not " + starts + trimmed +
                                 " order by pycode, name, xabc",
                             {{"code", trim(pycode)}});
}

}  // namespace

std::string summary_sql(Display d) {
    return join({"select pycode, name, xabc, sum(input) as input,", "sum(unit*l_price) as asset, sum(unit) as unit, ",
                 "(sum(price*unit)/sum(unit)*1000)/1000 as a_price,",
                 "sum(unit*l_price)/sum(input)*100-100 as zzl,sum(dmoney) as dmoney",
                 "From \"fund2.DB\"  where  (pycode<>'***') and not ( pycode>'$' and pycode<'$zzzzzz')",
                 kSummaryLine6[static_cast<size_t>(d)], "GROUP BY pycode,name,xabc", "order by pycode,name,xabc"});
}

std::string detail_sql(Display d) {
    return join({"select dt, pycode, name, xabc, input,unit*l_price as asset,",
                 "unit, price,l_price,(l_price/price-1)*100 as zzl, ", "dmoney,czxh, sz, shz, note,qsdm,zjzh",
                 "From \"fund2.DB\"", "where \"fund2.DB\".\"pycode\" =:\"pycode\"  and (price<>0) and (pycode<>'***')",
                 kDetailLine6[static_cast<size_t>(d)], "order by dt,czxh"});
}

const char* const kTotalsSql =
    "select pycode, name, xabc, sum(input) as input\n"
    "From \"fund2.DB\"  where  (pycode<>'***') and not ( pycode>'$' and pycode<'$zzzzzz')\n"
    "GROUP BY pycode,name,xabc\n"
    "order by pycode,name,xabc";

const char* const kAccountsSql =
    "select qsdm,zjzh, sum(input) as input\n"
    "From \"fund2.DB\"\n"
    "where ( pycode<>'***') and ( qsdm<>'')\n"
    "GROUP BY qsdm,zjzh\n"
    "order by qsdm,zjzh";

const char* const kMovementsSql =
    "select dt, qsdm,zjzh,  input, price,  name, note\n"
    "From \"fund2.DB\"\n"
    "where \"fund2.DB\".\"qsdm\" =:\"qsdm\" and \"fund2.DB\".\"zjzh\" =:\"zjzh\"\n"
    "order by dt";

const char* const kHoldingsByAccountSql =
    "select qsdm, zjzh, birate, sum(cost2*birate) as cost2, sum(cost2*ZK_RATE) as cost3\n"
    "from \"tr2.dbf\"\n"
    "where  wth='' \n"
    "group by qsdm,zjzh, birate\n"
    "order by qsdm,zjzh, birate";

tables::QueryResult investor_summary(tables::Database& db, Display d) { return tables::run_query(db, summary_sql(d)); }

tables::QueryResult investor_summary(tables::Database& db, Display d, const std::string& pycode) {
    return of_investor(db, summary_sql(d), pycode);
}

namespace {

// The detail's rows of one date and serial in the ledger's key order: the order its walk of
// the ledger by date gave them before the ledger had an index by code, which SQLite now
// reads them by.
std::string detail_in_key_order(Display d) { return detail_sql(d) + ", Num, XABC, B1, rowid"; }

}  // namespace

tables::QueryResult investor_detail(tables::Database& db, Display d, const std::string& pycode) {
    return tables::run_query(db, detail_in_key_order(d), {{"pycode", pycode}});
}

tables::QueryResult investor_detail_rows(tables::Database& db, Display d, const std::string& pycode) {
    std::string sql = detail_in_key_order(d);
    const std::string last_column = "note,qsdm,zjzh";
    sql.insert(sql.find(last_column) + last_column.size(), ", rowid as _row");
    return tables::run_query(db, sql, {{"pycode", pycode}});
}

tables::QueryResult investor_totals(tables::Database& db) { return tables::run_query(db, kTotalsSql); }
tables::QueryResult investor_totals(tables::Database& db, const std::string& pycode) {
    return of_investor(db, kTotalsSql, pycode);
}
tables::QueryResult account_money(tables::Database& db) { return tables::run_query(db, kAccountsSql); }

tables::QueryResult account_movements(tables::Database& db, const std::string& qsdm, const std::string& zjzh) {
    return tables::run_query(db, kMovementsSql, {{"qsdm", qsdm}, {"zjzh", zjzh}});
}

tables::QueryResult holdings_by_account(tables::Database& db) { return tables::run_query(db, kHoldingsByAccountSql); }

std::pair<double, double> last_fund_and_price(tables::Database& db) {
    const tables::QueryResult r = tables::run_query(
        db,
        "select FUND, PRICE from \"fund2.DB\" order by DT desc, PYCODE desc, Num desc, CZXH desc, XABC desc, "
        "B1 desc, rowid desc limit 1");
    if (r.rows.empty()) return {0, 0};
    return {r.number(0, "FUND"), r.number(0, "PRICE")};
}

AccountFigures account_figures(tables::Database& db, const std::string& qsdm, const std::string& zjzh) {
    return account_figures(account_money(db), holdings_by_account(db), qsdm, zjzh);
}

AccountFigures account_figures(const tables::QueryResult& money, const tables::QueryResult& held,
                               const std::string& qsdm, const std::string& zjzh) {
    AccountFigures f;
    for (size_t i = 0; i < money.rows.size(); ++i)
        if (trim(money.text(i, "qsdm")) == trim(qsdm) && trim(money.text(i, "zjzh")) == trim(zjzh))
            f.input = static_cast<double>(round_half_even(money.number(i, "input")));
    // The holdings row of the same broker code and account: an account number may be
    // used at two brokers.
    for (size_t i = 0; i < held.rows.size(); ++i)
        if (trim(held.text(i, "qsdm")) == trim(qsdm) && trim(held.text(i, "zjzh")) == trim(zjzh)) {
            f.cost2 = held.number(i, "cost2"), f.cost3 = held.number(i, "cost3"), f.birate = held.number(i, "birate");
            break;
        }
    const std::int64_t d = round_half_even(f.cost3 * f.birate - f.input);
    f.diff = static_cast<double>(d);
    if (trim(zjzh) == kStxj) {
        f.lines = {"差额:" + std::to_string(d)};
    } else {
        f.lines = {"增值" + std::to_string(d)};
        f.lines.push_back(f.input > 0 ? "余额增值率:" + std::to_string(round_half_even(f.diff / f.input * 100)) + "%"
                                      : "取出超过投入");
    }
    return f;
}

std::pair<std::string, std::string> opening_account(const tables::QueryResult& accounts) {
    if (accounts.rows.empty()) return {"", ""};
    for (size_t i = 0; i < accounts.rows.size(); ++i)
        if (trim(accounts.text(i, "qsdm")) == kStxj && trim(accounts.text(i, "zjzh")) == kStxj) return {kStxj, kStxj};
    return {trim(accounts.text(0, "qsdm")), trim(accounts.text(0, "zjzh"))};
}

}  // namespace durafin::fund
