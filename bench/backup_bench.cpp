// Speed of backing up and restoring an account of 100,000 holdings rows (and the shared
// tables) through a backup folder: the online backup into a checked temporary copy, and
// the restore that checks every copy before it replaces the live databases. Reported as
// rows and megabytes per second, with the peak resident memory of the process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "bench_support.h"
#include "core/shell/backup.h"
#include "core/tables/installation.h"
#include "core/tables/rows.h"

namespace {

using namespace durafin;
using namespace durafin::tables;
namespace fs = std::filesystem;
using bench::peak_rss_mb;
using bench::Quiet;

constexpr int kRows = 100000;

struct Installation {
    fs::path dir = fs::temp_directory_path() / ("durafin-backup-" + std::to_string(::getpid()));
    shell::CopyRequest request;
    double megabytes = 0;

    Installation() {
        fs::remove_all(dir);
        create_installation(dir / "inst", false);
        {
            auto db = Database::open(dir / "inst");
            db->attach_account(dir / "inst" / kOwnerSubdir);
            db->command([&] {
                for (int i = 0; i < kRows; ++i) {
                    Tr2Row r;
                    r.qsdm = "01", r.zjzh = std::to_string(1000 + i % 10), r.lx = "a", r.bs = 1;
                    r.code = std::to_string(100000 + i % 3000), r.name = "股票", r.note = "备注";
                    r.amt = 100 + i, r.price1 = r.price2 = 10.5, r.date1 = Date(2026, 1, 1).plus_days(i % 300);
                    save_row(*db, r);
                }
            });
            db->sql().exec("PRAGMA wsp.wal_checkpoint(TRUNCATE)");
        }
        request = {dir / "inst", kOwnerAccount, kOwnerSubdir, dir / "floppy", true, true};
        megabytes = static_cast<double>(fs::file_size(dir / "inst" / kOwnerSubdir / kAccountFile) +
                                        fs::file_size(dir / "inst" / kSharedFile)) /
                    (1024.0 * 1024.0);
    }
    ~Installation() { fs::remove_all(dir); }
};

void report(benchmark::State& state, const Installation& inst) {
    state.counters["rows/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] = benchmark::Counter(inst.megabytes, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = inst.megabytes;
    state.counters["peak_MB"] = peak_rss_mb();
}

void BM_Backup(benchmark::State& state) {
    static Installation inst;
    Quiet q;
    for (auto _ : state) shell::back_up(inst.request, q);
    report(state, inst);
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Restore(benchmark::State& state) {
    static Installation inst;
    Quiet q;
    shell::back_up(inst.request, q);
    for (auto _ : state) shell::restore(inst.request, q);
    report(state, inst);
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
