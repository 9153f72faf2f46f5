// Dividend tax by holding period: a dividend paid gross and recorded per holder, sales taxed
// first in, first out by purchase date at 20 %, 10 % or nothing, the flat tax of a type
// without the option, bonus shares keeping their purchase's period, and a refused sale.
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "core/common/numbers.h"
#include "core/ledger/corporate_actions.h"
#include "core/ledger/dividend_tax.h"
#include "support/ledger_fixture.h"

namespace durafin::ledger {
namespace {

using tables::Tr2Row;

constexpr const char* kSettled = "确认成交处理成功,按OK继续！(左手按空格键选择亦可)";

class DividendTaxTest : public test::LedgerTest {
protected:
    void SetUp() override {
        // Commission and stamp duty 0.1 % each: a sale's cash is its value less 0.2 %.
        test::add_row(*b.db, "lx",
                      {{"Lx", "a"}, {"Lxm", "A股"}, {"Sxf_rate", "0.001"}, {"Yhs_rate", "0.001"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "lx",
                      {{"Lx", "j"}, {"Lxm", "基金"}, {"Sxf_rate", "0.001"}, {"Yhs_rate", "0.001"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        test::add_row(*b.db, "allstocks", {{"CODE", "600000"}, {"NAME", "浦发银行"}, {"PRICE", "10"}});
        cash = b.add("", "01", "1001", "xj", 100000);
    }

    OrderFields fields(const Date& day, double qty, double price) {
        OrderFields f;
        f.qsdm = "01", f.zjzh = "1001", f.gddm = "A1", f.code = "600000", f.lx = lx;
        f.quantity = general_format(qty), f.price = general_format(price), f.trade_date = day.iso();
        f.order_date = day;
        return f;
    }
    void buy(const Date& day, double qty) {
        OrderFields f = fields(day, qty, 10);
        p.expect_message(kBuyDone);
        f.wth = orders.buy(f);
        p.expect_message(kSettled);
        orders.confirm(f);
    }
    // Sells and settles; gives how much the cash row moved.
    double sell(const Date& day, double qty, double price, const std::string& settled) {
        const double before = b.reread(cash).amt;
        OrderFields f = fields(day, qty, price);
        p.expect_message(kSellDone);
        f.wth = orders.sell(f);
        f.quantity = general_format(-qty);
        p.expect_message(settled);
        orders.confirm(f);
        return b.reread(cash).amt - before;
    }
    ActionRow dividend(const char* sph, double num, double tax, const std::string& message) {
        ActionRow a;
        a.dj_date = registered, a.code = "600000", a.sph = sph, a.num = num, a.tax = tax;
        tables::save_row(*b.db, a);
        p.expect_message(message);
        actions.apply(a.row_id, true);
        return a;
    }
    std::vector<std::vector<std::string>> table(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        SQLite::Statement q(b.db->sql(), sql);
        while (q.executeStep()) {
            rows.emplace_back();
            for (int i = 0; i < q.getColumnCount(); ++i) rows.back().push_back(q.getColumn(i).getString());
        }
        return rows;
    }

    std::string lx = "a";
    const Date registered{2025, 6, 20};
    Tr2Row cash;
    CorporateActions actions{*b.db, stocks, p, clock, b.dir.path(), "demo"};
};

TEST_F(DividendTaxTest, SalesAreTaxedFirstInFirstOutByHowLongTheSharesWereHeld) {
    buy(Date(2024, 5, 19), 1000);  // A: 400 days before the first sale
    buy(Date(2024, 12, 7), 1000);  // B: 200 days before the second
    buy(Date(2025, 6, 10), 1000);  // C: 20 days before the third
    const double before = b.reread(cash).amt;
    // 2.37 yuan per 10 shares, paid gross: 3000 x 0.237 = 711.00; the 20 % rate typed is not applied.
    dividend("h", 2.37, 0.2, "3个记录中有,3000股；处理成功！" + std::string(kGrossDividend));
    EXPECT_NEAR(b.reread(cash).amt - before, 711.00, 0.005);
    EXPECT_EQ(table("SELECT day, gddm, code, shares, per_share, gross, tax, net FROM dividend_credits"),
              (std::vector<std::vector<std::string>>{
                  {"2025-06-20", "A1", "600000", "3000.0", "0.237", "711.0", "0.0", "711.0"}}));

    // Each sale at 12.50: value less 0.2 % fees, less the tax on the dividend of the shares it
    // takes (0.237 a share); a share is held one month or less up to the same day of the next
    // month, the period ending the day before the sale.
    struct Sale {
        Date day;
        double qty, tax, cash;
    } sales[] = {
        {Date(2025, 6, 23), 1000, 0, 12475.00},     // A held 400 days: no tax
        {Date(2025, 6, 25), 600, 14.22, 7470.78},   // 600 of B, 200 days: 600 x 0.237 x 10 %
        {Date(2025, 6, 30), 900, 33.18, 11194.32},  // 400 of B at 10 % (9.48) + 500 of C, 20 days, at 20 % (23.70)
        {Date(2025, 7, 11), 300, 14.22, 3728.28},   // C held to 07-10, one month exactly: 20 %
        {Date(2025, 7, 12), 200, 4.74, 2490.26},    // C held past one month: 10 %
    };
    int taxed = 0;
    for (const Sale& s : sales) {
        SCOPED_TRACE(s.day.iso());
        const std::string settled = s.tax > 0 ? dividend_tax_sentence(s.tax) + kSettled : kSettled;
        EXPECT_NEAR(sell(s.day, s.qty, 12.5, settled), s.cash, 0.005);
        if (s.tax == 0) continue;
        auto rows = table("SELECT day, gddm, code, shares, tax, source FROM dividend_tax ORDER BY id");
        ASSERT_EQ(rows.size(), static_cast<size_t>(++taxed));
        EXPECT_EQ(rows.back(), (std::vector<std::string>{s.day.iso(), "A1", "600000", general_format(s.qty) + ".0",
                                                         general_format(s.tax), "settlement"}));
    }
    // Every share sold: no purchase is left to take from.
    EXPECT_TRUE(table("SELECT * FROM dividend_lots").empty());
    EXPECT_TRUE(p.all_used());
}

TEST_F(DividendTaxTest, TheHoldingPeriodCountsCalendarMonthsToTheDayBeforeTheSale) {
    struct Case {
        Date bought, sold;
        double rate;
    } cases[] = {
        {Date(2025, 1, 31), Date(2025, 3, 1), 0.2},  // held to 02-28, the month's end
        {Date(2025, 1, 31), Date(2025, 3, 2), 0.1},
        {Date(2024, 2, 29), Date(2025, 3, 1), 0.1},  // one year ends 2025-02-28
        {Date(2024, 2, 29), Date(2025, 3, 2), 0.0},
        {Date(2025, 6, 10), Date(2025, 6, 10), 0.2},  // bought and sold the same day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bought.iso() + " " + c.sold.iso());
        EXPECT_EQ(dividend_tax_rate(c.bought, c.sold), c.rate);
    }
}

TEST_F(DividendTaxTest, ATypeWithoutTheOptionKeepsTheFlatTaxAtPaymentAndNoneAtTheSale) {
    lx = "j";
    buy(Date(2025, 6, 10), 1000);
    const double before = b.reread(cash).amt;
    dividend("h", 1.5, 0.2, "1个记录中有,1000股；处理成功！");
    EXPECT_NEAR(b.reread(cash).amt - before, 120.00, 1e-9);
    EXPECT_EQ(table("SELECT shares, per_share, gross, tax, net FROM dividend_credits"),
              (std::vector<std::vector<std::string>>{{"1000.0", "0.15", "150.0", "30.0", "120.0"}}));
    EXPECT_NEAR(sell(Date(2025, 6, 30), 1000, 12.5, kSettled), 12475.00, 0.005);
    EXPECT_TRUE(table("SELECT * FROM dividend_tax").empty());
}

TEST_F(DividendTaxTest, BonusSharesKeepTheirPurchasesPeriodAndShareItsDividend) {
    buy(Date(2025, 6, 10), 1000);
    dividend("h", 2.37, 0, "1个记录中有,1000股；处理成功！" + std::string(kGrossDividend));
    ActionRow bonus;
    bonus.dj_date = registered.plus_days(1), bonus.code = "600000", bonus.sph = "s", bonus.num = 10;
    tables::save_row(*b.db, bonus);
    p.expect_message("1个记录中有,1000股；处理成功！");
    actions.apply(bonus.row_id, false);
    // 1000 of the 2000 shares, 20 days after the purchase: half the dividend of 237.00 at 20 %.
    EXPECT_NEAR(sell(Date(2025, 6, 30), 1000, 12.5, dividend_tax_sentence(23.70) + kSettled), 12451.30, 0.005);
    EXPECT_EQ(table("SELECT day, shares FROM dividend_lots"),
              (std::vector<std::vector<std::string>>{{"2025-06-10", "1000.0"}}));
}

TEST_F(DividendTaxTest, ARefusedSaleLeavesCashAndTheDividendTablesAlone) {
    buy(Date(2025, 6, 10), 1000);
    dividend("h", 2.37, 0, "1个记录中有,1000股；处理成功！" + std::string(kGrossDividend));
    OrderFields f = fields(Date(2025, 6, 30), 1000, 12.5);
    p.expect_message(kSellDone);
    f.wth = orders.sell(f);
    f.quantity = "-1000";
    for (const Tr2Row& r : tables::load_rows<Tr2Row>(*b.db, tables::kNaturalOrder))
        if (r.wth == f.wth && r.code == "xj") tables::delete_row(*b.db, r);
    const std::string tr2 = test::dump_tr2(*b.db);
    const auto lots = table("SELECT * FROM dividend_lots");
    p.expect_question(kFrozenMissing, false);
    EXPECT_THROW(orders.confirm(f), Stopped);
    EXPECT_EQ(test::dump_tr2(*b.db), tr2);
    EXPECT_EQ(table("SELECT * FROM dividend_lots"), lots);
    EXPECT_TRUE(table("SELECT * FROM dividend_tax").empty());
}

}  // namespace
}  // namespace durafin::ledger
