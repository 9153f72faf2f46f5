// Transfers between the fund accounts of a managed account, and an investor's deposit (or,
// negative, withdrawal) booked straight into an account's cash row. Each moves a cash row
// and records the money in the fund ledger, so that the flow can be traced without moving
// the unit price. The holdings recalculation is left to its next run.
#pragma once

#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/investment_types.h"
#include "core/reference/lookups.h"

namespace durafin::fund {

inline constexpr const char* kNoSource = "资金来源没填好,退出从来!";
inline constexpr const char* kNoDestination = "资金去向没填好,退出从来!";
inline constexpr const char* kNoInvestorCode = "投资人代码没填好,退出从来!";
inline constexpr const char* kNoDepositAccount = "资金帐户没选好,退出从来!";
inline constexpr const char* kNoInvestmentType = "投资类型没选好,退出从来!";
// Followed by the fund account: a currency ratio of 0 would turn the money into nothing.
inline constexpr const char* kZeroRate = "资金帐户的汇率是0，不能转帐: ";
inline constexpr const char* kTransferHelp =
    "本操作将在资金进出文件后添加两个记录, 并改变持仓文件中相应资金帐户现金数量;处理的原则是：1）记录资金流向，"
    "便于查帐；2）不影响基金价格.";
inline constexpr const char* kDepositHelp =
    "本操作将在资金进出文件后添加记录, 并改变持仓文件中相应资金帐户资金量; 如果软件带有基金管理提成核算模块,"
    "也可以使用资金进出窗口记录投资人资金进出. 区别是:1）这里便于为新投资者添加记录；2）对于撤资记录,"
    "这里不撤资处理，易于恢复.";

// A fund account of the holdings, keyed by its broker code and account number.
struct FundAccount {
    std::string qsdm, zjzh;
    bool empty() const { return zjzh.empty(); }
    bool operator==(const FundAccount&) const = default;
};

// The fund accounts of the open rows, each (broker, account) pair once, total rows left out,
// in broker and account order.
std::vector<FundAccount> transfer_accounts(tables::Database& db);

// The investors of the fund ledger (code and name), without the market row and the
// transfer rows ("$" + account).
struct Investor {
    std::string pycode, name;
};
std::vector<Investor> transfer_investors(tables::Database& db);

// The investment types: code and note.
// Whether the type table holds the code (trimmed) as it stands.
bool known_investment_type(tables::Database& db, const std::string& xabc);

// An amount of money typed by the user: a number of whole cents at most. A text that is not
// a number, or has a part of a cent, is refused (std::invalid_argument naming the text).
double parse_money(const std::string& text);

struct Deposit {
    std::string pycode, name;
    FundAccount account;
    std::string amount, xabc, note;
};

class Transfers {
public:
    Transfers(tables::Database& db, FundLedger& fund, reference::Lookups& lookups, Prompter& prompter, Clock& clock);

    // "资金转帐操作": `amount` in the source account's currency leaves its cash row and
    // arrives converted through the two currency ratios, to cents; two ledger rows carry
    // the amount in the settlement currency out of and into the accounts. One command.
    void transfer(const FundAccount& from, const FundAccount& to, const std::string& amount);

    // "个人投资撤资操作": the amount goes into the account's cash row and one ledger row
    // records it in the settlement currency. One command.
    void deposit(const Deposit& d);

private:
    tables::Tr2Row cash_of(const FundAccount& a);

    tables::Database& db_;
    FundLedger& fund_;
    reference::Lookups& lookups_;
    Prompter& prompter_;
    Clock& clock_;
};

// The transfer window's own logic: its lists, its boxes with their initial values, and the
// fields a choice fills.
class TransferForm {
public:
    TransferForm(Transfers& transfers, tables::Database& db);

    // Reads the three lists again (when the window is created or shown).
    void refresh();

    std::vector<FundAccount> accounts;
    std::vector<Investor> investors;
    std::vector<InvestmentType> types;

    // Transfer group.
    FundAccount from, to;
    std::string amount = "1000", note;
    // Investor group.
    Deposit deposit{"", "", {}, "1000", "", ""};

    // Choosing an account for the deposit fills its broker code.
    void choose_deposit_account(size_t index);
    void choose_investor(size_t index);

    void run_transfer() { transfers_.transfer(from, to, amount); }
    void run_deposit() { transfers_.deposit(deposit); }

private:
    Transfers& transfers_;
    tables::Database& db_;
};

}  // namespace durafin::fund
