// The forecast's coin assignments and joint tables, the choices of the third correlation,
// normalising player rows, the optimisation against a brute-force search, the parameter
// files and the account's current allocation by group.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <tuple>

#include "core/analysis/forecast.h"
#include "core/analysis/grouping.h"
#include "core/analysis/optimise_form.h"
#include "core/analysis/optimiser.h"
#include "support/book.h"

namespace durafin::analysis {
namespace {

// Adds all 27 cells of a joint table, so that a table's probabilities can be checked to total 1.
double sum(const JointTable& p) {
    double s = 0;
    for (auto& a : p)
        for (auto& b : a)
            for (double v : b) s += v;
    return s;
}

// The correlation of two groups' levels under a table (each level has variance 1/2).
double correlation(const JointTable& p, int g1, int g2) {
    // Levels 0, 1, 2 are centred to -1, 0, 1 by subtracting 1, so this sum is the covariance when
    // the mean level is 1.
    double cov = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l) {
                const int lv[3] = {i, j, l};
                cov += p[i][j][l] * (lv[g1] - 1) * (lv[g2] - 1);
            }
    // With the marginal 1/4, 1/2, 1/4 the centred level is ±1 with 1/4 each, so its variance is
    // 1/4 + 1/4 = 0.5; dividing by it turns covariance into correlation.
    return cov / 0.5;
}

// Counts the distinct letters a to f used across a case's group expressions; every other character
// is skipped, so a coin used by several groups counts once.
int distinct_coins(const CoinCase& c) {
    std::set<char> coins;
    for (const char* g : c.groups)
        for (const char* t = g; *t; ++t)
            if (*t >= 'a' && *t <= 'f') coins.insert(*t);
    return static_cast<int>(coins.size());
}

// For each of the 45 cases: the table totals 1, reproduces the case's three correlations and coin
// count, and keeps the 1/4, 1/2, 1/4 marginal.
TEST(CoinCases, EveryTableAddsUpToOneAndHasItsCorrelations) {
    ASSERT_EQ(coin_cases().size(), 45u);
    for (const CoinCase& c : coin_cases()) {
        SCOPED_TRACE(std::to_string(c.b12) + " " + std::to_string(c.b23) + " " + std::to_string(c.b13));
        const JointTable p = joint_table(c);
        EXPECT_DOUBLE_EQ(sum(p), 1);
        EXPECT_DOUBLE_EQ(correlation(p, 0, 1), c.b12);
        EXPECT_DOUBLE_EQ(correlation(p, 1, 2), c.b23);
        EXPECT_DOUBLE_EQ(correlation(p, 0, 2), c.b13);
        EXPECT_EQ(distinct_coins(c), c.coins);
        // Each group alone is low, middle, high with 1/4, 1/2, 1/4.
        double low1 = 0, mid2 = 0;
        // low1 sums group 1 at level 0 over the other two groups; mid2 sums group 2 at level 1
        // over groups 1 and 3.
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l) low1 += p[0][j][l], mid2 += p[j][1][l];
        EXPECT_DOUBLE_EQ(low1, 0.25);
        EXPECT_DOUBLE_EQ(mid2, 0.5);
    }
}

// Every b12, b23 pair from correlation_values with every b13 string offered for it must form
// exactly the set of coin cases, with no extra or missing triple.
TEST(CoinCases, TheOfferedTriplesAreExactlyTheCases) {
    std::set<std::tuple<double, double, double>> offered, cases;
    for (double b12 : correlation_values())
        for (double b23 : correlation_values())
            for (const std::string& b13 : b13_choices(b12, b23)) offered.insert({b12, b23, *correlation_value(b13)});
    for (const CoinCase& c : coin_cases()) cases.insert({c.b12, c.b23, c.b13});
    EXPECT_EQ(offered, cases);
    // Opposite extremes leave a single b13, an independent pair leaves all five values, and b12 =
    // b23 = 0.5 leaves 0, 0.5 and 1.
    EXPECT_EQ(b13_choices(1, -1), std::vector<std::string>{"-1"});
    EXPECT_EQ(b13_choices(0.5, 0.5), (std::vector<std::string>{"0", "0.5", "1"}));
    EXPECT_EQ(b13_choices(0, 0), (std::vector<std::string>{"-1", "-0.5", "0", "0.5", "1"}));
}

