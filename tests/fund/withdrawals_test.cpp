// Withdrawal processing on one small ledger: whole closes, splits of the last investment,
// withdrawals larger than what is open, the questions about later investments, serials,
// rows that are never settled, and the runs that must write nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/common/numbers.h"
#include "core/fund/cash_in_out.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/valuation.h"
#include "core/fund/withdrawals.h"
#include "support/ledger_fixture.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

// Builds the closing message a run reports, where n is the count of withdrawals it processed; each
// test expects it with the same n that settle() returns.
std::string ended(int n) { return "撤资处理结束," + std::to_string(n) + "个撤资记录被处理(和投资记录相冲销)！"; }

// Every test works on investor "zs"; the rows saved by keep() in SetUp() must survive every run
// unchanged, and that is checked inside settle().
class WithdrawalsTest : public test::LedgerTest {
protected:
    void SetUp() override {
        // Defines investment types "y" and "x". Type "q" is left undefined, and
        // AnInvestmentThatCannotBeValuedAbandonsItsWithdrawalOnly relies on that.
        test::add_row(*b.db, "tzlx", {{"Xabc", "y"}});
        test::add_row(*b.db, "tzlx", {{"Xabc", "x"}, {"C2", "1"}, {"E3", "0"}, {"E4", "20"}});
        // Rows that no run may touch: the manager's and an account's withdrawals, a market
        // row, and an earlier settled pair with serial 4.
        keep(row(Date(2024, 12, 31), kManagerCode, -50, 1.0, -50, "y", 1));
        // An account's withdrawal, kept to show that only rows with the investor's code are
        // settled.
        keep(row(Date(2025, 1, 1), "$1001", -100, 1.0, -100, "y", 2));
        keep(row(Date(2025, 1, 2), kMarketCode, 0, 1.0, 0, "", 0));
        // The earlier settled pair carries serial 4, and the tests expect the serials of new runs
        // to go on from 5.
        Fund2Row old = row(Date(2025, 1, 3), "zs", 100, 1.0, 100, "y", 3);
        old.czxh = 4;
        keep(old);
    }

    // Bare row builder that saves nothing. The name is filled only for "zs", and b1 is "b" for an
    // input of at least 1, otherwise "s". So withdrawals and the zero-input market row get "s".
    Fund2Row row(Date dt, const std::string& code, double input, double price, double unit, const std::string& xabc,
                 int num) {
        Fund2Row r;
        r.dt = dt, r.pycode = code, r.name = code == "zs" ? "张三" : code, r.input = input, r.price = price;
        r.unit = unit, r.xabc = xabc, r.num = num, r.b1 = input >= 1 ? "b" : "s";
        return r;
    }
    // Saves an investment under the next num, starting at 11 because num starts at 10. Units are
    // input/price, or the input itself at price 0, which avoids a division by zero. The note
    // carries the num, so a split part can be matched to its investment by note.
    Fund2Row invest(Date dt, double input, double price, const std::string& xabc = "y", const std::string& b1 = "b") {
        Fund2Row r = row(dt, "zs", input, price, price == 0 ? input : input / price, xabc, ++num);
        r.b1 = b1, r.note = "投资" + std::to_string(num);
        tables::save_row(*b.db, r);
        return r;
    }
    // Same as invest() but with no note. b1 comes from row() and so is "s" for a negative input.
    Fund2Row withdraw(Date dt, double input, double price, const std::string& xabc = "y") {
        Fund2Row r = row(dt, "zs", input, price, price == 0 ? input : input / price, xabc, ++num);
        tables::save_row(*b.db, r);
        return r;
    }
    // Saves the row and remembers it, so settle() can check it was left unchanged.
    void keep(Fund2Row r) {
        tables::save_row(*b.db, r);
        kept.push_back(r);
    }
    std::vector<Fund2Row> all() { return tables::load_rows<Fund2Row>(*b.db); }
    // Rows added by the run (row ids above `r`'s), in the order they were added.
    std::vector<Fund2Row> added_after(const Fund2Row& r) {
        // Row ids grow with each save, so sorting by id puts the run's new rows in the order the
        // run added them, whatever order load_rows returns.
        std::vector<Fund2Row> out;
        for (const Fund2Row& x : all())
            if (x.row_id > r.row_id) out.push_back(x);
        std::sort(out.begin(), out.end(), [](const Fund2Row& a, const Fund2Row& b) { return a.row_id < b.row_id; });
        return out;
    }
    // Runs one settlement with the scripted prompter. It then checks that every expected message
    // and answer was consumed and that every kept row is unchanged, and returns the count the run
    // reports.
    int settle() {
        const int n = settle_withdrawals(*b.db, p);
        EXPECT_TRUE(p.all_used());
        for (const Fund2Row& r : kept) EXPECT_EQ(b.reread(r), r) << r.pycode;
        return n;
    }

