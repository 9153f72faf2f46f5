// The statistics queries on a small book for every choice, the chart's description and
// data, the recalculation on opening, and the report against a reviewed expected text.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/analysis/statistics.h"
#include "core/tables/bulk_rows.h"
#include "support/expected_text.h"
#include "support/ledger_fixture.h"

namespace durafin::analysis {
namespace {

using tables::Tr2Row;

struct RowSpec {
    std::string wth, qsdm, zjzh, code, lx, name, date;
    double amt, price1, price2, cost1, cost2, sxf;
    int bs;
};

class StatisticsTest : public test::LedgerTest {
protected:
    void SetUp() override {
        // Nine rows: a cash row, four ordinary holdings, a buy of 600036 and its closing -500
        // sharing one P-prefixed wth, and two "###" total rows. The zzc row's cost2 of 21600 is
        // 5000 + 12000 + 2600 + 500 + 1500, the sum over the rows whose wth is empty or "12". The
        // zzz row's cost2 of 19000 is the divisor of every discounted share.
        const RowSpec rows[] = {
            {"", "01", "1001", "xj", "xj", "现金", "", 5000, 1, 1, 5000, 5000, 0, 1},
            {"", "01", "1001", "600000", "a", "浦发银行", "2026-03-02", 1000, 10, 12, 10000, 12000, 30, 1},
            {"", "02", "2002", "600000", "a", "浦发银行", "2026-05-06", 200, 12.5, 12, 2500, 2600, 7.5, -1},
            {"", "02", "2002", "IF01", "f", "股指", "2026-06-01", 1, 4000, 4100, 400, 500, 1, 1},
            {"P2026100109", "01", "1001", "600036", "a", "招商银行", "2026-02-01", 500, 30, 33, 15000, 16500, 45, 1},
            {"P2026100109", "01", "1001", "600036", "a", "招商银行", "2026-10-01", -500, 33, 33, 0, 0, 0, 1},
            {"12", "01", "1001", "600519", "a", "贵州茅台", "2026-12-10", 10, 150, 150, 1500, 1500, 4.5, 1},
            {"###", "zzc", "", "zzc", "zzc", "市价总值", "", 19400, 1, 1, 19400, 21600, 0, 1},
            {"###", "zzz", "", "zzz", "zzz", "折扣总值", "", 19400, 1, 1, 19400, 19000, 0, 1},
        };
        // Turns each spec into a stored Tr2Row. A missing date stays a default Date. Type "a" gets
        // a discount rate of 0.8 and every other type gets 1. birate is 1 throughout, so the
        // discount subquery sums cost2 alone.
        for (const RowSpec& s : rows) {
            Tr2Row r;
            r.wth = s.wth, r.qsdm = s.qsdm, r.zjzh = s.zjzh, r.code = s.code, r.lx = s.lx, r.name = s.name;
            r.date1 = s.date.empty() ? Date() : Date::parse(s.date);
            r.amt = s.amt, r.price1 = s.price1, r.price2 = s.price2, r.cost1 = s.cost1, r.cost2 = s.cost2;
            r.sxf = s.sxf, r.bs = s.bs, r.zk_rate = s.lx == "a" ? 0.8 : 1, r.birate = 1;
            // Types other than "a" and "f" take their type name from the first six bytes of the
            // UTF-8 name, which are two Chinese characters: "现金" stays whole and "市价总值" becomes
            // "市价".
            r.lxm = s.lx == "a" ? "A股" : s.lx == "f" ? "期货" : s.name.substr(0, 6);
            // per is the row's share of the 21600 market total: the long 600000 gets 12000 * 100 /
            // 21600 ≈ 55.56.
            r.per = s.cost2 * 100 / 21600;
            tables::save_row(*b.db, r);
        }
    }
    // Built when the fixture is constructed, before SetUp stores the rows. The queries each test
    // runs later read those rows through the same database.
    Statistics stats{*b.db, holdings, p, clock};

