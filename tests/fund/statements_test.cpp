// The investor's papers against reviewed expected texts: the statements of an investor under
// the first and second display choices (star pairs, serials, a Chinese name padded by its
// GBK width) and of the manager, the voucher of a withdrawal settled in two parts with its
// fees, and the voucher of an unsettled withdrawal, which settles it and prints nothing.
#include <gtest/gtest.h>

#include "core/fund/fund_ledger.h"
#include "core/fund/fund_reports.h"
#include "core/fund/investment_types.h"
#include "core/fund/statements.h"
#include "core/fund/valuation.h"
#include "support/book.h"
#include "support/expected_text.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

// ended(n) builds the exact closing message of withdrawal settlement, where n is the count of
// withdrawal records that were matched against investments.
std::string ended(int n) { return "撤资处理结束," + std::to_string(n) + "个撤资记录被处理(和投资记录相冲销)！"; }

class StatementsTest : public ::testing::Test {
protected:
    // The setup defines a plain type y and a type a with fee, commission, withdrawal-fee and day
    // switches, plus an address row for zs. It then adds ledger rows and a market row priced 1.3
    // holding 260000, and runs calc so the open rows carry current values before any statement is
    // printed.
    void SetUp() override {
        test::add_row(*b.db, "tzlx", {{"Xabc", "y"}, {"Note", "代管"}});
        test::add_row(*b.db, "tzlx",
                      {{"Xabc", "a"},
                       {"Note", "稳健一号"},
                       {"Now", "true"},
                       {"C2", "1"},
                       {"E3", "10"},
                       {"E4", "20"},
                       {"C1", "1"},
                       {"E1", "0.0055"},
                       {"E2", "2"},
                       {"C9", "1"},
                       {"E12", "0.5"},
                       {"C6", "1"},
                       {"E11", "90"}});
        test::add_row(*b.db, "addr",
                      {{"PYCODE", "zs"},
                       {"NAME", "张三"},
                       {"TEL", "13901234567"},
                       {"PC", "200120"},
                       {"ADDR", "上海市浦东新区世纪大道100号"}});
        add(Date(2026, 1, 5), kManagerCode, "管理人", "y", 50000, 1, 0);
        first = add(Date(2026, 1, 6), "zs", "张三", "a", 100000, 1, 0, "首次投资");
        add(Date(2026, 3, 2), "ouyang", "欧阳修", "a", 30000, 1.25, 0);
        add(Date(2026, 4, 1), "zs", "张三", "a", 20000, 1.25, 0);
        // A commission booked earlier: the withdrawal and the deposit of one day, settled.
        add(Date(2026, 5, 6), "zs", "张三", "a", -1500, 1.2, 7);
        add(Date(2026, 5, 6), "zs", "张三", "a", 1500, 1.2, 7);
        Fund2Row market;
        // The market row has a price and a fund total but no type or input; statements value
        // investors against it.
        market.dt = Date(2026, 7, 2), market.pycode = kMarketCode, market.name = "市场", market.price = 1.3;
        market.fund = 260000;
        tables::save_row(*b.db, market);
        calc(*b.db, p);
    }
    // add derives units as input / price, for example 30000 at 1.25 gives 24000 units. b1 is "b"
    // for money in and "s" for money out. A row given a serial above 0 counts as settled, so it
    // keeps its own price and input as l_price and dmoney.
    Fund2Row add(Date dt, const std::string& code, const std::string& name, const std::string& xabc, double input,
                 double price, int czxh, const std::string& note = "") {
        Fund2Row r;
        r.dt = dt, r.pycode = code, r.name = name, r.xabc = xabc, r.input = input, r.price = price;
        r.unit = input / price, r.czxh = czxh, r.note = note, r.b1 = input >= 0 ? "b" : "s";
        if (czxh > 0) r.l_price = price, r.dmoney = input;
        tables::save_row(*b.db, r);
        return r;
    }

    test::Book b;
    ScriptedPrompter p;
    Fund2Row first;
    // A fixed print moment keeps the signature date stable; the short form checked below ends with
    // it as 2026-07-02.
    const DateTime at{Date(2026, 7, 2), 10, 5, 9};
};

TEST_F(StatementsTest, InvestorStatementUnderTheFirstAndSecondChoices) {
    StatementSettings s;
    s.brief = std::vector<std::string>{"本季度基金净值上升30%。", "下季度继续稳健操作。"};
    // The first form prints the brief lines under the unsettled display. The second replaces the
    // brief with a title and shows all rows, each compared against its reviewed text file.
    test::expect_lines(statement_lines(*b.db, "zs", Display::Unsettled, s, at), "fund", "statement_unsettled.txt");
    s.title = "季度报告";
    s.brief.reset();
    test::expect_lines(statement_lines(*b.db, "zs", Display::AllRows, s, at), "fund", "statement_all.txt");
    // Turning off all_records gives ouyang's short form: one row, eight lines in all.
    s.all_records = false;
    const std::vector<std::string> short_form = statement_lines(*b.db, "ouyang", Display::Unsettled, s, at);
    EXPECT_EQ(short_form.back(), "管理人签名:2026-07-02");
    EXPECT_EQ(short_form.size(), 8u);  // title, investor, summary title, rule, heading, one row, returns, signature
}

