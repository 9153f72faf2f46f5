// The cash entry window on a small fund: a deposit and a same-day withdrawal of all the money
// that closes every row, the broker and account proposed from the holdings, the amount
// proposed for a negative record, the figures of an investor with a locked record and of a
// manager without investors, and an account without a cash row, which writes nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/fund/cash_in_out.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/in_out_form.h"
#include "core/fund/management.h"
#include "core/tables/local_sql.h"
#include "support/ledger_fixture.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

class CashInOutTest : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "tzlx", {{"Xabc", "y"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "gtja"}, {"Qs", "国泰"}});
        test::add_row(*b.db, "lx", {{"Lx", "a"}, {"Lxm", "A股"}, {"Zk_rate", "0.5"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "tzlx", {{"Xabc", "l"}, {"C6", "1"}, {"E11", "90"}});
        cash = b.add("", "gtja", "10086551", "xj", 50000);
        tables::Tr2Row stock = b.add("", "gtja", "10086551", "600000", 100);
        stock.name = "浦发银行", stock.lx = "a", stock.price1 = 10, stock.price2 = 12;
        tables::save_row(*b.db, stock);
        add(Date(2026, 1, 5), fund::kManagerCode, "y", 1000, 1);
        add(Date(2026, 6, 1), fund::kMarketCode, "", 0, 1.25);
    }
    Fund2Row add(Date dt, const std::string& code, const std::string& xabc, double input, double price) {
        Fund2Row r;
        r.dt = dt, r.pycode = code, r.name = code == "zs" ? "张三" : code, r.xabc = xabc, r.input = input;
        r.price = price, r.unit = input / price, r.b1 = input >= 0 ? "b" : "s", r.qsdm = "gtja", r.zjzh = "10086551";
        r.fund = 1250;
        tables::save_row(*b.db, r);
        return r;
    }
    double cash_amt() { return b.reread(cash).amt; }
    InOutForm form(const std::string& code, std::int64_t row = 0) {
        return InOutForm(*b.db, p, clock, fund, code, row);
    }

    fund::FundLedger fund{*b.db, holdings, p, clock};
    tables::Tr2Row cash;
};

TEST_F(CashInOutTest, ADepositThenAllTheMoneyOutClosesEveryRow) {
    add(Date(2026, 3, 1), "zs", "y", 2000, 1.1);
    InOutForm in = form("zs");
    EXPECT_EQ(in.qsdm, "gtja");
    EXPECT_EQ(in.zjzh, "10086551");
    EXPECT_EQ(in.date, "2026-12-11");
    in.amount = "3000";
    p.expect_question(kCashQuestion, true);
    p.expect_message(kInvestmentAdded);
    const std::int64_t deposit = *in.confirm();
    const Fund2Row d = Fund2Row::from_record(*b.db->read(Fund2Row::def(), deposit));
    EXPECT_EQ(d.price, 1.25);  // the last row's unit price
    EXPECT_EQ(d.unit, 2400);
    EXPECT_EQ(d.b1, "b");
    EXPECT_EQ(d.czxh, 0);
    EXPECT_EQ(cash_amt(), 53000);

    InOutForm out = form("zs");
    out.choose(Withdraw::All);
    EXPECT_EQ(out.amount, "-5273");  // 2000 at 1.1 grown to 1.25 (2273), and the 3000 just paid
    p.expect_question(kCashQuestion, true);
    p.expect_message(kWithdrawalAdded);
    p.expect_message("撤资处理结束,1个撤资记录被处理(和投资记录相冲销)！");
    out.confirm();
    EXPECT_TRUE(p.all_used());
    EXPECT_EQ(cash_amt(), 53000 - 5273);
    const tables::QueryResult open = fund::investor_summary(*b.db, fund::Display::Unsettled);
    for (size_t i = 0; i < open.rows.size(); ++i) EXPECT_NE(open.text(i, "pycode"), "zs");
}

// The broker is the record's own when the holdings list it (its code compared in lower
// case), else that of the first holdings row; its accounts are listed once each, in the order
// their rows were written, and the last of them is proposed.
TEST_F(CashInOutTest, TheBrokerAndItsAccountsComeFromTheHoldingsInTheOrderWritten) {
    b.add("", "htzq", "2001", "xj", 10);
    b.add("", "gtja", "20002", "xj", 10);
    b.add("", "gtja", "10086551", "600001", 10);
    b.add("", "htzq", "2002", "xj", 10);
    b.add("", "htzq", "2001", "600002", 10);
    Fund2Row listed = add(Date(2026, 3, 1), "zs", "y", 2000, 1.1);
    listed.qsdm = "GTJA";
    tables::save_row(*b.db, listed);
    InOutForm in = form("zs");
    EXPECT_EQ(in.qsdm, "gtja");
    EXPECT_EQ(in.accounts("gtja"), (std::vector<std::string>{"10086551", "20002"}));
    EXPECT_EQ(in.zjzh, "20002");
    in.set_broker("htzq");
    EXPECT_EQ(in.accounts("htzq"), (std::vector<std::string>{"2001", "2002"}));
    EXPECT_EQ(in.zjzh, "2002");
    EXPECT_TRUE(in.accounts("xxxx").empty());

    Fund2Row unlisted = add(Date(2026, 3, 2), "ls", "y", 1000, 1.1);
    unlisted.qsdm = "xxxx";
    tables::save_row(*b.db, unlisted);
    InOutForm other = form("ls");
    EXPECT_EQ(other.qsdm, "gtja");  // the broker of the first row written (the cash row)
    EXPECT_EQ(other.zjzh, "20002");
}

