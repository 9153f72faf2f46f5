// The performance chart: points from the ledger, the view's start, base and first point,
// and the drawing of a small ledger as primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/analysis/performance_chart.h"
#include "core/common/chart_axis.h"

namespace durafin::analysis {
namespace {

using tables::Fund2Row;

Fund2Row row(Date dt, double fund, double price, double sz, double shz) {
    Fund2Row r;
    r.dt = dt, r.fund = fund, r.price = price, r.sz = sz, r.shz = shz;
    return r;
}

// n points, a day apart.
std::vector<ChartPoint> days(int n) {
    std::vector<ChartPoint> pts;
    for (int i = 0; i < n; ++i) pts.push_back({Date(2025, 1, 1).plus_days(i), i, 1 + i * 0.01, 1000.0 + i, 3000, 1300});
    return pts;
}

TEST(PerformanceChart, PointsTakeTheLastRowOfTheFirstDateAndEveryLaterRow) {
    const std::vector<Fund2Row> rows = {
        row(Date(2026, 1, 1), 0, 1, 3000, 1300),  // no total yet: not a point
        row(Date(2026, 1, 2), 100, 1, 3000, 1300),
        row(Date(2026, 1, 2), 110, 1.1, 3010, 1310),
        row(Date(2026, 1, 2), 120, 1.2, 3020, 1320),
        row(Date(2026, 1, 5), 130, 0, 5, 1330),  // no price, no first index: the point before's
        row(Date(2026, 1, 5), 140, 1.4, 3040, 1340),
        row(Date(), 150, 1.5, 3050, 1350),  // no date: no point
    };
    const std::vector<ChartPoint> pts = read_points(rows);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].d, Date(2026, 1, 2));
    EXPECT_DOUBLE_EQ(pts[0].f, 120);
    EXPECT_DOUBLE_EQ(pts[0].p, 1.2);
    EXPECT_EQ(pts[1].n, 3);
    EXPECT_DOUBLE_EQ(pts[1].p, 1.2);
    EXPECT_DOUBLE_EQ(pts[1].s1, 3020);
    EXPECT_DOUBLE_EQ(pts[1].s2, 1330);
    EXPECT_EQ(pts[2].n, 3);
    EXPECT_TRUE(read_points({row(Date(2026, 1, 1), 0, 1, 1, 1)}).empty());
}

// Rows booked since the last recalculation (a withdrawal and its commission, written with
// a price and no total) end the chart on the total the recalculation gives them, not on 0.
TEST(PerformanceChart, RowsNotYetRecalculatedCarryTheRunningTotal) {
    auto paid = [](Date dt, double input, double fund, double price) {
        Fund2Row r = row(dt, fund, price, 3000, 1300);
        r.input = input;
        return r;
    };
    const std::vector<Fund2Row> rows = {
        paid(Date(2026, 1, 2), 1000, 1000, 1),   paid(Date(2026, 1, 3), 200.5, 1200.5, 1.2),
        paid(Date(2026, 1, 4), -317.25, 0, 1.2), paid(Date(2026, 1, 4), 317.25, 0, 1.2),
        paid(Date(2026, 1, 4), -100.1, 0, 0),
    };
    const std::vector<ChartPoint> pts = read_points(rows);
    ASSERT_EQ(pts.size(), 5u);
    const double totals[] = {1000, 1200.5, 883.25, 1200.5, 1100.4};
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_DOUBLE_EQ(pts[i].f, totals[i]) << i;
    EXPECT_DOUBLE_EQ(pts[4].p, 1.2);
}

TEST(PerformanceChart, TheViewMovesByItsRules) {
    PerformanceChart c;
    struct Case {
        int n, start;
        int s, f, b;
    } starts[] = {{101, 1, 1, 1, 1}, {101, 21, 21, 1, 20}, {23, 21, 21, 21, 20}, {101, 26, 26, 7, 25}};
    for (const Case& x : starts) {
        c.set_points(days(x.n));
        c.choose(StartChoice::FromDate, c.points()[static_cast<size_t>(x.start - 1)].d);
        EXPECT_EQ(c.s(), x.s) << x.n << "/" << x.start;
        EXPECT_EQ(c.f(), x.f) << x.n << "/" << x.start;
        EXPECT_EQ(c.b(), x.b) << x.n << "/" << x.start;
    }
    // from f = 7: five more points, then the limit
    EXPECT_EQ(c.compress(), std::nullopt);
    EXPECT_EQ(c.f(), 2);
    EXPECT_EQ(c.b(), 26);
    EXPECT_EQ(c.compress(), kNoFurther);
    EXPECT_EQ(c.f(), 2);
    // s - f = 24, 19, 14: five fewer each time; at 9 the limit
    for (int f : {7, 12, 17}) {
        EXPECT_EQ(c.stretch(), std::nullopt);
        EXPECT_EQ(c.f(), f);
    }
    EXPECT_EQ(c.stretch(), kNoFurther);
    EXPECT_EQ(c.f(), 17);

    c.choose(StartChoice::FromDate, c.points()[25].d);  // s = 26, f = 7, b = 25
    c.scroll(300);
    EXPECT_EQ(c.b(), 25);  // at the end: no later point, b stays
    c.scroll(150);         // 47 days of 94 from point 7: the first point beyond them is 55
    EXPECT_EQ(c.b(), 54);

    EXPECT_EQ(c.date_box_left("2025-13-01"), kBadDateText);
    EXPECT_EQ(c.date_box_left("2024-12-31"), kDateOutOfRange);
    EXPECT_EQ(c.b(), 54);  // nothing changed
    EXPECT_EQ(c.date_box_left("2025-02-01"), std::nullopt);
    EXPECT_EQ(c.s(), 32);

    c.choose(StartChoice::ThisYear);  // the points end on 2025-04-11: this year starts at point 1
    EXPECT_EQ(c.s(), 1);
    c.choose(StartChoice::FromStart);
    EXPECT_EQ(c.f(), 1);
    EXPECT_EQ(c.b(), 1);
}

