/*
 * Tests pin how show_figure writes each Figure kind: money and rates grouped or fixed at two
 * decimals, unit prices at four, and share prices and quantities with trailing zeros dropped. They
 * also cover the ungrouped text typed_figure gives an edit box and how figure_of picks a kind from
 * a column name and its table. The last test requires widest_figure to be no shorter than any
 * shown value of its kind.
 */
#include "core/common/display.h"

#include <gtest/gtest.h>

#include <limits>

namespace durafin {
namespace {

TEST(Display, EachKindOfFigureHasItsOwnText) {
    struct Case {
        Figure kind;
        double x;
        const char* shown;
    } cases[] = {
        {Figure::Money, 2342760.29, "2,342,760.29"},
        {Figure::Money, 1008910, "1,008,910.00"},
        {Figure::Money, -1339800.5, "-1,339,800.50"},
        {Figure::Money, 1.005, "1.00"},  // the binary value lies below the half
        {Figure::Money, 999.996, "1,000.00"},
        {Figure::Money, -0.001, "0.00"},  // no negative zero
        {Figure::Money, 58897613.404, "58,897,613.40"},
        {Figure::Quantity, static_cast<float>(76.88), "76.88"},  // a 32-bit value, widened
        {Figure::Quantity, 1790241536, "1790241536"},
        {Figure::Quantity, 468212.328, "468212.328"},
        {Figure::Quantity, 1.0 / 7.1, "0.140845"},  // computed, not typed: six decimals
        {Figure::Quantity, -300, "-300"},
        {Figure::Rate, -12.7319686544538, "-12.73"},
        {Figure::Rate, 100, "100.00"},
        {Figure::UnitPrice, 1.02345678, "1.0235"},
        {Figure::UnitPrice, 1, "1.0000"},
        {Figure::SharePrice, static_cast<float>(76.88), "76.88"},
        {Figure::SharePrice, static_cast<float>(4.215), "4.215"},
        {Figure::SharePrice, 12.3456789, "12.346"},  // an average: three decimals
        {Figure::SharePrice, 41.0, "41"},
    };
    for (const auto& c : cases) {
        // A quantity or share price given as a widened float, such as 76.88, must show the float's
        // short digits, not the double's long expansion. A computed double like 1/7.1 is cut to
        // six decimals instead, and rounding comes before grouping, so 999.996 reads 1,000.00.
        EXPECT_EQ(show_figure(c.kind, c.x), c.shown) << c.x;
    }
    // Infinity and NaN are shown as fixed upper-case words in place of digits.
    EXPECT_EQ(show_money(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(show_rate(std::numeric_limits<double>::quiet_NaN()), "NAN");
}

TEST(Display, EditBoxesShowTheValueAsTypedWithoutSeparators) {
    struct Case {
        double x;
        const char* typed;
    } cases[] = {{static_cast<float>(76.88), "76.88"},  // widened from 32 bits
                 {2342760.29, "2342760.29"},
                 {0.1, "0.1"},
                 {1e6, "1000000"},
                 {-12.7319686544538, "-12.7319686544538"}};  // a 64-bit value keeps its digits
    // typed_figure adds no separators and no fixed decimals: 1e6 reads 1000000, a double keeps all
    // its significant digits, and a widened float reads in its short form.
    for (const auto& c : cases) EXPECT_EQ(typed_figure(c.x), c.typed) << c.x;
}

TEST(Display, ColumnNamesGiveTheKind) {
    struct Case {
        const char* column;
        const char* table;
        Figure kind;
    } cases[] = {
        {"COST2", "", Figure::Money},
        {"cost1", "tr2", Figure::Money},
        {"市值", "", Figure::Money},
        {" input ", "", Figure::Money},
        {"Tich", "tich", Figure::Money},
        {"增值率", "", Figure::Rate},
        {"INC", "tr2", Figure::Rate},
        {"比例", "", Figure::Rate},
        {"price", "", Figure::UnitPrice},  // the English price columns of queries are the fund's
        {"L_PRICE", "Fund2.DB", Figure::UnitPrice},
        {"PRICE", "tich", Figure::UnitPrice},
        {"PRICE", "code_n_p", Figure::SharePrice},  // other tables' prices are share prices
        {"PRICE1", "tr2", Figure::SharePrice},
        {"价格2", "", Figure::SharePrice},
        {"AMT", "tr2", Figure::Quantity},
        {"ZK_RATE", "tr2", Figure::Quantity},  // a ratio, as typed
        {"数量", "", Figure::Quantity},
        {"czxh", "", Figure::Quantity},
    };
    // The kind is found from the column name, with case and surrounding blanks ignored, and for
    // price columns also from the table. For example, PRICE is a unit price in tich but a share
    // price in code_n_p.
    for (const auto& c : cases) EXPECT_EQ(figure_of(c.column, c.table), c.kind) << c.column << " " << c.table;
}

TEST(Display, TheWidestFigureIsAtLeastAsWideAsAnyValueOfItsKind) {
    struct Case {
        Figure kind;
        double x;
    } cases[] = {{Figure::Money, -2147483648.0}, {Figure::Money, 2147483647.99},  {Figure::Rate, -99999.99},
                 {Figure::UnitPrice, 9999.9999}, {Figure::SharePrice, 99999.999}, {Figure::Quantity, -2147483648.0},
                 {Figure::Quantity, -16777.125}};
    // Each case is an extreme of its kind, such as the 32-bit integer limits for money and
    // quantities. The length of its shown text must not exceed that of widest_figure for the same
    // kind.
    for (const auto& c : cases) EXPECT_LE(show_figure(c.kind, c.x).size(), widest_figure(c.kind).size()) << c.x;
}

}  // namespace
}  // namespace durafin
