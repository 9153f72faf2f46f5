// The fund ledger: unit prices, units and totals from the base row on, today's market row
// from the holdings' discounted total, the short run over the last rows, and the numbering.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/fund/fund_ledger.h"
#include "support/ledger_fixture.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;
using tables::Tr2Row;

class FundLedgerTest : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "lx", {{"Lx", "a"}, {"Lxm", "A股"}, {"Zk_rate", "0.5"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
    }

    Fund2Row add(Date dt, const std::string& code, double input, double price = 0, double fund = 0) {
        Fund2Row r;
        r.dt = dt, r.pycode = code, r.input = input, r.price = price, r.fund = fund;
        r.name = code == kMarketCode ? "市场" : code;
        tables::save_row(*b.db, r);
        return r;
    }
    // A holding whose discounted value is `value`: cash, or a share row at discount 0.5.
    void hold_cash(double amount) { b.add("", "01", "1001", "xj", amount); }
    void hold_share(double value) {
        tables::Tr2Row r;
        r.qsdm = "01", r.zjzh = "1001", r.gddm = "A1", r.code = "600000", r.name = "浦发银行", r.lx = "a";
        r.amt = value, r.price1 = r.price2 = 1, r.zk_rate = 0.5, r.bs = 1, r.date1 = Date(2026, 1, 5);
        tables::save_row(*b.db, r);
    }
    std::vector<Fund2Row> market_rows() {
        std::vector<Fund2Row> out;
        for (const Fund2Row& r : fund.rows())
            if (r.pycode == kMarketCode) out.push_back(r);
        return out;
    }

    FundLedger fund{*b.db, holdings, p, clock};
    const Date d0{2026, 12, 1};
};

TEST_F(FundLedgerTest, UpCalcPricesUnitsAndTotals) {
    Fund2Row manager = add(d0, kManagerCode, 0, 1);
    Fund2Row zs = add(d0.plus_days(1), "zs", 32000);
    Fund2Row market = add(d0.plus_days(2), kMarketCode, 5000);
    Fund2Row ls = add(d0.plus_days(3), "ls", 12345);
    Fund2Row ww = add(d0.plus_days(4), "ww", 12000000);
    EXPECT_EQ(fund.up_calc(manager.row_id), 4);
    struct Case {
        const Fund2Row& row;
        double fund, price, inc, unit;
        int num;
    } cases[] = {
        {zs, 32000, 1, 0, 32000, 2},
        {market, 37000, 1.1562, 15.62, 0, 0},   // 1.15625 and 15.625, halves to even
        {ls, 49345, 1.156, 0, 10679.07, 3},     // 12345 / 1.156 to cents
        {ww, 12049345, 1.156, 0, 10380623, 4},  // above ten million: whole units
    };
    for (const Case& c : cases) {
        Fund2Row r = b.reread(c.row);
        SCOPED_TRACE(r.pycode);
        EXPECT_DOUBLE_EQ(r.fund, c.fund);
        EXPECT_DOUBLE_EQ(r.price, c.price);
        EXPECT_DOUBLE_EQ(r.inc, c.inc);
        EXPECT_DOUBLE_EQ(r.unit, c.unit);
        EXPECT_EQ(r.num, c.num);
    }
}

