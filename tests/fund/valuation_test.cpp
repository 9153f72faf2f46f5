// The withdrawable value of an investment by its type, in 32-bit working values, and calc
// over a small ledger: open investments valued at the last row's price, the open rows
// normalised, market and settled rows left alone.
#include <gtest/gtest.h>

#include <cmath>

#include "core/common/numbers.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/valuation.h"
#include "support/ledger_fixture.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

class ValuationTest : public test::LedgerTest {
protected:
    void add_type(const std::string& code, std::vector<std::pair<const char*, std::string>> fields) {
        fields.insert(fields.begin(), {"Xabc", code});
        test::add_row(*b.db, "tzlx", fields);
    }
    Fund2Row investment(const std::string& xabc, Date dt, double price = 1.0, double unit = 1000, double input = 1000) {
        Fund2Row r;
        r.dt = dt, r.pycode = "zs", r.name = "张三", r.xabc = xabc, r.price = price, r.unit = unit, r.input = input;
        r.b1 = "b";
        return r;
    }
    Fund2Row saved(Fund2Row r) {
        tables::save_row(*b.db, r);
        return r;
    }

    const Date bought{2025, 12, 1};
};

TEST_F(ValuationTest, OutMoneyByTypeInThirtyTwoBits) {
    add_type("y", {});
    add_type("g", {{"C5", "1"}, {"E9", "10"}, {"E10", "100"}});
    add_type("h", {{"C5", "1"}, {"E9", "10"}, {"E10", "50"}});
    add_type("c", {{"C2", "1"}, {"E3", "10"}, {"E4", "20"}});
    add_type("k", {{"C2", "1"}, {"E3", "10"}, {"E4", "20"}, {"C3", "1"}, {"E5", "20"}, {"E6", "10"}, {"C8", "1"}});
    add_type("n", {{"C2", "1"}, {"E3", "10"}, {"E4", "20"}, {"C3", "1"}, {"E5", "20"}, {"E6", "10"}});
    add_type("t", {{"C2", "1"},
                   {"E3", "10"},
                   {"E4", "20"},
                   {"C3", "1"},
                   {"E5", "20"},
                   {"E6", "10"},
                   {"C4", "1"},
                   {"E7", "25"},
                   {"E8", "10"},
                   {"C8", "1"}});
    add_type("u", {{"C2", "1"}, {"E3", "10"}, {"E4", "20"}, {"C4", "1"}, {"E7", "25"}, {"E8", "10"}});
    add_type("m", {{"C5", "1"}, {"E9", "5"}, {"E10", "100"}, {"C2", "1"}, {"E3", "6"}, {"E4", "20"}});
    add_type("f", {{"C1", "1"}, {"E2", "1.5"}, {"C9", "1"}, {"E12", "0.5"}});
    add_type("d", {{"C1", "1"}, {"E2", "1.5"}});
    const TypeTable types(*b.db);
    const Valuation v(types, p);
    struct Case {
        const char* what;
        const char* xabc;
        int days;
        float a;
        double dmoney;
    } cases[] = {
        {"the default type: market value whatever the time", "Y", 3000, 1.25f, 1250},
        {"guarantee 10%, loss made good in full", "g", 365, 0.95f, 1100},
        {"guarantee 10%, half the shortfall made good", "h", 365, 0.95f, 1025},
        {"commission above a floor scaled to half a year", "c", 182, 1.3f, 1250},
        {"second floor kept at one year", "k", 182, 1.3f, 1240},
        {"second floor scaled without the switch", "n", 182, 1.3f, 1230},
        {"third tier", "t", 182, 1.3f, 1235},
        {"third tier ignored without the second", "u", 182, 1.3f, 1250},
        {"guarantee met, then commission", "m", 365, 1.3f, 1252},
        // 1183.5 - 6.0000002 is 1177.5 in 32 bits (1177.49999976 in 64): halves to even.
        {"fixed fee per day and withdrawal fee", "f", 365, 1.2f, 1178},
        {"fixed fee for a date before the investment is nothing", "d", -30, 1.2f, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fund2Row r = investment(c.xabc, bought);
        ASSERT_TRUE(v.out_money(r, c.a, bought.plus_days(c.days)));
        EXPECT_DOUBLE_EQ(r.dmoney, c.dmoney);
        EXPECT_DOUBLE_EQ(r.l_price, std::nearbyint(double(c.a) * 1000) * 0.001);
    }
}

TEST_F(ValuationTest, PriceZeroAndUndefinedTypeLeaveTheRow) {
    add_type("y", {});
    const TypeTable types(*b.db);
    const Valuation v(types, p);
    Fund2Row zero = investment("y", bought, 0);
    zero.dmoney = 77, zero.l_price = 0.5;
    p.expect_message(kPriceZero);
    EXPECT_FALSE(v.out_money(zero, 1.2f, bought));
    EXPECT_EQ(zero.dmoney, 77);
    EXPECT_EQ(zero.l_price, 0.5);

    Fund2Row undefined = investment("q", bought);
    p.expect_message(
        "发现基金管理窗口中的一种投资类型: q(日期:2025-12-01投资人:张三),定义窗口中没有，请修改后再操作！");
    EXPECT_FALSE(v.out_money(undefined, 1.2f, bought));
    EXPECT_EQ(undefined.dmoney, 0);
    EXPECT_TRUE(p.all_used());
}

TEST_F(ValuationTest, AValueNoThirtyTwoBitNumberHoldsStopsTheCommand) {
    add_type("y", {});
    saved(investment("y", bought, 1.0, 3e9, 3e9));
    Fund2Row last = investment("y", bought.plus_days(1), 1.0, 0, 0);
    last.pycode = kMarketCode;
    saved(last);
    p.expect_message("2025-12-01 zs数值超出范围，请修改!");
    EXPECT_THROW(calc(*b.db, p), NumberOutOfRange);
    for (const Fund2Row& r : tables::load_rows<Fund2Row>(*b.db)) EXPECT_EQ(r.dmoney, 0);
}

TEST_F(ValuationTest, CalcValuesOpenInvestmentsAndNormalisesOpenRows) {
    add_type("y", {});
    add_type("x", {{"C2", "1"}, {"E3", "0"}, {"E4", "20"}});
    Fund2Row manager = saved(investment("y", bought.plus_days(-1), 1.0, 0, 0));
    manager.pycode = kManagerCode, manager.b1 = "";
    saved(manager);
    Fund2Row upper = investment("X", bought);  // upper case, B1 empty, serial -1
    upper.b1 = "", upper.czxh = -1;
    upper = saved(upper);
    Fund2Row untyped = investment("", bought.plus_days(1));
    untyped.pycode = "ls", untyped.name = "李四";
    untyped = saved(untyped);
    Fund2Row out = investment("x", bought.plus_days(2), 1.1, -500, -550);
    out.b1 = "";
    out = saved(out);
    Fund2Row settled = investment("x", bought.plus_days(3));
    settled.czxh = 3, settled.dmoney = 999;
    settled = saved(settled);
    Fund2Row market = investment("", bought.plus_days(4), 1.5, 0, 5000);
    market.pycode = kMarketCode, market.b1 = "";
    market = saved(market);

    p.expect_message("发现一个投资人记录(日期:2025-12-02投资人:李四)没有类型定义,且填以缺省类型y。");
    calc(*b.db, p);
    EXPECT_TRUE(p.all_used());

    const Fund2Row u = b.reread(upper);
    EXPECT_EQ(u.xabc, "x");
    EXPECT_EQ(u.b1, "b");
    EXPECT_EQ(u.czxh, 0);
    EXPECT_DOUBLE_EQ(u.l_price, 1.5);
    EXPECT_DOUBLE_EQ(u.dmoney, 1400);  // 1000 × (1 + 0.5 − 0.2 × 0.5)
    const Fund2Row t = b.reread(untyped);
    EXPECT_EQ(t.xabc, "y");
    EXPECT_DOUBLE_EQ(t.dmoney, 1500);
    const Fund2Row o = b.reread(out);
    EXPECT_EQ(o.b1, "s");
    EXPECT_DOUBLE_EQ(o.dmoney, -550);
    EXPECT_DOUBLE_EQ(o.l_price, 1.1);
    EXPECT_EQ(b.reread(settled), settled);
    EXPECT_EQ(b.reread(market), market);
    const Fund2Row m = b.reread(manager);
    EXPECT_EQ(m.b1, "s");  // no money: a withdrawal mark, valued as one
    EXPECT_DOUBLE_EQ(m.dmoney, 0);
}

TEST_F(ValuationTest, TypesDaysAndOver) {
    add_type("a", {{"C6", "1"}, {"E11", "180.9"}});
    add_type("b", {{"C6", "0"}, {"E11", "90"}});
    EXPECT_EQ(xabc_to_days(*b.db, " A"), 180);
    EXPECT_EQ(xabc_to_days(*b.db, "b"), 0);
    EXPECT_EQ(xabc_to_days(*b.db, "z"), 0);
    EXPECT_EQ(over(3.5f, 1.0f), 2.5f);
    EXPECT_EQ(over(1.0f, 3.5f), 0.0f);
}

}  // namespace
}  // namespace durafin::fund
