// The holdings recalculation and the cash functions.
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <cstdio>

#include "core/common/numbers.h"
#include "core/ledger/holdings.h"
#include "core/reference/fund_accounts.h"
#include "support/expected_text.h"
#include "support/ledger_fixture.h"

namespace durafin::ledger {
namespace {

using tables::Tr2Row;

class Recalc : public test::LedgerTest {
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
                      {{"Lx", "f"},
                       {"Lxm", "期货"},
                       {"Sxf_rate", "0.003"},
                       {"Yhs_rate", "0.0045"},
                       {"Zk_rate", "1"},
                       {"Bzj_rate", "0.1"}});
        test::add_row(*b.db, "lx", {{"Lx", "xj"}, {"Lxm", "现金"}, {"Zk_rate", "1"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "02"}, {"Qs", "华泰"}});
        test::add_row(*b.db, "bi", {{"Code", "rmb"}, {"Rate", "1"}, {"Now", "1"}});
        test::add_row(*b.db, "bi", {{"Code", "usd"}, {"Rate", "7"}});
        test::add_row(*b.db, "zh_bi", {{"Qsdm", "02"}, {"Zjzh", "2001"}, {"Bicode", "usd"}});
    }

    Tr2Row lot(const std::string& code, const std::string& lx, double amt, double p1, double p2, int bs = 1,
               const std::string& qsdm = "01", const std::string& zjzh = "1001") {
        Tr2Row r;
        r.qsdm = qsdm, r.zjzh = zjzh, r.code = code, r.name = code, r.gddm = "A1", r.lx = lx, r.amt = amt;
        r.price1 = p1, r.price2 = p2, r.bs = bs, r.date1 = Date(2026, 1, 5);
        r.zk_rate = lx == "a" ? 0.8 : 1;  // the row carries its discount ratio
        tables::save_row(*b.db, r);
        return r;
    }
    Tr2Row total(const std::string& lx) {
        for (const Tr2Row& r : tables::load_rows<Tr2Row>(*b.db))
            if (r.lx == lx) return r;
        ADD_FAILURE() << "no " << lx << " row";
        return {};
    }
};

// Every field of every holdings row, in row-id order, numbers with the 17 significant
// digits that tell any two 64-bit values apart, so that a dump compares bit for bit.
std::string exact_dump(tables::Database& db) {
    SQLite::Statement q(db.sql(), "SELECT rowid, * FROM tr2 ORDER BY rowid");
    std::string s;
    while (q.executeStep()) {
        for (int i = 0; i < q.getColumnCount(); ++i) {
            const SQLite::Column c = q.getColumn(i);
            char buf[40];
            if (c.isFloat()) std::snprintf(buf, sizeof buf, "%.17g", c.getDouble());
            else if (c.isInteger()) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(c.getInt64()));
            else std::snprintf(buf, sizeof buf, "%s", c.isNull() ? "NULL" : "");
            s += (i ? "|" : "") + (c.isText() ? c.getString() : std::string(buf));
        }
        s += "\n";
    }
    return s;
}

