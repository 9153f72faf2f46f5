// "transfer account|investor": the transfer window's two groups. A fund account is named by
// its number, with its broker code when two brokers hold the same number.
#include "cli/commands.h"
#include "core/fund/transfers.h"

namespace durafin::cli {

namespace {

// The account of the transfer list with this number (and broker code); an account not in
// the list is not chosen, and the command gives its own message for that.
fund::FundAccount chosen(const std::vector<fund::FundAccount>& list, const std::string& zjzh, const std::string& qsdm) {
    std::vector<fund::FundAccount> found;
    for (const fund::FundAccount& a : list)
        if (a.zjzh == zjzh && (qsdm.empty() || a.qsdm == qsdm)) found.push_back(a);
    if (found.size() > 1)
        throw std::invalid_argument("资金帐号" + zjzh + "在" + std::to_string(found.size()) +
                                    "个券商都有, 请用券商代码选项指定");
    return found.empty() ? fund::FundAccount{} : found.front();
}

// The transfers over the opened ledger, so a new book's first rows follow its manager row.
fund::Transfers transfers(Context& ctx) {
    shell::Session& s = ctx.session();
    return fund::Transfers(s.db(), ctx.opened_fund(), s.lookups(), s.prompter(), s.clock());
}

struct TransferArgs {
    std::string from, from_qsdm, to, to_qsdm, amount;
    fund::Deposit deposit;
    std::string zjzh, qsdm;
};

}  // namespace

void add_transfer_commands(CLI::App& app, Context& ctx) {
    CLI::App* group = app.add_subcommand("transfer", "资金转帐: 资金帐户之间转帐, 投资人资金出入帐");
    group->require_subcommand(1);
    auto a = std::make_shared<TransferArgs>();

    CLI::App* account = group->add_subcommand("account", "资金转帐操作");
    account->add_option("--from", a->from, "从帐户 (资金帐号)")->required();
    account->add_option("--from-qsdm", a->from_qsdm, "从帐户的券商代码");
    account->add_option("--to", a->to, "到帐户 (资金帐号)")->required();
    account->add_option("--to-qsdm", a->to_qsdm, "到帐户的券商代码");
    account->add_option("--amount", a->amount, "转移资金")->required();
    account->callback([&ctx, a] {
        shell::Session& s = ctx.session();
        const auto list = fund::transfer_accounts(s.db());
        transfers(ctx).transfer(chosen(list, a->from, a->from_qsdm), chosen(list, a->to, a->to_qsdm), a->amount);
    });

    CLI::App* investor = group->add_subcommand("investor", "个人投资撤资操作 (负数为撤资)");
    investor->add_option("--pycode", a->deposit.pycode, "投资人代码")->required();
    investor->add_option("--name", a->deposit.name, "姓名 (默认按代码查)");
    investor->add_option("--zjzh", a->zjzh, "投入帐户")->required();
    investor->add_option("--qsdm", a->qsdm, "券商代码");
    investor->add_option("--amount", a->deposit.amount, "转移数量(元)")->required();
    investor->add_option("--xabc", a->deposit.xabc, "投资类型")->required();
    investor->add_option("--note", a->deposit.note, "注释");
    investor->callback([&ctx, a] {
        shell::Session& s = ctx.session();
        a->deposit.account = chosen(fund::transfer_accounts(s.db()), a->zjzh, a->qsdm);
        transfers(ctx).deposit(a->deposit);
    });
}

}  // namespace durafin::cli
