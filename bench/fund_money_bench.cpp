// Speed of the valuation of every open investment (`calc`) and of the withdrawal processing
// over ledgers of 10,000 and 100,000 rows: a manager row, then each day a market row and
// three payments of 1,000 investors (types y, x with commission, b with a guarantee and
// fees); 2,000 of the payments in the second half are unsettled withdrawals. Reported as
// ledger rows per second of wall time. The management window's investor summary, one
// investor's statement and the summary report run over the same ledgers.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/fund/fund_ledger.h"
#include "core/fund/fund_reports.h"
#include "core/fund/statements.h"
#include "core/fund/valuation.h"
#include "core/fund/withdrawals.h"

namespace {

using namespace durafin;
namespace fs = std::filesystem;

// Investor codes cycle through tz0 to tz999, and an investor's type is chosen by investor % 3, so
// each investor keeps one type throughout; tz7 has 7 % 3 = 1, type "x".
constexpr int kInvestors = 1000;
// Upper bound on the rows marked as unsettled withdrawals; add_ledger stops marking once this many
// are written.
constexpr int kWithdrawals = 2000;

// Messages are counted, questions answered No: nobody is there during a timing.
class QuietPrompter : public Prompter {
public:
    // The count is reported as the "messages" counter of BM_Calc.
    void inform(const std::string&) override { ++messages; }
    bool ask(const std::string&) override { return false; }
    int messages = 0;
};

// A scratch installation holding a computed ledger of n rows, kept as a template that each
// repetition starts from; removed when done.
class Book {
public:
    explicit Book(int n) {
        // The directory name carries the process id and the row count, so the 10,000-row and
        // 100,000-row books of one run never share a directory.
        dir_ =
            fs::temp_directory_path() / ("durafin-money-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        // Clears anything left under the same name before the database is created.
        fs::remove_all(dir_);
        open();
        // All inserts run in one command.
        db_->command([&] {
            add_types();
            add_ledger(n);
        });
        {
            // The ledger objects live in their own block so that they are gone before db_ is
            // reset, since they were built on *db_.
            ScriptedPrompter p;
            FixedClock clock{{Date(2026, 12, 13), 15, 0, 0}};
            reference::StockList stocks(*db_);
            reference::Lookups lookups(*db_, p, stocks);
            ledger::Holdings holdings(*db_, lookups, p, clock);
            fund::FundLedger ledger(*db_, holdings, p, clock);
            // The recalculation starts from the first row, which is the manager row saved first by
            // add_ledger.
            ledger.up_calc(ledger.rows().front().row_id);
        }
        // The database is closed before the account directory is copied, so no connection has it
        // open during the copy.
        db_.reset();
        fs::copy(dir_ / "acct", dir_ / "template", fs::copy_options::recursive);
        open();
    }
    ~Book() {
        db_.reset();
        fs::remove_all(dir_);
    }
    tables::Database& db() { return *db_; }
    // The ledger as it was built, before any repetition changed it.
    void restore() {
        db_.reset();
        fs::remove_all(dir_ / "acct");
        fs::copy(dir_ / "template", dir_ / "acct", fs::copy_options::recursive);
        open();
    }
    // Moves the last row's price, so that every open investment gets a new value.
    void move_last_price(double by) {
        // max(rowid) picks the last saved row. BM_Calc alternates +0.01 and -0.01, so the price
        // swings back and forth instead of drifting.
        db_->sql().exec("UPDATE fund2 SET PRICE = PRICE + " + std::to_string(by) +
                        " WHERE rowid = (SELECT max(rowid) FROM fund2)");
    }

private:
    void open() {
        // The create flag is true only when the directory is missing, which is the case on the
        // first call after remove_all; reopening after a copy opens the existing files.
        db_ = tables::Database::open(dir_, !fs::exists(dir_));
        db_->attach_account(dir_ / "acct", !fs::exists(dir_ / "acct"));
    }
    void add_types() {
        // Each type row gets its code in Xabc plus the listed numeric fields; "y" gets only its
        // code.
        auto type = [&](const char* code, std::vector<std::pair<const char*, double>> values) {
            tables::Record r(tables::table_def("tzlx"));
            r.set_text("Xabc", code);
            for (auto [field, v] : values) r.set_number(field, v);
            db_->insert(r);
        };
        type("y", {});
        type("x", {{"C2", 1}, {"E3", 6}, {"E4", 20}, {"E13", 365}});
        type("b", {{"C5", 1},
                   {"E9", 3},
                   {"E10", 100},
                   {"C2", 1},
                   {"E3", 8},
                   {"E4", 30},
                   {"C3", 1},
                   {"E5", 20},
                   {"E6", 10},
                   {"C8", 1},
                   {"C1", 1},
                   {"E2", 1.5},
                   {"C9", 1},
                   {"E12", 0.5}});
    }
    void add_ledger(int n) {
        // A fixed seed, so every run builds the same ledger.
        std::mt19937 random(20261213);
        std::uniform_int_distribution<int> money(0, 20000), gain(-2000, 3000);
        const Date start(1961, 1, 1);
        tables::Fund2Row m;
        m.dt = start, m.pycode = fund::kManagerCode, m.name = "管理人", m.xabc = "y", m.price = 1, m.num = 1;
        tables::save_row(*db_, m);
        // Of the n - 1 rows after the manager row, every fourth is a market row. For n = 10,000
        // that is 2,499 market rows and 7,500 payments; for n = 100,000 it is 75,000 payments.
        const int payments = (n - 1) - (n - 1) / 4;
        // Spacing of withdrawals in the second half. For 7,500 payments it is 7,500 / 2 / 2,000 =
        // 1, so p 3,750 to 5,749 are withdrawals; for 75,000 it is 18, and the 2,000th withdrawal
        // falls at p = 73,482.
        const int every = std::max(1, payments / 2 / kWithdrawals);
        int p = 0, withdrawals = 0, num = 1;
        const char* types[] = {"y", "x", "b"};
        for (int i = 1; i < n; ++i) {
            tables::Fund2Row r;
            // Four rows share a day: i = 1 to 3 fall on day 1, and i = 4 (a market row) to 7 fall
            // on day 2.
            r.dt = start.plus_days(1 + i / 4);
            if (i % 4 == 0) {
                r.pycode = fund::kMarketCode, r.name = "市场", r.input = gain(random);
            } else {
                const int investor = p % kInvestors;
                const bool out = p >= payments / 2 && (p - payments / 2) % every == 0 && withdrawals < kWithdrawals;
                r.pycode = "tz" + std::to_string(investor), r.name = "投资人", r.xabc = types[investor % 3];
                // Withdrawals range from -1,000 to -5,000 (money / 5 is 0 to 4,000); deposits
                // range from 10,000 to 30,000.
                r.input = out ? -(1000 + money(random) / 5) : 10000 + money(random);
                r.b1 = out ? "s" : "b";
                // num starts at 2 for the first payment; the manager row has 1.
                r.num = ++num;
                withdrawals += out;
                ++p;
            }
            tables::save_row(*db_, r);
        }
    }

    fs::path dir_;
    std::unique_ptr<tables::Database> db_;
};

void BM_Calc(benchmark::State& state) {
    // The book is built before the timed loop, so building and the first computation are not
    // measured.
    Book book(static_cast<int>(state.range(0)));
    QuietPrompter p;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The price change happens with timing paused, so only calc is measured, and every
        // repetition has new values to compute.
        book.move_last_price(++step % 2 == 0 ? -0.01 : 0.01);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fund::calc(book.db(), p));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["messages"] = p.messages;
}

void BM_Settle(benchmark::State& state) {
    Book book(static_cast<int>(state.range(0)));
    QuietPrompter p;
    int met = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each repetition starts from the template, with the same unsettled withdrawals.
        book.restore();
        state.ResumeTiming();
        met = fund::settle_withdrawals(book.db(), p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Reports the count from the last repetition.
    state.counters["withdrawals"] = met;
}

void BM_InvestorSummary(benchmark::State& state) {
    Book book(static_cast<int>(state.range(0)));
    size_t rows = 0;
    for (auto _ : state) rows = fund::investor_summary(book.db(), fund::Display::Unsettled).rows.size();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["summary_rows"] = static_cast<double>(rows);
}

void BM_Statement(benchmark::State& state) {
    Book book(static_cast<int>(state.range(0)));
    const DateTime at{Date(2026, 12, 13), 15, 0, 0};
    size_t lines = 0;
    for (auto _ : state)
        lines = fund::statement_lines(book.db(), "tz7", fund::Display::AllRows, fund::StatementSettings{}, at).size();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_SummaryReport(benchmark::State& state) {
    Book book(static_cast<int>(state.range(0)));
    const DateTime at{Date(2026, 12, 13), 15, 0, 0};
    size_t lines = 0;
    for (auto _ : state) {
        tables::Database& db = book.db();
        lines = fund::summary_report_lines(fund::fund_name(db), fund::investor_summary(db, fund::Display::InputsAndAll),
                                           fund::investor_totals(db), fund::Display::InputsAndAll, at)
                    .size();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["lines"] = static_cast<double>(lines);
}

}  // namespace

BENCHMARK(BM_InvestorSummary)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Statement)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SummaryReport)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Calc)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Fixed at five repetitions.
BENCHMARK(BM_Settle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