// The broker list of several brokers and accounts is what the list's query as written gives
// (every row with an order number below "P", walked in holdings order, each pair once after
// trimming): codes stored with blanks sort by their stored form, closed rows and numbers
// above "P" are left out, a pending order's account is listed.
TEST_F(CashInOutTest, TheBrokerListIsTheWrittenQuerysPairsInTheirOrder) {
    b.add("", "zxzq", "3001", "xj");
    b.add("", "htzq", "2002", "xj");
    b.add("", "htzq", "2001", "600000");
    b.add("B0012", "gtja", "30003", "600001");    // a pending order
    b.add("P2026010110", "abcd", "9", "600002");  // closed
    b.add("S0001", "abce", "8", "600003");        // a number above "P"
    b.add("", "htzq", "2001", "xj");
    const tables::Tr2Row blank_after = b.add("", "zxzq", "3001", "600004");
    const tables::Tr2Row blank_before = b.add("", "htzq", "2003", "600005");
    SQLite::Statement raw(b.db->sql(), "UPDATE tr2 SET QSDM = ? WHERE rowid = ?");
    for (const auto& [code, row] : {std::pair{"zxzq ", blank_after.row_id}, std::pair{" htzq", blank_before.row_id}}) {
        raw.bind(1, code), raw.bind(2, row);
        raw.exec();
        raw.reset();
    }
    add(Date(2026, 3, 1), "zs", "y", 2000, 1.1);
    InOutForm in = form("zs");  // values the open rows first

    const tables::QueryResult written = tables::run_query(
        *b.db, "select distinct wth,qsdm, qs,zjzh\nfrom tr2.dbf\nwhere wth<'P' or wth='' and lx='xj'");
    std::vector<std::pair<std::string, std::string>> before;
    for (size_t i = 0; i < written.rows.size(); ++i) {
        const std::pair<std::string, std::string> pair{trim(written.text(i, "qsdm")), trim(written.text(i, "zjzh"))};
        if (std::find(before.begin(), before.end(), pair) == before.end()) before.push_back(pair);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {{"htzq", "2003"},  {"gtja", "10086551"},
                                                                       {"gtja", "30003"}, {"htzq", "2001"},
                                                                       {"htzq", "2002"},  {"zxzq", "3001"}};
    EXPECT_EQ(before, expected);
    EXPECT_EQ(in.brokers(), expected);
}

TEST_F(CashInOutTest, ANegativeRecordProposesNothingToTakeOut) {
    const Fund2Row w = add(Date(2026, 3, 1), "zs", "y", -500, 1.1);
    InOutForm f = form("zs", w.row_id);
    EXPECT_EQ(f.amount, "0");
    EXPECT_EQ(f.available, kNoDate);
    f.choose(Withdraw::All);
    EXPECT_EQ(f.amount, "500");  // the open withdrawal's own money, negated
}

TEST_F(CashInOutTest, ALockedRecordIsNotWithdrawableYet) {
    add(Date(2026, 3, 1), "zs", "l", 2000, 1);
    const Fund2Row locked = add(Date(2026, 11, 1), "zs", "l", 1000, 1);
    InOutForm f = form("zs", locked.row_id);
    EXPECT_EQ(f.available, "2027-01-30");  // 2026-11-01 + 90 days
    EXPECT_EQ(f.figures().current, 2000);  // valued at the last row's price of 1
    EXPECT_EQ(f.figures().maturity, 3000);
    EXPECT_EQ(f.figures().units_label, "所持l类型基金数量(股数):");
    EXPECT_EQ(f.figures().units, 3000);
    f.date = "2026-13-40";
    f.leave_date();
    EXPECT_EQ(f.date, "2026-12-11");
    EXPECT_EQ(f.available, "2027-03-11");
}

TEST_F(CashInOutTest, TheManagerWithoutInvestorsOwnsTheWholeFund) {
    InOutForm f = form(fund::kManagerCode);
    const std::vector<Fund2Row> rows = fund.rows();
    const double units = rows.back().fund / rows.back().price;
    EXPECT_EQ(f.figures().units_label, "基金经理人所持股数(总股数－投资人持股数):");
    EXPECT_NEAR(f.figures().units, units, 0.005);
    EXPECT_EQ(f.figures().maturity, static_cast<double>(round_half_even(rows.back().fund)));
}

TEST_F(CashInOutTest, NoCashRowAndBadInputWriteNothing) {
    add(Date(2026, 3, 1), "zs", "y", 2000, 1.1);
    const std::string before = test::dump_tr2(*b.db);
    const int rows = b.db->count(Fund2Row::def());
    InOutForm f = form("zs");
    f.amount = "100";
    f.zjzh = "99999999";
    p.expect_message(kCashEntryNoCashRow);
    EXPECT_THROW(f.confirm(), Stopped);
    f.zjzh = "10086551";
    f.amount = "1,000";
    EXPECT_THROW(f.confirm(), std::invalid_argument);
    f.amount = "100";
    f.date = "2026-02-30";
    EXPECT_THROW(f.confirm(), std::invalid_argument);
    f.date = "2026-12-11";
    p.expect_question(kCashQuestion, false);
    EXPECT_FALSE(f.confirm());
    EXPECT_TRUE(p.all_used());
    EXPECT_EQ(test::dump_tr2(*b.db), before);
    EXPECT_EQ(b.db->count(Fund2Row::def()), rows);
}

}  // namespace
}  // namespace durafin::fund
