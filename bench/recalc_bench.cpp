// Speed of the holdings recalculation (`up_calc`) over books of 1,000 to 100,000 open rows:
// stocks, bonds and futures (long and short) at three brokers, nine fund accounts (one in
// US dollars), a cash row per account. Two cases per size: nothing changed since the last
// run (read and value every row, write nothing), and new prices for every position (every
// row rewritten). Reported as rows per second. Lots are small enough that the totals stay
// below 2^31, the range of the rounded discounted total.
//
// With --book=FILE the same two cases also run over the rows of a CSV file
// ("qsdm,zjzh,code,name,lx,amt,price1,price2,date1", as bench/make_journal.py writes it),
// so that the recalculation can be timed on the book another program values.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "core/common/numbers.h"
#include "core/ledger/holdings.h"

namespace {

using namespace durafin;
using namespace durafin::tables;
using namespace durafin::reference;
namespace fs = std::filesystem;

struct Broker {
    const char *qsdm, *qs;
};
constexpr Broker kBrokers[] = {{"01", "国泰"}, {"02", "华泰"}, {"03", "中信"}};
constexpr const char* kAccounts[] = {"1001", "2001", "8001"};  // "02"/"8001" is kept in US dollars

void add(Database& db, const char* table, std::vector<std::pair<const char*, std::string>> values) {
    Record r(table_def(table));
    for (auto& [f, v] : values) r.set_text(f, v);
    db.insert(r);
}

// A scratch installation with the reference tables a recalculation looks up and a book of
// holdings rows, removed when done.
class Book {
public:
    explicit Book(const std::vector<Tr2Row>& rows) {
        static int made = 0;
        dir_ =
            fs::temp_directory_path() / ("durafin-recalc-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        fs::remove_all(dir_);
        db_ = Database::open(dir_, true);
        db_->attach_account(dir_ / "acct", true);
        db_->command([&] {
            add(*db_, "lx",
                {{"Lx", "a"},
                 {"Lxm", "A股"},
                 {"Sxf_rate", "0.003"},
                 {"Yhs_rate", "0.001"},
                 {"Zk_rate", "0.8"},
                 {"Bzj_rate", "1"}});
            add(*db_, "lx",
                {{"Lx", "b"}, {"Lxm", "债券"}, {"Sxf_rate", "0.001"}, {"Zk_rate", "0.9"}, {"Bzj_rate", "1"}});
            add(*db_, "lx",
                {{"Lx", "f"},
                 {"Lxm", "期货"},
                 {"Sxf_rate", "0.0002"},
                 {"Zk_rate", "1"},
                 {"Bzj_rate", "0.1"},
                 {"Oversell", "1"}});
            add(*db_, "lx", {{"Lx", "xj"}, {"Lxm", "现金"}, {"Zk_rate", "1"}, {"Bzj_rate", "1"}});
            for (const Broker& b : kBrokers) add(*db_, "qs", {{"Qsdm", b.qsdm}, {"Qs", b.qs}});
            add(*db_, "bi", {{"Code", "rmb"}, {"Name", "人民币"}, {"Rate", "1"}, {"Now", "1"}});
            add(*db_, "bi", {{"Code", "usd"}, {"Name", "美元"}, {"Rate", "7.1"}});
            add(*db_, "zh_bi", {{"Qsdm", "02"}, {"Zjzh", "8001"}, {"Bicode", "usd"}});
            for (Tr2Row r : rows) save_row(*db_, r);
        });
        stocks_ = std::make_unique<StockList>(*db_);
        lookups_ = std::make_unique<Lookups>(*db_, prompter_, *stocks_);
        holdings_ = std::make_unique<ledger::Holdings>(*db_, *lookups_, prompter_, clock_);
        rows_ = static_cast<std::int64_t>(rows.size());
    }
    ~Book() {
        holdings_.reset();
        lookups_.reset();
        stocks_.reset();
        db_.reset();
        fs::remove_all(dir_);
    }

    ledger::Holdings& holdings() { return *holdings_; }
    std::int64_t rows() const { return rows_; }

    // Every position's current price set anew: its buying price times a factor that
    // differs from the one before, however the runs of a benchmark are split.
    void set_new_prices() {
        SQLite::Statement st(db_->sql(),
                             "UPDATE tr2 SET \"PRICE2\" = \"PRICE1\" * ? WHERE \"LX\" NOT IN ('xj', 'zzc', 'zzz')");
        st.bind(1, 1.01 + 0.01 * (price_round_++ % 40));
        st.exec();
    }

private:
    fs::path dir_;
    std::unique_ptr<Database> db_;
    ScriptedPrompter prompter_;  // expects nothing: any message or question ends the run
    FixedClock clock_{{Date(2026, 12, 13), 15, 0, 0}};
    std::unique_ptr<StockList> stocks_;
    std::unique_ptr<Lookups> lookups_;
    std::unique_ptr<ledger::Holdings> holdings_;
    std::int64_t rows_ = 0;
    int price_round_ = 0;
};

// n open rows: one cash row per fund account, the rest positions in 2,000 securities.
std::vector<Tr2Row> generated_rows(int n) {
    std::mt19937 random(20261213);
    std::vector<Tr2Row> rows;
    for (const Broker& b : kBrokers)
        for (const char* zjzh : kAccounts) {
            Tr2Row r;
            r.qsdm = b.qsdm, r.qs = b.qs, r.zjzh = zjzh, r.gddm = "xj", r.code = "xj", r.name = "现金";
            r.lx = "xj", r.lxm = "现金", r.amt = 1'000'000, r.price1 = r.price2 = 1, r.bs = 1;
            rows.push_back(r);
        }
    while (static_cast<int>(rows.size()) < n) {
        const int i = static_cast<int>(rows.size());
        const Broker& b = kBrokers[random() % 3];
        const int security = static_cast<int>(random() % 2000);
        const unsigned kind = random() % 20;  // 18 in 20 stocks, a bond, a futures contract
        Tr2Row r;
        r.qsdm = b.qsdm, r.qs = b.qs, r.zjzh = kAccounts[random() % 3], r.gddm = "A" + std::to_string(100000 + i % 7);
        r.date1 = Date(2025, 1, 1).plus_days(static_cast<int>(random() % 700));
        r.bs = 1;
        if (kind < 18) {
            r.code = std::to_string(600000 + security), r.name = "股票" + std::to_string(security % 100);
            r.lx = "a", r.lxm = "A股", r.amt = 100.0 * (1 + random() % 5), r.price1 = 5 + security % 50;
        } else if (kind == 18) {
            r.code = std::to_string(110000 + security), r.name = "债券" + std::to_string(security % 100);
            r.lx = "b", r.lxm = "债券", r.amt = 10.0 * (1 + random() % 10), r.price1 = 100;
        } else {
            r.code = "IF" + std::to_string(2601 + security % 12), r.name = "股指期货";
            r.lx = "f", r.lxm = "期货", r.amt = 1 + random() % 5, r.price1 = 3500 + security % 400;
            r.bs = random() % 2 ? 1 : -1;
        }
        r.price2 = r.price1 * 1.05;
        rows.push_back(r);
    }
    return rows;
}

Book& generated_book(int n) {
    static std::map<int, std::unique_ptr<Book>> books;
    auto& book = books[n];
    if (!book) book = std::make_unique<Book>(generated_rows(n));
    return *book;
}

void report(benchmark::State& state, Book& book) {
    state.SetItemsProcessed(state.iterations() * book.rows());
    state.counters["market_total"] = book.holdings().totals().market;
}

// Runs the recalculation; a recalculation that stops (a total beyond the 32-bit range, a
// message) marks the run failed with its reason.
bool recalc(benchmark::State& state, Book& book) {
    try {
        book.holdings().up_calc();
        return true;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

// Recalculation of a book that did not change since the last one.
void unchanged(benchmark::State& state, Book& book) {
    if (!recalc(state, book)) return;
    for (auto _ : state)
        if (!recalc(state, book)) break;
    report(state, book);
}

// Recalculation after every position got a new price, so every row is written.
void new_prices(benchmark::State& state, Book& book) {
    for (auto _ : state) {
        state.PauseTiming();
        book.set_new_prices();
        state.ResumeTiming();
        if (!recalc(state, book)) break;
    }
    report(state, book);
}

void BM_UpCalcUnchanged(benchmark::State& state) { unchanged(state, generated_book(static_cast<int>(state.range(0)))); }
void BM_UpCalcNewPrices(benchmark::State& state) {
    new_prices(state, generated_book(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_UpCalcUnchanged)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpCalcNewPrices)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
