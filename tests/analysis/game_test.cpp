// The game with scripted coins: turns, floors, costs, the end conditions, the ranking, and
// the charts' primitives after rescaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "core/analysis/game.h"
#include "core/analysis/game_chart.h"
#include "core/common/chart_axis.h"

namespace durafin::analysis {
namespace {

// Coins from a script, repeated from its start when used up.
class ScriptedRandom : public Random {
public:
    explicit ScriptedRandom(std::vector<bool> bits) : bits_(std::move(bits)) {}
    bool bit() override {
        const bool b = bits_[used_ % bits_.size()];
        ++used_;
        return b;
    }
    size_t used() const { return used_; }

private:
    std::vector<bool> bits_;
    size_t used_ = 0;
};

struct GameTable {
    Forecast f;
    std::array<double, 3> cur{0, 0, 0};
    std::array<Allocation, 4> x{Allocation{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    GameSetup build() const {
        GameSetup g;
        g.model = model_of(f);
        g.cur = cur;
        g.allocations = x;  // players 1..3, then the computer
        return g;
    }
};

// Prices that never move: e = ini, no deviation.
GameTable still() {
    GameTable s;
    s.f.e = {100, 100, 100};
    s.f.d = {0, 0, 0};
    s.f.b12 = s.f.b23 = s.f.b13 = "0";
    return s;
}

TEST(Game, NothingMovesWithoutExpectationsOrDeviations) {
    GameTable s = still();
    s.x = {Allocation{0, 1, 0, 0}, {-0.2, 0.4, -0.2, 0.2}, {0, 0, 0, 1}, {0.5, 0.5, 0, 0}};
    ScriptedRandom coins({true, false, true, true, false, false, true});
    const GameResult g = play_game(s.build(), coins, GameEnd::Turns, 50);
    EXPECT_EQ(g.turns, 50);
    for (const auto& w : g.wealth) EXPECT_EQ(w, std::vector<double>(51, 100));
    for (const auto& i : g.index) EXPECT_EQ(i, std::vector<double>(51, 100));
    EXPECT_EQ(coins.used(), 300u);  // six coins a turn
}

TEST(Game, RisklessGrowth) {
    GameTable s = still();
    s.f.e0 = 103;
    ScriptedRandom coins({true});
    const GameResult g = play_game(s.build(), coins, GameEnd::Turns, 40);
    EXPECT_NEAR(g.wealth[0].back() / (100 * std::pow(1.03, 40)), 1, 1e-12);
}

TEST(Game, CoinsGiveTheLevelsInTheirOrder) {
    GameTable s = still();
    ScriptedRandom coins({true, true, false, false, true, false});  // a b c d e f
    EXPECT_EQ(play_game(s.build(), coins, GameEnd::Turns, 10).levels[0], (std::array<int, 3>{2, 0, 1}));
    s.f.b12 = "-1", s.f.b23 = "-0.5", s.f.b13 = "0.5";  // a+b, a'+b', b+c
    ScriptedRandom again({true, false, false, true, true, true});
    EXPECT_EQ(play_game(s.build(), again, GameEnd::Turns, 10).levels[0], (std::array<int, 3>{1, 1, 0}));
}

TEST(Game, LossesPastTheWealthAreFloored) {
    GameTable s;
    s.f.b12 = s.f.b23 = s.f.b13 = "1";
    s.f.margin = {"50", "100", "100"};  // leverage 2 in group 1
    s.f.e = {100, 100, 100};
    s.f.d = {60, 10, 10};  // low price 40: a low turn loses 1.2 times the wealth
    s.x[3] = {0, 1, 0, 0};
    // all coins 0: low; then all 1: high (160)
    ScriptedRandom coins({false, false, false, false, false, false, true, true, true, true, true, true});
    const GameResult g = play_game(s.build(), coins, GameEnd::Turns, 10);
    EXPECT_EQ(g.wealth[0][1], wealth_floor());
    EXPECT_NEAR(g.wealth[0][2], wealth_floor() * (1 + 2 * 0.6), 1e-15);
    // Exactly nothing left (price 50 at leverage 2) is floored too.
    s.f.d = {50, 10, 10};
    ScriptedRandom low({false});
    EXPECT_EQ(play_game(s.build(), low, GameEnd::Turns, 10).wealth[0][1], wealth_floor());
}

TEST(Game, TradingCostsFromTheCurrentRatios) {
    GameTable s = still();
    s.f.cost = {"1", "0", "0"};
    s.cur = {0.5, 0, 0};
    s.x[0] = {0.5, 0.5, 0, 0};  // player 1: the current ratios
    s.x[1] = {0.75, 0.25, 0, 0};
    s.x[2] = {0.5, -0.5, 0, 0};  // a short pays on its whole distance
    ScriptedRandom coins({true, false});
    const GameResult g = play_game(s.build(), coins, GameEnd::Turns, 20);
    EXPECT_EQ(g.wealth[1].back(), 100);
    EXPECT_NEAR(g.wealth[2].back(), 100 * std::pow(1 - 0.01 * 0.25, 20), 1e-9);
    EXPECT_NEAR(g.wealth[3].back(), 100 * std::pow(1 - 0.01 * 1.0, 20), 1e-9);
    EXPECT_NEAR(g.wealth[0].back(), 100 * std::pow(1 - 0.01 * 0.5, 20), 1e-9);  // the computer holds none
    EXPECT_EQ(g.ranking, (std::vector<std::string>{"1.玩家1", "2.玩家2", "3.电 脑", "4.玩家3"}));
}

TEST(Game, EndConditions) {
    GameTable s = still();
    ScriptedRandom coins({true});
    // Equal wealths keep the order computer, players 1, 2, 3.
    EXPECT_EQ(play_game(s.build(), coins, GameEnd::Turns, 10).ranking,
              (std::vector<std::string>{"1.电 脑", "2.玩家1", "3.玩家2", "4.玩家3"}));
    EXPECT_EQ(play_game(s.build(), coins, GameEnd::Target, 10000).turns, 1000);  // nobody gets there
    s.f.e0 = 110;
    s.x[1] = {0.5, 0, 0, 0};
    const GameResult g = play_game(s.build(), coins, GameEnd::Target, 10000);
    // 100 × 1.1^r reaches 10000 at r = 49; player 2 grows at half the rate.
    EXPECT_EQ(g.turns, 49);
    EXPECT_GE(g.wealth[0].back(), 10000);
    EXPECT_EQ(g.ranking, (std::vector<std::string>{"1.电 脑", "2.玩家1", "3.玩家3", "4.玩家2"}));
}

TEST(Game, StopsBeforeTheSumsPassTenToThe32) {
    GameTable s = still();
    s.f.e0 = 1000;  // ten times a turn
    ScriptedRandom coins({true});
    for (GameEnd end : {GameEnd::Turns, GameEnd::Target}) {
        const GameResult g = play_game(s.build(), coins, end, end == GameEnd::Turns ? 1000 : 1e40);
        // the four wealths of turn 30 make 4e32: that turn is not kept
        EXPECT_EQ(g.turns, 29);
        EXPECT_EQ(g.wealth[0].size(), 30u);
        const GameCharts c = draw_game(g, GameDrawing::Linear, g.turns);
        EXPECT_FALSE(c.message);
        EXPECT_LT(g.wealth[0].back(), 9 * c.wealth_scale.sy);
        EXPECT_GE(g.wealth[0].back(), 9 * c.wealth_scale.sy / 2);
        const GameCharts log = draw_game(g, GameDrawing::Log, g.turns);
        EXPECT_FALSE(log.message);
        EXPECT_EQ(log.wealth_scale.n, 3);  // 1e31 lies above 10^16, below 10^32
    }
}

bool has_label(const Drawing& d, const std::string& text, int y) {
    return std::any_of(d.begin(), d.end(), [&](const Primitive& p) {
        return p.kind == Primitive::Kind::Text && p.text == text && p.y == y;
    });
}

TEST(GameChart, LogChartAfterARescale) {
    // A floored wealth (ln -7) makes h 20: labels 10^4 apart, 1e-4 below the origin.
    GameResult g;
    g.turns = 130;
    for (auto& w : g.wealth) w.assign(131, 100);
    for (auto& i : g.index) i.assign(131, 100);
    g.wealth[1][1] = wealth_floor();
    g.index[0][2] = 0.05;  // below 0.1: held at -2.3 from here on
    g.index[0][3] = 50;
    const GameCharts c = draw_game(g, GameDrawing::Log, 130);
    EXPECT_EQ(c.wealth_scale.n, 2);
    EXPECT_EQ(c.price_scale.n, 0);
    EXPECT_EQ(c.wealth_scale.s, 20);  // 130 turns passed 12 × 10
    for (auto [text, y] :
         {std::pair{"1", 173}, {"10000", 137}, {"1e8", 101}, {"1e12", 65}, {"1e16", 29}, {"1e-4", 209}})
        EXPECT_TRUE(has_label(c.wealth, text, y)) << text;
    EXPECT_TRUE(has_label(c.prices, "10", 137));
    EXPECT_TRUE(has_label(c.prices, "0.1", 209));
    EXPECT_TRUE(has_label(c.wealth, "240", 185));  // the twelfth turn tick, 12 × 20
    EXPECT_TRUE(has_label(c.wealth, "总 资 金 变 化 图", 5));
    EXPECT_TRUE(has_label(c.prices, " 价 格 变 化 图", 8));
    // player 1's first segment: from ln 100 to -7 at 80/20 pixels per unit
    const Primitive seg = Primitive::line(kRed, 55, static_cast<int>(std::trunc(180 - std::log(100.0) * 4)), 57,
                                          static_cast<int>(std::trunc(180 + 7 * 4)));
    EXPECT_NE(std::find(c.wealth.begin(), c.wealth.end(), seg), c.wealth.end());
    const auto prices = drawn_prices(g, GameDrawing::Log);
    EXPECT_EQ(prices[0][2], -2.3);
    EXPECT_EQ(prices[0][3], -2.3);
    EXPECT_EQ(prices[1][3], std::log(100.0));
    // Before the floored turn the chart stands at its starting scale.
    EXPECT_EQ(draw_game(g, GameDrawing::Log, 0).wealth_scale.n, 0);
    EXPECT_EQ(stacked(c).size(), c.wealth.size() + c.prices.size());
}

TEST(GameChart, LinearScalesStepThroughRoundValuesAndLabelsFitBesideTheAxis) {
    // a computer wealth that reaches `top` after `turns` turns: the scale's step, its top
    // label, and the turn axis's step
    struct Case {
        double top;
        int turns;
        double sy;
        std::string top_label;
        int s;
    } cases[] = {{850, 100, 100, "900", 10},    {1700, 130, 200, "1,800", 20},      {2100, 250, 250, "2,250", 25},
                 {4000, 500, 500, "4,500", 50}, {170000, 1000, 20000, "18万", 100}, {3e30, 29, 5e29, "4.5e30", 10}};
    for (const Case& c : cases) {
        GameResult g;
        g.turns = c.turns;
        for (auto& w : g.wealth) w.assign(static_cast<size_t>(c.turns) + 1, 100);
        for (auto& i : g.index) i.assign(static_cast<size_t>(c.turns) + 1, 100);
        g.wealth[0].back() = c.top;
        const GameCharts charts = draw_game(g, GameDrawing::Linear, c.turns);
        ASSERT_FALSE(charts.message);
        EXPECT_DOUBLE_EQ(charts.wealth_scale.sy, c.sy) << c.top;
        EXPECT_EQ(charts.wealth_scale.s, c.s) << c.turns;
        EXPECT_TRUE(has_label(charts.wealth, c.top_label, 210 - 20 * 9 - 7)) << c.top;
        for (const Primitive& p : charts.wealth)
            if (p.kind == Primitive::Kind::Text && p.x == 2) {
                EXPECT_LE(p.x + text_width(p.text, p.size), 55 - 4) << p.text;  // clear of the ticks
            }
    }
}

TEST(GameChart, PowerLabels) {
    EXPECT_EQ(power_label(0), "1");
    EXPECT_EQ(power_label(2), "100");
    EXPECT_EQ(power_label(8), "1e8");
    EXPECT_EQ(power_label(-3), "0.001");
    EXPECT_EQ(power_label(-4), "1e-4");
}

}  // namespace
}  // namespace durafin::analysis
