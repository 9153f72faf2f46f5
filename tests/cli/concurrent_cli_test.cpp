// Two programs given one command at once: the second finds it done and is refused, so the
// thing is applied exactly once whatever the timing.
#include <gtest/gtest.h>

#include <future>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"

namespace durafin::test {
namespace {

using nlohmann::json;

class ConcurrentCli : public DemoCli {
protected:
    // Runs the command twice at once; gives the two results.
    std::pair<CliResult, CliResult> twice(const std::vector<std::string>& args) {
        auto first = std::async(std::launch::async, [&] { return cli(args); });
        auto second = std::async(std::launch::async, [&] { return cli(args); });
        return {first.get(), second.get()};
    }
    double cash_of(const std::string& zjzh) {
        for (const json& r : json::parse(cli({"--json", "table", "dump", "tr2"}).out))
            if (r["ZJZH"] == zjzh && r["CODE"] == "xj" && r["WTH"] == "") return r["AMT"].get<double>();
        return 0;
    }
};

TEST_F(ConcurrentCli, ADividendAppliedByTwoProgramsAtOnceIsCreditedOnce) {
    // 600519: 100 shares at 10086551; each round a new dividend of 1 yuan per 10 shares
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        CliResult added =
            cli({"table", "append", "sph", "Dj_date=2026-12-01", "Code=600519", "Sph=h", "Num=1", "Tax=0"});
        ASSERT_EQ(added.code, 0) << added.err;
        const std::string row = added.out.substr(0, added.out.find('\n'));
        const double before = cash_of("10086551");
        const auto [a, b] = twice({"action", "apply", "--row", row});
        EXPECT_EQ(a.code + b.code, 1) << a.err << b.err;  // one applies, the other is refused
        const CliResult& refused = a.code == 1 ? a : b;
        EXPECT_EQ(refused.err, "message: 已经处理过，退出操作。清空“原有数”栏可以再处理！\n");
        EXPECT_NEAR(cash_of("10086551") - before, 10, 1e-6);  // 100 shares x 0.1, once
    }
}

TEST_F(ConcurrentCli, CommissionBookedByTwoProgramsAtOnceIsTakenOnce) {
    ASSERT_EQ(cli({"fund", "recalc"}).code, 0);
    ASSERT_EQ(cli({"fund", "commission", "search"}).code, 0);
    const auto [a, b] = twice({"--yes", "fund", "commission", "book", "--investor", "ls", "--xabc", "x"});
    // one books; the other finds the candidate gone (refused as gone, or as not listed)
    EXPECT_EQ((a.code == 0) + (b.code == 0), 1) << a.err << b.err;
    int withdrawals = 0;
    for (const json& r : json::parse(cli({"--json", "table", "dump", "fund2"}).out))
        if (r["PYCODE"] == "ls" && r["INPUT"].get<double>() < 0) ++withdrawals;
    EXPECT_EQ(withdrawals, 1);
}

}  // namespace
}  // namespace durafin::test
