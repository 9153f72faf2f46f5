#include "core/analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "core/common/display.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/common/text_report.h"
#include "core/tables/holdings_codes.h"

namespace durafin::analysis {

namespace {

constexpr size_t kRowsPerPage = 50;
constexpr size_t kBackFromLast = 49;

// The SQL text of a choice as its lines: the select head, the value columns and the from
// line; the chart query copies these.
std::vector<std::string> head_lines(const StatsChoice& c) {
    static const char* const heads[] = {
        "select date1 as 日期,wth as 记录标记,qsdm as 券商代码, qs as 券商, zjzh as 资金帐户, lx as 类型代码, code as 代码, name as 名称,",
        "select code as 代码, name as 名称, bs as 多空,",
        "select lx as 类型代码, lxm as 类型,bs as 多空,",
        "select qsdm as 券商代码, qs as 券商, zjzh as 资金帐户,",
    };
    std::vector<std::string> l;
    if (c.kind >= 2) {
        l.push_back(
            "select date1 as 成交日期,wth as 记录标记,qsdm as 券商代码, qs as 券商, zjzh as 资金帐户, lx as 资产类型, code as 代码, name as 名称,");
        l.push_back("AMT as  数量, price1 as 成交价,  price1*amt as 成交金额");
    } else if (c.kind == 0) {
        l.push_back(heads[c.content]);
        if (c.content == 0) {
            l.push_back("AMT as  数量, price1 as 价格1,price2 as 价格2,  cost1+yhs+sxf as 成本,  cost2 as 市值,");
            l.push_back(
                "per as 市值百分比, cost2*birate*zk_rate/( select sum(cost2*birate) from \"tr2.dbf\" where lx='zzz')*100 as 折扣百分比");
        } else {
            l.push_back("SUM(AMT) as  数量, sum(price1*amt)/sum(amt) as 均价1,sum(price2*amt)/sum(amt) as 均价2, ");
            l.push_back("sum((cost1+yhs+sxf)*birate) as 成本, sum(cost2*birate) as 市值, ");
            l.push_back("avg(birate) as 货币比率,");
            l.push_back(
                "sum(per) as 市值百分比, sum(cost2*zk_rate*birate)/( select sum(cost2*birate) from \"tr2.dbf\" where lx='zzz')*100 as 折扣百分比");
        }
    } else {
        l.push_back(heads[c.content]);
        const bool discount = c.profit == 3;
        if (c.content == 0) {
            l.push_back("AMT as  数量, price1 as 价格1, price2 as 价格2, cost1+yhs+sxf as 成本, cost2 as 市值,");
            l.push_back(discount
                            ? "cost2*zk_rate as 折扣价值,zk_rate as 折扣率, (cost2*zk_rate-cost1)*100/(cost1) as 增值率"
                            : "sxf+yhs as 交易费,(cost2-cost1-sxf-yhs)*100/(cost1) as 增值率");
        } else {
            l.push_back("SUM(AMT) as  数量, sum(price1*amt)/sum(amt) as 均价1, ");
            l.push_back("sum(price2*amt)/sum(amt) as 均价2,sum((cost1+yhs+sxf)*birate) as 成本,");
            l.push_back("avg(birate) as 货币比率,");
            l.push_back(
                discount
                    ? "sum(cost2*zk_rate*birate) as 折扣价值,avg(zk_rate) as 折扣率, sum(cost2*zk_rate-cost1)*100/sum(cost1) as 增值率"
                    : "sum(cost2*birate) as  市值,sum(sxf+yhs) as 交易费,sum(cost2-cost1-sxf-yhs)*100/sum(cost1) as 增值率");
        }
    }
    l.push_back("from \"tr2.DBf\" ");
    return l;
}

std::string where_line(const StatsChoice& c) {
    switch (c.kind) {
        case 0: return "where (wth='' or wth>'PA' or wth<'P')";
        case 1:
            if (c.profit == 0) return "where (wth='' or  wth='###' or wth>'P' and wth<'PA') and amt>0";
            if (c.profit == 1) return "where (wth<'PA' and wth>'P' and amt>0)";
            return "where (wth='' or wth='###') and amt>0";
        case 2: return "where (wth='' or wth<>'PA')";
        default: return "where (wth>='P' and wth<'PA' )";
    }
}

std::vector<std::string> order_lines(const StatsChoice& c) {
    if (c.kind == 2) return {"order by date1,code"};
    if (c.kind == 3) return {"order by wth,code"};
    switch (c.content) {
        case 0: return {"order by qsdm, zjzh, code"};
        case 1: return {"group by code,name,bs", "order by code,name,bs"};
        case 2: return {"group by lx, lxm,bs", "order by lx,lxm,bs"};
        default: return {"group by qsdm, qs,zjzh", "order by qsdm, qs,zjzh"};
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : "\n") + l;
    return s;
}

// A text or whole-number cell as printed (decimal numbers show by their column's kind).
std::string cell_text(const tables::Cell& cell) {
    if (auto s = std::get_if<std::string>(&cell)) return *s;
    return std::to_string(std::get<std::int64_t>(cell));
}

// A cell padded to its width; one that fills or passes it gets a blank after it, so that
// it never runs into the next.
std::string cell(const std::string& text, int width) {
    std::string s = report_cell(text, width);
    if (gbk_width(trim(text)) >= width) s += ' ';
    return s;
}

// Money columns print with two decimals and thousands separators, rates and percentages
// with two decimals, both right-aligned; the other columns as the grid holds them.
enum class Column { Plain, Money, Rate };
constexpr int kRateColumn = 10;  // up to "-999999.99" with a blank before it

Column column_kind(const std::string& title) {
    static const std::string money[] = {"成交金额", "成本", "市值", "交易费", "折扣价值"};
    static const std::string rates[] = {"增值率", "市值百分比", "折扣百分比"};
    const std::string t = trim(title);
    if (std::find(std::begin(money), std::end(money), t) != std::end(money)) return Column::Money;
    if (std::find(std::begin(rates), std::end(rates), t) != std::end(rates)) return Column::Rate;
    return Column::Plain;
}

int kind_width(Column kind) { return kind == Column::Money ? kMoneyColumn : kRateColumn; }

// A money or rate cell, right-aligned, with a blank after it before a left-aligned neighbour.
std::string right_cell(const std::string& text, Column kind) { return report_right(text, kind_width(kind)) + " "; }

std::string title_cell(const std::string& title, int width) {
    const Column kind = column_kind(title);
    return kind == Column::Plain ? cell(title, width) : right_cell(title, kind);
}

// A cell of the report; `money_row` for the cash and total rows, whose 数量 is a sum of
// money. Other numbers show by the kind their column's title gives (averages as prices).
std::string value_cell(const std::string& title, const tables::Cell& value, int width, bool money_row) {
    const Column kind = column_kind(title);
    if (kind == Column::Plain) {
        const auto* x = std::get_if<double>(&value);
        if (!x) return cell(cell_text(value), width);
        Figure figure = figure_of(trim(title));
        if (money_row && trim(title) == "数量") figure = Figure::Money;
        return cell(show_figure(figure, *x), width);
    }
    if (const auto* text = std::get_if<std::string>(&value)) return right_cell(*text, kind);
    const auto* whole = std::get_if<std::int64_t>(&value);
    const double x = whole ? static_cast<double>(*whole) : std::get<double>(value);
    return right_cell(kind == Column::Money ? show_money(x) : show_rate(x), kind);
}

// Column widths: 11 (10 by fund account) for the statistics; 10 for the first two columns
// of the history and 9 for the others.
int column_width(const StatsChoice& c, size_t column) {
    if (c.kind >= 2) return column < 2 ? 10 : 9;
    return c.content == 3 ? 10 : 11;
}

}  // namespace

const std::array<std::string, 4>& kind_items() {
    static const std::array<std::string, 4> v{"投资比例", "盈亏", "成交历史(按日期)", "平仓记录(买卖成对)"};
    return v;
}
const std::array<std::string, 4>& content_items() {
    static const std::array<std::string, 4> v{"详细记录", "按股票代码统计", "按资产类型统计", "按资金帐户统计"};
    return v;
}
const std::array<std::string, 4>& profit_items() {
    static const std::array<std::string, 4> v{"总盈亏  ", "平仓盈亏", "浮动盈亏(减手续费)", "浮动盈亏(按折扣率)"};
    return v;
}

StatsSql build_sql(const StatsChoice& c) {
    std::vector<std::string> grid = head_lines(c);
    std::vector<std::string> chart = grid;
    grid.push_back(where_line(c));
    chart.push_back(where_line(c));
    chart.push_back("and qsdm<>'zzc' and qsdm<>'zzz'");
    for (const std::string& l : order_lines(c)) grid.push_back(l), chart.push_back(l);
    return {joined(grid), joined(chart)};
}

std::optional<StatsChart> chart_of(const StatsChoice& c) {
    if (c.kind >= 2) return std::nullopt;
    StatsChart ch;
    ch.label_column = c.content <= 1 ? "名称" : c.content == 2 ? "类型" : "资金帐户";
    if (c.kind == 0) {
        ch.title = "投资比例条形图";
        ch.series = {ChartSeries{"市值百分比", "市值百分比", kFuchsia},
                     ChartSeries{"折扣百分比", "折扣百分比", kLightBlue}};
    } else {
        ch.title = "投资成本和现值条形图";
        ch.series = {ChartSeries{"成 本", "成本", kFuchsia}, c.profit == 3
                                                                 ? ChartSeries{"折扣价值", "折扣价值", kLightBlue}
                                                                 : ChartSeries{"市 值", "市值", kLightBlue}};
    }
    return ch;
}

namespace {

// The columns of a chart's labels and of its two series, found by name as QueryResult
// finds them.
struct ChartColumns {
    size_t label;
    std::array<size_t, 2> series;
};

ChartColumns chart_columns(const StatsChart& chart, const std::vector<std::string>& columns) {
    tables::QueryResult named;
    named.columns = columns;
    auto at = [&named](const std::string& name) {
        const int i = named.column_index(name);
        if (i < 0) throw std::invalid_argument("查询结果没有列" + name);
        return static_cast<size_t>(i);
    };
    return {at(chart.label_column), {at(chart.series[0].column), at(chart.series[1].column)}};
}

// A bar of a row of the chart query; an empty value (a sum over no rows) is no bar.
void add_bar(ChartData& d, const ChartColumns& at, const std::vector<tables::Cell>& row) {
    d.labels.push_back(tables::general_text(row[at.label]));
    for (size_t s = 0; s < 2; ++s) {
        const tables::Cell& c = row[at.series[s]];
        std::optional<double> value;
        if (const auto* text = std::get_if<std::string>(&c)) {
            if (!text->empty()) value = trim(*text).empty() ? 0.0 : parse_number(*text);
        } else if (const auto* x = std::get_if<double>(&c)) {
            value = *x;
        } else {
            value = static_cast<double>(std::get<std::int64_t>(c));
        }
        d.values[s].push_back(value);
    }
}

}  // namespace

ChartData chart_data(const StatsChart& chart, const tables::QueryResult& rows) {
    ChartData d;
    if (rows.rows.empty()) return d;
    const ChartColumns at = chart_columns(chart, rows.columns);
    for (const auto& row : rows.rows) add_bar(d, at, row);
    return d;
}

Statistics::Statistics(tables::Database& db, ledger::Holdings& holdings, Prompter& prompter, Clock& clock)
    : db_(db), holdings_(holdings), prompter_(prompter), clock_(clock) {}

void Statistics::open() {
    try {
        holdings_.up_calc_if_changed();
    } catch (const Stopped&) {
        // its message has been shown; the statistics show the stored figures
    }
}

tables::QueryResult Statistics::grid(const StatsChoice& c) { return tables::run_query(db_, build_sql(c).grid); }
tables::QueryResult Statistics::chart(const StatsChoice& c) { return tables::run_query(db_, build_sql(c).chart); }

ChartData Statistics::chart_bars(const StatsChoice& c, const StatsChart& chart) {
    ChartData d;
    ChartColumns at{};
    tables::each_query_row(
        db_, build_sql(c).chart, {},
        [&](const std::vector<std::string>& columns) { at = chart_columns(chart, columns); },
        [&](const std::vector<tables::Cell>& row) { add_bar(d, at, row); });
    return d;
}

namespace {

// After a grouped grid's own columns: the rows of each group, and how many of them the chart
// query keeps (those of no total row), as the chart query's condition decides.
constexpr const char* kGroupCounts = ", count(*), count(*) filter (where qsdm<>'zzc' and qsdm<>'zzz')";

}  // namespace

// A grouped choice's chart is its grid without the total rows. The grid query with the two
// counts of each group scans the same rows in the same order as the grid and chart queries
// (the same conditions give the same plan, and SQLite's sort keeps that order within a
// group), so a group with no total row has the very sums the chart query gives it and a
// group of total rows alone has no bar. Only a group that mixes the two (which the program
// never writes) makes the chart query run after all. The detail listing reads its chart apart.
Statistics::Shown Statistics::grid_and_bars(const StatsChoice& c) {
    const std::optional<StatsChart> chart = chart_of(c);
    if (!chart) return {grid(c), std::nullopt};
    if (c.content == 0) return {grid(c), chart_bars(c, *chart)};
    std::vector<std::string> lines = head_lines(c);
    lines.insert(lines.end() - 1, kGroupCounts);  // before the from line
    lines.push_back(where_line(c));
    for (const std::string& l : order_lines(c)) lines.push_back(l);
    Shown shown{{}, ChartData{}};
    ChartColumns at{};
    bool mixed = false;
    tables::each_query_row(
        db_, joined(lines), {},
        [&](const std::vector<std::string>& columns) {
            shown.grid.columns.assign(columns.begin(), columns.end() - 2);
            at = chart_columns(*chart, shown.grid.columns);
        },
        [&](const std::vector<tables::Cell>& row) {
            const auto rows = std::get<std::int64_t>(row[row.size() - 2]);
            const auto kept = std::get<std::int64_t>(row.back());
            std::vector<tables::Cell> cells(row.begin(), row.end() - 2);
            if (kept == rows) add_bar(*shown.bars, at, cells);
            else if (kept > 0) mixed = true;
            shown.grid.rows.push_back(std::move(cells));
        });
    if (mixed) shown.bars = chart_bars(c, *chart);
    return shown;
}

std::optional<std::vector<std::string>> Statistics::report(const StatsChoice& c, const tables::QueryResult& grid,
                                                           size_t current) {
    if (c.content == 0) {
        prompter_.inform(kDetailReportRefused);
        return std::nullopt;
    }
    const bool history = c.kind >= 2;
    const std::string question =
        std::string("本操作将根据显示选择打印报告,") +
        (history ? "打印成交历史和平仓报告需用光标指定起始记录,唯选最下面的记录将打印一页最新内容;" : "") + "继续吗？";
    if (!prompter_.ask(question)) return std::nullopt;

    size_t first = 0;
    if (history && !grid.rows.empty()) {
        first = std::min(current, grid.rows.size() - 1);
        if (first == grid.rows.size() - 1) first = first >= kBackFromLast ? first - kBackFromLast : 0;
    }
    const size_t rows = grid.rows.size() - first;
    const size_t pages = std::max<size_t>(1, (rows + kRowsPerPage - 1) / kRowsPerPage);
    auto width = [&c](size_t col) { return column_width(c, col); };

    std::string titles;
    for (size_t col = 0; col < grid.columns.size(); ++col) titles += title_cell(grid.columns[col], width(col));
    std::string header = std::string(21, ' ') + (history ? "历史记录" : "统计报告") +
                         "--显示种类:" + kind_items()[static_cast<size_t>(c.kind)];
    if (c.kind == 1) header += "; 盈亏类型:" + profit_items()[static_cast<size_t>(c.profit)];
    header += "; 内容和方式:" + content_items()[static_cast<size_t>(c.content)];
    const std::string stamp = report_stamp(clock_.now());

    std::vector<std::string> out;
    for (size_t page = 1; page <= pages; ++page) {
        out.insert(out.end(), {"  ", header, "  ",
                               "                         第" + std::to_string(page) + "页， 共" +
                                   std::to_string(pages) + "页   打印时间:" + stamp,
                               report_rule(), titles, report_rule()});
        const size_t from = first + (page - 1) * kRowsPerPage;
        for (size_t r = from; r < std::min(from + kRowsPerPage, grid.rows.size()); ++r) {
            std::string line;
            const auto* code = std::get_if<std::string>(&grid.rows[r][0]);
            const bool money_row = code && (*code == tables::kCashCode || tables::is_total_code(*code));
            for (size_t col = 0; col < grid.columns.size(); ++col)
                line += value_cell(grid.columns[col], grid.rows[r][col], width(col), money_row);
            out.push_back(line);
        }
        out.push_back(report_rule());
        for (int i = 0; i < 8; ++i) out.push_back("   ");
    }
    return out;
}

}  // namespace durafin::analysis
