// "backup --to DIR" and "restore --from DIR": the file copy window. The account is logged
// into to check its password, then the session ends before any file is copied.
#include "cli/commands.h"
#include "core/shell/backup.h"

namespace durafin::cli {

namespace {

struct CopyArgs {
    std::string folder;
    bool shared = false, no_account = false;
};

shell::CopyRequest request(Context& ctx, const CopyArgs& a) {
    shell::Session& s = ctx.session();
    shell::CopyRequest r{s.installation_dir(), s.account_name(), s.data_dir().filename().string(), a.folder, a.shared,
                         !a.no_account};
    ctx.log_out();
    return r;
}

void add_copy(CLI::App& app, Context& ctx, const char* name, const char* help, const char* folder_option,
              bool restoring) {
    auto a = std::make_shared<CopyArgs>();
    CLI::App* c = app.add_subcommand(name, help);
    c->add_option(folder_option, a->folder, "备份目录 (代替A:\\durafin)")->required();
    c->add_flag("--shared", a->shared, "拷贝公用文件 (进我的帐户方可拷贝)");
    c->add_flag("--no-account", a->no_account, "不拷贝本管理帐户文件");
    c->callback([&ctx, a, restoring] {
        const shell::CopyRequest r = request(ctx, *a);
        restoring ? shell::restore(r, ctx.prompter()) : shell::back_up(r, ctx.prompter());
    });
}

}  // namespace

void add_backup_commands(CLI::App& app, Context& ctx) {
    add_copy(app, ctx, "backup", "从硬盘拷贝到备份目录", "--to", false);
    add_copy(app, ctx, "restore", "从备份目录拷贝到硬盘 (将覆盖现有文件)", "--from", true);
}

}  // namespace durafin::cli
