/*
 * Builds the holdings editor's text report in two steps: report_rows picks the rows of a view in
 * that view's order, and report_lines lays them out as fixed-width pages. holdings_report joins
 * the two and stamps every page with one reading of the clock. The closed view starts at a chosen
 * row, or steps back from the last row so that one full latest page is shown. Each page repeats
 * the header from page_header and heading, whose column widths must match those used by row_line.
 */
#include "core/ledger/holdings_report.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/common/text_report.h"

namespace durafin::ledger {

namespace fs = std::filesystem;
using tables::Tr2Row;

namespace {

// With 50 rows a page, the last row plus 49 shown rows before it fill exactly one page.
constexpr int kLatestRowsBefore = kReportPageRows - 1;
constexpr int kRateWidth = 9;  // up to "-99999.99" and a blank before it
constexpr const char* kStarNote = "带*的是委托号字段非空的记录";

// A cell of a row: padded to its width; a value that fills or overflows its column gets one
// blank, so that it never runs into the next value.
std::string cell(std::string_view text, int width) {
    std::string s = trim(text);
    // Widths count GBK bytes, so a Chinese character takes 2: a five-character name (10 bytes) in
    // a 9-wide column comes out as the name plus one blank, not cut.
    return gbk_width(s) >= width ? s + " " : report_cell(s, width);
}

// A whole number of any size; the report never stops on a large amount.
std::string whole(double x) { return general_format(std::trunc(x)); }

// A price with at most four decimals ("41.85", "1.0629"). A price stored from a 32-bit
// working value shows as it was typed (3886.4, not 3886.3999).
std::string price(double x) {
    const auto f = static_cast<float>(x);
    // A double that survives the float round trip came from a 32-bit value, so the float's
    // shortest general form is parsed back and its binary tail is dropped before the four-decimal
    // limit.
    return at_most_decimals(static_cast<double>(f) == x ? parse_number(general_format(f)) : x, 4);
}

std::string heading(EditorView view) {
    const bool open = view == EditorView::Holdings;
    return report_pad(" 券商", 9) + report_pad("资金帐号", 9) + report_pad("股东代码", 10) + report_pad("代码", 7) +
           report_pad("名称", 10) + report_pad("数量", 10) + report_pad(open ? "买价" : "交易价", 7) +
           report_pad(open ? "买日期" : "交易日期", 11) + report_pad(open ? "当前价" : "卖出价", 7) +
           report_right("市值", kMoneyColumn) + report_right("增值率", kRateWidth);
}

std::string row_line(const Tr2Row& r) {
    // The leading "*" marks rows with an order number; kStarNote explains it at the foot of every
    // page but the last.
    return std::string(r.wth.empty() ? " " : "*") + cell(r.qs, 9) + cell(r.zjzh, 9) + cell(r.gddm, 10) +
           cell(r.code, 7) + cell(r.name, 10) + cell(whole(r.amt), 10) + cell(price(r.price1), 7) +
           cell(r.date1.iso(), 11) + cell(price(r.price2), 7) + report_money_cell(r.cost2) +
           report_right(fixed(r.inc, 2), kRateWidth);
}

void page_header(std::vector<std::string>& lines, EditorView view, int page, int pages, const DateTime& at) {
    lines.push_back("  ");
    lines.push_back(std::string(38, ' ') + (view == EditorView::Holdings ? "持仓报告" : "平仓报告"));
    lines.push_back("  ");
    lines.push_back(std::string(25, ' ') + "第" + std::to_string(page) + "页， 共" + std::to_string(pages) +
                    "页   打印时间:" + report_stamp(at));
    lines.push_back(report_rule());
    lines.push_back(heading(view));
    lines.push_back(report_rule());
}

}  // namespace

const char* report_question(EditorView view) {
    return view == EditorView::Holdings ? kReportHoldingsQuestion : kReportClosedQuestion;
}

std::vector<Tr2Row> report_rows(tables::Database& db, EditorView view, std::optional<std::int64_t> current_row) {
    std::vector<Tr2Row> rows = tables::load_rows<Tr2Row>(db, order_of(view));
    if (view == EditorView::Holdings) return rows;
    // The default start is the last row; an empty selection gives end() and returns at once below.
    auto at = rows.empty() ? rows.end() : rows.end() - 1;
    if (current_row) {
        at = std::find_if(rows.begin(), rows.end(), [&](const Tr2Row& r) { return r.row_id == *current_row; });
        if (at == rows.end()) throw std::invalid_argument("平仓文件中没有第" + std::to_string(*current_row) + "号记录");
    }
    if (at == rows.end()) return rows;  // no closed rows
    size_t start = static_cast<size_t>(at - rows.begin());
    // Only a start at the very last row moves back. Rows with a negative quantity do not count
    // toward the 49, because they are dropped when copying. Example: 120 closed rows, none
    // negative, start at 119 and end at 70, so rows 70 to 119 make 50 lines.
    if (start == rows.size() - 1) {
        for (int before = 0; before < kLatestRowsBefore && start > 0;)
            if (rows[--start].amt >= 0) ++before;
    }
    std::vector<Tr2Row> shown;
    for (size_t i = start; i < rows.size(); ++i)
        if (rows[i].amt >= 0) shown.push_back(rows[i]);
    return shown;
}

std::vector<std::string> report_lines(const std::vector<Tr2Row>& rows, EditorView view, const DateTime& printed_at) {
    // An empty selection still gives one page: its header and the closing rule.
    const int count = static_cast<int>(rows.size());
    // Ceiling division with a floor of one page: 101 rows give 3 pages, 0 rows give 1.
    const int pages = std::max(1, (count + kReportPageRows - 1) / kReportPageRows);
    std::vector<std::string> lines;
    for (int page = 1; page <= pages; ++page) {
        // Closes the page before: its rule and the star note, then 8 blank lines as spacing before
        // the next header.
        if (page > 1) {
            lines.push_back(report_rule());
            lines.push_back(kStarNote);
            lines.insert(lines.end(), 8, "   ");
        }
        page_header(lines, view, page, pages, printed_at);
        const int end = std::min(count, page * kReportPageRows);
        for (int i = (page - 1) * kReportPageRows; i < end; ++i)
            lines.push_back(row_line(rows[static_cast<size_t>(i)]));
    }
    lines.push_back(report_rule());
    return lines;
}

std::vector<std::string> holdings_report(tables::Database& db, EditorView view, Clock& clock,
                                         std::optional<std::int64_t> current_row) {
    // The clock is read once, so every page header carries the same time.
    return report_lines(report_rows(db, view, current_row), view, clock.now());
}

fs::path default_report_path(const fs::path& data_dir, const Date& today) {
    return data_dir / "report" / ("hold" + today.iso() + ".txt");
}

}  // namespace durafin::ledger
