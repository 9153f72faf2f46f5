/*
 * Tests fix the rounding and formatting rules of the number helpers. round_half_even sends ties to
 * the even neighbour and trunc_whole drops the fraction toward zero; both throw NumberOutOfRange
 * where no exact whole value exists. to_decimals rounds the scaled binary value, and
 * general_format gives the shortest text of at most fifteen significant digits, in exponent form
 * at the extremes. fixed, grouped and at_most_decimals never show a negative zero, and
 * parse_number accepts only plain decimals within float range.
 */
#include "core/common/numbers.h"

#include <gtest/gtest.h>

namespace durafin {
namespace {

TEST(Numbers, RoundsHalfToEvenAndTruncatesTowardZero) {
    struct Case {
        double x;
        std::int64_t round, trunc;
    } cases[] = {{0.5, 0, 0},
                 {1.5, 2, 1},
                 {2.5, 2, 2},
                 {-0.5, 0, 0},
                 {-1.5, -2, -1},
                 {-2.5, -2, -2},
                 {1007.49, 1007, 1007},
                 {-3.7, -4, -3},
                 {2147483647.0, 2147483647, 2147483647},
                 // past 32 bits the same rules hold
                 {3000000000.5, 3000000000, 3000000000},
                 {-4294967297.5, -4294967298, -4294967297},
                 {9007199254740992.0, 9007199254740992, 9007199254740992}};
    // The last case, 2^53, is the largest double below which every integer is exact, so both
    // functions must return it unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(round_half_even(c.x), c.round) << c.x;
        EXPECT_EQ(trunc_whole(c.x), c.trunc) << c.x;
    }
    // Truncation toward zero brings -2147483648.9 to -2^31 itself, which trunc32 must accept. The
    // literal is written as -2147483647 - 1 because 2147483648 does not fit an int.
    EXPECT_EQ(trunc32(-2147483648.9), -2147483647 - 1);
}

TEST(Numbers, WholeNumbersWithoutAnExactFloatAreReportedNotWrapped) {
    // Above 2^53 not every whole number is a double, so 2^53 + 2 is rejected even though it is
    // exactly representable itself.
    EXPECT_THROW(round_half_even(9007199254740994.0), NumberOutOfRange);
    EXPECT_THROW(trunc_whole(-1e300), NumberOutOfRange);
    EXPECT_THROW(round_half_even(std::numeric_limits<double>::quiet_NaN()), NumberOutOfRange);
    EXPECT_THROW(trunc32(2147483648.0), NumberOutOfRange);  // a 32-bit field keeps its range
    // to_decimals has no 32-bit limit: 21474836.48 scaled by 100 exceeds 2^31, yet the value comes
    // back intact.
    EXPECT_DOUBLE_EQ(to_decimals(21474836.48, 2), 21474836.48);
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
    } cases[] = {{0, "0"},
                 {1007.5, "1007.5"},
                 {-3, "-3"},
                 {0.003, "0.003"},
                 {0.1 + 0.2, "0.3"},
                 {1.0 / 3, "0.333333333333333"},
                 {123456789012.5, "123456789012.5"},
                 {1e15, "1E+15"},
                 {0.00001, "0.00001"},
                 {0.000001234, "1.234E-06"},
                 {99.98, "99.98"},
                 {999999999999999.9, "1E+15"},
                 {-0.0, "0"},
                 // 15 digits of the largest double read back as no double: the 15 digits are shown
                 {std::numeric_limits<double>::max(), "1.79769313486232E+308"}};
    for (const auto& c : cases) {
        std::string s = general_format(c.x);
        // The exponent letter is upper-cased before comparing, so either case from general_format
        // passes.
        for (char& ch : s) ch = ch == 'e' ? 'E' : ch;
        EXPECT_EQ(s, c.text) << c.x;
    }
}

TEST(Numbers, ThirtyTwoBitValuesShowTheirShortestForm) {
    EXPECT_EQ(general_format(0.003f), "0.003");
    // A float passed as a float shows its short digits, but the same float widened to double first
    // is formatted as a double and shows its binary expansion.
    EXPECT_EQ(general_format(static_cast<double>(0.003f)), "0.00300000002607703");
    EXPECT_EQ(general_format(10.23f), "10.23");
    EXPECT_EQ(general_format(1e10f), "10000000000");
}

TEST(Numbers, FixedAndParse) {
    EXPECT_EQ(fixed(1234.5, 2), "1234.50");
    EXPECT_EQ(fixed(-0.001, 2), "0.00");
    EXPECT_EQ(grouped(1234567.8, 2), "1,234,567.80");
    EXPECT_EQ(grouped(-105600, 2), "-105,600.00");
    EXPECT_EQ(grouped(999.995, 2), "1,000.00");
    EXPECT_EQ(grouped(-0.001, 2), "0.00");
    EXPECT_EQ(grouped(123, 0), "123");
    // at_most_decimals rounds to the given number of decimals and then drops trailing zeros:
    // 1.062854… becomes 1.0629 and 1200 stays 1200.
    EXPECT_EQ(at_most_decimals(35.19730000001, 4), "35.1973");
    EXPECT_EQ(at_most_decimals(1.062854163925721, 4), "1.0629");
    EXPECT_EQ(at_most_decimals(3886.39990234375, 4), "3886.3999");
    EXPECT_EQ(at_most_decimals(-0.00001, 4), "0");
    EXPECT_EQ(at_most_decimals(1200, 4), "1200");
    EXPECT_DOUBLE_EQ(parse_number(" 12.5 "), 12.5);
    // A comma is not accepted as a decimal separator, so "12,5" is refused instead of being read
    // as 12.
    EXPECT_THROW(parse_number("12,5"), std::invalid_argument);
    EXPECT_THROW(parse_number(""), std::invalid_argument);
    EXPECT_THROW(parse_number("-.---"), std::invalid_argument);
    // A leading sign, a missing integer part and a signed exponent are all allowed together in one
    // literal.
    EXPECT_DOUBLE_EQ(parse_number("-.5e+2"), -50);
    EXPECT_DOUBLE_EQ(parse_number("3.4e38"), 3.4e38);
    // only plain decimals inside the range of a 32-bit float
    for (const char* bad : {"0x10", "1e39", "-1e39", "nan", "inf", "-INF", "1e", "1.2.3", "1 2", "+", "."})
        EXPECT_THROW(parse_number(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace durafin
