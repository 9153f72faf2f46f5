// "user add|delete|password": the account window's two pages and the password window.
// Adding and deleting need the owner's account ("我的帐户"). Passwords are taken from the
// command line, else from the environment, else typed without echo at a terminal, so that
// scripts need not show them in the process list.
#include <unistd.h>

#include <cstdlib>

#include "cli/commands.h"
#include "core/shell/accounts.h"

namespace durafin::cli {

namespace {

shell::Accounts accounts(Context& ctx) {
    shell::Session& s = ctx.session();
    return shell::Accounts(s.db(), s.installation_dir(), s.prompter(), s.account_name());
}

// One password of a command: the option's value when given, else the variable's, else
// typed at the prompt when stdin is a terminal, else empty.
struct Secret {
    std::string value;
    CLI::Option* option = nullptr;

    bool typed(const char* variable) const {
        return !option->count() && !std::getenv(variable) && isatty(STDIN_FILENO);
    }
    std::string get(const char* variable, const std::string& prompt) const {
        if (option->count()) return value;
        if (const char* env = std::getenv(variable)) return env;
        return typed(variable) ? read_hidden_line(prompt) : "";
    }
};

struct UserArgs {
    std::string name, subdir;
    Secret password, old_password, new_password, again;
};

void change_password(Context& ctx, const UserArgs& a) {
    // The old password is the one the login took, unless --old names another.
    const std::string old = a.old_password.option->count() || !ctx.options.password_given
                                ? a.old_password.get(shell::kPasswordVariable, "旧口令：")
                                : ctx.options.password;
    // Only a new password typed at the prompt is typed twice.
    const bool typed = a.new_password.typed(shell::kNewPasswordVariable);
    const std::string fresh = a.new_password.get(shell::kNewPasswordVariable, "新口令: ");
    const std::string again = a.again.option->count() ? a.again.value
                              : typed                 ? read_hidden_line("确认新口令: ")
                                                      : fresh;
    accounts(ctx).change_password(old, fresh, again);
}

}  // namespace

void add_user_commands(CLI::App& app, Context& ctx) {
    CLI::App* group = app.add_subcommand("user", "管理帐户和口令");
    group->require_subcommand(1);
    auto a = std::make_shared<UserArgs>();

    CLI::App* add = group->add_subcommand("add", "添加管理帐户");
    add->add_option("--name", a->name, "帐户名")->required();
    add->add_option("--subdir", a->subdir, "子目录")->required();
    CLI::Option* add_password = add->add_option("--user-password", a->password.value,
                                                "新帐户的口令 (默认取DURAFIN_NEW_PASSWORD, 或在终端输入; 空为无口令)");
    add->callback([&ctx, a, add_password] {
        a->password.option = add_password;
        accounts(ctx).add(a->name, a->subdir, a->password.get(shell::kNewPasswordVariable, "新帐户口令: "));
    });

    CLI::App* del = group->add_subcommand("delete", "删除管理帐户");
    del->add_option("--name", a->name, "帐户名")->required();
    CLI::Option* del_password = del->add_option("--user-password", a->password.value,
                                                "该帐户口令 (默认取DURAFIN_ACCOUNT_PASSWORD, 或在终端输入)");
    del->callback([&ctx, a, del_password] {
        a->password.option = del_password;
        const std::string pw = a->password.get(shell::kAccountPasswordVariable, "该帐户口令: ");
        if (!accounts(ctx).remove(a->name, pw)) throw Stopped("");
    });

    CLI::App* pw = group->add_subcommand("password", "改口令");
    a->old_password.option =
        pw->add_option("--old", a->old_password.value, "旧口令 (默认取DURAFIN_PASSWORD, 或在终端输入)");
    a->new_password.option =
        pw->add_option("--new", a->new_password.value, "新口令 (默认取DURAFIN_NEW_PASSWORD, 或在终端输入)");
    a->again.option = pw->add_option("--again", a->again.value, "确认新口令");
    pw->callback([&ctx, a] { change_password(ctx, *a); });
}

}  // namespace durafin::cli