    int num = 10;
    std::vector<Fund2Row> kept;
    const Date jan{2025, 1, 10}, jun{2025, 6, 1}, jul{2025, 7, 1};
};

// 800 units at 1.25 are worth exactly 1000, so the withdrawal closes the investment whole. No row
// is added, both rows get serial 5, and the investment's dmoney becomes its value, 1000.
TEST_F(WithdrawalsTest, ExactValueClosesTheInvestmentWhole) {
    Fund2Row inv = invest(jan, 800, 1.0);
    Fund2Row w = withdraw(jun, -1000, 1.25);
    // The row count before the run proves that no split part was written.
    const size_t rows = all().size();
    p.expect_message(ended(1));
    EXPECT_EQ(settle(), 1);
    EXPECT_EQ(all().size(), rows);
    EXPECT_EQ(b.reread(inv).czxh, 5);
    EXPECT_DOUBLE_EQ(b.reread(inv).dmoney, 1000);
    EXPECT_DOUBLE_EQ(b.reread(inv).l_price, 1.25);
    const Fund2Row settled = b.reread(w);
    EXPECT_EQ(settled.czxh, 5);
    EXPECT_DOUBLE_EQ(settled.unit, -800);
    EXPECT_DOUBLE_EQ(settled.dmoney, -1000);
    EXPECT_DOUBLE_EQ(settled.input, -1000);
    EXPECT_DOUBLE_EQ(settled.l_price, 1.25);  // its units at this price cancel the investment's value
}

// A split's parts add up to the investment in money and units, the open part holds what its
// money buys at the investment's price (as a recalculation computes it), and the withdrawal
// cancels the closed part at the settlement's valuation price; amounts past 32 bits of cents.
TEST_F(WithdrawalsTest, ASplitsPartsAddUpToTheInvestment) {
    // One case: the investment's input and price, the withdrawal and its price, and the expected
    // inputs of the closed and open parts. In every case closed plus open equals the input, e.g.
    // 581.64 + 1418.36 = 2000.
    struct Case {
        double input, price, withdrawal, w_price, closed_input, open_input;
    };
    for (const Case& c :
         {Case{30000000, 1.0, -25000000, 1.0, 25000000, 5000000},
          Case{2000, 1.006, -700, 1.2106, 581.64, 1418.36},                // 1988.07 units worth 2407
          Case{123456.78, 0.9862, -50000, 1.3106, 37623.89, 85832.89}}) {  // 125184.32 units worth 164067
        SCOPED_TRACE(c.input);
        // Deletes this investor's rows from the previous case, except the kept pair with serial 4,
        // so each case starts with a single open investment.
        for (const Fund2Row& r : all())
            if (r.pycode == "zs" && r.czxh != 4) tables::delete_row(*b.db, r);
        // Units come from fund::units_bought rather than input/price, so they match what a
        // recalculation would store.
        Fund2Row inv = row(jan, "zs", c.input, c.price, fund::units_bought(c.input, c.price), "y", ++num);
        tables::save_row(*b.db, inv);
        Fund2Row w = withdraw(jun, c.withdrawal, c.w_price);
        p.expect_message(ended(1));
        settle();
        const Fund2Row closed = b.reread(inv);
        const std::vector<Fund2Row> added = added_after(w);
        ASSERT_EQ(added.size(), 1u);
        const Fund2Row& part = added[0];
        EXPECT_DOUBLE_EQ(closed.input, c.closed_input);
        EXPECT_DOUBLE_EQ(part.input, c.open_input);
        EXPECT_DOUBLE_EQ(part.price, c.price);
        EXPECT_DOUBLE_EQ(part.unit, fund::units_bought(part.input, part.price));
        // Compared within 1e-9 because the units are split in floating point.
        EXPECT_NEAR(closed.unit + part.unit, inv.unit, 1e-9);
        const Fund2Row settled = b.reread(w);
        EXPECT_DOUBLE_EQ(settled.unit, -closed.unit);
        EXPECT_DOUBLE_EQ(settled.l_price, closed.l_price);
        EXPECT_DOUBLE_EQ(settled.l_price, to_decimals(c.w_price, 3));
    }
}

