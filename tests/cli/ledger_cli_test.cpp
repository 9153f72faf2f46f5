// The holdings, lookup, recalc, account and order commands end to end on a demo book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

// Each test gets a new temporary directory and a demo installation under "i". SetUp runs after the
// dir member is constructed, so home() is valid there.
class LedgerCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_cli({"init", home(), "--demo"}).code, 0); }
    std::string home() const { return (dir.path() / "i").string(); }
    CliResult cli(std::vector<std::string> args) {
        // Pins the date and the clock, so order numbers start "261214" and report dates are fixed.
        args.insert(args.begin(), {"--home", home(), "--today", "2026-12-14", "--time", "10:00:00"});
        return run_cli(args);
    }
    // Expects exit 0. json::parse throws on empty output, so this is only for commands that print
    // JSON.
    json cli_json(std::vector<std::string> args) {
        args.insert(args.begin(), "--json");
        CliResult r = cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return json::parse(r.out);
    }
    double cash(const std::string& qsdm) {
        // The free cash row of one broker: CODE xj with an empty WTH. Frozen funds are also xj
        // rows but carry an order number. at(0) throws if no such row exists.
        return cli_json({"table", "dump", "tr2", "--where", "CODE=xj", "--where", "WTH=", "--where", "QSDM=" + qsdm})
            .at(0)["AMT"];
    }
    TempDir dir;
};

TEST_F(LedgerCli, HoldingsListsMasterAndDetailByTheChosenKey) {
    // The detail is filtered by code, but the master list is not: its first row is 000333.
    json by_code = cli_json({"holdings", "--code", "600036"});
    ASSERT_FALSE(by_code["master"].empty());
    EXPECT_EQ(by_code["master"][0]["CODE"], "000333");
    for (const auto& row : by_code["detail"]) EXPECT_EQ(row["代码"], "600036");
    json pending = cli_json({"holdings", "--view", "pending"});
    ASSERT_EQ(pending["detail"].size(), 1u);
    EXPECT_EQ(pending["detail"][0]["委托号"], "26121109311");
    json by_account = cli_json({"holdings", "--view", "account", "--qsdm", "yaqh", "--zjzh", "80012345"});
    for (const auto& row : by_account["detail"]) EXPECT_EQ(row["资金帐号"], "80012345");
    // An unknown view or an unknown code is a command-line error, exit 2.
    EXPECT_EQ(cli({"holdings", "--view", "sideways"}).code, 2);
    EXPECT_EQ(cli({"holdings", "--code", "999999"}).code, 2);
}

TEST_F(LedgerCli, LookupsPrintTheResultAloneAndTheirMessageOnStderr) {
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {{"lookup", "sxf_rate", "zzc"}, "0\n", ""},
        {{"lookup", "sxf_rate", "qq"},
         "0.003\n",
         "message: 码为 qq 的类型未加入类型文件，手续费率且以0.003代之, 可进入设置窗口修改好再来计算!\n"},
        {{"lookup", "name", "123456"}, "123456\n", ""},
        {{"lookup", "lx", "600036"}, "a\n", ""},
        {{"lookup", "bi", "zszq", "32150089"}, "hkd\n", ""},
        {{"lookup", "qs", "gtja"}, "国泰\n", ""},
    };
    // args[1] names the lookup in failure messages. The result goes alone to stdout and any
    // message to stderr.
    for (const auto& c : cases) {
        CliResult r = cli(c.args);
        EXPECT_EQ(r.code, 0) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
    // An unknown lookup kind, or a misspelled one such as birate, exits 2.
    EXPECT_EQ(cli({"lookup", "colour", "x"}).code, 2);
    EXPECT_EQ(cli({"lookup", "birate", "gtja"}).code, 2);
}