// A varied book through five recalculations: first values (names and rates filled in, both
// answers to a zero current price, unknown type and broker), new prices, nothing changed, a
// stop at an empty type code and a stop at a zero market total. Every field of every row,
// the totals and every message and question are kept in a reviewed golden file.
TEST_F(Recalc, EveryFieldOfAVariedBookAsReviewed) {
    test::add_row(*b.db, "lx",
                  {{"Lx", "b"}, {"Lxm", "债券"}, {"Sxf_rate", "0.001"}, {"Zk_rate", "0.9"}, {"Bzj_rate", "1"}});
    test::add_row(*b.db, "code_n_p", {{"CODE", "600004"}, {"NAME", "招商银行"}});
    test::add_row(*b.db, "allstocks", {{"CODE", "600005"}, {"NAME", "ABCDEFGHIJ"}});  // cut to 8 bytes when saved
    auto row = [&](const std::string& wth, const std::string& qsdm, const std::string& zjzh, const std::string& code,
                   const std::string& lx, double amt, double p1, double p2, int bs = 1) {
        Tr2Row r;
        r.wth = wth, r.qsdm = qsdm, r.qs = qsdm == "02" ? "华泰" : "国泰", r.zjzh = zjzh, r.gddm = "A1";
        r.code = r.name = code, r.lx = lx, r.lxm = lx, r.amt = amt, r.price1 = p1, r.price2 = p2, r.bs = bs;
        r.date1 = Date(2026, 3, 9), r.zk_rate = lx == "a" ? 0.8 : 1;
        return r;
    };
    auto save = [&](Tr2Row r) { tables::save_row(*b.db, r); };
    Tr2Row closed = row("P2026120110", "01", "1001", "600000", "a", 100, 10, 11);
    closed.cost1 = 7, closed.income = 9, closed.per = 3;  // closed rows are never recalculated
    save(closed);
    Tr2Row usd_zero_rate = row("", "02", "2001", "AAPL", "a", 10, 187.33, 190.01);
    usd_zero_rate.birate = 0;
    save(usd_zero_rate);
    Tr2Row stale = row("", "01", "1001", "600000", "a", 300, 10.37, 11.21);
    stale.sxf = 123, stale.cost2 = 5, stale.per = 99, stale.inc = 1;
    save(stale);
    save(row("", "01", "1001", "xj", "xj", 50000.7, 1, 1));
    save(row("", "01", "1001", "600001", "a", 100, 10, 12, -1));
    save(row("", "01", "1001", "IF2601", "f", 10, 3512.4, 3498.6, -1));
    save(row("", "01", "1001", "600002", "a", 200, 8.88, 0));
    save(row("", "01", "1001", "600003", "a", 100, 9.99, 0));
    Tr2Row blank = row("", "01", "1002", "600004", "a", 400, 13.3, 14.1, 0);
    blank.name = blank.qs = blank.lxm = blank.gddm = "", blank.date1 = Date(), blank.zk_rate = 0;
    save(blank);
    Tr2Row no_account = row("", "01", "", "600005", "a", 100, 3.21, 3.3);
    no_account.name = no_account.gddm = no_account.qs = no_account.lxm = "";
    save(no_account);
    Tr2Row unknown_type = row("", "01", "1001", "900001", "q", 1000, 1.234, 1.3);
    unknown_type.lxm = "";
    save(unknown_type);
    Tr2Row unknown_broker = row("", "09", "9001", "600006", "a", 100, 7.7, 7.9);
    unknown_broker.qs = "";
    save(unknown_broker);
    save(row("2612110931", "01", "1001", "600000", "a", 100, 10.5, 11));  // pending order
    save(row("2612110932", "01", "1001", "xj", "xj", -3000.2, 1, 1));     // frozen funds
    Tr2Row usd_negative_rate = row("", "02", "2001", "MSFT", "a", 5, 410.77, 415.2);
    usd_negative_rate.birate = -1;  // the share then takes the account's currency rate
    save(usd_negative_rate);
    save(row("", "01", "1001", "110001", "b", 30, 101.234, 99.87));
    save(row("", "01", "1001", "600007", "a", 100, 0, 5));
    save(row("", "02", "2001", "xj", "xj", 1234.56, 1, 1));
    save(row("0123", "01", "1001", "600008", "a", -100, 10, 10.5));  // oversold remainder
    save(row("P2026121009", "02", "2001", "AAPL", "a", 10, 180, 190));

    std::string dump;
    auto stage = [&](const std::string& title) {
        const Totals& t = holdings.totals();
        char totals[120];
        std::snprintf(totals, sizeof totals, "totals %.9g %.9g %.9g", t.cost, t.market, t.discount);
        dump += "== " + title + "\n" + totals + "\n";
        for (const std::string& text : p.seen()) dump += "said: " + text + "\n";
        dump += exact_dump(*b.db);
        p = ScriptedPrompter();
    };
    auto set_prices = [&](double factor) {
        SQLite::Statement q(b.db->sql(),
                            "UPDATE tr2 SET \"PRICE2\" = \"PRICE1\" * ? WHERE \"WTH\" NOT LIKE 'P%' AND "
                            "\"LX\" NOT IN ('xj', 'zzc', 'zzz') AND \"CODE\" <> '600003' AND \"PRICE1\" <> 0");
        q.bind(1, factor);
        q.exec();
    };
    const std::string unknown_rates[] = {
        // the commission rate is looked up first
        "码为 q 的类型未加入类型文件，手续费率且以0.003代之, 可进入设置窗口修改好再来计算!",
        "类型码为 q 的类型未加入类型文件,印花税率且以0.0045代之,可进入设置窗口修改好再来计算!"};
    auto zero_price = [](const char* name) {
        return std::string("发现一个名为") + name + "的证券当前价(价格2)是0，改为和买入价(价格1)相同吗？";
    };

    p.expect_question(zero_price("600002"), true);
    p.expect_question(zero_price("600003"), false);
    p.expect_message("找不到类型码为q的类型名,需进入设置窗口补充！");
    p.expect_message("找不到券商代码为09的券商名,需进入设置窗口补充！");
    for (const auto& m : unknown_rates) p.expect_message(m);
    holdings.up_calc();
    stage("first values");

    set_prices(1.07);
    p.expect_question(zero_price("600003"), true);
    for (const auto& m : unknown_rates) p.expect_message(m);
    holdings.up_calc();
    stage("new prices");

    for (const auto& m : unknown_rates) p.expect_message(m);
    holdings.up_calc();
    stage("nothing changed");

    save(row("", "01", "1002", "600009", "", 100, 5, 6));  // after every row of 01/1001
    set_prices(1.03);
    p.expect_message(kEmptyTypeStop);
    EXPECT_THROW(holdings.up_calc(), Stopped);
    stage("stop at an empty type code");

    SQLite::Statement fix(b.db->sql(), "UPDATE tr2 SET \"LX\" = 'a' WHERE \"LX\" = ''");
    fix.exec();
    SQLite::Statement zero(b.db->sql(), "UPDATE tr2 SET \"AMT\" = 0");
    zero.exec();
    p.expect_message(kZeroTotalStop);
    EXPECT_THROW(holdings.up_calc(), Stopped);
    stage("stop at a zero market total");

    test::expect_text(dump, "ledger", "recalc_golden.txt");
}

