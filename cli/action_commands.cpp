// "action apply|fill-name|fetch|delete": the corporate-action window's commands on the
// account's list sph (ROW is its `_row`).
#include <iostream>

#include "cli/commands.h"
#include "core/ledger/corporate_actions.h"
#include "core/ledger/revaluation.h"

namespace durafin::cli {

namespace {

// Builds a fresh CorporateActions for each call from the session's parts. The last argument is
// only the final name of the data directory's path.
ledger::CorporateActions actions(shell::Session& s) {
    return ledger::CorporateActions(s.db(), s.stocks(), s.prompter(), s.clock(), s.installation_dir(),
                                    s.data_dir().filename().string());
}

}  // namespace

void add_action_commands(CLI::App& app, Context& ctx) {
    CLI::App* group = app.add_subcommand("action", "送股，配股和派发红利处理");
    group->require_subcommand(1);
    // apply and delete share one row holder. require_subcommand(1) lets exactly one subcommand
    // run, so the two never clash.
    auto row = std::make_shared<std::int64_t>(0);
    auto no_cash = std::make_shared<bool>(false);

    CLI::App* apply = group->add_subcommand("apply", "处理指定记录");
    apply->add_option("--row", *row, "送配记录的行号")->required();
    apply->add_flag("--no-cash", *no_cash, "配股派息处理时不改变帐户资金");
    // The lots are revalued in the same transaction: their quantities and cost prices changed.
    apply->callback([&ctx, row, no_cash] {
        shell::Session& s = ctx.session();
        // The flag is inverted for the call: apply gets true, meaning account cash is changed,
        // unless --no-cash was given.
        ledger::with_revaluation(s.holdings(), [&] { actions(s).apply(*row, !*no_cash); });
    });

    group->add_subcommand("fill-name", "补股票名 (每次一个)")->callback([&ctx] {
        // The count is printed only when it is nonzero. A zero result prints nothing.
        if (std::int64_t filled = actions(ctx.session()).fill_name()) std::cout << filled << "\n";
    });
    group->add_subcommand("fetch", "从我的帐户中最后的记录取来本帐户没有的记录")->callback([&ctx] {
        // fetch's result is always printed, zero included.
        std::cout << actions(ctx.session()).fetch() << "\n";
    });

    CLI::App* del = group->add_subcommand("delete", "删记录");
    del->add_option("--row", *row, "送配记录的行号")->required();
    // delete reads the same shared --row holder as apply.
    del->callback([&ctx, row] { actions(ctx.session()).remove(*row); });
}

}  // namespace durafin::cli
