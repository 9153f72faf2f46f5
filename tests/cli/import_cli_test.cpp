// "import trades", "import statement" and "reconcile" end to end on a demo book: the same
// record in every layout books the same, a record imported twice books nothing the second
// time, a malformed one writes nothing, and the reconciliation's exit codes and lists.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "broker/workbooks.h"
#include "cli/run_cli.h"
#include "support/demo_trade_record.h"

namespace durafin::test {
namespace {

using nlohmann::json;

// Every layout below is built from these same rows; row 0 is the header, so the loops test r > 0
// before treating a cell as a figure.
const std::vector<std::vector<std::string>>& kRecord = kDemoTradeRecord;

// Columns 4 to 12 inclusive hold figures. Callers apply this only to data rows, so the header's
// cells in those columns stay text.
bool numeric_column(size_t c) { return c >= 4 && c <= 12; }

// Pipes the text through the shell's printf and iconv, then reads the GBK bytes back. The text
// sits inside single quotes of the command, so it must hold no single quote.
std::string gbk(const std::string& utf8) {
    std::string out;
    FILE* p = popen(("printf '%s' '" + utf8 + "' | iconv -f UTF-8 -t GBK").c_str(), "r");
    // fgetc returns an int, so EOF stays distinct from a 0xFF byte. Every byte is kept until EOF.
    for (int ch; (ch = fgetc(p)) != EOF;) out.push_back(static_cast<char>(ch));
    pclose(p);
    return out;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode writes CRLF, the BOM and GBK bytes exactly as given. The temporary stream is
    // flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The record as a desktop client's GBK text export: tabs, CRLF, every text cell ="...".
std::string gbk_tab_text() {
    std::string text;
    // Header cells are all wrapped in ="...". Data cells in columns 4 to 12 stay bare. Every cell,
    // the last included, is followed by a tab before the CRLF.
    for (size_t r = 0; r < kRecord.size(); ++r) {
        for (size_t c = 0; c < kRecord[r].size(); ++c)
            text += (r > 0 && numeric_column(c) ? kRecord[r][c] : "=\"" + kRecord[r][c] + "\"") + "\t";
        text += "\r\n";
    }
    return gbk(text);
}

// A UTF-8 byte order mark, then the cells joined by commas with no quoting. Because nothing is
// quoted, no cell may contain a comma.
std::string bom_csv() {
    std::string text = "\xEF\xBB\xBF";
    for (const auto& row : kRecord) {
        for (size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + row[c];
        text += "\r\n";
    }
    return text;
}

// Space-aligned under a title line, columns lined up by display width (two per Chinese character).
std::string spaced_text() {
    // UTF-8 continuation bytes (10xxxxxx) are skipped. Each lead byte of 0x80 or above counts 2
    // columns and each ASCII byte counts 1. For example, "600036" is 6 columns, and a three-byte
    // Chinese character is 2.
    auto width = [](const std::string& s) {
        size_t w = 0;
        for (size_t i = 0; i < s.size(); ++i)
            if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
                w += static_cast<unsigned char>(s[i]) >= 0x80 ? 2 : 1;
        return w;
    };
    std::string text = "历史成交查询\n";
    for (const auto& row : kRecord) {
        // Pads each cell to 14 columns. A cell of width 6 gets 8 spaces. The subtraction is
        // unsigned, so every cell must be at most 14 columns wide.
        for (const std::string& cell : row) text += cell + std::string(14 - width(cell), ' ');
        text += "\n";
    }
    return text;
}

// Data cells in the figure columns become number cells, but only when non-empty. Empty figure
// cells and every header cell stay text cells.
SheetRows sheet() {
    SheetRows rows;
    for (size_t r = 0; r < kRecord.size(); ++r) {
        rows.emplace_back();
        for (size_t c = 0; c < kRecord[r].size(); ++c)
            rows.back().push_back(r > 0 && numeric_column(c) && !kRecord[r][c].empty() ? number_cell(kRecord[r][c])
                                                                                       : text_cell(kRecord[r][c]));
    }
    return rows;
}

class ImportCli : public DemoCli {
protected:
    // Paths of the generated files inside the test's temporary directory.
    std::string file(const std::string& name) { return (dir.path() / name).string(); }
    // Appends the broker code and fund account after the command's own arguments, so callers list
    // only the command.
    std::vector<std::string> account(std::vector<std::string> args) {
        for (const char* a : {"--qsdm", "zszq", "--zjzh", "32150088"}) args.push_back(a);
        return args;
    }
    // Puts --json first and checks the exit code, which defaults to 0, printing stderr on
    // mismatch. Empty stdout yields a null json instead of a parse error.
    json cli_json(std::vector<std::string> args, int code = 0) {
        args.insert(args.begin(), "--json");
        CliResult r = cli(args);
        EXPECT_EQ(r.code, code) << r.err;
        return r.out.empty() ? json() : json::parse(r.out);
    }
    // The raw text dump of tr2, compared whole to show that nothing was written.
    std::string tr2() { return cli({"table", "dump", "tr2"}).out; }
    // Each row's account, code and figures.
    std::string figures() {
        std::string out;
        // Each field is dumped as JSON and separated by spaces, with DATE1 closing the row's line.
        // The generated order numbers are left out, so books from different layouts compare equal.
        for (const json& r : cli_json({"table", "dump", "tr2"}))
            for (const char* f : {"QSDM", "ZJZH", "CODE", "AMT", "PRICE1", "PRICE2", "SXF", "YHS", "DATE1"})
                out += r[f].dump() + (std::string(f) == "DATE1" ? "\n" : " ");
        return out;
    }
};

TEST_F(ImportCli, EveryLayoutBooksTheSameTradesAndReconciles) {
    // Three text exports and two spreadsheet formats, all made from kRecord.
    struct Layout {
        const char* name;
        std::function<void(const std::string&)> make;
    } layouts[] = {
        {"gbk.xls", [](const std::string& p) { write(p, gbk_tab_text()); }},
        {"bom.csv", [](const std::string& p) { write(p, bom_csv()); }},
        {"spaced.txt", [](const std::string& p) { write(p, spaced_text()); }},
        {"book.xlsx", [](const std::string& p) { write_xlsx(p, sheet()); }},
        {"old.xls", [](const std::string& p) { write_xls(p, sheet()); }},
    };
    // Stays empty until the first layout's book is recorded; each later layout must match it.
    std::string first_book;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        // Each layout imports into a freshly initialised demo book. init takes the home path as an
        // argument, so run_cli is called directly.
        std::filesystem::remove_all(home());
        ASSERT_EQ(run_cli({"init", home(), "--demo"}).code, 0);
        l.make(file(l.name));
        json r = cli_json(account({"import", "trades", file(l.name)}));
        // Two rows are booked as new trades. One is matched to the demo's pending order, which row
        // 1's order number 26121109311 identifies.
        EXPECT_EQ(r["booked"], 2);
        EXPECT_EQ(r["confirmed"], 1);
        EXPECT_EQ(r["cash_rows"], 2);
        EXPECT_EQ(r["rows"][1]["wth"], "26121109311");
        // Order numbers the program makes hold the time; the rest of the book is the same.
        const std::string book = figures();
        if (first_book.empty()) first_book = book;
        EXPECT_EQ(book, first_book);
        // After importing, reconciling the same file must find nothing missing and equal cash on
        // both sides.
        json rec = cli_json(account({"reconcile", file(l.name)}));
        EXPECT_TRUE(rec["missing_in_book"].empty());
        EXPECT_EQ(rec["cash"]["file"], 118532.61);
        EXPECT_EQ(rec["cash"]["book"], 118532.61);
    }
}

TEST_F(ImportCli, TheSameRecordTwiceBooksNothingTheSecondTime) {
    write(file("r.xls"), gbk_tab_text());
    cli_json(account({"import", "trades", file("r.xls")}));
    const std::string book = tr2();
    json again = cli_json(account({"import", "trades", file("r.xls")}));
    // Every one of the 5 rows is recognised as already imported, so nothing is booked and no cash
    // row is added.
    EXPECT_EQ(again["skipped"], 5);
    EXPECT_EQ(again["booked"], 0);
    EXPECT_EQ(again["cash_rows"], 0);
    EXPECT_EQ(tr2(), book);
    // A dry run counts the same 5 skips.
    json dry = cli_json(account({"import", "trades", file("r.xls"), "--dry-run"}));
    EXPECT_EQ(dry["skipped"], 5);
}

TEST_F(ImportCli, AMalformedRecordOrABadCommandLineWritesNothing) {
    // A snapshot of the book; every failing case below must leave it byte for byte the same.
    const std::string book = tr2();
    struct Case {
        const char* name;
        std::string text;
        int code;
        const char* message;
    } cases[] = {
        {"bad date", bom_csv().replace(bom_csv().find("20261212"), 8, "20261312"), 4, "第4行"},
        {"not a number", bom_csv().replace(bom_csv().find("27.350"), 6, "27.3x0"), 4, "第4行"},
        {"no price column", bom_csv().replace(bom_csv().find("成交价格"), 12, "备注"), 4, "成交价格"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(file("bad.csv"), c.text);
        CliResult r = cli(account({"import", "trades", file("bad.csv")}));
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(tr2(), book);
    }
    // Without --qsdm and --zjzh the command line itself is refused with 2. A file that does not
    // exist gets 4.
    EXPECT_EQ(cli({"import", "trades", file("bad.csv")}).code, 2);  // no fund account
    EXPECT_EQ(cli(account({"import", "trades", file("missing.csv")})).code, 4);
    EXPECT_EQ(tr2(), book);
}

TEST_F(ImportCli, ReconcileListsWhatDiffersAndExitsOne) {
    write(file("r.csv"), bom_csv());
    // Reconciling before any import disagrees, so the exit code is 1.
    json before = cli_json(account({"reconcile", file("r.csv")}), 1);
    EXPECT_EQ(before["missing_in_book"].size(), 3u);  // a pending order is not yet a trade
    EXPECT_EQ(before["missing_in_book"][0]["line"], 3);
    // The loop checks 000333 only if it is listed; its booked quantity must be 1500.
    for (const json& p : before["positions"])
        if (p["code"] == "000333") {
            EXPECT_EQ(p["book"], 1500);
        }
}

TEST_F(ImportCli, TheRealClientExportIsReadAndItsBreaksListed) {
    const std::string real =
        std::string(DURAFIN_REAL_FIXTURES) + "/broker/double-entry-generator/example-hxsec-records.xls";
    // Skipped rather than failed when the fixture tree is absent.
    if (!std::filesystem::exists(real)) GTEST_SKIP() << "real broker export missing: " << real;
    json r = cli_json({"reconcile", real, "--qsdm", "gtja", "--zjzh", "10086551"}, 1);
    std::vector<int> lines;
    for (const json& b : r["balance_breaks"]) lines.push_back(b["line"]);
    // The exact file lines where the running balance breaks.
    EXPECT_EQ(lines, (std::vector<int>{5, 8, 9, 13, 14}));
    EXPECT_EQ(r["cash"]["file"], 332.3);
}

// A text statement with pipe-bordered tables: two IF2612 fills (a close and an open), the totals
// lines, and one short position of 250.
TEST_F(ImportCli, AFuturesStatementBooksItsTradesOnce) {
    const std::string statement =
        "日期 Date：20261214\n"
        "                资金状况  币种：人民币\n"
        "期初结存 Balance b/f：               58,760.00  期末结存 Balance c/f：              65,701.75\n"
        "出 入 金 Deposit/Withdrawal：             0.00  客户权益 Client Equity：：        65,701.75\n"
        "平仓盈亏 Realized P/L：                7,000.00\n"
        "持仓盯市盈亏 MTM P/L：                     0.00\n"
        "手 续 费 Commission：                    58.25\n"
        "                             成交记录 Transaction Record\n"
        "---------------------------------------------\n"
        "|成交日期|合约|买/卖|投/保|成交价|手数|成交额|开平|手续费|平仓盈亏|成交序号|\n"
        "---------------------------------------------\n"
        "|20261214|IF2612|买|保|3,880.000|100|388,000.00|平|38.80|7000.00|5001|\n"
        "|20261214|IF2612|卖|保|3,890.000|50|194,500.00|开|19.45|0.00|5002|\n"
        "---------------------------------------------\n"
        "|共 2条| | | | |150|582,500.00| |58.25|7000.00| |\n"
        "---------------------------------------------\n"
        "                             持仓汇总 Positions\n"
        "---------------------------------------------\n"
        "|合约|买持|买均价|卖持|卖均价|今结算|保证金占用|\n"
        "---------------------------------------------\n"
        "|IF2612|0|0.000|250|3938.000|3889.000|116670.00|\n"
        "---------------------------------------------\n"
        "|共 1条|0| |250| | |116670.00|\n"
        "---------------------------------------------\n";
    write(file("s.txt"), statement);
    const std::vector<std::string> acc = {"--qsdm", "yaqh", "--zjzh", "80012345"};
    // Appends the futures broker and account after each command's own arguments.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), acc.begin(), acc.end());
        return args;
    };
    json r = cli_json(with({"import", "statement", file("s.txt")}));
    EXPECT_EQ(r["booked"], 2);
    json again = cli_json(with({"import", "statement", file("s.txt")}));
    // Both fills are recognised on the second import, so they are skipped.
    EXPECT_EQ(again["skipped"], 2);
    // Exits 1 even though the balance holds and the positions agree.
    json rec = cli_json(with({"reconcile", file("s.txt")}), 1);
    EXPECT_TRUE(rec["balance"]["holds"]);
    ASSERT_EQ(rec["positions"].size(), 1u);
    // The short holding of 250 appears as -250 in both the file and the book.
    EXPECT_EQ(rec["positions"][0]["file"], -250);
    EXPECT_EQ(rec["positions"][0]["book"], -250);
    // The demo's margin cash: 58,760 + 46,560 margin back + 7,840 gain - 38.80, then the new
    // short's 23,340 margin and 19.45 fee.
    EXPECT_DOUBLE_EQ(rec["cash"]["book"].get<double>(), 89761.75);
}

}  // namespace
}  // namespace durafin::test
