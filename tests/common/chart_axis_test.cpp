#include "core/common/chart_axis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace durafin {
namespace {

// Every tick of an axis is a whole multiple of a step of 1, 2, 2.5 or 5 × 10^k.
bool round_step_value(double step) {
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (std::fabs(mantissa - m) < 1e-9) return true;
    return false;
}

TEST(ChartAxis, RangesGetRoundTicksWithGroupedLabels) {
    struct Case {
        double low, high;
        int max_ticks;
        std::vector<std::string> labels;
    } cases[] = {
        // the statistics chart of a book worth 406,750: not 101687.8, 203375.6, ...
        {0, 406750.3, 6, {"0", "100,000", "200,000", "300,000", "400,000", "500,000"}},
        {0,
         1.3,
         13,
         {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "1.1", "1.2", "1.3"}},
        {0, 1.3, 6, {"0.00", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50"}},
        {-12.7, 35.2, 6, {"-20", "-10", "0", "10", "20", "30", "40"}},
        {-1500, -200, 4, {"-1,500", "-1,000", "-500", "0"}},  // one side of zero: the axis still meets 0
        {0, 0, 5, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {42, 42, 4, {"0", "20", "40", "60"}},
        {0, 2.5e9, 5, {"0", "500,000,000", "1,000,000,000", "1,500,000,000", "2,000,000,000", "2,500,000,000"}},
    };
    for (const Case& c : cases) {
        const double low = std::min(0.0, c.low), high = std::max(0.0, c.high);
        const RoundAxis axis = round_axis(low, high, c.max_ticks);
        std::vector<std::string> labels;
        for (double t : axis.ticks) labels.push_back(tick_label(t, axis.step));
        EXPECT_EQ(labels, c.labels) << c.low << ".." << c.high;
        EXPECT_TRUE(round_step_value(axis.step)) << axis.step;
        EXPECT_LE(axis.low, low);
        EXPECT_GE(axis.high, high);
        EXPECT_LE(static_cast<int>(axis.ticks.size()) - 1, c.max_ticks);
    }
}

TEST(ChartAxis, StepsGrowThroughTheRoundValues) {
    std::vector<double> steps{10};
    while (steps.size() < 9) steps.push_back(next_round_step(steps.back()));
    EXPECT_EQ(steps, (std::vector<double>{10, 20, 25, 50, 100, 200, 250, 500, 1000}));
    EXPECT_DOUBLE_EQ(next_round_step(0.25), 0.5);
    EXPECT_DOUBLE_EQ(round_step(101687.8 * 4, 4), 200000);
    EXPECT_DOUBLE_EQ(round_step(1, 4), 0.25);
    EXPECT_DOUBLE_EQ(round_step(1, 5), 0.2);
    EXPECT_EQ(step_decimals(500), 0);
    EXPECT_EQ(step_decimals(2.5), 1);
    EXPECT_EQ(step_decimals(0.25), 2);
    EXPECT_EQ(step_decimals(0.1), 1);
    // k × step, never a running sum: the third tick of 0.1 reads 0.3
    EXPECT_EQ(tick_label(ticks_between(0, 1, 0.1)[3], 0.1), "0.3");
    EXPECT_EQ(tick_label(-0.0, 0.5), "0.0");
}

TEST(ChartAxis, LabelsTooWideForTheirRoomUseLargerUnits) {
    // the nine ticks of the game's linear chart, 49 pixels beside the axis: one form for all nine
    struct Case {
        double step;
        std::string first, last;
    } cases[] = {{100, "100", "900"},      {10000, "10,000", "90,000"},   {20000, "2万", "18万"},
                 {100000, "10万", "90万"}, {5000000, "0.05亿", "0.45亿"}, {2.5e9, "25亿", "225亿"},
                 {1e30, "1e30", "9e30"}};
    for (const Case& c : cases) {
        std::vector<double> values;
        for (int k = 1; k <= 9; ++k) values.push_back(k * c.step);
        const std::vector<std::string> labels = tick_labels_within(values, c.step, 49, 9);
        ASSERT_EQ(labels.size(), 9u);
        EXPECT_EQ(labels.front(), c.first);
        EXPECT_EQ(labels.back(), c.last);
        for (const std::string& l : labels) EXPECT_LE(text_width(l, 9), 49) << l;
    }
    // a Chinese character counts twice a digit
    EXPECT_EQ(text_width("总值", 8), 2 * text_width("00", 8));
}

}  // namespace
}  // namespace durafin
