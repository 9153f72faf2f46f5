// The settings window's commands over a small book: reference tables filled from the
// holdings, names, types, prices and currency ratios pushed into them, the index levels.
#include "core/reference/settings.h"

#include <gtest/gtest.h>

#include "core/common/numbers.h"
#include "support/ledger_fixture.h"

namespace durafin::reference {
namespace {

using namespace durafin::tables;

// The base fixture supplies b, p, clock, stocks and lookups. The helpers below add holdings, list
// rows, stock rows, and the ledger rows that index levels are written into.
class SettingsTest : public test::LedgerTest {
protected:
    // Every holding is placed in broker 01, account 1001. The returned copy keeps row_id, which
    // b.reread uses to fetch the stored row.
    Tr2Row holding(const std::string& code, const std::string& lx, double price2 = 0, const std::string& wth = "") {
        Tr2Row r = b.add(wth, "01", "1001", code);
        r.lx = lx, r.price2 = price2;
        save_row(*b.db, r);
        return r;
    }
    std::vector<std::string> column(const char* table, const char* field, const char* order = kNaturalOrder) {
        std::vector<std::string> out;
        for (const Record& r : b.db->select(table_def(table), order)) out.push_back(r.text(field));
        return out;
    }
    // list writes the code_n_p table, whose price column is PRICE2; stock writes allstocks, whose
    // price column is PRICE.
    void list(const std::string& code, const std::string& name, const std::string& price) {
        test::add_row(*b.db, "code_n_p", {{"CODE", code}, {"NAME", name}, {"PRICE2", price}});
    }
    void stock(const std::string& code, const std::string& name, const std::string& price) {
        test::add_row(*b.db, "allstocks", {{"CODE", code}, {"NAME", name}, {"PRICE", price}});
    }
    // Ledger rows start with sz 1000 and shz 2000, so a test can tell which of the two an index
    // update overwrote.
    Fund2Row ledger_row(int day) {
        Fund2Row f;
        f.dt = Date(2026, 12, day), f.pycode = "***", f.sz = 1000, f.shz = 2000;
        save_row(*b.db, f);
        return f;
    }