// Both reads of the holdings order (real brokers, then the total rows) walk the index of the
// order alone: SQLite sorts no row and looks up no row of the table.
TEST_F(Recalc, ReadsTheRowsInIndexOrderWithoutSorting) {
    const std::vector<std::string> queries = b.db->id_queries(Tr2Row::def(), "No_PC", {});
    ASSERT_EQ(queries.size(), 2u);
    for (const std::string& sql : queries) {
        SQLite::Statement plan(b.db->sql(), "EXPLAIN QUERY PLAN " + sql);
        std::string steps;
        while (plan.executeStep()) steps += plan.getColumn(3).getString() + "\n";
        EXPECT_NE(steps.find("USING COVERING INDEX tr2_No_PC"), std::string::npos) << steps;
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
    }
}

TEST_F(Recalc, ValuesEachKindOfRow) {
    struct Case {
        const char* what;
        Tr2Row row;
        double cost1, cost2, sxf, yhs, income, inc;
    };
    std::vector<Case> cases = {
        {"long", lot("600000", "a", 100, 10, 12), 1000, 1200, 3, 4.5, 192.5, 19.25},
        {"short", lot("600001", "a", 100, 10, 12, -1), 1000, 800, 3, 4.5, -207.5, -20.75},
        {"futures with margin 0.1", lot("IF1", "f", 10, 2000, 2100), 2000, 3000, 6, 9, 985, 49.25},
        {"zero cost", lot("600002", "a", 100, 0, 5), 0, 500, 0, 0, 500, 9999.9},
    };
    holdings.up_calc();
    for (const Case& c : cases) {
        Tr2Row r = b.reread(c.row);
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(r.cost1, c.cost1, 1e-9);
        EXPECT_DOUBLE_EQ(r.cost2, c.cost2);
        EXPECT_NEAR(r.sxf, c.sxf, 1e-6);
        EXPECT_NEAR(r.yhs, c.yhs, 1e-6);
        EXPECT_NEAR(r.income, c.income, 1e-6);
        EXPECT_NEAR(r.inc, c.inc, 1e-6);
        EXPECT_EQ(r.lxm, c.row.lx == "a" ? "A股" : "期货");
        EXPECT_EQ(r.qs, "国泰");
    }
    EXPECT_TRUE(p.seen().empty());
    EXPECT_FALSE(holdings.totals_out_of_date());
}

