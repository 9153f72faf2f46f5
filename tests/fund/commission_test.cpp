// The manager's commission on one small ledger: the search by waiting days, losses, the
// manager's own rows and undefined types; booking by one withdrawal and one deposit per
// code and type, settled at once; the statistics over settled investments; the referral
// reward of a settled withdrawal.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/fund/commission.h"
#include "core/fund/commission_form.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/valuation.h"
#include "support/ledger_fixture.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

// Each test runs on the ledger SetUp writes: type y with no fields, type x paying commission, and
// six rows up to a market row at price 1.5 dated today, 2026-12-11, which makes zs_due exactly 365
// days old.
class CommissionTest : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "tzlx", {{"Xabc", "y"}});
        // 20% of the whole gain, due a year after the investment.
        test::add_row(*b.db, "tzlx", {{"Xabc", "x"}, {"C2", "1"}, {"E3", "0"}, {"E4", "20"}, {"E13", "365"}});
        // The manager's base row is of type y and carries no money, and search never lists it
        // among the four candidates.
        add(Date(2024, 12, 31), kManagerCode, 0, 1.0, "y");
        manager_x = add(Date(2025, 1, 1), kManagerCode, 100, 1.0, "x");
        // Here 1000 buys 625 units at 1.6, which are worth 937.5 at the last price 1.5, a change
        // of -6.25%.
        ls = add(Date(2025, 3, 1), "ls", 1000, 1.6, "x");  // a loss at 1.5
        zs_old = add(Date(2025, 6, 1), "zs", 500, 1.0, "x");
        zs_due = add(Date(2025, 12, 11), "zs", 1000, 1.0, "x");    // exactly 365 days before today
        zs_young = add(Date(2025, 12, 12), "zs", 1000, 1.0, "x");  // one day short
        // The market row has no money and an empty type; its price 1.5 is the l_price every
        // candidate is valued at.
        add(Date(2026, 12, 11), kMarketCode, 0, 1.5, "");
    }

    // Units are input / price, and num counts up from 1 in call order. b1 is b for money in, empty
    // for the market row and s for every other row, zero-input manager rows included. The returned
    // copy carries the row_id that the tests later reread by.
    Fund2Row add(Date dt, const std::string& code, double input, double price, const std::string& xabc) {
        Fund2Row r;
        r.dt = dt, r.pycode = code, r.name = code, r.input = input, r.price = price, r.xabc = xabc;
        r.unit = input / price, r.num = ++num, r.b1 = input > 0 ? "b" : code == kMarketCode ? "" : "s";
        tables::save_row(*b.db, r);
        return r;
    }
    // Rows the booking writes carry today's date; the market row shares that date and is left out
    // here.
    std::vector<Fund2Row> today_rows() {
        std::vector<Fund2Row> out;
        for (const Fund2Row& r : tables::load_rows<Fund2Row>(*b.db))
            if (r.dt == clock.today() && r.pycode != kMarketCode) out.push_back(r);
        return out;
    }
    // Only the zs and ls withdrawals count as processed; the manager's pair is written but stays
    // unsettled.
    void book_all() {
        p.expect_message("撤资处理结束,2个撤资记录被处理(和投资记录相冲销)！");
        c.book_all();
    }

    Commission c{*b.db, p, clock};
    int num = 0;
    Fund2Row manager_x, ls, zs_old, zs_due, zs_young;
};

