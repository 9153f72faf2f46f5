// "optimise", "optimise normalise", "simulate", "group" and "stats": the analysis windows'
// commands, each a thin call into the core.
#include <algorithm>
#include <charconv>
#include <functional>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/png_output.h"
#include "core/analysis/game.h"
#include "core/analysis/game_chart.h"
#include "core/analysis/grouping.h"
#include "core/analysis/optimise_form.h"
#include "core/analysis/statistics.h"
#include "core/common/numbers.h"
#include "core/common/random.h"
#include "core/common/text_report.h"

namespace durafin::cli {

namespace {

using analysis::OptimiseForm;
using nlohmann::json;

// The optimisation window's boxes as typed on the command line.
struct OptimiseArgs {
    // Every field holds raw text so that check() can test it all first. An empty string or vector
    // means the option was not given.
    std::string prd, save, e0;
    std::vector<std::string> ini, e, d, cost, margin, corr;
    std::array<std::vector<std::string>, 3> players;
};

// from_chars must consume the whole text. For example, "12" gives 12, while "12a", "" and "+3" are
// refused, and so is a value that overflows int because ec is then not errc(). Each refusal throws
// invalid_argument naming `what`.
int whole(const std::string& text, const std::string& what) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end) throw std::invalid_argument(what + "应为整数: " + text);
    return v;
}

// An empty list means the option was absent and passes. Otherwise the count must be exactly n, so
// --ini 1,2 with n = 3 throws.
void need(const std::vector<std::string>& values, size_t n, const std::string& option) {
    if (!values.empty() && values.size() != n)
        throw std::invalid_argument(option + "需要" + std::to_string(n) + "个值");
}

// Each caller here passes a list that is non-empty. For four values, each is read with
// parse_number into a fixed row.
std::array<double, 4> row_of(const std::vector<std::string>& values, const std::string& option) {
    need(values, 4, option);
    std::array<double, 4> row{};
    for (size_t k = 0; k < 4; ++k) row[k] = parse_number(values[k]);
    return row;
}

// Every option is checked before anything is set, so that bad input changes nothing.
void check(const OptimiseArgs& a) {
    need(a.ini, 3, "--ini");
    need(a.e, 3, "--e");
    need(a.d, 3, "--d");
    need(a.cost, 3, "--cost");
    need(a.margin, 3, "--margin");
    // --corr takes b12 and b23, and optionally b13. One value, or four or more, is refused.
    if (!a.corr.empty() && a.corr.size() != 2 && a.corr.size() != 3)
        throw std::invalid_argument("--corr需要b12,b23[,b13]");
    // The percentages in --ini, --e and --d must be whole numbers, and so must --e0.
    for (const auto& v : {a.ini, a.e, a.d})
        for (const std::string& t : v) whole(t, "百分比");
    if (!a.e0.empty()) whole(a.e0, "--e0");
    // cost_percent and margin_percent are called here only to check the texts. Their results are
    // dropped, and apply passes the raw text to the form.
    for (const std::string& t : a.cost) analysis::cost_percent(t);
    for (const std::string& t : a.margin) analysis::margin_percent(t);
    for (size_t q = 0; q < 3; ++q)
        if (!a.players[q].empty()) row_of(a.players[q], "--p" + std::to_string(q + 1));
}

// The boxes typed in the window's order. A refused expected price or deviation stops.
void apply(OptimiseForm& form, const OptimiseArgs& a) {
    // A parameter file is loaded first, so every option given after it overrides what the file
    // set. A failed load stops the command.
    if (!a.prd.empty() && !form.load(a.prd)) throw Stopped("参数文件");
    // The form counts from 1, so ini[0] goes to set_ini(1, …).
    for (size_t k = 0; k < a.ini.size(); ++k) form.set_ini(static_cast<int>(k) + 1, whole(a.ini[k], "--ini"));
    if (!a.e0.empty()) form.set_e0(whole(a.e0, "--e0"));
    // The loop runs only when --e or --d was given. check() made a given list exactly three long,
    // so index i is valid. A missing half of the pair keeps the form's current forecast value; for
    // example, --d 5,5,5 alone keeps the three expectations.
    for (int k = 1; k <= 3 && (!a.e.empty() || !a.d.empty()); ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        const int e = a.e.empty() ? form.forecast().e[i] : whole(a.e[i], "--e");
        const int d = a.d.empty() ? form.forecast().d[i] : whole(a.d[i], "--d");
        // The first pair the form refuses stops the command inside its db().command. Securities
        // set earlier in the loop are not rolled back by this function.
        if (!form.set_expectation(k, e, d)) throw Stopped(analysis::kDeviationTooLarge);
    }
    for (size_t k = 0; k < a.cost.size(); ++k) form.set_cost(static_cast<int>(k) + 1, a.cost[k]);
    for (size_t k = 0; k < a.margin.size(); ++k) form.set_margin(static_cast<int>(k) + 1, a.margin[k]);
    if (!a.corr.empty()) {
        // b12 and b23 are always set from the first two values. b13 is set only when a third value
        // was given.
        form.set_b12(a.corr[0]);
        form.set_b23(a.corr[1]);
        if (a.corr.size() == 3) form.set_b13(a.corr[2]);
    }
    for (size_t q = 0; q < 3; ++q)
        if (!a.players[q].empty()) form.players[q] = row_of(a.players[q], "--p" + std::to_string(q + 1));
}