TEST_F(LedgerCli, BuyConfirmSellConfirmMovesCashAndRecalculates) {
    const double before = cash("gtja");
    CliResult buy = cli({"order", "buy", "--qsdm", "gtja", "--zjzh", "10086551", "--gddm", "A128856301", "--code",
                         "600036", "--qty", "100", "--price", "10"});
    ASSERT_EQ(buy.code, 0) << buy.err;
    EXPECT_EQ(buy.err, "message: 买进处理成功,按Yes继续！\n");
    // The order number is the first stdout line. Its first six characters follow the pinned date
    // 2026-12-14.
    std::string wth = buy.out.substr(0, buy.out.find('\n'));
    EXPECT_EQ(wth.substr(0, 6), "261214");
    ASSERT_EQ(cli({"order", "confirm", "--wth", wth}).code, 0);
    EXPECT_DOUBLE_EQ(cash("gtja"), before - 1002.5);  // A shares: 0.15 % commission, 0.1 % stamp duty

    CliResult sell = cli({"order", "sell", "--qsdm", "gtja", "--zjzh", "10086551", "--gddm", "A128856301", "--code",
                          "600036", "--qty", "100", "--price", "12"});
    ASSERT_EQ(sell.code, 0) << sell.err;
    std::string sold = sell.out.substr(0, sell.out.find('\n'));
    ASSERT_EQ(cli({"order", "confirm", "--wth", sold}).code, 0);
    // 100 at 12 is 1200, less 0.25 % (3), giving 1197.
    EXPECT_DOUBLE_EQ(cash("gtja"), before - 1002.5 + 1197);
    json closed = cli_json({"table", "dump", "tr2", "--order", "For_PC", "--where", "CJ_DH=" + sold});
    ASSERT_EQ(closed.size(), 2u);  // the 100 bought (an exact lot) and the sell row
    json totals = cli_json({"recalc"});
    EXPECT_GT(totals["market"].get<double>(), 0);

    // Confirming an unknown order number exits 2. Buying short on an A-share type exits 1 with the
    // refusal.
    EXPECT_EQ(cli({"order", "confirm", "--wth", "nosuch"}).code, 2);
    CliResult shorted = cli({"order", "buy", "--short", "--qsdm", "gtja", "--zjzh", "10086551", "--gddm", "A128856301",
                             "--code", "600036", "--qty", "100", "--price", "10"});
    EXPECT_EQ(shorted.code, 1);
    EXPECT_NE(shorted.err.find("该类型不许卖空"), std::string::npos);
}

TEST_F(LedgerCli, PendingOrderIsCancelledWithItsFrozenFunds) {
    CliResult r = cli({"order", "cancel", "--wth", "26121109311"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "message: 撤消委托处理成功,按Yes继续！\n");
    // Cancelling removes every tr2 row of that order, its frozen cash row included.
    EXPECT_TRUE(cli_json({"table", "dump", "tr2", "--where", "WTH=26121109311"}).empty());
}

TEST_F(LedgerCli, QuestionsAreAnsweredFromTheCommandLineOrEndTheCommand) {
    json frozen = cli_json({"table", "dump", "tr2", "--where", "WTH=26121109311", "--where", "CODE=xj"});
    ASSERT_EQ(frozen.size(), 1u);
    // Deleting the frozen cash row makes the cancel ask a question.
    ASSERT_EQ(cli({"table", "delete", "tr2", "--row", std::to_string(frozen[0]["_row"].get<int>())}).code, 0);
    const std::string question = "question: 缺少冻结资金记录,继续吗？（继续选Yes, 放弃选No）";
    CliResult unanswered = cli({"order", "cancel", "--wth", "26121109311"});
    // With no answer supplied, the command stops with 3 and echoes "(no answer)".
    EXPECT_EQ(unanswered.code, 3);
    EXPECT_EQ(unanswered.err, question + " -> (no answer)\n");
    CliResult no = cli({"--no", "order", "cancel", "--wth", "26121109311"});
    // --no ends it with 1 and leaves the pending row in place. An answer of y then lets the cancel
    // finish.
    EXPECT_EQ(no.code, 1);
    EXPECT_EQ(no.err, question + " -> no\n");
    EXPECT_EQ(cli_json({"table", "dump", "tr2", "--where", "WTH=26121109311"}).size(), 1u);
    CliResult yes = cli({"--answers", "y", "order", "cancel", "--wth", "26121109311"});
    EXPECT_EQ(yes.code, 0);
    EXPECT_EQ(yes.err, question + " -> yes\nmessage: 撤消委托处理成功,按Yes继续！\n");
    EXPECT_TRUE(cli_json({"table", "dump", "tr2", "--where", "WTH=26121109311"}).empty());
}

TEST_F(LedgerCli, EditorCommandsReportCopyAndFillNames) {
    std::string out = (dir.path() / "r.txt").string();
    // Declining the question exits 1 before any report file is written.
    CliResult declined = cli({"--no", "holdings", "report", "--out", out});
    EXPECT_EQ(declined.code, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    CliResult report = cli({"--yes", "holdings", "report", "--out", out});
    ASSERT_EQ(report.code, 0) << report.err;
    std::ifstream in(out);
    std::string line, all;
    while (std::getline(in, line)) all += line + "\n";
    EXPECT_NE(all.find("持仓报告"), std::string::npos);
    EXPECT_NE(all.find("招商银行"), std::string::npos);
    EXPECT_NE(all.find("第1页， 共1页   打印时间:2026-12-14"), std::string::npos);

    json maotai = cli_json({"table", "dump", "tr2", "--where", "CODE=600519"});
    // Copying a row doubles the 600519 rows.
    CliResult copy = cli({"holdings", "copy", "--row", std::to_string(maotai[0]["_row"].get<int>())});
    ASSERT_EQ(copy.code, 0) << copy.err;
    EXPECT_EQ(cli_json({"table", "dump", "tr2", "--where", "CODE=600519"}).size(), 2u);

    json row = cli_json({"table", "dump", "tr2", "--where", "CODE=000858"}).at(0);
    // Clearing NAME leaves one row for fill-names to fill. It prints the count, 1, and restores
    // the name.
    ASSERT_EQ(cli({"table", "update", "tr2", "--row", std::to_string(row["_row"].get<int>()), "NAME="}).code, 0);
    CliResult filled = cli({"holdings", "fill-names"});
    EXPECT_EQ(filled.out, "1\n");
    EXPECT_EQ(cli_json({"table", "dump", "tr2", "--where", "CODE=000858"}).at(0)["NAME"], "五粮液");
}

TEST_F(LedgerCli, NewFundAccountOnceOnly) {
    std::vector<std::string> args = {"account", "new",    "--qsdm", "htsc", "--qs",
                                     "华泰",    "--zjzh", "777",    "--bi", "usd"};
    CliResult first = cli(args);
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.err, "message: 资金帐户建立成功。\n");
    // The same broker and account a second time is refused with 1 and no new row.
    CliResult again = cli(args);
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "message: 资金帐户已经存在，放弃建立。\n");
}

