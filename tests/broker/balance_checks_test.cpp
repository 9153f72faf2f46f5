// The trade record's own arithmetic: which way its amounts are signed, and where its running
// cash and share balances break.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/broker/balance_checks.h"

namespace durafin::broker {
namespace {

using ::testing::ElementsAreArray;

// A row of the kind, code and amounts given; nullopt balances are cells the file left empty.
TradeRow row(int line, ActionKind kind, const std::string& code, double quantity, std::optional<double> net,
             std::optional<double> cash, std::optional<double> shares) {
    TradeRow r;
    r.line = line;
    // Every row shares one date, so the cases differ only in kind, code, quantity and the three
    // amounts.
    r.date = Date(2024, 1, 2);
    r.kind = kind;
    r.code = code;
    r.quantity = quantity;
    r.net_cash = net;
    r.cash_balance = cash;
    r.share_balance = shares;
    return r;
}

constexpr ActionKind kBuy = ActionKind::Buy;
constexpr ActionKind kSell = ActionKind::Sell;
constexpr ActionKind kIn = ActionKind::CashIn;
constexpr ActionKind kOut = ActionKind::CashOut;

// The convention is judged from the buys. A buy with negative net cash means the file signs its
// amounts. A buy with positive net cash means every amount is unsigned and takes its sign from the
// row's kind.
TEST(NetCashSigns, FileConventionFromItsBuys) {
    const std::vector<TradeRow> is_signed = {row(2, kIn, "", 0, 1000, 1000, 0),
                                             row(3, kBuy, "000001", 100, -500.5, 499.5, 100)};
    const std::vector<TradeRow> unsigned_amounts = {
        row(2, kBuy, "000001", 100, 500.5, 499.5, 100), row(3, kOut, "", 0, 100, 399.5, 0),
        row(4, ActionKind::DividendTax, "000001", 0, 2, 397.5, 100), row(5, kSell, "000001", 50, 300, 697.5, 50)};
    const std::vector<TradeRow> no_buys = {row(2, kOut, "", 0, 100, 900, 0)};
    EXPECT_TRUE(net_cash_is_signed(is_signed));
    EXPECT_FALSE(net_cash_is_signed(unsigned_amounts));
    EXPECT_TRUE(net_cash_is_signed(no_buys));  // the file's signs are all there is to go by

    std::vector<double> moved;
    for (const TradeRow& r : unsigned_amounts) moved.push_back(*signed_net_cash(r, false));
    // Turned by kind, the buy's 500.5, the cash out's 100 and the dividend tax's 2 become
    // negative, while the sale's 300 stays positive.
    EXPECT_THAT(moved, ElementsAreArray({-500.5, -100.0, -2.0, 300.0}));
    // With signed amounts, the buy's -500.5 is taken as it stands.
    EXPECT_EQ(*signed_net_cash(is_signed[1], true), -500.5);
    // A row without net cash has no signed amount, so nullopt comes back rather than zero.
    EXPECT_FALSE(signed_net_cash(row(2, kBuy, "000001", 1, std::nullopt, 0, 0), false));
}

// One scenario: its rows and, in order, the lines where a cash break and a share break are
// expected.
struct BreakCase {
    const char* name;
    std::vector<TradeRow> rows;
    std::vector<int> cash_lines;
    std::vector<int> share_lines;
};

TEST(BalanceBreaks, RunningBalancesByLine) {
    const std::vector<BreakCase> cases = {
        {"every row closes",
         {row(2, kIn, "", 0, 1000, 1000, 0), row(3, kBuy, "000001", 100, -500.5, 499.5, 100),
          row(4, kSell, "000001", 40, 200.25, 699.75, 60)},
         {},
         {}},
        {"cash off by a cent, shares off on a sell",
         {row(2, kIn, "", 0, 1000, 1000, 0), row(3, kBuy, "000001", 100, -500.5, 499.51, 100),
          row(4, kSell, "000001", 40, 200.25, 699.76, 70)},
         {3},
         {4}},
        {"a row without a cash balance is passed over, the next checks against the one before",
         {row(2, kIn, "", 0, 1000, 1000, 0), row(3, ActionKind::NoMoney, "799999", 0, std::nullopt, std::nullopt, 0),
          row(4, kOut, "", 0, -100, 900, 0)},
         {},
         {}},
        {"unsigned amounts close once turned",
         {row(2, kIn, "", 0, 1000, 1000, 0), row(3, kBuy, "000001", 100, 500.5, 499.5, 100),
          row(4, kOut, "", 0, 99.5, 400, 0)},
         {},
         {}},
        {"first row of a code starts from a holding the file does not show",
         {row(2, kBuy, "510310", 100, -394.02, 1000, 300), row(3, kSell, "510310", 300, 1200, 2200, 0)},
         {},
         {}},
        {"an unknown action sets the holding unchecked; a dividend's share cell is no balance",
         {row(2, kBuy, "511030", 600, -6000, 1000, 600), row(3, ActionKind::Unknown, "511030", 540, 0, 1000, 60),
          row(4, ActionKind::Dividend, "511030", 100, 15, 1015, 0), row(5, kSell, "511030", 60, 600, 1615, 0)},
         {},
         {}},
        {"balances all 0 are no balances",
         {row(2, kBuy, "000001", 100, -1000, 0, 0), row(3, kSell, "000001", 100, 1100, 0, 0)},
         {},
         {}},
        {"bonus shares add to the holding",
         {row(2, kBuy, "600000", 100, -1000, 0, 100),
          row(3, ActionKind::BonusShares, "600000", 30, std::nullopt, 0, 130),
          row(4, ActionKind::BonusShares, "600000", 30, std::nullopt, 0, 130)},
         {},
         {4}},
    };
    // SCOPED_TRACE puts the case's name on any failure inside the loop.
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> cash;
        std::vector<int> shares;
        // Breaks are split by kind in their order, so each list compares against its case's line
        // numbers.
        for (const BalanceBreak& b : balance_breaks(c.rows))
            (b.kind == BalanceBreak::Kind::Cash ? cash : shares).push_back(b.line);
        EXPECT_THAT(cash, ElementsAreArray(c.cash_lines));
        EXPECT_THAT(shares, ElementsAreArray(c.share_lines));
    }
}

TEST(BalanceBreaks, ABreakCarriesItsFigures) {
    const std::vector<BalanceBreak> breaks =
        balance_breaks({row(2, kBuy, "000001", 100, -1000, 5000, 100), row(3, kSell, "000001", 40, 450.5, 5400, 50)});
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0].kind, BalanceBreak::Kind::Cash);
    EXPECT_EQ(breaks[0].previous, 5000);
    EXPECT_EQ(breaks[0].change, 450.5);
    EXPECT_EQ(breaks[0].expected, 5450.5);
    EXPECT_EQ(breaks[0].found, 5400);
    EXPECT_EQ(breaks[1].kind, BalanceBreak::Kind::Shares);
    EXPECT_EQ(breaks[1].code, "000001");
    EXPECT_EQ(breaks[1].expected, 60);
    EXPECT_EQ(breaks[1].found, 50);
}

}  // namespace
}  // namespace durafin::broker
