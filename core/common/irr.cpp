#include "core/common/irr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/math/tools/toms748_solve.hpp>

namespace durafin {

namespace {

// The flows as amounts and years before the last date, solved for x = ln(1 + r), so that
// every r above -100 % is a finite x. Multiplying the discounted sum by (1 + r)^span turns it
// into sum cf * e^(x * years before the end), with the same roots and sign; for x > 0 it is
// divided once more by e^(x * span), so no term can overflow however long the span.
class Discounted {
public:
    explicit Discounted(const std::vector<CashFlow>& flows) {
        int last = flows.front().date.serial();
        for (const CashFlow& f : flows) last = std::max(last, f.date.serial());
        for (const CashFlow& f : flows) {
            terms_.push_back({f.amount, (last - f.date.serial()) / 365.0});
            span_ = std::max(span_, terms_.back().years);
        }
    }

    double operator()(double x) const {
        const double shift = x > 0 ? x * span_ : 0;
        double sum = 0;
        for (const Term& t : terms_) sum += t.amount * std::exp(x * t.years - shift);
        return sum;
    }

private:
    struct Term {
        double amount, years;
    };
    std::vector<Term> terms_;
    double span_ = 0;
};

// The bracket searched: r from about -99.9999 % to about 7 * 10^10 a year.
constexpr double kLowestX = -14, kHighestX = 25;
// Bracket edges move outward from x = 0 by steps growing by half each time, so a root near
// nothing is found in a few sums, and two roots close together are not stepped over there.
constexpr double kFirstStep = 0.005, kStepGrowth = 1.5;

// The root of f between a and b (f(a) and f(b) of opposite signs), as r.
double solve(const Discounted& f, double a, double b, double fa, double fb) {
    std::uintmax_t iterations = 200;
    const auto bracket =
        boost::math::tools::toms748_solve(f, a, b, fa, fb, boost::math::tools::eps_tolerance<double>(50), iterations);
    return std::expm1((bracket.first + bracket.second) / 2);
}

bool opposite(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

}  // namespace

Rate money_weighted_return(const std::vector<CashFlow>& flows, int min_days) {
    // Without money both in and out (a value at the end counts as out) no rate can balance them.
    const auto in = [](const CashFlow& f) { return f.amount < 0; };
    const auto out = [](const CashFlow& f) { return f.amount > 0; };
    if (std::none_of(flows.begin(), flows.end(), in) || std::none_of(flows.begin(), flows.end(), out))
        return {std::nullopt, kNoRate};
    auto [first, last] = std::minmax_element(flows.begin(), flows.end(),
                                             [](const CashFlow& a, const CashFlow& b) { return a.date < b.date; });
    if (last->date.days_since(first->date) < min_days) return {std::nullopt, kShortSpan};
    const Discounted f(flows);
    const double f0 = f(0);
    if (f0 == 0) return {0.0, ""};
    // Walk both ways from x = 0 at once; the first step that brackets a root on either side
    // gives the rate (the nearer of two found at the same step).
    double up = 0, down = 0, f_up = f0, f_down = f0, step = kFirstStep;
    while (up < kHighestX || down > kLowestX) {
        const double next_up = std::min(up + step, kHighestX), next_down = std::max(down - step, kLowestX);
        const double f_next_up = f(next_up), f_next_down = f(next_down);
        std::optional<double> found;
        if (f_next_up == 0) found = std::expm1(next_up);
        else if (opposite(f_up, f_next_up)) found = solve(f, up, next_up, f_up, f_next_up);
        if (f_next_down == 0 || opposite(f_down, f_next_down)) {
            const double r = f_next_down == 0 ? std::expm1(next_down) : solve(f, next_down, down, f_next_down, f_down);
            if (!found || std::fabs(r) < std::fabs(*found)) found = r;
        }
        if (found) return {found, ""};
        up = next_up, down = next_down, f_up = f_next_up, f_down = f_next_down;
        step *= kStepGrowth;
    }
    return {std::nullopt, kNoRate};
}

std::optional<double> yearly_rate(double ratio, int days, int min_days) {
    if (days < min_days || days <= 0 || !(ratio > 0)) return std::nullopt;
    return std::expm1(std::log(ratio) * 365.0 / days);
}

}  // namespace durafin
