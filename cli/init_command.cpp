// "init DIR [--demo]": creates an installation directory.
#include <iostream>

#include "cli/commands.h"
#include "core/tables/installation.h"

namespace durafin::cli {

void add_init_command(CLI::App& app, Context& ctx) {
    auto dir = std::make_shared<std::string>();
    auto demo = std::make_shared<bool>(false);
    CLI::App* init = app.add_subcommand("init", "建立安装目录 (共用表、管理帐户清单、两个保留帐户)");
    init->add_option("dir", *dir, "安装目录")->required();
    init->add_flag("--demo", *demo, "在示范帐户中填入示范数据");
    init->callback([dir, demo, &ctx] {
        try {
            tables::create_installation(*dir, *demo);
        } catch (const tables::DataFileError&) {
            throw;  // a broken shipped file: a file error, not the user's doing
        } catch (const tables::InstallationError& e) {
            stop_with(ctx.prompter(), e.what());
        }
        std::cout << std::filesystem::absolute(*dir).string() << "\n";
    });
}

}  // namespace durafin::cli