    // The first column of every grid row, the second after a slash where the grouping
    // keeps a long and a short apart.
    std::string column(const tables::QueryResult& r, const std::string& name) {
        std::string s;
        // Joins the named column's text over all rows, one space before every row but the first,
        // even when the cell is empty. So "1001 2002  " holds two trailing empty cells, one for
        // each total row.
        for (size_t i = 0; i < r.rows.size(); ++i) s += (s.empty() ? "" : " ") + r.text(i, name);
        return s;
    }
};

TEST_F(StatisticsTest, SqlTextsFromTheirFragments) {
    // Choice {0, 0, 2}. The head's where clause keeps rows whose wth is empty or lies outside
    // ['P', 'PA'). "12" and "###" sort below 'P' and stay; "P2026100109" sorts between 'P' and
    // 'PA' and drops out.
    const StatsSql sql = build_sql({0, 0, 2});
    const std::string head =
        "select date1 as 日期,wth as 记录标记,qsdm as 券商代码, qs as 券商, zjzh as 资金帐户, lx as 类型代码, code as 代码, name as 名称,\n"
        "AMT as  数量, price1 as 价格1,price2 as 价格2,  cost1+yhs+sxf as 成本,  cost2 as 市值,\n"
        "per as 市值百分比, cost2*birate*zk_rate/( select sum(cost2*birate) from \"tr2.dbf\" where lx='zzz')*100 as 折扣百分比\n"
        "from \"tr2.DBf\" \n"
        "where (wth='' or wth>'PA' or wth<'P')\n";
    EXPECT_EQ(sql.grid, head + "order by qsdm, zjzh, code");
    // The chart text is the grid text with the two total rows excluded before the ordering.
    EXPECT_EQ(sql.chart, head + "and qsdm<>'zzc' and qsdm<>'zzz'\norder by qsdm, zjzh, code");
    // Kind 3 is the reverse of the head's filter: only rows whose wth lies in ['P', 'PA'), ordered
    // by wth so that each pair stays together.
    EXPECT_EQ(
        build_sql({3, 1, 0}).grid,
        "select date1 as 成交日期,wth as 记录标记,qsdm as 券商代码, qs as 券商, zjzh as 资金帐户, lx as 资产类型, code as 代码, name as 名称,\n"
        "AMT as  数量, price1 as 成交价,  price1*amt as 成交金额\n"
        "from \"tr2.DBf\" \n"
        "where (wth>='P' and wth<'PA' )\n"
        "order by wth,code");
}

TEST_F(StatisticsTest, GridAndChartRowsOfEveryChoice) {
    struct Case {
        StatsChoice choice;
        const char* column;
        std::string grid, chart;
    };
    // Each case gives a choice, the column to read and the joined expected texts. Trace of {0, 0,
    // 2}: the rows are ordered by qsdm, zjzh, code. Broker 01 gives 600000, 600519, xj; broker 02
    // gives 600000, IF01; then zzc and zzz. 600036 is missing because its wth falls in the P
    // range. Each chart string is its grid string without zzc and zzz.
    const Case cases[] = {
        {{0, 0, 2}, "代码", "600000 600519 xj 600000 IF01 zzc zzz", "600000 600519 xj 600000 IF01"},
        {{0, 1, 2}, "多空", "-1 1 1 1 1 1 1", "-1 1 1 1 1"},  // 600000 short and long, 600519, IF01, xj, zzc, zzz
        {{0, 2, 2}, "类型代码", "a a f xj zzc zzz", "a a f xj"},
        {{0, 3, 2}, "券商代码", "01 02 zzc zzz", "01 02"},
        {{1, 0, 0}, "代码", "600000 600036 xj 600000 IF01 zzc zzz", "600000 600036 xj 600000 IF01"},
        {{1, 0, 1}, "代码", "600036", "600036"},
        {{1, 0, 2}, "代码", "600000 xj 600000 IF01 zzc zzz", "600000 xj 600000 IF01"},
        {{1, 1, 3}, "代码", "600000 600000 IF01 xj zzc zzz", "600000 600000 IF01 xj"},
        {{1, 3, 2}, "资金帐户", "1001 2002  ", "1001 2002"},
        {{2, 2, 2}, "代码", "xj zzc zzz 600036 600000 600000 IF01 600036 600519", ""},
        {{3, 2, 2}, "数量", "500 -500", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.choice.kind) + std::to_string(c.choice.content) +
                     std::to_string(c.choice.profit));
        EXPECT_EQ(column(stats.grid(c.choice), c.column), c.grid);
        // Only kinds 0 and 1 are checked against a chart; chart_of returns nothing for kinds 2 and
        // 3.
        if (c.choice.kind <= 1) {
            EXPECT_EQ(column(stats.chart(c.choice), c.column), c.chart);
        }
    }
    // Realised profit: the closed buy's gain rate from its stored fields.
    const tables::QueryResult closed = stats.grid({1, 0, 1});
    // (16500 - 15000 - 45) * 100 / 15000 = 1455 * 100 / 15000 = 9.7.
    EXPECT_DOUBLE_EQ(closed.number(0, "增值率"), (16500.0 - 15000 - 45) * 100 / 15000);
    // The discounted share of the long 600000: 12000 × 0.8 of the discounted total 19000... as
    // the query divides: by the sum of COST2 × BIRATE of the "zzz" row.
    const tables::QueryResult shares = stats.grid({0, 0, 2});
    // Row 0 of this ordering is the long 600000. Its share is 12000 * 0.8 / 19000 * 100 ≈ 50.526.
    EXPECT_NEAR(shares.number(0, "折扣百分比"), 12000 * 0.8 / 19000 * 100, 1e-9);
    // No message or question was scripted, so none may be left pending after these queries.
    EXPECT_TRUE(p.all_used());
}

TEST_F(StatisticsTest, WithoutTheDiscountTotalTheShareIsEmpty) {
    // The last row in "natural" order is the zzz row, saved last in SetUp. With no "zzz" row, the
    // subquery's sum over no rows is SQL NULL, and every division by it is NULL.
    b.db->command([&] { b.db->remove(Tr2Row::def(), tables::load_rows<Tr2Row>(*b.db, "natural").back().row_id); });
    const StatsChoice c{0, 1, 2};
    const tables::QueryResult grid = stats.grid(c);
    for (size_t i = 0; i < grid.rows.size(); ++i) EXPECT_EQ(grid.text(i, "折扣百分比"), "") << i;
    const ChartData d = chart_data(*chart_of(c), stats.chart(c));
    // Content 1 keeps 600000's short and long rows apart, hence "浦发银行" twice.
    EXPECT_EQ(d.labels, (std::vector<std::string>{"浦发银行", "浦发银行", "贵州茅台", "股指", "现金"}));
    // Series 0, the market share, still has a value for the first bar. Series 1, the discounted
    // share, is empty because its column was NULL.
    EXPECT_TRUE(d.values[0][0]);
    EXPECT_FALSE(d.values[1][0]);
}

TEST_F(StatisticsTest, ChartDescriptions) {
    const auto shares = chart_of({0, 2, 2});
    ASSERT_TRUE(shares);
    EXPECT_EQ(shares->title, "投资比例条形图");
    EXPECT_EQ(shares->series[0].title, "市值百分比");
    EXPECT_EQ(shares->series[1].column, "折扣百分比");
    EXPECT_EQ(shares->label_column, "类型");
    EXPECT_EQ(shares->series[0].colour, kFuchsia);
    const auto profit = chart_of({1, 3, 3});
    EXPECT_EQ(profit->title, "投资成本和现值条形图");
    EXPECT_EQ(profit->series[0].title, "成 本");
    EXPECT_EQ(profit->series[1].title, "折扣价值");
    EXPECT_EQ(profit->label_column, "资金帐户");
    EXPECT_EQ(chart_of({1, 1, 2})->series[1].title, "市 值");
    EXPECT_EQ(chart_of({1, 1, 2})->label_column, "名称");
    // Kinds 2 and 3 have no chart description, which is why the grid tests compare charts only for
    // kinds 0 and 1.
    EXPECT_FALSE(chart_of({2, 2, 2}));
    EXPECT_FALSE(chart_of({3, 2, 2}));
    EXPECT_EQ((StatsChoice{2, 2, 2}).grid_height(), 466);
    EXPECT_EQ((StatsChoice{1, 2, 2}).grid_height(), 233);
    // Kind 2 disables the content choice, and kind 0 disables the profit choice.
    EXPECT_FALSE((StatsChoice{2, 2, 2}).content_enabled());
    EXPECT_FALSE((StatsChoice{0, 2, 2}).profit_enabled());
}

TEST_F(StatisticsTest, OpeningRecalculatesFirstAndGoesOnAfterItsStop) {
    Tr2Row untyped;
    // The row has no type code, so the recalculation meets it and stops with kEmptyTypeStop.
    untyped.code = "000001", untyped.qsdm = "01", untyped.zjzh = "1001", untyped.amt = 1;
    tables::save_row(*b.db, untyped);
    // Saving the row marks the totals out of date, so the next open must recalculate first.
    ASSERT_TRUE(holdings.totals_out_of_date());
    p.expect_message(ledger::kEmptyTypeStop);
    // open recalculates, shows the stop message from the prompter, and still goes on to show the
    // statistics.
    stats.open();
    const tables::QueryResult accounts = stats.grid({0, 3, 2});
    // The untyped row has broker 01, so it joins that group. The four groups are 01, 02, zzc and
    // zzz.
    ASSERT_EQ(accounts.rows.size(), 4u);
    // 18500 is the sum of the seeded cost2 values of broker 01's shown rows, so the stopped
    // recalculation left them as stored.
    EXPECT_EQ(accounts.number(0, "市值"), 5000 + 12000 + 1500);  // the stored figures
    EXPECT_TRUE(p.all_used());
}

TEST_F(StatisticsTest, ReportRefusalsAndQuestions) {
    const tables::QueryResult grid = stats.grid({0, 0, 2});
    p.expect_message(kDetailReportRefused);
    // A detail choice is refused with a message, and no report is returned.
    EXPECT_FALSE(stats.report({0, 0, 2}, grid, 0));
    p.expect_question("本操作将根据显示选择打印报告,继续吗？", false);
    // Answering No to the confirmation also yields no report.
    EXPECT_FALSE(stats.report({0, 2, 2}, stats.grid({0, 2, 2}), 0));
    const std::string history_question =
        "本操作将根据显示选择打印报告,打印成交历史和平仓报告需用光标指定起始记录,唯选最下面的记录将打印一页最新内容;继续吗？";
    p.expect_question(history_question, true);
    // The closed-pairs grid has two rows; starting at index 1 starts at its last row.
    const auto lines = stats.report({3, 2, 2}, stats.grid({3, 2, 2}), 1);
    ASSERT_TRUE(lines);
    // From the last row, 49 back: both closed rows, one page.
    EXPECT_EQ(lines->size(), 7u + 2 + 1 + 8);
    // The second line is the title, indented by 21 spaces, naming the kind and the content.
    EXPECT_EQ((*lines)[1], std::string(21, ' ') + "历史记录--显示种类:平仓记录(买卖成对); 内容和方式:按资产类型统计");
    EXPECT_TRUE(p.all_used());
}

TEST_F(StatisticsTest, TwoPageReportOfTheTradeHistory) {
    // 56 extra open rows under broker 03, one day apart from 2026-01-05. Odd and even indexes
    // alternate between the two names.
    for (int i = 0; i < 56; ++i) {
        Tr2Row r;
        r.qsdm = "03", r.zjzh = "30012345", r.lx = "a", r.bs = 1;
        r.code = std::to_string(600100 + i);
        r.name = i % 2 ? "中国石化" : "宝钢股份";
        r.date1 = Date(2026, 1, 5).plus_days(i);
        r.amt = 100 * (i + 1), r.price1 = 10.24f + i;
        // A fifteen-digit amount at price 1, so its amount and its value both fill their cells.
        if (i == 7) r.amt = 123456789012345, r.price1 = 1;  // fills its cell
        tables::save_row(*b.db, r);
    }
    const StatsChoice c{2, 2, 2};
    const tables::QueryResult grid = stats.grid(c);
    // 9 seeded rows + 56 = 65. Kind 2 lists every row, including the P-marked pair.
    ASSERT_EQ(grid.rows.size(), 65u);
    p.expect_question(
        "本操作将根据显示选择打印报告,打印成交历史和平仓报告需用光标指定起始记录,唯选最下面的记录将打印一页最新内容;继续吗？",
        true);
    const auto lines = stats.report(c, grid, 3);  // from the fourth row: 62 rows, two pages
    ASSERT_TRUE(lines);
    // The two report pages are compared line by line with the reviewed text file.
    test::expect_lines(*lines, "analysis", "stats_history_report.txt");
}

// The bars read as the chart query's rows come are those of its whole result.
TEST_F(StatisticsTest, ChartBarsAsTheRowsComeAreThoseOfTheWholeResult) {
    // All 32 choices of kinds 0 and 1, the only kinds with a chart.
    for (int kind = 0; kind < 2; ++kind)
        for (int content = 0; content < 4; ++content)
            for (int profit = 0; profit < 4; ++profit) {
                const StatsChoice c{kind, content, profit};
                const StatsChart chart = *chart_of(c);
                const ChartData whole = chart_data(chart, stats.chart(c));
                // chart_bars builds the bars while the rows arrive; they must equal those
                // chart_data builds from the complete result.
                const ChartData streamed = stats.chart_bars(c, chart);
                // A non-empty result keeps the equality from holding only because both sides are
                // empty.
                ASSERT_FALSE(whole.labels.empty());
                EXPECT_EQ(streamed.labels, whole.labels) << kind << content << profit;
                EXPECT_EQ(streamed.values, whole.values) << kind << content << profit;
            }
}

// The window's one reading of the grid and the chart gives every cell and every bar exactly as
// the two queries do, on a book whose figures make each sum depend on the order of its rows:
// first with the total rows in groups of their own, then with a total row in a group of
// ordinary rows (the chart query then runs apart).
TEST_F(StatisticsTest, GridAndBarsInOnePassAreThoseOfTheTwoQueries) {
    // A fixed seed makes the 3000-row book the same on every run.
    std::mt19937 random(29);
    auto figure = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    // All inserts run inside one command.
    b.db->command([&] {
        for (int i = 0; i < 3000; ++i) {
            Tr2Row r;
            // pick chooses one of seven stocks and derives the rest from it: 6 gets the P wth and
            // leaves the shown rows, 5 is short, odd picks are broker 01, and multiples of 3 are
            // account 2002 of type "f".
            const int pick = static_cast<int>(random() % 7);
            r.wth = pick == 6 ? "P2026100109" : "";
            r.qsdm = pick % 2 ? "01" : "02", r.zjzh = pick % 3 ? "1001" : "2002";
            r.code = std::to_string(600000 + pick), r.name = "股" + std::to_string(pick);
            r.lx = pick % 3 ? "a" : "f", r.lxm = r.lx == "a" ? "A股" : "期货", r.bs = pick == 5 ? -1 : 1;
            // Random fractional figures make floating-point sums depend on the order in which rows
            // are added, so any reordering in the single pass would show up as a mismatch.
            r.amt = std::floor(figure(1, 10000)), r.price1 = figure(0.01, 300), r.price2 = figure(0.01, 300);
            r.cost1 = r.amt * r.price1, r.cost2 = r.amt * r.price2, r.sxf = figure(0, 50), r.yhs = figure(0, 5);
            r.zk_rate = figure(0.3, 1), r.birate = figure(0.8, 1.2), r.per = figure(0, 0.1);
            tables::save_row(*b.db, r);
        }
    });
    // For all 64 choices, grid_and_bars must give the same columns and rows as grid. It must give
    // bars only for kinds 0 and 1, and those bars must equal the separately queried chart's.
    auto same = [&](const char* book) {
        for (int kind = 0; kind < 4; ++kind)
            for (int content = 0; content < 4; ++content)
                for (int profit = 0; profit < 4; ++profit) {
                    const StatsChoice c{kind, content, profit};
                    SCOPED_TRACE(book + std::to_string(kind) + std::to_string(content) + std::to_string(profit));
                    const Statistics::Shown shown = stats.grid_and_bars(c);
                    const tables::QueryResult grid = stats.grid(c);
                    EXPECT_EQ(shown.grid.columns, grid.columns);
                    EXPECT_EQ(shown.grid.rows, grid.rows);
                    ASSERT_EQ(shown.bars.has_value(), kind <= 1);
                    if (!shown.bars) continue;
                    const ChartData apart = chart_data(*chart_of(c), stats.chart(c));
                    ASSERT_FALSE(apart.labels.empty());
                    EXPECT_EQ(shown.bars->labels, apart.labels);
                    EXPECT_EQ(shown.bars->values, apart.values);
                }
    };
    same("total rows apart ");
    Tr2Row mixed = tables::load_rows<Tr2Row>(*b.db, "natural").back();
    // The copy is marked as a "###" zzc total row but keeps an ordinary row's account and code, so
    // it sorts into a group of ordinary rows.
    mixed.row_id = 0, mixed.qsdm = "zzc", mixed.wth = "###";
    b.db->command([&] { tables::save_row(*b.db, mixed); });
    same("a total row among others ");
    EXPECT_TRUE(p.all_used());
}

// The statistics with every type and broker of the book known, so that a recalculation
// shows nothing and is recorded.
class RecalcOnlyAfterChange : public StatisticsTest {
protected:
    // Registers every type and broker the seeded book uses, with rates, so a recalculation finds
    // nothing to report.
    void SetUp() override {
        StatisticsTest::SetUp();
        for (const char* lx : {"a", "f", "xj"})
            test::add_row(*b.db, "lx",
                          {{"Lx", lx}, {"Lxm", lx}, {"Sxf_rate", "0.003"}, {"Yhs_rate", "0.001"}, {"Bzj_rate", "1"}});
        for (const char* qsdm : {"01", "02"}) test::add_row(*b.db, "qs", {{"Qsdm", qsdm}, {"Qs", "券商"}});
    }

