// The order window's logic: labels, modes, the long/short choice, pickers and code typing.
#include <gtest/gtest.h>

#include "core/ledger/order_form.h"
#include "support/ledger_fixture.h"

namespace durafin::ledger {
namespace {

// available_funds_text shows only the second amount when the first is larger, and otherwise a
// "first--second" range, in units of 10000 cut to two decimals: 98765 gives 9.87. buyable_text
// divides each amount by the price and drops the fraction: 40000 / 3 gives 13333 and 50000 / 3
// gives 16666. A price of 0 gives question marks instead of a division.
TEST(OrderFormLabels, AvailableFundsAndBuyableCounts) {
    EXPECT_EQ(available_funds_text(50000, 40000), "可用资金：4万元");
    EXPECT_EQ(available_funds_text(40000, 50000), "可用资金：4--5万元");
    EXPECT_EQ(available_funds_text(123456, 98765), "可用资金：9.87万元");  // cut, not rounded
    EXPECT_EQ(buyable_text(50000, 40000, 10), "可买股票：4000股");
    EXPECT_EQ(buyable_text(40000, 50000, 3), "可买股票：13333--16666股");
    EXPECT_EQ(buyable_text(40000, 50000, 0),
              "可买股票：?????"
              "--"
              "?????股");
    // margin_text shows at most three decimals, so 0.123456 gives 0.123 while 0.12 stays 0.12.
    EXPECT_EQ(margin_text(0.12f), "保证金:0.12倍");
    EXPECT_EQ(margin_text(0.123456f), "保证金:0.123倍");
}

// The fixture sets the clock and two security types. It adds two brokers, a code range, a stock
// list with one zero-price entry, and a currency for account 1001. It also adds cash rows for
// accounts 1001, 1002 and 2001, a totals row, and three open lots, so every picker and label has
// data to read.
class OrderFormTest : public test::LedgerTest {
protected:
    void SetUp() override {
        clock.set({Date(2026, 12, 14), 10, 0, 0});
        test::add_row(*b.db, "lx", {{"Lx", "a"}, {"Lxm", "A股"}, {"Sxf_rate", "0.003"}, {"Bzj_rate", "1"}});
        // Only type "f" sets Oversell, which is what lets the short-choice test sell it short
        // while type "a" is refused.
        test::add_row(*b.db, "lx", {{"Lx", "f"}, {"Lxm", "期货"}, {"Bzj_rate", "0.1"}, {"Oversell", "1"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "02"}, {"Qs", "华泰"}});
        // Codes 600000 to 609999 map to type "a", so typing 600000 fills the type box with "a".
        test::add_row(*b.db, "code_to_lx", {{"Code1", "600000"}, {"Code2", "609999"}, {"Lx", "a"}, {"Order", "1"}});
        test::add_row(*b.db, "allstocks", {{"CODE", "600000"}, {"NAME", "浦发银行"}, {"PRICE", "10.5"}});
        test::add_row(*b.db, "allstocks", {{"CODE", "600001"}, {"NAME", "停牌股"}, {"PRICE", "0"}});
        test::add_row(*b.db, "bi", {{"Code", "usd"}, {"Rate", "7.1"}});
        // This links account 1001 of broker 01 to currency usd, so the form shows USD and its rate
        // 7.1.
        test::add_row(*b.db, "zh_bi", {{"Qsdm", "01"}, {"Zjzh", "1001"}, {"Bicode", "usd"}});
        b.add("", "01", "1001", "xj", 50000);
        b.add("", "01", "1002", "xj", 100);
        b.add("", "02", "2001", "xj", 100);
        // The totals row sits under broker code "zzc", where the pickers stop their walk.
        b.add("###", "zzc", "", "zzc", 1);
        // The lots are saved as A2, A1, A1, yet the picker returns A1, A2. The list follows the
        // holdings order, not the insert order, and the repeated A1 is listed once.
        for (auto [gddm, code] : {std::pair{"A2", "600036"}, {"A1", "600000"}, {"A1", "600016"}}) {
            tables::Tr2Row r;
            r.qsdm = "01", r.zjzh = "1001", r.gddm = gddm, r.code = code, r.lx = "a", r.amt = 1;
            r.name = code, r.price1 = r.price2 = 1;
            tables::save_row(*b.db, r);
        }
    }
    // The form is built on the fixture's orders, holdings, stocks and clock, so it sees the rows
    // saved in SetUp.
    OrderForm form{orders, holdings, stocks, clock};
};

TEST_F(OrderFormTest, ModesEnableTheirControls) {
    OrderFields row;
    row.qsdm = "01", row.zjzh = "1001", row.code = "600000", row.lx = "a", row.wth = "26121109311";
    row.quantity = "-300", row.order_date = Date(2026, 12, 11);
    // Opening a row that already has an order number enables only cancel and confirm, and it takes
    // the trade date from the order date.
    form.open(row, true, true);
    auto e = form.enabled();
    EXPECT_TRUE(e.cancel && e.confirm);
    EXPECT_FALSE(e.code || e.wth || e.long_commands || e.query);
    EXPECT_EQ(e.toggle, "<");
    EXPECT_EQ(form.fields.trade_date, "2026-12-11");
    EXPECT_EQ(form.fields.quantity, "-300");
    // Toggling to the other mode clears the order number, drops the quantity's sign (-300 becomes
    // 300) and resets the trade date to the clock's day.
    form.toggle();
    e = form.enabled();
    EXPECT_TRUE(e.code && e.long_commands && !e.short_commands && !e.confirm);
    EXPECT_EQ(e.toggle, ">");
    EXPECT_EQ(form.fields.wth, "");
    EXPECT_EQ(form.fields.quantity, "300");
    EXPECT_EQ(form.fields.trade_date, "2026-12-14");
}

TEST_F(OrderFormTest, ShortIsRefusedForATypeThatMayNotBeSoldShort) {
    form.fields.lx = "a";
    p.expect_message(kShortRefused);
    // Type "a" may not be sold short: the call shows the refusal, returns true and leaves bs at 1.
    EXPECT_TRUE(form.choose_long(false));
    EXPECT_EQ(form.fields.bs, 1);
    form.fields.lx = "f";
    // Type "f" allows it: the call returns false, sets bs to -1 and switches the enabled commands
    // to the short set.
    EXPECT_FALSE(form.choose_long(false));
    EXPECT_EQ(form.fields.bs, -1);
    EXPECT_TRUE(form.enabled().short_commands);
    EXPECT_FALSE(form.enabled().long_commands);
    EXPECT_TRUE(p.all_used());
}

TEST_F(OrderFormTest, PickersWalkTheHoldingsOrder) {
    EXPECT_EQ(form.brokers(), (std::vector<std::string>{"01", "02"}));
    EXPECT_EQ(form.accounts("01"), (std::vector<std::string>{"1001", "1002"}));
    EXPECT_EQ(form.shareholder_codes("01", "1001"), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(form.currency_label, "USD");
    EXPECT_EQ(form.rate_label, "7.1");

    // Account 2001 belongs to broker 02. Choosing broker 01 replaces it with that broker's first
    // account, 1001, and refills the shareholder box.
    form.fields.qsdm = "01", form.fields.zjzh = "2001";  // an account of another broker
    form.broker_chosen();
    EXPECT_EQ(form.broker_label, "券商:国泰");
    EXPECT_EQ(form.account_list, (std::vector<std::string>{"1001", "1002"}));
    EXPECT_EQ(form.fields.zjzh, "1001");
    EXPECT_EQ(form.fields.gddm, "A2");  // the box follows the last code walked
    form.fields.zjzh = "1002";
    // Account 1002 holds only cash, so it has no shareholder codes and the box keeps A2.
    form.account_chosen();
    EXPECT_TRUE(form.shareholders.empty());
    EXPECT_EQ(form.fields.gddm, "A2");
}

// The pickers read the index of the holdings order instead of walking the rows; on a book
// with closed rows, pending and oversold rows, cash and frozen funds, an empty broker code,
// a broker code past "zzc" and lots alike but for their shareholder code, they list what
// the walk lists.
TEST_F(OrderFormTest, PickersListWhatAWalkOfTheHoldingsOrderLists) {
    auto add = [&](const char* wth, const char* qsdm, const char* zjzh, const char* gddm, const char* code,
                   const char* lx) {
        tables::Tr2Row r;
        r.wth = wth, r.qsdm = qsdm, r.zjzh = zjzh, r.gddm = gddm, r.code = code, r.lx = lx, r.amt = 1;
        r.date1 = Date(2026, 12, 1);
        tables::save_row(*b.db, r);
    };
    add("26121109311", "01", "1001", "A1", "600000", "a");  // a pending order after the open lots
    add("26121109311", "01", "1001", "xj", "xj", "xj");     // its frozen funds
    add("0???", "01", "1001", "B7", "600016", "a");         // an oversold remainder
    add("P2026121010", "01", "1001", "B9", "600000", "a");  // closed: not listed
    add("", "01", "1001", "C2", "600100", "a");             // two lots alike but for the code:
    add("", "01", "1001", "C1", "600100", "a");             // row id order
    add("", "01", "0999", "D1", "600000", "a");
    add("P2026121010", "03", "3001", "E1", "600000", "a");  // a broker with closed rows only
    add("", "", "4001", "F1", "600000", "a");               // no broker code
    add("", "zzd", "5001", "G1", "600000", "a");            // a broker code past the totals'

    // The reference is a plain walk of the No_PC order, which the picker results must equal.
    const auto walk = tables::load_rows<tables::Tr2Row>(*b.db, "No_PC");
    std::vector<std::string> brokers;
    for (const auto& r : walk) {
        // Rows from broker code "zzc" on are the totals and beyond, so "zzd" is never listed as a
        // broker.
        if (r.qsdm >= "zzc") break;
        if (brokers.empty() || brokers.back() != r.qsdm) brokers.push_back(r.qsdm);
    }
    // The empty broker code sorts first. Broker "03" has only closed rows, which No_PC leaves out.
    EXPECT_EQ(brokers, (std::vector<std::string>{"", "01", "02"}));
    EXPECT_EQ(form.brokers(), brokers);
    // This also asks about brokers that are never listed, for which the walk gives an empty
    // account list.
    for (const std::string qsdm : {"", "01", "02", "03", "zzc", "zzd"}) {
        std::vector<std::string> accounts;
        for (const auto& r : walk)
            if (r.qsdm == qsdm && (accounts.empty() || accounts.back() != r.zjzh)) accounts.push_back(r.zjzh);
        EXPECT_EQ(form.accounts(qsdm), accounts) << qsdm;
        for (const std::string& zjzh : accounts) {
            std::vector<std::string> codes;
            for (const auto& r : walk)
                if (r.qsdm == qsdm && r.zjzh == zjzh && r.lx != "xj" && (codes.empty() || codes.back() != r.gddm))
                    codes.push_back(r.gddm);
            EXPECT_EQ(form.shareholder_codes(qsdm, zjzh), codes) << qsdm << " " << zjzh;
        }
    }
    EXPECT_EQ(form.accounts("01"), (std::vector<std::string>{"0999", "1001", "1002"}));
    // A1 comes twice because a code is skipped only when it repeats the one just listed: the
    // pending order's A1 follows B7. C2 precedes C1 by row id.
    EXPECT_EQ(form.shareholder_codes("01", "1001"), (std::vector<std::string>{"A1", "A2", "C2", "C1", "B7", "A1"}));
}

TEST_F(OrderFormTest, TypingACodeFillsNamePriceAndType) {
    form.fields.qsdm = "01", form.fields.zjzh = "1001";
    form.show();
    // The funds label reads the 50000 cash of account 1001.
    EXPECT_EQ(form.funds_label, "可用资金：5万元");
    // Typing 600000 fills the name, the list price 10.5 and type "a". The buyable label is 50000 /
    // 10.5 = 4761.9, cut to 4761.
    form.code_typed("600000");
    EXPECT_EQ(form.name_label, "浦发银行");
    EXPECT_EQ(form.fields.price, "10.5");
    EXPECT_EQ(form.fields.lx, "a");
    EXPECT_EQ(form.buyable_label, "可买股票：4761股");
    p.expect_message(kZeroListPrice);
    form.code_typed("600001");
    EXPECT_EQ(form.fields.price, "");
    EXPECT_EQ(form.buyable_label, "???");
    // A code missing from the stock list shows the code itself as the name.
    form.code_typed("999999");
    EXPECT_EQ(form.name_label, "999999");
    form.price_typed("2x5");
    EXPECT_EQ(form.buyable_label, "???");
    form.price_typed("2.5");
    EXPECT_EQ(form.buyable_label, "可买股票：20000股");
}

TEST_F(OrderFormTest, CommandsRecalculateTheHoldings) {
    form.fields.qsdm = "01", form.fields.zjzh = "1001", form.fields.gddm = "A1";
    form.fields.trade_date = "2026-12-14", form.fields.quantity = "100";
    form.code_typed("600000");
    p.expect_message(kBuyDone);
    // form.buy returns the order number it wrote and remembers it as the last one.
    std::string wth = form.buy();
    EXPECT_EQ(wth, form.last_order_number());
    double zzc = 0;
    for (const auto& r : tables::load_rows<tables::Tr2Row>(*b.db))
        if (r.lx == "zzc") zzc = r.cost2;
    EXPECT_GT(zzc, 50000);  // the recalculation ran and revalued the total row
}

}  // namespace
}  // namespace durafin::ledger
