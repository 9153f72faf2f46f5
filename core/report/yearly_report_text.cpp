// The yearly report as printed lines: for each account its figures, the line that ties them
// and its closed lots; then the total, where transfers between the accounts cancel.
#include <utility>

#include "core/common/numbers.h"
#include "core/common/text_report.h"
#include "core/report/yearly_report.h"

namespace durafin::report {

namespace {

// Captions are padded to this width so that every money cell, and the return on the last figure
// line, starts in the same column.
constexpr int kCaption = 24;

std::string money(double x) { return fixed(x, 2); }

std::string figure_line(const char* caption, double x) { return report_pad(caption, kCaption) + report_money_cell(x); }

// Where a period does not start or end at the year's bounds, says which valuation it uses.
std::vector<std::string> period_notes(const YearReport& r) {
    std::vector<std::string> out;
    // The notes appear only when a bound differs from that year end: for 2023 with an opening
    // valuation on 2022-12-28, the note reads 期初按2022-12-28估值, and a closing valuation on
    // 2023-12-31 adds nothing.
    if (r.opening_day.iso() != std::to_string(r.year - 1) + "-12-31")
        out.push_back("期初按" + r.opening_day.iso() + "估值");
    if (r.closing_day.iso() != std::to_string(r.year) + "-12-31")
        out.push_back("期末按" + r.closing_day.iso() + "估值");
    return out;
}

// opening + in − out + realised + unrealised + dividends − tax + interest − fees (+ other) = closing
std::string tie_line(const YearFigures& f) {
    std::string line = "核对: " + money(f.opening);
    const std::pair<char, double> terms[] = {{'+', f.money_in},   {'-', f.money_out}, {'+', f.realised},
                                             {'+', f.unrealised}, {'+', f.dividends}, {'-', f.dividend_tax},
                                             {'+', f.interest},   {'-', f.fees}};
    for (const auto& [sign, x] : terms) line += std::string(" ") + sign + " " + money(x);
    // Other joins the sum only when nonzero, as add_figures shows its row only then, so the figure
    // rows and this line list the same terms.
    if (f.other != 0) line += " + " + money(f.other);
    return line + " = " + money(f.closing);
}

void add_figures(std::vector<std::string>& lines, const YearFigures& f) {
    const std::pair<const char*, double> rows[] = {{"期初市值", f.opening},          {"投入资金", f.money_in},
                                                   {"取出资金", f.money_out},        {"已实现收益(平仓)", f.realised},
                                                   {"未实现收益变动", f.unrealised}, {"红利", f.dividends},
                                                   {"红利税", f.dividend_tax},       {"利息", f.interest},
                                                   {"手续费和印花税", f.fees}};
    for (const auto& [caption, x] : rows) lines.push_back(figure_line(caption, x));
    // Closing is pushed after the optional other row so that it is always the last figure before
    // the tie line.
    if (f.other != 0) lines.push_back(figure_line("其他变动(手工修改等)", f.other));
    lines.push_back(figure_line("期末市值", f.closing));
    lines.push_back(tie_line(f));
    // A present rate is a fraction shown as percent, e.g. 0.0523 gives 5.23%; without one the note
    // saying why takes its place.
    lines.push_back(report_pad("资金加权收益率(年化)", kCaption) +
                    (f.irr.value ? fixed(*f.irr.value * 100, 2) + "%" : f.irr.note));
}

void add_lots(std::vector<std::string>& lines, const YearFigures& f) {
    // An account that closed no lots gets no heading either.
    if (f.lots.empty()) return;
    lines.push_back("平仓明细:");
    // The header widths (8, 12, two spaces, 12, 12, money column) match the cells of each lot row
    // below, so the columns line up.
    lines.push_back(report_pad("代码", 8) + report_right("数量", 12) + "  " + report_pad("买入日期", 12) +
                    report_pad("平仓日期", 12) + report_right("收益", kMoneyColumn));
    for (const ClosedLot& lot : f.lots)
        lines.push_back(report_cell(lot.code, 8) + report_right(general_format(lot.qty), 12) + "  " +
                        report_pad(lot.opened.iso(), 12) + report_pad(lot.closed.iso(), 12) +
                        report_money_cell(lot.gain));
}

}  // namespace

std::vector<std::string> yearly_report_lines(const YearReport& r) {
    std::vector<std::string> lines{report_centre(std::to_string(r.year) + "年度收益报告", 98), report_rule()};
    // The period notes are printed once, above all accounts, since every account shares the
    // report's opening and closing days.
    for (const std::string& note : period_notes(r)) lines.push_back(note);
    for (const YearFigures& f : r.accounts) {
        lines.push_back("券商代码: " + f.qsdm + "  资金帐号: " + f.zjzh);
        add_figures(lines, f);
        add_lots(lines, f);
        lines.push_back(report_rule());
    }
    // The total is printed with its figures only; add_lots is not called for it, so its lots never
    // appear.
    lines.push_back("合计(帐户之间的转帐相互抵消)");
    add_figures(lines, r.total);
    lines.push_back(report_rule());
    return lines;
}

}  // namespace durafin::report
