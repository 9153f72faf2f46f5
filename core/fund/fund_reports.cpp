/*
 * Builds the plain-text fund reports as lists of lines: the investors' profit and loss summary,
 * the account report and the address list. It also proposes the file path a report is saved under
 * and finds the fund's name. Each row is one line of fixed-width, right-aligned cells. add_pages
 * splits the summary and address rows into numbered pages of 50, and each page repeats the print
 * stamp, the heading and the rules.
 */
#include "core/fund/fund_reports.h"

#include <algorithm>
#include <cmath>

#include "core/common/display.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/common/text_report.h"
#include "core/tables/catalogue.h"

namespace durafin::fund {

namespace {
constexpr int kPageRows = 50;
}  // namespace

void add_pages(std::vector<std::string>& out, const std::string& heading, const std::vector<std::string>& rows,
               const DateTime& at) {
    const int count = static_cast<int>(rows.size());
    // Ceiling division, never below one page: 120 rows give (120 + 49) / 50 = 3 pages, the last
    // holding rows 100 to 119. No rows still give one page with its heading and rules.
    const int pages = std::max(1, (count + kPageRows - 1) / kPageRows);
    for (int page = 1; page <= pages; ++page) {
        out.push_back(std::string(25, ' ') + "第" + std::to_string(page) + "页， 共" + std::to_string(pages) +
                      "页   打印时间:" + report_stamp(at));
        out.push_back(report_rule());
        out.push_back(heading);
        out.push_back(report_rule());
        const int end = std::min(count, page * kPageRows);
        for (int i = (page - 1) * kPageRows; i < end; ++i) out.push_back(rows[static_cast<size_t>(i)]);
        out.push_back(report_rule());
        // Nine empty lines close each page after its closing rule.
        out.insert(out.end(), 9, "");
    }
}

// Rounds half to even before printing, so 2.5 prints as 2 and 3.5 as 4.
std::string whole(double x) { return std::to_string(round_half_even(x)); }

std::string summary_heading() {
    // The widths match summary_row's cells; the ten-wide second heading covers the eight-wide name
    // and the two-wide type.
    return report_right("代码", 5) + report_right("  姓名 类型", 10) + report_right("投资数", kMoneyColumn) +
           report_right("基金股数", 10) + report_right("买均价", 8) + report_right("最终价", 8) +
           report_right("增值%", 9) + report_right("市值", kMoneyColumn) + report_right("可取额", kMoneyColumn);
}

// The first totals row with this code and type gives the input; 0 when none matches.
double total_input(const tables::QueryResult& totals, const std::string& code, const std::string& xabc) {
    for (size_t i = 0; i < totals.rows.size(); ++i)
        if (totals.text(i, "pycode") == code && totals.text(i, "xabc") == xabc) return totals.number(i, "input");
    return 0;
}

namespace {

std::string summary_row(const tables::QueryResult& s, size_t i, double input) {
    const double unit = s.number(i, "unit");
    // A blank stored average price or growth rate prints as an empty cell rather than 0. The final
    // price is value per unit and is blank when units are 0.
    const std::string a_price = s.text(i, "a_price").empty() ? "" : fixed(s.number(i, "a_price"), 3);
    const std::string final_price = unit == 0 ? "" : fixed(s.number(i, "asset") / unit, 3);
    // An input below 1 in magnitude prints as 0.
    return report_right(s.text(i, "pycode"), 5) + report_right(s.text(i, "name"), 8) +
           report_right(s.text(i, "xabc"), 2) + report_money_cell(std::fabs(input) < 1 ? 0 : input) +
           report_right(general_format(unit), 10) + report_right(a_price, 8) + report_right(final_price, 8) +
           report_right(s.text(i, "zzl").empty() ? "" : fixed(s.number(i, "zzl"), 2), 9) +
           report_money_cell(s.number(i, "asset")) + report_money_cell(s.number(i, "dmoney"));
}

// Percent of input, blank unless the input is positive: part 50 of input 200 gives 25.00.
std::string rate(double part, double input) { return input > 0 ? fixed(part / input * 100, 2) : ""; }

std::string movement_row(const tables::QueryResult& m, size_t i) {
    const double input = m.number(i, "input");
    // Sixteen spaces fill the two eight-wide index columns of the movement heading, which these
    // rows leave empty.
    return report_right(m.text(i, "dt"), 10) + report_right(m.text(i, "name"), 10) + report_money_cell(input) +
           report_right(fixed(m.number(i, "price"), 2), 8) + std::string(16, ' ') + " " + trim(m.text(i, "note"));
}

}  // namespace

std::filesystem::path proposed_report_path(const std::filesystem::path& data_dir, const std::string& stem,
                                           const Date& date) {
    std::string name = stem + date.iso();
    // Control characters and each character in this set become '_', so stem and date form one file
    // name under data_dir/report.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return data_dir / "report" / (name + ".txt");
}

std::string fund_name(tables::Database& db) {
    // The fund is named by the first type row marked Now; the result is "" when no row is.
    for (const tables::Record& t : db.select(tables::table_def("tzlx")))
        if (t.boolean("Now")) return trim(t.text("Note"));
    return "";
}

std::vector<std::string> summary_report_lines(const std::string& name, const tables::QueryResult& summary,
                                              const tables::QueryResult& totals, Display d, const DateTime& at) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < summary.rows.size(); ++i) {
        // The Unsettled display takes the row's own input. Any other display takes the matching
        // totals row's input, or 0 when none matches.
        const double input = d == Display::Unsettled
                                 ? summary.number(i, "input")
                                 : total_input(totals, summary.text(i, "pycode"), summary.text(i, "xabc"));
        rows.push_back(summary_row(summary, i, input));
    }
    std::vector<std::string> out{std::string(37, ' ') + name + "投资人盈亏总报表"};
    add_pages(out, summary_heading(), rows, at);
    return out;
}

