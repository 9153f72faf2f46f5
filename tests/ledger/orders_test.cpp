// Orders entered by hand and their settlement: pending and frozen-funds rows, order
// numbers, cancel, and the close-out of sells against open lots with the cash movement.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/ledger/order_form.h"
#include "core/ledger/orders.h"
#include "support/ledger_fixture.h"

namespace durafin::ledger {
namespace {

using tables::Tr2Row;

// The fixture has type "a" with fee, stamp-tax, discount and margin rates, and short-sellable type
// "f" with margin 0.1. It also has broker 01, stock 600000 at 10, and a 50000 cash row for account
// 1001, kept in cash to check its movements.
class OrdersTest : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "lx",
                      {{"Lx", "a"},
                       {"Lxm", "A股"},
                       {"Sxf_rate", "0.003"},
                       {"Yhs_rate", "0.0045"},
                       {"Zk_rate", "0.8"},
                       {"Bzj_rate", "1"}});
        test::add_row(*b.db, "lx",
                      {{"Lx", "f"}, {"Lxm", "期货"}, {"Sxf_rate", "0.0002"}, {"Bzj_rate", "0.1"}, {"Oversell", "1"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        test::add_row(*b.db, "allstocks", {{"CODE", "600000"}, {"NAME", "浦发银行"}, {"PRICE", "10"}});
        cash = b.add("", "01", "1001", "xj", 50000);
    }

    // This builds order fields for 600000 in account 1001 with trade and order date 2026-12-11.
    // Only the quantity, price, order number and shareholder code vary.
    OrderFields fields(const std::string& qty, const std::string& price = "10", const std::string& wth = "",
                       const std::string& gddm = "A1") {
        OrderFields f;
        f.qsdm = "01", f.zjzh = "1001", f.gddm = gddm, f.code = "600000", f.lx = "a";
        f.quantity = qty, f.price = price, f.wth = wth, f.trade_date = "2026-12-11";
        f.order_date = Date(2026, 12, 11);
        return f;
    }
    // This saves an open long lot (bs 1) and returns it, so tests can reread it after settlement.
    Tr2Row lot(double amt, double price1, Date date1, const std::string& gddm = "A1") {
        Tr2Row r;
        r.qsdm = "01", r.zjzh = "1001", r.gddm = gddm, r.code = "600000", r.lx = "a", r.bs = 1;
        r.amt = amt, r.price1 = price1, r.date1 = date1, r.name = "浦发银行";
        tables::save_row(*b.db, r);
        return r;
    }
    // Each helper registers the expected success message before the call, so an extra or missing
    // message fails the test.
    std::string buy(const OrderFields& f) {
        p.expect_message(kBuyDone);
        return orders.buy(f);
    }
    std::string sell(const OrderFields& f) {
        p.expect_message(kSellDone);
        return orders.sell(f);
    }
    // Confirm takes a signed quantity: positive settles a buy and negative settles a sell.
    void confirm(OrderFields f, const std::string& wth, const std::string& signed_qty) {
        f.wth = wth, f.quantity = signed_qty;
        p.expect_message("确认成交处理成功,按OK继续！(左手按空格键选择亦可)");
        orders.confirm(f);
    }
    std::vector<Tr2Row> rows(const std::string& order) { return tables::load_rows<Tr2Row>(*b.db, order); }
    // This returns the rows carrying the given order number, in natural order, so the order row
    // comes before its frozen-funds row.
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
    // The frozen funds of a buy are negative: 100 x 10 = 1000.
    EXPECT_DOUBLE_EQ(pending[1].amt, -1000);

    confirm(fields("100"), wth, "100");
    EXPECT_TRUE(where(wth).empty());
    Tr2Row held = rows("No_PC").front();
    EXPECT_EQ(held.code, "600000");
    // After settlement the order number moves into cj_dh of the new holding, and the pending rows
    // are gone.
    EXPECT_EQ(held.cj_dh, wth);
    EXPECT_DOUBLE_EQ(held.amt, 100);
    EXPECT_DOUBLE_EQ(held.price1, 10);
    // The buy costs 1000 plus a fee of 3 (0.003) plus tax of 4.5 (0.0045), or 1007.5 in all.
    EXPECT_DOUBLE_EQ(b.reread(cash).amt, 50000 - 1007.5);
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
    Tr2Row closed = b.reread(held);
    // The closed lot is marked with a "P…" number and takes the sell price and trade date as its
    // closing values.
    EXPECT_EQ(closed.wth, "P2026121100");
    EXPECT_DOUBLE_EQ(closed.price2, 10);
    EXPECT_EQ(closed.date2, Date(2026, 12, 11));
    EXPECT_EQ(closed.cj_dh, wth);
    // For_PC holds the closed lot and the sell row itself. The sell row is told apart by its row
    // id.
    auto closed_view = rows("For_PC");
    ASSERT_EQ(closed_view.size(), 2u);
    const Tr2Row& sold = closed_view[0].row_id == held.row_id ? closed_view[1] : closed_view[0];
    EXPECT_DOUBLE_EQ(sold.amt, -100);
    // The sell row stores its value and fees negative: -1000, -3 and -4.5.
    EXPECT_DOUBLE_EQ(sold.cost1, -1000);
    EXPECT_DOUBLE_EQ(sold.sxf, -3);
    EXPECT_DOUBLE_EQ(sold.yhs, -4.5);
    // Cash gains 1000 less 7.5 in fees.
    EXPECT_DOUBLE_EQ(b.reread(cash).amt, 50000 + 992.5);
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
        // This lot has shareholder code B9, so a sale under A1 never closes it.
        lot(1000, 7, Date(2025, 1, 1), "B9");  // another shareholder code: never matched
        std::string wth = sell(fields(c.sold));
        confirm(fields(c.sold), wth, std::string("-") + c.sold);
        double open = 0;
        Tr2Row rest;
        for (const Tr2Row& r : rows("No_PC"))
            if (r.gddm == "A1" && r.code == "600000") open += r.amt, rest = r;
        EXPECT_DOUBLE_EQ(open, c.open_left);
        // The sell row is in For_PC too, hence the extra row.
        EXPECT_EQ(static_cast<int>(rows("For_PC").size()), c.closed_rows + 1);
        if (std::string(c.sold) == "300") {  // the split part keeps the old price and date
            EXPECT_DOUBLE_EQ(rest.price1, 9);
            EXPECT_EQ(rest.date1, Date(2026, 3, 2));
            EXPECT_DOUBLE_EQ(rest.price2, 10);
            // The original row keeps the 200 closed, while a new row carries the 300 left open.
            EXPECT_DOUBLE_EQ(b.reread(large).amt, 200);
            EXPECT_EQ(b.reread(small).wth, "P2026121100");
        }
        if (std::string(c.sold) == "500") {
            EXPECT_EQ(b.reread(small).wth, "");
        }
    }
}

TEST_F(OrdersTest, ASellBeyondTheHoldingsLeavesAnOversoldOrder) {
    lot(100, 9, Date(2026, 1, 5));
    lot(1000, 7, Date(2025, 1, 1), "B9");
    std::string wth = sell(fields("300"));
    OrderFields f = fields("300");
    f.wth = wth, f.quantity = "-300";
    p.expect_message(
        "01 A1 600000多空参数为1的持仓数量不足, 卖出多余记录将被移入平仓文件(在手工处理窗口选<看平仓文件>可见并修改)。此记录将带有0???.");
    p.expect_message("确认成交处理成功,按OK继续！(左手按空格键选择亦可)");
    orders.confirm(f);
    auto oversold = where("0???");
    ASSERT_EQ(oversold.size(), 2u);
    EXPECT_DOUBLE_EQ(oversold[0].amt, -200);
    // 200 x 10 = 2000.
    EXPECT_DOUBLE_EQ(oversold[1].amt, 2000);  // the rest's value is frozen, not value x price
    EXPECT_EQ(oversold[1].cj_dh, "冻结资金");
    // only the 100 matched bring cash: 1000 less 0.75 % fees
    EXPECT_DOUBLE_EQ(b.reread(cash).amt, 50000 + 992.5);
}

// Cash moves by what the trade really brings: the margin share of the lots' cost plus their
// gain, less the margin share of the fees; each closed lot keeps its realised values.
TEST_F(OrdersTest, SettlementCashAndRealisedValues) {
    struct Lot {
        double amt, price1;
        int bs;
        const char* zjzh;
    };
    struct Case {
        const char* name;
        const char* lx;
        int bs;
        std::vector<Lot> lots;
        const char* sold;
        const char* price;
        double cash;                            // change of the account's cash row
        double cost1, cost2, sxf, yhs, income;  // the first closed lot
        double open_left;                       // quantity of the security still open
    } cases[] = {
        // 100 x 10 less 0.75 % fees, as for any stock sale
        {"stock long", "a", 1, {{100, 9, 1, "1001"}}, "100", "10", 992.5, 900, 1000, 2.7, 4.05, 93.25, 0},
        // margin 0.1: 0.1 x 7600 back plus the gain of 200, less 0.1 x 1.56 fees
        {"futures long", "f", 1, {{2, 3800, 1, "1001"}}, "2", "3900", 959.844, 760, 960, 0.152, 0, 199.848, 0},
        // a short gains the fall: 0.1 x 3600 + 100 - 0.1 x 0.7
        {"futures short", "f", -1, {{1, 3600, -1, "1001"}}, "1", "3500", 459.93, 360, 460, 0.072, 0, 99.928, 0},
        // 2 of a short lot of 3 held in another fund account: the rest stays there
        {"short split", "f", -1, {{3, 3600, -1, "1002"}}, "2", "3500", 919.86, 720, 920, 0.144, 0, 199.856, 1},
        // an exact lot is found by its 32-bit quantity, before the older lot of 100
        {"exact lot",
         "a",
         1,
         {{100, 9, 1, "1001"}, {1234.56, 9, 1, "1001"}},
         "1234.56",
         "10",
         12253.008,
         11111.041,
         12346,
         33.333,
         49.9997,
         1151.627,
         100},
        // only the 100 held bring cash; the other 200 stay pending as "0???"
        {"shortage", "a", 1, {{100, 9, 1, "1001"}}, "300", "10", 992.5, 900, 1000, 2.7, 4.05, 93.25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.db->empty(Tr2Row::def());
        cash = b.add("", "01", "1001", "xj", 50000);
        for (const Lot& l : c.lots) {
            Tr2Row r;
            r.qsdm = "01", r.zjzh = l.zjzh, r.gddm = "A1", r.code = "600000", r.lx = c.lx, r.bs = l.bs;
            r.amt = l.amt, r.price1 = l.price1, r.date1 = Date(2026, 1, 5), r.birate = 7.1, r.note = "原批";
            tables::save_row(*b.db, r);
        }
        OrderFields f = fields(c.sold, c.price);
        f.lx = c.lx, f.bs = c.bs;
        const std::string wth = sell(f);
        f.wth = wth, f.quantity = std::string("-") + c.sold;
        if (std::string(c.name) == "shortage")
            p.expect_message(
                "01 A1 600000多空参数为1的持仓数量不足, 卖出多余记录将被移入平仓文件(在手工处理窗口选<看平仓文件>可见并修改)。此记录将带有0???.");
        p.expect_message("确认成交处理成功,按OK继续！(左手按空格键选择亦可)");
        orders.confirm(f);
        // The tolerance absorbs floating error in the margin and fee products, such as 959.844.
        EXPECT_NEAR(b.reread(cash).amt - 50000, c.cash, 0.001);
        std::vector<Tr2Row> closed;
        for (const Tr2Row& r : rows("For_PC"))
            if (r.amt > 0) closed.push_back(r);
        ASSERT_FALSE(closed.empty());
        std::sort(closed.begin(), closed.end(), [](auto& x, auto& y) { return x.row_id < y.row_id; });
        // Sorting by row id puts the lot closed last at the back: the split part in the split
        // case, and the exact 1234.56 lot.
        const Tr2Row& lot = closed.back();  // the last lot closed: the split or exact one
        EXPECT_NEAR(lot.cost1, c.cost1, 0.001);
        EXPECT_DOUBLE_EQ(lot.cost2, c.cost2);
        EXPECT_NEAR(lot.sxf, c.sxf, 0.001);
        EXPECT_NEAR(lot.yhs, c.yhs, 0.001);
        EXPECT_NEAR(lot.income, c.income, 0.001);
        // inc is income as a percentage of cost1. For the stock case, 93.25 x 100 / 900 gives
        // about 10.36.
        EXPECT_NEAR(lot.inc, c.income * 100 / c.cost1, 0.001);
        double open = 0;
        for (const Tr2Row& r : rows("No_PC"))
            if (r.code == "600000" && r.wth.empty()) {
                open += r.amt;
                // In the split case the rest stays in account 1002, although the order and the
                // cash are in 1001.
                EXPECT_EQ(r.zjzh, c.lots.back().zjzh);  // a split keeps the lot's own fields
                EXPECT_EQ(r.note, "原批");
                EXPECT_FLOAT_EQ(static_cast<float>(r.birate), 7.1f);
                EXPECT_EQ(r.bs, c.bs);
            }
        EXPECT_NEAR(open, c.open_left, 1e-9);
        EXPECT_TRUE(p.all_used());
    }
}

TEST_F(OrdersTest, ABuyAndSellOfFuturesBringTheirProfitIntoCash) {
    struct Case {
        int bs;
        const char *open, *close;
        double net;
    } cases[] = {{1, "3800", "3900", 199.692}, {-1, "3600", "3500", 99.858}};
    for (const Case& c : cases) {
        b.db->empty(Tr2Row::def());
        cash = b.add("", "01", "1001", "xj", 50000);
        OrderFields f = fields(c.bs == 1 ? "2" : "1", c.open);
        f.lx = "f", f.bs = c.bs;
        // The buy is confirmed with its positive quantity, and the sell with the same quantity
        // made negative.
        confirm(f, buy(f), f.quantity);
        OrderFields g = fields(f.quantity, c.close);
        g.lx = "f", g.bs = c.bs;
        confirm(g, sell(g), "-" + g.quantity);
        EXPECT_NEAR(b.reread(cash).amt - 50000, c.net, 0.001) << c.bs;
    }
}

TEST_F(OrdersTest, CashIsBookedOnThePlainCashRowNeverOnFrozenFunds) {
    // With the cash row deleted, settlement has to create one.
    tables::delete_row(*b.db, cash);
    const std::string first = buy(fields("100"));
    const std::string second = buy(fields("50"));
    p.expect_message("没找到相应的现金记录, 已插入一个新的现金记录！");
    confirm(fields("50"), second, "50");
    std::optional<Tr2Row> made = cash_row(*b.db, "01", "1001");
    ASSERT_TRUE(made);
    // 500 plus a fee of 1.5 plus tax of 2.25 gives -503.75.
    EXPECT_DOUBLE_EQ(made->amt, -503.75);
    EXPECT_DOUBLE_EQ(made->price1, 1);
    EXPECT_DOUBLE_EQ(made->price2, 1);
    EXPECT_EQ(made->lxm, "现金");
    EXPECT_EQ(where(first)[1].amt, -1000);  // the other order's frozen funds are untouched
    p.expect_message(kCancelDone);
    OrderFields f = fields("100");
    f.wth = first;
    orders.cancel(f);
    EXPECT_DOUBLE_EQ(b.reread(*made).amt, -503.75);  // cancelling it leaves the cash
    EXPECT_TRUE(p.all_used());
}

TEST_F(OrdersTest, GeneratedOrderNumbersAreNeverTakenTwice) {
    std::vector<std::string> numbers;
    // Each buy in the same second takes the next free number from the window's counter.
    for (int i = 0; i < 10; ++i) numbers.push_back(buy(fields("100")));
    EXPECT_EQ(numbers[0], "26121109311");
    EXPECT_EQ(numbers[1], "26121109312");
    // "…10" cut to the 11 characters of the field is "…1", taken: the next free number
    EXPECT_EQ(numbers[9], "26121109320");
    // The counter stands one past the ten numbers given.
    EXPECT_EQ(orders.counter(), 11);
    // A typed number is used as it stands and is not checked against the others, yet the counter
    // still advances.
    EXPECT_EQ(buy(fields("100", "10", "abc")), "abc");  // a typed number is kept
    EXPECT_EQ(buy(fields("100", "10", "abc")), "abc");
    EXPECT_EQ(orders.counter(), 13);
    // A new window (a new counter), and sells in the same second: a settled number (kept
    // as the deal number of a holding) is not given again either.
    Orders other(*b.db, lookups, stocks, p, clock);
    // Settling numbers[0] moves it from the order rows into a holding's cj_dh.
    confirm(fields("100"), numbers[0], "100");
    p.expect_message(kBuyDone);
    // This shows that the check also reads settled numbers.
    EXPECT_EQ(other.buy(fields("100")), "26121109321");  // …311 to …320 are taken
    lot(100, 9, Date(2026, 1, 5));
    EXPECT_EQ(sell(fields("10")), "1211093105");
    EXPECT_EQ(sell(fields("10")), "1211093106");
    std::set<std::string> all;
    for (const Tr2Row& r : rows(tables::kNaturalOrder))
        if (r.code != "xj" && !(r.wth + r.cj_dh).empty()) all.insert(r.wth.empty() ? r.cj_dh : r.wth);
    EXPECT_EQ(all.size(), 14u);  // 15 orders, "abc" typed twice
}

TEST_F(OrdersTest, SecondSettlementOfTheSameNumberAsksFirst) {
    // Number 77 is settled once, then typed again for a new order.
    buy(fields("100", "10", "77"));
    confirm(fields("100"), "77", "100");
    buy(fields("100", "10", "77"));
    const std::string before = test::dump_tr2(*b.db);
    OrderFields f = fields("100", "10", "77");
    p.expect_question(
        "此记录和一个已平仓结算记录相同(可用取消委托删除未平仓记录，也可进入手工处理窗口删除已平仓记录）,放弃本次平仓结算？",
        true);
    // Answering yes to abandon stops the confirm with Stopped, and the table dump stays
    // byte-identical.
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
    // Confirming a quantity of 0 deletes both pending rows, as a cancel does.
    orders.confirm(f);
    EXPECT_TRUE(where(wth).empty());

    wth = buy(fields("100"));
    // This removes the frozen-funds row, leaving the order row alone.
    tables::delete_row(*b.db, where(wth)[1]);
    f.wth = wth;
    p.expect_question(kFrozenMissing, false);
    // Answering no stops the cancel and keeps the order row, while answering yes deletes it
    // anyway.
    EXPECT_THROW(orders.cancel(f), Stopped);
    EXPECT_EQ(where(wth).size(), 1u);
    p.expect_question(kFrozenMissing, true);
    p.expect_message(kCancelDone);
    orders.cancel(f);
    EXPECT_TRUE(where(wth).empty());

    // With no order number, the cancel stops before touching any row.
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
    for (auto [qty, price, date] :
         {std::tuple{"1oo", "10", "2026-12-11"}, {"100", "", "2026-12-11"}, {"100", "10", "2026-13-11"}}) {
        OrderFields g = fields(qty, price);
        g.trade_date = date;
        EXPECT_THROW(orders.buy(g), std::invalid_argument) << qty << price << date;
    }
    f = fields("100", "10", "555");
    p.expect_message(kOrderNotFound);
    EXPECT_THROW(orders.confirm(f), Stopped);
    // Only the fixture's cash row remains.
    EXPECT_EQ(rows(tables::kNaturalOrder).size(), 1u);
}

TEST_F(OrdersTest, AnOrderAndItsRecalculationAreOneCommand) {
    // an unexpected failure of the recalculation undoes the order too
    b.db->sql().exec(
        "CREATE TEMP TRIGGER fail_total BEFORE INSERT ON tr2 WHEN new.CODE = 'zzc' "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    const std::string before = test::dump_tr2(*b.db);
    p.expect_message(kBuyDone);
    EXPECT_THROW(with_recalculation(holdings, [&] { orders.buy(fields("100")); }), std::exception);
    EXPECT_EQ(test::dump_tr2(*b.db), before);
    b.db->sql().exec("DROP TRIGGER fail_total");
    // a documented stop of the recalculation shows its message and the order stands
    Tr2Row untyped = b.add("", "01", "1001", "600001", 100);
    untyped.lx.clear();
    tables::save_row(*b.db, untyped);
    p.expect_message(kBuyDone);
    p.expect_message(kEmptyTypeStop);
    std::string wth;
    with_recalculation(holdings, [&] { wth = orders.buy(fields("100")); });
    EXPECT_EQ(where(wth).size(), 2u);
    EXPECT_TRUE(p.all_used());
}

TEST_F(OrdersTest, AStoredInfinityIsReportedByFieldAndRow) {
    Tr2Row held = lot(100, 9, Date(2026, 1, 5));
    // The literal 9e999 overflows to infinity in the stored PRICE2.
    b.db->sql().exec("UPDATE tr2 SET PRICE2 = 9e999 WHERE rowid = " + std::to_string(held.row_id));
    try {
        holdings.up_calc();
        ADD_FAILURE() << "recalculated over an infinity";
    } catch (const tables::FieldValueError& e) {
        // The error names the table, the row id and the field.
        EXPECT_EQ(std::string(e.what()),
                  "表tr2.dbf第" + std::to_string(held.row_id) + "号记录的字段PRICE2不是有效的数值: INF");
    }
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
