// The withdrawable value of an investment by its type, in 32-bit working values, and calc
// over a small ledger: open investments valued at the last row's price, the open rows
// normalised, market and settled rows left alone.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cmath>
#include <functional>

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

// calc walks the rows in the order they were written, not in key order: here the reverse.
// Its messages still come in key order and end at the row that stops it, and a stop or an
// unreadable row leaves every row as it was, even inside a command that goes on.
class ValuationOrderTest : public ValuationTest {
protected:
    // Rows written latest date first: the unreadable candidate, an undefined type after the
    // stop, the row that stops, a price of 0, a row without a type, an investment to value.
    void SetUp() override {
        add_type("y", {});
        Fund2Row market = investment("", bought.plus_days(10), 1.5, 0, 5000);
        market.pycode = kMarketCode;
        saved(market);
        late = saved(investment("q", bought.plus_days(5)));
        Fund2Row huge = investment("", bought.plus_days(4), 1.0, 3e9, 3e9);
        huge.pycode = "ww", huge.name = "王五";
        stopping = saved(huge);
        zero = saved(investment("y", bought.plus_days(3), 0));
        Fund2Row untyped = investment("", bought.plus_days(2));
        untyped.pycode = "ls", untyped.name = "李四";
        untyped = saved(untyped);
        first = saved(investment("y", bought));
        before = tables::load_rows<Fund2Row>(*b.db);
    }
    void expect_unchanged() { EXPECT_EQ(tables::load_rows<Fund2Row>(*b.db), before); }
    void set_number(std::int64_t row_id, const char* field, double x) {
        SQLite::Statement st(b.db->sql(), std::string("UPDATE fund2 SET \"") + field + "\" = ? WHERE rowid = ?");
        st.bind(1, x), st.bind(2, row_id);
        st.exec();
    }

    Fund2Row late, stopping, zero, first;
    std::vector<Fund2Row> before;
};

TEST_F(ValuationOrderTest, MessagesComeInKeyOrderUpToTheStopAndNothingIsWritten) {
    p.expect_message("发现一个投资人记录(日期:2025-12-03投资人:李四)没有类型定义,且填以缺省类型y。");
    p.expect_message(kPriceZero);
    p.expect_message("发现一个投资人记录(日期:2025-12-05投资人:王五)没有类型定义,且填以缺省类型y。");
    p.expect_message("2025-12-05 ww数值超出范围，请修改!");
    // Inside a command that goes on after the stop: calc's own writes are undone all the same.
    b.db->command([&] { EXPECT_THROW(calc(*b.db, p), NumberOutOfRange); });
    EXPECT_TRUE(p.all_used());
    expect_unchanged();

    // Without the row that stops it, every message is shown in key order and the rows written.
    set_number(stopping.row_id, "UNIT", 100);
    p.expect_message("发现一个投资人记录(日期:2025-12-03投资人:李四)没有类型定义,且填以缺省类型y。");
    p.expect_message(kPriceZero);
    p.expect_message("发现一个投资人记录(日期:2025-12-05投资人:王五)没有类型定义,且填以缺省类型y。");
    p.expect_message(
        "发现基金管理窗口中的一种投资类型: q(日期:2025-12-06投资人:张三),定义窗口中没有，请修改后再操作！");
    EXPECT_EQ(calc(*b.db, p), 3);  // the first investment and the two rows given the type y
    EXPECT_TRUE(p.all_used());
    EXPECT_DOUBLE_EQ(b.reread(first).dmoney, 1500);
    EXPECT_DOUBLE_EQ(b.reread(stopping).dmoney, 150);
    EXPECT_EQ(b.reread(late).dmoney, 0);
}

TEST_F(ValuationOrderTest, AnUnreadableRowStopsBeforeAnyMessage) {
    // Two unreadable rows: the first in key order is named, though written last.
    set_number(late.row_id, "SZ", INFINITY);
    set_number(first.row_id, "SHZ", -INFINITY);
    std::string error;
    try {
        calc(*b.db, p);
    } catch (const tables::FieldValueError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("第" + std::to_string(first.row_id) + "号记录的字段SHZ"), std::string::npos) << error;
    EXPECT_TRUE(p.all_used());
    set_number(late.row_id, "SZ", 0);
    set_number(first.row_id, "SHZ", 0);
    expect_unchanged();
}

// calc is not made again while neither file changed since a run that showed no message: a
// price moved behind the program's back (another connection, no counter raised) is not seen
// until a write of the program to the ledger, the type table or the holdings. A run that
// showed a message is made again, with its message.
TEST_F(ValuationTest, CalcRunsAgainOnlyAfterAWriteOrAMessage) {
    add_type("y", {});
    const Fund2Row zs = saved(investment("y", bought));
    Fund2Row market = investment("", bought.plus_days(1), 1.5, 0, 0);
    market.pycode = kMarketCode;
    market = saved(market);
    EXPECT_EQ(calc(*b.db, p), 1);
    EXPECT_EQ(calc(*b.db, p), 0);
    const auto price_behind_the_back = [&](double price) {
        SQLite::Database other((b.db->account_dir() / tables::kAccountFile).string(), SQLite::OPEN_READWRITE);
        SQLite::Statement st(other, "UPDATE fund2 SET PRICE = ? WHERE rowid = ?");
        st.bind(1, price), st.bind(2, market.row_id);
        st.exec();
    };
    price_behind_the_back(2);
    EXPECT_EQ(calc(*b.db, p), 0);
    EXPECT_EQ(b.reread(zs).dmoney, 1500);
    const struct {
        const char* what;
        std::function<void()> write;
    } writes[] = {
        {"a ledger row", [&] { b.db->command([&] { tables::save_row(*b.db, market = b.reread(market)); }); }},
        {"the type table", [&] { add_type("z", {}); }},
        {"a holdings row", [&] { b.add("", "01", "1001", "xj"); }},
    };
    double price = 2;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        w.write();
        EXPECT_EQ(calc(*b.db, p), 1);
        EXPECT_EQ(b.reread(zs).dmoney, 1000 * price);
        price += 0.5;
        price_behind_the_back(price);
        EXPECT_EQ(calc(*b.db, p), 0);
    }
    const Fund2Row undefined = saved(investment("q", bought));
    const std::string message =
        "发现基金管理窗口中的一种投资类型: q(日期:2025-12-01投资人:张三),定义窗口中没有，请修改后再操作！";
    p.expect_message(message);
    EXPECT_EQ(calc(*b.db, p), 1);
    p.expect_message(message);
    EXPECT_EQ(calc(*b.db, p), 0);
    EXPECT_TRUE(p.all_used());
    EXPECT_EQ(b.reread(undefined).dmoney, 0);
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
