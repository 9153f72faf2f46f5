// Table engine throughput beside raw SQLite doing the same work on the same kind of file:
//
// - append: 100,000 holdings rows inserted in one command. The engine saves typed rows
//   (save_row); raw SQLite binds the same rows' fields by index to one prepared INSERT.
// - walk and rewrite: every open row read in holdings order, two value fields changed and
//   the row written back, in one command, as a recalculation does. The engine loads typed
//   rows (load_rows) and saves each; raw SQLite reads the same SELECT into the same typed
//   rows and writes the two changed fields through one prepared UPDATE by row id.
//
// Both sides open an installation made by the engine (shared file, account file attached as
// wsp, write-ahead log, the same cache size) and run one BEGIN IMMEDIATE ... COMMIT. Each
// iteration times both sides, in alternating order, on files in the same state. The
// counters give each side's median time with its range and the ratio of the medians
// (engine / raw).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tables/database.h"
#include "core/tables/rows.h"

namespace {

using namespace durafin;
using namespace durafin::tables;
namespace fs = std::filesystem;

// An installation with an account, made by the engine and removed when done.
struct Scratch {
    fs::path dir;
    explicit Scratch(const std::string& tag) {
        dir = fs::temp_directory_path() / ("durafin-tables-bench-" + std::to_string(::getpid()) + "-" + tag);
        fs::remove_all(dir);
        Database::open(dir, true)->attach_account(dir / "acct", true);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::unique_ptr<Database> open() const {
        auto db = Database::open(dir);
        db->attach_account(dir / "acct");
        return db;
    }
};

// The same files opened straight through SQLite's C interface, set up as the engine sets
// up its connection.
class Raw {
public:
    explicit Raw(const Scratch& s) {
        check(
            sqlite3_open_v2((s.dir / kSharedFile).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
        exec("PRAGMA cache_size = -65536");
        exec("ATTACH DATABASE '" + (s.dir / "acct" / kAccountFile).string() + "' AS wsp");
        exec("PRAGMA wsp.cache_size = -65536");
    }
    ~Raw() { sqlite3_close_v2(db_); }

    void exec(const std::string& sql) { check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr)); }
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr));
        return st;
    }
    void check(int rc) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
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

// The change a walk makes to each row.
void revalue(Tr2Row& r) {
    r.cost2 = r.amt * r.price2;
    r.income = r.cost2 - r.amt * r.price1;
}

void engine_append(Database& db, int n) {
    db.command([&] {
        for (int i = 0; i < n; ++i) {
            Tr2Row r = sample_row(i);
            save_row(db, r);
        }
    });
}

void engine_walk(Database& db) {
    db.command([&] {
        for (Tr2Row& r : load_rows<Tr2Row>(db, "No_PC")) {
            revalue(r);
            save_row(db, r);
        }
    });
}

void bind_text(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
}

void raw_append(Raw& raw, int n) {
    const TableDef& t = Tr2Row::def();
    std::string marks;
    for (size_t i = 0; i < t.fields.size(); ++i) marks += i ? ", ?" : "?";
    sqlite3_stmt* st = raw.prepare("INSERT INTO tr2 (" + t.column_list() + ") VALUES (" + marks + ")");
    raw.exec("BEGIN IMMEDIATE");
    for (int i = 0; i < n; ++i) {
        const Tr2Row r = sample_row(i);
        const std::string date1 = r.date1.iso(), date2 = r.date2.iso();
        bind_text(st, 1, r.wth), bind_text(st, 2, r.qsdm), bind_text(st, 3, r.qs), bind_text(st, 4, r.gddm);
        bind_text(st, 5, r.zjzh), bind_text(st, 6, r.code), bind_text(st, 7, r.name);
        sqlite3_bind_double(st, 8, r.amt), sqlite3_bind_double(st, 9, r.price1), bind_text(st, 10, date1);
        sqlite3_bind_double(st, 11, r.price2), bind_text(st, 12, date2), sqlite3_bind_double(st, 13, r.cost1);
        sqlite3_bind_double(st, 14, r.cost2), sqlite3_bind_double(st, 15, r.income);
        sqlite3_bind_double(st, 16, r.inc), sqlite3_bind_double(st, 17, r.per), bind_text(st, 18, r.note);
        sqlite3_bind_double(st, 19, r.sxf), sqlite3_bind_double(st, 20, r.yhs), bind_text(st, 21, r.cj_dh);
        sqlite3_bind_double(st, 22, r.zk_rate), bind_text(st, 23, r.lxm), sqlite3_bind_int(st, 24, r.bs);
        sqlite3_bind_double(st, 25, r.birate), bind_text(st, 26, r.lx);
        raw.check(sqlite3_step(st));
        sqlite3_reset(st);
    }
    raw.exec("COMMIT");
    sqlite3_finalize(st);
}

std::string text_column(sqlite3_stmt* st, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string();
}

