// The main window's holdings lists and the reference lookups over a large book: 100,000
// holdings rows and 20,000 listed stocks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "core/common/prompter.h"
#include "core/reference/lookups.h"
#include "core/shell/holdings_view.h"
#include "core/tables/rows.h"

namespace {

using namespace durafin;
using namespace durafin::tables;
using namespace durafin::reference;

// The number of holdings rows the book holds and the item count each benchmark reports.
constexpr int kRows = 100000;
// Each stock is listed once in allstocks, with codes 600000 to 619999.
constexpr int kStocks = 20000;

// Answers nothing and shows nothing: the book has every type and broker, so no lookup misses.
struct Silent : Prompter {
    void inform(const std::string&) override {}
    bool ask(const std::string&) override { return false; }
};

// The modulo keeps every code among the listed stocks and inside the 600000 to 699999 range mapped
// to type "a"; for example, i = 20,001 gives 600001.
std::string code_of(int i) { return std::to_string(600000 + i % kStocks); }

struct Book {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("durafin-bench-view-" + std::to_string(getpid()));
    std::unique_ptr<Database> db;

    // Everything is inserted in one command: types, brokers, the code range, the stocks, then the
    // holdings.
    Book() {
        std::filesystem::remove_all(dir);
        db = Database::open(dir, true);
        db->attach_account(dir / "acct", true);
        db->command([&] {
            // Every type has the same fee rate, so the lookups do the same work whatever the type.
            for (const char* lx : {"a", "b", "f", "xj"}) {
                Record t(table_def("lx"));
                t.set_text("Lx", lx);
                t.set_text("Lxm", lx);
                t.set_text("Sxf_rate", "0.003");
                db->insert(t);
            }
            // Broker codes 00 to 06, matching the holdings' qsdm of i % 7.
            for (int q = 0; q < 7; ++q) {
                Record b(table_def("qs"));
                b.set_text("Qsdm", "0" + std::to_string(q));
                b.set_text("Qs", "券商");
                db->insert(b);
            }
            Record range(table_def("code_to_lx"));
            range.set_text("Code1", "600000");
            range.set_text("Code2", "699999");
            range.set_text("Lx", "a");
            db->insert(range);
            for (int s = 0; s < kStocks; ++s) {
                Record st(table_def("allstocks"));
                st.set_text("CODE", code_of(s));
                st.set_text("NAME", "股票" + std::to_string(s % 100));
                // Prices from 10 to 59.
                st.set_number("PRICE", 10 + s % 50);
                db->insert(st);
            }
            for (int i = 0; i < kRows; ++i) {
                Tr2Row r;
                r.qsdm = "0" + std::to_string(i % 7);
                r.zjzh = std::to_string(1000 + i % 13);
                // Multiplying by 7919 scatters consecutive rows over the stocks; i = 3 gives
                // 23,757 % 20,000, which is code 603757. The largest product, 99,999 × 7,919 =
                // 791,892,081, fits in an int.
                r.code = code_of(i * 7919);
                r.lx = "a";
                r.amt = 100 + i % 900;
                r.price1 = 10;
                r.price2 = 11;
                r.cost1 = r.amt * 10;
                r.cost2 = r.amt * 11;
                // One row in 50 carries an order number.
                if (i % 50 == 0) r.wth = "P2026010500";
                save_row(*db, r);
            }
        });
    }
    ~Book() {
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

Book& book() {
    // Built on first use and shared by all three benchmarks, so the 100,000 rows are written once,
    // and outside any timed loop.
    static Book b;
    return b;
}

void BM_HoldingsByCode(benchmark::State& state) {
    shell::HoldingsView view(*book().db);
    for (auto _ : state) {
        // The master list is rebuilt on each repetition, which is what this benchmark times.
        view.up_open();
        benchmark::DoNotOptimize(view.master().rows.size());
    }
    state.counters["master_rows"] = static_cast<double>(view.master().rows.size());
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DetailFollowsMaster(benchmark::State& state) {
    shell::HoldingsView view(*book().db);
    // Built once, so the loop times only the switch of master row and the detail it brings.
    view.up_open();
    size_t row = 0;
    for (auto _ : state) {
        // Cycles through the master rows in turn, wrapping at the end.
        view.set_master_row(row++ % view.master().rows.size());
        benchmark::DoNotOptimize(view.detail().rows.size());
    }
}

// Every lookup once per holdings row, as the recalculations call them.
void BM_LookupsPerRow(benchmark::State& state) {
    Silent silent;
    StockList stocks(*book().db);
    Lookups look(*book().db, silent, stocks);
    // The rows are loaded before timing, so the loop measures only the lookups.
    std::vector<Tr2Row> rows = load_rows<Tr2Row>(*book().db, kNaturalOrder);
    for (auto _ : state) {
        float sum = 0;
        for (const Tr2Row& r : rows) {
            sum += look.lx_to_sxf_rate(r.lx) + look.lx_to_yhs_rate(r.lx) + look.lx_to_zk_rate(r.lx) +
                   look.lx_bzj_rate(r.lx) + look.zjzh_to_birate(r.qsdm, r.zjzh);
            benchmark::DoNotOptimize(look.lx_to_lxm(r.lx));
            benchmark::DoNotOptimize(look.qsdm_to_qs(r.qsdm));
            benchmark::DoNotOptimize(look.code_to_name(r.code));
            benchmark::DoNotOptimize(look.code_to_lx(r.code));
            benchmark::DoNotOptimize(look.zjzh_to_bi(r.qsdm, r.zjzh));
            sum += static_cast<float>(stocks.code_to_price(r.code));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_HoldingsByCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailFollowsMaster)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupsPerRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