TEST_F(Recalc, ZeroCurrentPriceAnsweredNoKeepsZero) {
    Tr2Row r = lot("600000", "a", 100, 10, 0);
    lot("600001", "a", 100, 10, 10);
    p.expect_question("发现一个名为600000的证券当前价(价格2)是0，改为和买入价(价格1)相同吗？", false);
    holdings.up_calc();
    Tr2Row after = b.reread(r);
    EXPECT_DOUBLE_EQ(after.price2, 0);
    EXPECT_DOUBLE_EQ(after.cost2, 0);  // round(COST1 - a * p1)

    p.expect_question("发现一个名为600000的证券当前价(价格2)是0，改为和买入价(价格1)相同吗？", true);
    holdings.up_calc();
    EXPECT_DOUBLE_EQ(b.reread(r).price2, 10);
    EXPECT_DOUBLE_EQ(b.reread(r).cost2, 1000);
    EXPECT_TRUE(p.all_used());
}

TEST_F(Recalc, TotalsWeighByCurrencyAndDiscountOnlyPositiveValues) {
    Tr2Row rmb = lot("600000", "a", 100, 10, 12);                  // 1200 at 0.8
    Tr2Row usd = lot("AAPL", "a", 10, 100, 100, 1, "02", "2001");  // 1000 USD = 7000
    Tr2Row neg = lot("600001", "a", 100, 10, 12, -1);              // 800 at 0.8
    Tr2Row cash = lot("xj", "xj", -500, 1, 1);                     // negative: not discounted
    holdings.up_calc();
    const Totals& t = holdings.totals();
    EXPECT_FLOAT_EQ(t.cost, 1000 + 7000 + 1000 - 500);
    EXPECT_FLOAT_EQ(t.market, 1200 + 7000 + 800 - 500);
    EXPECT_FLOAT_EQ(t.discount, 0.8f * 1200 + 0.8f * 7000 + 0.8f * 800 - 500);
    Tr2Row zzc = total("zzc"), zzz = total("zzz");
    EXPECT_EQ(zzc.wth, "###");
    EXPECT_EQ(zzc.qsdm, "zzc");
    EXPECT_EQ(zzc.name, "市价总值");
    EXPECT_DOUBLE_EQ(zzc.cost2, 8500);
    EXPECT_DOUBLE_EQ(zzc.cost1, 8500);
    EXPECT_DOUBLE_EQ(zzz.cost2, 6700);
    EXPECT_DOUBLE_EQ(zzz.price2, 6700.0 / 8500);
    EXPECT_DOUBLE_EQ(zzc.per, 100);
    EXPECT_DOUBLE_EQ(b.reread(rmb).per, 14.12);  // 1200 / 8500
    EXPECT_DOUBLE_EQ(b.reread(usd).per, 11.76);  // share uses BIRATE, 1 here: 1000 / 8500
    EXPECT_EQ(b.reread(cash).gddm, "xj");
    EXPECT_DOUBLE_EQ(b.reread(cash).cost1, -500);
    EXPECT_EQ(holdings.market_label(), "市值=0.85万");
    EXPECT_EQ(holdings.discount_label(), "折扣总值=0.67万");
    (void)neg;
}

