#include "core/analysis/performance_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/common/chart_axis.h"
#include "core/common/display.h"
#include "core/common/numbers.h"

namespace durafin::analysis {

using tables::Fund2Row;

namespace {

constexpr const char* kRateOutOfReach = "999.99";

int whole(double x) { return static_cast<int>(round_half_even(x)); }

// round(x × 100) × 0.01 in the general format.
std::string two_decimals(double x) { return fixed(static_cast<double>(round_half_even(x * 100)) * 0.01, 2); }

// Growth from the base to the end in percent with two decimals; "999.99" without a base or
// when the hundredths pass 32 bits.
std::string growth(double base, double end) {
    if (base == 0) return kRateOutOfReach;
    const double hundredths = std::nearbyint((end - base) * 100 / base * 100);
    if (!std::isfinite(hundredths) || std::fabs(hundredths) > std::numeric_limits<std::int32_t>::max())
        return kRateOutOfReach;
    return show_rate(hundredths * 0.01);
}

// The layout of one drawing: scales and the normalised series.
struct Layout {
    int width, height, y0;
    double xs, ys, fs;
    int nf;                                // days of the first point shown
    std::array<std::vector<double>, 3> q;  // price, first index, second index
    std::array<bool, 3> drawn;             // a series with a zero base is not drawn

