// Portfolio and profit statistics: the holdings as one of several queries built from fixed
// SQL fragments (shares, profit, trade history, closed pairs), the bar chart's query and
// description, and the printed report of what is shown.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/ledger/holdings.h"
#include "core/tables/local_sql.h"

namespace durafin::analysis {

inline constexpr const char* kStatisticsCaption = "投资组合和盈亏统计";
inline constexpr const char* kKindCaption = "选显示种类";
inline constexpr const char* kContentCaption = "选显示内容和方式";
inline constexpr const char* kProfitCaption = "选盈亏类型";
inline constexpr const char* kGridGroupCaption = "显示投资比例";
inline constexpr const char* kDetailReportRefused = "打印详细记录请进入手工编辑窗口！";
inline constexpr const char* kFuchsia = "#ff00ff";
inline constexpr const char* kLightBlue = "#a6caf0";

const std::array<std::string, 4>& kind_items();
const std::array<std::string, 4>& content_items();
const std::array<std::string, 4>& profit_items();

// The three radio choices, as item indexes.
struct StatsChoice {
    int kind = 0;
    int content = 2;
    int profit = 2;
    bool content_enabled() const { return kind == 0 || kind == 1; }
    bool profit_enabled() const { return kind == 1; }
    // The grid group's height: 233 under the chart, 466 without it.
    int grid_height() const { return kind <= 1 ? 233 : 466; }
};

struct StatsSql {
    std::string grid, chart;
};
StatsSql build_sql(const StatsChoice& c);

// The bar chart: its title, two series (title and value column) and the column of the bar
// labels, drawn vertically; none for the trade history and the closed pairs.
struct ChartSeries {
    std::string title, column, colour;
};
struct StatsChart {
    std::string title;
    std::array<ChartSeries, 2> series;
    std::string label_column;
};
std::optional<StatsChart> chart_of(const StatsChoice& c);

// The chart's bars from the chart query: labels and the two series' values (nullopt where
// the query's value is empty: no bar).
struct ChartData {
    std::vector<std::string> labels;
    std::array<std::vector<std::optional<double>>, 2> values;
};
ChartData chart_data(const StatsChart& chart, const tables::QueryResult& rows);

class Statistics {
public:
    Statistics(tables::Database& db, ledger::Holdings& holdings, Prompter& prompter, Clock& clock);

    // On showing: the holdings recalculation first when anything it reads changed since the
    // last one (in this program or another). A documented stop of it shows its message; the
    // statistics go on with the stored figures.
    void open();

    tables::QueryResult grid(const StatsChoice& c);
    tables::QueryResult chart(const StatsChoice& c);
    // The bars of `chart` (the choice's chart) as chart_data gives them from chart(c), the
    // query's rows read as they come.
    ChartData chart_bars(const StatsChoice& c, const StatsChart& chart);

    // What the statistics window shows of a choice, read in one pass where it can: the grid,
    // and the chart's bars where the choice has a chart. See grid_and_bars in statistics.cpp.
    struct Shown {
        tables::QueryResult grid;
        std::optional<ChartData> bars;
    };
    Shown grid_and_bars(const StatsChoice& c);

    // "打印报告": the lines of the report from grid row `current` (0-based) of `grid`;
    // nullopt after the detail message or a No.
    std::optional<std::vector<std::string>> report(const StatsChoice& c, const tables::QueryResult& grid,
                                                   size_t current);

private:
    tables::Database& db_;
    ledger::Holdings& holdings_;
    Prompter& prompter_;
    Clock& clock_;
};

}  // namespace durafin::analysis
