/*
 * Builds the printed ledger report. ledger_report_rows picks the slice of rows to print from a
 * chosen row id. ledger_report_lines lays that slice out in pages of kPageRows. Each page has a
 * centred title, a page count with the print stamp, a ruled heading, its rows and a closing rule.
 * Each row is cut into fixed-width cells that line up under the heading.
 */
#include "core/fund/ledger_report.h"

#include <algorithm>
#include <cmath>

#include "core/common/numbers.h"
#include "core/common/text_report.h"
#include "core/fund/fund_ledger.h"

namespace durafin::fund {

using tables::Fund2Row;

namespace {

constexpr int kPageRows = 50;

// Truncates toward zero before formatting, so 12.9 prints as "12".
std::string cut(double x) { return general_format(std::trunc(x)); }

std::string heading() {
    return report_pad("日期", 9) + report_pad("券商码", 8) + report_pad("资金帐号", 9) + report_pad("代码/类型", 10) +
           report_pad("姓名", 8) + report_right("数量", kMoneyColumn) + report_pad(" 基金股数", 11) +
           report_pad("价格", 7) + report_right("折扣总值", kMoneyColumn) + "   注释";
}

std::string row_line(const Fund2Row& r) {
    // Units of zero or more print as whole numbers, dropping the fraction. Negative units print in
    // full general format.
    const std::string unit = " " + report_cell(r.unit >= 0 ? cut(r.unit) : general_format(r.unit), 10);
    return report_cell(r.dt.iso(), 11) + report_cell(r.qsdm, 6) + report_cell(r.zjzh, 9) + report_cell(r.pycode, 4) +
           report_pad(" " + r.xabc, 6) + report_cell(r.name, 8) + report_money_cell(r.input) + unit +
           report_cell(general_format(r.price), 7) + report_money_cell(r.fund) + "   " + report_cell(r.note, 20);
}

}  // namespace

std::vector<Fund2Row> ledger_report_rows(const std::vector<Fund2Row>& rows, std::int64_t from) {
    if (rows.empty()) return {};
    size_t start = position_of(rows, from);
    // From the last row, steps back so that the final kPageRows rows print. With 120 rows, index
    // 119 becomes 119 − 49 = 70, which gives 50 rows. With 30 rows the start clamps to 0.
    if (start == rows.size() - 1) start = start >= kPageRows - 1 ? start - (kPageRows - 1) : 0;
    return {rows.begin() + static_cast<std::ptrdiff_t>(start), rows.end()};
}

std::vector<std::string> ledger_report_lines(const std::vector<Fund2Row>& rows, const DateTime& printed_at) {
    const int count = static_cast<int>(rows.size());
    // At least one page, so an empty slice still prints its headers. 101 rows give (101 + 49) / 50
    // = 3 pages.
    const int pages = std::max(1, (count + kPageRows - 1) / kPageRows);
    std::vector<std::string> lines;
    for (int page = 1; page <= pages; ++page) {
        lines.push_back(std::string(38, ' ') + "资金进出报告");
        lines.push_back(std::string(25, ' ') + "第" + std::to_string(page) + "页， 共" + std::to_string(pages) +
                        "页   打印时间:" + report_stamp(printed_at));
        lines.push_back(report_rule());
        lines.push_back(heading());
        lines.push_back(report_rule());
        const int end = std::min(count, page * kPageRows);
        for (int i = (page - 1) * kPageRows; i < end; ++i) lines.push_back(row_line(rows[static_cast<size_t>(i)]));
        lines.push_back(report_rule());
        // Nine blank lines follow every page except the last.
        if (page < pages) lines.insert(lines.end(), 9, "");
    }
    return lines;
}

}  // namespace durafin::fund
