/*
 * Validates a new fund account's inputs and records it in one database command. Blank cash means
 * 0. The duplicate check, the zh_bi currency record and the cash row run in that order inside one
 * command. The cash row's birate is looked up after the currency record is inserted.
 */
#include "core/tables/fund_accounts.h"

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/rows.h"

namespace durafin::tables {

void create_fund_account(Database& db, Lookups& lookups, Prompter& prompter, const NewFundAccount& a) {
    // Each input is trimmed first, so an all-blank entry counts as missing and stops with a
    // message.
    const std::string qsdm = trim(a.qsdm), qs = trim(a.qs), zjzh = trim(a.zjzh), bicode = trim(a.bicode);
    if (qsdm.empty()) stop_with(prompter, "券商代码没有填好或选好，退出重来!");
    if (qs.empty()) stop_with(prompter, "券商名没有填好,退出重来!");
    if (zjzh.empty()) stop_with(prompter, "资金帐号没有填好,退出重来!");
    if (bicode.empty()) stop_with(prompter, "货币没有选好,退出重来!");
    double cash = 0;
    try {
        cash = trim(a.cash).empty() ? 0.0 : parse_number(a.cash);
    } catch (const std::invalid_argument&) {
        stop_with(prompter, "现金数量不是有效的数字: " + a.cash);
    }
    Tr2Row cash_row;
    cash_row.qsdm = qsdm, cash_row.zjzh = zjzh;
    // Round-tripping through a record makes the duplicate query below compare the same key text
    // that save_row will store.
    cash_row = Tr2Row::from_record(cash_row.to_record());  // the keys as the fields keep them
    db.command([&] {
        if (db.count(Tr2Row::def(), {"\"QSDM\" = ? AND \"ZJZH\" = ?", {cash_row.qsdm, cash_row.zjzh}}) > 0)
            stop_with(prompter, "资金帐户已经存在，放弃建立。");
        Record currency(table_def("zh_bi"));
        currency.set_text("Qsdm", qsdm);
        currency.set_text("Zjzh", zjzh);
        currency.set_text("Bicode", bicode);
        db.insert(currency);
        cash_row.qs = qs;
        cash_row.amt = cash;
        cash_row.birate = lookups.zjzh_to_birate(qsdm, zjzh);
        cash_row.lx = cash_row.code = "xj";
        cash_row.lxm = cash_row.name = "现金";
        save_row(db, cash_row);
    });
    prompter.inform("资金帐户建立成功。");
}

}  // namespace durafin::tables
