// An investor's money into or out of the pooled fund: a payment row appended to the fund
// ledger at the current unit price, for a withdrawal the withdrawal processing, and the same
// money moved in the cash row of the broker fund account it goes through (converted through
// the account's currency ratio when the account is not in the settlement currency). All are
// one command; an account without a cash row is refused before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/dates.h"
#include "core/common/prompter.h"
#include "core/tables/database.h"

namespace durafin::fund {

inline constexpr const char* kCashQuestion = "本操作将增加一个投资或撤资记录,并改变持仓文件相应帐户资金数目,继续吗?";
inline constexpr const char* kInvestmentAdded = "一个投资记录已经追加! 如要修改请退回到基金管理窗口。";
inline constexpr const char* kWithdrawalAdded = "一个撤资记录已经追加, 将运行撤资处理!";
inline constexpr const char* kCashEntryNoCashRow =
    "持仓文件中找不到该帐户的现金记录(要求有券商代码,资金帐号一致的现金记录)，已经放弃资金改变操作,"
    "请手工修改股票帐户基金余额。";

struct CashMove {
    Date dt;
    std::string qsdm, zjzh, pycode, name, xabc;
    double amount = 0;  // negative: a withdrawal
};

inline constexpr double kWholeUnits = 10000000;  // payments above this buy whole units

// Units a payment buys at a unit price: to hundredths, whole units above ten million.
double units_bought(double input, double price);

// An amount in the settlement currency (as the ledger keeps it) in the currency of a fund
// account of currency ratio `birate`, to the cent: what its cash row moves by.
double in_account_currency(double amount, double birate);

// After the question, one command: the ledger row (serial 0, the last row's unit price, B1
// "b" or "s", its units), its message, for a withdrawal the processing, then the cash row's
// AMT. Gives the new row's id; nullopt when the answer is No. An unknown investment type, a
// missing cash row or a cash row whose currency ratio is 0 shows its message and stops
// (Stopped) with nothing written.
std::optional<std::int64_t> move_cash(tables::Database& db, Prompter& prompter, const CashMove& m);

}  // namespace durafin::fund