// Creation of the window: the grouping refresh, "default.prd" of the installation, the
// current allocation.
std::unique_ptr<OptimiseForm> open_form(Context& ctx) {
    // The grouping refresh runs before the form is constructed. Both callers call this inside
    // their own db().command, so the refresh and the form share that one command.
    shell::Session& s = ctx.session();
    analysis::Grouping(s.db(), s.lookups(), s.prompter()).refresh();
    return std::make_unique<OptimiseForm>(s.db(), s.prompter(), s.installation_dir());
}

// Converts the joint table into a nested JSON array, one inner array per outer element, in its own
// order.
json table_json(const analysis::JointTable& p) {
    json t = json::array();
    for (const auto& a : p) {
        json rows = json::array();
        for (const auto& b : a) rows.push_back(b);
        t.push_back(rows);
    }
    return t;
}

// Every key is always present. computer, ratios and expected_log2 stay null unless form.result()
// holds a result.
json form_json(const OptimiseForm& form) {
    const analysis::Forecast& f = form.forecast();
    json players = json::array();
    for (const auto& row : form.players) players.push_back(row);
    const auto& cur = form.current();
    json out{{"levels", {form.level_label(0), form.level_label(1), form.level_label(2), form.level_label(3)}},
             {"b13_choices", form.b13_list()},
             {"corr", {{"b12", f.b12}, {"b23", f.b23}, {"b13", f.b13}}},
             {"table", table_json(form.table())},
             {"current", {{"sums", cur.sums}, {"total", cur.total}, {"headers", cur.headers}}},
             {"players", players},
             {"computer", nullptr},
             {"ratios", nullptr},
             {"suggest", form.suggest()},
             {"amounts", form.amounts()},
             {"expected_log2", nullptr}};
    if (form.result()) {
        // computer() is dereferenced under the same result() test.
        out["computer"] = *form.computer();
        out["ratios"] = form.result()->y;
        out["expected_log2"] = form.result()->expected_log2;
    }
    return out;
}

// Writes the caption, then each value after a tab, formatted as a double. An empty caption leaves
// the line starting with a tab.
template <class Row>
void print_row(const std::string& caption, const Row& row) {
    std::cout << caption;
    for (const auto& v : row) std::cout << "\t" << general_format(static_cast<double>(v));
    std::cout << "\n";
}

// The same content as form_json, as text rows: four headers, four level labels, the correlations
// and the three players. The computer row is printed only when computer() holds one.
void print_form(const OptimiseForm& form) {
    const auto& cur = form.current();
    std::cout << "\t" << cur.headers[0] << "\t" << cur.headers[1] << "\t" << cur.headers[2] << "\t" << cur.headers[3]
              << "\n";
    std::cout << "(低/中/高)%";
    for (int g = 0; g < 4; ++g) std::cout << "\t" << form.level_label(g);
    std::cout << "\n";
    const analysis::Forecast& f = form.forecast();
    std::cout << "相关系数\t" << f.b12 << "\t" << f.b23 << "\t" << f.b13 << "\n";
    print_row("玩 家 1", form.players[0]);
    print_row("玩 家 2", form.players[1]);
    print_row("玩 家 3", form.players[2]);
    if (form.computer()) print_row("电脑优化比例％", *form.computer());
    print_row("建议增减比例％", form.suggest());
    print_row("建议增减金额:", form.amounts());
}