    int x(const ChartPoint& p) const { return whole(xs * (p.n - nf)) + 20; }
    int y(double v) const { return y0 - whole(ys * v); }
    // Height of a series' value at point i (1-based), the bottom line when not drawn.
    int y_of(int series, int i) const { return drawn[series] ? y(q[series][static_cast<size_t>(i - 1)]) : y0; }
};

}  // namespace

std::vector<ChartPoint> read_points(const std::vector<Fund2Row>& rows) {
    std::vector<ChartPoint> points;
    size_t i = 0;
    while (i < rows.size() && rows[i].fund == 0) ++i;
    while (i < rows.size() && rows[i].dt.empty()) ++i;
    if (i == rows.size()) return points;
    const Date t0 = rows[i].dt;
    while (i < rows.size() && rows[i].dt == t0) ++i;
    --i;  // the last row of the first date carries the first point
    // Rows written since the last recalculation have no running total yet: from the first
    // of them on, a point carries the total the recalculation gives it, the point before's
    // plus the row's own payment, so that the chart never ends on a total of 0.
    bool computed = true;
    for (; i < rows.size(); ++i) {
        const Fund2Row& r = rows[i];
        if (r.dt.empty()) continue;
        ChartPoint p;
        p.d = r.dt;
        p.n = r.dt.days_since(t0);
        const ChartPoint* before = points.empty() ? nullptr : &points.back();
        p.p = r.price != 0 || !before ? r.price : before->p;
        computed = computed && (!before || r.computed_after(rows[i - 1]));
        p.f = computed ? r.fund : std::round((before->f + r.input) * 100) / 100;
        p.s1 = r.sz >= 10 ? r.sz : before ? before->s1 : 0;
        p.s2 = r.shz >= 10 ? r.shz : before ? before->s2 : 0;
        points.push_back(p);
    }
    return points;
}

void PerformanceChart::set_points(std::vector<ChartPoint> points) {
    points_ = std::move(points);
    if (s_ > n() || f_ > n() || b_ > n()) s_ = f_ = b_ = 1;
}

int PerformanceChart::first_on_or_after(const Date& d) const {
    if (d.empty()) return 1;
    for (int i = 1; i <= n(); ++i)
        if (at(i).d >= d) return i;
    return 1;
}

void PerformanceChart::start_at(int s) {
    s_ = std::max(1, std::min(s, std::max(1, n())));
    f_ = std::max(1, s_ - whole((n() - s_) * 0.25));
    base_at_start();
}

void PerformanceChart::base_at_start() { b_ = s_ > 1 ? s_ - 1 : 1; }

void PerformanceChart::choose(StartChoice choice, const Date& date_box) {
    if (choice == StartChoice::FromStart || points_.empty()) {
        s_ = f_ = b_ = 1;
        return;
    }
    if (choice == StartChoice::FromDate) {
        start_at(first_on_or_after(date_box));
        return;
    }
    const int years_back = choice == StartChoice::ThisYear ? 1 : 2;
    const Date year_end(at(n()).d.year() - years_back, 12, 31);
    start_at(first_on_or_after(year_end.plus_days(1)));
}

std::optional<std::string> PerformanceChart::date_box_left(const std::string& text) {
    Date d;
    try {
        d = Date::parse(text);
    } catch (const DateError&) {
        return kBadDateText;
    }
    if (d.empty()) return kBadDateText;
    if (points_.empty() || d < at(1).d || d > at(n()).d) return kDateOutOfRange;
    start_at(first_on_or_after(d));
    return std::nullopt;
}

std::optional<std::string> PerformanceChart::compress() {
    if (f_ <= 6) return kNoFurther;
    f_ -= 5;
    b_ = s_;
    return std::nullopt;
}

std::optional<std::string> PerformanceChart::stretch() {
    if (s_ - f_ <= 10) return kNoFurther;
    f_ += 5;
    b_ = s_;
    return std::nullopt;
}

void PerformanceChart::scroll(int position) {
    if (points_.empty()) return;
    const float r = static_cast<float>(at(n()).n - at(f_).n) * static_cast<float>(position) / 300.0f;
    const int days = whole(r);
    for (int c = f_; c <= n(); ++c)
        if (days < at(c).n - at(f_).n) {
            b_ = c - 1;
            return;
        }
}

namespace {

// A value tick on the right edge of the plot: its height and its label.
struct Tick {
    int y;
    std::string text;
};

constexpr int kTickSpacing = 25;  // the least distance between two value ticks, in pixels
constexpr int kTickSize = 9;      // point size of the tick labels (the painter's default)
constexpr int kEndSize = 8;       // point size of the figures at the curves' ends and of the dates
constexpr int kPlotTop = 12;      // a tick above this would put its label over the frame

// Ticks on round values of the level the base line reads (1 for the curves and bars, 0 for the
// logarithmic curves, whose labels read one less), at least kTickSpacing apart, from just above
// the bottom line up to the top of the plot.
std::vector<Tick> value_ticks(const Layout& l, int yb, LineType type) {
    const int top = l.y0 - kPlotTop;
    if (yb <= 0 || top <= 0) return {};
    const double offset = type == LineType::LogCurves ? 1 : 0;
    const double step = round_step(static_cast<double>(top) / yb, std::max(1, top / kTickSpacing));
    std::vector<Tick> ticks;
    for (double value : ticks_between(-offset, static_cast<double>(top) / yb - offset, step)) {
        const int h = whole((value + offset) * yb);
        if (h > 0 && h <= top) ticks.push_back({l.y0 - h, tick_label(value, step)});
    }
    return ticks;
}

// The widest of the labels, in pixels at their size.
int widest(const std::vector<std::string>& texts, int size) {
    int w = 0;
    for (const std::string& t : texts) w = std::max(w, text_width(t, size));
    return w;
}

void draw_ticks(Drawing& d, const std::vector<Tick>& ticks, int right) {
    for (const Tick& t : ticks) {
        d.push_back(Primitive::line(kBlack, right - 5, t.y, right, t.y));
        d.push_back(Primitive::label(kBlack, right + 2, t.y - 7, t.text, kTickSize));
    }
}

struct Bar {
    double open, high, low, close;
};

// Weekly bars over a daily series interpolated between the points of the price curve.
std::vector<Bar> weekly_bars(const std::vector<ChartPoint>& pts, const std::vector<double>& q0, int& r) {
    const int days = pts.back().n;
    const int n = static_cast<int>(pts.size());
    r = days % 7;
    if (days < 1) return {};
    std::vector<double> l(static_cast<size_t>(days) + 1);
    l[1] = q0[0];
    for (int j = 2, k = 1; j <= days && k < n; ++j) {
        const int nk = pts[static_cast<size_t>(k - 1)].n, nk1 = pts[static_cast<size_t>(k)].n;
        const double a = q0[static_cast<size_t>(k - 1)], b = q0[static_cast<size_t>(k)];
        if (j < nk1) {
            l[static_cast<size_t>(j)] = a + (b - a) * (j - nk) / (nk1 - nk);
        } else {
            l[static_cast<size_t>(j)] = b;
            ++k;
        }
    }
    l[static_cast<size_t>(days)] = q0.back();
    auto bar = [&](int first, int last) {
        Bar x{l[static_cast<size_t>(first)], l[static_cast<size_t>(first)], l[static_cast<size_t>(first)],
              l[static_cast<size_t>(last)]};
        for (int j = first; j <= last; ++j) {
            x.high = std::max(x.high, l[static_cast<size_t>(j)]);
            x.low = std::min(x.low, l[static_cast<size_t>(j)]);
        }
        return x;
    };
    const int weeks = days / 7 + 1;
    std::vector<Bar> bars(static_cast<size_t>(weeks));  // bars[k - 1] is bar k
    if (r > 0) bars[0] = bar(1, r);
    for (int k = 2; k <= weeks; ++k) bars[static_cast<size_t>(k - 1)] = bar(r + 7 * (k - 2) + 1, r + 7 * (k - 2) + 7);
    return bars;
}

void draw_bars(Drawing& d, const Layout& l, const std::vector<ChartPoint>& pts, int nf) {
    int r = 0;
    const std::vector<Bar> bars = weekly_bars(pts, l.q[0], r);
    const int k0 = whole((nf - r) / 7.0) + 2;
    for (int k = std::max(k0, r > 0 ? 1 : 2); k <= static_cast<int>(bars.size()); ++k) {
        const Bar& x = bars[static_cast<size_t>(k - 1)];
        const int x1 = whole(7 * l.xs * (k - k0)) + whole(23 - l.xs / 2);
        const int x2 = x1 + whole(5 * l.xs);
        const int xm = (x1 + x2) / 2;
        const bool falling = x.open > x.close;
        const char* colour = falling ? kGreen : kRed;
        d.push_back(Primitive::rect(colour, colour, x1, l.y(x.open), x2, l.y(x.close)));
        const double across = falling ? x.open : x.close;
        d.push_back(Primitive::line(colour, x1, l.y(across), x2, l.y(across)));
        const double upper = falling ? x.open : x.close, lower = falling ? x.close : x.open;
        d.push_back(Primitive::line(colour, xm, l.y(upper), xm, l.y(x.high)));
        d.push_back(Primitive::line(colour, xm, l.y(lower), xm, l.y(x.low)));
    }
}

}  // namespace

PerformanceChart::Picture PerformanceChart::draw(int width, int height) const {
    Picture pic;
    Drawing& d = pic.drawing;
    d.push_back(Primitive::rect(kTeal, std::string(kTeal), 0, 0, width, height));
    if (points_.empty()) {
        d.push_back(Primitive::rect(kBlack, std::string(kWhite), 5, 5, width - 20, height - 20));
        return pic;
    }
    const int count = n(), b = b_, f = f_;
    const bool logs = line_type_ != LineType::Curves;
    const double level = logs ? 2 : 1;

    Layout l{width, height, height - 20, 0, 0, 0, at(f).n, {}, {}};
    const std::array<double, 3> bases = {at(b).p, at(b).s1, at(b).s2};
    double ymax = 1, fmax = 0;
    for (int s = 0; s < 3; ++s) {
        l.drawn[s] = bases[s] != 0;
        for (const ChartPoint& p : points_) {
            const double v = s == 0 ? p.p : s == 1 ? p.s1 : p.s2;
            double q = l.drawn[s] ? v / bases[s] : 0;
            if (logs) q = std::log2(q) + 2;
            if (!(q >= 0)) q = 0;
            l.q[s].push_back(q);
            if (l.drawn[s]) ymax = std::max(ymax, q);
        }
    }
    for (const ChartPoint& p : points_) fmax = std::max(fmax, p.f);
    int divisor = at(count).n - at(f).n;
    if (f == 1 || f == count || divisor == 0) divisor = at(count).n;
    if (divisor == 0) divisor = 1;
    l.ys = (height - 60) / ymax;
    l.fs = fmax != 0 ? whole(l.ys * level) * 0.4 / fmax : 0;
    const int yb = whole(l.ys * level);

    // Room for the labels, measured: the plot ends where the tick labels still fit in the
    // picture, and the curves end where the figures after them still fit before the ticks and
    // the end date under them still fits in the picture.
    const std::vector<Tick> ticks = value_ticks(l, yb, line_type_);
    std::vector<std::string> tick_texts;
    for (const Tick& t : ticks) tick_texts.push_back(t.text);
    const int right = std::min(width - 20, width - 7 - widest(tick_texts, kTickSize));
    const ChartPoint& last = at(count);
    const std::vector<std::string> ends = {
        two_decimals(last.p), general_format(static_cast<double>(round_half_even(last.s1))),
        general_format(static_cast<double>(round_half_even(last.s2))), show_money(last.f)};
    const int end_x =
        std::min({width - 90, right - 36 - widest(ends, kEndSize), width + 15 - text_width(last.d.iso(), kEndSize)});
    l.xs = std::max(1, end_x - 20) / static_cast<double>(divisor);

    d.push_back(Primitive::rect(kBlack, std::string(kWhite), 5, 5, right, height - 20));
    const int xb = whole(l.xs * (at(b).n - at(f).n));
    d.push_back(Primitive::line(kBlack, xb + 20, 20, xb + 20, height - 20));
    d.push_back(Primitive::line(kBlack, xb + 20, l.y0 - yb, width, l.y0 - yb));
    draw_ticks(d, ticks, right);

    const std::array<const char*, 3> colours = {kRed, kBlue, kGreen};
    for (int i = f; i < count; ++i) {
        const int x1 = l.x(at(i)), x2 = l.x(at(i + 1));
        if (line_type_ != LineType::WeeklyBars)
            for (int s = 0; s < 3; ++s)
                if (l.drawn[s]) d.push_back(Primitive::line(colours[s], x1, l.y_of(s, i), x2, l.y_of(s, i + 1)));
        d.push_back(Primitive::rect(kPurple, std::string(kWhite), x1, l.y0 - whole(l.fs * at(i).f), x2, l.y0));
    }

    const int xe = l.x(last);
    auto end_label = [&](const char* colour, int y, const std::string& caption, const std::string& value) {
        d.push_back(Primitive::label(colour, xe + 5, y, caption, kEndSize));
        d.push_back(Primitive::label(colour, xe + 30, y, value, kEndSize));
    };
    end_label(kRed, l.y_of(0, count), "价格", ends[0]);
    d.push_back(Primitive::label(kBlue, xe + 5, l.y_of(1, count), "深指", kEndSize));
    end_label(kBlue, l.y_of(1, count), "H指", ends[1]);
    end_label(kGreen, l.y_of(2, count), "沪指", ends[2]);
    end_label(kPurple, l.y0 - whole(l.fs * last.f), "总值", ends[3]);
    // the dates under the plot, their whole line height (16 px at 8 points) inside the picture
    d.push_back(Primitive::label(kBlack, 0, height - 16, at(f).d.iso(), kEndSize));
    d.push_back(Primitive::label(kBlack, xe - 15, height - 16, last.d.iso(), kEndSize));
    d.push_back(Primitive::label(kBlack, xb, height - 16, at(b).d.iso(), kEndSize));

    const ChartPoint& base = at(b);
    pic.figures.s1 = {general_format(static_cast<double>(round_half_even(base.s1))),
                      general_format(static_cast<double>(round_half_even(last.s1))), growth(base.s1, last.s1)};
    pic.figures.s2 = {general_format(static_cast<double>(round_half_even(base.s2))),
                      general_format(static_cast<double>(round_half_even(last.s2))), growth(base.s2, last.s2)};
    pic.figures.price = {two_decimals(base.p), two_decimals(last.p), growth(base.p, last.p)};
    pic.figures.fund = {show_money(base.f), show_money(last.f), growth(base.f, last.f)};
    if (base.p == 0 || base.f == 0) pic.message = kZeroStart;

    if (line_type_ == LineType::WeeklyBars) draw_bars(d, l, points_, at(f).n);
    return pic;
}

}  // namespace durafin::analysis