// A new installation with one fund account of 100,000 and no other rows; the clock stands
// at 10:00:00, so every order of a test is entered in the same minute.
class FreshBookCli : public LedgerCli {
protected:
    // Replaces LedgerCli's SetUp, so no demo is installed. The only row comes from this one
    // account.
    void SetUp() override {
        ASSERT_EQ(run_cli({"init", home()}).code, 0);
        CliResult made = cli(
            {"account", "new", "--qsdm", "gtja", "--qs", "国泰", "--zjzh", "555", "--cash", "100000", "--bi", "rmb"});
        ASSERT_EQ(made.code, 0) << made.err;
    }
    double cash() { return LedgerCli::cash("gtja"); }
    // Returns the order number, which is the first stdout line.
    std::string order(const std::string& side, const std::string& code, const std::string& qty,
                      const std::string& price) {
        CliResult r = cli({"order", side, "--qsdm", "gtja", "--zjzh", "555", "--gddm", "A1", "--code", code, "--qty",
                           qty, "--price", price});
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out.substr(0, r.out.find('\n'));
    }
    void confirm(const std::vector<std::string>& how) {
        std::vector<std::string> args = {"order", "confirm"};
        args.insert(args.end(), how.begin(), how.end());
        CliResult r = cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
    }
    // The two database files as bytes.
    std::string files() {
        std::string all;
        // Both files joined. A file that cannot be opened adds nothing.
        for (const char* f : {"i/durafin.db", "i/user/account.db"}) {
            std::ifstream in(dir.path() / f, std::ios::binary);
            all += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }
};

TEST_F(FreshBookCli, CashIsRightFromTheFirstRecalculationThroughATrade) {
    CliResult first = cli({"--json", "recalc"});
    ASSERT_EQ(first.code, 0) << first.err;
    // Cash alone needs no price, so the first recalculation is silent.
    EXPECT_EQ(first.err, "");  // no question about the price of cash
    json totals = json::parse(first.out);
    EXPECT_EQ(totals["market"], 100000);
    EXPECT_EQ(totals["discount"], 100000);

    confirm({"--wth", order("buy", "600036", "100", "10")});
    EXPECT_DOUBLE_EQ(cash(), 100000 - 1002.5);  // 1000 and 0.25 % fees
    confirm({"--wth", order("sell", "600036", "100", "12")});
    EXPECT_DOUBLE_EQ(cash(), 100000 - 1002.5 + 1197);  // 1200 less 0.25 %
    // the closed lot's fee, a 32-bit working value, prints in its 32-bit form
    json lot = cli_json({"table", "dump", "tr2", "--where", "CODE=600036", "--where", "AMT=100"}).at(0);
    EXPECT_EQ(lot["SXF"], 1.5);  // 1000 x the 32-bit 0.0015, stored as 1.50000001303852
    // The text dump shows the fee as 1.5 between tabs.
    EXPECT_NE(cli({"table", "dump", "tr2", "--where", "CODE=600036"}).out.find("\t1.5\t"), std::string::npos);
    totals = cli_json({"recalc"});
    // 100000 - 1002.5 + 1197 = 100194.5.
    EXPECT_EQ(totals["cost"], 100194.5);
    EXPECT_EQ(totals["market"], 100194.5);  // the lots' whole-number values and the cash to the cent
}

TEST_F(FreshBookCli, ARecalculationStopAfterAnOrderLeavesTheOrderDone) {
    // A row with no type code makes the recalculation after the order stop with a message. The
    // order itself still exits 0 and keeps its two rows.
    ASSERT_EQ(cli({"table", "append", "tr2", "QSDM=gtja", "ZJZH=555", "CODE=600000", "AMT=1"}).code, 0);  // no type
    CliResult r = cli({"order", "buy", "--qsdm", "gtja", "--zjzh", "555", "--gddm", "A1", "--code", "600036", "--qty",
                       "100", "--price", "10"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "26121410001\n");
    EXPECT_EQ(r.err, "message: 买进处理成功,按Yes继续！\nmessage: 类型码未添好,请在手工编辑窗口修改好再计算!\n");
    EXPECT_EQ(cli_json({"table", "dump", "tr2", "--where", "WTH=26121410001"}).size(), 2u);
}

TEST_F(FreshBookCli, OrdersOfOneMinuteGetDifferentNumbersAndEachCanBeConfirmed) {
    std::set<std::string> numbers;
    // Fifteen orders in one pinned minute must all get different numbers. Buy numbers are 11
    // characters long and sell numbers 10.
    for (int i = 0; i < 12; ++i) numbers.insert(order("buy", "600036", "100", "10"));
    for (int i = 0; i < 3; ++i) numbers.insert(order("sell", "600036", "100", "10"));
    EXPECT_EQ(numbers.size(), 15u);
    EXPECT_EQ(numbers.count("26121410001") + numbers.count("26121410012") + numbers.count("1214100002"), 3u);
    for (const std::string& n : numbers)  // buys sort before sells: "2…" after "1…", so sells last
        if (n.size() == 11) confirm({"--wth", n});
    for (const std::string& n : numbers)
        if (n.size() == 10) confirm({"--wth", n});
    EXPECT_TRUE(cli_json({"holdings", "--view", "pending"})["detail"].empty());
    // Each buy costs 1000 plus 2.5 in fees. Each sell brings 1000 less 2.5, which is 997.5.
    EXPECT_DOUBLE_EQ(cash(), 100000 - 12 * 1002.5 + 3 * 997.5);
}

TEST_F(FreshBookCli, RefusedValuesLeaveTheBookAsItWas) {
    // Run once first, so the snapshot already holds a recalculated book.
    cli({"recalc"});
    const std::string before = files();
    const std::vector<std::string> buy = {"order", "buy",    "--qsdm", "gtja",   "--zjzh",
                                          "555",   "--gddm", "A1",     "--code", "600036"};
    auto with = [](std::vector<std::string> a, std::vector<std::string> more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // Each command here must exit 2, print a message, and leave both database files byte for byte
    // unchanged.
    const std::vector<std::vector<std::string>> refused = {
        with(buy, {"--qty", "0x10", "--price", "10"}),
        with(buy, {"--qty", "1e39", "--price", "10"}),
        with(buy, {"--qty", "nan", "--price", "10"}),
        with(buy, {"--qty", "100", "--price", "inf"}),
        with(buy, {"--qty", "0", "--price", "10"}),
        with(buy, {"--qty", "-5", "--price", "10"}),
        with(buy, {"--qty", "100", "--price", "-1"}),
        with(buy, {"--qty", "1e30", "--price", "1e30"}),
        {"table", "append", "tr2", "CODE=x", "AMT=inf"},
        {"table", "append", "tr2", "CODE=x", "PRICE1=1e39"},
        {"table", "update", "tr2", "--row", "1", "AMT=nan"},
        {"account", "new", "--qsdm", "zszq", "--qs", "招商", "--zjzh", "9", "--cash", "1e39", "--bi", "rmb"},
        {"account", "new", "--qsdm", "zszq", "--qs", "招商", "--zjzh", "9", "--cash", "abc", "--bi", "rmb"},
        {"account", "new", "--qsdm", "zszq", "--qs", "招商", "--zjzh", "9", "--bi", "eur"},
        // text longer than its field: cut, it would name another account or shareholder
        {"account", "new", "--qsdm", "zszq", "--qs", "招商", "--zjzh", "123456789012", "--bi", "rmb"},
        {"order", "buy", "--qsdm", "gtja", "--zjzh", "555", "--gddm", "A1234567890", "--code", "600036", "--qty", "100",
         "--price", "10"},
        {"table", "update", "tr2", "--row", "1", "ZJZH=5550000001"},
    };
    for (const auto& args : refused) {
        CliResult r = cli(args);
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_EQ(r.code, 2) << line << r.err;
        EXPECT_NE(r.err.find("message: "), std::string::npos) << line;
        EXPECT_EQ(files(), before) << line;
    }
    // Index 13 is the eur currency, 14 the 12-character fund account (limit 8), and 15 the
    // 11-character shareholder code (limit 10).
    EXPECT_NE(cli(refused[13]).err.find("可用的货币代码: rmb"), std::string::npos);
    EXPECT_NE(cli(refused[14]).err.find("资金帐号最多8个字符"), std::string::npos);
    EXPECT_NE(cli(refused[15]).err.find("股东代码最多10个字符"), std::string::npos);
}

TEST_F(FreshBookCli, SeveralPendingOrdersOfOneNumberAreListedAndChosen) {
    // two sells beyond the holdings leave two "0???" remainders of one broker
    const std::string shortage = "的持仓数量不足";
    for (const char* code : {"600036", "600000"}) {
        CliResult r = cli({"order", "confirm", "--wth", order("sell", code, "100", "10")});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find(shortage), std::string::npos);
    }
    const double cash_before = cash();
    // Two remainders share the number, so the cancel refuses with 2 and names both codes.
    CliResult both = cli({"order", "cancel", "--wth", "0???"});
    EXPECT_EQ(both.code, 2);
    EXPECT_NE(both.err.find("代码600036"), std::string::npos) << both.err;
    EXPECT_NE(both.err.find("代码600000"), std::string::npos) << both.err;
    // --code picks one remainder. Afterwards only the 600036 remainder and its frozen funds
    // remain.
    CliResult one = cli({"order", "cancel", "--wth", "0???", "--code", "600000"});
    EXPECT_EQ(one.code, 0) << one.err;
    json left = cli_json({"table", "dump", "tr2", "--where", "WTH=0???"});
    ASSERT_EQ(left.size(), 2u);  // the other remainder and its own frozen funds
    for (const auto& row : left) EXPECT_TRUE(row["CODE"] == "600036" || row["CODE"] == "xj") << row["CODE"];
    // Picks the 600036 row's number, whichever of the two rows it is.
    const int row = left[0]["CODE"] == "600036" ? left[0]["_row"].get<int>() : left[1]["_row"].get<int>();
    CliResult chosen = cli({"order", "cancel", "--wth", "0???", "--row", std::to_string(row)});
    EXPECT_EQ(chosen.code, 0) << chosen.err;
    EXPECT_TRUE(cli_json({"table", "dump", "tr2", "--where", "WTH=0???"}).empty());
    // Cancelling both remainders leaves the free cash as it was before the cancels.
    EXPECT_DOUBLE_EQ(cash(), cash_before);
}

}  // namespace
}  // namespace durafin::test
