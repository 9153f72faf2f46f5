// The performance chart: the fund's unit price, two market indices and the total assets
// from the fund ledger, normalised at a base point and drawn from a first point on, with
// the figures of the start and the end. The view (start, base and first point, the line
// type) is kept between drawings; the points are read again on every showing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/dates.h"
#include "core/common/drawing.h"
#include "core/tables/rows.h"

namespace durafin::analysis {

inline constexpr const char* kNoFurther = "到此为止！";
inline constexpr const char* kBadDateText = "日期格式错误，请修改!";
inline constexpr const char* kDateOutOfRange = "日期超出范围，请修改!";
inline constexpr const char* kZeroStart = "起始资产或价格为0,请事后进入基金管理窗口检查!";
inline constexpr int kChartWidth = 649;
inline constexpr int kChartHeight = 377;

struct ChartPoint {
    Date d;
    int n = 0;  // days since the first point
    double p = 0, f = 0, s1 = 0, s2 = 0;
};

// The points of the ledger (rows in key order): all rows of the first date with a total
// make one point carrying the figures of the last of them; every later row is a point.
std::vector<ChartPoint> read_points(const std::vector<tables::Fund2Row>& rows);

enum class StartChoice { FromStart, ThisYear, LastYear, FromDate };
enum class LineType { Curves = 0, WeeklyBars = 1, LogCurves = 2 };

// One figure box row: start, end and rate as shown.
struct FigureRow {
    std::string start, end, rate;
};
struct Figures {
    FigureRow s1, s2, price, fund;
};

class PerformanceChart {
public:
    // New points (a showing): the view stays where it was unless it no longer fits them.
    void set_points(std::vector<ChartPoint> points);
    const std::vector<ChartPoint>& points() const { return points_; }

    // The start choices; FromDate takes the date box's date (the first point on or after
    // it, or the first point when none).
    void choose(StartChoice choice, const Date& date_box = {});
    // Leaving the date box: a message when the text is no date or outside the points.
    std::optional<std::string> date_box_left(const std::string& text);
    // "压缩图形" and "拉伸图形": "到此为止！" when the view cannot go further.
    std::optional<std::string> compress();
    std::optional<std::string> stretch();
    // The scroll bar at a position 0..300 moves the base point.
    void scroll(int position);
    // The base point just before the start (the first point when the start is the first).
    void base_at_start();

    void set_line_type(LineType t) { line_type_ = t; }
    LineType line_type() const { return line_type_; }
    int n() const { return static_cast<int>(points_.size()); }
    int s() const { return s_; }
    int f() const { return f_; }
    int b() const { return b_; }

    // The chart as primitives, and the message it raised (a zero base price or total).
    struct Picture {
        Drawing drawing;
        Figures figures;
        std::optional<std::string> message;
    };
    Picture draw(int width = kChartWidth, int height = kChartHeight) const;

private:
    const ChartPoint& at(int i) const { return points_[static_cast<size_t>(i - 1)]; }
    void start_at(int s);
    int first_on_or_after(const Date& d) const;

    std::vector<ChartPoint> points_;
    int s_ = 1, f_ = 1, b_ = 1;
    LineType line_type_ = LineType::Curves;
};

}  // namespace durafin::analysis
