// The transfer, corporate-action, account, margin, backup and link commands end to end on
// the demo installation: their outputs, exit codes and messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test gets a fresh temporary folder holding a demo installation in inst, and SetUp asserts
// that init succeeded.
class AccountsCli : public ::testing::Test {
protected:
    TempDir t;
    std::string home = (t.path() / "inst").string();
    void SetUp() override { ASSERT_EQ(run_cli({"init", home, "--demo"}).code, 0); }
    // Prepends the home, the account and a fixed today of 2026-12-14, so date-dependent questions
    // come out the same on every run.
    CliResult cli(const char* account, std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home, "--account", account, "--today", "2026-12-14"});
        return run_cli(args);
    }
    CliResult demo(std::vector<std::string> args) { return cli("示范帐户", std::move(args)); }
    // Reads the tr2 table as JSON and returns AMT from the row with the given QSDM and ZJZH, CODE
    // xj and an empty WTH. A missing row records a failure and gives 0.
    double cash(const std::string& qsdm, const std::string& zjzh) {
        for (const json& r : json::parse(demo({"--json", "table", "dump", "tr2"}).out))
            if (r["QSDM"] == qsdm && r["ZJZH"] == zjzh && r["CODE"] == "xj" && r["WTH"] == "") return r["AMT"];
        ADD_FAILURE() << "no cash row " << qsdm << "/" << zjzh;
        return 0;
    }
};

