// The management window's printed reports as text lines: the investors' summary report,
// the fund account report and the address book. Cells are padded on the left to their
// widths in GBK bytes; pages hold 50 rows under a page line and end with 9 blank lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/dates.h"
#include "core/fund/management.h"
#include "core/tables/record.h"

namespace durafin::fund {

// The file a report is proposed to go to: report/ under the data directory, the stem and
// the date; characters a file name cannot hold become "_", so the name never leaves report/.
std::filesystem::path proposed_report_path(const std::filesystem::path& data_dir, const std::string& stem,
                                           const Date& date);

// The fund's name on every report: `Note` of the investment type marked `Now` ("" when none).
std::string fund_name(tables::Database& db);

// Pieces shared by the reports: a whole number rounded half to even; pages of 50 rows (the
// page line, the heading between rules, the rows, a closing rule and 9 blank lines); the
// summary's heading; the money of a code and type over all rows, from the totals query.
std::string whole(double x);
void add_pages(std::vector<std::string>& out, const std::string& heading, const std::vector<std::string>& rows,
               const DateTime& at);
std::string summary_heading();
double total_input(const tables::QueryResult& totals, const std::string& code, const std::string& xabc);

// "打印总报表": the investor summary (under choices 2 and 3 the money of each code and type
// is its total over all rows).
std::vector<std::string> summary_report_lines(const std::string& fund_name, const tables::QueryResult& summary,
                                              const tables::QueryResult& totals, Display d, const DateTime& at);

// "资金帐户报告" of one fund account; with `detail` its money movements too.
struct AccountReport {
    std::string qsdm, broker, zjzh;
    AccountFigures figures;
    tables::QueryResult movements;
    bool detail = true;
};
std::vector<std::string> account_report_lines(const std::string& fund_name, const AccountReport& a, const DateTime& at);

// "打印通讯录": the entries in the order shown.
std::vector<std::string> address_report_lines(const std::string& fund_name, const std::vector<tables::Record>& entries,
                                              const DateTime& at);

}  // namespace durafin::fund
