/*
 * Plays the investment game. Each turn draws six coins, turns them into levels through the
 * forecast's coin case, and moves every participant's wealth and each group's price index on from
 * the turn's start. A turn is worked on a copy of the state and kept only when neither sum passes
 * kGameLimit. Every kept series therefore holds R + 1 values, the start included, and the ranking
 * reads their last entries.
 */
#include "core/analysis/game.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace durafin::analysis {

namespace {

// The allocation of each participant in result order (computer first); the set-up lists
// the players first.
std::array<Allocation, 4> in_result_order(const GameSetup& s) {
    // Set-up index 3 is the computer; moving it first lines the allocations up with
    // participant_names and the result's wealth arrays.
    return {s.allocations[3], s.allocations[0], s.allocations[1], s.allocations[2]};
}

struct State {
    std::array<double, 4> w{kStartWealth, kStartWealth, kStartWealth, kStartWealth};
    std::array<double, 3> index{kStartIndex, kStartIndex, kStartIndex};
};

// One turn: the prices of the draw, each group's gain and cost in turn (the riskless
// growth with the first), a wealth left at or below nothing floored after each group.
std::array<int, 3> turn(const GameSetup& s, const std::array<Allocation, 4>& x, Random& random, State& st) {
    std::array<bool, 6> coins{};
    for (bool& c : coins) c = random.bit();
    const Model& m = s.model;
    const std::array<int, 3> lv = levels_of(*m.coin_case, coins);
    // Each group's gain and cost is a share of the wealth at the turn's start, so the three groups
    // add up rather than compound. Example: v = 100, xk = 0.5, lev 1, p - ini = 0.2 and cost 0.01
    // × |0.3 - 0.5| add 100 × (0.1 - 0.002) = 9.8.
    const std::array<double, 4> v = st.w;
    for (size_t k = 0; k < 3; ++k) {
        const double p = m.price(static_cast<int>(k), lv[k]);
        for (size_t q = 0; q < 4; ++q) {
            const double xk = x[q][k + 1];
            st.w[q] += v[q] * (xk * m.lev[k] * (p - m.ini[k]) - m.c[k] * std::fabs(s.cur[k] - xk));
            if (k == 0) st.w[q] += v[q] * x[q][0] * (m.e0 - 1);
            // A wealth at or below zero becomes exp(-7); the later groups of the same turn still
            // add to it from the start-of-turn base.
            if (st.w[q] <= 0) st.w[q] = wealth_floor();
        }
        st.index[k] *= p;
    }
    return lv;
}

bool past_limit(const State& st) {
    const double wealth = std::accumulate(st.w.begin(), st.w.end(), 0.0);
    const double prices = (st.index[0] + st.index[1] + st.index[2]) / 100;
    // Written as !(<=) so that a NaN sum also counts as past the limit.
    return !(wealth <= kGameLimit) || !(prices <= kGameLimit);
}

void keep(GameResult& g, const State& st) {
    for (size_t q = 0; q < 4; ++q) g.wealth[q].push_back(st.w[q]);
    for (size_t k = 0; k < 3; ++k) g.index[k].push_back(st.index[k]);
}

std::vector<std::string> ranking(const GameResult& g) {
    std::array<size_t, 4> order{0, 1, 2, 3};
    // stable_sort keeps the computer-first order among equal final wealths.
    std::stable_sort(order.begin(), order.end(),
                     [&g](size_t a, size_t b) { return g.wealth[a].back() > g.wealth[b].back(); });
    std::vector<std::string> out;
    for (size_t i = 0; i < 4; ++i) out.push_back(std::to_string(i + 1) + "." + participant_names()[order[i]]);
    return out;
}

}  // namespace

double wealth_floor() { return std::exp(-7.0); }

const std::array<std::string, 4>& participant_names() {
    static const std::array<std::string, 4> names{"电 脑", "玩家1", "玩家2", "玩家3"};
    return names;
}

const std::vector<std::string>& target_choices() {
    static const std::vector<std::string> t{"10000", "100000", "1000000", "10000000"};
    return t;
}

GameResult play_game(const GameSetup& setup, Random& random, GameEnd end, double limit) {
    const std::array<Allocation, 4> x = in_result_order(setup);
    GameResult g;
    State st;
    keep(g, st);
    auto going_on = [&] {
        // kMaxTurns caps both end conditions; in Target mode the game ends once any participant
        // reaches the target.
        if (g.turns >= kMaxTurns) return false;
        if (end == GameEnd::Turns) return g.turns < static_cast<int>(limit);
        return std::all_of(st.w.begin(), st.w.end(), [limit](double w) { return w < limit; });
    };
    while (going_on()) {
        // The turn runs on a copy; when it passes the limit, the loop stops and that turn's levels
        // and values are dropped.
        State next = st;
        const std::array<int, 3> lv = turn(setup, x, random, next);
        if (past_limit(next)) break;
        st = next;
        g.levels.push_back(lv);
        keep(g, st);
        ++g.turns;
    }
    g.ranking = ranking(g);
    return g;
}

}  // namespace durafin::analysis