void optimise_command(Context& ctx, const OptimiseArgs& a) {
    // Checking happens before the session is opened, so bad text opens nothing.
    check(a);
    shell::Session& s = ctx.session();
    s.db().command([&] {
        auto form = open_form(ctx);
        apply(*form, a);
        // The file is saved only after optimise succeeded, and the output is written only then
        // too.
        if (!form->optimise()) throw Stopped(analysis::kNoPositiveAllocation);
        if (!a.save.empty()) form->save(a.save);
        if (ctx.options.json) std::cout << json_text(form_json(*form)) << "\n";
        else print_form(*form);
    });
}

void normalise_command(Context& ctx, const std::vector<std::string>& values) {
    // This command uses no database. Exactly four numbers are needed, so the row_of check inside
    // always passes.
    if (values.size() != 4) throw std::invalid_argument("归一化需要四个数: w,x,y,z");
    const auto row = analysis::normalised(row_of(values, "归一化"));
    // When normalised gives no row, for example when the values cannot be divided by their sum,
    // stop_with is handed an empty message.
    if (!row) stop_with(ctx.prompter(), "");
    if (ctx.options.json) std::cout << json(*row).dump() << "\n";
    else print_row("", *row);
}

struct SimulateArgs {
    OptimiseArgs boxes;
    // Without --seed the seed comes from the session clock's current time.
    std::optional<std::uint64_t> seed;
    std::string turns, target, png;
    bool linear = false;
};

// The end condition: a number of turns 10..1000 (100 by default) or a target of the list.
std::pair<analysis::GameEnd, double> game_end(const SimulateArgs& a) {
    // Giving both options is refused. The target must match one of target_choices as text, so
    // "1e4" is refused even though its value is 10000.
    if (!a.turns.empty() && !a.target.empty()) throw std::invalid_argument("--turns和--target只能选一个");
    if (!a.target.empty()) {
        const auto& t = analysis::target_choices();
        if (std::find(t.begin(), t.end(), a.target) == t.end())
            throw std::invalid_argument("终级总金额只能是10000, 100000, 1000000或10000000: " + a.target);
        return {analysis::GameEnd::Target, parse_number(a.target)};
    }
    // The number of turns defaults to 100 and must lie within kMinTurns..kMaxTurns. The returned
    // double holds either that count or the target amount.
    const int n = a.turns.empty() ? 100 : whole(a.turns, "--turns");
    if (n < analysis::kMinTurns || n > analysis::kMaxTurns)
        throw std::invalid_argument("较量回合次数应在10到1000之间: " + a.turns);
    return {analysis::GameEnd::Turns, n};
}

// Maps names[i] to series[i]. series must have at least as many entries as names.
json series_json(const std::vector<std::string>& names, const auto& series) {
    json out = json::object();
    for (size_t i = 0; i < names.size(); ++i) out[names[i]] = series[i];
    return out;
}

void simulate_command(Context& ctx, const SimulateArgs& a) {
    check(a.boxes);
    // The end condition is checked before the database command opens, so a bad --turns or --target
    // touches nothing.
    const auto [end, limit] = game_end(a);
    const analysis::GameDrawing mode = a.linear ? analysis::GameDrawing::Linear : analysis::GameDrawing::Log;
    shell::Session& s = ctx.session();
    s.db().command([&] {
        auto form = open_form(ctx);
        apply(*form, a.boxes);
        const std::optional<analysis::GameSetup> setup = form->prepare_game();
        if (!setup) throw Stopped(analysis::kNoPositiveAllocation);
        SeededRandom random(a.seed ? *a.seed : clock_seed(ctx.clock().now()));
        const analysis::GameResult g = analysis::play_game(*setup, random, end, limit);
        const analysis::GameCharts charts = analysis::draw_game(g, mode, g.turns);
        // A chart message is reported but does not stop the command.
        if (charts.message) ctx.prompter().inform(*charts.message);
        if (!a.png.empty())
            write_png(analysis::stacked(charts), analysis::kGameChartWidth, 2 * analysis::kGameChartHeight, a.png);
        const auto& names = analysis::participant_names();
        if (ctx.options.json) {
            json out = form_json(*form);
            const auto& x = setup->allocations;
            // The allocations are re-ordered: names[0] takes x[3], and names[1..3] take x[0..2].
            out["allocations"] = {{names[0], x[3]}, {names[1], x[0]}, {names[2], x[1]}, {names[3], x[2]}};
            out["turns"] = g.turns;
            out["levels"] = g.levels;
            out["wealth"] = series_json({names.begin(), names.end()}, g.wealth);
            out["index"] = series_json({"证券 1", "证券 2", "证券 3"}, g.index);
            out["ranking"] = g.ranking;
            std::cout << json_text(out) << "\n";
            // This returns from the lambda only, skipping the text output.
            return;
        }
        std::cout << "回合\t" << g.turns << "\n";
        // Prints each of the four participants' last wealth value, so every wealth series must be
        // non-empty.
        for (size_t q = 0; q < 4; ++q) std::cout << names[q] << "\t" << general_format(g.wealth[q].back()) << "\n";
        for (const std::string& r : g.ranking) std::cout << r << "\n";
    });
}

