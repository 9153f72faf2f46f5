// What an investor could take out of each open investment today: the market value of its
// units, less what its investment type keeps for the manager (commission on the gain above
// yearly floors, or the make-good of a guarantee), a fixed fee per day and a fee on
// withdrawal. Working values are 32-bit floats; the result is whole money.
#pragma once

#include <vector>

#include "core/common/dates.h"
#include "core/common/prompter.h"
#include "core/fund/investment_types.h"
#include "core/tables/local_sql.h"
#include "core/tables/rows.h"

namespace durafin::fund {

inline constexpr const char* kPriceZero = "发现一个记录价格是0,请进入基金管理窗口先修改！";

// round(x × 10^k) × 10^-k for k = 2, 3 or 4; x as it is when x × 10^k passes 32 bits, as the
// money rules leave values too large for their rounding unrounded.
double decimals_if_fits(double x, int k);
// The same for a value already scaled by 10^k (1000 × S / p): round(scaled) × 10^-k, or
// `otherwise` when the scaled value passes 32 bits.
double steps_if_fits(double scaled, int k, double otherwise);

// round(x) as a 32-bit whole number. A value outside shows the out-of-range message for the
// row and throws NumberOutOfRange, which rolls the command back.
double whole32(double x, const tables::Fund2Row& row, Prompter& prompter);

class Valuation {
public:
    Valuation(const TypeTable& types, Prompter& prompter) : types_(types), prompter_(prompter) {}

    // out_money(a, d): values the row at unit price a on date d, setting its L_PRICE and
    // DMONEY (the caller writes it). A price of 0 or an undefined type shows its message,
    // leaves the row as it was and gives false.
    bool out_money(tables::Fund2Row& row, float a, const Date& d) const;

private:
    const TypeTable& types_;
    Prompter& prompter_;
};

// calc: one command. Values every open investment at the unit price and date of the last
// ledger row and normalises the open rows (type codes in lower case, the default type for
// rows without one, B1, negative serials). Gives the rows rewritten: none when neither file
// changed since a run that showed no message, which is then not made again.
int calc(tables::Database& db, Prompter& prompter);

// Rows in the ledger's key order.
bool ledger_less(const tables::Fund2Row& a, const tables::Fund2Row& b);

// The open investments, in ledger order, as calc leaves them: DT, PYCODE, NAME, XABC, INPUT,
// UNIT, PRICE, L_PRICE and DMONEY (the money that may be withdrawn); only the investor's
// when a code is given.
tables::QueryResult open_values(tables::Database& db, const std::string& pycode = "");

}  // namespace durafin::fund