// With all correlations 0 each cell is the product of three marginals, e.g. 1/4 × 1/4 × 1/4 = 1/64
// for all low.
TEST(CoinCases, IndependentAndFullyCorrelatedTables) {
    const JointTable zero = joint_table(*find_coin_case(0, 0, 0));
    const double single[3] = {0.25, 0.5, 0.25};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l) EXPECT_DOUBLE_EQ(zero[i][j][l], single[i] * single[j] * single[l]);
    EXPECT_DOUBLE_EQ(zero[0][0][0], 1.0 / 64);
    // With all correlations 1 the three levels always agree: the diagonal holds 1/4, 1/2, 1/4.
    const JointTable one = joint_table(*find_coin_case(1, 1, 1));
    EXPECT_DOUBLE_EQ(one[0][0][0], 0.25);
    EXPECT_DOUBLE_EQ(one[2][2][2], 0.25);
    EXPECT_DOUBLE_EQ(one[1][1][1], 0.5);
    // What remains after taking the three diagonal cells from the total is zero.
    EXPECT_DOUBLE_EQ(sum(one) - one[0][0][0] - one[1][1][1] - one[2][2][2], 0);
    // All three at 0.5 share one coin: four coins, so no cell is finer than 1/16.
    const JointTable half = joint_table(*find_coin_case(0.5, 0.5, 0.5));
    EXPECT_DOUBLE_EQ(half[0][0][0], 1.0 / 16);
}

// Rows are scaled so their absolute values add to 1000, e.g. 3000000, 1000000, 0, -1000000 has
// absolute sum 5000000 and gives 600, 200, 0, -200.
TEST(Normalising, RowsAddUpToAThousandWithHalvesToEven) {
    struct Case {
        std::array<double, 4> in, out;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, {250, 250, 250, 250}},
        {{-200, 0, 0, 200}, {-500, 0, 0, 500}},
        {{0, 0, 400, 600}, {0, 0, 400, 600}},
        {{1, 1, 1, 13}, {62, 62, 62, 812}},    // 62.5 and 812.5 go to the even neighbour
        {{5, 5, 3, 3}, {312, 312, 188, 188}},  // 312.5 down, 187.5 up
        {{0.5, 0, 0, 1.5}, {250, 0, 0, 750}},
        {{3000000, 1000000, 0, -1000000}, {600, 200, 0, -200}},
    };
    for (const Case& c : cases) EXPECT_EQ(*normalised(c.in), c.out);
    // A row of zeros has no scale and yields no result.
    EXPECT_FALSE(normalised({0, 0, 0, 0}));
}

Model model(Forecast f) { return model_of(f); }

// Group 1 gets the given expectation and deviation; groups 2 and 3 stay at 100 with deviations 30
// and 40, and all correlations are 0.
Forecast flat(int e1, int d1) {
    Forecast f;
    f.b12 = f.b23 = f.b13 = "0";
    f.e = {e1, 100, 100};
    f.d = {d1, 30, 40};
    return f;
}

TEST(Optimiser, EdgeCasesOfTheForecast) {
    const std::array<double, 3> cur{0, 0, 0};
    // No expected gain anywhere: all riskless.
    auto r = optimise(model(flat(100, 20)), cur);
    ASSERT_TRUE(r);
    EXPECT_EQ(per_mille(r->y[0]), 1000);
    EXPECT_EQ(per_mille(r->y[1]), 0);
    // Group 1 gains on average, the others not: all in group 1.
    r = optimise(model(flat(115, 20)), cur);
    ASSERT_TRUE(r);
    EXPECT_EQ((std::array<int, 4>{per_mille(r->y[0]), per_mille(r->y[1]), per_mille(r->y[2]), per_mille(r->y[3])}),
              (std::array<int, 4>{0, 1000, 0, 0}));
    // Leverage 2 and a low price of 40: the low outcome leaves 1 - 1.2 x.
    Forecast f = flat(100, 60);
    f.margin[0] = "50";
    const Model m = model(f);
    // Outcome {0, 1, 1} puts group 1 low and the others in the middle: holding 0.5 leaves 1 - 0.6
    // = 0.4.
    EXPECT_DOUBLE_EQ(final_wealth(m, {0.5, 0.5, 0, 0}, cur, {0, 1, 1}), 1 - 1.2 * 0.5);
    // At 5/6 the loss is 1.2 × 5/6 = 1, leaving nothing.
    EXPECT_NEAR(final_wealth(m, {1.0 / 6, 5.0 / 6, 0, 0}, cur, {0, 1, 1}), 0, 1e-15);
    // 0.875 would leave 1 - 1.05 < 0 and 1 would leave -0.2, so no expected log exists; 0.8125
    // leaves 0.025 and has one.
    EXPECT_FALSE(expected_log2(m, {0.125, 0.875, 0, 0}, cur));
    EXPECT_FALSE(expected_log2(m, {0, 1, 0, 0}, cur));
    EXPECT_TRUE(expected_log2(m, {0.1875, 0.8125, 0, 0}, cur));
    const auto best = optimise(m, cur);
    ASSERT_TRUE(best);
    // The optimum stays below the point where the low outcome wipes out the wealth.
    EXPECT_LT(best->y[1], 5.0 / 6);
    // Nothing keeps the wealth positive when the riskless group is worth nothing.
    Forecast none = flat(100, 99);
    // The riskless group gets no return, and every other group can lose 99 % at leverage 10.
    none.e0 = 0;
    none.d = {99, 99, 99};
    none.margin = {"10", "10", "10"};
    EXPECT_FALSE(optimise(model(none), cur));
}