struct GroupArgs {
    std::string code, lx;
    // code_given tells an absent --code apart from an empty one; only an absent one is refused
    // when --lx is also missing.
    int group = -1;
    bool code_given = false;
};

// A question answered No: the whole command is undone, the creation refresh included.
struct Declined : std::runtime_error {
    // Thrown inside db().command and caught outside it, where it becomes Stopped.
    Declined() : std::runtime_error("declined") {}
};

void print_groups(Context& ctx, analysis::Grouping& g) {
    tables::Database& db = ctx.session().db();
    const auto& groups = tables::table_def("groups");
    const auto& devision = tables::table_def("devision");
    // JSON reads both tables straight from the database in natural order. The text form uses the
    // Grouping's own row lists instead.
    if (ctx.options.json) {
        std::cout << json_text(json{{"groups", records_json(groups, db.select(groups, tables::kNaturalOrder))},
                                    {"devision", records_json(devision, db.select(devision, tables::kNaturalOrder))}})
                  << "\n";
        return;
    }
    std::cout << "当前组合及据代码划分\n";
    for (const analysis::GroupRow& r : g.groups())
        std::cout << r.code << "\t" << r.name << "\t" << r.lx << "\t" << r.group << "\n";
    std::cout << "\n据类型和期货期权品种的划分\n";
    for (const analysis::DevisionRow& r : g.devisions())
        std::cout << r.lx << "\t" << r.lxm << "\t" << r.code << "\t" << r.name << "\t" << r.group << "\n";
}

// Opens the grouping (its creation refresh), runs `action` on it and prints both tables.
void group_command(Context& ctx, const std::function<void(analysis::Grouping&)>& action) {
    shell::Session& s = ctx.session();
    try {
        s.db().command([&] {
            analysis::Grouping g(s.db(), s.lookups(), s.prompter());
            g.refresh();
            action(g);
            print_groups(ctx, g);
        });
    } catch (const Declined&) {
        // Only Declined is converted; any other exception passes through unchanged.
        throw Stopped(analysis::kGroupsReady);
    }
}

void set_group(analysis::Grouping& g, const GroupArgs& a) {
    // Without --lx the left table is searched by code, and the first matching row wins.
    if (a.lx.empty()) {
        for (const analysis::GroupRow& r : g.groups())
            if (r.code == a.code) return g.set_group(r, a.group);
        throw std::invalid_argument("当前组合中没有代码" + a.code);
    }
    // With --lx the right table is searched for that type and code. An absent --code searches for
    // the empty code.
    const std::string code = a.code_given ? a.code : "";
    for (const analysis::DevisionRow& r : g.devisions())
        if (r.lx == a.lx && r.code == code) return g.set_group(r, a.group);
    throw std::invalid_argument("分组表中没有类型" + a.lx + (code.empty() ? "" : "和代码" + code));
}

void add_group_commands(CLI::App& app, Context& ctx) {
    CLI::App* group = app.add_subcommand("group", "为投资组合优化分组")->require_subcommand(1);
    // list runs no action: it only refreshes and prints.
    group->add_subcommand("list", "两个分组表")->callback([&ctx] { group_command(ctx, [](auto&) {}); });
    group->add_subcommand("regen", "从持仓文件再生")->callback([&ctx] {
        group_command(ctx, [](analysis::Grouping& g) { g.regenerate(); });
    });
    group->add_subcommand("apply", "分组:由右确定左")->callback([&ctx] {
        group_command(ctx, [](analysis::Grouping& g) {
            // A refusal becomes Declined, which group_command turns into Stopped(kGroupsReady).
            if (!g.apply_right_to_left()) throw Declined();
        });
    });
    auto a = std::make_shared<GroupArgs>();
    CLI::App* set = group->add_subcommand("set", "改组号: --code C (左表), 或 --lx T [--code C] (右表)");
    CLI::Option* code = set->add_option("--code", a->code, "代码");
    set->add_option("--lx", a->lx, "类型码");
    set->add_option("--group", a->group, "组号 0, 1, 2 或 3")->required();
    set->callback([&ctx, a, code] {
        // Read inside the callback because the count is known only once parsing is done.
        a->code_given = code->count() > 0;
        if (a->lx.empty() && !a->code_given) throw std::invalid_argument("需要--code或--lx");
        // The group number is checked before any database work.
        analysis::checked_group(a->group);
        group_command(ctx, [a](analysis::Grouping& g) { set_group(g, *a); });
    });
}

