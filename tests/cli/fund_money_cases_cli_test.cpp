// Money through the fund end to end on the demo book: deposits, withdrawals, commission,
// large amounts and the refusals. After each sequence every move has its other side in the
// cash rows, the ledger is what a recalculation from the first row makes of it, and each
// investor holds the units and the withdrawable money put in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/run_cli.h"

namespace durafin::test {
namespace {

using nlohmann::json;

class FundMoneyCases : public DemoCli {
protected:
    void SetUp() override {
        DemoCli::SetUp();
        ASSERT_EQ(cli({"fund", "recalc"}).code, 0);  // today's market row: the unit price 1.3106
    }
    CliResult ok(std::vector<std::string> args) {
        CliResult r = cli(std::move(args));
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    }
    // The cash row of fund account 32150089.
    long zero_rate_row() {
        for (const json& r : table("tr2"))
            if (r["ZJZH"] == "32150089" && r["CODE"] == "xj" && r["WTH"] == "") return r["_row"].get<long>();
        return 0;
    }
    json table(const char* name) { return json::parse(cli({"--json", "table", "dump", name}).out); }
    std::string dumps() { return cli({"table", "dump", "fund2"}).out + cli({"table", "dump", "tr2"}).out; }
    CliResult cash(const std::string& way, const std::string& code, std::vector<std::string> more) {
        std::vector<std::string> args = {"--yes",  "cash", way,      "--investor", code,
                                         "--qsdm", "gtja", "--zjzh", "10086551"};
        args.insert(args.end(), more.begin(), more.end());
        return cli(args);
    }
    // The fund accounts' cash in the settlement currency.
    double cash_total() {
        double sum = 0;
        for (const json& r : table("tr2"))
            if (r["CODE"] == "xj" && r["WTH"] == "") sum += r["AMT"].get<double>() * r["BIRATE"].get<double>();
        return sum;
    }
    // The money the ledger records put in (payments, not market gains).
    double ledger_money() {
        double sum = 0;
        for (const json& r : table("fund2"))
            if (r["PYCODE"] != "***") sum += r["INPUT"].get<double>();
        return sum;
    }
    double units_of(const std::string& code) {
        double sum = 0;
        for (const json& r : table("fund2"))
            if (r["PYCODE"] == code) sum += r["UNIT"].get<double>();
        return sum;
    }
    // What the investor can take out: the open rows valued now.
    double withdrawable(const std::string& code) {
        double sum = 0;
        for (const json& r : json::parse(ok({"--json", "fund", "value", "--investor", code}).out))
            sum += r["DMONEY"].get<double>();
        return sum;
    }
    json summary_row(int choice, const std::string& code) {
        const json all = json::parse(ok({"--json", "fund", "investors", "--choice", std::to_string(choice)}).out);
        for (const json& r : all["summary"])
            if (r["PYCODE"] == code) return r;
        return json();
    }
    // A recalculation from the cursor equals one from the first row and leaves every
    // investor's units alone; the fund total is the money put in plus the market's gains.
    void expect_settled_ledger(const std::vector<std::string>& codes) {
        std::vector<double> units;
        for (const std::string& c : codes) units.push_back(units_of(c));
        const std::string printed = ok({"fund", "recalc"}).out;
        const std::string once = cli({"table", "dump", "fund2"}).out;
        EXPECT_EQ(ok({"fund", "recalc", "--from", std::to_string(table("fund2")[0]["_row"].get<long>())}).out, printed);
        EXPECT_EQ(cli({"table", "dump", "fund2"}).out, once);
        for (size_t i = 0; i < codes.size(); ++i) EXPECT_NEAR(units_of(codes[i]), units[i], 1e-6) << codes[i];
        double gains = 0;
        for (const json& r : table("fund2"))
            if (r["PYCODE"] == "***") gains += r["INPUT"].get<double>();
        const double fund = std::stod(printed.substr(printed.rfind('\t') + 1));  // date, price, total
        EXPECT_NEAR(ledger_money() + gains, fund, 0.005);
    }
};

// A new investor puts money in and takes part of it out again: the units left are what the
// money left buys at the unit price of 1.3106, the withdrawal cancels what it closed in
// every view, and amounts whose hundredths of units pass 32 bits settle like small ones.
TEST_F(FundMoneyCases, AWithdrawalLeavesTheRestInEveryView) {
    struct Case {
        const char *in, *out;
        double units_left, withdrawable;
    };
    // 6000 buys 4578.06 units; 3000 of them redeem 2289.03, leaving 2289.03 worth 3000.
    // 40,000,000 buys 30,520,372 whole units worth 40,000,000; 30,000,000 out closes
    // 22,890,278.91 and leaves the 7,630,093.09 units that 10,000,000 buys.
    for (const Case& c : {Case{"6000", "3000", 2289.03, 3000}, Case{"40000000", "30000000", 7630093.09, 10000000}}) {
        SCOPED_TRACE(c.in);
        const std::string code = std::string("w") + c.in[0];
        const double cash_before = cash_total(), money_before = ledger_money();
        ok({"--yes", "cash", "in", "--investor", code, "--name", "王六", "--xabc", "y", "--amount", c.in, "--qsdm",
            "gtja", "--zjzh", "10086551"});
        ASSERT_EQ(cash("out", code, {"--amount", c.out}).code, 0);
        EXPECT_NEAR(cash_total() - cash_before, ledger_money() - money_before, 0.005);  // both sides of each move
        expect_settled_ledger({code, "zs", "ls"});
        EXPECT_NEAR(units_of(code), c.units_left, 1e-6);
        EXPECT_EQ(withdrawable(code), c.withdrawable);
        const json open = summary_row(1, code);
        EXPECT_EQ(open["input"], std::stod(c.in) - std::stod(c.out));
        EXPECT_NEAR(open["asset"].get<double>(), c.units_left * 1.311, 1e-6);  // at the valuation price
        for (int choice : {2, 3}) {
            const json all = summary_row(choice, code);
            EXPECT_NEAR(all["asset"].get<double>(), open["asset"].get<double>(), 1e-6) << choice;
            EXPECT_NEAR(all["zzl"].get<double>(), open["zzl"].get<double>(), 1e-9) << choice;
        }
    }
}

// The demo book's withdrawal was settled before settlements kept their valuation price; it
// gets the price it was settled at, so every view shows what the investor still holds.
TEST_F(FundMoneyCases, AnOlderSettledWithdrawalCancelsWhatItClosed) {
    const json open = summary_row(1, "zs");
    EXPECT_NEAR(open["asset"].get<double>(), 556002.14007, 1e-4);
    for (int choice : {2, 3}) {
        const json all = summary_row(choice, "zs");
        EXPECT_NEAR(all["asset"].get<double>(), 556002.14007, 1e-4) << choice;  // not 706002.14: 150000 paid out
    }
    for (const json& r : table("fund2"))
        if (r["PYCODE"] == "zs" && r["CZXH"] == 1 && r["INPUT"].get<double>() < 0) {
            EXPECT_EQ(r["L_PRICE"], 1.2);
        }
}

// Commands that must not move money are refused with their message and change nothing:
// dates after today, part cents, unknown types, withdrawals of money not held, and any move
// through an account whose currency ratio is 0.
TEST_F(FundMoneyCases, RefusedCommandsChangeNothing) {
    // wl puts in 1000 and asks for 5000: the 4000 not held stay an open withdrawal.
    ok({"--yes", "cash", "in", "--investor", "wl", "--name", "王六", "--xabc", "y", "--amount", "1000", "--qsdm",
        "gtja", "--zjzh", "10086551"});
    ok({"--yes", "cash", "out", "--investor", "wl", "--amount", "5000", "--qsdm", "gtja", "--zjzh", "10086551"});
    ok({"table", "update", "tr2", "--row", std::to_string(zero_rate_row()), "BIRATE=0"});
    ok({"fund", "value"});  // the cash window values the open rows when it opens
    const std::string before = dumps();
    const std::string zero = "message: 资金帐户的汇率是0，不能转帐: 32150089\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"cash", "in", "--investor", "zs", "--amount", "100", "--date", "2100-01-01"},
         1,
         "message: 投入日期晚于今天,请修改: 2100-01-01\n"},
        {{"cash", "in", "--investor", "zs", "--amount", "100", "--date", "9999-12-31"},
         1,
         "message: 投入日期晚于今天,请修改: 9999-12-31\n"},
        {{"cash", "in", "--investor", "zs", "--amount", "100.005"}, 2, ""},
        {{"cash", "out", "--investor", "zs", "--amount", "0.001"}, 2, ""},
        {{"cash", "in", "--investor", "zs", "--amount", "100", "--xabc", "q"},
         1,
         "message: 投资类型没选好,退出从来!\n"},
        {{"cash", "out", "--investor", "wl", "--all"}, 1, "message: 该投资人没有可撤的资金,放弃撤资。\n"},
        {{"cash", "out", "--investor", "wl", "--one"}, 1, "message: 该投资人没有可撤的资金,放弃撤资。\n"},
        {{"cash", "in", "--investor", "zs", "--amount", "100", "--qsdm", "zszq", "--zjzh", "32150089"}, 1, zero},
        {{"transfer", "account", "--from", "32150089", "--to", "10086551", "--amount", "500"}, 1, zero},
        {{"transfer", "account", "--from", "10086551", "--to", "32150089", "--amount", "500"}, 1, zero},
        {{"transfer", "investor", "--pycode", "zs", "--zjzh", "32150089", "--qsdm", "zszq", "--amount", "500", "--xabc",
          "y"},
         1,
         zero},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--yes"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.args[0] == "cash" && std::find(c.args.begin(), c.args.end(), "--zjzh") == c.args.end())
            args.insert(args.end(), {"--qsdm", "gtja", "--zjzh", "10086551"});
        const CliResult r = cli(args);
        EXPECT_EQ(r.code, c.code) << c.args[4] << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << c.args[4];
        }
        EXPECT_EQ(dumps(), before) << c.args[4];
    }
}

