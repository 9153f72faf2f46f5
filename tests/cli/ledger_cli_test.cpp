// The holdings, lookup, recalc, account and order commands end to end on a demo book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

class LedgerCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_cli({"init", home(), "--demo"}).code, 0); }
    std::string home() const { return (dir.path() / "i").string(); }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home(), "--today", "2026-12-14"});
        return run_cli(args);
    }
    json cli_json(std::vector<std::string> args) {
        args.insert(args.begin(), "--json");
        CliResult r = cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return json::parse(r.out);
    }
    double cash(const std::string& qsdm) {
        return cli_json({"table", "dump", "tr2", "--where", "CODE=xj", "--where", "WTH=", "--where", "QSDM=" + qsdm})
            .at(0)["AMT"];
    }
    TempDir dir;
};

TEST_F(LedgerCli, HoldingsListsMasterAndDetailByTheChosenKey) {
    json by_code = cli_json({"holdings", "--code", "600036"});
    ASSERT_FALSE(by_code["master"].empty());
    EXPECT_EQ(by_code["master"][0]["CODE"], "000333");
    for (const auto& row : by_code["detail"]) EXPECT_EQ(row["代码"], "600036");
    json pending = cli_json({"holdings", "--view", "pending"});
    ASSERT_EQ(pending["detail"].size(), 1u);
    EXPECT_EQ(pending["detail"][0]["委托号"], "26121109311");
    json by_account = cli_json({"holdings", "--view", "account", "--qsdm", "yaqh", "--zjzh", "80012345"});
    for (const auto& row : by_account["detail"]) EXPECT_EQ(row["资金帐号"], "80012345");
    EXPECT_EQ(cli({"holdings", "--view", "sideways"}).code, 2);
    EXPECT_EQ(cli({"holdings", "--code", "999999"}).code, 2);
}

TEST_F(LedgerCli, LookupsPrintTheResultAloneAndTheirMessageOnStderr) {
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {{"lookup", "sxf_rate", "zzc"}, "0\n", ""},
        {{"lookup", "sxf_rate", "qq"}, "0.003\n",
         "message: 码为 qq 的类型未加入类型文件，手续费率且以0.003代之, 可进入设置窗口修改好再来计算!\n"},
        {{"lookup", "name", "123456"}, "123456\n", ""},
        {{"lookup", "lx", "600036"}, "a\n", ""},
        {{"lookup", "bi", "zszq", "32150089"}, "hkd\n", ""},
        {{"lookup", "qs", "gtja"}, "国泰\n", ""},
    };
    for (const auto& c : cases) {
        CliResult r = cli(c.args);
        EXPECT_EQ(r.code, 0) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
    EXPECT_EQ(cli({"lookup", "colour", "x"}).code, 2);
    EXPECT_EQ(cli({"lookup", "birate", "gtja"}).code, 2);
}

TEST_F(LedgerCli, BuyConfirmSellConfirmMovesCashAndRecalculates) {
    const double before = cash("gtja");
    CliResult buy = cli({"order", "buy", "--qsdm", "gtja", "--zjzh", "10086551", "--gddm", "A128856301", "--code",
                         "600036", "--qty", "100", "--price", "10"});
    ASSERT_EQ(buy.code, 0) << buy.err;
    EXPECT_EQ(buy.err, "message: 买进处理成功,按Yes继续！\n");
    std::string wth = buy.out.substr(0, buy.out.find('\n'));
    EXPECT_EQ(wth.substr(0, 6), "261214");
    ASSERT_EQ(cli({"order", "confirm", "--wth", wth}).code, 0);
    EXPECT_DOUBLE_EQ(cash("gtja"), before - 1002.5);  // A shares: 0.15 % commission, 0.1 % stamp duty

    CliResult sell = cli({"order", "sell", "--qsdm", "gtja", "--zjzh", "10086551", "--gddm", "A128856301",
                          "--code", "600036", "--qty", "100", "--price", "12"});
    ASSERT_EQ(sell.code, 0) << sell.err;
    std::string sold = sell.out.substr(0, sell.out.find('\n'));
    ASSERT_EQ(cli({"order", "confirm", "--wth", sold}).code, 0);
    EXPECT_DOUBLE_EQ(cash("gtja"), before - 1002.5 + 1197);
    json closed = cli_json({"table", "dump", "tr2", "--order", "For_PC", "--where", "CJ_DH=" + sold});
    ASSERT_EQ(closed.size(), 2u);  // the 100 bought (an exact lot) and the sell row
    json totals = cli_json({"recalc"});
    EXPECT_GT(totals["market"].get<double>(), 0);

    EXPECT_EQ(cli({"order", "confirm", "--wth", "nosuch"}).code, 2);
    CliResult shorted = cli({"order", "buy", "--short", "--qsdm", "gtja", "--zjzh", "10086551", "--gddm",
                             "A128856301", "--code", "600036", "--qty", "100", "--price", "10"});
    EXPECT_EQ(shorted.code, 1);
    EXPECT_NE(shorted.err.find("该类型不许卖空"), std::string::npos);
}

TEST_F(LedgerCli, PendingOrderIsCancelledWithItsFrozenFunds) {
    CliResult r = cli({"order", "cancel", "--wth", "26121109311"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "message: 撤消委托处理成功,按Yes继续！\n");
    EXPECT_TRUE(cli_json({"table", "dump", "tr2", "--where", "WTH=26121109311"}).empty());
}

TEST_F(LedgerCli, QuestionsAreAnsweredFromTheCommandLineOrEndTheCommand) {
    json frozen = cli_json({"table", "dump", "tr2", "--where", "WTH=26121109311", "--where", "CODE=xj"});
    ASSERT_EQ(frozen.size(), 1u);
    ASSERT_EQ(cli({"table", "delete", "tr2", "--row", std::to_string(frozen[0]["_row"].get<int>())}).code, 0);
    const std::string question = "question: 缺少冻结资金记录,继续吗？（继续选Yes, 放弃选No）";
    CliResult unanswered = cli({"order", "cancel", "--wth", "26121109311"});
    EXPECT_EQ(unanswered.code, 3);
    EXPECT_EQ(unanswered.err, question + " -> (no answer)\n");
    CliResult no = cli({"--no", "order", "cancel", "--wth", "26121109311"});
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
    CliResult copy = cli({"holdings", "copy", "--row", std::to_string(maotai[0]["_row"].get<int>())});
    ASSERT_EQ(copy.code, 0) << copy.err;
    EXPECT_EQ(cli_json({"table", "dump", "tr2", "--where", "CODE=600519"}).size(), 2u);

    json row = cli_json({"table", "dump", "tr2", "--where", "CODE=000858"}).at(0);
    ASSERT_EQ(cli({"table", "update", "tr2", "--row", std::to_string(row["_row"].get<int>()), "NAME="}).code, 0);
    CliResult filled = cli({"holdings", "fill-names"});
    EXPECT_EQ(filled.out, "1\n");
    EXPECT_EQ(cli_json({"table", "dump", "tr2", "--where", "CODE=000858"}).at(0)["NAME"], "五粮液");
}

TEST_F(LedgerCli, NewFundAccountOnceOnly) {
    std::vector<std::string> args = {"account", "new", "--qsdm", "htsc", "--qs", "华泰", "--zjzh", "777", "--bi", "usd"};
    CliResult first = cli(args);
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.err, "message: 资金帐户建立成功。\n");
    CliResult again = cli(args);
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "message: 资金帐户已经存在，放弃建立。\n");
}

}  // namespace
}  // namespace durafin::test
