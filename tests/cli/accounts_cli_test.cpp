// The transfer, corporate-action, account, margin, backup and link commands end to end on
// the demo installation: their outputs, exit codes and messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class AccountsCli : public ::testing::Test {
protected:
    TempDir t;
    std::string home = (t.path() / "inst").string();
    void SetUp() override { ASSERT_EQ(run_cli({"init", home, "--demo"}).code, 0); }
    CliResult cli(const char* account, std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home, "--account", account, "--today", "2026-12-14"});
        return run_cli(args);
    }
    CliResult demo(std::vector<std::string> args) { return cli("示范帐户", std::move(args)); }
    double cash(const std::string& qsdm, const std::string& zjzh) {
        for (const json& r : json::parse(demo({"--json", "table", "dump", "tr2"}).out))
            if (r["QSDM"] == qsdm && r["ZJZH"] == zjzh && r["CODE"] == "xj" && r["WTH"] == "") return r["AMT"];
        ADD_FAILURE() << "no cash row " << qsdm << "/" << zjzh;
        return 0;
    }
};

TEST_F(AccountsCli, TransfersNameTheirAccounts) {
    const double from = cash("gtja", "10086551"), to = cash("zszq", "32150089");
    CliResult r = demo({"transfer", "account", "--from", "10086551", "--to", "32150089", "--amount", "1000"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err,
              "message: 资金帐户10086551转出数额1000\nmessage: 资金帐户32150089转入数额1098.9\n"
              "message: 资金进出文件添加记录成功,按结算货币计算金额是1000\n");
    EXPECT_DOUBLE_EQ(cash("gtja", "10086551"), from - 1000);
    EXPECT_DOUBLE_EQ(cash("zszq", "32150089"), to + 1098.9);
    // an account under two brokers needs its broker code
    ASSERT_EQ(demo({"table", "append", "tr2", "QSDM=gtja", "ZJZH=32150089", "CODE=xj", "AMT=5"}).code, 0);
    EXPECT_EQ(demo({"transfer", "account", "--from", "10086551", "--to", "32150089", "--amount", "1"}).code, 2);
    EXPECT_EQ(demo({"transfer", "account", "--from", "10086551", "--to", "32150089", "--to-qsdm", "gtja",
                    "--amount", "1"})
                  .code,
              0);
    EXPECT_DOUBLE_EQ(cash("gtja", "32150089"), 6);
    r = demo({"transfer", "account", "--from", "404", "--to", "32150088", "--amount", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 资金来源没填好,退出从来!\n");
    r = demo({"transfer", "investor", "--pycode", "***", "--zjzh", "10086551", "--amount", "1", "--xabc", "y"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(demo({"transfer", "account", "--from", "10086551", "--to", "32150088", "--amount", "0.001"}).code, 2);
}

TEST_F(AccountsCli, ActionsApplyOnce) {
    CliResult added = demo({"table", "append", "sph", "Dj_date=2026-12-31", "Code=600000", "Sph=h", "Num=1", "Tax=0"});
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string row = added.out.substr(0, added.out.find('\n'));
    CliResult r = demo({"action", "apply", "--row", row, "--no-cash"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("股；处理成功！"), std::string::npos);
    r = demo({"action", "apply", "--row", row});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 已经处理过，退出操作。清空“原有数”栏可以再处理！\n");
    EXPECT_EQ(demo({"action", "fill-name"}).out, row + "\n");
    EXPECT_EQ(cli("我的帐户", {"action", "fetch"}).code, 1);
    EXPECT_EQ(demo({"action", "delete", "--row", row}).code, 0);
}

TEST_F(AccountsCli, AccountsAndPasswords) {
    CliResult r = demo({"user", "add", "--name", "张三", "--subdir", "zs"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 只有进入'我的帐户'才有权限添加和删除管理帐户.\n");
    r = cli("我的帐户", {"user", "add", "--name", "张三", "--subdir", "zs", "--user-password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "message: 建立帐户成功.\n");
    EXPECT_EQ(run_cli({"--home", home, "--account", "张三", "--password", "pw", "table", "dump", "tr2"}).code, 0);
    r = run_cli({"--home", home, "--account", "张三", "--password", "pw", "user", "password", "--old", "pw", "--new",
                 "new", "--again", "new"});
    EXPECT_EQ(r.err, "message: 口令已改，重新登录!\n");
    EXPECT_EQ(cli("我的帐户", {"user", "delete", "--name", "张三", "--user-password", "pw"}).code, 1);
    EXPECT_EQ(cli("我的帐户", {"user", "delete", "--name", "张三", "--user-password", "new"}).code, 0);
    EXPECT_FALSE(fs::exists(fs::path(home) / "zs"));
}

TEST_F(AccountsCli, MarginPrintsTheBoxAndStoresIt) {
    CliResult r = demo({"margin"});
    EXPECT_EQ(r.out, "0.05\n");
    EXPECT_EQ(demo({"margin", "--per-lot", "1800", "--price", "1500"}).out, "0.12\n");
    r = demo({"margin", "--units", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 每手包含交易单位数量和市价不能为0\n");
    ASSERT_EQ(demo({"margin", "--ratio", "0.12", "--store", "a"}).code, 0);
    bool found = false;
    for (const json& t : json::parse(demo({"--json", "table", "dump", "lx"}).out))
        if (t["Lx"] == "a") found = t["Bzj_rate"] == 0.12;
    EXPECT_TRUE(found);
}

TEST_F(AccountsCli, BackupAndRestore) {
    const std::string folder = (t.path() / "floppy").string();
    CliResult r = demo({"backup", "--to", folder, "--shared"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: (进我的帐户方可拷贝)\n");
    ASSERT_EQ(demo({"backup", "--to", folder}).code, 0);
    const double before = cash("gtja", "10086551");
    ASSERT_EQ(demo({"transfer", "account", "--from", "10086551", "--to", "32150089", "--amount", "7"}).code, 0);
    r = demo({"--yes", "restore", "--from", folder});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "question: 这将覆盖硬盘中示范帐户的文件，继续吗? -> yes\nmessage: 复制结束，自动退出系统。\n");
    EXPECT_DOUBLE_EQ(cash("gtja", "10086551"), before);
}

TEST_F(AccountsCli, LinkWritesItsFileAndStartsTheProgram) {
    const fs::path dir = t.path() / "wt";
    fs::create_directories(dir);
    const fs::path prog = dir / "x;touch hacked";
    std::ofstream(prog) << "#!/bin/sh\necho ran > ran.txt\n";
    fs::permissions(prog, fs::perms::owner_all);
    CliResult r = demo({"link", "start"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "message: 找不到执行程序, 改设置再运行！\n");
    ASSERT_EQ(demo({"link", "set", "--new", "--wtrj", "测试", "--program", prog.string()}).code, 0);
    EXPECT_TRUE(fs::exists(dir / "path.txt"));
    ASSERT_EQ(demo({"link", "start"}).code, 0);
    for (int i = 0; i < 100 && !fs::exists(dir / "ran.txt"); ++i) usleep(20000);
    EXPECT_TRUE(fs::exists(dir / "ran.txt"));
    EXPECT_FALSE(fs::exists(dir / "hacked"));
}

}  // namespace
}  // namespace durafin::test