struct StatsArgs {
    analysis::StatsChoice choice;
    // from is a 1-based row of the grid.
    std::optional<size_t> from;
    std::string out;
};

void check_choice(const analysis::StatsChoice& c) {
    // Each of kind, content and profit must be 0 to 3.
    for (int v : {c.kind, c.content, c.profit})
        if (v < 0 || v > 3) throw std::invalid_argument("--kind, --content和--profit只能是0, 1, 2或3");
}

json chart_json(const analysis::StatsChoice& c, analysis::Statistics& st) {
    const auto chart = analysis::chart_of(c);
    // Returns null when chart_of finds no chart for this choice. Otherwise it builds two series,
    // and a missing bar value becomes null.
    if (!chart) return nullptr;
    const analysis::ChartData d = st.chart_bars(c, *chart);
    json series = json::array();
    for (size_t s = 0; s < 2; ++s) {
        json values = json::array();
        for (const auto& v : d.values[s]) values.push_back(v ? json(*v) : json(nullptr));
        series.push_back({{"title", chart->series[s].title}, {"values", values}});
    }
    return {{"title", chart->title}, {"labels", d.labels}, {"series", series}};
}

// Opens the statistics (the recalculation first) and runs `body` in the same command; a
// question answered No undoes the whole command.
void stats_command(Context& ctx, const analysis::StatsChoice& c,
                   const std::function<void(analysis::Statistics&)>& body) {
    // The choice is checked before the session is opened.
    check_choice(c);
    shell::Session& s = ctx.session();
    try {
        s.db().command([&] {
            analysis::Statistics st(s.db(), s.holdings(), s.prompter(), s.clock());
            st.open();
            body(st);
        });
    } catch (const Declined&) {
        // The declined question ends the command with an empty stop message.
        throw Stopped("");
    }
}

// The grid's rows are printed as they come, never held whole.
void show_stats(Context& ctx, analysis::Statistics& st, const analysis::StatsChoice& c) {
    const std::string grid = analysis::build_sql(c).grid;
    // The text form streams rows straight from the grid query. JSON adds a chart only for kind 0
    // or 1, and otherwise writes a null chart.
    if (!ctx.options.json) return print_query_rows(ctx.session().db(), grid);
    json fields = json::object();
    fields["chart"] = c.kind <= 1 ? chart_json(c, st) : json(nullptr);
    print_json_with_rows(std::move(fields), "grid", ctx.session().db(), grid);
}

void stats_report(analysis::Statistics& st, const StatsArgs& a) {
    const tables::QueryResult grid = st.grid(a.choice);
    // The accepted range is 1..max(rows, 1), so with an empty grid --from 1 still passes, and
    // current becomes 0.
    if (a.from && (*a.from < 1 || *a.from > std::max<size_t>(grid.rows.size(), 1)))
        throw std::invalid_argument("--from应在1到" + std::to_string(grid.rows.size()) + "之间");
    // For example, with 10 rows, --from 3 gives current 2, and no --from gives 9, the last row.
    const size_t current = a.from ? *a.from - 1 : (grid.rows.empty() ? 0 : grid.rows.size() - 1);
    const auto lines = st.report(a.choice, grid, current);
    if (!lines) {
        // A refused detail report (content 0) stops with its own message. Any other refusal is
        // treated as a declined question.
        if (a.choice.content == 0) throw Stopped(analysis::kDetailReportRefused);
        throw Declined();
    }
    // With --out the lines go to that file instead of standard output.
    if (!a.out.empty()) return write_report(a.out, *lines);
    for (const std::string& l : *lines) std::cout << l << "\n";
}

