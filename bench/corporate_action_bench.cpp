// Speed of a corporate action over a book of 100,000 holdings rows of which 1,000 are open
// lots of the security (a bonus issue with cash untouched, and a dividend that also moves
// the cash rows of ten fund accounts). Each run applies the action afresh: its "原有数" is
// cleared between runs, outside the timing. Reported as lots per second, with the peak
// resident memory of the process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "bench_support.h"
#include "core/common/clock.h"
#include "core/ledger/corporate_actions.h"
#include "core/tables/rows.h"

namespace {

using namespace durafin;
using namespace durafin::tables;
using namespace durafin::reference;
namespace fs = std::filesystem;
using bench::peak_rss_mb;
using bench::Quiet;

constexpr int kRows = 100000, kLots = 1000, kAccounts = 10;

class Book {
public:
    Book() {
        dir_ = fs::temp_directory_path() / ("durafin-action-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        db_ = Database::open(dir_, true);
        db_->attach_account(dir_ / "acct", true);
        db_->command([&] {
            for (int a = 0; a < kAccounts; ++a) {
                Tr2Row cash;
                cash.qsdm = "01", cash.zjzh = std::to_string(1000 + a), cash.code = cash.lx = "xj", cash.amt = 1e6;
                save_row(*db_, cash);
            }
            for (int i = 0; i < kRows - kAccounts; ++i) {
                Tr2Row r;
                r.qsdm = "01", r.zjzh = std::to_string(1000 + i % kAccounts), r.lx = "a", r.bs = 1;
                r.code = i < kLots ? "600000" : std::to_string(100000 + i % 3000);
                r.amt = 100, r.price1 = r.price2 = 10, r.date1 = Date(2026, 1, 1).plus_days(i % 300);
                save_row(*db_, r);
            }
            for (const char* type : {"s", "h"}) {
                ledger::ActionRow a;
                a.dj_date = Date(2026, 12, 31), a.code = "600000", a.sph = type, a.num = 1, a.tax = 0.1;
                save_row(*db_, a);
                ids_.push_back(a.row_id);
            }
        });
        stocks_ = std::make_unique<StockList>(*db_);
        actions_ = std::make_unique<ledger::CorporateActions>(*db_, *stocks_, prompter_, clock_, dir_, "acct");
    }
    ~Book() {
        actions_.reset();
        stocks_.reset();
        db_.reset();
        fs::remove_all(dir_);
    }
    void clear(std::int64_t id) { db_->sql().exec("UPDATE wsp.sph SET Amt1 = '' WHERE rowid = " + std::to_string(id)); }
    ledger::CorporateActions& actions() { return *actions_; }
    std::int64_t id(int i) const { return ids_[static_cast<size_t>(i)]; }

private:
    fs::path dir_;
    Quiet prompter_;
    FixedClock clock_{DateTime{Date(2027, 1, 4), 9, 30, 0}};  // after the actions' registration date
    std::unique_ptr<Database> db_;
    std::unique_ptr<StockList> stocks_;
    std::unique_ptr<ledger::CorporateActions> actions_;
    std::vector<std::int64_t> ids_;
};

void BM_Action(benchmark::State& state) {
    static Book book;
    const std::int64_t id = book.id(static_cast<int>(state.range(0)));
    const bool cash = state.range(0) == 1;
    int lots = 0;
    for (auto _ : state) {
        state.PauseTiming();
        book.clear(id);
        state.ResumeTiming();
        lots = book.actions().apply(id, cash);
    }
    if (lots != kLots) state.SkipWithError("wrong number of lots");
    state.counters["lots/s"] =
        benchmark::Counter(static_cast<double>(lots), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = peak_rss_mb();
}
BENCHMARK(BM_Action)->Arg(0)->Arg(1)->ArgName("dividend_with_cash")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
