// durafin-cli end to end on temporary installations.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

// The expected login refusal, shared by the wrong-password and unknown-account cases, so stderr
// does not tell them apart.
const char* kWrong = "对不起,密码错误,请重试!";

// The tests share one demo installation, made once for the suite; tests that write to a book make
// a fresh TempDir of their own.
class Cli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        demo_ = new TempDir;
        CliResult r = run_cli({"init", (demo_->path() / "inst").string(), "--demo"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    static void TearDownTestSuite() { delete demo_; }
    static std::string home() { return (demo_->path() / "inst").string(); }
    static TempDir* demo_;
};
TempDir* Cli::demo_ = nullptr;

TEST_F(Cli, DumpsTheDemoHoldingsInHoldingsOrderWithTotalsLast) {
    CliResult r =
        run_cli({"--home", home(), "--account", "示范帐户", "table", "dump", "tr2", "--order", "No_PC", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    json rows = json::parse(r.out);
    ASSERT_GE(rows.size(), 4u);
    // The last two rows are totals rows, with QSDM zzc and zzz; the loop bound i + 2 < size leaves
    // them out without subtracting from an unsigned size.
    EXPECT_EQ(rows[rows.size() - 2]["QSDM"], "zzc");
    EXPECT_EQ(rows[rows.size() - 1]["QSDM"], "zzz");
    for (size_t i = 0; i + 2 < rows.size(); ++i) {
        EXPECT_NE(rows[i]["QSDM"], "zzc");
        std::string wth = rows[i]["WTH"];
        // This catches a WTH of P, or P followed by a character below A such as P3; PB would pass.
        EXPECT_FALSE(wth >= "P" && wth < "PA") << "closed row in the holdings order: " << wth;
        if (i > 0) {
            EXPECT_LE(rows[i - 1]["QSDM"].get<std::string>(), rows[i]["QSDM"].get<std::string>());
        }
        EXPECT_TRUE(rows[i].contains("_row"));
    }
    // The For_PC order, asked for by the .dbf name and with no --account, lists only rows whose
    // WTH begins with P.
    CliResult closed = run_cli({"--home", home(), "table", "dump", "tr2.dbf", "--order", "For_PC", "--json"});
    ASSERT_EQ(closed.code, 0) << closed.err;
    for (const auto& row : json::parse(closed.out)) EXPECT_EQ(row["WTH"].get<std::string>().substr(0, 1), "P");
}

TEST_F(Cli, WrongNameOrPasswordStopsWithTheLoginMessage) {
    // A wrong password, and an unknown account with an empty password, both exit 1 with the same
    // message and nothing on stdout.
    for (auto [account, password] : {std::pair{"示范帐户", "guess"}, {"无此帐户", ""}}) {
        CliResult r = run_cli({"--home", home(), "--account", account, "--password", password, "login"});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, std::string("message: ") + kWrong + "\n");
        EXPECT_EQ(r.out, "");
    }
    // Without --password this account logs in and prints its data folder, home plus /user.
    CliResult ok = run_cli({"--home", home(), "--account", "我的帐户", "login"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, home() + "/user\n");
}

// Login in a folder without the account list file exits 1, and so does init over an existing
// installation.
TEST_F(Cli, MissingAccountListAndRepeatedInitAreRefused) {
    TempDir empty;
    CliResult r = run_cli({"--home", empty.path().string(), "login"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("找不到管理帐户清单文件"), std::string::npos) << r.err;

    CliResult again = run_cli({"init", home()});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("message: "), std::string::npos);
}

// The dump is written row by row in the layout the JSON library gives the same array (keys in
// name order, text escaped, text that is not UTF-8 replaced), numbers in their shortest form.
TEST_F(Cli, DumpIsLaidOutAsTheJsonLibraryLaysItOut) {
    TempDir t;
    const std::string h = (t.path() / "i").string();
    ASSERT_EQ(run_cli({"init", h}).code, 0);
    // A book made without --demo has an empty tr2, dumped as an empty JSON array.
    EXPECT_EQ(run_cli({"--home", h, "--json", "table", "dump", "tr2"}).out, "[]\n");
    // Three rows share a NAME holding a quote and a backslash, so escaping is checked; only AMT
    // differs.
    for (const char* amt : {"AMT=1234567.125", "AMT=0.00001", "AMT=0"})
        ASSERT_EQ(run_cli({"--home", h, "table", "append", "tr2", "NAME=a\"b\\c", amt, "PRICE1=0.1"}).code, 0);
    {
        SQLite::Database db(h + "/user/account.db", SQLite::OPEN_READWRITE);
        // Written straight through SQLite to store text that is not valid UTF-8: byte 0xff, then A
        // and a tab; the dump must show U+FFFD in place of the bad byte.
        db.exec("UPDATE tr2 SET \"NOTE\" = CAST(x'ff41' AS TEXT) || char(9) WHERE rowid = 1");
    }
    const std::string out = run_cli({"--home", h, "--json", "table", "dump", "tr2"}).out;
    // Parsing the output and dumping it again with indent 1 and the replace handler must give back
    // the same bytes.
    EXPECT_EQ(out, json::parse(out).dump(1, ' ', false, json::error_handler_t::replace) + "\n");
    const json rows = json::parse(out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["NAME"], "a\"b\\c");
    EXPECT_EQ(rows[0]["NOTE"],
              "\xEF\xBF\xBD"
              "A\t");
    EXPECT_EQ(rows[1]["AMT"], 0.00001);
    // 1234567.125 is exact in binary and prints unchanged; 0.00001 prints as 1e-05, and zero as
    // 0.0, so it stays a floating number.
    EXPECT_NE(out.find("\"AMT\": 1234567.125,"), std::string::npos) << out;
    EXPECT_NE(out.find("\"AMT\": 1e-05,"), std::string::npos) << out;
    EXPECT_NE(out.find("\"AMT\": 0.0,"), std::string::npos) << out;

    // The plain-text dump starts with a tab-separated header: _row first, then the table's
    // columns.
    const std::string text = run_cli({"--home", h, "table", "dump", "tr2"}).out;
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "_row\tWTH\tQSDM\tQS\tGDDM\tZJZH\tCODE\tNAME\tAMT\tPRICE1\tDATE1\tPRICE2\tDATE2\tCOST1\t"
              "COST2\tINCOME\tINC\tPER\tNOTE\tSXF\tYHS\tCJ_DH\tZK_RATE\tLXM\tBS\tBIRATE\tLX");
    // Text mode writes NAME unescaped and AMT as 0.00001, not the 1e-05 of the JSON dump.
    EXPECT_NE(text.find("\ta\"b\\c\t1234567.125\t0.1\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\ta\"b\\c\t0.00001\t0.1\t"), std::string::npos) << text;
}

TEST_F(Cli, TableCommandsEditLikeTheGrid) {
    TempDir t;
    std::string h = (t.path() / "i").string();
    ASSERT_EQ(run_cli({"init", h}).code, 0);
    // text longer than its field is refused, not cut
    CliResult long_code = run_cli({"--home", h, "table", "append", "tr2", "CODE=6000001", "AMT=100"});
    EXPECT_EQ(long_code.code, 2);
    EXPECT_NE(long_code.err.find("代码最多6个字符"), std::string::npos) << long_code.err;
    // A longer Chinese NAME is refused, while the four-character one below is stored.
    EXPECT_EQ(run_cli({"--home", h, "table", "append", "tr2", "NAME=中国石油化工"}).code, 2);
    CliResult add = run_cli({"--home", h, "table", "append", "tr2", "CODE=600000", "NAME=中国石油", "AMT=100"});
    ASSERT_EQ(add.code, 0) << add.err;
    // append prints the new row's id on its first line; the steps below use it as --row.
    std::string row = add.out.substr(0, add.out.find('\n'));
    ASSERT_EQ(run_cli({"--home", h, "table", "update", "tr2", "--row", row, "AMT=250.5", "DATE1=2026-12-11"}).code, 0);
    json rows = json::parse(run_cli({"--home", h, "--json", "table", "dump", "tr2", "--where", "CODE=6*"}).out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["CODE"], "600000");
    EXPECT_EQ(rows[0]["NAME"], "中国石油");
    EXPECT_EQ(rows[0]["AMT"], 250.5);
    EXPECT_EQ(rows[0]["DATE1"], "2026-12-11");

    // The error names the field as table file and column, tr2.dbf.AMT.
    CliResult bad = run_cli({"--home", h, "table", "update", "tr2", "--row", row, "AMT=12a"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("tr2.dbf.AMT"), std::string::npos) << bad.err;
    EXPECT_EQ(run_cli({"--home", h, "table", "delete", "tr2", "--row", "999"}).code, 2);
    EXPECT_EQ(run_cli({"--home", h, "table", "delete", "tr2", "--row", row}).code, 0);
    EXPECT_EQ(json::parse(run_cli({"--home", h, "--json", "table", "dump", "tr2"}).out).size(), 0u);
    // An unknown table, an --answers entry such as maybe, and an unknown command all exit 2.
    EXPECT_EQ(run_cli({"--home", h, "table", "dump", "nosuch"}).code, 2);
    EXPECT_EQ(run_cli({"--home", h, "--answers", "y,maybe", "login"}).code, 2);
    EXPECT_EQ(run_cli({"--home", h, "frobnicate"}).code, 2);
}

}  // namespace
}  // namespace durafin::test
