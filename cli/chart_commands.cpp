// "chart perf" and "chart settings": the performance chart as the chart window shows it
// (its figures, the primitives, a PNG) and the comparison indices' names and codes.

#include <iostream>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/png_output.h"
#include "core/analysis/chart_settings.h"
#include "core/analysis/performance_chart.h"

namespace durafin::cli {

namespace {

using analysis::PerformanceChart;
using nlohmann::json;

// steps are applied in the order given; line picks the analysis::LineType by its number, 0 to 2.
struct PerfArgs {
    std::string date, start, png;
    std::vector<std::string> steps;
    int line = 0;
};

// A message of the window goes to stderr; the command goes on.
void say(Context& ctx, const std::optional<std::string>& message) {
    // A message does not stop the command: it is printed through the prompter and drawing
    // continues.
    if (message) ctx.prompter().inform(*message);
}

// "scroll:150" passes 150; std::stoi throws on text such as "scroll:x", and positions outside 0 to
// 300 are rejected.
void step(Context& ctx, PerformanceChart& c, const std::string& s) {
    if (s == "compress") return say(ctx, c.compress());
    if (s == "stretch") return say(ctx, c.stretch());
    if (s.rfind("scroll:", 0) == 0) {
        const int position = std::stoi(s.substr(7));
        if (position < 0 || position > 300) throw std::invalid_argument("滚动条位置应在0到300之间: " + s);
        return c.scroll(position);
    }
    throw std::invalid_argument("不认识的步骤: " + s + " (compress, stretch, scroll:P)");
}

json figure_row(const analysis::FigureRow& r) { return json::array({r.start, r.end, r.rate}); }

json primitive_json(const Primitive& p) {
    // Indexed by the Kind's numeric value, so this array must follow the enum's order.
    static const char* kinds[] = {"rect", "line", "text"};
    json o{{"kind", kinds[static_cast<int>(p.kind)]}, {"color", p.color}};
    if (p.kind == Primitive::Kind::Text) {
        o["x"] = p.x, o["y"] = p.y, o["text"] = p.text, o["size"] = p.size;
        return o;
    }
    // Unfilled rectangles get an explicit null fill; lines have no fill key at all.
    if (p.kind == Primitive::Kind::Rect) o["fill"] = p.fill ? json(*p.fill) : json(nullptr);
    o["x1"] = p.x1, o["y1"] = p.y1, o["x2"] = p.x2, o["y2"] = p.y2;
    return o;
}

void perf(Context& ctx, const PerfArgs& a) {
    shell::Session& s = ctx.session();
    analysis::ChartSettings settings(s.db());
    // Showing: the kept date box, the points, the start at the date box, the base before it.
    std::string box = settings.start_date().value_or(s.clock().today().plus_days(-30).iso());
    PerformanceChart c;
    c.set_points(analysis::read_points(s.fund().rows()));
    // Reads box when it is called, so after --date the later choose sees the new text; unparsable
    // text gives an empty Date rather than an error.
    auto box_date = [&] {
        try {
            return Date::parse(box);
        } catch (const DateError&) {
            return Date();
        }
    };
    // The chart first starts at the date box, as on showing, before --date and --start change it.
    c.choose(analysis::StartChoice::FromDate, box_date());
    if (!a.date.empty()) {
        box = a.date;
        // Leaving the date box may produce a message, which is printed and does not stop the
        // command.
        say(ctx, c.date_box_left(box));
    }
    static const std::map<std::string, analysis::StartChoice> starts = {{"all", analysis::StartChoice::FromStart},
                                                                        {"year", analysis::StartChoice::ThisYear},
                                                                        {"last-year", analysis::StartChoice::LastYear},
                                                                        {"date", analysis::StartChoice::FromDate}};
    if (!a.start.empty()) {
        auto it = starts.find(a.start);
        if (it == starts.end()) throw std::invalid_argument("--start应为all, year, last-year或date: " + a.start);
        // --start replaces the choice made on showing; "date" uses the box, which may hold the
        // --date text by now.
        c.choose(it->second, box_date());
    }
    if (a.line < 0 || a.line > 2) throw std::invalid_argument("--line应为0, 1或2");
    c.set_line_type(static_cast<analysis::LineType>(a.line));
    // Steps run after the start and line type are set, so scrolling and compressing act on the
    // chosen view.
    for (const std::string& x : a.steps) step(ctx, c, x);
    const PerformanceChart::Picture pic = c.draw();
    say(ctx, pic.message);
    // The box text is kept as given, parsed or not, and becomes the next run's default start date.
    settings.keep_start_date(box);
    // The PNG is written whether or not --json is set.
    if (!a.png.empty()) write_png(pic.drawing, analysis::kChartWidth, analysis::kChartHeight, a.png);
    const analysis::IndexNames names = settings.indices();
    const analysis::Figures& f = pic.figures;
    if (ctx.options.json) {
        json primitives = json::array();
        for (const Primitive& p : pic.drawing) primitives.push_back(primitive_json(p));
        json out{{"n", c.n()},
                 {"s", c.s()},
                 {"f", c.f()},
                 {"b", c.b()},
                 {"line", a.line},
                 {"s1name", names.s1name},
                 {"boxes",
                  {{"s1", figure_row(f.s1)},
                   {"s2", figure_row(f.s2)},
                   {"price", figure_row(f.price)},
                   {"fund", figure_row(f.fund)}}},
                 {"primitives", primitives}};
        // dump(1) indents the JSON by one space per level.
        std::cout << out.dump(1) << "\n";
        return;
    }
    // Text output has one line of n, s, f and b, then a label, start, end and rate line for each
    // index, the account price and the total.
    std::cout << c.n() << "\t" << c.s() << "\t" << c.f() << "\t" << c.b() << "\n";
    for (const auto& [label, row] : {std::pair{names.s1name, f.s1},
                                     {std::string("上证指数"), f.s2},
                                     {std::string("管理帐户"), f.price},
                                     {std::string("总值"), f.fund}})
        std::cout << label << "\t" << row.start << "\t" << row.end << "\t" << row.rate << "\n";
}

// given holds one flag per option, in the order s1name, s1code, s2name, s2code. Only the given
// fields are changed, and confirm runs only when at least one was given.
void settings_command(Context& ctx, analysis::IndexNames changes, const std::vector<bool>& given) {
    analysis::ChartSettings settings(ctx.session().db());
    analysis::IndexNames now = settings.indices();
    if (given[0]) now.s1name = changes.s1name;
    if (given[1]) now.s1code = changes.s1code;
    if (given[2]) now.s2name = changes.s2name;
    if (given[3]) now.s2code = changes.s2code;
    if (given[0] || given[1] || given[2] || given[3]) settings.confirm(now);
    // Re-read so the printed names are the stored ones, unchanged when nothing was given.
    now = settings.indices();
    if (ctx.options.json) {
        std::cout << json{{"s1name", now.s1name},
                          {"s1code", now.s1code},
                          {"s2name", now.s2name},
                          {"s2code", now.s2code}}
                         .dump(1)
                  << "\n";
        return;
    }
    std::cout << now.s1name << "\t" << now.s1code << "\n" << now.s2name << "\t" << now.s2code << "\n";
}

}  // namespace

void add_chart_commands(CLI::App& app, Context& ctx) {
    CLI::App* chart = app.add_subcommand("chart", "业绩统计和比较")->require_subcommand(1);
    auto a = std::make_shared<PerfArgs>();
    CLI::App* perf_cmd = chart->add_subcommand("perf", "基金价格和两个指数的比较图及数字");
    perf_cmd->add_option("--date", a->date, "日期框 yyyy-mm-dd (离开日期框)");
    perf_cmd->add_option("--start", a->start, "时间比较起点: all, year, last-year, date");
    perf_cmd->add_option("--step", a->steps, "依次: compress (压缩图形), stretch (拉伸图形), scroll:P (滚动条0..300)");
    perf_cmd->add_option("--line", a->line, "线型: 0 曲线, 1 周K线, 2 对数曲线");
    perf_cmd->add_option("--png", a->png, "把图画到这个PNG文件");
    perf_cmd->callback([&ctx, a] { perf(ctx, *a); });

    auto names = std::make_shared<analysis::IndexNames>();
    CLI::App* set = chart->add_subcommand("settings", "两个比较指数的名称和代码 (修改确认)");
    CLI::Option* o1 = set->add_option("--s1name", names->s1name, "第一行指数名称");
    CLI::Option* o2 = set->add_option("--s1code", names->s1code, "第一行指数代码");
    CLI::Option* o3 = set->add_option("--s2name", names->s2name, "第二行指数名称");
    CLI::Option* o4 = set->add_option("--s2code", names->s2code, "第二行指数代码");
    set->callback([&ctx, names, o1, o2, o3, o4] {
        // count() tells an option given with an empty value apart from one not given, so --s1code
        // "" clears the stored code.
        settings_command(ctx, *names, {o1->count() > 0, o2->count() > 0, o3->count() > 0, o4->count() > 0});
    });
}

}  // namespace durafin::cli