// The value ticks (the only texts in 9 points) as "label@y".
std::vector<std::string> ticks_of(const Drawing& d) {
    std::vector<std::string> ticks;
    for (const Primitive& p : d)
        if (p.kind == Primitive::Kind::Text && p.size == 9) ticks.push_back(p.text + "@" + std::to_string(p.y));
    return ticks;
}

// Three points ten days apart, drawn from the start in curves: ys = 317 / 1.2, y0 = 357,
// fs = round(ys) x 0.4 / 1300; ticks 0.2 apart, their labels right of the plot's edge at
// 649 - 7 - 22 = 620; the curves end 36 px and the widest end figure ("1,300.00", 52 px)
// before it, at 532: xs = 512 / 20 = 25.6.
TEST(PerformanceChart, ASmallLedgerDrawnAsPrimitives) {
    PerformanceChart c;
    c.set_points({{Date(2026, 1, 1), 0, 1, 1000, 3000, 1500},
                  {Date(2026, 1, 11), 10, 1.1, 1100, 3300, 1500},
                  {Date(2026, 1, 21), 20, 1.2, 1300, 2700, 1800}});
    c.choose(StartChoice::FromStart);
    const PerformanceChart::Picture pic = c.draw();
    const Drawing& d = pic.drawing;
    using P = Primitive;
    ASSERT_GE(d.size(), 4u);
    EXPECT_EQ(d[0], P::rect(kTeal, std::string(kTeal), 0, 0, 649, 377));
    EXPECT_EQ(d[1], P::rect(kBlack, std::string(kWhite), 5, 5, 620, 357));
    EXPECT_EQ(d[2], P::line(kBlack, 20, 20, 20, 357));  // the base point
    EXPECT_EQ(d[3], P::line(kBlack, 20, 93, 649, 93));  // the base level, 264 px up

    // round ticks 0.2 apart (264 × 0.2 = 52.8 px), from above the bottom line to the top
    EXPECT_EQ(ticks_of(d), (std::vector<std::string>{"0.2@297", "0.4@244", "0.6@192", "0.8@139", "1.0@86", "1.2@33"}));
    EXPECT_EQ(d[4], P::line(kBlack, 615, 304, 620, 304));
    EXPECT_EQ(d[5], P::label(kBlack, 622, 297, "0.2", 9));

    const std::vector<P> segments = {
        P::line(kRed, 20, 93, 276, 66),    P::line(kBlue, 20, 93, 276, 66),
        P::line(kGreen, 20, 93, 276, 93),  P::rect(kPurple, std::string(kWhite), 20, 276, 276, 357),
        P::line(kRed, 276, 66, 532, 40),   P::line(kBlue, 276, 66, 532, 119),
        P::line(kGreen, 276, 93, 532, 40), P::rect(kPurple, std::string(kWhite), 276, 268, 532, 357),
    };
    auto first = std::find(d.begin(), d.end(), segments[0]);
    ASSERT_NE(first, d.end());
    EXPECT_TRUE(std::equal(segments.begin(), segments.end(), first));

    const std::vector<P> labels = {
        P::label(kRed, 537, 40, "价格", 8),          P::label(kRed, 562, 40, "1.20", 8),
        P::label(kBlue, 537, 119, "深指", 8),        P::label(kBlue, 537, 119, "H指", 8),
        P::label(kBlue, 562, 119, "2700", 8),        P::label(kGreen, 537, 40, "沪指", 8),
        P::label(kGreen, 562, 40, "1800", 8),        P::label(kPurple, 537, 251, "总值", 8),
        P::label(kPurple, 562, 251, "1,300.00", 8),  P::label(kBlack, 0, 361, "2026-01-01", 8),
        P::label(kBlack, 517, 361, "2026-01-21", 8), P::label(kBlack, 0, 361, "2026-01-01", 8),
    };
    ASSERT_GE(d.size(), labels.size());
    EXPECT_TRUE(std::equal(labels.begin(), labels.end(), d.end() - static_cast<long>(labels.size())));

    EXPECT_EQ(pic.figures.s1.start, "3000");
    EXPECT_EQ(pic.figures.s1.rate, "-10.00");
    EXPECT_EQ(pic.figures.s2.rate, "20.00");
    EXPECT_EQ(pic.figures.price.end, "1.20");
    EXPECT_EQ(pic.figures.price.rate, "20.00");
    EXPECT_EQ(pic.figures.fund.rate, "30.00");
    EXPECT_FALSE(pic.message);
}

