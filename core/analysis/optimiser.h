// The search for the allocation that maximises the expected base-2 logarithm of the final
// wealth under a forecast, such that no outcome that can happen leaves the wealth at or
// below zero: nine passes over a grid of 27 points that narrows around the best point.
#pragma once

#include <array>
#include <optional>

#include "core/analysis/forecast.h"

namespace durafin::analysis {

inline constexpr const char* kNoPositiveAllocation = "找不到使各种结果下资金都为正的投资比例，请检查预测参数。";

// Four ratios: the riskless group 0, then groups 1 to 3 (negative: short).
using Allocation = std::array<double, 4>;

struct OptimiseResult {
    Allocation y{};            // the best allocation
    double expected_log2 = 0;  // its expected base-2 logarithm of the final wealth
};

// The wealth of a start of 1 at the outcome (i, j, l), with the trading costs of moving from
// the current risky ratios `cur`.
double final_wealth(const Model& m, const Allocation& x, const std::array<double, 3>& cur,
                    const std::array<int, 3>& levels);

// The expected base-2 logarithm of the final wealth; nullopt when an outcome of non-zero
// probability leaves no wealth.
std::optional<double> expected_log2(const Model& m, const Allocation& x, const std::array<double, 3>& cur);

// The best allocation; nullopt when the first pass accepts no candidate.
std::optional<OptimiseResult> optimise(const Model& m, const std::array<double, 3>& cur);

// A ratio in whole per mille, cut towards zero, as the result boxes show it.
int per_mille(double ratio);

}  // namespace durafin::analysis