// Commission: the investor's due investment is taken out at its withdrawable value and put
// back, so the investor can take out the same money to the cent, holds one open row of it,
// and the manager gains the value of the units the deposit does not buy back.
TEST_F(FundMoneyCases, CommissionMovesOnlyTheManagersShare) {
    const double before = withdrawable("ls");  // 250000 units: x type, 20 % above 6 % a year
    ASSERT_EQ(before, 317947);
    const double units_before = units_of("ls");
    ok({"fund", "commission", "search"});
    ok({"fund", "commission", "book", "--investor", "ls", "--xabc", "x"});
    EXPECT_EQ(withdrawable("ls"), before);
    const json open = json::parse(ok({"--json", "fund", "value", "--investor", "ls"}).out);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]["INPUT"], before);
    EXPECT_NEAR(open[0]["UNIT"].get<double>(), 242596.52, 1e-6);  // 317947 / 1.3106
    // The manager's share: the units given up, worth 250000 × 1.3106 - 317947 = 9703.
    EXPECT_NEAR((units_before - units_of("ls")) * 1.3106, 327650 - before, 0.01);
    expect_settled_ledger({"ls", "zs"});
    EXPECT_EQ(withdrawable("ls"), before);
}

}  // namespace
}  // namespace durafin::test

namespace durafin::test {
namespace {

// A new fund: the opening figures cannot value an empty account and say so, yet the
// manager's first money is recorded at the first unit price of 1 and reaches the cash row.
TEST(NewFundCli, TheManagersFirstDepositStartsTheFund) {
    TempDir dir;
    const std::string home = (dir.path() / "i").string();
    ASSERT_EQ(run_cli({"init", home}).code, 0);
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home, "--account", "我的帐户", "--today", "2026-12-12"});
        return run_cli(args);
    };
    ASSERT_EQ(cli({"account", "new", "--qsdm", "gtja", "--qs", "国泰", "--zjzh", "10086551", "--bi", "rmb"}).code, 0);
    const CliResult in = cli({"--yes", "cash", "in", "--investor", "@@@", "--name", "管理人", "--xabc", "y", "--amount",
                              "100000", "--qsdm", "gtja", "--zjzh", "10086551"});
    ASSERT_EQ(in.code, 0) << in.err;
    EXPECT_EQ(in.err.substr(0, in.err.find('\n')), "message: 总资金是0，计算中止，请检查。");
    const json rows = json::parse(cli({"--json", "table", "dump", "fund2"}).out);
    ASSERT_EQ(rows.size(), 2u);  // the manager's opening row, then the deposit
    EXPECT_EQ(rows[0]["PRICE"], 1);
    EXPECT_EQ(rows[1]["INPUT"], 100000);
    EXPECT_EQ(rows[1]["PRICE"], 1);
    EXPECT_EQ(rows[1]["UNIT"], 100000);
    EXPECT_EQ(json::parse(cli({"--json", "table", "dump", "tr2"}).out)[0]["AMT"], 100000);
}

}  // namespace
}  // namespace durafin::test
