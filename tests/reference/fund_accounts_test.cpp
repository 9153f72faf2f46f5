// Creating a fund account: the checks in order, the refusal of an existing account, and
// the currency and cash rows.
#include <gtest/gtest.h>

#include "core/reference/fund_accounts.h"
#include "support/book.h"

namespace durafin::reference {
namespace {

using namespace durafin::tables;

// The currency table holds only "usd" at rate 7.1. Any other currency code is therefore unknown,
// and 7.1 is the rate a new usd account's cash row should carry.
class NewFundAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        Record usd(table_def("bi"));
        usd.set_text("Code", "usd");
        usd.set_text("Rate", "7.1");
        b.db->insert(usd);
    }
    test::Book b;
    ScriptedPrompter p;
    StockList stocks{*b.db};
    Lookups lookups{*b.db, p, stocks};
};

TEST_F(NewFundAccountTest, ChecksTheBoxesInOrderBeforeWritingAnything) {
    struct Case {
        NewFundAccount a;
        const char* message;
    } cases[] = {
        {{"", "", "", "", ""}, "券商代码没有填好或选好，退出重来!"},
        {{"01", " ", "", "", ""}, "券商名没有填好,退出重来!"},
        {{"01", "国泰", "", "", "usd"}, "资金帐号没有填好,退出重来!"},
        {{"01", "国泰", "1001", "5", ""}, "货币没有选好,退出重来!"},
    };
    // Each case fills the boxes up to the one that is wrong: the broker code, then a broker name
    // that is only blank, then the account, then the currency. Together they show the order in
    // which the boxes are checked.
    for (const auto& c : cases) {
        p.expect_message(c.message);
        // A missing box shows its queued message and ends in Stopped.
        EXPECT_THROW(create_fund_account(*b.db, lookups, p, c.a), Stopped) << c.message;
    }
    // a bad amount or an unknown currency is a wrong value, refused with what is wrong
    struct Refused {
        NewFundAccount a;
        const char* says;
    } refused[] = {
        {{"01", "国泰", "1001", "5万", "usd"}, "现金数量: 不是数字: \"5万\""},
        {{"01", "国泰", "1001", "1e39", "usd"}, "现金数量: 数值超出范围: \"1e39\""},
        {{"01", "国泰", "1001", "5", "eur"},
         "货币没有选好,退出重来! 货币代码\"eur\"不在货币定义表中, 可用的货币代码: usd"},
    };
    // Amounts and currencies that are present but wrong throw std::invalid_argument instead.
    // Reaching ADD_FAILURE means nothing was thrown. The unknown-currency text lists the codes
    // that are in the currency table.
    for (const auto& c : refused) {
        try {
            create_fund_account(*b.db, lookups, p, c.a);
            ADD_FAILURE() << c.says;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.says);
        }
    }
    // No holdings row and no account-currency row exist after any refusal, so every check runs
    // before the first write.
    EXPECT_EQ(b.db->count(table_def("tr2")), 0);
    EXPECT_EQ(b.db->count(table_def("zh_bi")), 0);
}

TEST_F(NewFundAccountTest, CreatesTheCurrencyAndCashRows) {
    p.expect_message("资金帐户建立成功。");
    // The amount is empty and the currency is in upper case. The cash row still gets amount 0, and
    // the account's currency reads back as lower-case "usd".
    create_fund_account(*b.db, lookups, p, {"02", "华泰", "2001", "", "USD"});
    auto rows = load_rows<Tr2Row>(*b.db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, "xj");
    EXPECT_EQ(rows[0].wth, "");
    EXPECT_DOUBLE_EQ(rows[0].price1, 1);  // cash is worth its amount
    EXPECT_DOUBLE_EQ(rows[0].price2, 1);
    EXPECT_EQ(rows[0].bs, 1);
    EXPECT_DOUBLE_EQ(rows[0].zk_rate, 1);
    EXPECT_EQ(rows[0].lx, "xj");
    EXPECT_EQ(rows[0].name, "现金");
    EXPECT_EQ(rows[0].lxm, "现金");
    EXPECT_EQ(rows[0].qs, "华泰");
    EXPECT_DOUBLE_EQ(rows[0].amt, 0);
    EXPECT_NEAR(rows[0].birate, 7.1, 1e-6);  // the new currency row already counts
    EXPECT_EQ(lookups.zjzh_to_bi("02", "2001"), "usd");
}

TEST_F(NewFundAccountTest, AnAccountWithAnyRowIsRefused) {
    b.add("", "02", "2001", "600000", 100);  // a position, no cash row
    p.expect_message("资金帐户已经存在，放弃建立。");
    // Every box here is valid; the single existing position in 02/2001 is enough to refuse the
    // account.
    EXPECT_THROW(create_fund_account(*b.db, lookups, p, {"02", "华泰", "2001", "100", "usd"}), Stopped);
    EXPECT_EQ(b.db->count(table_def("tr2")), 1);
    EXPECT_EQ(b.db->count(table_def("zh_bi")), 0);
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::reference
