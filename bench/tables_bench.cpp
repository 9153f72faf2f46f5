// Table engine throughput: appending holdings rows in one command, then walking and
// rewriting every row in one command, as a recalculation does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "core/tables/database.h"
#include "core/tables/rows.h"

namespace {

using namespace durafin;
using namespace durafin::tables;

struct Scratch {
    std::filesystem::path dir;
    std::unique_ptr<Database> db;
    Scratch() {
        dir = std::filesystem::temp_directory_path() / ("durafin-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        db = Database::open(dir, true);
        db->attach_account(dir / "acct", true);
    }
    ~Scratch() {
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

Tr2Row sample_row(int i) {
    Tr2Row r;
    r.qsdm = "0" + std::to_string(i % 7);
    r.qs = "券商";
    r.zjzh = std::to_string(1000 + i % 13);
    r.gddm = "A12345678";
    r.code = std::to_string(600000 + i % 2000);
    r.name = "浦发银行";
    r.amt = 100 + i % 900;
    r.price1 = 10.5;
    r.price2 = 11.25;
    r.date1 = Date(2011, 1, 5);
    r.lx = "a";
    r.lxm = "A股";
    r.bs = 1;
    return r;
}

void append_rows(Database& db, int n) {
    db.command([&] {
        for (int i = 0; i < n; ++i) {
            Tr2Row r = sample_row(i);
            save_row(db, r);
        }
    });
}

void BM_AppendTr2Rows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<Scratch> s;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s = std::make_unique<Scratch>();
        state.ResumeTiming();
        append_rows(*s->db, n);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_WalkAndRewriteTr2Rows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scratch s;
    append_rows(*s.db, n);
    for (auto _ : state) {
        s.db->command([&] {
            for (Tr2Row& r : load_rows<Tr2Row>(*s.db, "No_PC")) {
                r.cost2 = r.amt * r.price2;
                r.income = r.cost2 - r.amt * r.price1;
                save_row(*s.db, r);
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_AppendTr2Rows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkAndRewriteTr2Rows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
