// The money-weighted return against values found independently (a spreadsheet's published
// example, a closed form, bisection at high precision), and the notes that stand in for a
// rate: no root above -100 %, a span below the minimum.
#include <gtest/gtest.h>

#include <cmath>

#include "core/common/irr.h"

namespace durafin {
namespace {

TEST(MoneyWeightedReturn, MatchesIndependentValuesOrTellsWhyThereIsNone) {
    struct Case {
        const char* what;
        std::vector<CashFlow> flows;
        std::optional<double> rate;
        const char* note;
    } cases[] = {
        {"published example",
         {{Date(2008, 1, 1), -10000},
          {Date(2008, 3, 1), 2750},
          {Date(2008, 10, 30), 4250},
          {Date(2009, 2, 15), 3250},
          {Date(2009, 4, 1), 2750}},
         0.373362535,
         ""},
        // 10 % lost over 366 days: 0.9^(365/366) - 1.
        {"a loss", {{Date(2020, 1, 1), -10000}, {Date(2021, 1, 1), 9000}}, std::pow(0.9, 365.0 / 366) - 1, ""},
        // In twice, out twice, the flows given out of order.
        {"in and out several times",
         {{Date(2020, 1, 1), 500}, {Date(2019, 1, 1), -1000}, {Date(2020, 12, 31), 2800}, {Date(2019, 7, 1), -2000}},
         0.064909360896,
         ""},
        {"money back as it went in", {{Date(2021, 1, 1), -1000}, {Date(2022, 1, 1), 1000}}, 0.0, ""},
        // -100 + 230 / (1 + r) - 132 / (1 + r)^2 has the roots 10 % and 20 %: the one nearer nothing.
        {"two roots", {{Date(2021, 1, 1), -100}, {Date(2022, 1, 1), 230}, {Date(2023, 1, 1), -132}}, 0.1, ""},
        {"no sign change", {{Date(2021, 1, 1), -1000}, {Date(2021, 6, 1), -500}, {Date(2022, 1, 1), 0}}, {}, kNoRate},
        {"all lost", {{Date(2021, 1, 1), -1000}, {Date(2022, 1, 1), 0}}, {}, kNoRate},
        {"no flows at all", {}, {}, kNoRate},
        // 1 % in 30 days would be 12.9 % a year: too short to say.
        {"span under the minimum", {{Date(2021, 1, 1), -1000}, {Date(2021, 1, 31), 1010}}, {}, kShortSpan},
        {"one day short", {{Date(2021, 1, 1), -1000}, {Date(2021, 3, 31), 1010}}, {}, kShortSpan},
        {"the minimum itself",
         {{Date(2021, 1, 1), -1000}, {Date(2021, 4, 1), 1010}},
         std::pow(1.01, 365.0 / 90) - 1,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rate r = money_weighted_return(c.flows);
        EXPECT_EQ(r.note, c.note);
        EXPECT_EQ(r.value.has_value(), c.rate.has_value());
        if (r.value && c.rate) {
            EXPECT_NEAR(*r.value, *c.rate, 1e-8);
        }
    }
}

TEST(MoneyWeightedReturn, AShorterMinimumAndRatesFarFromNothing) {
    // 1 % in one day is 3,679 % a year once the minimum allows one day.
    const Rate day = money_weighted_return({{Date(2021, 1, 1), -1000}, {Date(2021, 1, 2), 1010}}, 1);
    ASSERT_TRUE(day.value);
    EXPECT_NEAR(*day.value, std::pow(1.01, 365) - 1, 1e-6);
    // Ninety-nine per cent lost in a year, and a hundredfold in a year.
    const Rate lost = money_weighted_return({{Date(2021, 1, 1), -1000}, {Date(2022, 1, 1), 10}});
    ASSERT_TRUE(lost.value);
    EXPECT_NEAR(*lost.value, -0.99, 1e-10);
    const Rate won = money_weighted_return({{Date(2021, 1, 1), -1000}, {Date(2022, 1, 1), 100000}});
    ASSERT_TRUE(won.value);
    EXPECT_NEAR(*won.value, 99, 1e-7);
    // Eighty years of flows do not overflow the sums.
    const Rate long_span = money_weighted_return({{Date(1961, 1, 1), -1}, {Date(2041, 1, 1), 1e6}});
    ASSERT_TRUE(long_span.value);
    EXPECT_NEAR(*long_span.value, std::pow(1e6, 365.0 / Date(2041, 1, 1).days_since(Date(1961, 1, 1))) - 1, 1e-9);
}

TEST(YearlyRate, CompoundsLikeTheMoneyWeightedReturn) {
    EXPECT_NEAR(*yearly_rate(1.1, 365), 0.1, 1e-12);
    EXPECT_NEAR(*yearly_rate(1.05, 182), std::pow(1.05, 365.0 / 182) - 1, 1e-12);
    EXPECT_FALSE(yearly_rate(1.1, 89));
    EXPECT_FALSE(yearly_rate(0, 365));
}

}  // namespace
}  // namespace durafin
