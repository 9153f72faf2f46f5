// Speed of the analysis: every statistics query (grid and chart) over books of 1,000,
// 10,000 and 100,000 holdings rows, one "电脑优化" with the default forecast, and a game of
// 1000 turns with the drawing primitives of its last turn.
//
// The books hold open lots long and short (stocks and futures) at three brokers, closed
// buy/sell pairs, pending orders, a cash row per account and the two total rows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "core/analysis/game.h"
#include "core/analysis/game_chart.h"
#include "core/analysis/optimiser.h"
#include "core/analysis/statistics.h"

namespace {

using namespace durafin;
using namespace durafin::tables;
using namespace durafin::reference;
namespace fs = std::filesystem;

// Builds a synthetic book of about n rows: open, closed, pending and cash rows over three brokers
// and nine fund accounts, followed by two total rows.
std::vector<Tr2Row> book_rows(int n) {
    std::vector<Tr2Row> rows;
    const char* brokers[] = {"01", "02", "03"};
    // The loop stops once the book holds n-2 or n-1 rows, since a closed pair adds two at once.
    // With the two totals the book then has n or n+1 rows; for n=1000 that is 1000 or 1001.
    for (int i = 0; rows.size() + 2 < static_cast<size_t>(n); ++i) {
        Tr2Row r;
        r.qsdm = brokers[i % 3];
        r.zjzh = std::to_string(1000 + i % 9);
        const bool future = i % 7 == 0;
        r.lx = future ? "f" : "a";
        r.lxm = future ? "期货" : "A股";
        // There are 12 futures codes. Stock codes cycle over n/10+1 values, so n=1000 gives 101
        // codes, 600000 to 600100.
        r.code = future ? "IF" + std::to_string(2600 + i % 12) : std::to_string(600000 + i % (n / 10 + 1));
        r.name = future ? "期指" : "股票" + std::to_string(i % 50);
        // Only futures can be short, on odd i such as 7 or 21.
        r.bs = future && i % 2 ? -1 : 1;
        r.amt = 100 + i % 900;
        r.price1 = 10 + i % 40, r.price2 = r.price1 * 1.05f;
        r.cost1 = r.amt * r.price1, r.cost2 = r.amt * r.price2;
        r.sxf = r.cost1 * 0.003, r.zk_rate = 0.8, r.birate = 1, r.per = 0.01;
        r.date1 = Date(2020, 1, 1).plus_days(i % 2000);
        // Out of every 20 iterations, kinds 0–3 (four) give closed pairs of two rows each, kind 4
        // a pending order, kind 5 a cash row, and the rest open lots.
        const int kind = i % 20;
        if (kind < 4) {  // a closed pair: the buy and the sell
            r.wth = "P" + DateTime{r.date1.plus_days(30), 9, 0, 0}.yyyymmddhh();
            rows.push_back(r);
            // The buy row is pushed first. The same row, with its amount negated, is then pushed
            // below as the sell.
            r.amt = -r.amt;
        } else if (kind == 4) {
            r.wth = std::to_string(100000 + i);  // a pending order
        } else if (kind == 5) {
            r.code = r.lx = "xj", r.name = r.lxm = "现金", r.price1 = r.price2 = 1;
        }
        rows.push_back(r);
    }
    for (const char* total : {"zzc", "zzz"}) {
        Tr2Row t;
        // Both total rows carry "###" in wth and their own name in qsdm, code, lx and name.
        t.wth = "###", t.qsdm = t.code = t.lx = total, t.name = total, t.amt = 1e7, t.cost1 = 1e7, t.cost2 = 1.1e7;
        t.bs = 1, t.birate = 1, t.zk_rate = 1, t.per = 100;
        rows.push_back(t);
    }
    return rows;
}

class Book {
public:
    explicit Book(int n) {
        // The folder name holds the process id and n, so different sizes and concurrent runs do
        // not share files.
        dir_ = fs::temp_directory_path() / ("durafin-analysis-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        fs::remove_all(dir_);
        db_ = Database::open(dir_, true);
        db_->attach_account(dir_ / "acct", true);
        db_->command([&] {
            for (Tr2Row r : book_rows(n)) save_row(*db_, r);
        });
        stocks_ = std::make_unique<StockList>(*db_);
        lookups_ = std::make_unique<Lookups>(*db_, prompter_, *stocks_);
        holdings_ = std::make_unique<ledger::Holdings>(*db_, *lookups_, prompter_, clock_);
        stats_ = std::make_unique<analysis::Statistics>(*db_, *holdings_, prompter_, clock_);
    }
    // Everything is reset before remove_all, so the database and the objects holding it are gone
    // before their files are deleted.
    ~Book() {
        stats_.reset();
        holdings_.reset();
        lookups_.reset();
        stocks_.reset();
        db_.reset();
        fs::remove_all(dir_);
    }
    analysis::Statistics& stats() { return *stats_; }

private:
    fs::path dir_;
    ScriptedPrompter prompter_;
    FixedClock clock_{DateTime{Date(2026, 12, 13), 9, 0, 0}};
    std::unique_ptr<Database> db_;
    std::unique_ptr<StockList> stocks_;
    std::unique_ptr<Lookups> lookups_;
    std::unique_ptr<ledger::Holdings> holdings_;
    std::unique_ptr<analysis::Statistics> stats_;
};

Book& book(int n) {
    // Each size is built once, on first use, outside any timing, and all queries of that size
    // share it. The static map destroys the books, and so their folders, at exit.
    static std::map<int, std::unique_ptr<Book>> books;
    auto& b = books[n];
    if (!b) b = std::make_unique<Book>(n);
    return *b;
}

// Every choice that gives a query of its own: kind 0 by content, kind 1 by content and
// profit kind, the history and the closed pairs.
std::vector<analysis::StatsChoice> choices() {
    // 4 + 16 + 2 = 22 choices. Indices 0–19 are kinds 0 and 1, while 20 and 21 are kinds 2 and 3.
    std::vector<analysis::StatsChoice> c;
    for (int content = 0; content < 4; ++content) c.push_back({0, content, 2});
    for (int content = 0; content < 4; ++content)
        for (int profit = 0; profit < 4; ++profit) c.push_back({1, content, profit});
    c.push_back({2, 2, 2});
    c.push_back({3, 2, 2});
    return c;
}

// One query of a choice: its grid (third argument 0) or its chart (1; kinds 0 and 1 only).
void BM_StatisticsQuery(benchmark::State& state) {
    Book& b = book(static_cast<int>(state.range(0)));
    const analysis::StatsChoice c = choices()[static_cast<size_t>(state.range(1))];
    const bool chart = state.range(2) == 1;
    if (chart && c.kind > 1) {
        state.SkipWithError("kinds 2 and 3 have no chart");
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        // The row count of the last iteration is kept for the label.
        rows = (chart ? b.stats().chart(c) : b.stats().grid(c)).rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel(std::string(chart ? "chart" : "grid") + " of kind " + std::to_string(c.kind) + " content " +
                   std::to_string(c.content) + " profit " + std::to_string(c.profit) + ", " + std::to_string(rows) +
                   " result rows");
}
// 3 sizes × 20 choices × grid and chart give 120 runs, plus 3 sizes × 2 grids for kinds 2 and 3,
// for 126 in all.
BENCHMARK(BM_StatisticsQuery)
    ->ArgsProduct({{1000, 10000, 100000}, benchmark::CreateDenseRange(0, 19, 1), {0, 1}})
    ->ArgsProduct({{1000, 10000, 100000}, {20, 21}, {0}})
    ->Unit(benchmark::kMillisecond);

void BM_Optimise(benchmark::State& state) {
    // The model is built once, outside the timing, so only optimise is measured.
    const analysis::Model m = analysis::model_of(analysis::Forecast());
    for (auto _ : state) benchmark::DoNotOptimize(analysis::optimise(m, {0.1, 0.2, 0.3}));
}
BENCHMARK(BM_Optimise)->Unit(benchmark::kMillisecond);

void BM_Game1000Turns(benchmark::State& state) {
    analysis::GameSetup s;
    s.model = analysis::model_of(analysis::Forecast());
    s.cur = {0.1, 0.2, 0.3};
    s.allocations = {analysis::Allocation{0.4, 0.2, 0.2, 0.2},
                     {0.25, 0.25, 0.25, 0.25},
                     {0, 0.334, 0.333, 0.333},
                     analysis::optimise(s.model, s.cur).value().y};
    size_t primitives = 0;
    for (auto _ : state) {
        // Reseeding with 42 each iteration makes every iteration play the same game.
        SeededRandom random(42);
        const analysis::GameResult g = analysis::play_game(s, random, analysis::GameEnd::Turns, 1000);
        // Passing g.turns draws the last turn only.
        const analysis::GameCharts c = analysis::draw_game(g, analysis::GameDrawing::Log, g.turns);
        primitives = c.wealth.size() + c.prices.size();
        benchmark::DoNotOptimize(primitives);
    }
    state.SetLabel(std::to_string(primitives) + " primitives");
}
BENCHMARK(BM_Game1000Turns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
