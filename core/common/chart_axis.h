// Chart axes: round tick steps (1, 2, 2.5 or 5 times a power of ten, so that a tick reads
// 0.25, 500 or 20,000 and never 101687.8), their labels, and the room a label takes when
// painted, so that a chart leaves space for its labels instead of cutting them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace durafin {

// The smallest round step that divides `span` into at most `max_ticks` intervals; span > 0,
// max_ticks >= 1.
double round_step(double span, int max_ticks);

// The round step after `step`: 1 → 2 → 2.5 → 5 → 10 and so on.
double next_round_step(double step);

// The decimals that show every multiple of the step exactly (500 → 0, 2.5 → 1, 0.25 → 2).
int step_decimals(double step);

// The multiples of `step` from `low` to `high` (both included when they are multiples).
std::vector<double> ticks_between(double low, double high, double step);

// An axis over the values from `low` to `high`: widened to multiples of a round step, with at
// most `max_ticks` intervals; an empty span (one value) is widened to one step around 0 or it.
struct RoundAxis {
    double low = 0, high = 1, step = 1;
    std::vector<double> ticks;  // low, low + step, ..., high
};
RoundAxis round_axis(double low, double high, int max_ticks);

// A tick's text: the value with thousands separators and the step's decimals ("20,000", "1.25").
std::string tick_label(double value, double step);

// The texts of an axis's ticks in one form that fits `room` pixels at this point size: as
// tick_label, else in 万 or 亿 with the step's decimals in that unit ("250万"), else in
// exponent form ("9e30").
std::vector<std::string> tick_labels_within(const std::vector<double>& values, double step, int room, int point_size);

// The width in pixels a chart label takes at most when painted at this point size on a
// 96-dpi image in the charts' face: half-width characters 0.6 em, others 1.2 em. An upper
// bound for what the charts write (digits, signs, dates, exponents, Chinese captions; not
// for wide Latin letters such as "W"), checked against the face's metrics in the render tests.
int text_width(std::string_view text, int point_size);

}  // namespace durafin