std::vector<std::string> account_report_lines(const std::string& name, const AccountReport& a, const DateTime& at) {
    const AccountFigures& f = a.figures;
    // The discounted value is cost3 scaled by birate. Both rates measure against the input and are
    // blank when it is not positive.
    std::vector<std::string> out{
        report_centre(name + "资金帐户报告", 66),
        report_centre(
            "券商代码:" + a.qsdm + " 券商:" + a.broker + " 资金帐号" + a.zjzh + " 打印时间:" + report_stamp(at), 90),
        "投资总结：",
        report_rule(),
        report_right("投资金额", kMoneyColumn) + report_right("市值", kMoneyColumn) + report_right("增值率%", 10) +
            report_right("折扣价值", kMoneyColumn) + report_right("折扣增值率%", 12),
        report_money_cell(f.input) + report_money_cell(f.cost2) + report_right(rate(f.cost2 - f.input, f.input), 10) +
            report_money_cell(f.cost3 * f.birate) + report_right(rate(f.diff, f.input), 12),
        report_rule()};
    // Money movements are listed only when detail is set.
    if (a.detail) {
        out.push_back("资金进出记录：");
        out.push_back(report_right("日期", 10) + report_right("投资人", 10) + report_right("投入金额", kMoneyColumn) +
                      report_right("基金价格", 8) + report_right("深指", 8) + report_right("沪指", 8) + " 注释");
        for (size_t i = 0; i < a.movements.rows.size(); ++i) out.push_back(movement_row(a.movements, i));
    }
    out.push_back("持仓市值=" + show_money(f.cost3));
    // The figures' own lines come after the holding value, followed by the signature line dated
    // with the print date.
    out.insert(out.end(), f.lines.begin(), f.lines.end());
    out.push_back("管理人签名:" + at.date.iso());
    return out;
}

std::vector<std::string> address_report_lines(const std::string& name, const std::vector<tables::Record>& entries,
                                              const DateTime& at) {
    std::vector<std::string> rows;
    // Cell widths match the heading passed to add_pages below.
    for (const tables::Record& e : entries)
        rows.push_back(report_right(e.text("PYCODE"), 6) + report_right(e.text("NAME"), 8) +
                       report_right(e.text("TEL"), 20) + report_right(e.text("TEL2"), 16) +
                       report_right(e.text("PC"), 7) + " " + trim(e.text("ADDR")));
    std::vector<std::string> out{std::string(37, ' ') + name + "投资人通讯录"};
    add_pages(out,
              report_right("代码", 6) + report_right("姓名", 8) + report_right("电话", 20) +
                  report_right("BB,Fax,Email", 16) + report_right("邮码", 7) + " 地址",
              rows, at);
    return out;
}

}  // namespace durafin::fund
