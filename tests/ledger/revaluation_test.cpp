// Commands run with the recalculation after them: the holdings are valued when the command
// ends, a refused command changes nothing, and one that stops after writing is valued.
#include <gtest/gtest.h>

#include "core/ledger/corporate_actions.h"
#include "core/ledger/revaluation.h"
#include "support/ledger_fixture.h"

namespace durafin::ledger {
namespace {

using tables::Tr2Row;

class Revaluation : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "lx",
                      {{"Lx", "a"},
                       {"Lxm", "A股"},
                       {"Sxf_rate", "0.003"},
                       {"Yhs_rate", "0.0045"},
                       {"Zk_rate", "0.8"},
                       {"Bzj_rate", "1"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        cash = b.add("", "01", "1001", "xj", 5000);
        cash.lx = "xj", cash.lxm = "现金", cash.price1 = cash.price2 = 1;
        tables::save_row(*b.db, cash);
        held = b.add("", "01", "1001", "600000", 1000);
        held.lx = "a", held.lxm = "A股", held.name = "浦发", held.zk_rate = 0.8;
        held.price1 = 13, held.price2 = 15, held.date1 = Date(2026, 6, 1);
        tables::save_row(*b.db, held);
        holdings.up_calc();
    }
    void set_price2(double p) {
        Tr2Row r = b.reread(held);
        r.price2 = p;
        tables::save_row(*b.db, r);
    }

    Tr2Row cash, held;
};

// With the fee rates of type "a", the fees are taken on the purchase cost of 13000: 0.003 x 13000
// = 39 and 0.0045 x 13000 = 58.5, so income is 16000 - 13000 - 97.5 = 2902.5.
TEST_F(Revaluation, ANewPriceIsValuedWithTheTotals) {
    EXPECT_DOUBLE_EQ(b.reread(held).cost2, 15000);
    with_revaluation(holdings, [&] { set_price2(16); });
    const Tr2Row r = b.reread(held);
    EXPECT_DOUBLE_EQ(r.cost2, 16000);
    EXPECT_FLOAT_EQ(static_cast<float>(r.income), 16000 - 13000 - 39 - 58.5f);  // fees of 0.3 % and 0.45 %
    EXPECT_FLOAT_EQ(holdings.totals().market, 21000);
    // Cash counts at its full 5000, while the holding counts at its zk_rate of 0.8: 0.8 x 16000 =
    // 12800, so the discount total is 17800.
    EXPECT_FLOAT_EQ(holdings.totals().discount, 5000 + 0.8f * 16000);
    EXPECT_FALSE(holdings.totals_out_of_date());
}

TEST_F(Revaluation, AStopBeforeAnyWriteChangesNothingAndOneAfterAWriteIsValued) {
    Tr2Row typed = b.add("", "01", "1001", "600036", 100);  // typed by hand, not valued yet
    typed.lx = "a", typed.price1 = 10, typed.price2 = 10;
    tables::save_row(*b.db, typed);
    // The snapshot is taken after the unvalued row is saved, so a refused command must leave even
    // that row's cost2 exactly as it was typed.
    const std::string before = test::dump_tr2(*b.db);
    p.expect_message("不对");
    // stop_with throws before anything is written, so the recalculation does not run and the
    // exception passes through with_revaluation.
    EXPECT_THROW(with_revaluation(holdings, [&] { stop_with(p, "不对"); }), Stopped);
    EXPECT_EQ(test::dump_tr2(*b.db), before);

    p.expect_message("到此为止");
    EXPECT_THROW(with_revaluation(holdings,
                                  [&] {
                                      set_price2(14);
                                      stop_with(p, "到此为止");
                                  }),
                 Stopped);
    // The command wrote before it stopped, so the whole table is valued: the held row at 1000 x
    // 14, and the untouched typed row at 100 x 10 = 1000.
    EXPECT_DOUBLE_EQ(b.reread(held).cost2, 14000);
    EXPECT_DOUBLE_EQ(b.reread(typed).cost2, 1000);
    EXPECT_TRUE(p.all_used());
}

TEST_F(Revaluation, AStopOfTheRecalculationKeepsTheCommand) {
    Tr2Row untyped = b.add("", "01", "1002", "600036", 100);
    untyped.lx = "";  // no type code: the recalculation stops there
    tables::save_row(*b.db, untyped);
    // The stop raised inside the recalculation is reported as a message, and with_revaluation
    // returns normally without throwing, so the command's write of 17 stays.
    p.expect_message(kEmptyTypeStop);
    with_revaluation(holdings, [&] { set_price2(17); });
    EXPECT_DOUBLE_EQ(b.reread(held).price2, 17);
    EXPECT_DOUBLE_EQ(b.reread(held).cost2, 17000);  // valued before the stop, as the recalculation keeps it
    EXPECT_TRUE(p.all_used());
}

TEST_F(Revaluation, ABonusIssueIsValuedAtItsNewQuantityAndCost) {
    ActionRow a;
    // With num 3 the holding of 1000 grows by 300 to 1300, while its cost1 of 13000 is spread over
    // the new quantity.
    a.dj_date = Date(2026, 6, 30), a.code = "600000", a.sph = "s", a.num = 3;
    tables::save_row(*b.db, a);
    CorporateActions actions{*b.db, stocks, p, clock, b.dir.path(), "demo"};
    p.expect_message("1个记录中有,1000股；处理成功！");
    with_revaluation(holdings, [&] { actions.apply(a.row_id, true); });
    const Tr2Row r = b.reread(held);  // 1300 at 10, now 15
    EXPECT_DOUBLE_EQ(r.amt, 1300);
    EXPECT_DOUBLE_EQ(r.cost1, 13000);
    // The cost2 of 19500 is 1300 x 15; the market total of 24500 is that amount plus the 5000 of
    // cash.
    EXPECT_DOUBLE_EQ(r.cost2, 19500);
    EXPECT_FLOAT_EQ(holdings.totals().market, 24500);
}

}  // namespace
}  // namespace durafin::ledger
