// The command line is read the same whichever command groups durafin-cli builds for it: only
// the named command's group for a plain command line, every group for help, an unknown command,
// or a line where another command's name appears.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"

namespace durafin::test {
namespace {

struct CommandLineCase {
    std::vector<std::string> args;  // after --home and --account
    int code;
    std::string out;  // empty: not checked
    std::string err;  // a part of stderr; empty: stderr is empty
};

TEST_F(DemoCli, ACommandLineIsReadAsWithEveryCommandBuilt) {
    const std::string data = (dir.path() / "i" / "demo").string();
    const std::string json = nlohmann::json({{"account", "示范帐户"}, {"data_dir", data}}).dump(1) + "\n";
    const CommandLineCase cases[] = {
        {{"login"}, 0, data + "\n", ""},
        {{"--json", "login"}, 0, json, ""},
        {{"login", "--json"}, 0, json, ""},
        {{"--today=2026-12-12", "--yes", "login"}, 0, data + "\n", ""},
        {{"login", "table"}, 2, "", "The following argument was not expected: table"},
        {{"login", "extra"}, 2, "", "The following argument was not expected: extra"},
        {{"lookup", "login"}, 2, "", "message: 不认识的查找类别: login"},
        {{"nosuch"}, 2, "", "A subcommand is required"},
        {{"--bad", "login"}, 2, "", "The following argument was not expected: --bad"},
        {{"recalc", "--json"}, 0, "", ""},
    };
    for (const CommandLineCase& c : cases) {
        std::vector<std::string> args{"--home", home(), "--account", "示范帐户"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = run_cli(args);
        const std::string line = testing::PrintToString(c.args);
        EXPECT_EQ(r.code, c.code) << line << r.err;
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << line;
        }
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << line;
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << line << r.err;
        }
    }
}

// Help builds every group; each group's commands must be the ones durafin-cli knows it by.
TEST(CommandLineCli, HelpListsEveryCommand) {
    CliResult r = run_cli({"--help"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* name : {"init", "login",  "table",    "holdings", "recalc", "lookup",   "account",  "order",
                             "fund", "chart",  "optimise", "group",    "stats",  "simulate", "transfer", "action",
                             "user", "margin", "backup",   "restore",  "link",   "settings", "quotes",   "cash"})
        EXPECT_NE(r.out.find("\n  " + std::string(name) + " "), std::string::npos) << name;
}

}  // namespace
}  // namespace durafin::test
