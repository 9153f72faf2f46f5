// Reference lookups: values, messages and fallbacks, and caches that follow table changes.
#include <gtest/gtest.h>

#include "core/reference/lookups.h"
#include "core/tables/table.h"
#include "support/book.h"

namespace durafin::reference {
namespace {

using namespace durafin::tables;

// The fixture gives type "a" every rate and type "f" a margin rate and oversell, and adds a row
// for the totals' type "zzc". It also adds three code ranges whose bounds have different lengths,
// and currencies where "rmb" is current (Now 1) and "hkd" is at 0.92.
class LookupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Database& db = *b.db;
        test::add_row(db, "lx",
                      {{"Lx", "a"},
                       {"Lxm", "A股"},
                       {"Sxf_rate", "0.003"},
                       {"Yhs_rate", "0.001"},
                       {"Zk_rate", "0.8"},
                       {"Bzj_rate", "1"}});
        test::add_row(db, "lx",
                      {{"Lx", "f"}, {"Lxm", "期货"}, {"Sxf_rate", "0.0002"}, {"Bzj_rate", "0.1"}, {"Oversell", "1"}});
        test::add_row(db, "lx", {{"Lx", "zzc"}, {"Lxm", "市价总值"}, {"Sxf_rate", "0.5"}});
        test::add_row(db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        // This range's bounds are one character long, so it can only match one-character codes.
        test::add_row(db, "code_to_lx", {{"Code1", "6"}, {"Code2", "7"}, {"Lx", "x"}, {"Order", "1"}});
        test::add_row(db, "code_to_lx", {{"Code1", "600000"}, {"Code2", "609999"}, {"Lx", "a"}, {"Order", "2"}});
        test::add_row(db, "code_to_lx", {{"Code1", "000001"}, {"Code2", "001999"}, {"Lx", "a"}, {"Order", "3"}});
        test::add_row(db, "code_n_p", {{"CODE", "600000"}, {"NAME", "浦发"}});
        test::add_row(db, "allstocks", {{"CODE", "600000"}, {"NAME", "浦发银行"}, {"PRICE", "10.5"}});
        test::add_row(db, "allstocks", {{"CODE", "000002"}, {"NAME", "万科Ａ"}, {"PRICE", "8.2"}});
        test::add_row(db, "bi", {{"Code", "rmb"}, {"Name", "人民币"}, {"Rate", "1"}, {"Now", "1"}});
        test::add_row(db, "bi", {{"Code", "hkd"}, {"Name", "港币"}, {"Rate", "0.92"}});
        // The account's currency code is stored in upper case, while the currency table has "hkd".
        test::add_row(db, "zh_bi", {{"Qsdm", "02"}, {"Zjzh", "8001"}, {"Bicode", "HKD"}});
    }