// 800 units are worth 1000 at 1.25. Withdrawing 300 closes 300 / 1.25 = 240 units, leaving 560
// units at price 1.0, which are worth 560 × 1.25 = 700.
TEST_F(WithdrawalsTest, TheLastInvestmentIsSplitAndItsOpenPartRevalued) {
    Fund2Row inv = invest(jan, 800, 1.0);  // worth 1000 at 1.25
    Fund2Row w = withdraw(jun, -300, 1.25);
    p.expect_message(ended(1));
    settle();
    const Fund2Row closed = b.reread(inv);
    EXPECT_EQ(closed.czxh, 5);
    EXPECT_DOUBLE_EQ(closed.input, 240);
    EXPECT_DOUBLE_EQ(closed.unit, 240);
    EXPECT_DOUBLE_EQ(closed.dmoney, 300);
    // The open part is the only new row. It copies the investment's date, num, note, b1 and type,
    // and keeps serial 0 so a later run can still find it.
    std::vector<Fund2Row> added = added_after(w);
    ASSERT_EQ(added.size(), 1u);
    const Fund2Row& part = added[0];
    EXPECT_EQ(part.czxh, 0);
    EXPECT_EQ(part.dt, jan);
    EXPECT_EQ(part.num, inv.num);
    EXPECT_EQ(part.note, inv.note);
    EXPECT_EQ(part.b1, "b");
    EXPECT_EQ(part.xabc, "y");
    EXPECT_DOUBLE_EQ(part.input, 560);
    EXPECT_DOUBLE_EQ(part.unit, 560);
    EXPECT_DOUBLE_EQ(part.price, 1.0);
    EXPECT_DOUBLE_EQ(part.dmoney, 700);
    EXPECT_DOUBLE_EQ(b.reread(w).unit, -240);
    EXPECT_DOUBLE_EQ(b.reread(w).dmoney, -300);
}

// The recalculation reprices the withdrawal at 1. At that price, recomputing units from money
// would give -300, so the -240 checks that the units set by the settlement are kept.
TEST_F(WithdrawalsTest, TheRecalculationKeepsTheUnitsOfASettledWithdrawal) {
    Fund2Row inv = invest(jan, 800, 1.0);
    Fund2Row w = withdraw(jun, -300, 1.25);
    p.expect_message(ended(1));
    settle();
    FundLedger ledger(*b.db, holdings, p, clock);
    ledger.up_calc(all().front().row_id);
    EXPECT_DOUBLE_EQ(b.reread(w).unit, -240);  // minus the units it closed, not -300 at the price
    EXPECT_DOUBLE_EQ(b.reread(w).price, 1);
    EXPECT_DOUBLE_EQ(b.reread(inv).unit, 240);
    EXPECT_DOUBLE_EQ(added_after(w).at(0).unit, 560);  // open: recomputed, 560 at price 1
}

// w1 splits 1000 into 300 closed and 700 open. w2 then finds the 700 part and splits it into 200
// closed under serial 6 and 500 open. The original investment keeps its closed 300.
TEST_F(WithdrawalsTest, TheNextWithdrawalFindsTheOpenPartOfTheLastSplit) {
    Fund2Row inv = invest(jan, 1000, 1.0);
    Fund2Row w1 = withdraw(jun, -300, 1.0);
    Fund2Row w2 = withdraw(jul, -200, 1.0);
    p.expect_message(ended(2));
    EXPECT_EQ(settle(), 2);
    EXPECT_EQ(b.reread(w1).czxh, 5);
    EXPECT_EQ(b.reread(w2).czxh, 6);
    std::vector<Fund2Row> added = added_after(w2);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].czxh, 6);  // the first open part, closed by the second withdrawal
    EXPECT_DOUBLE_EQ(added[0].input, 200);
    EXPECT_EQ(added[1].czxh, 0);
    EXPECT_DOUBLE_EQ(added[1].input, 500);
    EXPECT_DOUBLE_EQ(b.reread(inv).input, 300);
}