TEST_F(StatementsTest, ManagerStatementTakesTheRestOfTheFund) {
    test::expect_lines(statement_lines(*b.db, kManagerCode, Display::AllRows, StatementSettings{}, at), "fund",
                       "statement_manager.txt");
}

// This test builds its own book without the fixture, so the manager holds every unit and no other
// investor shares the fund.
TEST(ManagerAlone, OwnsEveryUnit) {
    test::Book b;
    Fund2Row m;
    m.dt = Date(2026, 1, 5), m.pycode = kManagerCode, m.name = "管理人", m.xabc = "y", m.input = 1000, m.unit = 1000;
    m.price = 1;
    tables::save_row(*b.db, m);
    Fund2Row market;
    market.dt = Date(2026, 2, 1), market.pycode = kMarketCode, market.price = 2, market.fund = 2000;
    tables::save_row(*b.db, market);
    const std::vector<std::string> lines = statement_lines(*b.db, kManagerCode, Display::Unsettled, StatementSettings{},
                                                           DateTime{Date(2026, 2, 1), 9, 0, 0});
    // F / P = 1000 units owned, worth 2000; all of F withdrawable, 1000 of it gain.
    EXPECT_EQ(lines[6],
              "  @@@  管理人 y        1,000.00      1000         1000        2,000.00        2,000.00        1,000.00");
}

TEST_F(StatementsTest, VoucherOfAWithdrawalSettledInTwoParts) {
    const Fund2Row w = add(Date(2026, 7, 2), "zs", "张三", "a", -60000, 1.3, 0, "部分撤资");
    p.expect_message(kUnsettledFirst);
    p.expect_message(ended(1));
    // Asking for the voucher of an unsettled withdrawal under the unsettled display runs the
    // settlement first. It shows both messages and returns settled with no lines to print.
    const Voucher unsettled = voucher(*b.db, p, w.row_id, Display::Unsettled, at);
    EXPECT_TRUE(unsettled.settled);
    EXPECT_TRUE(unsettled.lines.empty());
    EXPECT_TRUE(p.all_used());
    // Both the withdrawal and the matched first investment now carry a serial above 0.
    EXPECT_GT(b.reread(w).czxh, 0);
    EXPECT_GT(b.reread(first).czxh, 0);  // the first investment is split: its closed part keeps the row

    // The second call finds the withdrawal already settled, so it prints the voucher and reports
    // settled as false.
    const Voucher printed = voucher(*b.db, p, w.row_id, Display::AllRows, at);
    EXPECT_FALSE(printed.settled);
    test::expect_lines(printed.lines, "fund", "voucher_withdrawal.txt");
}

TEST_F(StatementsTest, VoucherOfAnInvestmentAndTheTypeMeanings) {
    test::expect_lines(voucher(*b.db, p, first.row_id, Display::Unsettled, at).lines, "fund", "voucher_investment.txt");
    InvestmentType t;
    // The type guarantees 8% a year with half of any shortfall made good, and adds 10% above 20%.
    // The c8 switch selects the last sentence, in which the last two floors are not scaled by
    // time.
    t.xabc = "g", t.c5 = true, t.e9 = 8, t.e10 = 50, t.c3 = true, t.e5 = 20, t.e6 = 10, t.c8 = true;
    EXPECT_EQ(type_meaning(t),
              (std::vector<std::string>{
                  "投资类型代码g的含义是:", "管理人保证年收益8%,不足部分赔偿50%;", "           年超过20%的部分增提10%;",
                  "时间不足一年时，唯后两个底限不按比例减小,(否则四个底限皆按投资时间长短减小或放大)."}));
}

TEST_F(StatementsTest, MarkingAFundNameClearsTheOthers) {
    // The upper-case "Y" finds type y and returns its Note, and the check below shows that exactly
    // one type is left marked.
    EXPECT_EQ(mark_fund_name(*b.db, "Y"), "代管");
    EXPECT_EQ(fund_name(*b.db), "代管");
    int marked = 0;
    for (const InvestmentType& t : investment_types(*b.db)) marked += t.now;
    EXPECT_EQ(marked, 1);
    // An unknown code throws and leaves the earlier mark as it was.
    EXPECT_THROW(mark_fund_name(*b.db, "q"), std::invalid_argument);
    EXPECT_EQ(fund_name(*b.db), "代管");
}

}  // namespace
}  // namespace durafin::fund
