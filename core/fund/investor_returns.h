// Each investor's own return over a span of the fund ledger: money put in and taken out,
// the value at the end (units held then at the unit price then), the gain, the money-weighted
// yearly return of the investor's own payments and, beside it, the unit price's return over
// the same span compounded the same way. The unit price's return is the fund's time-weighted
// return, the same for everyone; the money-weighted one also weighs when each investor paid
// in and took out. One more line is the whole fund: every payment and the fund's total value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/dates.h"
#include "core/common/irr.h"
#include "core/tables/database.h"

namespace durafin::fund {

inline constexpr const char* kWholeFund = "全体投资人";
inline constexpr const char* kFromAfterTo = "起始日期晚于结束日期";

// The span looked at: empty dates are the ledger's first and last. A holding at the start
// counts as money put in on the first day, at its value the day before.
struct ReturnSpan {
    Date from, to;
    int min_days = kMinReturnDays;
};

struct InvestorReturn {
    std::string investor, name;                               // "" and kWholeFund for the whole fund
    double money_in = 0, money_out = 0, value = 0, gain = 0;  // yuan, to the cent
    Rate irr;                                                 // money-weighted, yearly
    std::optional<double> unit_return;                        // the unit price's, yearly
};

// One line per holder of units in the span, in code order: each investor; the manager "@@@",
// who also holds the money moved from other managed accounts ("$" rows) and the units that
// commission and fees kept in the fund (the fund's value less the investors' values); then
// the whole fund, whose value is the last market row's total plus the money paid in and out
// since (rows entered after the last recalculation count too). Money on one day is netted,
// so a commission's withdrawal and deposit of the same money are neither money in nor out.
// A `from` after `to` throws std::invalid_argument.
std::vector<InvestorReturn> investor_returns(tables::Database& db, const ReturnSpan& span);

inline constexpr const char* kMoneyWeightedTitle = "资金加权收益率(年化)";
inline constexpr const char* kUnitPriceTitle = "基金净值收益率(年化)";

// The two yearly rates of a line as the reports show them: percent to two decimals, or the
// note that stands instead ("期限不足", "无解").
std::string irr_text(const InvestorReturn& r);
std::string unit_return_text(const InvestorReturn& r);

// The lines as a table with a heading, one line each, for printing.
std::vector<std::string> returns_table_lines(const std::vector<InvestorReturn>& lines);

// The statement's line of an investor's two rates over the whole ledger, each labelled;
// empty when the ledger holds nothing of the code.
std::string returns_line(tables::Database& db, const std::string& pycode);

}  // namespace durafin::fund
