#include "cli/command_groups.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace durafin::cli {

namespace {

struct CommandGroup {
    void (*add)(CLI::App& app, Context& ctx);
    std::vector<std::string_view> names;  // the commands it adds to the application, in order
};

const std::vector<CommandGroup>& command_groups() {
    static const std::vector<CommandGroup> groups{
        {add_init_command, {"init"}},
        {add_login_command, {"login"}},
        {add_table_commands, {"table"}},
        {add_holdings_commands, {"holdings", "recalc"}},
        {add_lookup_command, {"lookup"}},
        {add_account_command, {"account"}},
        {add_order_commands, {"order"}},
        {add_fund_commands, {"fund"}},
        {add_chart_commands, {"chart"}},
        {add_analysis_commands, {"optimise", "group", "stats", "simulate"}},
        {add_transfer_commands, {"transfer"}},
        {add_action_commands, {"action"}},
        {add_user_commands, {"user"}},
        {add_margin_command, {"margin"}},
        {add_backup_commands, {"backup", "restore"}},
        {add_link_commands, {"link"}},
        {add_settings_commands, {"settings"}},
        {add_quote_commands, {"quotes"}},
        {add_cash_commands, {"cash"}},
        {add_import_commands, {"import", "reconcile"}},
        {add_report_commands, {"report"}},
    };
    return groups;
}

bool names(const CommandGroup& group, std::string_view word) {
    return std::find(group.names.begin(), group.names.end(), word) != group.names.end();
}

// The global options of cli/main.cpp that take a value.
bool takes_value(std::string_view option) {
    for (std::string_view o : {"--home", "--account", "--password", "--today", "--time", "--answers"})
        if (option == o) return true;
    return false;
}

// The first argument that is neither a global option nor its value; empty when there is none or
// when an option comes first that is not one of them (help, a misspelt option).
std::string_view command_word(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (takes_value(arg)) ++i;
        else if (arg == "--yes" || arg == "--no" || arg == "--json") continue;
        else if (!arg.starts_with("-")) return arg;
        else if (!takes_value(arg.substr(0, arg.find('=')))) return {};  // "--home=DIR" goes on
    }
    return {};
}

// The group to build alone for this command line, or null when every group is needed: the
// command is not named plainly, help is asked for, or another group's command name appears
// (as a value it might be taken for that command, as the full parse would take it).
const CommandGroup* only_group(int argc, char** argv) {
    const std::string_view word = command_word(argc, argv);
    const auto& groups = command_groups();
    auto chosen = std::find_if(groups.begin(), groups.end(), [&](const CommandGroup& g) { return names(g, word); });
    if (word.empty() || chosen == groups.end()) return nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg.starts_with("--help")) return nullptr;
        for (const CommandGroup& g : groups)
            if (&g != &*chosen && names(g, arg)) return nullptr;
    }
    return &*chosen;
}

// Adds a group and checks that it added the commands the table above names for it, so that a
// command added to a group without its name here is found by any run that builds every group.
void add_group(CLI::App& app, Context& ctx, const CommandGroup& group) {
    const size_t before = app.get_subcommands({}).size();
    group.add(app, ctx);
    const std::vector<CLI::App*> all = app.get_subcommands({});
    bool same = all.size() - before == group.names.size();
    for (size_t i = 0; same && i < group.names.size(); ++i) same = all[before + i]->get_name() == group.names[i];
    if (!same) throw std::logic_error("命令组的命令名单与它添加的命令不符: " + std::string(group.names.front()));
}

}  // namespace

void add_commands(CLI::App& app, Context& ctx, int argc, char** argv) {
    if (const CommandGroup* group = only_group(argc, argv)) return group->add(app, ctx);
    for (const CommandGroup& group : command_groups()) add_group(app, ctx, group);
}

}  // namespace durafin::cli
