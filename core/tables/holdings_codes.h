// The codes the holdings give their own rows: an account's cash row and the two total rows
// that the recalculation writes last. A total row carries its code in QSDM, CODE and LX.
#pragma once

#include <string_view>

namespace durafin::tables {

// An account's cash row ("现金"): CODE and LX "xj"; its amount is money.
inline constexpr std::string_view kCashCode = "xj";
// The market-value total row ("市价总值").
inline constexpr std::string_view kMarketTotalCode = "zzc";
// The discounted-value total row ("折扣总值").
inline constexpr std::string_view kDiscountTotalCode = "zzz";
// The order number (WTH) of a total row.
inline constexpr std::string_view kTotalMark = "###";

// Whether a code (QSDM, CODE or LX) names one of the total rows.
constexpr bool is_total_code(std::string_view code) { return code == kMarketTotalCode || code == kDiscountTotalCode; }

}  // namespace durafin::tables
