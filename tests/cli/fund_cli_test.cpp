// The fund ledger's commands end to end: a new book's first recalculation, the demo book's
// market row of the day, the report and the refusals.
#include <gtest/gtest.h>

extern "C" {
#include <paradox.h>
}

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/paradox_writer.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

class FundCli : public ::testing::Test {
protected:
    CliResult cli(const std::string& home, std::vector<std::string> args, const char* today = "2026-12-14") {
        args.insert(args.begin(), {"--home", (dir.path() / home).string(), "--today", today, "--time", "10:00:00"});
        return run_cli(args);
    }
    TempDir dir;
};

TEST_F(FundCli, ANewBookStartsWithTheManagerAndTheFirstMarketRow) {
    ASSERT_EQ(run_cli({"init", (dir.path() / "new").string()}).code, 0);
    ASSERT_EQ(cli("new", {"account", "new", "--qsdm", "gtja", "--qs", "国泰", "--zjzh", "555", "--cash", "100000",
                          "--bi", "rmb"})
                  .code,
              0);
    CliResult r = cli("new", {"fund", "recalc"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2026-12-14\t1\t100000\n");  // the first gain keeps the price of 1
    json rows = json::parse(cli("new", {"--json", "table", "dump", "fund2"}).out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["PYCODE"], "@@@");
    EXPECT_EQ(rows[0]["DT"], "2026-12-13");  // an empty ledger starts yesterday
    EXPECT_EQ(rows[1]["PYCODE"], "***");
    EXPECT_EQ(rows[1]["INPUT"], 100000);
    // the same day again rewrites today's market row
    ASSERT_EQ(cli("new", {"fund", "recalc"}).code, 0);
    EXPECT_EQ(json::parse(cli("new", {"--json", "table", "dump", "fund2"}).out).size(), 2u);
}

TEST_F(FundCli, TheDemoLedgerGetsTodaysRowAndPrintsItsReport) {
    ASSERT_EQ(run_cli({"init", (dir.path() / "demo").string(), "--demo"}).code, 0);
    const std::vector<std::string> demo = {"--account", "示范帐户"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), demo.begin(), demo.end());
        return args;
    };
    CliResult r = cli("demo", with({"--json", "fund", "recalc"}), "2026-12-12");
    ASSERT_EQ(r.code, 0) << r.err;
    json last = json::parse(r.out);
    EXPECT_EQ(last["dt"], "2026-12-12");
    EXPECT_EQ(last["fund"], 1150567.5);  // the holdings' discounted total, to the cent
    EXPECT_EQ(last["price"], 1.3106);    // no gain since the last market row

    CliResult report = cli("demo", with({"--yes", "fund", "report"}), "2026-12-12");
    ASSERT_EQ(report.code, 0) << report.err;
    EXPECT_NE(report.out.find("资金进出报告"), std::string::npos);
    EXPECT_NE(report.out.find("第1页， 共1页   打印时间:2026-12-12 10:00:00"), std::string::npos);
    EXPECT_EQ(cli("demo", with({"fund", "report"})).code, 3);  // the question, unanswered

    CliResult codes = cli("demo", with({"fund", "codes"}));
    EXPECT_NE(codes.err.find("代码***是市场赢利或亏损记录"), std::string::npos);
    CliResult future = cli("demo", with({"fund", "recalc"}), "2026-12-01");  // the ledger runs past "today"
    EXPECT_EQ(future.code, 1);
    EXPECT_NE(future.err.find("记录日期超过今天，需修改后再运行！"), std::string::npos);
    EXPECT_EQ(cli("demo", with({"fund", "correct", "--row", "99999"})).code, 2);
}

TEST_F(FundCli, AnOldLedgerIsCopiedInAndAnEncryptedOneRefused) {
    ASSERT_EQ(run_cli({"init", (dir.path() / "old").string()}).code, 0);
    const std::filesystem::path data = dir.path() / "old" / "user";
    write_paradox(data / "fund.db", {{"DT", pxfDate, 4}, {"PYCODE", pxfAlpha, 6}, {"INPUT", pxfNumber, 8}},
                  {{Date(2010, 3, 1), std::string("@@@"), 0.0}, {Date(2010, 3, 2), std::string("zs"), 5000.0}});
    std::ofstream(data / "fund.px") << "";
    CliResult r = cli("old", {"--yes", "fund", "import-old"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2\t0\n");
    EXPECT_EQ(json::parse(cli("old", {"--json", "table", "dump", "fund2"}).out).size(), 2u);

    // The same table marked as encrypted in its header (the word at 0x25).
    std::fstream(data / "fund.db", std::ios::binary | std::ios::in | std::ios::out).seekp(0x25) << '\x01';
    CliResult refused = cli("old", {"--yes", "fund", "import-old"});
    EXPECT_EQ(refused.code, 4);
    EXPECT_NE(refused.err.find("有密码保护"), std::string::npos) << refused.err;
    EXPECT_EQ(json::parse(cli("old", {"--json", "table", "dump", "fund2"}).out).size(), 2u);  // nothing changed
}

}  // namespace
}  // namespace durafin::test
