/*
 * round_axis picks a first step with round_step and rounds both ends outwards to multiples of that
 * step. While the rounded span needs more than max_ticks intervals, it moves on with
 * next_round_step, then lists the ticks with ticks_between. tick_label prints each value with the
 * decimals step_decimals derives from the step. tick_labels_within tries plain, 万 and 亿 units
 * until every label fits the room that text_width measures.
 */
#include "core/common/chart_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin {

namespace {

// The mantissas are in increasing order; each loop below returns the first one that is large
// enough.
constexpr double kRoundMantissas[] = {1, 2, 2.5, 5, 10};
constexpr double kSlack = 1e-9;  // a step equal to the needed one up to rounding still does

// m × 10^e, computed by a division for negative e so that 0.25 is 2.5 / 10 exactly.
double scaled(double m, int e) { return e >= 0 ? m * std::pow(10.0, e) : m / std::pow(10.0, -e); }

}  // namespace

// For example, span 100 with 6 ticks needs 16.67 per interval, so e is 1; 10 is too small and 20
// is returned. Taking the max with 1 keeps a zero tick count from dividing by zero.
double round_step(double span, int max_ticks) {
    const double needed = span / std::max(1, max_ticks);
    const int e = static_cast<int>(std::floor(std::log10(needed)));
    for (double m : kRoundMantissas) {
        const double step = scaled(m, e);
        if (step >= needed * (1 - kSlack)) return step;
    }
    return scaled(1, e + 1);
}

double next_round_step(double step) {
    // The slack keeps an exact power of ten whose log10 comes out just below a whole number in its
    // own decade. Example: 10 gives e = 1; the mantissa 1 gives 10, which is not larger, so 20 is
    // returned.
    const int e = static_cast<int>(std::floor(std::log10(step) + kSlack));
    for (double m : kRoundMantissas) {
        const double next = scaled(m, e);
        if (next > step * (1 + kSlack)) return next;
    }
    return scaled(2, e + 1);
}

// Multiplies by 10 until the value is whole within tolerance, at most 12 times: 0.25 → 2.5 → 25
// gives 2.
int step_decimals(double step) {
    int d = 0;
    for (double scaled_step = step; d < 12; ++d, scaled_step *= 10)
        if (std::fabs(scaled_step - std::round(scaled_step)) <= kSlack * std::max(1.0, scaled_step)) break;
    return d;
}

std::vector<double> ticks_between(double low, double high, double step) {
    std::vector<double> ticks;
    const auto first = static_cast<long long>(std::ceil(low / step - kSlack));
    // Without the slack, 0.3 / 0.1 = 2.9999999999999996 would floor to 2 and lose the tick at 0.3.
    const auto last = static_cast<long long>(std::floor(high / step + kSlack));
    // k × step, not a running sum, whose error would show as 0.30000000000000004
    for (long long k = first; k <= last; ++k) ticks.push_back(static_cast<double>(k) * step);
    return ticks;
}

RoundAxis round_axis(double low, double high, int max_ticks) {
    RoundAxis axis;
    if (high < low) std::swap(low, high);
    // A single value is widened towards 0: 5 gives 0 to 5, -5 gives -5 to 0, and 0 gives 0 to 1.
    if (high == low) {
        const double size = low == 0 ? 1 : std::fabs(low);
        (low < 0 ? high : low) = 0;  // one value: the axis runs from it to 0
        if (high == low) high = size;
    }
    axis.step = round_step(high - low, max_ticks);
    // the step may need one more interval once both ends are rounded outwards
    while (true) {
        // For example, -1 to 99 with 4 ticks: the step 25 rounds the ends to -25 and 100, which is
        // 5 intervals. The loop then tries 50, giving -50 to 100 in 3 intervals.
        axis.low = std::floor(low / axis.step + kSlack) * axis.step;
        axis.high = std::ceil(high / axis.step - kSlack) * axis.step;
        if ((axis.high - axis.low) / axis.step <= max_ticks + kSlack) break;
        axis.step = next_round_step(axis.step);
    }
    axis.ticks = ticks_between(axis.low, axis.high, axis.step);
    return axis;
}

std::string tick_label(double value, double step) {
    const std::string s = grouped(value, step_decimals(step));
    // A label made only of minus signs, zeros, points and commas, such as "-0.00", loses its
    // leading minus.
    return s.find_first_not_of("-0.,") == std::string::npos ? s.substr(s[0] == '-' ? 1 : 0) : s;  // never "-0"
}

std::vector<std::string> tick_labels_within(const std::vector<double>& values, double step, int room, int point_size) {
    auto fits = [&](const std::vector<std::string>& labels) {
        return std::all_of(labels.begin(), labels.end(),
                           [&](const std::string& l) { return text_width(l, point_size) <= room; });
    };
    // The step is divided by the unit as well, so the decimals suit that unit.
    for (const auto& [unit, name] : {std::pair{1.0, ""}, std::pair{1e4, "万"}, std::pair{1e8, "亿"}}) {
        std::vector<std::string> labels;
        for (double v : values) labels.push_back(tick_label(v / unit, step / unit) + name);
        if (fits(labels)) return labels;
    }
    std::vector<std::string> labels;
    for (double v : values) {
        char exponent[32];
        std::snprintf(exponent, sizeof exponent, "%g", v);
        std::string text = exponent;
        // "9e+30" becomes "9e30".
        if (const size_t plus = text.find("e+"); plus != std::string::npos) text.erase(plus + 1, 1);
        labels.push_back(text);
    }
    return labels;
}

int text_width(std::string_view text, int point_size) {
    // At 96 dpi one point is 4/3 of a pixel, so 12 pt gives an em of 16 px; each unit of gbk_width
    // counts as 0.6 em.
    const double em = point_size * 96.0 / 72.0;
    return static_cast<int>(std::ceil(gbk_width(text) * 0.6 * em));
}

}  // namespace durafin