    // Another program on the same files, with its own services.
    struct Program {
        // A second database on the same directory with the demo account attached, and its own
        // chain of services, each built on the one before. Members are destroyed in reverse order
        // of declaration, so stats goes before holdings, lookups, stocks and db.
        explicit Program(const std::filesystem::path& dir, Clock& clock) {
            db = tables::Database::open(dir);
            db->attach_account(dir / "demo");
            stocks = std::make_unique<reference::StockList>(*db);
            lookups = std::make_unique<reference::Lookups>(*db, p, *stocks);
            holdings = std::make_unique<ledger::Holdings>(*db, *lookups, p, clock);
            stats = std::make_unique<Statistics>(*db, *holdings, p, clock);
        }
        // Declared first, so it is constructed before the constructor body hands it to the
        // services.
        ScriptedPrompter p;
        std::unique_ptr<tables::Database> db;
        std::unique_ptr<reference::StockList> stocks;
        std::unique_ptr<reference::Lookups> lookups;
        std::unique_ptr<ledger::Holdings> holdings;
        std::unique_ptr<Statistics> stats;
    };
    // Each call opens a fresh program. The ones built inside a case's lambda are destroyed at the
    // end of that statement.
    std::unique_ptr<Program> other() { return std::make_unique<Program>(b.dir.path(), clock); }

