// Reading a broker's trade record of 100,000 rows into typed rows, in each layout brokers
// write: GBK tab-separated text with ="..." cells, UTF-8 CSV with a BOM and thousands
// separators, space-aligned text and an .xlsx workbook; an old .xls workbook holds at most
// 65,536 rows, so it is read at 65,000. Beside each, the floor of the same file: its bytes
// read and decoded to UTF-8 and cut into lines, which every reader does first. Then the
// running-balance check on the 100,000 rows read. Each file is written once, before timing.
//
//     build/bench/broker_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "bench_support.h"
#include "broker/workbooks.h"
#include "core/broker/balance_checks.h"
#include "core/broker/text_table.h"
#include "core/broker/trade_record.h"
#include "core/common/numbers.h"
#include "core/common/text.h"

namespace {

using namespace durafin;
using namespace durafin::broker;
namespace fs = std::filesystem;

const std::vector<std::string> kHeader = {"成交日期", "证券代码", "证券名称", "操作",   "成交数量",
                                          "成交价格", "成交金额", "发生金额", "手续费", "印花税",
                                          "资金余额", "股份余额", "合同编号"};

// Row i of a record whose running balances close: buys and sells of 100 codes, cash from 10,000,000.
std::vector<std::string> trade(int i, double& cash) {
    const bool buy = i % 3 != 2;
    const std::string code = std::to_string(600000 + i % 100);
    const int quantity = 100 * (1 + i % 7);
    const double price = 10 + (i % 500) / 100.0;
    const double gross = to_decimals(price * quantity, 2);
    const double fee = 5;
    const double net = buy ? -(gross + fee) : gross - fee;
    cash = to_decimals(cash + net, 2);
    return {"2024" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "15",
            code,
            "浦发银行",
            buy ? "证券买入" : "证券卖出",
            std::to_string(quantity),
            fixed(price, 3),
            fixed(gross, 2),
            fixed(net, 2),
            fixed(fee, 2),
            "0.00",
            fixed(cash, 2),
            "0",
            std::to_string(100000 + i)};
}

std::vector<std::vector<std::string>> trades(int rows) {
    std::vector<std::vector<std::string>> out = {kHeader};
    double cash = 10000000;
    for (int i = 0; i < rows; ++i) out.push_back(trade(i, cash));
    return out;
}

std::string joined(const std::vector<std::vector<std::string>>& cells, const std::string& before,
                   const std::string& after, const std::string& separator, const std::string& end) {
    std::string text;
    for (const auto& row : cells) {
        for (size_t c = 0; c < row.size(); ++c) text += (c ? separator : "") + before + row[c] + after;
        text += end;
    }
    return text;
}

std::string aligned(const std::vector<std::vector<std::string>>& cells) {
    std::string text;
    for (const auto& row : cells) {
        std::string line;
        for (const std::string& cell : row) line += pad_left(cell, 14) + "  ";
        text += trim_right(line) + "\n";
    }
    return text;
}

test::SheetRows sheet(const std::vector<std::vector<std::string>>& cells) {
    test::SheetRows rows;
    for (size_t r = 0; r < cells.size(); ++r) {
        rows.emplace_back();
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const bool number = r > 0 && c != 2 && c != 3;
            rows.back().push_back(number ? test::number_cell(cells[r][c]) : test::text_cell(cells[r][c]));
        }
    }
    return rows;
}

// The files, written once per process into a folder removed at exit.
struct Files {
    fs::path dir = fs::temp_directory_path() / ("durafin-broker-bench-" + std::to_string(::getpid()));
    std::map<std::string, fs::path> paths;

    Files() {
        fs::create_directories(dir);
        const auto cells = trades(100000);
        write("gbk_tab", utf8_to_gbk(joined(cells, "=\"", "\"", "\t", "\t\r\n")));
        write("bom_csv", "\xEF\xBB\xBF" + joined(cells, "\"", "\"", ",", "\n"));
        write("spaces", aligned(cells));
        paths["xlsx"] = dir / "records.xlsx";
        test::write_xlsx(paths["xlsx"], sheet(cells));
        paths["xls"] = dir / "records.xls";
        test::write_xls(paths["xls"], sheet(trades(65000)));
    }
    ~Files() { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& bytes) {
        paths[name] = dir / (name + ".txt");
        std::ofstream(paths[name], std::ios::binary) << bytes;
    }
};

Files& files() {
    static Files f;
    return f;
}

void BM_Read(benchmark::State& state, const std::string& layout) {
    const std::string path = files().paths.at(layout);
    size_t rows = 0;
    for (auto _ : state) {
        const TradeFile file = read_trade_file(path);
        rows = file.rows.size();
        benchmark::DoNotOptimize(file.rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = bench::peak_rss_mb();
}

// The floor: the file's bytes, decoded, cut into lines.
void BM_Floor(benchmark::State& state, const std::string& layout) {
    const std::string path = files().paths.at(layout);
    for (auto _ : state) {
        std::string encoding;
        const std::vector<TextLine> lines = text_lines(decode_text(file_bytes(path, "交割单文件"), encoding));
        benchmark::DoNotOptimize(lines.data());
    }
}

void BM_BalanceBreaks(benchmark::State& state) {
    const TradeFile file = read_trade_file(files().paths.at("bom_csv").string());
    for (auto _ : state) {
        const std::vector<BalanceBreak> breaks = balance_breaks(file.rows);
        if (!breaks.empty()) state.SkipWithError("the generated record should close");
        benchmark::DoNotOptimize(breaks.data());
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(file.rows.size()), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Floor, gbk_tab, std::string("gbk_tab"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, gbk_tab, std::string("gbk_tab"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Floor, bom_csv, std::string("bom_csv"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, bom_csv, std::string("bom_csv"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Floor, spaces, std::string("spaces"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, spaces, std::string("spaces"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, xlsx, std::string("xlsx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, xls_65000, std::string("xls"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BalanceBreaks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
