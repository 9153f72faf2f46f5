// The settings commands and the price updates end to end on the demo book.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using MarketCli = DemoCli;

TEST_F(MarketCli, SettingsCommandsPrintTheRowsTheyWrite) {
    EXPECT_EQ(cli({"settings", "currency", "now", "USD"}).out, "usd\t美元\n");
    json bi = json::parse(cli({"--json", "table", "dump", "bi"}).out);
    EXPECT_EQ(bi[0]["Rate"], 0.1408);  // 1 / 7.1
    EXPECT_EQ(bi[1]["Now"], true);
    EXPECT_EQ(cli({"settings", "currency", "now", "rmb"}).out, "rmb\t人民币\n");
    EXPECT_EQ(json::parse(cli({"--json", "table", "dump", "bi"}).out)[1]["Rate"], 7.1023);

    EXPECT_EQ(cli({"settings", "types", "append"}).out, "0\n");
    CliResult prices = cli({"--json", "settings", "codes", "prices"});
    ASSERT_EQ(prices.code, 0) << prices.err;
    EXPECT_EQ(cli({"settings", "codes", "prices"}).out, "0\n");  // nothing left to change

    CliResult names = cli({"settings", "brokers", "names"});  // the totals' broker codes are not listed
    EXPECT_EQ(names.code, 1);
    EXPECT_EQ(names.err, "message: 一个代码表中没有，请先用<从持仓追加>按钮追加代码,手工输入名称和价格后，再进行此项操作！\n");
    EXPECT_EQ(cli({"settings", "currency", "now", "eur"}).code, 2);
    EXPECT_EQ(cli({"settings", "codes"}).code, 2);
}

TEST_F(MarketCli, ExchangeFilesOfTheInstallationAreFoundIgnoringCase) {
    const fs::path real = fs::path(DURAFIN_REAL_FIXTURES) / "exchange-dbf" / "mock-stock_2010-11";
    if (!fs::is_directory(real)) GTEST_SKIP() << real << " is missing";
    CliResult missing = cli({"quotes", "exchange"});
    EXPECT_EQ(missing.code, 4);
    EXPECT_NE(missing.err.find("SHOW2003.DBF"), std::string::npos) << missing.err;
    fs::create_symlink(real / "SHOW2003.DBF", fs::path(home()) / "show2003.dbf");
    fs::create_symlink(real / "SJSHQ.DBF", fs::path(home()) / "SjShq.Dbf");
    CliResult r = cli({"quotes", "exchange"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "请等，上海已处理1307个记录\n请等，深圳已处理1742个记录\n更新完毕\n");
    EXPECT_EQ(cli({"--json", "quotes", "exchange"}).out, "{\"sh\":1307,\"sz\":1742}\n");
    json listed = json::parse(cli({"--json", "table", "dump", "code_n_p", "--where", "CODE=600036"}).out);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["PRICE2"], 13.65);  // 招商银行 on 2010-11-18
}

TEST_F(MarketCli, QuoteProgramPricesFromDayFiles) {
    const fs::path real = fs::path(DURAFIN_REAL_FIXTURES) / "dayline";
    if (!fs::is_directory(real)) GTEST_SKIP() << real << " is missing";
    const fs::path q = dir.path() / "q";
    fs::create_directories(q / "VIPDOC" / "sh" / "lday");
    fs::create_symlink(real / "tradingmaster" / "sh600400.day", q / "VIPDOC" / "sh" / "lday" / "sh600036.day");

    CliResult unset = cli({"quotes", "--source", "TDX", "mine"});
    EXPECT_EQ(unset.code, 1);
    EXPECT_EQ(unset.err, "message: 不能用!\n");
    EXPECT_EQ(cli({"quotes", "path", q.string()}).out, "tdx\t通达信\t" + q.string() + "\t通达信日线vipdoc\\*\\lday\n");
    EXPECT_EQ(cli({"quotes", "price", "600036"}).out, "5.99\n");
    EXPECT_EQ(cli({"quotes", "price", "600519"}).out, "-999999\n");
    EXPECT_EQ(cli({"quotes", "mine", "--mode", "show"}).out, "600036:5.99\n");
    EXPECT_EQ(cli({"quotes", "mine", "--mode", "update"}).out, "");
    json row = json::parse(cli({"--json", "table", "dump", "tr2", "--where", "CODE=600036"}).out);
    EXPECT_EQ(row[0]["PRICE2"], 5.99);

    CliResult test = cli({"--answers", "n,n,n,n,n,n,n,n,y,n,n,y", "quotes", "format-test",
                          (real / "tradingmaster" / "sh600400.day").string()});
    ASSERT_EQ(test.code, 0) << test.err;
    EXPECT_EQ(test.out, "32\t2\n");
    EXPECT_EQ(cli({"quotes", "--source", "nope", "mine"}).code, 2);
    EXPECT_EQ(cli({"quotes", "mine", "--mode", "sideways"}).code, 2);
}

}  // namespace
}  // namespace durafin::test
