// The yearly report on a book of two fund accounts across a year end: trades, a split lot, a
// dividend and its tax, interest, money in and out and a transfer between the accounts. Every
// figure is worked out by hand below; the line that ties them holds, and a hand change shows
// as its own figure.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/fund/fund_ledger.h"
#include "core/fund/transfers.h"
#include "core/ledger/revaluation.h"
#include "core/ledger/valued_at.h"
#include "core/report/yearly_report.h"
#include "support/ledger_fixture.h"

namespace durafin::report {
namespace {

using tables::Tr2Row;

class YearlyReportTest : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "lx",
                      {{"Lx", "a"}, {"Lxm", "A股"}, {"Sxf_rate", "0.003"}, {"Yhs_rate", "0.001"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        test::add_row(*b.db, "tzlx", {{"Xabc", "a"}, {"Note", "普通"}});
        test::add_row(*b.db, "allstocks", {{"CODE", "600000"}, {"NAME", "浦发银行"}, {"PRICE", "10"}});
        test::add_row(*b.db, "allstocks", {{"CODE", "000001"}, {"NAME", "平安银行"}, {"PRICE", "20"}});
        b.add("", "01", "1001", "xj", 100000);
        b.add("", "01", "1002", "xj", 20000);
    }

    void on(Date day) { clock.set({day, 10, 0, 0}); }

    void trade(const std::string& zjzh, const std::string& code, int qty, const std::string& price) {
        ledger::OrderFields f;
        f.qsdm = "01", f.zjzh = zjzh, f.gddm = "A" + zjzh, f.code = code, f.lx = "a";
        f.quantity = std::to_string(std::abs(qty)), f.price = price;
        f.trade_date = clock.today().iso(), f.order_date = clock.today();
        p.expect_message(qty > 0 ? ledger::kBuyDone : ledger::kSellDone);
        f.wth = qty > 0 ? orders.buy(f) : orders.sell(f);
        f.quantity = std::to_string(qty);
        p.expect_message("确认成交处理成功,按OK继续！(左手按空格键选择亦可)");
        orders.confirm(f);
    }

    // A price update of the code's open lots, then the recalculation.
    void value_at(const std::string& code, float price) {
        for (Tr2Row r : tables::load_rows<Tr2Row>(*b.db, "No_PC"))
            if (r.code == code && r.wth.empty()) r.price2 = price, tables::save_row(*b.db, r);
        holdings.up_calc();
    }

    void deposit(const std::string& zjzh, const std::string& amount) {
        p.expect_message("持仓文件相应资金帐户金额已经增加" + amount);
        p.expect_message("资金进出文件添加记录成功,投资额折算成" + amount);
        transfers.deposit({"zs", "张三", {"01", zjzh}, amount, "a", ""});
    }

    void transfer(const std::string& from, const std::string& to, const std::string& amount) {
        p.expect_message("资金帐户" + from + "转出数额" + amount);
        p.expect_message("资金帐户" + to + "转入数额" + amount);
        p.expect_message("资金进出文件添加记录成功,按结算货币计算金额是" + amount);
        transfers.transfer({"01", from}, {"01", to}, amount);
    }

    void move_cash(const std::string& zjzh, double amount) {
        Tr2Row cash = *ledger::cash_row(*b.db, "01", zjzh);
        cash.amt += amount;
        tables::save_row(*b.db, cash);
    }

    // What the dividend commands write: the credit (or the tax at a sale) and its cash.
    void dividend(const std::string& zjzh, const std::string& day, double shares, double per_share) {
        SQLite::Statement st(b.db->sql(),
                             "INSERT INTO wsp.dividend_credits (day, qsdm, zjzh, gddm, code, shares, per_share, gross, "
                             "tax, net) VALUES (?, '01', ?, 'A1001', '600000', ?, ?, ?, 0, ?)");
        st.bind(1, day), st.bind(2, zjzh), st.bind(3, shares), st.bind(4, per_share);
        st.bind(5, shares * per_share), st.bind(6, shares * per_share);
        st.exec();
        move_cash(zjzh, shares * per_share);
    }
    void dividend_tax(const std::string& zjzh, const std::string& day, double tax) {
        SQLite::Statement st(b.db->sql(),
                             "INSERT INTO wsp.dividend_tax (day, qsdm, zjzh, gddm, code, wth, shares, tax, source) "
                             "VALUES (?, '01', ?, 'A1001', '600000', '', 400, ?, 'sale')");
        st.bind(1, day), st.bind(2, zjzh), st.bind(3, tax);
        st.exec();
        move_cash(zjzh, -tax);
    }
    // What an imported trade record writes for interest: the booked row and its cash.
    void interest(const std::string& zjzh, const std::string& day, double amount) {
        SQLite::Statement st(b.db->sql(),
                             "INSERT INTO wsp.broker_rows (qsdm, zjzh, day, action, code, amount, trade_id, "
                             "contract_id, wth, imported) VALUES ('01', ?, ?, '利息归本', '', ?, '', '', '', '')");
        st.bind(1, zjzh), st.bind(2, day), st.bind(3, amount);
        st.exec();
        move_cash(zjzh, amount);
    }

