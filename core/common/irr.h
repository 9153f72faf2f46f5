// The money-weighted return of dated cash flows: the yearly rate r at which the flows,
// discounted to their first date, sum to nothing (sum cf * (1 + r)^(-days / 365) = 0). Money
// put in is negative, money taken out and the value at the end positive. Below a minimum span
// a yearly rate means little (1 % in one day is 3,679 % a year), and some flows have no rate
// at all; both are told by a note instead of a number. Rates are fractions (0.0523).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/dates.h"

namespace durafin {

inline constexpr int kMinReturnDays = 90;
inline constexpr const char* kShortSpan = "期限不足";
inline constexpr const char* kNoRate = "无解";

struct CashFlow {
    Date date;
    double amount = 0;  // in negative, out positive
    bool operator==(const CashFlow&) const = default;
};

// A yearly rate, or the note that says why there is none ("" when there is a rate).
struct Rate {
    std::optional<double> value;
    std::string note;
};

// The money-weighted return of `flows` (in any order; the value at the end is the flow of
// the last date). Shorter than `min_days` from the first to the last date: kShortSpan. No
// rate above -100 %: kNoRate. Of several rates, the one nearest to nothing.
Rate money_weighted_return(const std::vector<CashFlow>& flows, int min_days = kMinReturnDays);

// `ratio` (end value over start value) over `days` as a yearly rate compounded the same way
// as the money-weighted return; none when `days` is below `min_days` or the ratio is not
// positive.
std::optional<double> yearly_rate(double ratio, int days, int min_days = kMinReturnDays);

}  // namespace durafin
