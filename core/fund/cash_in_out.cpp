#include "core/fund/cash_in_out.h"

#include <cmath>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/fund/management.h"
#include "core/fund/transfers.h"
#include "core/fund/withdrawals.h"
#include "core/ledger/holdings.h"
#include "core/tables/local_sql.h"
#include "core/tables/rows.h"

namespace durafin::fund {

double units_bought(double input, double price) {
    if (price == 0) return 0;
    // In 64 bits: hundredths of the units of a payment above 21,474,836.47 pass 32 bits.
    if (input > kWholeUnits) return static_cast<double>(round_half_even(input / price));
    return static_cast<double>(round_half_even(input / price * 100)) * 0.01;
}

double in_account_currency(double amount, double birate) {
    const double ratio = ratio_as_typed(static_cast<float>(birate));
    return ratio == 1 ? amount : to_decimals(amount / ratio, 2);
}

std::optional<std::int64_t> move_cash(tables::Database& db, Prompter& prompter, const CashMove& m) {
    const std::string qsdm = trim(m.qsdm), zjzh = trim(m.zjzh);
    if (!known_investment_type(db, m.xabc)) stop_with(prompter, kNoInvestmentType);
    // The cash row and its currency ratio: a ratio of 0 would book money the fund never values.
    auto usable_cash = [&] {
        std::optional<tables::Tr2Row> cash = ledger::cash_row(db, qsdm, zjzh);
        if (!cash) stop_with(prompter, kCashEntryNoCashRow);
        if (static_cast<float>(cash->birate) == 0) stop_with(prompter, kZeroRate + zjzh);
        return *cash;
    };
    usable_cash();
    if (!prompter.ask(kCashQuestion)) return std::nullopt;
    std::int64_t id = 0;
    db.command([&] {
        std::optional<tables::Tr2Row> cash = usable_cash();  // changed since the question?
        tables::Fund2Row r;
        r.czxh = 0, r.dt = m.dt, r.qsdm = m.qsdm, r.zjzh = m.zjzh, r.pycode = m.pycode, r.name = m.name;
        r.input = m.amount, r.xabc = m.xabc, r.price = last_fund_and_price(db).second, r.b1 = m.amount >= 0 ? 'b' : 's';
        r.unit = units_bought(r.input, r.price);
        tables::save_row(db, r);
        id = r.row_id;
        // The cash moves before the processing: a documented stop of the processing keeps
        // what was saved, and the row must never stand without its cash.
        cash->amt += in_account_currency(m.amount, cash->birate);
        tables::save_row(db, *cash);
        if (m.amount >= 0) {
            prompter.inform(kInvestmentAdded);
        } else {
            prompter.inform(kWithdrawalAdded);
            settle_withdrawals(db, prompter);
        }
    });
    return id;
}

}  // namespace durafin::fund
