// Each investor's own return on a small ledger whose figures are worked out by hand: two
// investors, one of whom took money out (a withdrawal settled against part of the first
// investment) and put some back; the manager, who holds nothing; and the whole fund. The
// money-weighted rates were found independently by bisection at high precision.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/fund/fund_ledger.h"
#include "core/fund/investor_returns.h"
#include "core/fund/statements.h"
#include "support/book.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

class InvestorReturnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        add(Date(2020, 1, 1), kManagerCode, "管理人", 0, 0, 1, 0, 0);
        // 10,000 in at 1.000; the withdrawal below settled 2,000 of its units (serial 1).
        add(Date(2020, 1, 2), "zs", "张三", 2000, 2000, 1, 2000, 1);
        add(Date(2020, 1, 2), "zs", "张三", 8000, 8000, 1, 10000, 0);
        add(Date(2020, 7, 1), kMarketCode, "市场", 2000, 0, 1.2, 12000, 0);
        add(Date(2020, 7, 1), "ls", "李四", 6000, 5000, 1.2, 18000, 0);
        add(Date(2021, 1, 1), kMarketCode, "市场", 4500, 0, 1.5, 22500, 0);
        add(Date(2021, 1, 1), "zs", "张三", -3000, -2000, 1.5, 19500, 1);
        add(Date(2021, 7, 1), kMarketCode, "市场", -1300, 0, 1.4, 18200, 0);
        add(Date(2021, 7, 1), "zs", "张三", 1400, 1000, 1.4, 19600, 0);
        add(Date(2022, 1, 1), kMarketCode, "市场", 2800, 0, 1.6, 22400, 0);
    }
    void add(Date dt, const std::string& code, const std::string& name, double input, double unit, double price,
             double fund, int czxh) {
        Fund2Row r;
        r.dt = dt, r.pycode = code, r.name = name, r.xabc = "y", r.input = input, r.unit = unit, r.price = price;
        r.fund = fund, r.czxh = czxh, r.b1 = input >= 0 ? "b" : "s";
        tables::save_row(*b.db, r);
    }

    test::Book b;
};

struct Expected {
    const char* investor;
    double money_in, money_out, value, gain;
    std::optional<double> irr, unit_return;
};

void expect_lines(const std::vector<InvestorReturn>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const InvestorReturn& g = got[i];
        const Expected& w = want[i];
        SCOPED_TRACE(w.investor);
        EXPECT_EQ(g.investor, w.investor);
        EXPECT_EQ(g.money_in, w.money_in);
        EXPECT_EQ(g.money_out, w.money_out);
        EXPECT_EQ(g.value, w.value);
        EXPECT_EQ(g.gain, w.gain);
        EXPECT_EQ(g.irr.value.has_value(), w.irr.has_value());
        if (g.irr.value && w.irr) {
            EXPECT_NEAR(*g.irr.value, *w.irr, 1e-9);
        }
        EXPECT_EQ(g.unit_return.has_value(), w.unit_return.has_value());
        if (g.unit_return && w.unit_return) {
            EXPECT_NEAR(*g.unit_return, *w.unit_return, 1e-9);
        }
    }
}

// Money in, out, the values and the gains of the investors' lines add up to the fund's line.
void expect_lines_add_up(const std::vector<InvestorReturn>& lines) {
    double in = 0, out = 0, value = 0, gain = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        in += lines[i].money_in, out += lines[i].money_out, value += lines[i].value, gain += lines[i].gain;
    const InvestorReturn& whole = lines.back();
    EXPECT_EQ(whole.name, kWholeFund);
    EXPECT_NEAR(in, whole.money_in, 0.005);
    EXPECT_NEAR(out, whole.money_out, 0.005);
    EXPECT_NEAR(value, whole.value, 0.005);
    EXPECT_NEAR(gain, whole.gain, 0.005);
}