// 400 units are worth 500 at 1.25, so 500 of the 1000 withdrawn has nothing to close. The
// withdrawal shrinks to -500 (-400 units), and a rest row of -500 at 1.25 (-400 units) keeps its
// date, num and b1 "s" with serial 0.
TEST_F(WithdrawalsTest, TooLittleOpenLeavesAnUnsettledRestThatTheNextRunMeets) {
    Fund2Row inv = invest(jan, 400, 1.0);  // worth 500 at 1.25
    Fund2Row w = withdraw(jun, -1000, 1.25);
    p.expect_message(
        "日期为2025-06-01,代码为zs的撤资数量过大,买入未平仓数量不够。超出500元,请事后在基金业绩计算窗口修改！");
    p.expect_message(ended(1));
    settle();
    EXPECT_EQ(b.reread(inv).czxh, 5);
    const Fund2Row settled = b.reread(w);
    EXPECT_EQ(settled.czxh, 5);
    EXPECT_DOUBLE_EQ(settled.unit, -400);
    EXPECT_DOUBLE_EQ(settled.input, -500);
    EXPECT_DOUBLE_EQ(settled.dmoney, -500);
    std::vector<Fund2Row> added = added_after(w);
    ASSERT_EQ(added.size(), 1u);
    const Fund2Row& rest = added[0];
    EXPECT_EQ(rest.czxh, 0);
    EXPECT_EQ(rest.dt, jun);
    EXPECT_EQ(rest.num, w.num);
    EXPECT_EQ(rest.b1, "s");
    EXPECT_DOUBLE_EQ(rest.input, -500);
    EXPECT_DOUBLE_EQ(rest.price, 1.25);
    EXPECT_DOUBLE_EQ(rest.unit, -400);

    // The second run meets the rest row, finds no open investment for it and leaves it as it was,
    // yet still counts it.
    p.expect_message(
        "相应撤资记录(日期为2025-06-01,代码为zs)，找不到未撤资的买入基金记录,放弃此记录的平仓(撤资)处理,"
        "请事后在基金业绩计算窗口修改！");
    p.expect_message(ended(1));
    settle();
    EXPECT_EQ(b.reread(rest), rest);
}

// 100 invested is worth 110 at 1.1, which leaves 300100 - 110 = 299990 over. The rest's units are
// -299990 / 1.1 = -272718.1818…, kept to hundredths.
TEST_F(WithdrawalsTest, ALargeRestRedeemsItsUnitsToHundredths) {
    invest(jan, 100, 1.0);
    Fund2Row w = withdraw(jun, -300100, 1.1);
    p.expect_message(
        "日期为2025-06-01,代码为zs的撤资数量过大,买入未平仓数量不够。超出299990元,请事后在基金业绩计算窗口修改！");
    p.expect_message(ended(1));
    settle();
    std::vector<Fund2Row> added = added_after(w);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_DOUBLE_EQ(added[0].input, -299990);
    EXPECT_DOUBLE_EQ(added[0].unit, -272718.18);  // -299990 / 1.1, as a recalculation gives it
    EXPECT_DOUBLE_EQ(added[0].price, 1.1);
    EXPECT_DOUBLE_EQ(b.reread(w).input + added[0].input, -300100);
}

// The only investment has the withdrawal's own date, and the run asks before using it. After No,
// the withdrawal is unchanged; a second run answered Yes closes both under serial 5.
TEST_F(WithdrawalsTest, LaterInvestmentsAreOffsetOnlyWhenTheUserSaysYes) {
    const std::string question =
        "日期为2025-06-01,代码为zs的撤资数量过大,前面买入未平仓数量不够。要冲销后面的买进数量按Yes,否则(按No)"
        "请事后在基金业绩计算窗口修改！";
    Fund2Row w = withdraw(jun, -100, 1.0);
    Fund2Row same_day = invest(jun, 100, 1.0);
    p.expect_question(question, false);
    p.expect_message(ended(1));
    settle();
    EXPECT_EQ(b.reread(w), w);
    p.expect_question(question, true);
    p.expect_message(ended(1));
    settle();
    EXPECT_EQ(b.reread(w).czxh, 5);
    EXPECT_EQ(b.reread(same_day).czxh, 5);
}

// first and same_day, both dated on or before the withdrawal, are closed without asking, which
// covers 200 of the 250. The question comes up only for later, and after No the remaining 50 is
// left as a rest row.
TEST_F(WithdrawalsTest, TheNextInvestmentIsAskedForOnlyWhenItIsLater) {
    const std::string question =
        "日期为2025-06-01,代码为zs的撤资数量过大,前面买入未平仓数量不够。要冲销后面的买进数量按Yes,否则(按No)"
        "请事后在基金业绩计算窗口修改！";
    Fund2Row first = invest(jan, 100, 1.0);
    Fund2Row same_day = invest(jun, 100, 1.0);
    Fund2Row later = invest(jul, 100, 1.0);
    Fund2Row w = withdraw(jun, -250, 1.0);
    p.expect_question(question, false);
    p.expect_message(ended(1));
    settle();
    EXPECT_EQ(b.reread(first).czxh, 5);
    EXPECT_EQ(b.reread(same_day).czxh, 5);
    EXPECT_EQ(b.reread(later).czxh, 0);
    EXPECT_DOUBLE_EQ(b.reread(w).input, -200);
    EXPECT_DOUBLE_EQ(added_after(w).at(0).input, -50);
}

