/*
 * Creates a fund account from the typed boxes. create_fund_account checks and trims the inputs and
 * resolves the currency through Lookups. Then, inside one database command, it refuses an account
 * that already exists and writes a zh_bi currency row followed by the holdings cash row.
 * has_fund_account reports whether any cash row exists yet.
 */
#include "core/reference/fund_accounts.h"

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/holdings_codes.h"
#include "core/tables/rows.h"

namespace durafin::reference {

namespace {

inline constexpr const char* kNoCurrency = "货币没有选好,退出重来!";

// A typed currency code must be one of bi.db (in any case, as the lookups compare them);
// gives it as bi.db spells it.
std::string known_currency(Lookups& lookups, const std::string& bicode) {
    // Builds a comma-separated list of the bi.db codes seen so far, so that a miss can name every
    // choice; a match returns before the list is finished.
    std::string known;
    for (const Lookups::Currency& c : lookups.currencies()) {
        // Both sides are lower-cased, so a typed "usd" matches a stored "USD", and the stored
        // spelling is what gets returned.
        if (to_lower_ascii(c.code) == to_lower_ascii(bicode)) return c.code;
        known += (known.empty() ? "" : ", ") + c.code;
    }
    throw std::invalid_argument(std::string(kNoCurrency) + " 货币代码\"" + bicode +
                                "\"不在货币定义表中, 可用的货币代码: " + known);
}

}  // namespace

bool has_fund_account(tables::Database& db) {
    // Any holdings row whose LX is the cash code counts, so one cash row in any account is enough.
    return db.count(tables::Tr2Row::def(), {"\"LX\" = ?", {std::string(tables::kCashCode)}}) > 0;
}

void create_fund_account(tables::Database& db, Lookups& lookups, Prompter& prompter, const NewFundAccount& a) {
    // The trimmed copies are both what gets checked and what gets stored. bicode stays mutable
    // because it is replaced below by bi.db's spelling.
    const std::string qsdm = trim(a.qsdm), qs = trim(a.qs), zjzh = trim(a.zjzh);
    std::string bicode = trim(a.bicode);
    // The boxes are checked in order and the first empty one stops, before any length check or
    // database access.
    if (qsdm.empty()) stop_with(prompter, "券商代码没有填好或选好，退出重来!");
    if (qs.empty()) stop_with(prompter, "券商名没有填好,退出重来!");
    if (zjzh.empty()) stop_with(prompter, "资金帐号没有填好,退出重来!");
    if (bicode.empty()) stop_with(prompter, kNoCurrency);
    // Cut to its field, a longer account number would name another account.
    check_fits(tables::Tr2Row::def(), "QSDM", qsdm);
    check_fits(tables::Tr2Row::def(), "QS", qs);
    check_fits(tables::Tr2Row::def(), "ZJZH", zjzh);
    // This runs after the length checks, so an overlong field is reported before an unknown
    // currency.
    bicode = known_currency(lookups, bicode);
    double cash = 0;
    try {
        // An empty box means 0. A parse failure is rethrown with the box's label in front, so the
        // message says which box was wrong.
        cash = trim(a.cash).empty() ? 0.0 : parse_number(a.cash);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("现金数量: ") + e.what());
    }
    tables::Tr2Row cash_row;
    cash_row.qsdm = qsdm, cash_row.zjzh = zjzh;
    // The duplicate check below then compares the stored form of the keys rather than the raw
    // trimmed input.
    cash_row = tables::Tr2Row::from_record(cash_row.to_record());  // the keys as the fields keep them
    db.command([&] {
        // Checking inside the command means a refusal throws before either insert runs.
        if (db.count(tables::Tr2Row::def(), {"\"QSDM\" = ? AND \"ZJZH\" = ?", {cash_row.qsdm, cash_row.zjzh}}) > 0)
            stop_with(prompter, "资金帐户已经存在，放弃建立。");
        tables::Record currency(tables::table_def("zh_bi"));
        currency.set_text("Qsdm", qsdm);
        currency.set_text("Zjzh", zjzh);
        currency.set_text("Bicode", bicode);
        db.insert(currency);
        cash_row.qs = qs;
        cash_row.amt = cash;
        // Falls back to 1 when the account or its currency cannot be found in the lookups.
        cash_row.birate = lookups.zjzh_to_birate(qsdm, zjzh);
        cash_row.lx = cash_row.code = cash_row.gddm = tables::kCashCode;
        cash_row.lxm = cash_row.name = "现金";
        cash_row.price1 = cash_row.price2 = 1;  // cash is worth its amount
        cash_row.bs = 1;
        cash_row.zk_rate = 1;
        save_row(db, cash_row);
    });
    prompter.inform("资金帐户建立成功。");
}

}  // namespace durafin::reference