TEST(Optimiser, TradingCostIsChargedOnTheChange) {
    Forecast f = flat(100, 20);
    f.cost = {"1", "0", "0"};
    const Model m = model(f);
    // Moving from 300 per mille to 500 in group 1 costs 1 % of 0.2 whatever the outcome.
    const double w = final_wealth(m, {0.5, 0.5, 0, 0}, {0.3, 0, 0}, {1, 1, 1});
    EXPECT_NEAR(w, 1 - 0.01 * 0.2, 1e-15);
}

// The best point of a grid of spacing `step` over the allowed region.
std::pair<Allocation, double> brute_force(const Model& m, const std::array<double, 3>& cur, double step) {
    // The start of -1e300 lets the first feasible grid point win.
    std::pair<Allocation, double> best{{}, -1e300};
    // A step of 0.02 gives n = 100 intervals across [-1, 1] for each risky group.
    const int n = static_cast<int>(std::lround(2 / step));
    for (int a = 0; a <= n; ++a)
        for (int b = 0; b <= n; ++b)
            for (int c = 0; c <= n; ++c) {
                const double x1 = -1 + a * step, x2 = -1 + b * step, x3 = -1 + c * step;
                // The riskless share takes what the absolute risky shares leave, so the four
                // absolute values add to 1; points needing a negative share beyond rounding are
                // skipped.
                const double x0 = 1 - std::fabs(x1) - std::fabs(x2) - std::fabs(x3);
                if (x0 < -1e-12) continue;
                // Tiny negative x0 from rounding is clamped to 0 for the evaluation only.
                const auto g = expected_log2(m, {std::max(x0, 0.0), x1, x2, x3}, cur);
                if (g && *g > best.second) best = {{x0, x1, x2, x3}, *g};
            }
    return best;
}

TEST(Optimiser, AgreesWithABruteForceGrid) {
    Forecast leveraged;
    leveraged.margin = {"50", "100", "20"};
    leveraged.cost = {"0.5", "0", "1"};
    leveraged.b12 = "-0.5", leveraged.b23 = "0", leveraged.b13 = "0.5";
    Forecast shorting = flat(80, 20);
    // The default forecast, one with leverage, costs and mixed correlations, and one whose group 1
    // is expected to fall.
    for (const Forecast& f : {Forecast(), leveraged, shorting}) {
        const Model m = model(f);
        // A non-zero current allocation makes trading costs count in every case.
        const std::array<double, 3> cur{0.1, 0.2, 0.3};
        const auto r = optimise(m, cur);
        ASSERT_TRUE(r);
        const double step = 0.02;
        const auto [x, g] = brute_force(m, cur, step);
        // Nothing on the grid beats the search by more than a grid step's worth, and the
        // search's point lies within a step of the grid's best.
        EXPECT_GE(r->expected_log2, g - 1e-4);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(r->y[k], x[k], step + 0.002) << k;
        // The value the search reports is the value of its own point.
        EXPECT_NEAR(*expected_log2(m, r->y, cur), r->expected_log2, 1e-12);
    }
}