// The first investment has an empty b1, so w1 finds nothing and is left unchanged. It still takes
// serial 5, so w2 gets 6.
TEST_F(WithdrawalsTest, SerialsCountEveryWithdrawalMetAndRowsWithoutMarkAreNotFound) {
    invest(jan, 100, 1.0, "y", "");  // no B1: not an open investment
    Fund2Row w1 = withdraw(jun, -100, 1.0);
    invest(jan, 100, 1.0, "x");
    Fund2Row w2 = withdraw(jul, -100, 1.0, "X");  // upper case type: lowered, then matched
    p.expect_message(
        "相应撤资记录(日期为2025-06-01,代码为zs)，找不到未撤资的买入基金记录,放弃此记录的平仓(撤资)处理,"
        "请事后在基金业绩计算窗口修改！");
    p.expect_message(ended(2));
    EXPECT_EQ(settle(), 2);
    EXPECT_EQ(b.reread(w1), w1);
    EXPECT_EQ(b.reread(w2).czxh, 6);
    EXPECT_EQ(b.reread(w2).xabc, "x");
}

// w1 closes a (100) whole and then meets next_y, whose price is 0, so w1 writes nothing. w2 names
// the undefined type q with that investment's date, 2025-01-11. zero_price has a price of 0. All
// three are counted, and none writes a row.
TEST_F(WithdrawalsTest, AnInvestmentThatCannotBeValuedAbandonsItsWithdrawalOnly) {
    Fund2Row a = invest(jan, 100, 1.0);
    Fund2Row undefined = invest(jan.plus_days(1), 100, 1.0, "q");
    Fund2Row w1 = withdraw(jun, -150, 1.0);
    Fund2Row w2 = withdraw(jun, -100, 1.0, "q");
    Fund2Row zero_price = withdraw(jul, -10, 0);
    // w1 closes a whole, then cannot value the next: nothing of w1 is written.
    Fund2Row next_y = invest(jan.plus_days(2), 100, 0);  // price 0
    p.expect_message(kPriceZero);
    p.expect_message(
        "发现基金管理窗口中的一种投资类型: q(日期:2025-01-11投资人:张三),定义窗口中没有，请修改后再操作！");
    p.expect_message(kPriceZero);
    p.expect_message(ended(3));
    EXPECT_EQ(settle(), 3);
    for (const Fund2Row& r : {a, undefined, w1, w2, zero_price, next_y}) EXPECT_EQ(b.reread(r), r);
    EXPECT_TRUE(added_after(next_y).empty());
}

// A prompter whose question fails as a broken dialog would.
struct FailingPrompter : Prompter {
    // Collects every text passed to inform(), so the test can check what was reported once the run
    // failed.
    std::vector<std::string> seen;
    void inform(const std::string& text) override { seen.push_back(text); }
    bool ask(const std::string&) override { throw std::runtime_error("对话失败"); }
};

// The first pair settles before the x withdrawal, which has only a later investment of its type,
// reaches the question and throws. Every row then equals its state before the run, so the first
// settlement was undone as well.
TEST_F(WithdrawalsTest, AFailureRollsTheWholeRunBack) {
    invest(jan, 100, 1.0);
    withdraw(jun, -100, 1.0);  // settled first, then rolled back
    invest(jul.plus_days(5), 100, 1.0, "x");
    withdraw(jul, -100, 1.0, "x");  // asks about the later investment: fails
    std::vector<Fund2Row> before = all();
    FailingPrompter failing;
    // Calls settle_withdrawals directly with the failing prompter instead of the scripted one that
    // settle() uses.
    EXPECT_THROW(settle_withdrawals(*b.db, failing), std::runtime_error);
    EXPECT_EQ(all(), before);
    EXPECT_EQ(failing.seen, (std::vector<std::string>{"对话失败", "2025-07-01 -100 dmoney is 0"}));
}

}  // namespace
}  // namespace durafin::fund
