/*
 * Scores an allocation by the probability-weighted base-2 logarithm of its final wealth over the
 * 27 outcomes of the joint table, and finds the best one by a grid search that narrows around the
 * best point.
 */
#include "core/analysis/optimiser.h"

#include <cmath>

#include "core/common/numbers.h"

namespace durafin::analysis {

namespace {

constexpr double kLog2e = 1.4426954167;  // 1 / 0.693147
constexpr int kPasses = 9;

}  // namespace

double final_wealth(const Model& m, const Allocation& x, const std::array<double, 3>& cur,
                    const std::array<int, 3>& levels) {
    double w = std::fabs(x[0]) * m.e0;
    for (size_t k = 0; k < 3; ++k) {
        const double xk = x[k + 1];
        // Each risky ratio returns its own size, gains leverage times the price move (a short
        // gains on a fall), and pays the cost rate on the distance from cur: x 0.5, lev 1, price
        // 12 against 10, c 0.01, cur 0.2 gives 0.5 + 1 − 0.003.
        w += std::fabs(xk) + xk * m.lev[k] * (m.price(static_cast<int>(k), levels[k]) - m.ini[k]) -
             m.c[k] * std::fabs(xk - cur[k]);
    }
    return w;
}

std::optional<double> expected_log2(const Model& m, const Allocation& x, const std::array<double, 3>& cur) {
    double g = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l) {
                const double p = m.p[static_cast<size_t>(i)][static_cast<size_t>(j)][static_cast<size_t>(l)];
                const double w = final_wealth(m, x, cur, {i, j, l});
                if (w <= 0) {
                    // An outcome that cannot happen may leave no wealth without ruling the
                    // allocation out.
                    if (p != 0) return std::nullopt;
                    continue;
                }
                g += p * std::log(w);
            }
    return g * kLog2e;
}

std::optional<OptimiseResult> optimise(const Model& m, const std::array<double, 3>& cur) {
    double h = 0.5;
    // A score below -100 is never accepted.
    double best = -100;
    std::optional<OptimiseResult> found;
    std::array<double, 3> lo{-1, -1, -1}, hi{1, 1, 1};
    for (int pass = 0; pass < kPasses; ++pass) {
        std::array<std::array<double, 3>, 3> grid;
        for (size_t k = 0; k < 3; ++k) grid[k] = {lo[k], (lo[k] + hi[k]) / 2, hi[k]};
        for (double x1 : grid[0])
            for (double x2 : grid[1])
                for (double x3 : grid[2]) {
                    const double x0 = 1 - std::fabs(x1) - std::fabs(x2) - std::fabs(x3);
                    // x0 takes what the risky ratios leave; points whose absolute sum exceeds 1
                    // are skipped.
                    if (x0 < 0) continue;
                    const Allocation x{x0, x1, x2, x3};
                    const auto g = expected_log2(m, x, cur);
                    if (!g || *g < best) continue;
                    best = *g;  // a later candidate wins a tie
                    found = OptimiseResult{x, *g};
                }
        if (!found) return std::nullopt;
        h /= 2;
        // The next grid spans ±h around the best point, clipped to -1..1: ±0.25, then ±0.125, and
        // so on.
        for (size_t k = 0; k < 3; ++k) {
            lo[k] = std::max(found->y[k + 1] - h, -1.0);
            hi[k] = std::min(found->y[k + 1] + h, 1.0);
        }
    }
    return found;
}

int per_mille(double ratio) { return static_cast<int>(trunc_whole(ratio * 1000)); }

}  // namespace durafin::analysis
