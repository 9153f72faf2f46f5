// "link show|set|start": the order-program settings and the start of the chosen program.
// "link set" ends as the settings window closes: it writes the link file path.txt.
#include <iostream>

#include "cli/commands.h"
#include "core/shell/order_program.h"

namespace durafin::cli {

namespace {

struct LinkArgs {
    std::string choose, wtrj, path, name, program;
    bool add = false;
    CLI::App* command = nullptr;
    bool given(const char* option) const { return command->count(option) > 0; }
};

// Each call builds a new `OrderPrograms` over the session's database and prompter.
shell::OrderPrograms programs(shell::Session& s) { return shell::OrderPrograms(s.db(), s.prompter()); }

void show(Context& ctx) {
    // `*` marks the chosen program. Columns are row id, name, path and program name.
    for (const shell::OrderProgram& p : programs(ctx.session()).rows())
        std::cout << (p.now ? "*" : " ") << p.row_id << "\t" << p.wtrj << "\t" << p.name << "\t" << p.path << "\n";
}

// The row whose `Wtrj` is this name.
std::int64_t row_named(shell::OrderPrograms& o, const std::string& wtrj) {
    // The first row with this exact name wins. No match throws std::invalid_argument.
    for (const shell::OrderProgram& p : o.rows())
        if (p.wtrj == wtrj) return p.row_id;
    throw std::invalid_argument("没有名为" + wtrj + "的委托程序");
}

// The steps run in this order: choose, add, edit the chosen row, save, set the file, close.
// Because `add` comes after `choose`, --new overrides --choose.
void set(Context& ctx, const LinkArgs& a) {
    shell::Session& s = ctx.session();
    shell::OrderPrograms o = programs(s);
    if (!a.choose.empty()) o.choose(row_named(o, a.choose));
    if (a.add) o.add();
    std::optional<shell::OrderProgram> p = o.chosen();
    if (!p) throw std::invalid_argument("没有委托程序设置, 请用--new添加");
    // A box given empty is emptied, as in the window; then the link file is not written.
    if (a.given("--wtrj")) p->wtrj = a.wtrj;
    // A trailing slash is appended unless the path is empty or already ends in one, so "/opt/wt"
    // becomes "/opt/wt/".
    if (a.given("--path")) p->path = a.path.empty() || a.path.back() == '/' ? a.path : a.path + "/";
    if (a.given("--name")) p->name = a.name;
    o.save(*p);
    if (!a.program.empty()) o.set_file(p->row_id, a.program);
    // A false return from `close` ends the command with Stopped and no further message.
    if (!o.close(s.installation_dir(), s.data_dir())) throw Stopped("");
}

// With no program to start, the command stops with the not-found text. Otherwise the program is
// started in its own folder, and a negative result stops the command with the start-failed text.
void start(Context& ctx) {
    shell::OrderPrograms o = programs(ctx.session());
    std::optional<std::filesystem::path> program = o.program_to_start();
    if (!program) throw Stopped(shell::kProgramNotFound);
    if (shell::start_program(*program, program->parent_path()) < 0) stop_with(ctx.prompter(), shell::kStartFailed);
}

}  // namespace

void add_link_commands(CLI::App& app, Context& ctx) {
    CLI::App* group = app.add_subcommand("link", "委托程序链接");
    group->require_subcommand(1);
    group->add_subcommand("show", "列出委托程序设置 (*为选中的)")->callback([&ctx] { show(ctx); });
    auto a = std::make_shared<LinkArgs>();
    CLI::App* s = group->add_subcommand("set", "改委托程序设置, 然后产生链接文件path.txt");
    a->command = s;
    s->add_option("--choose", a->choose, "选中这个名称的委托程序");
    s->add_flag("--new", a->add, "添加一个委托程序并选中它");
    s->add_option("--wtrj", a->wtrj, "名称");
    s->add_option("--path", a->path, "路径");
    s->add_option("--name", a->name, "程序名");
    s->add_option("--program", a->program, "程序文件 (路径和程序名)");
    s->callback([&ctx, a] { set(ctx, *a); });
    group->add_subcommand("start", "软件链接: 启动选中的委托程序")->callback([&ctx] { start(ctx); });
}

}  // namespace durafin::cli
