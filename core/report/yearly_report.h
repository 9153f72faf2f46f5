// The yearly report: what each fund account (and the book as a whole) earned in a year, from
// the valuations the holdings recalculation keeps, the closed lots, the fund ledger's money in
// and out, the dividend records, imported interest and the fees of the trades settled.
//
// The year runs from the last valuation before it (or, lacking one, the nearest after its
// start) to its last valuation. Every figure but the unrealised change is summed from the
// rows of that period; the unrealised change is the change of (market value − cost) of the
// open lots between the two valuations. Whatever the figures leave unexplained (a row changed
// by hand, a fee charged other than at the type's rates) is shown as its own figure, so that
// the printed line ties to the cent.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/dates.h"
#include "core/common/irr.h"
#include "core/common/prompter.h"
#include "core/tables/database.h"

namespace durafin::report {

inline constexpr const char* kNoValuation = "该年及以前没有持仓估值记录(请先重算持仓)，无法计算年度收益。";

// A payment into (negative) or out of (positive) an account, as the investor sees it.
using Flow = CashFlow;

// A lot closed in the year: its gain is proceeds − cost, before fees.
struct ClosedLot {
    std::string code;
    double qty = 0;
    Date opened, closed;
    double gain = 0;
};

struct YearFigures {
    std::string qsdm, zjzh;  // empty for the total
    double opening = 0, closing = 0, money_in = 0, money_out = 0, realised = 0, unrealised = 0, dividends = 0,
           dividend_tax = 0, interest = 0, fees = 0;
    double other = 0;  // what the figures above leave unexplained
    std::vector<ClosedLot> lots;
    std::vector<Flow> payments;  // money in and out, dated, in the period
    Rate irr;                    // the money-weighted return over the period, or why there is none
};

struct YearReport {
    int year = 0;
    Date opening_day, closing_day;  // the valuations the period runs between
    std::vector<YearFigures> accounts;
    YearFigures total;
};

struct AccountFilter {
    std::string qsdm, zjzh;  // empty: every account
};

// The report of `year`, from the holdings as valued (the caller recalculates first when the
// book changed). Stops with kNoValuation when no valuation lies in or before the year.
YearReport yearly_report(tables::Database& db, Prompter& prompter, int year, const AccountFilter& filter = {});

// The dated flows of an account's money-weighted return: the opening value paid in at the
// start, the payments, and the closing value taken out at the end.
std::vector<Flow> money_weighted_flows(const YearReport& report, const YearFigures& figures);

// The report as printed lines.
std::vector<std::string> yearly_report_lines(const YearReport& report);

}  // namespace durafin::report