TEST_F(FundLedgerTest, WorkingValuesAreThirtyTwoBitsAndUnitsFollowTheirRules) {
    struct Case {
        const char* what;
        double base_price, base_fund, input, unit_before;
        const char* code;
        double price, fund, unit;
        int czxh = 0;
    } cases[] = {
        // the base price 1.1535 is 1.15349996 in 32 bits: a payment gets 1.153, not 1.154
        {"32-bit price", 1.1535, 1000, 100, 0, "zs", 1.153, 1100, 86.73},
        // a total above 2^24 is carried exactly, to the cent
        {"total past 32 bits", 1, 16777217, 1.25, 0, "zs", 1, 16777218.25, 1.25},
        {"manager without money", 1, 500, 0, 7, kManagerCode, 1, 500, 0},
        {"investor without money", 1, 500, 0, 5, "zs", 1, 500, 5},
        // hundredths of a unit beyond 32 bits are still hundredths
        {"large withdrawal", 1.5, 50000000, -40000001, 0, "zs", 1.5, 9999999, -26666667.33},
        {"withdrawal in cents", 1.5, 50000000, -30000001, 0, "zs", 1.5, 19999999, -20000000.67},
        // a settled withdrawal keeps the units of the investments it closed
        {"settled withdrawal", 1.5, 50000, -3000, -1900, "zs", 1.5, 47000, -1900, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b.db->empty(Fund2Row::def());
        Fund2Row base = add(d0, kManagerCode, 0, c.base_price, c.base_fund);
        Fund2Row row = add(d0.plus_days(1), c.code, c.input);
        row.unit = c.unit_before, row.czxh = c.czxh;
        tables::save_row(*b.db, row);
        fund.up_calc(base.row_id);
        Fund2Row r = b.reread(row);
        EXPECT_DOUBLE_EQ(r.price, c.price);
        EXPECT_DOUBLE_EQ(r.fund, c.fund);
        EXPECT_DOUBLE_EQ(r.unit, c.unit);
    }
}

TEST_F(FundLedgerTest, ADateOutOfRangeStopsKeepingEarlierRowsAndNumbersNothing) {
    Fund2Row manager = add(d0, kManagerCode, 0, 1);
    Fund2Row zs = add(d0.plus_days(1), "zs", 1000);
    Fund2Row bad = add(Date(2051, 1, 1), "ls", 500);
    p.expect_message(kBadDate);
    EXPECT_THROW(fund.up_calc(manager.row_id), Stopped);
    EXPECT_DOUBLE_EQ(b.reread(zs).fund, 1000);  // recomputed and kept
    EXPECT_EQ(b.reread(zs).num, 0);             // not numbered
    EXPECT_DOUBLE_EQ(b.reread(bad).fund, 0);
    EXPECT_TRUE(p.all_used());
}

TEST_F(FundLedgerTest, ValuesNoWholeNumberHoldsAndPaymentsWithoutAPriceStopAtTheirRow) {
    struct Case {
        double market, input;
    } cases[] = {{0, 1e17}, {-1000, 100}};  // cents past 2^53; a payment after the fund fell to 0
    for (const Case& c : cases) {
        b.db->empty(Fund2Row::def());
        Fund2Row base = add(d0, kManagerCode, 0, 1, 0);
        base.num = 5;
        tables::save_row(*b.db, base);
        Fund2Row zs = add(d0.plus_days(1), "zs", 1000);
        add(d0.plus_days(2), kMarketCode, c.market);
        Fund2Row big = add(d0.plus_days(3), "ls", c.input);
        p.expect_message(d0.plus_days(3).iso() + " ls" + kOutOfRange);
        EXPECT_THROW(fund.up_calc(base.row_id), Stopped);
        EXPECT_EQ(b.reread(zs).num, 0);             // no numbering after a stop
        EXPECT_DOUBLE_EQ(b.reread(zs).fund, 1000);  // the rows before are kept
        EXPECT_DOUBLE_EQ(b.reread(big).fund, 0);
    }
    EXPECT_TRUE(p.all_used());
}

TEST_F(FundLedgerTest, NumberingStartsTwentyRowsBackAndMovesANumberInTheWay) {
    Fund2Row manager = add(d0, kManagerCode, 0, 1);
    std::vector<Fund2Row> payments;
    for (int i = 0; i < 30; ++i) {
        Fund2Row r = add(d0.plus_days(1 + i), "zs", 100);
        r.num = i < 5 ? 10 + i : 0;  // numbered long ago: 10..14
        tables::save_row(*b.db, r);
        payments.push_back(r);
    }
    Fund2Row market = add(d0.plus_days(31), kMarketCode, 5);
    market.num = 39;  // holds the number the payment before it is about to get
    tables::save_row(*b.db, market);
    Fund2Row after = add(d0.plus_days(41), "ls", 100);
    // from the last row: 20 back is payment 11 (no number), back to payment 5 (number 14)
    EXPECT_EQ(fund.fillnum(fund.last_row()), 40);
    EXPECT_EQ(b.reread(payments[4]).num, 14);
    EXPECT_EQ(b.reread(payments[5]).num, 15);
    EXPECT_EQ(b.reread(payments[29]).num, 39);
    EXPECT_EQ(b.reread(market).num, 139);  // moved out of the way; market rows are not numbered
    EXPECT_EQ(b.reread(after).num, 40);
    (void)manager;
}

TEST_F(FundLedgerTest, TodaysMarketRowIsTheGainSinceTheLastDayLessTodaysPayments) {
    add(d0, kManagerCode, 0, 1);
    Fund2Row zs = add(d0.plus_days(1), "zs", 32000);
    fund.up_calc(fund.rows().front().row_id);
    hold_cash(33000);
    hold_share(1001);                // 500.5 at discount 0.5
    add(clock.today(), "ls", 1000);  // today's payment is no market gain
    fund.get_cost3_total();
    std::vector<Fund2Row> market = market_rows();
    ASSERT_EQ(market.size(), 1u);
    EXPECT_EQ(market[0].dt, clock.today());
    EXPECT_EQ(market[0].name, "市场");
    EXPECT_DOUBLE_EQ(market[0].input, 500.5);  // 33500.5 - 1000 - 32000, to the cent
    EXPECT_DOUBLE_EQ(market[0].fund, 33500.5);

    // the same day again: the row is rewritten, measured against the row before it
    hold_cash(100);
    fund.get_cost3_total();
    market = market_rows();
    ASSERT_EQ(market.size(), 1u);
    EXPECT_DOUBLE_EQ(market[0].input, 600.5);  // 33600.5 - 1000 - 32000
    (void)zs;
}

TEST_F(FundLedgerTest, NoMarketRowAfterAFutureRowAStoppedTotalOrAnAllTodayLedger) {
    hold_cash(1000);
    add(clock.today(), kManagerCode, 0, 1);
    add(clock.today(), "zs", 1000);
    fund.get_cost3_total();  // nothing earlier to measure against
    EXPECT_TRUE(market_rows().empty());

    add(clock.today().plus_days(1), "ls", 10);
    p.expect_message(kFutureRow);
    EXPECT_THROW(fund.get_cost3_total(), Stopped);
    EXPECT_TRUE(market_rows().empty());

    b.db->empty(Fund2Row::def());
    add(d0, kManagerCode, 0, 1);
    tables::Tr2Row untyped = b.add("", "01", "1001", "600001", 5);
    untyped.lx.clear();
    tables::save_row(*b.db, untyped);
    p.expect_message(ledger::kEmptyTypeStop);
    EXPECT_THROW(fund.get_cost3_total(), Stopped);
    EXPECT_TRUE(market_rows().empty());
    EXPECT_TRUE(p.all_used());
}

TEST_F(FundLedgerTest, RecalculatingAtTheLastRowCoversTheLastFifteenRows) {
    hold_cash(30000);
    Fund2Row manager = add(d0.plus_days(-40), kManagerCode, 0, 1);
    for (int i = 0; i < 30; ++i) add(d0.plus_days(-39 + i), "zs", 1000);
    fund.up_calc(manager.row_id);
    // clear every stored unit; only the rows the recalculation covers get theirs back
    b.db->sql().exec("UPDATE fund2 SET UNIT = 0 WHERE PYCODE = 'zs'");
    fund.recalculate(fund.last_row());
    std::vector<Fund2Row> all = fund.rows();
    ASSERT_EQ(all.size(), 32u);  // with today's market row
    int restored = 0;
    for (const Fund2Row& r : all)
        if (r.pycode == "zs" && r.unit == 1000) ++restored;
    EXPECT_EQ(restored, 14);  // the 15 rows after the base include today's market row
    EXPECT_EQ(all.back().pycode, kMarketCode);
}

// The fund's recalculation values the holdings only when something a valuation reads
// changed: its own writes to the ledger leave the last valuation in force. A value spoilt
// by a program that keeps no counter shows which recalculations valued the holdings.
TEST_F(FundLedgerTest, TheHoldingsAreValuedAgainOnlyAfterAChange) {
    tables::Tr2Row cash = b.add("", "01", "1001", "xj", 30000);
    add(d0, kManagerCode, 0, 1);
    add(d0.plus_days(1), "zs", 30000);
    auto spoil_cash = [&] {
        SQLite::Database raw((b.dir.path() / "demo" / tables::kAccountFile).string(), SQLite::OPEN_READWRITE);
        raw.exec("UPDATE tr2 SET COST2 = -1 WHERE CODE = 'xj'");
    };
    auto cash_valued = [&] {
        SQLite::Statement q(b.db->sql(), "SELECT COST2 FROM tr2 WHERE CODE = 'xj'");
        q.executeStep();
        return q.getColumn(0).getDouble() != -1;
    };
    fund.recalculate(fund.last_row());
    const std::vector<Fund2Row> first = fund.rows();
    spoil_cash();
    fund.recalculate(fund.last_row());
    EXPECT_FALSE(cash_valued());
    EXPECT_EQ(fund.rows(), first);

    cash = b.reread(cash);
    cash.amt = 33000, tables::save_row(*b.db, cash);  // a gain of 3000 written through the book
    fund.recalculate(fund.last_row());
    EXPECT_TRUE(cash_valued());
    EXPECT_DOUBLE_EQ(fund.rows().back().fund, 33000);
}

// Rows that other commands append carry a price but no running total. A recalculation
// starts at the first of them, so the day's gain is never measured against a total of 0,
// and recalculating from the last row gives what recalculating from the first row gives.
TEST_F(FundLedgerTest, RowsWrittenSinceTheLastRecalculationAreRecalculatedFirst) {
    const Date day1 = clock.today();
    add(day1.plus_days(-1), kManagerCode, 0, 1);
    auto on = [&](Date d) { clock.set({d, 9, 0, 0}); };
    auto recalc_and_compare = [&] {
        fund.recalculate(fund.last_row());
        const std::vector<Fund2Row> from_cursor = fund.rows();
        fund.up_calc(fund.rows().front().row_id);
        EXPECT_EQ(fund.rows(), from_cursor);
        return from_cursor.back();
    };
    Tr2Row cash = b.add("", "01", "1001", "xj", 8000);
    add(day1, "zs", 8000, 1);  // as the cash entry writes it: the last price, no total
    Fund2Row last = recalc_and_compare();
    EXPECT_DOUBLE_EQ(last.fund, 8000);

    on(day1.plus_days(1));  // a deposit recalculated the next day
    cash.amt = 10000, tables::save_row(*b.db, cash);
    add(day1.plus_days(1), "ls", 2000, 1);
    last = recalc_and_compare();
    EXPECT_DOUBLE_EQ(last.fund, 10000);
    EXPECT_DOUBLE_EQ(last.price, 1);  // not 2: the deposit is no gain
    EXPECT_DOUBLE_EQ(last.unit, 2000);

    on(day1.plus_days(2));  // a gain of 2000, and a withdrawal dated back a day
    cash.amt = 11000, tables::save_row(*b.db, cash);
    add(day1.plus_days(1), "zs", -1000, 1.2222);
    last = recalc_and_compare();
    EXPECT_EQ(last.pycode, kMarketCode);
    EXPECT_DOUBLE_EQ(last.input, 2000);
    EXPECT_DOUBLE_EQ(last.fund, 11000);
    EXPECT_DOUBLE_EQ(last.price, 1.2222);  // 11000 / 9000

    // a transfer on a day whose market row exists sorts before it and moves no price
    add(day1.plus_days(2), "$1001", 500, 1.2222);
    add(day1.plus_days(2), "$1002", -500, 1.2222);
    last = recalc_and_compare();
    EXPECT_DOUBLE_EQ(last.fund, 11000);
    EXPECT_DOUBLE_EQ(last.price, 1.2222);
    double units = 0;
    for (const Fund2Row& r : fund.rows()) units += r.unit;
    EXPECT_NEAR(units * last.price, last.fund, 1);  // 9000 units at 1.2222
}

// A ledger whose first rows came before its manager row, without prices, is priced from 1.
TEST_F(FundLedgerTest, ALedgerWithoutAFirstPriceStartsAtOne) {
    Fund2Row zs = add(d0, "zs", 1000);
    Fund2Row ls = add(d0.plus_days(1), "ls", 500);
    fund.open();
    EXPECT_DOUBLE_EQ(b.reread(zs).price, 1);
    EXPECT_DOUBLE_EQ(b.reread(zs).unit, 1000);
    EXPECT_DOUBLE_EQ(b.reread(ls).fund, 1500);

    b.db->empty(Fund2Row::def());
    zs = add(d0, "zs", 1000);
    fund.up_calc(zs.row_id);  // no manager row at all
    EXPECT_DOUBLE_EQ(b.reread(zs).fund, 1000);
    EXPECT_DOUBLE_EQ(b.reread(zs).unit, 1000);
}

TEST_F(FundLedgerTest, OpeningAddsTheManagerRowTheDayBeforeTheFirstRow) {
    add(d0, "zs", 1000);
    Fund2Row with_index = add(d0.plus_days(1), "ls", 10);
    with_index.sz = 3100, with_index.shz = 1400;
    tables::save_row(*b.db, with_index);
    fund.open();
    std::vector<Fund2Row> all = fund.rows();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].pycode, kManagerCode);
    EXPECT_EQ(all[0].dt, d0.plus_days(-1));
    EXPECT_EQ(all[0].name, "管理人");
    EXPECT_EQ(all[0].xabc, "y");
    EXPECT_DOUBLE_EQ(all[0].sz, 3100);
    EXPECT_DOUBLE_EQ(all[0].shz, 1400);
    EXPECT_DOUBLE_EQ(all[2].fund, 1010);  // recalculated from it
    EXPECT_EQ(all[2].num, 3);
    fund.open();  // a manager row exists: nothing more
    EXPECT_EQ(fund.rows().size(), 3u);

    b.db->empty(Fund2Row::def());
    fund.open();  // an empty ledger starts yesterday
    ASSERT_EQ(fund.rows().size(), 1u);
    EXPECT_EQ(fund.rows()[0].dt, clock.today().plus_days(-1));
    EXPECT_DOUBLE_EQ(fund.rows()[0].sz, 3000);
}

// A manager row whose code was stored with blanks around it (as only other programs write
// it) is the manager's; a code that merely begins with the manager's is not.
TEST_F(FundLedgerTest, OpeningFindsTheManagerByItsTrimmedCode) {
    add(d0, "zs", 1000);
    add(d0, "@@@x", 0);
    fund.open();
    EXPECT_EQ(fund.rows().size(), 3u);  // a manager row added
    for (const char* code : {"@@@ ", " @@@", "\t@@@\r\n"}) {
        b.db->empty(Fund2Row::def());
        add(d0, "zs", 1000);
        SQLite::Statement st(b.db->sql(), "UPDATE fund2 SET PYCODE = ? WHERE rowid = ?");
        st.bind(1, code), st.bind(2, add(d0, "x", 0).row_id);
        st.exec();
        fund.open();
        EXPECT_EQ(fund.rows().size(), 2u) << code;
    }
}

}  // namespace
}  // namespace durafin::fund