    // The book of the year 2026, valued at both year ends (and recalculated after each, on the
    // next day, which keeps the year end's valuation).
    void build_year(double hand_change = 0) {
        on(Date(2025, 12, 20));
        trade("1001", "600000", 1000, "10");  // cash 100000 − 10000 − 40 fees
        on(Date(2025, 12, 31));
        value_at("600000", 11);  // 1001: 89960 + 11000 = 100960; 1002: 20000
        on(Date(2026, 1, 5));
        holdings.up_calc();
        deposit("1001", "5000");
        on(Date(2026, 4, 10));
        transfer("1001", "1002", "2000");
        on(Date(2026, 5, 15));
        trade("1001", "600000", -400, "12");  // + 4800 − 19.2 fees; gain 400 × 2 = 800
        dividend("1001", "2026-06-20", 600, 0.5);
        interest("1001", "2026-06-21", 12.34);
        dividend_tax("1001", "2026-07-01", 30);
        on(Date(2026, 8, 1));
        trade("1002", "000001", 200, "20");  // − 4000 − 16 fees
        on(Date(2026, 9, 30));
        deposit("1001", "-1000");
        if (hand_change != 0) move_cash("1002", hand_change);  // the holdings editor
        on(Date(2026, 12, 31));
        value_at("600000", 13);
        value_at("000001", 19);
        on(Date(2027, 1, 3));
        holdings.up_calc();
    }

    const YearFigures& account(const YearReport& r, const std::string& zjzh) {
        auto it =
            std::find_if(r.accounts.begin(), r.accounts.end(), [&](const YearFigures& f) { return f.zjzh == zjzh; });
        if (it == r.accounts.end()) throw std::runtime_error("no account " + zjzh);
        return *it;
    }

    fund::FundLedger fund{*b.db, holdings, p, clock};
    fund::Transfers transfers{*b.db, fund, lookups, p, clock};
};

struct Expected {
    double opening, closing, money_in, money_out, realised, unrealised, dividends, tax, interest, fees, other;
};

void expect_figures(const YearFigures& f, const Expected& e, const std::string& which) {
    SCOPED_TRACE(which);
    const double got[] = {f.opening,   f.closing,      f.money_in, f.money_out, f.realised, f.unrealised,
                          f.dividends, f.dividend_tax, f.interest, f.fees,      f.other};
    const double want[] = {e.opening,   e.closing, e.money_in, e.money_out, e.realised, e.unrealised,
                           e.dividends, e.tax,     e.interest, e.fees,      e.other};
    for (size_t i = 0; i < std::size(got); ++i) {
        EXPECT_NEAR(got[i], want[i], 0.001) << "figure " << i;
    }
    // The printed line ties to the cent.
    const double tied = f.opening + f.money_in - f.money_out + f.realised + f.unrealised + f.dividends -
                        f.dividend_tax + f.interest - f.fees + f.other;
    EXPECT_NEAR(tied, f.closing, 0.001);
}

TEST_F(YearlyReportTest, EveryFigureOfTheYearAndTheTieLine) {
    build_year();
    const YearReport r = yearly_report(*b.db, p, 2026);
    EXPECT_EQ(r.opening_day, Date(2025, 12, 31));
    EXPECT_EQ(r.closing_day, Date(2026, 12, 31));
    ASSERT_EQ(r.accounts.size(), 2u);
    // 1001 ends with cash 89960 + 5000 − 2000 + 4780.8 + 300 + 12.34 − 30 − 1000 = 97023.14 and
    // 600 shares worth 7800 (cost 6000); at the start the lot was worth 11000 (cost 10000).
    expect_figures(account(r, "1001"), {100960, 104823.14, 5000, 3000, 800, 800, 300, 30, 12.34, 19.2, 0}, "1001");
    // 1002 ends with cash 20000 + 2000 − 4016 = 17984 and 200 shares worth 3800 (cost 4000).
    expect_figures(account(r, "1002"), {20000, 21784, 2000, 0, 0, -200, 0, 0, 0, 16, 0}, "1002");
    // In the total the transfer is neither money in nor out.
    expect_figures(r.total, {120960, 126607.14, 5000, 1000, 800, 600, 300, 30, 12.34, 35.2, 0}, "total");

    const std::vector<ClosedLot>& lots = account(r, "1001").lots;
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_EQ(lots[0].code, "600000");
    EXPECT_EQ(lots[0].qty, 400);
    EXPECT_EQ(lots[0].opened, Date(2025, 12, 20));
    EXPECT_EQ(lots[0].closed, Date(2026, 5, 15));
    EXPECT_NEAR(lots[0].gain, 800, 0.001);

    // The money-weighted flows: the opening value in, the payments, the closing value out.
    const std::vector<Flow> flows = money_weighted_flows(r, account(r, "1002"));
    const std::vector<Flow> want{{Date(2025, 12, 31), -20000}, {Date(2026, 4, 10), -2000}, {Date(2026, 12, 31), 21784}};
    EXPECT_EQ(flows, want);
    // Its rate, solved by bisection outside the program: 21784 back for 22000 put in, most of
    // it for the whole year, is a loss of about 1 % a year.
    ASSERT_TRUE(account(r, "1002").irr.value.has_value());
    EXPECT_NEAR(*account(r, "1002").irr.value, -0.0100680216, 1e-8);

    const std::vector<std::string> lines = yearly_report_lines(r);
    const std::vector<std::string> ties = {
        "核对: 100960.00 + 5000.00 - 3000.00 + 800.00 + 800.00 + 300.00 - 30.00 + 12.34 - 19.20 = 104823.14",
        "核对: 120960.00 + 5000.00 - 1000.00 + 800.00 + 600.00 + 300.00 - 30.00 + 12.34 - 35.20 = 126607.14"};
    for (const std::string& tie : ties) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), tie), lines.end()) << tie;
    }
}