TEST_F(InvestorReturnsTest, WholeLedgerWorkedOutByHand) {
    const std::vector<InvestorReturn> lines = investor_returns(*b.db, {});
    // zs: in 10,000 + 1,400, out 3,000; holds 8,000 + 1,000 units at 1.6. ls: 5,000 units.
    // The manager put nothing in and holds what the investors do not: 22,400 - 14,400 - 8,000.
    expect_lines(lines, {
                            {kManagerCode, 0, 0, 0, 0, {}, std::pow(1.6, 365.0 / 731) - 1},
                            {"ls", 6000, 0, 8000, 2000, 0.210779100652, std::pow(1.6 / 1.2, 365.0 / 549) - 1},
                            {"zs", 11400, 3000, 14400, 6000, 0.291588925057, std::sqrt(1.6) - 1},
                            {"", 17400, 3000, 22400, 8000, 0.267166002746, std::pow(1.6, 365.0 / 731) - 1},
                        });
    EXPECT_EQ(lines[0].irr.note, kNoRate);
    EXPECT_EQ(lines[1].name, "李四");
    expect_lines_add_up(lines);
    // The statement's line, which reads only the investor's own rows and the market rows,
    // says what the whole table says.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(returns_line(*b.db, lines[i].investor), std::string(kMoneyWeightedTitle) + ": " + irr_text(lines[i]) +
                                                              "   " + kUnitPriceTitle + ": " +
                                                              unit_return_text(lines[i]))
            << lines[i].investor;
    }
}

TEST_F(InvestorReturnsTest, SpansEndEarlierOrStartLater) {
    // To 2021-03-01: the price of 2021-01-01 (1.5); zs still holds the units the withdrawal
    // settled before it, not after.
    const Date from(2021, 1, 1), to(2021, 3, 1);
    expect_lines(investor_returns(*b.db, {{}, to}),
                 {
                     {kManagerCode, 0, 0, 0, 0, {}, std::pow(1.5, 365.0 / 425) - 1},
                     {"ls", 6000, 0, 7500, 1500, std::pow(1.25, 365.0 / 243) - 1, std::pow(1.25, 365.0 / 243) - 1},
                     {"zs", 10000, 3000, 12000, 5000, 0.432294927443, std::pow(1.5, 365.0 / 424) - 1},
                     {"", 16000, 3000, 19500, 6500, 0.424463421034, std::pow(1.5, 365.0 / 425) - 1},
                 });
    // From 2021-01-01: what each held the day before counts as put in on the first day, at
    // 1.2; the manager held nothing and paid nothing in the span, so has no line.
    const std::vector<InvestorReturn> later = investor_returns(*b.db, {from, {}});
    expect_lines(later, {
                            {"ls", 6000, 0, 8000, 2000, 1.0 / 3, 1.0 / 3},
                            {"zs", 13400, 3000, 14400, 4000, 0.414715427804, 1.0 / 3},
                            {"", 19400, 3000, 22400, 6000, 0.383409612391, 1.0 / 3},
                        });
    expect_lines_add_up(later);
    EXPECT_THROW(investor_returns(*b.db, {to, from}), std::invalid_argument);
}

TEST_F(InvestorReturnsTest, APaymentNotYetRecalculatedCountsAtTheLastUnitPrice) {
    // Entered after the last recalculation: no total and no price written yet.
    add(Date(2022, 1, 1), "ls", "李四", 1600, 1000, 0, 0, 0);
    const std::vector<InvestorReturn> lines = investor_returns(*b.db, {});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].money_in, 7600);
    EXPECT_EQ(lines[1].value, 9600);   // 6,000 units at 1.6
    EXPECT_EQ(lines[3].value, 24000);  // 22,400 and the new payment
    EXPECT_EQ(lines[0].value, 0);      // the manager still holds nothing
    expect_lines_add_up(lines);
}

TEST_F(InvestorReturnsTest, ShortSpansHaveNoRatesAndTheStatementSaysWhich) {
    const std::vector<InvestorReturn> lines = investor_returns(*b.db, {Date(2021, 7, 1), {}, 365});
    for (const InvestorReturn& r : lines) {
        SCOPED_TRACE(r.investor);
        EXPECT_EQ(r.irr.note, kShortSpan);
        EXPECT_FALSE(r.irr.value);
        EXPECT_FALSE(r.unit_return);
        EXPECT_EQ(unit_return_text(r), kShortSpan);
    }
    EXPECT_EQ(returns_line(*b.db, "zs"), "资金加权收益率(年化): 29.16%   基金净值收益率(年化): 26.49%");
    EXPECT_EQ(returns_line(*b.db, kManagerCode), "资金加权收益率(年化): 无解   基金净值收益率(年化): 26.45%");
}

}  // namespace
}  // namespace durafin::fund
