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
    // With neither --yes nor --no, the question goes to stderr and stdin gives no answer.
    CliResult asked = cli({"settings", "currency", "now", "USD"});
    EXPECT_EQ(asked.code, 3);  // asked first, and no one answered
    EXPECT_EQ(asked.err,
              "question: 把结算货币改为美元(usd)吗？各货币的相对比例和持仓文件货币比率将随之改变。 -> (no answer)\n");
    // Declining leaves the settlement currency as it was, and the command prints that current row
    // as code, tab, name.
    EXPECT_EQ(cli({"--no", "settings", "currency", "now", "USD"}).out, "rmb\t人民币\n");
    EXPECT_EQ(cli({"--yes", "settings", "currency", "now", "USD"}).out, "usd\t美元\n");
    json bi = json::parse(cli({"--json", "table", "dump", "bi"}).out);
    EXPECT_EQ(bi[0]["Rate"], 1 / 7.1);  // not cut to 0.1408
    EXPECT_EQ(bi[1]["Now"], true);
    EXPECT_EQ(cli({"--yes", "settings", "currency", "now", "rmb"}).out, "rmb\t人民币\n");
    EXPECT_EQ(json::parse(cli({"--json", "table", "dump", "bi"}).out)[1]["Rate"], 7.1);  // as it was

    EXPECT_EQ(cli({"settings", "types", "append"}).out, "0\n");
    CliResult prices = cli({"--json", "settings", "codes", "prices"});
    ASSERT_EQ(prices.code, 0) << prices.err;
    EXPECT_EQ(cli({"settings", "codes", "prices"}).out, "0\n");  // nothing left to change
    CliResult names = cli({"settings", "brokers", "names"});     // the total rows have no broker
    EXPECT_EQ(names.code, 0) << names.err;
    EXPECT_EQ(cli({"settings", "currency", "now", "eur"}).code, 2);
    EXPECT_EQ(cli({"settings", "codes"}).code, 2);
}

TEST_F(MarketCli, TheDividendTaxOptionOfATypeIsListedAndSet) {
    // A type's row prints as code, name and 是 or 否 for the option; with no --on or --off it is
    // only listed.
    CliResult a = cli({"settings", "types", "dividend-tax", "a"});
    EXPECT_EQ(a.out, "a\tA股\t是\n") << a.err;
    EXPECT_EQ(cli({"settings", "types", "dividend-tax", "j", "--on"}).out, "j\t基金\t是\n");
    EXPECT_EQ(cli({"settings", "types", "dividend-tax", "a", "--off"}).out, "a\tA股\t否\n");
    json all = json::parse(cli({"--json", "settings", "types", "dividend-tax"}).out);
    int on = 0;
    for (const json& t : all) on += t["dividend_tax_by_holding"].get<bool>() ? 1 : 0;
    // Type j was just turned on and type a turned off, so a count of 1 shows no other demo type
    // has the option on.
    EXPECT_EQ(on, 1);
    EXPECT_EQ(cli({"settings", "types", "dividend-tax", "nope", "--on"}).code, 2);
    // Only a listed type code can be set: an unknown one, or --on with no type, exits with 2.
    EXPECT_EQ(cli({"settings", "types", "dividend-tax", "--on"}).code, 2);
}

