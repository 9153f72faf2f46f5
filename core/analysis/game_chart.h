// The game's two charts as drawing primitives, 650 × 235 pixels each: the participants'
// wealth above, the groups' price indices below, on a logarithmic or a linear scale that
// grows as the curves reach its top (or, logarithmic, its bottom) labelled value, and a
// turn axis whose step grows when the turns reach its end; linear steps are round
// (10, 20, 25, 50, 100, ...).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/game.h"
#include "core/common/drawing.h"

namespace durafin::analysis {

inline constexpr int kGameChartWidth = 650;
inline constexpr int kGameChartHeight = 235;
inline constexpr const char* kTooLargeToDraw = "增倍数太大,无法显示.";
inline constexpr const char* kLime = "#00ff00";

enum class GameDrawing { Log, Linear };

// Where a chart stands: the turn step s of the horizontal axis (shared by both charts) and
// the vertical scale, h = 5 × 2^n for logarithmic drawing, s_y for linear drawing.
struct GameScale {
    int s = 10;
    int n = 0;
    double sy = 100;
    double h() const;
};

// The values each chart draws, turn by turn: ln W and ln I (an index held at -2.3 from the
// first turn below it), or W and I.
std::array<std::vector<double>, 4> drawn_wealth(const GameResult& g, GameDrawing mode);
std::array<std::vector<double>, 3> drawn_prices(const GameResult& g, GameDrawing mode);

struct GameCharts {
    Drawing wealth, prices;
    GameScale wealth_scale, price_scale;
    std::optional<std::string> message;  // kTooLargeToDraw when a value cannot be drawn
};

// Both charts as they stand after turn `upto` (0: the empty backgrounds).
GameCharts draw_game(const GameResult& g, GameDrawing mode, int upto);
// The backgrounds before any game.
GameCharts empty_game_charts(GameDrawing mode);
// The two charts one above the other, 650 × 470.
Drawing stacked(const GameCharts& c);

// A log axis label: 10 to the power e, "1e-4" style where the plain form is too long.
std::string power_label(int e);

}  // namespace durafin::analysis