// With rate 0.12 and the type's 20%, the numbers fit tich = gain × 0.12 and bxfund = gain × 0.2 −
// tich. For zs_due the gain is 1500 − 1000 = 500, giving 60 and 40, and dmoney = fund − tich −
// bxfund = 1400. zs_young is one day short and absent.
TEST_F(CommissionTest, SearchListsDueInvestmentsWithTheirSplit) {
    EXPECT_EQ(c.search(0.12), 4);
    const std::vector<TichRow> rows = c.rows();
    ASSERT_EQ(rows.size(), 4u);
    struct Expect {
        const char* code;
        double fund, per, dmoney, tich, bxfund;
    } expected[] = {
        {kManagerCode, 150, 50, 140, 6, 4},
        {"ls", 938, -6.25, 938, 0, 0},  // 937.5 halves to even; a loss pays nothing
        {"zs", 750, 50, 700, 30, 20},
        {"zs", 1500, 50, 1400, 60, 40},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(rows[i].pycode, expected[i].code);
        EXPECT_DOUBLE_EQ(rows[i].l_price, 1.5);
        EXPECT_DOUBLE_EQ(rows[i].fund, expected[i].fund);
        EXPECT_DOUBLE_EQ(rows[i].per, expected[i].per);
        EXPECT_DOUBLE_EQ(rows[i].dmoney, expected[i].dmoney);
        EXPECT_DOUBLE_EQ(rows[i].tich, expected[i].tich);
        EXPECT_DOUBLE_EQ(rows[i].bxfund, expected[i].bxfund);
        EXPECT_EQ(rows[i].czxh, 0);
    }
    // The last row is the one exactly 365 days old, so a waiting period met to the day counts.
    EXPECT_EQ(rows[3].dt, zs_due.dt);
}

TEST_F(CommissionTest, SearchReportsUndefinedTypesAndFindingNothing) {
    // Type q is not in tzlx, so each search reports it twice and skips the row, still finding the
    // other four.
    add(Date(2025, 2, 1), "ww", 100, 1.0, "q");
    p.expect_message("发现基金管理窗口中的一种投资类型: q(日期:2025-02-01投资人:ww),定义窗口中没有，请修改后再操作！");
    p.expect_message("发现一个记录( 2025-02-01ww )的投资类型没有定义过，不予考虑提成。");
    EXPECT_EQ(c.search(0.12), 4);
    EXPECT_TRUE(p.all_used());

    // From 2025-01-01 to 2026-01-01 is 365 days, so only manager_x is due.
    clock.set({Date(2026, 1, 1), 9, 0, 0});  // only the manager's row is a year old
    p.expect_message("发现基金管理窗口中的一种投资类型: q(日期:2025-02-01投资人:ww),定义窗口中没有，请修改后再操作！");
    p.expect_message("发现一个记录( 2025-02-01ww )的投资类型没有定义过，不予考虑提成。");
    EXPECT_EQ(c.search(0.12), 1);
    clock.set({Date(2025, 12, 31), 9, 0, 0});  // one day short
    p.expect_message("发现基金管理窗口中的一种投资类型: q(日期:2025-02-01投资人:ww),定义窗口中没有，请修改后再操作！");
    p.expect_message("发现一个记录( 2025-02-01ww )的投资类型没有定义过，不予考虑提成。");
    // An empty search reports kNoCandidates and returns 0, which leaves book_all nothing to book,
    // so it stops.
    p.expect_message(kNoCandidates);
    EXPECT_EQ(c.search(0.12), 0);
    EXPECT_TRUE(c.rows().empty());
    p.expect_message(kNothingToBook);
    EXPECT_THROW(c.book_all(), Stopped);
    EXPECT_TRUE(p.all_used());
}

