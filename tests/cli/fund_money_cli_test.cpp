// Investment types, values, the withdrawal processing and the commission end to end on the
// demo book, and the refusals that write nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

// Same fresh demo home as the other fixtures, but every call also names the 示范帐户 account.
class FundMoneyCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_cli({"init", dir.path().string(), "--demo"}).code, 0); }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", dir.path().string(), "--account", "示范帐户", "--today", "2026-12-12"});
        return run_cli(args);
    }
    // The text dump is compared whole before and after refused commands to prove nothing was
    // written.
    std::string dump(const char* table) { return cli({"table", "dump", table}).out; }
    // Keeps one investor's ledger rows in table order, so indexes such as ls[1] follow the ledger.
    json ledger_rows_of(const std::string& code) {
        json out = json::array();
        for (const json& r : json::parse(cli({"--json", "table", "dump", "fund2"}).out))
            if (r["PYCODE"] == code) out.push_back(r);
        return out;
    }
    TempDir dir;
};

TEST_F(FundMoneyCli, TypesAreSetCheckedAndDeleted) {
    CliResult set = cli({"fund", "type", "set", "Q", "Note=测试", "E1=0.01", "C1=1", "C5=1"});
    ASSERT_EQ(set.code, 0) << set.err;
    // The warning about e11 does not fail the command: the type is still stored and the exit code
    // is 0.
    EXPECT_EQ(set.err, "message: 此项选中时, e11 应大于0\nmessage: 检测结束！\n");
    json types = json::parse(cli({"--json", "fund", "type", "list"}).out);
    // The demo book has three types, so the new one is the fourth.
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[3]["Xabc"], "q");  // leaving the page lowers the code
    EXPECT_EQ(types[3]["E2"], 3.65);
    EXPECT_EQ(types[3]["C6"], 1);

    const std::string before = dump("tzlx");
    // E4 is not a number, so the whole command fails and E3=5 is not kept either; the dump
    // comparison below checks this.
    EXPECT_EQ(cli({"fund", "type", "set", "q", "E3=5", "E4=abc"}).code, 2);  // the first field is not kept
    EXPECT_EQ(cli({"fund", "type", "set", "toolong"}).code, 2);
    EXPECT_EQ(cli({"fund", "type", "set", "q", "E3"}).code, 2);
    EXPECT_EQ(cli({"fund", "type", "check", "zz"}).code, 2);
    EXPECT_EQ(cli({"fund", "type", "delete", "zz"}).code, 2);
    CliResult dup = cli({"fund", "type", "set", "q", "Xabc=x"});
    // Renaming q to the existing code x is a refusal (exit 1), not a usage error.
    EXPECT_EQ(dup.code, 1);
    EXPECT_EQ(dup.err, "message: 投资类型码重复,请修改\n");
    EXPECT_EQ(dump("tzlx"), before);

    CliResult del = cli({"fund", "type", "delete", "y"});
    ASSERT_EQ(del.code, 0);
    // Deleting the default type y succeeds, but y is put back at once as an empty type.
    EXPECT_EQ(del.err, "message: 缺少缺省类型y, 系统已自动补上\n");
    CliResult check = cli({"fund", "type", "check", "y"});
    // The restored y has no code name or type name, so checking it reports both.
    EXPECT_EQ(check.err, "message: 投资类型码和投资类型名不能为空\nmessage: 检测结束！\n");
}

