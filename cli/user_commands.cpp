// "user add|delete|password": the account window's two pages and the password window.
// Adding and deleting need the owner's account ("我的帐户").
#include "cli/commands.h"
#include "core/shell/accounts.h"

namespace durafin::cli {

namespace {

shell::Accounts accounts(Context& ctx) {
    shell::Session& s = ctx.session();
    return shell::Accounts(s.db(), s.installation_dir(), s.prompter(), s.account_name());
}

struct UserArgs {
    std::string name, subdir, password, old_password, new_password, again;
};

}  // namespace

void add_user_commands(CLI::App& app, Context& ctx) {
    CLI::App* group = app.add_subcommand("user", "管理帐户和口令");
    group->require_subcommand(1);
    auto a = std::make_shared<UserArgs>();

    CLI::App* add = group->add_subcommand("add", "添加管理帐户");
    add->add_option("--name", a->name, "帐户名")->required();
    add->add_option("--subdir", a->subdir, "子目录")->required();
    add->add_option("--user-password", a->password, "新帐户的口令 (默认无口令)");
    add->callback([&ctx, a] { accounts(ctx).add(a->name, a->subdir, a->password); });

    CLI::App* del = group->add_subcommand("delete", "删除管理帐户");
    del->add_option("--name", a->name, "帐户名")->required();
    del->add_option("--user-password", a->password, "该帐户口令");
    del->callback([&ctx, a] { accounts(ctx).remove(a->name, a->password); });

    CLI::App* pw = group->add_subcommand("password", "改口令");
    pw->add_option("--old", a->old_password, "旧口令");
    pw->add_option("--new", a->new_password, "新口令");
    pw->add_option("--again", a->again, "确认新口令");
    pw->callback([&ctx, a] { accounts(ctx).change_password(a->old_password, a->new_password, a->again); });
}

}  // namespace durafin::cli
