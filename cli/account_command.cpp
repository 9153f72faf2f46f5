// "account new": a new fund account with its currency and cash rows.
#include "cli/commands.h"
#include "core/reference/fund_accounts.h"

namespace durafin::cli {

void add_account_command(CLI::App& app, Context& ctx) {
    // The options write straight into this shared record while parsing, and the callback keeps it
    // alive after this function returns. The callback then hands the whole record to
    // create_fund_account. Only --cash may be left out.
    auto a = std::make_shared<reference::NewFundAccount>();
    CLI::App* account = app.add_subcommand("account", "资金帐户")->require_subcommand(1);
    CLI::App* n = account->add_subcommand("new", "新建资金帐户");
    n->add_option("--qsdm", a->qsdm, "券商代码")->required();
    n->add_option("--qs", a->qs, "券商名")->required();
    n->add_option("--zjzh", a->zjzh, "资金帐号")->required();
    n->add_option("--cash", a->cash, "现金数量 (默认0)");
    n->add_option("--bi", a->bicode, "货币代码")->required();
    n->callback([&ctx, a] {
        // The session is fetched only when the command runs, never while the options are being set
        // up.
        shell::Session& s = ctx.session();
        reference::create_fund_account(s.db(), s.lookups(), s.prompter(), *a);
    });
}

}  // namespace durafin::cli