TEST_F(FundMoneyCli, ValueSettleAndCommission) {
    CliResult value = cli({"--json", "fund", "value", "--investor", "ls"});
    ASSERT_EQ(value.code, 0) << value.err;
    json open = json::parse(value.out);
    ASSERT_EQ(open.size(), 1u);
    // ls has a single open row, valued at 317939 at the valuation price 1.311.
    EXPECT_EQ(open[0]["DMONEY"], 317939);
    EXPECT_EQ(open[0]["L_PRICE"], 1.311);
    EXPECT_EQ(cli({"fund", "value", "--investor", "nobody"}).code, 2);

    // An unsettled withdrawal marked B1=s; "fund settle" below processes it and prints the count,
    // 1.
    ASSERT_EQ(cli({"table", "append", "fund2", "DT=2026-12-11", "PYCODE=ls", "NAME=李四", "INPUT=-100000", "XABC=x",
                   "PRICE=1.3106", "B1=s", "Num=9"})
                  .code,
              0);
    CliResult settle = cli({"fund", "settle"});
    ASSERT_EQ(settle.code, 0) << settle.err;
    EXPECT_EQ(settle.out, "1\n");
    EXPECT_EQ(settle.err, "message: 撤资处理结束,1个撤资记录被处理(和投资记录相冲销)！\n");
    json ls = ledger_rows_of("ls");
    ASSERT_EQ(ls.size(), 3u);
    EXPECT_EQ(ls[1]["UNIT"], -78631.44);  // the withdrawal: minus the units it closed
    // The withdrawal records in CZXH which deposit it was set against.
    EXPECT_EQ(ls[1]["CZXH"], 2);
    const std::string withdrawal = std::to_string(ls[1]["_row"].get<long>());

    CliResult search = cli({"--json", "fund", "commission", "search"});
    ASSERT_EQ(search.code, 0) << search.err;
    json tich = json::parse(search.out);
    ASSERT_EQ(tich.size(), 2u);
    EXPECT_EQ(tich[0]["Tich"], 6395);
    // zs's y type yields no commission to book, so the request is a usage error.
    EXPECT_EQ(cli({"fund", "commission", "book", "--investor", "zs", "--xabc", "y"}).code, 2);
    CliResult book = cli({"fund", "commission", "book", "--investor", "ls", "--xabc", "x"});
    ASSERT_EQ(book.code, 0) << book.err;
    EXPECT_EQ(ledger_rows_of("ls").size(), 5u);  // a withdrawal and a deposit; the due part is closed whole

    CliResult stats = cli({"fund", "commission", "stats", "--rate", "12", "--start", "2025-01-01"});
    ASSERT_EQ(stats.code, 0) << stats.err;
    // Totals trace the two closings in the comment below: commission 2935 + 6395 = 9330, insurance
    // 151 + 324 = 475, and 9330 + 475 = 9805.
    EXPECT_EQ(stats.out.substr(0, stats.out.find("_row")),
              "开始撤资序号:1\n提成合计:9,330.00\n保险合计:475.00\n合计:9,805.00\n");
    // The closed part of the split: 78631.44 units worth round(× 1.311) = 103086, commission
    // round(78631.44 × 0.311 × 0.12) = 2935, insurance 103086 - 2935 - 100000 = 151; the rest
    // closed by the commission: 171368.56 units, 224664, 6395 and 224664 - 6395 - 217945 = 324.
    EXPECT_EQ(cli({"fund", "commission", "stats", "--serial", "99"}).code, 2);
    // A rate of 100 is well-formed but refused (exit 1); a non-number or a month of 13 is a usage
    // error (exit 2).
    EXPECT_EQ(cli({"fund", "commission", "stats", "--rate", "100"}).code, 1);
    EXPECT_EQ(cli({"fund", "commission", "stats", "--rate", "x"}).code, 2);
    EXPECT_EQ(cli({"fund", "commission", "stats", "--start", "2026-13-01"}).code, 2);

    EXPECT_EQ(cli({"fund", "commission", "reward", "--row", "99999"}).code, 2);
    // The reward is looked up by the withdrawal's own row number captured above.
    CliResult reward = cli({"--json", "fund", "commission", "reward", "--row", withdrawal});
    ASSERT_EQ(reward.code, 0) << reward.err;
    json r = json::parse(reward.out);
    EXPECT_EQ(r["name"], "李四");
    EXPECT_EQ(r["amount"], 100000);
    EXPECT_EQ(r["commission"], 3054);  // -100000 - round(1.3106 × -78631.438 = -103054.36)
}

}  // namespace
}  // namespace durafin::test
