// The main window's lists: master by code or account, a detail that follows the master and
// never shows closed rows, the pending-order view and the order window's request.
#include <gtest/gtest.h>

#include "core/shell/holdings_view.h"
#include "support/book.h"

namespace durafin::shell {
namespace {

class HoldingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        lot("", "01", "1001", "600000", 500, 10.0, 10.8, 1);
        lot("", "01", "1001", "600036", 300, 15.0, 14.0, 1);
        lot("", "02", "2001", "600000", 100, 9.0, 10.8, 1);
        lot("P2011010500", "01", "1001", "600000", 200, 9.5, 11.0, 1);
        lot("", "02", "2001", "IF1", 1, 3000, 3100, -1);
        b.add("", "01", "1001", "xj", 50000);
    }
    // bs 1 is long and -1 short (IF1 gives long_side false). cost1 and cost2 are the quantity
    // times each price.
    void lot(const char* wth, const char* qsdm, const char* zjzh, const char* code, double amt, double p1, double p2,
             int bs) {
        tables::Tr2Row r;
        r.wth = wth, r.qsdm = qsdm, r.zjzh = zjzh, r.code = code, r.amt = amt, r.price1 = p1, r.price2 = p2;
        r.bs = bs, r.lx = "a", r.gddm = "A1", r.qs = "国泰";
        r.cost1 = amt * p1, r.cost2 = amt * p2;
        tables::save_row(*b.db, r);
    }
    // Each detail row as "broker code|order number|code".
    std::vector<std::string> detail_marks() {
        std::vector<std::string> v;
        for (size_t i = 0; i < view.detail().rows.size(); ++i)
            v.push_back(view.detail().text(i, "券商代码") + "|" + view.detail().text(i, "委托号") + "|" +
                        view.detail().text(i, "代码"));
        return v;
    }

    test::Book b;
    // Declared after b, so the book's database exists when the view is built on it.
    HoldingsView view{*b.db};
    ScriptedPrompter p;
};

TEST_F(HoldingsViewTest, ByCodeTheDetailFollowsTheMasterAndSkipsClosedRows) {
    view.up_open();
    const auto& m = view.master();
    ASSERT_EQ(m.rows.size(), 4u);  // 600000, 600036, IF1, xj in code-point order
    EXPECT_EQ(m.text(0, "CODE"), "600000");
    EXPECT_DOUBLE_EQ(m.number(0, "数量"), 600);  // the closed 200 are not counted
    // The two open lots times price2: (500 + 100) × 10.8 = 6480.
    EXPECT_DOUBLE_EQ(m.number(0, "市值"), 6480);
    EXPECT_EQ(m.text(2, "CODE"), "IF1");
    EXPECT_EQ(view.master_titles().first, "代码");
    // Master row 0 is 600000. Its detail shows only the two open lots, without the closed one.
    EXPECT_EQ(detail_marks(), (std::vector<std::string>{"01||600000", "02||600000"}));
    view.set_master_row(1);
    EXPECT_EQ(detail_marks(), (std::vector<std::string>{"01||600036"}));
}

TEST_F(HoldingsViewTest, ByAccountTheDetailTakesBrokerAndFundAccount) {
    view.set_choice(DisplayChoice::ByAccount);
    // Two masters, 01/1001 and 02/2001. Row 1 selects every lot of account 2001.
    ASSERT_EQ(view.master().rows.size(), 2u);
    EXPECT_EQ(view.master_titles(), (std::pair<std::string, std::string>{"券商代码", "资金账号"}));
    view.set_master_row(1);
    EXPECT_EQ(detail_marks(), (std::vector<std::string>{"02||600000", "02||IF1"}));
}

TEST_F(HoldingsViewTest, PendingChoiceWithoutOrdersFallsBackWithItsMessage) {
    view.up_open();
    view.set_choice(DisplayChoice::Pending);
    EXPECT_TRUE(view.detail().rows.empty());
    EXPECT_EQ(view.master_titles().first, "代码");  // remembered from the previous choice
    p.expect_message("明细表是空的，没有成交待确认记录；下面将按股票代码显示。");
    // With nothing pending, the request shows the message, yields no request, and switches the
    // choice back to ByCode.
    EXPECT_FALSE(view.order_request(0, p));
    EXPECT_EQ(view.choice(), DisplayChoice::ByCode);
    EXPECT_TRUE(p.all_used());
}

TEST_F(HoldingsViewTest, OrderRequestsConfirmPendingOrdersAndStartNewOnes) {
    lot("2612110931", "01", "1001", "601398", 1000, 5.1, 5.3, 1);
    // The frozen cash that goes with the pending buy: 1000 × 5.1 = 5100.
    b.add("2612110931", "01", "1001", "xj", -5100, "冻结资金");
    view.set_choice(DisplayChoice::ByAccount);
    view.set_choice(DisplayChoice::Pending);
    EXPECT_EQ(view.master_titles().first, "券商代码");
    ASSERT_EQ(detail_marks(), (std::vector<std::string>{"01|2612110931|601398"}));
    view.set_master_row(1);  // the pending list does not follow the master
    EXPECT_EQ(view.detail().rows.size(), 1u);
    // A pending row yields a confirmation request with its quantity and price1.
    auto pending = view.order_request(0, p);
    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->confirm);
    EXPECT_DOUBLE_EQ(pending->price, 5.1);
    EXPECT_DOUBLE_EQ(pending->amt, 1000);

    view.set_choice(DisplayChoice::ByCode);
    // The pending 601398 now sorts before IF1 in the master, moving IF1 to row 3.
    view.set_master_row(3);  // IF1, short
    // An open lot yields a new order on its side, priced at price2, with its account and broker.
    auto open = view.order_request(0, p);
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->confirm);
    EXPECT_FALSE(open->long_side);
    EXPECT_DOUBLE_EQ(open->price, 3100);
    EXPECT_EQ(open->zjzh, "2001");
    EXPECT_EQ(open->qs, "国泰");
}

}  // namespace
}  // namespace durafin::shell
