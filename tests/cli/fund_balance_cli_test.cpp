// A new fund run through everyday sequences of commands, checked after each step: the
// recalculation from the last row gives what the recalculation from the first row gives,
// money in equals money out plus the value change to the cent, and the investors' units at
// the unit price are the fund's value.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

class FundBalanceCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(run_cli({"init", home()}).code, 0);
        for (const char* zjzh : {"32150088", "32150089"})
            ASSERT_EQ(cli("2026-12-01", {"account", "new", "--qsdm", "gtja", "--qs", "国泰", "--zjzh", zjzh, "--cash",
                                         "0", "--bi", "rmb"})
                          .code,
                      0);
    }
    std::string home() const { return (dir.path() / "inst").string(); }
    CliResult cli(const std::string& today, std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home(), "--today", today, "--time", "10:00:00", "--yes"});
        return run_cli(args);
    }
    json ledger(const std::string& today) {
        return json::parse(cli(today, {"--json", "table", "dump", "fund2", "--order", "primary"}).out);
    }
    // Money put in by investors and transfers, less money taken out.
    static double payments(const json& rows) {
        double sum = 0;
        for (const json& r : rows)
            if (r["PYCODE"] != "***") sum += r["INPUT"].get<double>();
        return sum;
    }
    // The fund recalculated as a user runs it, then from the first row: the same ledger.
    json recalc(const std::string& today) {
        CliResult r = cli(today, {"fund", "recalc"});
        EXPECT_EQ(r.code, 0) << r.err;
        const json from_cursor = ledger(today);
        CliResult again = cli(today, {"fund", "recalc", "--from", std::to_string(from_cursor[0]["_row"].get<int>())});
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(ledger(today), from_cursor);
        return from_cursor;
    }
    void cash_in(const std::string& today, const char* investor, const char* amount, const char* zjzh = "32150088") {
        CliResult r = cli(today, {"cash", "in", "--investor", investor, "--name", investor, "--xabc", "y", "--qsdm",
                                  "gtja", "--zjzh", zjzh, "--amount", amount});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Gives the fund account's cash a market gain, as interest or a sale would.
    void gain(const std::string& today, double amount) {
        const json rows = json::parse(cli(today, {"--json", "table", "dump", "tr2"}).out);
        for (const json& r : rows)
            if (r["ZJZH"] == "32150088" && r["CODE"] == "xj") {
                const std::string amt = std::to_string(r["AMT"].get<double>() + amount);
                ASSERT_EQ(
                    cli(today, {"table", "update", "tr2", "--row", std::to_string(r["_row"].get<int>()), "AMT=" + amt})
                        .code,
                    0);
            }
    }
    TempDir dir;
};

TEST_F(FundBalanceCli, EverydaySequencesKeepThePriceAndEveryBalance) {
    struct Step {
        const char* what;
        const char* today;
        std::function<void(const std::string&)> run;
        double gain, fund, price, units;
    };
    const std::vector<Step> steps = {
        // the first entry of a new book: the ledger is opened first, so the manager row prices it
        {"first deposit", "2026-12-01", [&](const std::string& d) { cash_in(d, "zs", "8000"); }, 0, 8000, 1, 8000},
        // recalculated the next day: 10000 at 1, not 20000 at 2
        {"deposit a day later", "2026-12-02", [&](const std::string& d) { cash_in(d, "ls", "2000"); }, 0, 10000, 1,
         10000},
        // a gain of 2000 and a withdrawal dated back a day: 11000 over 9000 units
        {"gain and a back-dated withdrawal", "2026-12-03",
         [&](const std::string& d) {
             gain(d, 2000);
             ASSERT_EQ(cli(d, {"cash", "out", "--investor", "zs", "--qsdm", "gtja", "--zjzh", "32150088", "--amount",
                               "1000", "--date", "2026-12-02"})
                           .code,
                       0);
         },
         2000, 11000, 1.2222, 9000},
        // a transfer on a day whose market row exists, then a deposit at the unchanged price
        {"transfer and deposit", "2026-12-03",
         [&](const std::string& d) {
             CliResult t = cli(d, {"transfer", "account", "--from", "32150088", "--to", "32150089", "--amount", "500"});
             ASSERT_EQ(t.code, 0) << t.err;
             cash_in(d, "ww", "1222.2", "32150089");
         },
         0, 12222.2, 1.2222, 10000},
        {"next morning", "2026-12-04", [](const std::string&) {}, 0, 12222.2, 1.2222, 10000},
    };
    double gains = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run(s.today);
        gains += s.gain;
        const json rows = recalc(s.today);
        const json& last = rows.back();
        EXPECT_NEAR(last["FUND"].get<double>(), s.fund, 0.005);
        EXPECT_DOUBLE_EQ(last["PRICE"].get<double>(), s.price);
        EXPECT_NEAR(payments(rows) + gains, s.fund, 0.005);  // money in = money out + value change
        // a settled withdrawal holds minus the units of what it closed
        double units = 0;
        for (const json& r : rows)
            if (r["PYCODE"] != "***") units += r["UNIT"].get<double>();
        EXPECT_NEAR(units, s.units, 0.005);
        EXPECT_NEAR(units * s.price, s.fund, s.units * 0.00005);  // value / units is the price
    }
    // each account's transfer row carries its whole account number
    int transfers = 0;
    for (const json& r : ledger("2026-12-04"))
        if (r["PYCODE"] == "$32150088" || r["PYCODE"] == "$32150089") ++transfers;
    EXPECT_EQ(transfers, 2);
}

// Money put in through a fund account in another currency moves the cash by its worth in
// that currency, so the next day shows no gain.
TEST_F(FundBalanceCli, ADepositThroughAnAccountInAnotherCurrencyMovesItsWorth) {
    ASSERT_EQ(cli("2026-12-01",
                  {"account", "new", "--qsdm", "hk", "--qs", "港券", "--zjzh", "7001", "--cash", "0", "--bi", "hkd"})
                  .code,
              0);
    cash_in("2026-12-01", "zs", "8000");
    CliResult in = cli("2026-12-01", {"cash", "in", "--investor", "ls", "--name", "ls", "--xabc", "y", "--qsdm", "hk",
                                      "--zjzh", "7001", "--amount", "1000"});
    ASSERT_EQ(in.code, 0) << in.err;
    double hkd = 0;
    for (const json& r : json::parse(cli("2026-12-01", {"--json", "table", "dump", "tr2"}).out))
        if (r["ZJZH"] == "7001" && r["CODE"] == "xj") hkd = r["AMT"].get<double>();
    EXPECT_DOUBLE_EQ(hkd, 1098.9);  // 1000 / 0.91, to the cent
    recalc("2026-12-01");
    const json next = recalc("2026-12-02");
    EXPECT_NEAR(next.back()["INPUT"].get<double>(), 0, 0.01);  // no gain: 1098.9 x 0.91 = 999.999
    EXPECT_DOUBLE_EQ(next.back()["PRICE"].get<double>(), 1);
}

}  // namespace
}  // namespace durafin::test