TEST_F(Recalc, EmptyTypeStopKeepsEarlierRowsAndTheTotals) {
    Tr2Row first = lot("600000", "a", 100, 10, 12);
    holdings.up_calc();
    const Totals before = holdings.totals();
    const Tr2Row zzc_before = total("zzc");
    tables::Tr2Row changed = b.reread(first);
    changed.price2 = 13;
    tables::save_row(*b.db, changed);
    Tr2Row bad = lot("600036", "", 100, 10, 12, 1, "02", "2001");  // after "01" in holdings order
    p.expect_message(kEmptyTypeStop);
    EXPECT_THROW(holdings.up_calc(), Stopped);
    EXPECT_DOUBLE_EQ(b.reread(first).cost2, 1300);  // recalculated before the stop and kept
    EXPECT_DOUBLE_EQ(b.reread(bad).cost2, 0);
    EXPECT_EQ(total("zzc"), zzc_before);
    EXPECT_FLOAT_EQ(holdings.totals().market, before.market);
}

// Without a fund account (no cash row) the stop says to create one first.
TEST_F(Recalc, ZeroMarketTotalStops) {
    lot("600000", "a", 0, 10, 12);
    p.expect_message(reference::kNoFundAccountYet);
    EXPECT_THROW(holdings.up_calc(), Stopped);
    EXPECT_TRUE(holdings.totals_out_of_date());
    lot("xj", "xj", 0, 1, 1);  // an empty fund account
    p.expect_message(kZeroTotalStop);
    EXPECT_THROW(holdings.up_calc(), Stopped);
    EXPECT_TRUE(holdings.totals_out_of_date());
}

TEST_F(Recalc, CashOfAFundAccount) {
    lot("xj", "xj", 50000.7, 1, 1);
    b.add("2612110931", "01", "1001", "xj", -3000.2, "冻结资金");
    lot("600000", "a", 100, 10, 12);
    EXPECT_EQ(holdings.zjzhxj1("01", "1001"), 50000);
    EXPECT_EQ(holdings.zjzhxj("01", "1001"), 47000);
    p.expect_message(kNoFundAccount);
    EXPECT_EQ(holdings.zjzhxj1("09", "1001"), 0);
    p.expect_message(kNoFundAccount);
    EXPECT_EQ(holdings.zjzhxj("09", "1001"), 0);
    // frozen funds are never an account's cash row
    b.add("2612110932", "02", "2001", "xj", -800, "冻结资金");
    p.expect_message(kNoFundAccount);
    EXPECT_EQ(holdings.zjzhxj1("02", "2001"), 0);
    EXPECT_EQ(holdings.zjzhxj("02", "2001"), -800);
    EXPECT_TRUE(p.all_used());
}

TEST_F(Recalc, CashIsWorthItsAmountWithoutAQuestion) {
    Tr2Row cash = lot("xj", "xj", 100000, 0, 0);  // as older versions made a new account's cash row
    holdings.up_calc();
    EXPECT_TRUE(p.seen().empty());
    EXPECT_DOUBLE_EQ(b.reread(cash).price1, 1);
    EXPECT_DOUBLE_EQ(b.reread(cash).cost2, 100000);
    EXPECT_FLOAT_EQ(holdings.totals().market, 100000);
    EXPECT_FLOAT_EQ(holdings.totals().discount, 100000);
}

// A cash row filed under a total row's broker code: the first pass leaves its stale costs,
// the second values it at its amount as any cash row.
TEST_F(Recalc, ACashRowUnderATotalBrokerCodeIsWorthItsAmount) {
    lot("600000", "a", 1000, 10, 10);
    Tr2Row cash;
    cash.qsdm = "zzc", cash.zjzh = "1001", cash.code = cash.lx = cash.gddm = "xj";
    cash.qs = cash.name = cash.lxm = "现金";
    cash.amt = 5000, cash.price1 = cash.price2 = 1, cash.cost1 = cash.cost2 = 7, cash.bs = 1;
    tables::save_row(*b.db, cash);
    holdings.up_calc();
    const Tr2Row after = b.reread(cash);
    EXPECT_DOUBLE_EQ(after.cost1, 5000);
    EXPECT_DOUBLE_EQ(after.cost2, 5000);
    EXPECT_DOUBLE_EQ(after.per, 50);  // of the 10,000 of the lot: the first pass leaves it out of the totals
}