TEST(PerformanceChart, LineTypesBaseTicksBarsAndZeroBases) {
    PerformanceChart c;
    std::vector<ChartPoint> pts = days(30);
    pts[0].p = 0;  // a zero price at the base
    c.set_points(pts);
    c.choose(StartChoice::FromStart);
    // the label of the tick on the base level (the fourth primitive)
    const auto base_tick = [](const Drawing& d) {
        for (const Primitive& p : d)
            if (p.kind == Primitive::Kind::Text && p.size == 9 && p.y == d[3].y1 - 7) return p.text;
        return std::string();
    };
    c.set_line_type(LineType::LogCurves);
    PerformanceChart::Picture logs = c.draw();
    EXPECT_EQ(base_tick(logs.drawing), "0.0");
    EXPECT_EQ(logs.message, kZeroStart);
    EXPECT_EQ(logs.figures.price.rate, "999.99");
    for (const Primitive& p : logs.drawing)
        EXPECT_FALSE(p.kind == Primitive::Kind::Line && p.color == kRed) << "a price without a base is not drawn";

    pts[0].p = 1;
    c.set_points(pts);
    c.set_line_type(LineType::WeeklyBars);
    PerformanceChart::Picture bars = c.draw();
    EXPECT_EQ(base_tick(bars.drawing), "1.0");
    // 29 days: a bar of the first day (left of the view) and four weeks drawn
    int bodies = 0;
    for (const Primitive& p : bars.drawing)
        if (p.kind == Primitive::Kind::Rect && p.color != kPurple && p.color != kTeal && p.color != kBlack) ++bodies;
    EXPECT_EQ(bodies, 4);
    for (const Primitive& p : bars.drawing)
        EXPECT_FALSE(p.kind == Primitive::Kind::Line && p.color == kBlue) << "no curves under the weekly bars";
}

TEST(PerformanceChart, TicksFallOnRoundValuesAndNoLabelLeavesThePicture) {
    // a fund of millions that grew tenfold, a flat one, and the demo's shape; in each line
    // type and at two sizes
    std::vector<ChartPoint> tenfold = days(60), flat = days(10);
    for (ChartPoint& p : tenfold) p.p = 1 + p.n * 0.15, p.f = 2342760.29 * p.p, p.s1 = 12345.67, p.s2 = 3456.78;
    for (ChartPoint& p : flat) p.p = 1, p.f = 1008910;
    for (const auto& points : {tenfold, flat, days(30)})
        for (LineType type : {LineType::Curves, LineType::LogCurves, LineType::WeeklyBars})
            for (auto [width, height] : {std::pair{kChartWidth, kChartHeight}, std::pair{900, 500}}) {
                PerformanceChart c;
                c.set_points(points);
                c.choose(StartChoice::FromStart);
                c.set_line_type(type);
                const Drawing d = c.draw(width, height).drawing;
                for (const Primitive& p : d) {
                    if (p.kind != Primitive::Kind::Text) continue;
                    const int size = p.size > 0 ? p.size : kDefaultTextSize;
                    EXPECT_GE(p.x, 0) << p.text;
                    EXPECT_LE(p.x + text_width(p.text, size), width) << p.text << " at " << p.x;
                    EXPECT_GE(p.y, 0) << p.text;
                    // a line of the face is 1.45 em high
                    EXPECT_LE(p.y + std::ceil(size * 96 / 72.0 * 1.45), height) << p.text << " at " << p.y;
                }
                std::vector<double> values;
                for (const std::string& t : ticks_of(d)) {
                    std::string number = t.substr(0, t.find('@'));
                    std::erase(number, ',');
                    values.push_back(std::stod(number));
                }
                ASSERT_GE(values.size(), 3u);
                const double step = std::fabs(values[1] - values[0]);
                EXPECT_DOUBLE_EQ(step, round_step(step, 1)) << "not a round step: " << step;
                for (size_t i = 1; i < values.size(); ++i)
                    EXPECT_NEAR(std::fabs(values[i] - values[i - 1]), step, 1e-9) << ticks_of(d)[i];
            }
}

}  // namespace
}  // namespace durafin::analysis