TEST(Optimiser, ShortsAFallingGroup) {
    // Expectation 80 against a price of 100 makes group 1 fall on average, so it is shorted, with
    // the absolute shares still adding to 1.
    const auto r = optimise(model(flat(80, 20)), {0, 0, 0});
    ASSERT_TRUE(r);
    EXPECT_LT(r->y[1], 0);
    EXPECT_NEAR(std::fabs(r->y[0]) + std::fabs(r->y[1]) + std::fabs(r->y[2]) + std::fabs(r->y[3]), 1, 1e-12);
}

// Parameter files and the form.
class OptimiseFormTest : public ::testing::Test {
protected:
    test::Book b;
    ScriptedPrompter p;

    // Some cash, so that player 1's row is not empty.
    void SetUp() override {
        tables::Tr2Row cash;
        // One cash row of 1000 gives player 1's row a non-zero total.
        cash.code = cash.lx = "xj", cash.cost2 = 1000, cash.bs = 1;
        tables::save_row(*b.db, cash);
    }

    std::filesystem::path write(const std::string& name, const std::vector<std::string>& lines) {
        const auto path = b.dir.path() / name;
        std::ofstream out(path);
        // Lines end in CR LF, the form the parameter files are read in.
        for (const auto& l : lines) out << l << "\r\n";
        return path;
    }
};

TEST_F(OptimiseFormTest, DefaultsWithoutAFileAndTheLevelLabels) {
    OptimiseForm form(*b.db, p, b.dir.path());
    // Labels read low/middle/high as e - d, e, e + d, e.g. 95/115/135 from expectation 115 and
    // deviation 20.
    EXPECT_EQ(form.level_label(0), "100/100/100");
    EXPECT_EQ(form.level_label(1), "95/115/135");
    EXPECT_EQ(form.level_label(2), "60/117/174");
    EXPECT_EQ(form.level_label(3), "58/116/174");
    // The default b12 = b23 = 0.5 leave 0, 0.5 and 1 for b13, and 0.5 is chosen.
    EXPECT_EQ(form.b13_list(), (std::vector<std::string>{"0", "0.5", "1"}));
    EXPECT_EQ(form.forecast().b13, "0.5");
    EXPECT_TRUE(p.all_used());
}

TEST_F(OptimiseFormTest, FileRoundTrip) {
    OptimiseForm form(*b.db, p, b.dir.path());
    form.set_ini(2, 90);
    form.set_e0(103);
    EXPECT_TRUE(form.set_e(1, 130));
    EXPECT_TRUE(form.set_d(3, 10));
    form.set_cost(2, "0.25");
    form.set_margin(3, "3.5");
    // b12 = 1 with b23 = 0.5 leaves only 0.5; moving b23 to -0.5 then forces b13 to -0.5.
    form.set_b12("1");
    EXPECT_EQ(form.b13_list(), std::vector<std::string>{"0.5"});
    EXPECT_EQ(form.forecast().b13, "0.5");
    form.set_b23("-0.5");
    EXPECT_EQ(form.b13_list(), std::vector<std::string>{"-0.5"});
    const auto file = b.dir.path() / "mine.prd";
    form.save(file);
    OptimiseForm other(*b.db, p, b.dir.path());
    ASSERT_TRUE(other.load(file));
    // A saved file loaded into a second form gives back the same 25 lines.
    EXPECT_EQ(other.forecast().lines(), form.forecast().lines());
    EXPECT_EQ(form.forecast().lines(),
              (std::vector<std::string>{"100", "100", "90", "100",  "103",  "130",  "117", "116", "0",
                                        "20",  "57",  "10", "0",    "0",    "0.25", "0",   "100", "100",
                                        "100", "3.5", "1",  "-0.5", "-0.5", "0",    "0"}));
    // default.prd of the folder is loaded at creation.
    form.save(b.dir.path() / kDefaultParameterFile);
    // A form created in a folder holding the default parameter file starts from that file.
    OptimiseForm third(*b.db, p, b.dir.path());
    EXPECT_EQ(third.forecast().lines(), form.forecast().lines());
    EXPECT_TRUE(p.all_used());
}

