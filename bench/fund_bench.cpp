// Speed of the fund ledger's recalculation from the first row (`up_calc`) and of the
// performance chart's layout (the points read from the ledger and the drawing) over ledgers
// of 10,000 and 100,000 rows: a manager row, then each day a market row and three
// investors' payments. Reported as rows per second; compare the two sizes for how the work grows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/analysis/performance_chart.h"
#include "core/fund/fund_ledger.h"

namespace {

using namespace durafin;
namespace fs = std::filesystem;

// A scratch installation with a ledger of n rows, removed when done.
class Ledger {
public:
    explicit Ledger(int n) {
        dir_ =
            fs::temp_directory_path() / ("durafin-fund-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        fs::remove_all(dir_);
        db_ = tables::Database::open(dir_, true);
        db_->attach_account(dir_ / "acct", true);
        std::mt19937 random(20261213);
        std::uniform_int_distribution<int> money(-5000, 20000);
        db_->command([&] {
            const Date start(1961, 1, 1);
            tables::Fund2Row m;
            m.dt = start, m.pycode = fund::kManagerCode, m.name = "管理人", m.xabc = "y", m.price = 1, m.num = 1;
            m.sz = 3000, m.shz = 1300;
            tables::save_row(*db_, m);
            int num = 1;  // numbered as a ledger the program keeps is, so the timing is of the recalculation
            for (int i = 1; i < n; ++i) {
                tables::Fund2Row r;
                r.dt = start.plus_days(1 + i / 4);  // a market row and three payments a day, to 2029
                const bool market = i % 4 == 0;
                r.pycode = market ? fund::kMarketCode : "tz" + std::to_string(i % 50);
                r.name = market ? "市场" : "投资人";
                r.input = market ? money(random) / 10 : money(random) + 10000;
                r.xabc = market ? "" : "y";
                r.num = market ? 0 : ++num;
                r.sz = 3000 + i % 700, r.shz = 1300 + i % 300;
                tables::save_row(*db_, r);
            }
        });
        stocks_ = std::make_unique<reference::StockList>(*db_);
        lookups_ = std::make_unique<reference::Lookups>(*db_, prompter_, *stocks_);
        holdings_ = std::make_unique<ledger::Holdings>(*db_, *lookups_, prompter_, clock_);
        fund_ = std::make_unique<fund::FundLedger>(*db_, *holdings_, prompter_, clock_);
    }
    ~Ledger() {
        fund_.reset();
        holdings_.reset();
        lookups_.reset();
        stocks_.reset();
        db_.reset();
        fs::remove_all(dir_);
    }
    fund::FundLedger& fund() { return *fund_; }
    void shift_first_payment(double by) {
        db_->sql().exec("UPDATE fund2 SET INPUT = INPUT + " + std::to_string(by) +
                        " WHERE rowid = (SELECT min(rowid) FROM fund2 WHERE PYCODE <> '@@@')");
    }

private:
    fs::path dir_;
    std::unique_ptr<tables::Database> db_;
    ScriptedPrompter prompter_;  // expects nothing: any message or question ends the run
    FixedClock clock_{{Date(2026, 12, 13), 15, 0, 0}};
    std::unique_ptr<reference::StockList> stocks_;
    std::unique_ptr<reference::Lookups> lookups_;
    std::unique_ptr<ledger::Holdings> holdings_;
    std::unique_ptr<fund::FundLedger> fund_;
};

// Every repetition recomputes every row: the first payment moves by more than a million each
// time, so the total and the units of every later row change with it (a move of one would
// be absorbed by running totals above 2^24 and leave most rows as they were).
void BM_UpCalcFromTheFirstRow(benchmark::State& state) {
    Ledger ledger(static_cast<int>(state.range(0)));
    const std::int64_t first = ledger.fund().rows().front().row_id;
    ledger.fund().up_calc(first);  // a ledger the program keeps has its values; each change then moves them all
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ledger.shift_first_payment(++step % 2 == 0 ? -1234567.89 : 1234567.89);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ledger.fund().up_calc(first));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ChartLayout(benchmark::State& state) {
    Ledger ledger(static_cast<int>(state.range(0)));
    ledger.fund().up_calc(ledger.fund().rows().front().row_id);
    for (auto _ : state) {
        analysis::PerformanceChart chart;
        chart.set_points(analysis::read_points(ledger.fund().rows()));
        chart.choose(analysis::StartChoice::FromStart);
        chart.set_line_type(analysis::LineType::WeeklyBars);
        benchmark::DoNotOptimize(chart.draw());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_UpCalcFromTheFirstRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartLayout)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