// The demo's pending order of 601318 shows 2,000 at 52.80; the list price is 53.12.
TEST_F(MarketCli, PriceAndQuantityCommandsLeaveTheHoldingsValued) {
    auto dump = [&] { return cli({"--json", "table", "dump", "tr2"}).out; };
    // Picks the single tr2 row with this CODE and WTH; at(0) throws if the filter matches nothing.
    auto row = [&](const char* code, const char* wth) {
        return json::parse(cli({"--json", "table", "dump", "tr2", "--where", std::string("CODE=") + code, "--where",
                                std::string("WTH=") + wth})
                               .out)
            .at(0);
    };
    // Valued: a recalculation right after the command changes no row.
    auto expect_valued = [&] {
        const std::string valued = dump();
        ASSERT_EQ(cli({"recalc"}).code, 0);
        EXPECT_EQ(dump(), valued);
    };
    json order = row("601318", "26121109311");
    EXPECT_EQ(order["PRICE2"], 52.8);
    // 2,000 x 52.80 = 105,600, the order's value at its own price.
    EXPECT_EQ(order["COST2"], 105600.0);
    CliResult r = cli({"settings", "codes", "prices"});
    ASSERT_EQ(r.code, 0) << r.err;
    order = row("601318", "26121109311");
    // The prices command gives the order the list price. COST2 rises by 640, and INCOME is 640 -
    // 158.40 - 105.60 = 376.
    EXPECT_EQ(order["PRICE2"], 53.12);
    EXPECT_EQ(order["COST2"], 106240.0);                    // 105,600 + 2,000 x 0.32
    EXPECT_NEAR(order["INCOME"].get<double>(), 376, 1e-3);  // less 158.40 and 105.60 of fees
    expect_valued();

    // The demo's dividend of 276.73 per 10 shares of 600519, registered 2026-12-18: 100 bought
    // at 1,420 now cost 1,392.327, still worth 148,650 at 1,486.50. Registered after today,
    // it asks first.
    r = cli({"--yes", "action", "apply", "--row", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    // rfind with position 0 matches only at the start, so this checks that stderr begins with the
    // question.
    EXPECT_EQ(r.err.rfind(
                  "question: 登记日2026-12-18在今天之后，此时处理将漏掉登记日前新买的股票；现在就处理吗？ -> yes\n", 0),
              0u)
        << r.err;
    json lot = row("600519", "");
    // 276.73 per 10 shares is 27.673 per share, so 1,420 - 27.673 = 1,392.327 and COST1 = 100 x
    // 1,392.327 = 139,232.7. COST2 stays at 100 x 1,486.50.
    EXPECT_NEAR(lot["PRICE1"].get<double>(), 1392.327, 1e-4);
    EXPECT_NEAR(lot["COST1"].get<double>(), 139232.7, 0.01);
    EXPECT_EQ(lot["COST2"], 148650.0);
    expect_valued();
}

// A settings command that stops keeps nothing it would have written: the tables it touches
// dump as they were.
TEST_F(MarketCli, AStoppedSettingsCommandChangesNothing) {
    auto dump = [&](const char* table) { return cli({"table", "dump", table}).out; };
    json types = json::parse(cli({"--json", "table", "dump", "lx", "--where", "Lx=a"}).out);
    ASSERT_EQ(types.size(), 1u);
    // The _row field of the JSON dump is the number that --row takes.
    const std::string type_row = std::to_string(types[0]["_row"].get<long long>());
    ASSERT_EQ(cli({"table", "update", "lx", "--row", type_row, "Lxm=A股票"}).code, 0);  // would reach every A share
    // LX=qq is a type the lx table lacks, so the types update below stops at this row.
    CliResult added = cli({"table", "append", "tr2", "QSDM=gtja", "ZJZH=10086551", "GDDM=A128856301", "CODE=600000",
                           "LX=qq", "AMT=100", "PRICE1=10", "PRICE2=10"});
    ASSERT_EQ(added.code, 0) << added.err;
    // The append prints the new row number on its first line; the error messages quote it and
    // later updates use it.
    const std::string row = added.out.substr(0, added.out.find('\n'));
    const std::string tr2 = dump("tr2"), lx = dump("lx");
    CliResult r = cli({"settings", "types", "update"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "message: 一个代码qq表中没有，请先用<从持仓追加>按钮追加代码,手工输入名称和价格后，再进行此项操作！"
              "(持仓文件第" +
                  row + "号记录, 代码600000)\n");
    // Neither the rename of type a nor any partial write reaches tr2 or lx.
    EXPECT_EQ(dump("tr2"), tr2);
    EXPECT_EQ(dump("lx"), lx);

    // The row now has a valid type but the broker xx, and the broker name changed next gives
    // brokers names something to write.
    ASSERT_EQ(cli({"table", "update", "tr2", "--row", row, "QSDM=xx", "LX=a"}).code, 0);
    ASSERT_EQ(cli({"table", "update", "qs", "--row", "1", "Qs=国泰A"}).code, 0);
    const std::string tr2_before = dump("tr2"), qs = dump("qs");
    r = cli({"settings", "brokers", "names"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "message: 一个代码表中没有，请先用<从持仓追加>按钮追加代码,手工输入名称和价格后，再进行此项操作！"
              "(持仓文件第" +
                  row + "号记录, 代码600000)\n");
    // As with the types update, the stopped brokers command leaves tr2 and qs unchanged.
    EXPECT_EQ(dump("tr2"), tr2_before);
    EXPECT_EQ(dump("qs"), qs);
}

// A holdings row that no recalculation could value is refused as typed, naming the row.
TEST_F(MarketCli, AnOverflowingHoldingIsRefusedAtEntry) {
    CliResult r =
        cli({"table", "append", "tr2", "QSDM=gtja", "ZJZH=10086551", "CODE=600000", "LX=a", "AMT=3e38", "PRICE1=3e38"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "message: 表tr2.dbf的新记录的数量AMT×PRICE1超出数值范围: 3e+38×3e+38\n");
    json cash = json::parse(cli({"--json", "table", "dump", "tr2", "--where", "CODE=xj"}).out).at(0);
    const std::string row = std::to_string(cash["_row"].get<long long>());
    // The same check on an update names the existing row, using the cash row's quantity of
    // 113,503.
    r = cli({"table", "update", "tr2", "--row", row, "PRICE2=1e34"});  // 113,503 x 1e34
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "message: 表tr2.dbf第" + row + "号记录的数量AMT×PRICE2超出数值范围: 113503×1e+34\n");
    // Because both writes were refused, a full recalculation still succeeds.
    EXPECT_EQ(cli({"recalc"}).code, 0);
}

TEST_F(MarketCli, AMissingExchangeFileIsNamed) {
    // A fresh installation holds no exchange files, so the command exits with 4 and names the file
    // it looked for.
    CliResult missing = cli({"quotes", "exchange"});
    EXPECT_EQ(missing.code, 4);
    EXPECT_NE(missing.err.find("SHOW2003.DBF"), std::string::npos) << missing.err;
}

TEST_F(MarketCli, ExchangeFilesOfTheInstallationAreFoundIgnoringCase) {
    const fs::path real = fs::path(DURAFIN_REAL_FIXTURES) / "exchange-dbf" / "mock-stock_2010-11";
    if (!fs::is_directory(real)) GTEST_SKIP() << real << " is missing";
    // The links use other letter cases than the names searched for, so the lookup succeeds only if
    // it ignores case.
    fs::create_symlink(real / "SHOW2003.DBF", fs::path(home()) / "show2003.dbf");
    fs::create_symlink(real / "SJSHQ.DBF", fs::path(home()) / "SjShq.Dbf");
    CliResult r = cli({"quotes", "exchange"});
    ASSERT_EQ(r.code, 0) << r.err;
    // every Shenzhen record but the first, the file's date
    EXPECT_EQ(r.out, "请等，上海已处理1307个记录\n请等，深圳已处理1741个记录\n更新完毕\n");
    // The JSON form gives the same record counts per exchange.
    EXPECT_EQ(cli({"--json", "quotes", "exchange"}).out, "{\"sh\":1307,\"sz\":1741}\n");
    json listed = json::parse(cli({"--json", "table", "dump", "code_n_p", "--where", "CODE=600036"}).out);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["PRICE2"], 13.65);  // 招商银行 on 2010-11-18
}

TEST_F(MarketCli, QuoteProgramPricesFromDayFiles) {
    const fs::path real = fs::path(DURAFIN_REAL_FIXTURES) / "dayline";
    if (!fs::is_directory(real)) GTEST_SKIP() << real << " is missing";
    const fs::path q = dir.path() / "q";
    fs::create_directories(q / "VIPDOC" / "sh" / "lday");
    // The 600400 day file is linked under the name of 600036, so its prices are read as those of
    // 600036.
    fs::create_symlink(real / "tradingmaster" / "sh600400.day", q / "VIPDOC" / "sh" / "lday" / "sh600036.day");

    // Before a path is set, the TDX source is refused with exit 1.
    CliResult unset = cli({"quotes", "--source", "TDX", "mine"});
    EXPECT_EQ(unset.code, 1);
    EXPECT_EQ(unset.err, "message: 不能用!\n");
    // Setting the path prints the source code, its name, the path and the file pattern.
    EXPECT_EQ(cli({"quotes", "path", q.string()}).out, "tdx\t通达信\t" + q.string() + "\t通达信日线vipdoc\\*\\lday\n");
    EXPECT_EQ(cli({"quotes", "price", "600036"}).out, "5.99\n");
    // -999999 is printed for a code that has no day file.
    EXPECT_EQ(cli({"quotes", "price", "600519"}).out, "-999999\n");
    // Show mode lists held codes with their prices and writes nothing; update mode prints nothing
    // and writes PRICE2 and COST2.
    EXPECT_EQ(cli({"quotes", "mine", "--mode", "show"}).out, "600036:5.99\n");
    EXPECT_EQ(cli({"quotes", "mine", "--mode", "update"}).out, "");
    json row = json::parse(cli({"--json", "table", "dump", "tr2", "--where", "CODE=600036"}).out);
    EXPECT_EQ(row[0]["PRICE2"], 5.99);
    EXPECT_EQ(row[0]["COST2"], 17970.0);  // revalued: 105,591.90 + 3,000 x (5.99 - 35.1973)

    // --answers supplies the replies to the command's questions, in order.
    CliResult test = cli({"--answers", "n,n,n,n,n,n,n,n,y,n,n,y", "quotes", "format-test",
                          (real / "tradingmaster" / "sh600400.day").string()});
    ASSERT_EQ(test.code, 0) << test.err;
    EXPECT_EQ(test.out, "32\t2\n");
    EXPECT_EQ(cli({"quotes", "--source", "nope", "mine"}).code, 2);
    EXPECT_EQ(cli({"quotes", "mine", "--mode", "sideways"}).code, 2);
}

}  // namespace
}  // namespace durafin::test
