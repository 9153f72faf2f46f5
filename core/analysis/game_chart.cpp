/*
 * Turns a game result into two drawings of primitives. The values are taken as logarithms or as
 * they are, fitting_scale finds the smallest vertical scale that holds every value up to the
 * requested turn, and turn_step picks the shared horizontal step. background and curves then draw
 * the axes, ticks, legend and one line segment per turn and series. When either chart's values fit
 * no scale, the empty backgrounds are returned with kTooLargeToDraw; stacked puts the price chart
 * under the wealth chart.
 */
#include "core/analysis/game_chart.h"

#include <algorithm>
#include <cmath>

#include "core/common/chart_axis.h"
#include "core/common/numbers.h"

namespace durafin::analysis {

namespace {

constexpr const char* kFormColour = "#c0c0c0";
constexpr int kLeft = 55;
constexpr int kTickStep = 45;
constexpr int kLogOrigin = 180;
constexpr int kLinearOrigin = 210;
// With h = 5, one unit of ln spans 80 / 5 = 16 pixels, so a power of ten is about 36.8 pixels; at
// scale n each tick marks a further factor of 10^(2^n).
constexpr int kLogTick = 36;  // trunc(16 × ln 10)
// Just above -ln 10 ≈ -2.3026, so a held index stays above the lowest value the n = 0 log scale
// admits.
constexpr double kHeldPrice = -2.3;
// More steps than any value of a finished game needs: n stays small for logarithms (values
// below 1e34), s_y takes four round steps a power of ten up to about 1e32 before the 1e32 stop.
constexpr int kMaxLogDoublings = 20;
constexpr int kMaxLinearDoublings = 1100;
constexpr int kLabelRoom = kLeft - 6;  // the value labels stand between x = 2 and the ticks

const double kLn10 = std::log(10.0);

struct Series {
    const char* colour;
    const char* name;
};
const Series kWealthSeries[] = {{kBlack, "电 脑"}, {kRed, "玩家 1"}, {kLime, "玩家 2"}, {kBlue, "玩家 3"}};
const Series kPriceSeries[] = {{kRed, "证券 1"}, {kLime, "证券 2"}, {kBlue, "证券 3"}};

// s turns per 45-pixel tick from x = 55; e.g. r = 25 and s = 10 give trunc(2.5 × 45 + 55) = 167.
int x_of(int r, int s) { return static_cast<int>(std::trunc(static_cast<double>(r) / s * kTickStep + kLeft)); }

int origin(GameDrawing mode) { return mode == GameDrawing::Log ? kLogOrigin : kLinearOrigin; }

// Log: 80 pixels per h units of ln above y = 180, e.g. ln 100 ≈ 4.605 at n = 0 lands at trunc(180
// - 73.7) = 106. Linear: 20 pixels per s_y above y = 210.
int y_of(double v, GameDrawing mode, const GameScale& sc) {
    if (mode == GameDrawing::Log) return static_cast<int>(std::trunc(kLogOrigin - v * 80 / sc.h()));
    return static_cast<int>(std::trunc(kLinearOrigin - v * 20 / sc.sy));
}

// The vertical scale that holds every value drawn up to turn `upto`; nullopt when none does.
template <size_t N>
std::optional<GameScale> fitting_scale(const std::array<std::vector<double>, N>& v, GameDrawing mode, int upto) {
    double hi = -INFINITY, lo = INFINITY;
    for (const auto& series : v)
        for (int r = 0; r <= upto; ++r) {
            const double x = series[static_cast<size_t>(r)];
            // A value that is not finite fits no scale.
            if (!std::isfinite(x)) return std::nullopt;
            hi = std::max(hi, x), lo = std::min(lo, x);
        }
    GameScale sc;
    const int limit = mode == GameDrawing::Log ? kMaxLogDoublings : kMaxLinearDoublings;
    for (int i = 0; i <= limit; ++i) {
        if (mode == GameDrawing::Linear) {
            // The nine linear ticks reach 9 × s_y, so the step grows until the highest value lies
            // below that.
            if (hi < 9 * sc.sy) return sc;
            sc.sy = next_round_step(sc.sy);
        } else {
            const double factor = std::ldexp(kLn10, sc.n);  // ln of the label factor
            // Four log ticks stand above the origin and one below it, 10^(2^n) apart, so values
            // must lie below 10^(4 × 2^n) and above 10^(-2^n). Example: a floored wealth has ln
            // -7; n = 0 needs > -2.30 and n = 1 needs > -4.61, so the scale settles at n = 2,
            // which needs > -9.21.
            if (hi < 4 * factor && lo > -factor) return sc;
            ++sc.n;
        }
    }
    return std::nullopt;
}

void background(Drawing& d, GameDrawing mode, const GameScale& sc, const char* title, int title_y, const Series* series,
                size_t count) {
    const int y0 = origin(mode);
    d.push_back(Primitive::rect(kFormColour, std::string(kFormColour), 0, 0, kGameChartWidth, kGameChartHeight));
    d.push_back(Primitive::rect(kWhite, std::string(kWhite), kLeft, 0, kGameChartWidth, kGameChartHeight));
    d.push_back(Primitive::label(kTeal, 275, title_y, title, 12));
    d.push_back(Primitive::label(kBlack, 30, 2, "元", 9));
    d.push_back(Primitive::line(kBlack, kLeft, y0, kGameChartWidth, y0));
    d.push_back(Primitive::line(kBlack, kLeft, 0, kLeft, kGameChartHeight));
    for (int i = 1; i <= 12; ++i) {
        const int x = kLeft + i * kTickStep;
        d.push_back(Primitive::line(kBlack, x, y0, x, y0 + 4));
        d.push_back(Primitive::label(kBlack, x - 8, y0 + 5, std::to_string(i * sc.s), 9));
    }
    d.push_back(Primitive::label(kBlack, 620, y0 + 5, "(次)", 9));
    auto tick = [&d](int y, const std::string& text) {
        d.push_back(Primitive::line(kBlack, kLeft - 4, y, kLeft, y));
        d.push_back(Primitive::label(kBlack, 2, y - 7, text, 9));
    };
    if (mode == GameDrawing::Log) {
        tick(y0, "1");
        // Tick i stands 36 i pixels from the origin and labels 10^(i × 2^n); the labels stop
        // before 1e32 and at the chart's top and bottom edges.
        const int e = 1 << sc.n;
        for (int i = 1; y0 - kLogTick * i > 10 && i * e < 32; ++i) tick(y0 - kLogTick * i, power_label(i * e));
        for (int i = 1; y0 + kLogTick * i < 225; ++i) tick(y0 + kLogTick * i, power_label(-i * e));
    } else {
        std::vector<double> values;
        for (int k = 1; k <= 9; ++k) values.push_back(k * sc.sy);
        const std::vector<std::string> labels = tick_labels_within(values, sc.sy, kLabelRoom, 9);
        // Tick k stands 20 k pixels above the origin, matching y_of's 20 pixels per s_y.
        for (int k = 1; k <= 9; ++k) tick(y0 - 20 * k, labels[static_cast<size_t>(k - 1)]);
    }
    for (size_t i = 0; i < count; ++i) {
        // Legend boxes stand 62 pixels apart from x = 400.
        const int x = 400 + 62 * static_cast<int>(i);
        d.push_back(Primitive::rect(series[i].colour, std::string(series[i].colour), x, 22, x + 8, 30));
        d.push_back(Primitive::label(kBlack, x + 11, 18, series[i].name, 9));
    }
}

template <size_t N>
void curves(Drawing& d, const std::array<std::vector<double>, N>& v, GameDrawing mode, const GameScale& sc, int upto,
            const Series* series) {
    // One segment per turn, from r - 1 to r, so upto = 0 draws no curve.
    for (size_t q = 0; q < N; ++q)
        for (int r = 1; r <= upto; ++r)
            d.push_back(Primitive::line(series[q].colour, x_of(r - 1, sc.s),
                                        y_of(v[q][static_cast<size_t>(r - 1)], mode, sc), x_of(r, sc.s),
                                        y_of(v[q][static_cast<size_t>(r)], mode, sc)));
}

int turn_step(int upto) {
    // The 12 ticks span 12 × s turns, and s grows while upto reaches that span; e.g. upto = 120
    // gives s = 20.
    int s = 10;
    while (upto >= 12 * s) s = static_cast<int>(next_round_step(s));
    return s;
}

}  // namespace

// h doubles with each n: 5, 10, 20 and so on.
double GameScale::h() const { return std::ldexp(5.0, n); }

std::string power_label(int e) {
    // Exponents 0..5 and -1..-3 are written out, e.g. 3 gives "1000" and -2 gives "0." + "0" + "1"
    // = "0.01"; the others take the "1e6" or "1e-4" form.
    if (e >= 0 && e <= 5) return "1" + std::string(static_cast<size_t>(e), '0');
    if (e < 0 && e >= -3) return "0." + std::string(static_cast<size_t>(-e - 1), '0') + "1";
    return "1e" + std::to_string(e);
}

std::array<std::vector<double>, 4> drawn_wealth(const GameResult& g, GameDrawing mode) {
    std::array<std::vector<double>, 4> out = g.wealth;
    if (mode == GameDrawing::Log)
        for (auto& s : out)
            for (double& v : s) v = std::log(v);
    return out;
}

std::array<std::vector<double>, 3> drawn_prices(const GameResult& g, GameDrawing mode) {
    std::array<std::vector<double>, 3> out = g.index;
    if (mode == GameDrawing::Log)
        for (auto& s : out) {
            bool held = false;
            for (double& v : s) {
                v = std::log(v);
                // Once one value falls below -2.3, it and every later value of that series are
                // held there.
                held = held || v < kHeldPrice;
                if (held) v = kHeldPrice;
            }
        }
    return out;
}

GameCharts draw_game(const GameResult& g, GameDrawing mode, int upto) {
    const auto wealth = drawn_wealth(g, mode);
    const auto prices = drawn_prices(g, mode);
    GameCharts c;
    auto ws = fitting_scale(wealth, mode, upto);
    auto ps = fitting_scale(prices, mode, upto);
    if (!ws || !ps) {
        c = empty_game_charts(mode);
        c.message = kTooLargeToDraw;
        return c;
    }
    // Both charts share the turn step derived from upto, while each keeps its own vertical scale.
    ws->s = ps->s = turn_step(upto);
    c.wealth_scale = *ws, c.price_scale = *ps;
    background(c.wealth, mode, *ws, "总 资 金 变 化 图", 5, kWealthSeries, 4);
    curves(c.wealth, wealth, mode, *ws, upto, kWealthSeries);
    background(c.prices, mode, *ps, " 价 格 变 化 图", 8, kPriceSeries, 3);
    curves(c.prices, prices, mode, *ps, upto, kPriceSeries);
    return c;
}

GameCharts empty_game_charts(GameDrawing mode) {
    GameResult start;
    // One start value per series; drawn up to turn 0, it gives backgrounds fitted to the start
    // values and no curves.
    for (auto& w : start.wealth) w = {kStartWealth};
    for (auto& i : start.index) i = {kStartIndex};
    return draw_game(start, mode, 0);
}

Drawing stacked(const GameCharts& c) {
    Drawing d = c.wealth;
    for (Primitive p : c.prices) {
        // Every vertical coordinate moves down one chart height, and the horizontal ones stay.
        p.y1 += kGameChartHeight, p.y2 += kGameChartHeight, p.y += kGameChartHeight;
        d.push_back(p);
    }
    return d;
}

}  // namespace durafin::analysis
