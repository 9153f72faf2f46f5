// durafin-cli refusing what would harm the book: a command that cannot get the lock, and
// inputs that are refused with the book left as it was.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "cli/run_cli.h"
#include "core/shell/passwords.h"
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

// The account list is written only by its own commands: the table editor refuses every
// write to it, whichever account is logged in.
TEST_F(RefusalsCli, TheTableEditorNeverWritesTheAccountList) {
    const std::string before = dump("z");
    const std::vector<std::vector<std::string>> writes = {
        {"table", "update", "z", "--row", "1", "User_password="},
        {"table", "update", "z", "--row", "2", "Subdir=/tmp/x"},
        {"table", "append", "z", "User_name=张三", "Subdir=zs"},
        {"table", "delete", "z", "--row", "2"},
    };
    for (const char* account : {"我的帐户", "示范帐户"})
        for (auto args : writes) {
            args.insert(args.begin(), {"--account", account});
            CliResult r = cli(args);
            EXPECT_EQ(r.code, 1) << args[4];
            EXPECT_EQ(r.err, "message: 管理帐户清单只能由管理帐户和口令命令修改\n");
        }
    EXPECT_EQ(dump("z"), before);
}

TEST_F(RefusalsCli, LongNamesAreUnknownAccounts) {
    for (const char* name : {"示范帐户XYZ", "我的帐户1"}) {
        CliResult r = cli({"--account", name, "login"});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_EQ(r.err, "message: 对不起,密码错误,请重试!\n");
    }
}

// The password may come from the environment instead of the command line.
TEST_F(RefusalsCli, ThePasswordIsTakenFromTheEnvironment) {
    {
        SQLite::Database raw(home + "/durafin.db", SQLite::OPEN_READWRITE);
        SQLite::Statement set(raw, "UPDATE z SET User_password = ? WHERE User_name = '我的帐户'");
        set.bind(1, shell::hash_password("Sesame42"));
        set.exec();
    }
    EXPECT_EQ(cli({"--account", "我的帐户", "login"}).code, 1);
    EXPECT_EQ(cli({"--account", "我的帐户", "--password", "Sesame42", "login"}).code, 0);
    setenv("DURAFIN_PASSWORD", "Sesame42", 1);
    CliResult env = cli({"--account", "我的帐户", "login"});
    CliResult wrong = cli({"--account", "我的帐户", "--password", "x", "login"});  // the option wins
    unsetenv("DURAFIN_PASSWORD");
    EXPECT_EQ(env.code, 0) << env.err;
    EXPECT_EQ(env.out, home + "/user\n");
    EXPECT_EQ(wrong.code, 1);
}

// Text reaching a table must be UTF-8 that the fields' GBK code page holds; anything else
// is refused naming the field, and nothing is written.
TEST_F(RefusalsCli, TextThatGbkCannotHoldIsRefusedNamingTheField) {
    const std::string before = dump("tr2");
    const std::pair<const char*, const char*> refused[] = {
        {"NAME=\xff\xfe", "不是有效的UTF-8文本"},
        {"NAME=招商\xe9\x93", "不是有效的UTF-8文本"},  // cut inside a character
        {"NOTE=\xed\xa0\x80", "不是有效的UTF-8文本"},  // a surrogate
        {"NAME=笑\xf0\x9f\x98\x80", "含有GBK编码不能表示的字符\"\xf0\x9f\x98\x80\""},
        {"QS=\xe0\xa4\x85", "含有GBK编码不能表示的字符"},  // Devanagari
    };
    for (auto [value, says] : refused) {
        CliResult append = cli({"table", "append", "tr2", "CODE=600000", value});
        CliResult update = cli({"table", "update", "tr2", "--row", "1", value});
        for (const CliResult& r : {append, update}) {
            EXPECT_EQ(r.code, 2) << value;
            const std::string field = std::string(value).substr(0, std::string(value).find('='));
            EXPECT_NE(r.err.find("字段tr2.dbf." + field), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(dump("tr2"), before);
    EXPECT_EQ(cli({"table", "update", "tr2", "--row", "1", "NOTE=派息·二〇"}).code, 0);
}

// Bytes that another program stored are printed, never a failed command.
TEST_F(RefusalsCli, JsonPrintsWhateverIsStored) {
    {
        SQLite::Database raw(home + "/demo/account.db", SQLite::OPEN_READWRITE);
        raw.exec("UPDATE tr2 SET NAME = CAST(X'C0FFEE' AS TEXT) WHERE rowid = 1");
    }
    CliResult r = cli({"--json", "table", "dump", "tr2", "--where", "CODE=xj"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\xef\xbf\xbd"), std::string::npos);  // U+FFFD in place of the bad bytes
}

}  // namespace
}  // namespace durafin::test