void add_stats_commands(CLI::App& app, Context& ctx) {
    // stats and stats report each get their own StatsArgs, so a --kind given before "report" is
    // not seen by the report.
    auto a = std::make_shared<StatsArgs>();
    auto choices = [](CLI::App* cmd, analysis::StatsChoice& c) {
        cmd->add_option("--kind", c.kind, "显示种类: 0 投资比例, 1 盈亏, 2 成交历史, 3 平仓记录");
        cmd->add_option("--content", c.content, "内容和方式: 0 详细记录, 1 按代码, 2 按类型, 3 按资金帐户");
        cmd->add_option("--profit", c.profit,
                        "盈亏类型: 0 总盈亏, 1 平仓盈亏, 2 浮动盈亏(减手续费), 3 浮动盈亏(按折扣率)");
    };
    CLI::App* stats = app.add_subcommand("stats", "投资组合和盈亏统计");
    choices(stats, a->choice);
    auto r = std::make_shared<StatsArgs>();
    CLI::App* report = stats->add_subcommand("report", "打印报告: 根据显示选择打印报告");
    choices(report, r->choice);
    report->add_option("--from", r->from, "起始记录: 表中第N行 (默认最后一行)");
    report->add_option("--out", r->out, "报告文件 (默认标准输出)");
    report->callback([&ctx, r] { stats_command(ctx, r->choice, [r](auto& st) { stats_report(st, *r); }); });
    stats->callback([&ctx, a, stats] {
        // Skipped when report was given, so only one statistics command runs.
        if (stats->got_subcommand("report")) return;
        stats_command(ctx, a->choice, [&ctx, a](auto& st) { show_stats(ctx, st, a->choice); });
    });
}

// With delimiter ',', "1,2,3" becomes three strings. The same options serve both optimise and
// simulate.
void add_optimise_options(CLI::App* cmd, OptimiseArgs& a) {
    cmd->add_option("--prd", a.prd, "取出参数: 预测和参数文件");
    cmd->add_option("--ini", a.ini, "假定初始价(%): a,b,c")->delimiter(',');
    cmd->add_option("--e0", a.e0, "证券0的预测期望价(%)");
    cmd->add_option("--e", a.e, "预测期望价(%): a,b,c")->delimiter(',');
    cmd->add_option("--d", a.d, "上下偏差(%): a,b,c")->delimiter(',');
    cmd->add_option("--cost", a.cost, "交易成本%: a,b,c")->delimiter(',');
    cmd->add_option("--margin", a.margin, "保证金比例%: a,b,c")->delimiter(',');
    cmd->add_option("--corr", a.corr, "相关系数: b12,b23[,b13]")->delimiter(',');
    for (size_t q = 0; q < 3; ++q)
        cmd->add_option("--p" + std::to_string(q + 1), a.players[q],
                        "玩家" + std::to_string(q + 1) + "的投资额: w,x,y,z")
            ->delimiter(',');
}

}  // namespace

void add_analysis_commands(CLI::App& app, Context& ctx) {
    auto a = std::make_shared<OptimiseArgs>();
    CLI::App* opt = app.add_subcommand("optimise", "投资组合优化 (电脑优化)");
    add_optimise_options(opt, *a);
    opt->add_option("--save", a->save, "参数存盘: 写入这个参数文件");
    // normalise is nested under optimise, and its four values are held in a shared vector that
    // outlives this function.
    auto values = std::make_shared<std::vector<std::string>>();
    CLI::App* norm = opt->add_subcommand("normalise", "归一化: 除以四个数之和，使四个比例之和为1");
    norm->add_option("row", *values, "w,x,y,z")->required()->delimiter(',');
    norm->callback([&ctx, values] { normalise_command(ctx, *values); });
    opt->callback([&ctx, a, opt] {
        // The optimise callback does nothing when normalise ran, so only one of the two commands
        // works.
        if (opt->got_subcommand("normalise")) return;
        optimise_command(ctx, *a);
    });

    add_group_commands(app, ctx);
    add_stats_commands(app, ctx);

    auto sim = std::make_shared<SimulateArgs>();
    CLI::App* game = app.add_subcommand("simulate", "投资模拟: 归一化, 电脑优化, 然后玩一局模拟投资游戏");
    add_optimise_options(game, sim->boxes);
    game->add_option("--seed", sim->seed, "随机数种子 (默认取自时钟)");
    game->add_option("--turns", sim->turns, "较量回合次数 (10-1000, 默认100)");
    game->add_option("--target", sim->target, "终级总金额(超过停止): 10000, 100000, 1000000, 10000000");
    game->add_flag("--linear", sim->linear, "线性绘图 (默认对数绘图)");
    game->add_option("--png", sim->png, "把两个图画到这个PNG文件 (650 × 470)");
    game->callback([&ctx, sim] { simulate_command(ctx, *sim); });
}

}  // namespace durafin::cli