TEST_F(OptimiseFormTest, EachBadFileLeavesEverythingAsItWas) {
    const std::vector<std::string> good = Forecast().lines();
    struct Bad {
        size_t line;  // 1-based; 0: drop the last line
        std::string text;
        bool deviation = false;
    };
    const Bad cases[] = {
        {0, ""},     {2, "abc"}, {6, "115.5"}, {10, ""},        {14, "-1"},        {18, "0"},         {19, "x"},
        {21, "0.3"}, {23, "-1"}, {24, "a"},    {6, "20", true}, {10, "115", true}, {12, "200", true},
    };
    OptimiseForm form(*b.db, p, b.dir.path());
    const auto before = form.forecast().lines();
    for (const Bad& c : cases) {
        // Each case alters one line of a good file, or drops its last line, so any rejection is
        // caused by that line alone.
        std::vector<std::string> lines = good;
        if (c.line == 0) lines.pop_back();
        else lines[c.line - 1] = c.text;
        SCOPED_TRACE(std::to_string(c.line) + " " + c.text);
        const auto file = write("bad.prd", lines);
        // A deviation not below its expectation gets its own message; every other fault names the
        // file.
        p.expect_message(c.deviation ? kDeviationTooLarge : bad_parameter_file("bad.prd"));
        EXPECT_FALSE(form.load(file));
        EXPECT_EQ(form.forecast().lines(), before);
        EXPECT_TRUE(p.all_used());
    }
    p.expect_message(bad_parameter_file("none.prd"));
    EXPECT_FALSE(form.load(b.dir.path() / "none.prd"));
    // A faulty default.prd at creation: its message and the built-in forecast.
    std::vector<std::string> lines = good;
    lines[4] = "";
    write(kDefaultParameterFile, lines);
    p.expect_message(bad_parameter_file(kDefaultParameterFile));
    OptimiseForm fresh(*b.db, p, b.dir.path());
    EXPECT_EQ(fresh.forecast().lines(), good);
    EXPECT_TRUE(p.all_used());
}

TEST_F(OptimiseFormTest, TypedAmountsOfPlayerOneAreItsCurrentRatios) {
    OptimiseForm form(*b.db, p, b.dir.path());
    form.set_cost(1, "1");
    // Absolute sum 5000: 3000, 1000, 0, -1000 become 600, 200, 0, -200 per mille, and groups 1 to
    // 3 give the current ratios 0.2, 0, -0.2.
    form.players[0] = {3000, 1000, 0, -1000};
    form.players[2] = {1, 1, 1, 1};
    const auto setup = form.prepare_game();
    ASSERT_TRUE(setup);
    EXPECT_EQ(form.players[0], (std::array<double, 4>{600, 200, 0, -200}));
    EXPECT_EQ(setup->cur, (std::array<double, 3>{0.2, 0, -0.2}));
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(setup->allocations[0][k + 1], setup->cur[k]);
    // Player 3's 1, 1, 1, 1 becomes a quarter in each group.
    EXPECT_EQ(setup->allocations[2], (Allocation{0.25, 0.25, 0.25, 0.25}));
    EXPECT_TRUE(p.all_used());
}

TEST_F(OptimiseFormTest, DeviationNotBelowTheExpectationIsRefused) {
    OptimiseForm form(*b.db, p, b.dir.path());
    p.expect_message(kDeviationTooLarge);
    // A deviation of 115 equals the expectation 115 and is refused, as is lowering group 2's
    // expectation to its deviation of 57; both leave the old value and 114 is accepted.
    EXPECT_FALSE(form.set_d(1, 115));
    EXPECT_EQ(form.forecast().d[0], 20);
    p.expect_message(kDeviationTooLarge);
    EXPECT_FALSE(form.set_e(2, 57));
    EXPECT_EQ(form.forecast().e[1], 117);
    EXPECT_TRUE(form.set_d(1, 114));
    EXPECT_THROW(form.set_b13("-1"), std::invalid_argument);  // b12 = b23 = 0.5 offer 0, 0.5 and 1
    form.set_b13("1");
    EXPECT_EQ(form.forecast().b13, "1");
    EXPECT_TRUE(p.all_used());
}

TEST(OptimiseFormEmpty, PlayerRowOfAnEmptyBookShowsTheEmptyMessage) {
    test::Book b;
    ScriptedPrompter p;
    // An empty book shows one message, an empty string, while the form is built.
    p.expect_message("");
    OptimiseForm form(*b.db, p, b.dir.path());
    EXPECT_EQ(form.players[0], (std::array<double, 4>{0, 0, 0, 0}));
    // Groups without holdings get only the suffix 等 as their header.
    EXPECT_EQ(form.current().headers, (std::array<std::string, 4>{"等", "等", "等", "等"}));
    EXPECT_TRUE(p.all_used());
}