TEST_F(YearlyReportTest, AHandChangeShowsAsItsOwnFigureAndTheLineStillTies) {
    build_year(100);
    const YearReport r = yearly_report(*b.db, p, 2026);
    expect_figures(account(r, "1002"), {20000, 21884, 2000, 0, 0, -200, 0, 0, 0, 16, 100}, "1002");
    EXPECT_NEAR(r.total.other, 100, 0.001);
    const std::vector<std::string> lines = yearly_report_lines(r);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "核对: 20000.00 + 2000.00 - 0.00 + 0.00 + -200.00 + 0.00 - 0.00 + 0.00 - 16.00 + 100.00 = 21884.00"),
        lines.end());
}

TEST_F(YearlyReportTest, OneAccountAloneCountsItsTransferAsMoneyOut) {
    build_year();
    const YearReport r = yearly_report(*b.db, p, 2026, {"01", "1001"});
    ASSERT_EQ(r.accounts.size(), 1u);
    expect_figures(r.total, {100960, 104823.14, 5000, 3000, 800, 800, 300, 30, 12.34, 19.2, 0}, "total of 1001");
}

TEST_F(YearlyReportTest, AYearWithoutItsOwnValuationsUsesTheNearestAndSaysSo) {
    build_year();
    // 2027 has only the valuation of 2027-01-03, the holdings as they stand.
    const YearReport later = yearly_report(*b.db, p, 2027);
    EXPECT_EQ(later.opening_day, Date(2026, 12, 31));
    EXPECT_EQ(later.closing_day, Date(2027, 1, 3));
    const std::vector<std::string> lines = yearly_report_lines(later);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "期末按2027-01-03估值"), lines.end());
    // 2025 has no valuation before it: it starts at its first one.
    const YearReport first = yearly_report(*b.db, p, 2025);
    EXPECT_EQ(first.opening_day, Date(2025, 12, 31));
    const std::vector<std::string> first_lines = yearly_report_lines(first);
    EXPECT_NE(std::find(first_lines.begin(), first_lines.end(), "期初按2025-12-31估值"), first_lines.end());
    // Nothing valued in or before 2024.
    p.expect_message(kNoValuation);
    EXPECT_THROW(yearly_report(*b.db, p, 2024), Stopped);
}

TEST_F(YearlyReportTest, TheHistoryIsWrittenOncePerDayAndOnlyForAnUnchangedBook) {
    on(Date(2026, 3, 1));
    holdings.up_calc();
    on(Date(2026, 3, 2));
    holdings.up_calc();
    holdings.up_calc();
    move_cash("1001", 50);  // a change after the valuation of 03-02: that day is not kept
    on(Date(2026, 3, 3));
    holdings.up_calc();
    on(Date(2026, 3, 4));
    holdings.up_calc();
    std::vector<std::string> days;
    for (const ledger::AccountValue& v : ledger::account_value_history(*b.db)) days.push_back(v.day + " " + v.zjzh);
    const std::vector<std::string> want{"2026-03-01 1001", "2026-03-01 1002", "2026-03-03 1001", "2026-03-03 1002"};
    EXPECT_EQ(days, want);
    const std::vector<ledger::AccountValue> values = ledger::account_value_history(*b.db);
    EXPECT_EQ(values[2].cash, 100050);
}

TEST_F(YearlyReportTest, ACommandOnANewDayKeepsTheLastValuationBeforeItWrites) {
    on(Date(2026, 3, 1));
    trade("1001", "600000", 100, "10");
    value_at("600000", 11);  // cost 1000, worth 1100
    on(Date(2026, 3, 2));
    ledger::with_revaluation(holdings, [&] {  // a price update
        for (Tr2Row r : tables::load_rows<Tr2Row>(*b.db, "No_PC"))
            if (r.code == "600000") r.price2 = 12, tables::save_row(*b.db, r);
    });
    const std::vector<ledger::AccountValue> kept = ledger::account_value_history(*b.db);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].day, "2026-03-01");
    EXPECT_EQ(kept[0].zjzh, "1001");
    EXPECT_NEAR(kept[0].cash, 100000 - 1000 - 4, 1e-6);
    EXPECT_EQ(kept[0].cost, 1000);
    EXPECT_EQ(kept[0].market, 1100);
}

}  // namespace
}  // namespace durafin::report
