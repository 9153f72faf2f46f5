// The investment game: turn after turn six fair coins give the three risky groups a low,
// middle or high price as the forecast's coin assignment says; the computer and three
// players rebalance to their fixed allocations each turn, paying the trading cost of their
// distance from the account's current ratios. Their wealth and the groups' price indices
// are kept turn by turn, and the four are ranked by their final wealth.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/analysis/optimise_form.h"
#include "core/common/random.h"

namespace durafin::analysis {

inline constexpr const char* kGameCaption = "模拟投资游戏结果图";
inline constexpr const char* kGameHelp =
    "检验和模拟的方法是:根据概率预测,重复随机地产生几种证券的未来价格;实验多次可见电脑有一定优势；"
    "选择线性绘图时，差距更加明显。加大延迟时间可以增强游戏效果。当价格或资产减少到极小时，系统便假设它不再变化.";
inline constexpr int kMinTurns = 10;
inline constexpr int kMaxTurns = 1000;
inline constexpr double kStartWealth = 100;
inline constexpr double kStartIndex = 100;
// Sums past this end a game before the turn that passed it is kept.
inline constexpr double kGameLimit = 1e32;

// The wealth a participant keeps when a turn leaves it nothing: exp(-7).
double wealth_floor();

// The participants in ranking order of ties: the computer, then players 1 to 3.
const std::array<std::string, 4>& participant_names();  // "电 脑", "玩家1", "玩家2", "玩家3"
// The targets of the target end condition.
const std::vector<std::string>& target_choices();  // "10000" .. "10000000"

enum class GameEnd { Turns, Target };

struct GameResult {
    int turns = 0;                              // R, the turns kept
    std::vector<std::array<int, 3>> levels;     // the levels of each kept turn
    std::array<std::vector<double>, 4> wealth;  // computer, players 1..3: R + 1 values
    std::array<std::vector<double>, 3> index;   // groups 1..3: R + 1 values
    std::vector<std::string> ranking;           // "1.电 脑", ...
};

// One game. `limit` is the number of turns (GameEnd::Turns, 10..1000) or the target wealth
// (GameEnd::Target); the coins come from `random`, six a turn, a to f.
GameResult play_game(const GameSetup& setup, Random& random, GameEnd end, double limit);

}  // namespace durafin::analysis