// A small book: cash, two stocks (one a short), a future in a foreign-currency account.
class CurrentAllocationTest : public OptimiseFormTest {
protected:
    void SetUp() override {
        row("", "xj", "xj", "现金", 10000, 1, 1, 1);
        row("", "600000", "a", "浦发银行", 30000, 0.8, 1, 1);
        row("", "600001", "a", "邯郸钢铁", 5000, 0.8, 1, -1);
        // Exchange rate 7.5 makes this future worth 2000 × 7.5 = 15000.
        row("", "IF01", "f", "股指", 2000, 1, 7.5, 1);
        row("12", "600000", "a", "浦发银行", 1000, 1, 1, 1);       // a pending order counts
        row("P2026121109", "600002", "a", "已卖", 9000, 1, 1, 1);  // a closed lot does not
        row("###", "zzc", "zzc", "市价总值", 99999, 1, 1, 1);
        test::add_row(*b.db, "lx", {{"Lx", "a"}, {"Lxm", "A股"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "lx", {{"Lx", "f"}, {"Lxm", "期货"}, {"Bzj_rate", "0.1"}});
    }
    void row(const std::string& wth, const std::string& code, const std::string& lx, const std::string& name,
             double cost2, double zk, double birate, int bs) {
        tables::Tr2Row r;
        r.wth = wth, r.code = code, r.lx = lx, r.name = name, r.cost2 = cost2, r.zk_rate = zk, r.birate = birate;
        r.bs = bs, r.qsdm = lx == "zzc" ? "zzc" : "01";
        tables::save_row(*b.db, r);
    }
};

TEST_F(CurrentAllocationTest, SumsByGroupWithShortsAndCurrencies) {
    reference::StockList stocks(*b.db);
    reference::Lookups lookups(*b.db, p, stocks);
    // The refresh creates a group record for each code, which the loop below then changes.
    Grouping(*b.db, lookups, p).refresh();
    // Give the future group 1; 600001 has no record at all and counts in group 3.
    for (const GroupRow& g : Grouping(*b.db, lookups, p).groups()) {
        if (g.code == "IF01") Grouping(*b.db, lookups, p).set_group(g, 1);
        if (g.code == "600001") b.db->remove(tables::table_def("groups"), g.row_id);
    }
    const CurrentAllocation a = current_allocation(*b.db);
    EXPECT_DOUBLE_EQ(a.sums[0], 10000);
    EXPECT_DOUBLE_EQ(a.sums[1], 15000);
    EXPECT_DOUBLE_EQ(a.sums[2], 0);
    // 30000 × 0.8 + 1000 - 5000 × 0.8 = 21000: the short subtracts from its group.
    EXPECT_DOUBLE_EQ(a.sums[3], 30000 * 0.8 + 1000 - 5000 * 0.8);
    // The total adds the short's 4000 instead of subtracting it: 54000.
    EXPECT_FLOAT_EQ(a.total, 10000 + 24000 + 4000 + 15000 + 1000);
    EXPECT_EQ(a.headers, (std::array<std::string, 4>{"现金等", "股指等", "等", "浦发银行等"}));
    // The form: player 1 normalised from the sums, the suggestion in per mille and money.
    OptimiseForm form(*b.db, p, b.dir.path());
    // Per mille of the 46000 that the sums add to: 217.4, 326.1 and 456.5 round to 217, 326, 457.
    EXPECT_EQ(form.players[0], (std::array<double, 4>{217, 326, 0, 457}));  // 10000/15000/0/21000 of 46000
    ASSERT_TRUE(form.optimise());
    const auto y = *form.computer();
    for (size_t k = 0; k < 4; ++k) {
        // The suggestion is the computer's per mille less player 1's row.
        EXPECT_EQ(form.suggest()[k], y[k] - static_cast<int>(form.players[0][k]));
        // Money amounts apply each suggestion to the 54000 total, per mille, rounded to whole
        // units.
        EXPECT_EQ(form.amounts()[k], std::llrint(form.suggest()[k] * 54000.0 * 0.001));
    }
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::analysis
