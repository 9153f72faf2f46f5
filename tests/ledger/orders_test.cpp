// Orders entered by hand and their settlement: pending and frozen-funds rows, order
// numbers, cancel, and the close-out of sells against open lots with the cash movement.
#include <gtest/gtest.h>

#include "core/ledger/orders.h"
#include "support/ledger_fixture.h"

namespace durafin::ledger {
namespace {

using tables::Tr2Row;

class OrdersTest : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "lx", {{"Lx", "a"}, {"Lxm", "A股"}, {"Sxf_rate", "0.003"}, {"Yhs_rate", "0.0045"},
                          {"Zk_rate", "0.8"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "lx", {{"Lx", "f"}, {"Lxm", "期货"}, {"Sxf_rate", "0.0002"}, {"Bzj_rate", "0.1"},
                          {"Oversell", "1"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        test::add_row(*b.db, "allstocks", {{"CODE", "600000"}, {"NAME", "浦发银行"}, {"PRICE", "10"}});
        cash = b.add("", "01", "1001", "xj", 50000);
    }

    OrderFields fields(const std::string& qty, const std::string& price = "10", const std::string& wth = "",
                       const std::string& gddm = "A1") {
        OrderFields f;
        f.qsdm = "01", f.zjzh = "1001", f.gddm = gddm, f.code = "600000", f.lx = "a";
        f.quantity = qty, f.price = price, f.wth = wth, f.trade_date = "2026-12-11";
        f.order_date = Date(2026, 12, 11);
        return f;
    }
    Tr2Row lot(double amt, double price1, Date date1, const std::string& gddm = "A1") {
        Tr2Row r;
        r.qsdm = "01", r.zjzh = "1001", r.gddm = gddm, r.code = "600000", r.lx = "a", r.bs = 1;
        r.amt = amt, r.price1 = price1, r.date1 = date1, r.name = "浦发银行";
        tables::save_row(*b.db, r);
        return r;
    }
    std::string buy(const OrderFields& f) {
        p.expect_message(kBuyDone);
        return orders.buy(f);
    }
    std::string sell(const OrderFields& f) {
        p.expect_message(kSellDone);
        return orders.sell(f);
    }
    void confirm(OrderFields f, const std::string& wth, const std::string& signed_qty) {
        f.wth = wth, f.quantity = signed_qty;
        p.expect_message("确认成交处理成功,按OK继续！(左手按空格键选择亦可)");
        orders.confirm(f);
    }
    Tr2Row reread(const Tr2Row& r) { return Tr2Row::from_record(*b.db->read(Tr2Row::def(), r.row_id)); }
    std::vector<Tr2Row> rows(const std::string& order) { return tables::load_rows<Tr2Row>(*b.db, order); }
    std::vector<Tr2Row> where(const std::string& wth) {
        std::vector<Tr2Row> out;
        for (const Tr2Row& r : rows(tables::kNaturalOrder))
            if (r.wth == wth) out.push_back(r);
        return out;
    }

    Tr2Row cash;
};

TEST_F(OrdersTest, BuyWritesThePendingAndFrozenRowsAndSettlesIntoAHolding) {
    std::string wth = buy(fields("100"));
    EXPECT_EQ(wth, "26121109311");
    auto pending = where(wth);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_DOUBLE_EQ(pending[0].amt, 100);
    EXPECT_EQ(pending[0].name, "浦发银行");
    EXPECT_EQ(pending[0].date1, Date(2026, 12, 11));
    EXPECT_FLOAT_EQ(static_cast<float>(pending[0].zk_rate), 0.8f);
    EXPECT_EQ(pending[1].code, "xj");
    EXPECT_EQ(pending[1].cj_dh, "冻结资金");
    EXPECT_DOUBLE_EQ(pending[1].amt, -1000);

    confirm(fields("100"), wth, "100");
    EXPECT_TRUE(where(wth).empty());
    Tr2Row held = rows("No_PC").front();
    EXPECT_EQ(held.code, "600000");
    EXPECT_EQ(held.cj_dh, wth);
    EXPECT_DOUBLE_EQ(held.amt, 100);
    EXPECT_DOUBLE_EQ(held.price1, 10);
    EXPECT_DOUBLE_EQ(reread(cash).amt, 50000 - 1007.5);
    EXPECT_TRUE(p.all_used());
}

TEST_F(OrdersTest, SellClosesTheLotAndStoresNegativeFees) {
    Tr2Row held = lot(100, 9, Date(2026, 1, 5));
    std::string wth = sell(fields("100"));
    EXPECT_EQ(wth, "1211093105");
    auto pending = where(wth);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_DOUBLE_EQ(pending[0].amt, -100);
    EXPECT_DOUBLE_EQ(pending[1].amt, 1000);  // frozen funds of a sell are positive

    confirm(fields("100"), wth, "-100");
    Tr2Row closed = reread(held);
    EXPECT_EQ(closed.wth, "P2026121100");
    EXPECT_DOUBLE_EQ(closed.price2, 10);
    EXPECT_EQ(closed.date2, Date(2026, 12, 11));
    EXPECT_EQ(closed.cj_dh, wth);
    auto closed_view = rows("For_PC");
    ASSERT_EQ(closed_view.size(), 2u);
    const Tr2Row& sold = closed_view[0].row_id == held.row_id ? closed_view[1] : closed_view[0];
    EXPECT_DOUBLE_EQ(sold.amt, -100);
    EXPECT_DOUBLE_EQ(sold.cost1, -1000);
    EXPECT_DOUBLE_EQ(sold.sxf, -3);
    EXPECT_DOUBLE_EQ(sold.yhs, -4.5);
    EXPECT_DOUBLE_EQ(reread(cash).amt, 50000 + 992.5);
}

TEST_F(OrdersTest, SellMatchesAnExactLotFirstOtherwiseSplitsInHoldingsOrder) {
    struct Case {
        const char* sold;
        double open_left;  // quantity left open afterwards
        int closed_rows;   // closed holding rows, besides the sell row
    } cases[] = {{"300", 300, 2}, {"500", 100, 1}, {"600", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sold);
        b.db->empty(Tr2Row::def());
        cash = b.add("", "01", "1001", "xj", 50000);
        Tr2Row small = lot(100, 8, Date(2026, 1, 5));
        Tr2Row large = lot(500, 9, Date(2026, 3, 2));
        lot(1000, 7, Date(2025, 1, 1), "B9");  // another shareholder code: never matched
        std::string wth = sell(fields(c.sold));
        confirm(fields(c.sold), wth, std::string("-") + c.sold);
        double open = 0;
        Tr2Row rest;
        for (const Tr2Row& r : rows("No_PC"))
            if (r.gddm == "A1" && r.code == "600000") open += r.amt, rest = r;
        EXPECT_DOUBLE_EQ(open, c.open_left);
        EXPECT_EQ(static_cast<int>(rows("For_PC").size()), c.closed_rows + 1);
        if (std::string(c.sold) == "300") {  // the split part keeps the old price and date
            EXPECT_DOUBLE_EQ(rest.price1, 9);
            EXPECT_EQ(rest.date1, Date(2026, 3, 2));
            EXPECT_DOUBLE_EQ(rest.price2, 10);
            EXPECT_DOUBLE_EQ(reread(large).amt, 200);
            EXPECT_EQ(reread(small).wth, "P2026121100");
        }
        if (std::string(c.sold) == "500") {
            EXPECT_EQ(reread(small).wth, "");
        }
    }
}

TEST_F(OrdersTest, ASellBeyondTheHoldingsLeavesAnOversoldOrder) {
    lot(100, 9, Date(2026, 1, 5));
    lot(1000, 7, Date(2025, 1, 1), "B9");
    std::string wth = sell(fields("300"));
    OrderFields f = fields("300");
    f.wth = wth, f.quantity = "-300";
    p.expect_message("01 A1 600000多空参数为1的持仓数量不足, 卖出多余记录将被移入平仓文件(在手工处理窗口选<看平仓文件>可见并修改)。此记录将带有0???.");
    p.expect_message("确认成交处理成功,按OK继续！(左手按空格键选择亦可)");
    orders.confirm(f);
    auto oversold = where("0???");
    ASSERT_EQ(oversold.size(), 2u);
    EXPECT_DOUBLE_EQ(oversold[0].amt, -200);
    EXPECT_DOUBLE_EQ(oversold[1].amt, 2000);  // the rest's value is frozen, not value x price
    EXPECT_EQ(oversold[1].cj_dh, "冻结资金");
    // only the 100 matched bring cash: 1000 less 0.75 % fees
    EXPECT_DOUBLE_EQ(reread(cash).amt, 50000 + 992.5);
}

TEST_F(OrdersTest, OrderNumbersOfBuysInOneMinuteDifferByTheCounter) {
    std::vector<std::string> numbers;
    for (int i = 0; i < 10; ++i) numbers.push_back(buy(fields("100")));
    EXPECT_EQ(numbers[0], "26121109311");
    EXPECT_EQ(numbers[1], "26121109312");
    EXPECT_EQ(numbers[9], "26121109311");  // "…10" cut to the 11 characters of the field
    EXPECT_EQ(orders.counter(), 11);
    EXPECT_EQ(buy(fields("100", "10", "abc")), "abc");  // a typed number is kept
    EXPECT_EQ(orders.counter(), 12);
}

TEST_F(OrdersTest, SecondSettlementOfTheSameNumberAsksFirst) {
    buy(fields("100", "10", "77"));
    confirm(fields("100"), "77", "100");
    buy(fields("100", "10", "77"));
    const std::string before = test::dump_tr2(*b.db);
    OrderFields f = fields("100", "10", "77");
    p.expect_question("此记录和一个已平仓结算记录相同(可用取消委托删除未平仓记录，也可进入手工处理窗口删除已平仓记录）,放弃本次平仓结算？",
                      true);
    EXPECT_THROW(orders.confirm(f), Stopped);
    EXPECT_EQ(test::dump_tr2(*b.db), before);
    EXPECT_TRUE(p.all_used());
}

TEST_F(OrdersTest, ZeroQuantityCancelsAndCancelAsksForAMissingFrozenRow) {
    std::string wth = buy(fields("100"));
    OrderFields f = fields("0");
    f.wth = wth;
    p.expect_message("数量为零，简单删除!");
    p.expect_message(kCancelDone);
    orders.confirm(f);
    EXPECT_TRUE(where(wth).empty());

    wth = buy(fields("100"));
    tables::delete_row(*b.db, where(wth)[1]);
    f.wth = wth;
    p.expect_question(kFrozenMissing, false);
    EXPECT_THROW(orders.cancel(f), Stopped);
    EXPECT_EQ(where(wth).size(), 1u);
    p.expect_question(kFrozenMissing, true);
    p.expect_message(kCancelDone);
    orders.cancel(f);
    EXPECT_TRUE(where(wth).empty());

    f.wth = "";
    p.expect_message(kNoOrderNumber);
    EXPECT_THROW(orders.cancel(f), Stopped);
    EXPECT_TRUE(p.all_used());
}

TEST_F(OrdersTest, BadFieldsAndUnknownOrdersChangeNothing) {
    p.expect_message(kNoCode);
    OrderFields f = fields("100");
    f.code = " ";
    EXPECT_THROW(orders.buy(f), Stopped);
    for (auto [qty, price, date] : {std::tuple{"1oo", "10", "2026-12-11"}, {"100", "", "2026-12-11"},
                                    {"100", "10", "2026-13-11"}}) {
        OrderFields g = fields(qty, price);
        g.trade_date = date;
        EXPECT_THROW(orders.buy(g), std::invalid_argument) << qty << price << date;
    }
    f = fields("100", "10", "555");
    p.expect_message(kOrderNotFound);
    EXPECT_THROW(orders.confirm(f), Stopped);
    EXPECT_EQ(rows(tables::kNaturalOrder).size(), 1u);
}

TEST_F(OrdersTest, AFailureInTheMiddleOfASettlementLeavesTheTableAsBefore) {
    lot(100, 8, Date(2026, 1, 5));
    lot(500, 9, Date(2026, 3, 2));
    std::string wth = sell(fields("300"));
    // The cash movement comes after the lots were closed and split; make it fail.
    b.db->sql().exec(
        "CREATE TEMP TRIGGER fail_cash BEFORE UPDATE ON tr2 WHEN old.CODE = 'xj' AND old.WTH = '' "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    const std::string before = test::dump_tr2(*b.db);
    OrderFields f = fields("300");
    f.wth = wth, f.quantity = "-300";
    EXPECT_THROW(orders.confirm(f), std::exception);
    EXPECT_EQ(test::dump_tr2(*b.db), before);
}

}  // namespace
}  // namespace durafin::ledger
