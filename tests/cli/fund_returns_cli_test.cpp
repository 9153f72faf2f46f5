// "fund returns" end to end on a small ledger written into the demo account: the JSON of
// each line, the text table with both rates labelled, one investor alone, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"

namespace durafin::test {
namespace {

using nlohmann::json;

// Replaces the demo ledger with a five-row one whose flows are easy to trace.
class FundReturnsCli : public DemoCli {
protected:
    void SetUp() override {
        DemoCli::SetUp();
        // The dump is parsed once before any delete, and each row is removed by its own _row
        // number.
        for (const json& row : json::parse(cli({"--json", "table", "dump", "fund2"}).out))
            ASSERT_EQ(cli({"table", "delete", "fund2", "--row", std::to_string(row["_row"].get<int>())}).code, 0);
        // zs pays 10,000 in at 1.0, takes 2,200 out at 1.1 and holds 8,000 units at 1.2.
        for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
                 {"DT=2025-01-01", "PYCODE=@@@", "NAME=管理人", "XABC=y", "PRICE=1"},
                 {"DT=2025-01-02", "PYCODE=zs", "NAME=张三", "XABC=y", "INPUT=10000", "UNIT=10000", "PRICE=1",
                  "FUND=10000"},
                 {"DT=2026-01-02", "PYCODE=***", "NAME=市场", "INPUT=1000", "PRICE=1.1", "FUND=11000"},
                 {"DT=2026-07-01", "PYCODE=zs", "NAME=张三", "XABC=y", "INPUT=-2200", "UNIT=-2000", "PRICE=1.1",
                  "FUND=8800"},
                 {"DT=2026-12-12", "PYCODE=***", "NAME=市场", "INPUT=800", "PRICE=1.2", "FUND=9600"}}) {
            // Each row's field=value pairs are passed as separate arguments to table append.
            std::vector<std::string> args{"table", "append", "fund2"};
            args.insert(args.end(), row.begin(), row.end());
            ASSERT_EQ(cli(args).code, 0);
        }
    }
};

TEST_F(FundReturnsCli, EachInvestorAndTheWholeFundAsJsonAndAsATable) {
    CliResult r = cli({"--json", "fund", "returns"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json j = json::parse(r.out);
    // Three lines: the manager, zs, and a whole-fund line with an empty investor code.
    ASSERT_EQ(j.size(), 3u);
    // The manager has no money in or out, so no rate can be solved and irr is null with the note
    // 无解; unit_return is compared with itself, so it is left unchecked.
    EXPECT_EQ(j[0], (json{{"investor", "@@@"},
                          {"name", "管理人"},
                          {"money_in", 0.0},
                          {"money_out", 0.0},
                          {"value", 0.0},
                          {"gain", 0.0},
                          {"irr", nullptr},
                          {"irr_note", "无解"},
                          {"unit_return", j[0]["unit_return"]}}));
    const json& zs = j[1];
    EXPECT_EQ(zs["investor"], "zs");
    EXPECT_EQ(zs["name"], "张三");
    EXPECT_EQ(zs["money_in"], 10000.0);
    EXPECT_EQ(zs["money_out"], 2200.0);
    EXPECT_EQ(zs["value"], 9600.0);
    // 9600 held + 2200 taken out - 10000 paid in = 1800.
    EXPECT_EQ(zs["gain"], 1800.0);
    EXPECT_NEAR(zs["irr"].get<double>(), 0.093206032739, 1e-9);
    EXPECT_EQ(zs["irr_note"], "");
    // The unit price rises from 1 to 1.2 over the 709 days from 2025-01-02 to 2026-12-12,
    // annualised as 1.2^(365/709) - 1 ≈ 0.0984.
    EXPECT_NEAR(zs["unit_return"].get<double>(), std::pow(1.2, 365.0 / 709) - 1, 1e-12);
    EXPECT_EQ(j[2]["investor"], "");
    EXPECT_EQ(j[2]["name"], "全体投资人");
    EXPECT_EQ(j[2]["value"], 9600.0);
    // zs is the only investor with flows, so the whole fund has the same money-weighted rate.
    EXPECT_NEAR(j[2]["irr"].get<double>(), 0.093206032739, 1e-9);

    r = cli({"fund", "returns", "--investor", "zs"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("资金加权收益率(年化)"), std::string::npos);
    EXPECT_NE(r.out.find("基金净值收益率(年化)"), std::string::npos);
    // 9.32% and 9.84% are the two annualised rates above, rounded to two decimals.
    EXPECT_NE(r.out.find("9.32%"), std::string::npos);
    EXPECT_NE(r.out.find("9.84%"), std::string::npos);
    // With --investor only zs is printed, without the manager or whole-fund lines.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);  // the heading and zs alone
}

TEST_F(FundReturnsCli, ShortSpansAndRefusals) {
    // From 2026-10-01 to today spans 72 days; with the default minimum this is too short for
    // either annual rate.
    CliResult r = cli({"--json", "fund", "returns", "--investor", "zs", "--from", "2026-10-01"});
    ASSERT_EQ(r.code, 0) << r.err;
    json zs = json::parse(r.out).at(0);
    EXPECT_EQ(zs["irr"], nullptr);
    EXPECT_EQ(zs["irr_note"], "期限不足");
    EXPECT_EQ(zs["unit_return"], nullptr);
    EXPECT_EQ(zs["money_in"], 8800.0);  // 8,000 units held at 1.1 the day before
    // Lowering the minimum to 30 days lets the 72-day span be annualised, so the note clears.
    r = cli({"--json", "fund", "returns", "--investor", "zs", "--from", "2026-10-01", "--min-days", "30"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(json::parse(r.out).at(0)["irr_note"], "");

    EXPECT_EQ(cli({"fund", "returns", "--investor", "nobody"}).code, 2);
    r = cli({"fund", "returns", "--from", "2026-13-01"});
    EXPECT_EQ(r.code, 2);
    // The usage error names the impossible date it rejected.
    EXPECT_NE(r.err.find("2026-13-01"), std::string::npos);
    // A start after the end is a usage error with its own message.
    r = cli({"fund", "returns", "--from", "2026-12-01", "--to", "2026-01-01"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("起始日期晚于结束日期"), std::string::npos);
}

}  // namespace
}  // namespace durafin::test