Tr2Row read_row(sqlite3_stmt* st) {
    Tr2Row x;
    int i = 0;
    auto text = [&] { return text_column(st, ++i); };
    auto number = [&] { return sqlite3_column_double(st, ++i); };
    auto date = [&] { return Date::parse(text_column(st, ++i)); };
    x.row_id = sqlite3_column_int64(st, 0);
    x.wth = text(), x.qsdm = text(), x.qs = text(), x.gddm = text(), x.zjzh = text(), x.code = text();
    x.name = text(), x.amt = number(), x.price1 = number(), x.date1 = date(), x.price2 = number();
    x.date2 = date(), x.cost1 = number(), x.cost2 = number(), x.income = number(), x.inc = number();
    x.per = number(), x.note = text(), x.sxf = number(), x.yhs = number(), x.cj_dh = text();
    x.zk_rate = number(), x.lxm = text(), x.bs = sqlite3_column_int(st, ++i), x.birate = number(), x.lx = text();
    return x;
}

void raw_walk(Raw& raw) {
    const TableDef& t = Tr2Row::def();
    const OrderDef& o = t.order("No_PC");
    sqlite3_stmt* select =
        raw.prepare("SELECT " + Tr2Row::columns() + " FROM tr2 WHERE (" + o.where + ") ORDER BY " + o.order_by);
    sqlite3_stmt* update = raw.prepare("UPDATE tr2 SET \"COST2\" = ?, \"INCOME\" = ? WHERE rowid = ?");
    raw.exec("BEGIN IMMEDIATE");
    std::vector<Tr2Row> rows;
    while (sqlite3_step(select) == SQLITE_ROW) rows.push_back(read_row(select));
    for (Tr2Row& r : rows) {
        revalue(r);
        sqlite3_bind_double(update, 1, r.cost2);
        sqlite3_bind_double(update, 2, r.income);
        sqlite3_bind_int64(update, 3, r.row_id);
        raw.check(sqlite3_step(update));
        sqlite3_reset(update);
    }
    raw.exec("COMMIT");
    sqlite3_finalize(select);
    sqlite3_finalize(update);
}

// Wall-clock and CPU seconds of one run.
struct Times {
    double wall = 0, cpu = 0;
};

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Times time_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpu_now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu_now() - cpu};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Sets the counters of one side: median and range of the wall time, median CPU time, in
// milliseconds.
void report(benchmark::State& state, const std::string& side, const std::vector<Times>& runs) {
    std::vector<double> wall, cpu;
    for (const Times& t : runs) wall.push_back(t.wall * 1000), cpu.push_back(t.cpu * 1000);
    state.counters[side + "_ms"] = median(wall);
    state.counters[side + "_min"] = *std::min_element(wall.begin(), wall.end());
    state.counters[side + "_max"] = *std::max_element(wall.begin(), wall.end());
    state.counters[side + "_cpu_ms"] = median(cpu);
}

// Times both sides once per iteration, the engine first on even iterations, and gives the
// ratios engine / raw of the median wall and CPU times.
void compare(benchmark::State& state, const std::function<Times()>& engine, const std::function<Times()>& raw) {
    std::vector<Times> e, r;
    for (auto _ : state) {
        if (e.size() % 2 == 0) e.push_back(engine()), r.push_back(raw());
        else r.push_back(raw()), e.push_back(engine());
        state.SetIterationTime(e.back().wall + r.back().wall);
    }
    report(state, "engine", e);
    report(state, "raw", r);
    state.counters["ratio"] = state.counters["engine_ms"] / state.counters["raw_ms"];
    state.counters["cpu_ratio"] = state.counters["engine_cpu_ms"] / state.counters["raw_cpu_ms"];
}

void BM_AppendTr2Rows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto engine = [n] {
        Scratch s("append-engine");
        auto db = s.open();
        return time_of([&] { engine_append(*db, n); });
    };
    auto raw = [n] {
        Scratch s("append-raw");
        Raw r(s);
        return time_of([&] { raw_append(r, n); });
    };
    compare(state, engine, raw);
    state.SetItemsProcessed(state.iterations() * n * 2);
}

// Both sides rewrite their own book of the same rows; each walk changes the values the
// last one wrote, so that every iteration rewrites every row.
void BM_WalkAndRewriteTr2Rows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scratch engine_book("walk-engine"), raw_book("walk-raw");
    auto engine_db = engine_book.open();
    Raw raw_db(raw_book);
    engine_append(*engine_db, n);
    raw_append(raw_db, n);
    const std::string bump_prices = "UPDATE tr2 SET \"PRICE2\" = \"PRICE2\" + 0.01";
    auto engine = [&] {
        engine_db->sql().exec(bump_prices);
        return time_of([&] { engine_walk(*engine_db); });
    };
    auto raw = [&] {
        raw_db.exec(bump_prices);
        return time_of([&] { raw_walk(raw_db); });
    };
    compare(state, engine, raw);
    state.SetItemsProcessed(state.iterations() * n * 2);
}

BENCHMARK(BM_AppendTr2Rows)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_WalkAndRewriteTr2Rows)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