// zs's two due investments close into one withdrawal of −(700 + 1400) and −1500 units. A deposit
// of the same 2100 at 1.5 buys 1400 units; the 100 units lost are the 150 of commission and
// insurance at 1.5.
TEST_F(CommissionTest, BookingWritesOnePairPerCodeAndTypeAndSettlesIt) {
    c.search(0.12);
    book_all();
    EXPECT_TRUE(c.rows().empty());
    const std::vector<Fund2Row> added = today_rows();
    ASSERT_EQ(added.size(), 6u);
    auto pair_of = [&](const std::string& code) {
        std::vector<Fund2Row> out;
        for (const Fund2Row& r : added)
            if (r.pycode == code) out.push_back(r);
        // Sorted by row_id, the withdrawal, written first, comes before its deposit.
        std::sort(out.begin(), out.end(), [](const Fund2Row& a, const Fund2Row& b) { return a.row_id < b.row_id; });
        return out;
    };
    const std::vector<Fund2Row> zs = pair_of("zs");
    ASSERT_EQ(zs.size(), 2u);
    EXPECT_DOUBLE_EQ(zs[0].input, -2100);
    EXPECT_EQ(zs[0].b1, "s");
    EXPECT_EQ(zs[0].czxh, 2);             // the manager's withdrawal is not met; ls took 1
    EXPECT_DOUBLE_EQ(zs[0].unit, -1500);  // the units of the two investments it closed
    EXPECT_DOUBLE_EQ(zs[1].input, 2100);
    EXPECT_DOUBLE_EQ(zs[1].unit, 1400);
    EXPECT_DOUBLE_EQ(zs[1].dmoney, 2100);
    EXPECT_DOUBLE_EQ(zs[1].price, 1.5);
    EXPECT_EQ(zs[1].czxh, 0);
    EXPECT_EQ(b.reread(zs_old).czxh, zs[0].czxh);
    EXPECT_EQ(b.reread(zs_due).czxh, zs[0].czxh);
    // zs_young was not due at search time, so it keeps serial 0.
    EXPECT_EQ(b.reread(zs_young).czxh, 0);
    const std::vector<Fund2Row> manager = pair_of(kManagerCode);
    ASSERT_EQ(manager.size(), 2u);
    EXPECT_EQ(manager[0].czxh, 0);  // the manager's withdrawal stays unsettled
    EXPECT_EQ(b.reread(manager_x).czxh, 0);
    EXPECT_EQ(b.reread(ls).czxh, 1);
}

// statistics takes the rate as percent text plus a start date, and replaces rows() with the three
// settled investments (ls, zs_old, zs_due). book_all and book_selected then refuse those rows.
TEST_F(CommissionTest, StatisticsSumTheSettledInvestmentsAndBlockBooking) {
    c.search(0.12);
    book_all();
    const CommissionTotals totals = c.statistics("12", Date(2025, 1, 1));
    // This is the serial ls was settled with, the first one the booking gave out.
    EXPECT_EQ(totals.start_serial, b.reread(ls).czxh);
    EXPECT_DOUBLE_EQ(totals.tich, 90);    // 60 + 30 + 0
    EXPECT_DOUBLE_EQ(totals.bxfund, 60);  // 40 + 20 + 0
    EXPECT_EQ(c.rows().size(), 3u);
    p.expect_message(kNothingToBook);
    EXPECT_THROW(c.book_all(), Stopped);
    p.expect_message(kNothingToBook);
    EXPECT_THROW(c.book_selected(c.rows().front().row_id), Stopped);

    // The detail for zs's serial lists its two investments and the withdrawal that closed them:
    // 500 + 1000 − 1500 units.
    const tables::QueryResult detail = c.serial_detail(b.reread(zs_due).czxh);
    ASSERT_EQ(detail.rows.size(), 3u);
    EXPECT_EQ(detail.columns.front(), "撤资序号");
    EXPECT_EQ(detail.columns.back(), "注释");
    double units = 0;
    for (size_t i = 0; i < detail.rows.size(); ++i) units += detail.number(i, "股数");
    EXPECT_DOUBLE_EQ(units, 0);  // same serial, units equal with opposite sign

    // 100, a negative rate and text all stop with kBadRate, while 99 passes below.
    for (const char* rate : {"100", "abc", "-1"}) {
        p.expect_message(kBadRate);
        EXPECT_THROW(c.statistics(rate, Date(2025, 1, 1)), Stopped) << rate;
    }
    p.expect_message(kBadStart);
    EXPECT_THROW(c.statistics("12", clock.today()), Stopped);
    // At 99%, zs_old gives 247.5 and zs_due 495, so the total is 742.5 and comes back rounded to
    // 743; ls's loss adds nothing.
    EXPECT_EQ(c.statistics("99", Date(2025, 1, 1)).tich, 743);  // 500 × 0.5 × 0.99 + 1000 × 0.5 × 0.99
    EXPECT_TRUE(p.all_used());
}

// Nothing has been booked, so no withdrawal carries a serial.
TEST_F(CommissionTest, StatisticsWithoutSettledWithdrawals) {
    p.expect_message(kNoWithdrawals);
    EXPECT_THROW(c.statistics("12", Date(2025, 1, 1)), Stopped);
}