TEST_F(AccountsCli, TransfersNameTheirAccounts) {
    const double from = cash("gtja", "10086551"), to = cash("zszq", "32150089");
    // 1000 leaves 10086551 and 1098.9 reaches 32150089, as the messages state; the last message
    // gives the amount as 1000 in the settlement currency.
    CliResult r = demo({"transfer", "account", "--from", "10086551", "--to", "32150089", "--amount", "1000"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err,
              "message: 资金帐户10086551转出数额1000\nmessage: 资金帐户32150089转入数额1098.9\n"
              "message: 资金进出文件添加记录成功,按结算货币计算金额是1000\n");
    EXPECT_DOUBLE_EQ(cash("gtja", "10086551"), from - 1000);
    EXPECT_DOUBLE_EQ(cash("zszq", "32150089"), to + 1098.9);
    // an account under two brokers needs its broker code
    ASSERT_EQ(demo({"table", "append", "tr2", "QSDM=gtja", "ZJZH=32150089", "CODE=xj", "AMT=5"}).code, 0);
    // With 32150089 now under both gtja and zszq, a transfer without --to-qsdm exits with 2.
    // Naming gtja credits the new row, so 5 + 1 = 6.
    EXPECT_EQ(demo({"transfer", "account", "--from", "10086551", "--to", "32150089", "--amount", "1"}).code, 2);
    EXPECT_EQ(
        demo({"transfer", "account", "--from", "10086551", "--to", "32150089", "--to-qsdm", "gtja", "--amount", "1"})
            .code,
        0);
    EXPECT_DOUBLE_EQ(cash("gtja", "32150089"), 6);
    // An unknown source account exits with 1 and a message.
    r = demo({"transfer", "account", "--from", "404", "--to", "32150088", "--amount", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 资金来源没填好,退出从来!\n");
    r = demo({"transfer", "investor", "--pycode", "***", "--zjzh", "10086551", "--amount", "1", "--xabc", "y"});
    EXPECT_EQ(r.code, 1);
    // An amount of 0.001 is refused with exit code 2.
    EXPECT_EQ(demo({"transfer", "account", "--from", "10086551", "--to", "32150088", "--amount", "0.001"}).code, 2);
}

TEST_F(AccountsCli, ActionsApplyOnce) {
    CliResult added = demo({"table", "append", "sph", "Dj_date=2026-12-31", "Code=600000", "Sph=h", "Num=1", "Tax=0"});
    ASSERT_EQ(added.code, 0) << added.err;
    // The first line of append's output is the new row's id, which every action command below
    // uses.
    const std::string row = added.out.substr(0, added.out.find('\n'));
    // Registered after today (2026-12-14): the question comes first; No applies nothing.
    const std::string question =
        "question: 登记日2026-12-31在今天之后，此时处理将漏掉登记日前新买的股票；现在就处理吗？";
    CliResult r = demo({"--no", "action", "apply", "--row", row, "--no-cash"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, question + " -> no\n");
    // Without --yes or --no, and with no terminal, the question goes unanswered, so the exit code
    // is 3.
    EXPECT_EQ(demo({"action", "apply", "--row", row}).code, 3);  // unanswered without a terminal
    r = demo({"--yes", "action", "apply", "--row", row, "--no-cash"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.rfind(question + " -> yes\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("股；处理成功！"), std::string::npos);
    // The row was applied once already, so a second apply is refused with exit code 1.
    r = demo({"action", "apply", "--row", row});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 已经处理过，退出操作。清空“原有数”栏可以再处理！\n");
    EXPECT_EQ(demo({"action", "fill-name"}).out, row + "\n");
    EXPECT_EQ(cli("我的帐户", {"action", "fetch"}).code, 1);
    EXPECT_EQ(demo({"action", "delete", "--row", row}).code, 0);
}

// Sets an environment variable for the commands run while it lives.
struct ScopedEnv {
    const char* name;
    // Overwrites any current value. The destructor unsets the variable rather than restoring an
    // earlier value.
    ScopedEnv(const char* n, const char* value) : name(n) { setenv(n, value, 1); }
    ~ScopedEnv() { unsetenv(name); }
};

// Sorted, so two listings compare equal whenever the same paths exist, whatever order the iterator
// visits them in.
std::string listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += n + "\n";
    return out;
}

TEST_F(AccountsCli, AccountsAndPasswords) {
    CliResult r = demo({"user", "add", "--name", "张三", "--subdir", "zs"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 只有进入'我的帐户'才有权限添加和删除管理帐户.\n");
    r = cli("我的帐户", {"user", "add", "--name", "张三", "--subdir", "zs", "--user-password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "message: 建立帐户成功.\n");
    // only the owner may enter the new folder or read its files
    EXPECT_EQ(fs::status(fs::path(home) / "zs").permissions() & fs::perms::all, fs::perms::owner_all);
    for (const auto& e : fs::directory_iterator(fs::path(home) / "zs"))
        EXPECT_EQ(e.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << e.path();
    EXPECT_EQ(run_cli({"--home", home, "--account", "张三", "--password", "pw", "table", "dump", "tr2"}).code, 0);
    r = run_cli({"--home", home, "--account", "张三", "--password", "pw", "user", "password", "--old", "pw", "--new",
                 "new", "--again", "new"});
    EXPECT_EQ(r.err, "message: 口令已改，重新登录!\n");
    // After the change, the old password no longer deletes the account.
    EXPECT_EQ(cli("我的帐户", {"user", "delete", "--name", "张三", "--user-password", "pw"}).code, 1);
    r = cli("我的帐户", {"--yes", "user", "delete", "--name", "张三", "--user-password", "new"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "question: 删除帐户张三及其全部数据文件，不能恢复。确定删除吗？ -> yes\nmessage: 已经删除。\n");
    EXPECT_FALSE(fs::exists(fs::path(home) / "zs"));
}

// Passwords from the environment instead of the command line; the account list never shows
// a password's hash.
TEST_F(AccountsCli, PasswordsFromTheEnvironmentAndNeverShown) {
    {
        // The scope ends before the later commands, so only the add sees this new password.
        ScopedEnv fresh("DURAFIN_NEW_PASSWORD", "s3cret");
        ASSERT_EQ(cli("我的帐户", {"user", "add", "--name", "李四", "--subdir", "ls"}).code, 0);
    }
    const std::vector<std::string> as_lisi = {"--home", home, "--account", "李四"};
    auto lisi = [&](std::vector<std::string> args) {
        args.insert(args.begin(), as_lisi.begin(), as_lisi.end());
        return run_cli(args);
    };
    // An empty password is refused for an account that has one.
    EXPECT_EQ(lisi({"--password", "", "table", "dump", "tr2"}).code, 1);
    {
        ScopedEnv login("DURAFIN_PASSWORD", "s3cret");
        ScopedEnv fresh("DURAFIN_NEW_PASSWORD", "other");
        // No passwords on the command line: the login comes from DURAFIN_PASSWORD and the new
        // password from DURAFIN_NEW_PASSWORD.
        CliResult r = lisi({"user", "password"});
        EXPECT_EQ(r.err, "message: 口令已改，重新登录!\n");
    }
    EXPECT_EQ(lisi({"--password", "other", "table", "dump", "tr2"}).code, 0);

    const std::string z = cli("我的帐户", {"--json", "table", "dump", "z"}).out;
    // The dump must contain no argon2 text. Each row shows eight asterisks if it has a password
    // and an empty string otherwise.
    EXPECT_EQ(z.find("argon2"), std::string::npos) << z;
    for (const json& row : json::parse(z))
        EXPECT_EQ(row["User_password"], row["User_name"] == "李四" ? "********" : "");

    {
        // DURAFIN_ACCOUNT_PASSWORD gives the password of the account being deleted: the old one
        // fails and the current one succeeds.
        ScopedEnv wrong("DURAFIN_ACCOUNT_PASSWORD", "s3cret");
        EXPECT_EQ(cli("我的帐户", {"--yes", "user", "delete", "--name", "李四"}).code, 1);
    }
    ScopedEnv right("DURAFIN_ACCOUNT_PASSWORD", "other");
    EXPECT_EQ(cli("我的帐户", {"--yes", "user", "delete", "--name", "李四"}).code, 0);
}

// Every refused add or delete ends with its exit code and leaves the list and the files
// as they were.
TEST_F(AccountsCli, RefusedAccountCommandsChangeNothing) {
    ASSERT_EQ(cli("我的帐户", {"user", "add", "--name", "张三", "--subdir", "zs", "--user-password", "pw"}).code, 0);
    // Both the z table and the file listing are captured before the cases run, and every case is
    // compared against them.
    const std::string z_before = cli("我的帐户", {"table", "dump", "z"}).out;
    const std::string files_before = listing(home);
    struct Case {
        const char* account;
        std::vector<std::string> args;
        int code;
        const char* err;
    } cases[] = {
        {"示范帐户",
         {"user", "add", "--name", "李四", "--subdir", "ls"},
         1,
         "message: 只有进入'我的帐户'才有权限添加和删除管理帐户.\n"},
        {"我的帐户", {"user", "add", "--name", "", "--subdir", "ls"}, 1, "message: 帐户名没填好，请修改后再添加\n"},
        {"我的帐户",
         {"user", "add", "--name", "张三李四王五", "--subdir", "ls"},
         1,
         "message: 帐户名太长，请修改后再添加\n"},
        {"我的帐户",
         {"user", "add", "--name", "张三", "--subdir", "ls"},
         1,
         "message: 此帐户名已经登记，请修改后再添加\n"},
        {"我的帐户",
         {"user", "add", "--name", "李四", "--subdir", "../ls"},
         1,
         "message: 子目录名不合适，请修改后再添加\n"},
        {"我的帐户",
         {"user", "add", "--name", "李四", "--subdir", "empty"},
         1,
         "message: 子目录名不合适，请修改后再添加\n"},
        {"我的帐户",
         {"user", "add", "--name", "李四", "--subdir", "ZS"},
         1,
         "message: 此子目录已经登记，请修改后再添加\n"},
        {"我的帐户", {"user", "add", "--name", "李四"}, 2, nullptr},
        {"我的帐户",
         {"--yes", "user", "delete", "--name", "示范帐户"},
         1,
         "message: '示范帐户'和'我的帐户'不能删除!\n"},
        {"我的帐户", {"--yes", "user", "delete", "--name", "王五"}, 1, "message: 帐户名没找到，退出重来!\n"},
        // an empty password never deletes an account that has one
        {"我的帐户",
         {"--yes", "user", "delete", "--name", "张三"},
         1,
         "message: 口令不对(需要该帐户管理人的口令)；退出重来!\n"},
        {"我的帐户",
         {"--yes", "user", "delete", "--name", "张三", "--user-password", ""},
         1,
         "message: 口令不对(需要该帐户管理人的口令)；退出重来!\n"},
        {"我的帐户",
         {"--no", "user", "delete", "--name", "张三", "--user-password", "pw"},
         1,
         "question: 删除帐户张三及其全部数据文件，不能恢复。确定删除吗？ -> no\n"},
        {"我的帐户", {"user", "delete", "--name", "张三", "--user-password", "pw"}, 3, nullptr},
    };
    // After each case, the z table and the file listing must equal their earlier state. ZS
    // clashing with the existing zs shows that subfolders are compared without regard to letter
    // case. A missing --subdir exits with 2, and an unanswered delete with 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CliResult r = cli(c.account, c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.err) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(cli("我的帐户", {"table", "dump", "z"}).out, z_before);
        EXPECT_EQ(listing(home), files_before);
    }
}

TEST_F(AccountsCli, MarginPrintsTheBoxAndStoresIt) {
    CliResult r = demo({"margin"});
    EXPECT_EQ(r.out, "0.05\n");
    EXPECT_EQ(demo({"margin", "--per-lot", "1800", "--price", "1500"}).out, "0.12\n");
    r = demo({"margin", "--units", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 每手包含交易单位数量和市价不能为0\n");
    // --store writes the ratio into the lx row a as Bzj_rate.
    ASSERT_EQ(demo({"margin", "--ratio", "0.12", "--store", "a"}).code, 0);
    bool found = false;
    for (const json& t : json::parse(demo({"--json", "table", "dump", "lx"}).out))
        if (t["Lx"] == "a") found = t["Bzj_rate"] == 0.12;
    EXPECT_TRUE(found);
}

TEST_F(AccountsCli, BackupAndRestore) {
    const std::string folder = (t.path() / "floppy").string();
    // --shared from the demo account is refused with exit code 1.
    CliResult r = demo({"backup", "--to", folder, "--shared"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: (进我的帐户方可拷贝)\n");
    ASSERT_EQ(demo({"backup", "--to", folder}).code, 0);
    const double before = cash("gtja", "10086551");
    ASSERT_EQ(demo({"transfer", "account", "--from", "10086551", "--to", "32150089", "--amount", "7"}).code, 0);
    // Restore overwrites the demo account's files with the backup, which undoes the transfer of 7.
    r = demo({"--yes", "restore", "--from", folder});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "question: 这将覆盖硬盘中示范帐户的文件，继续吗? -> yes\nmessage: 复制结束。\n");
    EXPECT_DOUBLE_EQ(cash("gtja", "10086551"), before);
}

// An executable shell script `name` in `dir` running `script`.
fs::path order_program(const fs::path& dir, const std::string& name, const std::string& script) {
    fs::create_directories(dir);
    const fs::path prog = dir / name;
    std::ofstream(prog) << "#!/bin/sh\n" << script << "\n";
    // owner_all makes the script readable, writable and executable by its owner only.
    fs::permissions(prog, fs::perms::owner_all);
    return prog;
}

TEST_F(AccountsCli, LinkWritesItsFileAndStartsTheProgram) {
    const fs::path dir = t.path() / "wt";
    // The program's file name holds a semicolon and a second command. The test later checks that
    // no hacked file appears, so the name must be used as one path and not run as a shell line.
    const fs::path prog = order_program(dir, "x;touch hacked", "echo ran > ran.txt");
    CliResult r = demo({"link", "start"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 找不到执行程序, 改设置再运行！\n");
    ASSERT_EQ(demo({"link", "set", "--new", "--wtrj", "测试", "--program", prog.string()}).code, 0);
    // link set writes path.txt next to the program.
    EXPECT_TRUE(fs::exists(dir / "path.txt"));
    ASSERT_EQ(demo({"link", "start"}).code, 0);
    // The program starts without being waited for, so the test polls up to 100 × 20 ms = 2 s for
    // its output.
    for (int i = 0; i < 100 && !fs::exists(dir / "ran.txt"); ++i) usleep(20000);
    EXPECT_TRUE(fs::exists(dir / "ran.txt"));
    EXPECT_FALSE(fs::exists(dir / "hacked"));
    EXPECT_EQ(fs::status(dir / "path.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // an empty program name empties the box, and the link file is not written again
    fs::remove(dir / "path.txt");
    // An empty name is refused with exit code 1, path.txt is not rewritten, and show no longer
    // lists the old name.
    r = demo({"link", "set", "--name", ""});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 路径没设好!\n");
    EXPECT_FALSE(fs::exists(dir / "path.txt"));
    EXPECT_EQ(demo({"link", "show"}).out.find("x;touch hacked"), std::string::npos);
}

TEST_F(AccountsCli, TheOrderProgramGetsNoPassword) {
    const fs::path dir = t.path() / "wt";
    const fs::path prog = order_program(dir, "env.sh", "env > env.txt");
    ASSERT_EQ(demo({"link", "set", "--new", "--wtrj", "测试", "--program", prog.string()}).code, 0);
    {
        ScopedEnv login("DURAFIN_PASSWORD", "hush1");
        ScopedEnv fresh("DURAFIN_NEW_PASSWORD", "hush2");
        // Both password variables are set while the program starts, and --password "" is also
        // given.
        ASSERT_EQ(demo({"--password", "", "link", "start"}).code, 0);
    }
    for (int i = 0; i < 100 && !fs::exists(dir / "env.txt"); ++i) usleep(20000);
    // env.txt exists as soon as the shell opens it for the redirect, possibly before env has
    // written anything. The extra 50 ms gives the write time to finish.
    usleep(50000);
    std::ifstream in(dir / "env.txt");
    const std::string env{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // PATH being present shows the environment was captured, and no "hush" means neither password
    // value reached the program.
    EXPECT_NE(env.find("PATH="), std::string::npos);
    EXPECT_EQ(env.find("hush"), std::string::npos) << env;
}

}  // namespace
}  // namespace durafin::test