    // levels is declared before settings, which is built from it, so levels is constructed first.
    IndexLevels levels{*b.db, stocks};
    Settings settings{*b.db, p, clock, stocks, lookups, levels};
};

TEST_F(SettingsTest, SettlementCurrencyAsksThenMakesEveryRateRelativeToIt) {
    test::add_row(*b.db, "bi", {{"Code", "usd"}, {"Name", "美元"}, {"Rate", "1"}, {"Now", "1"}});
    test::add_row(*b.db, "bi", {{"Code", "RMB"}, {"Name", "人民币"}, {"Rate", "7.1"}});
    test::add_row(*b.db, "bi", {{"Code", "eur"}, {"Name", "欧元"}, {"Rate", "0.91"}});
    test::add_row(*b.db, "bi", {{"Code", "x"}, {"Name", "八"}, {"Rate", "8"}});
    auto rates = [&] {
        std::vector<double> out;
        for (const Record& r : b.db->select(table_def("bi"), kNaturalOrder)) out.push_back(r.number("Rate"));
        return out;
    };
    const std::vector<double> stored = rates();
    // Declining the question returns false and leaves both the rates and the current currency as
    // they were.
    p.expect_question(settlement_question("RMB", "人民币"), false);
    EXPECT_FALSE(settings.make_settlement_currency(settings.currency_row("rmb")));
    EXPECT_EQ(rates(), stored);
    EXPECT_EQ(lookups.settlement_currency(), "usd");

    p.expect_question(settlement_question("RMB", "人民币"), true);
    // Accepting divides each rate by the chosen currency's 7.1: usd becomes 1/7.1, RMB 1, eur
    // 0.91/7.1 and x 8/7.1. The lower-case lookup finds the "RMB" row, and Now moves to it.
    EXPECT_TRUE(settings.make_settlement_currency(settings.currency_row("rmb")));
    EXPECT_EQ(rates(), (std::vector<double>{1 / 7.1, 1, 0.91 / 7.1, 8 / 7.1}));  // not cut to 0.1408
    EXPECT_EQ(column("bi", "Now"), (std::vector<std::string>{"0", "1", "0", "0"}));
    EXPECT_EQ(lookups.settlement_currency_name(), "人民币");
    // Through a third currency and back: the rates as they were, 7.1 and 0.91 exactly.
    p.expect_question(settlement_question("x", "八"), true);
    settings.make_settlement_currency(settings.currency_row("x"));
    // From x, each of those rates is divided by 8/7.1, so usd becomes 0.125 and RMB becomes 7.1/8.
    EXPECT_EQ(rates(), (std::vector<double>{0.125, 7.1 / 8, 0.91 / 8, 1}));
    p.expect_question(settlement_question("usd", "美元"), true);
    settings.make_settlement_currency(settings.currency_row("usd"));
    // Back at usd, every rate is divided by 0.125, a power of two. The stored values therefore
    // return bit for bit, and exact equality holds.
    EXPECT_EQ(rates(), stored);
    EXPECT_TRUE(p.all_used());
}

TEST_F(SettingsTest, SettlementCurrencyCarriesTheRatiosIntoTheHoldings) {
    test::add_row(*b.db, "bi", {{"Code", "rmb"}, {"Name", "人民币"}, {"Rate", "1"}, {"Now", "1"}});
    test::add_row(*b.db, "bi", {{"Code", "hkd"}, {"Name", "港币"}, {"Rate", "1.06"}});
    test::add_row(*b.db, "zh_bi", {{"Qsdm", "01"}, {"Zjzh", "1001"}, {"Bicode", "RMB"}});
    Tr2Row r = holding("600000", "a");
    int told = 0;
    settings.holdings_written = [&] { ++told; };
    p.expect_question(settlement_question("hkd", "港币"), true);
    settings.make_settlement_currency(settings.currency_row("HKD"));
    EXPECT_FLOAT_EQ(static_cast<float>(b.reread(r).birate), static_cast<float>(1 / 1.06));
    EXPECT_EQ(told, 1);
}

TEST_F(SettingsTest, SettlementCurrencyRefusesZeroAndOverflowWritingNothing) {
    test::add_row(*b.db, "bi", {{"Code", "rmb"}, {"Name", "人民币"}, {"Rate", "1e30"}, {"Now", "1"}});
    test::add_row(*b.db, "bi", {{"Code", "x"}, {"Name", "零"}, {"Rate", "0"}});
    test::add_row(*b.db, "bi", {{"Code", "y"}, {"Name", "小"}, {"Rate", "1e-10"}});
    const std::vector<std::string> before = column("bi", "Rate");
    // A zero rate is refused with a message; no question is queued for x.
    p.expect_message(kZeroRateCurrency);
    EXPECT_THROW(settings.make_settlement_currency(settings.currency_row("x")), Stopped);
    p.expect_question(settlement_question("y", "小"), true);
    // Dividing rmb's 1e30 by 1e-10 throws NumberOutOfRange after the question is accepted.
    EXPECT_THROW(settings.make_settlement_currency(settings.currency_row("y")), NumberOutOfRange);  // 1e40
    // Neither refusal changed a rate or moved Now off rmb.
    EXPECT_EQ(column("bi", "Rate"), before);
    EXPECT_EQ(column("bi", "Now"), (std::vector<std::string>{"1", "0", "0"}));
    EXPECT_TRUE(p.all_used());
}

TEST_F(SettingsTest, HoldingPricesDiscountDssRowsByTheirNote) {
    struct Case {
        std::string note;
        int days;
        double expected;
    };
    // "6" sorts after "50"; a past date is not discounted.
    for (const Case& c : {Case{"6", 365, 105}, Case{"5", 365, 100}, Case{"12.5", 730, 82.963}, Case{"5", -1, 105},
                          Case{"", 365, 105}}) {
        SCOPED_TRACE(c.note + " " + std::to_string(c.days));
        b.db->empty(Tr2Row::def());
        b.db->empty(table_def("code_n_p"));
        Tr2Row r = holding("123001", "dss", 1);
        r.note = c.note, r.date2 = clock.today().plus_days(c.days);
        save_row(*b.db, r);
        list("123001", "转债", "105");
        EXPECT_EQ(settings.update_holding_prices(), 1);
        EXPECT_DOUBLE_EQ(b.reread(r).price2, c.expected);
        EXPECT_EQ(b.reread(r).name, "转债");
    }
}

TEST_F(SettingsTest, HoldingPricesStopAtANoteThatIsNoNumberWritingNothing) {
    Tr2Row a = holding("000001", "a", 1);
    Tr2Row d = holding("123001", "dss", 1);
    d.note = "1x", d.date2 = clock.today().plus_days(30);
    save_row(*b.db, d);
    list("000001", "平安", "12");
    list("123001", "转债", "105");
    const std::string before = test::dump_tr2(*b.db);
    p.expect_message("代码123001的注释1x不是折扣率数字，请修改后再更新价格!");
    EXPECT_THROW(settings.update_holding_prices(), Stopped);
    // The plain holding 000001 would take price 12, yet it too is left unchanged, as the dump
    // comparison checks.
    EXPECT_EQ(test::dump_tr2(*b.db), before);
}

TEST_F(SettingsTest, HoldingPricesTakeListThenStockListPricesAndLeaveClosedRows) {
    Tr2Row listed = holding("000001", "a", 1);
    Tr2Row from_stocks = holding("000002", "a", 2);
    Tr2Row unknown = holding("000003", "a", 3);
    Tr2Row missing = holding("000004", "a", 4);  // not in the list: appended, then priced from it
    Tr2Row closed = holding("000001", "a", 9, "P2026121009");
    list("000001", "平安", "12");
    // A list price of 0 counts as no price. 000002 then takes 7.5 from allstocks, while 000003,
    // which has no nonzero price anywhere, keeps 3.
    list("000002", "万科", "0");
    list("000003", "国农", "0");
    stock("000002", "万科A", "7.5");
    stock("699001", "上证", "3123.9");
    ledger_row(1);
    Fund2Row last = ledger_row(2);
    EXPECT_EQ(settings.update_holding_prices(), 3);  // a new price or name
    EXPECT_DOUBLE_EQ(b.reread(listed).price2, 12);
    EXPECT_DOUBLE_EQ(b.reread(from_stocks).price2, 7.5);
    EXPECT_DOUBLE_EQ(b.reread(unknown).price2, 3);
    EXPECT_DOUBLE_EQ(b.reread(missing).price2, 4);
    // A row with a non-empty wth keeps price 9, although 000001 is listed at 12.
    EXPECT_DOUBLE_EQ(b.reread(closed).price2, 9);
    EXPECT_EQ(column("code_n_p", "CODE", "CODE"), (std::vector<std::string>{"000001", "000002", "000003", "000004"}));
    // Only the second index is listed: the first level stays.
    Fund2Row f = b.reread(last);
    EXPECT_DOUBLE_EQ(f.sz, 1000);
    // Only the latest ledger row is checked; its shz takes 3123.9 with the fraction dropped.
    EXPECT_DOUBLE_EQ(f.shz, 3123);
    EXPECT_EQ(settings.update_holding_prices(), 0);  // a second run changes nothing
}

TEST_F(SettingsTest, ListPricesComeFromTheStockListUpToTheLastCode) {
    list("000001", "旧名", "10");
    list("000002", "万科", "5");
    list("A00001", "外", "3");  // after "999999"
    stock("000001", "平安银行", "12.5");
    stock("000002", "万科A", "0");
    stock("A00001", "外国", "4");
    test::add_row(*b.db, "parameter", {{"NAME", "s1name"}, {"PARA", "深成指"}});
    test::add_row(*b.db, "parameter", {{"NAME", "s1code"}, {"PARA", "399001"}});
    stock("399001", "深成指", "10234.56");
    Fund2Row last = ledger_row(1);
    // Two list rows change. 000001 gets its name and price 12.5, and 000002 gets only its name,
    // since a stock price of 0 is not taken. A00001 sorts after the last code and is left as it
    // was.
    EXPECT_EQ(settings.update_list_prices(), 2);
    EXPECT_EQ(column("code_n_p", "NAME"), (std::vector<std::string>{"平安银行", "万科A", "外"}));
    EXPECT_EQ(column("code_n_p", "PRICE2"), (std::vector<std::string>{"12.5", "5", "3"}));
    Fund2Row f = b.reread(last);
    // s1code names 399001, so sz takes 10234.56 with the fraction dropped, while shz keeps 2000.
    EXPECT_DOUBLE_EQ(f.sz, 10234);
    EXPECT_DOUBLE_EQ(f.shz, 2000);
}

TEST_F(SettingsTest, RegeneratedCodeListKeepsCodesFrom99Up) {
    holding("600000", "a", 8);
    for (const char* code : {"999999", "IF2509", "985000", "000001"}) list(code, "x", "1");
    EXPECT_EQ(settings.regenerate_codes(), 3);  // two deleted, one appended
    // The held 600000 is appended. Codes sorting at or after "99" stay even though no holding uses
    // them, "IF2509" included since "I" sorts after "9". "985000" and "000001" are deleted.
    EXPECT_EQ(column("code_n_p", "CODE", "CODE"), (std::vector<std::string>{"600000", "999999", "IF2509"}));
}

TEST_F(SettingsTest, TypeUpdateEndsAtTheTotalsSilentlyAndAtAnUnknownTypeWritesNothing) {
    test::add_row(*b.db, "lx", {{"Lx", "a"}, {"Lxm", "A股"}, {"Zk_rate", "0.8"}});
    Tr2Row first = holding("000001", "a");
    // The totals row, with type and broker "zzc", ends the update without a message; only `first`
    // is counted.
    Tr2Row total = holding("zzc", "zzc");
    total.qsdm = "zzc";
    save_row(*b.db, total);
    EXPECT_EQ(settings.update_types(), 1);
    EXPECT_EQ(b.reread(first).lxm, "A股");
    EXPECT_FLOAT_EQ(static_cast<float>(b.reread(first).zk_rate), 0.8f);

    Record a = b.db->select(table_def("lx")).front();
    a.set_text("Lxm", "A股新");  // would reach `first`, which comes before the unknown type
    b.db->update(a);
    Tr2Row unknown = holding("000002", "b");
    Tr2Row after = holding("000003", "a");
    after.zjzh = "1002";  // after the unknown type in holdings order
    save_row(*b.db, after);
    // The message names the unknown type, plus the row_id and code of its holding.
    p.expect_message("一个代码b" + std::string(kUnknownType) + "(持仓文件第" + std::to_string(unknown.row_id) +
                     "号记录, 代码000002)");
    EXPECT_THROW(settings.update_types(), Stopped);
    // The renamed type did not reach `first`, and `after` got no name: a stop leaves every holding
    // unwritten.
    EXPECT_EQ(b.reread(first).lxm, "A股");
    EXPECT_EQ(b.reread(after).lxm, "");
    EXPECT_TRUE(p.all_used());

    EXPECT_EQ(settings.append_types(), 1);  // "b", never the totals' type
    EXPECT_EQ(column("lx", "Lx"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SettingsTest, BrokerNamesStopAtAnUnknownBrokerWritingNothing) {
    Tr2Row r = holding("000001", "a");
    // Broker 01 has no qs row yet, so the update stops at the first holding.
    p.expect_message(std::string(kUnknownBroker) + "(持仓文件第" + std::to_string(r.row_id) + "号记录, 代码000001)");
    EXPECT_THROW(settings.update_broker_names(), Stopped);
    // append_brokers adds the missing 01, and its name is filled in below before the update can
    // succeed.
    EXPECT_EQ(settings.append_brokers(), 1);
    Record q = b.db->select(table_def("qs")).front();
    q.set_text("Qs", "国泰");
    b.db->update(q);
    EXPECT_EQ(settings.update_broker_names(), 1);
    EXPECT_EQ(b.reread(r).qs, "国泰");

    q.set_text("Qs", "国泰君安");  // would reach `r`, which comes before the unknown broker
    b.db->update(q);
    Tr2Row other = holding("000002", "a");
    other.qsdm = "02";
    save_row(*b.db, other);
    p.expect_message(std::string(kUnknownBroker) + "(持仓文件第" + std::to_string(other.row_id) +
                     "号记录, 代码000002)");
    EXPECT_THROW(settings.update_broker_names(), Stopped);
    // The new name "国泰君安" did not reach `r`, although `r` comes before the unknown broker 02.
    EXPECT_EQ(b.reread(r).qs, "国泰");
    EXPECT_TRUE(p.all_used());
    b.db->remove(Tr2Row::def(), other.row_id);

    test::add_row(*b.db, "qs", {{"Qsdm", "99"}, {"Qs", "旧"}});
    // With holdings only in broker 01, regeneration leaves just that row and drops 99.
    EXPECT_EQ(settings.regenerate_brokers(), 1);
    EXPECT_EQ(column("qs", "Qsdm"), (std::vector<std::string>{"01"}));
}

TEST_F(SettingsTest, HoldingTypesComeFromTheFirstRangeOfTheCodesLength) {
    // The holding has no type yet. Three ranges cover 600000 in text order, but only the third has
    // two six-character bounds.
    Tr2Row r = holding("600000", "");
    test::add_row(*b.db, "code_to_lx", {{"Code1", "6"}, {"Code2", "7"}, {"Lx", "x"}, {"Order", "1"}});
    test::add_row(*b.db, "code_to_lx", {{"Code1", "1"}, {"Code2", "999999"}, {"Lx", "y"}, {"Order", "2"}});
    test::add_row(*b.db, "code_to_lx",
                  {{"Code1", "600000"}, {"Code2", "609999"}, {"Lx", "a"}, {"Lxm", "沪A"}, {"Order", "3"}});
    // Declining the question about range lengths stops before any holding is written.
    p.expect_question(kRangeLengths, false);
    EXPECT_THROW(settings.update_holding_types(), Stopped);
    EXPECT_EQ(b.reread(r).lx, "");
    p.expect_question(kRangeLengths, true);
    EXPECT_EQ(settings.update_holding_types(), 1);
    EXPECT_EQ(b.reread(r).lx, "a");
    // The holding's type name comes from the matching range row's Lxm.
    EXPECT_EQ(b.reread(r).lxm, "沪A");
    EXPECT_TRUE(p.all_used());
}

TEST_F(SettingsTest, AccountsAppendedAskForTheirCurrencyCodes) {
    holding("000001", "a");
    b.add("", "02", "2001", "xj", 1000);
    test::add_row(*b.db, "zh_bi", {{"Qsdm", "03"}, {"Zjzh", "3001"}, {"Bicode", "usd"}});
    p.expect_message(kFillCurrencyCodes);
    // Accounts 01/1001 and 02/2001, which the holdings use, are appended beside the existing
    // 03/3001. Each run shows a message asking for currency codes.
    EXPECT_EQ(settings.append_accounts(), 2);
    p.expect_message(kFillCurrencyCodes);
    EXPECT_EQ(settings.regenerate_accounts(), 1);  // 03/3001 held by no row
    EXPECT_EQ(column("zh_bi", "Zjzh"), (std::vector<std::string>{"1001", "2001"}));
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::reference