TEST_F(CommissionTest, SelectedBookingTakesOnlyItsCodeAndType) {
    c.search(0.12);
    p.expect_message(kNothingToBook);
    // No candidate has row_id 0, so nothing is booked.
    EXPECT_THROW(c.book_selected(0), Stopped);
    const TichRow zs = c.rows()[3];
    p.expect_message("撤资处理结束,1个撤资记录被处理(和投资记录相冲销)！");
    c.book_selected(zs.row_id);
    // Selecting zs_due takes zs_old too, leaving the manager and ls rows.
    EXPECT_EQ(c.rows().size(), 2u);  // both zs rows were taken
    EXPECT_EQ(today_rows().size(), 2u);
    EXPECT_TRUE(p.all_used());
}

TEST_F(CommissionTest, ReferralRewardOfASettledWithdrawal) {
    // ls introduced zs at 0.1; ls in turn names qq, who has no addr row.
    test::add_row(*b.db, "addr", {{"PYCODE", "zs"}, {"NAME", "张三"}, {"YJZ", "ls"}, {"PER", "0.1"}});
    test::add_row(*b.db, "addr", {{"PYCODE", "ls"}, {"NAME", "李四"}, {"YJZ", "qq"}, {"PER", "0.1"}});
    c.search(0.12);
    book_all();
    std::vector<Fund2Row> out;
    for (const Fund2Row& r : today_rows())
        if (r.input < 0) out.push_back(r);
    auto of = [&](const std::string& code) {
        return *std::find_if(out.begin(), out.end(), [&](const Fund2Row& r) { return r.pycode == code; });
    };
    const Reward zs = c.reward(of("zs").row_id);
    EXPECT_EQ(zs.name, "zs");
    EXPECT_DOUBLE_EQ(zs.amount, 2100);
    EXPECT_DOUBLE_EQ(zs.commission, 150);  // -2100 - round(1.5 × -1500)
    ASSERT_TRUE(zs.reward);
    // The reward is −(150 × 0.1), negative like the withdrawal's input.
    EXPECT_DOUBLE_EQ(*zs.reward, -15);

    // qq has no addr row, so ls's introducer is missing and no reward results.
    p.expect_message(kNoIntroducer);
    EXPECT_FALSE(c.reward(of("ls").row_id).reward);
    // The manager has no addr row at all.
    p.expect_message(kNoInvestor);
    EXPECT_FALSE(c.reward(of(kManagerCode).row_id).reward);
    p.expect_message(kNotAWithdrawal);
    // zs_due is an investment, not a withdrawal, so it stops with a message; an unknown row_id
    // throws invalid_argument instead.
    EXPECT_THROW(c.reward(zs_due.row_id), Stopped);
    EXPECT_THROW(c.reward(9999), std::invalid_argument);
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::fund

namespace durafin::fund {
namespace {

// The form enables booking only after a search, which it is given the rate for as percent text.
TEST_F(CommissionTest, TheFormEnablesBookingAfterAFindAndPicksTheStartDate) {
    CommissionForm form(*b.db, p, clock);
    EXPECT_FALSE(form.can_book());
    form.search("12");
    EXPECT_TRUE(form.can_book());
    const std::vector<std::string> years = form.year_items();
    // Years run from 2006 to the clock's year.
    EXPECT_EQ(years.front(), "2006");
    EXPECT_EQ(years.back(), "2026");
    // Index 11 is the first day of December.
    EXPECT_EQ(CommissionForm::month_day_items().at(11), "12-01");
    EXPECT_EQ(form.start_date("2007", "03-01"), Date(2007, 3, 1));
    p.expect_message(kBadStart);
    // Month 13 stops with kBadStart.
    EXPECT_THROW(form.start_date("2007", "13-01"), Stopped);
    // Serial, tich and bxfund print to two decimals, followed by their sum 90 + 60 = 150.
    EXPECT_EQ(totals_lines({3, 90, 60}),
              (std::vector<std::string>{"开始撤资序号:3", "提成合计:90.00", "保险合计:60.00", "合计:150.00"}));
}

}  // namespace
}  // namespace durafin::fund
