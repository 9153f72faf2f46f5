// "login": checks the account name and password and prints the account's data directory.
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/output.h"

namespace durafin::cli {

void add_login_command(CLI::App& app, Context& ctx) {
    app.add_subcommand("login", "检查帐户名和口令，打印帐户的数据目录")->callback([&ctx] {
        shell::Session& s = ctx.session();
        if (ctx.options.json)
            std::cout << json_text({{"account", s.account_name()}, {"data_dir", s.data_dir().string()}}) << "\n";
        else std::cout << s.data_dir().string() << "\n";
    });
}

}  // namespace durafin::cli