    // A stored value spoilt by a program that keeps no counter: a recalculation puts it
    // right, and where none runs it stays.
    void spoil() {
        // Opens the account file through SQLite directly, around tables::Database, so this write
        // records no change.
        SQLite::Database raw((b.dir.path() / "demo" / tables::kAccountFile).string(), SQLite::OPEN_READWRITE);
        raw.exec("UPDATE tr2 SET COST2 = -1 WHERE CODE = '600000'");
    }
    bool recalculated() {
        // Reads through this program's connection. Any value other than -1 means a recalculation
        // rewrote the spoilt rows.
        SQLite::Statement q(b.db->sql(), "SELECT min(COST2) FROM tr2 WHERE CODE = '600000'");
        q.executeStep();
        return q.getColumn(0).getDouble() != -1;
    }
    // A lot with its texts and prices, which values without a question.
    static void add_lot(tables::Database& db, const std::string& code, const std::string& lx = "a") {
        // The row is inserted inside a command, so the write counts as a change.
        db.command([&] {
            test::add_row(db, "tr2",
                          {{"CODE", code},
                           {"QSDM", "01"},
                           {"ZJZH", "1001"},
                           {"LX", lx},
                           {"NAME", "新股"},
                           {"LXM", "新"},
                           {"QS", "券商"},
                           {"GDDM", "A1"},
                           {"DATE1", "2026-12-01"},
                           {"AMT", "100"},
                           {"PRICE1", "10"},
                           {"PRICE2", "11"}});
        });
    }
    void set_type_rate(tables::Database& db, const char* rate) {
        db.command([&] {
            // Rewrites the fee rate of each type "a" row. update_changed receives the copy taken
            // before the edit.
            for (tables::Record r : db.select(tables::table_def("lx"), "", {"\"Lx\" = 'a'", {}})) {
                const tables::Record before = r;
                r.set_text("Sxf_rate", rate);
                db.update_changed(r, before);
            }
        });
    }
};

TEST_F(RecalcOnlyAfterChange, NothingChangedLeavesTheRecalculationOut) {
    // The first open recalculates and records the totals.
    stats.open();
    const ledger::Totals valued = holdings.totals();
    ASSERT_GT(valued.market, 0);
    spoil();
    // With nothing changed since the recorded recalculation, the spoilt value survives.
    stats.open();  // this program, nothing changed
    EXPECT_FALSE(recalculated());
    auto second = other();
    // A freshly built program starts with its totals out of date.
    EXPECT_TRUE(second->holdings->totals_out_of_date());
    // It takes the recorded totals instead of recalculating, so the spoilt value stays and its
    // totals equal the first program's.
    second->stats->open();  // another program: the recorded recalculation's totals
    EXPECT_FALSE(recalculated());
    EXPECT_FALSE(second->holdings->totals_out_of_date());
    EXPECT_EQ(second->holdings->totals().cost, valued.cost);
    EXPECT_EQ(second->holdings->totals().market, valued.market);
    EXPECT_EQ(second->holdings->totals().discount, valued.discount);
    EXPECT_EQ(second->stats->grid({1, 1, 0}).rows, stats.grid({1, 1, 0}).rows);
}

TEST_F(RecalcOnlyAfterChange, AnyWriteOrANewDayRecalculatesOnceForEveryProgram) {
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a holdings row written here", [&] { add_lot(*b.db, "600001"); }},
        {"a type's rate in the shared file", [&] { set_type_rate(*b.db, "0.002"); }},
        {"a type's rate written by another program", [&] { set_type_rate(*other()->db, "0.0025"); }},
        {"a holdings row written by another program", [&] { add_lot(*other()->db, "600002"); }},
        {"a new day",
         [&] {
             // The clock is shared by reference with every Program, so both see the new day.
             clock.set({Date(2026, 12, 12), 9, 0, 0});
         }},
    };
    stats.open();
    // One reader for every case, built after the first open has recorded a recalculation.
    auto reader = other();
    for (const Case& c : cases) {
        c.change();
        // Spoiling after the change shows whether the next open recalculated.
        spoil();
        stats.open();
        EXPECT_TRUE(recalculated()) << c.what;
        spoil();
        reader->stats->open();  // the recalculation's own writes count as no change
        EXPECT_FALSE(recalculated()) << c.what;
        // The reader's totals come from this program's recalculation without it running one of its
        // own.
        EXPECT_EQ(reader->holdings->totals().market, holdings.totals().market) << c.what;
    }
    EXPECT_TRUE(p.all_used());
    EXPECT_TRUE(reader->p.all_used());
}

TEST_F(RecalcOnlyAfterChange, ARecalculationThatShowedAMessageRunsAgainToShowItAgain) {
    // Type "q" is absent from the type file, so each recalculation shows two rate messages.
    add_lot(*b.db, "600003", "q");  // a type the type file lacks: two messages at each recalculation
    const std::string rates[] = {
        "码为 q 的类型未加入类型文件，手续费率且以0.003代之, 可进入设置窗口修改好再来计算!",
        "类型码为 q 的类型未加入类型文件,印花税率且以0.0045代之,可进入设置窗口修改好再来计算!"};
    auto second = other();
    // A null entry stands for the fixture's own program and its prompter p; the other entry is the
    // second program.
    for (Program* program : {static_cast<Program*>(nullptr), second.get()}) {
        ScriptedPrompter& shown = program ? program->p : p;
        for (const std::string& m : rates) shown.expect_message(m);
        // Both programs must show the two messages, the second one too, even though the first had
        // just recalculated.
        program ? program->stats->open() : stats.open();
        EXPECT_TRUE(shown.all_used());
    }
    stats.open();  // this program shows them once, as before
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::analysis