TEST_F(Recalc, ABookPastTwoBillionIsValued) {
    Tr2Row big = lot("600000", "a", 300000000, 10, 10);  // 3,000,000,000
    holdings.up_calc();
    EXPECT_DOUBLE_EQ(b.reread(big).cost2, 3000000000.0);
    EXPECT_DOUBLE_EQ(b.reread(big).per, 100);
    EXPECT_DOUBLE_EQ(total("zzc").cost2, 3000000000.0);
    EXPECT_DOUBLE_EQ(total("zzz").cost2, 2400000000.0);  // 0.8 of it, in 32-bit steps of 256
    EXPECT_EQ(holdings.market_label(), "市值=300000.00万");
    EXPECT_EQ(holdings.discount_label(), "折扣总值=240000.00万");
}

// Rows stored before entry refused them (or by another program): the recalculation names
// the table, the row and the field, writes nothing and keeps the totals of the last run.
TEST_F(Recalc, AnUnvaluableRowIsNamedAndNothingIsWritten) {
    struct Case {
        double amt, p1, p2;
        const char* field;
        const char* value;
    } cases[] = {
        {3e38, 3e38, 3e38, "COST1", "INF"},                   // the 32-bit product is no number
        {1e19, 1e19, 1e19, "COST2", "9.99999968028569e+37"},  // a number in 32 bits, but past 2^53
        {1e15, 10, 1e20, "COST2", "1.00000000703198e+35"},    // the gain at the current price
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        b.db->empty(Tr2Row::def());
        Tr2Row good = lot("600000", "a", 100, 10, 12);
        holdings.up_calc();
        const Totals before = holdings.totals();
        Tr2Row moved = b.reread(good);
        moved.price2 = 13;
        tables::save_row(*b.db, moved);
        Tr2Row bad = lot("600036", "a", c.amt, c.p1, c.p2, 1, "02", "2001");
        const std::string dump = exact_dump(*b.db);
        try {
            holdings.up_calc();
            ADD_FAILURE() << "valued";
        } catch (const NumberOutOfRange& e) {
            EXPECT_EQ(std::string(e.what()), "表tr2.dbf第" + std::to_string(bad.row_id) + "号记录的字段" + c.field +
                                                 "超出数值范围, 不能重算: " + c.value);
        }
        EXPECT_EQ(exact_dump(*b.db), dump);  // not even the row before it
        EXPECT_FLOAT_EQ(holdings.totals().market, before.market);
    }
}

// Rows that fail the second pass (a share rate so large that the share is past 2^53), the
// later in row-id order coming first in holdings order: the error names the first in holdings
// order, whichever way the rows are written, and no row is written.
TEST_F(Recalc, TheFirstUnvaluableRowInHoldingsOrderIsNamed) {
    lot("600000", "a", 100, 10, 12);
    Tr2Row second = lot("600036", "a", 100, 10, 12, 1, "02", "2001");
    Tr2Row first = lot("600016", "a", 100, 10, 12);
    for (Tr2Row* r : {&second, &first}) {
        r->birate = 1e30;
        tables::save_row(*b.db, *r);
    }
    const std::string dump = exact_dump(*b.db);
    try {
        holdings.up_calc();
        ADD_FAILURE() << "valued";
    } catch (const NumberOutOfRange& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("表tr2.dbf第" + std::to_string(first.row_id) +
                                                      "号记录的字段PER超出数值范围"))
            << e.what();
    }
    EXPECT_EQ(exact_dump(*b.db), dump);
}

}  // namespace
}  // namespace durafin::ledger
