#include "core/common/numbers.h"

#include <gtest/gtest.h>

namespace durafin {
namespace {

TEST(Numbers, RoundsHalfToEvenAndTruncatesTowardZero) {
    struct Case {
        double x;
        int round, trunc;
    } cases[] = {{0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1},
                 {-2.5, -2, -2}, {1007.49, 1007, 1007}, {-3.7, -4, -3}, {2147483647.0, 2147483647, 2147483647}};
    for (const auto& c : cases) {
        EXPECT_EQ(round_half_even(c.x), c.round) << c.x;
        EXPECT_EQ(trunc32(c.x), c.trunc) << c.x;
    }
}

TEST(Numbers, ValuesOutsideThirtyTwoBitsAreReportedNotWrapped) {
    EXPECT_THROW(round_half_even(2147483647.5 + 1), NumberOutOfRange);
    EXPECT_THROW(round_half_even(-2147483649.0), NumberOutOfRange);
    EXPECT_THROW(trunc32(1e12), NumberOutOfRange);
    EXPECT_THROW(round_half_even(std::numeric_limits<double>::quiet_NaN()), NumberOutOfRange);
    // 21.5 million to two decimals no longer fits 32 bits once scaled
    EXPECT_THROW(to_decimals(21474836.48, 2), NumberOutOfRange);
}

TEST(Numbers, ToDecimalsRoundsTheScaledValue) {
    EXPECT_DOUBLE_EQ(to_decimals(1.005, 2), 1.0);  // 100.49999... rounds down
    EXPECT_DOUBLE_EQ(to_decimals(2.675, 1), 2.7);
    EXPECT_DOUBLE_EQ(to_decimals(0.125, 2), 0.12);  // exact half goes to even
    EXPECT_DOUBLE_EQ(to_decimals(-992.555, 0), -993);
}

TEST(Numbers, GeneralFormatIsTheShortestFifteenDigitForm) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {{0, "0"},          {1007.5, "1007.5"}, {-3, "-3"},       {0.003, "0.003"},
                 {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},  {123456789012.5, "123456789012.5"},
                 {1e15, "1E+15"},   {0.00001, "0.00001"}, {0.000001234, "1.234E-06"}, {99.98, "99.98"}};
    for (const auto& c : cases) {
        std::string s = general_format(c.x);
        for (char& ch : s) ch = ch == 'e' ? 'E' : ch;
        EXPECT_EQ(s, c.text) << c.x;
    }
}

TEST(Numbers, ThirtyTwoBitValuesShowTheirShortestForm) {
    EXPECT_EQ(general_format(0.003f), "0.003");
    EXPECT_EQ(general_format(static_cast<double>(0.003f)), "0.00300000002607703");
    EXPECT_EQ(general_format(10.23f), "10.23");
    EXPECT_EQ(general_format(1e10f), "10000000000");
}

TEST(Numbers, FixedAndParse) {
    EXPECT_EQ(fixed(1234.5, 2), "1234.50");
    EXPECT_EQ(fixed(-0.001, 2), "0.00");
    EXPECT_DOUBLE_EQ(parse_number(" 12.5 "), 12.5);
    EXPECT_THROW(parse_number("12,5"), std::invalid_argument);
    EXPECT_THROW(parse_number(""), std::invalid_argument);
    EXPECT_THROW(parse_number("-.---"), std::invalid_argument);
}

}  // namespace
}  // namespace durafin
