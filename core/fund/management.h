// The fund management window's views of the ledger: the investors' summary and detail under
// a display choice, the investors' totals over all rows, the money put into each broker fund
// account, its movements, and the holdings' value per fund account. The queries are kept as
// the program has always written them and run read-only through the local-SQL adapter.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/tables/local_sql.h"

namespace durafin::fund {

// "显示打印选择": which rows the summary and the detail show.
enum class Display { Unsettled = 0, AllRows = 1, InputsAndAll = 2 };
inline constexpr std::array<const char*, 3> kDisplayCaptions = {"仅含未撤资记录", "下面含所有记录", "看投入和所有记录"};

std::string summary_sql(Display d);
std::string detail_sql(Display d);
extern const char* const kTotalsSql;
extern const char* const kAccountsSql;
extern const char* const kMovementsSql;
extern const char* const kHoldingsByAccountSql;

tables::QueryResult investor_summary(tables::Database& db, Display d);
// The summary's rows of one investor (the code compared trimmed), found by filtering the
// rows before they are grouped rather than grouping the whole ledger.
tables::QueryResult investor_summary(tables::Database& db, Display d, const std::string& pycode);
tables::QueryResult investor_detail(tables::Database& db, Display d, const std::string& pycode);
// The detail with each row's id as a last column "_row", for a grid that acts on its rows.
tables::QueryResult investor_detail_rows(tables::Database& db, Display d, const std::string& pycode);
tables::QueryResult investor_totals(tables::Database& db);
tables::QueryResult investor_totals(tables::Database& db, const std::string& pycode);  // one investor's rows
tables::QueryResult account_money(tables::Database& db);
tables::QueryResult account_movements(tables::Database& db, const std::string& qsdm, const std::string& zjzh);
tables::QueryResult holdings_by_account(tables::Database& db);

// The fund total FUND and unit price PRICE of the ledger's last row in key order ({0, 0}
// for an empty ledger).
std::pair<double, double> last_fund_and_price(tables::Database& db);

// The fund account page for one broker fund account: the money put in (I), the discounted
// value of its holdings (C) and their currency rate (b), the difference D = round(C × b − I)
// and the result lines the page shows.
struct AccountFigures {
    double input = 0, cost2 = 0, cost3 = 0, birate = 1, diff = 0;  // cost2: market value in settlement currency
    std::vector<std::string> lines;
};
AccountFigures account_figures(tables::Database& db, const std::string& qsdm, const std::string& zjzh);
// The same from the listings already read: account_money() and holdings_by_account().
AccountFigures account_figures(const tables::QueryResult& money, const tables::QueryResult& held,
                               const std::string& qsdm, const std::string& zjzh);

// The account the page selects on opening: ("stxj", "stxj") when listed, else the first row;
// {"", ""} when there is none.
std::pair<std::string, std::string> opening_account(const tables::QueryResult& accounts);

}  // namespace durafin::fund
