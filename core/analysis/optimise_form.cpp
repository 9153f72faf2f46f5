/*
 * Turns the optimisation window's inputs into a search and reports its outcome in per mille.
 * current_allocation reads open positions from kCurrentSql, looks up each code's group and sums
 * signed costs per group; recompute_current copies those sums into player 1's row. The setters
 * keep forecast_ consistent: a new b12 or b23 refills b13_list_ and resets b13, and a successful
 * load refills the list and rebuilds the joint table. optimise reads player 1's row as the current
 * risky ratios cur_, runs the search, and turns the result into per-mille suggestions and money
 * amounts scaled by the current total; game_setup packages that run for a game.
 */
#include "core/analysis/optimise_form.h"

#include <cmath>

#include "core/analysis/grouping.h"
#include "core/common/numbers.h"
#include "core/tables/local_sql.h"

namespace durafin::analysis {

namespace {

// Open positions and pending orders by code. A short position counts against its group and
// each holding in its account's currency; `total` is the amount moved money is scaled by.
constexpr const char* kCurrentSql =
    "select code,sum(cost2*zk_rate*birate*(case when bs=-1 then -1 else 1 end)) as cost,\n"
    " sum(cost2*zk_rate*birate) as total\n"
    "from tr2.dbf\n"
    "where (wth='' or (wth>'0' and wth<'999999')) and lx<>'zzc' and lx<>'zzz'\n"
    "group by code\n"
    "order by code";

struct GroupOfCode {
    int group;
    std::string name;
};

// The group of a code; a code without a record, or with a group outside 0..3, counts where
// a new record would put it.
GroupOfCode group_of(tables::Database& db, const std::string& code) {
    // With several records for one code, the earliest inserted one decides.
    SQLite::Statement& st =
        db.statement("SELECT \"Group\", \"Name\", \"Lx\" FROM groups WHERE \"Code\" = ? ORDER BY rowid");
    st.bind(1, code);
    // Without a record there is no type to pass, so the default comes from the code alone.
    if (!st.executeStep()) return {default_group(code, ""), ""};
    const int g = st.getColumn(0).getInt();
    const std::string name = st.getColumn(1).getString();
    // Falling back here keeps every returned group within 0..3, which current_allocation relies on
    // to index its four-element arrays.
    if (g < 0 || g > 3) return {default_group(code, st.getColumn(2).getString()), name};
    return {g, name};
}

}  // namespace

CurrentAllocation current_allocation(tables::Database& db) {
    CurrentAllocation a;
    const tables::QueryResult r = tables::run_query(db, kCurrentSql);
    double total = 0;
    for (size_t i = 0; i < r.rows.size(); ++i) {
        const GroupOfCode g = group_of(db, r.text(i, "code"));
        const size_t k = static_cast<size_t>(g.group);
        // The cost is signed and the total is not: a long 100 and a short 40 in one group give a
        // sum of 60 but add 140 to the total.
        a.sums[k] += r.number(i, "cost");
        total += r.number(i, "total");
        // A group's name comes from the first code, in code order, whose record has a non-empty
        // name.
        if (a.names[k].empty()) a.names[k] = g.name;
    }
    a.total = static_cast<float>(total);
    for (size_t k = 0; k < 4; ++k) a.headers[k] = a.names[k] + "等";
    return a;
}

// Each entry is divided by the sum of absolute values, then rounded half-even, so signs survive:
// {1,1,1,0} gives 333 each (999 in all), and {0,-1,1,0} gives -500 and 500.
std::optional<std::array<double, 4>> normalised(const std::array<double, 4>& row) {
    double s = 0;
    for (double v : row) s += std::fabs(v);
    if (s == 0) return std::nullopt;
    std::array<double, 4> out{};
    for (size_t k = 0; k < 4; ++k) out[k] = static_cast<double>(round_half_even(row[k] * 1000 / s));
    return out;
}

// The list and table are built from the built-in forecast first, so they stand when the file is
// absent or refused; a successful load builds them again.
OptimiseForm::OptimiseForm(tables::Database& db, Prompter& prompter, std::filesystem::path folder)
    : db_(db), prompter_(prompter) {
    refill_b13();
    rebuild_table();
    const std::filesystem::path file = folder / kDefaultParameterFile;
    if (std::filesystem::exists(file)) load(file);
    recompute_current();
}

void OptimiseForm::rebuild_table() {
    const auto b12 = correlation_value(forecast_.b12), b23 = correlation_value(forecast_.b23),
               b13 = correlation_value(forecast_.b13);
    // Without three parsable correlations or a matching case, the table stays empty.
    const CoinCase* c = b12 && b23 && b13 ? find_coin_case(*b12, *b23, *b13) : nullptr;
    table_ = c ? joint_table(*c) : JointTable{};
}

void OptimiseForm::refill_b13() {
    b13_list_ = b13_choices(*correlation_value(forecast_.b12), *correlation_value(forecast_.b23));
}

// Groups are numbered 1 to 3 here, stored at group − 1.
void OptimiseForm::set_ini(int group, int value) { forecast_.ini[static_cast<size_t>(group - 1)] = value; }
void OptimiseForm::set_e0(int value) { forecast_.e0 = value; }

bool OptimiseForm::set_e(int group, int value) {
    // The new value is paired with the stored partner, so the check sees the pair as it would be:
    // with e 10, set_d(g, 12) is refused and both stay.
    return set_expectation(group, value, forecast_.d[static_cast<size_t>(group - 1)]);
}

bool OptimiseForm::set_d(int group, int value) {
    return set_expectation(group, forecast_.e[static_cast<size_t>(group - 1)], value);
}

bool OptimiseForm::set_expectation(int group, int e, int d) {
    if (d >= e) {
        prompter_.inform(kDeviationTooLarge);
        return false;
    }
    forecast_.e[static_cast<size_t>(group - 1)] = e;
    forecast_.d[static_cast<size_t>(group - 1)] = d;
    return true;
}

void OptimiseForm::set_cost(int group, const std::string& text) {
    // Parsing comes first, so a text that makes it throw leaves the stored text unchanged.
    cost_percent(text);
    forecast_.cost[static_cast<size_t>(group - 1)] = text;
}

void OptimiseForm::set_margin(int group, const std::string& text) {
    margin_percent(text);
    forecast_.margin[static_cast<size_t>(group - 1)] = text;
}

namespace {

std::string checked_correlation(const std::string& text) {
    if (!correlation_value(text)) throw std::invalid_argument("相关系数只能是-1,-0.5,0,0.5或1: " + text);
    return text;
}

}  // namespace

void OptimiseForm::set_b12(const std::string& text) {
    // b13 is reset because its old value may not be among the choices the new pair allows.
    forecast_.b12 = checked_correlation(text);
    refill_b13();
    forecast_.b13 = b13_list_.front();
    b13_enabled_ = true;
}

void OptimiseForm::set_b23(const std::string& text) {
    forecast_.b23 = checked_correlation(text);
    refill_b13();
    forecast_.b13 = b13_list_.front();
    b13_enabled_ = true;
}

void OptimiseForm::set_b13(const std::string& text) {
    const auto v = correlation_value(text);
    for (const std::string& choice : b13_list_)
        if (v && correlation_value(choice) == v) {
            forecast_.b13 = choice;
            return;
        }
    throw std::invalid_argument("证券1与证券3之间的相关系数不可选: " + text);
}

bool OptimiseForm::normalise(int player) {
    auto& row = players[static_cast<size_t>(player)];
    const auto n = normalised(row);
    if (!n) {
        prompter_.inform("");
        return false;
    }
    row = *n;
    return true;
}

std::optional<std::array<int, 4>> OptimiseForm::computer() const {
    if (!result_) return std::nullopt;
    std::array<int, 4> out{};
    // Cut towards zero: 0.3339 shows as 333.
    for (size_t k = 0; k < 4; ++k) out[k] = per_mille(result_->y[k]);
    return out;
}

bool OptimiseForm::optimise() {
    const Model m = model_of(forecast_);
    // Player 1's row in per mille before its ratios are read, so that typed amounts give the
    // current ratios and player 1 equals them exactly afterwards.
    if (const auto row = normalised(players[0])) players[0] = *row;
    // Per mille becomes a ratio, so 400 gives 0.4; group 0 is not read.
    for (size_t k = 0; k < 3; ++k) cur_[k] = players[0][k + 1] / 1000;
    // table_ now shows the table the model used, and optimise disables b13 until b12 or b23
    // changes.
    b13_enabled_ = false;
    table_ = m.p;
    model_ = m;
    result_ = analysis::optimise(m, cur_);
    if (!result_) {
        // No old suggestions remain beside a failed search.
        suggest_ = {};
        amounts_ = {};
        prompter_.inform(kNoPositiveAllocation);
        return false;
    }
    normalise(0);
    const std::array<int, 4> y = *computer();
    for (size_t k = 0; k < 4; ++k) {
        // The computer's per mille less player 1's, then scaled by the total: 500 against 300 with
        // a total of 20000 gives 200 and an amount of 4000.
        suggest_[k] = y[k] - static_cast<int>(std::trunc(players[0][k]));
        amounts_[k] = round_half_even(suggest_[k] * static_cast<double>(current_.total) * 0.001);
    }
    return true;
}

std::optional<GameSetup> OptimiseForm::prepare_game() {
    // A row of zeros stays as it is.
    for (int p = 0; p < 3; ++p) normalise(p);
    if (!optimise()) return std::nullopt;
    return game_setup();
}

std::optional<GameSetup> OptimiseForm::game_setup() const {
    if (!result_ || !model_) return std::nullopt;
    GameSetup g;
    g.model = *model_;
    g.cur = cur_;
    for (size_t q = 0; q < 3; ++q)
        for (size_t k = 0; k < 4; ++k) g.allocations[q][k] = players[q][k] / 1000;
    // The computer's ratios unrounded, not as the boxes show them.
    g.allocations[3] = result_->y;
    return g;
}

void OptimiseForm::recompute_current() {
    current_ = current_allocation(db_);
    // The typed row 1 is replaced by the current sums.
    players[0] = current_.sums;
    normalise(0);
}

void OptimiseForm::save(const std::filesystem::path& file) const { write_parameter_file(file, forecast_); }

bool OptimiseForm::load(const std::filesystem::path& file) {
    try {
        // forecast_ is assigned only when reading succeeds, so either fault leaves it and the
        // table untouched.
        forecast_ = read_parameter_file(file);
    } catch (const DeviationFault&) {
        prompter_.inform(kDeviationTooLarge);
        return false;
    } catch (const FileFault&) {
        prompter_.inform(bad_parameter_file(file.filename().string()));
        return false;
    }
    refill_b13();
    rebuild_table();
    return true;
}

}  // namespace durafin::analysis
