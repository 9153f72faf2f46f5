// durafin-cli refusing what would harm the book: a command that cannot get the lock, and
// inputs that are refused with the book left as it was.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;

class RefusalsCli : public ::testing::Test {
protected:
    TempDir t;
    std::string home = (t.path() / "inst").string();
    void SetUp() override { ASSERT_EQ(run_cli({"init", home, "--demo"}).code, 0); }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home});
        return run_cli(args);
    }
    std::string dump(const std::string& table) { return cli({"table", "dump", table, "--json"}).out; }
};

TEST_F(RefusalsCli, ACommandWaitsForTheLockThenFailsNamingTheFileAndChangesNothing) {
    const std::string file = home + "/demo/account.db";
    const std::string before = dump("tr2");
    SQLite::Database other(file, SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    CliResult r = cli({"order", "cancel", "--wth", "26121109311"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "message: 数据文件" + file + "正被另一个程序使用，请稍后再试。\n");
    other.exec("ROLLBACK");
    EXPECT_EQ(dump("tr2"), before);
    EXPECT_EQ(cli({"order", "cancel", "--wth", "26121109311"}).code, 0);
    EXPECT_NE(dump("tr2"), before);
}

}  // namespace
}  // namespace durafin::test