    test::Book b;
    ScriptedPrompter p;
    StockList stocks{*b.db};
    Lookups look{*b.db, p, stocks};
};

TEST_F(LookupsTest, TypeRatesWithTheirMessagesAndFallbacks) {
    EXPECT_EQ(look.lx_to_lxm("a"), "A股");
    EXPECT_FLOAT_EQ(look.lx_to_sxf_rate("a"), 0.003f);
    EXPECT_FLOAT_EQ(look.lx_to_yhs_rate("a"), 0.001f);
    EXPECT_FLOAT_EQ(look.lx_to_zk_rate("a"), 0.8f);
    EXPECT_FLOAT_EQ(look.lx_bzj_rate("f"), 0.1f);
    // the totals' pseudo-types are silent and neutral, even with a row for them in the table
    EXPECT_FLOAT_EQ(look.lx_to_sxf_rate("zzc"), 0.0f);
    EXPECT_FLOAT_EQ(look.lx_to_yhs_rate("zzz"), 0.0f);
    EXPECT_FLOAT_EQ(look.lx_to_zk_rate("zzc"), 1.0f);
    EXPECT_TRUE(p.seen().empty());

    // For an unknown type, each fallback is preceded by the message it must show. The margin and
    // discount fallbacks of 1 have no message queued, and all_used then confirms that every queued
    // message appeared.
    p.expect_message("码为 q 的类型未加入类型文件，手续费率且以0.003代之, 可进入设置窗口修改好再来计算!");
    EXPECT_FLOAT_EQ(look.lx_to_sxf_rate("q"), 0.003f);
    p.expect_message("类型码为 q 的类型未加入类型文件,印花税率且以0.0045代之,可进入设置窗口修改好再来计算!");
    EXPECT_FLOAT_EQ(look.lx_to_yhs_rate("q"), 0.0045f);
    p.expect_message("找不到类型码为q的类型名,需进入设置窗口补充！");
    EXPECT_EQ(look.lx_to_lxm("q"), "???");
    EXPECT_FLOAT_EQ(look.lx_bzj_rate("q"), 1.0f);
    EXPECT_FLOAT_EQ(look.lx_to_zk_rate("q"), 1.0f);
    p.expect_message("找不到券商代码为09的券商名,需进入设置窗口补充！");
    EXPECT_EQ(look.qsdm_to_qs("09"), "???");
    EXPECT_EQ(look.qsdm_to_qs("01"), "国泰");
    EXPECT_TRUE(p.all_used());
}

TEST_F(LookupsTest, CodeRangesMatchOnlyBoundsOfTheCodesLength) {
    EXPECT_EQ(look.code_to_lx("600036"), "a");  // "6" <= "600036" <= "7" but the bound is one digit long
    EXPECT_EQ(look.code_to_lx("000858"), "a");
    EXPECT_EQ(look.code_to_lx("6"), "x");
    EXPECT_EQ(look.code_to_lx("300001"), "???");
    // "60000" falls between "6" and "7" in text order, but no range has five-character bounds.
    EXPECT_EQ(look.code_to_lx("60000"), "???");
}

// code_n_p is consulted before allstocks: 600000 is in both and gets the shorter code_n_p name.
TEST_F(LookupsTest, NamesComeFromTheNamePriceListThenTheStockList) {
    EXPECT_EQ(look.code_to_name("600000"), "浦发");
    EXPECT_EQ(look.code_to_name("000002"), "万科Ａ");
    EXPECT_EQ(look.code_to_name("123456"), "123456");  // never empty
    EXPECT_EQ(look.code_to_name(""), "???");
    // StockList itself answers an unknown code with the code as its name and 0 as its price.
    EXPECT_EQ(stocks.code_to_name("999999"), "999999");
    EXPECT_DOUBLE_EQ(stocks.code_to_price("000002"), 8.2);
    EXPECT_DOUBLE_EQ(stocks.code_to_price("999999"), 0);
}

TEST_F(LookupsTest, CurrenciesOfFundAccounts) {
    EXPECT_FLOAT_EQ(look.zjzh_to_birate("02", "8001"), 0.92f);  // Bicode compared in lower case
    EXPECT_EQ(look.zjzh_to_bi("02", "8001"), "hkd");
    // Account 01/1001 has no row in the account-currency table, so it gets the current currency
    // "rmb" and rate 1. The totals' pseudo-brokers "zzc" and "zzz" get the same.
    EXPECT_FLOAT_EQ(look.zjzh_to_birate("01", "1001"), 1.0f);
    EXPECT_EQ(look.zjzh_to_bi("01", "1001"), "rmb");
    EXPECT_EQ(look.zjzh_to_bi("zzc", "8001"), "rmb");
    EXPECT_FLOAT_EQ(look.zjzh_to_birate("zzz", ""), 1.0f);
    EXPECT_EQ(look.settlement_currency_name(), "人民币");
    // None of these currency lookups shows a message.
    EXPECT_TRUE(p.seen().empty());
}

TEST_F(LookupsTest, CachesFollowChangesOfTheirTables) {
    // This first call fills the cache. After the row is edited through Table::post, the next call
    // must see 0.0025.
    EXPECT_FLOAT_EQ(look.lx_to_sxf_rate("a"), 0.003f);
    Table lx(*b.db, "lx");
    ASSERT_TRUE(lx.locate("Lx", {"a"}));
    lx.set("Sxf_rate", "0.0025");
    lx.post();
    EXPECT_FLOAT_EQ(look.lx_to_sxf_rate("a"), 0.0025f);
    // A row added to allstocks after StockList was built is found by the next lookup.
    test::add_row(*b.db, "allstocks", {{"CODE", "601398"}, {"NAME", "工商银行"}, {"PRICE", "5.1"}});
    EXPECT_EQ(stocks.code_to_name("601398"), "工商银行");
}

}  // namespace
}  // namespace durafin::reference

#include "core/reference/parameters.h"
#include "core/reference/stock_list.h"
#include "core/tables/installation.h"

namespace durafin::reference {
namespace {

using namespace durafin::tables;

TEST(Parameters, ShippedSettingsAreReadByName) {
    test::TempDir dir;
    create_installation(dir.path() / "i", false);
    auto db = Database::open(dir.path() / "i");
    EXPECT_EQ(parameter(*db, kLegacyTablePassword), "q47");
    EXPECT_EQ(parameter(*db, "s1code"), "399001");
    // A name with no row reads as an empty string.
    EXPECT_EQ(parameter(*db, "nosuch"), "");
}

TEST(StockSearch, FindsByCodeStartNameOrPinyinInitials) {
    const struct {
        const char* typed;
        bool found;
    } cases[] = {{"6000", true}, {"0036", false}, {"商银", true}, {"zsyh", true}, {" ZSYH ", true},
                 {"syh", true},  {"zsx", false},  {"etf", false}, {"", false}};
    // "6000" matches the start of the code, but "0036" from its middle does not, and "商银" matches
    // as part of the name. The pinyin initials "zsyh", or a part such as "syh", match even when
    // padded or in upper case. "zsx", "etf" and the empty string match nothing.
    for (const auto& c : cases) EXPECT_EQ(StockList::matches("600036", "招商银行", c.typed), c.found) << c.typed;
    EXPECT_TRUE(StockList::matches("510300", "300ETF", "etf"));  // letters of the name, any case
}

}  // namespace
}  // namespace durafin::reference
